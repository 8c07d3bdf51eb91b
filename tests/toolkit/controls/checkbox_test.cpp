// Check boxes, radio buttons and radio groups: toggling, exclusion within a
// group, native state changes, and the self-drawn look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXCheckbox.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// Opens nothing itself: each test calls open() with the mode and the kinds it wants self-drawn,
// and TearDown closes the harness even when an assertion ends the test early.
class CheckboxTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Clicks delivered natively (to mouseDown, as the Windows and macOS drivers
// do) and self-drawn (through the window's hit test) behave alike.
TEST_P(CheckboxTest, ClickTogglesAndFiresUnlessDisabled) {
    // Each enabled click flips the box and fires once, so an odd number of clicks leaves it
    // checked: 2 clicks give unchecked with 2 actions, 3 give checked with 3. Disabled rows stay
    // unchecked with none.
    struct Case {
        bool selfDrawn;
        bool enabled;
        int clicks;
        bool checked;
        int fired;
    } cases[] = {
        {true, true, 1, true, 1},  {true, true, 2, false, 2},  {true, false, 3, false, 0},
        {false, true, 1, true, 1}, {false, true, 3, true, 3},  {false, false, 1, false, 0},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), c.selfDrawn ? std::set<int32_t>{JXKindCheckbox} : std::set<int32_t>{});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXCheckbox> cb = h.add(make<JXCheckbox>(), {10, 10, 120, 24});
        cb->setAction(target->action());
        cb->setEnabled(c.enabled);
        h.show();
        for (int k = 0; k < c.clicks; ++k) h.click(cb);
        EXPECT_EQ(cb->isChecked(), c.checked) << "selfDrawn " << c.selfDrawn << " clicks " << c.clicks;
        EXPECT_EQ(target->fired, c.fired) << "selfDrawn " << c.selfDrawn << " clicks " << c.clicks;
        h.close();
    }
}

TEST_P(CheckboxTest, ProgramStateReachesTheNativeBoxWithoutFiring) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXCheckbox> cb = h.add(make<JXCheckbox>(), {10, 10, 120, 24});
    cb->setTitle("Remember me");
    cb->setAction(target->action());
    h.show();
    ASSERT_NE(h.control(cb), nullptr);
    EXPECT_FALSE(h.control(cb)->checked);
    EXPECT_EQ(h.control(cb)->title, "Remember me");

    // A change made by the program marks the tree dirty and reaches the native box at the next
    // show(). It must not fire, or a handler that sets the state would call itself.
    cb->setChecked(true);
    EXPECT_TRUE(h.window->tree()->isDirty());  // redraws
    h.show();
    EXPECT_TRUE(h.control(cb)->checked);
    EXPECT_EQ(target->fired, 0);

    // The user unticks the native box: stored, then fired once.
    ASSERT_TRUE(h.driver->userToggle(h.store(), cb->index(), false));
    // The new state is stored before the action goes out, so a handler that asks the box sees the
    // value the user chose.
    EXPECT_FALSE(cb->isChecked());
    EXPECT_EQ(target->fired, 1);
}

// Each row clicks the buttons named by index and expects the selection after
// it and the number of actions fired in all.
TEST_P(CheckboxTest, RadioGroupKeepsOneSelected) {
    // In the third row the same button is clicked twice: it stays on, yet both clicks fire. In the
    // last row button 1 is disabled, so its click neither fires nor takes the selection from
    // button 0.
    struct Case {
        const char* what;
        std::vector<int> clicks;
        std::vector<bool> disabled;
        std::vector<bool> selected;
        int fired;
    } cases[] = {
        {"one click", {1}, {false, false, false}, {false, true, false}, 1},
        {"moves on", {0, 2}, {false, false, false}, {false, false, true}, 2},
        {"again keeps it and fires", {1, 1}, {false, false, false}, {false, true, false}, 2},
        {"disabled ignored", {0, 1}, {false, true, false}, {true, false, false}, 1},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), {JXKindRadio});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXRadioGroup> group = make<JXRadioGroup>();
        std::vector<Ref<JXRadioButton>> rb;
        for (int k = 0; k < 3; ++k) {
            // Tops at 10, 40 and 70 with height 24 leave gaps of 6, so a click lands on one button
            // only. The cast is needed because braces do not allow narrowing from int.
            rb.push_back(h.add(make<JXRadioButton>(), {10, int16_t(10 + 30 * k), 120, 24}));
            rb.back()->setAction(target->action());
            rb.back()->setEnabled(!c.disabled[size_t(k)]);
            // Joining the group is what makes the buttons exclusive; each still carries its own
            // action, here with a shared target that counts them together.
            group->add(rb.back());
        }
        h.show();
        for (int k : c.clicks) h.click(rb[size_t(k)]);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(rb[k]->isSelected(), c.selected[k]) << c.what << " button " << k;
        EXPECT_EQ(target->fired, c.fired) << c.what;
        h.close();
    }
}

