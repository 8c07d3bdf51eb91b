// Native single-line fields of the Windows driver under Wine: real keys and
// characters posted to the real EDIT through the driver's pump, read back
// from the field's buffer; templates, the capacity, Return, secure entry,
// placeholders, non-ASCII text, and a freed field's edit cut loose.
//
// Sections: fixture · typing · Return · secure entry and placeholders · the
// pass and the caret · the edit's frame · freed records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/JXTextField.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
class Reports : public Object {
public:
    int changes = 0, submits = 0;
    std::string last;
    void onChange(JXTextField* f) {
        ++changes;
        last = f->text();
    }
    void onSubmit(JXTextField*) { ++submits; }
};

class W32FieldTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(400, 200, 40, 40);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 200});
        reports = make<Reports>();
        GetKeyboardState(savedKeys);
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    Ref<JXTextField> field(JXRect frame, const char* valid = nullptr) {
        auto f = make<JXTextField>();
        root->addSubview(f.get(), frame);
        if (valid) f->setValidation(valid);
        f->setOnChange(JXTextField::Callback(reports.get(), &Reports::onChange));
        f->setOnSubmit(JXTextField::Callback(reports.get(), &Reports::onSubmit));
        return f;
    }
    void realize() { d->realizeTree(win, tree->objects()); }
    HWND edit(JXView* v) { return controlOf(tree->objects(), v->index()); }
    // Characters as a keyboard or input method delivers them.
    void type(HWND c, const std::wstring& units) {
        for (wchar_t u : units) PostMessageW(c, WM_CHAR, u, 1);
        pump();
    }
    // A key press, translated by the pump as the keyboard's would be.
    void press(HWND c, UINT vk) {
        PostMessageW(c, WM_KEYDOWN, vk, 1);
        PostMessageW(c, WM_KEYUP, vk, 0xC0000001);
        pump();
    }
    static std::wstring shown(HWND c) {
        wchar_t buf[512] = {};
        GetWindowTextW(c, buf, 512);
        return buf;
    }
    // Text as the edit holds it, in UTF-8; a lone surrogate shows as U+FFFD.
    static std::string utf8Of(const std::wstring& w) {
        std::string out(w.size() * 3 + 1, '\0');
        out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), int(out.size()),
                                              nullptr, nullptr)));
        return out;
    }
    static DWORD caret(HWND c) {
        DWORD a = 0, b = 0;
        SendMessageW(c, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return b;
    }

    int32_t win = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<Reports> reports;
    BYTE savedKeys[256] = {};
};

// ---- typing -------------------------------------------------------------------------------------------
TEST_F(W32FieldTest, TypedTextReachesTheBufferWhole) {
    const struct {
        const char* what;
        const char* valid;
        std::wstring typed;
        const char* want;
    } rows[] = {
        {"plain", nullptr, L"hello", "hello"},
        {"non-ASCII", nullptr, L"caf\u00E9 \u03A9", "caf\xC3\xA9 \xCE\xA9"},
        {"outside the basic plane", nullptr, L"a\U0001D11Eb", "a\xF0\x9D\x84\x9E" "b"},
        {"template 99A", "99A", L"12B", "12B"},
        {"template refuses a letter at a digit", "99A", L"1x2B", "12B"},
        {"template refuses lower case at A", "99A", L"12bB", "12B"},
        {"past the template anything goes", "99A", L"12B!z", "12B!z"},
        {"template a", "a", L" zA", "zA"},
        {"template refuses non-ASCII letters", "aa", L"\u00E9x", "x"},
    };
    int16_t y = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto f = field(JXRect{10, int16_t(y % 180), 200, 24}, r.valid);
        y = int16_t(y + 4);
        realize();
        HWND c = edit(f.get());
        ASSERT_TRUE(c);
        reports->changes = 0;
        type(c, r.typed);
        EXPECT_STREQ(f->text(), r.want);
        EXPECT_EQ(reports->last, r.want);
        EXPECT_GT(reports->changes, 0);
        // The next pass finds the edit showing the buffer: nothing sent back.
        const std::wstring before = shown(c);
        const DWORD at = caret(c);
        realize();
        EXPECT_EQ(shown(c), before);
        EXPECT_EQ(caret(c), at);
        f->removeFromSuperview();
    }
}

