// The rich text view of the Windows driver under Wine, on the system's own
// "RICHEDIT50W" from Msftedit.dll: offsets between bytes and UTF-16, the run
// table both ways, the reports of typing and clicks posted to the control,
// the undo keys going to the toolkit's history, and records that go with
// their window. After each step the control and the view's model agree.
//
// Sections: fixture · offsets · runs · reports and undo · a large paste ·
// records.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "foundation/Range.h"
#include "foundation/String.h"
#include "support/CaretInViewCases.h"
#include "support/ProgramTextCases.h"
#include "support/TestText.h"
#include "support/TranscriptEdits.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Clipboard.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------
struct Reports : JXTextViewDelegate {
    int32_t changes = 0, selections = 0;
    void textDidChange(JXTextView*) override { ++changes; }
    void selectionDidChange(JXTextView*) override { ++selections; }
};

struct TextRun {
    int32_t start, len, flags, colour, size;
    bool operator==(const TextRun& o) const {
        return start == o.start && len == o.len && flags == o.flags && colour == o.colour && size == o.size;
    }
};
std::ostream& operator<<(std::ostream& os, const TextRun& r) {
    return os << "{" << r.start << "," << r.len << "," << r.flags << "," << r.colour << "," << r.size << "}";
}

class W32RichTextTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        GetKeyboardState(savedKeys);
        open();
    }
    void TearDown() override {
        SetKeyboardState(savedKeys);
        view = nullptr;
        root = nullptr;
        tree = nullptr;
        W32Fixture::TearDown();
    }
    // A window showing `shown`, or a plain text view.
    void open(Ref<JXTextView> shown = Ref<JXTextView>()) {
        win = openWindow(400, 300, 40, 40);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 300});
        view = shown ? shown : make<JXTextView>();
        root->addSubview(view.get(), JXRect{10, 10, 360, 240});
        view->delegate = reports;
        d->realizeTree(win, tree->objects());
        c = controlOf(tree->objects(), view->index());
        ASSERT_TRUE(c);
        node = view->index();
    }
    void setAll(const std::string& text, std::vector<TextRun> runs) {
        d->textViewSetAll(win, node, text.data(), int32_t(text.size()), reinterpret_cast<const int32_t*>(runs.data()),
                          int32_t(runs.size()));
    }
    // The control's text and runs, read as the view reads them.
    std::string read(std::vector<TextRun>* runs = nullptr) {
        int32_t nb = 0, nr = 0;
        d->textViewSize(win, node, &nb, &nr);
        std::string text(size_t(nb) + 1, '\0');
        std::vector<TextRun> got(size_t(nr) + 1);
        const int32_t k = d->textViewRead(win, node, text.data(), nb + 1, reinterpret_cast<int32_t*>(got.data()), nr);
        EXPECT_EQ(k, nr);
        got.resize(size_t(k));
        if (runs) *runs = got;
        EXPECT_EQ(text[size_t(nb)], 0);
        text.resize(size_t(nb));
        return text;
    }
    // The view's model as the control should show it.
    std::vector<TextRun> modelRuns() {
        int32_t n = 0;
        int32_t* p = view->packRuns(view->model.get(), &n);
        std::vector<TextRun> runs(reinterpret_cast<TextRun*>(p), reinterpret_cast<TextRun*>(p) + n);
        std::free(p);
        return runs;
    }
    void expectModelMatches() {
        std::vector<TextRun> runs;
        const std::string text = read(&runs);
        EXPECT_EQ(text, std::string(view->text()->cString()));
        EXPECT_EQ(runs, modelRuns());
    }
    CHARFORMAT2W formatAt(int32_t a, int32_t b) {
        CHARRANGE cr{a, b};
        SendMessageW(c, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        SendMessageW(c, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }
    void type(const char* s) {
        for (const char* p = s; *p; ++p) PostMessageW(c, WM_CHAR, WPARAM(uint8_t(*p)), 1);
        pump();
    }
    void ctrlKey(UINT vk, bool shift = false) {
        setModifiers(true, shift);
        PostMessageW(c, WM_KEYDOWN, vk, 1);
        pump();
        setModifiers(false, false);
        PostMessageW(c, WM_KEYUP, vk, 0xC0000001);
        pump();
    }

    int32_t win = 0, node = 0;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXTextView> view;
    Ref<Reports> reports = make<Reports>();
    HWND c = nullptr;
    BYTE savedKeys[256] = {};
};

// ---- offsets -----------------------------------------------------------------------------------
TEST(W32RichTextOffsets, BytesAndUnitsMapToWholeCharacters) {
    const char* t = "\xC3\xA9" "abc";  // é a b c: 5 bytes, 4 units
    EXPECT_EQ(W32TextView::u16At(t, 5, 5), 4);
    EXPECT_EQ(W32TextView::u16At(t, 5, 1), 0);  // inside é: its start
    EXPECT_EQ(W32TextView::u16At(t, 5, 2), 1);
    EXPECT_EQ(W32TextView::u16At(t, 5, 99), 4);
    EXPECT_EQ(W32TextView::u16At(t, 5, -3), 0);
    const wchar_t w[] = {L'a', 0xD83D, 0xDE00, L'b'};  // a 😀 b
    EXPECT_EQ(W32TextView::u8At(w, 4, 1), 1);
    EXPECT_EQ(W32TextView::u8At(w, 4, 2), 1);  // between the halves: the character's start
    EXPECT_EQ(W32TextView::u8At(w, 4, 3), 5);
    EXPECT_EQ(W32TextView::u8At(w, 4, 4), 6);
}

// ---- runs ---------------------------------------------------------------------------------------
TEST_F(W32RichTextTest, EmptyTextLineEndsPairsAndTheDefaultFace) {
    setAll("", {});
    int32_t nb = -1, nr = -1;
    d->textViewSize(win, node, &nb, &nr);
    EXPECT_EQ(nb, 0);
    EXPECT_EQ(nr, 0);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(d->textViewRead(win, node, buf, 4, nullptr, 0), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(d->textViewRead(win, node, buf, 0, nullptr, 0), 0);
    EXPECT_EQ(d->textViewRead(63, 5, buf, 4, nullptr, 0), 0);
    {
        const std::string text = "one\ntwo \xF0\x9F\x98\x80 x\n\nend";
        setAll(text, {});
        std::vector<TextRun> runs;
        EXPECT_EQ(read(&runs), text);
        ASSERT_EQ(runs.size(), 1u) << "plain text reads as one run";
        EXPECT_EQ(runs[0], (TextRun{0, int32_t(text.size()), 0, 0, 0}));
        // A selection inside the pair's bytes starts at the character.
        d->textViewSetSelection(win, node, 9, 2);
        int32_t s = -1, l = -1;
        d->textViewSelection(win, node, &s, &l);
        EXPECT_EQ(s, 8);
        EXPECT_EQ(l, 0);
        CHARRANGE cr{};
        SendMessageW(c, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        EXPECT_EQ(cr.cpMin, 8);
    }
    {
        W32TextView* rec = W32TextView::at(win, node);
        ASSERT_TRUE(rec);
        EXPECT_NE(rec->defFace[0], 0);
        EXPECT_NE(std::wstring(rec->defFace), L"System");
        setAll("plain", {});
        CHARFORMAT2W cf = formatAt(0, 5);
        EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
        EXPECT_EQ(std::wstring(cf.szFaceName), std::wstring(rec->defFace));
        std::vector<TextRun> runs;
        read(&runs);
        EXPECT_EQ(runs, (std::vector<TextRun>{{0, 5, 0, 0, 0}}));
    }
}

// The default font size a program sets is the size the control shows, set
// after the view is shown, with or without new text after it.
TEST_F(W32RichTextTest, TheDefaultFontSizeSetIsTheSizeShown) {
    view->setText(S("Hg"));
    const LONG plain = formatAt(0, 2).yHeight;
    ASSERT_GT(plain, 0);
    for (bool thenText : {false, true}) {
        SCOPED_TRACE(thenText ? "then setText" : "alone");
        view->setDefaultFontSize(13);
        view->setText(S("Hg"));
        view->setDefaultFontSize(28);
        if (thenText) view->setText(S("Hg"));
        const LONG big = formatAt(0, 2).yHeight;
        EXPECT_NEAR(double(big) / double(plain), 28.0 / 13.0, 0.1) << plain << " then " << big << " twips";
    }
}

// The run table: each run given reads back as given, and shows as it says.
TEST_F(W32RichTextTest, RunsShowAndReadBackAsGiven) {
    const int32_t red = 0x1000000 | 0xFF0000, blue = 0x1000000 | 0x0000FF;
    d->textViewSetLook(win, node, 0, red, 0, 0, 13, 0);
    // Paragraphs: "bold ital under" / "mono blue big" / "right".
    const std::string text = "bold ital under\nmono blue big\nright";
    setAll(text, {{0, 5, 1, 0, 0},
                  {5, 5, 2, 0, 0},
                  {10, 6, 4, 0, 0},
                  {16, 5, 8, 0, 0},
                  {21, 5, 0, blue, 0},
                  {26, 4, 0, 0, 20},
                  {30, 5, 0x12, 0, 0}});
    std::vector<TextRun> runs;
    EXPECT_EQ(read(&runs), text);
    const std::vector<TextRun> want = {{0, 5, 1, 0, 0},  {5, 5, 2, 0, 0},  {10, 6, 4, 0, 0}, {16, 5, 8, 0, 0},
                                   {21, 5, 0, blue, 0}, {26, 4, 0, 0, 20}, {30, 5, 0x12, 0, 0}};
    EXPECT_EQ(runs, want);
    CHARFORMAT2W cf = formatAt(0, 1);
    EXPECT_EQ(cf.crTextColor, COLORREF(RGB(255, 0, 0))) << "colour 0 shows the look's ink";
    EXPECT_FALSE(cf.dwEffects & CFE_AUTOCOLOR);
    cf = formatAt(16, 17);
    EXPECT_EQ(std::wstring(cf.szFaceName), L"Consolas");
    cf = formatAt(21, 22);
    EXPECT_EQ(cf.crTextColor, COLORREF(RGB(0, 0, 255)));
    cf = formatAt(26, 27);
    EXPECT_EQ(cf.yHeight, 300);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    CHARRANGE cr{31, 31};
    SendMessageW(c, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessageW(c, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_RIGHT);
    // Fewer runs asked for than there are: that many stored and answered.
    std::vector<TextRun> two(3, TextRun{-1, -1, -1, -1, -1});
    char buf[64];
    EXPECT_EQ(d->textViewRead(win, node, buf, 64, reinterpret_cast<int32_t*>(two.data()), 2), 2);
    EXPECT_EQ(two[0], want[0]);
    EXPECT_EQ(two[1], want[1]);
    EXPECT_EQ(two[2].start, -1);
    {
        // Two neighbouring runs of one style read back as one.
        setAll("abcdef", {{0, 3, 1, 0, 0}, {3, 3, 1, 0, 0}});
        std::vector<TextRun> runs;
        read(&runs);
        EXPECT_EQ(runs, (std::vector<TextRun>{{0, 6, 1, 0, 0}}));
        // A monospace look shows every run in Consolas and reports none as monospace.
        d->textViewSetLook(win, node, 0, 0, 0, 0, 0, 1);
        setAll("abc", {{0, 3, 8, 0, 0}});
        EXPECT_EQ(std::wstring(formatAt(0, 1).szFaceName), L"Consolas");
        read(&runs);
        EXPECT_EQ(runs, (std::vector<TextRun>{{0, 3, 0, 0, 0}}));
        // A replacement of attributes only keeps the characters.
        d->textViewSetLook(win, node, 0, 0, 0, 0, 0, 0);
        setAll("hello world", {});
        const int32_t r[5] = {0, 5, 2, 0, 0};
        d->textViewReplace(win, node, 6, 5, "world", 5, r, 1, 1);
        EXPECT_EQ(read(&runs), "hello world");
        EXPECT_EQ(runs, (std::vector<TextRun>{{0, 6, 0, 0, 0}, {6, 5, 2, 0, 0}}));
        // And one of text puts the new characters in with their runs.
        const int32_t b[5] = {0, 3, 1, 0, 0};
        d->textViewReplace(win, node, 0, 5, "hey", 3, b, 1, 0);
        EXPECT_EQ(read(&runs), "hey world");
        EXPECT_EQ(runs, (std::vector<TextRun>{{0, 3, 1, 0, 0}, {3, 1, 0, 0, 0}, {4, 5, 2, 0, 0}}));
    }
}

// A document given whole reaches the control exactly, whatever it holds:
// RTF's own characters, characters beyond one unit, tabs and empty lines, a
// control character, heights between half points (most of the text's or a
// few runs'), alignments.
TEST_F(W32RichTextTest, AWholeDocumentReadsBackAsGiven) {
    const int32_t blue = 0x1000000 | 0x0000FF;
    const struct {
        const char* what;
        int32_t lookSize;
        std::string text;
        std::vector<TextRun> given, back;
    } rows[] = {
        {"RTF's own characters", 0, "a\\b {c} d", {{4, 3, 1, 0, 0}}, {{0, 4, 0, 0, 0}, {4, 3, 1, 0, 0}, {7, 2, 0, 0, 0}}},
        {"characters beyond one unit",
         0,
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end",
         {{3, 3, 2, 0, 0}, {7, 4, 0, blue, 0}},
         {{0, 3, 0, 0, 0}, {3, 3, 2, 0, 0}, {6, 1, 0, 0, 0}, {7, 4, 0, blue, 0}, {11, 4, 0, 0, 0}}},
        {"a tab and empty lines", 0, "x\ty\n\n\nz", {{2, 5, 4, 0, 0}}, {{0, 2, 0, 0, 0}, {2, 5, 4, 0, 0}}},
        {"a control character", 0, "a\x01" "b\n", {{2, 1, 1, 0, 0}}, {{0, 2, 0, 0, 0}, {2, 1, 1, 0, 0}, {3, 1, 0, 0, 0}}},
        {"sizes of a few runs",
         0,
         "small big plain\n",
         {{0, 5, 0, 0, 11}, {6, 3, 0, 0, 20}},
         {{0, 5, 0, 0, 11}, {5, 1, 0, 0, 0}, {6, 3, 0, 0, 20}, {9, 7, 0, 0, 0}}},
        {"sizes of a few runs in a larger look",
         20,
         "small big plain\n",
         {{0, 5, 0, 0, 11}, {6, 3, 0, 0, 13}},
         {{0, 5, 0, 0, 11}, {5, 1, 0, 0, 0}, {6, 3, 0, 0, 13}, {9, 7, 0, 0, 0}}},
        {"alignments",
         0,
         "left\ncentre\nright",
         {{5, 7, 0x20, 0, 0}, {12, 5, 0x10, 0, 0}},
         {{0, 5, 0, 0, 0}, {5, 7, 0x20, 0, 0}, {12, 5, 0x10, 0, 0}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        d->textViewSetLook(win, node, 0, 0, 0, 0, r.lookSize, 0);
        setAll(r.text, r.given);
        std::vector<TextRun> runs;
        EXPECT_EQ(read(&runs), r.text);
        EXPECT_EQ(runs, r.back);
        for (const TextRun& g : r.given) {
            if (g.size <= 0) continue;
            const int32_t a = W32TextView::u16At(r.text.data(), int32_t(r.text.size()), g.start);
            EXPECT_EQ(formatAt(a, a + 1).yHeight, g.size * 15) << "the height of the run at " << g.start;
        }
    }
    d->textViewSetLook(win, node, 0, 0, 0, 0, 0, 0);
}

namespace {
// The messages of a kind a control is sent, counted by a window procedure
// put in front of its own for a scope.
struct SentCount {
    static inline int32_t count = 0;
    static inline WNDPROC own = nullptr;
    static inline bool (*counts)(UINT) = nullptr;
    HWND c;
    SentCount(HWND control, bool (*kind)(UINT)) : c(control) {
        count = 0;
        counts = kind;
        own = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SentCount::proc)));
    }
    ~SentCount() { SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own)); }
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (counts(m)) ++count;
        return CallWindowProcW(own, h, m, w, l);
    }
};
bool isSelection(UINT m) { return m == EM_EXSETSEL || m == EM_SETSEL; }
// What makes the control find a place by its offset: it walks its text from
// the start for each.
bool findsAPlace(UINT m) {
    return isSelection(m) || m == EM_GETTEXTRANGE || m == EM_EXLINEFROMCHAR || m == EM_LINEFROMCHAR ||
           m == EM_LINEINDEX || m == EM_POSFROMCHAR || m == EM_FINDTEXTEXW || m == EM_FINDTEXTW;
}
}  // namespace

