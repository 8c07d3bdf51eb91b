// The bridge's native text views against real GTK 4 under Xvfb: styled text
// and selections round-trip in bytes and packed runs, typed text takes the
// style users expect, the toolkit's pushes are never reported back, the undo
// keys go to the hook, and a closed window leaves nothing behind. Real typing
// comes from xdotool. One process per test case.
//
// Sections: fixture · round trips · reading into short buffers · typing
// styles · reports · keys · look · closing · real input.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "foundation/String.h"
#include "support/GtkInput.h"
#include "toolkit/core/JXStr.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

using jxgui::pumpUntil;

extern char** environ;

namespace {

// ---- fixture ----------------------------------------------------------------------------
struct PackedRun {
    int32_t start, length, flags, colour, size;
    bool operator==(const PackedRun& o) const {
        return start == o.start && length == o.length && flags == o.flags && colour == o.colour && size == o.size;
    }
};
std::ostream& operator<<(std::ostream& os, const PackedRun& r) {
    return os << "{" << r.start << "," << r.length << "," << r.flags << "," << std::hex << r.colour << std::dec
              << "," << r.size << "}";
}

struct Report {
    int kind, win, node, redo;  // kind 0 changed, 1 selected, 2 undo
};
std::vector<Report> gReports;
void onChanged(int w, int n) { gReports.push_back({0, w, n, 0}); }
void onSelected(int w, int n) { gReports.push_back({1, w, n, 0}); }
void onUndo(int w, int n, int redo) { gReports.push_back({2, w, n, redo}); }
int countOf(int kind) {
    int k = 0;
    for (const Report& r : gReports) k += r.kind == kind;
    return k;
}

void content(int32_t, int32_t, int32_t, int32_t w, int32_t h, void*) { jx_gtk_fill(0, 0, w, h, 250, 250, 250, 255); }

constexpr int kNode = 7;

class BridgeTextView : public ::testing::Test {
protected:
    void SetUp() override {
        gReports.clear();
        int sw = 0, sh = 0;
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_textview_set_hooks(onChanged, onSelected, onUndo);
        win = jx_gtk_window_create(0, 0, 320, 240);
        ASSERT_GT(win, 0);
        jx_gtk_window_set_content(win, content, nullptr);
        jx_gtk_window_open(win, 0, 0, 320, 240);
        jx_gtk_make_textview(win, kNode, 10, 10, 300, 200);
        ASSERT_TRUE(jx_gtk_has_textview(win, kNode));
    }
    void setAll(const std::string& text, const std::vector<PackedRun>& runs) {
        jx_gtk_textview_set_all(win, kNode, text.data(), int(text.size()),
                                runs.empty() ? nullptr : &runs[0].start, int(runs.size()));
    }
    // The text and runs the view holds, sized by the size query as the toolkit does.
    std::string text(std::vector<PackedRun>* runs = nullptr) {
        int nbytes = -1, nruns = -1;
        jx_gtk_textview_size(win, kNode, &nbytes, &nruns);
        std::vector<char> buf(size_t(nbytes) + 1, 'X');
        std::vector<PackedRun> got(size_t(nruns) + 1);
        const int n = jx_gtk_textview_read(win, kNode, buf.data(), nbytes + 1, &got[0].start, nruns);
        EXPECT_EQ(n, nruns);
        got.resize(size_t(n));
        if (runs) *runs = got;
        return std::string(buf.data());
    }
    std::pair<int, int> selection() {
        int s = -1, l = -1;
        jx_gtk_textview_selection(win, kNode, &s, &l);
        return {s, l};
    }
    int win = 0;
};

// ---- round trips ---------------------------------------------------------------------------

// "a", a two-byte "é", then "bcd": six bytes, five characters.
const std::string kText = "a\xC3\xA9" "bcd";

TEST_F(BridgeTextView, StyledMultiByteTextRoundTripsInBytesAndRuns) {
    struct Case {
        const char* name;
        std::vector<PackedRun> in, out;
    } cases[] = {
        {"bold then italic", {{0, 3, 1, 0, 0}, {3, 3, 2, 0, 0}}, {{0, 3, 1, 0, 0}, {3, 3, 2, 0, 0}}},
        {"colour, size, centre and underline",
         {{0, 1, 4 | 0x20, 0x1FF8000, 18}, {1, 5, 8 | 0x30, 0x1000000, 0}},
         {{0, 1, 4 | 0x20, 0x1FF8000, 18}, {1, 5, 8 | 0x30, 0x1000000, 0}}},
        // A run that starts inside the two-byte character starts at it.
        {"start inside a character", {{2, 4, 1, 0, 0}}, {{0, 1, 0, 0, 0}, {1, 5, 1, 0, 0}}},
        {"no runs", {}, {{0, 6, 0, 0, 0}}},
        // Runs past the end are cut at it; equal neighbours come back as one.
        {"past the end and merged", {{0, 3, 1, 0, 0}, {3, 40, 1, 0, 0}}, {{0, 6, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAll(kText, c.in);
        std::vector<PackedRun> runs;
        EXPECT_EQ(text(&runs), kText);
        EXPECT_EQ(runs, c.out);
        int nbytes = 0, nruns = 0;
        jx_gtk_textview_size(win, kNode, &nbytes, &nruns);
        EXPECT_EQ(nbytes, 6);
        EXPECT_EQ(nruns, int(c.out.size()));
    }
    EXPECT_TRUE(gReports.empty());
}

TEST_F(BridgeTextView, EmptyViewHasNoBytesAndNoRuns) {
    setAll("", {});
    int nbytes = -1, nruns = -1;
    jx_gtk_textview_size(win, kNode, &nbytes, &nruns);
    EXPECT_EQ(nbytes, 0);
    EXPECT_EQ(nruns, 0);
    char buf[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(jx_gtk_textview_read(win, kNode, buf, 4, nullptr, 0), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(BridgeTextView, SelectionRoundTripsInBytesWithoutAReport) {
    setAll(kText, {});
    struct Case {
        int start, len, wantStart, wantLen;
    } cases[] = {
        {1, 2, 1, 2},   // the two-byte character
        {3, 3, 3, 3},   // to the end
        {2, 1, 1, 2},   // inside the character: back to its start
        {4, 0, 4, 0},   // a caret
        {5, 99, 5, 1},  // past the end: cut at it
        {-3, 5, 0, 1},  // from before the start
    };
    for (const Case& c : cases) {
        jx_gtk_textview_set_selection(win, kNode, c.start, c.len);
        EXPECT_EQ(selection(), std::make_pair(c.wantStart, c.wantLen)) << c.start << "+" << c.len;
    }
    EXPECT_TRUE(gReports.empty());
}

TEST_F(BridgeTextView, ReplaceSwapsOrRestylesAByteRange) {
    setAll("hello", {{0, 5, 2, 0, 0}});
    // Restyle only: characters 1 to 3 underlined instead of italic.
    const int32_t underline[5] = {0, 3, 4, 0, 0};
    jx_gtk_textview_replace(win, kNode, 1, 3, "xyz", 3, underline, 1, 1);
    std::vector<PackedRun> runs;
    EXPECT_EQ(text(&runs), "hello");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 1, 2, 0, 0}, {1, 3, 4, 0, 0}, {4, 1, 2, 0, 0}}));
    // Replace "ell" by a bold multi-byte piece, with runs counted from the piece.
    const std::string piece = "\xC3\xA9\xC3\xA9";
    const int32_t bold[5] = {0, 4, 1, 0, 0};
    jx_gtk_textview_replace(win, kNode, 1, 3, piece.data(), int(piece.size()), bold, 1, 0);
    EXPECT_EQ(text(&runs), "h" + piece + "o");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 1, 2, 0, 0}, {1, 4, 1, 0, 0}, {5, 1, 2, 0, 0}}));
    // A piece without runs is plain.
    jx_gtk_textview_replace(win, kNode, 0, 1, "HH", 2, nullptr, 0, 0);
    EXPECT_EQ(text(&runs), "HH" + piece + "o");
    EXPECT_EQ(runs.front(), (PackedRun{0, 2, 0, 0, 0}));
    EXPECT_TRUE(gReports.empty());
}

