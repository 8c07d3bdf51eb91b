#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "support/JXTestDriver.h"
#include "support/ProgramTextCases.h"
#include "support/RandomByteEdits.h"
#include "toolkit/core/JXPasteboard.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextLayout.h"
#include "toolkit/text/JXTextView.h"
#include "support/TestText.h"
#include "support/TranscriptEdits.h"

namespace {


class Listener : public JXTextViewDelegate {
public:
    int changes = 0, selections = 0;
    void textDidChange(JXTextView*) override { ++changes; }
    void selectionDidChange(JXTextView*) override { ++selections; }
};

class KeySpy : public JXResponder {
public:
    std::vector<int> keys;
    void keyDown(JXEvent* e) override { keys.push_back(e->key); }
};

// A text view of 200 x 100 in a tree over the test driver: 7 pixels per byte
// at the base size 13, 8 when bold. It stays self-drawn until nativeAttach.
class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = JXTestDriver::install(JXTestMode::Gtk);
        d->boot(nullptr, nullptr);
        tree = make<JXViewTree>();
        root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 400, 300});
        tv = make<JXTextView>();
        root->addSubview(tv, JXRect{10, 20, 200, 100});
        listener = make<Listener>();
        tv->delegate = listener.get();
    }
    void TearDown() override {
        tv = nullptr;
        root = nullptr;
        tree = nullptr;
        gDriver = nullptr;
        gNeedsDisplay = false;
    }
    void key(int ch, int code = 0, int mods = 0) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventKeyDown;
        e->key = uint16_t((code << 8) | ch);
        e->modifiers = uint16_t(mods);
        tv->keyDown(e);
    }
    std::string text() { return tv->text()->cString(); }
    void select(int32_t s, int32_t l) {
        Range r(s, l);
        tv->setSelectedRange(&r);
    }
    // i, moved back to the start of the character it falls in.
    int32_t charStart(int32_t i) const {
        const int32_t n = tv->length();
        while (i > 0 && i < n && (uint8_t(tv->model->_text()->cString()[i]) & 0xC0) == 0x80) --i;
        return i;
    }
    Ref<JXTestDriver> d;
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXTextView> tv;
    Ref<Listener> listener;
};

TEST_F(TextViewTest, TypingRunIsOneUndoStep) {
    tv->setText(S("abc"));
    EXPECT_FALSE(tv->canUndo());
    select(3, 0);
    for (const char* c : {"d", "e", "f"}) tv->typeText(S(c));
    EXPECT_EQ(text(), "abcdef");
    tv->undo();
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(tv->caret, 3);
    EXPECT_TRUE(tv->canRedo());
    tv->redo();
    EXPECT_EQ(text(), "abcdef");
    EXPECT_EQ(tv->caret, 6);
    EXPECT_EQ(tv->selStart, 6);

    // After an undo, new typing takes a fresh snapshot and drops the redo side.
    tv->undo();
    tv->typeText(S("X"));
    EXPECT_FALSE(tv->canRedo());
    tv->undo();
    EXPECT_EQ(text(), "abc");

    // A selection move ends the run: two runs, two steps.
    tv->typeText(S("1"));
    select(0, 0);
    tv->typeText(S("2"));
    EXPECT_EQ(text(), "2abc1");
    tv->undo();
    EXPECT_EQ(text(), "abc1");
    tv->undo();
    EXPECT_EQ(text(), "abc");
}

TEST_F(TextViewTest, RestoreSnapshotPutsTheCaretAfterTheChange) {
    tv->setText(S("hello world"));
    Ref<AttributedString> longer = AttributedString::withString(S("hello big, world"));
    // 16 bytes; the insertion "big, " after the first 6 bytes.
    tv->restoreSnapshot(longer);
    EXPECT_EQ(tv->caret, 11);
    tv->restoreSnapshot(AttributedString::withString(S("hello world")));
    EXPECT_EQ(tv->caret, 6);
    // The case of 11 and 17 bytes.
    tv->setText(S("abcdefghijk"));
    tv->restoreSnapshot(AttributedString::withString(S("abcdefXXXXXXghijk")));
    EXPECT_EQ(tv->caret, 12);
    tv->restoreSnapshot(AttributedString::withString(S("abcdefghijk")));
    EXPECT_EQ(tv->caret, 6);
    // Not an attributed string: nothing.
    tv->restoreSnapshot(S("zzz"));
    EXPECT_EQ(text(), "abcdefghijk");
}

TEST_F(TextViewTest, InsertTextReplacesTheSelectionInTheTypingStyle) {
    tv->setText(S("one two"));
    select(4, 3);
    tv->typing->bold = true;
    const int before = listener->changes;
    tv->insertText(S("2"));
    EXPECT_EQ(text(), "one 2");
    EXPECT_EQ(tv->selStart, 5);
    EXPECT_EQ(tv->selLen, 0);
    EXPECT_EQ(listener->changes, before + 1);
    EXPECT_TRUE(JXTextStyle::at(tv->model, 4)->bold);
    EXPECT_FALSE(JXTextStyle::at(tv->model, 3)->bold);
    tv->undo();
    EXPECT_EQ(text(), "one two");
}

TEST_F(TextViewTest, SelectionIsClamped) {
    tv->setText(S("abcdef"));
    struct Case {
        int32_t loc, len, start, length;
    } cases[] = {{-5, 3, 0, 3}, {9, 2, 6, 0}, {2, -4, 2, 0}, {4, 10, 4, 2}, {1, 2, 1, 2}};
    for (const Case& c : cases) {
        select(c.loc, c.len);
        Ref<Range> r = tv->selectedRange();
        EXPECT_EQ(r->location, c.start) << c.loc << "," << c.len;
        EXPECT_EQ(r->length, c.length) << c.loc << "," << c.len;
        EXPECT_EQ(tv->anchor, c.start);
        EXPECT_EQ(tv->caret, c.start + c.length);
    }
    EXPECT_GE(listener->selections, 5);
}

TEST_F(TextViewTest, TogglesAndStyleSetters) {
    tv->setText(S("abcd"));
    JXTextStyle::setBold(tv->model, true, 0, 2);
    select(1, 2);  // bold in part: all bold
    tv->toggleBold();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(JXTextStyle::at(tv->model, i)->bold) << i;
    tv->toggleBold();  // all bold: bold removed over the selection
    EXPECT_TRUE(JXTextStyle::at(tv->model, 0)->bold);
    EXPECT_FALSE(JXTextStyle::at(tv->model, 1)->bold);
    EXPECT_FALSE(JXTextStyle::at(tv->model, 2)->bold);

    select(4, 0);  // empty selection: only the typing style flips
    Ref<AttributedString> before = tv->attributedText();
    tv->toggleItalic();
    EXPECT_TRUE(tv->typing->italic);
    EXPECT_TRUE(tv->model->equals(before));

    select(0, 4);
    tv->setColor(0x00FF00);
    EXPECT_EQ(JXTextStyle::at(tv->model, 3)->color, 0x00FF00);
    tv->setColor(-1);
    EXPECT_FALSE(tv->model->attribute(S("color"), 3));
    tv->setFontSize(20);
    EXPECT_EQ(JXTextStyle::at(tv->model, 0)->size, 20);
    tv->setFontSize(0);
    EXPECT_FALSE(tv->model->attribute(S("size"), 0));

    // Each restyle is an undo step.
    tv->undo();
    EXPECT_EQ(JXTextStyle::at(tv->model, 0)->size, 20);
}