// A long styled document the program gives (the text view's whole text, a
// transcript of three runs a line) reaches the control in as many steps at
// 400 lines as at 20: every selection the control is sent walks its text,
// so one per run made loading a long transcript take minutes.
TEST_F(W32RichTextTest, AWholeDocumentTakesAsManyStepsLongAsShort) {
    int32_t steps[2] = {0, 0};
    const int32_t lines[2] = {20, 400};
    for (int k = 0; k < 2; ++k) {
        const jxtest::Transcript t = jxtest::transcriptOf(lines[k], "\xC3\xA9");
        {
            SentCount counted(c, &isSelection);
            view->setAttributedText(t.styled.get());
            steps[k] = SentCount::count;
        }
        pump();
        EXPECT_EQ(read(), t.text);
        expectModelMatches();
    }
    EXPECT_EQ(steps[1], steps[0]) << "selections sent for 20 lines: " << steps[0] << ", for 400: " << steps[1];
}

// A chat client's edits at the end of a long transcript: a line put in piece
// by piece at the caret in the typing styles it sets (a bold name, plain
// words with characters beyond one unit, a coloured time), then five bytes of
// it underlined, another line and five bytes of the line before it
// underlined. Each place the control is given costs a walk of its text, so
// an edit sends no more of them than a program driving the control itself
// (one to place the caret or the selection; the first restyle also reads the
// text around its bytes), at 400 lines as at 20; the control then holds what
// the model does.
TEST_F(W32RichTextTest, AnEditAtTheEndOfALongTextFindsItsPlaceOnce) {
    for (const int32_t lines : {20, 400}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        view->setAttributedText(jxtest::transcriptOf(lines, "\xC3\xA9").styled.get());
        pump();
        auto put = [&](const char* s) { view->insertText(String::withCString(s).get()); };
        const struct {
            const char* what;
            std::function<void()> edit;
            int32_t most;
        } steps[] = {
            {"the caret put at the end", [&] { view->moveTo(view->length(), false); }, 1},
            {"a bold name", [&] { view->toggleBold(), put("<bob>"); }, 0},
            {"plain words", [&] { view->toggleBold(), put(" \xE2\x82\xAC and \xF0\x9F\x98\x80 at "); }, 0},
            {"a coloured time ending the line", [&] { view->setColor(0x109030), put("12:00\n"); }, 0},
            {"five bytes of it underlined",
             [&] {
                 const Ref<Range> five = Range::make(view->length() - 14, 5);
                 view->setSelectedRange(five.get());
                 view->toggleUnderline();
             },
             2},
            {"another line at the end", [&] { view->moveTo(view->length(), false), put("<amy> ok\n"); }, 1},
            // The units read for the first restyle and the lines put in after
            // them are known: only the selection finds its place.
            {"five bytes of the line before underlined",
             [&] {
                 const Ref<Range> five = Range::make(view->length() - 9 - 14, 5);
                 view->setSelectedRange(five.get());
                 view->toggleUnderline();
             },
             1},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            int32_t found = 0;
            {
                SentCount counted(c, &findsAPlace);
                step.edit();
                found = SentCount::count;
            }
            pump();
            EXPECT_LE(found, step.most) << "places the control was sent to find";
            expectModelMatches();
        }
        const std::string text = view->text()->cString(),
                          line = "<bob> \xE2\x82\xAC and \xF0\x9F\x98\x80 at 12:00\n<amy> ok\n";
        EXPECT_EQ(text.substr(text.size() - line.size()), line);
    }
}

