// Menus, pop-ups, alerts, native dialogs and pointer tracking through the GTK
// driver and a running application's menu bar, against real GTK 4 under
// Xvfb with a real Control key (xdotool). One process per test case.
//
// Sections: fixture · menu item encoding · choosing items · pop-ups ·
// alerts and dialogs · pointer tracking.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/AlertAnswers.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/GtkWindowTest.h"
#include "support/gui/Pointer.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
std::vector<std::string> gChosen;
void chosen(JXMenuItem* it) {
    const std::string t = it->title();
    gChosen.push_back(t.substr(0, t.find('\t')));  // without a shortcut written in the title
}

// Self-drawn content that takes typed characters as first responder.
struct Pad : JXView {
    std::vector<uint16_t> keys;
    bool acceptsFirstResponder() override { return true; }
    void keyDown(JXEvent* e) override {
        if ((e->modifiers & JX_MOD_CTRL) == 0) keys.push_back(e->key);
    }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 255, 255, 255); }
};

std::string label(int t, int i) {
    char buf[300];
    return jx_gtk_menu_test_label(t, i, buf, sizeof buf) ? buf : "<none>";
}
std::string accel(int t, int i) {
    char buf[64];
    return jx_gtk_menu_test_accel(t, i, buf, sizeof buf) ? buf : "";
}

class GtkMenus : public jxgui::GtkWindowTest<Pad> {
protected:
    GtkMenus() : GtkWindowTest("menus", 320, 240) {}
    void SetUp() override {
        gChosen.clear();
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        jx_gtk_test_watchdog(270000, 2);  // a lost key fails the case, just before CTest would stop it
        driver = jxCast<JXGtkDriver>(gDriver.get());
        ASSERT_TRUE(driver);
    }
    void TearDown() override {
        gInputReplay = false;
        gJXDragDX = gJXDragDY = 0;
        bar = nullptr;
        GtkWindowTest::TearDown();
    }
    // File: Open ^O, -, Save ^+S, Disabled; View: Grid (checked)
    void installBar() {
        bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("Open", JXMenuItem::Action(&chosen))->setShortcut('o', false);
        file->addSeparator();
        file->addItem("Save", JXMenuItem::Action(&chosen))->setShortcut('S', true);
        file->addItem("Disabled", JXMenuItem::Action(&chosen))->enabled = false;
        Ref<JXMenu> view = bar->addMenu("View");
        view->addItem("Grid", JXMenuItem::Action(&chosen))->checked = true;
        app->setMenuBar(bar);
    }
    Ref<JXMenuBar> bar;
    JXGtkDriver* driver = nullptr;
};

// ---- menu item encoding -------------------------------------------------------------------------

TEST_F(GtkMenus, MenuBuildDecodesTheItemEncoding) {
    const char* items[] = {"Open\tO", "-", "--", "", "\x01" "Checked\tK", "\x02" "Off", "\x03" "Both\t+B",
                           "my_file"};
    const JXMenuDef defs[] = {{"File", items, 8}, {"Empty", nullptr, 0}};
    void* menu = driver->menuBuild(defs, 2, 1024);
    ASSERT_TRUE(menu);
    driver->menuShow(menu, 1);
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 2);
    struct Row {
        int item;
        const char* label;
        const char* accel;
        int state;
    } rows[] = {
        {0, "Open", "<Control>o", 1},
        {1, "<none>", "", -1},  // "-" alone: a separator, no item
        {2, "--", "", 1},       // any longer text is an ordinary item
        {3, "", "", 1},
        {4, "Checked", "<Control>k", 3},
        {5, "Off", "", 0},
        {6, "Both", "<Control><Shift>b", 2},  // checked and disabled at once
        {7, "my__file", "", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        EXPECT_EQ(label(0, r.item), r.label);
        EXPECT_EQ(accel(0, r.item), r.accel);
        EXPECT_EQ(jx_gtk_menu_test_state(0, r.item), r.state);
    }
    EXPECT_EQ(driver->menuItemOrd(menu, 2, 5), 5);
}

// ---- choosing items -------------------------------------------------------------------------------

