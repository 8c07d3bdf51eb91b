/*
 * Checks the toolkit's integer geometry, its outline drawing and its pen colours against tables of
 * literal inputs and results. Each table is walked by a loop that calls the function under test
 * once or more per row. Rectangles are built by one narrowing helper, so the 16-bit limits of the
 * coordinates apply to the tables too. The outline test draws into a recording graphics object and
 * compares the recorded calls in order, not pixels.
 */
#include <gtest/gtest.h>

#include "support/JXTestGraphics.h"
#include "toolkit/core/JXGeom.h"

namespace {

// The casts let tables use plain ints, but a value outside -32768..32767 is narrowed without a
// word, so keep new rows in that range.
JXRect R(int x, int y, int w, int h) { return JXGeom::make(int16_t(x), int16_t(y), int16_t(w), int16_t(h)); }

struct RectPair { JXRect a, b, expected; };

TEST(Geometry, UniteTable) {
    const RectPair rows[] = {
        {R(0, 0, 0, 0), R(5, 5, 0, 3), R(5, 5, 0, 3)},  // empty first operand: second unchanged, even if empty
        {R(0, 0, 10, 10), R(20, 20, 5, 5), R(0, 0, 25, 25)},
        {R(3, 3, 4, 4), R(0, 0, -1, 9), R(3, 3, 4, 4)},   // negative width counts as empty
        {R(-5, 2, 3, 3), R(1, -4, 2, 2), R(-5, -4, 8, 9)},
    };
    for (const auto& row : rows) {
        // Both functions must agree on every row. In the last one the edges are left -5, top -4,
        // right max(-2, 3) = 3 and bottom max(5, -2) = 5, which gives 8 by 9.
        EXPECT_EQ(JXGeom::unite(row.a, row.b), row.expected);
        EXPECT_EQ(JXGeom::union2(row.a, row.b), row.expected);
    }
}

TEST(Geometry, IntersectionTable) {
    const RectPair rows[] = {
        {R(0, 0, 10, 10), R(5, 5, 10, 10), R(5, 5, 5, 5)},
        {R(0, 0, 10, 10), R(10, 10, 5, 5), R(0, 0, 0, 0)},  // touching corners
        {R(0, 0, 10, 10), R(10, 0, 5, 5), R(0, 0, 0, 0)},   // touching edge
        {R(2, 2, 2, 2), R(0, 0, 10, 10), R(2, 2, 2, 2)},
    };
    // The result spans the larger near edge to the smaller far edge: 5 to 10 in the first row.
    // Rects that merely touch give the all-zero rect, not a zero-width one at the shared edge.
    for (const auto& row : rows) EXPECT_EQ(JXGeom::intersection(row.a, row.b), row.expected);
}

TEST(Geometry, IntersectsContainsAndEmptiness) {
    struct { JXRect a, b; bool expected; } rows[] = {
        {R(0, 0, 10, 10), R(10, 0, 5, 5), false},
        {R(5, 5, 0, 0), R(0, 0, 10, 10), true},  // a zero-sized rect strictly inside intersects
        {R(0, 0, 10, 10), R(9, 9, 5, 5), true},
        {R(0, 0, 10, 10), R(-5, -5, 5, 5), false},
    };
    // The edges are compared strictly, with no emptiness check first: 5 < 10 and 0 < 5 hold for
    // the zero-sized rect, so it intersects although it has no area.
    for (const auto& row : rows) EXPECT_EQ(JXGeom::intersects(row.a, row.b), row.expected);

    // The right edge is exclusive: 10 is outside, 9 is the last column inside.
    EXPECT_FALSE(JXGeom::contains(R(0, 0, 10, 10), 10, 5));
    EXPECT_TRUE(JXGeom::contains(R(0, 0, 10, 10), 0, 0));
    EXPECT_TRUE(JXGeom::contains(R(0, 0, 10, 10), 9, 9));
    EXPECT_FALSE(JXGeom::contains(R(0, 0, 10, 10), -1, 0));
    // The right edge wraps at 16 bits: 32760 + 20 is -32756, so nothing is inside.
    EXPECT_FALSE(JXGeom::contains(R(32760, 0, 20, 10), 32765, 5));

    EXPECT_TRUE(JXGeom::isEmpty(R(0, 0, 0, 5)));
    EXPECT_TRUE(JXGeom::isEmpty(R(0, 0, 5, -1)));
    EXPECT_FALSE(JXGeom::isEmpty(R(0, 0, 1, 1)));
    EXPECT_EQ(JXGeom::zero(), R(0, 0, 0, 0));
}

TEST(Geometry, IsqrtAndLength) {
    // Roots round down and a negative input gives 0. 46340 is the largest possible result, since
    // 46341 squared is 2147488281, beyond int32_t.
    struct { int32_t v, expected; } rows[] = {
        {0, 0}, {-7, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {17, 4},
        {2147395599, 46339}, {2147395600, 46340}, {2147483647, 46340},
    };
    for (const auto& row : rows) EXPECT_EQ(JXGeom::isqrt(row.v), row.expected) << row.v;
    // Exhaustive floor check on a range, against the defining inequality.
    for (int32_t v = 1; v < 70000; ++v) {
        int64_t r = JXGeom::isqrt(v);
        ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
    }
    EXPECT_EQ(JXGeom::length(3, 4), 5);
    EXPECT_EQ(JXGeom::length(-3, -4), 5);
    // The sum of squares is 2147352578, which still fits in 32 bits.
    EXPECT_EQ(JXGeom::length(32767, 32767), 46339);
}

TEST(Geometry, OutlineBandsTable) {
    // Bands come in the order top, bottom, left, right. The width is held between 1 and the
    // shorter side, so 9 becomes 4 and 0 becomes 1. In the third row the bottom band starts at 5 +
    // 6 - 2 = 9 and the right one at 5 + 8 - 2 = 11.
    struct Row {
        JXRect r;
        int32_t lineWidth;
        std::vector<JXRect> bands;
    } rows[] = {
        {R(10, 10, 4, 20), 9, {R(10, 10, 4, 4), R(10, 26, 4, 4), R(10, 10, 4, 20), R(10, 10, 4, 20)}},
        {R(0, 0, 10, 10), 0, {R(0, 0, 10, 1), R(0, 9, 10, 1), R(0, 0, 1, 10), R(9, 0, 1, 10)}},
        {R(5, 5, 8, 6), 2, {R(5, 5, 8, 2), R(5, 9, 8, 2), R(5, 5, 2, 6), R(11, 5, 2, 6)}},
        {R(0, 0, 10, 0), 3, {}},
    };
    for (const auto& row : rows) {
        for (bool rgb : {false, true}) {
            auto g = make<JXTestGraphics>();
            jxGfxDrawRect(g, row.r, row.lineWidth, rgb, 9, 1, 2, 3);
            // Must be an ASSERT, because the loop below indexes calls by the expected count.
            ASSERT_EQ(g->calls.size(), row.bands.size());
            for (size_t i = 0; i < row.bands.size(); ++i) {
                EXPECT_EQ(g->calls[i].r, row.bands[i]);
                EXPECT_EQ(g->calls[i].op, rgb ? JXTestGraphics::FillRectRGB : JXTestGraphics::FillRect);
                if (rgb) EXPECT_EQ(g->calls[i].blue, 3);
                else EXPECT_EQ(g->calls[i].pen, 9);
            }
        }
    }
}

TEST(PenPalette, NamedPensAndEverythingElseBlack) {
    struct { int32_t pen; uint32_t argb; } rows[] = {
        {0, 0xFFFFFFFF}, {1, 0xFF000000}, {2, 0xFFFF0000}, {8, 0xFFC0C0C0}, {9, 0xFF808080},
        {JX_PEN_SELECT, 0xFFB3D7FF}, {3, 0xFF000000}, {255, 0xFF000000}, {-1, 0xFF000000},
        {int32_t(0xFFFFFFFF), 0xFF000000}, {0x01FF0000, 0xFF000000},  // colour words draw black
    };
    for (const auto& row : rows) {
        EXPECT_EQ(jxPenColor(row.pen), row.argb) << row.pen;
        int32_t r, g, b;
        jxPenRGB(row.pen, &r, &g, &b);
        // Putting the three channels back under an opaque alpha must give the same word as
        // jxPenColor, so the two lookups cannot drift apart.
        EXPECT_EQ(uint32_t(0xFF000000 | r << 16 | g << 8 | b), row.argb);
    }
}

}  // namespace
