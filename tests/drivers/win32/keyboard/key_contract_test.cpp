// The key contract on the Windows build, with real keys and clicks
// (SendInput) under Wine: what a focused self-drawn view hears for each key,
// and what a native field and text view hold after the contract's edits.
// The input goes to whichever window has the focus on the shared display,
// so this suite runs alone (see tests/CMakeLists.txt).
//
// Sections: strokes as real input · fixture · a self-drawn view · fields and
// text views.
#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "support/KeyContract.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32KeyWindow.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

using jxtest::K;
using jxtest::Stroke;

namespace {

// ---- strokes as real input ----------------------------------------------------------------------
uint32_t nextChar(const char*& p) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    uint32_t u = s[0];
    const int n = u < 0x80 ? 1 : u < 0xE0 ? 2 : u < 0xF0 ? 3 : 4;
    if (n > 1) u &= 0xFF >> (n + 1);
    for (int i = 1; i < n; ++i) u = (u << 6) | (s[i] & 0x3F);
    p += n;
    return u;
}

// The inputs of a stroke (not a click): a key with modifiers held is its
// virtual key; plain text is typed as itself, each UTF-16 unit.
bool strokeInput(const Stroke& s, std::vector<INPUT>& in) {
    std::vector<WORD> mods;
    if (s.mods & jxtest::kCtrl) mods.push_back(VK_CONTROL);
    if (s.mods & jxtest::kAlt) mods.push_back(VK_MENU);
    if (s.mods & jxtest::kSuper) mods.push_back(VK_LWIN);
    if (s.mods & jxtest::kShift) mods.push_back(VK_SHIFT);
    std::vector<WORD> vks;
    switch (s.key) {
        case K::text:
            for (const char* p = s.text; *p;) {
                const uint32_t u = nextChar(p);
                if (mods.empty()) {
                    std::vector<wchar_t> units;
                    if (u >= 0x10000) units = {wchar_t(0xD800 + ((u - 0x10000) >> 10)), wchar_t(0xDC00 + ((u - 0x10000) & 0x3FF))};
                    else units = {wchar_t(u)};
                    for (wchar_t w : units) in.push_back(w32KeyInput(0, false, w));
                    for (wchar_t w : units) in.push_back(w32KeyInput(0, true, w));
                } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
                    vks.push_back(WORD(u >= 'a' ? u - 32 : u));
                } else if (u > 0x20 && u < 0x7F && !(VkKeyScanW(wchar_t(u)) & 0x0100)) {
                    vks.push_back(WORD(LOBYTE(VkKeyScanW(wchar_t(u)))));  // a symbol's key, typed without Shift
                } else {
                    return false;
                }
            }
            break;
        case K::left: vks = {VK_LEFT}; break;
        case K::right: vks = {VK_RIGHT}; break;
        case K::up: vks = {VK_UP}; break;
        case K::down: vks = {VK_DOWN}; break;
        case K::home: vks = {VK_HOME}; break;
        case K::end: vks = {VK_END}; break;
        case K::pageUp: vks = {VK_PRIOR}; break;
        case K::pageDown: vks = {VK_NEXT}; break;
        case K::del: vks = {VK_DELETE}; break;
        case K::backspace: vks = {VK_BACK}; break;
        case K::tab: vks = {VK_TAB}; break;
        case K::enter: vks = {VK_RETURN}; break;
        case K::escape: vks = {VK_ESCAPE}; break;
        case K::deadAcute:
        case K::click: return false;  // the keyboard under Wine has no dead key
    }
    for (WORD vk : vks) {
        for (WORD m : mods) in.push_back(w32KeyInput(m, false));
        in.push_back(w32KeyInput(vk, false));
        in.push_back(w32KeyInput(vk, true));
        for (auto m = mods.rbegin(); m != mods.rend(); ++m) in.push_back(w32KeyInput(*m, true));
    }
    return true;
}


// ---- fixture ------------------------------------------------------------------------------------
class W32KeyContract : public W32KeyWindowFixture {
protected:
    W32KeyContract() : W32KeyWindowFixture("Key contract", 460, 320) {}
    void TearDown() override {
        if (app) app->setMenuBar(nullptr);
        W32KeyWindowFixture::TearDown();
    }
};

