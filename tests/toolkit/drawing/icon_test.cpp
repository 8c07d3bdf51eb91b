/*
 * Checks the icon table's name lookups and the pixels that the icon drawing calls produce. Drawing
 * goes to a RecordingGraphics, which appends each call to its calls list, and the tests then
 * compare the recorded geometry with worked coordinates. The list keeps growing until it is
 * cleared, so a test that reuses one graphics empties it between shapes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/drawing/drawing_support.h"
#include "toolkit/drawing/JXIcon.h"

namespace {

using jxtest::RecordingGraphics;

TEST(IconTable, Lookups) {
    EXPECT_EQ(JXIcon::indexOf("open"), 1);
    EXPECT_EQ(JXIcon::indexOf("folder"), 24);
    // Lookup is exact: a capital letter, a trailing space, an empty name and null all give -1.
    for (const char* bad : {"Open", "open ", "", static_cast<const char*>(nullptr)}) EXPECT_EQ(JXIcon::indexOf(bad), -1);
    EXPECT_TRUE(JXIcon::isKnown("close"));
    EXPECT_FALSE(JXIcon::isKnown("exit"));
    EXPECT_STREQ(JXIcon::sfSymbol("open"), "folder");
    EXPECT_STREQ(JXIcon::sfSymbol("exit"), "");
    EXPECT_STREQ(JXIcon::androidDrawable("cut"), "");
    EXPECT_STREQ(JXIcon::androidDrawable("folder"), "ic_menu_upload");
    EXPECT_EQ(JXIcon::win32Std("add"), -1);
    EXPECT_EQ(JXIcon::win32Std("search"), 12);
    EXPECT_EQ(JXIcon::win32Std("exit"), -1);
    // The round trip also shows that names are unique, since a repeated name could not map back to
    // both of its indices.
    for (int k = 0; k < JX_ICON_COUNT; ++k) EXPECT_EQ(JXIcon::indexOf(JXIcon::nameAt(k)), k);
    EXPECT_STREQ(JXIcon::nameAt(25), "");
    EXPECT_STREQ(JXIcon::nameAt(-1), "");
}

// Keeps only the geometry, in call order, so operation and colour need their own checks.
std::vector<std::vector<int>> rects(const RecordingGraphics* g) {
    std::vector<std::vector<int>> v;
    for (const auto& c : g->calls) v.push_back(c.pts);
    return v;
}

TEST(IconDraw, PrimitivesFillTheExpectedPixels) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    JXIcon::ln(g, 0, 0, 3, 1, 5);
    EXPECT_EQ(rects(g), (std::vector<std::vector<int>>{{0, 0, 1, 1}, {1, 0, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}}));
    EXPECT_EQ(g->calls[0].args[0], 5);
    g->calls.clear();
    JXIcon::ln(g, 4, 10, 4, 10, 1);
    // Drawn right to left, yet recorded from the left end; both ends count, so 2 to 7 is 6 pixels
    // wide.
    JXIcon::ln(g, 7, 3, 2, 3, 1);
    EXPECT_EQ(rects(g), (std::vector<std::vector<int>>{{4, 10, 1, 1}, {2, 3, 6, 1}}));

    // The octagon passes through its eight corners.
    auto covers = [](const RecordingGraphics* r, int x, int y) {
        // Reads pts as x, y, width, height with exclusive far edges, so it suits rectangle calls
        // only.
        for (const auto& c : r->calls)
            if (x >= c.pts[0] && x < c.pts[0] + c.pts[2] && y >= c.pts[1] && y < c.pts[1] + c.pts[3]) return true;
        return false;
    };
    g->calls.clear();
    JXIcon::ring(g, 8, 8, 5, 1);
    // The corners lie 2 and 5 pixels from the centre on alternating axes: 8-2=6 and 8-5=3 give
    // (6,3).
    for (auto p : {std::pair{6, 3}, {10, 3}, {13, 6}, {13, 10}, {10, 13}, {6, 13}, {3, 10}, {3, 6}})
        EXPECT_TRUE(covers(g, p.first, p.second)) << p.first << "," << p.second;
    EXPECT_FALSE(covers(g, 8, 8));
    EXPECT_FALSE(covers(g, 3, 3));

    g->calls.clear();
    JXIcon::page(g, 2, 1, 10, 14, 1);
    ASSERT_GE(g->calls.size(), 4u);
    EXPECT_EQ(g->calls.front().pts, (std::vector<int>{2, 1, 7, 1}));   // (2,1)-(8,1)
    EXPECT_EQ(g->calls.back().pts, (std::vector<int>{2, 1, 1, 14}));   // (2,1)-(2,14)
    // The cut corner steps diagonally from (8,1) to the right edge at x = 2+10-1 = 11.
    for (auto p : {std::pair{9, 2}, {10, 3}, {11, 4}, {11, 14}}) EXPECT_TRUE(covers(g, p.first, p.second));
}

TEST(IconDraw, UnknownDrawsNothingAndStopIsOneRect) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    EXPECT_FALSE(JXIcon::draw(g, "exit", 0, 0, 1));
    EXPECT_TRUE(g->calls.empty());
    EXPECT_TRUE(JXIcon::draw(g, "stop", 10, 20, 1));
    ASSERT_EQ(g->calls.size(), 1u);
    EXPECT_EQ(g->calls[0].op, "fillRect");
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{13, 23, 10, 10}));
    // Every icon stays inside its cell; play and refresh use one triangle each.
    for (int k = 0; k < JX_ICON_COUNT; ++k) {
        g->calls.clear();
        ASSERT_TRUE(JXIcon::draw(g, JXIcon::nameAt(k), 100, 200, 1));
        int tris = 0;
        for (const auto& c : g->calls) {
            if (c.op == "fillTriangle") {
                ++tris;
                // Triangle points are x, y pairs and may touch the last pixel, 115, whereas a
                // rectangle's exclusive edge may reach 116.
                for (size_t i = 0; i < 6; i += 2) {
                    EXPECT_GE(c.pts[i], 100); EXPECT_LE(c.pts[i], 115);
                    EXPECT_GE(c.pts[i + 1], 200); EXPECT_LE(c.pts[i + 1], 215);
                }
                continue;
            }
            EXPECT_GE(c.pts[0], 100) << JXIcon::nameAt(k);
            EXPECT_GE(c.pts[1], 200) << JXIcon::nameAt(k);
            EXPECT_LE(c.pts[0] + c.pts[2], 116) << JXIcon::nameAt(k);
            EXPECT_LE(c.pts[1] + c.pts[3], 216) << JXIcon::nameAt(k);
        }
        EXPECT_EQ(tris, (k == 11 || k == 21) ? 1 : 0) << JXIcon::nameAt(k);
    }
}

}  // namespace
