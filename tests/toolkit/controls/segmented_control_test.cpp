// The segmented control: layout that tiles the width, single and multiple
// selection, self-drawn clicks, the native getters and reports, the look.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/controls/JXSegmentedControl.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;

namespace {

// The labels are string literals because the control keeps the pointer it is given and does not
// copy the text. Labels repeat after five segments, while the tags run on from 10 and stay
// distinct.
Ref<JXSegmentedControl> withSegments(int n) {
    static const char* const kLabels[] = {"One", "Two", "Three", "Four", "Five"};
    Ref<JXSegmentedControl> s = make<JXSegmentedControl>();
    for (int i = 0; i < n; ++i) s->addSegment(kLabels[i % 5], 10 + i);
    return s;
}

// The fills of the "button" slice alone, as the shared theme draws it.
std::vector<JXTestGraphics::Call> sliceArt(JXRect r) {
    // Drawing the slice into a recorder of its own gives a reference, so the tests need not spell
    // out the theme's fills and still hold when its art changes.
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    JXControlTheme::drawSlice(g, "button", r);
    std::vector<JXTestGraphics::Call> out;
    for (const auto& c : g->calls)
        if (c.op == JXTestGraphics::FillRect) out.push_back(c);
    return out;
}

// Indexes come out in ascending order, whatever order they were picked in, so the expected lists
// are written that way.
std::vector<int32_t> selectedSet(JXSegmentedControl* s) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < s->count(); ++i)
        if (s->isSelected(i)) out.push_back(i);
    return out;
}

