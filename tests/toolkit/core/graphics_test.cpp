// The drawing contract's rules as the test driver's graphics keeps them; the
// same table of expectations applies to every build's graphics.
#include <gtest/gtest.h>

#include "support/JXTestGraphics.h"
#include "toolkit/core/JXImage.h"

namespace {

struct Canvas : ::testing::Test {
    void SetUp() override {
        canvas = JXImage::make(20, 20);
        g = make<JXTestGraphics>();
        g->setCanvas(canvas);
    }
    // The canvas as rows of '#' (pixel set) and '.' (untouched) for a region.
    std::vector<std::string> rows(int x0, int y0, int w, int h) {
        std::vector<std::string> out;
        for (int y = y0; y < y0 + h; ++y) {
            std::string r;
            for (int x = x0; x < x0 + w; ++x) r += canvas->pixelRaw(x, y) ? '#' : '.';
            out.push_back(r);
        }
        return out;
    }
    Ref<JXImage> canvas;
    Ref<JXTestGraphics> g;
};

TEST_F(Canvas, FillsLandAtTheBoundOriginInPenColours) {
    g->bind(JXRect{10, 5, 10, 10});
    g->fillRect(JXRect{0, 0, 3, 2}, 0);
    EXPECT_EQ(canvas->pixelRaw(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(canvas->pixelRaw(12, 6), 0xFFFFFFFFu);
    EXPECT_EQ(canvas->pixelRaw(13, 6), 0u);
    EXPECT_EQ(canvas->pixelRaw(9, 5), 0u);
    g->drawTheme("check", JXRect{0, 3, 1, 1});  // no theme art: pen 8
    EXPECT_EQ(canvas->pixelRaw(10, 8), 0xFFC0C0C0u);
    EXPECT_FALSE(g->hasThemeArt());
    g->fillRect(JXRect{-30000, -30000, 32767, 32767}, 9);  // far off the canvas: clipped
    EXPECT_EQ(canvas->pixelRaw(0, 0), 0xFF808080u);
}

TEST_F(Canvas, PolygonsTrianglesAndTheirLimits) {
    const int16_t two[] = {0, 0, 5, 5};
    g->fillPolygon(two, 2, 1);
    EXPECT_EQ(g->calls.back().n, 0);  // fewer than 3 points draw nothing
    EXPECT_EQ(rows(0, 0, 6, 6), std::vector<std::string>(6, "......"));

    int16_t many[400];
    for (int i = 0; i < 200; ++i) many[2 * i] = int16_t(i < 128 ? 0 : 19), many[2 * i + 1] = int16_t(i);
    many[2 * 1] = 4, many[2 * 1 + 1] = 0;  // points 0..127 trace a thin wedge; 128.. are ignored
    g->fillPolygon(many, 200, 1);
    EXPECT_EQ(g->calls.back().n, 128);
    EXPECT_EQ(canvas->pixelRaw(19, 19), 0u);

    canvas = JXImage::make(20, 20);
    g->setCanvas(canvas);
    g->fillTriangle(0, 0, 4, 0, 0, 4, 1);
    // Pixels whose centres lie inside: x + y < 3.
    EXPECT_EQ(rows(0, 0, 5, 5), (std::vector<std::string>{"###..", "##...", "#....", ".....", "....."}));
}

TEST_F(Canvas, CirclesLinesAndPixels) {
    g->fillCircle(5, 5, 2, 1);
    EXPECT_EQ(rows(3, 3, 4, 4), (std::vector<std::string>{".##.", "####", "####", ".##."}));
    g->drawLine(0, 10, 3, 10, 1);
    EXPECT_EQ(rows(0, 10, 5, 1), (std::vector<std::string>{"####."}));  // both end points

    const uint32_t px[4] = {0xFF0000FFu, 0x800000FFu, 0xFF00FF00u, 0u};
    const auto* data = reinterpret_cast<const uint8_t*>(px);
    g->drawPixels(data, 2, 2, JXPIX_ARGB32, JXRect{0, 0, 2, 2}, JXRect{0, 15, 2, 2}, 0);
    EXPECT_EQ(canvas->pixelRaw(0, 15), 0u);  // alpha 0: nothing
    g->drawPixels(data, 2, 2, JXPIX_ARGB32, JXRect{-1, -1, 9, 9}, JXRect{0, 15, 2, 2}, 300);
    EXPECT_EQ(canvas->pixelRaw(0, 15), 0xFF0000FFu);  // clipped source, full opacity
    EXPECT_EQ(canvas->pixelRaw(1, 16), 0u);

    int32_t ops[] = {JXSTROKE_MOVE, 1, 2, JXSTROKE_LINE, 3, 4, JXSTROKE_CLOSE};
    const std::vector<int32_t> before(ops, ops + 7);
    g->bind(JXRect{5, 5, 10, 10});
    g->strokeNative(ops, 7, 1.5, JXCAP_ROUND, JXCAP_NONE, JXJOIN_MITER, nullptr, 0, 0, 1);
    EXPECT_EQ(std::vector<int32_t>(ops, ops + 7), before);  // the list is restored
}

}  // namespace
