// Real keys (SendInput) typed into a toolkit window under Wine: a view that
// draws itself and has the focus hears every key as the other builds give
// it, each once; a native field or text view keeps its own keys. The input
// goes to whichever window has the focus on the shared display, so this
// suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · a view that draws itself · native controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32KeyWindow.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
struct Heard {
    uint16_t key, modifiers;
    bool operator==(const Heard&) const = default;
};

std::string describe(const std::vector<Heard>& keys) {
    std::string s;
    char one[32];
    for (const Heard& h : keys) {
        snprintf(one, sizeof one, "%s0x%04X/%u", s.empty() ? "" : " ", h.key, h.modifiers);
        s += one;
    }
    return s.empty() ? "(none)" : s;
}

// A view that draws itself and takes the focus, noting every key it hears.
class KeyView : public JXView {
public:
    std::vector<Heard> heard;
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 230, 230, 200); }
    void keyDown(JXEvent* e) override { heard.push_back({e->key, e->modifiers}); }
};

class W32ViewKeys : public W32KeyWindowFixture {
protected:
    W32ViewKeys() : W32KeyWindowFixture("Keys", 400, 300) {}
    void SetUp() override {
        W32KeyWindowFixture::SetUp();
        setModifiers(false, false);
    }
    // Notes every key event the driver answers.
    void answered(JXEvent* ev) override {
        if (ev->kind == JXEventKeyDown) events.push_back({ev->key, ev->modifiers});
    }

    std::vector<Heard> events;  // the key events the driver answered
};


// ---- a view that draws itself -----------------------------------------------------------------
// Each key, plain and with Shift and Control, reaches the focused view once,
// with the code and modifiers the GTK build gives it; characters come as
// they always did. A marker key typed after each row ('z', heard as itself)
// shows that everything the row's keys made has been handed on.
TEST_F(W32ViewKeys, EveryKeyReachesAFocusedSelfDrawnViewOnce) {
    auto view = make<KeyView>();
    root->addSubview(view.get(), JXRect{20, 20, 200, 120});
    open();
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    focus(top());
    const struct {
        const char* what;
        WORD vk;
        bool shift, ctrl;
        uint16_t key, modifiers;
    } rows[] = {
        {"Right", VK_RIGHT, false, false, JX_KEY_RIGHT, 0},
        {"Left", VK_LEFT, false, false, JX_KEY_LEFT, 0},
        {"Up", VK_UP, false, false, JX_KEY_UP, 0},
        {"Down", VK_DOWN, false, false, JX_KEY_DOWN, 0},
        {"Home", VK_HOME, false, false, JX_KEY_HOME, 0},
        {"End", VK_END, false, false, JX_KEY_END, 0},
        {"Delete", VK_DELETE, false, false, JX_KEY_DELETE, 0},
        {"Shift+Right", VK_RIGHT, true, false, JX_KEY_RIGHT, 1},
        {"Shift+Left", VK_LEFT, true, false, JX_KEY_LEFT, 1},
        {"Shift+Up", VK_UP, true, false, JX_KEY_UP, 1},
        {"Shift+Down", VK_DOWN, true, false, JX_KEY_DOWN, 1},
        {"Shift+Home", VK_HOME, true, false, JX_KEY_HOME, 1},
        {"Shift+End", VK_END, true, false, JX_KEY_END, 1},
        {"Shift+Delete", VK_DELETE, true, false, JX_KEY_DELETE, 1},
        {"Control+Left", VK_LEFT, false, true, JX_KEY_CTRL_LEFT, JX_MOD_CTRL},
        {"Control+Right", VK_RIGHT, false, true, JX_KEY_CTRL_RIGHT, JX_MOD_CTRL},
        {"Control+Shift+Left", VK_LEFT, true, true, JX_KEY_CTRL_LEFT, JX_MOD_CTRL | 1},
        {"Control+Shift+Right", VK_RIGHT, true, true, JX_KEY_CTRL_RIGHT, JX_MOD_CTRL | 1},
        {"Control+Up", VK_UP, false, true, JX_KEY_UP, JX_MOD_CTRL},
        {"Control+Home", VK_HOME, false, true, JX_KEY_HOME, JX_MOD_CTRL},
        {"Control+End", VK_END, false, true, JX_KEY_END, JX_MOD_CTRL},
        {"Control+Delete", VK_DELETE, false, true, JX_KEY_DELETE, JX_MOD_CTRL},
        // Characters, as before.
        {"a", 'A', false, false, 'a', 0},
        {"Shift+a", 'A', true, false, 'A', 1},
        {"Control+a", 'A', false, true, 1, JX_MOD_CTRL},
        {"1", '1', false, false, '1', 0},
        {"Backspace", VK_BACK, false, false, JX_KEY_BACKSPACE, 0},
        {"Return", VK_RETURN, false, false, JX_KEY_RETURN, 0},
        {"Escape", VK_ESCAPE, false, false, 27, 0},
    };
    const Heard marker{'z', 0};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        view->heard.clear();
        events.clear();
        std::vector<INPUT> in = w32KeyChord(r.vk, r.shift, r.ctrl);
        for (const INPUT& i : w32KeyChord('Z', false, false)) in.push_back(i);
        w32SendKeys(in);
        const bool marked = turnsUntil([&] { return !view->heard.empty() && view->heard.back() == marker; });
        ASSERT_TRUE(marked) << "the marker never came; heard " << describe(view->heard);
        const std::vector<Heard> want{{r.key, r.modifiers}, marker};
        EXPECT_EQ(describe(view->heard), describe(want)) << "what the view heard";
        EXPECT_EQ(describe(events), describe(want)) << "what the driver answered";
    }
}

