// A program's 60 Hz timer that takes a snapshot of its window at every step,
// as a game does to compare a replay's pictures: the same program and the
// same checks on every build. A snapshot runs nothing of the program inside
// itself (no firing of the timer, no work the step posted just before it),
// returns to the step that asked, and shows that step's picture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"

namespace jxtest {

// The colour step k paints (0xRRGGBB): no two of the first 256 steps alike.
inline int32_t stepColour(int32_t k) { return (k & 255) << 16 | ((k * 97 + 40) & 255) << 8 | 0x30; }

// The whole window in the colour of the program's current step.
struct StepView : JXView {
    int32_t step = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        const int32_t c = stepColour(step);
        g->fillRectRGB(bounds(), (c >> 16) & 255, (c >> 8) & 255, c & 255);
    }
};

// The program: opens its window at start, then every 16 ms advances one
// step, posts a piece of work and takes a snapshot; after `steps` steps it
// closes the window, which ends the run. The steps come from a RunLoop
// timer, or from `arm` where a build's run turns on a clock of its own (the
// macOS model's): `arm` then has `fire` called every 1/60 s until `ended`.
struct SnapshotsFromATimer : JXApplicationDelegate {
    static constexpr int16_t kW = 160, kH = 100;
    int32_t steps = 40;
    void (*arm)(SnapshotsFromATimer*) = nullptr;
    Ref<JXWindow> window;
    Ref<StepView> view;
    Ref<Timer> timer;
    // What the steps saw.
    int32_t depth = 0, maxDepth = 0, taken = 0, nulls = 0, wrong = 0, firstWrongStep = -1;
    uint32_t firstWrongPixel = 0;
    int32_t firingsInside = 0, postedInside = 0, postedRan = 0, firingsAfterEnd = 0;
    bool ended = false, closedWhileInside = false;

    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        view = make<StepView>();
        window->open("Snapshots from a timer", JXRect{0, 0, kW, kH}, view);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        if (arm) {
            arm(this);
            return 0;
        }
        // The timer holds the program until the program cancels it.
        Ref<SnapshotsFromATimer> self(this);
        timer = RunLoop::main()->every(16, makeBlock<void()>([self] { self->fire(); }).get());
        return 0;
    }
    void stopTicks() {
        if (timer) timer->cancel();
        timer = nullptr;
    }

    void fire() {
        if (depth > 0) ++firingsInside;
        if (ended) {
            ++firingsAfterEnd;
            return;
        }
        maxDepth = std::max(maxDepth, ++depth);
        const int32_t k = ++view->step;
        view->setNeedsDisplay();
        Ref<SnapshotsFromATimer> self(this);
        RunLoop::main()->post(makeBlock<void()>([self] {
                                  ++self->postedRan;
                                  if (self->depth > 0) ++self->postedInside;
                              }).get());
        Ref<JXImage> img = window->snapshot(nullptr);
        ++taken;
        if (!window->isOpen()) closedWhileInside = true;
        if (!img) {
            ++nulls;
        } else {
            // The middle and a corner: the whole window is the step's colour.
            for (const JXPoint p : {JXPoint{kW / 2, kH / 2}, JXPoint{3, 3}, JXPoint{kW - 4, kH - 4}}) {
                const uint32_t px = img->pixelRaw(p.x, p.y) & 0xFFFFFF;
                if (px == uint32_t(stepColour(k))) continue;
                if (wrong++ == 0) {
                    firstWrongStep = k;
                    firstWrongPixel = px;
                }
            }
        }
        --depth;
        if (k >= steps && !ended) {
            ended = true;
            stopTicks();
            // After the work the step posted, as the program's next turn.
            RunLoop::main()->post(makeBlock<void()>([self] {
                                      if (gApp && self->window) gApp->closeWindow(self->window);
                                  }).get());
        }
    }

    // Every step took its own picture at once: checked after the run.
    void expectEachStepsOwnPicture() {
        stopTicks();
        EXPECT_TRUE(ended) << "the run ended before its steps were done";
        EXPECT_EQ(maxDepth, 1) << "snapshots nested inside snapshots";
        EXPECT_EQ(firingsInside, 0) << "the timer fired inside a snapshot";
        EXPECT_EQ(postedInside, 0) << "work the step posted ran inside its snapshot";
        EXPECT_EQ(postedRan, taken) << "posted work is lost";
        EXPECT_FALSE(closedWhileInside) << "the window closed while a snapshot waited";
        EXPECT_EQ(taken, steps);
        EXPECT_EQ(nulls, 0) << "snapshots without a picture";
        EXPECT_EQ(wrong, 0) << "first at step " << firstWrongStep << ": 0x" << std::hex << firstWrongPixel
                            << " where the step painted 0x" << stepColour(firstWrongStep);
    }
};

}  // namespace jxtest
