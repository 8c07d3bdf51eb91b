// The drawing conformance table against the macOS build's Cocoa graphics:
// the driver and the real bridge draw into the model of AppKit, whose bitmap
// contexts paint rectangle and path fills, read back through the window's
// snapshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drivers/appkit/JXAppKitDriver.h"
#include "support/JXDrawingConformance.h"
#include "support/appkit/model/AKModel.h"
#include "toolkit/drawing/JXPainter.h"

// The GNU Objective-C runtime keeps its class and selector tables for the
// life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libobjc.so\n";
}

namespace {

// One headless driver serves every case, with one window per surface size:
// the bridge's state is process-wide and booted once.
std::vector<uint32_t> renderCocoa(int32_t w, int32_t h, JXRect origin, void (*draw)(JXGraphics*, void*),
                                  void* arg) {
    static Ref<JXAppKitDriver> d;
    static std::map<std::pair<int32_t, int32_t>, int32_t> windows;
    if (!d) {
        d = make<JXAppKitDriver>();
        d->setHeadless(true);
        int32_t sw = 0, sh = 0;
        if (!d->boot(&sw, &sh)) return {};
    }
    int32_t& win = windows[{w, h}];
    if (win <= 0) win = d->windowCreate(0, 0, w, h);
    if (win <= 0) return {};
    Ref<JXViewDriver> saved = gDriver.get();
    gDriver = d.get();
    JXDrawingPaint paint{d.get(), origin, draw, arg};
    d->windowSetContent(win, jxDrawingContent, &paint);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    const bool ok = d->windowSnapshot(win, 0, 0, w, h, px.data()) == 1;
    d->windowSetContent(win, nullptr, nullptr);
    gDriver = saved.get();
    if (!ok) return {};
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

INSTANTIATE_TEST_SUITE_P(AppKitModel, JXDrawingConformance,
                         ::testing::Values(JXDrawingTarget{"Cocoa", &renderCocoa}), jxDrawingTargetName);
INSTANTIATE_TEST_SUITE_P(AppKitModel, JXLongFillConformance,
                         ::testing::Values(JXDrawingTarget{"Cocoa", &renderCocoa}), jxDrawingTargetName);

// The model records native strokes without drawing them: a long polyline
// reaches the Cocoa graphics as strokes that the model logs, which together
// run from its first point to its last, each meeting the one before, each
// within the stream's size, the dash pattern going on where the last stopped.
TEST(CocoaLongStroke, APolylineOfManyPointsReachesTheStrokerWhole) {
    for (int points : {700, 1000, 1500}) {
        for (bool dashed : {false, true}) {
            SCOPED_TRACE(std::to_string(points) + (dashed ? " dashed" : " solid"));
            struct Arg {
                int points;
                bool dashed;
            } arg{points, dashed};
            ak_model_log_clear();
            const std::vector<uint32_t> px = renderCocoa(
                48, 40, JXRect{0, 0, 48, 40},
                [](JXGraphics* g, void* p) {
                    const Arg& a = *static_cast<Arg*>(p);
                    Ref<JXShapePath> path = make<JXShapePath>();
                    path->moveTo(10, 20);
                    for (int i = 1; i < a.points; ++i) path->lineTo(int16_t(10 + i), 20);
                    if (a.dashed) {
                        const int32_t pat[2] = {6, 4};
                        path->setDash(pat, 2, 0);
                    }
                    JXPainter::strokePath(g, path, 4, 1);
                },
                &arg);
            ASSERT_FALSE(px.empty());
            int strokes = 0, expectX = 10, lastX = -1;
            for (int32_t i = 0; i < ak_model_log_count(); ++i) {
                const char* line = ak_model_log_line(i);
                if (std::strncmp(line, "stroke-path ", 12) != 0) continue;
                ++strokes;
                std::istringstream in(line + 12);
                std::string op;
                double x = 0, y = 0;
                int ops = 0, first = -1;
                while (in >> op && op != "|") {
                    in >> x >> y;
                    ++ops;
                    if (first < 0) first = int(x);
                    lastX = int(x);
                }
                EXPECT_EQ(first, expectX) << "stroke " << strokes << " starts where the last one ended";
                EXPECT_LE(ops * 3, JX_OPS_MAX);
                const char* d = std::strstr(line, "dash=[");
                ASSERT_TRUE(d);
                if (dashed) {
                    int on = 0, off = 0, phase = -1;
                    ASSERT_EQ(std::sscanf(d, "dash=[%d %d @%d]", &on, &off, &phase), 3) << d;
                    EXPECT_EQ(phase, (first - 10) % 10) << "stroke " << strokes;
                }
                expectX = lastX;
            }
            EXPECT_GE(strokes, 2);
            EXPECT_EQ(lastX, 10 + points - 1) << "the last stroke ends at the path's last point";
        }
    }
}

}  // namespace