// Alt with a letter is the window system's (a menu's mnemonic), never the
// letter: the view's key event names only Shift and Control, so Alt+F heard
// as a key would be F. The marker typed after them comes alone.
TEST_F(W32ViewKeys, AltWithALetterReachesAFocusedSelfDrawnViewAsNothing) {
    auto view = make<KeyView>();
    root->addSubview(view.get(), JXRect{20, 20, 200, 120});
    open();
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    focus(top());
    std::vector<INPUT> in{w32KeyInput(VK_MENU, false)};
    for (WORD vk : {WORD('F'), WORD('X')})
        for (const INPUT& i : w32KeyChord(vk, false, false)) in.push_back(i);
    in.push_back(w32KeyInput(VK_MENU, true));
    for (const INPUT& i : w32KeyChord('Z', false, false)) in.push_back(i);
    w32SendKeys(in);
    const Heard marker{'z', 0};
    ASSERT_TRUE(turnsUntil([&] { return !view->heard.empty() && view->heard.back() == marker; }))
        << "the marker never came; heard " << describe(view->heard);
    EXPECT_EQ(describe(view->heard), describe({marker})) << "what the view heard";
    EXPECT_EQ(describe(events), describe({marker})) << "what the driver answered";
}

// ---- native controls ----------------------------------------------------------------------------
// A field's edit and a text view's rich edit with the focus move their own
// caret with the arrows, Home, End and Delete; none of those keys becomes a
// toolkit key. The text typed after them lands where the keys put the caret.
TEST_F(W32ViewKeys, NativeControlsKeepTheirKeys) {
    auto field = make<JXTextField>();
    root->addSubview(field.get(), JXRect{20, 20, 300, 28});
    field->setText("abcdef");
    auto notes = make<JXTextView>();
    root->addSubview(notes.get(), JXRect{20, 70, 300, 120});
    notes->setText(String::withCString("abcdef"));
    open();
    const struct {
        const char* what;
        JXView* view;
        std::function<std::string()> text;
    } controls[] = {
        {"field", field.get(), [&] { return std::string(field->text()); }},
        {"text view", notes.get(), [&] { return std::string(notes->text()->cString()); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        HWND ctrl = controlOf(tree->objects(), c.view->index());
        ASSERT_TRUE(ctrl);
        focus(ctrl);
        SendMessageW(ctrl, EM_SETSEL, 0, 0);  // the caret at the start
        events.clear();
        // Right, Right, End, Left, Delete ("abcdef" -> "abcde"), Home, Right,
        // then 'Q': "aQbcde".
        std::vector<INPUT> in;
        for (WORD vk : {VK_RIGHT, VK_RIGHT, VK_END, VK_LEFT, VK_DELETE, VK_HOME, VK_RIGHT})
            for (const INPUT& i : w32KeyChord(vk, false, false)) in.push_back(i);
        for (const INPUT& i : w32KeyChord('Q', true, false)) in.push_back(i);
        w32SendKeys(in);
        EXPECT_TRUE(turnsUntil([&] { return c.text() == "aQbcde"; })) << "the text is " << c.text();
        EXPECT_EQ(GetFocus(), ctrl);
        EXPECT_EQ(describe(events), "(none)") << "what the driver answered";
    }
}

}  // namespace
