// Real input for GUI tests of the GTK build: xdotool moves, clicks and types
// on the Xvfb display, and the test pumps the bridge's main context until the
// state it waits for holds. Nothing here waits for a time to pass: a bound on
// loop turns only keeps a broken case from hanging.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "bridge-gtk/jx_gtk.h"

namespace jxgui {

// Pumps until cond() holds; false when the generous bound of turns ran out.
inline bool pumpUntil(const std::function<bool()>& cond, int turns = 3000) {
    for (int i = 0; i < turns; ++i) {
        if (cond()) return true;
        jx_gtk_wait_event_ms(10);
    }
    return cond();
}

inline bool xdo(const std::string& args) {
    const std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Where (px, py) of node's control (node -1: the content area) lies in the
// X window of `win`, once GTK placed it.
inline bool windowPoint(int win, int node, int px, int py, unsigned long* xid, int* x, int* y) {
    return pumpUntil([&] {
        *xid = jx_gtk_test_xid(win);
        return *xid != 0 && jx_gtk_test_surface_point(win, node, px, py, x, y);
    });
}

inline bool moveTo(int win, int node, int px, int py) {
    unsigned long xid = 0;
    int x = 0, y = 0;
    if (!windowPoint(win, node, px, py, &xid, &x, &y)) return false;
    return xdo("mousemove --sync --window " + std::to_string(xid) + " " + std::to_string(x) + " " +
               std::to_string(y));
}

// A press and release of `button` at (px, py) of the node's control.
inline bool clickAt(int win, int node, int px, int py, int button = 1) {
    return moveTo(win, node, px, py) && xdo("click " + std::to_string(button));
}

// Gives the window the keyboard focus (there is no window manager to do it).
inline bool focusWindow(int win) {
    unsigned long xid = 0;
    if (!pumpUntil([&] { return (xid = jx_gtk_test_xid(win)) != 0; })) return false;
    return xdo("windowfocus --sync " + std::to_string(xid));
}

// Plain ASCII letters and digits only: the text goes through the shell.
inline bool typeText(const std::string& text) { return xdo("type --delay 5 '" + text + "'"); }
inline bool pressKey(const std::string& keysym) { return xdo("key " + keysym); }

}  // namespace jxgui
