// JXApplication and JXWindow on the GTK driver, against real GTK 4 under Xvfb
// (one process per test case): run results, JX_AUTOQUIT, posted work from
// other threads, a close from the window manager or by the program (a real
// Quit shortcut), the layout a window gives its content at open, painted
// pixels.
#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Thread.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"
#include "support/ContainerContents.h"
#include "support/GtkInput.h"
#include "support/GtkWatchdog.h"
#include "support/PanelOrAlert.h"
#include "support/SnapshotFromTimer.h"
#include "support/gui/Screen.h"

namespace {

struct AutoQuit {
    explicit AutoQuit(const char* v) { setenv("JX_AUTOQUIT", v, 1); }
    ~AutoQuit() { unsetenv("JX_AUTOQUIT"); }
};

// A view filled with one colour, which counts its paints.
struct Swatch : JXView {
    int32_t r = 200, g = 30, b = 40;
    int paints = 0;
    void drawRect(JXGraphics* gr, JXRect) override {
        ++paints;
        gr->fillRectRGB(bounds(), r, g, b);
    }
};

struct Backdrop : JXView {
    void drawRect(JXGraphics* gr, JXRect) override { gr->fillRectRGB(bounds(), 255, 255, 255); }
};

// Opens one window of 200 x 120 with a swatch at (20, 10, 60, 40).
struct Delegate : JXApplicationDelegate {
    Ref<JXWindow> window;
    Ref<Swatch> swatch;
    int starts = 0;
    int32_t applicationDidStart(JXApplication* app) override {
        ++starts;
        window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        swatch = make<Swatch>();
        window->open("Application test", JXRect{0, 0, 200, 120}, root);
        root->addSubview(swatch, JXRect{20, 10, 60, 40});
        app->addWindow(window);
        started(app);
        return 0;
    }
    virtual void started(JXApplication*) {}
};

int pixel(JXWindow* w, int32_t x, int32_t y) {
    Ref<JXImage> img = w->snapshot(nullptr);
    if (!img || x >= img->width() || y >= img->height()) return -1;
    return int(img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFF);
}

class GtkApplicationTest : public ::testing::Test {
protected:
    void TearDown() override {
        gApp = nullptr;
        gDriver = nullptr;
    }
};

// A program's 60 Hz timer takes a snapshot of its window at every step: each
// returns to its own step with that step's picture, and neither the timer's
// next firings nor work the step posted run inside it. The watchdog only
// ends a run whose snapshots never return.
TEST_F(GtkApplicationTest, SnapshotsFromASixtyHertzTimerRunNothingOfTheProgram) {
    AutoQuit q("120000");
    Ref<JXApplication> app = make<JXApplication>();
    Ref<jxtest::SnapshotsFromATimer> d = make<jxtest::SnapshotsFromATimer>();
    app->setDelegate(d);
    jxgui::GtkWatchdog dog(60000, [&d] {
        d->ended = true;
        if (gApp && d->window) gApp->closeWindow(d->window);
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    d->expectEachStepsOwnPicture();
}

TEST_F(GtkApplicationTest, PlatformMakesTheGtkDriver) {
    Ref<JXViewDriver> d = JXPlatform::driver();
    ASSERT_TRUE(d);
    EXPECT_TRUE(jxCast<JXGtkDriver>(d.get()));
}

TEST_F(GtkApplicationTest, AutoQuitStopsTheApplicationAndRunReturnsZero) {
    AutoQuit q("300");
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(d->starts, 1);
    EXPECT_FALSE(app->isRunning());
    ASSERT_TRUE(d->window->isOpen());  // a deadline stops the loop; windows stay
    // Whether GTK painted within the deadline depends on the machine's load;
    // the window's pixels (drawn for the snapshot if need be) do not.
    EXPECT_EQ(pixel(d->window, 30, 20), 0xC81E28);
    EXPECT_GE(d->swatch->paints, 1);
    EXPECT_EQ(pixel(d->window, 10, 5), 0xFFFFFF);
    EXPECT_EQ(pixel(d->window, 100, 80), 0xFFFFFF);
}

// The deadline ends every kind of box and a pop-up menu, run from
// applicationDidStart (before the run's loop) or from the run's turn, and
// not before it: the native dialogs as cancelled, the alert as its cancel,
// the menu with nothing chosen, and run returns. Decided by what ended the
// box (the deadline, not the watchdog), not by how long the run took: a
// loaded machine may take seconds to show a dialog. The watchdog ends what
// is still up a minute on, so a fault fails instead of hanging.
TEST_F(GtkApplicationTest, TheDeadlineEndsEveryBoxOpenedAtStartOrLater) {
    for (const jxtest::Box box : jxtest::kEveryBoxAndPopUp) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(jxtest::boxName(box)) + (atStart ? ", run at start" : ", run later"));
            AutoQuit q("1500");
            static jxtest::Box kind;
            static bool opened;
            static int32_t answer, leftAfter;
            kind = box;
            opened = false;
            answer = leftAfter = -1;
            struct Opener : Delegate {
                bool atStart = false;
                void started(JXApplication*) override {
                    if (atStart) open();
                }
                static void open() {
                    opened = true;
                    answer = jxtest::runBox(kind, "Deadline");
                    leftAfter = gApp ? gApp->deadlineLeftMs() : -1;
                }
            };
            Ref<JXApplication> app = make<JXApplication>();
            Ref<Opener> d = make<Opener>();
            d->atStart = atStart;
            app->setDelegate(d);
            if (!atStart)
                app->everyTurn(
                    [] {
                        if (!opened) Opener::open();
                    },
                    10);
            jxgui::GtkWatchdog dog(60000);
            EXPECT_EQ(app->run(), 0);
            dog.stop();
            EXPECT_FALSE(dog.fired()) << "the run went on past its deadline";
            EXPECT_TRUE(opened);
            EXPECT_EQ(answer, box == jxtest::Box::alert ? 2 : 0) << "the box ends as cancelled";
            EXPECT_EQ(leftAfter, 0) << "the box ended before the deadline";
            EXPECT_FALSE(app->isRunning());
            app->everyTurn(nullptr, 0);
            if (d->window->isOpen()) d->window->close();
            gApp = nullptr;
        }
    }
}