// ---- reading into short buffers ----------------------------------------------------------------

TEST_F(BridgeTextView, ShortReadEndsRightAfterTheLastWholeSegment) {
    setAll("abcdefgh", {{0, 3, 1, 0, 0}, {3, 2, 2, 0, 0}, {5, 3, 4, 0, 0}});
    for (int cap : {1, 3, 4, 6, 8}) {
        std::vector<char> buf(size_t(cap), 'X');
        PackedRun runs[2];
        std::memset(runs, 0x55, sizeof runs);
        // At most one run stored, whatever the text holds.
        const int n = jx_gtk_textview_read(win, kNode, buf.data(), cap, &runs[0].start, 1);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(runs[0], (PackedRun{0, 3, 1, 0, 0}));
        EXPECT_EQ(runs[1].start, 0x55555555) << "a run past maxRuns was written";
        const std::string got(buf.data(), strnlen(buf.data(), size_t(cap)));
        ASSERT_LT(got.size(), size_t(cap)) << "no terminator within the buffer";
        // Whole segments only, and nothing but the terminator after them.
        const std::string want = cap > 5 ? "abcde" : cap > 3 ? "abc" : "";
        EXPECT_EQ(got, want) << "cap " << cap;
    }
}

// ---- typing styles --------------------------------------------------------------------------

TEST_F(BridgeTextView, TypedTextTakesTheStyleAUserExpects) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<PackedRun> runs;
        int caret;
        int typingFlags;  // -1: no typing style
        std::vector<PackedRun> want;
    } cases[] = {
        {"after bold", "ab", {{0, 2, 1, 0, 0}}, 2, -1, {{0, 3, 1, 0, 0}}},
        {"at the start before italic", "ab", {{0, 2, 2, 0, 0}}, 0, -1, {{0, 3, 2, 0, 0}}},
        {"into an empty view", "", {}, 0, -1, {{0, 1, 0, 0, 0}}},
        {"with a typing style", "ab", {}, 2, 4, {{0, 2, 0, 0, 0}, {2, 1, 4, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setAll(c.text, c.runs);
        jx_gtk_textview_set_selection(win, kNode, c.caret, 0);
        if (c.typingFlags >= 0) jx_gtk_textview_set_typing(win, kNode, c.typingFlags, 0, 0);
        gReports.clear();
        jx_gtk_test_textview_type(win, kNode, "x");
        std::vector<PackedRun> runs;
        text(&runs);
        EXPECT_EQ(runs, c.want);
        ASSERT_EQ(countOf(0), 1);
        EXPECT_EQ(gReports[0].win, win);
        EXPECT_EQ(gReports[0].node, kNode);
    }
}

TEST_F(BridgeTextView, TypingStyleServesOneInsertionAndASelectionMoveDropsIt) {
    setAll("ab", {});
    jx_gtk_textview_set_selection(win, kNode, 2, 0);
    jx_gtk_textview_set_typing(win, kNode, 4, 0, 0);
    jx_gtk_test_textview_type(win, kNode, "x");
    jx_gtk_test_textview_type(win, kNode, "y");  // continues underlined from its predecessor
    std::vector<PackedRun> runs;
    EXPECT_EQ(text(&runs), "abxy");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 2, 0, 0, 0}, {2, 2, 4, 0, 0}}));

    // Set again, then the user moves the selection: typing takes the style
    // before the caret instead.
    jx_gtk_textview_set_typing(win, kNode, 1, 0, 0);
    gReports.clear();
    jx_gtk_test_textview_key(win, kNode, 'a', 0);  // select all, as a user does
    ASSERT_EQ(countOf(1), 1);
    jx_gtk_textview_set_selection(win, kNode, 1, 0);
    jx_gtk_test_textview_type(win, kNode, "z");
    EXPECT_EQ(text(&runs), "azbxy");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 3, 0, 0, 0}, {3, 2, 4, 0, 0}}));
}

// The toolkit pushes a typing style for the caret it has; once it pushes a
// new text or caret, a style left from before must not style the next typing.
TEST_F(BridgeTextView, PushedTextOrCaretDropsAnEarlierTypingStyle) {
    for (bool newText : {false, true}) {
        setAll("ab", {{0, 2, 1, 0, 0}});
        jx_gtk_textview_set_selection(win, kNode, 2, 0);
        jx_gtk_textview_set_typing(win, kNode, 8, 0, 0);
        if (newText) setAll("ab", {{0, 2, 1, 0, 0}});
        jx_gtk_textview_set_selection(win, kNode, 2, 0);
        jx_gtk_test_textview_type(win, kNode, "x");
        std::vector<PackedRun> runs;
        text(&runs);
        EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 3, 1, 0, 0}})) << (newText ? "new text" : "new caret");
    }
}

// ---- reports -------------------------------------------------------------------------------

