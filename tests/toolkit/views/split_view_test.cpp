// The split view: pane and divider geometry (the panes leave the divider's
// band free), panes that exist before the split view is shown, the divider
// drag and the fitting of the position, resizing with and without holdLast,
// collapsing and restoring, and the divider's line.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/views/JXSplitView.h"

using jxtest::ControlHarness;

namespace {

class SplitViewTest : public ::testing::Test {
protected:
    void SetUp() override { h.open(JXTestMode::Gtk); }
    void TearDown() override { h.close(); }

    // A split view at (x, 0) of the root, w wide and 300 high.
    Ref<JXSplitView> split(int16_t w, bool vertical = false, int16_t x = 0) {
        Ref<JXSplitView> s = make<JXSplitView>();
        s->setVertical(vertical);
        return h.add(s, {x, 0, w, 300});
    }
    static std::vector<JXRect> frames(JXSplitView* s) {
        return {s->firstPane()->frame(), s->secondPane()->frame(), s->divider()->frame()};
    }
    ControlHarness h;
};

TEST_F(SplitViewTest, AttachingBuildsPanesAndDividerAroundThePosition) {
    struct Case {
        bool vertical;
        int16_t pos;  // 0: the default
        int16_t fitted;
        std::vector<JXRect> frames;
    } cases[] = {
        {false, 0, 120, {{0, 0, 115, 300}, {125, 0, 275, 300}, {115, 0, 10, 300}}},
        {true, 0, 120, {{0, 0, 400, 115}, {0, 125, 400, 175}, {0, 115, 400, 10}}},
        // Beyond the size: kept JX_SPLIT_MIN from the end, as a drag would.
        {false, 500, 360, {{0, 0, 355, 300}, {365, 0, 35, 300}, {355, 0, 10, 300}}},
        // Negative: the first pane is empty, never negative.
        {true, -20, 5, {{0, 0, 400, 0}, {0, 10, 400, 290}, {0, 0, 400, 10}}},
    };
    for (const Case& c : cases) {
        Ref<JXSplitView> s = split(400, c.vertical);
        if (c.pos) s->setDividerPos(c.pos);
        EXPECT_EQ(frames(s), c.frames) << c.vertical << " " << c.pos;
        EXPECT_EQ(s->dividerPosition(), c.fitted);
        // Panes, then the divider, in the split view's subviews and its node's children.
        ASSERT_EQ(s->subviews()->count(), 3u);
        EXPECT_EQ(s->subviews()->get(0).get(), s->firstPane().get());
        EXPECT_EQ(s->subviews()->get(1).get(), s->secondPane().get());
        EXPECT_EQ(s->subviews()->get(2).get(), s->divider());
        EXPECT_EQ(s->divider()->split(), s.get());
        s->removeFromSuperview();
    }
}

TEST_F(SplitViewTest, SwitchingOrientationLaysOutAgain) {
    Ref<JXSplitView> s = split(400);
    s->setVertical(true);
    EXPECT_EQ(frames(s), (std::vector<JXRect>{{0, 0, 400, 115}, {0, 125, 400, 175}, {0, 115, 400, 10}}));
    EXPECT_TRUE(s->isVertical());
}

// The README's "build before open": panes exist from the start, whether the
// split view has a size yet or not, and what they hold shows when it does.
TEST_F(SplitViewTest, PanesExistBeforeTheSplitViewIsShown) {
    Ref<JXSplitView> s = make<JXSplitView>();
    ASSERT_NE(s->firstPane(), nullptr);
    ASSERT_NE(s->secondPane(), nullptr);
    EXPECT_EQ(s->firstPane()->bounds(), (JXRect{0, 0, 0, 0}));  // no size yet
    s->setVertical(true);
    s->setDividerPos(77);
    s->setHoldsLast(true);
    EXPECT_STREQ(s->description()->cString(), "<JXSplitView>(1, 1, 77)");
    Ref<JXView> top = make<JXView>();
    s->firstPane()->addSubview(top, {4, 4, 50, 20});
    h.add(s, {0, 0, 300, 200});
    EXPECT_EQ(frames(s), (std::vector<JXRect>{{0, 0, 300, 72}, {0, 82, 300, 118}, {0, 72, 300, 10}}));
    ASSERT_TRUE(top->isAttached());
    EXPECT_EQ(top->superview(), s->firstPane().get());
    EXPECT_EQ(top->absoluteFrame(), (JXRect{4, 4, 50, 20}));

    // Inside a superview that is not shown either: the panes take the split
    // view's frame at once, so their bounds can size what goes in them.
    Ref<JXView> box = make<JXView>();
    Ref<JXSplitView> inner = make<JXSplitView>();
    box->addSubview(inner, {10, 0, 400, 300});
    EXPECT_EQ(inner->firstPane()->bounds(), (JXRect{0, 0, 115, 300}));
    EXPECT_EQ(inner->secondPane()->frame(), (JXRect{125, 0, 275, 300}));
    Ref<JXView> list = make<JXView>();
    list->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    inner->firstPane()->addSubview(list, inner->firstPane()->bounds());
    Ref<JXView> text = make<JXView>();
    inner->secondPane()->addSubview(text, inner->secondPane()->bounds());
    h.add(box, {0, 0, 420, 300});
    ASSERT_TRUE(list->isAttached());
    ASSERT_TRUE(text->isAttached());
    EXPECT_EQ(list->absoluteFrame(), (JXRect{10, 0, 115, 300}));
    EXPECT_EQ(text->absoluteFrame(), (JXRect{135, 0, 275, 300}));
    ASSERT_EQ(inner->subviews()->count(), 3u);
    inner->setDividerPos(200);
    EXPECT_EQ(list->frame(), (JXRect{0, 0, 195, 300}));
}

// The position asked for is fitted to the size the split view has, so no
// pane is ever negative, and comes back once the split view is large enough.
TEST_F(SplitViewTest, DividerPositionFitsTheSizeAndIsKeptForLater) {
    struct Case {
        const char* what;
        int16_t width, ask, fitted, grownTo, later;
    } cases[] = {
        {"10 wide", 10, 200, 5, 400, 200},
        {"60 wide", 60, 200, 20, 400, 200},
        {"far beyond", 400, 30000, 360, 500, 460},
        {"negative", 400, -300, 5, 500, 5},
        {"fits", 400, 200, 200, 500, 200},
    };
    for (const Case& c : cases) {
        Ref<JXSplitView> s = split(c.width);
        s->setDividerPos(c.ask);
        EXPECT_EQ(s->dividerPosition(), c.fitted) << c.what;
        for (const JXRect& r : frames(s)) EXPECT_GE(r.w, 0) << c.what;
        const JXRect p1 = s->secondPane()->frame();
        EXPECT_LE(p1.x + p1.w, c.width) << c.what;
        s->setFrame({0, 0, c.grownTo, 300});
        s->resizeSubviews(c.width, 300, c.grownTo, 300);
        EXPECT_EQ(s->dividerPosition(), c.later) << c.what;
        s->removeFromSuperview();
    }
}

// A split view collapsed to nothing (a window made tiny) and grown back shows
// its panes' contents as before, margins included.
TEST_F(SplitViewTest, CollapsedToNothingAndBackKeepsThePaneContentsMargins) {
    for (bool throughSuperview : {false, true}) {
        Ref<JXSplitView> s = split(400);
        s->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        Ref<JXView> inner = make<JXView>();
        inner->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        s->firstPane()->addSubview(inner, {10, 10, 95, 280});  // 10 from every side of 115 x 300
        Ref<JXView> pinned = make<JXView>();
        pinned->setAutoresizeMask(JX_ANCHOR_RIGHT | JX_ANCHOR_BOTTOM);
        s->secondPane()->addSubview(pinned, {245, 270, 20, 20});
        for (JXSize size : {JXSize{0, 0}, JXSize{400, 300}, JXSize{3, 7}, JXSize{400, 300}}) {
            const JXRect was = s->frame();
            if (throughSuperview) {
                h.root->resizeSubviews(was.w, was.h, size.w, size.h);
            } else {
                s->setFrame({0, 0, size.w, size.h});
                s->resizeSubviews(was.w, was.h, size.w, size.h);
            }
            for (const JXRect& r : frames(s)) {
                EXPECT_GE(r.w, 0) << size.w;
                EXPECT_GE(r.h, 0) << size.w;
            }
        }
        EXPECT_EQ(s->frame(), (JXRect{0, 0, 400, 300})) << throughSuperview;
        EXPECT_EQ(inner->frame(), (JXRect{10, 10, 95, 280})) << throughSuperview;
        EXPECT_EQ(pinned->frame(), (JXRect{245, 270, 20, 20})) << throughSuperview;
        s->removeFromSuperview();
    }
}

// Records every position the drag sets.
struct RecordingSplit : JXSplitView {
    std::vector<int16_t> seen;
    void setDividerPos(int16_t p) override {
        seen.push_back(p);
        JXSplitView::setDividerPos(p);
    }
};

// The divider's centre follows the pointer, kept 40 pixels from either end;
// in a view narrower than 80 the upper limit wins.
TEST_F(SplitViewTest, DividerDragFollowsThePointerWithinTheClamps) {
    struct Case {
        const char* what;
        int16_t width, x;
        bool vertical;
        std::vector<std::pair<int32_t, int32_t>> steps;  // window positions
        std::vector<int16_t> positions;                  // set at each step
    } cases[] = {
        {"near the left edge", 400, 0, false, {{10, 50}}, {40}},
        {"near the right edge", 400, 0, false, {{390, 50}}, {360}},
        {"inside, no grab offset", 400, 0, false, {{200, 0}, {250, 299}}, {200, 250}},
        {"offset view", 300, 50, false, {{100, 10}, {50, 10}, {500, 10}}, {50, 40, 260}},
        {"narrow view", 60, 0, false, {{0, 0}, {30, 0}, {59, 0}}, {20, 20, 20}},
        {"stacked", 400, 0, true, {{5, 10}, {5, 150}, {5, 290}}, {40, 150, 260}},
        {"press and release", 400, 0, false, {}, {}},
    };
    for (const Case& c : cases) {
        Ref<RecordingSplit> s = make<RecordingSplit>();
        s->setVertical(c.vertical);
        h.add(s, {c.x, 0, c.width, 300});
        s->setDividerPos(c.vertical ? 100 : int16_t(c.width / 2));
        s->seen.clear();
        for (const auto& st : c.steps) h.driver->dragSteps.push_back(st);
        const JXRect d = s->divider()->absoluteFrame();
        h.press(int16_t(d.x + d.w / 2), int16_t(d.y + d.h / 2));
        EXPECT_TRUE(h.driver->dragSteps.empty()) << c.what;
        EXPECT_EQ(s->seen, c.positions) << c.what;
        if (!c.positions.empty()) {
            EXPECT_EQ(s->dividerPosition(), c.positions.back()) << c.what;
        }
        s->removeFromSuperview();
    }
}

TEST_F(SplitViewTest, EveryDragStepRepaintsTheNewLayout) {
    h.close();
    h.open(JXTestMode::Win32);  // paints as soon as they are asked for
    gApp = make<JXApplication>();
    gApp->addWindow(h.window);
    Ref<JXSplitView> s = split(400);
    h.show();
    h.driver->dragSteps.push_back({150, 10});
    h.driver->dragSteps.push_back({250, 10});
    h.driver->graphics->clearCalls();
    h.pressIn(s->divider(), 5, 100);
    h.driver->flushPaints();
    // Each step's paint drew the divider's line at its new place.
    std::vector<int16_t> lines;
    for (const auto& c : h.driver->graphics->calls)
        if (c.op == JXTestGraphics::FillRect && c.pen == 9 && c.r.w == 1) lines.push_back(int16_t(c.abs().x));
    EXPECT_EQ(lines, (std::vector<int16_t>{150, 250}));
    gApp = nullptr;
}

TEST_F(SplitViewTest, ResizingClampsTheDividerAndHoldLastKeepsTheSecondPane) {
    struct Case {
        const char* what;
        bool holdLast, vertical;
        int16_t pos;
        int16_t oldS, newS;
        int16_t want;
    } cases[] = {
        {"hold, shrink", true, false, 300, 400, 300, 200},
        {"hold, raised to the minimum", true, false, 120, 400, 100, 40},
        {"hold, grow", true, false, 120, 400, 500, 220},
        {"hold, stacked", true, true, 200, 300, 200, 100},
        {"free, upper clamp", false, false, 120, 400, 150, 110},
        {"free, grow keeps it", false, false, 120, 400, 500, 120},
        {"free, below the minimum", false, false, 120, 400, 70, 30},
        {"free, stacked", false, true, 250, 300, 200, 160},
    };
    for (const Case& c : cases) {
        Ref<JXSplitView> s = make<JXSplitView>();
        s->setVertical(c.vertical);
        s->setHoldsLast(c.holdLast);
        s->setDividerPos(c.pos);
        const JXRect f0 = c.vertical ? JXRect{0, 0, 400, c.oldS} : JXRect{0, 0, c.oldS, 300};
        const JXRect f1 = c.vertical ? JXRect{0, 0, 400, c.newS} : JXRect{0, 0, c.newS, 300};
        h.add(s, f0);
        s->setFrame(f1);  // as the view core does: new frame, then resizeSubviews
        s->resizeSubviews(f0.w, f0.h, f1.w, f1.h);
        EXPECT_EQ(s->dividerPosition(), c.want) << c.what;
        const JXRect second = s->secondPane()->frame();
        EXPECT_EQ(c.vertical ? second.y : second.x, c.want + 5) << c.what;
        EXPECT_EQ(c.vertical ? second.h : second.w, c.newS - c.want - 5) << c.what;
        s->removeFromSuperview();
    }
}

// A split view shrunk to nothing (or below its minimums) and grown again gets
// its divider and pane sizes back; on the way no pane is ever negative.
TEST_F(SplitViewTest, CollapsedAndRestoredSplitViewKeepsItsLayout) {
    struct Case {
        const char* what;
        bool holdLast, vertical;
        std::vector<int16_t> sizes;  // the extents it passes through, from 400
        int16_t want;                // the divider once back at 400
    } cases[] = {
        {"free, to nothing", false, false, {0, 400}, 120},
        {"hold, to nothing", true, false, {0, 400}, 120},
        {"hold, stacked, to nothing", true, true, {0, 400}, 120},
        {"free, below the minimums", false, false, {50, 400}, 120},
        {"hold, below the minimums", true, false, {60, 10, 400}, 120},
        {"hold, shrink then grow past", true, false, {0, 500}, 220},
        {"hold, to the minimum and back", true, false, {100, 400}, 120},
        {"free, below the minimum and back", false, false, {70, 400}, 120},
    };
    for (const Case& c : cases) {
        Ref<JXSplitView> s = make<JXSplitView>();
        s->setVertical(c.vertical);
        s->setHoldsLast(c.holdLast);
        h.add(s, c.vertical ? JXRect{0, 0, 300, 400} : JXRect{0, 0, 400, 300});
        Ref<JXView> content = make<JXView>();
        content->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        s->firstPane()->addSubview(content, s->firstPane()->bounds());
        int16_t at = 400;
        for (int16_t size : c.sizes) {
            const JXRect f0 = s->frame();
            const JXRect f1 = c.vertical ? JXRect{0, 0, 300, size} : JXRect{0, 0, size, 300};
            s->setFrame(f1);
            s->resizeSubviews(f0.w, f0.h, f1.w, f1.h);
            const JXRect p0 = s->firstPane()->frame(), p1 = s->secondPane()->frame();
            EXPECT_GE(c.vertical ? p0.h : p0.w, 0) << c.what << " at " << size;
            EXPECT_GE(c.vertical ? p1.h : p1.w, 0) << c.what << " at " << size;
            at = size;
        }
        EXPECT_EQ(s->dividerPosition(), c.want) << c.what;
        const JXRect p0 = s->firstPane()->frame(), p1 = s->secondPane()->frame();
        EXPECT_EQ(c.vertical ? p0.h : p0.w, c.want - 5) << c.what;
        EXPECT_EQ(c.vertical ? p1.y : p1.x, c.want + 5) << c.what;
        EXPECT_EQ(c.vertical ? p1.h : p1.w, at - c.want - 5) << c.what;
        // The first pane's content fills its pane again.
        EXPECT_EQ(content->frame(), s->firstPane()->bounds()) << c.what;
        s->removeFromSuperview();
    }
}

TEST_F(SplitViewTest, WindowResizeReachesTheSplitViewThroughTheViewCore) {
    Ref<JXSplitView> s = split(400);
    s->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
    s->setHoldsLast(true);
    s->setDividerPos(300);
    h.root->resizeSubviews(400, 300, 300, 250);
    EXPECT_EQ(s->frame(), (JXRect{0, 0, 300, 250}));
    EXPECT_EQ(s->dividerPosition(), 200);
    EXPECT_EQ(frames(s), (std::vector<JXRect>{{0, 0, 195, 250}, {205, 0, 95, 250}, {195, 0, 10, 250}}));
}

TEST_F(SplitViewTest, PaneContentsAutoresizeWhenTheDividerMoves) {
    Ref<JXSplitView> s = split(400);
    Ref<JXView> right = make<JXView>();
    right->setAutoresizeMask(JX_FLEX_WIDTH);
    s->secondPane()->addSubview(right, {10, 10, 255, 50});  // 10 from each side of 275
    Ref<JXView> left = make<JXView>();
    left->setAutoresizeMask(JX_ANCHOR_RIGHT);
    s->firstPane()->addSubview(left, {100, 0, 10, 10});
    s->setDividerPos(200);
    EXPECT_EQ(right->frame(), (JXRect{10, 10, 175, 50}));
    EXPECT_EQ(left->frame(), (JXRect{180, 0, 10, 10}));
}

TEST_F(SplitViewTest, DividerDrawsOneLineThroughItsMiddle) {
    struct Case {
        bool vertical;
        JXRect frame;
        JXRect line;
    } cases[] = {
        {false, {115, 0, 10, 300}, {5, 0, 1, 300}},
        {false, {115, 0, 11, 300}, {5, 0, 1, 300}},
        {true, {0, 115, 400, 10}, {0, 5, 400, 1}},
    };
    for (const Case& c : cases) {
        Ref<JXSplitView> s = split(400, c.vertical);
        h.window->tree()->setFrameOf(s->divider()->index(), c.frame);
        h.show();
        auto fills = h.drawnBy(s->divider(), JXTestGraphics::FillRect);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].r, c.line);
        EXPECT_EQ(fills[0].pen, 9);
        s->removeFromSuperview();
    }
}

TEST_F(SplitViewTest, OrphanedDividerDrawsAVerticalLineAndIgnoresPresses) {
    Ref<JXSplitDivider> d = make<JXSplitDivider>();
    h.add(d, {10, 10, 10, 40});
    h.driver->dragSteps.push_back({50, 50});
    h.pressIn(d, 5, 5);
    EXPECT_EQ(h.driver->dragSteps.size(), 1u);  // no drag began
    h.show();
    auto fills = h.drawnBy(d, JXTestGraphics::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].r, (JXRect{5, 0, 1, 40}));
}

TEST(SplitViewModel, CreatableByName) {
    for (const char* n : {"JXSplitView", "JXSplitDivider"}) {
        Ref<String> name = String::withCString(n);
        Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(name));
        ASSERT_NE(o, nullptr) << n;
        EXPECT_EQ(static_cast<JXView*>(o.get())->kind(), JXKindView);
    }
}

}  // namespace
