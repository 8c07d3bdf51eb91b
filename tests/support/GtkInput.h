// Real input for GUI tests of the GTK build: xdotool moves, clicks and types
// on the Xvfb display, and the test pumps the bridge's main context until the
// state it waits for holds. Nothing here decides by time: a bound on loop
// turns and on wall time only keeps a broken case from hanging, and the one
// wait, for the double-click time to pass before a new click at the same
// spot, is the display's own rule for telling clicks apart.
//
// Sections: pumping · the pointer · click sequences · keys.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/gui/Pointer.h"

namespace jxgui {

// ---- pumping ------------------------------------------------------------------------------
// Pumps until cond() holds; false when the generous bound of turns ran out,
// or kPumpSeconds passed first: a turn may take far longer than its 10 ms on
// a loaded machine (a whole layout, a snapshot that waits for a paint), and
// 3000 such turns once ran into CTest's limit of 300 s. The case then fails
// within a minute and says what it saw; a minute, as the turns took at least
// 30 s before, and a loaded machine may need more.
// A turn ends as soon as an event was handled, so a small bound of turns can
// run out in well under a second while events flow: a wait for what a case
// needs keeps the default bound.
constexpr int kPumpSeconds = 60;
inline bool pumpUntil(const std::function<bool()>& cond, int turns = 3000) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(kPumpSeconds);
    for (int i = 0; i < turns && std::chrono::steady_clock::now() < due; ++i) {
        if (cond()) return true;
        jx_gtk_wait_event_ms(10);
    }
    return cond();
}

// Each run of xdotool ends within kXdoSeconds: its --sync waits for what it
// asked to happen, which a lost event would leave waiting.
constexpr int kXdoSeconds = 30;
inline bool xdo(const std::string& args) {
    const std::string cmd =
        "timeout -k 5 " + std::to_string(kXdoSeconds) + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// ---- the pointer --------------------------------------------------------------------------
// Where (px, py) of node's control (node -1: the content area) lies in the
// X window of `win`, once GTK placed it.
inline bool windowPoint(int win, int node, int px, int py, unsigned long* xid, int* x, int* y) {
    return pumpUntil([&] {
        *xid = jx_gtk_test_xid(win);
        return *xid != 0 && jx_gtk_test_surface_point(win, node, px, py, x, y);
    });
}

// Moves the pointer to (x, y) of X window xid without running the main loop
// (a test holding a button must not pump before the move). Left alone when it
// is there already: xdotool's synchronous move waits for a motion event, and
// a move to where the pointer is makes none (it waits about 15 s for it).
inline bool movePointer(unsigned long xid, int x, int y) {
    int sx = 0, sy = 0, px = 0, py = 0;
    if (!screenPoint(xid, x, y, &sx, &sy) || !pointerOnScreen(&px, &py)) return false;
    if (sx == px && sy == py) return true;
    return xdo("mousemove --sync --window " + std::to_string(xid) + " " + std::to_string(x) + " " + std::to_string(y));
}

inline bool moveTo(int win, int node, int px, int py) {
    unsigned long xid = 0;
    int x = 0, y = 0;
    return windowPoint(win, node, px, py, &xid, &x, &y) && movePointer(xid, x, y);
}

// ---- click sequences ----------------------------------------------------------------------
// GTK counts presses into one multi-click while each comes within the
// display's double-click time of the one before and near it, by a timer its
// main loop runs from the moment it handles a press. A test's rounds at
// machine speed can click one spot 300 ms apart: that is the second or third
// press of one multi-click (a third selects a line of text and starts the
// count again), whatever the test meant. So every press sent here starts a
// click sequence of its own: the main loop runs until the double-click time
// has passed since GTK handled the last press near the pointer.
struct Press {
    int x, y;  // on the screen
    // When GTK had handled it at the latest; none yet for a button held down
    // by a test that must not run the main loop meanwhile.
    std::optional<std::chrono::steady_clock::time_point> handled;
};
inline std::vector<Press>& recentPresses() {
    static std::vector<Press> presses;
    return presses;
}

// Runs the main loop until a press where the pointer is now would start a
// click sequence of its own.
inline bool startClickSequence() {
    using Clock = std::chrono::steady_clock;
    std::vector<Press>& presses = recentPresses();
    if (std::any_of(presses.begin(), presses.end(), [](const Press& p) { return !p.handled; })) {
        jx_gtk_test_take_input();
        for (Press& p : presses)
            if (!p.handled) p.handled = Clock::now();
    }
    int ms = 0, distance = 0, x = 0, y = 0;
    jx_gtk_test_multi_click(&ms, &distance);
    if (!pointerOnScreen(&x, &y)) return false;
    const Clock::time_point now = Clock::now();
    Clock::time_point due = now;
    std::erase_if(presses, [&](const Press& p) { return now - *p.handled > std::chrono::milliseconds(ms); });
    for (const Press& p : presses)
        if (std::abs(p.x - x) < distance && std::abs(p.y - y) < distance)
            due = std::max(due, *p.handled + std::chrono::milliseconds(ms));
    if (due == now) return true;
    if (!pumpUntil([&] { return Clock::now() > due; })) return false;
    // GTK's timer was due by then: this turn runs it.
    jx_gtk_pump();
    return true;
}

// Sends the presses of `xdoArgs` (a click, a double click, a button held
// down) where the pointer is, as a click sequence of their own. With
// `handle`, GTK handles them before this returns; from then on its
// double-click timer runs.
inline bool press(const std::string& xdoArgs, bool handle = true) {
    int x = 0, y = 0;
    if (!startClickSequence() || !pointerOnScreen(&x, &y) || !xdo(xdoArgs)) return false;
    Press p{x, y, std::nullopt};
    if (handle) {
        jx_gtk_test_take_input();
        p.handled = std::chrono::steady_clock::now();
    }
    recentPresses().push_back(p);
    return true;
}

// A press and release of `button` at (px, py) of the node's control.
inline bool clickAt(int win, int node, int px, int py, int button = 1) {
    return moveTo(win, node, px, py) && press("click " + std::to_string(button));
}

// Two presses and releases of button 1 at (px, py): one double click.
inline bool doubleClickAt(int win, int node, int px, int py) {
    return moveTo(win, node, px, py) && press("click --repeat 2 1");
}

// Holds `button` down where the pointer is (the start of a drag), without
// running the main loop.
inline bool mouseDown(int button = 1) { return press("mousedown " + std::to_string(button), false); }

// ---- keys ---------------------------------------------------------------------------------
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