TEST_F(TextViewTest, AlignmentCoversWholeParagraphs) {
    struct Case {
        int32_t selLoc, selLen;
        std::vector<int32_t> want;  // alignment per byte of "ab\ncd\nef"
    } cases[] = {
        {4, 0, {0, 0, 0, 2, 2, 2, 0, 0}},
        {7, 0, {0, 0, 0, 0, 0, 0, 2, 2}},  // the last paragraph runs to the end
        {1, 3, {2, 2, 2, 2, 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        tv->setText(S("ab\ncd\nef"));
        select(c.selLoc, c.selLen);
        tv->setAlignment(JX_ALIGN_CENTER);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(JXTextStyle::at(tv->model, i)->alignment, c.want[size_t(i)]) << c.selLoc << " byte " << i;
    }
    tv->setText(S(""));
    tv->setAlignment(JX_ALIGN_RIGHT);
    EXPECT_EQ(tv->typing->alignment, JX_ALIGN_RIGHT);
    EXPECT_EQ(tv->length(), 0);
}

TEST_F(TextViewTest, RemoveRangeOutsideTheTextKeepsTheSelectionInside) {
    tv->setText(S("abcdef"));
    tv->removeRange(-3, 2);
    EXPECT_EQ(text(), "cdef");
    EXPECT_EQ(tv->selStart, 0);
    tv->removeRange(2, 40);
    EXPECT_EQ(text(), "cd");
    EXPECT_EQ(tv->selStart, 2);
    EXPECT_LE(tv->selStart + tv->selLen, tv->length());
    const int changes = listener->changes;
    tv->removeRange(5, 9);  // wholly outside: nothing, not even a notification
    tv->removeRange(1, 1);
    EXPECT_EQ(listener->changes, changes);
}

TEST_F(TextViewTest, StyleBeforeAndSetTextReset) {
    tv->setText(S("ab"));
    JXTextStyle::setBold(tv->model, true, 0, 1);
    EXPECT_TRUE(tv->styleBefore(0)->bold);
    EXPECT_TRUE(tv->styleBefore(1)->bold);
    EXPECT_FALSE(tv->styleBefore(2)->bold);
    tv->setText(S(""));
    EXPECT_EQ(tv->styleBefore(0).get(), tv->typing.get());
    EXPECT_EQ(tv->selStart + tv->selLen + tv->caret + tv->anchor, 0);
    EXPECT_FALSE(tv->canUndo());
}

// ---- keyboard -----------------------------------------------------------------------------
enum : int { LEFT = 0x4B, RIGHT = 0x4D, UP = 0x48, DOWN = 0x50, HOME = 0x47, END = 0x4F, DEL = 0x53 };
constexpr int SHIFT = 1, CTRL = 4;

TEST_F(TextViewTest, KeyboardEditingTable) {
    struct K {
        int ch, code, mods;
    };
    struct Case {
        const char* name;
        const char* start;
        int32_t caret;
        std::vector<K> keys;
        const char* text;
        int32_t selStart, selLen;
    };
    // "é" is the two bytes C3 A9.
    const Case cases[] = {
        {"type", "ac", 1, {{'b', 0, 0}}, "abc", 2, 0},
        {"return", "ab", 1, {{13, 0, 0}}, "a\nb", 2, 0},
        {"backspace", "abc", 2, {{8, 0, 0}}, "ac", 1, 0},
        {"backspace at start", "abc", 0, {{8, 0, 0}}, "abc", 0, 0},
        {"delete", "abc", 1, {{0, DEL, 0}}, "ac", 1, 0},
        {"delete at end", "abc", 3, {{127, 0, 0}}, "abc", 3, 0},
        {"backspace over é", "a\xC3\xA9", 3, {{8, 0, 0}}, "a", 1, 0},
        {"delete over é", "\xC3\xA9z", 0, {{127, 0, 0}}, "z", 0, 0},
        {"left over é", "a\xC3\xA9", 3, {{0, LEFT, 0}}, "a\xC3\xA9", 1, 0},
        {"right over é", "\xC3\xA9z", 0, {{0, RIGHT, 0}}, "\xC3\xA9z", 2, 0},
        {"shift left extends", "abcd", 3, {{0, LEFT, SHIFT}, {0, LEFT, SHIFT}}, "abcd", 1, 2},
        {"left collapses", "abcd", 3, {{0, LEFT, SHIFT}, {0, LEFT, SHIFT}, {0, LEFT, 0}}, "abcd", 1, 0},
        {"right collapses", "abcd", 1, {{0, RIGHT, SHIFT}, {0, RIGHT, 0}}, "abcd", 2, 0},
        {"left at start", "ab", 0, {{0, 0x73, 0}}, "ab", 0, 0},
        {"select all and type", "abc", 1, {{1, 0, CTRL}, {'z', 0, 0}}, "z", 1, 0},
        {"select all deletes", "abc", 1, {{'a', 0, CTRL}, {8, 0, 0}}, "", 0, 0},
        {"home and end", "ab\ncd", 4, {{0, HOME, 0}}, "ab\ncd", 3, 0},
        {"shift end", "ab\ncd", 3, {{0, END, SHIFT}}, "ab\ncd", 3, 2},
        {"up to the line above", "abc\ndef", 6, {{0, UP, 0}}, "abc\ndef", 2, 0},
        {"up on the first line", "abc\ndef", 2, {{0, UP, SHIFT}}, "abc\ndef", 0, 2},
        {"down on the last line", "abc\ndef", 5, {{0, DOWN, 0}}, "abc\ndef", 7, 0},
        {"down", "abc\ndef", 1, {{0, DOWN, 0}}, "abc\ndef", 5, 0},
        {"undo", "ab", 2, {{'c', 0, 0}, {'d', 0, 0}, {'z', 0, CTRL}}, "ab", 2, 0},
        {"redo by ctrl+y", "ab", 2, {{'c', 0, 0}, {'z', 0, CTRL}, {'y', 0, CTRL}}, "abc", 3, 0},
        {"redo by ctrl+shift+z", "ab", 2, {{'c', 0, 0}, {26, 0, CTRL}, {'Z', 0, CTRL | SHIFT}}, "abc", 3, 0},
        {"ctrl+h deletes back", "ab", 2, {{8, 0, CTRL}}, "a", 1, 0},
        {"ctrl with a letter is not typed", "ab", 2, {{'q', 0, CTRL}}, "ab", 2, 0},
    };
    for (const Case& c : cases) {
        tv->setText(S(c.start));
        Range r(c.caret, 0);
        tv->setSelectedRange(&r);
        for (const K& k : c.keys) key(k.ch, k.code, k.mods);
        EXPECT_EQ(text(), c.text) << c.name;
        EXPECT_EQ(tv->selStart, c.selStart) << c.name;
        EXPECT_EQ(tv->selLen, c.selLen) << c.name;
        EXPECT_EQ(tv->selStart, std::min(tv->caret, tv->anchor)) << c.name;
    }
}

TEST_F(TextViewTest, CutCopyPasteThroughTheGeneralPasteboard) {
    Ref<JXPasteboard> pb = JXPasteboard::general();
    tv->setText(S("hello world"));
    select(0, 5);
    key('c', 0, CTRL);
    EXPECT_STREQ(pb->text(), "hello");
    EXPECT_EQ(text(), "hello world");
    key('x', 0, CTRL);
    EXPECT_EQ(text(), " world");
    select(6, 0);
    key('t', 0, 0);
    key('v', 0, CTRL);
    EXPECT_EQ(text(), " worldthello");
    // The paste is a step of its own, apart from the typing before it.
    key('z', 0, CTRL);
    EXPECT_EQ(text(), " worldt");
    key('z', 0, CTRL);
    EXPECT_EQ(text(), " world");

    // Cut and copy of nothing leave the pasteboard alone.
    select(2, 0);
    key('x', 0, CTRL);
    EXPECT_STREQ(pb->text(), "hello");

    // A selection far above 65,535 bytes is copied whole.
    std::string big(70000, 'q');
    tv->setText(S(big.c_str()));
    select(0, int32_t(big.size()));
    key('c', 0, CTRL);
    ASSERT_TRUE(pb->text());
    EXPECT_EQ(std::string(pb->text()).size(), big.size());
}

// Every undo step takes back a change the user saw, and only that: typing
// over a selection however it was made is one step, and a paste of nothing or
// a cut of nothing makes none and tells the delegate nothing (restyles: the
// next test). Each action is real input (keys, a drag); the texts are the
// states Undo walks back through and Redo forward.
TEST_F(TextViewTest, EveryUndoStepChangesTheTextAndNothingElseMakesOne) {
    auto typed = [&](const char* s) {
        return [this, s] {
            for (const char* p = s; *p; ++p) key(*p);
        };
    };
    auto drag = [&](int32_t from, int32_t to) {
        // One line at 7 pixels a byte, 4 pixels in from the view at (10, 20).
        return [this, from, to] {
            Ref<JXEvent> e = make<JXEvent>();
            e->kind = JXEventMouseDown;
            e->x = int16_t(10 + 4 + 7 * from);
            e->y = 20 + 10;
            tv->mouseDown(e);
            e->x = int16_t(10 + 4 + 7 * to);
            tv->mouseDragged(e);
        };
    };
    struct Action {
        const char* what;
        std::function<void()> run;
        bool step;  // the action starts an undo step (else it changes nothing or goes on the last)
    };
    const struct {
        const char* name;
        std::vector<Action> actions;
        std::vector<const char*> states;  // the text at each step, oldest first
    } cases[] = {
        {"select all, type over it",
         {{"docab", typed("docab"), true}, {"ctrl+a", [&] { key('a', 0, CTRL); }, false}, {"z", typed("z"), true}},
         {"", "docab", "z"}},
        {"select all, type the first selected letter over it",
         {{"docab", typed("docab"), true}, {"ctrl+a", [&] { key('a', 0, CTRL); }, false}, {"dx", typed("dx"), true}},
         {"", "docab", "dx"}},
        {"shift+home, type over it",
         {{"alpha beta", typed("alpha beta"), true}, {"shift+home", [&] { key(0, HOME, SHIFT); }, false},
          {"xy", typed("xy"), true}},
         {"", "alpha beta", "xy"}},
        {"a drag, type over it",
         {{"alpha beta", typed("alpha beta"), true}, {"drag", drag(6, 10), false}, {"zw", typed("zw"), true}},
         {"", "alpha beta", "alpha zw"}},
        {"a drag, paste over it",
         {{"alpha beta", typed("alpha beta"), true}, {"drag", drag(0, 5), false},
          {"ctrl+v", [&] { key('v', 0, CTRL); }, true}},
         {"", "alpha beta", "P1 beta"}},
        {"a paste of nothing between typed keys",
         {{"ab", typed("ab"), true},
          {"ctrl+v", [&] { JXPasteboard::general()->writeText(""); key('v', 0, CTRL); }, false},
          {"cd", typed("cd"), false}},
         {"", "abcd"}},
        {"a cut of nothing between typed keys",
         {{"ab", typed("ab"), true}, {"ctrl+x", [&] { key('x', 0, CTRL); }, false}, {"cd", typed("cd"), false}},
         {"", "abcd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JXPasteboard::general()->writeText("P1");
        tv->setText(S(""));
        std::vector<std::string> states = {text()};
        for (const Action& a : c.actions) {
            SCOPED_TRACE(a.what);
            const int changes = listener->changes;
            const std::string before = text();
            a.run();
            // A step's state is the text its last action left.
            if (a.step) states.push_back(text());
            else if (text() != before) states.back() = text();
            else EXPECT_EQ(listener->changes, changes) << "told of no change";
        }
        ASSERT_EQ(states, std::vector<std::string>(c.states.begin(), c.states.end()));
        for (size_t k = states.size() - 1; k > 0; --k) {
            ASSERT_TRUE(tv->canUndo());
            key('z', 0, CTRL);
            EXPECT_EQ(text(), states[k - 1]);
        }
        EXPECT_FALSE(tv->canUndo());
        for (size_t k = 1; k < states.size(); ++k) {
            ASSERT_TRUE(tv->canRedo());
            key('y', 0, CTRL);
            EXPECT_EQ(text(), states[k]);
        }
        EXPECT_FALSE(tv->canRedo());
    }
}

// A restyle to what the selection already has changes nothing: no undo step,
// no word to the delegate. Three real restyles, each repeated, then three
// undos take every one back and the text is as loaded.
TEST_F(TextViewTest, ARestyleThatChangesNothingMakesNoUndoStep) {
    const char* kText = "alpha beta\ngamma";
    struct Restyle {
        const char* what;
        std::function<void()> run;
    };
    const Restyle real[] = {
        {"colour", [&] { tv->setColor(0xC02020); }},
        {"size", [&] { tv->setFontSize(20); }},
        {"alignment", [&] { tv->setAlignment(JX_ALIGN_CENTER); }},
        {"colour removed", [&] { tv->setColor(-1); }},
    };
    tv->setText(S(kText));
    select(6, 4);  // "beta"
    // Nothing to remove yet: no colour, so taking it away changes nothing.
    const int first = listener->changes;
    tv->setColor(-1);
    tv->setFontSize(0);
    tv->setAlignment(JX_ALIGN_LEFT);
    EXPECT_EQ(listener->changes, first);
    EXPECT_FALSE(tv->canUndo());
    std::vector<Ref<AttributedString>> states = {tv->attributedText()};
    for (const Restyle& r : real) {
        SCOPED_TRACE(r.what);
        const int changes = listener->changes;
        r.run();
        EXPECT_EQ(listener->changes, changes + 1);
        EXPECT_FALSE(tv->attributedText()->equals(states.back())) << "a real restyle changes the text";
        states.push_back(tv->attributedText());
        r.run();
        EXPECT_EQ(listener->changes, changes + 1) << "the same again tells nothing";
        EXPECT_TRUE(tv->attributedText()->equals(states.back()));
    }
    for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_TRUE(tv->canUndo());
        tv->undo();
        EXPECT_TRUE(tv->attributedText()->equals(states[k - 1])) << "undo " << states.size() - k;
    }
    EXPECT_FALSE(tv->canUndo());
    for (size_t k = 1; k < states.size(); ++k) {
        tv->redo();
        EXPECT_TRUE(tv->attributedText()->equals(states[k])) << "redo " << k;
    }
    EXPECT_FALSE(tv->canRedo());
}

TEST_F(TextViewTest, UnhandledKeysGoToTheNextResponder) {
    Ref<KeySpy> spy = make<KeySpy>();
    tv->setNextResponder(spy);
    tv->setText(S("ab"));
    key(9, 0, SHIFT);  // Shift+Tab and Ctrl+Tab leave the view
    key(9, 0, CTRL);
    key(27);    // escape
    key(0xE9);  // outside 32 to 126
    EXPECT_EQ(spy->keys, (std::vector<int>{9, 9, 27, 0xE9}));
    EXPECT_EQ(text(), "ab");
    EXPECT_TRUE(tv->acceptsFirstResponder());
    // A plain Tab is text.
    select(2, 0);
    key(9);
    EXPECT_EQ(text(), "ab\t");
    EXPECT_EQ(spy->keys.size(), 4u);
}

// ---- mouse, wheel and geometry ------------------------------------------------------------------
TEST_F(TextViewTest, ClicksLandOnTheNearestOffset) {
    tv->setText(S("abc\ndef"));
    // View at (10, 20); text starts 4 pixels in; 7 pixels per byte; lines 18 high.
    struct Case {
        int x, y, want;
    } cases[] = {
        {10 + 4 + 14, 20 + 10, 2},       // exactly at the x of offset 2
        {10 + 4 + 17, 20 + 10, 2},       // 3 from offset 2, 4 from offset 3
        {10 + 4 + 3, 20 + 10, 0},        // 3 from 0, 4 from 1
        {10 + 0, 20 + 10, 0},            // left of the line
        {10 + 4 + 100, 20 + 10, 3},      // past the end of the line
        {10 + 4 + 7, 20 + 4 + 18 + 2, 5},  // second line
        {10 + 4 + 7, 20 + 95, 5},        // below the last line
    };
    for (const Case& c : cases) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventMouseDown;
        e->x = int16_t(c.x);
        e->y = int16_t(c.y);
        tv->mouseDown(e);
        EXPECT_EQ(tv->caret, c.want) << c.x << "," << c.y;
        EXPECT_EQ(tv->selLen, 0);
    }
    // Dragging extends from where the button went down.
    Ref<JXEvent> e = make<JXEvent>();
    e->x = 10 + 4 + 7;
    e->y = 20 + 10;
    tv->mouseDown(e);
    e->x = 10 + 4 + 21;
    e->y = 20 + 4 + 18 + 2;
    tv->mouseDragged(e);
    EXPECT_EQ(tv->selStart, 1);
    EXPECT_EQ(tv->selLen, 6);

    tv->setText(S("   "));
    tv->mouseDown(e);
    EXPECT_EQ(tv->caret, 3);  // no lines: the end of the text
}

TEST_F(TextViewTest, WheelAndCaretScrolling) {
    Ref<JXEvent> e = make<JXEvent>();
    e->a = 1;
    tv->scrollWheel(e);
    EXPECT_EQ(tv->scrollY, 0);  // at the top already
    e->a = -1;
    tv->scrollWheel(e);
    EXPECT_EQ(tv->scrollY, 54);

    // Ten lines of 18 pixels in a visible height of 92: the caret on the last
    // line scrolls it into view, and going to the start scrolls back.
    tv->setText(S("0\n1\n2\n3\n4\n5\n6\n7\n8\n9"));
    tv->moveTo(tv->length(), false);
    EXPECT_EQ(tv->scrollY, 10 * 18 - 92);
    tv->moveTo(0, false);
    EXPECT_EQ(tv->scrollY, 0);
}

// Loading a text in the middle of a typing run, scrolled down: the first
// keystroke after it must snapshot the loaded text, and the new text shows
// from its top.
TEST_F(TextViewTest, SetTextEndsTheTypingRunAndScrollsToTheTop) {
    tv->setText(S("0\n1\n2\n3\n4\n5\n6\n7\n8\n9"));
    tv->moveTo(tv->length(), false);
    tv->typeText(S("x"));
    ASSERT_TRUE(tv->typingRun);
    ASSERT_GT(tv->scrollY, 0);
    tv->setText(S("short"));
    EXPECT_FALSE(tv->typingRun);
    EXPECT_EQ(tv->scrollY, 0);
    tv->typeText(S("!"));
    EXPECT_EQ(text(), "!short");
    ASSERT_TRUE(tv->canUndo());
    tv->undo();
    EXPECT_EQ(text(), "short");
}

// Undo snapshots keep only differences once newer steps exist: random
// edits of styled multi-byte text, then undo to the start and redo to the
// end, every state passed must be one the text really had, in order.
TEST_F(TextViewTest, UndoAndRedoThroughDifferenceSnapshotsRestoreEveryState) {
    std::mt19937 rng(2024);
    static const char* const pieces[] = {"a", "xyz", "\xC3\xA9", "\xE2\x82\xAC!", "\n", " word "};
    Ref<AttributedString> start = AttributedString::withString(S("Caf\xC3\xA9 au lait \xE2\x82\xAC 3"));
    JXTextStyle::setBold(start, true, 0, 5);
    JXTextStyle::setColor(start, 0x336699, 9, 4);
    tv->setAttributedText(start);
    std::vector<Ref<AttributedString>> states{tv->attributedText()};
    for (int step = 0; step < 150; ++step) {
        const int32_t n = tv->length();
        int32_t a = n ? int32_t(rng() % uint32_t(n + 1)) : 0;
        int32_t b = n ? int32_t(rng() % uint32_t(n + 1)) : 0;
        while (a > 0 && (uint8_t(tv->model->_text()->cString()[a]) & 0xC0) == 0x80) --a;
        while (b > 0 && b < n && (uint8_t(tv->model->_text()->cString()[b]) & 0xC0) == 0x80) --b;
        select(std::min(a, b), std::abs(a - b));
        switch (rng() % 6) {
        case 0: tv->insertText(S(pieces[rng() % 6])); break;
        case 1: tv->removeRange(std::min(a, b), std::max(a, b)); break;
        case 2: tv->toggleBold(); break;
        case 3: tv->setColor(int32_t(rng() % 0x1000000)); break;
        case 4: tv->toggleUnderline(); break;
        default:
            for (int k = 0; k < 3; ++k) tv->typeText(S(pieces[rng() % 6]));  // one typing run
            break;
        }
        states.push_back(tv->attributedText());
    }
    auto indexOf = [&](size_t below) {
        for (size_t i = below; i-- > 0;)
            if (tv->model->equals(states[i].get())) return int(i);
        return -1;
    };
    // Undo: each state is an earlier one than the last, down to the start.
    std::vector<int> visited{int(states.size()) - 1};
    while (tv->canUndo()) {
        tv->undo();
        const int at = indexOf(size_t(visited.back()));
        ASSERT_GE(at, 0) << "undo produced a text the view never had, after " << visited.size() << " undos";
        visited.push_back(at);
    }
    EXPECT_EQ(visited.back(), 0);
    // Redo walks the same states back up.
    for (size_t k = visited.size() - 1; k-- > 0;) {
        ASSERT_TRUE(tv->canRedo());
        tv->redo();
        ASSERT_TRUE(tv->model->equals(states[size_t(visited[k])].get())) << "redo step " << k;
    }
    EXPECT_FALSE(tv->canRedo());
}

TEST(TextSnapshot, KeepsOnlyTheDifferenceAndRefusesAnotherBase) {
    Ref<AttributedString> before = AttributedString::withString(String::withCString("hello big world"));
    JXTextStyle::setItalic(before, true, 6, 3);
    Ref<JXTextSnapshot> snap = JXTextSnapshot::of(before);
    ASSERT_TRUE(snap->isWhole());
    Ref<AttributedString> after = before->copy();
    Range big(6, 4);
    after->replace(&big, String::withCString(""));  // "hello world"
    snap->shrinkAgainst(after);
    EXPECT_FALSE(snap->isWhole());
    EXPECT_EQ(snap->heldBytes(), 4);
    Ref<AttributedString> back = snap->resolve(after);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(before));
    // Same text, other styles: the styles count as a difference.
    Ref<AttributedString> restyled = before->copy();
    JXTextStyle::setBold(restyled, true, 0, 5);
    Ref<JXTextSnapshot> s2 = JXTextSnapshot::of(before);
    s2->shrinkAgainst(restyled);
    EXPECT_TRUE(s2->resolve(restyled)->equals(before));
    // Not the text it was taken against: nothing to restore, never a mix.
    EXPECT_FALSE(snap->resolve(before));
}

// A step checks the bytes where its difference applies, not the whole text:
// a same-length change far from it (made behind the view's back) stays
// through the restore, one near it is refused, as is another length.
TEST(TextSnapshot, ChecksTheBytesAroundItsDifference) {
    std::string text(20000, 'a');
    Ref<AttributedString> before = AttributedString::withString(S(text.c_str()));
    Ref<JXTextSnapshot> snap = JXTextSnapshot::of(before);
    Ref<AttributedString> after = before->copy();
    Range at(10000, 1);
    after->replace(&at, S("b"));
    snap->shrinkAgainst(after);
    EXPECT_EQ(snap->heldBytes(), 1);
    auto changed = [&](int32_t where) {
        Ref<AttributedString> t = after->copy();
        Range r(where, 1);
        t->replace(&r, S("z"));
        return t;
    };
    Ref<AttributedString> back = snap->resolve(changed(100));
    ASSERT_TRUE(back);
    std::string expected = text;
    expected[100] = 'z';
    EXPECT_EQ(std::string(back->_text()->cString()), expected);
    EXPECT_FALSE(snap->resolve(changed(10000 + 40)));
    EXPECT_FALSE(snap->resolve(changed(10000 - 40)));
    Ref<AttributedString> longer = after->copy();
    longer->appendString(S("!"));
    EXPECT_FALSE(snap->resolve(longer));
}

// A tracking snapshot follows changes told to it before they are made and
// gives back the text as it was, before and after its step ends.
TEST(TextSnapshot, TrackingKeepsWhatTheChangesReplaced) {
    struct Edit {
        int32_t at, removed;
        const char* inserted;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"none", {}},
        {"one insertion", {{3, 0, "XY"}}},
        {"typing run", {{3, 0, "a"}, {4, 0, "b"}, {5, 0, "c"}}},
        {"edits on both sides", {{8, 2, "Q"}, {1, 1, ""}, {12, 0, "tail"}}},
        {"inside an earlier change", {{2, 6, "0123456789"}, {4, 3, "z"}}},
        {"everything", {{0, 15, ""}, {0, 0, "new"}}},
        {"at the end", {{15, 0, "!"}, {16, 0, "?"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AttributedString> cur = AttributedString::withString(String::withCString("hello big world"));
        JXTextStyle::setItalic(cur, true, 6, 3);
        Ref<AttributedString> before = cur->copy();
        Ref<JXTextSnapshot> snap = JXTextSnapshot::tracking(cur);
        EXPECT_FALSE(snap->isWhole());
        for (const Edit& e : c.edits) {
            Ref<AttributedString> piece = AttributedString::withString(String::withCString(e.inserted));
            JXTextStyle::setBold(piece, true, 0, piece->length());
            snap->noteReplace(cur, e.at, e.removed, piece->length());
            Range r(e.at, e.removed);
            cur->replaceWithAttributed(&r, piece);
        }
        Ref<AttributedString> back = snap->resolve(cur);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->equals(before)) << back->text()->cString();
        // Another text is not followed: nothing to restore.
        Ref<AttributedString> other = cur->copy();
        EXPECT_FALSE(snap->resolve(other));
        // Once the step ends, the difference holds against the text as it is.
        snap->shrinkAgainst(cur);
        EXPECT_TRUE(snap->resolve(cur)->equals(before));
        EXPECT_TRUE(snap->resolve(other)->equals(before));
        Range one(0, 1);
        other->replace(&one, String::withCString("#"));
        if (cur->length() > 0) EXPECT_FALSE(snap->resolve(other));
    }
}

// The kept layout after each edit is the layout of the whole text made anew,
// and the caret scrolls as it would in a view laid out from scratch.
// The lines the view keeps (all of them checked) are those of a fresh wrap.
void expectKeptLinesFresh(JXTextView* tv) {
    Ref<Array> kept = tv->drawnLines();
    Ref<Array> laid = JXTextLayout::wrapAttr(tv->model, std::max(tv->bounds().w - 8, 8), tv->size0());
    ASSERT_EQ(kept->count(), laid->count());
    for (uint32_t k = 0; k < kept->count(); ++k) {
        const auto* x = static_cast<Range*>(kept->_readSlot(k));
        const auto* y = static_cast<Range*>(laid->_readSlot(k));
        ASSERT_EQ(std::make_pair(x->location, x->length), std::make_pair(y->location, y->length)) << "line " << k;
    }
}

TEST_F(TextViewTest, EditedLayoutEqualsAFreshLayout) {
    std::mt19937 rng(16);
    const char* pieces[] = {"word ", "\n", "\xC3\xA9t\xC3\xA9 ", "longerwordthanthewidthallows ", " ", "\n\n", "x"};
    Ref<AttributedString> start = AttributedString::withString(
        S("One paragraph of several words.\nA second one, also long enough to wrap twice over.\n\nLast"));
    JXTextStyle::setSize(start, 20, 4, 9);
    tv->setAttributedText(start);
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(step);
        (void)tv->drawnLines();  // laid out, so the next edit re-lays only its paragraphs
        const int32_t scrolled = tv->scrollY;
        const int32_t n = tv->length();
        auto boundary = [&](int32_t i) { return charStart(i); };
        const int32_t a = boundary(int32_t(rng() % uint32_t(n + 1)));
        const int32_t b = boundary(std::min<int32_t>(n, a + int32_t(rng() % 12)));
        switch (rng() % 4) {
        case 0:
        case 1:
            tv->selStart = tv->caret = tv->anchor = a;
            tv->selLen = 0;
            tv->typeText(S(pieces[rng() % std::size(pieces)]));
            break;
        case 2:
            tv->removeRange(a, b);
            break;
        default:
            select(a, b - a);
            tv->setFontSize(rng() % 2 ? 24 : 0);
            break;
        }
        ASSERT_NO_FATAL_FAILURE(expectKeptLinesFresh(tv));
        // The same caret in a view laid out from scratch scrolls to the same place.
        Ref<JXTextView> other = make<JXTextView>();
        root->addSubview(other, tv->frame());
        other->setAttributedText(tv->model);
        other->caret = tv->caret;
        other->scrollY = scrolled;
        other->scrollToCaret();
        tv->scrollY = scrolled;
        tv->scrollToCaret();
        EXPECT_EQ(tv->scrollY, other->scrollY);
        other->removeFromSuperview();
    }
}

// Long paragraphs are wrapped again only near an edit: the kept lines must
// still be those of a fresh layout, for paragraphs of many words, one word
// cut into pieces (single and multi-byte characters) and styled words.
TEST_F(TextViewTest, EditsInLongParagraphsKeepTheFreshLayout) {
    auto repeat = [](const char* unit, int times) {
        std::string out;
        for (int k = 0; k < times; ++k) out += unit;
        return out;
    };
    struct Doc {
        const char* name;
        std::string text;
        bool styled;
    };
    const Doc docs[] = {
        {"words", repeat("lorem ipsum dolor sit amet ", 120), false},
        {"styled words", repeat("the quick brown fox jumps ", 120), true},
        {"one word", repeat("abcdefghij", 300), false},
        {"one styled word", repeat("abcdefghij", 300), true},
        {"one word of two-byte characters", repeat("\xC3\xA9", 900), false},
        {"paragraphs of one word", repeat("abcdefghijabcdefghijabcdefghijabcdefghij\n", 40), false},
    };
    const char* pieces[] = {"x", " ", "\n", "word ", "abcdefghijklmnopqrstuvwxyzabcdefghij", "\xC3\xA9"};
    for (const Doc& doc : docs) {
        SCOPED_TRACE(doc.name);
        std::mt19937 rng(45);
        Ref<AttributedString> start = AttributedString::withString(S(doc.text.c_str()));
        if (doc.styled)
            for (int32_t at = 0; at + 20 < start->length(); at += 23) JXTextStyle::setBold(start, true, at, 7);
        tv->setAttributedText(start);
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE(step);
            if (step % 3 == 0) (void)tv->drawnLines();  // else the lines an edit left unchecked stay so
            const int32_t scrolled = tv->scrollY;
            const int32_t n = tv->length();
            auto boundary = [&](int32_t i) { return charStart(i); };
            const int32_t a = boundary(int32_t(rng() % uint32_t(n + 1)));
            // Mostly short deletions; now and then most of the rest of a line or more.
            const int32_t span = rng() % 5 == 0 ? int32_t(rng() % 400) : int32_t(rng() % 4);
            const int32_t b = boundary(std::min<int32_t>(n, a + span));
            bool scrolls = false;  // the edit keeps the caret in view
            switch (rng() % 4) {
            case 0:
            case 1:
                tv->selStart = tv->caret = tv->anchor = a;
                tv->selLen = 0;
                tv->typeText(S(pieces[rng() % std::size(pieces)]));
                scrolls = true;
                break;
            case 2:
                tv->removeRange(a, b);
                scrolls = a < b;
                break;
            default:
                select(a, b - a);
                tv->toggleBold();
                break;
            }
            // The caret was kept in view from the lines checked so far: where
            // a view laid out from scratch scrolls too.
            const int32_t editedScroll = tv->scrollY;
            Ref<JXTextView> other = make<JXTextView>();
            root->addSubview(other, tv->frame());
            other->setAttributedText(tv->model);
            other->caret = tv->caret;
            other->scrollY = scrolled;
            other->scrollToCaret();
            if (scrolls) EXPECT_EQ(editedScroll, other->scrollY);
            other->removeFromSuperview();
            ASSERT_NO_FATAL_FAILURE(expectKeptLinesFresh(tv));
        }
    }
}