TEST_F(GtkMenus, MenuChoiceRunsItsActionThroughTheBar) {
    EXPECT_EQ(driver->windowAtPoint(5, 5), 0);  // no pointer or menu event yet
    installBar();
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 2);
    jx_gtk_menu_test_activate(0, 2);
    jx_gtk_menu_test_activate(0, 3);  // disabled: never fires
    jx_gtk_menu_test_activate(1, 0);
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Save", "Grid"}));
    // The program's check and enable reach the native items.
    bar->setChecked(1, 0, false);
    EXPECT_EQ(jx_gtk_menu_test_state(1, 0), 1);
    bar->setEnabled(0, 3, true);
    jx_gtk_menu_test_activate(0, 3);
    EXPECT_EQ(gChosen.back(), "Disabled");
}

TEST_F(GtkMenus, RealControlKeyRunsTheItemOnce) {
    installBar();
    window->makeFirstResponder(root);
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::pressKey("ctrl+o"));
    ASSERT_TRUE(pumpUntil([] { return !gChosen.empty(); }));
    // A plain key after it: once it arrived, every event of the shortcut was handled.
    ASSERT_TRUE(jxgui::pressKey("x"));
    ASSERT_TRUE(pumpUntil([&] { return !root->keys.empty(); }));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Open"}));
    ASSERT_TRUE(jxgui::pressKey("ctrl+shift+s"));
    ASSERT_TRUE(pumpUntil([] { return gChosen.size() == 2; }));
    EXPECT_EQ(gChosen.back(), "Save");
    EXPECT_EQ(driver->windowAtPoint(0, 0), win);
}

// With the keyboard in a native entry the toolkit never sees the key: the
// window's own shortcut runs the item, still once.
TEST_F(GtkMenus, RealControlKeyInANativeFieldRunsTheItemOnce) {
    installBar();
    Ref<JXTextField> field = make<JXTextField>();
    root->addSubview(field, JXRect{20, 20, 200, 34});
    window->displayAll();
    ASSERT_TRUE(jx_gtk_has_control(win, field->index()));
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::clickAt(win, field->index(), 100, 17));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field->index()); }));
    ASSERT_TRUE(jxgui::pressKey("ctrl+o"));
    ASSERT_TRUE(pumpUntil([] { return !gChosen.empty(); }));
    ASSERT_TRUE(jxgui::typeText("z"));
    ASSERT_TRUE(pumpUntil([&] { return std::string(field->text()) == "z"; }));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Open"}));
}

// Wherever the keyboard is (nothing chosen yet, a self-drawn view that takes
// no focus, a native button, a check box), a shortcut runs its item once.
// The next shortcut's arrival shows the previous one was wholly handled.
int gPushes = 0;
void pushed(JXControl*) { ++gPushes; }

struct Plain : JXView {
    int presses = 0;
    void mouseDown(JXEvent*) override { ++presses; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 240, 240, 200); }
};

TEST_F(GtkMenus, RealControlKeyRunsTheItemOnceWhateverHasTheFocus) {
    gPushes = 0;
    // One shortcut set on the item, one written in its title.
    bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("Open", JXMenuItem::Action(&chosen))->setShortcut('o', false);
    file->addItem("Reload\tR", JXMenuItem::Action(&chosen));
    app->setMenuBar(bar);
    Ref<Plain> plain = make<Plain>();
    root->addSubview(plain, JXRect{10, 10, 60, 40});
    Ref<JXButton> button = make<JXButton>();
    button->setTitle("Push");
    button->setAction(JXControl::Action(&pushed));
    root->addSubview(button, JXRect{90, 10, 90, 34});
    Ref<JXCheckbox> box = make<JXCheckbox>();
    box->setTitle("Check");
    root->addSubview(box, JXRect{200, 10, 100, 34});
    window->displayAll();
    ASSERT_TRUE(jx_gtk_has_control(win, button->index()));
    ASSERT_TRUE(jx_gtk_has_control(win, box->index()));
    ASSERT_TRUE(jxgui::focusWindow(win));
    struct Step {
        const char* where;
        std::function<bool()> click;
    } steps[] = {
        {"at start", [] { return true; }},
        {"self-drawn view", [&] {
             return jxgui::clickAt(win, -1, 40, 30) && pumpUntil([&] { return plain->presses == 1; });
         }},
        {"native button", [&] {
             return jxgui::clickAt(win, button->index(), 45, 17) && pumpUntil([] { return gPushes == 1; });
         }},
        {"check box", [&] {
             return jxgui::clickAt(win, box->index(), 10, 17) && pumpUntil([&] { return box->isChecked(); });
         }},
    };
    size_t want = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.where);
        ASSERT_TRUE(st.click());
        ASSERT_TRUE(jxgui::pressKey("ctrl+o"));
        ASSERT_TRUE(pumpUntil([&] { return gChosen.size() > want; }));
        ASSERT_TRUE(jxgui::pressKey("ctrl+r"));
        ASSERT_TRUE(pumpUntil([&] { return gChosen.size() >= want + 2; }));
        EXPECT_EQ(std::vector<std::string>(gChosen.begin() + long(want), gChosen.end()),
                  (std::vector<std::string>{"Open", "Reload"}));
        want = gChosen.size();
    }
}

