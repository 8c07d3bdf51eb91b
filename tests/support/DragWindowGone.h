// The views, cases and checks of the tests of a drag whose window the
// program closes, or whose view it removes, while the user drags in it.
// Each build's test moves its own real pointer; what the program does and
// what must hold once the user let go are the same everywhere.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXWindow.h"

namespace jxtest {

// A view that notes its drag's steps, those after its window went, and its release.
struct Abandoned : JXView {
    std::atomic<bool> pressed{false}, released{false}, windowGone{false};
    std::atomic<int> steps{0}, stepsAfterGone{0}, releases{0};
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 40, 160, 90); }
    void mouseDown(JXEvent* e) override {
        pressed = true;
        trackMouse(e);
    }
    void mouseDragged(JXEvent*) override {
        ++steps;
        if (windowGone) ++stepsAfterGone;
    }
    void mouseUp(JXEvent*) override {
        ++releases;
        released = true;
    }
};

// A view of the program's other window that notes the pointer's moves over it.
struct Watched : JXView {
    std::atomic<int> moves{0}, steps{0};
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 160, 160, 160); }
    void mouseMoved(JXEvent*) override { ++moves; }
    void mouseDragged(JXEvent*) override { ++steps; }
};

// How the program ends the drag's window mid-drag: closes it from a timer
// or from posted work, or takes the view out of it from a timer.
enum class GoneFrom { timer, postedWork, viewRemoved };

struct DragWindowGone {
    const char* what;
    GoneFrom from;
};

inline constexpr DragWindowGone kDragWindowGone[] = {{"closed from a timer", GoneFrom::timer},
                                                     {"closed from posted work", GoneFrom::postedWork},
                                                     {"the view removed from a timer", GoneFrom::viewRemoved}};

// One case: the program's side (close, made on the UI thread, then
// scheduled from the user's thread while the button is down) and what the
// user's thread saw, checked once it is done.
struct DragGone {
    const DragWindowGone& row;
    Abandoned* view;
    std::atomic<bool> closed{false};
    int stepsAtClose = -1;
    bool endedWithWindow = false, endedByItself = false, shortcutRan = false, pointerReachedOther = false;
    std::string astray;
    Ref<Block<void()>> close;

    // `window` holds the drag's window: the program closes it and lets it go
    // (the reference is cleared), or takes the view out of it.
    DragGone(const DragWindowGone& r, Abandoned* v, Ref<JXWindow>* window) : row(r), view(v) {
        close = makeBlock<void()>([this, window] {
            stepsAtClose = view->steps;
            view->windowGone = true;
            if (row.from == GoneFrom::viewRemoved) {
                view->removeFromSuperview();
            } else {
                if (Ref<JXWindow> w = *window) w->close();
                *window = nullptr;
            }
            closed = true;
        });
    }
    bool windowCloses() const { return row.from != GoneFrom::viewRemoved; }
    // From the user's thread, during the drag: the program's timer or posted work.
    void schedule() {
        if (row.from == GoneFrom::postedWork) RunLoop::main()->post(close);
        else RunLoop::main()->after(50, close);
    }
    // The drag ended with its window (or at the user's release, its view
    // removed), heard no step after, the user's Ctrl+N ran File > New once
    // (`newChosen` times), and the pointer reached the other window, whose
    // view (`otherSteps`) heard no drag step.
    void expectTheDragEnded(int newChosen, int otherSteps) const {
        if (windowCloses()) {
            EXPECT_TRUE(endedWithWindow) << "the drag went on after its window closed";
            EXPECT_EQ(view->stepsAfterGone, 0) << "steps after the window closed";
        }
        EXPECT_TRUE(endedByItself) << "the drag still went on after the user let go";
        EXPECT_GT(stepsAtClose, 0);
        EXPECT_EQ(view->releases, 1);
        EXPECT_TRUE(shortcutRan) << "Ctrl+N typed after the release did not run File > New";
        EXPECT_EQ(newChosen, 1);
        EXPECT_TRUE(pointerReachedOther) << "the other window never heard the pointer";
        EXPECT_EQ(otherSteps, 0);
    }
};

}  // namespace jxtest
