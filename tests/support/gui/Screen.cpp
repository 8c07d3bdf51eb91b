#include "support/gui/Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace jxgui {
namespace {

// A connection of its own: the pointer's may be busy elsewhere in a case.
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

}  // namespace

bool windowPixels(unsigned long xid, int x, int y, int w, int h, std::vector<uint32_t>* out) {
    Display* d = display();
    if (!d || !out || w <= 0 || h <= 0) return false;
    // An error (a rectangle past the window) answers no image instead of
    // ending the process.
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* img = XGetImage(d, Window(xid), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(before);
    if (!img) return false;
    out->assign(size_t(w) * size_t(h), 0);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            (*out)[size_t(row) * size_t(w) + size_t(col)] = uint32_t(XGetPixel(img, col, row)) & 0xFFFFFFu;
    XDestroyImage(img);
    return true;
}

bool windowSize(unsigned long xid, int* w, int* h) {
    Display* d = display();
    XWindowAttributes a{};
    if (!d || !XGetWindowAttributes(d, Window(xid), &a)) return false;
    *w = a.width;
    *h = a.height;
    return true;
}

}  // namespace jxgui
