// The display's pointer, asked of the X server itself: where it is, and where
// a point of an X window lies on the screen; and a window asked to close, as
// a window manager asks. No X header leaks out of here.
#pragma once

namespace jxgui {

// Where the pointer is on the root window; false without a display.
bool pointerOnScreen(int* x, int* y);
// Where (x, y) of X window xid lies on the root window.
bool screenPoint(unsigned long xid, int x, int y, int* sx, int* sy);
// Asks X window xid to close, as a window manager's close button does
// (WM_DELETE_WINDOW; there is no window manager under the test's Xvfb).
bool askToClose(unsigned long xid);

}  // namespace jxgui
