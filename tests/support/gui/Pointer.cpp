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

bool askToClose(unsigned long xid) {
    Display* d = display();
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(xid);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, Window(xid), False, NoEventMask, &e) != 0;
    XFlush(d);
    return sent;
}

}  // namespace jxgui
