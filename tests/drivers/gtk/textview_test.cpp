// JXTextView shown by a native GtkTextView through the GTK driver, in a
// running application's window under Xvfb: styled text round-trips between
// the model and the native view, real typing (xdotool) reaches the model,
// the undo keys undo through the toolkit, the toolkit's pushes never come
// back as user changes, and a closed window leaves the driver clean. One
// process per test case.
//
// Sections: fixture · round trips · pushes · real input · closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "support/CaretInViewCases.h"
#include "support/GtkInput.h"
#include "support/GtkWindowTest.h"
#include "support/ProgramTextCases.h"
#include "support/RandomByteEdits.h"
#include "support/TranscriptEdits.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
Ref<String> S(const char* s) { return String::withCString(s); }
Ref<String> S(const std::string& s) { return String::withCString(s.c_str()); }

struct Listener : JXTextViewDelegate {
    int changes = 0, selections = 0;
    // Changes after which the window's canvas was due for a repaint.
    int repaints = 0;
    void textDidChange(JXTextView* tv) override {
        ++changes;
        if (tv->owner() && tv->owner()->isDirty()) ++repaints;
    }
    void selectionDidChange(JXTextView*) override { ++selections; }
};

// "a", a two-byte "é", "bc", a three-byte "€", "d": nine bytes, six characters.
const std::string kText = "a\xC3\xA9" "bc\xE2\x82\xAC" "d";

class GtkTextViewTest : public jxgui::GtkWindowTest<> {
protected:
    GtkTextViewTest() : GtkWindowTest("text", 360, 260) {}
    void SetUp() override {
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        tv = make<JXTextView>();
        root->addSubview(tv, JXRect{20, 20, 300, 200});
        listener = make<Listener>();
        tv->delegate = listener.get();
        pass();
        ASSERT_TRUE(tv->isNative());
        ASSERT_EQ(tv->nativeWin, win);
        ASSERT_TRUE(jx_gtk_has_textview(win, tv->index()));
    }
    void TearDown() override {
        tv = nullptr;
        listener = nullptr;
        GtkWindowTest::TearDown();
    }
    // Bold "aé" and italic "bc€d", as a program sets it.
    Ref<AttributedString> styled() {
        Ref<AttributedString> as = AttributedString::withString(S(kText));
        JXTextStyle::setBold(as, true, 0, 3);
        JXTextStyle::setItalic(as, true, 3, 6);
        return as;
    }
    // The native view's text and packed runs, read through the driver.
    std::string nativeText(std::vector<int32_t>* runs = nullptr) {
        int32_t nbytes = 0, nruns = 0;
        gDriver->textViewSize(win, tv->index(), &nbytes, &nruns);
        std::string buf(size_t(nbytes) + 1, 'X');
        std::vector<int32_t> r(size_t(nruns) * 5 + 5);
        const int32_t n = gDriver->textViewRead(win, tv->index(), buf.data(), nbytes + 1, r.data(), nruns);
        r.resize(size_t(n) * 5);
        if (runs) *runs = r;
        return std::string(buf.c_str());
    }
    std::string modelText() { return tv->text()->cString(); }
    Ref<JXTextView> tv;
    Ref<Listener> listener;
};

// ---- round trips ------------------------------------------------------------------------------

TEST_F(GtkTextViewTest, StyledMultiByteTextRoundTripsThroughTheNativeView) {
    tv->setAttributedText(styled());
    std::vector<int32_t> runs;
    EXPECT_EQ(nativeText(&runs), kText);
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 3, JX_TV_BOLD, 0, 0, 3, 6, JX_TV_ITALIC, 0, 0}));

    // Pulled back, the model holds the same text and styles.
    tv->model = AttributedString::withString(S("stale"));
    tv->pull();
    EXPECT_EQ(modelText(), kText);
    ASSERT_EQ(tv->model->runCount(), 2u);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 0)->bold);
    EXPECT_FALSE(JXTextStyle::at(tv->model, 0)->italic);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 5)->italic);
    EXPECT_EQ(tv->model->runRange(1)->location, 3);

    // The selection crosses in bytes both ways, around multi-byte characters.
    Range euro(5, 3);
    tv->setSelectedRange(&euro);
    int32_t s = -1, l = -1;
    jx_gtk_textview_selection(win, tv->index(), &s, &l);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(l, 3);
    jx_gtk_textview_set_selection(win, tv->index(), 1, 7);
    Ref<Range> r = tv->selectedRange();
    EXPECT_EQ(r->location, 1);
    EXPECT_EQ(r->length, 7);
}

TEST_F(GtkTextViewTest, StylingASelectionRestylesOnlyThatRangeNatively) {
    tv->setText(S(kText));
    Range mid(1, 4);  // "éb" + "c"
    tv->setSelectedRange(&mid);
    tv->toggleUnderline();
    tv->setColor(0x2040A0);
    std::vector<int32_t> runs;
    EXPECT_EQ(nativeText(&runs), kText);
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 1, 0, 0, 0, 1, 4, JX_TV_UNDERLINE, 0x12040A0, 0, 5, 4, 0, 0, 0}));
    EXPECT_EQ(modelText(), kText);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 2)->underline);
    EXPECT_EQ(JXTextStyle::at(tv->model, 2)->color, 0x2040A0);
    EXPECT_FALSE(JXTextStyle::at(tv->model, 6)->underline);
}