TEST_F(W32FieldTest, BackspaceKeysAndTheCapacity) {
    auto f = field(JXRect{10, 10, 300, 24});
    realize();
    HWND c = edit(f.get());
    ASSERT_TRUE(c);
    type(c, L"abc");
    press(c, VK_BACK);
    EXPECT_STREQ(f->text(), "ab");
    // Caret after "a": Backspace takes the "a".
    SendMessageW(c, EM_SETSEL, 1, 1);
    press(c, VK_BACK);
    EXPECT_STREQ(f->text(), "b");
    press(c, VK_BACK);  // caret at 0: nothing
    EXPECT_STREQ(f->text(), "b");
    // The edit never holds more than the buffer: 127 bytes.
    EXPECT_EQ(SendMessageW(c, EM_GETLIMITTEXT, 0, 0), JXTextField::kCapacity - 1);
    SendMessageW(c, EM_SETSEL, 1, 1);
    type(c, std::wstring(200, L'x'));
    EXPECT_EQ(std::strlen(f->text()), size_t(JXTextField::kCapacity - 1));
    EXPECT_EQ(shown(c).size(), size_t(JXTextField::kCapacity - 1));
    // Two-byte characters count as two: one more does not fit once full.
    press(c, VK_BACK);
    type(c, L"\u00E9\u00E9");
    EXPECT_EQ(std::strlen(f->text()), size_t(JXTextField::kCapacity - 2));
    EXPECT_EQ(shown(c).size(), size_t(JXTextField::kCapacity - 2));
}

// Characters outside the basic plane arrive as two messages: the pair goes in
// whole or not at all, and the buffer never holds a replacement character.
TEST_F(W32FieldTest, TypedPairsStayWhole) {
    const std::wstring clef = L"\U0001D11E";  // four bytes of UTF-8
    const struct {
        const char* what;
        const char* valid;
        int32_t cap;  // 0: the field's own
        std::wstring typed;
        const char* want;
    } rows[] = {
        {"refused by a digit position", "99", 0, L"1" + clef, "1"},
        {"refused at the first position", "99", 0, clef + L"12", "12"},
        {"past the template", "9", 0, L"1" + clef + L"x", "1\xF0\x9D\x84\x9E" "x"},
        {"a pair that does not fit", nullptr, 5, L"ab" + clef + L"c", "abc"},
        {"a pair that just fits", nullptr, 6, L"a" + clef + L"c", "a\xF0\x9D\x84\x9E"},
        {"a stray second half", nullptr, 0, L"a\xDD1E" L"b", "ab"},
    };
    void* store = tree->objects();
    int16_t y = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<char> buf(size_t(r.cap ? r.cap : JXTextField::kCapacity), 0);
        const int32_t node = d->structAppend(store, JXKindField, 10, int16_t(10 + y), 300, 24);
        y = int16_t(y + 4);
        d->structAddChild(store, root->index(), node);
        void* ed = d->fieldEditorNew(buf.data(), int32_t(buf.size()));
        d->fieldEditorSetValid(ed, r.valid);
        d->structSetSpec(store, node, ed);
        realize();
        HWND c = controlOf(store, node);
        ASSERT_TRUE(c);
        type(c, r.typed);
        EXPECT_STREQ(buf.data(), r.want);
        // The edit shows exactly the buffer: no half of a pair anywhere.
        EXPECT_EQ(utf8Of(shown(c)), r.want);
        d->structRemoveChild(store, root->index(), node);
        d->structSetSpec(store, node, nullptr);
        d->fieldEditorFree(ed);
    }
}

