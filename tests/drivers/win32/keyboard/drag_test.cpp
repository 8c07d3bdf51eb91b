// A real drag (SendInput) in a running application on the Windows driver
// under Wine: while the button is down, held still and then moving, work
// posted from another thread and the run loop's timers run; the run's
// deadline ends a drag whose button is still held, and the run with it.
// Real input goes to the shared display, so the suite runs alone (see
// tests/CMakeLists.txt).
//
// Sections: fixture · posted work and timers · the deadline.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "drivers/win32/JXWin32Driver.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
// A view that tracks its presses, noting what ran before each release.
class Dragged : public JXView {
public:
    std::atomic<bool> tracking{false}, released{false}, letGo{false};
    std::atomic<int> steps{0};
    std::atomic<int>* ran = nullptr;  // posted blocks run so far
    int ranAtRelease = -1, leftAtPress = -1, leftAtRelease = -1;
    bool timerAtRelease = false, letGoAtRelease = true;
    std::atomic<bool>* timerFired = nullptr;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 40, 90, 200); }
    void mouseDown(JXEvent* e) override {
        leftAtPress = gApp ? gApp->deadlineLeftMs() : -1;
        tracking = true;
        trackMouse(e);
    }
    void mouseDragged(JXEvent*) override { ++steps; }
    void mouseUp(JXEvent*) override {
        ranAtRelease = ran ? ran->load() : -1;
        timerAtRelease = timerFired && timerFired->load();
        letGoAtRelease = letGo;
        leftAtRelease = gApp ? gApp->deadlineLeftMs() : -1;
        tracking = false;
        released = true;
    }
};

class DragWindow : public JXApplicationDelegate {
public:
    Ref<JXWindow> window;
    Ref<Dragged> view = make<Dragged>();
    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        view->attachTo(tree, JXRect{0, 0, 240, 160});
        window = make<JXWindow>();
        window->openWithTree("Drag", JXRect{40, 40, 240, 160}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        return 0;
    }
};