// What a view draws, one entry a text piece: its text, place, face, size,
// weight and slant, and the fills (background, selection, underline, caret).
std::vector<std::string> drawnPieces(JXTextView* view) {
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    view->drawRect(g, view->bounds());
    std::vector<std::string> out;
    for (const auto& c : g->calls) {
        if (c.op == JXTestGraphics::DrawTextFontRGBA)
            out.push_back(c.text + " @" + std::to_string(c.r.x) + "," + std::to_string(c.r.y) + " " + c.family + " " +
                          std::to_string(c.size) + " " + std::to_string(c.values[0]) + std::to_string(c.values[1]));
        else if (c.op == JXTestGraphics::FillRectRGB)
            out.push_back("fill " + std::to_string(c.r.x) + "," + std::to_string(c.r.y) + " " + std::to_string(c.r.w) +
                          "x" + std::to_string(c.r.h));
    }
    return out;
}

// The text and styles a view draws and the lines it keeps are those of a view
// given the same text afresh.
void expectLikeAFreshView(JXTextView* tv, JXView* parent) {
    Ref<JXTextView> fresh = make<JXTextView>();
    parent->addSubview(fresh, tv->frame());
    fresh->setAttributedText(tv->model);
    fresh->caret = fresh->anchor = tv->caret;
    fresh->selStart = tv->selStart;
    fresh->selLen = tv->selLen;
    fresh->scrollY = tv->scrollY;
    EXPECT_EQ(drawnPieces(tv), drawnPieces(fresh));
    fresh->removeFromSuperview();
    expectKeptLinesFresh(tv);
}