// A code span (monospace, a pen and no colour) shows in the native view as
// the self-drawn view draws it: in the monospace face (its narrow letters
// take a full cell each) and in the pen's grey, beside plain black text.
TEST_F(GtkTextViewTest, ACodeSpanShowsInMonospaceAndInItsPensColour) {
    Ref<AttributedString> as = AttributedString::withString(S("iiiiiiii iiiiiiii"));
    JXTextStyle::setMonospace(as, true, 0, 8);
    JXTextStyle::setPen(as, JXMD_CODE_PEN, 0, 8);
    tv->setAttributedText(as);
    jx_gtk_pump();
    Ref<JXImage> img = window->snapshot(nullptr);
    ASSERT_TRUE(img);
    // Columns of the view's first line by their darkest pixel: grey ink
    // (the pen's 128, a little lighter at a letter's edge) or black ink (the
    // edges of black letters are lighter still, their stems are not).
    int greyFrom = -1, greyTo = -1, blackFrom = -1, blackTo = -1;
    for (int x = 20; x < 320; ++x) {
        int darkest = 255;
        for (int y = 22; y < 42; ++y) {
            const uint32_t p = img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (std::abs(r - g) < 12 && std::abs(g - b) < 12) darkest = std::min(darkest, r);
        }
        if (darkest > 110 && darkest < 150) {
            if (greyFrom < 0) greyFrom = x;
            greyTo = x;
        } else if (darkest < 60) {
            if (blackFrom < 0) blackFrom = x;
            blackTo = x;
        }
    }
    ASSERT_GE(greyFrom, 0) << "no grey text: the pen's colour is not shown";
    ASSERT_GE(blackFrom, 0);
    EXPECT_LT(greyTo, blackFrom) << "the grey text is the code span, first on the line";
    // Eight monospace "i" span far wider than eight proportional ones.
    EXPECT_GT(2 * (greyTo - greyFrom), 3 * (blackTo - blackFrom)) << "grey " << greyFrom << "-" << greyTo << ", black "
                                                             << blackFrom << "-" << blackTo;
}

// ---- pushes -------------------------------------------------------------------------------------

TEST_F(GtkTextViewTest, ProgramPushesNeverComeBackAsUserChanges) {
    tv->setAttributedText(styled());
    tv->insertText(S("XY"));
    tv->removeRange(0, 2);
    EXPECT_EQ(nativeText(), modelText()) << "a removal left the native text as it was";
    tv->undo();
    tv->setInk(0x101010);
    tv->setMonospace(true);
    const int selectionsBefore = listener->selections;
    Range sel(3, 2);
    tv->setSelectedRange(&sel);  // tells the delegate once, itself
    tv->toggleBold();
    jx_gtk_pump();
    pass();
    jx_gtk_pump();
    // A push reported as the user's typing would have started a typing run,
    // and one reported as the user's selection would have told the delegate.
    EXPECT_FALSE(tv->typingRun) << "a push came back as the user's typing";
    EXPECT_EQ(listener->selections, selectionsBefore + 1);
    EXPECT_EQ(nativeText(), modelText());
}

// The program's texts (bytes that are not UTF-8 and zero bytes too) and its
// positions after them: the GtkTextView shows what the model holds, and text
// put at the caret the program placed lands there.
TEST_F(GtkTextViewTest, TextAndPositionsTheProgramGivesHoldInTheNativeView) {
    jxtest::runProgramTextCases(tv.get(), [&] { return nativeText(); },
                                [&] {
                                    std::vector<int32_t> runs;
                                    nativeText(&runs);
                                    return runs;
                                });
}

// ---- the caret in view ------------------------------------------------------------------------
// GTK lays a large text out bit by bit after a change: the view shows the
// caret's line while it does, not only once it is done, after each case of
// the shared table, in several runs. Each row of the table is a test case of
// its own: laying out these texts is long under the sanitizers on a busy
// machine, and the rows together would come near one case's time limit.
class GtkTextViewCaret : public GtkTextViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(GtkTextViewCaret, ScrollToCaretShowsTheCaretHoweverLargeTheText) {
    const int32_t node = tv->index();
    auto turn = [&](int ms) {
        pass();
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do jx_gtk_wait_event_ms(1);
        while (std::chrono::steady_clock::now() < due);
    };
    // Settled: what the view shows (its top and bottom lines and the caret's
    // line) stayed the same through 30 turns of the loop, with two frames of
    // its window painted since the case's last change. GTK may still be
    // laying the text out: a view that follows the caret shows it meanwhile.
    auto settle = [&] {
        int same = 0, f = -2, l = -2, c = -2;
        pass();
        const long long frames = jx_gtk_test_textview_frames(win, node);
        return pumpUntil([&] {
            int nf = -1, nl = -1, nc = -1;
            jx_gtk_test_textview_lines_shown(win, node, &nf, &nl, &nc);
            same = nf == f && nl == l && nc == c ? same + 1 : 0;
            f = nf;
            l = nl;
            c = nc;
            return same >= 30 && jx_gtk_test_textview_frames(win, node) >= frames + 2;
        });
    };
    jxtest::runCaretInViewCases(tv.get(), turn, settle, [&](int32_t* first, int32_t* last, int32_t* caret) {
        int f = -1, l = -1, c = -1;
        const bool ok = jx_gtk_test_textview_lines_shown(win, node, &f, &l, &c) == 1;
        *first = f;
        *last = l;
        *caret = c;
        return ok;
    }, 3, 1, GetParam());
}

static std::string caretRowName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SetText", "Appends", "FollowedLog"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Rows, GtkTextViewCaret, ::testing::Values(0, 1, 2), caretRowName);

// ---- real input ---------------------------------------------------------------------------------
class GtkTextViewInput : public GtkTextViewTest {
protected:
    // Gives the native view the keyboard with the caret at byte `at`.
    void focusAt(int32_t at) {
        ASSERT_TRUE(jxgui::focusWindow(win));
        tv->focus();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, tv->index()) == 1; }));
        Range r(at, 0);
        tv->setSelectedRange(&r);
    }
};