TEST_F(BridgeTextView, PushesAreNeverReportedButUserEditsAre) {
    setAll(kText, {{0, 3, 1, 0, 0}});
    jx_gtk_textview_replace(win, kNode, 0, 1, "Z", 1, nullptr, 0, 0);
    jx_gtk_textview_replace(win, kNode, 0, 2, "", 0, nullptr, 0, 1);
    jx_gtk_textview_set_selection(win, kNode, 1, 2);
    jx_gtk_textview_set_look(win, kNode, 0x1FFFFFF, 0x1000000, 0, 0, 14, 0);
    jx_gtk_pump();
    EXPECT_TRUE(gReports.empty());
    // The user types over the selection: one change per buffer edit, and the
    // caret's move that comes with it is no separate selection report.
    jx_gtk_test_textview_type(win, kNode, "Q");
    EXPECT_GE(countOf(0), 1);
    EXPECT_EQ(countOf(1), 0);
    EXPECT_EQ(text(), "ZQbcd");
    EXPECT_EQ(selection(), std::make_pair(2, 0));
}

// ---- changes ---------------------------------------------------------------------------------
// What the user changed since the last take comes as one replacement of the
// text last taken; a whole read or a push leaves nothing to take.

// "a", "é", "b", "€", "ñ", "d": ten bytes, bold then italic.
const std::string kMixed = "a\xC3\xA9" "b\xE2\x82\xAC" "\xC3\xB1" "d";

struct Change {
    int known = -1, start = -1, removed = -1, inserted = -1, total = -1;
};

class BridgeTextChange : public BridgeTextView {
protected:
    Change take() {
        Change c;
        c.known = jx_gtk_textview_take_change(win, kNode, &c.start, &c.removed, &c.inserted, &c.total);
        return c;
    }
    // Selects bytes [at, at + len) and types over them ("" deletes them).
    void edit(int at, int len, const char* typed) {
        jx_gtk_textview_set_selection(win, kNode, at, len);
        jx_gtk_test_textview_type(win, kNode, typed);
    }
    void loadMixed() { setAll(kMixed, {{0, 3, 1, 0, 0}, {3, 7, 2, 0, 0}}); }
};

TEST_F(BridgeTextChange, EditsSinceTheLastTakeComeAsOneReplacement) {
    struct Edit {
        int at, len;
        const char* typed;
    };
    // The replacement covers the edits and nothing more (start, removed, inserted).
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        int start, removed, inserted;
    } cases[] = {
        {"insert after a two-byte character", {{3, 0, "xy"}}, 3, 0, 2},
        {"delete a three-byte character", {{4, 3, ""}}, 4, 3, 0},
        {"replace across characters and runs", {{1, 6, "\xE2\x82\xAC!"}}, 1, 6, 4},
        {"two insertions, the second before the first", {{7, 0, "X"}, {1, 0, "YZ"}}, 1, 6, 9},
        {"an insertion, then a deletion over its end", {{3, 0, "abc"}, {5, 5, ""}}, 3, 4, 2},
        {"a deletion, then an insertion after it", {{0, 1, ""}, {6, 0, "\xC3\xA9"}}, 0, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadMixed();
        EXPECT_EQ(take().known, 0) << "a push is no user change";
        for (const Edit& e : c.edits) edit(e.at, e.len, e.typed);
        const Change ch = take();
        ASSERT_EQ(ch.known, 1);
        EXPECT_EQ(ch.start, c.start);
        EXPECT_EQ(ch.removed, c.removed);
        EXPECT_EQ(ch.inserted, c.inserted);
        const std::string now = text();
        EXPECT_EQ(ch.total, int(now.size()));
        ASSERT_LE(ch.start + ch.removed, int(kMixed.size()));
        ASSERT_LE(ch.start + ch.inserted, int(now.size()));
        EXPECT_EQ(kMixed.substr(0, size_t(ch.start)) + now.substr(size_t(ch.start), size_t(ch.inserted)) +
                      kMixed.substr(size_t(ch.start + ch.removed)),
                  now);
        // The changed stretch reads back with runs that tile it.
        std::string piece(size_t(ch.inserted) + 1, 'X');
        std::vector<PackedRun> runs(8);
        const int n = jx_gtk_textview_read_range(win, kNode, ch.start, ch.inserted, piece.data(), ch.inserted + 1,
                                                 &runs[0].start, 8);
        ASSERT_GE(n, ch.inserted > 0 ? 1 : 0);
        ASSERT_LE(n, 8);
        EXPECT_EQ(std::string(piece.c_str()), now.substr(size_t(ch.start), size_t(ch.inserted)));
        int pos = 0;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(runs[size_t(k)].start, pos);
            EXPECT_GT(runs[size_t(k)].length, 0);
            pos += runs[size_t(k)].length;
        }
        EXPECT_EQ(pos, ch.inserted);
        EXPECT_EQ(take().known, 0) << "taken once";
    }
}

TEST_F(BridgeTextChange, WholeReadsAndPushesLeaveNothingToTake) {
    loadMixed();
    edit(3, 0, "k");
    (void)text();
    EXPECT_EQ(take().known, 0);
    edit(3, 0, "k");
    jx_gtk_textview_replace(win, kNode, 0, 1, "Z", 1, nullptr, 0, 0);
    EXPECT_EQ(take().known, 0);
    EXPECT_EQ(take().total, 0) << "nothing known, nothing answered";
}