// The left button pressed (or released) at a screen point, the pointer moved
// there with it.
void mouseAt(POINT p, DWORD button) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = LONG(p.x * 65535 / (w - 1));
    in.mi.dy = LONG(p.y * 65535 / (h - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
    SendInput(1, &in, sizeof in);
}

// From the helper: the drag window shown and in front; its content's point
// (x, y) on the screen.
bool dragWindowAt(DWORD ui, int32_t x, int32_t y, POINT* at) {
    HWND w = nullptr;
    if (!w32WaitUntil([&] { return (w = w32ShownWindowTitled(ui, L"Drag")) != nullptr; })) return false;
    SetForegroundWindow(w);
    if (!w32WaitUntil([&] { return GetForegroundWindow() == w; })) return false;
    *at = POINT{x, y};
    ClientToScreen(w, at);
    return true;
}

// ---- posted work and timers ---------------------------------------------------------------------
// Ten blocks posted from another thread while the button is down, five with
// the pointer held still and five while it moves, all run before the
// release; so does a run-loop timer due 0.3 s into the drag. The helper
// releases the button once they ran, or after 10 s, so a fault fails
// instead of hanging.
TEST(W32Drag, PostedWorkAndTimersRunDuringADrag) {
    auto app = make<JXApplication>();
    auto delegate = make<DragWindow>();
    app->setDelegate(delegate);
    std::atomic<int> ran{0};
    std::atomic<bool> timerFired{false};
    delegate->view->ran = &ran;
    delegate->view->timerFired = &timerFired;
    bool stillDuringHold = false, allRanHeld = false, timerRanHeld = false;
    const DWORD ui = GetCurrentThreadId();
    std::thread user([&] {
        POINT at{};
        if (!dragWindowAt(ui, 60, 60, &at)) {
            w32CloseShown(ui, L"Drag");
            return;
        }
        mouseAt(at, MOUSEEVENTF_LEFTDOWN);
        w32WaitUntil([&] { return delegate->view->tracking.load(); });
        Ref<Timer> timer = RunLoop::main()->after(300, makeBlock<void()>([&] { timerFired = true; }));
        auto post = [&] { RunLoop::main()->post(makeBlock<void()>([&] { ++ran; })); };
        for (int k = 0; k < 5; ++k) post();
        stillDuringHold = w32WaitUntil([&] { return ran == 5; }, 5000) && delegate->view->tracking;
        // Nothing runs during the drag: the release ends it at once.
        for (int k = 1; k <= 5 && stillDuringHold; ++k) {
            mouseAt(POINT{at.x + 8 * k, at.y + 4 * k}, 0);
            post();
            w32WaitUntil([&] { return ran == 5 + k; }, 1000);
        }
        allRanHeld = stillDuringHold && w32WaitUntil([&] { return ran == 10; }, 5000) && delegate->view->tracking;
        timerRanHeld = stillDuringHold && w32WaitUntil([&] { return timerFired.load(); }, 5000) &&
                       delegate->view->tracking;
        delegate->view->letGo = true;
        mouseAt(POINT{at.x + 40, at.y + 20}, MOUSEEVENTF_LEFTUP);
        w32WaitUntil([&] { return delegate->view->released.load(); });
        PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    W32Watchdog dog(30000, [ui] {
        mouseAt(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
        w32CloseShown(ui, L"Drag");
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    user.join();
    EXPECT_FALSE(dog.fired());
    EXPECT_TRUE(stillDuringHold) << "blocks posted with the pointer held still did not run during the drag";
    EXPECT_TRUE(allRanHeld) << "blocks posted while the pointer moved did not run during the drag";
    EXPECT_TRUE(timerRanHeld) << "the run loop's timer did not fire during the drag";
    EXPECT_EQ(delegate->view->ranAtRelease, 10);
    EXPECT_TRUE(delegate->view->timerAtRelease);
    EXPECT_GT(delegate->view->steps, 0) << "the drag saw the pointer move";
    if (delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

// ---- the deadline ---------------------------------------------------------------------------------
// A drag begun before the run's deadline (JX_AUTOQUIT) whose button is
// still held when the deadline passes ends there, as a release ends it, and
// run returns; the user lets go only after that (or 10 s on, so a fault
// fails instead of hanging).
TEST(W32Drag, TheDeadlineEndsADragWhoseButtonIsHeld) {
    SetEnvironmentVariableA("JX_AUTOQUIT", "3000");
    auto app = make<JXApplication>();
    auto delegate = make<DragWindow>();
    app->setDelegate(delegate);
    std::atomic<bool> returned{false};
    const DWORD ui = GetCurrentThreadId();
    std::thread user([&] {
        POINT at{};
        if (!dragWindowAt(ui, 60, 60, &at)) return;
        // A drag Wine ended at once (it read the button as up) is begun again.
        for (int tries = 0; tries < 5 && !returned; ++tries) {
            delegate->view->released = false;
            mouseAt(at, MOUSEEVENTF_LEFTDOWN);
            w32WaitUntil([&] { return delegate->view->tracking || delegate->view->released; });
            mouseAt(POINT{at.x + 10, at.y + 10}, 0);
            w32WaitUntil([&] { return returned || delegate->view->released; }, 10000);
            if (returned || !delegate->view->released) break;  // at the deadline, or never
            mouseAt(POINT{at.x + 10, at.y + 10}, MOUSEEVENTF_LEFTUP);
        }
        w32WaitUntil([&] { return returned.load(); }, 10000);
        delegate->view->letGo = true;
        mouseAt(POINT{at.x + 10, at.y + 10}, MOUSEEVENTF_LEFTUP);
    });
    W32Watchdog dog(20000, [ui] { w32CloseShown(ui, L"Drag"); });
    const DWORD start = GetTickCount();
    EXPECT_EQ(app->run(), 0);
    const DWORD took = GetTickCount() - start;
    returned = true;
    dog.stop();
    user.join();
    SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
    EXPECT_FALSE(dog.fired());
    EXPECT_TRUE(delegate->view->released) << "the drag never ended";
    ASSERT_GT(delegate->view->leftAtPress, 0) << "the press came after the deadline";
    EXPECT_EQ(delegate->view->leftAtRelease, 0) << "the drag ended before the deadline";
    EXPECT_FALSE(delegate->view->letGoAtRelease) << "the drag ended only when the user let go (run took " << took << " ms)";
    EXPECT_FALSE(app->isRunning());
    if (delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

}  // namespace