TEST_F(GtkTextViewInput, RealTypedKeyReachesTheModelStyled) {
    tv->setAttributedText(styled());
    focusAt(3);  // right after the bold "aé"
    const int before = listener->changes;
    ASSERT_TRUE(jxgui::typeText("k"));
    ASSERT_TRUE(pumpUntil([&] { return listener->changes > before; }));
    EXPECT_EQ(modelText(), "a\xC3\xA9k" "bc\xE2\x82\xAC" "d");
    EXPECT_TRUE(JXTextStyle::at(tv->model, 3)->bold) << "typed after bold text";
    EXPECT_TRUE(tv->typingRun);
    EXPECT_EQ(tv->selectedRange()->location, 4);
    EXPECT_EQ(nativeText(), modelText());
}

TEST_F(GtkTextViewInput, CtrlZAfterTypingUndoesThroughTheToolkit) {
    tv->setAttributedText(styled());
    focusAt(int32_t(kText.size()));
    ASSERT_TRUE(jxgui::typeText("xy"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == kText + "xy"; }));
    EXPECT_TRUE(tv->canUndo());
    ASSERT_TRUE(jxgui::pressKey("ctrl+z"));
    // One typing run, one step: the loaded text comes back, styles and all.
    ASSERT_TRUE(pumpUntil([&] { return modelText() == kText; }));
    std::vector<int32_t> runs;
    EXPECT_EQ(nativeText(&runs), kText);
    EXPECT_EQ(runs, (std::vector<int32_t>{0, 3, JX_TV_BOLD, 0, 0, 3, 6, JX_TV_ITALIC, 0, 0}));
    EXPECT_EQ(tv->selectedRange()->location, int32_t(kText.size()));
    ASSERT_TRUE(tv->canRedo());
    ASSERT_TRUE(jxgui::pressKey("ctrl+y"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == kText + "xy"; }));
    EXPECT_EQ(nativeText(), kText + "xy");
    ASSERT_TRUE(jxgui::pressKey("ctrl+shift+z"));  // nothing more to redo
    ASSERT_TRUE(jxgui::pressKey("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == kText; }));
}

TEST_F(GtkTextViewInput, TypingRightAfterSetTextCanBeUndoneToTheLoadedText) {
    focusAt(0);
    ASSERT_TRUE(jxgui::typeText("a"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == "a"; }));
    ASSERT_TRUE(tv->typingRun);
    tv->setText(S("loaded"));
    ASSERT_TRUE(jxgui::typeText("b"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == "bloaded"; }));
    ASSERT_TRUE(jxgui::pressKey("ctrl+z"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == "loaded"; }));
    EXPECT_EQ(nativeText(), "loaded");
}

// A paste and a cut are undo steps of their own; only typing is coalesced;
// Undo and Redo walk through every state. Real keys and the clipboard: each
// step is a key (or typed text) and the text it leaves.
TEST_F(GtkTextViewInput, PastesAndCutsAreUndoStepsOfTheirOwn) {
    struct Step {
        const char* type;  // typed text, or null for `key`
        const char* key;
        const char* after;
        int32_t selected = -1;  // bytes selected after it (-1: not checked)
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"typing then a paste",
         {{"xy", nullptr, "docxy"}, {nullptr, "ctrl+v", "docxyP1"}, {nullptr, "ctrl+z", "docxy"},
          {nullptr, "ctrl+z", "doc"}, {nullptr, "ctrl+y", "docxy"}, {nullptr, "ctrl+shift+z", "docxyP1"}}},
        {"a paste then a cut of everything",
         {{nullptr, "ctrl+v", "docP1"}, {nullptr, "ctrl+a", "docP1", 5}, {nullptr, "ctrl+x", ""},
          {nullptr, "ctrl+z", "docP1"}, {nullptr, "ctrl+z", "doc"}, {nullptr, "ctrl+y", "docP1"},
          {nullptr, "ctrl+y", ""}, {nullptr, "ctrl+z", "docP1"}}},
        {"a paste then typing",
         {{nullptr, "ctrl+v", "docP1"}, {"zw", nullptr, "docP1zw"}, {nullptr, "ctrl+z", "docP1"},
          {nullptr, "ctrl+z", "doc"}, {nullptr, "ctrl+y", "docP1"}, {nullptr, "ctrl+y", "docP1zw"}}},
        // The selection's removal and the insertion are one step.
        {"typing then a paste over a selection",
         {{"xy", nullptr, "docxy"}, {nullptr, "shift+Left shift+Left", "docxy", 2}, {nullptr, "ctrl+v", "docP1"},
          {nullptr, "ctrl+z", "docxy"}, {nullptr, "ctrl+z", "doc"}, {nullptr, "ctrl+y", "docxy"},
          {nullptr, "ctrl+y", "docP1"}}},
    };
    auto clipboardHoldsP1 = [] {
        char held[8];
        return jx_gtk_test_clipboard_text(held, sizeof held) && std::string(held) == "P1";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "P1" on the clipboard (a cut may have replaced it) by a real copy
        // from the view itself.
        if (!clipboardHoldsP1()) {
            tv->setText(S("P1"));
            focusAt(0);
            Range all(0, 2);
            tv->setSelectedRange(&all);
            ASSERT_TRUE(jxgui::pressKey("ctrl+c"));
            ASSERT_TRUE(pumpUntil(clipboardHoldsP1));
        }
        tv->setText(S("doc"));
        focusAt(3);
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.type ? st.type : st.key);
            ASSERT_TRUE(st.type ? jxgui::typeText(st.type) : jxgui::pressKey(st.key));
            auto done = [&] {
                return modelText() == st.after && (st.selected < 0 || tv->selectedRange()->length == st.selected);
            };
            ASSERT_TRUE(pumpUntil(done)) << modelText() << ", " << tv->selectedRange()->length << " selected";
            EXPECT_EQ(nativeText(), st.after);
        }
    }
}

