#include "support/gui/Pointer.h"

#include <X11/Xlib.h>

namespace jxgui {
namespace {

// One connection for the life of the test process.
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

}  // namespace

bool pointerOnScreen(int* x, int* y) {
    Display* d = display();
    if (!d) return false;
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask) == True;
}

bool screenPoint(unsigned long xid, int x, int y, int* sx, int* sy) {
    Display* d = display();
    if (!d) return false;
    Window child = 0;
    return XTranslateCoordinates(d, Window(xid), DefaultRootWindow(d), x, y, sx, sy, &child) == True;
}

}  // namespace jxgui
