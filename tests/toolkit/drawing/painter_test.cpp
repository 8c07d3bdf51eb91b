#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "support/JXCrossingOutlines.h"
#include "support/JXTestGraphics.h"
#include "tests/toolkit/drawing/drawing_support.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/drawing/JXPainter.h"

namespace {

using jxtest::Call;
using jxtest::RecordingGraphics;
using P = JXPainter;

Ref<JXShapePath> poly(std::initializer_list<int> xy, bool closed = false) {
    Ref<JXShapePath> p = make<JXShapePath>();
    const int* v = xy.begin();
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i == 0) p->moveTo(int16_t(v[i]), int16_t(v[i + 1]));
        else p->lineTo(int16_t(v[i]), int16_t(v[i + 1]));
    }
    if (closed) p->close();
    return p;
}

// ---- colour word and integer helpers -----------------------------------------------
TEST(PainterColourWord, PensAndChannels) {
    EXPECT_FALSE(P::isRGB(0));
    EXPECT_FALSE(P::isRGB(255));
    EXPECT_TRUE(P::isRGB(256));
    EXPECT_TRUE(P::isRGB(-1));
    EXPECT_EQ(uint32_t(P::rgb(255, 0, 0)), 0xFFFF0000u);
    EXPECT_LT(P::rgb(255, 0, 0), 0);
    EXPECT_EQ(P::alphaOf(P::rgb(255, 0, 0)), 255);
    EXPECT_EQ(uint32_t(P::rgba(0, 0, 0, 0)), 0x01000000u);
    EXPECT_TRUE(P::isRGB(P::rgba(0, 0, 0, 0)));
    EXPECT_EQ(P::rgba(0, 0, 5, 256), 5);
    EXPECT_EQ(uint32_t(P::rgba(10, 20, 30, 256)), 0x000A141Eu);
    EXPECT_EQ(P::alphaOf(P::rgba(10, 20, 30, 256)), 0);
}

TEST(PainterColourWord, RoundingTable) {
    const struct {
        int a, b, want;
    } div[] = {{7, 2, 4}, {-7, 2, -4}, {2, 4, 1}, {1, 4, 0}, {5, 0, 0}, {-1, 4, 0}, {-2, 4, -1}};
    for (const auto& c : div) EXPECT_EQ(P::divRound(c.a, c.b), c.want) << c.a << "/" << c.b;
    const struct {
        int v, want;
    } px[] = {{8, 1}, {7, 0}, {-8, -1}, {-7, 0}, {24, 2}, {0, 0}, {-24, -2}, {16 * 1000, 1000}};
    for (const auto& c : px) EXPECT_EQ(P::fxToPx(c.v), c.want) << c.v;
}

// ---- fills ----------------------------------------------------------------------------
TEST(PainterFill, OutlinesBecomeOnePolygon) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    Ref<JXShapePath> two = poly({0, 0, 10, 0, 10, 10, 0, 10}, true);
    two->moveTo(20, 20), two->lineTo(30, 20), two->lineTo(30, 30), two->lineTo(20, 30), two->close();
    P::fillShape(g, two, 1);
    P::fillShape(g, poly({0, 0, 5, 0, 0, 5}), P::rgba(1, 2, 3, 4));
    P::fillShape(g, poly({0, 0, 5, 0}), 1);
    P::fillShapeRGB(g, poly({0, 0, 5, 0, 0, 5}), 9, 8, 7);
    ASSERT_EQ(g->calls.size(), 3u);
    EXPECT_EQ(g->calls[0].op, "fillPolygon");
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{0, 0, 10, 0, 10, 10, 0, 10, 20, 20, 30, 20, 30, 30, 20, 30}));
    EXPECT_EQ(g->calls[0].args, (std::vector<int>{1}));
    EXPECT_EQ(g->calls[1].op, "fillPolygonRGBA");
    EXPECT_EQ(g->calls[1].args, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g->calls[2].args, (std::vector<int>{9, 8, 7, 255}));

    // An outline longer than one polygon goes whole, in one call, its last
    // point included; pens and colour words keep their forms.
    Ref<JXShapePath> many = make<JXShapePath>();
    for (int i = 0; i < 200; ++i) many->lineTo(int16_t(i), int16_t(i % 2 ? 50 : 0));
    g->calls.clear();
    P::fillShape(g, many, 2);
    P::fillShape(g, many, P::rgba(1, 2, 3, 4));
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].op, "fillOutline");
    EXPECT_EQ(g->calls[0].args, (std::vector<int>{2}));
    ASSERT_EQ(g->calls[0].pts.size(), 400u);
    EXPECT_EQ(g->calls[0].pts[398], 199);
    EXPECT_EQ(g->calls[0].pts[399], 50);
    EXPECT_EQ(g->calls[1].op, "fillOutlineRGBA");
    EXPECT_EQ(g->calls[1].args, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g->calls[1].pts, g->calls[0].pts);
}

