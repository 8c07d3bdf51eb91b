#include "support/gui/DisplaySize.h"

#include <X11/Xlib.h>

bool jxTestDisplaySize(int* width, int* height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const int screen = DefaultScreen(d);
    *width = DisplayWidth(d, screen);
    *height = DisplayHeight(d, screen);
    XCloseDisplay(d);
    return true;
}