// ---- long texts: wrapped where they are shown, edited or asked for ----------------------------
// The lines a view draws, each the text of its runs in order (a line's runs
// go left to right; the next line starts at the left again).
std::vector<std::string> drawnLineTexts(JXTextView* view) {
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    view->drawRect(g, view->bounds());
    std::vector<std::string> out;
    int32_t lastX = INT32_MAX;
    for (const auto& c : g->calls) {
        if (c.op != JXTestGraphics::DrawTextFontRGBA) continue;
        if (c.r.x <= lastX) out.emplace_back();
        out.back() += c.text;
        lastX = c.r.x;
    }
    return out;
}

// The texts of the non-empty lines of a fresh wrap, as drawn.
std::vector<std::string> freshLineTexts(JXTextView* tv) {
    Ref<Array> laid = JXTextLayout::wrapAttr(tv->model, std::max(tv->bounds().w - 8, 8), tv->size0());
    const char* t = tv->model->_text()->cString();
    std::vector<std::string> out;
    for (uint32_t k = 0; k < laid->count(); ++k) {
        const auto* ln = static_cast<Range*>(laid->_readSlot(k));
        if (ln->length == 0) continue;
        std::string line(t + ln->location, size_t(ln->length));
        std::replace(line.begin(), line.end(), '\n', ' ');
        out.push_back(line);
    }
    return out;
}

// Whether the drawn lines are consecutive lines of the fresh wrap.
bool runsOfFresh(const std::vector<std::string>& drawn, const std::vector<std::string>& fresh) {
    if (drawn.empty()) return true;
    return std::search(fresh.begin(), fresh.end(), drawn.begin(), drawn.end()) != fresh.end();
}

// About 72 KB of paragraphs (past what is wrapped whole at once) that tell each other apart: short ones, long
// ones that wrap several times, empty ones, some behind leading spaces, some
// with a larger size.
Ref<AttributedString> longParagraphs() {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> large;
    for (int k = 0; text.size() < 72 * 1024; ++k) {
        const size_t at = text.size();
        if (k % 7 == 3) text += "   ";
        text += "paragraph " + std::to_string(k);
        for (int w = 0; w < (k * 13) % 29; ++w) text += " word" + std::to_string(w);
        if (k % 11 == 5) large.emplace_back(int32_t(at), int32_t(text.size() - at));
        text += k % 5 == 4 ? "\n\n" : "\n";
    }
    Ref<AttributedString> as = AttributedString::withString(S(text.c_str()));
    for (auto [at, n] : large) JXTextStyle::setSize(as, 20, at, n);
    return as;
}

// A long text is laid out only where it is drawn, edited, clicked or walked
// through with the keys: after every step, the lines drawn are lines of a
// fresh layout of the whole text, a click lands on the line drawn under it,
// and at the end the lines kept are those of a fresh layout.
TEST_F(TextViewTest, ALongTextLaidOutWhereNeededDrawsTheLinesOfAFreshLayout) {
    for (bool styled : {false, true}) {
        SCOPED_TRACE(styled ? "setAttributedText" : "setText");
        std::mt19937 rng(styled ? 7 : 8);
        Ref<AttributedString> doc = longParagraphs();
        if (styled) tv->setAttributedText(doc);
        else tv->setText(doc->_text());
        const char* pieces[] = {"x", " ", "\n", "word ", "a much longer piece of typing ", "\n\n", "\xC3\xA9"};
        for (int step = 0; step < 50; ++step) {
            SCOPED_TRACE(step);
            const int32_t n = tv->length();
            auto boundary = [&](int32_t i) { return charStart(i); };
            const int32_t a = boundary(int32_t(rng() % uint32_t(n + 1)));
            switch (rng() % 7) {
            case 0:  // scrolled anywhere, as a scroll bar's drag does
                tv->scrollY = int32_t(rng() % 60000);
                break;
            case 1:
                select(a, 0);
                tv->typeText(S(pieces[rng() % std::size(pieces)]));
                break;
            case 2:  // a few characters, or a large part of the text
                tv->removeRange(a, boundary(std::min<int32_t>(n, a + int32_t(rng() % 3 == 0 ? rng() % 8000 : rng() % 5))));
                break;
            case 3:
                select(a, boundary(std::min<int32_t>(n, a + int32_t(rng() % 300))) - a);
                tv->setFontSize(rng() % 2 ? 24 : 0);
                break;
            case 4:
                select(a, 0);
                key(0, rng() % 2 ? 0x48 : 0x50);  // up or down
                break;
            case 5:
                select(a, 0);
                key(0, rng() % 2 ? 0x47 : 0x4F);  // home or end
                break;
            default:
                break;  // a click, below
            }
            const std::vector<std::string> fresh = freshLineTexts(tv);
            const std::vector<std::string> drawn = drawnLineTexts(tv);
            ASSERT_TRUE(runsOfFresh(drawn, fresh)) << (drawn.empty() ? "" : drawn.front());
            // A click in the view's middle lands on the line drawn there.
            Ref<JXTestGraphics> g = make<JXTestGraphics>();
            tv->drawRect(g, tv->bounds());
            for (const auto& c : g->calls) {
                if (c.op != JXTestGraphics::DrawTextFontRGBA || c.r.y < 30) continue;
                const int32_t at = tv->indexAt(c.r.x + 1, c.r.y + c.size / 2);
                const std::string text = tv->model->_text()->cString();
                EXPECT_NE(text.find(c.text, size_t(std::max(at - int32_t(c.text.size()), 0))), std::string::npos)
                    << "clicked on \"" << c.text << "\", landed at " << at;
                break;
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectKeptLinesFresh(tv));
    }
}

// Loading a long text and typing at its end lays out what the view shows,
// not the text: the lines measured do not grow with the document, for
// both loading calls.
class CountingTextView : public JXTextView {
public:
    int64_t measured = 0;
    int32_t lineHeightOf(const Range* ln) override {
        ++measured;
        return JXTextView::lineHeightOf(ln);
    }
};

TEST_F(TextViewTest, TypingAtTheEndOfALoadedTextMeasuresWhatShowsNotTheText) {
    struct Case {
        const char* name;
        int32_t lines;
        bool styled;
    };
    const Case cases[] = {{"setText, 20,000 lines", 20000, false}, {"setText, 200,000 lines", 200000, false},
                          {"setAttributedText, 20,000 lines", 20000, true},
                          {"setAttributedText, 200,000 lines", 200000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int32_t k = 0; k < c.lines; ++k) text += "line of text number " + std::to_string(k) + "\n";
        Ref<CountingTextView> view = make<CountingTextView>();
        root->addSubview(view, JXRect{10, 20, 200, 100});
        if (c.styled) view->setAttributedText(AttributedString::withString(S(text.c_str())));
        else view->setText(S(text.c_str()));
        Range end(view->length(), 0);
        view->setSelectedRange(&end);
        view->typeText(S("x"));
        const std::vector<std::string> drawn = drawnLineTexts(view);
        EXPECT_LT(view->measured, 2000);
        // What shows is the end of the text, the key typed last.
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back(), "x");
        EXPECT_EQ(drawn[drawn.size() - 2], "line of text number " + std::to_string(c.lines - 1));
        view->removeFromSuperview();
    }
}