TEST_F(BridgeTextChange, RangeReadsRefuseCutCharactersAndShortBuffers) {
    loadMixed();
    char buf[16];
    PackedRun runs[2];
    struct Case {
        int start, len, cap, want;
    } cases[] = {
        {0, 10, 16, 2},  // the whole text: two runs
        {3, 4, 16, 1},   // "b€", inside the italic run
        {2, 3, 16, -1},  // starts inside "é"
        {1, 5, 16, -1},  // ends inside "€"
        {8, 3, 16, -1},  // past the end
        {0, 10, 10, -1}, // no room for the terminator
        {-1, 2, 16, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(jx_gtk_textview_read_range(win, kNode, c.start, c.len, buf, c.cap, &runs[0].start, 2), c.want);
        if (c.want >= 0) {
            EXPECT_EQ(std::string(buf), kMixed.substr(size_t(c.start), size_t(c.len)));
        }
    }
    // More runs than asked for: the count, and only the runs asked for.
    runs[1] = {-7, -7, -7, -7, -7};
    EXPECT_EQ(jx_gtk_textview_read_range(win, kNode, 0, 10, buf, 16, &runs[0].start, 1), 2);
    EXPECT_EQ(runs[0], (PackedRun{0, 3, 1, 0, 0}));
    EXPECT_EQ(runs[1].start, -7);
}

// ---- keys ------------------------------------------------------------------------------------

TEST_F(BridgeTextView, UndoKeysGoToTheHookAndClipboardKeysStayWithGtk) {
    struct Case {
        unsigned keyval;
        int shift;
        int handled;
        int redo;  // -1: no undo report
    } cases[] = {
        {'z', 0, 1, 0}, {'z', 1, 1, 1}, {'Z', 1, 1, 1}, {'y', 0, 1, 1},
        {'c', 1, 0, -1}, {'q', 0, 0, -1}, {'a', 0, 1, -1},
    };
    setAll("text", {});
    for (const Case& c : cases) {
        gReports.clear();
        EXPECT_EQ(jx_gtk_test_textview_key(win, kNode, c.keyval, c.shift), c.handled) << char(c.keyval);
        const bool undone = !gReports.empty() && gReports.back().kind == 2;
        EXPECT_EQ(undone, c.redo >= 0) << char(c.keyval);
        if (undone) {
            EXPECT_EQ(gReports.back().redo, c.redo);
        }
    }
    // Without a hook the undo key is still taken from GTK.
    jx_gtk_textview_set_hooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(jx_gtk_test_textview_key(win, kNode, 'z', 0), 1);
    EXPECT_EQ(text(), "text");
}

// ---- look -------------------------------------------------------------------------------------

TEST_F(BridgeTextView, LookRulesFollowTheColoursGiven) {
    struct Case {
        int bg, ink, caret, sel, size, mono;
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {0, 0x1102030, 0, 0, 0, 0, {" color: #102030;", " caret-color: #102030;"}, {"background", "font-size"}},
        {0, 0, 0, 0, 0, 0, {"textview.jx-tv-"}, {"caret-color", "background"}},
        {0x1FFEEDD, 0x1000000, 0x1ABCDEF, 0x1C0C0C0, 17, 1,
         {" background-color: #ffeedd;", " color: #000000;", " caret-color: #abcdef;", " font-size: 17px;",
          " font-family: monospace;", "text selection { background-color: #c0c0c0; }"},
         {}},
    };
    for (const Case& c : cases) {
        jx_gtk_textview_set_look(win, kNode, c.bg, c.ink, c.caret, c.sel, c.size, c.mono);
        char css[2048];
        jx_gtk_test_textview_css(css, sizeof css);
        const std::string s = css;
        for (const std::string& h : c.has) EXPECT_NE(s.find(h), std::string::npos) << h << " in " << s;
        for (const std::string& h : c.hasNot) EXPECT_EQ(s.find(h), std::string::npos) << h << " in " << s;
    }
}

// ---- text that is not UTF-8 ---------------------------------------------------------------------
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Text reaches GTK repaired as the toolkit draws it: one U+FFFD per bad
// sequence (and per zero byte inside a counted text), and each byte of the
// original maps to where it lands.
TEST(BridgeUtf8, RepairsEachBadSequenceOnceAsTheToolkitDrawsIt) {
    const struct {
        std::string in, out;
        std::vector<int> map;  // empty: not checked
    } cases[] = {
        {"", "", {0}},
        {"plain", "plain", {}},
        {"caf\xC3\xA9", "caf\xC3\xA9", {0, 1, 2, 3, 4, 5}},
        {"\xC3\xA9\xFF", "\xC3\xA9" + R, {0, 1, 2, 5}},
        {"Caf\xE9 menu", "Caf" + R + " menu", {0, 1, 2, 3, 6, 7, 8, 9, 10, 11}},
        {"b\xFF\xFE" "d", "b" + R + R + "d", {0, 1, 4, 7, 8}},
        {"cut\xC3", "cut" + R, {}},
        {"\xE6\x97x", R + "x", {0, 0, 3, 4}},
        {"\xC0\xAF", R + R, {}},        // overlong '/'
        {"\xED\xA0\x80", R, {}},      // a surrogate
        {"\xF4\x90\x80\x80", R, {}},  // past U+10FFFF
        {"\x80lead", R + "lead", {}},
        {std::string("a\0b", 3), "a" + R + "b", {0, 1, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char* owned = nullptr;
        int len = -1;
        std::vector<int> map(c.in.size() + 1, -1);
        const char* got = jx_gtk_utf8(c.in.data(), int(c.in.size()), &owned, &len, map.data());
        EXPECT_EQ(std::string(got, size_t(len)), c.out);
        EXPECT_EQ(got == c.in.data(), c.in == c.out) << "valid text is handed on as it is";
        EXPECT_EQ(owned != nullptr, c.in != c.out);
        if (!c.map.empty()) EXPECT_EQ(map, c.map);
        // The same repair the toolkit's text view holds the text in, zero bytes too.
        std::vector<int32_t> held(c.in.size() + 1, -1);
        Ref<String> repaired = String::withBytes(c.in.data(), uint32_t(c.in.size()))->sanitizedUtf8(true, held.data());
        EXPECT_EQ(std::string(repaired->cString(), repaired->byteLength()), c.out);
        EXPECT_EQ(std::vector<int>(held.begin(), held.end()), map);
        // The same repair the toolkit draws with, for text it can draw.
        if (c.in.find('\0') == std::string::npos) {
            Ref<ByteBuffer> drawn;
            EXPECT_EQ(std::string(JXStr::drawable(c.in.c_str(), &drawn)), c.out);
            char* owned2 = nullptr;
            EXPECT_EQ(std::string(jx_gtk_utf8(c.in.c_str(), -1, &owned2, nullptr, nullptr)), c.out);
            free(owned2);
        }
        free(owned);
    }
    char* none = nullptr;
    EXPECT_EQ(jx_gtk_utf8(nullptr, -1, &none, nullptr, nullptr), nullptr);
}

// A Latin-1 text fills the view (GTK refused it whole before), its runs
// still over the characters they styled, and a replacement is repaired too.
TEST_F(BridgeTextView, TextThatIsNotUtf8ArrivesRepairedWithItsRunsInPlace) {
    setAll("Caf\xE9 menu", {{0, 5, 0, 0, 0}, {5, 4, 1, 0, 0}});
    std::vector<PackedRun> runs;
    EXPECT_EQ(text(&runs), "Caf" + R + " menu");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 7, 0, 0, 0}, {7, 4, 1, 0, 0}}));
    const std::string piece = "\xE0 la";
    const PackedRun italic{0, 4, 2, 0, 0};
    jx_gtk_textview_replace(win, kNode, 0, 7, piece.data(), int(piece.size()), &italic.start, 1, 0);
    EXPECT_EQ(text(&runs), R + " la" "menu");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 6, 2, 0, 0}, {6, 4, 1, 0, 0}}));
    EXPECT_TRUE(gReports.empty());
}