// Random outlines of 129 to 1200 points (smooth blobs, combs that cross a row
// many times, self-crossing rosettes) filled through the painter reach the
// graphics as one fill of their whole ring, in their order (a point repeated
// at once kept once), whatever its shape.
TEST(PainterFill, LongOutlinesGoWholeInOneFill) {
    uint32_t seed = 92;
    auto rnd = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int((seed >> 4) % uint32_t(hi - lo + 1));
    };
    const double pi = 3.14159265358979323846;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = rnd(129, 1200), kind = round % 3;
        std::vector<int> ring;
        double r = 50;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * pi * i / n;
            double x = 0, y = 0;
            if (kind == 0) {  // a blob: the radius wanders
                r = std::clamp(r + rnd(-3, 3), 20.0, 75.0);
                x = 80 + r * std::cos(t), y = 80 + r * std::sin(t);
            } else if (kind == 1) {  // a comb: teeth up and down along a row
                x = 5 + 150.0 * i / n, y = i % 2 ? 10 + rnd(0, 20) : 130 + rnd(0, 20);
                if (i == n - 1) x = 5, y = 155;
            } else {  // a rosette that crosses itself
                const double rr = 75 * std::cos(3 * t);
                x = 80 + rr * std::cos(t), y = 80 + rr * std::sin(t);
            }
            const int px = int(std::lround(x)), py = int(std::lround(y));
            const size_t m = ring.size();
            if (m && ring[m - 2] == px && ring[m - 1] == py) continue;
            ring.push_back(px);
            ring.push_back(py);
        }
        while (ring.size() > 2 && ring[0] == ring[ring.size() - 2] && ring[1] == ring.back()) ring.resize(ring.size() - 2);
        Ref<JXShapePath> p = make<JXShapePath>();
        for (size_t i = 0; i < ring.size(); i += 2) {
            if (i == 0) p->moveTo(int16_t(ring[0]), int16_t(ring[1]));
            else p->lineTo(int16_t(ring[i]), int16_t(ring[i + 1]));
        }
        p->close();
        Ref<RecordingGraphics> g = make<RecordingGraphics>();
        P::fillShapeRGBA(g, p, 0, 0, 255, 128);
        ASSERT_EQ(g->calls.size(), 1u);
        EXPECT_EQ(g->calls[0].op, ring.size() > 256 ? "fillOutlineRGBA" : "fillPolygonRGBA");
        EXPECT_EQ(g->calls[0].pts, ring);
        EXPECT_EQ(g->calls[0].args, (std::vector<int>{0, 0, 255, 128}));
    }
}

// ---- self-crossing outlines on the test canvas ----
// One non-zero scan of a whole ring, on its own: the pixels whose centre has
// a non-zero winding number, as runs (y, x, w), by the contract's crossings.
std::vector<std::array<int, 3>> wholeScan(const std::vector<std::pair<int32_t, int32_t>>& ring) {
    std::vector<std::array<int, 3>> runs;
    const size_t n = ring.size();
    if (n < 3) return runs;
    int y0 = ring[0].second, y1 = y0;
    for (const auto& q : ring) y0 = std::min(y0, q.second), y1 = std::max(y1, q.second);
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        std::vector<std::pair<double, int>> xs;
        for (size_t i = 0; i < n; ++i) {
            const double xa = ring[i].first, ya = ring[i].second;
            const double xb = ring[(i + 1) % n].first, yb = ring[(i + 1) % n].second;
            if ((ya <= cy) == (yb <= cy)) continue;
            const double t = (cy - ya) / (yb - ya);
            xs.emplace_back(xa + t * (xb - xa), yb > ya ? 1 : -1);
        }
        std::sort(xs.begin(), xs.end());
        // A pixel's winding: the crossings at or left of its centre.
        int wind = 0;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            wind += xs[k].second;
            if (wind == 0) continue;
            const int a = int(std::ceil(xs[k].first - 0.5)), b = int(std::ceil(xs[k + 1].first - 0.5));
            if (b > a) runs.push_back({y, a, b - a});
        }
    }
    return runs;
}

std::vector<std::pair<int32_t, int32_t>> pointsOf(JXShapePath* p) {
    std::vector<std::pair<int32_t, int32_t>> v;
    Ref<JXShapePath> f = p->flattened();
    for (int32_t i = 0; i < f->elementCount(); ++i) {
        Ref<JXPathElement> e = f->elemAt(i);
        if (e->type != JXPE_CLOSE) v.emplace_back(e->x, e->y);
    }
    return v;
}

// A graphics that leaves whole outlines to the contract's own row scan.
class ScanningGraphics : public JXTestGraphics {
public:
    int32_t outlines = 0;
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override {
        ++outlines;
        JXGraphics::fillOutline(xy, n, pen);
    }
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) override {
        ++outlines;
        JXGraphics::fillOutlineRGBA(xy, n, r, g, b, a);
    }
};

