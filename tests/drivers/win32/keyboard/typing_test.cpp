// Real keyboard and pointer input (SendInput) into the Windows driver's
// windows under Wine, judged where the user looks: the screen read back from
// the display, the rich text view's scroll position, the window with the
// keyboard focus, the pointer's shape. The input goes to whichever window has
// the focus on the shared display, so this suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: fixture · rich text views · the pointer's shape · Tab between
// controls · characters beyond ASCII · undo steps · outline rows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Range.h"
#include "foundation/String.h"
#include "support/ItemTree.h"
#include "support/TestText.h"
#include "support/TranscriptEdits.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Screen.h"
#include "support/win32/W32TreeItems.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXOutlineView.h"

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

// The colours the display shows over a screen rectangle.
std::vector<COLORREF> screenPixels(RECT r) {
    std::vector<COLORREF> out;
    for (uint32_t c : w32ScreenPixels(r)) out.push_back(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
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

    // "P1" on the clipboard by a real copy from the view itself, unless it
    // is there already (a cut may have replaced it); false when it never is.
    bool clipboardHoldsP1(JXTextView* notes, HWND rich);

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
        w32RealPointer(p);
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
    std::vector<std::pair<uint16_t, int32_t>> keys;  // key, the text it typed
    bool acceptsFirstResponder() override { return true; }
    void keyDown(JXEvent* e) override { keys.emplace_back(e->key, e->a); }
};

// Typed characters arrive whole: in UTF-8 in the native field and text view,
// surrogate pairs included, and at the window's own views as the text their
// key typed (key code 0 past ASCII, whose byte would be another letter).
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
    EXPECT_TRUE(turnsUntil([&] { return !log->keys.empty() && log->keys.back().first == '!'; }));
    EXPECT_EQ(log->keys, (std::vector<std::pair<uint16_t, int32_t>>{{0, 0xE9}, {0, 0x65E5}, {0, 0x1F4DD}, {'!', '!'}}));
}

// ---- undo steps -------------------------------------------------------------------------------------
// Ctrl (or Shift) plus a key, as the keyboard sends it.
void ctrlKey(WORD vk, WORD modifier = VK_CONTROL) {
    w32SendKeys({w32KeyInput(modifier, false), w32KeyInput(vk, false), w32KeyInput(vk, true),
                 w32KeyInput(modifier, true)});
}

// The clipboard's text, read as a pasting program reads it.
std::wstring clipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    CloseClipboard();
    return text;
}

bool W32TypingTest::clipboardHoldsP1(JXTextView* notes, HWND rich) {
    if (clipboardText(rich) == L"P1") return true;
    notes->setText(S("P1"));
    focus(rich);
    Range all(0, 2);
    notes->setSelectedRange(&all);
    ctrlKey('C');
    return turnsUntil([&] { return clipboardText(rich) == L"P1"; });
}

