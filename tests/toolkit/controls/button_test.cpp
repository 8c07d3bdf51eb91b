// Push buttons and labels: what attaching pushes into the view tree, firing by
// native and self-drawn clicks, and the self-drawn look.
#include <gtest/gtest.h>

#include <cstring>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

class ButtonTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    // Runs after a failed assertion too. Tests that loop also close the harness themselves, so
    // close() gets called again here on a harness already closed.
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Reads the tree's own record for a view, found by the view's index. The tests call it afresh for
// each check instead of holding the pointer across changes to the tree.
const JXNode* nodeOf(ControlHarness& h, JXView* v) {
    return JXNodeStoreDriver::storeOf(h.store())->node(v->index());
}

TEST_P(ButtonTest, AttachPushesTitlePeerAndSelectable) {
    h.open(GetParam());
    Ref<JXButton> b = make<JXButton>();
    b->setTitle("OK");
    Ref<JXLabel> l = make<JXLabel>();
    l->setText("Name:");  // before attachment: stored, pushed when attached
    h.add(b, {10, 10, 80, 24});
    h.add(l, {10, 40, 80, 20});

    // Attaching has to fill the node with its kind, its title and a pointer back to the view. The
    // title is set before attachment here, so this fails if a title set early is lost.
    EXPECT_EQ(nodeOf(h, b)->kind, JXKindButton);
    EXPECT_STREQ(static_cast<const char*>(nodeOf(h, b)->spec), "OK");
    EXPECT_EQ(nodeOf(h, b)->peer, b.get());
    EXPECT_EQ(nodeOf(h, b)->selectable, 1);
    EXPECT_EQ(nodeOf(h, l)->kind, JXKindLabel);
    EXPECT_STREQ(static_cast<const char*>(nodeOf(h, l)->spec), "Name:");
    EXPECT_EQ(nodeOf(h, l)->peer, l.get());
    // A label is not selectable in the tree, unlike a button, though it can still fire an action
    // when pressed, as ClickFiresExactlyOnceUnlessDisabled shows.
    EXPECT_EQ(nodeOf(h, l)->selectable, 0);
    EXPECT_STREQ(l->text(), "Name:");

    // A new title reaches the native button at the next realisation.
    b->setTitle("Cancel");
    l->setText("Address:");
    h.show();
    EXPECT_STREQ(static_cast<const char*>(nodeOf(h, b)->spec), "Cancel");
    EXPECT_STREQ(static_cast<const char*>(nodeOf(h, l)->spec), "Address:");
    ASSERT_NE(h.control(b), nullptr);
    EXPECT_EQ(h.control(b)->title, "Cancel");
}

// For these four kinds the node's spec must stay null. A title is kept in the control and can be
// read back, but it neither reaches the node nor causes a redraw.
TEST_P(ButtonTest, TitleOfValueControlsIsStoredButNeverPushed) {
    h.open(GetParam());
    Ref<JXControl> controls[] = {make<JXSlider>(), make<JXPopUpButton>(), make<JXStepper>(), make<JXProgressBar>()};
    for (auto& c : controls) {
        h.add(c, {0, 0, 100, 20});
        // Shown before the title is set so that the tree is clean; otherwise the dirty check below
        // would pick up the change made by adding the control.
        h.show();
        c->setTitle("ignored by the node");
        EXPECT_STREQ(c->title(), "ignored by the node");
        EXPECT_EQ(nodeOf(h, c)->spec, nullptr) << c->className();
        EXPECT_FALSE(h.window->tree()->isDirty()) << c->className();
    }
}

