// Native controls and input through the GTK driver and a running application's
// windows, against real GTK 4 under Xvfb with real pointer and key input
// (xdotool). One process per test case.
//
// Sections: fixture · clicks and presses · native callbacks · fields and
// keys · program changes · hiding, removing and freeing · windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
int gFired = 0;
JXControl* gFiredBy = nullptr;
std::vector<JXControl*> gFiredList;
void countFire(JXControl* c) {
    ++gFired;
    gFiredBy = c;
    gFiredList.push_back(c);
}

// What a test keeps of an event.
struct Seen {
    uint8_t kind;
    int16_t x, y;
    uint16_t key, modifiers;
    int32_t handle, a, b;
    bool data;
};
Seen seen(const JXEvent* e) {
    return {e->kind, e->x, e->y, e->key, e->modifiers, e->handle, e->a, e->b, bool(e->data)};
}

// Self-drawn content that takes presses and, when focusable, typed
// characters; other keys go up the responder chain.
struct Pad : JXView {
    bool focusable = false;
    std::vector<Seen> presses;
    std::vector<uint16_t> keys;
    bool acceptsFirstResponder() override { return focusable; }
    void mouseDown(JXEvent* e) override { presses.push_back(seen(e)); }
    void keyDown(JXEvent* e) override {
        const int ch = e->key & 0xFF;
        if (ch >= 32 && ch < 127 && (e->key >> 8) == 0) keys.push_back(e->key);
        else JXView::keyDown(e);
    }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 30, 120, 200); }
};

template <int32_t Kind>
struct Native : JXControl {
    int32_t kind() const override { return Kind; }
};
using Button = Native<JXKindButton>;
using Label = Native<JXKindLabel>;

// A single-line field over a buffer, with its field editor as its node's spec.
struct Field : JXControl {
    char buf[32] = "";
    void* editor = nullptr;
    bool secure = false;
    int32_t caret = 0;
    int32_t kind() const override { return JXKindField; }
    void attachTo(JXViewTree* t, JXRect f) override {
        JXControl::attachTo(t, f);
        if (!isAttached() || !gDriver) return;
        editor = gDriver->fieldEditorNew(buf, sizeof buf);
        gDriver->fieldEditorSetSecure(editor, secure ? 1 : 0);
        t->setSpecOf(index(), editor);
    }
    bool acceptsFirstResponder() override { return true; }
    bool becomeFirstResponder() override {
        owner()->editText(index(), 0, &caret, JXEditBegin);
        return true;
    }
    bool resignFirstResponder() override {
        owner()->editText(index(), 0, &caret, JXEditEnd);
        return true;
    }
    void dealloc() override {
        if (gDriver) gDriver->fieldEditorFree(editor);
        JXControl::dealloc();
    }
};

std::vector<Seen> gTapped;
void tap(JXEvent* e) { gTapped.push_back(seen(e)); }

class GtkNative : public jxgui::GtkWindowTest<> {
protected:
    GtkNative() : GtkWindowTest("native", 320, 240) {}
    void SetUp() override {
        gFired = 0;
        gFiredBy = nullptr;
        gFiredList.clear();
        gTapped.clear();
        GtkWindowTest::SetUp();
    }
};

class GtkNativeInput : public GtkNative {};

// ---- clicks and presses ------------------------------------------------------------------------

TEST_F(GtkNativeInput, RealClickOnANativeButtonFiresItsActionOnce) {
    Ref<Button> b = add<Button>(JXRect{20, 20, 100, 30}, "Go");
    b->setAction(JXControl::Action(&countFire));
    Ref<Pad> pad = add<Pad>(JXRect{150, 100, 100, 100});
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, b->index()));
    ASSERT_TRUE(jxgui::clickAt(win, b->index(), 50, 15));
    ASSERT_TRUE(pumpUntil([] { return gFired > 0; }));
    // A press on self-drawn content reaches its view; by then the button's
    // release has long been handled.
    ASSERT_TRUE(jxgui::clickAt(win, -1, 200, 150));
    ASSERT_TRUE(pumpUntil([&] { return !pad->presses.empty(); }));
    EXPECT_EQ(gFired, 1);
    EXPECT_EQ(gFiredBy, b.get());
    ASSERT_EQ(pad->presses.size(), 1u);
    EXPECT_EQ(pad->presses[0].kind, JXEventMouseDown);
    EXPECT_EQ(pad->presses[0].handle, win);
    EXPECT_EQ(gGtkMouseWin, win);
}

