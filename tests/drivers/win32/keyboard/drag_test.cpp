// A real drag (SendInput) in a running application on the Windows driver
// under Wine: while the button is down, held still and then moving, work
// posted from another thread and the run loop's timers run; the run's
// deadline ends a drag whose button is still held, and the run with it; a
// drag made while the program is busy reaches the view whole; a drag whose
// window the program closes ends with it. Real input goes to the shared
// display, so the suite runs alone (see tests/CMakeLists.txt).
//
// Sections: fixture · posted work and timers · the deadline · the user's
// drag, idle or busy · the window closed during the drag · a table's row
// dragged out.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "support/DragWindowGone.h"
#include "support/PathRows.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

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
        w32RealPointer(at, MOUSEEVENTF_LEFTDOWN);
        w32WaitUntil([&] { return delegate->view->tracking.load(); });
        Ref<Timer> timer = RunLoop::main()->after(300, makeBlock<void()>([&] { timerFired = true; }));
        auto post = [&] { RunLoop::main()->post(makeBlock<void()>([&] { ++ran; })); };
        for (int k = 0; k < 5; ++k) post();
        stillDuringHold = w32WaitUntil([&] { return ran == 5; }, 5000) && delegate->view->tracking;
        // Nothing runs during the drag: the release ends it at once.
        for (int k = 1; k <= 5 && stillDuringHold; ++k) {
            w32RealPointer(POINT{at.x + 8 * k, at.y + 4 * k}, 0);
            post();
            w32WaitUntil([&] { return ran == 5 + k; }, 1000);
        }
        allRanHeld = stillDuringHold && w32WaitUntil([&] { return ran == 10; }, 5000) && delegate->view->tracking;
        timerRanHeld = stillDuringHold && w32WaitUntil([&] { return timerFired.load(); }, 5000) &&
                       delegate->view->tracking;
        delegate->view->letGo = true;
        w32RealPointer(POINT{at.x + 40, at.y + 20}, MOUSEEVENTF_LEFTUP);
        w32WaitUntil([&] { return delegate->view->released.load(); });
        PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    W32Watchdog dog(30000, [ui] {
        w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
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
            w32RealPointer(at, MOUSEEVENTF_LEFTDOWN);
            w32WaitUntil([&] { return delegate->view->tracking || delegate->view->released; });
            w32RealPointer(POINT{at.x + 10, at.y + 10}, 0);
            w32WaitUntil([&] { return returned || delegate->view->released; }, 10000);
            if (returned || !delegate->view->released) break;  // at the deadline, or never
            w32RealPointer(POINT{at.x + 10, at.y + 10}, MOUSEEVENTF_LEFTUP);
        }
        w32WaitUntil([&] { return returned.load(); }, 10000);
        delegate->view->letGo = true;
        w32RealPointer(POINT{at.x + 10, at.y + 10}, MOUSEEVENTF_LEFTUP);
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
    // The user let go after the run ended: that release is taken here, not
    // by the next case's window.
    EXPECT_TRUE(w32TakeInputGiven());
    if (delegate->window->isOpen()) delegate->window->close();
    gApp = nullptr;
}

// ---- the user's drag, idle or busy ---------------------------------------------------------------
// A view that notes where each step and the release of its presses were;
// its press handler may work before it tracks, until the user's drag is
// made (`workUntil`, or 15 s, so a fault fails instead of hanging).
class Follower : public JXView {
public:
    std::atomic<bool> pressed{false}, tracking{false}, released{false};
    std::atomic<int> stepCount{0};
    std::atomic<bool>* workUntil = nullptr;
    std::vector<POINT> steps;
    POINT release{-1, -1};
    int releases = 0;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 200, 90, 40); }
    void mouseDown(JXEvent* e) override {
        pressed = true;
        for (const DWORD start = GetTickCount(); workUntil && !*workUntil && GetTickCount() - start < 15000;) {
        }
        tracking = true;
        trackMouse(e);
    }
    void mouseDragged(JXEvent* e) override {
        steps.push_back(POINT{e->x, e->y});
        ++stepCount;
    }
    void mouseUp(JXEvent* e) override {
        release = POINT{e->x, e->y};
        ++releases;
        tracking = false;
        released = true;
    }
};

