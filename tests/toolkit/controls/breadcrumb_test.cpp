// The breadcrumb: layout with and without elision of the middle, what it
// draws, hits on segments, separators and the ellipsis, and clicks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ControlHarness.h"
#include "toolkit/controls/JXBreadcrumb.h"

using jxtest::ActionCounter;
using jxtest::ControlHarness;
using Op = JXTestGraphics::Op;

namespace {

// Titles of 4, 9 and 7 bytes: natural widths 40, 75 and 61, 204 in all.
Ref<JXBreadcrumb> path3() {
    // Builds three detached segments with tags 10, 20 and 30. The tags differ from the indexes 0
    // to 2, so a test that mixes up tag and index fails.
    Ref<JXBreadcrumb> b = make<JXBreadcrumb>();
    b->addSegment("Home", 10);
    b->addSegment("Documents", 20);
    b->addSegment("Reports", 30);
    return b;
}

// One recorded text draw: the string, its left edge inside the view and its pen. The defaulted
// comparison lets whole vectors be compared, so the order of drawing is checked as well.
struct Drawn {
    std::string text;
    int32_t x, pen;
    bool operator==(const Drawn&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as, say,
// Home@6/9 instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Drawn& d) { return o << d.text << "@" << d.x << "/" << d.pen; }

// At width 300 the starts follow from the natural widths plus 14 for each separator: 0, 40 + 14 =
// 54, then 54 + 75 + 14 = 143, ending at 204. A title is drawn 6 inside its segment and a
// separator 3 past the segment's end, as in 40 + 3 = 43. The last title takes pen 1, the rest pen
// 9.
TEST(BreadcrumbLayout, WidthsWithAndWithoutElision) {
    // When elided, an ellipsis 27 wide takes the middle's place at 54, so the last segment starts
    // at 54 + 27 + 14 = 95 and ends at 95 + 61 = 156. That fits in 160 but not in 150, where the
    // last segment is hidden too while the separator after the ellipsis is still drawn.
    struct Case {
        int16_t width;
        bool elided;
        std::vector<bool> visible;
        std::vector<int16_t> x;  // of the visible segments
        std::vector<Drawn> drawn;
    } cases[] = {
        {300, false, {true, true, true}, {0, 54, 143},
         {{"Home", 6, 9}, {">", 43, 9}, {"Documents", 60, 9}, {">", 132, 9}, {"Reports", 149, 1}}},
        {204, false, {true, true, true}, {0, 54, 143},  // exactly the total still fits
         {{"Home", 6, 9}, {">", 43, 9}, {"Documents", 60, 9}, {">", 132, 9}, {"Reports", 149, 1}}},
        {160, true, {true, false, true}, {0, 95},
         {{"Home", 6, 9}, {">", 43, 9}, {"...", 54, 9}, {">", 84, 9}, {"Reports", 101, 1}}},
        {150, true, {true, false, false}, {0},
         {{"Home", 6, 9}, {">", 43, 9}, {"...", 54, 9}, {">", 84, 9}}},
    };
    for (const Case& c : cases) {
        ControlHarness h;
        h.open(JXTestMode::Gtk);
        Ref<JXBreadcrumb> b = h.add(path3(), {10, 20, c.width, 24});
        h.show();
        EXPECT_EQ(b->elided(), c.elided) << c.width;
        EXPECT_EQ(b->showEllipsis(), c.elided) << c.width;
        std::vector<bool> vis;
        std::vector<int16_t> xs;
        for (int32_t i = 0; i < b->count(); ++i) {
            Ref<JXBreadcrumbSegment> s = b->segAt(i);
            vis.push_back(s->visible);
            // Positions are collected for visible segments alone; what x a hidden segment holds is
            // not part of the contract tested here.
            if (s->visible) xs.push_back(s->x);
        }
        EXPECT_EQ(vis, c.visible) << c.width;
        EXPECT_EQ(xs, c.x) << c.width;
        if (c.elided) {
            EXPECT_EQ(b->ellipsisX(), 54);
            EXPECT_EQ(b->ellipsisW(), 27);
        }
        std::vector<Drawn> drawn;
        for (const auto& call : h.drawnBy(b)) {
            ASSERT_EQ(call.op, Op::DrawText) << "nothing but text is drawn";
            // The view sits at (10, 20) in the window, yet text is expected at y 6 and from x 6,
            // so recorded positions are relative to the view.
            EXPECT_EQ(call.r.y, 6);
            drawn.push_back({call.text, call.r.x, call.pen});
        }
        EXPECT_EQ(drawn, c.drawn) << c.width;
        h.close();
    }
}

// A title far wider than 16 bits of pixels saturates its width (and the
// positions after it) instead of wrapping round to a negative width.
TEST(BreadcrumbLayout, HugeTitlesSaturateInsteadOfWrapping) {
    const std::string huge(5000, 'x');
    Ref<JXBreadcrumb> b = make<JXBreadcrumb>();
    b->addSegment(huge.c_str(), 1);
    b->addSegment(huge.c_str(), 2);
    // 5000 characters at the default 7 pixels plus 12 of padding make 35,012, which is above
    // INT16_MAX (32,767).
    EXPECT_EQ(b->naturalWidth(b->segAt(0).get()), INT16_MAX);
    b->setCharWidth(3);  // 15,012: fits
    EXPECT_EQ(b->naturalWidth(b->segAt(0).get()), 12 + 15000);
    b->setCharWidth(7);
    b->layout(400);
    ASSERT_TRUE(b->segAt(1)->visible);
    EXPECT_EQ(b->segAt(0)->w, INT16_MAX);
    // The second segment starts after a width that is already at the limit, so adding the
    // separator must saturate as well or x would turn negative.
    EXPECT_GE(b->segAt(1)->x, 0);
    EXPECT_GE(b->segAt(1)->w, 0);
    // Three of them elide the middle; the ellipsis and the last stay in order.
    b->addSegment(huge.c_str(), 3);
    b->layout(400);
    EXPECT_TRUE(b->elided());
    EXPECT_GE(b->ellipsisX(), 0);
    // The first segment covers 0 up to the saturated width, so a hit at 100 belongs to it even
    // though the row is only 400 wide.
    EXPECT_EQ(b->segmentAtLocalX(100), 0);
}

// With two segments there is no middle to drop, so the row runs past its width: the second starts
// at 75 + 14 = 89 and ends at 150, though only 50 is available. It stays visible and can still be
// hit there.
TEST(BreadcrumbLayout, TwoSegmentsOverflowWithoutEllipsis) {
    Ref<JXBreadcrumb> b = make<JXBreadcrumb>();
    b->addSegment("Documents", 0);
    b->addSegment("Reports", 1);
    b->layout(50);
    EXPECT_FALSE(b->elided());
    EXPECT_TRUE(b->segAt(1)->visible);
    EXPECT_EQ(b->segAt(1)->x, 89);
    EXPECT_EQ(b->segmentAtLocalX(100), 1);
}

// A segment covers its start but not its end: the first is 0 to 39 and the last 95 to 155. The gap
// from 40 to 94 holds both separators and the ellipsis and gives -1, as does the hidden middle
// segment.
TEST(BreadcrumbLayout, HitsBelongToSegmentsOnly) {
    Ref<JXBreadcrumb> b = path3();
    b->layout(160);
    struct Case {
        int16_t lx;
        int32_t hit;
    } cases[] = {{0, 0}, {39, 0}, {40, -1}, {45, -1}, {60, -1}, {94, -1}, {95, 2}, {155, 2}, {156, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(b->segmentAtLocalX(c.lx), c.hit) << c.lx;
    Ref<JXBreadcrumb> empty = make<JXBreadcrumb>();
    empty->layout(100);
    EXPECT_EQ(empty->segmentAtLocalX(0), -1);
}

TEST(BreadcrumbLayout, TextTopFollowsHeight) {
    // The expected tops agree with (height - 12) / 2 rounded toward zero: 24 gives 6, 10 gives -1
    // and 11 gives 0. A view lower than the text lets it stick out at the top.
    for (auto [h, y] : {std::pair<int16_t, int16_t>{24, 6}, {10, -1}, {11, 0}}) {
        ControlHarness hs;
        hs.open(JXTestMode::Win32);
        Ref<JXBreadcrumb> b = hs.add(path3(), {0, 0, 300, h});
        hs.show();
        auto texts = hs.drawnBy(b, Op::DrawText);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].r.y, y) << h;
        hs.close();
    }
}

TEST(BreadcrumbModel, SeparatorCharWidthClearAndTitles) {
    Ref<JXBreadcrumb> b = path3();
    b->setSeparator("/");
    b->setCharWidth(10);
    EXPECT_EQ(b->naturalWidth(b->segAt(1).get()), 12 + 90);
    EXPECT_STREQ(b->titleAt(1), "Documents");
    EXPECT_EQ(b->tagAt(2), 30);
    // Index 3 is one past the end and -1 is before the start. Lookups out of range give an empty
    // title, tag 0 or a null segment, so callers need no bounds check of their own.
    EXPECT_STREQ(b->titleAt(3), "");
    EXPECT_EQ(b->tagAt(-1), 0);
    EXPECT_FALSE(b->segAt(3));
    EXPECT_STREQ(b->separator(), "/");
    b->clear();
    EXPECT_EQ(b->count(), 0);
    EXPECT_EQ(b->selection(), -1);
    EXPECT_EQ(JXBreadcrumb::slen(nullptr), 0);
    // Creating the class from its name string checks that it can be found at run time, and the
    // cast confirms the type of the object made.
    Ref<Object> o = Ref<Object>::adopt(_wqc_class_new(String::withCString("JXBreadcrumb")));
    EXPECT_TRUE(jxCast<JXBreadcrumb>(o.get()));
}

class BreadcrumbTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void TearDown() override { h.close(); }
    ControlHarness h;
};

// Clicks in an elided row at window offset 30: on segment 2, on the
// ellipsis, on a separator, again on segment 2, on segment 0.
TEST_P(BreadcrumbTest, ClickSelectsTheSegmentAndFires) {
    h.open(GetParam());
    Ref<ActionCounter> target = make<ActionCounter>();
    Ref<JXBreadcrumb> b = h.add(path3(), {30, 40, 160, 24});
    b->setAction(target->action());
    h.show();
    // The fired column is a running total. A hit on the ellipsis (60) or a separator (42) leaves
    // both selection and count alone, while a second click on the segment already selected fires
    // again.
    struct Step {
        int16_t lx;
        int32_t selection;
        int fired;
    } steps[] = {{100, 2, 1}, {60, 2, 1}, {42, 2, 1}, {100, 2, 2}, {5, 0, 3}};
    for (const Step& s : steps) {
        h.pressIn(b, s.lx, 20);
        EXPECT_EQ(b->selection(), s.selection) << s.lx;
        EXPECT_EQ(target->fired, s.fired) << s.lx;
    }
    // The press at 100 would hit segment 2, so an unchanged count of 3 shows that disabling blocks
    // the action.
    b->setEnabled(false);
    h.pressIn(b, 100, 5);
    EXPECT_EQ(target->fired, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, BreadcrumbTest, jxtest::kAllModes, jxtest::modeName);

}  // namespace