TEST_F(GtkNativeInput, ClickingANativeButtonLeavesTheKeyboardWithTheFirstResponder) {
    Ref<Pad> pad = add<Pad>(JXRect{10, 10, 80, 40});
    pad->focusable = true;
    Ref<Button> other = add<Button>(JXRect{120, 10, 100, 30}, "Other");
    other->setAction(JXControl::Action(&countFire));
    Ref<Button> ok = add<Button>(JXRect{120, 180, 100, 30}, "OK");
    ok->setAction(JXControl::Action(&countFire));
    window->setDefaultButton(ok);
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, -1, 30, 30));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == pad.get(); }));
    ASSERT_TRUE(jxgui::clickAt(win, other->index(), 50, 15));
    ASSERT_TRUE(pumpUntil([] { return gFired == 1; }));
    ASSERT_TRUE(jxgui::typeText("z"));
    ASSERT_TRUE(pumpUntil([&] { return !pad->keys.empty(); }));
    EXPECT_EQ(pad->keys[0], 'z');
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return gFired == 2; }));
    EXPECT_EQ(gFiredList, (std::vector<JXControl*>{other.get(), ok.get()}));
}

// ---- native callbacks --------------------------------------------------------------------------

TEST_F(GtkNative, ClickReportsDeliverAPressAtTheCentreToTheTapAndTheControl) {
    gEventTap = Bound<void(JXEvent*)>(&tap);
    struct Case {
        bool enabled;
        int fires;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        Ref<Button> b = add<Button>(JXRect{10, 20, 81, 31}, "b");
        b->setAction(JXControl::Action(&countFire));
        b->setEnabled(c.enabled);
        pass();
        gFired = 0;
        gTapped.clear();
        jxGtkFireControl(win, b->index());
        EXPECT_EQ(gFired, c.fires);
        ASSERT_EQ(gTapped.size(), 1u);
        EXPECT_EQ(gTapped[0].kind, JXEventMouseDown);
        EXPECT_EQ(gTapped[0].x, 50);
        EXPECT_EQ(gTapped[0].y, 35);
        EXPECT_EQ(gTapped[0].handle, win);
    }
}

TEST_F(GtkNative, ReportsForPairsOutOfRangeOrWithoutAPeerAreDropped) {
    Ref<Button> b = add<Button>(JXRect{10, 10, 60, 24}, "b");
    b->setAction(JXControl::Action(&countFire));
    Ref<Label> l = add<Label>(JXRect{10, 40, 60, 24}, "label");
    pass();
    const int pairs[][2] = {{64, b->index()}, {-1, b->index()}, {win, 4096}, {win, -1}, {win, l->index()},
                            {win + 1, b->index()}};
    for (const auto& p : pairs) {
        jxGtkFireControl(p[0], p[1]);
        jxGtkValueChanged(p[0], p[1], 1);
        jxGtkFieldChanged(p[0], p[1]);
        jxGtkFieldSubmitted(p[0], p[1]);
    }
    EXPECT_EQ(gFired, 0);
    jxGtkValueChanged(win, b->index(), 1);  // a control of no value class only fires
    EXPECT_EQ(gFired, 1);
}

TEST_F(GtkNative, DispatchDecodesMenusWheelsAndKeys) {
    gEventTap = Bound<void(JXEvent*)>(&tap);
    struct Case {
        int kind, x, y, extra;
        int16_t ex, ey;
        int32_t a, b;
        uint16_t key, mods;
    } cases[] = {
        {7, 0, 3, 0, 0, 3, 2, 3, 0, 0},
        {11, 40, 50, -100, 40, 50, 1, -100, 0, 0},
        {11, 40, 50, 250, 40, 50, -2, 250, 0, 0},
        {11, 40, 50, 50, 40, 50, 0, 50, 0, 0},
        {15, 70000, -3, 0, int16_t(70000), -3, 0, 0, 0, 0},
        {4, 'q', 1, 0, 0, 0, 0, 0, 'q', 1},
    };
    for (const Case& c : cases) {
        gTapped.clear();
        jxGtkDispatch(c.kind, c.x, c.y, win, c.extra);
        ASSERT_EQ(gTapped.size(), 1u) << c.kind;
        const Seen& e = gTapped[0];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.x, c.ex) << c.kind;
        EXPECT_EQ(e.y, c.ey) << c.kind;
        EXPECT_EQ(e.a, c.a) << c.kind;
        EXPECT_EQ(e.b, c.b) << c.kind;
        EXPECT_EQ(e.key, c.key) << c.kind;
        EXPECT_EQ(e.modifiers, c.mods) << c.kind;
        EXPECT_EQ(e.handle, win);
        EXPECT_EQ(gGtkMouseWin, win);
    }
    // Before the application runs, input reaches nobody.
    gApp = nullptr;
    gTapped.clear();
    jxGtkDispatch(1, 5, 5, win + 7, 0);
    EXPECT_TRUE(gTapped.empty());
    EXPECT_EQ(gGtkMouseWin, win);
}