// Pentagrams traced point by point, freehand scribbles and rings that go
// round twice, of fewer, as many and many more points than one polygon
// takes: filled through the painter (a pen, a translucent colour word,
// channels, radial bands), the canvas shows the pixels of one non-zero fill
// of each whole outline, and the graphics got one fill per shape or band.
// Both the test driver's own whole fill and the contract's row scan (a
// graphics that does not override it) are checked.
TEST(PainterFill, SelfCrossingOutlinesFillLikeOneScanOfTheWholeOutline) {
    using jxtest::Crossing;
    constexpr int32_t kSide = 170;
    enum Route { Pen, Translucent, Channels, Radial };
    const char* routeName[] = {"pen", "translucent", "channels", "radial"};
    Ref<JXGradient> grad = JXGradient::twoColor(JXColor::rgb(255, 0, 0), JXColor::rgb(0, 0, 255));
    constexpr int32_t kBands = 6;
    for (Crossing shape : {Crossing::Pentagram, Crossing::Scribble, Crossing::Ring})
        for (int32_t points : {128, 129, 400, 1000})
            for (Route route : {Pen, Translucent, Channels, Radial})
                for (bool scan : {false, true}) {
                    // The row scan sees the same calls from every route.
                    if (scan && (route == Channels || route == Radial)) continue;
                    SCOPED_TRACE(std::string(jxtest::crossingName(shape)) + " of " + std::to_string(points) +
                                 " points, " + routeName[route] + (scan ? ", row scan" : ""));
                    const auto ring = jxtest::crossingRing(shape, points, 5, 5, 160);
                    Ref<JXShapePath> p = jxtest::closedPath(ring);
                    Ref<JXImage> canvas = JXImage::make(kSide, kSide), want = JXImage::make(kSide, kSide);
                    Ref<ScanningGraphics> scanner = make<ScanningGraphics>();
                    Ref<JXTestGraphics> g = scan ? Ref<JXTestGraphics>(scanner) : make<JXTestGraphics>();
                    Ref<JXTestGraphics> ref = make<JXTestGraphics>();
                    g->setCanvas(canvas);
                    ref->setCanvas(want);
                    for (JXTestGraphics* t : {g.get(), ref.get()}) {
                        t->bind(JXRect{0, 0, kSide, kSide});
                        t->fillRectRGB(JXRect{0, 0, kSide, kSide}, 255, 255, 255);
                        t->clearCalls();
                    }
                    // What each fill must paint: its whole outline and its colour.
                    std::vector<std::pair<std::vector<std::pair<int32_t, int32_t>>, std::array<int, 4>>> fills;
                    if (route == Pen) {
                        P::fillShape(g, p, JX_PEN_RED);
                        fills.push_back({pointsOf(p), {255, 0, 0, 255}});
                    } else if (route == Translucent) {
                        P::fillShape(g, p, P::rgba(0, 0, 255, 128));
                        fills.push_back({pointsOf(p), {0, 0, 255, 128}});
                    } else if (route == Channels) {
                        P::fillShapeRGBA(g, p, 0, 128, 0, 255);
                        fills.push_back({pointsOf(p), {0, 128, 0, 255}});
                    } else {
                        P::fillShapeRadial(g, p, grad, kBands);
                        const JXRect box = p->boundingBox();
                        const int32_t cx = box.x + box.w / 2, cy = box.y + box.h / 2;
                        for (int32_t i = 0; i < kBands; ++i) {
                            Ref<JXColor> c = grad->colorAt(255 - (i * 255) / (kBands - 1));
                            Ref<JXShapePath> band = i == 0 ? p : P::shrunk(p, cx, cy, kBands - i, kBands);
                            fills.push_back({pointsOf(band), {c->r, c->g, c->b, c->a}});
                        }
                    }
                    for (const auto& [outline, rgba] : fills)
                        for (const auto& r : wholeScan(outline))
                            ref->fillRectRGBA(JXRect{int16_t(r[1]), int16_t(r[0]), int16_t(r[2]), 1}, rgba[0],
                                              rgba[1], rgba[2], rgba[3]);
                    // One fill per shape or band reached the graphics.
                    int32_t fillCalls = scanner->outlines;
                    for (const auto& c : g->calls)
                        fillCalls += c.op == JXTestGraphics::FillPolygon || c.op == JXTestGraphics::FillPolygonRGB ||
                                     c.op == JXTestGraphics::FillPolygonRGBA || c.op == JXTestGraphics::FillOutline ||
                                     c.op == JXTestGraphics::FillOutlineRGBA;
                    EXPECT_EQ(fillCalls, int32_t(fills.size()));
                    int32_t missing = 0, extra = 0, other = 0;
                    for (int32_t i = 0; i < kSide * kSide; ++i) {
                        const uint32_t got = canvas->pixels()[i], w = want->pixels()[i];
                        if (got == w) continue;
                        const bool gotWhite = (got & 0xFFFFFF) == 0xFFFFFF, wantWhite = (w & 0xFFFFFF) == 0xFFFFFF;
                        (wantWhite ? extra : gotWhite ? missing : other)++;
                        if (missing + extra + other <= 3)
                            ADD_FAILURE() << "pixel " << i % kSide << ", " << i / kSide << ": expected " << std::hex
                                          << w << ", got " << got;
                    }
                    EXPECT_EQ(missing + extra + other, 0)
                        << missing << " missing, " << extra << " extra, " << other << " of another colour";
                    if (HasFailure()) return;
                }
}