// A paste and a cut are undo steps of their own; only typing is coalesced;
// Undo and Redo walk through every state. Each step is a real key (or typed
// text) and the text it leaves.
TEST_F(W32TypingTest, PastesAndCutsAreUndoStepsOfTheirOwn) {
    auto notes = add<JXTextView>(JXRect{10, 10, 360, 200});
    openApplicationWindow();
    HWND rich = controlOf(tree->objects(), notes->index());
    ASSERT_TRUE(rich);
    struct Step {
        const wchar_t* type;  // typed text, or null for Ctrl+`key`
        WORD key;
        const char* after;
        WORD modifier = VK_CONTROL;
        int32_t selected = -1;  // bytes selected after it (-1: not checked)
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"typing then a paste",
         {{L"xy", 0, "docxy"}, {nullptr, 'V', "docxyP1"}, {nullptr, 'Z', "docxy"}, {nullptr, 'Z', "doc"},
          {nullptr, 'Y', "docxy"}, {nullptr, 'Y', "docxyP1"}}},
        {"a paste then a cut of everything",
         {{nullptr, 'V', "docP1"}, {nullptr, 'A', "docP1", VK_CONTROL, 5}, {nullptr, 'X', ""}, {nullptr, 'Z', "docP1"},
          {nullptr, 'Z', "doc"}, {nullptr, 'Y', "docP1"}, {nullptr, 'Y', ""}, {nullptr, 'Z', "docP1"}}},
        {"a paste then typing",
         {{nullptr, 'V', "docP1"}, {L"zw", 0, "docP1zw"}, {nullptr, 'Z', "docP1"}, {nullptr, 'Z', "doc"},
          {nullptr, 'Y', "docP1"}, {nullptr, 'Y', "docP1zw"}}},
        // The selection's removal and the insertion are one step.
        {"typing then a paste over a selection",
         {{L"xy", 0, "docxy"}, {nullptr, VK_LEFT, "docxy", VK_SHIFT, 1}, {nullptr, VK_LEFT, "docxy", VK_SHIFT, 2},
          {nullptr, 'V', "docP1"}, {nullptr, 'Z', "docxy"}, {nullptr, 'Z', "doc"}, {nullptr, 'Y', "docxy"},
          {nullptr, 'Y', "docP1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(clipboardHoldsP1(notes.get(), rich));
        notes->setText(S("doc"));
        focus(rich);
        Range end(3, 0);
        notes->setSelectedRange(&end);
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.after);
            if (st.type) typeUnits(st.type);
            else ctrlKey(st.key, st.modifier);
            auto done = [&] {
                return text(notes.get()) == st.after &&
                       (st.selected < 0 || notes->selectedRange()->length == st.selected);
            };
            ASSERT_TRUE(turnsUntil(done)) << text(notes.get()) << ", " << notes->selectedRange()->length << " selected";
        }
    }
}

