// Animation easing and values, and the viewport's mapping, zoom and pan.
#include <gtest/gtest.h>

#include <climits>

#include "foundation/String.h"
#include "toolkit/core/JXAnimation.h"
#include "toolkit/core/JXViewport.h"
#include "support/TestText.h"

namespace {


struct EaseRow { int32_t mode, t, expected; };

TEST(Animation, EasingCurvesTable) {
    const EaseRow rows[] = {
        // every curve maps 0 to 0 and 255 to 255
        {0, 0, 0}, {0, 255, 255}, {1, 0, 0}, {1, 255, 255},
        {2, 0, 0}, {2, 255, 255}, {3, 0, 0}, {3, 255, 255},
        {0, 100, 100}, {7, 40, 40}, {-1, 40, 40},  // unknown modes are linear
        {1, 128, 64}, {1, 64, 16}, {1, 16, 1}, {1, 15, 0},
        {2, 128, 192}, {2, 64, 112}, {2, 1, 2},
        {3, 64, 32}, {3, 192, 224},
        {3, 127, 126}, {3, 128, 129},  // the in-out halves do not meet
        {1, 300, 255}, {2, -5, 0}, {3, 1000, 255}, {0, -7, 0}, {0, INT_MIN, 0}, {1, INT_MAX, 255},
    };
    for (const auto& r : rows)
        EXPECT_EQ(JXAnimation::ease(r.mode, r.t), r.expected) << "mode " << r.mode << " t " << r.t;
}

// Every curve stays in 0..255 and never runs backwards.
TEST(Animation, EasingCurvesAreMonotonic) {
    for (int32_t mode = 0; mode <= 3; ++mode) {
        int32_t prev = 0;
        for (int32_t t = -3; t <= 260; ++t) {
            const int32_t v = JXAnimation::ease(mode, t);
            ASSERT_GE(v, prev) << "mode " << mode << " t " << t;
            ASSERT_LE(v, 255);
            prev = v;
        }
    }
}

struct ValueRow { int32_t from, to, start, duration, easing, now, raw, value; bool finished; };

TEST(Animation, ValuesOverTimeTable) {
    const ValueRow rows[] = {
        {0, 100, 0, 1000, 0, -5, 0, 0, false},
        {0, 100, 0, 1000, 0, 0, 0, 0, false},
        {0, 100, 0, 1000, 0, 500, 127, 49, false},   // 100 * 127 / 255, truncated
        {0, 100, 0, 1000, 0, 999, 254, 99, false},
        {0, 100, 0, 1000, 0, 1000, 255, 100, true},
        {100, 0, 0, 1000, 0, 500, 127, 51, false},   // -12700 / 255 truncates to -49
        {0, 100, 0, 1000, 1, 500, 127, 24, false},   // ease in: 127*127/255 = 63
        {0, 100, 0, 1000, 2, 500, 127, 74, false},   // ease out: 255 - 128*128/255 = 191
        {0, 100, 1000, 0, 0, 1000, 0, 0, false},     // duration 0 is stored as 1
        {0, 100, 1000, 0, 0, 1001, 255, 100, true},
        {0, 100, 1000, -20, 0, 1001, 255, 100, true},
        // extreme spans wrap instead of overflowing
        {INT_MIN, INT_MAX, 0, 10, 0, 5, 127, INT_MIN, false},  // the span wraps to -1
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.now);
        Ref<JXAnimation> a = JXAnimation::make(r.from, r.to, r.start, r.duration, r.easing);
        EXPECT_GE(a->durationMs, 1);
        EXPECT_EQ(a->rawProgress(r.now), r.raw);
        EXPECT_EQ(a->progress(r.now), JXAnimation::ease(r.easing, r.raw));
        EXPECT_EQ(a->valueAt(r.now), r.value);
        EXPECT_EQ(a->isFinished(r.now), r.finished);
    }
}

TEST(Animation, Descriptions) {
    EXPECT_EQ(describe(make<JXAnimation>()), "<JXAnimation>(0, 0, 0, 1, 0)");
    EXPECT_EQ(describe(JXAnimation::make(-5, 70000, 10, 300, 3)), "<JXAnimation>(-5, 4464, 10, 300, 3)");
    EXPECT_EQ(describe(make<JXViewport>()), "<JXViewport>(100, 0, 0)");
}

