// The key contract on the GTK build, with real keys and clicks (xdotool) on
// the case's Xvfb: what a focused self-drawn view hears for each key, and
// what a field and a text view hold after the contract's edits, both the
// ones the toolkit draws itself (past the views the bridge makes native) and
// the native ones. One process per test case.
//
// Sections: strokes as xdotool keys · a self-drawn view · fields and text
// views · a view that takes the keyboard is shown.
#include <gtest/gtest.h>

#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "foundation/String.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/KeyContract.h"
#include "support/gui/TypedText.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

using jxgui::pumpUntil;
using jxtest::K;
using jxtest::Stroke;

namespace {

// ---- strokes as xdotool keys ------------------------------------------------------------------
// Every character and dead key a row presses has a key of its own on the
// display's keyboard, as a user's keyboard has them.
bool keysForTheRows() {
    const unsigned long syms[] = {0xE9,      0xFC,      0x10065E5, 0x100672C, 0x10005E9,
                                  0x101F600, 0xFE51 /* dead_acute */};
    return jxgui::keysForSymbols(syms, int(sizeof syms / sizeof *syms));
}

std::string keysymOf(uint32_t u) {
    if (u == ' ') return "space";
    if (u >= 'A' && u <= 'Z') return std::string("shift+") + char(u + 32);
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return std::string(1, char(u));
    switch (u) {
        case '[': return "bracketleft";
        case ']': return "bracketright";
        case '\\': return "backslash";
        case '/': return "slash";
        case '=': return "equal";
        default: break;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "U%04X", unsigned(u));
    return hex;
}

uint32_t nextChar(const char*& p) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    uint32_t u = s[0];
    int n = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
    if (n > 1) u &= 0xFF >> (n + 1);
    for (int i = 1; i < n; ++i) u = (u << 6) | (s[i] & 0x3F);
    p += n;
    return u;
}

// The xdotool key names of a stroke (not a click), each key with its modifiers.
std::string xdoKeys(const Stroke& s) {
    std::string mods;
    if (s.mods & jxtest::kCtrl) mods += "ctrl+";
    if (s.mods & jxtest::kAlt) mods += "alt+";
    if (s.mods & jxtest::kSuper) mods += "super+";
    if (s.mods & jxtest::kShift) mods += "shift+";
    static const char* const names[] = {"",    "Left",  "Right",  "Up",        "Down",      "Home",
                                        "End", "Prior", "Next",   "Delete",    "BackSpace", "Tab",
                                        "Return", "Escape", "dead_acute"};
    if (s.key != K::text) return mods + names[int(s.key)];
    std::string keys;
    for (const char* p = s.text; *p;) keys += (keys.empty() ? "" : " ") + mods + keysymOf(nextChar(p));
    return keys;
}

bool press(const Stroke& s) { return jxgui::xdo("key --delay 5 " + xdoKeys(s)); }


class GtkKeyContract : public jxgui::GtkWindowTest<JXView> {
protected:
    GtkKeyContract() : GtkWindowTest("key contract", 460, 320) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        GtkWindowTest::TearDown();
    }
    // Views past the ones the bridge makes native: what is added after them
    // the toolkit draws itself.
    void pastTheNativeViews() {
        Ref<JXView> chain = make<JXView>();
        root->addSubview(chain, JXRect{0, 0, 4, 4});
        for (int i = 0; i < JX_GTK_NODE_SLOTS; ++i) chain->addSubview(make<JXView>(), JXRect{0, 0, 1, 1});
    }
};

// ---- a self-drawn view ------------------------------------------------------------------------
TEST_F(GtkKeyContract, EveryKeyReachesAFocusedSelfDrawnViewAsTheContractSays) {
    Ref<jxtest::KeyView> view = jxtest::keyViewScene(app.get(), root.get());
    pass();
    ASSERT_TRUE(window->makeFirstResponder(view));
    ASSERT_TRUE(keysForTheRows());
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (const jxtest::ViewKeyRow& row : jxtest::kViewKeyRows) {
        SCOPED_TRACE(row.what);
        view->heard.clear();
        ASSERT_TRUE(press(row.stroke) && press(jxtest::kMarkerStroke));
        ASSERT_TRUE(pumpUntil([&] { return jxtest::markerHeard(view->heard); }))
            << "the marker never came; heard " << jxtest::describe(view->heard);
        jxtest::expectHeard(row, view->heard);
    }
    EXPECT_EQ(jxtest::gNewChosen, 0) << "Ctrl+Super+N ran Ctrl+N's item";
}

// ---- fields and text views --------------------------------------------------------------------
enum class Taker { drawnField, drawnTextView, nativeField, nativeTextView };

std::string takerName(const ::testing::TestParamInfo<Taker>& i) {
    static const char* const names[] = {"SelfDrawnField", "SelfDrawnTextView", "NativeField", "NativeTextView"};
    return names[int(i.param)];
}

