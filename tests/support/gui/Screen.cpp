#include "support/gui/Screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace jxgui {
namespace {

// One connection for the life of the test process, apart from GTK's.
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

// While it lives, an X error (a window gone, a rectangle past its edge) fails
// the call that caused it instead of ending the process through the handler
// GTK installed; the errors are waited for before it goes.
int ignoreError(Display*, XErrorEvent*) { return 0; }

struct QuietErrors {
    Display* d;
    XErrorHandler before;
    explicit QuietErrors(Display* display) : d(display), before(XSetErrorHandler(ignoreError)) {}
    ~QuietErrors() {
        XSync(d, False);
        XSetErrorHandler(before);
    }
};

}  // namespace

bool windowPixels(unsigned long xid, int x, int y, int w, int h, std::vector<uint32_t>* out) {
    Display* d = display();
    if (!d || !out || w <= 0 || h <= 0) return false;
    XImage* img = nullptr;
    {
        QuietErrors quiet(d);
        img = XGetImage(d, Window(xid), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    }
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
    if (!d || !w || !h) return false;
    XWindowAttributes a{};
    Status ok = 0;
    {
        QuietErrors quiet(d);
        ok = XGetWindowAttributes(d, Window(xid), &a);
    }
    if (!ok) return false;
    *w = a.width;
    *h = a.height;
    return true;
}

}  // namespace jxgui
