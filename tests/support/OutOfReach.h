// The ways a program puts a window's default button where the user cannot
// reach it, and brings it back, for the tests of what Return in a field does
// then. The button fills a view of its own, `holder`, in its window.
// `ReturnsPast`, put after the window in its responder chain, counts the
// Returns that went on past the window.
//
// Then the ways a program disables a view holding controls (DisabledHolder),
// for the tests of what a click, Space and typing do to them, and the
// controls of such a case (DisabledScene).
//
// Last, the ways a program puts the field it focused before its window
// opens out of reach before the open too (OutOfReachAtOpen), and the views
// of such a case (OutOfReachAtOpenScene).
#pragma once

#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/views/JXScrollView.h"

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

// A view holding controls that the program disables: before the view is in
// its window or after the window opened, the view put in a scroll view's
// document, the controls held through a box of their own inside it, or
// added to it once it is disabled and shown.
struct DisabledHolder {
    const char* name;
    bool early;          // disabled before it was in its window
    bool scrolled;       // the view sits in a scroll view's document
    bool nested;         // the controls sit in a box inside the view
    bool added = false;  // the controls are added once the view is disabled in its open window
};

inline constexpr DisabledHolder kDisabledHolders[] = {
    {"a view disabled before it was in its window", true, false, false},
    {"a view disabled after the window opened", false, false, false},
    {"a view in a scroll view, disabled after the window opened", false, true, false},
    {"a box holding a box holding them, disabled after the window opened", false, false, true},
    {"a view disabled after the window opened, the controls added to it then", false, false, false, true},
    {"a box holding a box, in a scroll view, disabled before it was in its window", true, true, true},
};

// One case's controls: `holder`, the view the program disables, holds
// (through `box` when the row nests) `button`, a push button the case makes
// its window's default button, `mute`, a push button the program disabled
// itself, `field` and `check`, a check box. `outside`, a field beside the
// holder, is where the user's keys go while the holder's controls are out of
// reach. Everything fits in 260 x 150 at the scene's origin.
struct DisabledScene {
    const DisabledHolder& row;
    Ref<JXView> holder = make<JXView>(), box;
    Ref<JXScrollView> scroll;
    Ref<JXButton> button = make<JXButton>(), mute = make<JXButton>();
    Ref<JXTextField> field = make<JXTextField>(), outside = make<JXTextField>();
    Ref<JXCheckbox> check = make<JXCheckbox>();

    explicit DisabledScene(const DisabledHolder& r) : row(r) {
        button->setTitle("Go");
        mute->setTitle("Mute");
        mute->setEnabled(false);
        check->setTitle("Pin");
    }
    // Puts the scene into `parent` at (x, y): a scrolled row needs `parent`
    // in its window's tree (a scroll view makes its document there).
    void build(JXView* parent, int16_t x, int16_t y) {
        parent->addSubview(outside, JXRect{x, y, 200, 28});
        JXView* in = parent;
        int16_t hx = x, hy = int16_t(y + 40);
        if (row.scrolled) {
            scroll = make<JXScrollView>();
            parent->addSubview(scroll, JXRect{x, int16_t(y + 40), 260, 110});
            scroll->setDocumentHeight(300);
            in = scroll->document().get();
            hx = 0, hy = 0;
        }
        if (row.early) holder->setEnabled(false);
        in->addSubview(holder, JXRect{hx, hy, 240, 100});
        if (!row.added) addControls();
    }
    // The program's changes once the window shows the scene: the holder
    // disabled (unless it was before), the controls added (when the row says).
    void disableLate() {
        if (!row.early) holder->setEnabled(false);
        if (row.added) addControls();
    }

private:
    void addControls() {
        JXView* inner = holder;
        if (row.nested) {
            box = make<JXView>();
            holder->addSubview(box, JXRect{4, 4, 232, 92});
            inner = box;
        }
        inner->addSubview(button, JXRect{4, 4, 90, 30});
        inner->addSubview(mute, JXRect{104, 4, 90, 30});
        inner->addSubview(field, JXRect{4, 48, 130, 28});
        inner->addSubview(check, JXRect{144, 48, 80, 28});
    }
};

// A field the program made first responder before its window opened, then
// hid or disabled, itself or through the view it lies in, before the open.
struct OutOfReachAtOpen {
    const char* name;
    void (*apply)(JXView* field, JXView* box);
};

inline constexpr OutOfReachAtOpen kOutOfReachAtOpen[] = {
    {"hidden", [](JXView* f, JXView*) { f->setHidden(true); }},
    {"disabled", [](JXView* f, JXView*) { f->setEnabled(false); }},
    {"inside a hidden view", [](JXView*, JXView* b) { b->setHidden(true); }},
    {"inside a disabled view", [](JXView*, JXView* b) { b->setEnabled(false); }},
};

// One case's views: `content`, a window's content not yet open, holds
// `box`, which holds `gone`, the field the program focuses and puts out of
// reach, and below the box `next`, the field that takes keys after it. The
// fields are w x h (each build's field height), `next` at x = nextX.
struct OutOfReachAtOpenScene {
    Ref<JXView> content = make<JXView>(), box = make<JXView>();
    Ref<JXTextField> gone = make<JXTextField>(), next = make<JXTextField>();

    OutOfReachAtOpenScene(int16_t w, int16_t h, int16_t nextX) {
        content->addSubview(box, JXRect{10, 10, 300, 60});
        box->addSubview(gone, JXRect{10, 10, w, h});
        content->addSubview(next, JXRect{nextX, 100, w, h});
    }
    // Puts `gone` out of reach the way `row` says.
    void apply(const OutOfReachAtOpen& row) { row.apply(gone, box); }
};

}  // namespace jxtest
