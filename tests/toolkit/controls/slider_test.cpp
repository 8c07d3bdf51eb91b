// The slider: value mapping, clamping, the self-drawn drag loop, native
// values in both directions, and the self-drawn look.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXSlider.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// Records the slider's value at every firing.
struct ValueLog : Object {
    std::vector<int32_t> values;
    // The cast is unchecked, so this action may be set on sliders only. The value is read while
    // the action runs, so the slider must store it before firing.
    void act(JXControl* c) { values.push_back(static_cast<JXSlider*>(c)->intValue()); }
};

TEST(SliderModel, PointerPositionsMapToNearestValues) {
    // The usable track is trackW - 12, and a pointer at lx counts from lx - 6. For width 112 and
    // lx 56 that is 50 of 100, so value 50. Halves round up: width 212 and lx 7 give 1 * 100 / 200
    // = 0.5, so 1. Positions beyond either end give the end value. Widths 12 and 8 leave no usable
    // track, and then the lowest value and knob position 0 are the answer. knobX goes the other
    // way: value 1 of 0..3 gives 100 / 3 = 33.
    struct Case {
        int32_t lo, hi, value;
        int16_t trackW, lx;
        int32_t valueForX, knobX;
    } cases[] = {
        {0, 100, 50, 112, 56, 50, 50},   {0, 100, 50, 112, 0, 0, 50},    {0, 100, 50, 112, 200, 100, 50},
        {0, 100, 0, 212, 6, 0, 0},       {0, 100, 0, 212, 7, 1, 0},      {0, 100, 100, 212, 206, 100, 200},
        {-50, 50, 0, 112, 56, 0, 50},    {0, 100, 30, 12, 5, 0, 0},      {0, 100, 30, 8, 5, 0, 0},
        {10, 11, 11, 112, 56, 11, 100},  {0, 3, 1, 112, 40, 1, 33},
        // Ranges whose products pass 32 bits.
        {0, 10000000, 5000000, 1012, 506, 5000000, 500},
        {0, 10000000, 10000000, 1012, 1012, 10000000, 1000},
        {INT32_MIN, INT32_MAX, 0, 1012, 506, 0, 500},
        {INT32_MIN, INT32_MAX, INT32_MAX, 1012, 1012, INT32_MAX, 1000},
        {INT32_MIN, INT32_MAX, INT32_MIN, 1012, 0, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        Ref<JXSlider> s = make<JXSlider>();
        // The range is set first because a value is clamped to the range in force when it is
        // stored.
        s->setRange(c.lo, c.hi);
        s->setValue(c.value);
        EXPECT_EQ(s->valueForX(c.lx, c.trackW), c.valueForX) << c.lo << ".." << c.hi << " lx " << c.lx;
        EXPECT_EQ(s->knobX(c.trackW), c.knobX) << c.lo << ".." << c.hi << " value " << c.value;
    }
}

TEST(SliderModel, RangesAndValuesAreClamped) {
    // A range must span at least 1. When hi is not above lo, hi becomes lo + 1, so 10..10 and
    // 10..5 both turn into 10..11. At INT32_MAX there is no room above, so the minimum moves down
    // by one instead.
    struct Case {
        int32_t lo, hi, value;
        int32_t min, max, got;
    } cases[] = {
        {0, 100, 150, 0, 100, 100}, {0, 100, -5, 0, 100, 0},   {10, 10, 50, 10, 11, 11},
        {10, 5, 50, 10, 11, 11},    {-20, -10, 0, -20, -10, -10}, {5, 9, 7, 5, 9, 7},
        {INT32_MAX, INT32_MAX, 0, INT32_MAX - 1, INT32_MAX, INT32_MAX - 1},
    };
    for (const Case& c : cases) {
        Ref<JXSlider> s = make<JXSlider>();
        // Here the value goes in before the range, so setRange has to bring an existing value
        // inside the new limits: 0 becomes -10 in -20..-10.
        s->setValue(c.value);
        s->setRange(c.lo, c.hi);
        EXPECT_EQ(s->nativeMin(), c.min);
        EXPECT_EQ(s->nativeMax(), c.max);
        EXPECT_EQ(s->intValue(), c.got) << c.lo << ".." << c.hi << " value " << c.value;
        s->applyNativeValue(c.value);  // stored exactly as setValue would
        EXPECT_EQ(s->nativeValue(), c.got);
    }
}

class SliderTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// The press sets the value under the pointer; every drag step sets and fires,
// also over the same pixel; the frame of the press serves the whole drag.
TEST_P(SliderTest, SelfDrawnDragFiresAtEveryStep) {
    // Positions are in window coordinates and the slider starts at x 50. In "drag right" the press
    // is at 6 inside it, giving 0, and the steps at 30 and 106 give 24 and 100. Only x matters
    // during a drag, so steps above or below the slider still count. Steps at window x 0 and 400
    // lie outside and give the end values 0 and 100.
    struct Case {
        const char* what;
        int16_t pressX;
        std::vector<std::pair<int32_t, int32_t>> steps;  // window positions
        std::vector<int32_t> fired;                      // value at each firing
    } cases[] = {
        {"press only", 56 + 50, {}, {50}},
        {"drag right", 50 + 6, {{50 + 30, 0}, {50 + 106, 5}}, {0, 24, 100}},
        {"same pixel fires again", 50 + 56, {{50 + 56, 10}, {50 + 56, 10}}, {50, 50, 50}},
        {"beyond both ends", 50 + 56, {{0, 0}, {400, 200}}, {50, 0, 100}},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), {JXKindSlider});
        Ref<ValueLog> log = make<ValueLog>();
        Ref<JXSlider> s = h.add(make<JXSlider>(), {50, 40, 112, 24});
        s->setAction(JXControl::Action(log.get(), &ValueLog::act));
        h.show();
        ASSERT_EQ(h.control(s), nullptr);
        // The steps must be waiting before the press, because the whole drag runs inside that one
        // call.
        for (const auto& st : c.steps) h.driver->dragSteps.push_back(st);
        h.press(c.pressX, 50);
        EXPECT_EQ(log->values, c.fired) << c.what;
        // An empty queue shows that the tracking loop took every step and did not stop early.
        EXPECT_TRUE(h.driver->dragSteps.empty()) << c.what;
        h.close();
    }
}