// Keys typed into a long styled text change the view by what they change:
// the control's text is never read whole, the model (text and runs) stays
// what the control shows, and the undo step keeps only what the keys
// replaced. Each key is real: characters (one unit, two, a pair), over a
// selection or not, Backspace and Delete (of a selected pair too), Return
// and a paste, at the start, in the middle and at the end.
TEST_F(W32TypingTest, AKeyInALongTextChangesOnlyWhatItTyped) {
    Ref<jxtest::WholeTrafficView> notes = make<jxtest::WholeTrafficView>();
    root->addSubview(notes.get(), JXRect{10, 10, 360, 200});
    openApplicationWindow();
    HWND rich = controlOf(tree->objects(), notes->index());
    ASSERT_TRUE(rich);
    ASSERT_TRUE(clipboardHoldsP1(notes.get(), rich));
    const jxtest::Transcript t = jxtest::transcriptOf(120, "\xC3\xA9");
    notes->setAttributedText(t.styled.get());
    focus(rich);
    const int32_t mid = t.lineLen * 60 + 14;  // in line 60's plain words
    struct Row {
        const char* what;
        int32_t sel, selLen;  // -1: the end of the text
        std::function<void()> keys;
        int32_t at, removed;  // what the keys replace...
        const char* put;      // ...and with what
    };
    const Row rows[] = {
        {"a letter at the caret", mid, 0, [] { typeUnits(L"x"); }, mid, 0, "x"},
        {"letters over a selection", mid, 5, [] { typeUnits(L"yz"); }, mid, 5, "yz"},
        {"a letter of two bytes", mid, 0, [] { typeUnits(L"\x00E9"); }, mid, 0, "\xC3\xA9"},
        {"a pair", mid, 0, [] { typeUnits(L"\xD83D\xDE00"); }, mid, 0, "\xF0\x9F\x98\x80"},
        {"Delete of a selected pair", mid, 4, [] { w32RealKey(VK_DELETE); }, mid, 4, ""},
        {"Backspace over a letter of two bytes", mid + 2, 0, [] { w32RealKey(VK_BACK); }, mid, 2, ""},
        {"Delete", mid, 0, [] { w32RealKey(VK_DELETE); }, mid, 1, ""},
        {"Delete of a selection across a line end", mid + t.lineLen - 20, 30, [] { w32RealKey(VK_DELETE); },
         mid + t.lineLen - 20, 30, ""},
        {"Return", mid, 0, [] { w32RealKey(VK_RETURN); }, mid, 0, "\n"},
        {"a paste", mid, 0, [] { ctrlKey('V'); }, mid, 0, "P1"},
        {"a letter at the start", 0, 0, [] { typeUnits(L"A"); }, 0, 0, "A"},
        {"a letter at the end", -1, 0, [] { typeUnits(L"Z"); }, -1, 0, "Z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string want = text(notes.get());
        const int32_t end = int32_t(want.size()), at = r.at < 0 ? end : r.at;
        ASSERT_LE(at + r.removed, end);
        want.replace(size_t(at), size_t(r.removed), r.put);
        Range sel(r.sel < 0 ? end : r.sel, r.selLen);
        notes->setSelectedRange(&sel);
        notes->pulls = notes->pushAlls = 0;
        r.keys();
        ASSERT_TRUE(turnsUntil([&] { return text(notes.get()) == want; }))
            << "near the change: " << text(notes.get()).substr(size_t(std::max(0, at - 10)), 30);
        jxtest::expectOnlyTheChangeMoved(notes.get(), int32_t(std::strlen(r.put)) + r.removed);
        // The control shows the model: text and runs.
        int32_t nb = 0, nr = 0;
        d->textViewSize(win, notes->index(), &nb, &nr);
        std::string shown(size_t(nb) + 1, '\0');
        std::vector<int32_t> runs(size_t(nr) * 5 + 5);
        const int32_t got = d->textViewRead(win, notes->index(), shown.data(), nb + 1, runs.data(), nr);
        shown.resize(size_t(nb));
        runs.resize(size_t(got) * 5);
        EXPECT_EQ(shown, want);
        EXPECT_EQ(runs, jxtest::packedRunsOf(notes.get()));
    }
}

// A real drag of the pointer across the rich text view from character
// `from` to character `to`, as one stream of input.
void dragAcross(HWND rich, int32_t from, int32_t to) {
    auto screenOf = [&](int32_t at) {
        POINTL p{};
        SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at);
        POINT s{p.x + 1, p.y + 4};
        ClientToScreen(rich, &s);
        return s;
    };
    const POINT a = screenOf(from), b = screenOf(to);
    INPUT in[4] = {w32PointerInput(a), w32PointerInput(a, MOUSEEVENTF_LEFTDOWN), w32PointerInput(b),
                   w32PointerInput(b, MOUSEEVENTF_LEFTUP)};
    SendInput(4, in, sizeof(INPUT));
}