TEST(PainterFill, RoundRectPolygon) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    P::fillRoundRectRGBA(g, JXRect{0, 0, 100, 40}, 50, 1, 2, 3, 4);
    ASSERT_EQ(g->calls.size(), 1u);
    const Call& c = g->calls[0];
    EXPECT_EQ(c.op, "fillPolygonRGBA");
    ASSERT_EQ(c.pts.size(), 72u);
    auto pt = [&](int i) { return std::vector<int>{c.pts[2 * i], c.pts[2 * i + 1]}; };
    EXPECT_EQ(pt(0), (std::vector<int>{80, 0}));
    EXPECT_EQ(pt(1), (std::vector<int>{83, 1}));
    EXPECT_EQ(pt(8), (std::vector<int>{100, 20}));
    EXPECT_EQ(pt(9), (std::vector<int>{100, 20}));
    EXPECT_EQ(pt(17), (std::vector<int>{80, 40}));
    EXPECT_EQ(pt(35), (std::vector<int>{20, 0}));
    EXPECT_EQ(c.args, (std::vector<int>{1, 2, 3, 4}));

    for (JXRect r : {JXRect{0, 0, 100, 40}, JXRect{5, 5, 1, 40}}) {
        g->calls.clear();
        P::fillRoundRectRGB(g, r, r.w == 1 ? 5 : 0, 7, 7, 7);
        ASSERT_EQ(g->calls.size(), 1u);
        EXPECT_EQ(g->calls[0].op, "fillRectRGBA");
        EXPECT_EQ(g->calls[0].pts, RecordingGraphics::rect(r));
    }
}

TEST(PainterFill, ShrunkCopies) {
    Ref<JXShapePath> sq = JXShapePath::rect(0, 0, 100, 100);
    sq->setEndCap(JXCAP_ROUND);
    Ref<JXShapePath> same = P::shrunk(sq, 17, 3, 1, 1);
    EXPECT_EQ(same->elementCount(), 5);
    Ref<JXShapePath> half = P::shrunk(sq, 50, 50, 1, 2);
    EXPECT_EQ(half->boundingBox(), (JXRect{25, 25, 50, 50}));
    EXPECT_EQ(half->endCapKind(), JXCAP_NONE);
    EXPECT_EQ(half->elemAt(4)->type, JXPE_CLOSE);
    EXPECT_EQ(P::shrunk(sq, 0, 0, 1, 0)->elementCount(), 0);  // no scale, no trap
}

TEST(PainterFill, RadialBands) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    Ref<JXShapePath> sq = JXShapePath::rect(0, 0, 100, 100);
    Ref<JXGradient> grad = JXGradient::twoColor(JXColor::rgb(0, 0, 0), JXColor::rgb(255, 255, 255));
    P::fillShapeRadial(g, sq, grad, 4);
    ASSERT_EQ(g->calls.size(), 4u);
    const int shade[4] = {255, 170, 85, 0};
    const int half[4] = {50, 37, 25, 12};  // half width of each band: 100·(4-i)/4 / 2
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->calls[i].args, (std::vector<int>{shade[i], shade[i], shade[i], 255})) << i;
        EXPECT_EQ(g->calls[i].pts[0], 50 - half[i]) << i;
    }
    g->calls.clear();
    P::fillShapeRadial(g, sq, grad, 1);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].args[0], 255);  // rim at position 255, centre at 0
    EXPECT_EQ(g->calls[1].args[0], 0);
    g->calls.clear();
    P::fillShapeRadial(g, sq, grad, 100);
    EXPECT_EQ(g->calls.size(), 64u);
    g->calls.clear();
    Ref<JXGradient> none = make<JXGradient>();
    P::fillShapeRadial(g, sq, none, 3);
    ASSERT_EQ(g->calls.size(), 3u);
    for (const Call& c : g->calls) EXPECT_EQ(c.args, (std::vector<int>{0, 0, 0, 255}));
}

// ---- native stream ----------------------------------------------------------------------
TEST(PainterNative, EncodingAndLimits) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(1, 2), p->lineTo(3, 4), p->curveTo(5, 6, 7, 8, 9, 10), p->close();
    ASSERT_EQ(P::encodeOps(p), 14);
    const int want[14] = {0, 1, 2, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 3};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(gJXOps[i], want[i]);
    Ref<JXShapePath> lines = make<JXShapePath>();
    for (int i = 0; i < 700; ++i) lines->lineTo(int16_t(i), 0);
    EXPECT_EQ(P::encodeOps(lines), 2043);
    Ref<JXShapePath> curves = make<JXShapePath>();
    for (int i = 0; i < 300; ++i) curves->curveTo(1, 1, 2, 2, int16_t(i), 0);
    EXPECT_EQ(P::encodeOps(curves), 2044);
    EXPECT_EQ(P::encodeOps(make<JXShapePath>()), 0);
    EXPECT_EQ(P::nativeCap(3), 0);
    EXPECT_EQ(P::nativeCap(2), 2);
    EXPECT_EQ(P::nativeCap(9), 9);
}