// ---- a self-drawn view --------------------------------------------------------------------------
TEST_F(W32KeyContract, EveryKeyReachesAFocusedSelfDrawnViewAsTheContractSays) {
    Ref<jxtest::KeyView> view = jxtest::keyViewScene(app.get(), root.get());
    open();
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    focus(top());
    for (const jxtest::ViewKeyRow& row : jxtest::kViewKeyRows) {
        SCOPED_TRACE(row.what);
        view->heard.clear();
        std::vector<INPUT> in;
        ASSERT_TRUE(strokeInput(row.stroke, in) && strokeInput(jxtest::kMarkerStroke, in));
        w32SendKeys(in);
        ASSERT_TRUE(turnsUntil([&] { return jxtest::markerHeard(view->heard); }))
            << "the marker never came; heard " << jxtest::describe(view->heard);
        jxtest::expectHeard(row, view->heard);
    }
    EXPECT_EQ(jxtest::gNewChosen, 0) << "Ctrl+Win+N ran Ctrl+N's item";
}

// ---- fields and text views ----------------------------------------------------------------------
class W32EditContract : public W32KeyContract, public ::testing::WithParamInterface<bool> {};

// Where the middle of the character at UTF-16 index i of a native edit or
// rich edit lies on the screen.
POINT middleOf(HWND ctrl, bool rich, int i, int h) {
    POINT p[2] = {};
    for (int k = 0; k < 2; ++k) {
        if (rich) {
            POINTL pl{};
            SendMessageW(ctrl, EM_POSFROMCHAR, WPARAM(&pl), i + k);
            p[k] = POINT{pl.x, pl.y};
        } else {
            const LRESULT r = SendMessageW(ctrl, EM_POSFROMCHAR, WPARAM(i + k), 0);
            p[k] = POINT{short(LOWORD(r)), short(HIWORD(r))};
        }
    }
    POINT m{(p[0].x + p[1].x) / 2, p[0].y + h / 2};
    ClientToScreen(ctrl, &m);
    return m;
}

TEST_P(W32EditContract, EditsAsTheContractSays) {
    const bool isField = GetParam();
    Ref<JXTextField> field;
    Ref<JXTextView> notes;
    Ref<JXView> taker;
    jxtest::addEditTaker(root.get(), isField, field, notes, taker);
    open();
    HWND ctrl = controlOf(tree->objects(), taker->index());
    ASSERT_TRUE(ctrl);
    const auto text = [&] { return field ? std::string(field->text()) : std::string(notes->text()->cString()); };
    for (const jxtest::EditRow& row : jxtest::editRows()) {
        SCOPED_TRACE(std::string(row.what) + ": " + jxtest::describe(row));
        if (row.drawnOnly) continue;  // every field and text view here is native
        std::vector<INPUT> probe;
        bool typeable = true;
        for (const Stroke& s : row.strokes) typeable = typeable && (s.key == K::click || strokeInput(s, probe));
        if (!typeable) continue;  // a dead key: none on this keyboard
        SetWindowTextW(ctrl, L"");
        ASSERT_TRUE(turnsUntil([&] { return text().empty(); }));
        focus(ctrl);
        for (const Stroke& s : row.strokes) {
            if (s.key == K::click) {
                ASSERT_TRUE(turnsUntil([&] { return text() == "abcdefghij"; })) << "the text is \"" << text() << "\"";
                RECT r{};
                GetClientRect(ctrl, &r);
                w32RealClickAt(middleOf(ctrl, !isField, s.at, isField ? r.bottom : 16));
                continue;
            }
            std::vector<INPUT> in;
            strokeInput(s, in);
            w32SendKeys(in);
        }
        EXPECT_TRUE(turnsUntil([&] { return jxtest::holdsWhatTheRowAsks(row, text()); }, 5000))
            << "the text is \"" << text() << "\", not \"" << row.text << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Takers, W32EditContract, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "NativeField" : "NativeTextView");
                         });

}  // namespace