// A paste, by Ctrl+V or a WM_PASTE as the edit's menu sends it, is taken as
// if its characters were typed: the template leaves out what it refuses, the
// capacity cuts between characters, and the edit's one line ends at a break.
TEST_F(W32FieldTest, PastesKeepTheTemplateAndTheCapacity) {
    auto setClipboard = [](const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(h);
        SetClipboardData(CF_UNICODETEXT, h);
        CloseClipboard();
    };
    const struct {
        const char* what;
        const char* valid;
        std::wstring before;
        std::wstring pasted;
        bool byKey;
        const char* want;
    } rows[] = {
        {"letters into digits", "999", L"", L"abc", true, ""},
        {"letters after digits", "999", L"1", L"abc", false, "1"},
        {"digits", "999", L"", L"12", true, "12"},
        {"refused characters left out", "999", L"", L"1a2", true, "12"},
        {"past the template", "9", L"", L"5xy", false, "5xy"},
        {"outside the basic plane refused", "aa", L"", L"\U0001D11Eb", true, "b"},
        {"outside the basic plane", nullptr, L"", L"a\U0001D11E", true, "a\xF0\x9D\x84\x9E"},
        {"a line break ends it", nullptr, L"", L"one\r\ntwo", true, "one"},
        {"the capacity", nullptr, std::wstring(125, L'x'), L"\u00E9y", true, nullptr},
    };
    int16_t y = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto f = field(JXRect{10, int16_t(10 + y % 160), 300, 24}, r.valid);
        y = int16_t(y + 4);
        realize();
        HWND c = edit(f.get());
        ASSERT_TRUE(c);
        type(c, r.before);
        setClipboard(r.pasted);
        if (r.byKey) {
            setModifiers(true, false);
            press(c, 'V');
            setModifiers(false, false);
        } else {
            SendMessageW(c, WM_PASTE, 0, 0);
            pump();
        }
        if (r.want) {
            EXPECT_STREQ(f->text(), r.want);
        } else {
            // 125 bytes and a two-byte character fill the 127; "y" does not fit.
            EXPECT_EQ(std::string(f->text()), std::string(125, 'x') + "\xC3\xA9");
        }
        EXPECT_EQ(utf8Of(shown(c)), f->text());
        f->removeFromSuperview();
    }
}

// ---- Return ---------------------------------------------------------------------------------------------
TEST_F(W32FieldTest, ReturnSubmitsOnceAndIsNotInserted) {
    auto f = field(JXRect{10, 10, 200, 24});
    realize();
    HWND c = edit(f.get());
    type(c, L"go");
    reports->changes = 0;
    press(c, VK_RETURN);
    EXPECT_EQ(reports->submits, 1);
    EXPECT_EQ(reports->changes, 0);
    EXPECT_STREQ(f->text(), "go");
    EXPECT_EQ(shown(c), L"go");
    // A carriage return arriving as a character is not text either.
    type(c, L"\r");
    EXPECT_STREQ(f->text(), "go");
    EXPECT_EQ(reports->submits, 1);
}

