// The three ways a program takes the view with the keyboard focus away from
// the keys, for the tests of where the focus goes then.
#pragma once

#include "toolkit/core/JXView.h"

namespace jxtest {

struct FocusLeaves {
    const char* name;
    void (*apply)(JXView*);
};

inline constexpr FocusLeaves kFocusLeaves[] = {
    {"disable", [](JXView* v) { v->setEnabled(false); }},
    {"hide", [](JXView* v) { v->setHidden(true); }},
    {"remove", [](JXView* v) { v->removeFromSuperview(); }},
};

}  // namespace jxtest