// Every native control, the window's title and a field show the repaired text.
TEST_F(BridgeTextView, ControlsAndTitlesShowTextThatIsNotUtf8Repaired) {
    const char* latin1 = "Caf\xE9";
    const std::string want = "Caf" + R;
    jx_gtk_make_label(win, 1, 0, 0, 80, 20, latin1);
    jx_gtk_make_button(win, 2, 0, 20, 80, 20, latin1);
    jx_gtk_make_check(win, 3, 0, 40, 80, 20, latin1, 0);
    jx_gtk_make_radio(win, 4, 0, 60, 80, 20, latin1, 0, -1);
    char field[64] = "Caf\xE9";
    jx_gtk_make_field(win, 5, 0, 80, 80, 24, field, sizeof field, 0);
    jx_gtk_make_popup(win, 6, 0, 110, 80, 24);
    jx_gtk_popup_add_item(win, 6, latin1);
    jx_gtk_popup_set_item(win, 6, 1, "na\xEFve");
    jx_gtk_make_segmented(win, 8, 0, 140, 80, 24, 1);
    jx_gtk_seg_set_label(win, 8, 0, latin1);
    jx_gtk_window_set_title(win, latin1);
    char got[64];
    for (int node : {1, 2, 3, 4}) {
        SCOPED_TRACE(node);
        ASSERT_TRUE(jx_gtk_test_control_text(win, node, got, sizeof got));
        EXPECT_EQ(std::string(got), want);
    }
    ASSERT_TRUE(jx_gtk_test_entry_text(win, 5, got, sizeof got));
    EXPECT_EQ(std::string(got), want);
    ASSERT_TRUE(jx_gtk_test_item_text(win, 6, 0, got, sizeof got));
    EXPECT_EQ(std::string(got), want);
    ASSERT_TRUE(jx_gtk_test_item_text(win, 6, 1, got, sizeof got));
    EXPECT_EQ(std::string(got), "na" + R + "ve");
    ASSERT_TRUE(jx_gtk_test_item_text(win, 8, 0, got, sizeof got));
    EXPECT_EQ(std::string(got), want);
    ASSERT_TRUE(jx_gtk_test_title(win, got, sizeof got));
    EXPECT_EQ(std::string(got), want);
    // The same text set again changes nothing; a label's new text is repaired too.
    jx_gtk_update_field(win, 5);
    jx_gtk_set_text(win, 1, "\xFF!");
    ASSERT_TRUE(jx_gtk_test_control_text(win, 1, got, sizeof got));
    EXPECT_EQ(std::string(got), R + "!");
}

// ---- closing ----------------------------------------------------------------------------------

TEST_F(BridgeTextView, ClosingTheWindowForgetsItsTextViews) {
    setAll(kText, {{0, 3, 1, 0, 0}});
    jx_gtk_textview_set_look(win, kNode, 0x1FFFFFF, 0, 0, 0, 0, 0);
    jx_gtk_textview_set_typing(win, kNode, 1, 0, 0);
    jx_gtk_window_close(win);
    EXPECT_FALSE(jx_gtk_has_textview(win, kNode));
    // Every operation on the closed pair is a no-op with zero answers.
    setAll("after", {});
    jx_gtk_textview_replace(win, kNode, 0, 1, "x", 1, nullptr, 0, 0);
    jx_gtk_textview_set_selection(win, kNode, 1, 1);
    jx_gtk_textview_set_typing(win, kNode, 1, 0, 0);
    jx_gtk_textview_focus(win, kNode);
    jx_gtk_textview_set_look(win, kNode, 0x1000000, 0, 0, 0, 0, 0);
    jx_gtk_test_textview_type(win, kNode, "x");
    EXPECT_EQ(jx_gtk_test_textview_key(win, kNode, 'z', 0), 0);
    int nbytes = -1, nruns = -1;
    jx_gtk_textview_size(win, kNode, &nbytes, &nruns);
    EXPECT_EQ(nbytes, 0);
    EXPECT_EQ(nruns, 0);
    char buf[8] = "XXXXXXX";
    EXPECT_EQ(jx_gtk_textview_read(win, kNode, buf, 8, nullptr, 0), 0);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    char css[256];
    jx_gtk_test_textview_css(css, sizeof css);
    EXPECT_STREQ(css, "") << "the closed window's style rules stay loaded";
    EXPECT_TRUE(gReports.empty());

    // A new window that gets the same handle starts with a fresh view.
    const int again = jx_gtk_window_create(0, 0, 200, 200);
    ASSERT_GT(again, 0);
    jx_gtk_window_open(again, 0, 0, 200, 200);
    jx_gtk_make_textview(again, kNode, 0, 0, 100, 100);
    win = again;
    jx_gtk_test_textview_type(win, kNode, "n");
    std::vector<PackedRun> runs;
    EXPECT_EQ(text(&runs), "n");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 1, 0, 0, 0}})) << "the old typing style survived";
}

TEST_F(BridgeTextView, PairsOutOfRangeAreIgnored) {
    for (int w : {-1, 0, 64, 1000})
        for (int n : {-1, 4096}) {
            jx_gtk_make_textview(w, n, 0, 0, 10, 10);
            EXPECT_FALSE(jx_gtk_has_textview(w, n));
            int b = -1, r = -1;
            jx_gtk_textview_size(w, n, &b, &r);
            EXPECT_EQ(b + r, 0);
        }
    // A second maker call for a pair makes nothing new.
    setAll("keep", {});
    jx_gtk_make_textview(win, kNode, 0, 0, 10, 10);
    EXPECT_EQ(text(), "keep");
}