// Every undo step takes back a change the user saw, and only that. Typing or
// pasting over a selection, made by Ctrl+A, Shift+Home or a drag, is one step
// whose undo gives back exactly the text before it; a paste of nothing and a
// cut of nothing make no step, tell the delegate nothing and leave the typing
// around them one run. Each step is a real key, typed text or a drag, and the
// text it leaves; Undo and Redo walk through every state.
TEST_F(W32TypingTest, EveryUndoStepChangesTheTextAndNothingElseMakesOne) {
    auto notes = add<JXTextView>(JXRect{10, 10, 360, 200});
    openApplicationWindow();
    HWND rich = controlOf(tree->objects(), notes->index());
    ASSERT_TRUE(rich);
    struct Counter : JXTextViewDelegate {
        int changes = 0;
        void textDidChange(JXTextView*) override { ++changes; }
    };
    Ref<Counter> counter = make<Counter>();
    notes->delegate = counter.get();
    struct Step {
        const wchar_t* type;  // typed text, or null for `key` with `modifier` (or a drag: key 0)
        WORD key;
        const char* after;
        WORD modifier = VK_CONTROL;
        int32_t selected = -1;  // bytes selected after it (-1: not checked)
        int32_t told = -1;      // changes the delegate heard since the step before (-1: not checked)
        int32_t from = 0, to = 0;  // the drag's characters
    };
    const struct {
        const char* name;
        bool emptyClipboard;
        std::vector<Step> steps;
    } cases[] = {
        {"ctrl+a, type over it",
         false,
         {{L"docab", 0, "docab"}, {nullptr, 'A', "docab", VK_CONTROL, 5}, {L"z", 0, "z"}, {nullptr, 'Z', "docab"},
          {nullptr, 'Z', ""}, {nullptr, 'Y', "docab"}, {nullptr, 'Y', "z"}, {nullptr, 'Z', "docab"}}},
        {"ctrl+a, type its first letter over it",
         false,
         {{L"docab", 0, "docab"}, {nullptr, 'A', "docab", VK_CONTROL, 5}, {L"dx", 0, "dx"}, {nullptr, 'Z', "docab"},
          {nullptr, 'Z', ""}, {nullptr, 'Y', "docab"}, {nullptr, 'Y', "dx"}}},
        {"shift+home, type over it",
         false,
         {{L"alpha beta", 0, "alpha beta"}, {nullptr, VK_HOME, "alpha beta", VK_SHIFT, 10}, {L"xy", 0, "xy"},
          {nullptr, 'Z', "alpha beta"}, {nullptr, 'Z', ""}, {nullptr, 'Y', "alpha beta"}, {nullptr, 'Y', "xy"}}},
        {"a drag, type over it",
         false,
         {{L"alpha beta", 0, "alpha beta"}, {nullptr, 0, "alpha beta", 0, 4, -1, 6, 10}, {L"zw", 0, "alpha zw"},
          {nullptr, 'Z', "alpha beta"}, {nullptr, 'Z', ""}, {nullptr, 'Y', "alpha beta"}, {nullptr, 'Y', "alpha zw"}}},
        {"ctrl+a, paste over it",
         false,
         {{L"docab", 0, "docab"}, {nullptr, 'A', "docab", VK_CONTROL, 5}, {nullptr, 'V', "P1"}, {nullptr, 'Z', "docab"},
          {nullptr, 'Z', ""}, {nullptr, 'Y', "docab"}, {nullptr, 'Y', "P1"}}},
        {"a paste of nothing between typed keys",
         true,
         {{L"ab", 0, "ab"}, {nullptr, 'V', "ab"}, {L"cd", 0, "abcd", VK_CONTROL, -1, 2}, {nullptr, 'Z', ""},
          {nullptr, 'Y', "abcd"}}},
        {"a cut of nothing between typed keys",
         false,
         {{L"ab", 0, "ab"}, {nullptr, 'X', "ab"}, {L"cd", 0, "abcd", VK_CONTROL, -1, 2}, {nullptr, 'Z', ""},
          {nullptr, 'Y', "abcd"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.emptyClipboard) {
            ASSERT_TRUE(OpenClipboard(rich));
            EmptyClipboard();
            CloseClipboard();
        } else {
            ASSERT_TRUE(clipboardHoldsP1(notes.get(), rich));
        }
        notes->setText(S(""));
        focus(rich);
        int told = counter->changes;
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.after);
            if (st.type) typeUnits(st.type);
            else if (st.key) ctrlKey(st.key, st.modifier);
            else dragAcross(rich, st.from, st.to);
            auto done = [&] {
                return text(notes.get()) == st.after &&
                       (st.selected < 0 || notes->selectedRange()->length == st.selected);
            };
            ASSERT_TRUE(turnsUntil(done)) << text(notes.get()) << ", " << notes->selectedRange()->length << " selected";
            if (st.told >= 0) EXPECT_EQ(counter->changes - told, st.told);
            told = counter->changes;
        }
    }
    notes->delegate = nullptr;
}

