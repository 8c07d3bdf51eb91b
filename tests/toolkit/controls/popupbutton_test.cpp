// The pop-up button: its item list and choice (-1 only while empty), the
// self-drawn click through the driver's item menu, native lists in both
// directions, and the self-drawn face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXPopUpButton.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// Every query on an empty list has a defined answer: -1 for an index or a tag, an empty string for
// a title, null for an item.
TEST(PopUpModel, EmptyButtonChoosesNothing) {
    Ref<JXPopUpButton> p = make<JXPopUpButton>();
    EXPECT_EQ(p->count(), 0);
    EXPECT_EQ(p->selectedIndex(), -1);
    EXPECT_EQ(p->nativeSelected(), -1);
    EXPECT_STREQ(p->selectedTitle(), "");
    EXPECT_EQ(p->selectedTag(), -1);
    // Index 0 is out of range too while the count is 0. A setter that clamped into the list
    // instead of checking it would show up here as a choice of 0.
    for (int32_t i : {-1, 0, 1}) {
        p->selectItem(i);
        p->applyNativeSelection(i);
        EXPECT_EQ(p->selectedIndex(), -1) << i;  // never item 0 of an empty list
    }
    EXPECT_EQ(p->itemAt(0).get(), nullptr);
    EXPECT_STREQ(p->titleAt(3), "");
    EXPECT_EQ(p->tagAt(-1), -1);
}

// One list, then a table of selections applied in turn with the choice each leaves.
TEST(PopUpModel, SelectionByIndexTagAndTitle) {
    Ref<JXPopUpButton> p = make<JXPopUpButton>();
    p->addItem("A", 5);
    EXPECT_EQ(p->selectedIndex(), 0);  // the first item is chosen
    p->addItem("B", 7);
    p->addItem("b", 7);
    p->addItem(nullptr, 9);
    p->addItem("A", 11);
    EXPECT_EQ(p->selectedIndex(), 0);  // later additions keep the choice
    EXPECT_EQ(p->selectedTag(), 5);

    enum How { Index, Native, Tag, Title };
    // The steps share one button, so each row starts from the choice the row before it left. Tag 7
    // is held by items 1 and 2 and the first match wins. Titles compare by exact case: "b" finds
    // item 2, while "a" finds nothing and leaves 3. A null title matches the item added with null.
    // With five items, -1 and 5 are out of range and keep the choice, by program and by native
    // report alike.
    struct Step {
        How how;
        int32_t i;
        const char* title;
        int32_t want;
    } steps[] = {
        {Tag, 7, nullptr, 1},    {Tag, 99, nullptr, 1},  {Title, 0, "b", 2},   {Title, 0, "A", 0},
        {Title, 0, nullptr, 3},  {Title, 0, "a", 3},     {Index, 4, nullptr, 4}, {Index, -1, nullptr, 4},
        {Index, 5, nullptr, 4},  {Native, 1, nullptr, 1}, {Native, -1, nullptr, 1}, {Native, 5, nullptr, 1},
    };
    for (const Step& s : steps) {
        switch (s.how) {
            case Index: p->selectItem(s.i); break;
            case Native: p->applyNativeSelection(s.i); break;
            case Tag: p->selectByTag(s.i); break;
            case Title: p->selectByTitle(s.title); break;
        }
        EXPECT_EQ(p->selectedIndex(), s.want) << "step " << int(s.how) << " " << s.i;
    }
    // The last accepted step was the native report of 1, and the two after it were refused, so
    // item 1 is still chosen.
    EXPECT_STREQ(p->selectedTitle(), "B");
    // An item added with a null title gives null back, while an index outside the list gives an
    // empty string. Callers of titleAt have to expect both.
    EXPECT_EQ(p->titleAt(3), nullptr);
    EXPECT_EQ(p->tagAt(4), 11);

    // Emptying the list also resets the choice to -1. That is why the next item added becomes the
    // choice again, as on a new button.
    p->removeAllItems();
    EXPECT_EQ(p->count(), 0);
    EXPECT_EQ(p->selectedIndex(), -1);
    p->addItem("C", 1);
    EXPECT_EQ(p->selectedIndex(), 0);
}

TEST(PopUpModel, ItemsKeepTheirOwnTitles) {
    Ref<JXPopUpButton> p = make<JXPopUpButton>();
    {
        // The buffer is overwritten and then destroyed before the title is read, so the check
        // holds only if addItem copied the characters.
        std::string temp = "Temporary";
        p->addItem(temp.c_str(), 1);
        temp.assign("overwritten");
    }
    EXPECT_STREQ(p->titleAt(0), "Temporary");
}

class PopUpTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    // This runs also when a fatal assertion ends a test early. Tests that close the harness
    // themselves get a second close here, so closing twice must do no harm.
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// The driver's item menu answers; a choice within the list selects, redraws
// and fires, anything else changes nothing.
TEST_P(PopUpTest, SelfDrawnClickTakesTheMenuChoice) {
    // Each row starts with item 1 of three chosen. Answers 2 and 0 are in the list, so they select
    // and fire once. Answers -1 and 3 (one past the end) open the menu but leave 1 and fire
    // nothing. The disabled button never opens the menu, although a valid answer is waiting.
    struct Case {
        bool enabled;
        int32_t answer;
        int32_t selected;
        int fired;
        int menus;
    } cases[] = {
        {true, 2, 2, 1, 1}, {true, 0, 0, 1, 1}, {true, -1, 1, 0, 1}, {true, 3, 1, 0, 1}, {false, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Naming the kind here makes the control self-drawn, so the press goes through the
        // toolkit's own click code and not a native widget.
        h.open(GetParam(), {JXKindPopup});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXPopUpButton> p = h.add(make<JXPopUpButton>(), {30, 40, 150, 24});
        for (const char* t : {"Red", "Green", "Blue"}) p->addItem(t, 0);
        // Starting from 1 lets answer 0 show as a real change, since adding the first item already
        // chose 0.
        p->selectItem(1);
        p->setAction(target->action());
        p->setEnabled(c.enabled);
        h.show();
        // The answer has to be queued before the press, because the menu is run and answered
        // within it.
        h.driver->popUpButtonAnswers.push_back(c.answer);
        h.press(50, 50);
        EXPECT_EQ(p->selectedIndex(), c.selected) << "answer " << c.answer;
        EXPECT_EQ(target->fired, c.fired) << "answer " << c.answer;
        EXPECT_EQ(h.driver->callCount(JXOpRunPopupMenu), c.menus);
        if (c.menus) {
            // The list opens just below the button, left-aligned with it.
            for (const auto& call : h.driver->log) {
                if (call.op == JXOpRunPopupMenu) {
                    // The top of the menu is the button's bottom edge: y 40 + height 24 = 64. The
                    // 30 is the button's own x.
                    EXPECT_EQ(call.args, (std::vector<int64_t>{30, 64}));
                }
            }
        }
        h.close();
    }
}

TEST_P(PopUpTest, ProgramListReachesTheNativePopUpWithoutEcho) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXPopUpButton> p = h.add(make<JXPopUpButton>(), {10, 10, 150, 24});
    p->setAction(target->action());
    h.show();
    ASSERT_NE(h.control(p), nullptr);
    EXPECT_TRUE(h.control(p)->items.empty());
    EXPECT_EQ(h.control(p)->selected, -1);  // an empty list shows no item, not item 0

    p->addItem("Small", 10);
    p->addItem("Large", 20);
    p->selectByTag(20);
    // The new list and choice are looked for in the native control after the button's area is
    // marked and a further show has run.
    h.window->tree()->markDirty(p->absoluteFrame());
    h.show();
    EXPECT_EQ(h.control(p)->items, (std::vector<std::string>{"Small", "Large"}));
    EXPECT_EQ(h.control(p)->selected, 1);
    // Choosing by tag from the program changed the selection but must not count as a user action.
    EXPECT_EQ(target->fired, 0);

    // This plays the user's part: the choice comes back from the native list, updates the model
    // and fires once.
    ASSERT_TRUE(h.driver->userSelectItem(h.store(), p->index(), 0));
    EXPECT_EQ(p->selectedTag(), 10);
    EXPECT_EQ(target->fired, 1);
    // A native list reporting no row keeps the choice and fires nothing.
    ASSERT_TRUE(h.driver->userSelectItem(h.store(), p->index(), -1));
    EXPECT_EQ(p->selectedIndex(), 0);
    EXPECT_EQ(target->fired, 1);

    p->removeAllItems();
    h.window->tree()->markDirty(p->absoluteFrame());
    h.show();
    EXPECT_TRUE(h.control(p)->items.empty());
    EXPECT_EQ(h.control(p)->selected, -1);
}

TEST_P(PopUpTest, SelfDrawnFaceShowsTheChosenTitle) {
    h.open(GetParam(), {JXKindPopup});
    Ref<JXPopUpButton> p = h.add(make<JXPopUpButton>(), {10, 10, 150, 30});
    h.show();
    auto text = h.drawnBy(p, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "");  // nothing chosen: no title
    p->addItem("Helvetica", 1);
    p->setEnabled(false);
    h.show();
    auto theme = h.drawnBy(p, JXTestGraphics::DrawTheme);
    ASSERT_EQ(theme.size(), 1u);
    EXPECT_EQ(theme[0].text, "popup");
    // Drawn rectangles are relative to the control, so the slice starts at 0, 0 although the
    // button sits at 10, 10.
    EXPECT_EQ(theme[0].r, (JXRect{0, 0, 150, 30}));
    text = h.drawnBy(p, JXTestGraphics::DrawText);
    // One text is expected again although the first show drew one too, so drawnBy has to report
    // the latest pass alone.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "Helvetica");
    EXPECT_EQ(text[0].r.x, 8);
    EXPECT_EQ(text[0].r.y, 9);
    EXPECT_EQ(text[0].pen, 1);  // black also when disabled
}

INSTANTIATE_TEST_SUITE_P(Modes, PopUpTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
