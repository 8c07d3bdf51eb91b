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
        {"fillPolygon of a star drawn in one line: its middle, wound twice, is filled",
         [](JXGraphics* g) {
             const int16_t xy[] = {20, 1, 29, 30, 5, 12, 35, 12, 11, 30};
             g->fillPolygon(xy, 5, 1);
         },
         {{20, 17, K}, {19, 18, K}, {21, 15, K}, {20, 5, K}, {8, 13, K}, {3, 25, W}, {20, 32, W}, {37, 5, W}}},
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

// ---- long strokes -----------------------------------------------------------------------------------
// A user's slow stroke: one polyline of hundreds of points, one pixel apart,
// snaking along rows 500 pixels long (so it fits a small screen), stroked 4
// pixels wide through the painter. Every pixel along its rows shows the ink
// (or the dash pattern, or the translucent colour laid once) up to its last
// point, whatever number of native streams the painter needed for it. A
// file that includes this header instantiates JXLongStrokeConformance for
// backends that raster native strokes.
#include "toolkit/drawing/JXPainter.h"

namespace jxdrawing {
constexpr int32_t kRowLen = 500, kTurn = 16, kLap = kRowLen + kTurn, kLeft = 20, kTop = 12;
// The point at arc length d (whole pixels) along the snake.
inline void snakeAt(int32_t d, int32_t* x, int32_t* y) {
    const int32_t row = d / kLap, r = d % kLap;
    const bool even = row % 2 == 0;
    if (r <= kRowLen) {
        *x = even ? kLeft + r : kLeft + kRowLen - r;
        *y = kTop + kTurn * row;
    } else {
        *x = even ? kLeft + kRowLen : kLeft;
        *y = kTop + kTurn * row + (r - kRowLen);
    }
}
struct LongStroke {
    const char* name;
    int32_t points;
    int32_t colour;  // a colour word
    bool dashed;     // 6 on, 4 off, phase 0
};
inline const std::vector<LongStroke>& longStrokes() {
    static const std::vector<LongStroke> table = {
        {"solid 700", 700, JXPainter::rgb(0, 0, 0), false},
        {"solid 1000", 1000, JXPainter::rgb(0, 0, 0), false},
        {"solid 1500", 1500, JXPainter::rgb(0, 0, 0), false},
        {"dashed 700", 700, JXPainter::rgb(0, 0, 0), true},
        {"dashed 1000", 1000, JXPainter::rgb(0, 0, 0), true},
        {"dashed 1500", 1500, JXPainter::rgb(0, 0, 0), true},
        // Longer than the painter's flattening buffer (2000 points) too.
        {"solid 2500", 2500, JXPainter::rgb(0, 0, 0), false},
        {"dashed 2500", 2500, JXPainter::rgb(0, 0, 0), true},
        {"translucent 1000", 1000, JXPainter::rgba(0, 0, 255, 128), false},
        {"translucent 1500", 1500, JXPainter::rgba(0, 0, 255, 128), false},
    };
    return table;
}
}  // namespace jxdrawing

class JXLongStrokeConformance : public JXDrawingConformance {
protected:
    static constexpr int32_t kLW = 560, kLH = 96;
    static constexpr JXRect kLOrigin{5, 3, kLW - 5, kLH - 3};
    struct Stroke {
        const jxdrawing::LongStroke* s;
        bool blends = true;
    };
    static void drawStroke(JXGraphics* g, void* arg) {
        auto* st = static_cast<Stroke*>(arg);
        g->fillRectRGB(JXRect{int16_t(-kLOrigin.x), int16_t(-kLOrigin.y), kLW, kLH}, 255, 255, 255);
        Ref<JXShapePath> p = make<JXShapePath>();
        for (int32_t d = 0; d < st->s->points; ++d) {
            int32_t x = 0, y = 0;
            jxdrawing::snakeAt(d, &x, &y);
            if (d == 0) p->moveTo(int16_t(x), int16_t(y));
            else p->lineTo(int16_t(x), int16_t(y));
        }
        if (st->s->dashed) {
            const int32_t pat[2] = {6, 4};
            p->setDash(pat, 2, 0);
        }
        // The painter's own route fills a quad per segment and a disc per
        // vertex, which overlap: only a native stroke lays a translucent colour once.
        st->blends = g->blendsAlpha() && g->strokesNatively();
        JXPainter::strokePath(g, p, 4, st->s->colour);
    }
};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JXLongStrokeConformance);

