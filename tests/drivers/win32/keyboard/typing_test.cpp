// Real keyboard and pointer input (SendInput) into the Windows driver's
// windows under Wine, judged where the user looks: the screen read back from
// the display, the rich text view's scroll position, the window with the
// keyboard focus, the pointer's shape. The input goes to whichever window has
// the focus on the shared display, so this suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: fixture · rich text views · the pointer's shape · Tab between
// controls · characters beyond ASCII.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
// Every UTF-16 unit of the text typed as a key of its own.
void typeUnits(const std::wstring& text) {
    std::vector<INPUT> in;
    for (wchar_t u : text) {
        in.push_back(w32KeyInput(0, false, u));
        in.push_back(w32KeyInput(0, true, u));
    }
    w32SendKeys(in);
}

// The real pointer moved to a point of the screen.
void movePointer(POINT screen) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = LONG(screen.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    i.mi.dy = LONG(screen.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &i, sizeof i);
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
        if (window) {
            app->closeWindow(window);
            gApp = savedApp;
        }
        window = nullptr;
        app = nullptr;
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    // The tree shown by a toolkit window of an application, as a program
    // runs it (key events reach the views through the application).
    void openApplicationWindow() {
        win = 0;
        savedApp = gApp;
        app = make<JXApplication>();
        gApp = app;
        window = make<JXWindow>();
        window->openWithTree("Typing", JXRect{40, 40, 400, 300}, tree);
        ASSERT_TRUE(window->isOpen());
        app->addWindow(window);
        window->displayAll();
        win = window->handle();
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
            if (app && ev->kind != JXEventNone) app->dispatchEvent(ev.get());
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
    Ref<JXApplication> app, savedApp;
    Ref<JXWindow> window;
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

// ---- the pointer's shape -------------------------------------------------------------------------
// Moving from a field onto the window's own drawing shows the arrow again (the
// field's I-beam stayed); the window's own text shows the I-beam.
TEST_F(W32TypingTest, PointerShapeFollowsWhatIsUnderIt) {
    auto field = add<JXTextField>(JXRect{10, 10, 200, 24});
    auto drawn = add<JXView>(JXRect{10, 60, 200, 60});
    auto typed = add<JXView>(JXRect{10, 140, 200, 60});  // a view that edits text itself
    tree->setEditableOf(typed->index(), true);
    ASSERT_TRUE(realize(field.get()));
    const HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    const HCURSOR beam = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_IBEAM));
    const struct {
        const char* what;
        POINT at;  // in the window's content
        HCURSOR shape;
    } rows[] = {
        {"field", {100, 22}, beam},
        {"drawn view after the field", {100, 90}, arrow},
        {"view that takes typing", {100, 170}, beam},
        {"bare window", {300, 250}, arrow},
        {"field again", {50, 20}, beam},
        {"bare window after the field", {300, 40}, arrow},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        POINT p = r.at;
        ClientToScreen(hwnd(win), &p);
        movePointer(p);
        EXPECT_TRUE(turnsUntil([&] { return GetCursor() == r.shape; }))
            << "shape " << GetCursor() << ", arrow " << arrow << ", I-beam " << beam;
    }
}