// ---- fields and keys ---------------------------------------------------------------------------

TEST_F(GtkNativeInput, TypingFillsTheFieldAndTabAndReturnWorkAsWithEveryDriver) {
    Ref<Pad> first = add<Pad>(JXRect{10, 10, 60, 30});
    first->focusable = true;
    Ref<Field> field = add<Field>(JXRect{80, 10, 150, 28});
    Ref<Pad> last = add<Pad>(JXRect{10, 60, 60, 30});
    last->focusable = true;
    Ref<Button> ok = add<Button>(JXRect{200, 180, 80, 30}, "OK");
    ok->setAction(JXControl::Action(&countFire));
    window->setDefaultButton(ok);
    pass();
    ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
    ASSERT_TRUE(jxgui::focusWindow(win));

    // A press on the first pad makes it first responder; keys reach it.
    ASSERT_TRUE(jxgui::clickAt(win, -1, 20, 20));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == first.get(); }));
    ASSERT_TRUE(jxgui::typeText("k"));
    ASSERT_TRUE(pumpUntil([&] { return !first->keys.empty(); }));
    EXPECT_EQ(first->keys[0], 'k');

    // Tab moves on to the field, whose entry takes the typing.
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == field.get(); }));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    ASSERT_TRUE(jxgui::typeText("abc"));
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(field->buf, "abc") == 0; })) << field->buf;
    EXPECT_EQ(first->keys.size(), 1u);

    // Tab from the entry moves on; Shift+Tab comes back.
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == last.get(); }));
    EXPECT_EQ(jx_gtk_test_has_focus(win, field->index()), 0);
    ASSERT_TRUE(jxgui::pressKey("shift+Tab"));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == field.get(); }));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    ASSERT_TRUE(jxgui::pressKey("shift+Tab"));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == first.get(); }));

    // Return outside a field presses the default button.
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return gFired == 1; }));
    EXPECT_STREQ(field->buf, "abc");
}

TEST_F(GtkNativeInput, SecureFieldTextNeverReachesTheEventTap) {
    gEventTap = Bound<void(JXEvent*)>(&tap);
    Ref<Field> field = make<Field>();
    field->secure = true;
    root->addSubview(field, JXRect{20, 20, 150, 28});
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, field->index(), 10, 14));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()) == 1; }));
    ASSERT_TRUE(jxgui::typeText("hunter2"));
    ASSERT_TRUE(pumpUntil([&] { return std::strcmp(field->buf, "hunter2") == 0; }));
    for (const Seen& e : gTapped) {
        EXPECT_NE(e.kind, JXEventKeyDown) << "key " << e.key;
        EXPECT_FALSE(e.data) << "an event carried data";
    }
}

// ---- program changes ------------------------------------------------------------------------------