TEST_P(CheckboxTest, NativeRadioTurnedOnSelectsThroughItsGroup) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXRadioGroup> group = make<JXRadioGroup>();
    Ref<JXRadioButton> a = h.add(make<JXRadioButton>(), {10, 10, 120, 24});
    Ref<JXRadioButton> b = h.add(make<JXRadioButton>(), {10, 40, 120, 24});
    group->add(a);
    group->add(b);
    a->setAction(target->action());
    b->setAction(target->action());
    // Selecting through the group before the first show() means the native buttons must come up
    // with this state already set.
    group->select(a);
    EXPECT_EQ(target->fired, 0);  // the program's choice fires nothing
    h.show();
    ASSERT_NE(h.control(a), nullptr);
    EXPECT_TRUE(h.control(a)->checked);
    EXPECT_FALSE(h.control(b)->checked);

    // The driver reports just that b was turned on. Turning a off is the group's work, and the
    // change counts as one action although two buttons changed.
    ASSERT_TRUE(h.driver->userToggle(h.store(), b->index(), true));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(target->fired, 1);
    // The native group turning a off is not reported.
    ASSERT_TRUE(h.driver->userToggle(h.store(), a->index(), false));
    EXPECT_EQ(target->fired, 1);
    // Shown again so that the state kept by the group reaches the native buttons, which must then
    // agree with it.
    h.show();
    EXPECT_FALSE(h.control(a)->checked);
    EXPECT_TRUE(h.control(b)->checked);
}

// Works on the model alone, with no window. It pins down that a group keeps a list of its buttons
// while each button points back to a single group without keeping it alive.
TEST(RadioGroupModel, MembershipAndFreedGroups) {
    Ref<JXRadioButton> a = make<JXRadioButton>(), b = make<JXRadioButton>(), c = make<JXRadioButton>();
    Ref<JXRadioGroup> g = make<JXRadioGroup>();
    EXPECT_EQ(g->selected().get(), nullptr);
    g->add(a);
    g->add(b);
    g->add(nullptr);  // ignored
    EXPECT_EQ(g->buttons()->count(), 2u);
    EXPECT_EQ(a->group(), g.get());

    // Two on, set directly: the earlier member is the selected one.
    a->setSelected(true);
    // setSelected() on a button goes past its group, so two members can be on at once. selected()
    // then returns the first in the order they were added.
    b->setSelected(true);
    EXPECT_EQ(g->selected().get(), a.get());
    // A non-member (or null) turns every member off.
    g->select(c);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    g->select(b);
    EXPECT_EQ(g->selected().get(), b.get());

    // Added to a second group: the first still changes it.
    Ref<JXRadioGroup> g2 = make<JXRadioGroup>();
    // Only b's pointer back moves to the second group. The first group still lists b, so selecting
    // a there turns b off.
    g2->add(b);
    EXPECT_EQ(b->group(), g2.get());
    g->select(a);
    EXPECT_FALSE(b->isSelected());

    // These were the last references to the groups. The buttons outlive them, and group() must
    // give null instead of a dangling pointer.
    g = nullptr;
    g2 = nullptr;
    EXPECT_EQ(a->group(), nullptr);  // the group was freed
    EXPECT_EQ(b->group(), nullptr);
}

// Without a live group nothing turns the other buttons off: a keeps the state it got from the
// group, and the click on b adds a second selected button.
TEST_P(CheckboxTest, RadioOfAFreedGroupSelectsOnlyItself) {
    h.open(GetParam(), {JXKindRadio});
    Ref<JXRadioGroup> group = make<JXRadioGroup>();
    Ref<JXRadioButton> a = h.add(make<JXRadioButton>(), {10, 10, 120, 24});
    Ref<JXRadioButton> b = h.add(make<JXRadioButton>(), {10, 40, 120, 24});
    group->add(a);
    group->add(b);
    group->select(a);
    group = nullptr;
    h.click(b);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    h.click(b);  // a click never turns a radio button off
    EXPECT_TRUE(b->isSelected());
}