// The program stops its run while a box waits for the user (the toolkit's
// file panel, or an alert): from a run-loop timer due 1 s after the box was
// asked, or from work another thread posts once the box shows. The box goes
// on waiting like every box of this build; once the stop has been asked the
// user answers by real keys (a name typed into the panel and Return; Escape
// for the alert's Keep): the box gives the user's answer, and the run ends
// once it has returned, its window still open. The watchdog cancels what is
// still up 30 s on, so a fault fails instead of hanging.
struct StopDuringBox : Delegate {
    jxtest::Box box = jxtest::Box::panel;
    bool fromTimer = true;
    std::string dir;
    int32_t answer = -1;
    std::string chosen;
    bool boxDone = false, postedAsked = false, userTried = false, userTyped = false, upWhenAnswered = false;
    bool stopped = false, runningAfterBox = true;
    unsigned every = 0;
    bool everyLive = false;
    Ref<Timer> ask, stopTimer;
    Ref<JXFilePanel> panel;

    void started(JXApplication*) override {
        Ref<StopDuringBox> self(this);
        ask = RunLoop::main()->after(200, makeBlock<void()>([self] { self->askNow(); }).get());
    }
    void stopNow() {
        stopped = true;
        gApp->stop();
    }
    bool boxShown() const {
        if (box != jxtest::Box::panel) return jx_gtk_test_alert_xid() != 0;
        return panel && panel->window() && panel->window()->isOpen() && jx_gtk_test_xid(panel->window()->handle()) != 0;
    }
    // From inside the box's loop, every 50 ms until the user has answered.
    static int turn(void* p) {
        auto* self = static_cast<StopDuringBox*>(p);
        const bool again = self->userTurn();
        self->everyLive = again;
        return again ? 1 : 0;
    }
    bool userTurn() {
        if (boxDone) return false;
        if (!boxShown()) return true;
        if (!fromTimer && !postedAsked) {
            postedAsked = true;
            Ref<StopDuringBox> self(this);
            std::thread([self] { RunLoop::main()->post(makeBlock<void()>([self] { self->stopNow(); })); }).join();
            return true;
        }
        // The user answers once the run has been told to stop.
        if (!stopped || gApp->isRunning()) return true;
        userTried = true;
        upWhenAnswered = true;
        if (box == jxtest::Box::panel) {
            const int32_t win = panel->window()->handle();
            userTyped = jxgui::focusWindow(win) && jxgui::clickAt(win, panel->selField()->index(), 20, 10) &&
                        jxgui::pressKey("ctrl+a") && jxgui::typeText("kept.txt") && jxgui::pressKey("Return");
        } else {
            userTyped = jxgui::xdo("windowfocus --sync " + std::to_string(jx_gtk_test_alert_xid())) &&
                        jxgui::pressKey("Escape");
        }
        return false;
    }
    void askNow() {
        Ref<StopDuringBox> self(this);
        if (fromTimer) stopTimer = RunLoop::main()->after(1000, makeBlock<void()>([self] { self->stopNow(); }).get());
        every = jx_gtk_test_every(50, &StopDuringBox::turn, this);
        everyLive = true;
        if (box == jxtest::Box::panel) {
            panel = make<JXFilePanel>();
            char* got = panel->run("Stop test", dir.c_str());
            answer = got ? 1 : 0;
            chosen = got ? got : "";
            std::free(got);
        } else {
            answer = jxtest::runBox(box, "Stop test");
        }
        boxDone = true;
        runningAfterBox = gApp->isRunning();
    }
};

TEST_F(GtkApplicationTest, AStopAskedWhileABoxIsUpWaitsForTheUsersAnswer) {
    char tmpl[] = "/tmp/jx-stop-box-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    if (FILE* f = std::fopen((dir + "/kept.txt").c_str(), "w")) std::fclose(f);
    struct Case {
        jxtest::Box box;
        bool fromTimer;
    } const cases[] = {
        {jxtest::Box::panel, true},
        {jxtest::Box::panel, false},
        {jxtest::Box::alert, true},
        {jxtest::Box::alert, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(jxtest::boxName(c.box)) + (c.fromTimer ? ", stop() from a timer" : ", stop() from posted work"));
        std::free(gFileLastDir);  // the panel opens in dir
        gFileLastDir = nullptr;
        Ref<JXApplication> app = make<JXApplication>();
        Ref<StopDuringBox> d = make<StopDuringBox>();
        d->box = c.box;
        d->fromTimer = c.fromTimer;
        d->dir = dir;
        app->setDelegate(d);
        jxgui::GtkWatchdog dog(30000);
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        if (d->everyLive) jx_gtk_test_every_stop(d->every);  // the box ended without the user
        EXPECT_FALSE(dog.fired()) << "the box or the run never ended";
        EXPECT_TRUE(d->stopped);
        EXPECT_TRUE(d->userTyped) << "the user's keys could not be given";
        EXPECT_TRUE(d->upWhenAnswered) << "the box was gone before the user answered";
        if (c.box == jxtest::Box::panel) {
            EXPECT_EQ(d->answer, 1) << "the panel did not give the user's answer";
            EXPECT_EQ(d->chosen, dir + "/kept.txt");
        } else {
            EXPECT_EQ(d->answer, 2) << "the alert did not give the user's answer";
        }
        EXPECT_TRUE(d->boxDone) << "the run ended with the box still up";
        EXPECT_FALSE(d->runningAfterBox);
        EXPECT_FALSE(app->isRunning());
        EXPECT_TRUE(d->window->isOpen()) << "the run ended otherwise than by the stop";
        if (d->ask) d->ask->cancel();
        if (d->stopTimer) d->stopTimer->cancel();
        if (d->window->isOpen()) d->window->close();
        gApp = nullptr;
    }
    std::free(gFileLastDir);
    gFileLastDir = nullptr;
    std::remove((dir + "/kept.txt").c_str());
    rmdir(dir.c_str());
}