// A second menu bar reaches the window already open: its titles, its
// shortcuts, and the items chosen there with the real pointer are the new
// bar's; the old bar's shortcut no longer runs anything.
TEST_F(GtkMenus, ANewMenuBarReachesTheOpenWindow) {
    installBar();
    ASSERT_EQ(jx_gtk_menu_test_titles(win), 2);
    Ref<JXMenuBar> next = make<JXMenuBar>();
    Ref<JXMenu> edit = next->addMenu("Edit");
    edit->addItem("Undo", JXMenuItem::Action(&chosen))->setShortcut('u', false);
    edit->addItem("Redo", JXMenuItem::Action(&chosen));
    app->setMenuBar(next);
    bar = next;
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 1);
    window->makeFirstResponder(root);
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::pressKey("ctrl+o"));  // the old bar's Open: nothing now
    ASSERT_TRUE(jxgui::pressKey("ctrl+u"));
    ASSERT_TRUE(pumpUntil([] { return !gChosen.empty(); }));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Undo"}));
    // The title as the user clicks it, above the content: the new bar's
    // menu opens; then its second item, chosen with the keys.
    ASSERT_TRUE(jxgui::clickAt(win, -1, 20, -8));
    std::string shown;
    ASSERT_TRUE(pumpUntil([&] {
        char buf[200];
        if (!jx_gtk_menu_test_bar_menu(win, buf, sizeof buf)) return false;
        shown = buf;
        return true;
    }));
    EXPECT_NE(shown.find("Redo"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Open"), std::string::npos) << shown;
    ASSERT_TRUE(jxgui::pressKey("Down"));  // the open menu starts on its first item
    ASSERT_TRUE(jxgui::pressKey("Return"));
    ASSERT_TRUE(pumpUntil([] { return gChosen.size() == 2; }));
    EXPECT_EQ(gChosen.back(), "Redo");
}

// ---- pop-ups ----------------------------------------------------------------------------------------

TEST_F(GtkMenus, PopUpFiresTheArmedChoiceAndNothingForMinusOne) {
    ASSERT_TRUE(jxDriverProvides(JXOpMenuPopUp));
    Ref<JXMenu> m = make<JXMenu>();
    m->addItem("Cut", JXMenuItem::Action(&chosen));
    m->addSeparator();
    m->addItem("Paste", JXMenuItem::Action(&chosen));
    jx_gtk_test_menu_pick(2);
    EXPECT_TRUE(m->popUp(win, 10, 10));
    EXPECT_STREQ(jx_gtk_test_menu_titles(), "Cut|-|Paste");
    jx_gtk_test_menu_pick(-1);
    EXPECT_FALSE(m->popUp(win, 10, 10));
    jx_gtk_test_menu_pick(1);  // the separator
    EXPECT_FALSE(m->popUp(win, 10, 10));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Paste"}));
}

// An item's action that opens another pop-up: each answers its own choice.
Ref<JXMenu> gInnerMenu;
void openInner(JXMenuItem* it) {
    gChosen.push_back(it->title());
    jx_gtk_test_menu_pick(0);
    gInnerMenu->popUp(1, 20, 20);
}

TEST_F(GtkMenus, PopUpOpenedFromAPopUpsActionAnswersItsOwnChoice) {
    gInnerMenu = make<JXMenu>();
    gInnerMenu->addItem("Inner", JXMenuItem::Action(&chosen));
    Ref<JXMenu> outer = make<JXMenu>();
    outer->addItem("First", JXMenuItem::Action(&chosen));
    outer->addItem("Outer", JXMenuItem::Action(&openInner));
    jx_gtk_test_menu_pick(1);
    EXPECT_TRUE(outer->popUp(win, 10, 10));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_STREQ(jx_gtk_test_menu_titles(), "Inner");
    gInnerMenu = nullptr;
}

// ---- alerts and dialogs --------------------------------------------------------------------------------

TEST_F(GtkMenus, AlertAnswersItsCancelButtonWhateverTheIcon) {
    for (int32_t icon : {0, 3}) {
        Ref<JXAlert> a = make<JXAlert>();
        a->icon = icon;
        a->addLine("Replace the file?");
        a->addLine("It exists already.");
        a->addButton("Replace");
        a->addButton("Cancel");
        jx_gtk_alert_auto(20, 0);
        EXPECT_EQ(a->runModal(), 2) << icon;
    }
}

// The shared cases of one to six buttons, with real input: a click on each
// button answers it, a real Escape or a close request (what a window
// manager's close button sends) answers the last; every button shows its own
// title. The input is given from the alert's own loop once it is on screen; a
// lost one leaves the alert up, and the watchdog ends it so the case fails.
struct AlertAct {
    const jxtest::AlertAnswerCase* c = nullptr;
    std::vector<std::string> shown;
    bool given = false, lost = false;
};
int actOnAlert(void* p) {
    auto* a = static_cast<AlertAct*>(p);
    if (a->given) return 1;  // once; the case stops the timer
    const unsigned long xid = jx_gtk_test_alert_xid();
    if (!xid) return 1;  // not on screen yet
    std::vector<std::string> shown;
    for (int i = 0; i < a->c->count; ++i) {
        char title[64] = {};
        int x = 0, y = 0;
        if (!jx_gtk_test_alert_button(i, title, sizeof title, &x, &y)) return 1;  // not laid out yet
        shown.push_back(title);
    }
    a->shown = shown;
    a->given = true;
    if (a->c->act == jxtest::AlertAct::press) {
        int x = 0, y = 0;
        jx_gtk_test_alert_button(a->c->button - 1, nullptr, 0, &x, &y);
        a->lost = !jxgui::movePointer(xid, x, y) || !jxgui::press("click 1");
    } else if (a->c->act == jxtest::AlertAct::escape) {
        a->lost = !jxgui::xdo("windowfocus --sync " + std::to_string(xid)) || !jxgui::pressKey("Escape");
    } else {
        a->lost = !jxgui::askToClose(xid);
    }
    return 1;
}

TEST_F(GtkMenus, AlertsOfOneToSixButtonsAnswerWhatTheUserChose) {
    for (const jxtest::AlertAnswerCase& c : jxtest::alertAnswerCases()) {
        SCOPED_TRACE(c.name);
        AlertAct act;
        act.c = &c;
        jxgui::GtkWatchdog dog(20000);
        const unsigned id = jx_gtk_test_every(10, &actOnAlert, &act);
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Replace the files?");
        for (const std::string& t : c.titles()) a->addButton(t.c_str());
        const int32_t answer = a->runModal();
        jx_gtk_test_every_stop(id);
        dog.stop();
        EXPECT_TRUE(act.given);
        EXPECT_FALSE(act.lost);
        EXPECT_EQ(act.shown, c.titles());
        EXPECT_EQ(answer, c.answer);
    }
}

// The shared title cases: each button shows its title as written, the
// letters after the marks, alone and with Alt, answer nothing, and the key
// typed after them answers the case's button (a stray that answered would
// leave a wrong answer; the keys go in order).
struct TitleAct {
    const jxtest::AlertTitleCase* c = nullptr;
    std::vector<std::string> shown;
    bool given = false, lost = false;
};
int typeIntoAlert(void* p) {
    auto* a = static_cast<TitleAct*>(p);
    if (a->given) return 1;
    const unsigned long xid = jx_gtk_test_alert_xid();
    if (!xid) return 1;
    std::vector<std::string> shown;
    for (size_t i = 0; i < a->c->titles.size(); ++i) {
        char title[64] = {};
        int x = 0, y = 0;
        if (!jx_gtk_test_alert_button(int(i), title, sizeof title, &x, &y)) return 1;
        shown.push_back(title);
    }
    a->shown = shown;
    a->given = true;
    std::string keys;
    for (const std::string& k : a->c->strays) keys += k + " ";
    keys += a->c->answerKey;
    a->lost = !jxgui::xdo("windowfocus --sync " + std::to_string(xid)) || !jxgui::pressKey(keys);
    return 1;
}

TEST_F(GtkMenus, AlertButtonsShowTheirTitlesAsWrittenAndOnlyTheAnswerAnswers) {
    for (const jxtest::AlertTitleCase& c : jxtest::alertTitleCases()) {
        SCOPED_TRACE(c.name);
        TitleAct act;
        act.c = &c;
        jxgui::GtkWatchdog dog(20000);
        const unsigned id = jx_gtk_test_every(10, &typeIntoAlert, &act);
        Ref<JXAlert> a = make<JXAlert>();
        a->addLine("Close the report?");
        for (const std::string& t : c.titles) a->addButton(t.c_str());
        a->defaultButton = c.defaultButton;
        const int32_t answer = a->runModal();
        jx_gtk_test_every_stop(id);
        dog.stop();
        EXPECT_TRUE(act.given);
        EXPECT_FALSE(act.lost);
        EXPECT_EQ(act.shown, c.titles);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(GtkMenus, NativeDialogsAreOfferedAndAnswer) {
    EXPECT_TRUE(driver->hasNativeFileOpen());
    EXPECT_TRUE(driver->hasNativeFileSave());
    EXPECT_TRUE(driver->hasNativeColorPicker());
    EXPECT_TRUE(driver->hasNativeFontPicker());
    int32_t r = -1, g = -1, b = -1;
    jx_gtk_dialog_auto(20, "", 255, 0, 0, "", 0);
    ASSERT_EQ(driver->pickColor(0, 0, 255, &r, &g, &b), 1);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    char out[256] = "";
    jx_gtk_dialog_auto(20, "/tmp/any", 0, 0, 0, "", 1);
    EXPECT_EQ(driver->fileSave("Save", "/tmp", "x.txt", out, sizeof out), 0);
}

// ---- pointer tracking -------------------------------------------------------------------------------------

TEST_F(GtkMenus, TrackDragStepDuringReplayLeavesThePositionAlone) {
    jx_gtk_post_press(win, 10, 10);
    jx_gtk_post_motion(50, 50);
    gInputReplay = true;
    int32_t x = 7, y = 9;
    EXPECT_EQ(driver->trackDragStep(&x, &y), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    jx_gtk_post_release();
}

TEST_F(GtkMenus, TrackDragStepAddsTheGrabOffsetAndEndsAtTheRelease) {
    int32_t x = 0, y = 0;
    EXPECT_EQ(driver->trackDragStep(&x, &y), 0);  // no button down
    EXPECT_TRUE(driver->dragTrackingIsModal());
    jx_gtk_post_press(win, 10, 10);
    gJXDragDX = 5;
    gJXDragDY = -3;
    jx_gtk_post_motion(100, 40);
    ASSERT_EQ(driver->trackDragStep(&x, &y), 1);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 37);
    jx_gtk_post_release();
    EXPECT_EQ(driver->trackDragStep(&x, &y), 0);
}

// A press whose release goes to another grab (a pop-up taking the pointer in
// the middle of a drag) ends there as a release would: the view's tracking
// ends with its mouseUp and the button no longer counts as held.
struct GrabbedDrag : JXView {
    int win = 0, drags = 0, ups = 0;
    bool grabbed = false;
    void mouseDown(JXEvent* e) override { trackMouse(e); }
    void mouseDragged(JXEvent*) override {
        ++drags;
        if (grabbed) return;
        grabbed = jx_gtk_test_popover_grab(win) != 0;
        if (grabbed) jxgui::xdo("mouseup 1");  // goes to the pop-up's grab
    }
    void mouseUp(JXEvent*) override { ++ups; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 230, 250); }
};

TEST_F(GtkMenus, APressWhoseReleaseGoesToAnotherGrabEndsAsARelease) {
    Ref<GrabbedDrag> v = make<GrabbedDrag>();
    v->win = win;
    root->addSubview(v, JXRect{10, 10, 200, 150});
    window->displayAll();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::moveTo(win, -1, 60, 60));
    ASSERT_TRUE(jxgui::mouseDown());
    ASSERT_TRUE(jxgui::xdo("mousemove_relative 12 8"));
    ASSERT_TRUE(pumpUntil([&] { return v->ups == 1; }));
    EXPECT_TRUE(v->grabbed);
    EXPECT_EQ(jx_gtk_test_pointer_down(), 0);
    jx_gtk_test_popover_drop();
}

}  // namespace