// Every undo step takes back a change the user saw, and only that. Typing
// over a selection, made by select-all, Shift+Home or a double click, is one
// step (GTK removes a selection of several characters in an edit of its own
// before the insertion); a cut of nothing and a paste of nothing make no step
// and tell the delegate nothing. Real keys and clicks, then Undo and Redo
// through every state; each step and the text it leaves.
struct UndoStep {
    const char* type;  // typed text, or null for `key` (or a double click on character `click`)
    const char* key;
    const char* after;
    int32_t selected = -1;  // bytes selected after it (-1: not checked)
    int32_t click = -1;
    int32_t told = -1;      // changes the delegate heard since the step before (-1: not checked)
};
struct UndoCase {
    const char* name;
    std::vector<UndoStep> steps;
};

class GtkTextViewUndo : public GtkTextViewInput {
protected:
    void run(const UndoCase& c) {
        SCOPED_TRACE(c.name);
        tv->setText(S(""));
        focusAt(0);
        int told = listener->changes;
        for (const UndoStep& st : c.steps) {
            SCOPED_TRACE(st.type ? st.type : st.key ? st.key : "double click");
            bool sent = false;
            if (st.type) {
                sent = jxgui::typeText(st.type);
            } else if (st.key) {
                sent = jxgui::pressKey(st.key);
            } else {
                int x = 0, y = 0;
                sent = pumpUntil([&] { return jx_gtk_test_textview_char_point(win, tv->index(), st.click, &x, &y); }) &&
                       jxgui::doubleClickAt(win, tv->index(), x, y);
            }
            ASSERT_TRUE(sent);
            auto done = [&] {
                return modelText() == st.after && (st.selected < 0 || tv->selectedRange()->length == st.selected);
            };
            ASSERT_TRUE(pumpUntil(done)) << modelText() << ", " << tv->selectedRange()->length << " selected";
            EXPECT_EQ(nativeText(), st.after);
            if (st.told >= 0) EXPECT_EQ(listener->changes - told, st.told);
            told = listener->changes;
        }
    }
};

