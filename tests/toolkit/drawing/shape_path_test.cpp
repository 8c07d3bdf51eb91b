/*
 * Checks how a path is built, turned from curves into lines, given cap outlines and queried for
 * its box, edges and inside points. Small helpers turn a path into plain integer vectors, so most
 * checks compare a whole result with a literal at once. Flattening is tested in whole pixels and
 * in fixed point with 16 units to the pixel. Where the code has a quicker route, the same input
 * also goes through a slower model and the two must agree exactly. Random input comes from fixed
 * seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "toolkit/drawing/JXShapePath.h"

namespace {

// Elements as flat rows {type, x, y, c1x, c1y, c2x, c2y} for whole-path checks.
std::vector<std::vector<int>> rows(JXShapePath* p) {
    // All seven fields are taken whatever the type, so a stray control value left in a move, line
    // or close shows up as well.
    std::vector<std::vector<int>> v;
    for (int i = 0; i < p->elementCount(); ++i) {
        Ref<JXPathElement> e = p->elemAt(i);
        v.push_back({e->type, e->x, e->y, e->c1x, e->c1y, e->c2x, e->c2y});
    }
    return v;
}

// Keeps end points only, so curves should be flattened first. A close becomes the single number
// 9999, since its stored (0, 0) would look like a real point.
std::vector<int> points(JXShapePath* p) {
    std::vector<int> v;
    for (int i = 0; i < p->elementCount(); ++i) {
        Ref<JXPathElement> e = p->elemAt(i);
        if (e->type == JXPE_CLOSE) {
            v.push_back(9999);
            continue;
        }
        v.push_back(e->x);
        v.push_back(e->y);
    }
    return v;
}

std::vector<int> edgeList(JXShapePath* p) {
    std::vector<int> v;
    Ref<Array> a = p->edges();
    for (uint32_t i = 0; i < a->count(); ++i) {
        // o holds the edge while e points into it; the cast relies on edges() putting nothing but
        // JXEdge objects in the array.
        Ref<Object> o = a->get(i);
        const JXEdge* e = static_cast<const JXEdge*>(o.get());
        v.insert(v.end(), {e->x0, e->y0, e->x1, e->y1});
    }
    return v;
}

// Returns what flattenFx wrote with room for cap pairs. Its result counts pairs, so 2 * n numbers
// are kept. The buffer has at least one pair even for a cap of 0 or less, and starts as 12345 so
// that a counted but unwritten slot shows.
std::vector<int> fx(JXShapePath* p, int cap) {
    std::vector<int32_t> buf(size_t(2 * (cap > 0 ? cap : 1)), 12345);
    const int n = p->flattenFx(buf.data(), cap);
    return std::vector<int>(buf.begin(), buf.begin() + 2 * n);
}

// ---- building and settings ------------------------------------------------------
TEST(ShapePathBuild, NewPathDefaultsAndDescription) {
    Ref<JXShapePath> p = make<JXShapePath>();
    EXPECT_EQ(p->elementCount(), 0);
    EXPECT_FALSE(p->hasCurves());
    EXPECT_EQ(p->joinKind(), JXJOIN_ROUND);
    EXPECT_STREQ(p->description()->cString(), "<JXShapePath>(0, 0, 0, 0, 0, 1, 0, 0, 0, 0)");
    // The negative values show how description prints: the start cap is signed and stays -3, while
    // the cap width and arrow length come out as unsigned 16-bit numbers, -1 as 65535 and -2 as
    // 65534.
    p->setCapWidth(-1);
    p->setArrowLength(-2);
    p->setStartCap(-3);
    EXPECT_STREQ(p->description()->cString(), "<JXShapePath>(0, 0, 0, -3, 0, 1, 0, 0, 65535, 65534)");
    Ref<JXPathElement> e = make<JXPathElement>();
    e->type = 3, e->x = -1, e->c2y = -7;
    EXPECT_STREQ(e->description()->cString(), "<JXPathElement>(3, -1, 0, 0, 0, 0, -7)");
    Ref<JXEdge> g = make<JXEdge>();
    g->x0 = -5, g->y1 = 9;
    EXPECT_STREQ(g->description()->cString(), "<JXEdge>(-5, 0, 0, 9)");
}

TEST(ShapePathBuild, CloseKeepsCurrentPointAndElementIsShared) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(1, 2);
    p->lineTo(10, 2);
    p->close();
    // The close is stored with zero coordinates but must not reset the current point, which the
    // next element starts from.
    EXPECT_EQ(p->lastX, 10);
    EXPECT_EQ(p->lastY, 2);
    p->lineTo(5, 5);
    // The element handed out is the stored one, not a copy.
    EXPECT_EQ(p->elemAt(1).get(), p->elemAt(1).get());
    EXPECT_EQ(rows(p), (std::vector<std::vector<int>>{
                           {0, 1, 2, 0, 0, 0, 0}, {1, 10, 2, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0}, {1, 5, 5, 0, 0, 0, 0}}));
    // The line after the close is drawn from (10, 2), the last point, in fixed point too.
    EXPECT_EQ(fx(p, 100), (std::vector<int>{JX_FX_MOVE, 0, 16, 32, 160, 32, JX_FX_CLOSE, 0, 80, 80}));
}

TEST(ShapePathBuild, QuadraticCurvesTruncateTowardZero) {
    Ref<JXShapePath> p = make<JXShapePath>();
    // Each cubic control is an end point plus two thirds of the way to the quadratic control, and
    // that offset is truncated. From 0 towards 10 it is 20 / 3 = 6; from 20 towards 10 it is -20 /
    // 3 = -6, giving 14. Truncating the finished sum would give 13 instead.
    p->quadTo(10, 0, 20, 0);
    EXPECT_TRUE(p->hasCurves());
    EXPECT_EQ(rows(p), (std::vector<std::vector<int>>{{3, 20, 0, 6, 0, 14, 0}}));
    Ref<JXShapePath> q = make<JXShapePath>();
    // Rounding down would give -7 here; truncation toward zero gives -6 for both controls.
    q->quadTo(-10, 0, 0, 0);
    EXPECT_EQ(rows(q), (std::vector<std::vector<int>>{{3, 0, 0, -6, 0, -6, 0}}));
}

TEST(ShapePathBuild, RoundRectClampsRadiusAndFallsBackToRect) {
    // The radius of 50 is cut to 20, half the shorter side, so the top edge runs from 20 to 80.
    // The ten elements are a move, four lines, four curves and a close.
    Ref<JXShapePath> p = JXShapePath::roundRect(0, 0, 100, 40, 50);
    ASSERT_EQ(p->elementCount(), 10);
    EXPECT_TRUE(p->hasCurves());
    auto r = rows(p);
    EXPECT_EQ(r[0], (std::vector<int>{0, 20, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r[1], (std::vector<int>{1, 80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r[2], (std::vector<int>{3, 100, 20, 91, 0, 100, 9}));
    EXPECT_EQ(r[9][0], JXPE_CLOSE);
    // With a width of 1 the radius is cut to 1 / 2 = 0, and a round rectangle without a radius
    // must equal the plain one, with no curves in it.
    const std::vector<std::vector<int>> plain = {
        {0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0}, {1, 1, 40, 0, 0, 0, 0}, {1, 0, 40, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0}};
    for (auto q : {JXShapePath::roundRect(0, 0, 1, 40, 5), JXShapePath::rect(0, 0, 1, 40)}) {
        EXPECT_FALSE(q->hasCurves());
        EXPECT_EQ(rows(q), plain);
    }
    Ref<JXShapePath> z = JXShapePath::roundRect(0, 0, 100, 40, 0);
    EXPECT_EQ(z->elementCount(), 5);
    EXPECT_FALSE(z->hasCurves());
}

TEST(ShapePathBuild, DashPatternRules) {
    Ref<JXShapePath> p = make<JXShapePath>();
    const int32_t a[3] = {4, 0, -3};
    // Entries below 1 are raised to 1, so 0 and -3 both read back as 1 and the pattern cannot have
    // a total length of zero.
    p->setDash(a, 3, 7);
    EXPECT_EQ(p->dashCount(), 3);
    EXPECT_EQ(p->dashPhase(), 7);
    EXPECT_EQ(p->dashAt(0), 4);
    EXPECT_EQ(p->dashAt(1), 1);
    EXPECT_EQ(p->dashAt(2), 1);
    const int32_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Eight entries are the most a path keeps; the last two of the ten are dropped.
    p->setDash(ten, 10, 0);
    EXPECT_EQ(p->dashCount(), 8);
    EXPECT_EQ(p->dashAt(7), 8);
    p->setDash(ten, 0, 5);
    EXPECT_EQ(p->dashCount(), 0);
    EXPECT_EQ(p->dashPhase(), 5);
    EXPECT_EQ(p->dashAt(0), 1);  // old entries stay
    const int32_t b[2] = {4, 2};
    p->setDash(b, 2, 3);
    // Clearing sets just the count to 0. The phase and the old entries stay, so code must go by
    // dashCount and not by dashAt to tell whether a path is dashed.
    p->clearDash();
    EXPECT_EQ(p->dashCount(), 0);
    EXPECT_EQ(p->dashPhase(), 3);
    EXPECT_EQ(p->dashAt(0), 4);
}

TEST(ShapePathBuild, ArcTables) {
    jxArcInit();
    // Cosine and sine times 256, rounded, in steps of 22.5 degrees over half a turn: at k = 1 the
    // cosine is 0.9239 * 256 = 236.5, stored as 237.
    const int c[9] = {256, 237, 181, 98, 0, -98, -181, -237, -256};
    const int s[9] = {0, 98, 181, 237, 256, 237, 181, 98, 0};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(gJXArcC[k], c[k]);
        EXPECT_EQ(gJXArcS[k], s[k]);
    }
    EXPECT_TRUE(gJXArcReady);
}

TEST(ShapePathBuild, ElementsBeyondSixteenBitIndexAreReachable) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(0, 0);
    for (int i = 1; i < 70000; ++i) p->lineTo(int16_t(i % 1000), 1);
    p->lineTo(-7, -9);
    ASSERT_EQ(p->elementCount(), 70001);
    Ref<JXPathElement> last = p->elemAt(70000);
    EXPECT_EQ(last->x, -7);
    // An index cut to 16 bits would turn 65537 into 1, whose x is 1 and not 537.
    EXPECT_EQ(p->elemAt(65537)->x, 65537 % 1000);
    // The lines run up to x = 999 and y = 1 and the last point is (-7, -9), so the box is 999 + 7
    // = 1006 wide and 1 + 9 = 10 high.
    EXPECT_EQ(p->boundingBox(), (JXRect{-7, -9, 1006, 10}));
    int32_t ox = 0, oy = 0;
    ASSERT_TRUE(p->capAnchor(false, &ox, &oy));
    EXPECT_EQ(ox, -7);
}

// ---- flattening ----------------------------------------------------------------
TEST(ShapePathFlatten, PixelCurvesAndRoundRectCorner) {
    Ref<JXShapePath> chord = make<JXShapePath>();
    // All controls lie on the chord, so one line is enough. The path has no move and starts at (0,
    // 0), and flattening does not add a move.
    chord->curveTo(10, 0, 20, 0, 30, 0);
    EXPECT_EQ(points(chord->flattened()), (std::vector<int>{30, 0}));

    Ref<JXShapePath> loop = make<JXShapePath>();
    // Start and end coincide. A chord shorter than 2 pixels counts as flat whatever its controls,
    // so the whole loop shrinks to one line of no length.
    loop->curveTo(100, 0, 100, 100, 0, 0);
    Ref<JXShapePath> f = loop->flattened();
    EXPECT_EQ(rows(f), (std::vector<std::vector<int>>{{1, 0, 0, 0, 0, 0, 0}}));

    Ref<JXShapePath> corner = make<JXShapePath>();
    corner->moveTo(80, 0);
    corner->curveTo(91, 0, 100, 9, 100, 20);
    Ref<JXShapePath> c = corner->flattened();
    ASSERT_EQ(c->elementCount(), 40);  // the move and 39 lines
    // Splitting in whole pixels can land on the same pixel again and again. Such repeats are kept:
    // the first seven lines all end at (83, 0), so users of a flattened path must cope with lines
    // of no length.
    int runAt83 = 0;
    for (int i = 1; i <= 7; ++i) {
        Ref<JXPathElement> e = c->elemAt(i);
        EXPECT_EQ(e->type, JXPE_LINE);
        runAt83 += e->x == 83 && e->y == 0;
    }
    EXPECT_EQ(runAt83, 7);
    EXPECT_EQ(c->elemAt(8)->x, 86);
    EXPECT_EQ(c->elemAt(39)->x, 100);
    EXPECT_EQ(c->elemAt(39)->y, 20);
}

TEST(ShapePathFlatten, FixedPointCornerGivesEightPoints) {
    Ref<JXShapePath> p = make<JXShapePath>();
    int32_t out[32];
    // The same corner as in the test above, times 16: 80 becomes 1280 and 9 becomes 144. The finer
    // units need 8 points where whole pixels took 39 lines. The start point is not written; the
    // last pair is the curve's end.
    const int n = p->flattenCurveFx(out, 0, 16, 1280, 0, 1456, 0, 1600, 144, 1600, 320, 0);
    ASSERT_EQ(n, 8);
    const int want[16] = {1344, 6, 1404, 25, 1458, 54, 1506, 94, 1544, 141, 1574, 195, 1592, 255, 1600, 320};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], want[i]) << i;
    // A chord shorter than 12 units (3 quarter pixels) is flat whatever the controls.
    EXPECT_TRUE(p->curveIsFlatFx(0, 0, 500, 500, -500, 900, 11, 0));
    // Lengths are taken in quarter pixels: 11 / 4 is 2, below the limit of 3, while 12 / 4 is 3,
    // and then the distant controls decide.
    EXPECT_FALSE(p->curveIsFlatFx(0, 0, 500, 500, -500, 900, 12, 0));
}

TEST(ShapePathFlatten, FlattenedCopiesSettingsAndSharesUncurved) {
    Ref<JXShapePath> plain = JXShapePath::rect(0, 0, 5, 5);
    // Without curves the path itself comes back and not a copy, so changing the result changes the
    // original.
    EXPECT_EQ(plain->flattened().get(), plain.get());
    Ref<JXShapePath> p = JXShapePath::roundRect(0, 0, 50, 50, 10);
    // The settings below differ from a new path's defaults, so one that flattened failed to copy
    // would be noticed.
    const int32_t d[3] = {5, 2, 9};
    p->setDash(d, 3, -4);
    p->setStartCap(JXCAP_ARROW);
    p->setEndCap(JXCAP_SQUARE);
    p->setJoin(JXJOIN_BEVEL);
    p->setCapWidth(6);
    p->setArrowLength(11);
    Ref<JXShapePath> f = p->flattened();
    EXPECT_NE(f.get(), p.get());
    EXPECT_FALSE(f->hasCurves());
    EXPECT_EQ(f->startCapKind(), JXCAP_ARROW);
    EXPECT_EQ(f->endCapKind(), JXCAP_SQUARE);
    EXPECT_EQ(f->joinKind(), JXJOIN_BEVEL);
    EXPECT_EQ(f->dashCount(), 3);
    EXPECT_EQ(f->dashPhase(), -4);
    EXPECT_EQ(f->dashAt(2), 9);
    EXPECT_EQ(f->capWidth, 6);
    EXPECT_EQ(f->arrowLength(), 11);
}

TEST(ShapePathFlatten, FixedPointStreamAndCapacityCuts) {
    Ref<JXShapePath> p = make<JXShapePath>();
    EXPECT_EQ(fx(p, 10).size(), 0u);
    p->moveTo(1, 2);
    p->lineTo(3, 4);
    p->close();
    // cap counts pairs, and a move takes two of them, its marker and its point. The full path
    // needs four: marker, (16, 32), (48, 64) and the close. With 3 the close is cut off.
    const struct {
        int cap;
        std::vector<int> want;
    } cases[] = {
        {10, {JX_FX_MOVE, 0, 16, 32, 48, 64, JX_FX_CLOSE, 0}},
        {3, {JX_FX_MOVE, 0, 16, 32, 48, 64}},
        {1, {}},  // a move never goes without its point
        {0, {}},
        {-4, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fx(p, c.cap), c.want) << "cap " << c.cap;

    // A line without a move before it gets no marker either, just its point, 5 * 16 = 80.
    Ref<JXShapePath> noMove = make<JXShapePath>();
    noMove->lineTo(5, 5);
    EXPECT_EQ(fx(noMove, 4), (std::vector<int>{80, 80}));
}

TEST(ShapePathFlatten, CurveAfterCloseStartsAtLastPoint) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(0, 0);
    p->lineTo(30, 0);
    p->close();
    // Started from the subpath's start (0, 0), this curve would bend and give several points. One
    // point proves that it starts at (30, 0). The edge walk differs: there, a line after a close
    // starts at the subpath's start.
    p->curveTo(30, 10, 30, 20, 30, 30);  // straight down from (30, 0)
    EXPECT_EQ(points(p->flattened()), (std::vector<int>{0, 0, 30, 0, 9999, 30, 30}));
    EXPECT_EQ(fx(p, 20), (std::vector<int>{JX_FX_MOVE, 0, 0, 0, 480, 0, JX_FX_CLOSE, 0, 480, 480}));
}

// A path of another class: flattened takes the route through the overridable
// operations, the model the plain path's own route must match.
class SubclassedPath : public JXShapePath {};

// Builds the same path for the same seed whichever class P is, so a plain path and its model can
// be compared element by element.
template <class P>
Ref<JXShapePath> randomPath(uint32_t seed) {
    Ref<JXShapePath> p = make<P>();
    if (seed == 0) {
        // A chord of 2^15 with a control 2^15 off it: four times the cross
        // product is exactly 2^32, whose square leaves 64 bits.
        p->moveTo(-16384, -16384);
        p->curveTo(0, 16384, 0, 16384, 16384, -16384);
        p->curveTo(-32768, 32767, 32767, -32768, -32768, -32768);
        return p;
    }
    // Gives a number from lo to hi, both included. The seed wraps as an unsigned number, and its
    // low four bits, the least random ones in this kind of generator, are dropped.
    auto rnd = [&seed](int32_t lo, int32_t hi) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t(lo + int64_t(seed >> 4) % (int64_t(hi) - lo + 1));
    };
    // Spans from a few pixels to the whole 16-bit range, where midpoints and
    // squares are largest.
    const int32_t span = rnd(0, 7) == 0 ? 32767 : rnd(2, 150);
    // For the full span the lower bound becomes -32768, so the whole 16-bit range can come up;
    // smaller spans stay symmetric.
    auto c = [&] { return int16_t(rnd(-span - (span == 32767), span)); };
    const int n = rnd(1, 8);
    for (int i = 0; i < n; ++i) {
        // Values 4 to 9 fall to the default, so about six elements in ten are cubic curves.
        switch (rnd(0, 9)) {
            case 0: p->moveTo(c(), c()); break;
            case 1: p->close(); break;
            case 2: p->lineTo(c(), c()); break;
            case 3: p->quadTo(c(), c(), c(), c()); break;
            default: p->curveTo(c(), c(), c(), c(), c(), c()); break;
        }
    }
    // At least one curve is needed, as flattened returns a path without curves unchanged and there
    // would be nothing to compare.
    p->curveTo(c(), c(), c(), c(), c(), c());
    // A stored type outside the four is copied like a line.
    Ref<JXPathElement> odd = make<JXPathElement>();
    odd->type = 7, odd->x = c(), odd->y = c(), odd->c1x = 5;
    // Added straight to the array, past the path's own methods, so the current point is not moved
    // by it.
    p->elements->add(odd);
    return p;
}

TEST(ShapePathFlatten, PlainPathMatchesTheOverridableRoute) {
    for (uint32_t seed = 0; seed <= 30; ++seed) {
        Ref<JXShapePath> plain = randomPath<JXShapePath>(seed)->flattened();
        // The model is built anew from the same seed; the subclass changes nothing but the route
        // that flattened takes.
        Ref<JXShapePath> model = randomPath<SubclassedPath>(seed)->flattened();
        ASSERT_EQ(rows(plain), rows(model)) << "seed " << seed;
        EXPECT_EQ(plain->lastX, model->lastX) << seed;
        EXPECT_EQ(plain->lastY, model->lastY) << seed;
        EXPECT_FALSE(plain->hasCurves());
        EXPECT_EQ(plain->elements->capacity(), model->elements->capacity()) << seed;
        for (int i = 0; i < plain->elementCount(); ++i) {
            // The array's reference is the only one; elemAt adds the caller's.
            ASSERT_EQ(plain->elemAt(i)->retainCount(), 2) << seed << " " << i;
        }
    }
}

TEST(ShapePathFlatten, FlattenedElementsOutliveTheirPath) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(0, 0);
    // Controls at 80 and -80 make each curve bend enough to split into several lines. The last one
    // ends at 19 * 10 + 30 = 220, which is checked on the last element below.
    for (int i = 0; i < 20; ++i) p->curveTo(int16_t(i * 10), 80, int16_t(i * 10 + 20), -80, int16_t(i * 10 + 30), 0);
    Ref<JXShapePath> f = p->flattened();
    const int n = f->elementCount();
    ASSERT_GT(n, 100);
    Ref<JXPathElement> first = f->elemAt(0);
    Ref<JXPathElement> middle = f->elemAt(n / 2);
    Ref<JXPathElement> last = f->elemAt(n - 1);
    const int16_t middleX = middle->x;
    // The reference returned by elemAt goes at the end of this statement, so the path alone keeps
    // this element alive. With n above 100, n / 3 is none of the three elements held.
    Weak<JXPathElement> watched = f->elemAt(n / 3).get();
    Weak<JXPathElement> kept = middle.get();
    f = nullptr;  // the path and every element nobody else holds go
    EXPECT_EQ(watched.get(), nullptr);
    ASSERT_EQ(kept.get(), middle.get());
    EXPECT_EQ(first->type, JXPE_MOVE);
    EXPECT_EQ(middle->x, middleX);
    EXPECT_EQ(last->x, 220);
    EXPECT_EQ(last->y, 0);
    EXPECT_EQ(middle->retainCount(), 1);
    // Freed in another order than made, each once (the sanitizers check); a
    // weakly watched element goes last and its weak slot clears.
    first = nullptr;
    last = nullptr;
    middle = nullptr;
    EXPECT_EQ(kept.get(), nullptr);
}

TEST(ShapePathFlatten, ElementsFreedOnAnotherThreadWhileThePathGoes) {
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(0, 0);
    for (int i = 0; i < 8; ++i) p->curveTo(int16_t(i * 40), 90, int16_t(i * 40 + 30), -90, int16_t(i * 40 + 40), 0);
    for (int round = 0; round < 8; ++round) {
        Ref<JXShapePath> f = p->flattened();
        std::vector<Ref<JXPathElement>> held;
        // Every third element is held, starting one further along from round to round, so the
        // split between the two threads changes.
        for (int i = round % 3; i < f->elementCount(); i += 3) held.push_back(f->elemAt(i));
        Ref<JXPathElement> kept = f->elemAt(f->elementCount() - 1);
        // Both threads free elements of the same block at once; each element
        // goes once and the block with the last of them.
        std::thread other([&held] { held.clear(); });
        f = nullptr;
        // Joined before held leaves scope, since the thread works on it by reference. The kept
        // element is read after both threads are done, when the path and the other elements are
        // gone.
        other.join();
        EXPECT_EQ(kept->x, 320);
    }
}

// ---- cap outlines ----------------------------------------------------------------
Ref<JXShapePath> line100(int endCap) {
    // Lies on the x axis with its end at (100, 0), so in the outlines below x - 100 is the
    // distance past the end and y the distance to the side.
    Ref<JXShapePath> p = make<JXShapePath>();
    p->moveTo(0, 0);
    p->lineTo(100, 0);
    p->setEndCap(endCap);
    return p;
}

TEST(ShapePathCaps, DirectionAndAnchor) {
    Ref<JXShapePath> p = line100(JXCAP_NONE);
    int32_t dx = 0, dy = 0, ox = 0, oy = 0;
    // The first argument picks the end: false the last point, true the first. The direction points
    // out of the path and keeps the segment's length, so the start of this line gives (-100, 0).
    ASSERT_TRUE(p->capDirection(false, &dx, &dy));
    EXPECT_EQ(dx, 100); EXPECT_EQ(dy, 0);
    ASSERT_TRUE(p->capAnchor(false, &ox, &oy));
    EXPECT_EQ(ox, 100); EXPECT_EQ(oy, 0);
    ASSERT_TRUE(p->capDirection(true, &dx, &dy));
    EXPECT_EQ(dx, -100); EXPECT_EQ(dy, 0);

    Ref<JXShapePath> c = make<JXShapePath>();
    c->moveTo(0, 0);
    // The first control equals the start and gives no direction, so the next control is used: from
    // (50, 50) out through (0, 0) is (-50, -50).
    c->curveTo(0, 0, 50, 50, 100, 0);
    ASSERT_TRUE(c->capDirection(true, &dx, &dy));
    EXPECT_EQ(dx, -50); EXPECT_EQ(dy, -50);

    // With two subpaths the start cap belongs to the first and the end cap to the last.
    Ref<JXShapePath> two = make<JXShapePath>();
    two->moveTo(0, 0), two->lineTo(10, 0), two->moveTo(50, 50), two->lineTo(50, 80);
    ASSERT_TRUE(two->capDirection(false, &dx, &dy));
    EXPECT_EQ(dx, 0); EXPECT_EQ(dy, 30);
    ASSERT_TRUE(two->capAnchor(false, &ox, &oy));
    EXPECT_EQ(ox, 50); EXPECT_EQ(oy, 80);
    ASSERT_TRUE(two->capDirection(true, &dx, &dy));
    EXPECT_EQ(dx, -10); EXPECT_EQ(dy, 0);

    Ref<JXShapePath> dot = make<JXShapePath>();
    dot->moveTo(5, 5);
    dot->setStartCap(JXCAP_ROUND), dot->setEndCap(JXCAP_ROUND);
    // A lone point has a place but no direction. On failure the outputs must stay as they were,
    // which the 77 shows.
    dx = 77;
    EXPECT_FALSE(dot->capDirection(true, &dx, &dy));
    EXPECT_EQ(dx, 77);
    ASSERT_TRUE(dot->capAnchor(true, &ox, &oy));
    EXPECT_EQ(ox, 5); EXPECT_EQ(oy, 5);
    EXPECT_EQ(dot->capOutline(true, 4)->elementCount(), 0);
    EXPECT_EQ(dot->capOutline(false, 4)->elementCount(), 0);

    // A zero-length last segment gives no end cap even after real segments.
    Ref<JXShapePath> stub = line100(JXCAP_SQUARE);
    stub->lineTo(100, 0);
    EXPECT_EQ(stub->capOutline(false, 4)->elementCount(), 0);
    // Likewise a zero-length first segment gives no start cap.
    Ref<JXShapePath> lead = make<JXShapePath>();
    lead->moveTo(0, 0), lead->lineTo(0, 0), lead->lineTo(50, 0);
    lead->setStartCap(JXCAP_SQUARE);
    EXPECT_EQ(lead->capOutline(true, 4)->elementCount(), 0);
}

TEST(ShapePathCaps, OutlinesOfEachKind) {
    // Round gives 16 points on a circle of half the width, offsets truncated: 5 * 98 / 256 = 1 and
    // 5 * 237 / 256 = 4 give (101, -4). At width 1 all offsets truncate to 0. An unknown kind such
    // as 7 is drawn round. Square reaches half the width past the end. None, or a width as small
    // as 0.4, gives an empty path.
    const struct {
        int cap;
        double width;
        std::vector<int> want;
    } cases[] = {
        {JXCAP_ROUND, 10, {100, -5, 101, -4, 103, -3, 104, -1, 105, 0, 104, 1, 103, 3, 101, 4,
                           100, 5,  99,  4,  97,  3,  96,  1,  95,  0, 96,  -1, 97, -3, 99, -4, 9999}},
        {7, 10, {100, -5, 101, -4, 103, -3, 104, -1, 105, 0, 104, 1, 103, 3, 101, 4,
                 100, 5,  99,  4,  97,  3,  96,  1,  95,  0, 96,  -1, 97, -3, 99, -4, 9999}},
        {JXCAP_SQUARE, 10, {100, 5, 105, 5, 105, -5, 100, -5, 9999}},
        {JXCAP_ARROW, 4, {100, 4, 110, 0, 100, -4, 9999}},
        {JXCAP_ROUND, 1, {100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0,
                          100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 9999}},
        {JXCAP_NONE, 10, {}},
        {JXCAP_SQUARE, 0.4, {}},
    };
    for (const auto& c : cases) {
        Ref<JXShapePath> p = line100(c.cap);
        EXPECT_EQ(points(p->capOutline(false, c.width)), c.want) << "cap " << c.cap << " width " << c.width;
    }
}

TEST(ShapePathCaps, WidthFallsBackToCapWidth) {
    Ref<JXShapePath> p = line100(JXCAP_SQUARE);
    // A width of 0 or less means the path's own cap width, which is still 0 here and so gives no
    // outline.
    EXPECT_EQ(p->capOutline(false, 0)->elementCount(), 0);
    p->setCapWidth(10);
    EXPECT_EQ(points(p->capOutline(false, 0)), (std::vector<int>{100, 5, 105, 5, 105, -5, 100, -5, 9999}));
    EXPECT_EQ(points(p->capOutline(false, -2)), points(p->capOutline(false, 10)));
}

TEST(ShapePathCaps, RimOutlines) {
    Ref<JXShapePath> a = line100(JXCAP_ARROW);
    // A rim of 1 moves the arrow's base back from 100 to 99; 2.7 is truncated to 2 for this and
    // gives 98.
    EXPECT_EQ(points(a->capOutlineRim(false, 4, 1)), (std::vector<int>{99, 6, 113, 0, 99, -6, 9999}));
    EXPECT_EQ(points(a->capOutlineRim(false, 4, 2.7)), (std::vector<int>{98, 7, 115, 0, 98, -7, 9999}));
    Ref<JXShapePath> r = line100(JXCAP_ROUND);
    // For a round cap the rim is added on both sides, so 10 with a rim of 1 equals a plain cap of
    // width 12.
    EXPECT_EQ(points(r->capOutlineRim(false, 10, 1)), points(r->capOutline(false, 12)));
}

// ---- queries ----------------------------------------------------------------------
TEST(ShapePathQuery, SquareBoxEdgesAndHalfOpenPointTest) {
    Ref<JXShapePath> sq = JXShapePath::rect(0, 0, 10, 10);
    EXPECT_EQ(sq->boundingBox(), (JXRect{0, 0, 10, 10}));
    EXPECT_EQ(edgeList(sq), (std::vector<int>{0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 10, 0, 10, 0, 0}));
    // The left and top sides count as inside, the right and bottom sides do not, so a point on a
    // side shared by two adjoining rectangles belongs to just one of them.
    const struct {
        int x, y;
        bool in;
    } pts[] = {{0, 5, true}, {5, 0, true}, {5, 5, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}};
    for (const auto& t : pts) EXPECT_EQ(sq->containsPoint(t.x, t.y), t.in) << t.x << "," << t.y;
}

TEST(ShapePathQuery, EdgeWalkRules) {
    // A closing edge needs a subpath opened by a move. Without one, none is added, and the line
    // after a close gets none either, although it starts again at (0, 0).
    const struct {
        const char* name;
        std::vector<std::vector<int>> build;  // {type, x, y}
        std::vector<int> edges;
    } cases[] = {
        {"open path closes implicitly", {{0, 0, 0}, {1, 10, 0}, {1, 10, 10}}, {0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 0}},
        {"zero-length line dropped", {{0, 0, 0}, {1, 0, 0}, {1, 5, 5}}, {0, 0, 5, 5, 5, 5, 0, 0}},
        {"line after close starts at subpath start",
         {{0, 0, 0}, {1, 10, 0}, {1, 10, 10}, {2, 0, 0}, {1, 20, 20}},
         {0, 0, 10, 0, 10, 0, 10, 10, 10, 10, 0, 0, 0, 0, 20, 20}},
        {"no move, no closing edge", {{1, 10, 0}, {1, 10, 10}}, {0, 0, 10, 0, 10, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        Ref<JXShapePath> p = make<JXShapePath>();
        for (const auto& e : c.build) p->add(e[0], int16_t(e[1]), int16_t(e[2]));
        EXPECT_EQ(edgeList(p), c.edges) << c.name;
    }
    Ref<JXShapePath> open = make<JXShapePath>();
    open->moveTo(0, 0), open->lineTo(10, 0), open->lineTo(10, 10);
    // (8, 5) is inside only because of the implied edge from (10, 10) back to (0, 0).
    EXPECT_TRUE(open->containsPoint(8, 5));
    Ref<JXShapePath> empty = make<JXShapePath>();
    EXPECT_EQ(empty->boundingBox(), (JXRect{0, 0, 0, 0}));
    EXPECT_FALSE(empty->containsPoint(0, 0));
    // The box of a single point has no size but keeps the position, unlike the all-zero box of an
    // empty path.
    Ref<JXShapePath> dot = make<JXShapePath>();
    dot->moveTo(7, -3);
    EXPECT_EQ(dot->boundingBox(), (JXRect{7, -3, 0, 0}));
    EXPECT_TRUE(edgeList(dot).empty());
}

TEST(ShapePathQuery, EvenOddOnSelfIntersectingAndNestedPaths) {
    // Five-pointed star drawn as one self-intersecting pentagram: the centre
    // pentagon is crossed twice and so lies outside by the even-odd rule.
    Ref<JXShapePath> star = make<JXShapePath>();
    star->moveTo(50, 0), star->lineTo(79, 90), star->lineTo(2, 35), star->lineTo(98, 35), star->lineTo(21, 90);
    star->close();
    // Bow tie: two triangles meeting at (50, 50).
    Ref<JXShapePath> bow = make<JXShapePath>();
    bow->moveTo(0, 0), bow->lineTo(100, 100), bow->lineTo(100, 0), bow->lineTo(0, 100), bow->close();
    // Frame: two nested squares in one path.
    Ref<JXShapePath> frame = JXShapePath::rect(0, 0, 100, 100);
    // Going right from (50, 50) crosses the inner side and the outer side, an even count, so the
    // point is outside. From (10, 10) just the outer side is crossed, so it is inside.
    frame->moveTo(25, 25), frame->lineTo(75, 25), frame->lineTo(75, 75), frame->lineTo(25, 75), frame->close();
    Ref<JXShapePath> rr = JXShapePath::roundRect(0, 0, 100, 40, 10);
    EXPECT_EQ(rr->boundingBox(), (JXRect{0, 0, 100, 40}));
    // The table holds plain pointers; the references above own the paths and live until the test
    // ends.
    const struct {
        JXShapePath* path;
        int x, y;
        bool in;
    } cases[] = {
        {star, 50, 50, false}, {star, 50, 10, true},  {star, 10, 37, true},  {star, 50, 95, false},
        {star, 76, 85, true},  {bow, 50, 20, false},  {bow, 80, 50, true},   {bow, 20, 50, true},
        {bow, 50, 80, false},  {frame, 50, 50, false}, {frame, 10, 10, true}, {frame, 90, 50, true},
        {frame, 101, 50, false}, {rr, 0, 0, false},   {rr, 50, 20, true},    {rr, 99, 39, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.path->containsPoint(c.x, c.y), c.in) << c.x << "," << c.y;
}

}  // namespace

namespace {

// The flatness tests as written with the integer square root, the model the
// root-free comparison must match exactly.
bool modelFlat(int64_t dx, int64_t dy, int64_t c1, int64_t c2, int64_t minL, int64_t k) {
    // c1 and c2 are cross products, the chord's length times a control's distance from it, so k *
    // |c| <= L means a distance of at most 1 / k. With L = 10, k = 4 and a control 1 away, 40 > 10
    // and the curve is not flat. The sum of squares must fit 32 bits.
    const int64_t L = JXGeom::isqrt(int32_t(dx * dx + dy * dy));
    if (L < minL) return true;
    return k * (c1 < 0 ? -c1 : c1) <= L && k * (c2 < 0 ? -c2 : c2) <= L;
}

TEST(ShapePathFlatten, FlatnessTestsMatchTheSquareRootForm) {
    Ref<JXShapePath> p = make<JXShapePath>();
    uint32_t seed = 99;
    // Gives a number from -span to span, both included.
    auto rnd = [&seed](int span) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % uint32_t(2 * span + 1)) - span;
    };
    for (int i = 0; i < 200000; ++i) {
        // Spans from a pixel to a few hundred, where the tolerance decides.
        const int span = 1 << (i % 9);
        const int32_t a[8] = {rnd(span), rnd(span), rnd(span), rnd(span), rnd(span), rnd(span), rnd(span), rnd(span)};
        // The chord runs from the first point to the last. Limits of 2 pixels and k = 4 mean a
        // tolerance of a quarter pixel.
        const int64_t dx = a[6] - a[0], dy = a[7] - a[1];
        const bool px = modelFlat(dx, dy, dx * (a[3] - a[1]) - dy * (a[2] - a[0]), dx * (a[5] - a[1]) - dy * (a[4] - a[0]),
                                  2, 4);
        ASSERT_EQ(p->curveIsFlat(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]), px) << i;
        // The same curve in sixteenths, with up to half a pixel added to the ends so that the
        // divisions by 4 below have remainders to truncate.
        const int32_t f[8] = {a[0] * 16 + rnd(8), a[1] * 16 + rnd(8), a[2] * 16, a[3] * 16,
                              a[4] * 16,          a[5] * 16,          a[6] * 16 + rnd(8), a[7] * 16};
        // Differences are divided after subtracting, which gives quarter pixels. In these units k
        // = 1 is the same quarter-pixel tolerance as above.
        const int64_t ax = (f[6] - f[0]) / 4, ay = (f[7] - f[1]) / 4;
        const bool fx = modelFlat(ax, ay, ax * ((f[3] - f[1]) / 4) - ay * ((f[2] - f[0]) / 4),
                                  ax * ((f[5] - f[1]) / 4) - ay * ((f[4] - f[0]) / 4), 3, 1);
        ASSERT_EQ(p->curveIsFlatFx(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]), fx) << i;
    }
    // Far outside the 16-bit range the tests still answer without overflow.
    EXPECT_FALSE(p->curveIsFlat(INT32_MIN, 0, 0, INT32_MAX, 0, INT32_MIN, INT32_MAX, 0));
    EXPECT_FALSE(p->curveIsFlatFx(INT32_MIN, 0, 0, INT32_MAX, 0, INT32_MIN, INT32_MAX, 0));
}

}  // namespace