TEST_P(JXLongStrokeConformance, EveryPointOfALongPolylineIsStroked) {
    using namespace jxdrawing;
    for (const LongStroke& s : longStrokes()) {
        SCOPED_TRACE(s.name);
        Stroke st{&s};
        const std::vector<uint32_t> px = GetParam().render(kLW, kLH, kLOrigin, &drawStroke, &st);
        ASSERT_EQ(px.size(), size_t(kLW) * size_t(kLH)) << "the backend did not draw";
        const bool translucent = JXPainter::alphaOf(s.colour) < 255;
        if (translucent && !st.blends) continue;
        const uint32_t ink = translucent ? kBlueOverWhite : K;
        // The pixel column a unit of arc [d, d + 1) on a row covers, and the
        // two pixel rows wholly inside the 4-pixel band there.
        auto at = [&](int32_t d, int32_t dy) {
            int32_t x = 0, y = 0, x1 = 0, y1 = 0;
            snakeAt(d, &x, &y);
            snakeAt(d + 1, &x1, &y1);
            const int32_t col = x1 > x ? x : x1;
            return px[size_t(y + dy + kLOrigin.y) * kLW + size_t(col + kLOrigin.x)] & 0xFFFFFF;
        };
        int32_t bad = 0;
        for (int32_t d = 0; d + 1 < s.points; ++d) {
            const int32_t r = d % kLap;
            // Rows only, away from the turns and the two ends.
            if (r < 4 || r > kRowLen - 5 || d < 3 || d > s.points - 2) continue;
            uint32_t want = ink;
            if (s.dashed) {
                // The gap's middle column: the painter's round joins where a
                // dash ends or begins reach 2 pixels into the gap.
                const int32_t q = d % 10;
                if (q >= 1 && q <= 4) want = ink;
                else if (q == 7) want = W;
                else continue;
            }
            for (int32_t dy : {-1, 0}) {
                const uint32_t got = at(d, dy);
                if (!matches(got, want) && ++bad <= 5)
                    ADD_FAILURE() << "arc " << d << " of " << s.points - 1 << ", row offset " << dy << ": expected "
                                  << std::hex << want << ", got " << got;
            }
        }
        EXPECT_EQ(bad, 0) << "pixels along the stroke that are wrong";
        // Past its last point the stroke has no cap: white 3 pixels on.
        int32_t ex = 0, ey = 0, bx = 0, by = 0;
        snakeAt(s.points - 1, &ex, &ey);
        snakeAt(s.points - 2, &bx, &by);
        const int32_t beyond = ex + 3 * (ex - bx);
        EXPECT_TRUE(matches(px[size_t(ey + kLOrigin.y) * kLW + size_t(beyond + kLOrigin.x)] & 0xFFFFFF, W));
    }
}

// ---- long fills -------------------------------------------------------------------------------------
// A closed path of hundreds to thousands of points (a disc, a star, a half
// disc whose closing edge is its diameter, outlines that cross themselves)
// filled through the painter: the
// whole shape shows, its last points and its closing edge too, however many
// polygons the graphics took it in, and a translucent colour is laid once. A
// file that includes this header instantiates JXLongFillConformance for its
// backends.
#include <algorithm>
#include <cmath>
#include <utility>

#include "support/JXCrossingOutlines.h"