// Byte offsets the program gives and reads land on the characters they name
// wherever they are asked from: forwards and backwards, near the last one and
// far from it, inside a character of two to four bytes, between lines
// appended at the end and after a change in the middle, a restyle between
// them (what the driver keeps of the text it read must follow each change).
TEST_F(W32RichTextTest, ByteOffsetsLandOnTheirCharactersWhereverTheyAreAsked) {
    std::string text;
    for (int k = 0; k < 300; ++k) text += "ab \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 line " + std::to_string(k) + "\n";
    setAll(text, {});
    // Where a byte offset lands: the start of the character holding it.
    auto charStart = [&](int32_t b) {
        while (b > 0 && b < int32_t(text.size()) && (uint8_t(text[size_t(b)]) & 0xC0) == 0x80) --b;
        return b;
    };
    auto units = [&](int32_t b) { return W32TextView::u16At(text.data(), int32_t(text.size()), b); };
    std::mt19937 rng(103);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int32_t n = int32_t(text.size());
        const uint32_t kind = rng() % 10;
        if (kind < 6) {
            // Near the end (where a transcript is edited) or anywhere.
            const int32_t from = kind < 4 ? std::max(0, n - 4000) : 0;
            const int32_t start = from + int32_t(rng() % uint32_t(n - from + 1));
            const int32_t len = int32_t(rng() % 12);
            d->textViewSetSelection(win, node, start, len);
            const int32_t a = charStart(start), b = charStart(std::min(start + len, n));
            CHARRANGE cr{};
            SendMessageW(c, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
            ASSERT_EQ(cr.cpMin, units(a)) << "byte " << start;
            ASSERT_EQ(cr.cpMax, units(b)) << "byte " << start + len;
            int32_t s = -1, l = -1;
            d->textViewSelection(win, node, &s, &l);
            ASSERT_EQ(s, a);
            ASSERT_EQ(l, b - a);
        } else if (kind < 8) {
            const std::string line = "<amy> \xF0\x9F\x98\x80 " + std::to_string(step) + " \xC3\xA9\n";
            const TextRun run{0, int32_t(line.size()), 1, 0, 0};
            d->textViewReplace(win, node, n, 0, line.data(), int32_t(line.size()), &run.start, 1, 0);
            text += line;
        } else if (kind < 9) {
            const int32_t at = charStart(int32_t(rng() % uint32_t(n)));
            const std::string piece = "\xE2\x82\xAC!";
            const TextRun run{0, int32_t(piece.size()), 0, 0, 0};
            d->textViewReplace(win, node, at, 0, piece.data(), int32_t(piece.size()), &run.start, 1, 0);
            text.insert(size_t(at), piece);
        } else {
            const int32_t at = charStart(std::max(0, n - 1 - int32_t(rng() % 2000)));
            const int32_t end = charStart(std::min(n, at + 6));
            const TextRun run{0, end - at, 2, 0, 0};
            d->textViewReplace(win, node, at, end - at, text.data() + at, end - at, &run.start, 1, 1);
        }
    }
    EXPECT_EQ(read(), text);
}