TEST_F(GtkNative, ProgramTextTitlesAndAlignmentReachWidgetsOnTheNextPass) {
    Ref<Field> field = add<Field>(JXRect{10, 10, 150, 28});
    Ref<Label> label = add<Label>(JXRect{10, 50, 150, 20}, "old title");
    Ref<Button> button = add<Button>(JXRect{10, 80, 100, 28});  // no title: an empty label
    Ref<Label> untitled = add<Label>(JXRect{10, 120, 100, 20});
    pass();
    char t[64];
    ASSERT_TRUE(jx_gtk_has_control(win, button->index()));
    ASSERT_TRUE(jx_gtk_test_control_text(win, button->index(), t, sizeof t));
    EXPECT_STREQ(t, "");
    EXPECT_FALSE(jx_gtk_has_control(win, untitled->index()));  // drawn by the toolkit until it has a title

    std::strcpy(field->buf, "set by program");
    label->setTitle("new title");
    label->setAlignment(JX_ALIGN_RIGHT);
    untitled->setTitle("titled");
    ASSERT_TRUE(jx_gtk_test_item_text(win, field->index(), -1, t, sizeof t));
    EXPECT_STREQ(t, "");  // not before the pass
    pass();
    ASSERT_TRUE(jx_gtk_test_item_text(win, field->index(), -1, t, sizeof t));
    EXPECT_STREQ(t, "set by program");
    ASSERT_TRUE(jx_gtk_test_control_text(win, label->index(), t, sizeof t));
    EXPECT_STREQ(t, "new title");
    EXPECT_EQ(jx_gtk_get_align(win, label->index()), 1);
    // A label made in this pass takes its alignment from the next one.
    ASSERT_TRUE(jx_gtk_has_control(win, untitled->index()));
    untitled->setAlignment(JX_ALIGN_CENTER);
    EXPECT_EQ(jx_gtk_get_align(win, untitled->index()), 0);
    pass();
    EXPECT_EQ(jx_gtk_get_align(win, untitled->index()), 2);

    // The next user edit starts from the program's text.
    jx_gtk_test_type_text(win, field->index(), "set by program, then typed");
    EXPECT_STREQ(field->buf, "set by program, then typed");
    pass();
    ASSERT_TRUE(jx_gtk_test_item_text(win, field->index(), -1, t, sizeof t));
    EXPECT_STREQ(t, "set by program, then typed");
}

TEST_F(GtkNative, FieldEditorOnTheGtkDriverRefusesKeysWithZero) {
    Ref<Field> field = add<Field>(JXRect{10, 10, 150, 28});
    gDriver->fieldEditorSetValid(field->editor, "99A");
    void* tree = window->tree()->objects();
    struct Case {
        const char* text;
        int32_t caret, key, mode, result;
        const char* after;
        int32_t caretAfter;
    } cases[] = {
        {"ab", 5, 0, JXEditBegin, 1, "ab", 2},
        {"ab", 1, 8, JXEditKey, 1, "b", 0},
        {"ab", 0, 8, JXEditKey, 0, "ab", 0},
        {"", 0, '7', JXEditKey, 1, "7", 1},
        {"", 0, 'x', JXEditKey, 0, "", 0},
        {"12", 2, 'Q', JXEditKey, 1, "12Q", 3},
        {"12", 2, 'q', JXEditKey, 0, "12", 2},
        {"12Q", 3, 'q', JXEditKey, 1, "12Qq", 4},
        {"1", 1, 0x135, JXEditKey, 1, "15", 2},
        {"1", 1, 9, JXEditKey, 0, "1", 1},
        {"1", 1, 127, JXEditKey, 0, "1", 1},
    };
    for (const Case& c : cases) {
        std::strcpy(field->buf, c.text);
        int32_t caret = c.caret;
        EXPECT_EQ(gDriver->editText(tree, field->index(), c.key, &caret, c.mode), c.result) << c.text << c.key;
        EXPECT_STREQ(field->buf, c.after) << c.text << c.key;
        EXPECT_EQ(caret, c.caretAfter) << c.text << c.key;
    }
}

// ---- hiding, removing and freeing ------------------------------------------------------------------

TEST_F(GtkNative, HidingOrRemovingAViewHidesItsWidgetAtOnce) {
    Ref<JXView> group = add<JXView>(JXRect{0, 0, 300, 200});
    Ref<Button> b = make<Button>();
    group->addSubview(b, JXRect{10, 10, 80, 30});
    b->setTitle("inside");
    b->setAction(JXControl::Action(&countFire));
    pass();
    const int32_t node = b->index();
    ASSERT_EQ(jx_gtk_test_visible(win, node), 1);
    group->setHidden(true);
    EXPECT_EQ(jx_gtk_test_visible(win, node), 0);
    group->setHidden(false);
    EXPECT_EQ(jx_gtk_test_visible(win, node), 1);
    b->removeFromSuperview();
    EXPECT_EQ(jx_gtk_test_visible(win, node), 0);
    // A detached view is not reached by its widget's reports.
    jx_gtk_test_click(win, node);
    EXPECT_EQ(gFired, 0);
    // Added back, the view is attached as a new node with a widget of its own.
    group->addSubview(b, JXRect{10, 10, 80, 30});
    pass();
    EXPECT_EQ(jx_gtk_test_visible(win, node), 0);
    EXPECT_EQ(jx_gtk_test_visible(win, b->index()), 1);
    jx_gtk_test_click(win, node);
    EXPECT_EQ(gFired, 0);
    jx_gtk_test_click(win, b->index());
    EXPECT_EQ(gFired, 1);
}