namespace jxdrawing {
enum class FillShape { Disc, Star, HalfDisc, Pentagram, Scribble, Ring };
struct LongFill {
    const char* name;
    FillShape shape;
    int32_t points;
    int32_t colour;  // a colour word
    bool channels;   // through fillShapeRGBA rather than fillShape
};
inline const std::vector<LongFill>& longFills() {
    static const std::vector<LongFill> table = {
        {"disc of 300 points", FillShape::Disc, 300, 1, false},
        {"star of 600 points", FillShape::Star, 600, JXPainter::rgb(255, 0, 0), false},
        {"half disc of 400 points", FillShape::HalfDisc, 400, 1, false},
        {"translucent disc of 1000 points", FillShape::Disc, 1000, JXPainter::rgba(0, 0, 255, 128), false},
        {"translucent star of 1500 points", FillShape::Star, 1500, JXPainter::rgba(0, 0, 255, 128), true},
        // Longer than the painter's flattening buffer (2000 points) too.
        {"disc of 2500 points", FillShape::Disc, 2500, JXPainter::rgb(0, 0, 0), true},
        {"star of 10000 points", FillShape::Star, 10000, 1, false},
        // Outlines that cross themselves: filled whole, non-zero winding.
        {"pentagram of 400 points", FillShape::Pentagram, 400, JXPainter::rgb(255, 0, 0), false},
        {"pentagram of 1000 points", FillShape::Pentagram, 1000, 1, false},
        {"translucent pentagram of 1000 points", FillShape::Pentagram, 1000, JXPainter::rgba(0, 0, 255, 128), true},
        {"scribble of 1000 points", FillShape::Scribble, 1000, JXPainter::rgb(0, 0, 0), false},
        {"ring of 600 points", FillShape::Ring, 600, 1, false},
    };
    return table;
}
constexpr int32_t kFillCx = 80, kFillCy = 80, kFillR = 70;
// The shape's points in whole pixels, in drawing order.
inline std::vector<std::pair<int32_t, int32_t>> longFillRing(const LongFill& f) {
    if (f.shape == FillShape::Pentagram || f.shape == FillShape::Scribble || f.shape == FillShape::Ring) {
        const jxtest::Crossing c = f.shape == FillShape::Pentagram ? jxtest::Crossing::Pentagram
                                   : f.shape == FillShape::Scribble ? jxtest::Crossing::Scribble
                                                                    : jxtest::Crossing::Ring;
        return jxtest::crossingRing(c, f.points, kFillCx - kFillR, kFillCy - kFillR, 2 * kFillR);
    }
    std::vector<std::pair<int32_t, int32_t>> ring;
    const double pi = 3.14159265358979323846;
    for (int32_t i = 0; i < f.points; ++i) {
        double t = 2 * pi * i / f.points, r = kFillR;
        if (f.shape == FillShape::Star) r = kFillR * (0.6 + 0.4 * std::cos(5 * t));
        if (f.shape == FillShape::HalfDisc) t = pi * i / (f.points - 1);
        ring.emplace_back(int32_t(std::lround(kFillCx + r * std::cos(t))),
                          int32_t(std::lround(kFillCy + r * std::sin(t))));
    }
    return ring;
}
}  // namespace jxdrawing

class JXLongFillConformance : public JXDrawingConformance {
protected:
    static constexpr int32_t kFW = 170, kFH = 168;
    static constexpr JXRect kFOrigin{5, 3, kFW - 5, kFH - 3};
    static void drawFill(JXGraphics* g, void* arg) {
        const auto* f = static_cast<const jxdrawing::LongFill*>(arg);
        g->fillRectRGB(JXRect{int16_t(-kFOrigin.x), int16_t(-kFOrigin.y), kFW, kFH}, 255, 255, 255);
        Ref<JXShapePath> p = jxtest::closedPath(jxdrawing::longFillRing(*f));
        if (f->channels) {
            JXPainter::fillShapeRGBA(g, p, f->colour >> 16 & 255, f->colour >> 8 & 255, f->colour & 255,
                                     JXPainter::alphaOf(f->colour));
        } else {
            JXPainter::fillShape(g, p, f->colour);
        }
    }
};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JXLongFillConformance);