// A run nested in the running one (from the run's turn, half-way to the
// deadline) ends at that run's deadline, not a whole deadline after it
// began, and the outer run ends with it.
TEST_F(GtkApplicationTest, TheDeadlineEndsANestedRun) {
    AutoQuit q("1500");
    static int32_t leftBefore, leftAfter;
    static bool nested;
    leftBefore = leftAfter = -1;
    nested = false;
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    app->everyTurn(
        [] {
            if (nested || gApp->deadlineLeftMs() > 800) return;
            nested = true;
            leftBefore = gApp->deadlineLeftMs();
            gApp->run();
            leftAfter = gApp->deadlineLeftMs();
        },
        10);
    jxgui::GtkWatchdog dog(10000, [] {
        if (gApp) gApp->stop();
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    EXPECT_TRUE(nested);
    EXPECT_GT(leftBefore, 0);
    EXPECT_EQ(leftAfter, 0) << "the nested run ended before the deadline, or dropped it";
    EXPECT_FALSE(app->isRunning());
    app->everyTurn(nullptr, 0);
    for (uint32_t i = app->windows()->count(); i > 0; --i)
        if (Ref<JXWindow> w = jxCast<JXWindow>(app->windows()->get(i - 1).get())) w->close();
}

// A program may run its application more than once (an assistant first, then
// its main window). However the first run ended (the window manager closing
// its only window; its deadline passing while an alert or the toolkit's file
// panel waited, the program then closing the window), the second lasts until
// its own window is closed, twenty turns on, rather than ending at what the
// first run left behind. The watchdog ends what is still up 10 s on, so a
// fault fails instead of hanging.
TEST_F(GtkApplicationTest, ASecondRunLastsUntilItsWindowCloses) {
    enum class End { closed, deadlineInAlert, deadlineInPanel };
    const struct {
        End end;
        const char* name;
    } firsts[] = {{End::closed, "the window manager closed its window"},
                  {End::deadlineInAlert, "its deadline passed while an alert waited"},
                  {End::deadlineInPanel, "its deadline passed while the panel waited"}};
    static int turns, closeAt, handle;
    static jxtest::Box kind;
    static bool opened;
    // The window manager closes the window on turn `at`.
    const auto closeOnTurn = [](JXApplication* app, Delegate* d, int at) {
        turns = 0;
        closeAt = at;
        handle = d->window->handle();
        app->everyTurn(
            [] {
                if (++turns == closeAt) jx_gtk_test_close_request(handle);
            },
            10);
    };
    struct Scripted : Delegate {
        std::function<void(JXApplication*, Delegate*)> onStart;
        void started(JXApplication* app) override { onStart(app, this); }
    };
    for (const auto& first : firsts) {
        SCOPED_TRACE(std::string("the first run ended as ") + first.name);
        Ref<JXApplication> app = make<JXApplication>();
        {
            Ref<Scripted> d = make<Scripted>();
            std::unique_ptr<AutoQuit> q;
            if (first.end == End::closed) {
                d->onStart = [closeOnTurn](JXApplication* a, Delegate* self) { closeOnTurn(a, self, 1); };
            } else {
                q = std::make_unique<AutoQuit>("1500");
                kind = first.end == End::deadlineInAlert ? jxtest::Box::alert : jxtest::Box::panel;
                opened = false;
                d->onStart = [](JXApplication* a, Delegate*) {
                    a->everyTurn(
                        [] {
                            if (opened) return;
                            opened = true;
                            jxtest::runBox(kind, "Deadline");
                        },
                        10);
                };
            }
            app->setDelegate(d);
            jxgui::GtkWatchdog dog(10000);
            EXPECT_EQ(app->run(), 0);
            dog.stop();
            ASSERT_FALSE(dog.fired()) << "the first run";
            app->everyTurn(nullptr, 0);
            if (d->window->isOpen()) d->window->close();
        }
        Ref<Scripted> second = make<Scripted>();
        second->onStart = [closeOnTurn](JXApplication* a, Delegate* self) { closeOnTurn(a, self, 20); };
        app->setDelegate(second);
        jxgui::GtkWatchdog dog(10000, [] {
            if (handle) jx_gtk_test_close_request(handle);
        });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "the second run went on past its window's close";
        EXPECT_GE(turns, 20) << "the second run ended before its window was closed";
        EXPECT_FALSE(second->window->isOpen());
        EXPECT_FALSE(app->isRunning());
        app->everyTurn(nullptr, 0);
        if (second->window->isOpen()) second->window->close();
        gApp = nullptr;
    }
}

TEST_F(GtkApplicationTest, NoDisplayMakesRunReturnOne) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 1);
    EXPECT_EQ(d->starts, 0);
}