// A path longer than one native stream goes as several, each within the
// stream's size: together they draw every segment, meeting end to end where
// the path runs straight and sharing a segment (so the join is the native
// stroker's) where it turns; the dash phase goes on where the path does, and
// the caps stay at the path's own ends.
TEST(PainterNative, LongPathsGoAsSeveralStreamsThatMeet) {
    using Seg = std::array<int, 4>;
    struct Row {
        const char* name;
        int points;
        int wave;  // y of every odd point (0: a straight line)
        bool closed;
        bool dashed;
        int twice;  // segments drawn by two streams: -1 one per seam
    } rows[] = {
        {"straight 700", 700, 0, false, false, 0},      {"straight 1500", 1500, 0, false, false, 0},
        {"straight dashed 1500", 1500, 0, false, true, 0}, {"zigzag 1000", 1000, 5, false, false, -1},
        {"zigzag dashed 1400", 1400, 5, false, true, -1},  {"closed zigzag 900", 900, 5, true, false, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Ref<JXShapePath> p = make<JXShapePath>();
        std::vector<Seg> want;
        for (int i = 0; i < r.points; ++i) {
            const int x = 10 + i, y = i % 2 ? r.wave : 0;
            if (i == 0) p->moveTo(int16_t(x), int16_t(y));
            else p->lineTo(int16_t(x), int16_t(y)), want.push_back({x - 1, (i - 1) % 2 ? r.wave : 0, x, y});
        }
        if (r.closed) p->close(), want.push_back({9 + r.points, (r.points - 1) % 2 ? r.wave : 0, 10, 0});
        p->setStartCap(JXCAP_ROUND);
        p->setEndCap(JXCAP_SQUARE);
        const int32_t pat[2] = {6, 4};
        if (r.dashed) p->setDash(pat, 2, 3);
        Ref<RecordingGraphics> g = make<RecordingGraphics>();
        g->native = g->nativeDash = true;
        P::strokePath(g, p, 3, 1);
        ASSERT_GE(g->calls.size(), 2u);
        std::map<Seg, int> drawn;
        for (size_t k = 0; k < g->calls.size(); ++k) {
            const Call& c = g->calls[k];
            ASSERT_EQ(c.op, "strokeNative");
            ASSERT_LE(c.pts.size(), size_t(JX_OPS_MAX));
            EXPECT_EQ(c.args[0], k == 0 ? JXCAP_ROUND : JXCAP_NONE) << "start cap of stream " << k;
            EXPECT_EQ(c.args[1], k + 1 == g->calls.size() ? JXCAP_SQUARE : JXCAP_NONE) << "end cap of stream " << k;
            int cx = 0, cy = 0, sx = 0, sy = 0;
            bool first = true;
            for (size_t i = 0; i < c.pts.size();) {
                const int op = c.pts[i];
                if (op == JXSTROKE_CLOSE) {
                    ++drawn[{cx, cy, sx, sy}];
                    cx = sx, cy = sy, i += 1;
                    continue;
                }
                ASSERT_TRUE(op == JXSTROKE_MOVE || op == JXSTROKE_LINE) << op;
                const int x = c.pts[i + 1], y = c.pts[i + 2];
                if (op == JXSTROKE_MOVE) {
                    sx = cx = x, sy = cy = y;
                    if (first && k > 0 && r.dashed) {
                        // The arc length to here, into the pattern from its phase of 3.
                        const double along = (x - 10) * std::hypot(1.0, double(r.wave));
                        const double q = std::fmod(3 + along, 10.0), d = std::fabs(c.args[4] - q);
                        EXPECT_LE(std::min(d, 10 - d), 0.5) << "phase of stream " << k << ": " << c.args[4];
                    }
                } else {
                    ++drawn[{cx, cy, x, y}];
                    cx = x, cy = y;
                }
                first = false;
                i += 3;
            }
        }
        int twice = 0;
        for (const Seg& s : want) {
            const int n = drawn.count(s) ? drawn[s] : 0;
            EXPECT_GE(n, 1) << "segment " << s[0] << "," << s[1] << " - " << s[2] << "," << s[3] << " not drawn";
            if (n > 1) twice += n - 1;
        }
        const int seams = int(g->calls.size()) - 1;
        EXPECT_EQ(twice, r.twice < 0 ? seams + (r.closed ? 1 : 0) : r.twice);
    }
}

TEST(PainterNative, StrokeArgumentsAndArrowCaps) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    g->native = true;
    Ref<JXShapePath> p = poly({0, 0, 100, 0});
    p->setStartCap(JXCAP_ARROW);
    p->setEndCap(JXCAP_ROUND);
    p->setJoin(JXJOIN_MITER);
    P::strokePath(g, p, 4, P::rgb(10, 20, 30));
    ASSERT_EQ(g->calls.size(), 2u);
    const Call& s = g->calls[0];
    EXPECT_EQ(s.op, "strokeNativeRGBA");
    EXPECT_EQ(s.pts, (std::vector<int>{0, 0, 0, 1, 100, 0}));
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.args, (std::vector<int>{JXCAP_NONE, JXCAP_ROUND, JXJOIN_MITER, 0, 0, 10, 20, 30, 255}));
    // The start arrow is filled by the painter in the stroke colour; the round end is not.
    EXPECT_EQ(g->calls[1].op, "fillPolygonRGBA");
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{0, -4, -10, 0, 0, 4}));

    // Width 0 and -3 stroke as width 1; a pen goes to the pen form.
    for (double w : {0.0, -3.0}) {
        g->calls.clear();
        p->setStartCap(JXCAP_NONE);
        P::strokePath(g, p, w, 9);
        ASSERT_EQ(g->calls.size(), 1u);
        EXPECT_EQ(g->calls[0].op, "strokeNative");
        EXPECT_EQ(g->calls[0].width, 1.0);
        EXPECT_EQ(g->calls[0].args.back(), 9);
    }

    // Dashes go natively only when the graphics dashes too.
    const int32_t d[2] = {4, 2};
    p->setDash(d, 2, -1);
    g->calls.clear();
    g->nativeDash = true;
    P::strokePath(g, p, 2, 1);
    ASSERT_EQ(g->calls.size(), 1u);
    EXPECT_EQ(g->calls[0].dash, (std::vector<int>{4, 2}));
    EXPECT_EQ(g->calls[0].args[3], 2);
    EXPECT_EQ(g->calls[0].args[4], -1);
}