TEST_F(GtkNative, AViewFreedWithItsWindowIsNeverReachedByALateClick) {
    Ref<Button> b = add<Button>(JXRect{10, 10, 80, 30}, "late");
    b->setAction(JXControl::Action(&countFire));
    pass();
    const int32_t node = b->index();
    ASSERT_GT(jx_gtk_test_click_later(win, node, 0), 0);
    b = nullptr;
    app->closeWindow(window);
    window = nullptr;  // the tree and its views go now
    root = nullptr;
    // A new window takes the handle and has a control at the same node.
    Ref<JXWindow> next = make<JXWindow>();
    Ref<jxgui::Swatch> nextRoot = make<jxgui::Swatch>();
    next->open("next", JXRect{0, 0, 200, 100}, nextRoot);
    app->addWindow(next);
    ASSERT_EQ(next->handle(), win);
    Ref<Button> other = make<Button>();
    nextRoot->addSubview(other, JXRect{10, 10, 80, 30});
    other->setAction(JXControl::Action(&countFire));
    next->displayAll();
    ASSERT_EQ(other->index(), node);
    jx_gtk_test_click_later(win, node, 0);  // queued after the stale one
    ASSERT_TRUE(pumpUntil([&] { return gFired > 0; }));
    EXPECT_EQ(gFired, 1);
    EXPECT_EQ(gFiredBy, other.get());
    window = next;
}

TEST_F(GtkNative, NodesBeyondTheNativeTablesStaySelfDrawn) {
    Ref<JXView> chain = add<JXView>(JXRect{0, 0, 10, 10});
    for (int i = 0; i < 4100; ++i) chain->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    Ref<Button> far = add<Button>(JXRect{10, 10, 80, 30}, "far");
    ASSERT_GE(far->index(), 4096);
    pass();
    EXPECT_FALSE(jx_gtk_has_control(win, far->index()));
    EXPECT_EQ(jx_gtk_test_native_value(win, far->index()), -9999);
}

TEST_F(GtkNative, ShieldIsRaisedAboveControlsMadeLater) {
    Ref<JXShieldView> shield = add<JXShieldView>(JXRect{0, 0, 320, 240});
    pass();
    ASSERT_TRUE(jx_gtk_has_shield(win));
    EXPECT_TRUE(jx_gtk_shield_on_top(win));
    add<Button>(JXRect{10, 10, 80, 30}, "later");
    pass();
    EXPECT_TRUE(jx_gtk_shield_on_top(win));
    shield->setHidden(true);
    pass();
    EXPECT_TRUE(jx_gtk_has_shield(win));
}

// ---- windows -------------------------------------------------------------------------------------------

TEST(GtkNativeWindows, TwoHundredWindowsOpenAndCloseThroughTheToolkit) {
    // Software GL takes a quarter second to start per window; handles are
    // what this case is about.
    setenv("GSK_RENDERER", "cairo", 1);
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot()) << "no display";
    gApp = app;
    for (int i = 0; i < 200; ++i) {
        Ref<JXWindow> w = make<JXWindow>();
        Ref<jxgui::Swatch> r = make<jxgui::Swatch>();
        w->open("again", JXRect{0, 0, 100, 80}, r);
        ASSERT_TRUE(w->isOpen()) << "window " << i;
        Ref<Button> b = make<Button>();
        r->addSubview(b, JXRect{5, 5, 60, 24});
        w->displayAll();
        ASSERT_TRUE(jx_gtk_has_control(w->handle(), b->index()));
        app->addWindow(w);
        app->closeWindow(w);
    }
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
    gApp = nullptr;
    app = nullptr;
    gDriver = nullptr;
}

}  // namespace