TEST_P(JXLongFillConformance, EveryPartOfALongClosedPathIsFilled) {
    using namespace jxdrawing;
    for (const LongFill& f : longFills()) {
        SCOPED_TRACE(f.name);
        const std::vector<uint32_t> px = GetParam().render(kFW, kFH, kFOrigin, &drawFill, const_cast<LongFill*>(&f));
        ASSERT_EQ(px.size(), size_t(kFW) * size_t(kFH)) << "the backend did not draw";
        // The table's pens are 1 (black); its translucent colours blue at 128.
        const uint32_t ink = !JXPainter::isRGB(f.colour)          ? K
                             : JXPainter::alphaOf(f.colour) < 255 ? kBlueOverWhite
                                                                  : uint32_t(f.colour) & 0xFFFFFF;
        const auto ring = longFillRing(f);
        const size_t n = ring.size();
        // Inside (non-zero winding), and whether a point lies 1.5 pixels or
        // more from the outline (clear of its smoothed edge).
        auto classify = [&](double x, double y, bool* inside) {
            int wind = 0;
            bool clear = true;
            for (size_t i = 0; i < n; ++i) {
                const double ax = ring[i].first, ay = ring[i].second;
                const double bx = ring[(i + 1) % n].first, by = ring[(i + 1) % n].second;
                if ((ay <= y) != (by <= y) && ax + (y - ay) * (bx - ax) / (by - ay) > x) wind += by > ay ? 1 : -1;
                if (!clear || std::min(ax, bx) > x + 1.5 || std::max(ax, bx) < x - 1.5 || std::min(ay, by) > y + 1.5 ||
                    std::max(ay, by) < y - 1.5)
                    continue;
                const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
                clear = ex * ex + ey * ey >= 2.25;
            }
            *inside = wind != 0;
            return clear;
        };
        // Pixels on a grid over the view, and pixels 2.5 pixels either side
        // of 40 edges spread along the outline, its closing edge among them.
        std::vector<std::pair<int32_t, int32_t>> probes;
        for (int32_t y = 1; y < kFOrigin.h; y += 4)
            for (int32_t x = 1; x < kFOrigin.w; x += 4) probes.emplace_back(x, y);
        for (size_t k = 0; k <= 40; ++k) {
            const size_t i = k == 40 ? n - 1 : k * n / 40;
            const double ax = ring[i].first, ay = ring[i].second;
            const double bx = ring[(i + 1) % n].first, by = ring[(i + 1) % n].second;
            const double len = std::hypot(bx - ax, by - ay);
            if (len == 0) continue;
            for (int side : {-1, 1}) {
                const double mx = (ax + bx) / 2 + side * 2.5 * (by - ay) / len;
                const double my = (ay + by) / 2 - side * 2.5 * (bx - ax) / len;
                probes.emplace_back(int32_t(std::floor(mx)), int32_t(std::floor(my)));
            }
        }
        int32_t bad = 0;
        for (const auto& [x, y] : probes) {
            if (x < 0 || y < 0 || x >= kFOrigin.w || y >= kFOrigin.h) continue;
            bool inside = false;
            // The pixel's centre, clear of the outline's smoothed edge.
            if (!classify(x + 0.5, y + 0.5, &inside)) continue;
            const uint32_t want = inside ? ink : W;
            const uint32_t got = px[size_t(y + kFOrigin.y) * kFW + size_t(x + kFOrigin.x)] & 0xFFFFFF;
            if (!matches(got, want) && ++bad <= 5)
                ADD_FAILURE() << "view pixel (" << x << ", " << y << "), " << (inside ? "inside" : "outside")
                              << ": expected " << std::hex << want << ", got " << got;
        }
        EXPECT_EQ(bad, 0) << "pixels of the shape or around it that are wrong";
    }
}

// ---- closed strokes ---------------------------------------------------------------------------------
// A circle of 24 to 500 points, closed, stroked 2 pixels wide through the
// painter: every pixel the outline runs through near its centre shows the
// ink, all round and at the closing point, whatever the count. A file that
// includes this header instantiates JXClosedStrokeConformance for backends
// that raster strokes.
namespace jxdrawing {
struct ClosedStroke {
    int32_t points, radius;
};
inline const std::vector<ClosedStroke>& closedStrokes() {
    static const std::vector<ClosedStroke> table = {
        {24, 80}, {127, 80}, {128, 80}, {129, 80}, {200, 80}, {300, 80}, {500, 80},
        {24, 40}, {127, 40}, {129, 40}, {300, 40}, {500, 40},
    };
    return table;
}
constexpr int32_t kRingCx = 92, kRingCy = 90;
inline std::vector<std::pair<int32_t, int32_t>> closedStrokeRing(const ClosedStroke& c) {
    std::vector<std::pair<int32_t, int32_t>> ring;
    const double pi = 3.14159265358979323846;
    for (int32_t i = 0; i < c.points; ++i) {
        const double t = 2 * pi * i / c.points;
        ring.emplace_back(int32_t(std::lround(kRingCx + c.radius * std::cos(t))),
                          int32_t(std::lround(kRingCy + c.radius * std::sin(t))));
    }
    return ring;
}
}  // namespace jxdrawing