TEST(SegmentedLayout, SegmentsTileTheWidthAndTheLastTakesTheRemainder) {
    // Each segment gets the whole-number share of the width and the last takes what is left. For
    // 100 over 3 the share is 33, and the last starts at 66 and gets 100 - 66 = 34. For 104 over 5
    // the share is 20 and the last gets 24. For 2 over 3 the share is 0, so the last starts at 0
    // and gets both pixels.
    struct Case {
        int n;
        int16_t width;
        std::vector<std::pair<int16_t, int16_t>> xw;
    } cases[] = {
        {3, 100, {{0, 33}, {33, 33}, {66, 34}}},
        {1, 77, {{0, 77}}},
        {4, 100, {{0, 25}, {25, 25}, {50, 25}, {75, 25}}},
        {5, 104, {{0, 20}, {20, 20}, {40, 20}, {60, 20}, {80, 24}}},
        {3, 2, {{0, 0}, {0, 0}, {0, 2}}},  // narrower than the count: the last gets it all
        {2, 0, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Ref<JXSegmentedControl> s = withSegments(c.n);
        s->layout(c.width);
        std::vector<std::pair<int16_t, int16_t>> got;
        for (int32_t i = 0; i < s->count(); ++i) got.push_back({s->segAt(i)->x, s->segAt(i)->w});
        EXPECT_EQ(got, c.xw) << c.n << " segments in " << c.width;
    }
}

TEST(SegmentedLayout, HitTestUsesTheLastLayout) {
    Ref<JXSegmentedControl> s = withSegments(3);
    // Hit testing reads the stored positions and does not work them out itself, so layout has to
    // run before it can find anything.
    EXPECT_EQ(s->segmentAtLocalX(10), -1);  // all segments are still (0, 0): nothing is hit
    s->layout(100);
    // A segment owns its left edge but not its right one: 32 is still in segment 0, and 33 is the
    // first pixel of segment 1. 100 is one past the control and hits nothing.
    const std::pair<int16_t, int32_t> cases[] = {{0, 0}, {32, 0}, {33, 1}, {65, 1}, {66, 2}, {99, 2}, {100, -1}, {-1, -1}};
    for (auto [lx, want] : cases) EXPECT_EQ(s->segmentAtLocalX(lx), want) << lx;
    Ref<JXSegmentedControl> empty = make<JXSegmentedControl>();
    empty->layout(100);  // nothing to lay out
    EXPECT_EQ(empty->segmentAtLocalX(10), -1);
}

TEST(SegmentedSelection, SingleAndMultipleModes) {
    // Picks are applied in order to three segments, so 3 is the first index out of range. In
    // single mode a refused pick must not clear the choice either: 1 survives 5, -1 and 3. In
    // multiple mode picking 1 twice ends with nothing selected.
    struct Case {
        const char* what;
        bool multi;
        std::vector<int32_t> picks;
        std::vector<int32_t> selected;
        int32_t lowest;
    } cases[] = {
        {"nothing picked", false, {}, {}, -1},
        {"single keeps the last", false, {2, 0}, {0}, 0},
        {"single ignores out of range", false, {1, 5, -1, 3}, {1}, 1},
        {"single reselect stays", false, {1, 1}, {1}, 1},
        {"multi toggles", true, {1, 1}, {}, -1},
        {"multi accumulates", true, {2, 0}, {0, 2}, 0},
        {"multi ignores out of range", true, {2, 3, -1}, {2}, 2},
    };
    for (const Case& c : cases) {
        Ref<JXSegmentedControl> s = withSegments(3);
        // The mode comes before the picks because it decides whether a pick replaces the selection
        // or toggles one segment.
        s->setMultiSelect(c.multi);
        for (int32_t p : c.picks) s->selectSegment(p);
        EXPECT_EQ(selectedSet(s), c.selected) << c.what;
        EXPECT_EQ(s->selectedSegment(), c.lowest) << c.what;
        EXPECT_EQ(s->nativeSelectedSeg(), c.lowest) << c.what;
        EXPECT_EQ(s->nativeMultiSelect(), c.multi ? 1 : 0) << c.what;
    }
}

TEST(SegmentedSelection, LeavingMultipleModeKeepsTheFlags) {
    Ref<JXSegmentedControl> s = withSegments(3);
    s->setMultiSelect(true);
    s->selectSegment(2);
    s->selectSegment(1);
    // Switching the mode touches no flags, so a control in single mode can have two segments
    // selected until the next pick. selectedSegment then answers with the lowest, here 1, although
    // 2 was picked first.
    s->setMultiSelect(false);
    EXPECT_EQ(selectedSet(s), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s->selectedSegment(), 1);
    s->selectSegment(0);  // single mode clears the others again
    EXPECT_EQ(selectedSet(s), std::vector<int32_t>{0});
}

TEST(SegmentedModel, NewControlAndAccessors) {
    Ref<JXSegmentedControl> s = make<JXSegmentedControl>();
    EXPECT_EQ(s->count(), 0);
    EXPECT_EQ(s->selectedSegment(), -1);
    EXPECT_EQ(s->nativeMultiSelect(), 0);
    EXPECT_EQ(s->kind(), JXKindSegmented);
    const char* label = "Borrowed";
    s->addSegment(label, 7);
    s->addSegment(nullptr, 8);
    EXPECT_EQ(s->selectedSegment(), -1);  // adding selects nothing
    EXPECT_EQ(s->nativeSegCount(), 2);
    // EXPECT_EQ on two char pointers compares addresses, not text. The label is borrowed, so the
    // caller must keep it alive as long as the control may use it.
    EXPECT_EQ(s->labelAt(0), label);  // the very pointer handed in
    EXPECT_EQ(s->nativeSegLabel(0), label);
    // A null label reads back as an empty string, so users of labelAt need no null check for it.
    EXPECT_STREQ(s->labelAt(1), "");
    EXPECT_EQ(s->tagAt(0), 7);
    EXPECT_EQ(s->tagAt(1), 8);
    // Outside the segments: no segment, an empty label, tag -1, not selected.
    EXPECT_EQ(s->segAt(2), nullptr);
    EXPECT_STREQ(s->labelAt(-1), "");
    EXPECT_EQ(s->tagAt(9), -1);
    EXPECT_FALSE(s->isSelected(2));
    EXPECT_EQ(s->nativeSegSelected(-1), 0);
    EXPECT_STREQ(s->description()->cString(), "<JXSegmentedControl>(0)");
}

TEST(SegmentedModel, CreatableByName) {
    Ref<String> name = String::withCString("JXSegmentedControl");
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(name));
    // The assertion ends the test if the class is wrong or the object is null, which the unchecked
    // cast below relies on.
    ASSERT_NE(jxCast<JXSegmentedControl>(o.get()), nullptr);
    EXPECT_EQ(static_cast<JXSegmentedControl*>(o.get())->count(), 0);
}

class SegmentedTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

TEST_P(SegmentedTest, SelfDrawnClicksSelectAndFire) {
    // With three segments in 100 pixels, x 80 falls in the last (66..99), 10 in the first and 50
    // in the middle one. Every click that hits fires, even when it toggles a segment off: 50, 50,
    // 10 leaves just segment 0 selected but fires three times. A disabled or empty control neither
    // selects nor fires.
    struct Case {
        const char* what;
        bool multi, enabled;
        int segments;
        std::vector<int16_t> clicksX;  // in the control, which is 100 wide
        std::vector<int32_t> selected;
        int fired;
    } cases[] = {
        {"single", false, true, 3, {80, 10}, {0}, 2},
        {"every point hits", false, true, 3, {99}, {2}, 1},
        {"multi toggles each click", true, true, 3, {50, 50, 10}, {0}, 3},
        {"disabled", false, false, 3, {10}, {}, 0},
        {"no segments", false, true, 0, {10}, {}, 0},
    };
    for (const Case& c : cases) {
        h.open(GetParam(), {JXKindSegmented});
        Ref<ActionCounter> target = make<ActionCounter>();
        Ref<JXSegmentedControl> s = h.add(withSegments(c.segments), {20, 30, 100, 24});
        s->setMultiSelect(c.multi);
        s->setEnabled(c.enabled);
        s->setAction(target->action());
        // No native widget may exist here, or the clicks would not test the control's own
        // handling.
        ASSERT_EQ(h.control(s), nullptr);
        for (int16_t x : c.clicksX) h.pressIn(s, x, 12);
        EXPECT_EQ(selectedSet(s), c.selected) << c.what;
        EXPECT_EQ(target->fired, c.fired) << c.what;
        h.close();
    }
}