TEST_P(SliderTest, DisabledSliderIgnoresPressAndDrag) {
    h.open(GetParam(), {JXKindSlider});
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXSlider> s = h.add(make<JXSlider>(), {0, 0, 112, 24});
    s->setAction(target->action());
    s->setValue(30);
    s->setEnabled(false);
    // The queued step is bait: if the press started tracking, it would be consumed and the size
    // checked below would drop to 0.
    h.driver->dragSteps.push_back({100, 5});
    h.press(56, 10);
    EXPECT_EQ(s->intValue(), 30);
    EXPECT_EQ(target->fired, 0);
    EXPECT_EQ(h.driver->dragSteps.size(), 1u);  // no tracking began
}

TEST_P(SliderTest, ProgramValuesReachTheNativeSliderWithoutEcho) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXSlider> s = h.add(make<JXSlider>(), {10, 10, 200, 24});
    s->setAction(target->action());
    s->setRange(-10, 40);
    s->setValue(25);
    h.show();
    const JXTestDriver::Control* c = h.control(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, JXKindSlider);
    EXPECT_EQ(c->minValue, -10);
    EXPECT_EQ(c->maxValue, 40);
    EXPECT_EQ(c->value, 25);
    s->setRange(0, 10);  // clamps the value too
    h.window->tree()->markDirty(s->absoluteFrame());
    h.show();
    EXPECT_EQ(h.control(s)->maxValue, 10);
    EXPECT_EQ(h.control(s)->value, 10);
    EXPECT_EQ(target->fired, 0);

    // The user's move is clamped like any value, then fired once.
    ASSERT_TRUE(h.driver->userSetValue(h.store(), s->index(), 99));
    // 99 is clamped to 10, which the slider already held. The user's move fires all the same, so
    // firing does not depend on the value having changed.
    EXPECT_EQ(s->intValue(), 10);
    EXPECT_EQ(target->fired, 1);
    ASSERT_TRUE(h.driver->userSetValue(h.store(), s->index(), 4));
    EXPECT_EQ(s->intValue(), 4);
    EXPECT_EQ(target->fired, 2);
}

TEST_P(SliderTest, SelfDrawnTrackAndKnob) {
    h.open(GetParam(), {JXKindSlider});
    Ref<JXSlider> s = h.add(make<JXSlider>(), {20, 20, 112, 30});
    s->setValue(50);
    h.show();
    auto theme = h.drawnBy(s, JXTestGraphics::DrawTheme);
    ASSERT_EQ(theme.size(), 2u);
    EXPECT_EQ(theme[0].text, "slider.htrack");
    EXPECT_EQ(theme[0].r, (JXRect{0, 13, 112, 5}));
    EXPECT_EQ(theme[1].text, "slider.knob");
    // The knob slice is 21 wide, so its centre is at 46 + 10 = 56, the pointer position that maps
    // to 50 on this track. Its middle row, 5 + 10 = 15, is also that of the track, 13 + 2.
    EXPECT_EQ(theme[1].r, (JXRect{46, 5, 21, 21}));
    EXPECT_TRUE(h.drawnBy(s, JXTestGraphics::DrawText).empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, SliderTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
