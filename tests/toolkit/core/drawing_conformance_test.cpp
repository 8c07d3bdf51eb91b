// The drawing conformance table against the test raster (the graphics object
// of the test driver), and the shared line walk it and every backend draw by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "support/JXDrawingConformance.h"
#include "support/JXTestGraphics.h"
#include "toolkit/core/JXImage.h"

namespace {

std::vector<uint32_t> renderTestRaster(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                       void* arg) {
    Ref<JXImage> canvas = JXImage::make(w, h);
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    g->setCanvas(canvas);
    g->bind(origin);
    draw(g.get(), arg);
    return std::vector<uint32_t>(canvas->pixels(), canvas->pixels() + size_t(w) * size_t(h));
}

INSTANTIATE_TEST_SUITE_P(TestRaster, JXDrawingConformance,
                         ::testing::Values(JXDrawingTarget{"TestRaster", &renderTestRaster}), jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(TestRaster, JXLongFillConformance,
                         ::testing::Values(JXDrawingTarget{"TestRaster", &renderTestRaster}), jxDrawingTargetName);

// The test raster records native strokes without drawing them: long strokes
// are checked here on the painter's own routes (solid and dashed).
std::vector<uint32_t> renderPainterRoute(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                         void* arg) {
    Ref<JXImage> canvas = JXImage::make(w, h);
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    g->strokes = false;
    g->dashes = false;
    g->setCanvas(canvas);
    g->bind(origin);
    draw(g.get(), arg);
    return std::vector<uint32_t>(canvas->pixels(), canvas->pixels() + size_t(w) * size_t(h));
}

INSTANTIATE_TEST_SUITE_P(TestRaster, JXLongStrokeConformance,
                         ::testing::Values(JXDrawingTarget{"PainterRoute", &renderPainterRoute}),
                         jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(TestRaster, JXClosedStrokeConformance,
                         ::testing::Values(JXDrawingTarget{"PainterRoute", &renderPainterRoute}),
                         jxDrawingTargetName);

// ---- the line walk --------------------------------------------------------------------------------
struct LineRun {
    int32_t x, y, w, h;
    bool operator==(const LineRun&) const = default;
};
std::vector<LineRun> runsOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<LineRun> out;
    jxGfxLineRuns(x0, y0, x1, y1,
                  [](void* p, int32_t x, int32_t y, int32_t w, int32_t h) {
                      static_cast<std::vector<LineRun>*>(p)->push_back(LineRun{x, y, w, h});
                  },
                  &out);
    return out;
}

TEST(DrawingLineRuns, OneFillPerRowOrColumnBothEndsIncluded) {
    struct Row {
        int32_t x0, y0, x1, y1;
        std::vector<LineRun> runs;
    } rows[] = {
        {2, 10, 20, 10, {{2, 10, 19, 1}}},
        {20, 10, 2, 10, {{2, 10, 19, 1}}},
        {10, 2, 10, 20, {{10, 2, 1, 19}}},
        {10, 20, 10, 2, {{10, 2, 1, 19}}},
        {6, 6, 6, 6, {{6, 6, 1, 1}}},
        {0, 0, 3, 3, {{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 1, 1}}},
        {0, 0, 7, 1, {{0, 0, 4, 1}, {4, 1, 4, 1}}},
        {7, 1, 0, 0, {{4, 1, 4, 1}, {0, 0, 4, 1}}},
        {0, 0, 1, 7, {{0, 0, 1, 4}, {1, 4, 1, 4}}},
        {0, 7, 1, 0, {{0, 4, 1, 4}, {1, 0, 1, 4}}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(runsOf(r.x0, r.y0, r.x1, r.y1), r.runs) << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1;
}

// The runs cover exactly the pixels of Bresenham's walk, each once.
TEST(DrawingLineRuns, RunsAreBresenhamsPixels) {
    for (int32_t x1 = -9; x1 <= 9; ++x1)
        for (int32_t y1 = -9; y1 <= 9; ++y1) {
            std::vector<std::pair<int32_t, int32_t>> walk, covered;
            int32_t x = 0, y = 0, err = std::abs(x1) - std::abs(y1);
            for (;;) {
                walk.emplace_back(x, y);
                if (x == x1 && y == y1) break;
                const int32_t e2 = 2 * err;
                if (e2 >= -std::abs(y1)) err -= std::abs(y1), x += x1 > 0 ? 1 : -1;
                if (e2 <= std::abs(x1)) err += std::abs(x1), y += y1 > 0 ? 1 : -1;
            }
            for (const LineRun& r : runsOf(0, 0, x1, y1))
                for (int32_t j = r.y; j < r.y + r.h; ++j)
                    for (int32_t i = r.x; i < r.x + r.w; ++i) covered.emplace_back(i, j);
            std::sort(walk.begin(), walk.end());
            std::sort(covered.begin(), covered.end());
            EXPECT_EQ(covered, walk) << x1 << ", " << y1;
        }
}

// A subclass that overrides fillRect sees every line it draws as its runs.
TEST(DrawingLineRuns, DrawLineGoesThroughTheObjectsOwnFillRect) {
    Ref<JXTestGraphics> g = make<JXTestGraphics>();
    jxGfxDrawLine(g.get(), 0, 0, 7, 1, 2);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].op, JXTestGraphics::FillRect);
    EXPECT_EQ(g->calls[0].r, (JXRect{0, 0, 4, 1}));
    EXPECT_EQ(g->calls[1].r, (JXRect{4, 1, 4, 1}));
    EXPECT_EQ(g->calls[1].pen, 2);
    g->clearCalls();
    jxGfxDrawLine(g.get(), -32768, 5, 32767, 5, 1);  // longer than a rectangle's side holds
    int64_t total = 0;
    for (const auto& c : g->calls) total += c.r.w;
    EXPECT_EQ(total, 65536);
}

}  // namespace