TEST_F(GtkTextViewUndo, TypingOverASelectionIsOneStepHoweverItWasSelected) {
    const UndoCase cases[] = {
        {"select all, type over it",
         {{"docab", nullptr, "docab"}, {nullptr, "ctrl+a", "docab", 5}, {"z", nullptr, "z", -1, -1, 1},
          {nullptr, "ctrl+z", "docab"}, {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "docab"},
          {nullptr, "ctrl+y", "z"}, {nullptr, "ctrl+z", "docab"}}},
        {"shift+home, type over it",
         {{"alpha beta", nullptr, "alpha beta"}, {nullptr, "shift+Home", "alpha beta", 10}, {"xy", nullptr, "xy", -1, -1, 2},
          {nullptr, "ctrl+z", "alpha beta"}, {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "alpha beta"},
          {nullptr, "ctrl+y", "xy"}}},
        {"a double click, type over the word",
         {{"alpha beta", nullptr, "alpha beta"}, {nullptr, nullptr, "alpha beta", 4, 7}, {"zw", nullptr, "alpha zw"},
          {nullptr, "ctrl+z", "alpha beta"}, {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "alpha beta"},
          {nullptr, "ctrl+y", "alpha zw"}}},
    };
    for (const UndoCase& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
}

// The clipboard of a fresh display holds nothing: the paste of nothing first.
TEST_F(GtkTextViewUndo, APasteOrACutOfNothingMakesNoStep) {
    const UndoCase cases[] = {
        {"a paste of nothing between typed keys",
         {{"ab", nullptr, "ab"}, {nullptr, "ctrl+v", "ab"}, {"cd", nullptr, "abcd", -1, -1, 2},
          {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "abcd"}}},
        {"a cut of nothing between typed keys",
         {{"ab", nullptr, "ab"}, {nullptr, "ctrl+x", "ab"}, {"cd", nullptr, "abcd", -1, -1, 2},
          {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "abcd"}}},
    };
    for (const UndoCase& c : cases) {
        run(c);
        if (HasFatalFailure()) return;
    }
    // A clipboard that holds a text, but an empty one, pastes nothing too.
    jx_gtk_test_set_clipboard_text("");
    run({"a paste of an empty text between typed keys",
         {{"ab", nullptr, "ab"}, {nullptr, "ctrl+v", "ab"}, {"cd", nullptr, "abcd", -1, -1, 2},
          {nullptr, "ctrl+z", ""}, {nullptr, "ctrl+y", "abcd"}}});
}

// A restyle to what the selection already has makes no undo step and tells
// the delegate nothing; the real ones are undone one by one, the native text
// showing each state.
TEST_F(GtkTextViewTest, ARestyleThatChangesNothingMakesNoUndoStep) {
    tv->setText(S("alpha beta\ngamma"));
    Range beta(6, 4);
    tv->setSelectedRange(&beta);
    const int first = listener->changes;
    tv->setColor(-1);
    tv->setFontSize(0);
    tv->setAlignment(JX_ALIGN_LEFT);
    EXPECT_EQ(listener->changes, first) << "nothing to take away";
    EXPECT_FALSE(tv->canUndo());
    const struct {
        const char* what;
        std::function<void()> run;
    } real[] = {
        {"colour", [&] { tv->setColor(0xC02020); }},
        {"size", [&] { tv->setFontSize(20); }},
        {"alignment", [&] { tv->setAlignment(JX_ALIGN_CENTER); }},
    };
    std::vector<std::vector<int32_t>> shown;
    nativeText(&shown.emplace_back());
    for (const auto& r : real) {
        SCOPED_TRACE(r.what);
        const int changes = listener->changes;
        r.run();
        EXPECT_EQ(listener->changes, changes + 1);
        nativeText(&shown.emplace_back());
        EXPECT_NE(shown.back(), shown[shown.size() - 2]);
        r.run();
        EXPECT_EQ(listener->changes, changes + 1) << "the same again tells nothing";
    }
    for (size_t k = shown.size() - 1; k > 0; --k) {
        ASSERT_TRUE(tv->canUndo());
        tv->undo();
        std::vector<int32_t> runs;
        EXPECT_EQ(nativeText(&runs), "alpha beta\ngamma");
        EXPECT_EQ(runs, shown[k - 1]) << "undo " << shown.size() - k;
    }
    EXPECT_FALSE(tv->canUndo());
}

// A second native view below the first, to drag text from.
class GtkTextViewDrop : public GtkTextViewInput {
protected:
    void SetUp() override {
        GtkTextViewInput::SetUp();
        if (HasFatalFailure()) return;
        other = make<JXTextView>();
        root->addSubview(other, JXRect{20, 225, 300, 30});
        pass();
        ASSERT_TRUE(other->isNative());
    }
    void TearDown() override {
        jxgui::xdo("mouseup 1");
        other = nullptr;
        GtkTextViewInput::TearDown();
    }
    bool dragOver(JXTextView* v) { return jx_gtk_test_textview_drag_over(win, v->index()) == 1; }
    // Presses on character `at` of `from` (selected beforehand), moves past
    // GTK's drag threshold, then onto (px, py) of `to`'s control and lets go,
    // waiting at each stage for the drag to be where it was sent.
    bool dragCharTo(JXTextView* from, int32_t at, JXTextView* to, int px, int py) {
        int x = 0, y = 0;
        if (!pumpUntil([&] { return jx_gtk_test_textview_char_point(win, from->index(), at, &x, &y) == 1; }))
            return false;
        if (!jxgui::moveTo(win, from->index(), x, y) || !jxgui::mouseDown()) return false;
        bool started = false;
        for (int step = 1; step <= 8 && !started; ++step) {
            if (!jxgui::moveTo(win, from->index(), x + 3 * step, y)) return false;
            started = pumpUntil([&] { return dragOver(from) || dragOver(to); }, 30);
        }
        for (int i = 0; started && i < 4 && !dragOver(to); ++i) {
            if (!jxgui::moveTo(win, to->index(), px + (i % 2), py)) return false;
            pumpUntil([&] { return dragOver(to); }, 50);
        }
        const bool over = started && dragOver(to);
        return jxgui::xdo("mouseup 1") && over;
    }
    Ref<JXTextView> other;
};

// A drop is an undo step of its own, a one-character drop too: it does not
// join the typing before it, and a move within the view (the drop, then the
// removal of the moved text) is one step. Real typing, a real drag and real
// undo keys; each key and the text it leaves.
TEST_F(GtkTextViewDrop, AOneCharacterDropIsAnUndoStepOfItsOwn) {
    struct Step {
        const char* key;
        const char* after;
    };
    const struct {
        const char* name;
        bool fromOther;  // else from the view itself
        const char* dropped;
        std::vector<Step> steps;
    } cases[] = {
        {"a character from the other view",
         true,
         "abQ",
         {{"ctrl+z", "ab"}, {"ctrl+z", ""}, {"ctrl+y", "ab"}, {"ctrl+shift+z", "abQ"}, {"ctrl+z", "ab"}}},
        {"a character moved within the view",
         false,
         "ba",
         {{"ctrl+z", "ab"}, {"ctrl+z", ""}, {"ctrl+y", "ab"}, {"ctrl+shift+z", "ba"}, {"ctrl+z", "ab"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->setText(S("Q"));
        tv->setText(S(""));
        focusAt(0);
        ASSERT_TRUE(jxgui::typeText("ab"));
        ASSERT_TRUE(pumpUntil([&] { return modelText() == "ab"; }));
        JXTextView* from = c.fromOther ? other.get() : tv.get();
        Range first(0, 1);
        from->setSelectedRange(&first);
        int x = 0, y = 0;
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_char_point(win, tv->index(), 0, &x, &y) == 1; }));
        // Right of the line's end: the drop goes after "ab".
        ASSERT_TRUE(dragCharTo(from, 0, tv, 200, y)) << "the drag never came over the view";
        ASSERT_TRUE(pumpUntil([&] { return modelText() == c.dropped; })) << modelText();
        EXPECT_EQ(nativeText(), c.dropped);
        EXPECT_EQ(other->text()->cString(), std::string("Q")) << "a drop from another view copies";
        tv->focus();
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_textview_focused(win, tv->index()) == 1; }));
        for (const Step& st : c.steps) {
            SCOPED_TRACE(st.key);
            ASSERT_TRUE(jxgui::pressKey(st.key));
            ASSERT_TRUE(pumpUntil([&] { return modelText() == st.after; })) << modelText();
            EXPECT_EQ(nativeText(), st.after);
        }
    }
}

// A Latin-1 text (one byte that is not UTF-8) shows whole, repaired, and the
// first key the user types edits it: the model keeps the document.
TEST_F(GtkTextViewInput, AKeyTypedIntoTextThatIsNotUtf8KeepsTheDocument) {
    const std::string latin1 = "Caf\xE9 menu, soup of the day";
    const std::string shown = "Caf\xEF\xBF\xBD menu, soup of the day";
    tv->setText(S(latin1));
    EXPECT_EQ(nativeText(), shown);
    focusAt(0);
    const int before = listener->changes;
    ASSERT_TRUE(jxgui::typeText("Z"));
    ASSERT_TRUE(pumpUntil([&] { return listener->changes > before; }));
    EXPECT_EQ(modelText(), "Z" + shown);
    EXPECT_EQ(nativeText(), modelText());
}