class JXClosedStrokeConformance : public JXDrawingConformance {
protected:
    static constexpr int32_t kCW = 190, kCH = 186;
    static constexpr JXRect kCOrigin{5, 3, kCW - 5, kCH - 3};
    static void drawRing(JXGraphics* g, void* arg) {
        const auto* c = static_cast<const jxdrawing::ClosedStroke*>(arg);
        g->fillRectRGB(JXRect{int16_t(-kCOrigin.x), int16_t(-kCOrigin.y), kCW, kCH}, 255, 255, 255);
        Ref<JXShapePath> p = jxtest::closedPath(jxdrawing::closedStrokeRing(*c));
        JXPainter::strokePath(g, p, 2, JXPainter::rgb(0, 0, 0));
    }
};

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(JXClosedStrokeConformance);

TEST_P(JXClosedStrokeConformance, EveryPixelAlongAClosedOutlineIsStroked) {
    using namespace jxdrawing;
    for (const ClosedStroke& c : closedStrokes()) {
        SCOPED_TRACE(std::to_string(c.points) + " points, radius " + std::to_string(c.radius));
        const std::vector<uint32_t> px =
            GetParam().render(kCW, kCH, kCOrigin, &drawRing, const_cast<ClosedStroke*>(&c));
        ASSERT_EQ(px.size(), size_t(kCW) * size_t(kCH)) << "the backend did not draw";
        const auto ring = closedStrokeRing(c);
        const size_t n = ring.size();
        // Walk every segment, the closing one too, a quarter pixel at a time,
        // and look across the line there: some pixel under the 2-pixel band
        // (within a pixel of the outline, either side) shows ink, or the
        // stroke has a gap right through it. (Backends put a line's pixels
        // half a pixel apart from one another: GDI centres them on whole
        // coordinates.)
        int32_t bad = 0;
        for (size_t i = 0; i < n; ++i) {
            const double ax = ring[i].first, ay = ring[i].second;
            const double bx = ring[(i + 1) % n].first, by = ring[(i + 1) % n].second;
            const double len = std::hypot(bx - ax, by - ay);
            if (len == 0) continue;
            const double nx = -(by - ay) / len, ny = (bx - ax) / len;
            const int steps = int(std::ceil(4 * len));
            for (int k = 0; k <= steps; ++k) {
                const double x = ax + (bx - ax) * k / steps, y = ay + (by - ay) * k / steps;
                bool ink = false;
                for (int q = -4; q <= 4 && !ink; ++q) {
                    const int32_t pxl = int32_t(std::floor(x + nx * q / 4)), pyl = int32_t(std::floor(y + ny * q / 4));
                    const uint32_t got = px[size_t(pyl + kCOrigin.y) * kCW + size_t(pxl + kCOrigin.x)] & 0xFFFFFF;
                    ink = (got >> 16 & 255) < 0x80 && (got >> 8 & 255) < 0x80 && (got & 255) < 0x80;
                }
                if (!ink && ++bad <= 6) {
                    const double deg = std::atan2(y - kRingCy, x - kRingCx) * 180 / 3.14159265358979323846;
                    ADD_FAILURE() << "a gap through the stroke at (" << x << ", " << y << "), "
                                  << std::lround(deg < 0 ? deg + 360 : deg) << " degrees, segment " << i << " of "
                                  << n;
                }
            }
        }
        EXPECT_EQ(bad, 0) << "places along the stroke with no ink across it";
    }
}