// The model changed in place, behind the view's back, after the view drew
// it: the next drawing shows the model as it now is (lines, their heights,
// faces), not the lines wrapped before the change.
TEST_F(TextViewTest, ChangesMadeToTheModelInPlaceAreDrawn) {
    // Two paragraphs of two and one lines at 7 pixels a byte in 192 pixels.
    const char* kText = "The quick brown fox jumps over a lazy dog\nnear the bank";
    struct Case {
        const char* name;
        void (*change)(AttributedString* as);
    };
    const Case cases[] = {
        {"size", [](AttributedString* as) { JXTextStyle::setSize(as, 26, 0, as->length()); }},
        {"size of one word", [](AttributedString* as) { JXTextStyle::setSize(as, 30, 10, 5); }},
        {"bold", [](AttributedString* as) { JXTextStyle::setBold(as, true, 0, as->length()); }},
        {"monospace", [](AttributedString* as) { JXTextStyle::setMonospace(as, true, 4, 11); }},
        {"italic and underline",
         [](AttributedString* as) {
             JXTextStyle::setItalic(as, true, 0, 9);
             JXTextStyle::setUnderline(as, true, 16, 3);
         }},
        {"all attributes replaced",
         [](AttributedString* as) {
             Ref<Map> m = make<Map>();
             m->set(S("size"), Number::withI16(20));
             Range all(0, as->length());
             as->setAttributes(m, &all);
         }},
        {"a word replaced by one of the same length",
         [](AttributedString* as) {
             Range r(4, 11);  // "quick brown" becomes one word
             as->replace(&r, S("quickxbrown"));
         }},
        {"a space replaced by a line break",
         [](AttributedString* as) {
             Range r(19, 1);
             as->replace(&r, S("\n"));
         }},
        {"a byte inserted and another removed",
         [](AttributedString* as) {
             Range end(as->length() - 1, 1);
             as->replace(&end, S(""));
             Range front(0, 0);
             as->replace(&front, S("\n"));
         }},
        {"size removed",
         [](AttributedString* as) {
             Range all(0, as->length());
             as->removeAttribute(S("size"), &all);
         }},
        {"bold removed",
         [](AttributedString* as) {
             Range all(0, as->length());
             as->removeAttribute(S("bold"), &all);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AttributedString> start = AttributedString::withString(S(kText));
        // The removals start from styled text.
        JXTextStyle::setSize(start, 22, 0, 9);
        JXTextStyle::setBold(start, true, 20, 15);
        tv->setAttributedText(start);
        tv->moveTo(12, false);
        (void)drawnPieces(tv);  // drawn, and so laid out, before the change
        c.change(tv->model);
        expectLikeAFreshView(tv, root);
        // The view's own edits after the change keep it so.
        tv->moveTo(std::min(tv->length(), 20), false);
        tv->typeText(S("ab"));
        expectLikeAFreshView(tv, root);
    }
}

// A model of the user's editing: random insertions, deletions and restyling
// at random places of a text of many paragraphs, now and then a change made
// to the model in place, and the view scrolled about. After each, what the
// view draws where it is scrolled, and the lines it keeps, are a fresh
// view's.
TEST_F(TextViewTest, RandomEditsDrawWhatAFreshViewDraws) {
    std::mt19937 rng(2026);
    const char* words[] = {"a", "word", "paragraph", "\xC3\xA9t\xC3\xA9", "quite-a-long-word-to-cut-into-pieces", "of"};
    std::string text;
    for (int p = 0; p < 40; ++p) {
        const int n = int(rng() % 25);
        for (int w = 0; w < n; ++w) text += std::string(words[rng() % std::size(words)]) + (w + 1 < n ? " " : "");
        text += "\n";
    }
    tv->setText(S(text.c_str()));
    const char* typed[] = {"x", " ", "\n", "two words ", "\n\n", "\xC3\xA9"};
    for (int step = 0; step < 150; ++step) {
        SCOPED_TRACE(step);
        const int32_t n = tv->length();
        auto boundary = [&](int32_t i) { return charStart(i); };
        const int32_t a = boundary(int32_t(rng() % uint32_t(n + 1)));
        const int32_t b = boundary(std::min<int32_t>(n, a + int32_t(rng() % (rng() % 8 == 0 ? 300 : 6))));
        const uint32_t what = rng() % 10;
        if (what < 3) {
            tv->moveTo(a, false);
            tv->typeText(S(typed[rng() % std::size(typed)]));
        } else if (what < 5) {
            tv->removeRange(a, b);
        } else if (what < 8) {
            select(a, b - a);
            switch (rng() % 4) {
            case 0: tv->setFontSize(int32_t(rng() % 3) * 10); break;
            case 1: tv->toggleBold(); break;
            case 2: tv->setAlignment(int32_t(rng() % 3)); break;
            default: tv->setColor(0x336699); break;
            }
        } else if (what == 8) {
            // In place: the view is not told.
            if (rng() % 2) JXTextStyle::setSize(tv->model, 18, a, b - a);
            else {
                Range r(a, b - a);
                tv->model->replace(&r, S(std::string(size_t(b - a), 'q').c_str()));
            }
        } else {
            tv->scrollY = int32_t(rng() % 4000);
        }
        expectLikeAFreshView(tv, root);
    }
}

// Past 65,535 lines every line is still reached: Home and End, Up and Down,
// typing and keeping the caret in view act on the caret's own line.
TEST_F(TextViewTest, TextsOfMoreThan65535LinesKeepTheCaretsLine) {
    constexpr int32_t kLines = 70000;
    std::string text;
    for (int32_t k = 0; k < kLines; ++k) text += "x\n";  // line k starts at 2k
    tv->setText(S(text.c_str()));
    ASSERT_EQ(tv->drawnLines()->count(), uint32_t(kLines));
    const int32_t line = 65537, lh = 13 + 5;
    struct Case {
        const char* name;
        int code, ch;
        int32_t wantCaret, wantLine;
    };
    const Case cases[] = {
        {"home", 0x47, 0, 2 * line, line},
        {"end", 0x4F, 0, 2 * line + 1, line},
        {"down", 0x50, 0, 2 * (line + 1) + 1, line + 1},
        {"up", 0x48, 0, 2 * (line - 1) + 1, line - 1},
        {"typing", 0, 'y', 2 * line + 2, line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(2 * line + 1, 0);  // after the line's "x"
        tv->scrollY = 0;
        key(c.ch, c.code);
        EXPECT_EQ(tv->caret, c.wantCaret);
        const int32_t caretLine = c.wantLine;
        // In view: the caret's line lies inside the visible height (100 - 8).
        EXPECT_LE(tv->scrollY, caretLine * lh);
        EXPECT_GE(tv->scrollY + 92, caretLine * lh + lh);
        if (c.ch) {
            EXPECT_EQ(text.substr(0, size_t(2 * line) + 1) + "y" + text.substr(size_t(2 * line) + 1),
                      this->text());
            tv->undo();
            EXPECT_EQ(this->text(), text);
        }
    }
}

// An undo step copies nothing of the text but what its edits replace, and
// still restores every earlier state, in a text far longer than the edits.
TEST_F(TextViewTest, UndoStepsHoldOnlyWhatTheirEditsReplace) {
    std::string text;
    for (int k = 0; k < 2000; ++k) text += "sentence of some words. ";
    Ref<AttributedString> start = AttributedString::withString(S(text.c_str()));
    for (int32_t at = 0; at + 10 < start->length(); at += 24) JXTextStyle::setItalic(start, true, at, 8);
    tv->setAttributedText(start);
    struct Step {
        const char* name;
        int32_t at, len;
        const char* typed;  // null: delete the selection; "" toggles bold over it
        int32_t wantHeld;   // bytes the step's snapshot keeps once made
    };
    const Step steps[] = {
        {"insert", 1000, 0, "abc", 0},
        {"replace", 20000, 7, "z", 7},
        {"delete", 30000, 50, nullptr, 50},
        {"restyle", 100, 40, "", 40},
        {"insert at the end", -1, 0, "end", 0},
    };
    std::vector<Ref<AttributedString>> states{tv->attributedText()};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        select(st.at < 0 ? tv->length() : st.at, st.len);
        if (!st.typed) tv->removeRange(tv->selStart, tv->selStart + tv->selLen);
        else if (!*st.typed) tv->toggleBold();
        else tv->insertText(S(st.typed));
        Ref<JXTextSnapshot> newest = tv->lastSnapshot.strong();
        ASSERT_TRUE(newest);
        EXPECT_FALSE(newest->isWhole());
        EXPECT_EQ(newest->heldBytes(), st.wantHeld);
        states.push_back(tv->attributedText());
    }
    for (size_t k = states.size() - 1; k-- > 0;) {
        tv->undo();
        ASSERT_TRUE(tv->model->equals(states[k])) << "after undoing to state " << k;
    }
    EXPECT_FALSE(tv->canUndo());
    for (size_t k = 1; k < states.size(); ++k) {
        tv->redo();
        ASSERT_TRUE(tv->model->equals(states[k])) << "after redoing to state " << k;
    }
}

// Keys at the end of a long text cost the same at any length, whichever way
// the text came into the view (set plain or styled, inserted, typed or pasted
// whole, as a program that reads a file does) and whether keys are typed (one
// typing run) or inserted by the program (an undo step each): after the first
// key, the buffer typed into keeps its place and size, and ending a step
// reads only the bytes around its change, never the whole text.
TEST_F(TextViewTest, KeysAtTheEndOfALongTextCostTheSameOnEveryLoadingPath) {
    std::string doc;
    for (int k = 0; k < 4000; ++k) doc += "Line " + std::to_string(k) + " of the long document, in words.\n";
    Ref<String> whole = S(doc.c_str());
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    const struct {
        const char* path;
        std::function<void()> load;
    } paths[] = {
        {"setText", [&] { tv->setText(whole); }},
        {"setAttributedText", [&] { tv->setAttributedText(AttributedString::withString(whole)); }},
        {"insertText", [&] { tv->setText(S("")); tv->insertText(whole); }},
        {"typeText", [&] { tv->setText(S("")); tv->typeText(whole); }},
        {"paste", [&] {
             tv->setText(S(""));
             JXPasteboard::general()->writeText(doc.c_str());
             key('v', 0, CTRL);
         }},
    };
    constexpr int kKeys = 100;
    for (const auto& p : paths) {
        for (bool typed : {true, false}) {
            SCOPED_TRACE(std::string(p.path) + (typed ? ", keys typed" : ", keys inserted"));
            p.load();
            ASSERT_EQ(tv->length(), int32_t(doc.size()));
            select(tv->length(), 0);
            auto press = [&] {
                if (typed) tv->typeText(S("x"));
                else tv->insertText(S("x"));
                tv->drawRect(g, tv->bounds());
                g->clearCalls();
            };
            press();
            const char* buffer = tv->model->_text()->cString();
            const uint32_t room = tv->model->_text()->capacity();
            const uint64_t checkedBefore = JXTextSnapshot::_bytesChecked();
            int moved = 0;
            for (int k = 0; k < kKeys; ++k) {
                press();
                moved += tv->model->_text()->cString() != buffer || tv->model->_text()->capacity() != room;
            }
            EXPECT_EQ(moved, 0);
            EXPECT_LT(JXTextSnapshot::_bytesChecked() - checkedBefore, uint64_t(kKeys) * 1024);
            EXPECT_EQ(tv->length(), int32_t(doc.size()) + kKeys + 1);
            // Undone key by key, the text is the loaded one again.
            if (!typed) {
                for (int k = 0; k <= kKeys; ++k) tv->undo();
                EXPECT_EQ(tv->length(), int32_t(doc.size()));
                EXPECT_EQ(text(), doc);
            }
        }
    }
}

TEST_F(TextViewTest, LineGeometry) {
    tv->setText(S("ab cd"));
    JXTextStyle::setSize(tv->model, 20, 3, 2);
    Ref<Array> lines = tv->drawnLines();
    ASSERT_EQ(lines->count(), 1u);
    Ref<Object> ln = lines->get(0);
    EXPECT_EQ(tv->lineHeightOf(static_cast<Range*>(ln.get())), 25);
    Range empty(0, 0);
    EXPECT_EQ(tv->lineHeightOf(&empty), 18);

    // Centre: a 50-pixel line in a measure of 101 starts at 4 + 25.
    tv->setText(S("abcd"));
    JXTextStyle::setSize(tv->model, 24, 0, 4);  // (24 + 1) / 2 = 12 pixels per byte
    JXTextStyle::setAlignment(tv->model, JX_ALIGN_CENTER, 0, 4);
    Range all(0, 4);
    const int32_t w = 48;
    EXPECT_EQ(tv->xIn(&all, 0, 101), 4 + (101 - w) / 2);
    EXPECT_EQ(tv->xIn(&all, 4, 101), 4 + (101 - w) / 2 + w);

    // A view 10 pixels wide wraps at 8 pixels.
    tv->setFrame(JXRect{10, 20, 10, 100});
    tv->setText(S("ab"));
    EXPECT_EQ(tv->drawnLines()->count(), 2u);
}

TEST_F(TextViewTest, DrawsBackgroundSelectionTextUnderlineAndCaret) {
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    // Empty: background and border only.
    tv->drawRect(g, tv->bounds());
    ASSERT_EQ(g->calls.size(), 5u);
    EXPECT_EQ(g->calls[0].op, JXTestGraphics::FillRectRGB);
    EXPECT_EQ(g->calls[0].red, 255);

    tv->setText(S("ab\ncd"));
    JXTextStyle::setUnderline(tv->model, true, 3, 1);
    JXTextStyle::setBold(tv->model, true, 3, 1);
    JXTextStyle::setColor(tv->model, 0x102030, 3, 1);
    tv->setInk(0x0000FF);
    tv->moveTo(4, false);
    g->clearCalls();
    tv->drawRect(g, tv->bounds());
    std::vector<JXTestGraphics::Call> texts, fills;
    for (const auto& c : g->calls) {
        if (c.op == JXTestGraphics::DrawTextFontRGBA) texts.push_back(c);
        if (c.op == JXTestGraphics::FillRectRGB) fills.push_back(c);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "ab");
    EXPECT_EQ(texts[0].blue, 255);  // the ink
    EXPECT_EQ(texts[0].r.x, 4);
    EXPECT_EQ(texts[0].r.y, 4 + 18 - 13 - 3);
    EXPECT_EQ(texts[1].text, "c");
    EXPECT_EQ(texts[1].red, 0x10);
    EXPECT_EQ(texts[1].r.y, 4 + 18 + 18 - 13 - 3);
    EXPECT_EQ(texts[2].text, "d");
    // Background, underline under "c" (8 wide, bold), caret after it.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].r, (JXRect{4, int16_t(4 + 18 + 18 - 3), 8, 1}));
    EXPECT_EQ(fills[2].r, (JXRect{12, int16_t(4 + 18 + 1), 1, 16}));

    // A selection is filled and hides the caret.
    tv->moveTo(0, false);
    tv->moveTo(2, true);
    g->clearCalls();
    tv->drawRect(g, tv->bounds());
    int selectionFills = 0;
    for (const auto& c : g->calls)
        if (c.op == JXTestGraphics::FillRectRGB && c.red == 0xB4) ++selectionFills;
    EXPECT_EQ(selectionFills, 1);
}

// A run that names a pen and no colour (a markdown code span) is drawn in
// the pen's colour; a colour of its own wins over its pen; other runs take
// the ink.
TEST_F(TextViewTest, ARunWithAPenIsDrawnInThePensColour) {
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    tv->setText(S("a code b red"));
    JXTextStyle::setMonospace(tv->model, true, 2, 4);
    JXTextStyle::setPen(tv->model, JXMD_CODE_PEN, 2, 4);
    JXTextStyle::setPen(tv->model, 2, 9, 3);
    JXTextStyle::setColor(tv->model, 0x102030, 9, 3);
    tv->setInk(0x0000FF);
    tv->drawRect(g, tv->bounds());
    std::vector<JXTestGraphics::Call> texts;
    for (const auto& c : g->calls)
        if (c.op == JXTestGraphics::DrawTextFontRGBA) texts.push_back(c);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1].text, "code");
    EXPECT_EQ(texts[1].family, "monospace");
    EXPECT_EQ((std::vector<int32_t>{texts[1].red, texts[1].green, texts[1].blue}),
              (std::vector<int32_t>{128, 128, 128}));
    EXPECT_EQ(texts[2].text, " b ");
    EXPECT_EQ(texts[2].blue, 255) << "the ink";
    EXPECT_EQ(texts[2].family, "");
    EXPECT_EQ((std::vector<int32_t>{texts[3].red, texts[3].green, texts[3].blue}),
              (std::vector<int32_t>{0x10, 0x20, 0x30}));
}

// A driver without native text views: text views draw themselves.
class SelfDrawnDriver : public JXTestDriver {
public:
    SelfDrawnDriver() : JXTestDriver(JXTestMode::Gtk) {
        setOptionalMask(optionalMask() & ~jxOptionalBit(JXOpTextViewSetAll));
    }
};