// ---- Tab between controls -------------------------------------------------------------------------
// Tab and Shift+Tab move the keyboard focus through the window's fields and
// its rich text view in the order of their views, around at either end; in
// the text view a plain Tab is text, so Ctrl+Tab (or Shift+Tab) leaves it.
TEST_F(W32TypingTest, TabMovesThroughTheControls) {
    auto first = add<JXTextField>(JXRect{10, 10, 150, 24});
    auto second = add<JXTextField>(JXRect{10, 44, 150, 24});
    auto notes = add<JXTextView>(JXRect{170, 10, 200, 120});
    auto third = add<JXTextField>(JXRect{10, 78, 150, 24});
    openApplicationWindow();
    HWND f1 = controlOf(tree->objects(), first->index()), f2 = controlOf(tree->objects(), second->index());
    HWND f3 = controlOf(tree->objects(), third->index()), rich = controlOf(tree->objects(), notes->index());
    ASSERT_TRUE(f1 && f2 && f3 && rich);
    focus(f1);
    const struct {
        const char* what;
        bool shift, ctrl;
        HWND focus;
    } rows[] = {
        {"Tab", false, false, f2},
        {"Tab into the text view", false, false, rich},
        {"Ctrl+Tab out of it", false, true, f3},
        {"Tab at the end", false, false, f1},
        {"Shift+Tab", true, false, f3},
        {"Shift+Tab into the text view", true, false, rich},
        {"Shift+Tab out of it", true, false, f2},
        {"Shift+Tab", true, false, f1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<INPUT> in;
        if (r.ctrl) in.push_back(w32KeyInput(VK_CONTROL, false));
        if (r.shift) in.push_back(w32KeyInput(VK_SHIFT, false));
        in.push_back(w32KeyInput(VK_TAB, false));
        in.push_back(w32KeyInput(VK_TAB, true));
        if (r.shift) in.push_back(w32KeyInput(VK_SHIFT, true));
        if (r.ctrl) in.push_back(w32KeyInput(VK_CONTROL, true));
        w32SendKeys(in);
        EXPECT_TRUE(turnsUntil([&] { return GetFocus() == r.focus; }));
        // The key went no further: no field nor the text view holds a tab.
        EXPECT_STREQ(first->text(), "");
        EXPECT_STREQ(second->text(), "");
        EXPECT_STREQ(third->text(), "");
        EXPECT_EQ(text(notes.get()), "");
    }
    // Typing goes where the focus went.
    typeUnits(L"x");
    EXPECT_TRUE(turnsUntil([&] { return std::string(first->text()) == "x"; }));
    focus(rich);
    w32SendKeys({w32KeyInput(VK_TAB, false), w32KeyInput(VK_TAB, true)});
    EXPECT_TRUE(turnsUntil([&] { return text(notes.get()) == "\t"; })) << text(notes.get());
    EXPECT_EQ(GetFocus(), rich);
}

// ---- characters beyond ASCII ------------------------------------------------------------------------
class KeyLog : public JXView {
public:
    std::vector<uint16_t> keys;
    bool acceptsFirstResponder() override { return true; }
    void keyDown(JXEvent* e) override { keys.push_back(e->key); }
};

// Typed characters arrive whole: in UTF-8 in the native field and text view,
// surrogate pairs included, and at the window's own views as their one-byte
// key codes (a character without one gives no key at all, rather than a
// wrong one).
TEST_F(W32TypingTest, CharactersBeyondAsciiArriveWhole) {
    auto field = add<JXTextField>(JXRect{10, 10, 200, 24});
    auto notes = add<JXTextView>(JXRect{10, 44, 300, 100});
    auto log = add<KeyLog>(JXRect{10, 160, 300, 100});
    openApplicationWindow();
    HWND edit = controlOf(tree->objects(), field->index()), rich = controlOf(tree->objects(), notes->index());
    ASSERT_TRUE(edit && rich);
    const std::wstring typed = L"\u00e9\u65e5\U0001F4DD!";  // é 日 📝 !
    const std::string utf8 = "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x93\x9d!";
    focus(edit);
    typeUnits(typed);
    EXPECT_TRUE(turnsUntil([&] { return std::string(field->text()) == utf8; })) << field->text();
    focus(rich);
    typeUnits(typed);
    EXPECT_TRUE(turnsUntil([&] { return text(notes.get()) == utf8; })) << text(notes.get());
    window->makeFirstResponder(log.get());
    focus(hwnd(win));
    typeUnits(typed);
    EXPECT_TRUE(turnsUntil([&] { return !log->keys.empty() && log->keys.back() == '!'; }));
    EXPECT_EQ(log->keys, (std::vector<uint16_t>{0xE9, '!'}));
}

}  // namespace