// Runs every call that needs the started application (a window, every box
// and pop-up menu, the font dialog; and a menu bar and a modal session,
// which have nothing to show yet) and checks that each opens nothing,
// touches no GTK, answers as a window that stays closed, a cancelled alert
// or dialog, and that each guarded one says why.
void expectNothingOpensAndEachSaysWhy(JXApplication* app) {
    static std::vector<std::string> warnings;
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    enum Says { one, some, none };  // how many warnings: a box may say more
    struct Early {
        std::string what;
        std::function<int32_t()> run;  // its answer
        int32_t nothing;               // the answer when it opened nothing
        Says says;
    };
    std::vector<Early> rows;
    Ref<JXWindow> early = make<JXWindow>();
    rows.push_back({"a window",
                    [&] {
                        early->open("Too early", JXRect{0, 0, 200, 120}, make<Backdrop>());
                        return int32_t(early->isOpen());
                    },
                    0, one});
    for (const jxtest::Box box : jxtest::kEveryBoxAndPopUp)
        rows.push_back({jxtest::boxName(box), [box] { return jxtest::runBox(box, "Too early"); },
                        box == jxtest::Box::alert ? 2 : 0, some});
    rows.push_back({"the font dialog",
                    [] {
                        char family[64] = {};
                        int32_t size = 0, bold = 0, italic = 0;
                        return gDriver->pickFont("Sans", 12, 0, 0, family, sizeof family, &size, &bold, &italic);
                    },
                    0, one});
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    rows.push_back({"a menu bar",
                    [&] {
                        bar->addMenu("File")->addItem("Quit", JXMenuItem::Action())->setShortcut('q', false);
                        app->setMenuBar(bar);
                        return int32_t(0);
                    },
                    0, none});
    rows.push_back({"a modal session",
                    [&] {
                        app->beginModal(nullptr, nullptr);
                        const int32_t inModal = app->inModal();
                        app->endModal();
                        return inModal;
                    },
                    1, none});
    for (const Early& row : rows) {
        SCOPED_TRACE(row.what);
        warnings.clear();
        EXPECT_EQ(row.run(), row.nothing);
        if (row.says == none) continue;
        if (row.says == one) {
            ASSERT_EQ(warnings.size(), 1u);
        } else {
            ASSERT_GE(warnings.size(), 1u);
        }
        EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
    }
    Log::removeMonitor(monitor);
    app->setMenuBar(nullptr);
}

// Everything run before the application started (before run, outside
// applicationDidStart, as for bad command-line arguments) opens nothing and
// touches no GTK, and says why: a window stays closed, as without a display;
// the alert answers its cancel; a panel, dialog or pop-up menu, nothing. Once started,
// windows open.
TEST_F(GtkApplicationTest, WindowsAndBoxesRunBeforeTheApplicationStartedOpenNothingAndSayWhy) {
    Ref<JXApplication> app = make<JXApplication>();
    expectNothingOpensAndEachSaysWhy(app.get());
    AutoQuit q("300");
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(d->window->isOpen());
}

// A run that failed for want of a display leaves the application unstarted:
// a program showing why it stopped (a window, an alert, any box) gets what
// it gets before the run, told why, and nothing reaches GTK, which has no
// display to show them on. A second run fails the same way.
TEST_F(GtkApplicationTest, WindowsAndBoxesAfterARunWithoutADisplayOpenNothingAndSayWhy) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    ASSERT_EQ(app->run(), 1);
    expectNothingOpensAndEachSaysWhy(app.get());
    EXPECT_EQ(app->run(), 1);
    EXPECT_EQ(d->starts, 0);
    expectNothingOpensAndEachSaysWhy(app.get());
}

// ---- posted work ---------------------------------------------------------------------------
pthread_t gUiThread;
std::atomic<int> gRuns{0};
std::atomic<bool> gOnUiThread{false};
Delegate* gPosting = nullptr;

void postFromThread() {
    RunLoop::main()->post(makeBlock<void()>([] {
        gOnUiThread = pthread_equal(pthread_self(), gUiThread) != 0;
        if (++gRuns == 1) {
            // Repainted by the posted run itself, before the loop sees it.
            gPosting->swatch->g = 160;
            gPosting->swatch->setNeedsDisplay();
            // The run ends one posted turn later: a second run of this work
            // would have come by then.
            RunLoop::main()->post(makeBlock<void()>([] {
                if (gApp) gApp->stop();
            }));
        }
    }));
}

TEST_F(GtkApplicationTest, PostedWorkFromAnotherThreadRunsOnceOnTheUiThread) {
    AutoQuit q("120000");  // only a safety net: the posted work ends the run
    struct Poster : Delegate {
        void started(JXApplication*) override {
            gPosting = this;
            Ref<Thread> t = Thread::spawn(Thread::Entry(&postFromThread));
            if (t) t->join();
        }
    };
    gUiThread = pthread_self();
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Poster> d = make<Poster>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(gRuns.load(), 1);
    EXPECT_TRUE(gOnUiThread.load());
    EXPECT_FALSE(gNeedsDisplay);
    EXPECT_EQ(pixel(d->window, 30, 20), 0xC8A028);
}

