// The stepper: stepping with and without wrapping at both ends, ranges and
// steps, self-drawn clicks by half, native values, and the arrows.
#include <gtest/gtest.h>

#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXStepper.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// Each row starts from a value and applies a run of steps (+1 up, -1 down),
// expecting the value after each.
TEST(StepperModel, StepsStopOrWrapAtBothEnds) {
    // The lists run in parallel: values[k] is expected after ops[k]. The loop counts by ops, so a
    // shorter values list would be read past its end.
    struct Case {
        int32_t lo, hi, step;
        bool wraps;
        int32_t start;
        std::vector<int> ops;
        std::vector<int32_t> values;
    } cases[] = {
        {0, 100, 1, false, 99, {+1, +1, +1}, {100, 100, 100}},
        {0, 100, 1, true, 99, {+1, +1, +1}, {100, 0, 1}},
        {0, 100, 1, false, 1, {-1, -1, -1}, {0, 0, 0}},
        {0, 100, 1, true, 1, {-1, -1, -1}, {0, 100, 99}},
        {0, 100, 30, true, 60, {+1, +1, +1}, {90, 0, 30}},  // the overshoot is not carried over
        {0, 100, 30, true, 10, {-1, -1}, {100, 70}},
        {5, 5, 1, true, 5, {+1, -1}, {5, 5}},
        {5, 5, 1, false, 5, {+1, -1}, {5, 5}},
        {-10, 10, 7, false, 0, {-1, -1, +1}, {-7, -10, -3}},
    };
    for (const Case& c : cases) {
        // A fresh stepper for each row keeps one row's range, step and wrap flag out of the next.
        // The start value goes in last, once the row's own limits are in place.
        Ref<JXStepper> s = make<JXStepper>();
        s->setRange(c.lo, c.hi);
        s->setStep(c.step);
        s->setWraps(c.wraps);
        s->setValue(c.start);
        for (size_t k = 0; k < c.ops.size(); ++k) {
            // Only the sign matters. In the row -10..10 by 7 from 0, two steps down give -7 and
            // then -10, because -14 lies below the range. The step up then counts from the stop at
            // -10 and gives -3.
            if (c.ops[k] > 0) s->increment();
            else s->decrement();
            EXPECT_EQ(s->intValue(), c.values[k]) << c.lo << ".." << c.hi << " wraps " << c.wraps << " op " << k;
        }
    }
}

// Bad settings are corrected rather than refused: a step of 0 or -4 becomes 1, and an upper limit
// below the lower one is raised to it. The range 10..3 therefore reads back as 10..10, and a value
// of 0 ends up as 10.
TEST(StepperModel, RangesStepsAndValuesAreClamped) {
    struct Case {
        int32_t lo, hi, step, value;
        int32_t min, max, gotStep, got;
    } cases[] = {
        {0, 100, 0, 50, 0, 100, 1, 50},   {0, 100, -4, 150, 0, 100, 1, 100}, {10, 3, 5, 0, 10, 10, 5, 10},
        {5, 5, 2, 9, 5, 5, 2, 5},         {-3, 3, 2, -9, -3, 3, 2, -3},
    };
    for (const Case& c : cases) {
        Ref<JXStepper> s = make<JXStepper>();
        s->setRange(c.lo, c.hi);
        s->setStep(c.step);
        s->applyNativeValue(c.value);
        EXPECT_EQ(s->nativeMin(), c.min);
        EXPECT_EQ(s->nativeMax(), c.max);
        EXPECT_EQ(s->nativeStep(), c.gotStep);
        EXPECT_EQ(s->nativeValue(), c.got) << c.lo << ".." << c.hi << " value " << c.value;
    }
    // Near the ends of the 32-bit range a step stops at the end instead of wrapping around.
    Ref<JXStepper> s = make<JXStepper>();
    // INT32_MAX - 10 plus 1000 does not fit in 32 bits, so a plain 32-bit sum would overflow.
    // Wrapping is not set here, so the test also relies on a new stepper not wrapping.
    s->setRange(INT32_MIN, INT32_MAX);
    s->setStep(1000);
    s->setValue(INT32_MAX - 10);
    s->increment();
    EXPECT_EQ(s->intValue(), INT32_MAX);
    s->setValue(INT32_MIN + 10);
    s->decrement();
    EXPECT_EQ(s->intValue(), INT32_MIN);
}

class StepperTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    // This also runs after a failed ASSERT has left a test early. Tests that close the harness
    // themselves reach it a second time, so closing twice has to be harmless.
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// A stepper 30 high: rows 0-14 step up, 15-29 down; every click fires, also
// at an end without wrapping; a disabled one does nothing.
TEST_P(StepperTest, SelfDrawnClickStepsByHalf) {
    // Rows 14 and 15 are the last of the upper half and the first of the lower half, so they pin
    // the boundary exactly.
    struct Case {
        int16_t row;
        int32_t start;
        bool enabled;
        int32_t value;
        int fired;
    } cases[] = {
        {0, 50, true, 51, 1},  {14, 50, true, 51, 1}, {15, 50, true, 49, 1}, {29, 50, true, 49, 1},
        {5, 100, true, 100, 1}, {20, 0, true, 0, 1},  {5, 50, false, 50, 0},  {20, 50, false, 50, 0},
    };
    for (const Case& c : cases) {
        // The kinds listed here get no native control, so the stepper paints itself and handles
        // its own clicks.
        h.open(GetParam(), {JXKindStepper});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXStepper> s = h.add(make<JXStepper>(), {40, 60, 25, 30});
        // The action is attached before the value is set, so a setValue that fired it would show
        // up as one extra in the count.
        s->setAction(target->action());
        s->setValue(c.start);
        s->setEnabled(c.enabled);
        h.show();
        h.pressIn(s, 12, c.row);
        EXPECT_EQ(s->intValue(), c.value) << "row " << c.row << " from " << c.start;
        EXPECT_EQ(target->fired, c.fired) << "row " << c.row;
        h.close();
    }
}

// All settings are made before the window is shown, so the native control must pick them up when
// it is created. The action must stay silent until the user changes the value.
TEST_P(StepperTest, ProgramValuesReachTheNativeStepperWithoutEcho) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXStepper> s = h.add(make<JXStepper>(), {10, 10, 25, 25});
    s->setAction(target->action());
    s->setRange(1, 12);
    s->setStep(3);
    s->setWraps(true);
    s->setValue(7);
    h.show();
    const JXTestDriver::Control* c = h.control(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->minValue, 1);
    EXPECT_EQ(c->maxValue, 12);
    EXPECT_EQ(c->step, 3);
    EXPECT_TRUE(c->wraps);
    EXPECT_EQ(c->value, 7);
    EXPECT_EQ(target->fired, 0);
    // This plays the user entering 40 in the native control. The stepper clamps it to its maximum
    // of 12 and fires once, unlike the setters above.
    ASSERT_TRUE(h.driver->userSetValue(h.store(), s->index(), 40));
    EXPECT_EQ(s->intValue(), 12);
    EXPECT_EQ(target->fired, 1);
}

TEST_P(StepperTest, SelfDrawnArrowsAreCentred) {
    h.open(GetParam(), {JXKindStepper});
    // The arrows form a block 25 wide and 13 + 12 high, placed relative to the stepper. A 45-wide
    // frame leaves (45 - 25) / 2 = 10 on the left. A 20-pixel frame is too small, so the offset
    // stays 0 instead of going negative and the arrows extend past the frame.
    struct Case {
        JXRect frame;
        JXRect up, down;
    } cases[] = {
        {{10, 10, 25, 30}, {0, 2, 25, 13}, {0, 15, 25, 12}},
        {{10, 50, 45, 25}, {10, 0, 25, 13}, {10, 13, 25, 12}},
        {{100, 10, 20, 20}, {0, 0, 25, 13}, {0, 13, 25, 12}},
    };
    for (const Case& c : cases) {
        // Steppers from earlier rows stay in the window, so the drawing calls are picked out by
        // control.
        Ref<JXStepper> s = h.add(make<JXStepper>(), c.frame);
        h.show();
        auto theme = h.drawnBy(s, JXTestGraphics::DrawTheme);
        ASSERT_EQ(theme.size(), 2u);
        EXPECT_EQ(theme[0].text, "stepper.up");
        EXPECT_EQ(theme[0].r, c.up);
        EXPECT_EQ(theme[1].text, "stepper.down");
        EXPECT_EQ(theme[1].r, c.down);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StepperTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