// ---- waiting for a size -----------------------------------------------------------------------
// A view in a tab that is not shown has no size, so its scroll to the caret
// waits for one. The idle window runs no frames meanwhile, however often the
// program moves the caret (as an application's hidden preview does on every
// key); once shown, the view scrolls to its caret.
TEST_F(BridgeTextView, AViewWithoutASizeWaitsForOneWithoutRunningFrames) {
    constexpr int kHidden = 8;
    jx_gtk_set_control_hidden(win, kNode, 1);  // nothing else in the window draws
    // Made, given its text and caret, then hidden, as the toolkit does.
    jx_gtk_make_textview(win, kHidden, 10, 10, 300, 100);
    std::string lines;
    for (int k = 0; k < 40; ++k) lines += "line " + std::to_string(k) + "\n";
    lines += "last";
    jx_gtk_textview_set_all(win, kHidden, lines.data(), int(lines.size()), nullptr, 0);
    jx_gtk_textview_set_selection(win, kHidden, int(lines.size()), 0);
    jx_gtk_set_control_hidden(win, kHidden, 1);
    for (int k = 1; k < 3; ++k) jx_gtk_textview_set_selection(win, kHidden, int(lines.size()) - k, 0);
    ASSERT_EQ(jx_gtk_test_textview_sized(win, kHidden), 0);
    // Idle: the main loop runs a while, handling whatever comes, and the
    // window's frame clock runs no frame meanwhile (retried until the window
    // has settled; a waiting tick would run one a refresh, for ever).
    const auto quietTurn = [&] {
        const long long before = jx_gtk_test_textview_frames(win, kHidden);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) jx_gtk_wait_event_ms(50);
        return before >= 0 && jx_gtk_test_textview_frames(win, kHidden) == before;
    };
    EXPECT_TRUE(pumpUntil(quietTurn, 20)) << "frames keep running for a view without a size";
    // Shown, it gets its size, and the scroll to its caret runs from the
    // next frame.
    const int ticks = jx_gtk_test_textview_caret_ticks();
    jx_gtk_set_control_hidden(win, kHidden, 0);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_caret_ticks() > ticks; }));
    EXPECT_EQ(jx_gtk_test_textview_sized(win, kHidden), 1);
}

// ---- real input -------------------------------------------------------------------------------
class BridgeTextViewInput : public BridgeTextView {};

TEST_F(BridgeTextViewInput, RealKeysTypeReportAndMoveTheCaret) {
    setAll("ab", {{0, 2, 1, 0, 0}});
    ASSERT_TRUE(jxgui::focusWindow(win));
    jx_gtk_textview_focus(win, kNode);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, kNode) == 1; }));
    jx_gtk_textview_set_selection(win, kNode, 2, 0);
    ASSERT_TRUE(jxgui::typeText("x"));
    ASSERT_TRUE(pumpUntil([&] { return countOf(0) > 0; }));
    std::vector<PackedRun> runs;
    EXPECT_EQ(text(&runs), "abx");
    EXPECT_EQ(runs, (std::vector<PackedRun>{{0, 3, 1, 0, 0}}));
    EXPECT_EQ(countOf(1), 0);
    // The first caret move after typing is the user's own: it is reported.
    ASSERT_TRUE(jxgui::pressKey("Left"));
    ASSERT_TRUE(pumpUntil([&] { return countOf(1) > 0; }));
    EXPECT_EQ(selection(), std::make_pair(2, 0));
    // The undo keys reach the hook, and GTK's own undo does nothing.
    ASSERT_TRUE(jxgui::pressKey("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return countOf(2) > 0; }));
    EXPECT_EQ(gReports.back().redo, 0);
    ASSERT_TRUE(jxgui::pressKey("ctrl+shift+z"));
    ASSERT_TRUE(pumpUntil([&] { return countOf(2) > 1; }));
    EXPECT_EQ(gReports.back().redo, 1);
    EXPECT_EQ(text(), "abx");
}

// A focused view blinks its caret on and off (one repaint per change, not
// GTK's fade of a frame at every turn of the clock), shows it steady at once
// when the caret moves, and stops blinking when the focus goes.
TEST_F(BridgeTextViewInput, TheCaretBlinksOnAndOffAndShowsAtOnceWhenItMoves) {
    setAll("blink", {});
    ASSERT_TRUE(jxgui::focusWindow(win));
    jx_gtk_textview_focus(win, kNode);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, kNode) == 1; }));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("blink " + std::to_string(k));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_caret_shown(win, kNode) == 0; }));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_caret_shown(win, kNode) == 1; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_caret_shown(win, kNode) == 0; }));
    jx_gtk_textview_set_selection(win, kNode, 2, 0);
    EXPECT_EQ(jx_gtk_test_textview_caret_shown(win, kNode), 1) << "a moved caret shows at once";
    // Focus elsewhere: the caret is left shown (GTK hides it unfocused) and
    // the blink stops.
    char field[8] = "";
    jx_gtk_make_field(win, 5, 10, 212, 100, 24, field, sizeof field, 0);
    ASSERT_TRUE(jxgui::clickAt(win, 5, 10, 10));
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, kNode) == 0; }));
    EXPECT_FALSE(pumpUntil([&] { return jx_gtk_test_textview_caret_shown(win, kNode) == 0; }, 200));
}

// Double clicks on one word, each right after the last (a test's rounds on a
// fast machine): each selects the word. Sent as they come, the second would
// be the third and fourth presses of one multi-click: the line, then a caret.
TEST_F(BridgeTextViewInput, EachOfDoubleClicksInQuickSuccessionSelectsTheWord) {
    setAll("alpha and the rest of the line", {});
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("double click " + std::to_string(k));
        jx_gtk_textview_set_selection(win, kNode, 20, 0);
        ASSERT_TRUE(jxgui::doubleClickAt(win, kNode, 14, 12));
        ASSERT_TRUE(pumpUntil([&] { return selection() == std::make_pair(0, 5); }))
            << "selected: " << selection().first << "+" << selection().second;
    }
}

// ---- another program reading a large selection ------------------------------------------------
// Another program reading a selection whole, as X clients do (in INCR
// chunks when it is large): a process with a display connection of its own.
// Half way through it stops and tells the parent, and goes on once the
// parent says so; it compares what arrived with what was expected and exits
// 0 when it is the same byte for byte.
// It is this test program started afresh (kReaderEnv says what to read): a
// child forked from the test's threaded process may do only what is safe in
// a signal handler until it executes a program, and Xlib allocates; a child
// forked while another thread held the allocator's lock hung in
// XOpenDisplay, and held the case's output open until CTest's limit.
constexpr const char* kReaderEnv = "JX_TEST_SELECTION_READER";