TEST_P(CheckboxTest, SelfDrawnBoxAndTextPositions) {
    // The box is 21 square and centred, but never above the view: height 40 gives (40 - 21) / 2 =
    // 9, while 16 and 8 give 0. The text top is (height - 12) / 2 rounded toward zero and is not
    // held at 0: 21 gives 4 and 8 gives -2.
    struct Case {
        int16_t height;
        int16_t boxTop;
        int16_t textY;
    } cases[] = {{16, 0, 2}, {40, 9, 14}, {21, 0, 4}, {8, 0, -2}};
    // Opened once for the whole table, so the boxes of earlier rows stay in the window and have to
    // be hidden.
    h.open(GetParam(), {JXKindCheckbox});
    for (const Case& c : cases) {
        Ref<JXCheckbox> cb = h.add(make<JXCheckbox>(), {5, 5, 150, c.height});
        cb->setTitle("Bold");
        cb->setChecked(true);
        h.show();
        auto theme = h.drawnBy(cb, JXTestGraphics::DrawTheme);
        ASSERT_EQ(theme.size(), 1u) << c.height;
        EXPECT_EQ(theme[0].text, "check.selected");
        EXPECT_EQ(theme[0].r, (JXRect{0, c.boxTop, 21, 21})) << c.height;
        auto text = h.drawnBy(cb, JXTestGraphics::DrawText);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0].text, "Bold");
        // The title starts 3 to the right of the box: 21 + 3 = 24.
        EXPECT_EQ(text[0].r.x, 24);
        EXPECT_EQ(text[0].r.y, c.textY) << c.height;
        EXPECT_EQ(text[0].pen, 1);
        cb->setHidden(true);  // out of the next row's paint
    }
}

TEST_P(CheckboxTest, SelfDrawnRadioWithoutThemeArtDrawsDiscs) {
    h.open(GetParam(), {JXKindRadio});
    Ref<JXRadioButton> rb = h.add(make<JXRadioButton>(), {10, 10, 150, 40});
    rb->setTitle("Large");
    rb->setSelected(true);
    rb->setEnabled(false);
    h.show();
    auto discs = h.drawnBy(rb, JXTestGraphics::FillCircle);
    ASSERT_EQ(discs.size(), 3u);
    // Ring, face, dot: centred at (10, top + 10) with top 9.
    const int32_t want[3][4] = {{10, 19, 8, 9}, {10, 19, 7, 0}, {10, 19, 4, 1}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(discs[k].values, (std::vector<int32_t>{want[k][0], want[k][1], want[k][2]})) << k;
        EXPECT_EQ(discs[k].pen, want[k][3]) << k;
    }
    auto text = h.drawnBy(rb, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].pen, 8);  // the title greys, the dot stays black
    EXPECT_TRUE(h.drawnBy(rb, JXTestGraphics::DrawTheme).empty());

    rb->setSelected(false);
    h.show();
    // Without the selection the dot is left out and the ring and face remain.
    EXPECT_EQ(h.drawnBy(rb, JXTestGraphics::FillCircle).size(), 2u);
}

// A disabled control must refuse the keyboard focus. The answer follows the current state, so it
// changes as soon as setEnabled() is called, with no repaint between.
TEST_P(CheckboxTest, FocusOnlyWhileEnabled) {
    h.open(GetParam());
    Ref<JXCheckbox> cb = h.add(make<JXCheckbox>(), {10, 10, 100, 20});
    Ref<JXRadioButton> rb = h.add(make<JXRadioButton>(), {10, 40, 100, 20});
    EXPECT_TRUE(cb->acceptsFirstResponder());
    EXPECT_TRUE(rb->acceptsFirstResponder());
    cb->setEnabled(false);
    rb->setEnabled(false);
    EXPECT_FALSE(cb->acceptsFirstResponder());
    EXPECT_FALSE(rb->acceptsFirstResponder());
}

INSTANTIATE_TEST_SUITE_P(Modes, CheckboxTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
