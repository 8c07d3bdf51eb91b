// The drawing conformance suite: one table of primitives and the pixels each
// must paint, run against every backend's graphics object, so a line, a disc
// or a translucent fill has one shape everywhere. A test file instantiates it
// for its backend:
//
//   #include "support/JXDrawingConformance.h"
//   INSTANTIATE_TEST_SUITE_P(MyBackend, JXDrawingConformance,
//                            ::testing::Values(JXDrawingTarget{"MyBackend", &render}),
//                            jxDrawingTargetName);
//
// Include it in exactly one test file per test executable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXViewDriver.h"

// What the suite needs of a backend: a way to draw on a surface and read it.
struct JXDrawingTarget {
    const char* name;
    // Binds the backend's graphics object to `origin` (the view's rectangle
    // on a w x h surface), calls draw(g, arg) inside one paint, and answers
    // the surface's pixels as 0xRRGGBB, row by row; an empty answer fails.
    std::vector<uint32_t> (*render)(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                    void* arg);
};

inline std::string jxDrawingTargetName(const ::testing::TestParamInfo<JXDrawingTarget>& info) {
    return info.param.name;
}

// For targets whose surface is a window: a content function (JXContentFn)
// that draws through the driver's own view graphics, bound at `origin`.
struct JXDrawingPaint {
    JXViewDriver* d;
    JXRect origin;
    void (*draw)(JXGraphics*, void*);
    void* arg;
};
inline void jxDrawingContent(int32_t, int32_t, int32_t, int32_t, int32_t, void* ud) {
    auto* p = static_cast<JXDrawingPaint*>(ud);
    Ref<JXGraphics> g = p->d->beginViewDraw(p->origin.x, p->origin.y, p->origin.w, p->origin.h);
    p->draw(g.get(), p->arg);
    p->d->endViewDraw();
}

// ---- the table ----------------------------------------------------------------------------------
// Each case draws on a white view and names pixels (in view coordinates) with
// the colour they must show; every pixel it names is at least half a pixel
// inside or a whole pixel outside the shape, so backends that smooth edges
// answer the same.
struct JXDrawingPixel {
    int16_t x, y;
    uint32_t rgb;
};
struct JXDrawingCase {
    const char* name;
    void (*draw)(JXGraphics* g);
    std::vector<JXDrawingPixel> pixels;
};

namespace jxdrawing {
constexpr uint32_t W = 0xFFFFFF, K = 0x000000, R = 0xFF0000, G9 = 0x808080, B = 0x0000FF;
// Blue at alpha 128 over white, and over red.
constexpr uint32_t kBlueOverWhite = 0x7F7FFF, kBlueOverRed = 0x7F0080;

inline const std::vector<JXDrawingCase>& cases() {
    static const std::vector<JXDrawingCase> table = {
        {"fillRect covers x .. x + w - 1",
         [](JXGraphics* g) { g->fillRect(JXRect{2, 2, 6, 4}, 2); },
         {{2, 2, R}, {7, 5, R}, {8, 2, W}, {2, 6, W}, {1, 3, W}, {4, 1, W}}},
        {"fillRectRGB is opaque",
         [](JXGraphics* g) { g->fillRectRGB(JXRect{0, 0, 3, 3}, 0, 0, 255); },
         {{0, 0, B}, {2, 2, B}, {3, 3, W}}},
        {"empty rectangles paint nothing",
         [](JXGraphics* g) {
             g->fillRect(JXRect{4, 4, 0, 5}, 1);
             g->fillRect(JXRect{4, 4, 5, -1}, 1);
         },
         {{4, 4, W}, {5, 5, W}}},
        {"RGBA fill with alpha 0 paints nothing",
         [](JXGraphics* g) {
             g->fillRectRGBA(JXRect{0, 0, 10, 10}, 0, 0, 0, 0);
             const int16_t xy[] = {0, 12, 10, 12, 10, 20, 0, 20};
             g->fillPolygonRGBA(xy, 4, 0, 0, 0, 0);
         },
         {{5, 5, W}, {5, 15, W}}},
        {"RGBA fills blend over what is there",
         [](JXGraphics* g) {
             g->fillRect(JXRect{10, 0, 10, 20}, 2);
             g->fillRectRGBA(JXRect{0, 0, 20, 8}, 0, 0, 255, 128);
             const int16_t xy[] = {0, 10, 20, 10, 20, 18, 0, 18};
             g->fillPolygonRGBA(xy, 4, 0, 0, 255, 128);
         },
         {{4, 4, kBlueOverWhite}, {14, 4, kBlueOverRed}, {4, 14, kBlueOverWhite}, {14, 14, kBlueOverRed},
          {14, 9, R}, {4, 9, W}}},
        {"fillCircle is a disc",
         [](JXGraphics* g) { g->fillCircle(15, 15, 8, 1); },
         {{15, 15, K}, {14, 14, K}, {20, 15, K}, {9, 15, K}, {15, 20, K}, {15, 9, K}, {19, 19, K},
          // the corners of its bounding square and beyond its edge
          {7, 7, W}, {22, 7, W}, {7, 22, W}, {22, 22, W}, {24, 15, W}, {15, 24, W}, {5, 15, W}}},
        {"a small disc",
         [](JXGraphics* g) { g->fillCircle(5, 5, 3, 2); },
         {{4, 4, R}, {5, 5, R}, {3, 5, R}, {1, 1, W}, {9, 5, W}, {5, 9, W}}},
        {"a circle of radius 0 paints nothing",
         [](JXGraphics* g) { g->fillCircle(5, 5, 0, 1); },
         {{4, 4, W}, {5, 5, W}}},
        {"horizontal line: one row, both end pixels",
         [](JXGraphics* g) { g->drawLine(2, 10, 20, 10, 1); },
         {{2, 10, K}, {11, 10, K}, {20, 10, K}, {1, 10, W}, {21, 10, W}, {11, 9, W}, {11, 11, W}}},
        {"horizontal line drawn backwards",
         [](JXGraphics* g) { g->drawLine(20, 10, 2, 10, 1); },
         {{2, 10, K}, {20, 10, K}, {1, 10, W}, {21, 10, W}, {11, 11, W}}},
        {"vertical line (a caret): one column, both end pixels",
         [](JXGraphics* g) { g->drawLine(10, 2, 10, 20, 1); },
         {{10, 2, K}, {10, 11, K}, {10, 20, K}, {10, 1, W}, {10, 21, W}, {9, 11, W}, {11, 11, W}, {11, 20, W}}},
        {"diagonal line",
         [](JXGraphics* g) { g->drawLine(2, 2, 20, 20, 1); },
         {{2, 2, K}, {11, 11, K}, {20, 20, K}, {11, 13, W}, {13, 11, W}, {21, 21, W}, {1, 1, W}}},
        {"shallow line keeps its width along its length",
         [](JXGraphics* g) { g->drawLine(2, 5, 30, 12, 1); },
         {{2, 5, K}, {10, 7, K}, {30, 12, K}, {10, 9, W}, {10, 5, W}, {28, 10, W}, {31, 12, W}, {2, 7, W}}},
        {"a line of one point is that pixel",
         [](JXGraphics* g) { g->drawLine(6, 6, 6, 6, 2); },
         {{6, 6, R}, {7, 6, W}, {6, 7, W}, {5, 6, W}}},
        {"fillTriangle",
         [](JXGraphics* g) { g->fillTriangle(0, 0, 20, 0, 0, 20, 9); },
         {{2, 2, G9}, {1, 16, G9}, {16, 1, G9}, {15, 15, W}, {21, 1, W}}},
        {"fillPolygon, non-zero winding",
         [](JXGraphics* g) {
             const int16_t xy[] = {0, 0, 20, 0, 20, 20, 0, 20};
             g->fillPolygon(xy, 4, 1);
         },
         {{1, 1, K}, {18, 18, K}, {21, 10, W}, {10, 21, W}}},
        {"drawRect outlines with bands",
         [](JXGraphics* g) { g->drawRect(JXRect{2, 2, 16, 12}, 2, 2); },
         {{2, 2, R}, {3, 8, R}, {16, 8, R}, {10, 12, R}, {10, 13, R}, {10, 8, W}, {18, 8, W}, {10, 14, W}}},
    };
    return table;
}
}  // namespace jxdrawing

