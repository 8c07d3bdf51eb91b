// The ways a program puts a window's default button where the user cannot
// reach it, and brings it back, for the tests of what Return in a field does
// then. The button fills a view of its own, `holder`, in its window.
// `ReturnsPast`, put after the window in its responder chain, counts the
// Returns that went on past the window.
#pragma once

#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"

namespace jxtest {

struct OutOfReach {
    const char* name;
    bool early;  // done before the button is in an open window
    void (*apply)(JXView* button, JXView* holder);
    void (*undo)(JXView* button, JXView* holder);
};

inline constexpr OutOfReach kOutOfReach[] = {
    {"hidden before it was in its window", true, [](JXView* b, JXView*) { b->setHidden(true); },
     [](JXView* b, JXView*) { b->setHidden(false); }},
    {"hidden after the window opened", false, [](JXView* b, JXView*) { b->setHidden(true); },
     [](JXView* b, JXView*) { b->setHidden(false); }},
    {"inside a view hidden after the window opened", false, [](JXView*, JXView* h) { h->setHidden(true); },
     [](JXView*, JXView* h) { h->setHidden(false); }},
    {"inside a view disabled after the window opened", false, [](JXView*, JXView* h) { h->setEnabled(false); },
     [](JXView*, JXView* h) { h->setEnabled(true); }},
    {"removed from its window after it opened", false, [](JXView* b, JXView*) { b->removeFromSuperview(); },
     [](JXView* b, JXView* h) { h->addSubview(b, JXRect{0, 0, h->frame().w, h->frame().h}); }},
};

struct ReturnsPast : JXResponder {
    int n = 0;
    void keyDown(JXEvent* e) override {
        if ((e->key & JX_KEY_ASCII) == JX_KEY_RETURN) ++n;
        JXResponder::keyDown(e);
    }
};

}  // namespace jxtest