// ---- reports and undo ------------------------------------------------------------------------------------
TEST_F(W32RichTextTest, TypingClicksAndUndoKeysReachTheView) {
    Ref<AttributedString> as = AttributedString::withString(String::withCString("Hello"));
    view->setAttributedText(as.get());
    const Ref<Range> start = Range::make(5, 0);
    view->setSelectedRange(start.get());
    reports->changes = reports->selections = 0;
    expectModelMatches();
    // Pushed from the view: no report back.
    EXPECT_EQ(reports->changes, 0);
    EXPECT_EQ(reports->selections, 0);
    SetFocus(c);
    type("!?");
    EXPECT_GE(reports->changes, 1);
    EXPECT_EQ(reports->selections, 0) << "typing moves the caret without a selection report";
    EXPECT_EQ(std::string(view->text()->cString()), "Hello!?");
    expectModelMatches();
    // A click that moves the caret: one selection report.
    POINTL p{};
    SendMessageW(c, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 1);
    PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x + 1, p.y + 4));
    PostMessageW(c, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 1, p.y + 4));
    pump();
    EXPECT_EQ(reports->selections, 1);
    EXPECT_EQ(view->selStart, 1);
    // Ctrl+Z undoes the typing through the view; Ctrl+Y and Ctrl+Shift+Z redo it.
    ctrlKey('Z');
    EXPECT_EQ(std::string(view->text()->cString()), "Hello");
    expectModelMatches();
    ctrlKey('Y');
    EXPECT_EQ(std::string(view->text()->cString()), "Hello!?");
    expectModelMatches();
    ctrlKey('Z');
    ctrlKey('Z', true);
    EXPECT_EQ(std::string(view->text()->cString()), "Hello!?");
    expectModelMatches();
}

