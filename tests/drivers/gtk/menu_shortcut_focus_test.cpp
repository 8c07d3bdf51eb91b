// A menu item's shortcut, with Shift or without, runs its item once
// whatever view has the focus, against real GTK 4 under Xvfb with real keys
// (xdotool): the shared chords and views of support/KeyContract.h.
// GTK's own Ctrl+Shift+D and Ctrl+Shift+I (its inspector) never come before
// the program's item. One process per test case.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/KeyContract.h"

using jxgui::pumpUntil;
using jxtest::FocusedKind;
using jxtest::MenuShortcutProgram;

namespace {

// The X key name of a chord's key (xdotool presses the key that types it
// without Shift, and holds Shift as the chord says).
std::string keyName(char c) {
    switch (c) {
        case '-': return "minus";
        case '=': return "equal";
        case '[': return "bracketleft";
        case ']': return "bracketright";
        case '\\': return "backslash";
        case ';': return "semicolon";
        case '\'': return "apostrophe";
        case ',': return "comma";
        case '.': return "period";
        case '/': return "slash";
        case '`': return "grave";
        default: return std::string(1, c);
    }
}

class GtkMenuShortcutFocus : public jxgui::GtkWindowTest<JXView>, public ::testing::WithParamInterface<FocusedKind> {
protected:
    GtkMenuShortcutFocus() : GtkWindowTest("shortcut focus", 320, 220) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        GtkWindowTest::TearDown();
    }
};

TEST_P(GtkMenuShortcutFocus, EveryChordRunsItsItemOnceAndLeavesTheViewAsItWas) {
    const FocusedKind k = GetParam();
    app->setMenuBar(MenuShortcutProgram::menu());
    Ref<JXView> v = MenuShortcutProgram::addFocused(k, root);
    ASSERT_TRUE(window->makeFirstResponder(v));
    pass();
    ASSERT_TRUE(jxgui::focusWindow(win));
    if (k != FocusedKind::selfDrawn)
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, v->index()) == 1; }));
    for (const jxtest::ShortcutChord& c : jxtest::kShortcutChords) {
        MenuShortcutProgram::reset();
        const std::string chord = std::string("ctrl+") + (c.shift ? "shift+" : "") + keyName(c.key);
        ASSERT_TRUE(jxgui::pressKey(chord + " ctrl+m"));
        jx_gtk_test_take_input();
        EXPECT_TRUE(pumpUntil([&] { return MenuShortcutProgram::marks > 0; })) << "Mark after " << c.what << " never ran";
        MenuShortcutProgram::expectChord(c, k, v);
        // An inspector the chord opened would take the next keys.
        ASSERT_TRUE(jxgui::focusWindow(win));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, GtkMenuShortcutFocus, ::testing::ValuesIn(jxtest::kFocusedKinds),
                         jxtest::focusedKindName);

}  // namespace