// One click fires the action exactly once; a disabled control or one whose
// target is gone fires nothing. Native and self-drawn roads alike.
TEST_P(ButtonTest, ClickFiresExactlyOnceUnlessDisabled) {
    struct Case {
        bool selfDrawn;
        bool enabled;
        int clicks;
        int fired;
    } cases[] = {
        {false, true, 1, 1}, {false, true, 3, 3}, {false, false, 2, 0},
        {true, true, 1, 1},  {true, true, 3, 3},  {true, false, 2, 0},
    };
    for (const Case& c : cases) {
        // The set names the kinds that get no native control in this run and are drawn by the
        // toolkit; an empty set leaves them to the driver.
        h.open(GetParam(), c.selfDrawn ? std::set<int32_t>{JXKindButton, JXKindLabel} : std::set<int32_t>{});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXButton> b = h.add(make<JXButton>(), {20, 20, 80, 24});
        Ref<JXLabel> l = h.add(make<JXLabel>(), {20, 60, 80, 20});
        b->setAction(target->action());
        l->setAction(target->action());
        b->setEnabled(c.enabled);
        l->setEnabled(c.enabled);
        h.show();
        // Confirms that the row really takes the road it names: a native control exists exactly
        // when the button is not self-drawn.
        ASSERT_EQ(h.control(b) == nullptr, c.selfDrawn);
        for (int k = 0; k < c.clicks; ++k) h.click(b);
        EXPECT_EQ(target->fired, c.fired) << "button, selfDrawn " << c.selfDrawn << " enabled " << c.enabled;
        // The last sender is checked just for rows that fire, since a disabled button reports
        // none.
        if (c.fired) {
            EXPECT_EQ(target->last, b.get());
        }
        // Button and label share one target, so the count starts again from zero before the label
        // is pressed.
        target->fired = 0;
        for (int k = 0; k < c.clicks; ++k) h.pressCentre(l);
        EXPECT_EQ(target->fired, c.fired) << "label, selfDrawn " << c.selfDrawn << " enabled " << c.enabled;
        h.close();
    }
}

TEST_P(ButtonTest, ActionWhoseTargetIsGoneFiresNothing) {
    for (bool selfDrawn : {false, true}) {
        h.open(GetParam(), selfDrawn ? std::set<int32_t>{JXKindButton} : std::set<int32_t>{});
        Ref<JXButton> b = h.add(make<JXButton>(), {20, 20, 80, 24});
        Ref<ActionCounter> target = make<ActionCounter>();
        b->setAction(target->action());
        // Drops the test's reference while the button still holds the action. The action must not
        // keep its target alive, which is why isLive() is false afterwards.
        target = nullptr;
        h.click(b);  // must not reach the freed target
        EXPECT_FALSE(b->action().isLive());
        h.close();
    }
}

TEST_P(ButtonTest, SelfDrawnButtonAndLabelShowTheirTitle) {
    h.open(GetParam(), {JXKindButton, JXKindLabel});
    Ref<JXButton> b = h.add(make<JXButton>(), {10, 10, 100, 30});
    b->setTitle("Go");
    Ref<JXLabel> l = h.add(make<JXLabel>(), {10, 50, 100, 20});
    l->setText("Right");
    l->setAlignment(JX_ALIGN_RIGHT);
    h.show();

    auto theme = h.drawnBy(b, JXTestGraphics::DrawTheme);
    ASSERT_EQ(theme.size(), 1u);
    EXPECT_EQ(theme[0].text, "button");
    // The slice covers the whole button in its own coordinates, not at the window offset (10, 10).
    EXPECT_EQ(theme[0].r, (JXRect{0, 0, 100, 30}));
    auto text = h.drawnBy(b, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "Go");
    // Measured through the driver, so the expected position follows whatever font width the
    // current mode reports.
    const int32_t goW = gDriver->textWidth("Go", 0);
    EXPECT_EQ(text[0].r.x, (100 - goW) / 2);
    // The text top is (30 - 12) / 2 = 9.
    EXPECT_EQ(text[0].r.y, 9);
    EXPECT_EQ(text[0].pen, 1);

    auto ltext = h.drawnBy(l, JXTestGraphics::DrawText);
    ASSERT_EQ(ltext.size(), 1u);
    // Right alignment puts the end of the text flush with the view's right edge at 100, with no
    // padding.
    EXPECT_EQ(ltext[0].r.x, 100 - gDriver->textWidth("Right", 0));
    EXPECT_TRUE(h.drawnBy(l, JXTestGraphics::DrawTheme).empty());

    b->setEnabled(false);
    // Painting again is needed to see the new pen. One text is expected once more, so the record
    // read here covers the latest paint, not both.
    h.show();
    text = h.drawnBy(b, JXTestGraphics::DrawText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].pen, 9);  // a disabled title is grey, still readable on the face
}

// Runs each TEST_P above once for each mode in kAllModes and uses modeName for the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Modes, ButtonTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