// A program's insertions and removals change the control's text as they
// change the view's, the delegate hears of each once, and undo takes the
// last back in both.
TEST_F(W32RichTextTest, ProgramInsertionsAndRemovalsReachTheControl) {
    view->setText(String::withCString("Hello world").get());
    reports->changes = 0;
    const struct {
        const char* what;
        std::function<void()> edit;
        const char* text;
    } steps[] = {
        {"remove the first word", [&] { view->removeRange(0, 6); }, "world"},
        {"insert at the caret", [&] { view->insertText(String::withCString("big ").get()); }, "big world"},
        {"remove to the end", [&] { view->removeRange(3, 40); }, "big"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        const int before = reports->changes;
        st.edit();
        pump();
        EXPECT_EQ(read(), st.text);
        expectModelMatches();
        EXPECT_EQ(reports->changes, before + 1);
    }
    view->undo();
    EXPECT_EQ(read(), "big world");
    expectModelMatches();
}

// A transcript of styled lines (four runs a line) in the control, of 10
// lines and then of 100: an appended styled line, a removed line and a
// restyle of five bytes each reach the control and the model alike without
// the whole text crossing either way, their undo steps keep only what they
// replaced, each step moves as much at either size, and undo and redo put
// back exactly the text and styles of each state, in the control and the
// model.
TEST_F(W32RichTextTest, AnEditOfALongTextMovesOnlyWhatItChanges) {
    Ref<jxtest::WholeTrafficView> wt = make<jxtest::WholeTrafficView>();
    ASSERT_NO_FATAL_FAILURE(open(wt));
    jxtest::TranscriptChecks checks;
    checks.settle = [&] { pump(); };
    checks.shown = [&] { expectModelMatches(); };
    checks.reset = [&] { wt->pulls = wt->pushAlls = 0; };
    checks.cost = [&](int32_t changed) { jxtest::expectOnlyTheChangeMoved(wt.get(), changed); };
    jxtest::runTranscriptEditsAtTwoSizes(wt.get(), 10, "\xC3\xA9",
                                         "<bob> a new line, \xE2\x82\xAC, appended at its end\n", checks);
}

// After any change followed by scrollToCaret(), the control shows the
// caret's line however large the text (the shared table at its full sizes,
// several runs; each case's setText replaces the last one's text).
TEST_F(W32RichTextTest, ScrollToCaretShowsTheCaretHoweverLargeTheText) {
    auto turn = [&](int ms) {
        d->realizeTree(win, tree->objects());
        for (const DWORD t0 = GetTickCount(); pump(), GetTickCount() - t0 < DWORD(ms);) Sleep(1);
    };
    auto settle = [&] {
        d->realizeTree(win, tree->objects());
        pump();
        return true;  // the control lays its text out as it takes it
    };
    jxtest::runCaretInViewCases(view.get(), turn, settle, [&](int32_t* first, int32_t* last, int32_t* caret) {
        // A large text replaced comes in a control made afresh.
        c = controlOf(tree->objects(), node);
        RECT r{};
        GetClientRect(c, &r);
        *first = int32_t(SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0));
        POINTL bottom{1, r.bottom - 2};
        const auto at = SendMessageW(c, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&bottom));
        *last = int32_t(SendMessageW(c, EM_EXLINEFROMCHAR, 0, at));
        CHARRANGE sel{};
        SendMessageW(c, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        *caret = int32_t(SendMessageW(c, EM_EXLINEFROMCHAR, 0, sel.cpMax));
        return true;
    }, 3, 1);
}