// Undo in a field takes back what the user typed and never what the program
// put there: a text set by the program (before the field shows or while the
// user edits it) starts the field's history afresh. The edit keeps one step,
// and its Undo of an Undo puts the typing back. Each step is a real key or
// typed text, or the program's set, and the text it leaves; a key that must
// change nothing is followed by a typed marker that shows it was handled.
TEST_F(W32TypingTest, UndoInAFieldTakesBackOnlyWhatTheUserTyped) {
    struct Step {
        const wchar_t* type;  // typed text, or null for `key` (with Ctrl when `ctrl`), or the program's `set`
        WORD key;
        bool ctrl;
        const char* set;
        const char* after;  // null: the next step shows it
    };
    const struct {
        const char* name;
        const char* start;  // set before the window shows
        std::vector<Step> steps;
        std::vector<std::string> never;  // texts no change may report after the last set
    } cases[] = {
        {"typed after the program's text, undone",
         "Task zero",
         {{L"XY", 0, false, nullptr, "Task zeroXY"},
          {nullptr, 'Z', true, nullptr, "Task zero"},
          {nullptr, 'Z', true, nullptr, "Task zeroXY"},
          {nullptr, 'Z', true, nullptr, "Task zero"}},
         {"", "X", "XY"}},
        {"set while the user edits",
         "",
         {{L"ab", 0, false, nullptr, "ab"},
          {nullptr, 0, false, "fresh", "fresh"},
          {nullptr, 'Z', true, nullptr, nullptr},
          {nullptr, VK_END, false, nullptr, nullptr},
          {L"Q", 0, false, nullptr, "freshQ"},
          {nullptr, 'Z', true, nullptr, "fresh"},
          {nullptr, 'Z', true, nullptr, "freshQ"}},
         {"", "ab", "Q", "abQ"}},
        {"set after an undo",
         "Task zero",
         {{L"XY", 0, false, nullptr, "Task zeroXY"},
          {nullptr, 'Z', true, nullptr, "Task zero"},
          {nullptr, 0, false, "Other", "Other"},
          {nullptr, 'Z', true, nullptr, nullptr},
          {nullptr, VK_END, false, nullptr, nullptr},
          {L"Q", 0, false, nullptr, "OtherQ"}},
         {"", "Task zero", "Task zeroXY", "Q"}},
    };
    class Changes : public Object {
    public:
        std::vector<std::string> seen;
        void onChange(JXTextField* f) { seen.push_back(f->text()); }
    };
    Ref<Changes> changes = make<Changes>();
    std::vector<Ref<JXTextField>> fields;
    int16_t y = 10;
    for (const auto& c : cases) {
        auto f = add<JXTextField>(JXRect{10, y, 300, 28});
        f->setText(c.start);
        f->setOnChange(JXTextField::Callback(changes.get(), &Changes::onChange));
        fields.push_back(f);
        y = int16_t(y + 50);
    }
    openApplicationWindow();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.name);
        JXTextField* field = fields[k].get();
        HWND edit = controlOf(tree->objects(), field->index());
        ASSERT_TRUE(edit);
        focus(edit);
        // The user clicks at the end of the text.
        RECT r{};
        GetWindowRect(edit, &r);
        w32RealClickAt(POINT{r.right - 12, (r.top + r.bottom) / 2});
        w32RealKey(VK_END);
        changes->seen.clear();
        size_t setAt = 0;
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.after ? st.after : "(shown by the next step)");
            if (st.type) {
                typeUnits(st.type);
            } else if (st.key) {
                w32RealKey(st.key, false, st.ctrl);
            } else {
                field->setText(st.set);
                window->displayAll();
                setAt = changes->seen.size();
            }
            if (!st.after) continue;
            ASSERT_TRUE(turnsUntil([&] { return std::string(field->text()) == st.after; })) << field->text();
            wchar_t shown[160] = {};
            GetWindowTextW(edit, shown, 160);
            wchar_t want[160] = {};
            MultiByteToWideChar(CP_UTF8, 0, st.after, -1, want, 160);
            EXPECT_STREQ(shown, want);
        }
        for (size_t i = setAt; i < changes->seen.size(); ++i)
            for (const std::string& bad : c.never) EXPECT_NE(changes->seen[i], bad) << "change " << i;
    }
}

