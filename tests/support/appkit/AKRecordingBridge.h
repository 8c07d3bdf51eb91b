// A recording stand-in for the AppKit bridge's C interface (jx_ak.h), for
// testing the driver's own decisions on Linux: every call is logged as one
// line ("fill 1 2 3 4 255 0 0 255"), and the few answers the driver reads
// come from fields a test sets. Not a model of AppKit: the real bridge runs
// against the model in tests/support/appkit/model.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/appkit/jx_ak.h"

struct AKRecordingBridge {
    std::vector<std::string> log;
    // Answers.
    int32_t interactive = 0;
    int32_t capture = 0;
    uint8_t quit = 0;
    int32_t lastMouseWin = 0;
    bool win[JX_AK_WINDOWS] = {};
    int32_t native = 0;
    std::vector<int32_t> controls;  // JX_AK_TAG(win, node) of the nodes with a control
    // The next headless poll's result.
    int32_t nextKind = 0, nextX = 0, nextY = 0, nextKey = 0;
    // What jx_ak_run does while "the native loop runs" (a test's script).
    void (*onRun)() = nullptr;
    // Callbacks the driver installed.
    jx_ak_dispatch_fn dispatch = nullptr;
    jx_ak_hook_fn turn = nullptr;
    jx_ak_hook_fn posted = nullptr;
    jx_ak_node_fn controlFire = nullptr;
    jx_ak_value_fn valueChanged = nullptr;
    jx_ak_node_fn fieldChanged = nullptr;
    jx_ak_node_fn fieldSubmit = nullptr;
    jx_ak_focus_fn focusHook = nullptr;
    int32_t shield[JX_AK_WINDOWS] = {};
    int32_t popupAnswer = -1;  // what a pop-up menu answers
    int32_t fullKeyboardAccess = 0;  // the user's keyboard navigation setting
    intptr_t menuSerial = 0;   // menus are numbered handles 1, 2, ... in the order made

    void reset() { *this = AKRecordingBridge(); }
    // The lines that start with `prefix`, in order.
    std::vector<std::string> calls(const std::string& prefix) const;
};

extern AKRecordingBridge gAKRec;

// Appends one call to the log: its name and its arguments, separated by spaces.
template <class... A>
void akRecord(const char* name, A... a) {
    std::ostringstream o;
    o << name;
    ((o << ' ' << a), ...);
    gAKRec.log.push_back(o.str());
}
inline const char* akStr(const char* s) { return s ? s : "(null)"; }