TEST(PainterNative, DashedWithoutNativeDashesIsPainterDrawnWithoutCaps) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    g->native = true;
    g->nativeDash = false;
    Ref<JXShapePath> p = poly({0, 0, 10, 0});
    p->setStartCap(JXCAP_ARROW);
    p->setEndCap(JXCAP_SQUARE);
    const int32_t d[2] = {4, 2};
    p->setDash(d, 2, 0);
    P::strokePath(g, p, 2, 1);
    // Pieces 0..4 and 6..10, no arrow, no square cap.
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{0, 1, 4, 1, 4, -1, 0, -1}));
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{6, 1, 10, 1, 10, -1, 6, -1}));
    p->clearDash();
    g->calls.clear();
    P::strokePath(g, p, 2, 1);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].op, "strokeNative");
    EXPECT_EQ(g->calls[0].args[0], JXCAP_NONE);
    EXPECT_EQ(g->calls[0].args[1], JXCAP_SQUARE);
    EXPECT_EQ(g->calls[1].op, "fillPolygon");
}

// ---- painter stroke ------------------------------------------------------------------------
TEST(PainterStroke, SegmentQuadsAndRoundJoins) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    P::strokeSegmentFx(g, 0, 0, 160, 0, 64, 1);
    P::strokeSegmentFx(g, 5, 5, 5, 5, 64, 1);
    P::strokeJoinFx(g, 0, 0, 31, 1);
    P::strokeJoinFx(g, 0, 0, 32, 1);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{0, 2, 10, 2, 10, -2, 0, -2}));
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, -1, 1, -1, 0,
                                                 -1, 0, -1, 0, -1, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, 0}));
    // Pixel forms: a 16-gon of radius 5 and a quad of half width 2.
    g->calls.clear();
    P::strokeJoin(g, 10, 10, 10, 1);
    P::strokeJoin(g, 10, 10, 1, 1);
    P::strokeSegment(g, 0, 0, 10, 0, 5, 1);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{15, 10, 15, 12, 14, 14, 12, 15, 10, 15, 8, 15, 6, 14, 5, 12,
                                                 5,  10, 5,  8,  6,  6,  8,  5,  10, 5,  12, 5, 14, 6,  15, 8}));
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{0, 2, 10, 2, 10, -2, 0, -2}));
}

TEST(PainterStroke, JoinsCapsAndClosingSegment) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    // A closed square: quads for four sides, joins at the 2nd, 3rd and 4th corners only.
    P::strokePath(g, JXShapePath::rect(0, 0, 10, 10), 2, 1);
    int quads = 0, joins = 0;
    for (const Call& c : g->calls) (c.pts.size() == 8 ? quads : joins) += 1;
    EXPECT_EQ(quads, 4);
    EXPECT_EQ(joins, 3);
    EXPECT_EQ(g->calls[1].pts[0], 11);  // first join centred on (10, 0), radius 1

    // Width 1.96 rounds below two pixels: no joins; 1.97 has them.
    for (double w : {1.96, 1.97}) {
        g->calls.clear();
        P::strokePath(g, JXShapePath::rect(0, 0, 10, 10), w, 1);
        EXPECT_EQ(g->calls.size(), w < 1.965 ? 4u : 7u) << w;
    }

    // A path that begins with a line strokes its closing segment back to its first point.
    Ref<JXShapePath> p = make<JXShapePath>();
    p->lineTo(10, 10), p->lineTo(30, 10), p->lineTo(30, 30), p->close();
    g->calls.clear();
    P::strokePath(g, p, 1, 1);
    ASSERT_EQ(g->calls.size(), 3u);
    EXPECT_EQ(g->calls[2].pts, (std::vector<int>{30, 30, 10, 10, 10, 10, 30, 30}));

    // Caps come from the cap outlines; round end of width 10 is the 16-gon.
    Ref<JXShapePath> l = poly({0, 0, 100, 0});
    l->setEndCap(JXCAP_ROUND);
    l->setStartCap(JXCAP_SQUARE);
    g->calls.clear();
    P::strokePath(g, l, 10, 1);
    ASSERT_EQ(g->calls.size(), 3u);
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{0, -5, -5, -5, -5, 5, 0, 5}));
    EXPECT_EQ(g->calls[2].pts, (std::vector<int>{100, -5, 101, -4, 103, -3, 104, -1, 105, 0, 104, 1, 103, 3, 101, 4,
                                                 100, 5,  99,  4,  97,  3,  96,  1,  95,  0, 96,  -1, 97, -3, 99, -4}));
}