TEST_F(GtkApplicationTest, PostedWorkCanStopTheApplication) {
    // Only a safety net, far beyond a slow start: the posted stop ends the run,
    // and the block records that it ran, so a run ended by the deadline fails.
    AutoQuit q("120000");
    struct Stopper : Delegate {
        std::atomic<bool> stopped{false};
        void started(JXApplication* app) override {
            Ref<JXApplication> a(app);
            Ref<Stopper> self(this);
            RunLoop::main()->post(makeBlock<void()>([a, self] {
                self->stopped = true;
                a->stop();
            }));
        }
    };
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Stopper> d = make<Stopper>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(d->stopped.load());
    EXPECT_FALSE(app->isRunning());
}

// ---- a drag ------------------------------------------------------------------------------------
// A view that tracks its presses and notes what had happened at the release.
struct DragView : JXView {
    std::atomic<bool> tracking{false}, released{false}, letGo{false}, timerFired{false};
    std::atomic<int> ran{0};  // posted blocks run so far
    int ranAtRelease = -1, steps = 0, leftAtPress = -1, leftAtRelease = -1;
    bool timerAtRelease = false, letGoAtRelease = true;
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 40, 90, 200); }
    void mouseDown(JXEvent* e) override {
        leftAtPress = gApp ? gApp->deadlineLeftMs() : -1;
        tracking = true;
        trackMouse(e);
    }
    void mouseDragged(JXEvent*) override { ++steps; }
    void mouseUp(JXEvent*) override {
        ranAtRelease = ran;
        timerAtRelease = timerFired;
        letGoAtRelease = letGo;
        leftAtRelease = gApp ? gApp->deadlineLeftMs() : -1;
        tracking = false;
        released = true;
    }
};

// From the helper thread: waits at most `ms` until done() holds.
bool waitUntil(const std::function<bool()>& done, int ms) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A window with the drag view; on the run's first turn the pointer goes over
// it and the user's hand (a thread of its own, driving xdotool) takes over.
struct Dragging : Delegate {
    Ref<DragView> view = make<DragView>();
    std::function<void(Dragging*)> hand;
    std::thread user;
    static inline Dragging* current = nullptr;
    void started(JXApplication* app) override {
        window->contentView()->addSubview(view, JXRect{0, 50, 200, 70});
        current = this;
        app->everyTurn(
            [] {
                Dragging* self = current;
                if (!self || self->user.joinable()) return;
                if (!jxgui::moveTo(self->window->handle(), -1, 60, 80)) return;
                self->user = std::thread(self->hand, self);
            },
            10);
    }
};