TEST(Viewport, MapsBothWays) {
    Ref<JXViewport> v = make<JXViewport>();
    v->setZoom(200);
    v->panTo(10, 20);
    EXPECT_EQ(v->docToScreenX(5), 20);
    EXPECT_EQ(v->docToScreenY(5), 30);
    EXPECT_EQ(v->screenToDocX(20), 5);
    EXPECT_EQ(v->screenToDocY(30), 5);
    EXPECT_EQ(v->screenToDocX(11), 0);   // truncation toward zero
    EXPECT_EQ(v->screenToDocY(21), 0);
    EXPECT_EQ(v->screenToDocX(9), 0);    // -1 * 100 / 200 truncates to 0, not -1
    EXPECT_EQ(v->screenToDocX(8), -1);
    v->panBy(-10, 5);
    EXPECT_EQ(v->panX, 0);
    EXPECT_EQ(v->panY, 25);
    v->zoom = 0;                         // only a direct write can make it 0
    EXPECT_EQ(v->screenToDocX(50), 0);
    EXPECT_EQ(v->screenToDocY(50), 0);
}

struct ZoomRow { int32_t pct, stored; };

TEST(Viewport, ZoomIsAtLeastOne) {
    const ZoomRow rows[] = {{0, 1}, {-50, 1}, {1, 1}, {250, 250}, {INT_MIN, 1}};
    for (const auto& r : rows) {
        Ref<JXViewport> v = make<JXViewport>();
        v->setZoom(r.pct);
        EXPECT_EQ(v->zoom, r.stored);
    }
}

// Round trips: document points map to the screen and back exactly whenever
// the zoom divides evenly, and zooming at a point keeps that point in place.
TEST(Viewport, RoundTripsTable) {
    struct Row { int32_t zoom, panX, panY; };
    const Row rows[] = {{100, 0, 0}, {200, 10, 20}, {400, -37, 55}, {50, 3, -9}, {25, 100, 100}};
    for (const auto& r : rows) {
        Ref<JXViewport> v = make<JXViewport>();
        v->setZoom(r.zoom);
        v->panTo(r.panX, r.panY);
        for (int32_t d = -40; d <= 40; d += 4) {
            if (r.zoom < 100 && d % (100 / r.zoom) != 0) continue;
            EXPECT_EQ(v->screenToDocX(v->docToScreenX(d)), d) << r.zoom;
            EXPECT_EQ(v->screenToDocY(v->docToScreenY(d)), d) << r.zoom;
        }
    }
}

TEST(Viewport, ZoomAtPointKeepsThePointUnderTheCursor) {
    Ref<JXViewport> v = make<JXViewport>();
    v->zoomAtPoint(200, 50, 50);
    EXPECT_EQ(v->zoom, 200);
    EXPECT_EQ(v->panX, -50);
    EXPECT_EQ(v->panY, -50);
    EXPECT_EQ(v->screenToDocX(50), 50);
    EXPECT_EQ(v->screenToDocY(50), 50);
    // In again at another point, then back out to 100: the pan returns.
    v->zoomAtPoint(400, 130, 70);
    EXPECT_EQ(v->screenToDocX(130), 90);
    EXPECT_EQ(v->screenToDocY(70), 60);
    v->zoomAtPoint(100, 130, 70);
    EXPECT_EQ(v->zoom, 100);
    EXPECT_EQ(v->panX, 40);
    EXPECT_EQ(v->panY, 10);
    v->zoomAtPoint(-3, 0, 0);
    EXPECT_EQ(v->zoom, 1);
}

TEST(Viewport, VisibleDocRect) {
    Ref<JXViewport> v = make<JXViewport>();
    EXPECT_EQ(v->visibleDocRect(800, 600), (JXRect{0, 0, 800, 600}));
    v->setZoom(200);
    EXPECT_EQ(v->visibleDocRect(800, 600), (JXRect{0, 0, 400, 300}));
    v->panTo(-100, 50);
    EXPECT_EQ(v->visibleDocRect(800, 600), (JXRect{50, -25, 400, 300}));
    v->setZoom(10);
    v->panTo(0, 0);
    // 8000 x 6000 document pixels fit the 16-bit fields; 40000 wraps.
    EXPECT_EQ(v->visibleDocRect(800, 600), (JXRect{0, 0, 8000, 6000}));
    EXPECT_EQ(v->visibleDocRect(4000, 10), (JXRect{0, 0, int16_t(40000 - 65536), 100}));
}

}  // namespace