// ---- outline rows -----------------------------------------------------------------------------------
using jxtest::Item;
using jxtest::item;
enum class OutlineStep { Expand, Reload, Open };

// Two folders of three bookmarks each, both expanded, in every order of
// expansion, loading and opening the window: a real click on the tree item
// the screen shows under a name selects the outline's node of that name.
TEST_F(W32TypingTest, ARealClickOnAnOutlineRowSelectsThatRowInEveryOrder) {
    using S_ = OutlineStep;
    const struct {
        const char* name;
        std::vector<OutlineStep> steps;
    } orders[] = {
        {"open, reload, expand", {S_::Open, S_::Reload, S_::Expand}},
        {"expand, reload, open", {S_::Expand, S_::Reload, S_::Open}},
        {"open, expand, reload", {S_::Open, S_::Expand, S_::Reload}},
    };
    savedApp = gApp;
    app = make<JXApplication>();
    gApp = app;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        Ref<jxtest::ItemTree> marks = make<jxtest::ItemTree>();
        marks->root = item("", {item("Work", {item("Work-0"), item("Work-1"), item("Work-2")}),
                                item("Home", {item("Home-0"), item("Home-1"), item("Home-2")})});
        window = make<JXWindow>();
        Ref<JXView> content = make<JXView>();
        Ref<JXOutlineView> outline = make<JXOutlineView>();
        content->addSubview(outline.get(), JXRect{10, 10, 300, 240});  // built before opening
        outline->addColumn("Name", 200);
        outline->setOutlineSource(marks);
        for (OutlineStep st : order.steps) switch (st) {
                case S_::Expand:
                    for (const Ref<Item>& f : marks->root->children) outline->setExpanded(f, true);
                    break;
                case S_::Reload: outline->reloadData(); break;
                case S_::Open:
                    window->open("Bookmarks", JXRect{40, 40, 400, 300}, content);
                    app->addWindow(window);
                    window->displayAll();
                    break;
            }
        window->displayAll();
        win = window->handle();
        HWND tvw = controlOf(window->tree()->objects(), outline->index());
        ASSERT_TRUE(tvw);
        EXPECT_EQ(outline->visibleCount(), 8);
        // The visible tree item whose text is `name`.
        auto itemNamed = [&](const std::wstring& name) -> HTREEITEM {
            for (auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tvw, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); h;
                 h = reinterpret_cast<HTREEITEM>(SendMessageW(tvw, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, LPARAM(h)))) {
                if (w32TreeItemText(tvw, h) == name) return h;
            }
            return nullptr;
        };
        auto selectedName = [&]() -> std::string {
            Ref<JXOutlineNode> node = outline->nodeAt(outline->selection());
            return node ? static_cast<Item*>(node->item.get())->name : "(none)";
        };
        for (const wchar_t* name : {L"Work-0", L"Work-1", L"Home-0"}) {
            const std::string want(name, name + wcslen(name));
            SCOPED_TRACE(want);
            HTREEITEM h = itemNamed(name);
            ASSERT_TRUE(h) << "no row shows it";
            RECT r{};
            *reinterpret_cast<HTREEITEM*>(&r) = h;
            ASSERT_TRUE(SendMessageW(tvw, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(tvw, &p);
            // Clicks on rows further apart than the double-click time.
            const DWORD due = GetTickCount() + GetDoubleClickTime() + 50;
            turnsUntil([&] { return LONG(GetTickCount() - due) >= 0; });
            turnsUntil([&] {
                if (GetForegroundWindow() != hwnd(win)) SetForegroundWindow(hwnd(win));
                return GetForegroundWindow() == hwnd(win);
            });
            w32RealClickAt(p);
            EXPECT_TRUE(turnsUntil([&] { return selectedName() == want; })) << selectedName();
        }
        app->closeWindow(window);
        window = nullptr;
    }
}

}  // namespace