// Ten blocks posted from another thread while the button is down (xdotool),
// five with the pointer held still and five while it moves, all run before
// the release; so does a run-loop timer due 0.3 s into the drag. A fault
// releases the button at once and fails; the watchdog ends the run 20 s on.
TEST_F(GtkApplicationTest, PostedWorkAndTimersRunDuringADrag) {
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Dragging> d = make<Dragging>();
    bool stillDuringHold = false, allRanHeld = false, timerRanHeld = false;
    d->hand = [&](Dragging* self) {
        DragView* v = self->view.get();
        jxgui::xdo("mousedown 1");
        waitUntil([v] { return v->tracking.load(); }, 5000);
        Ref<Timer> timer = RunLoop::main()->after(300, makeBlock<void()>([v] { v->timerFired = true; }));
        auto post = [v] { RunLoop::main()->post(makeBlock<void()>([v] { ++v->ran; })); };
        for (int k = 0; k < 5; ++k) post();
        stillDuringHold = waitUntil([v] { return v->ran == 5; }, 5000) && v->tracking;
        for (int k = 1; k <= 5 && stillDuringHold; ++k) {
            jxgui::xdo("mousemove_relative 6 3");
            post();
            waitUntil([v, k] { return v->ran == 5 + k; }, 1000);
        }
        allRanHeld = stillDuringHold && waitUntil([v] { return v->ran == 10; }, 5000) && v->tracking;
        timerRanHeld = stillDuringHold && waitUntil([v] { return v->timerFired.load(); }, 5000) && v->tracking;
        v->letGo = true;
        jxgui::xdo("mouseup 1");
        waitUntil([v] { return v->released.load(); }, 5000);
        const int32_t h = self->window->handle();
        RunLoop::main()->post(makeBlock<void()>([h] { jx_gtk_test_close_request(h); }));
    };
    app->setDelegate(d);
    jxgui::GtkWatchdog dog(20000, [] {
        jxgui::xdo("mouseup 1");
        if (gApp) gApp->stop();
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    if (d->user.joinable()) d->user.join();
    EXPECT_TRUE(stillDuringHold) << "blocks posted with the pointer held still did not run during the drag";
    EXPECT_TRUE(allRanHeld) << "blocks posted while the pointer moved did not run during the drag";
    EXPECT_TRUE(timerRanHeld) << "the run loop's timer did not fire during the drag";
    EXPECT_EQ(d->view->ranAtRelease, 10);
    EXPECT_TRUE(d->view->timerAtRelease);
    EXPECT_GT(d->view->steps, 0) << "the drag saw the pointer move";
    app->everyTurn(nullptr, 0);
    Dragging::current = nullptr;
}

// A drag begun before the run's deadline whose button is still held when the
// deadline passes ends there, as a release ends it, and run returns; the
// user lets go only after that (or 10 s on, so a fault fails instead of
// hanging).
TEST_F(GtkApplicationTest, TheDeadlineEndsADragWhoseButtonIsHeld) {
    AutoQuit q("3000");
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Dragging> d = make<Dragging>();
    std::atomic<bool> returned{false};
    d->hand = [&](Dragging* self) {
        DragView* v = self->view.get();
        jxgui::xdo("mousedown 1");
        waitUntil([v] { return v->tracking || v->released; }, 5000);
        jxgui::xdo("mousemove_relative 10 10");
        waitUntil([&] { return returned.load(); }, 10000);
        v->letGo = true;
        jxgui::xdo("mouseup 1");
    };
    app->setDelegate(d);
    jxgui::GtkWatchdog dog(20000);
    EXPECT_EQ(app->run(), 0);
    returned = true;
    dog.stop();
    if (d->user.joinable()) d->user.join();
    EXPECT_TRUE(d->view->released) << "the drag never ended";
    ASSERT_GT(d->view->leftAtPress, 0) << "the press came after the deadline";
    EXPECT_EQ(d->view->leftAtRelease, 0) << "the drag ended before the deadline";
    EXPECT_FALSE(d->view->letGoAtRelease) << "the drag ended only when the user let go";
    EXPECT_FALSE(app->isRunning());
    app->everyTurn(nullptr, 0);
    Dragging::current = nullptr;
}

// ---- closing ---------------------------------------------------------------------------------
TEST_F(GtkApplicationTest, CloseFromTheWindowManagerEndsTheRun) {
    AutoQuit q("20000");  // only a safety net
    struct Closer : Delegate {
        void started(JXApplication*) override {
            const int32_t h = window->handle();
            RunLoop::main()->post(makeBlock<void()>([h] { jx_gtk_test_close_request(h); }));
        }
    };
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Closer> d = make<Closer>();
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(d->window->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_EQ(jx_gtk_native_count(), 0);
}

// A Quit item whose action closes the window, chosen with the real key:
// the run ends as when the user closes the window.
void quitByClosing(JXMenuItem*) {
    if (!gApp) return;
    Ref<JXWindow> w = gApp->keyWindow();
    if (w) w->close();
}

TEST_F(GtkApplicationTest, QuitItemThatClosesTheLastWindowEndsTheRun) {
    AutoQuit q("120000");  // only a safety net: the close ends the run
    struct Quitter : Delegate {
        Ref<JXMenuBar> bar;
        bool keySent = false;
        void started(JXApplication* app) override {
            bar = make<JXMenuBar>();
            bar->addMenu("File")->addItem("Quit", JXMenuItem::Action(&quitByClosing))->setShortcut('q', false);
            app->setMenuBar(bar);
            const int32_t h = window->handle();
            Ref<Quitter> self(this);
            // Once the loop runs: focus the window and press the shortcut.
            RunLoop::main()->post(makeBlock<void()>([h, self] {
                self->keySent = jxgui::focusWindow(h) && jxgui::pressKey("ctrl+q");
            }));
        }
    };
    Ref<JXApplication> app = make<JXApplication>();
    Ref<Quitter> d = make<Quitter>();
    app->setDelegate(d);
    ASSERT_TRUE(app->boot());
    const int32_t start = gDriver->nowMs();
    EXPECT_EQ(app->run(), 0);
    ASSERT_TRUE(d->keySent);
    EXPECT_LT(gDriver->nowMs() - start, 120000);  // ended by the close, not by the safety net
    EXPECT_FALSE(d->window->isOpen());  // closed by the item, not left open by a deadline
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_EQ(jx_gtk_native_count(), 0);
}

// A program that shows a window without running an application (a tool
// window, a test) still lets the user close it from its title bar.
TEST_F(GtkApplicationTest, CloseRequestWithoutARunningApplicationClosesTheWindow) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    Ref<JXWindow> window = make<JXWindow>();
    window->open("No application", JXRect{0, 0, 160, 100}, make<Backdrop>().get());
    const int32_t h = window->handle();
    ASSERT_GT(h, 0);
    jx_gtk_test_close_request(h);
    EXPECT_TRUE(jxgui::pumpUntil([&] { return !window->isOpen(); }));
    EXPECT_EQ(jx_gtk_native_count(), 0);
}

// ---- exit with windows open ---------------------------------------------------------------------
// A program that returns from main while windows are still open: static
// destructors release them after the libraries under GTK may have torn
// themselves down (the GL driver's shader compiler among them). Closing one
// then must run no GTK frame: another window's pending paint would render
// through that driver (the demo crashed so at its end, under load).
std::atomic<bool> gExitBegun{false};
int gPaints = 0;  // frames GTK painted of the second window
Ref<JXWindow> gProgramsWindow;  // a window the program keeps in a static of its own

void paintedDuringExit(void*) {
    if (gExitBegun) std::_Exit(7);
    ++gPaints;
}

enum class Holder { Application, ProgramStatic };

// Shows two windows, the second with a repaint due, and exits with both
// still open: only `holder` keeps them once the program returns.
void exitWithAPaintPending(Holder holder) {
    {
        Ref<JXApplication> app = make<JXApplication>();
        if (!app->boot()) std::_Exit(3);
        gApp = app;
        // Closed first at exit: its close is what would run the frames.
        Ref<JXWindow> first = make<JXWindow>();
        first->open("First", JXRect{0, 0, 160, 100}, make<Backdrop>().get());
        Ref<JXWindow> second = make<JXWindow>();
        Ref<Swatch> swatch = make<Swatch>();
        second->open("Second", JXRect{200, 0, 160, 100}, swatch.get());
        if (holder == Holder::Application) app->addWindow(first);
        else gProgramsWindow = first;
        app->addWindow(second);
        jx_gtk_test_on_paint(second->handle(), paintedDuringExit, nullptr);
        if (!jxgui::pumpUntil([&] { return gPaints > 0 && swatch->paints > 0; })) std::_Exit(4);
        // Registered after the windows were shown, so it runs before the exit
        // work of every library loaded until then, GL's included.
        std::atexit([] { gExitBegun = true; });
        swatch->r = 20;
        swatch->setNeedsDisplay();
        second->displayAll();
        // The repaint comes at GTK's next frame time, well within this wait:
        // at exit it is due.
        usleep(100 * 1000);
    }
    std::exit(0);
}

TEST_F(GtkApplicationTest, WindowsStillOpenAtExitCloseWithoutRunningFrames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Holder holder : {Holder::Application, Holder::ProgramStatic}) {
        SCOPED_TRACE(holder == Holder::Application ? "held by the application" : "held by a static of the program");
        EXPECT_EXIT(exitWithAPaintPending(holder), ::testing::ExitedWithCode(0), "");
    }
}

// ---- resizing ---------------------------------------------------------------------------------
struct Sizes : JXApplicationDelegate {
    std::vector<std::pair<int32_t, int32_t>> seen;
    int32_t applicationDidStart(JXApplication*) override { return 0; }
    void windowDidResize(JXApplication*, JXWindow*, int32_t w, int32_t h) override { seen.emplace_back(w, h); }
};

// An enlarged window is reported once per size and drawn at its new size:
// the content view fills the new area and a view anchored to the right and
// bottom edges moves with them.
TEST_F(GtkApplicationTest, EnlargedWindowReportsItsSizeAndDrawsTheNewArea) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    Ref<Sizes> sizes = make<Sizes>();
    app->setDelegate(sizes);
    Ref<JXWindow> window = make<JXWindow>();
    Ref<Swatch> root = make<Swatch>();  // red
    root->r = 200;
    root->g = 30;
    root->b = 40;
    Ref<Swatch> corner = make<Swatch>();  // blue, 10 from the right and bottom
    corner->r = 20;
    corner->g = 40;
    corner->b = 220;
    window->open("Resize", JXRect{0, 0, 200, 120}, root);
    root->addSubview(corner, JXRect{150, 70, 40, 40});
    corner->setAutoresizeMask(JX_ANCHOR_RIGHT | JX_ANCHOR_BOTTOM);
    app->addWindow(window);
    const int win = window->handle();
    ASSERT_TRUE(jxgui::pumpUntil([&] { return pixel(window, 170, 90) == 0x1428DC; }));
    unsigned long xid = 0;
    ASSERT_TRUE(jxgui::pumpUntil([&] { return (xid = jx_gtk_test_xid(win)) != 0; }));
    ASSERT_TRUE(jxgui::xdo("windowsize --sync " + std::to_string(xid) + " 320 240"));
    ASSERT_TRUE(jxgui::pumpUntil([&] { return !sizes->seen.empty(); }));
    EXPECT_EQ(sizes->seen.back(), std::make_pair(320, 240));
    EXPECT_EQ(root->frame(), (JXRect{0, 0, 320, 240}));
    EXPECT_EQ(corner->frame(), (JXRect{270, 190, 40, 40}));
    // The new area is the content's colour, the anchored view sits in its new place.
    EXPECT_TRUE(jxgui::pumpUntil([&] { return pixel(window, 300, 120) == 0xC81E28; }));
    EXPECT_EQ(pixel(window, 290, 210), 0x1428DC);
    EXPECT_EQ(pixel(window, 170, 90), 0xC81E28);
    window->close();
    gApp = nullptr;
}