class GtkEditContract : public GtkKeyContract, public ::testing::WithParamInterface<Taker> {
protected:
    bool drawn() const { return GetParam() == Taker::drawnField || GetParam() == Taker::drawnTextView; }
    bool isField() const { return GetParam() == Taker::drawnField || GetParam() == Taker::nativeField; }
    std::string text() const {
        return field ? std::string(field->text()) : std::string(notes->text()->cString());
    }
    void clear() {
        if (field) field->setText("");
        else notes->setText(String::withCString(""));
    }
    // Clicks the middle of the character at byte `at` of the one-line text.
    bool clickOn(int at) {
        const std::string t = text();
        const JXRect f = taker->absoluteFrame();
        int x0 = 0, x1 = 0;
        if (field && drawn()) {
            x0 = 4 + gDriver->textWidth(t.substr(0, size_t(at)).c_str(), 0);
            x1 = 4 + gDriver->textWidth(t.substr(0, size_t(at) + 1).c_str(), 0);
        } else if (notes && drawn()) {
            for (int px = 0; px < f.w && x1 == 0; ++px) {
                const int32_t i = notes->indexAt(px, 10);
                if (i > at && x0 == 0) x0 = px;
                if (i > at + 1) x1 = px;
            }
        } else {
            // GTK's own entry and text view: their text starts past the
            // theme's padding; the middle of the character is what counts.
            const int inset = field ? 9 : 2;
            x0 = inset + gDriver->textWidth(t.substr(0, size_t(at)).c_str(), 0);
            x1 = inset + gDriver->textWidth(t.substr(0, size_t(at) + 1).c_str(), 0);
        }
        return jxgui::clickAt(win, -1, f.x + (x0 + x1) / 2, f.y + (field ? f.h / 2 : 10));
    }

    Ref<JXTextField> field;
    Ref<JXTextView> notes;
    Ref<JXView> taker;
};

TEST_P(GtkEditContract, EditsAsTheContractSays) {
    if (drawn()) pastTheNativeViews();
    jxtest::addEditTaker(root.get(), isField(), field, notes, taker);
    pass();
    ASSERT_EQ(jx_gtk_has_control(win, taker->index()) != 0, !drawn());
    ASSERT_TRUE(keysForTheRows());
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (const jxtest::EditRow& row : jxtest::editRows()) {
        SCOPED_TRACE(std::string(row.what) + ": " + jxtest::describe(row));
        if (row.drawnOnly && !drawn()) continue;
        clear();
        ASSERT_TRUE(window->makeFirstResponder(taker));
        pass();
        for (const Stroke& s : row.strokes) {
            if (s.key == K::click) {
                // What the keys before it typed is there to click on.
                ASSERT_TRUE(pumpUntil([&] { return text() == "abcdefghij"; })) << "the text is \"" << text() << "\"";
                pass();
                ASSERT_TRUE(clickOn(s.at));
            } else {
                ASSERT_TRUE(press(s));
            }
        }
        jx_gtk_test_take_input();
        EXPECT_TRUE(pumpUntil([&] { return jxtest::holdsWhatTheRowAsks(row, text()); }, 300))
            << "the text is \"" << text() << "\", not \"" << row.text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Takers, GtkEditContract,
                         ::testing::Values(Taker::drawnField, Taker::drawnTextView, Taker::nativeField,
                                           Taker::nativeTextView),
                         takerName);

// ---- a view that takes the keyboard is shown ---------------------------------------------------
// The shared rows: after the real Tab or Shift+Tab the target has the focus
// and shows whole, as the scroll views' offsets say, and the keys typed next
// land in it.
class GtkFocusShown : public GtkKeyContract, public ::testing::WithParamInterface<jxtest::FocusShownRow> {};

TEST_P(GtkFocusShown, TheViewTheKeyFocusesScrollsIntoView) {
    const jxtest::FocusShownRow& row = GetParam();
    jxtest::FocusShownScene s(row);
    s.build(root.get(), 28);
    pass();
    s.scrollToStart();
    pass();
    ASSERT_TRUE(window->makeFirstResponder(s.from));
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, s.from->index()) == 1; }));
    ASSERT_FALSE(s.shown()) << "the target shows before the key: " << s.where();
    ASSERT_TRUE(jxgui::pressKey(row.backward ? "shift+Tab" : "Tab"));
    EXPECT_TRUE(pumpUntil([&] { return window->firstResponder() == s.target(); })) << "the key did not focus the target";
    EXPECT_TRUE(pumpUntil([&] { return s.shown(); })) << "the target is not shown: " << s.where();
    ASSERT_TRUE(jxgui::pressKey("B e t a 4 2"));
    jx_gtk_test_take_input();
    EXPECT_TRUE(pumpUntil([&] {
        return row.target == jxtest::ShownTarget::field ? std::string(s.field->text()) == "Beta42"
                                                         : (s.notes->pull(), str(s.notes->text().get()) == "Beta42");
    })) << "the keys typed next did not land in the target";
}

INSTANTIATE_TEST_SUITE_P(Rows, GtkFocusShown, ::testing::ValuesIn(jxtest::kFocusShownRows), jxtest::focusShownRowName);

}  // namespace