// Return in a field without a submit callback is no text either: the pump
// hands it back as a Return key of the field's window (Shift as held), for
// the window's default button, and the edit never sees it. A field with a
// callback submits, and the pump hands back nothing.
TEST_F(W32FieldTest, ReturnWithoutASubmitCallbackComesBackAsTheWindowsKey) {
    const struct {
        const char* what;
        bool submits, shift;
        int submitted;
        uint8_t kind;
        uint16_t key, modifiers;
    } cases[] = {
        {"no callback", false, false, 0, JXEventKeyDown, 13, 0},
        {"no callback, Shift held", false, true, 0, JXEventKeyDown, 13, 1},
        {"a submit callback", true, false, 1, JXEventNone, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = make<JXTextField>();
        root->addSubview(f.get(), JXRect{10, 10, 200, 24});
        f->setOnChange(JXTextField::Callback(reports.get(), &Reports::onChange));
        if (c.submits) f->setOnSubmit(JXTextField::Callback(reports.get(), &Reports::onSubmit));
        realize();
        HWND e = edit(f.get());
        ASSERT_TRUE(e);
        type(e, L"go");
        reports->submits = 0;
        reports->changes = 0;
        setModifiers(false, c.shift);
        PostMessageW(e, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(e, WM_KEYUP, VK_RETURN, 0xC0000001);
        // Every event the pump hands back, until the queue is empty.
        struct Back {
            uint8_t kind;
            uint16_t key, modifiers;
            int32_t handle;
        };
        std::vector<Back> back;
        auto ev = make<JXEvent>();
        MSG m;
        for (int guard = 0; guard < 2000 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++guard) {
            ev->init();
            d->nextEvent(1000, ev.get());
            if (ev->kind != JXEventNone) back.push_back(Back{ev->kind, ev->key, ev->modifiers, ev->handle});
        }
        setModifiers(false, false);
        EXPECT_EQ(reports->submits, c.submitted);
        EXPECT_EQ(reports->changes, 0);
        EXPECT_STREQ(f->text(), "go");
        EXPECT_EQ(shown(e), L"go");
        ASSERT_EQ(back.size(), c.kind == JXEventNone ? 0u : 1u);
        if (c.kind != JXEventNone) {
            EXPECT_EQ(back[0].kind, c.kind);
            EXPECT_EQ(back[0].key, c.key);
            EXPECT_EQ(back[0].modifiers, c.modifiers);
            EXPECT_EQ(back[0].handle, win);
        }
        f->removeFromSuperview();
    }
}

// ---- secure entry and placeholders ------------------------------------------------------------------------
TEST_F(W32FieldTest, SecureEntryAndPlaceholder) {
    auto secret = make<JXTextField>();
    secret->setSecure(true);
    secret->setPlaceholder("Passwort – geheim");
    root->addSubview(secret.get(), JXRect{10, 10, 200, 24});
    auto plain = field(JXRect{10, 50, 200, 24});
    realize();
    HWND s = edit(secret.get()), p = edit(plain.get());
    ASSERT_TRUE(s && p);
    EXPECT_TRUE(GetWindowLongPtrW(s, GWL_STYLE) & ES_PASSWORD);
    EXPECT_FALSE(GetWindowLongPtrW(p, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(SendMessageW(s, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_TRUE(GetWindowLongPtrW(s, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    wchar_t cue[64] = {};
    ASSERT_TRUE(SendMessageW(s, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64));
    EXPECT_STREQ(cue, L"Passwort \u2013 geheim");
    type(s, L"s3cr\u00E9t");
    EXPECT_STREQ(secret->text(), "s3cr\xC3\xA9t");
}

// The self-drawn look of a secure field without its edit shows bullets, never
// the text.
TEST_F(W32FieldTest, SecureFieldWithoutItsEditDrawsNoText) {
    void* store = d->structNew();
    const int32_t rootNode = d->structAppend(store, JXKindBox, 0, 0, 400, 200);
    char clear[32] = "IIIIIIII";
    char hidden[32] = "IIIIIIII";
    void* a = d->fieldEditorNew(clear, sizeof clear);
    void* b = d->fieldEditorNew(hidden, sizeof hidden);
    d->fieldEditorSetSecure(b, 1);
    const int32_t na = d->structAppend(store, JXKindField, 10, 10, 200, 24);
    const int32_t nb = d->structAppend(store, JXKindField, 10, 50, 200, 24);
    d->structAddChild(store, rootNode, na);
    d->structAddChild(store, rootNode, nb);
    d->structSetSpec(store, na, a);
    d->structSetSpec(store, nb, b);
    std::vector<uint32_t> px = render(win, [&] { d->treeDraw(store, rootNode, 0, 0, 400, 200); });
    // Columns with ink: "I" strokes are one pixel wide and far apart, bullets wider.
    auto inkColumns = [&](int32_t y0) {
        int32_t n = 0;
        for (int32_t x = 12; x < 200; ++x) {
            bool ink = false;
            for (int32_t y = y0 + 3; y < y0 + 21; ++y) ink = ink || at(px, x, y) != 0xFFFFFFFFu;
            n += ink;
        }
        return n;
    };
    const int32_t plainInk = inkColumns(10), secureInk = inkColumns(50);
    EXPECT_GT(plainInk, 0);
    EXPECT_GT(secureInk, 0);
    EXPECT_NE(plainInk, secureInk);
    // The two rows differ: the secure one does not draw the same text.
    bool differ = false;
    for (int32_t y = 3; y < 21 && !differ; ++y)
        for (int32_t x = 12; x < 200 && !differ; ++x) differ = at(px, x, 10 + y) != at(px, x, 50 + y);
    EXPECT_TRUE(differ);
    d->structSetSpec(store, na, nullptr);
    d->structSetSpec(store, nb, nullptr);
    d->fieldEditorFree(a);
    d->fieldEditorFree(b);
    d->structFree(store);
}

// ---- the pass and the caret ---------------------------------------------------------------------------------
// A record with a buffer far beyond 256 bytes: the pass compares whole texts.
TEST_F(W32FieldTest, LongTextIsNotResetUnderTheCaret) {
    void* store = tree->objects();
    const int32_t node = d->structAppend(store, JXKindField, 10, 10, 300, 24);
    d->structAddChild(store, root->index(), node);
    std::vector<char> buf(1000, 0);
    void* ed = d->fieldEditorNew(buf.data(), int32_t(buf.size()));
    d->structSetSpec(store, node, ed);
    realize();
    HWND c = controlOf(store, node);
    ASSERT_TRUE(c);
    EXPECT_EQ(SendMessageW(c, EM_GETLIMITTEXT, 0, 0), 999);
    type(c, std::wstring(400, L'q'));
    EXPECT_EQ(std::strlen(buf.data()), 400u);
    SendMessageW(c, EM_SETSEL, 7, 7);
    realize();
    realize();
    EXPECT_EQ(caret(c), 7u);
    // A change made by the program is shown by the next pass.
    std::strcpy(buf.data(), "new");
    realize();
    EXPECT_EQ(shown(c), L"new");
    d->structSetSpec(store, node, nullptr);
    d->fieldEditorFree(ed);
}

TEST_F(W32FieldTest, AlignmentReachesTheEdit) {
    auto f = field(JXRect{10, 10, 200, 24});
    const struct {
        int32_t align;
        LONG_PTR bits;
    } rows[] = {{1, ES_RIGHT}, {2, ES_CENTER}, {0, ES_LEFT}, {3, ES_LEFT}};
    for (const auto& r : rows) {
        f->setAlignment(r.align);
        realize();
        EXPECT_EQ(GetWindowLongPtrW(edit(f.get()), GWL_STYLE) & 3, r.bits) << r.align;
    }
}

// ---- the edit's frame ----------------------------------------------------------------------------------------
TEST_F(W32FieldTest, OneLineIsCentredInATallEdit) {
    auto tall = field(JXRect{10, 10, 200, 40});
    auto tight = field(JXRect{10, 60, 200, 8});
    realize();
    HWND c = edit(tall.get());
    RECT cr{};
    GetClientRect(c, &cr);
    EXPECT_EQ(cr.bottom - cr.top, gW32FontH + ((cr.bottom - cr.top - gW32FontH) & 1));
    int32_t box[4];
    const int32_t band = w32FieldBand(c, box);
    EXPECT_GT(band, 0);
    // The frame's own thickness on the sides, the bands above and below.
    RECT wr{};
    GetWindowRect(c, &wr);
    EXPECT_EQ(box[3] + band + box[0], wr.bottom - wr.top);
    // A click on a band reaches the edit as a click in its text.
    POINT onBand{wr.left + 20, wr.top + box[1] - band / 2 - 1};
    EXPECT_EQ(SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(onBand.x, onBand.y)), HTCLIENT);
    EXPECT_NE(SendMessageW(c, WM_NCHITTEST, 0, MAKELPARAM(wr.right + 5, wr.top + 5)), HTCLIENT);
    // An edit no taller than a line keeps the EDIT class's own area.
    EXPECT_LE(w32FieldBand(edit(tight.get()), box), 0);
}

// ---- freed records -------------------------------------------------------------------------------------------
TEST_F(W32FieldTest, AFreedFieldsEditWritesNowhere) {
    void* store = tree->objects();
    const int32_t node = d->structAppend(store, JXKindField, 10, 10, 300, 24);
    d->structAddChild(store, root->index(), node);
    char buf[64] = "kept";
    void* ed = d->fieldEditorNew(buf, sizeof buf);
    d->structSetSpec(store, node, ed);
    realize();
    HWND c = controlOf(store, node);
    ASSERT_TRUE(c);
    d->structRemoveChild(store, root->index(), node);  // detached: the pass still visits it
    d->fieldEditorFree(ed);
    EXPECT_EQ(GetWindowLongPtrW(c, GWLP_USERDATA), 0);
    EXPECT_EQ(JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(store), node)->spec, nullptr);
    type(c, L"typed");
    press(c, VK_RETURN);
    realize();
    EXPECT_STREQ(buf, "kept");
    EXPECT_NE(shown(c).find(L"typed"), std::wstring::npos);  // the edit itself still works
}

}  // namespace