// A view inside a container's content follows its masks when the user's
// window grows: the content of a tab (shown and hidden), the second pane of
// a split view and the document of a scroll view, each filling the window.
// A blue view filling its content at first fills it again at the new size.
TEST_F(GtkApplicationTest, AContainersContentFillsTheEnlargedWindow) {
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    for (const ContainerContentCase& c : containerContentCases()) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        window->open("Contents", JXRect{0, 0, 200, 120}, root);
        app->addWindow(window);
        std::function<void()> showLater;
        Ref<JXView> content = c.content(root, &showLater);
        Ref<Swatch> blue = make<Swatch>();
        blue->r = 20;
        blue->g = 40;
        blue->b = 220;
        content->addSubview(blue, content->bounds());
        blue->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        app->displayIfNeeded();
        const int win = window->handle();
        unsigned long xid = 0;
        ASSERT_TRUE(jxgui::pumpUntil([&] { return (xid = jx_gtk_test_xid(win)) != 0 && pixel(window, 60, 60) >= 0; }));
        ASSERT_TRUE(jxgui::xdo("windowsize --sync " + std::to_string(xid) + " 320 240"));
        ASSERT_TRUE(jxgui::pumpUntil([&] { return root->frame().w == 320 && root->frame().h == 240; }));
        if (showLater) showLater();
        app->displayIfNeeded();
        const JXRect b = c.blueAfter;
        const JXRect got = blue->absoluteFrame();
        EXPECT_EQ(got, b);
        // On screen: blue up to the new far corner.
        const int x = b.x + b.w - 4, y = b.y + b.h - 4;
        EXPECT_TRUE(jxgui::pumpUntil([&] { return pixel(window, x, y) == 0x1428DC; }))
            << std::hex << pixel(window, x, y);
        window->close();
        jxgui::pumpUntil([&] { return !window->isOpen(); });
    }
    gApp = nullptr;
}