// ---- changes spliced into the model -------------------------------------------------------------
// A user's edit reaches the model as the changed stretch alone; the model then
// holds what a full pull of the native view would give.
class GtkTextViewSplice : public GtkTextViewInput {
protected:
    // Bold "aé", italic "bc€", red "ñxyz", plain " end": 17 bytes.
    static const std::string& mixed() {
        static const std::string t = "a\xC3\xA9" "bc\xE2\x82\xAC" "\xC3\xB1xyz" " end";
        return t;
    }
    void loadMixed() {
        Ref<AttributedString> as = AttributedString::withString(S(mixed()));
        JXTextStyle::setBold(as, true, 0, 3);
        JXTextStyle::setItalic(as, true, 3, 5);
        JXTextStyle::setColor(as, 0xC00000, 8, 5);
        tv->setAttributedText(as);
    }
    // An underline on the last byte in the model alone: a full pull drops it,
    // a splice of the changed stretch keeps it.
    void markModelEnd() { JXTextStyle::setUnderline(tv->model, true, tv->length() - 1, 1); }
    bool modelEndMarked() { return JXTextStyle::at(tv->model, tv->length() - 1)->underline; }
    // After dropping the mark, the model equals a full pull of the native view.
    void expectSplicedLikeAFullPull() {
        ASSERT_TRUE(modelEndMarked()) << "the edit was not spliced: the model was read whole";
        Range end(tv->length() - 1, 1);
        tv->model->removeAttribute(S("underline"), &end);
        Ref<AttributedString> spliced = tv->model->copy();
        tv->pull();
        EXPECT_TRUE(spliced->equals(tv->model)) << spliced->runCount() << " runs spliced, "
                                                << tv->model->runCount() << " pulled";
        EXPECT_EQ(nativeText(), modelText());
    }
    // The run (start, length) and whether it is bold, italic, red.
    std::string runsOf(const AttributedString* as) {
        std::string out;
        for (uint32_t k = 0; k < as->runCount(); ++k) {
            Ref<Range> r = as->runRange(k);
            Ref<JXTextStyle> st = JXTextStyle::of(as->runAttributes(k));
            out += std::to_string(r->location) + "+" + std::to_string(r->length) + (st->bold ? "b" : "") +
                   (st->italic ? "i" : "") + (st->color == 0xC00000 ? "r" : "") + " ";
        }
        return out;
    }
};

TEST_F(GtkTextViewSplice, TypingInsideAMultiByteStyledTextSplicesOnlyThatStretch) {
    loadMixed();
    focusAt(8);  // after the italic "€", before the red "ñ"
    markModelEnd();
    ASSERT_TRUE(jxgui::typeText("kq"));
    ASSERT_TRUE(pumpUntil([&] { return tv->length() == int32_t(mixed().size()) + 2; }));
    EXPECT_EQ(modelText(), "a\xC3\xA9" "bc\xE2\x82\xAC" "kq" "\xC3\xB1xyz" " end");
    EXPECT_EQ(runsOf(tv->model), "0+3b 3+7i 10+5r 15+3 18+1 ") << "typed text takes the style before it";
    EXPECT_EQ(tv->selectedRange()->location, 10);
    expectSplicedLikeAFullPull();
}

TEST_F(GtkTextViewSplice, BackSpaceAcrossRunBoundariesSplicesTheDeletion) {
    loadMixed();
    focusAt(3);  // between the bold "é" and the italic "b"
    markModelEnd();
    ASSERT_TRUE(jxgui::pressKey("BackSpace"));
    ASSERT_TRUE(pumpUntil([&] { return tv->length() == int32_t(mixed().size()) - 2; }));
    EXPECT_EQ(modelText(), "abc\xE2\x82\xAC" "\xC3\xB1xyz" " end");
    // A selection over the italic "€" and the red "ñ" goes with one key.
    Range across(3, 5);
    tv->setSelectedRange(&across);
    ASSERT_TRUE(jxgui::pressKey("BackSpace"));
    ASSERT_TRUE(pumpUntil([&] { return tv->length() == int32_t(mixed().size()) - 7; }));
    EXPECT_EQ(modelText(), "abcxyz end");
    EXPECT_EQ(runsOf(tv->model), "0+1b 1+2i 3+3r 6+3 9+1 ");
    expectSplicedLikeAFullPull();
}

TEST_F(GtkTextViewSplice, CutAndPasteOverASelectionSpliceBothEdits) {
    loadMixed();
    focusAt(0);
    markModelEnd();
    Range italic(3, 5);  // "bc€"
    tv->setSelectedRange(&italic);
    ASSERT_TRUE(jxgui::pressKey("ctrl+x"));
    ASSERT_TRUE(pumpUntil([&] { return tv->length() == int32_t(mixed().size()) - 5; }));
    EXPECT_EQ(modelText(), "a\xC3\xA9" "\xC3\xB1xyz" " end");
    Range nx(3, 3);  // "ñx"
    tv->setSelectedRange(&nx);
    ASSERT_TRUE(jxgui::pressKey("ctrl+v"));
    const std::string want = "a\xC3\xA9" "bc\xE2\x82\xAC" "yz end";
    ASSERT_TRUE(pumpUntil([&] { return modelText() == want; })) << modelText() << " / " << nativeText();
    EXPECT_EQ(tv->selectedRange()->location, 8);
    expectSplicedLikeAFullPull();
}

TEST_F(GtkTextViewSplice, AChangeThatDoesNotFitTheModelIsReadWhole) {
    loadMixed();
    focusAt(3);
    // The model no longer matches the native view's length: the change can't
    // be spliced into it, so the view reads the native text whole.
    tv->model = AttributedString::withString(S("stale"));
    ASSERT_TRUE(jxgui::typeText("k"));
    ASSERT_TRUE(pumpUntil([&] { return tv->length() == int32_t(mixed().size()) + 1; }));
    EXPECT_EQ(modelText(), "a\xC3\xA9k" "bc\xE2\x82\xAC" "\xC3\xB1xyz" " end");
    EXPECT_EQ(runsOf(tv->model), "0+4b 4+5i 9+5r 14+4 ");
    EXPECT_EQ(nativeText(), modelText());
}

