// The combo box: case-insensitive prefix completion, item selection, clicks
// and its drawing.
#include <gtest/gtest.h>

#include <string>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXComboBox.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;
using Op = JXTestGraphics::Op;

namespace {

// The order matters: Apple and apricot share a prefix and differ in the case of their first
// letter, so a test can tell the first match from the others.
Ref<JXComboBox> fruit() {
    Ref<JXComboBox> c = make<JXComboBox>();
    for (const char* s : {"Apple", "apricot", "Banana"}) c->addItem(s);
    return c;
}

// The search goes through the items in the order they were added. For "AP" both Apple and apricot
// match, so the count is 2 and the completion is index 0; accepting it replaces the typed capitals
// with the item's own spelling. Without a match, completion() returns the text itself, so
// accepting changes nothing.
TEST(ComboCompletion, FirstPrefixMatchIgnoringAsciiCase) {
    struct Case {
        const char* text;
        int32_t index;
        const char* completion;
        int32_t matches;
        const char* accepted;
    } cases[] = {
        {"AP", 0, "Apple", 2, "Apple"},
        {"apr", 1, "apricot", 1, "apricot"},
        {"b", 2, "Banana", 1, "Banana"},
        {"x", -1, "x", 0, "x"},
        {"", -1, "", 3, ""},             // an empty text matches all but completes nothing
        {"Apples", -1, "Apples", 0, "Apples"},  // longer than the item
        {"BANANA", 2, "Banana", 1, "Banana"},
    };
    for (const Case& c : cases) {
        // A new box for each row, because accepting a completion overwrites the text.
        Ref<JXComboBox> box = fruit();
        box->setText(c.text);
        EXPECT_EQ(box->completionIndex(), c.index) << c.text;
        EXPECT_STREQ(box->completion(), c.completion) << c.text;
        EXPECT_EQ(box->matchCount(), c.matches) << c.text;
        box->acceptCompletion();
        EXPECT_STREQ(box->text(), c.accepted) << c.text;
    }
}

TEST(ComboCompletion, NonAsciiLettersMatchOnlyInTheSameCase) {
    Ref<JXComboBox> box = make<JXComboBox>();
    // The letter t may follow the escape directly because it is no hex digit; a letter from a to f
    // would be read as part of the escape.
    box->addItem("\xC3\xA9t\xC3\xA9");  // "été"
    box->setText("\xC3\xA9");
    EXPECT_EQ(box->completionIndex(), 0);
    // The two letters differ in their second UTF-8 byte, A9 against 89, and bytes outside ASCII
    // are compared as they are.
    box->setText("\xC3\x89");  // "É"
    EXPECT_EQ(box->completionIndex(), -1);
    EXPECT_TRUE(JXComboBox::hasPrefixCI("abc", ""));
    EXPECT_FALSE(JXComboBox::hasPrefixCI("", "a"));
    EXPECT_EQ(JXComboBox::lower('Z'), 'z');
    // The bracket comes right after Z in ASCII, so this catches a range check that goes one too
    // far.
    EXPECT_EQ(JXComboBox::lower('['), '[');
    EXPECT_EQ(JXComboBox::lower(0xC9), 0xC9);
}

TEST(ComboItems, SelectingAndRemovingKeepsTheText) {
    Ref<JXComboBox> box = fruit();
    box->setText("kiwi");
    // Before the start, one past the end and far beyond: each is ignored and leaves the typed text
    // alone.
    for (int32_t bad : {-1, 3, 100}) {
        box->selectItem(bad);
        EXPECT_STREQ(box->text(), "kiwi") << bad;
    }
    box->selectItem(1);
    EXPECT_STREQ(box->text(), "apricot");
    // The text taken from an item is independent of the list, so it survives the removal.
    box->removeAllItems();
    EXPECT_EQ(box->count(), 0);
    EXPECT_STREQ(box->text(), "apricot");
    EXPECT_STREQ(box->itemAt(0), "");
    box->setText(nullptr);  // taken as empty
    EXPECT_EQ(box->completionIndex(), -1);
    box->acceptCompletion();
    EXPECT_STREQ(box->text(), "");
}

// The box keeps its own copies: a caller's buffer may change or go away.
TEST(ComboItems, TextsAreCopied) {
    Ref<JXComboBox> box = make<JXComboBox>();
    std::string item = "Cherry", text = "ch";
    box->addItem(item.c_str());
    box->setText(text.c_str());
    // The new value has the same length as the old one, so a box that had kept the caller's
    // pointer would show the new letters.
    item = "Zzzzzz";
    text = "zz";
    EXPECT_STREQ(box->itemAt(0), "Cherry");
    EXPECT_STREQ(box->completion(), "Cherry");
}

TEST(ComboClass, MadeByName) {
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXComboBox")));
    ASSERT_TRUE(jxCast<JXComboBox>(o.get()));
    // The combo box reports the plain view kind rather than one of its own.
    EXPECT_EQ(jxCast<JXComboBox>(o.get())->kind(), JXKindView);
}

class ComboBoxTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

TEST_P(ComboBoxTest, ClickFiresWhenEnabledAnywhere) {
    for (bool enabled : {true, false}) {
        h.open(GetParam());
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXComboBox> box = h.add(fruit(), {20, 30, 160, 24});
        box->setAction(target->action());
        box->setEnabled(enabled);
        h.show();
        h.pressIn(box, 5, 5);
        // The arrow panel covers x 144 to 158 in a box 160 wide. It has no behaviour of its own: a
        // press there fires the same action as one in the field.
        h.pressIn(box, 150, 20);  // on the arrow
        EXPECT_EQ(target->fired, enabled ? 2 : 0);
        h.close();
    }
}

TEST_P(ComboBoxTest, DrawsFieldBorderTextAndArrow) {
    h.open(GetParam());
    Ref<JXComboBox> box = h.add(fruit(), {20, 30, 160, 24});
    box->setText("ap");
    h.show();
    auto fills = h.drawnBy(box, Op::FillRect);
    ASSERT_EQ(fills.size(), 6u);
    // In drawing order: the field, its top, bottom, left and right edges, then the arrow panel.
    // The panel starts at 160 - 16 = 144 and is 15 wide and 22 high, which leaves the one-pixel
    // border around it uncovered.
    const JXRect want[] = {{0, 0, 160, 24}, {0, 0, 160, 1}, {0, 23, 160, 1}, {0, 0, 1, 24}, {159, 0, 1, 24},
                           {144, 1, 15, 22}};
    const int32_t pens[] = {0, 9, 9, 9, 9, 8};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(fills[k].r, want[k]) << k;
        EXPECT_EQ(fills[k].pen, pens[k]) << k;
    }
    auto texts = h.drawnBy(box, Op::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "ap");  // the text, not the completion
    EXPECT_EQ(texts[0].r.x, 4);
    EXPECT_EQ(texts[0].r.y, 6);
    auto tri = h.drawnBy(box, Op::FillTriangle);
    ASSERT_EQ(tri.size(), 1u);
    // Three x, y pairs: the tip at (151, 15) lies below the base from (147, 10) to (155, 10), so
    // the arrow points down. Its x is the panel's middle, 144 + 7.
    EXPECT_EQ(tri[0].values, (std::vector<int32_t>{151, 15, 147, 10, 155, 10}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ComboBoxTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
