// The group box: its frame and title patch for a few sizes and titles, drawn
// through the recording graphics of each build's test driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXGroupBox.h"

using jxtest::ControlHarness;

namespace {

struct Fill {
    JXRect r;
    int32_t pen;
};

class GroupBoxTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Each row sizes a box, sets a title (null for none) and expects every fill and
// text it draws, in order.
TEST_P(GroupBoxTest, DrawsFrameAndTitlePatch) {
    struct Case {
        const char* name;
        int16_t w, h;
        const char* title;
        std::vector<Fill> fills;
        bool text;
    } cases[] = {
        {"untitled", 100, 160, nullptr,
         {{{0, 8, 1, 152}, 9}, {{99, 8, 1, 152}, 9}, {{0, 159, 100, 1}, 9}, {{0, 8, 100, 1}, 9}}, false},
        {"empty title", 100, 160, "",
         {{{0, 8, 1, 152}, 9}, {{99, 8, 1, 152}, 9}, {{0, 159, 100, 1}, 9}, {{0, 8, 100, 1}, 9}}, false},
        {"titled", 100, 160, "Manage",
         {{{0, 8, 1, 152}, 9}, {{99, 8, 1, 152}, 9}, {{0, 159, 100, 1}, 9}, {{0, 8, 100, 1}, 9},
          {{6, 1, 60, 14}, 8}},
         true},
        // The patch keeps its 60 pixels and reaches past a narrow box's right edge.
        {"narrow", 40, 30, "Options",
         {{{0, 8, 1, 22}, 9}, {{39, 8, 1, 22}, 9}, {{0, 29, 40, 1}, 9}, {{0, 8, 40, 1}, 9}, {{6, 1, 60, 14}, 8}},
         true},
    };
    h.open(GetParam());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<JXGroupBox> box = h.add(make<JXGroupBox>(), {20, 30, c.w, c.h});
        EXPECT_EQ(box->kind(), JXKindView);
        EXPECT_EQ(h.control(box), nullptr);  // never a native widget
        box->setTitle(c.title);
        h.window->tree()->markDirty(box->absoluteFrame());
        h.show();
        auto fills = h.drawnBy(box, JXTestGraphics::FillRect);
        ASSERT_EQ(fills.size(), c.fills.size());
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].r, c.fills[i].r) << i;
            EXPECT_EQ(fills[i].pen, c.fills[i].pen) << i;
        }
        auto texts = h.drawnBy(box, JXTestGraphics::DrawText);
        if (c.text) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, c.title);
            EXPECT_EQ(texts[0].r, (JXRect{10, 1, 0, 0}));
            EXPECT_EQ(texts[0].pen, 1);
            EXPECT_EQ(texts[0].size, 0);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        box->removeFromSuperview();
    }
}

// Clearing the title takes the patch and the text away at the next paint; the
// inside is never filled, so a view behind shows through.
TEST_P(GroupBoxTest, ClearedTitleLeavesThePlainFrame) {
    h.open(GetParam());
    Ref<JXGroupBox> box = h.add(make<JXGroupBox>(), {10, 10, 120, 80});
    box->setTitle("Manage");
    h.show();
    EXPECT_EQ(h.drawnBy(box, JXTestGraphics::DrawText).size(), 1u);
    box->setTitle("");
    box->setNeedsDisplay();
    h.show();
    EXPECT_TRUE(h.drawnBy(box, JXTestGraphics::DrawText).empty());
    for (const auto& f : h.drawnBy(box, JXTestGraphics::FillRect)) EXPECT_TRUE(f.r.w == 1 || f.r.h == 1);
}

// A click on the box reaches no action and takes no focus; a button placed
// over it (as a sibling) still gets its click.
TEST_P(GroupBoxTest, TakesNoInputAndLeavesButtonsOverItWorking) {
    h.open(GetParam());
    Ref<JXGroupBox> box = h.add(make<JXGroupBox>(), {10, 10, 200, 120});
    Ref<jxtest::ActionCounter> counter = make<jxtest::ActionCounter>();
    Ref<JXButton> b = h.add(make<JXButton>(), {30, 40, 80, 24});
    b->setTitle("Go");
    b->setAction(counter->action());
    h.show();
    h.press(15, 100);
    EXPECT_EQ(counter->fired, 0);
    EXPECT_NE(h.window->firstResponder(), box.get());
    h.click(b);
    EXPECT_EQ(counter->fired, 1);
}

TEST(GroupBoxClass, MadeByName) {
    Ref<Object> o = Object::newInstanceOfClass(String::withCString("JXGroupBox"));
    ASSERT_TRUE(o);
    auto* box = dynamic_cast<JXGroupBox*>(o.get());
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->title(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, GroupBoxTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