TEST_F(GtkTextViewSplice, KeysTypedAtStartMiddleAndEndKeepTheModelEqualToTheNativeText) {
    loadMixed();
    focusAt(0);
    pass();  // the loaded text's own repaint is done
    const int repaintsBefore = listener->repaints;
    // Each step: where the caret goes, the keys, the model's text after them.
    const struct {
        int32_t at;
        const char* type;
        const char* key;
        std::string want;
    } steps[] = {
        {0, "k", nullptr, "k" "a\xC3\xA9" "bc\xE2\x82\xAC" "\xC3\xB1xyz" " end"},
        {9, "mn", nullptr, "k" "a\xC3\xA9" "bc\xE2\x82\xAC" "mn" "\xC3\xB1xyz" " end"},
        {10, nullptr, "BackSpace", "k" "a\xC3\xA9" "bc\xE2\x82\xAC" "n" "\xC3\xB1xyz" " end"},
        {19, "q", nullptr, "k" "a\xC3\xA9" "bc\xE2\x82\xAC" "n" "\xC3\xB1xyz" " end" "q"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.want);
        Range at(st.at, 0);
        tv->setSelectedRange(&at);
        ASSERT_TRUE(st.type ? jxgui::typeText(st.type) : jxgui::pressKey(st.key));
        ASSERT_TRUE(pumpUntil([&] { return modelText() == st.want; })) << modelText();
        EXPECT_EQ(nativeText(), modelText());
    }
    EXPECT_EQ(runsOf(tv->model), "0+4b 4+6i 10+5r 15+5 ");
    // The native view paints the typing itself: the window's canvas is not
    // repainted for it.
    EXPECT_EQ(listener->repaints, repaintsBefore);
    // What the steps spliced is what a full read of the native view gives.
    Ref<AttributedString> spliced = tv->model->copy();
    tv->pull();
    EXPECT_TRUE(spliced->equals(tv->model)) << runsOf(spliced) << "/ " << runsOf(tv->model);
}

// ---- Tab ------------------------------------------------------------------------------------------
struct Pad : JXView {
    bool acceptsFirstResponder() override { return true; }
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 200, 200, 200); }
};

TEST_F(GtkTextViewInput, TabIsTypedAndShiftTabMovesTheFocusOn) {
    Ref<Pad> pad = make<Pad>();
    root->addSubview(pad, JXRect{20, 225, 40, 20});
    pass();
    tv->setText(S("ab"));
    focusAt(1);
    ASSERT_TRUE(jxgui::pressKey("Tab"));
    ASSERT_TRUE(pumpUntil([&] { return modelText() == "a\tb"; }));
    EXPECT_EQ(jx_gtk_test_textview_focused(win, tv->index()), 1);
    EXPECT_EQ(nativeText(), "a\tb");
    ASSERT_TRUE(jxgui::pressKey("shift+Tab"));
    ASSERT_TRUE(pumpUntil([&] { return window->firstResponder() == pad.get(); }));
    EXPECT_EQ(modelText(), "a\tb");
}

// ---- start-up ---------------------------------------------------------------------------------
// The rows of the picture that hold dark text, as stretches [first, last]
// of consecutive rows: one per line of text shown.
std::vector<std::pair<int, int>> inkedRows(const JXImage* img) {
    std::vector<std::pair<int, int>> out;
    bool in = false;
    for (int y = 0; y < img->height(); ++y) {
        bool ink = false;
        // Past the left margin, where an unfocused caret could stand.
        for (int x = 10; x < img->width() - 10 && !ink; ++x) {
            const uint32_t p = img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)];
            ink = ((p >> 16) & 255) < 110 && ((p >> 8) & 255) < 110 && (p & 255) < 110;
        }
        if (ink && !in) out.emplace_back(y, y);
        if (ink) out.back().second = y;
        in = ink;
    }
    return out;
}

// A window whose only view is a text view, given its text right after open()
// (as an application does in applicationDidStart), shows that text from its
// first line, in every fresh window: GTK allocates the native view later than
// the text arrives, sooner or later depending on the frame clock.
TEST(GtkTextViewStartUp, EveryFreshWindowShowsAllThreeLinesFromTheTop) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot()) << "no display";
    gApp = app;
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("window " + std::to_string(k));
        Ref<JXWindow> window = make<JXWindow>();
        Ref<JXTextView> tv = make<JXTextView>();
        window->open("Notes", JXRect{0, 0, 400, 200}, tv);
        tv->setAttributedText(JXMarkdown::parse("First line\nsecond *line*\n**third line**"));
        app->addWindow(window);
        ASSERT_TRUE(tv->isNative());
        const int win = window->handle();
        // Shown at its size, and GTK done with what that set off.
        ASSERT_TRUE(pumpUntil([&] {
            if (gNeedsDisplay) app->displayIfNeeded();
            return jx_gtk_test_textview_sized(win, tv->index()) == 1;
        }));
        jx_gtk_pump();
        Ref<JXImage> img = window->snapshot(nullptr);
        ASSERT_TRUE(img);
        const auto lines = inkedRows(img);
        std::string rows;
        for (const auto& l : lines) rows += std::to_string(l.first) + "-" + std::to_string(l.second) + " ";
        ASSERT_EQ(lines.size(), 3u) << "rows with text: " << rows;
        EXPECT_LT(lines[0].first, 20) << "the first line is not at the top";
        window->close();
        jx_gtk_pump();
    }
    gApp = nullptr;
    gDriver = nullptr;
}