// A viewer loads a second large file: setText over a view already holding
// 1 MB, then 4 MB, of lines returns soon enough that a timer due 1 ms after
// it began runs within the bound (Wine's control, emptied in place, took
// minutes for 1 MB), and the control then shows the new text, has the
// keyboard focus it had, and shows the caret where the program put it, in
// the view's font. The bound follows what a first set of the same size
// took just before (Wine's control lays out every line it takes, 4 MB in 13
// to 42 s on a loaded machine): the replace took 1 to 1.6 times as long,
// idle and under load, so three times and 3 s more holds at half.
TEST_F(W32RichTextTest, ReplacingALargeTextKeepsTheWindowAnswering) {
    auto lines = [](int32_t mb, const char* tag) {
        std::string s;
        for (int32_t i = 0; s.size() < (size_t(mb) << 20); ++i)
            s += std::string("line ") + std::to_string(i) + " of " + tag + ", with a few words after it\n";
        return s;
    };
    static DWORD fired = 0;
    for (const int32_t megabytes : {1, 4}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        view->setText(String::withCString(""));
        pump();
        const std::string loaded = lines(megabytes, "the first file");
        const DWORD f0 = GetTickCount();
        view->setText(String::withCString(loaded.c_str()));
        const DWORD firstMs = GetTickCount() - f0, boundMs = 3 * firstMs + 3000;
        pump();
        HWND before = controlOf(tree->objects(), node);
        ASSERT_TRUE(before);
        SetFocus(before);
        pump();
        ASSERT_EQ(GetFocus(), before);
        CHARFORMAT2W face{};
        face.cbSize = sizeof face;
        SendMessageW(before, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&face));

        const std::string second = lines(megabytes, "the second");
        fired = 0;
        const DWORD t0 = GetTickCount();
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
            if (!fired) fired = GetTickCount();
        });
        ASSERT_NE(timer, 0u);
        view->setText(String::withCString(second.c_str()));
        const int32_t caret = int32_t(second.size() / 2);
        view->moveTo(caret, false);
        view->scrollToCaret();
        const DWORD stop = GetTickCount() + boundMs + 5000;
        while (!fired && GetTickCount() < stop) {
            pump();
            if (!fired) Sleep(1);
        }
        KillTimer(nullptr, timer);
        ASSERT_NE(fired, 0u) << "the timer never ran";
        EXPECT_LE(fired - t0, boundMs) << "a timer due 1 ms later ran after " << (fired - t0) << " ms, the first set took "
                                       << firstMs << " ms";
        std::printf("[ %d MB ] first set %lu ms; the timer due in 1 ms after the replace ran after %lu ms\n", megabytes,
                    (unsigned long)firstMs, (unsigned long)(fired - t0));

        pump();
        HWND now = controlOf(tree->objects(), node);
        ASSERT_TRUE(now && IsWindow(now));
        EXPECT_EQ(W32TextView::at(win, node)->hwnd, now);
        // The text as the control holds it (paragraphs end in CR).
        GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
        const auto units = SendMessageW(now, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
        std::wstring shown(size_t(units) + 1, L'\0');
        GETTEXTEX gt{DWORD(shown.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
        shown.resize(size_t(SendMessageW(now, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                         reinterpret_cast<LPARAM>(shown.data()))));
        std::wstring want(second.begin(), second.end());
        for (wchar_t& ch : want)
            if (ch == L'\n') ch = L'\r';
        EXPECT_EQ(shown.size(), want.size());
        EXPECT_TRUE(shown == want) << "the control does not show the second text";
        EXPECT_EQ(GetFocus(), now) << "the view lost the keyboard focus";
        CHARRANGE sel{};
        SendMessageW(now, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        EXPECT_EQ(sel.cpMin, caret);
        EXPECT_EQ(sel.cpMax, caret);
        RECT r{};
        GetClientRect(now, &r);
        const auto first = SendMessageW(now, EM_GETFIRSTVISIBLELINE, 0, 0);
        POINTL bottom{1, r.bottom - 2};
        const auto last = SendMessageW(now, EM_EXLINEFROMCHAR, 0, SendMessageW(now, EM_CHARFROMPOS, 0,
                                                                                reinterpret_cast<LPARAM>(&bottom)));
        const auto line = SendMessageW(now, EM_EXLINEFROMCHAR, 0, caret);
        EXPECT_TRUE(line >= first && line <= last) << "lines " << first << " to " << last << " shown, the caret on " << line;
        CHARFORMAT2W after{};
        after.cbSize = sizeof after;
        SendMessageW(now, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&after));
        EXPECT_EQ(std::wstring(after.szFaceName), std::wstring(face.szFaceName));
        EXPECT_EQ(after.yHeight, face.yHeight);
        expectModelMatches();
    }
}

// The program's texts (bytes that are not UTF-8 and zero bytes too) and its
// positions after them: the control shows what the model holds, and text put
// at the caret the program placed lands there.
TEST_F(W32RichTextTest, TextAndPositionsTheProgramGivesHoldInTheControl) {
    jxtest::runProgramTextCases(view.get(), [&] { return read(); },
                                [&] {
                                    std::vector<TextRun> runs;
                                    read(&runs);
                                    const int32_t* p = reinterpret_cast<const int32_t*>(runs.data());
                                    return std::vector<int32_t>(p, p + 5 * runs.size());
                                });
}

// A restyle to what the selection already has makes no undo step and tells
// the delegate nothing; the real ones are undone one by one, the control
// showing each state.
TEST_F(W32RichTextTest, ARestyleThatChangesNothingMakesNoUndoStep) {
    view->setText(String::withCString("alpha beta\ngamma").get());
    const Ref<Range> beta = Range::make(6, 4);
    view->setSelectedRange(beta.get());
    reports->changes = 0;
    view->setColor(-1);
    view->setFontSize(0);
    view->setAlignment(0);
    EXPECT_EQ(reports->changes, 0) << "nothing to take away";
    EXPECT_FALSE(view->canUndo());
    const struct {
        const char* what;
        std::function<void()> run;
    } real[] = {
        {"colour", [&] { view->setColor(0xC02020); }},
        {"size", [&] { view->setFontSize(20); }},
        {"alignment", [&] { view->setAlignment(2); }},
    };
    std::vector<std::vector<TextRun>> shown(1);
    read(&shown.back());
    for (const auto& r : real) {
        SCOPED_TRACE(r.what);
        const int32_t changes = reports->changes;
        r.run();
        EXPECT_EQ(reports->changes, changes + 1);
        shown.emplace_back();
        read(&shown.back());
        EXPECT_NE(shown.back(), shown[shown.size() - 2]);
        r.run();
        EXPECT_EQ(reports->changes, changes + 1) << "the same again tells nothing";
        expectModelMatches();
    }
    for (size_t k = shown.size() - 1; k > 0; --k) {
        ASSERT_TRUE(view->canUndo());
        view->undo();
        std::vector<TextRun> runs;
        EXPECT_EQ(read(&runs), "alpha beta\ngamma");
        EXPECT_EQ(runs, shown[k - 1]) << "undo " << shown.size() - k;
        expectModelMatches();
    }
    EXPECT_FALSE(view->canUndo());
}

// A program's change away from the caret leaves the lines the user looks at
// in view: restyling line 95 while the caret is at the start
// keeps the control scrolled to line 90.
TEST_F(W32RichTextTest, AChangeAwayFromTheCaretKeepsTheScroll) {
    std::string text;
    for (int k = 0; k < 200; ++k) text += "line " + std::to_string(k) + "\n";
    view->setText(String::withCString(text.c_str()).get());
    const Ref<Range> caret = Range::make(0, 0);
    view->setSelectedRange(caret.get());
    const int32_t at95 = int32_t(text.find("line 95"));
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"colour", [&] { view->restyle("color", Number::withI32(0xC02020).get(), at95, 7); }},
        {"size", [&] { view->restyle("size", Number::withI16(18).get(), at95, 4); }},
        {"style removed", [&] { view->restyle("color", nullptr, at95, 7); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        SendMessageW(c, EM_LINESCROLL, 0, 90 - SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0));
        ASSERT_EQ(SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0), 90);
        r.change();
        EXPECT_EQ(SendMessageW(c, EM_GETFIRSTVISIBLELINE, 0, 0), 90);
        EXPECT_EQ(view->selStart, 0);
        expectModelMatches();
    }
}

