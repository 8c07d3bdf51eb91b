// Real keyboard input (SendInput) into the Windows driver's windows under
// Wine, judged where the user looks: the screen read back from the display,
// the rich text view's scroll position, the window with the keyboard focus.
// The input goes to whichever window has the focus on the shared display, so
// this suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · rich text views.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
INPUT keyInput(WORD vk, bool up, wchar_t unit = 0) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = unit ? 0 : vk;
    i.ki.wScan = unit;
    i.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (unit ? KEYEVENTF_UNICODE : 0);
    return i;
}

// Presses and releases, as the keyboard sends them to the window with the focus.
void sendKeys(const std::vector<INPUT>& in) {
    SendInput(UINT(in.size()), const_cast<INPUT*>(in.data()), sizeof(INPUT));
}

// Every UTF-16 unit of the text typed as a key of its own.
void typeUnits(const std::wstring& text) {
    std::vector<INPUT> in;
    for (wchar_t u : text) {
        in.push_back(keyInput(0, false, u));
        in.push_back(keyInput(0, true, u));
    }
    sendKeys(in);
}

// The colours the display shows over a screen rectangle, read from the
// display itself (Wine reads the screen's device context from the X server).
std::vector<COLORREF> screenPixels(RECT r) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    std::vector<COLORREF> out;
    if (w <= 0 || h <= 0) return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = w32NewDib(mem, w, h, &bits);
    if (dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        for (int32_t k = 0; k < w * h; ++k) out.push_back(RGB((p[k] >> 16) & 0xFF, (p[k] >> 8) & 0xFF, p[k] & 0xFF));
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

// Pixels of dark ink (text on a light ground) the display shows over a
// rectangle of a window's client area.
int32_t darkOnScreen(HWND hwnd, RECT client) {
    POINT a{client.left, client.top}, b{client.right, client.bottom};
    ClientToScreen(hwnd, &a);
    ClientToScreen(hwnd, &b);
    int32_t n = 0;
    for (COLORREF c : screenPixels(RECT{a.x, a.y, b.x, b.y}))
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110;
    return n;
}

class W32TypingTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        GetKeyboardState(savedKeys);
        setModifiers(false, false);
        win = openWindow(400, 300, 40, 40);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 300});
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    template <class V>
    Ref<V> add(JXRect frame) {
        auto v = make<V>();
        root->addSubview(v.get(), frame);
        return v;
    }
    HWND realize(JXView* v) {
        d->realizeTree(win, tree->objects());
        return controlOf(tree->objects(), v->index());
    }
    // Turns of the application's loop (the driver's pump) until `done` holds;
    // false when it never does within a generous bound.
    bool turnsUntil(const std::function<bool()>& done) {
        auto ev = make<JXEvent>();
        for (int k = 0; k < 400; ++k) {
            if (done()) return true;
            d->nextEvent(20, ev.get());
        }
        return done();
    }
    // The window in front and `child` holding the keyboard focus, as after
    // the user's click into it.
    void focus(HWND child) {
        ASSERT_TRUE(turnsUntil([&] {
            if (GetForegroundWindow() != hwnd(win)) SetForegroundWindow(hwnd(win));
            if (GetFocus() != child) SetFocus(child);
            return GetForegroundWindow() == hwnd(win) && GetFocus() == child;
        }));
    }

    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    BYTE savedKeys[256] = {};
};

std::string text(JXTextView* v) { return v->text()->cString(); }

// ---- rich text views ------------------------------------------------------------------------------
// What the user types shows in the control, not only in its text: the area
// after the old text fills with ink once the keys are handled.
TEST_F(W32TypingTest, TypedTextShowsInTheRichTextView) {
    auto view = add<JXTextView>(JXRect{10, 10, 360, 240});
    HWND c = realize(view.get());
    ASSERT_TRUE(c);
    view->setAttributedText(AttributedString::withString(String::withCString("Hello")).get());
    view->setSelectedRange(Range::make(5, 0).get());
    focus(c);
    POINTL from{}, to{};
    SendMessageW(c, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&from), 5);
    const int32_t lineH = gW32FontH + 2;
    // The old text shows first (a thin face: about 30 dark pixels).
    ASSERT_TRUE(turnsUntil([&] { return darkOnScreen(c, RECT{0, from.y, from.x - 1, from.y + lineH}) > 20; }));
    // Where the typed letters go, clear of the caret that stands after "Hello".
    RECT area{from.x + 3, from.y, from.x + 160, from.y + lineH};
    EXPECT_LT(darkOnScreen(c, area), 10) << "nothing drawn after the text yet";
    typeUnits(L"WWWWWWWWWW");
    ASSERT_TRUE(turnsUntil([&] { return text(view.get()) == "HelloWWWWWWWWWW"; })) << text(view.get());
    SendMessageW(c, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&to), 14);
    area.right = to.x;  // up to the last letter, the caret beyond it
    ASSERT_GT(area.right - area.left, 40);
    int32_t ink = 0;
    EXPECT_TRUE(turnsUntil([&] { return (ink = darkOnScreen(c, area)) > 60; })) << ink << " dark pixels";
}

// A key typed deep in a long text keeps the lines the user is looking at.
TEST_F(W32TypingTest, TypingKeepsTheRichTextViewScrolled) {
    auto view = add<JXTextView>(JXRect{10, 10, 360, 240});
    HWND c = realize(view.get());
    ASSERT_TRUE(c);
    std::string lines;
    for (int k = 0; k < 200; ++k) lines += "line " + std::to_string(k) + "\n";
    view->setAttributedText(AttributedString::withString(String::withCString(lines.c_str())).get());
    focus(c);
    const struct {
        const char* what;
        int32_t caretLine;  // where the key goes, inside the visible lines
        int32_t top;        // the first visible line
    } rows[] = {{"middle of a long text", 95, 90}, {"first visible line", 120, 120}, {"near the end", 185, 180}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const LRESULT at = SendMessageW(c, EM_LINEINDEX, WPARAM(r.caretLine), 0);
        SendMessageW(c, EM_SETSEL, WPARAM(at), LPARAM(at));
        SendMessageW(c, EM_LINESCROLL, 0, r.top - SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0));
        ASSERT_EQ(SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0), r.top);
        const std::string before = text(view.get());
        typeUnits(L"x");
        ASSERT_TRUE(turnsUntil([&] { return text(view.get()).size() == before.size() + 1; }));
        EXPECT_EQ(SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0), r.top);
    }
}

}  // namespace
