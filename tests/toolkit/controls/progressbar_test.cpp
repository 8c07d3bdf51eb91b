// The progress bar: what it reads from its progress, native values, and the
// self-drawn slices.
#include <gtest/gtest.h>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXProgressBar.h"

using jxtest::ControlHarness;

namespace {

class ProgressBarTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Each row binds a progress of completed / total (no progress when total is
// -99) to a bar 200 wide and expects what the bar reads and draws.
TEST_P(ProgressBarTest, FillFollowsTheBoundProgress) {
    // The fraction is in thousandths, limited to 0..1000, and the filled width follows from it: 50
    // of 100 gives 500, and 500 * 200 / 1000 = 100 pixels. 150 of 100 stops at 1000 and -5 at 0. A
    // total of 0 counts as indeterminate, just like no progress at all. A fill of 2 pixels is
    // computed but not drawn, while one of 4 is.
    struct Case {
        int64_t completed, total;
        int32_t mille, filled;
        bool indeterminate;
        bool barDrawn;
    } cases[] = {
        {50, 100, 500, 100, false, true}, {1, 100, 10, 2, false, false}, {2, 100, 20, 4, false, true},
        {150, 100, 1000, 200, false, true}, {-5, 100, 0, 0, false, false}, {5, 0, 0, 0, true, false},
        {0, -99, 0, 0, true, false},
    };
    h.open(GetParam(), {JXKindProgress});
    Ref<JXProgressBar> bar = h.add(make<JXProgressBar>(), {10, 10, 200, 16});
    // One bar serves all rows, so each new progress must fully replace what the row before it
    // left.
    for (const Case& c : cases) {
        if (c.total == -99) {
            bar->setProgress(nullptr);
        } else {
            Ref<Progress> p = make<Progress>();
            p->setTotalUnitCount(c.total);
            p->setCompletedUnitCount(c.completed);
            bar->setProgress(p);
        }
        EXPECT_EQ(bar->nativeFractionMille(), c.mille) << c.completed << "/" << c.total;
        EXPECT_EQ(bar->filledWidth(200), c.filled) << c.completed << "/" << c.total;
        EXPECT_EQ(bar->isIndeterminate(), c.indeterminate);
        EXPECT_EQ(bar->nativeIndeterminate(), c.indeterminate ? 1 : 0);

        h.window->tree()->markDirty(bar->absoluteFrame());
        h.show();
        auto theme = h.drawnBy(bar, JXTestGraphics::DrawTheme);
        // The background slice is drawn in every state and comes first, which makes index 1 the
        // bar or the indeterminate slice where there is one.
        ASSERT_GE(theme.size(), 1u);
        EXPECT_EQ(theme[0].text, "progress");
        EXPECT_EQ(theme[0].r, (JXRect{0, 0, 200, 16}));
        if (c.indeterminate) {
            ASSERT_EQ(theme.size(), 2u);
            EXPECT_EQ(theme[1].text, "progress.indeterminate");
            EXPECT_EQ(theme[1].r, (JXRect{0, 0, 200, 16}));
        } else if (c.barDrawn) {
            ASSERT_EQ(theme.size(), 2u);
            EXPECT_EQ(theme[1].text, "progress.bar");
            EXPECT_EQ(theme[1].r, (JXRect{0, 0, int16_t(c.filled), 16}));
        } else {
            EXPECT_EQ(theme.size(), 1u) << c.completed << "/" << c.total;
        }
    }
}

TEST_P(ProgressBarTest, NativeBarReadsTheProgressAtRealisation) {
    h.open(GetParam());
    Ref<JXProgressBar> bar = h.add(make<JXProgressBar>(), {10, 10, 200, 16});
    h.show();
    ASSERT_NE(h.control(bar), nullptr);
    // With no progress bound yet, the native bar starts out indeterminate.
    EXPECT_TRUE(h.control(bar)->indeterminate);
    Ref<Progress> p = make<Progress>();
    p->setTotalUnitCount(8);
    p->setCompletedUnitCount(2);
    bar->setProgress(p);
    bar->setNeedsDisplay();
    h.show();
    EXPECT_FALSE(h.control(bar)->indeterminate);
    // 2 of 8 units is 2 * 1000 / 8 = 250 thousandths.
    EXPECT_EQ(h.control(bar)->fractionMille, 250);
    // Changes of the progress show at the next pass the application asks for.
    p->setCompletedUnitCount(6);
    // The same progress object is changed in place, without another setProgress. The bar reads it
    // anew during the pass, so 6 of 8 arrives as 750.
    bar->setNeedsDisplay();
    h.show();
    EXPECT_EQ(h.control(bar)->fractionMille, 750);
}

TEST(ProgressBarModel, PipPhaseKeepsItsLowByte) {
    // Values outside 0..255 wrap and are not clamped: 300 - 256 = 44, and -1 has a low byte of
    // 255.
    struct Case {
        int32_t in, kept;
    } cases[] = {{0, 0}, {255, 255}, {300, 44}, {-1, 255}};
    Ref<JXProgressBar> bar = make<JXProgressBar>();
    for (const Case& c : cases) {
        bar->setPipPhase(c.in);
        EXPECT_EQ(bar->pipPhase(), c.kept) << c.in;
    }
}

TEST(ProgressBarModel, HoldsItsProgress) {
    Ref<JXProgressBar> bar = make<JXProgressBar>();
    // The weak reference observes the progress without keeping it alive. Once the inner scope
    // drops its own reference, the bar's is the one left.
    Weak<Progress> watch;
    {
        Ref<Progress> p = make<Progress>();
        watch = p.get();
        bar->setProgress(p);
    }
    EXPECT_NE(watch.get(), nullptr);  // kept alive by the bar
    // Unbinding releases that last reference, so the progress goes away at once and the bar is
    // indeterminate again.
    bar->setProgress(nullptr);
    EXPECT_EQ(watch.get(), nullptr);
    EXPECT_TRUE(bar->isIndeterminate());
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgressBarTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