// Reading the control back (as the view does after every change) leaves a
// hidden view hidden: holding its drawing back must not show it.
TEST_F(W32RichTextTest, ReadingAHiddenViewKeepsItHidden) {
    setAll("kept out of sight", {});
    view->setHidden(true);
    ASSERT_FALSE(IsWindowVisible(c));
    EXPECT_EQ(read(), "kept out of sight");
    EXPECT_FALSE(IsWindowVisible(c));
    d->textViewSetAll(win, node, "new", 3, nullptr, 0);
    EXPECT_FALSE(IsWindowVisible(c));
    view->setHidden(false);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(read(), "new");
}

// ---- a large paste --------------------------------------------------------------------------------------
// A form of the application: a field above a memo, in a window of its own.
class W32RichTextPasteTest : public W32AppFixture {
protected:
    void TearDown() override {
        if (window) window->close();
        drain();
        W32AppFixture::TearDown();
    }
    // A new form, the memo showing `text`; the last one closed (a control
    // holding a long text goes at once, where removing the text would not).
    void openForm(const char* text) {
        if (window) window->close();
        window = make<JXWindow>();
        tree = make<JXViewTree>();
        field = make<JXTextField>();
        memo = make<JXTextView>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 420, 330});
        root->addSubview(field.get(), JXRect{10, 10, 300, 24});
        root->addSubview(memo.get(), JXRect{10, 50, 400, 270});
        memo->delegate = reports;
        memo->setText(String::withCString(text).get());
        window->openWithTree("Record", JXRect{60, 60, 420, 330}, tree);
        app->addWindow(window);
        window->displayAll();
        ASSERT_TRUE(ctrlOf(field.get()) && ctrlOf(memo.get()) && memo->isNative());
    }
    HWND ctrlOf(JXView* v) { return controlOf(tree->objects(), v->index()); }
    // What the control holds, read with its own message: paragraph ends as
    // line ends.
    std::string shown() {
        HWND c = ctrlOf(memo.get());
        GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
        const int32_t n = int32_t(SendMessageW(c, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
        std::wstring w(size_t(n) + 1, L'\0');
        GETTEXTEX gt{};
        gt.cb = DWORD(w.size() * sizeof(wchar_t));
        gt.codepage = 1200;
        w.resize(size_t(SendMessageW(c, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(w.data()))));
        std::string t;
        for (wchar_t u : w) t += u == L'\r' ? '\n' : char(u);  // the text pasted is ASCII
        return t;
    }

    Ref<JXWindow> window;
    Ref<JXViewTree> tree;
    Ref<JXTextField> field;
    Ref<JXTextView> memo;
    Ref<Reports> reports = make<Reports>();
};

// The non-empty lines of a text.
std::vector<std::string> linesOf(const std::string& t) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < t.size();) {
        size_t end = t.find('\n', at);
        if (end == std::string::npos) end = t.size();
        if (end > at) lines.push_back(t.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// 4,000 records (112 KB) pasted with Ctrl+V into the memo, and a key typed
// at once, the focus brought there each way a user or the program brings
// it: a click into the empty memo (which moves no caret), a click after text
// the program set, Tab and Shift+Tab from the field, the program's own
// focus. The view's text is what the control shows, every record in order
// then the key; the caret is after the key in both; the delegate hears of
// two changes; undo takes the key back, then (after a click and after Tab)
// the paste. Reading back what
// the paste put in asks the control for a few places, not a few for each
// line: each place the control is given walks its text, and a selection
// shown while the user waits is drawn too, so one per line held the
// window's input for seconds.
TEST_F(W32RichTextPasteTest, ALargePasteArrivesWholeWhicheverWayTheFocusCame) {
    const std::string records = w32RecordLines(4000);
    ASSERT_EQ(records.size(), 112000u);
    ASSERT_TRUE(w32PutOnClipboard(records));
    const std::vector<std::string> pasted = linesOf(records);
    enum Way { Click, Tab, ShiftTab, Program };
    const struct {
        const char* what;
        const char* before;  // the program's text in the memo first
        Way focus;
        // The paste undone too (Wine's control takes seconds to remove it,
        // as it does when driven directly).
        bool undoPaste;
    } ways[] = {
        {"a click into the empty memo", "", Click, true},
        {"a click after the program's text", "Note: ", Click, false},
        {"Tab from the field", "", Tab, true},
        {"Shift+Tab from the field", "", ShiftTab, false},
        {"the program's focus", "", Program, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_NO_FATAL_FAILURE(openForm(way.before));
        HWND m = ctrlOf(memo.get()), f = ctrlOf(field.get());
        ASSERT_TRUE(activate(GetAncestor(m, GA_ROOT)));
        if (way.focus == Program) {
            window->makeFirstResponder(memo.get());
        } else {
            HWND into = way.focus == Click ? m : f;
            w32RealClickAt(w32CentreOf(into));
            ASSERT_TRUE(runUntil([&] { return GetFocus() == into; })) << "the click gave no focus";
            if (way.focus != Click) w32RealKey(VK_TAB, way.focus == ShiftTab);
        }
        ASSERT_TRUE(runUntil([&] { return GetFocus() == m; })) << "the focus did not reach the memo";
        EXPECT_EQ(window->firstResponder(), memo.get());
        const int32_t placed = memo->selectedRange()->location;
        reports->changes = 0;
        int32_t found = 0;
        bool arrived = false;
        {
            SentCount counted(m, &findsAPlace);
            std::vector<INPUT> keys = w32KeyChord('V', false, true);
            keys.push_back(w32KeyInput(0, false, L'x'));
            keys.push_back(w32KeyInput(0, true, L'x'));
            w32SendKeys(keys);
            arrived = runUntil([&] {
                const std::string t = memo->text()->cString();
                return t.size() > records.size() && t.back() == 'x';
            });
            found = SentCount::count;
        }
        ASSERT_TRUE(w32TakeInputGiven());
        if (!arrived) {
            ADD_FAILURE() << "the paste and the key did not arrive: " << memo->length() << " bytes";
            continue;
        }
        const std::string text = memo->text()->cString();
        // Wine's control may break a line end that straddles the pieces it
        // reads the clipboard in: an empty line more. Nothing is lost.
        EXPECT_EQ(text, shown());
        EXPECT_EQ(text.substr(0, size_t(placed)), std::string(way.before).substr(0, size_t(placed)));
        std::vector<std::string> lines = linesOf(text.substr(size_t(placed)));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string(way.before).substr(size_t(placed)) + "x");
        lines.pop_back();
        EXPECT_TRUE(lines == pasted) << lines.size() << " lines pasted, not " << pasted.size();
        // The caret after the key, as the program reads it and the control has it.
        const int32_t after = int32_t(text.size()) - int32_t(std::strlen(way.before)) + placed;
        const Ref<Range> caret = memo->selectedRange();
        EXPECT_EQ(caret->location, after);
        EXPECT_EQ(caret->length, 0);
        int32_t s = -1, l = -1;
        d->textViewSelection(window->handle(), memo->index(), &s, &l);
        EXPECT_EQ(s, after);
        EXPECT_EQ(l, 0);
        EXPECT_EQ(reports->changes, 2);
        EXPECT_LE(found, 40) << "places the control was asked to find for the paste and the key";
        memo->undo();
        EXPECT_EQ(std::string(memo->text()->cString()), text.substr(0, size_t(after) - 1) +
                                                            std::string(way.before).substr(size_t(placed)))
            << "the key undone";
        EXPECT_EQ(std::string(memo->text()->cString()), shown());
        if (way.undoPaste) {
            memo->undo();
            EXPECT_EQ(std::string(memo->text()->cString()), way.before) << "the paste undone";
            EXPECT_EQ(shown(), way.before);
        }
        outwaitDoubleClick();
    }
}

// ---- records ------------------------------------------------------------------------------------------------
// A closed window's records go with it: a text view opened later at the same
// handle and node gets its text, and the old view is not kept alive.
TEST_F(W32RichTextTest, RecordsGoWithTheirWindow) {
    const int32_t firstWin = win, firstNode = node;
    Weak<JXTextView> old(view.get());
    d->windowDestroy(win);
    drain();
    view = nullptr;
    root = nullptr;
    tree = nullptr;
    EXPECT_FALSE(old.strong()) << "no record keeps a closed window's view";
    open();
    ASSERT_EQ(win, firstWin);
    ASSERT_EQ(node, firstNode);
    Ref<AttributedString> as = AttributedString::withString(String::withCString("second"));
    view->setAttributedText(as.get());
    EXPECT_EQ(read(), "second");
    EXPECT_EQ(W32TextView::at(win, node)->hwnd, c);
}

}  // namespace