// ---- painter dashes -------------------------------------------------------------------------
TEST(PainterDash, PatternPositions) {
    const int32_t pat[2] = {64, 32};
    const struct {
        int q;
        bool on;
        int toEnd;
    } cases[] = {{0, true, 64}, {63, true, 1}, {64, false, 32}, {95, false, 1}, {96, false, 0}, {100, false, -4}};
    for (const auto& c : cases) {
        int32_t t = 0;
        EXPECT_EQ(P::dashRun(c.q, pat, 2, 96, &t), c.on) << c.q;
        EXPECT_EQ(t, c.toEnd) << c.q;
    }
    EXPECT_EQ(P::segLenFx(30000, 40000), 50000);
    EXPECT_EQ(P::segLenFx(3, 4), 5);
    EXPECT_EQ(P::segLenFx(-3, 4), 5);
}

TEST(PainterDash, SegmentsCarryThePosition) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    const int32_t pat[2] = {64, 32};
    EXPECT_EQ(P::dashSegment(g, 0, 0, 160, 0, 0, pat, 2, 96, 32, 1), 64);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{0, 1, 4, 1, 4, -1, 0, -1}));
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{6, 1, 10, 1, 10, -1, 6, -1}));

    // 40000 units: two halves of 20000; the second half goes on at position
    // 20000 of the pattern, so its only dash is 32000..40000.
    g->calls.clear();
    const int32_t big[2] = {16000, 16000};
    EXPECT_EQ(P::dashSegment(g, 0, 0, 40000, 0, 0, big, 2, 32000, 32, 1), 8000);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts[0], 0);
    EXPECT_EQ(g->calls[0].pts[2], 1000);
    EXPECT_EQ(g->calls[1].pts[0], 2000);
    EXPECT_EQ(g->calls[1].pts[2], 2500);

    // A position outside the pattern is brought into range instead of looping.
    g->calls.clear();
    EXPECT_EQ(P::dashSegment(g, 0, 0, 160, 0, 96 + 96, pat, 2, 96, 32, 1), 64);
    EXPECT_EQ(g->calls.size(), 2u);
}

TEST(PainterDash, PhaseAndJoinsOnDashedRoute) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    // Phase -1 pixel with (4, 2): starts at position 80 of 96, 1 pixel into the gap.
    Ref<JXShapePath> p = poly({0, 0, 10, 0});
    const int32_t d[2] = {4, 2};
    p->setDash(d, 2, -1);
    P::strokePath(g, p, 2, 1);
    ASSERT_EQ(g->calls.size(), 2u);
    EXPECT_EQ(g->calls[0].pts, (std::vector<int>{1, 1, 5, 1, 5, -1, 1, -1}));
    EXPECT_EQ(g->calls[1].pts, (std::vector<int>{7, 1, 10, 1, 10, -1, 7, -1}));

    // A vertex inside a dash gets a join; the pattern restarts at each move.
    Ref<JXShapePath> q = poly({0, 0, 2, 0, 2, 10});
    q->moveTo(50, 50), q->lineTo(60, 50);
    q->setDash(d, 2, 0);
    g->calls.clear();
    P::strokePath(g, q, 2, 1);
    std::vector<int> sizes;
    for (const Call& c : g->calls) sizes.push_back(int(c.pts.size() / 2));
    // (0,0)-(2,0) dash, join at (2,0), (2,0)-(2,2) dash end, (2,6)-(2,10), join at (2,10)
    // since the stream goes on, then (50..54) and (56..60) of the restarted pattern.
    EXPECT_EQ(sizes, (std::vector<int>{4, 16, 4, 4, 16, 4, 4}));
    EXPECT_EQ(g->calls[5].pts[0], 50);
}

TEST(PainterStroke, OutlinedStrokesRimThenFill) {
    Ref<RecordingGraphics> g = make<RecordingGraphics>();
    g->native = true;
    Ref<JXShapePath> p = poly({0, 0, 100, 0});
    p->setEndCap(JXCAP_ARROW);
    P::strokeOutlined(g, p, 3, 1, 2, 1);
    ASSERT_EQ(g->calls.size(), 4u);
    EXPECT_EQ(g->calls[0].op, "strokeNative");
    EXPECT_EQ(g->calls[0].width, 5);
    EXPECT_EQ(g->calls[0].args.back(), 2);
    EXPECT_EQ(g->calls[1].op, "fillPolygon");  // rimmed arrow, outline colour
    EXPECT_EQ(g->calls[1].args[0], 2);
    EXPECT_EQ(g->calls[2].width, 3);
    EXPECT_EQ(g->calls[2].args.back(), 1);
    EXPECT_EQ(g->calls[3].args[0], 1);  // plain arrow, fill colour
    EXPECT_EQ(p->endCapKind(), JXCAP_ARROW);
}

}  // namespace