TEST(TextViewWindow, WindowInputReachesTheViewAndItsPixelsShowIt) {
    Ref<SelfDrawnDriver> d = Ref<SelfDrawnDriver>::adopt(new SelfDrawnDriver());
    gDriver = d;
    Ref<JXWindow> w = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    w->open("Text", JXRect{0, 0, 300, 200}, root);
    Ref<JXTextView> tv = make<JXTextView>();
    EXPECT_EQ(tv->kind(), JXKindView);
    root->addSubview(tv, JXRect{20, 30, 200, 100});
    tv->setText(S("ab"));
    tv->setBackgroundColor(0x204060);

    auto send = [&](uint8_t kind, int16_t x, int16_t y, uint16_t key, uint16_t mods, int32_t a = 0) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = kind;
        e->x = x;
        e->y = y;
        e->key = key;
        e->modifiers = mods;
        e->a = a;
        if (kind == JXEventMouseDown) w->dispatchMouse(e);
        else if (kind == JXEventKeyDown) w->dispatchKey(e);
        else w->dispatchWheel(e);
    };
    // A click just after "a" focuses the view and puts the caret there.
    send(JXEventMouseDown, 20 + 4 + 7, 30 + 8, 0, 0);
    EXPECT_EQ(w->firstResponder(), tv.get());
    EXPECT_EQ(tv->caret, 1);
    send(JXEventKeyDown, 0, 0, 'X', 0);
    send(JXEventKeyDown, 0, 0, uint16_t(0x4D << 8), JX_MOD_SHIFT);
    EXPECT_STREQ(tv->text()->cString(), "aXb");
    EXPECT_EQ(tv->selStart, 2);
    EXPECT_EQ(tv->selLen, 1);
    send(JXEventKeyDown, 0, 0, 'z', JX_MOD_CTRL);
    EXPECT_STREQ(tv->text()->cString(), "ab");

    d->flushPaints();
    const JXImage* canvas = d->window(w->handle())->canvas;
    ASSERT_TRUE(canvas);
    // Inside the view away from the text: the background; the border is grey.
    Ref<JXColor> bg = canvas->pixelAt(20 + 150, 30 + 80);
    EXPECT_EQ((std::vector<int>{bg->r, bg->g, bg->b}), (std::vector<int>{0x20, 0x40, 0x60}));
    Ref<JXColor> outside = canvas->pixelAt(10, 10);
    EXPECT_NE((std::vector<int>{outside->r, outside->g, outside->b}), (std::vector<int>{0x20, 0x40, 0x60}));
    // The caret after undo sits at offset 1: black, one pixel wide.
    Ref<JXColor> caretPx = canvas->pixelAt(20 + 4 + 7, 30 + 10);
    EXPECT_EQ((std::vector<int>{caretPx->r, caretPx->g, caretPx->b}), (std::vector<int>{0, 0, 0}));

    send(JXEventWheel, 30, 40, 0, 0, -2);
    EXPECT_EQ(tv->scrollY, 2 * 54);
    w->close();
    // The tree frees its node store through the driver: drop it first.
    tv = nullptr;
    root = nullptr;
    w = nullptr;
    gDriver = nullptr;
}

// The program's texts (bytes that are not UTF-8 and zero bytes too) and its
// positions after them, on a self-drawn view in an open window: the text
// drawn is the text the model holds, and text put at the caret the program
// placed lands there. Spaces and line ends are left out of the comparison:
// the drawing shows them as gaps, not as text.
TEST(TextViewWindow, TextAndPositionsTheProgramGivesHoldInTheDrawnText) {
    Ref<SelfDrawnDriver> d = Ref<SelfDrawnDriver>::adopt(new SelfDrawnDriver());
    gDriver = d;
    Ref<JXWindow> w = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    w->open("Text", JXRect{0, 0, 440, 300}, root);
    Ref<JXTextView> tv = make<JXTextView>();
    root->addSubview(tv, JXRect{10, 10, 420, 280});
    auto ink = [](const std::string& s) {
        std::string out;
        for (char ch : s)
            if (ch != ' ' && ch != '\n') out += ch;
        return out;
    };
    auto drawn = [&] {
        d->graphics->clearCalls();
        d->paint(w->handle(), JXRect{0, 0, 440, 300});
        std::string all;
        for (const JXTestGraphics::Call& c : d->graphics->calls)
            if (c.op == JXTestGraphics::DrawTextFontRGBA) all += c.text;
        return ink(all);
    };
    jxtest::runProgramTextCases(tv.get(), drawn, nullptr, ink);
    w->close();
    tv = nullptr;
    root = nullptr;
    w = nullptr;
    gDriver = nullptr;
}

// ---- native text views --------------------------------------------------------------------------
// A driver whose native text view keeps the text and runs it is given, and
// answers reads from them.
class NativeDriver : public JXTestDriver {
public:
    explicit NativeDriver(bool nativeUndo) : JXTestDriver(JXTestMode::Gtk) {
        uint32_t mask = optionalMask();
        if (nativeUndo) mask |= jxOptionalBit(JXOpTextViewUndo);
        setOptionalMask(mask);
    }
    std::string text;
    std::vector<int32_t> runs;
    int32_t selStart = 0, selLen = 0;
    int setAll = 0;
    void textViewSetAll(int32_t h, int32_t n, const char* t, int32_t nbytes, const int32_t* r, int32_t nruns) override {
        JXTestDriver::textViewSetAll(h, n, t, nbytes, r, nruns);
        ++setAll;
        text.assign(t, size_t(nbytes));
        runs.assign(r, r + 5 * nruns);
    }
    void textViewSize(int32_t, int32_t, int32_t* nbytes, int32_t* nruns) override {
        *nbytes = int32_t(text.size());
        *nruns = int32_t(runs.size() / 5);
    }
    int32_t textViewRead(int32_t, int32_t, char* buf, int32_t cap, int32_t* r, int32_t maxRuns) override {
        std::snprintf(buf, size_t(cap), "%s", text.c_str());
        const int32_t n = std::min<int32_t>(maxRuns, int32_t(runs.size() / 5));
        std::copy(runs.begin(), runs.begin() + 5 * n, r);
        return n;
    }
    void textViewSelection(int32_t, int32_t, int32_t* s, int32_t* l) override {
        *s = selStart;
        *l = selLen;
    }
    void textViewSetSelection(int32_t h, int32_t n, int32_t s, int32_t l) override {
        JXTestDriver::textViewSetSelection(h, n, s, l);
        selStart = s;
        selLen = l;
    }
    // The native text takes the replacement; its runs become one plain run.
    void textViewReplace(int32_t h, int32_t n, int32_t start, int32_t len, const char* t, int32_t nbytes,
                         const int32_t* r, int32_t nruns, int32_t attrsOnly) override {
        JXTestDriver::textViewReplace(h, n, start, len, t, nbytes, r, nruns, attrsOnly);
        if (!attrsOnly) text.replace(size_t(start), size_t(len), t, size_t(nbytes));
        runs = {0, int32_t(text.size()), 0, 0, 0};
    }
};

class NativeTextViewTest : public ::testing::Test {
protected:
    void TearDown() override {
        tv = nullptr;
        gDriver = nullptr;
    }
    void install(bool nativeUndo) {
        nd = Ref<NativeDriver>::adopt(new NativeDriver(nativeUndo));
        gDriver = nd;
        tv = make<JXTextView>();
    }
    Ref<NativeDriver> nd;
    Ref<JXTextView> tv;
};

TEST_F(NativeTextViewTest, PackingTable) {
    struct Case {
        bool bold, italic, underline, mono;
        int32_t align, color, size;
        int32_t flags, colour;
    } cases[] = {
        {true, false, true, false, JX_ALIGN_CENTER, -1, 0, 37, 0},
        {false, false, false, true, JX_ALIGN_JUSTIFY, 0x000000, 0, 56, 0x1000000},
        {false, true, false, false, JX_ALIGN_RIGHT, 0xABCDEF, 18, 2 | 16, 0x1ABCDEF},
    };
    for (const Case& c : cases) {
        Ref<JXTextStyle> st = make<JXTextStyle>();
        st->bold = c.bold, st->italic = c.italic, st->underline = c.underline, st->monospace = c.mono;
        st->alignment = c.align, st->color = c.color, st->size = int16_t(c.size);
        EXPECT_EQ(JXTextView::flagsOf(st), c.flags);
        EXPECT_EQ(JXTextView::colourOf(st), c.colour);
        EXPECT_TRUE(JXTextView::styleOfRun(c.flags, c.colour, c.size)->sameAs(st));
    }
    EXPECT_EQ(JXTextView::packColour(-5), 0);
    EXPECT_EQ(JXTextView::styleOfRun(0, 0, 0)->color, -1);
}

TEST_F(NativeTextViewTest, PackedRunsRoundTrip) {
    install(false);
    Ref<AttributedString> as = AttributedString::withString(S("plain bold \xC3\xA9 blue big\ncentred"));
    JXTextStyle::setBold(as, true, 6, 4);
    JXTextStyle::setItalic(as, true, 8, 5);
    JXTextStyle::setColor(as, 0x0000FF, 14, 4);
    JXTextStyle::setColor(as, 0x000000, 0, 2);
    JXTextStyle::setUnderline(as, true, 19, 3);
    JXTextStyle::setMonospace(as, true, 1, 1);
    JXTextStyle::setSize(as, 22, 19, 3);
    JXTextStyle::setAlignment(as, JX_ALIGN_CENTER, 23, 7);
    tv->setAttributedText(as);
    tv->nativeAttach(3, 7);
    EXPECT_EQ(nd->text, tv->text()->cString());
    EXPECT_EQ(nd->runs.size(), size_t(5 * as->runCount()));
    tv->pull();
    EXPECT_TRUE(tv->model->equals(as)) << tv->model->runCount() << " runs vs " << as->runCount();

    // A pen with no colour crosses as the pen's colour, as the view draws it;
    // a colour of its own wins.
    Ref<AttributedString> code = AttributedString::withString(S("a code b"));
    JXTextStyle::setMonospace(code, true, 2, 4);
    JXTextStyle::setPen(code, JXMD_CODE_PEN, 2, 4);
    JXTextStyle::setPen(code, 2, 7, 1);
    JXTextStyle::setColor(code, 0x0000FF, 7, 1);
    tv->setAttributedText(code);
    EXPECT_EQ(nd->runs, (std::vector<int32_t>{0, 2, 0, 0, 0, 2, 4, JX_TV_MONO, 0x1808080, 0, 6, 1, 0, 0, 0,
                                              7, 1, 0, 0x10000FF, 0}));

    // Plain runs cross as all zeros and come back without attributes.
    Ref<AttributedString> plain = AttributedString::withString(S("xy"));
    tv->setAttributedText(plain);
    EXPECT_EQ(nd->runs, (std::vector<int32_t>{0, 2, 0, 0, 0}));
    tv->pull();
    EXPECT_EQ(tv->model->runAttributes(0)->count(), 0u);

    // An empty model pushes nothing.
    tv->setText(S(""));
    EXPECT_EQ(nd->text, "");
    EXPECT_TRUE(nd->runs.empty());
}

// A markdown code span reaches the native view in its pen's colour and in
// the text's own face, like the text around it.
TEST_F(NativeTextViewTest, AMarkdownCodeSpanCrossesInItsPensColourOnly) {
    install(false);
    tv->nativeAttach(3, 7);
    tv->setAttributedText(JXMarkdown::parse("a `code` b"));
    EXPECT_EQ(nd->text, "a code b");
    EXPECT_EQ(nd->runs, (std::vector<int32_t>{0, 2, 0, 0, 0, 2, 4, 0, 0x1808080, 0, 6, 2, 0, 0, 0}));
}