class SelectionReader {
public:
    static constexpr int kSeconds = 20;  // the reader's own limit on each wait
    ~SelectionReader() {
        stop();
        for (int fd : {up_[0], down_[1]})
            if (fd >= 0) close(fd);
        if (!path_.empty()) unlink(path_.c_str());
    }
    bool start(const char* selection, const std::string& expected) {
        char path[] = "/tmp/jx-selection-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return false;
        path_ = path;
        const bool written = ::write(fd, expected.data(), expected.size()) == ssize_t(expected.size());
        close(fd);
        int up[2], down[2];
        if (!written || pipe(up) != 0 || pipe(down) != 0) return false;
        // Everything the child needs is made before the fork.
        std::string what = std::string(kReaderEnv) + "=" + selection + " " + std::to_string(up[1]) + " " +
                           std::to_string(down[0]) + " " + path_;
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back(what.data());
        env.push_back(nullptr);
        char name[] = "selection-reader";
        char* argv[] = {name, nullptr};
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            execve("/proc/self/exe", argv, env.data());
            _exit(126);
        }
        close(up[1]);
        close(down[0]);
        up_[0] = up[0];
        down_[1] = down[1];
        fcntl(up_[0], F_SETFL, O_NONBLOCK);
        return true;
    }
    // True once the child stopped half way (each time asked after that).
    bool halfWay() {
        char c;
        if (!half_ && ::read(up_[0], &c, 1) == 1) half_ = true;
        return half_;
    }
    void goOn() { (void)!write(down_[1], "g", 1); }
    // The child's exit code once it ended, else -1.
    int ended() {
        int status = 0;
        const pid_t pid = pid_.load();
        if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return -1;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
    // Ends the child; safe from another thread that is about to end the
    // process (the reaping is then left to init).
    void kill() {
        const pid_t pid = pid_.load();
        if (pid > 0) ::kill(pid, SIGKILL);
    }

    // The reader's process: the exit codes are 0 whole and equal, 1 no
    // display, 2 refused, 3 a wait ran out, 4 different bytes (told on
    // stderr), 5 a bad start.
    static int run(const char* what) {
        char selection[32] = {}, path[256] = {};
        int up = -1, down = -1;
        if (std::sscanf(what, "%31s %d %d %255s", selection, &up, &down, path) != 4) return 5;
        std::string expected;
        if (FILE* f = std::fopen(path, "rb")) {
            char buf[65536];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) expected.append(buf, n);
            std::fclose(f);
            unlink(path);  // gone however the case ends
        } else {
            return 5;
        }
        return read(selection, expected, up, down);
    }

private:
    static int read(const char* selection, const std::string& expected, int up, int down) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 1;
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d, w, PropertyChangeMask);
        const Atom sel = XInternAtom(d, selection, False), utf8 = XInternAtom(d, "UTF8_STRING", False),
                   prop = XInternAtom(d, "JX_READ", False), incr = XInternAtom(d, "INCR", False);
        auto next = [&](XEvent* ev, auto match) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
            for (;;) {
                while (XPending(d)) {
                    XNextEvent(d, ev);
                    if (match(*ev)) return true;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    due - std::chrono::steady_clock::now()).count();
                if (left <= 0) return false;
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                poll(&p, 1, int(left));
            }
        };
        std::string got;
        auto take = [&](Atom* type) {
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, w, prop, 0, LONG_MAX / 4, True, AnyPropertyType, type, &format, &n, &after, &data);
            if (*type != incr && data) got.append(reinterpret_cast<char*>(data), n);
            if (data) XFree(data);
            XFlush(d);
            return n;
        };
        XConvertSelection(d, sel, utf8, prop, w, CurrentTime);
        XFlush(d);
        XEvent ev;
        if (!next(&ev, [](const XEvent& e) { return e.type == SelectionNotify; })) return 3;
        if (ev.xselection.property == None) return 2;
        Atom type = None;
        take(&type);  // deleting the INCR property asks for the first chunk
        if (type == incr) {
            bool stopped = false;
            for (;;) {
                if (!next(&ev, [&](const XEvent& e) {
                        return e.type == PropertyNotify && e.xproperty.atom == prop &&
                               e.xproperty.state == PropertyNewValue;
                    }))
                    return 3;
                if (take(&type) == 0) break;
                if (!stopped && got.size() >= expected.size() / 2) {
                    stopped = true;
                    char c;
                    pollfd p{down, POLLIN, 0};
                    if ((void)!write(up, "h", 1), poll(&p, 1, kSeconds * 1000) != 1 || ::read(down, &c, 1) != 1)
                        return 3;
                }
            }
        }
        if (got == expected) return 0;
        size_t at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
        std::fprintf(stderr, "read %zu bytes of %zu, the first difference at %zu\n", got.size(), expected.size(),
                     at);
        return 4;
    }
    std::atomic<pid_t> pid_{0};
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
    bool half_ = false;
    std::string path_;

    void stop() {
        const pid_t pid = pid_.load();
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid_ = 0;
        }
    }
};

// Started as the reader, this program reads and ends before any case runs.
[[maybe_unused]] const bool gReader = [] {
    if (const char* what = std::getenv(kReaderEnv)) _exit(SelectionReader::run(what));
    return false;
}();

// Ends the process when the program stops for good (its main thread waits
// on something only itself could bring), so that the case fails in seconds
// rather than at CTest's limit: told by the program's timer, which ticks
// every millisecond while the main loop runs, not ticking for kStillSeconds
// (a loaded machine still runs the loop several times a second; a slow
// transfer is the reader's and the pump's deadlines to judge). The reader is
// killed first, as it would otherwise hold the case's output open.
class StopWatch {
public:
    static constexpr int kStillSeconds = 15;
    StopWatch(const char* what, const std::atomic<int>& ticks, SelectionReader& reader)
        : thread_([this, what, &ticks, &reader] {
              std::unique_lock<std::mutex> lock(m_);
              int seen = ticks.load();
              auto still = std::chrono::steady_clock::now();
              while (!cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
                  const auto now = std::chrono::steady_clock::now();
                  if (ticks.load() != seen) {
                      seen = ticks.load();
                      still = now;
                  } else if (now - still > std::chrono::seconds(kStillSeconds)) {
                      reader.kill();
                      std::fprintf(stderr, "FAILED: the program stopped while %s\n", what);
                      std::fflush(stderr);
                      _exit(1);
                  }
              }
          }) {}
    ~StopWatch() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

int countTick(void* ticks) {
    ++*static_cast<std::atomic<int>*>(ticks);
    return 1;
}

// Lines of ASCII and two-byte characters, `bytes` long or a little more.
std::string largeText(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i) s += "line " + std::to_string(i) + " caf\xC3\xA9 and the rest of it\n";
    return s;
}