// The default font size a program sets is the size the native view draws
// in: set before the window opens, after it opens, or after it opens and
// followed by new text. Measured as the height of the ink of "Hg" on screen.
TEST(GtkTextViewFontSize, TheDefaultFontSizeSetIsTheSizeDrawn) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot()) << "no display";
    gApp = app;
    enum When { kNever, kBeforeOpen, kAfterOpen, kAfterOpenThenText };
    auto inkHeight = [&](When when) {
        Ref<JXWindow> window = make<JXWindow>();
        Ref<JXTextView> tv = make<JXTextView>();
        if (when == kBeforeOpen) tv->setDefaultFontSize(28);
        window->open("Size", JXRect{0, 0, 300, 120}, tv);
        if (when != kAfterOpenThenText) tv->setText(S("Hg"));
        if (when == kAfterOpen || when == kAfterOpenThenText) tv->setDefaultFontSize(28);
        if (when == kAfterOpenThenText) tv->setText(S("Hg"));
        app->addWindow(window);
        int height = -1;
        if (!tv->isNative()) {
            ADD_FAILURE() << "the text view is not native";
        } else if (!pumpUntil([&] {
                       if (gNeedsDisplay) app->displayIfNeeded();
                       return jx_gtk_test_textview_sized(window->handle(), tv->index()) == 1;
                   })) {
            ADD_FAILURE() << "the text view was never sized";
        } else {
            jx_gtk_pump();
            Ref<JXImage> img = window->snapshot(nullptr);
            const auto rows = img ? inkedRows(img) : std::vector<std::pair<int, int>>{};
            if (rows.size() == 1) height = rows[0].second - rows[0].first + 1;
            else ADD_FAILURE() << rows.size() << " stretches of rows with text";
        }
        window->close();
        jx_gtk_pump();
        return height;
    };
    const int plain = inkHeight(kNever);
    ASSERT_GT(plain, 4);
    for (When when : {kBeforeOpen, kAfterOpen, kAfterOpenThenText}) {
        SCOPED_TRACE(when == kBeforeOpen ? "set before open" : when == kAfterOpen ? "set after open"
                                                                                  : "set after open, then setText");
        const int big = inkHeight(when);
        // "Hg" from the cap height to the descender: about 0.9 of the size.
        EXPECT_GE(big, 22) << "default size draws " << plain << " rows of ink";
        EXPECT_LE(big, 34);
    }
    gApp = nullptr;
    gDriver = nullptr;
}

// 300 program edits at random byte offsets of a native GtkTextView over text
// of one- to four-byte characters, against a model of whole characters: a
// range that cuts a character takes the whole character, the native text and
// the model stay equal, and the delegate hears exactly of the edits that
// changed the text.
TEST_F(GtkTextViewTest, RandomEditsAtByteOffsetsKeepWholeCharactersAndNotifyOnlyChanges) {
    jxtest::RandomByteEdits edits(76);
    tv->setText(S(edits.text()));
    const int changesBefore = listener->changes;
    int expected = 0;
    for (int step = 0; step < 300; ++step) {
        const jxtest::RandomByteEdits::Edit ed = edits.next();
        SCOPED_TRACE(jxtest::RandomByteEdits::describe(step, ed));
        jxtest::RandomByteEdits::apply(tv.get(), ed);
        if (ed.changes) ++expected;
        ASSERT_EQ(nativeText(), edits.text());
        ASSERT_EQ(std::string(tv->model->_text()->cString(), size_t(tv->model->length())), edits.text());
        ASSERT_EQ(listener->changes - changesBefore, expected);
    }
}

// ---- what an edit of a long text costs ----------------------------------------------------------
// A transcript of styled lines (four runs a line) in the native view, of 40
// lines and then of 400: an appended styled line, a removed line and a
// restyle of five bytes each reach the GtkTextView and the model alike
// without the whole text crossing either way, their undo steps keep only
// what they replaced, each step moves as much at either size, and undo and
// redo put back exactly the text and styles of each state, on screen and in
// the model.
TEST_F(GtkTextViewTest, AnEditOfALongTextMovesOnlyWhatItChanges) {
    Ref<jxtest::WholeTrafficView> wt = jxtest::countingInPlaceOf(&tv, root, JXRect{20, 20, 300, 200});
    pass();
    ASSERT_TRUE(tv->isNative());
    jxtest::TranscriptChecks checks;
    checks.settle = [&] { pass(); };
    checks.shown = [&] {
        std::vector<int32_t> runs;
        ASSERT_EQ(nativeText(&runs), modelText());
        EXPECT_EQ(runs, jxtest::packedRunsOf(tv));
    };
    checks.reset = [&] { wt->pulls = wt->pushAlls = 0; };
    checks.cost = [&](int32_t changed) { jxtest::expectOnlyTheChangeMoved(wt, changed); };
    jxtest::runTranscriptEditsAtTwoSizes(wt, 40, "said", "<bob> a new line of the transcript, appended at its end\n",
                                         checks);
}

// ---- closing ----------------------------------------------------------------------------------------

TEST_F(GtkTextViewTest, ClosingTheWindowLeavesTheDriverClean) {
    tv->setAttributedText(styled());
    const int32_t node = tv->index();
    window->close();
    EXPECT_FALSE(jx_gtk_has_textview(win, node));
    EXPECT_EQ(jxGtkTextViewAt(win, node).get(), nullptr);
    // The view keeps working on its model; its pushes and reads reach nothing.
    tv->setText(S("still here"));
    tv->insertText(S("!"));
    tv->toggleBold();
    tv->undo();
    tv->pull();
    tv->selectedRange();
    // Late reports for the closed pair find no view.
    jxGtkTextViewChanged(win, node);
    jxGtkTextViewSelected(win, node);
    jxGtkTextViewUndo(win, node, 0);
    int32_t nbytes = -1, nruns = -1;
    gDriver->textViewSize(win, node, &nbytes, &nruns);
    EXPECT_EQ(nbytes, 0);
    EXPECT_EQ(nruns, 0);

    // A new window, maybe under the same handle, gets a text view of its own.
    Ref<JXWindow> second = make<JXWindow>();
    Ref<jxgui::Swatch> root2 = make<jxgui::Swatch>();
    second->open("second", JXRect{0, 0, 200, 200}, root2);
    app->addWindow(second);
    Ref<JXTextView> tv2 = make<JXTextView>();
    root2->addSubview(tv2, JXRect{0, 0, 150, 150});
    second->displayAll();
    ASSERT_TRUE(tv2->isNative());
    tv2->setText(S("fresh"));
    jx_gtk_test_textview_type(second->handle(), tv2->index(), "+");
    EXPECT_EQ(std::string(tv2->text()->cString()), "+fresh");
    second->close();
}

}  // namespace