TEST_P(SegmentedTest, NativeReportSelectsWithoutFiringOrRedrawing) {
    h.open(GetParam(), {JXKindSegmented});
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXSegmentedControl> s = h.add(withSegments(3), {0, 0, 90, 24});
    s->setAction(target->action());
    h.show();
    // The set-up and the first paint may have raised this flag. Clearing it now ties any later
    // change to applyNativeSelection alone.
    gNeedsDisplay = false;
    s->applyNativeSelection(1);
    EXPECT_EQ(s->selectedSegment(), 1);
    EXPECT_EQ(target->fired, 0);
    EXPECT_FALSE(gNeedsDisplay);
    s->applyNativeSelection(3);  // no such segment
    EXPECT_EQ(s->selectedSegment(), 1);
}

TEST_P(SegmentedTest, DrawsBackgroundSelectionDividersAndLabels) {
    h.open(GetParam(), {JXKindSegmented});
    Ref<JXSegmentedControl> s = h.add(withSegments(3), {10, 10, 100, 26});
    s->selectSegment(1);
    h.show();
    auto themes = h.drawnBy(s, JXTestGraphics::DrawTheme);
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].text, "button");
    EXPECT_EQ(themes[0].r, (JXRect{0, 0, 100, 26}));
    // Past the slice's own art: the selected segment, then the dividers.
    const auto all = h.drawnBy(s, JXTestGraphics::FillRect);
    // The slice may itself be recorded as fills, and these come before the control's own. Their
    // number tells how many to skip.
    const size_t art = sliceArt(JXRect{0, 0, 100, 26}).size();
    ASSERT_GE(all.size(), art);
    std::vector<std::pair<JXRect, int32_t>> fills;
    for (size_t i = art; i < all.size(); ++i) fills.push_back({all[i].r, all[i].pen});
    // Segments start at 0, 33 and 66. The selected one, 33 wide, is filled one pixel in from each
    // side: x 33 + 1 = 34, width 33 - 2 = 31. Dividers stand on the left edge of segments 1 and 2,
    // with none at 0. All leave 3 pixels above and below: 26 - 6 = 20. The selection comes first
    // in the order.
    const std::vector<std::pair<JXRect, int32_t>> wantFills = {
        {{34, 3, 31, 20}, JX_PEN_SELECT}, {{33, 3, 1, 20}, 9}, {{66, 3, 1, 20}, 9}};
    EXPECT_EQ(fills, wantFills);
    std::vector<std::pair<std::string, std::pair<int16_t, int16_t>>> texts;
    for (const auto& c : h.drawnBy(s, JXTestGraphics::DrawText)) texts.push_back({c.text, {c.r.x, c.r.y}});
    // Each label starts 6 pixels into its segment: 0 + 6, 33 + 6 and 66 + 6.
    const std::vector<std::pair<std::string, std::pair<int16_t, int16_t>>> wantTexts = {
        {"One", {6, 7}}, {"Two", {39, 7}}, {"Three", {72, 7}}};
    EXPECT_EQ(texts, wantTexts);
}

TEST_P(SegmentedTest, EmptyControlDrawsOnlyItsBackground) {
    h.open(GetParam(), {JXKindSegmented});
    Ref<JXSegmentedControl> s = h.add(make<JXSegmentedControl>(), {10, 10, 100, 26});
    h.show();
    EXPECT_EQ(h.drawnBy(s, JXTestGraphics::DrawText).size(), 0u);
    std::vector<std::pair<JXRect, int32_t>> got, want;
    for (const auto& c : h.drawnBy(s, JXTestGraphics::FillRect)) got.push_back({c.r, c.pen});
    for (const auto& c : sliceArt(JXRect{0, 0, 100, 26})) want.push_back({c.r, c.pen});
    // Equality with the bare slice shows that no selection and no divider was added.
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Modes, SegmentedTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