TEST_F(NativeTextViewTest, AttachPushesLookTextSelectionTyping) {
    install(false);
    EXPECT_EQ(tv->kind(), JXKindTextView);
    tv->setText(S("abc"));
    tv->setBackgroundColor(0x000000);
    nd->log.clear();
    tv->nativeAttach(2, 5);
    std::vector<int32_t> ops;
    for (const auto& c : nd->log) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<int32_t>{JXOpTextViewSetLook, JXOpTextViewSetAll, JXOpTextViewSetSelection,
                                         JXOpTextViewSetTyping}));
    EXPECT_EQ(nd->log[0].args, (std::vector<int64_t>{2, 5, 0x1000000, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(tv->acceptsFirstResponder());  // Tab reaches it as any text view
    nd->log.clear();
    tv->focus();
    ASSERT_EQ(nd->log.size(), 1u);
    EXPECT_EQ(nd->log[0].op, JXOpTextViewFocus);

    // Keys go to the next responder in native mode.
    Ref<KeySpy> spy = make<KeySpy>();
    tv->setNextResponder(spy);
    Ref<JXEvent> e = make<JXEvent>();
    e->key = 'a';
    tv->keyDown(e);
    EXPECT_EQ(spy->keys.size(), 1u);
    EXPECT_STREQ(tv->text()->cString(), "abc");
}

TEST_F(NativeTextViewTest, NativeTypingWithoutNativeUndoIsOneSnapshotPerRun) {
    install(false);
    tv->setText(S("abc"));
    tv->nativeAttach(1, 1);
    // The user types "de" natively: two change callbacks, one undo step.
    nd->text = "abcd";
    nd->runs = {0, 4, 0, 0, 0};
    tv->nativeDidChange();
    nd->text = "abcde";
    nd->runs = {0, 5, 0, 0, 0};
    tv->nativeDidChange();
    EXPECT_STREQ(tv->text()->cString(), "abcde");
    const int pushesBefore = nd->setAll;
    auto replaces = [&] {
        return std::count_if(nd->log.begin(), nd->log.end(), [](const auto& c) { return c.op == JXOpTextViewReplace; });
    };
    const auto replacesBefore = replaces();
    tv->undo();
    EXPECT_STREQ(tv->text()->cString(), "abc");
    EXPECT_EQ(nd->text, "abc");  // the change went back to the native view, not the whole text
    EXPECT_EQ(nd->setAll, pushesBefore);
    EXPECT_EQ(replaces(), replacesBefore + 1);
    EXPECT_FALSE(tv->canUndo());
    tv->redo();
    EXPECT_EQ(nd->text, "abcde");
}

// A native view that claims more runs than it was asked for.
class OverreportingDriver : public NativeDriver {
public:
    OverreportingDriver() : NativeDriver(false) {}
    int32_t textViewRead(int32_t h, int32_t n, char* buf, int32_t cap, int32_t* r, int32_t maxRuns) override {
        return NativeDriver::textViewRead(h, n, buf, cap, r, maxRuns) + 1000;
    }
};

TEST_F(NativeTextViewTest, PullReadsNoMoreRunsThanItAskedFor) {
    Ref<OverreportingDriver> od = Ref<OverreportingDriver>::adopt(new OverreportingDriver());
    gDriver = od;
    tv = make<JXTextView>();
    Ref<AttributedString> as = AttributedString::withString(S("ab"));
    JXTextStyle::setBold(as, true, 0, 1);
    tv->setAttributedText(as);
    tv->nativeAttach(1, 1);
    tv->pull();
    EXPECT_TRUE(tv->model->equals(as));
}

// A program's insertions and removals change a native view's text as they
// change a drawn view's: the native text and the model agree after each,
// the caret ends after the insertion or at the removal, the delegate hears
// of each once, and undo takes each back.
TEST_F(NativeTextViewTest, ProgramEditsReachTheNativeTextAndTheDelegate) {
    for (bool native : {false, true}) {
        SCOPED_TRACE(native ? "native" : "drawn");
        install(false);
        Ref<Listener> listener = make<Listener>();
        tv->delegate = listener.get();
        tv->setText(S("Hello world"));
        if (native) tv->nativeAttach(1, 1);
        const struct {
            const char* what;
            std::function<void()> edit;
            const char* text;
            int32_t caret;
        } steps[] = {
            {"remove the first word", [&] { tv->removeRange(0, 6); }, "world", 0},
            {"insert at the caret", [&] { tv->insertText(S("big ")); }, "big world", 4},
            {"remove to the end", [&] { tv->removeRange(3, 40); }, "big", 3},
        };
        for (const auto& st : steps) {
            SCOPED_TRACE(st.what);
            const int before = listener->changes;
            st.edit();
            EXPECT_EQ(str(tv->text().get()), st.text);
            if (native) EXPECT_EQ(nd->text, st.text);
            EXPECT_EQ(tv->selectedRange()->location, st.caret);
            EXPECT_EQ(listener->changes, before + 1);
        }
        tv->undo();
        EXPECT_EQ(str(tv->text().get()), "big world");
        if (native) EXPECT_EQ(nd->text, "big world");
        tv = nullptr;
    }
}

TEST_F(NativeTextViewTest, NativeSelectionIsReadAndKeptInsideTheText) {
    install(true);
    tv->setText(S("hello"));
    tv->nativeAttach(1, 1);
    nd->selStart = 1;
    nd->selLen = 3;
    Ref<Range> r = tv->selectedRange();
    EXPECT_EQ(r->location, 1);
    EXPECT_EQ(r->length, 3);
    // A native selection beyond the model (before the next pull) is clamped.
    nd->selStart = 4;
    nd->selLen = 50;
    r = tv->selectedRange();
    EXPECT_EQ(r->location, 4);
    EXPECT_EQ(r->length, 1);

    // With native undo the view asks the driver.
    nd->log.clear();
    tv->canUndo();
    ASSERT_FALSE(nd->log.empty());
    EXPECT_EQ(nd->log.back().op, JXOpTextViewUndo);
    EXPECT_EQ(nd->log.back().args[2], 2);
}

}  // namespace

// ---- ranges over multi-byte text -----------------------------------------------------------------
bool wholeUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The model's own bytes, as they are kept (text() hands out a checked copy).
std::string modelBytes(const JXTextView* v) {
    return std::string(v->model->_text()->cString(), size_t(v->model->length()));
}

// Byte offsets that fall inside a character widen the range to whole
// characters (an empty one goes to its character's start), on both kinds of
// view and through every entry that takes a range; an edit that changes
// nothing tells the delegate nothing.
TEST_F(NativeTextViewTest, RangesInsideACharacterTakeWholeCharacters) {
    // "a", a four-byte emoji (bytes 1-4), "b" (5), a two-byte "é" (6-7).
    const std::string kMixed = "a\xF0\x9F\x98\x80" "b\xC3\xA9";
    struct Case {
        const char* what;
        std::function<void(JXTextView*)> edit;
        const char* text;  // after the edit
        int32_t selStart, selLen;
        bool changed;
    } cases[] = {
        {"remove 1-2", [](JXTextView* v) { v->removeRange(1, 2); }, "ab\xC3\xA9", 1, 0, true},
        {"remove 2-3", [](JXTextView* v) { v->removeRange(2, 3); }, "ab\xC3\xA9", 1, 0, true},
        {"remove 2-5", [](JXTextView* v) { v->removeRange(2, 5); }, "ab\xC3\xA9", 1, 0, true},
        {"remove 4-6", [](JXTextView* v) { v->removeRange(4, 6); }, "a\xC3\xA9", 1, 0, true},
        {"remove 7-8", [](JXTextView* v) { v->removeRange(7, 8); }, "a\xF0\x9F\x98\x80" "b", 6, 0, true},
        {"remove 0-1", [](JXTextView* v) { v->removeRange(0, 1); }, "\xF0\x9F\x98\x80" "b\xC3\xA9", 0, 0, true},
        {"remove nothing", [](JXTextView* v) { v->removeRange(3, 3); }, nullptr, 0, 0, false},
        {"select 2-3",
         [](JXTextView* v) {
             Range r(2, 1);
             v->setSelectedRange(&r);
         },
         nullptr, 1, 4, false},
        {"caret at 3",
         [](JXTextView* v) {
             Range r(3, 0);
             v->setSelectedRange(&r);
         },
         nullptr, 1, 0, false},
        {"insert at 3",
         [](JXTextView* v) {
             Range r(3, 0);
             v->setSelectedRange(&r);
             v->insertText(S("x"));
         },
         "ax\xF0\x9F\x98\x80" "b\xC3\xA9", 2, 0, true},
        {"replace 5-7",
         [](JXTextView* v) {
             Range r(5, 2);
             v->setSelectedRange(&r);
             v->insertText(S("z"));
         },
         "a\xF0\x9F\x98\x80" "z", 6, 0, true},
        {"insert nothing", [](JXTextView* v) { v->insertText(S("")); }, nullptr, 0, 0, false},
        {"bold 7-8",
         [](JXTextView* v) {
             Range r(7, 1);
             v->setSelectedRange(&r);
             v->toggleBold();
         },
         nullptr, 6, 2, true},
    };
    for (bool native : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(native ? "native, " : "drawn, ") + c.what);
            install(false);
            Ref<Listener> listener = make<Listener>();
            tv->setText(S(kMixed.c_str()));
            if (native) tv->nativeAttach(1, 1);
            tv->delegate = listener.get();
            c.edit(tv);
            const std::string want = c.text ? c.text : kMixed;
            EXPECT_EQ(modelBytes(tv), want);
            EXPECT_TRUE(wholeUtf8(modelBytes(tv)));
            if (native) EXPECT_EQ(nd->text, want);
            Ref<Range> sel = tv->selectedRange();
            EXPECT_EQ(sel->location, c.selStart);
            EXPECT_EQ(sel->length, c.selLen);
            EXPECT_EQ(listener->changes, c.changed ? 1 : 0);
            if (!native && std::string(c.what) == "bold 7-8") {  // the stand-in native view keeps no styles
                Ref<AttributedString> as = tv->attributedText();
                EXPECT_FALSE(JXTextStyle::at(as, 5)->bold);
                EXPECT_TRUE(JXTextStyle::at(as, 6)->bold);
                EXPECT_TRUE(JXTextStyle::at(as, 7)->bold);
            }
            tv = nullptr;
        }
    }
}

// 300 random removals and insertions at random byte offsets over text of
// one-, two-, three- and four-byte characters, against a model that keeps
// whole characters: the text always equals the model's, and the delegate
// hears exactly of the edits that changed it.
TEST_F(NativeTextViewTest, RandomEditsAtByteOffsetsKeepWholeCharactersAndNotifyOnlyChanges) {
    for (bool native : {false, true}) {
        SCOPED_TRACE(native ? "native" : "drawn");
        jxtest::RandomByteEdits edits(native ? 74 : 75);
        install(false);
        Ref<Listener> listener = make<Listener>();
        tv->setText(S(edits.text().c_str()));
        if (native) tv->nativeAttach(1, 1);
        tv->delegate = listener.get();
        int expectedChanges = 0;
        for (int step = 0; step < 300; ++step) {
            const jxtest::RandomByteEdits::Edit ed = edits.next();
            SCOPED_TRACE(jxtest::RandomByteEdits::describe(step, ed));
            jxtest::RandomByteEdits::apply(tv.get(), ed);
            if (ed.changes) ++expectedChanges;
            ASSERT_EQ(modelBytes(tv), edits.text());
            if (native) ASSERT_EQ(nd->text, edits.text());
            ASSERT_EQ(listener->changes, expectedChanges);
        }
        tv = nullptr;
    }
}

// ---- native changes spliced into the model ---------------------------------------------------------
// A native view that also says what the user changed and reads a stretch of
// its text; each answer can be made wrong.
class ChangeDriver : public NativeDriver {
public:
    ChangeDriver() : NativeDriver(false) {}
    bool tell = true;
    int32_t start = 0, removed = 0, inserted = 0, total = 0;
    std::vector<int32_t> pieceRuns;
    bool failRange = false;
    int wholeReads = 0;
    bool textViewTakeChange(int32_t, int32_t, int32_t* s, int32_t* r, int32_t* i, int32_t* t) override {
        *s = start, *r = removed, *i = inserted, *t = total;
        return tell;
    }
    int32_t textViewReadRange(int32_t, int32_t, int32_t s, int32_t len, char* buf, int32_t cap, int32_t* r,
                              int32_t maxRuns) override {
        if (failRange || s < 0 || size_t(s) + size_t(len) > text.size() || cap <= len) return -1;
        std::memcpy(buf, text.data() + s, size_t(len));
        buf[len] = 0;
        const int32_t n = int32_t(pieceRuns.size() / 5);
        std::copy(pieceRuns.begin(), pieceRuns.begin() + 5 * std::min(n, maxRuns), r);
        return n;
    }
    int32_t textViewRead(int32_t h, int32_t n, char* buf, int32_t cap, int32_t* r, int32_t maxRuns) override {
        ++wholeReads;
        return NativeDriver::textViewRead(h, n, buf, cap, r, maxRuns);
    }
};