namespace {

// Walks a native stroke stream and answers whether it ends on an operation
// boundary.
bool wellFormedStream(const std::vector<int>& w) {
    size_t i = 0;
    while (i < w.size()) {
        const int op = w[i];
        const size_t len = op == JXSTROKE_CURVE ? 7 : op == JXSTROKE_CLOSE ? 1 : 3;
        if (op < 0 || op > 3 || i + len > w.size()) return false;
        i += len;
    }
    return true;
}

// Random paths over the whole 16-bit range, with any caps, joins, widths and
// dashes, through every route: the painter keeps its limits (3..128 points per
// polygon, 3 or more per whole outline, at most 2048 stream words on
// operation boundaries) and the sanitizers see no overflow anywhere.
// Checks every polygon and stream as it arrives instead of keeping them.
struct CheckingGraphics : RecordingGraphics {
    int bad = 0;
    long calls = 0;
    void poly(int32_t n) { ++calls, bad += n < 3 || n > 128; }
    void fillPolygon(const int16_t*, int32_t n, int32_t) override { poly(n); }
    void fillPolygonRGBA(const int16_t*, int32_t n, int32_t, int32_t, int32_t, int32_t) override { poly(n); }
    // A whole outline has no upper bound.
    void fillOutline(const int16_t*, int32_t n, int32_t) override { ++calls, bad += n < 3; }
    void fillOutlineRGBA(const int16_t*, int32_t n, int32_t, int32_t, int32_t, int32_t) override {
        ++calls, bad += n < 3;
    }
    void stream(int32_t* ops, int32_t n, int32_t nd) {
        ++calls;
        bad += n > 2048 || nd < 0 || nd > 8 || !wellFormedStream(std::vector<int>(ops, ops + n));
    }
    void strokeNative(int32_t* ops, int32_t n, double, int32_t, int32_t, int32_t, const int32_t*, int32_t nd,
                      int32_t, int32_t) override {
        stream(ops, n, nd);
    }
    void strokeNativeRGBA(int32_t* ops, int32_t n, double, int32_t, int32_t, int32_t, const int32_t*, int32_t nd,
                          int32_t, int32_t, int32_t, int32_t, int32_t) override {
        stream(ops, n, nd);
    }
};

TEST(PainterRobustness, RandomPathsKeepTheContractLimits) {
    uint32_t seed = 4242;
    auto rnd = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int((seed >> 4) % uint32_t(hi - lo + 1));
    };
    const double widths[] = {0, -1, 0.5, 1, 2.5, 7, 40, 1e6, 1e12};
    for (int round = 0; round < 200; ++round) {
        Ref<JXShapePath> p = make<JXShapePath>();
        const int span = round % 3 == 0 ? 32767 : round % 3 == 1 ? 2000 : 60;
        const int n = rnd(0, 40);
        for (int i = 0; i < n; ++i) {
            const int16_t x = int16_t(rnd(-span, span)), y = int16_t(rnd(-span, span));
            switch (rnd(0, 5)) {
                case 0: p->moveTo(x, y); break;
                case 1: p->close(); break;
                case 2: p->curveTo(int16_t(rnd(-span, span)), int16_t(rnd(-span, span)), int16_t(rnd(-span, span)),
                                   int16_t(rnd(-span, span)), x, y);
                    break;
                case 3: p->quadTo(int16_t(rnd(-span, span)), int16_t(rnd(-span, span)), x, y); break;
                default: p->lineTo(x, y); break;
            }
        }
        p->setStartCap(rnd(0, 4));
        p->setEndCap(rnd(0, 4));
        p->setJoin(rnd(0, 2));
        p->setArrowLength(int16_t(rnd(-5, 50)));
        p->setCapWidth(int16_t(rnd(-3, 30)));
        if (rnd(0, 1)) {
            // Dashes in proportion to the span, so long paths stay a few
            // thousand pieces.
            const int unit = span / 60 + 1;
            const int32_t d[3] = {rnd(-2, 20) * unit, rnd(0, 9) * unit, rnd(1, 1000000)};
            p->setDash(d, rnd(1, 3), rnd(-100000, 100000));
        }
        const double w = widths[rnd(0, 8)];
        Ref<CheckingGraphics> g = make<CheckingGraphics>();
        for (int route = 0; route < 3; ++route) {
            g->native = route > 0;
            g->nativeDash = route > 1;
            P::strokePath(g, p, w, route == 1 ? 3 : P::rgba(1, 2, 3, 4));
            P::strokeOutlined(g, p, w, 1, 2, 1.5);
        }
        P::fillShape(g, p, 7);
        Ref<JXGradient> grad = JXGradient::twoColor(JXColor::rgb(0, 0, 0), JXColor::rgb(255, 0, 0));
        // Radial fills rebuild the flattened path per band: kept to short paths.
        if (span < 100) P::fillShapeRadial(g, p, grad, rnd(0, 70));
        ASSERT_EQ(g->bad, 0) << round;
        (void)p->boundingBox();
        (void)p->containsPoint(int16_t(rnd(-span, span)), int16_t(rnd(-span, span)));
    }
}

}  // namespace