class FollowWindow : public JXApplicationDelegate {
public:
    Ref<JXWindow> window;
    Ref<Follower> view = make<Follower>();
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

std::string describe(const std::vector<POINT>& points) {
    std::string s;
    for (const POINT& p : points) s += (s.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    return s.empty() ? "(none)" : s;
}

// The user presses at (60, 60), holds the pointer still, moves it in three
// steps and lets go at the last point: with the program waiting for input,
// with its press handler working meanwhile, and with work posted while the
// button is down running meanwhile. The view hears the moves in order and
// the release where the user let go, and no step while the pointer stood
// still. A key between the moves keeps the system from merging queued
// moves into one. (Under Wine each move of the pointer also comes back
// later from the X server as a move to the same point: while the program
// waits, one may come after a later move, so there the steps are checked
// as points of the path ending at its end; a busy program reads them only
// after the release.)
TEST(W32Drag, ADragArrivesWholeWhetherTheProgramIsIdleOrBusy) {
    enum class Busy { none, idle, pressHandler, postedWork };
    const struct {
        const char* what;
        Busy busy;
    } cases[] = {
        // No drag: the pointer is put where every press will be, over a
        // window like the others. Under Wine a window shown under the
        // pointer later hears from the X server where the pointer was when
        // it was shown, and the pointer moved by a case goes back to the
        // press's point before its window closes, so that report names the
        // press's point: no step.
        {"the pointer put in place", Busy::none},
        {"idle", Busy::idle},
        {"the press handler works", Busy::pressHandler},
        {"posted work runs", Busy::postedWork},
    };
    constexpr int kMoves = 3;
    auto pathAt = [](int k) { return POINT{60 + 12 * k, 60 + 6 * k}; };
    for (const auto& c : cases)
    for (int attempt = 1;; ++attempt) {
        SCOPED_TRACE(c.what);
        auto app = make<JXApplication>();
        auto delegate = make<FollowWindow>();
        app->setDelegate(delegate);
        Follower* view = delegate->view.get();
        std::atomic<bool> sent{false}, working{false};
        if (c.busy == Busy::pressHandler) view->workUntil = &sent;
        int stillSteps = -1;
        std::atomic<bool> endedEarly{false};
        std::string astray;
        const DWORD ui = GetCurrentThreadId();
        std::thread user([&] {
            POINT at{};
            if (!dragWindowAt(ui, 60, 60, &at)) {
                astray = "the window never came to the front";
                w32CloseShown(ui, L"Drag");
                return;
            }
            auto screen = [&](POINT p) { return POINT{at.x + p.x - 60, at.y + p.y - 60}; };
            if (c.busy == Busy::none) {
                w32RealPointer(at, 0);
                PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            w32RealPointer(at, MOUSEEVENTF_LEFTDOWN);
            if (!w32WaitUntil([&] { return view->pressed.load(); })) {
                astray = "the press never arrived";
            } else if (c.busy != Busy::pressHandler) {
                // Held still while the program waits: no step, however long.
                Sleep(300);
                stillSteps = view->stepCount;
                endedEarly = view->released.load();
            }
            if (endedEarly) {
                // Over before the pointer moved: see below.
                w32RealPointer(at, MOUSEEVENTF_LEFTUP);
                PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            if (c.busy == Busy::postedWork) {
                RunLoop::main()->post(makeBlock<void()>([&] {
                    working = true;
                    for (const DWORD start = GetTickCount(); !sent && GetTickCount() - start < 15000;) {
                    }
                }));
                if (!w32WaitUntil([&] { return working.load(); })) astray = "the posted work never ran";
            }
            for (int k = 1; k <= kMoves; ++k) {
                w32RealPointer(screen(pathAt(k)), 0);
                w32RealKey(VK_F24);
                if (c.busy == Busy::idle) w32WaitUntil([&] { return view->stepCount >= k || view->released; }, 5000);
            }
            if (c.busy == Busy::idle && view->released && view->stepCount == 0) {
                endedEarly = true;
                w32RealPointer(at, MOUSEEVENTF_LEFTUP);
                PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            w32RealPointer(screen(pathAt(kMoves)), MOUSEEVENTF_LEFTUP);
            sent = true;
            if (!w32WaitUntil([&] { return view->released.load(); })) astray = "the release never arrived";
            w32RealPointer(at, 0);
            PostMessageW(gW32Hwnds[delegate->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        W32Watchdog dog(40000, [ui] {
            w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
            w32CloseShown(ui, L"Drag");
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        user.join();
        EXPECT_FALSE(dog.fired());
        EXPECT_EQ(astray, "");
        if (c.busy == Busy::none) {
            gApp = nullptr;
            break;
        }
        // Under Wine a drag may end before the pointer moved: Wine reads the
        // button as up when input of its own from the X server, which never
        // saw the synthesized press, comes between (a pointer move coming
        // back late, a release another case left). A user's real button is
        // the X server's own. Such a drag is made again (at most three
        // times), the loss named if it lasts; a drag that ends after a step
        // still fails at once.
        if (endedEarly && attempt < 3) {
            if (delegate->window->isOpen()) delegate->window->close();
            gApp = nullptr;
            continue;
        }
        EXPECT_FALSE(endedEarly) << "each of " << attempt << " drags ended before the pointer moved";
        if (c.busy != Busy::pressHandler) {
            EXPECT_EQ(stillSteps, 0) << "steps while the pointer stood still";
        }
        const std::vector<POINT>& steps = view->steps;
        std::vector<POINT> path;
        for (int k = 1; k <= kMoves; ++k) path.push_back(pathAt(k));
        auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
        if (c.busy == Busy::idle) {
            for (const POINT& p : steps)
                EXPECT_TRUE(std::any_of(path.begin(), path.end(), [&](POINT q) { return same(p, q); }))
                    << "a step off the path: " << describe(steps);
            ASSERT_FALSE(steps.empty());
            EXPECT_TRUE(same(steps.back(), path.back())) << describe(steps);
        } else {
            EXPECT_EQ(describe(steps), describe(path)) << "the moves, in order";
        }
        EXPECT_EQ(view->releases, 1);
        EXPECT_EQ(describe({view->release}), describe({path.back()})) << "the release where the user let go";
        if (delegate->window->isOpen()) delegate->window->close();
        gApp = nullptr;
        break;
    }
}

// ---- the window closed during the drag ------------------------------------------------------------
using jxtest::Abandoned;
using jxtest::Watched;

class NewChosen : public Object {
public:
    std::atomic<int> count{0};
    void onNew(JXMenuItem*) { ++count; }
};

// The drag's window and the program's other window beside it.
class TwoWindows : public JXApplicationDelegate {
public:
    Ref<JXWindow> window, other;
    Ref<Abandoned> view = make<Abandoned>();
    Ref<Watched> watched = make<Watched>();
    int32_t applicationDidStart(JXApplication* app) override {
        auto otherTree = make<JXViewTree>();
        watched->attachTo(otherTree, JXRect{0, 0, 240, 160});
        other = make<JXWindow>();
        other->openWithTree("Other", JXRect{360, 40, 240, 160}, otherTree);
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 240, 160});
        root->addSubview(view.get(), JXRect{0, 0, 240, 160});
        window = make<JXWindow>();
        window->openWithTree("Drag", JXRect{40, 40, 240, 160}, tree);
        if (!window->isOpen() || !other->isOpen()) return 1;
        app->addWindow(other);
        app->addWindow(window);
        return 0;
    }
};

// The program closes the drag's window while the user drags in it, from a
// timer or from posted work (and lets the window go). The drag ends with the
// window: the view hears its release, and no step after the window went; the
// user lets go where the window was and types Ctrl+N, and File > New runs;
// the pointer then goes over the program's other window, which hears it
// move, and the old drag hears nothing. A view the program removes from its
// window mid-drag leaves the window holding the pointer: its drag ends at the
// user's release, and the keys after it work as well. Each wait has a
// deadline, and a drag still going is ended by a press in the other window,
// so a fault fails in seconds.
TEST(W32Drag, ADragEndsWhenTheProgramClosesItsWindow) {
    for (const jxtest::DragWindowGone& c : jxtest::kDragWindowGone)
    for (int attempt = 1;; ++attempt) {
        SCOPED_TRACE(c.what);
        auto app = make<JXApplication>();
        auto delegate = make<TwoWindows>();
        app->setDelegate(delegate);
        auto chosen = make<NewChosen>();
        auto bar = make<JXMenuBar>();
        bar->addMenu("File")->addItem("New", JXMenuItem::Action(chosen.get(), &NewChosen::onNew))->setShortcut('N', false);
        app->setMenuBar(bar);
        Abandoned* view = delegate->view.get();
        Watched* watched = delegate->watched.get();
        bool endedEarly = false;
        const DWORD ui = GetCurrentThreadId();
        jxtest::DragGone g(c, view, &delegate->window);
        std::thread user([&] {
            POINT at{};
            HWND other = w32AwaitShownWindow(ui, L"Other");
            if (!other || !dragWindowAt(ui, 60, 60, &at)) {
                g.astray = "the windows never came to the front";
                w32CloseShown(ui, L"Drag");
                w32CloseShown(ui, L"Other");
                return;
            }
            POINT inOther{100, 80};
            ClientToScreen(other, &inOther);
            w32RealPointer(at, MOUSEEVENTF_LEFTDOWN);
            w32WaitUntil([&] { return view->pressed.load(); }, 5000);
            w32RealPointer(POINT{at.x + 10, at.y + 6}, 0);
            if (!w32WaitUntil([&] { return view->steps > 0 || view->released; }, 5000) || view->released) {
                // Wine read the button as up before the pointer moved (see
                // above): made again.
                endedEarly = true;
                w32RealPointer(at, MOUSEEVENTF_LEFTUP);
                w32WaitUntil([&] { return view->released.load(); }, 5000);
                w32CloseShown(ui, L"Drag");
                w32CloseShown(ui, L"Other");
                return;
            }
            g.schedule();
            if (!w32WaitUntil([&] { return g.closed.load(); }, 5000)) g.astray = "the program's close never ran";
            if (g.windowCloses()) g.endedWithWindow = w32WaitUntil([&] { return view->released.load(); }, 5000);
            // The user, button still down, moves on and lets go where the window was.
            w32RealPointer(POINT{at.x + 20, at.y + 12}, 0);
            w32RealPointer(POINT{at.x + 30, at.y + 20}, MOUSEEVENTF_LEFTUP);
            // The keys go to the window the system activated in its place.
            if (g.windowCloses() && !w32WaitUntil([&] { return GetForegroundWindow() == other; }, 2000))
                SetForegroundWindow(other);
            w32RealKey('N', false, true);
            g.shortcutRan = w32WaitUntil([&] { return chosen->count > 0; }, 5000);
            // Over the other window: it hears the pointer, or the old drag a step.
            const int stepsBefore = view->steps;
            w32RealPointer(inOther, 0);
            w32RealPointer(POINT{inOther.x + 5, inOther.y + 5}, 0);
            g.pointerReachedOther =
                w32WaitUntil([&] { return watched->moves > 0 || view->steps > stepsBefore; }, 5000) && watched->moves > 0;
            // A drag that outlived its window ends at a press elsewhere.
            g.endedByItself = view->released;
            if (!view->released) w32RealClickAt(inOther);
            w32WaitUntil([&] { return view->released.load(); }, 5000);
            if (HWND drag = w32ShownWindowTitled(ui, L"Drag")) PostMessageW(drag, WM_SYSCOMMAND, SC_CLOSE, 0);
            PostMessageW(other, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        W32Watchdog dog(40000, [ui] {
            w32RealPointer(POINT{5, 5}, MOUSEEVENTF_LEFTUP);
            w32CloseShown(ui, L"Drag");
            w32CloseShown(ui, L"Other");
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        user.join();
        app->setMenuBar(nullptr);
        if (delegate->window && delegate->window->isOpen()) delegate->window->close();
        if (delegate->other->isOpen()) delegate->other->close();
        gApp = nullptr;
        EXPECT_FALSE(dog.fired());
        EXPECT_EQ(g.astray, "");
        if (endedEarly && attempt < 3) continue;
        EXPECT_FALSE(endedEarly) << "each of " << attempt << " drags ended before the pointer moved";
        if (endedEarly) break;
        g.expectTheDragEnded(chosen->count, watched->steps);
        break;
    }
}

// ---- a table's row dragged out -----------------------------------------------------------------------
// What the program's own drop handler hears.
struct DropsHeard : JXApplication {
    std::vector<std::pair<bool, std::string>> got;  // (a drop, the text), in order
    std::atomic<int> heard{0}, drops{0};             // read by the user's thread
    void deliverItemDrop(const char* it, int32_t, int32_t, int32_t) override {
        got.push_back({true, it ? it : ""});
        ++drops;
        ++heard;
    }
    void deliverItemHover(const char* it, int32_t, int32_t, int32_t) override {
        got.push_back({false, it ? it : ""});
        ++heard;
    }
};

using jxtest::PathRows;
using jxtest::PathTable;

class W32TableDrag : public W32AppFixtureOf<DropsHeard> {};

// A real drag (press on a row, moves past the drag threshold, release over
// the window) of a native table's row carries what the table's rowDragText
// answers, from the first hover to the drop: with the override alone, as on
// the toolkit-drawn table, and with dragsRows set too.
TEST_F(W32TableDrag, ARealRowDragCarriesWhatTheTableAnswers) {
    Ref<PathRows> rows = make<PathRows>();
    for (const bool dragsRows : {false, true}) {
        SCOPED_TRACE(dragsRows ? "dragsRows set" : "dragsRows not set");
        app->got.clear();
        const int32_t win = openWindow(420, 320, 40, 40);
        auto tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 420, 320});
        auto table = make<PathTable>("C:\\Users\\user\\");
        table->dragsRows = dragsRows;
        root->addSubview(table.get(), JXRect{10, 10, 300, 200});
        table->addColumn("Name", 180);
        table->addColumn("Size", 80);
        table->setDataSource(rows.get());
        table->reloadData();
        d->realizeTree(win, tree->objects());
        HWND lv = controlOf(tree->objects(), table->index());
        ASSERT_TRUE(lv);
        ASSERT_TRUE(activate(hwnd(win)));
        RECT r{};
        r.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
        POINT start{r.left + 10, (r.top + r.bottom) / 2}, target{360, 290};
        ClientToScreen(lv, &start);
        ClientToScreen(hwnd(win), &target);
        // The user, from another thread while the program's loop runs: each
        // stage waits for the program to have taken the one before.
        app->heard = app->drops = 0;
        std::string astray;
        std::thread user([&] {
            w32RealPointer(start);
            Sleep(50);
            w32RealPointer(start, MOUSEEVENTF_LEFTDOWN);
            for (int k = 1; k <= 8 && app->heard == 0; ++k) {
                w32RealPointer(POINT{start.x + 5 * k, start.y + 2 * k});
                w32WaitUntil([&] { return app->heard > 0; }, 300);
            }
            if (app->heard == 0) astray = "the drag never started";
            w32RealPointer(target);
            const int before = app->heard;
            w32WaitUntil([&] { return app->heard > before; }, 2000);
            w32RealPointer(target, MOUSEEVENTF_LEFTUP);
        });
        const bool dropped = runUntil([&] { return app->drops > 0; });
        user.join();
        EXPECT_EQ(astray, "");
        EXPECT_TRUE(dropped) << "no drop reached the program";
        EXPECT_FALSE(app->got.empty());
        for (const auto& [drop, text] : app->got) EXPECT_EQ(text, "C:\\Users\\user\\plan.txt") << (drop ? "drop" : "hover");
        d->windowDestroy(win);
        drain();
        outwaitDoubleClick();
    }
}

}  // namespace
