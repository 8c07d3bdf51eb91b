#include "support/gui/TypedText.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "bridge-gtk/jx_gtk.h"

namespace jxgui {

bool keysForSymbols(const unsigned long* want, int n) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d, KeyCode(lo), hi - lo + 1, &per);
    int next = hi;
    bool ok = map != nullptr;
    for (int i = 0; ok && i < n; ++i) {
        const KeySym k = KeySym(want[i]);
        if (XKeysymToKeycode(d, k) != 0) continue;  // the keyboard has it already
        while (next >= lo) {
            bool empty = true;
            for (int j = 0; j < per; ++j) empty = empty && map[(next - lo) * per + j] == NoSymbol;
            if (empty) break;
            --next;
        }
        if (next < lo) {
            ok = false;
            break;
        }
        KeySym syms[2] = {k, k};
        XChangeKeyboardMapping(d, next, 2, syms, 1);
        --next;
    }
    if (map) XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    // GTK reads the new keyboard before any key comes.
    jx_gtk_test_take_input();
    return ok;
}

bool keysForTypedText() {
    static bool done = false;
    if (done) return true;
    const unsigned long want[] = {XK_eacute, XK_udiaeresis, 0x10065E5, 0x100672C};  // é ü 日 本
    done = keysForSymbols(want, 4);
    return done;
}

}  // namespace jxgui