TEST(NativeTextChange, ChangesAreSplicedAndAnythingThatDoesNotFitIsReadWhole) {
    // Bold "aé" then plain "bc"; the user types "X" after "é", which GTK styles bold.
    struct Case {
        const char* name;
        bool tell;
        int32_t start, removed, inserted, total;
        std::vector<int32_t> pieceRuns;
        bool failRange, wholeRead;
    } cases[] = {
        {"the change as it is", true, 3, 0, 1, 6, {0, 1, JX_TV_BOLD, 0, 0}, false, false},
        {"the driver does not know", false, 3, 0, 1, 6, {0, 1, JX_TV_BOLD, 0, 0}, false, true},
        {"a length the model can't reach", true, 3, 0, 1, 7, {0, 1, JX_TV_BOLD, 0, 0}, false, true},
        {"a cut inside a character", true, 2, 0, 1, 6, {0, 1, JX_TV_BOLD, 0, 0}, false, true},
        {"a removal past the end", true, 3, 9, 1, -2, {0, 1, JX_TV_BOLD, 0, 0}, false, true},
        {"the stretch can't be read", true, 3, 0, 1, 6, {0, 1, JX_TV_BOLD, 0, 0}, true, true},
        {"runs that don't tile the stretch", true, 3, 0, 1, 6, {0, 2, JX_TV_BOLD, 0, 0}, false, true},
        {"no runs for a stretch", true, 3, 0, 1, 6, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ChangeDriver> cd = Ref<ChangeDriver>::adopt(new ChangeDriver());
        gDriver = cd;
        Ref<JXTextView> tv = make<JXTextView>();
        Ref<AttributedString> as = AttributedString::withString(S("a\xC3\xA9" "bc"));
        JXTextStyle::setBold(as, true, 0, 3);
        tv->setAttributedText(as);
        tv->nativeAttach(1, 1);
        cd->text = "a\xC3\xA9Xbc";
        cd->runs = {0, 4, JX_TV_BOLD, 0, 0, 4, 2, 0, 0, 0};
        cd->tell = c.tell, cd->start = c.start, cd->removed = c.removed, cd->inserted = c.inserted;
        cd->total = c.total, cd->pieceRuns = c.pieceRuns, cd->failRange = c.failRange;
        tv->nativeDidChange();
        EXPECT_EQ(cd->wholeReads, c.wholeRead ? 1 : 0);
        Ref<AttributedString> got = tv->model->copy();
        tv->pull();
        EXPECT_TRUE(got->equals(tv->model)) << got->runCount() << " runs";
        EXPECT_STREQ(got->_text()->cString(), "a\xC3\xA9Xbc");
        EXPECT_EQ(got->runCount(), 2u);
        tv = nullptr;
        gDriver = nullptr;
    }
}

TEST(NativeTextChange, AStretchOfManyRunsIsReadInFull) {
    Ref<ChangeDriver> cd = Ref<ChangeDriver>::adopt(new ChangeDriver());
    gDriver = cd;
    Ref<JXTextView> tv = make<JXTextView>();
    Ref<AttributedString> as = AttributedString::withString(S("a\xC3\xA9" "bc"));
    JXTextStyle::setBold(as, true, 0, 3);
    tv->setAttributedText(as);
    tv->nativeAttach(1, 1);
    // Forty characters pasted after "é", every other one bold: forty runs.
    const std::string pasted = "0123456789abcdefghij0123456789abcdefghij";
    cd->text = "a\xC3\xA9" + pasted + "bc";
    cd->runs = {0, 3, JX_TV_BOLD, 0, 0};
    for (int32_t k = 0; k < 40; ++k) {
        const int32_t flags = k % 2 ? JX_TV_BOLD : 0;
        cd->pieceRuns.insert(cd->pieceRuns.end(), {k, 1, flags, 0, 0});
        cd->runs.insert(cd->runs.end(), {3 + k, 1, flags, 0, 0});
    }
    cd->runs.insert(cd->runs.end(), {43, 2, 0, 0, 0});
    cd->start = 3, cd->removed = 0, cd->inserted = 40, cd->total = 45;
    tv->nativeDidChange();
    EXPECT_EQ(cd->wholeReads, 0);
    EXPECT_EQ(tv->model->runCount(), 42u);
    Ref<AttributedString> got = tv->model->copy();
    tv->pull();
    EXPECT_TRUE(got->equals(tv->model));
    tv = nullptr;
    gDriver = nullptr;
}

// ---- what an edit of a long native text moves -------------------------------------------------------
// A native view that keeps its text and a style per byte as it is told, reads
// back any stretch, and counts the bytes that cross: handed to it, read back
// from it.
namespace {
class StyledNativeDriver : public JXTestDriver {
public:
    StyledNativeDriver() : JXTestDriver(JXTestMode::Gtk) {
        setOptionalMask(optionalMask() | jxOptionalBit(JXOpTextViewReadRange));
    }
    struct Style {
        int32_t flags = 0, colour = 0, size = 0;
        bool operator==(const Style& o) const { return flags == o.flags && colour == o.colour && size == o.size; }
    };
    std::string text;
    std::vector<Style> styles;
    int32_t selStart = 0, selLen = 0;
    uint64_t sent = 0, read = 0;
    void textViewSetAll(int32_t, int32_t, const char* t, int32_t nbytes, const int32_t* r, int32_t nruns) override {
        sent += uint64_t(nbytes);
        text.assign(t, size_t(nbytes));
        styles.assign(text.size(), Style{});
        lay(0, r, nruns);
    }
    void textViewReplace(int32_t, int32_t, int32_t start, int32_t len, const char* t, int32_t nbytes,
                         const int32_t* r, int32_t nruns, int32_t attrsOnly) override {
        sent += uint64_t(nbytes);
        if (!attrsOnly) {
            text.replace(size_t(start), size_t(len), t, size_t(nbytes));
            styles.erase(styles.begin() + start, styles.begin() + start + len);
            styles.insert(styles.begin() + start, size_t(nbytes), Style{});
        }
        lay(start, r, nruns);
    }
    void textViewSize(int32_t, int32_t, int32_t* nbytes, int32_t* nruns) override {
        *nbytes = int32_t(text.size());
        *nruns = int32_t(runsOf(0, int32_t(text.size())).size() / 5);
    }
    int32_t textViewRead(int32_t, int32_t, char* buf, int32_t cap, int32_t* r, int32_t maxRuns) override {
        read += text.size();
        std::snprintf(buf, size_t(cap), "%s", text.c_str());
        const std::vector<int32_t> all = runsOf(0, int32_t(text.size()));
        const int32_t n = std::min<int32_t>(maxRuns, int32_t(all.size() / 5));
        std::copy(all.begin(), all.begin() + 5 * n, r);
        return n;
    }
    int32_t textViewReadRange(int32_t, int32_t, int32_t s, int32_t len, char* buf, int32_t cap, int32_t* r,
                              int32_t maxRuns) override {
        if (s < 0 || len < 0 || size_t(s) + size_t(len) > text.size() || cap <= len) return -1;
        read += uint64_t(len);
        std::memcpy(buf, text.data() + s, size_t(len));
        buf[len] = 0;
        const std::vector<int32_t> got = runsOf(s, len);
        const int32_t n = int32_t(got.size() / 5);
        std::copy(got.begin(), got.begin() + 5 * std::min(n, maxRuns), r);
        return n;
    }
    void textViewSelection(int32_t, int32_t, int32_t* s, int32_t* l) override {
        *s = selStart;
        *l = selLen;
    }
    void textViewSetSelection(int32_t, int32_t, int32_t s, int32_t l) override {
        selStart = s;
        selLen = l;
    }

private:
    void lay(int32_t base, const int32_t* r, int32_t nruns) {
        for (int32_t k = 0; k < nruns; ++k)
            for (int32_t i = r[5 * k]; i < r[5 * k] + r[5 * k + 1]; ++i)
                styles[size_t(base + i)] = Style{r[5 * k + 2], r[5 * k + 3], r[5 * k + 4]};
    }
    std::vector<int32_t> runsOf(int32_t s, int32_t len) const {
        std::vector<int32_t> out;
        for (int32_t i = s; i < s + len; ++i) {
            const Style& st = styles[size_t(i)];
            if (i > s && st == styles[size_t(i - 1)]) out[out.size() - 4] += 1;
            else out.insert(out.end(), {i - s, 1, st.flags, st.colour, st.size});
        }
        return out;
    }
};
}  // namespace

namespace {
// A native view whose alignments hold for whole paragraphs: an aligned run
// handed over gives its alignment to every paragraph it touches.
class ParagraphNativeDriver : public StyledNativeDriver {
public:
    void textViewReplace(int32_t h, int32_t n, int32_t start, int32_t len, const char* t, int32_t nbytes,
                         const int32_t* r, int32_t nruns, int32_t attrsOnly) override {
        StyledNativeDriver::textViewReplace(h, n, start, len, t, nbytes, r, nruns, attrsOnly);
        for (int32_t k = 0; k < nruns; ++k) {
            const int32_t align = r[5 * k + 2] & 0x30;
            if (!align) continue;
            size_t a = size_t(start + r[5 * k]), b = a + size_t(r[5 * k + 1]);
            while (a > 0 && text[a - 1] != '\n') --a;
            while (b < text.size() && (b == 0 || text[b - 1] != '\n')) ++b;
            for (size_t i = a; i < b; ++i) styles[i].flags = (styles[i].flags & ~0x30) | align;
        }
    }
};

// A view attached to a native view of the driver's, the driver in place for
// the case's length.
template <class Driver>
struct NativeCase {
    Ref<Driver> nd = Ref<Driver>::adopt(new Driver());
    Ref<jxtest::WholeTrafficView> tv;
    NativeCase() {
        gDriver = nd;
        tv = make<jxtest::WholeTrafficView>();
        tv->nativeAttach(1, 1);
    }
    ~NativeCase() {
        tv = nullptr;
        gDriver = nullptr;
    }
};

// The native view shows the model: its text and each byte's style.
void expectNativeShowsModel(const StyledNativeDriver* nd, JXTextView* tv) {
    const std::vector<int32_t> runs = jxtest::packedRunsOf(tv);
    std::vector<StyledNativeDriver::Style> want(size_t(tv->length()));
    for (size_t k = 0; k + 4 < runs.size(); k += 5)
        for (int32_t i = runs[k]; i < runs[k] + runs[k + 1]; ++i) want[size_t(i)] = {runs[k + 2], runs[k + 3], runs[k + 4]};
    EXPECT_EQ(nd->text, tv->text()->cString());
    EXPECT_TRUE(nd->styles == want) << "the native view shows the model's styles";
}
}  // namespace

// An edit inside one line of a long native view (one that splits the line
// too) reads back only its own bytes while its paragraph keeps its
// alignment; one that gives part of a paragraph another alignment, which the
// native view spreads over the whole paragraph, reads the paragraph back.
// Either way the model holds what the native view shows.
TEST(NativeTextEditCost, AnEditInsideALineReadsBackOnlyItsBytes) {
    NativeCase<ParagraphNativeDriver> c;
    const Ref<ParagraphNativeDriver>& nd = c.nd;
    const Ref<jxtest::WholeTrafficView>& tv = c.tv;
    const jxtest::Transcript t = jxtest::transcriptOf(2000, "said");
    tv->setAttributedText(t.styled.get());
    const int32_t mid = 1000 * t.lineLen + 8;  // line 1000's plain words
    const struct {
        const char* what;
        std::function<void()> edit;
        uint64_t readAtMost, readAtLeast;
    } rows[] = {
        {"five bytes made bold", [&] { tv->restyle("bold", Number::withBool(true).get(), mid, 5); }, 5, 5},
        {"a word put in",
         [&] {
             const Ref<Range> at = Range::make(mid, 0);
             tv->setSelectedRange(at.get());
             tv->insertText(S("word "));
         },
         5, 5},
        {"five bytes removed", [&] { tv->removeRange(mid, mid + 5); }, uint64_t(t.lineLen) + 2, 0},
        {"five bytes centred", [&] { tv->restyle("alignment", Number::withI32(2).get(), mid, 5); },
         2 * uint64_t(t.lineLen) + 16, uint64_t(t.lineLen) - 8},
        {"a line end put in a line",
         [&] {
             const Ref<Range> at = Range::make(mid - 10 * t.lineLen, 0);
             tv->setSelectedRange(at.get());
             tv->insertText(S("two\nlines "));
         },
         10, 10},
        {"a line end put in the centred line",
         [&] {
             const Ref<Range> at = Range::make(mid + 11, 0);
             tv->setSelectedRange(at.get());
             tv->insertText(S("two\nlines "));
         },
         10, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        nd->sent = nd->read = 0;
        tv->pulls = tv->pushAlls = 0;
        r.edit();
        EXPECT_EQ(tv->pulls, 0);
        EXPECT_EQ(tv->pushAlls, 0);
        EXPECT_LE(nd->read, r.readAtMost) << "bytes read back";
        EXPECT_GE(nd->read, r.readAtLeast) << "bytes read back";
        expectNativeShowsModel(nd.get(), tv.get());
    }
}

// An appended styled line, a removed line and a restyle of five bytes in a
// native view of 200 styled lines (four runs a line), then of 2,000: each
// hands the native view and reads back only what it changed (and its
// paragraph), as much at either size, its undo step keeps only what it
// replaced, and undo and redo restore exactly the text and styles before and
// after, in the model and the native view.
TEST(NativeTextEditCost, AnEditMovesWhatItChangesNotTheDocument) {
    NativeCase<StyledNativeDriver> c;
    const Ref<StyledNativeDriver>& nd = c.nd;
    const Ref<jxtest::WholeTrafficView>& tv = c.tv;
    // Its paragraph and the few bytes the view reads to check its step (every
    // line of the transcript is as long at either size).
    const uint64_t kNear = 4 * uint64_t(jxtest::transcriptOf(1, "said").lineLen) + 512;
    jxtest::TranscriptChecks checks;
    checks.settle = [] {};
    checks.shown = [&] { expectNativeShowsModel(nd.get(), tv.get()); };
    checks.reset = [&] {
        nd->sent = nd->read = 0;
        tv->pulls = tv->pushAlls = 0;
    };
    checks.cost = [&](int32_t changed) {
        jxtest::expectOnlyTheChangeMoved(tv, changed);
        if (changed >= 0) {
            EXPECT_LE(nd->sent, uint64_t(changed)) << "bytes handed to the native view";
            EXPECT_LE(nd->read, kNear) << "bytes read back from the native view";
        } else {
            EXPECT_LE(nd->sent + nd->read, 2 * kNear);
        }
    };
    jxtest::runTranscriptEditsAtTwoSizes(tv, 200, "said", "<bob> a new line of the transcript, appended at its end\n",
                                         checks);
}