// Another program reads a large selection of the view, the primary selection
// or the clipboard after Ctrl+C: it gets it whole, byte for byte, and the
// program keeps running meanwhile (a timer of its own fires while the reader
// waits half way). Served by writing on the main thread, the transfer
// stopped the program for good after its first chunk.
TEST_F(BridgeTextViewInput, ALargeSelectionIsServedWholeWhileTheProgramRuns) {
    struct Row {
        const char* what;
        size_t bytes;
        bool clipboard;  // copied with Ctrl+C; else the primary selection
    };
    const Row rows[] = {
        {"primary, 1 MB", 1 << 20, false},
        {"primary, 4 MB", 4 << 20, false},
        {"clipboard, 1 MB", 1 << 20, true},
        {"clipboard, 4 MB", 4 << 20, true},
    };
    ASSERT_TRUE(jxgui::focusWindow(win));
    jx_gtk_textview_focus(win, kNode);
    ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, kNode) == 1; }));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string text = largeText(row.bytes);
        setAll(text, {});
        jx_gtk_textview_set_selection(win, kNode, 0, int(text.size()));
        if (row.clipboard) {
            ASSERT_TRUE(jxgui::pressKey("ctrl+c"));
            std::vector<char> copied(text.size() + 1);
            ASSERT_TRUE(pumpUntil([&] {
                return jx_gtk_test_clipboard_text(copied.data(), int(copied.size())) == 1 && copied.data() == text;
            })) << "the copy never reached the clipboard";
        } else {
            ASSERT_EQ(jx_gtk_test_textview_owns_primary(win, kNode), 1);
        }
        std::atomic<int> ticks{0};
        SelectionReader reader;
        StopWatch watch(row.clipboard ? "serving the clipboard" : "serving the primary selection", ticks, reader);
        ASSERT_TRUE(reader.start(row.clipboard ? "CLIPBOARD" : "PRIMARY", text));
        const unsigned timer = jx_gtk_test_every(1, countTick, &ticks);
        int atHalf = -1, code = -1;
        bool told = false;
        // Bounded by time alone: the 1 ms timer ends each turn of the pump at
        // once, so a count of turns would run out within seconds on a slow
        // machine, and the reader ends within its own limit on each wait.
        const bool ended = pumpUntil(
            [&] {
                if (atHalf < 0 && reader.halfWay()) atHalf = ticks;
                if (atHalf >= 0 && !told && ticks >= atHalf + 3) told = (reader.goOn(), true);
                return (code = reader.ended()) >= 0;
            },
            std::numeric_limits<int>::max());
        jx_gtk_test_every_stop(timer);
        ASSERT_TRUE(ended) << "the reader never finished";
        EXPECT_EQ(code, 0) << "1 no display, 2 refused, 3 a wait ran out, 4 different bytes";
        EXPECT_GE(atHalf, 0) << "the transfer never came half way";
    }
}

// Another X client of the same display (as a second application is): asks
// for the primary selection's text, or takes the primary selection itself.
class OtherXClient {
public:
    OtherXClient() {
        d = XOpenDisplay(nullptr);
        if (d) w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    }
    ~OtherXClient() {
        if (d) XCloseDisplay(d);
    }
    bool ok() const { return d != nullptr; }
    // The primary selection's text as UTF-8, asked of its owner over X.
    bool readPrimary(std::string* out) {
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False), prop = XInternAtom(d, "JX_PRIMARY", False);
        XConvertSelection(d, XA_PRIMARY, utf8, prop, w, CurrentTime);
        XFlush(d);
        XEvent ev;
        if (!pumpUntil([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &ev) == True; })) return false;
        if (ev.xselection.property == None) return false;
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after, &data);
        out->assign(data ? reinterpret_cast<char*>(data) : "", n);
        if (data) XFree(data);
        return true;
    }
    void claimPrimary() {
        XSetSelectionOwner(d, XA_PRIMARY, w, CurrentTime);
        XFlush(d);
    }

private:
    Display* d = nullptr;
    Window w = 0;
};

// Text the user selects in the view is the X primary selection: a middle
// click pastes it into a field, another application reads it over X, and the
// view keeps its selection through all of it, and when another application
// takes the primary selection away. Many rounds: the drop of a claim races
// the view's own next claim.
TEST_F(BridgeTextViewInput, SelectedTextIsThePrimarySelectionAndStaysSelectedWhenItIsTaken) {
    OtherXClient other;
    ASSERT_TRUE(other.ok());
    char field[64] = "";
    constexpr int kField = 5;
    jx_gtk_make_field(win, kField, 10, 212, 300, 24, field, sizeof field, 0);
    ASSERT_TRUE(jxgui::focusWindow(win));
    const char* words[] = {"alpha", "Bravo", "charlie"};
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE("round " + std::to_string(k));
        const std::string word = words[k % 3];
        setAll(word + " and the rest of the line", {});
        field[0] = 0;
        jx_gtk_update_field(win, kField);
        // A double click on the first word selects it.
        ASSERT_TRUE(jxgui::doubleClickAt(win, kNode, 14, 12));
        ASSERT_TRUE(pumpUntil([&] { return selection() == std::make_pair(0, int(word.size())); }))
            << "selected: " << selection().first << "+" << selection().second;
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_owns_primary(win, kNode) == 1; }));
        // The middle button pastes it into the field.
        ASSERT_TRUE(jxgui::clickAt(win, kField, 20, 12, 2));
        char got[64] = "";
        ASSERT_TRUE(pumpUntil([&] {
            return jx_gtk_test_entry_text(win, kField, got, sizeof got) && std::string(got) == word;
        })) << "the field holds \"" << got << "\"";
        EXPECT_EQ(selection(), std::make_pair(0, int(word.size())));
        // Another application reads it over X.
        std::string read;
        ASSERT_TRUE(other.readPrimary(&read));
        EXPECT_EQ(read, word);
        // It takes the primary selection: the view's claim is dropped, its
        // selection stays.
        other.claimPrimary();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_owns_primary(win, kNode) == 0; }));
        EXPECT_EQ(selection(), std::make_pair(0, int(word.size())));
        // A selection the program sets is claimed and survives a claim taken
        // right after it.
        jx_gtk_textview_set_selection(win, kNode, 1, 3);
        ASSERT_EQ(jx_gtk_test_textview_owns_primary(win, kNode), 1);
        other.claimPrimary();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_owns_primary(win, kNode) == 0; }));
        jx_gtk_pump();
        EXPECT_EQ(selection(), std::make_pair(1, 3));
    }
}

}  // namespace