class JXDrawingConformance : public ::testing::TestWithParam<JXDrawingTarget> {
protected:
    static constexpr uint32_t W = jxdrawing::W;
    static constexpr int32_t kW = 48, kH = 40;
    // The view sits away from the surface's corner, so a backend that adds
    // its origin twice or not at all is caught.
    static constexpr JXRect kOrigin{5, 3, 40, 34};
    // A pixel matches when each channel is within this of the expected one
    // (blending rounds differently on each backend).
    static constexpr int32_t kTolerance = 4;

    static bool matches(uint32_t a, uint32_t b) {
        for (int s = 0; s <= 16; s += 8) {
            const int32_t d = int32_t(a >> s & 255) - int32_t(b >> s & 255);
            if (d > kTolerance || d < -kTolerance) return false;
        }
        return true;
    }

    struct Run {
        const JXDrawingCase* c;
    };
    static void drawCase(JXGraphics* g, void* arg) {
        // A white view first, in view coordinates: the surface may start in any colour.
        g->fillRectRGB(JXRect{int16_t(-kOrigin.x), int16_t(-kOrigin.y), kW, kH}, 255, 255, 255);
        static_cast<Run*>(arg)->c->draw(g);
    }
};

TEST_P(JXDrawingConformance, EveryPrimitivePaintsItsShape) {
    for (const JXDrawingCase& c : jxdrawing::cases()) {
        SCOPED_TRACE(c.name);
        Run run{&c};
        const std::vector<uint32_t> px = GetParam().render(kW, kH, kOrigin, &drawCase, &run);
        ASSERT_EQ(px.size(), size_t(kW) * size_t(kH)) << "the backend did not draw";
        for (const JXDrawingPixel& p : c.pixels) {
            const int32_t x = p.x + kOrigin.x, y = p.y + kOrigin.y;
            const uint32_t got = px[size_t(y) * kW + size_t(x)] & 0xFFFFFF;
            EXPECT_TRUE(matches(got, p.rgb)) << "view pixel (" << p.x << ", " << p.y << "): expected " << std::hex
                                          << p.rgb << ", got " << got;
        }
        // Every case draws right of and below the view's corner: above and
        // left of it only the white ground shows.
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                if (x < kOrigin.x || y < kOrigin.y) {
                    EXPECT_TRUE(matches(px[size_t(y) * kW + size_t(x)] & 0xFFFFFF, W)) << x << ", " << y;
                }
            }
        }
    }
}