// A window the user makes smaller gets smaller, its content with it,
// whatever sizes it had before: grown and then shrunk, shrunk below its
// opening size right after open; only the minimum the program set stops it.
// Its flexible view (red, a blue edge, 10 px from the window's edges) is read
// on the screen at its new corner: blue edge, then the white beyond it (the
// red inside when the content stayed larger and was cut).
TEST_F(GtkApplicationTest, AWindowShrinksToWhatTheUserAsksDownToItsMinimum) {
    struct Edged : JXView {
        void drawRect(JXGraphics* gr, JXRect) override {
            const JXRect b = bounds();
            gr->fillRectRGB(b, 20, 40, 220);
            gr->fillRectRGB(JXRect{4, 4, int16_t(b.w - 8), int16_t(b.h - 8)}, 200, 30, 40);
        }
    };
    struct Step {
        int w, h;            // asked through the X server
        int shownW, shownH;  // what the window then has
    };
    struct Case {
        const char* what;
        int minW, minH;  // 0: none set
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"grown, then shrunk", 0, 0, {{800, 600, 800, 600}, {500, 300, 500, 300}, {300, 200, 300, 200}}},
        {"shrunk below its opening size right after open", 0, 0, {{300, 200, 300, 200}}},
        {"grown, then shrunk past the minimum the program set",
         200,
         150,
         {{800, 600, 800, 600}, {250, 180, 250, 180}, {120, 90, 200, 150}, {500, 300, 500, 300}}},
    };
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    // Waits by state, with a deadline of its own: a size that never comes
    // fails the step in seconds.
    const auto within = [](const std::function<bool()>& cond) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > due) return false;
            jx_gtk_wait_event_ms(10);
        }
        return true;
    };
    const auto screenPixel = [](unsigned long xid, int x, int y) {
        std::vector<uint32_t> px;
        return jxgui::windowPixels(xid, x, y, 1, 1, &px) && px.size() == 1 ? int(px[0]) : -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXWindow> window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        Ref<Edged> flexible = make<Edged>();
        window->open("Shrink", JXRect{0, 0, 500, 300}, root);
        root->addSubview(flexible, JXRect{10, 10, 480, 280});
        flexible->setAutoresizeMask(JX_FLEX_WIDTH | JX_FLEX_HEIGHT);
        if (c.minW) window->setMinimumSize(c.minW, c.minH);
        app->addWindow(window);
        app->displayIfNeeded();
        const int win = window->handle();
        unsigned long xid = 0;
        ASSERT_TRUE(within([&] { return (xid = jx_gtk_test_xid(win)) != 0 && screenPixel(xid, 488, 288) == 0x1428DC; }));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
            ASSERT_TRUE(jxgui::xdo("windowsize " + std::to_string(xid) + " " + std::to_string(s.w) + " " +
                                   std::to_string(s.h)));
            const int edgeX = s.shownW - 12, edgeY = s.shownH - 12;
            ASSERT_TRUE(within([&] {
                app->displayIfNeeded();
                return root->frame() == JXRect{0, 0, int16_t(s.shownW), int16_t(s.shownH)} &&
                       screenPixel(xid, edgeX, edgeY) == 0x1428DC && screenPixel(xid, edgeX - 6, edgeY - 6) == 0xC81E28;
            })) << "content " << root->frame().w << " x " << root->frame().h;
            EXPECT_EQ(flexible->frame(), (JXRect{10, 10, int16_t(s.shownW - 20), int16_t(s.shownH - 20)}));
            // The X window has that size too (asked below its minimum, GTK
            // puts it back), and beyond the view's edge shows the content's white.
            int xw = 0, xh = 0;
            EXPECT_TRUE(within([&] { return jxgui::windowSize(xid, &xw, &xh) && xw == s.shownW && xh == s.shownH; }))
                << xw << " x " << xh;
            EXPECT_EQ(screenPixel(xid, edgeX + 6, edgeY + 6), 0xFFFFFF);
        }
        window->close();
        within([&] { return !window->isOpen(); });
    }
    gApp = nullptr;
}

// A content view that places its children in resizeSubviews shows them
// placed from the first paint, not only after the user resizes the window.
TEST_F(GtkApplicationTest, ContentLaidOutInResizeSubviewsShowsLaidOutAtOpen) {
    struct Halves : Backdrop {
        Ref<Swatch> right = make<Swatch>();
        int calls = 0;
        void resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) override {
            ++calls;
            JXView::resizeSubviews(oldW, oldH, newW, newH);
            right->setFrame(JXRect{int16_t(newW / 2), 0, int16_t(newW - newW / 2), int16_t(newH)});
        }
    };
    Ref<JXApplication> app = make<JXApplication>();
    ASSERT_TRUE(app->boot());
    gApp = app;
    for (int round = 0; round < 3; ++round) {
        Ref<Halves> content = make<Halves>();
        content->addSubview(content->right, JXRect{0, 0, 10, 10});  // its first frame
        Ref<JXWindow> window = make<JXWindow>();
        window->open("Halves", JXRect{0, 0, 200, 120}, content);
        app->addWindow(window);
        EXPECT_GE(content->calls, 1);
        EXPECT_EQ(content->right->frame(), (JXRect{100, 0, 100, 120}));
        ASSERT_TRUE(jxgui::pumpUntil([&] { return pixel(window, 150, 60) == 0xC81E28; })) << round;
        EXPECT_EQ(pixel(window, 5, 5), 0xFFFFFF);
        EXPECT_EQ(pixel(window, 99, 100), 0xFFFFFF);
        window->close();
    }
    gApp = nullptr;
}

}  // namespace
