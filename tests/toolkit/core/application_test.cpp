// The application object and its main loop against the test driver.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "foundation/Map.h"
#include "foundation/Notification.h"
#include "foundation/Number.h"
#include "foundation/RunLoop.h"
#include "foundation/Thread.h"
#include "support/JXTestDriver.h"
#include "support/ScriptedPanel.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEventRecorder.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/panels/JXFilePanel.h"

namespace {

void setEnv(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

// Restores JX_AUTOQUIT to unset after a test that sets it.
struct AutoQuit {
    explicit AutoQuit(const char* v) { setEnv("JX_AUTOQUIT", v); }
    ~AutoQuit() { setEnv("JX_AUTOQUIT", nullptr); }
};

struct Delegate : JXApplicationDelegate {
    int32_t result = 0;
    int starts = 0;
    std::vector<std::string> order;  // what happened on resize, in order
    Ref<JXWindow> window;
    int32_t applicationDidStart(JXApplication* app) override {
        ++starts;
        return result;
    }
    void windowDidResize(JXApplication*, JXWindow*, int32_t w, int32_t h) override {
        order.push_back("delegate " + std::to_string(w) + "x" + std::to_string(h));
    }
};

struct Counter : Object {
    int fired = 0;
    void act(JXControl*) { ++fired; }
    void item(JXMenuItem*) { ++fired; }
};

struct Dragger : JXView {
    std::vector<std::pair<int, int>> drags;
    std::pair<int, int> up{-1, -1};
    int tracks = 0;
    void mouseDown(JXEvent* e) override {
        ++tracks;
        trackMouse(e);
        trackMouse(e);  // a second call in the same press tracks nothing
    }
    void mouseDragged(JXEvent* e) override { drags.emplace_back(e->x, e->y); }
    void mouseUp(JXEvent* e) override { up = {e->x, e->y}; }
};

struct NoBootDriver : JXTestDriver {
    using JXTestDriver::JXTestDriver;
    bool boot(int32_t*, int32_t*) override { return false; }
};

Ref<JXEvent> appEvent(uint8_t kind, int32_t handle, int16_t x = 0, int16_t y = 0) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = kind;
    e->handle = handle;
    e->x = x;
    e->y = y;
    return e;
}

class ApplicationTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    void SetUp() override {
        driver = JXTestDriver::install(GetParam());
        app = make<JXApplication>();
        app->setDriver(driver);
    }
    void TearDown() override {
        // Windows free their node stores through the driver, so they go first.
        app = nullptr;
        gApp = nullptr;
        gDriver = nullptr;
        gEventTap = nullptr;
        gNeedsDisplay = false;
    }
    Ref<JXWindow> openWindow(JXRect f, JXView* content = nullptr) {
        Ref<JXWindow> w = make<JXWindow>();
        Ref<JXView> root = content ? Ref<JXView>(content) : make<JXView>();
        w->open("W", f, root);
        app->addWindow(w);
        return w;
    }

    Ref<JXTestDriver> driver;
    Ref<JXApplication> app;
};

// ---- run results ----

TEST_P(ApplicationTest, RunResults) {
    EXPECT_EQ(app->run(), 2);  // no delegate
    EXPECT_EQ(gApp.get(), nullptr);

    Ref<Delegate> d = make<Delegate>();
    d->result = 7;
    app->setDelegate(d);
    EXPECT_EQ(app->run(), 7);
    EXPECT_EQ(d->starts, 1);
    EXPECT_EQ(driver->callCount(JXOpNextEvent), 0);  // the loop never ran

    Ref<NoBootDriver> broken = make<NoBootDriver>(GetParam());
    app->setDriver(broken);
    EXPECT_EQ(app->run(), 1);
    app->setDriver(nullptr);
    EXPECT_EQ(app->run(), 1);
}

TEST_P(ApplicationTest, AutoQuitEndsAnIdleLoopOnTheDriversClock) {
    AutoQuit q("250");
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    openWindow({0, 0, 100, 100});
    const int32_t start = driver->clockMs;
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(app->isRunning());
    EXPECT_GE(driver->clockMs - start, 250);
    EXPECT_LT(driver->clockMs - start, 260);
    for (const auto& c : driver->log)
        if (c.op == JXOpNextEvent) {
            EXPECT_GT(c.args[0], 0);
            EXPECT_LE(c.args[0], 250);
        }
}

// A file panel opened from the run (its turn) ends, cancelled, when the run
// ends beneath it, and the run returns: at the deadline the run keeps itself,
// or at a close naming no window that the panel's loop gets in place of the
// application (the macOS driver's end of the run at its own deadline). A
// close a GTK-like driver hands the application from inside the panel's wait
// is the program's stop, which waits for the user's answer (below). A panel
// that spins on past the run's end is cancelled by a guard.
TEST_P(ApplicationTest, TheRunsEndEndsAnOpenFilePanel) {
    for (const bool deadline : {true, false}) {
        if (!deadline && GetParam() == JXTestMode::Gtk) continue;
        SCOPED_TRACE(deadline ? "the deadline" : "a close naming no window");
        // Without the deadline under test, one far off on the fake clock is
        // only a safety net: a run the close failed to end ends there.
        AutoQuit q(deadline ? "250" : "60000");
        static Ref<jxtest::BoundedPanel> panel;
        static JXTestDriver* drv;
        static bool opened, answered, closeFirst;
        panel = make<jxtest::BoundedPanel>();
        drv = driver.get();
        closeFirst = !deadline;
        opened = answered = false;
        Ref<Delegate> d = make<Delegate>();
        app->setDelegate(d);
        Ref<JXWindow> w = openWindow({0, 0, 100, 100});
        driver->dispatchHook = [](JXEvent* e, void* ud) { static_cast<JXApplication*>(ud)->dispatchEvent(e); };
        driver->dispatchUd = app.get();
        app->everyTurn(
            [] {
                if (opened) return;
                opened = true;
                if (closeFirst) drv->queueEvent(JXEventClose, 0, 0, 0);
                char* got = panel->run("Open", "/");
                answered = got != nullptr;
                std::free(got);
            },
            deadline ? 0 : 16);
        const int32_t start = driver->clockMs;
        EXPECT_EQ(app->run(), 0);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(panel->guarded) << "the panel's loop went on past the run's end";
        EXPECT_TRUE(panel->isDone());
        EXPECT_FALSE(answered);
        EXPECT_FALSE(app->isRunning());
        EXPECT_LT(driver->clockMs - start, deadline ? 260 : 60000);
        app->everyTurn(nullptr, 0);
        driver->dispatchHook = nullptr;
        w->close();
        panel = nullptr;
    }
}

// The program stops its run while the toolkit's file panel waits for the
// user: at once, as a timer's work does; from work another thread posted; by
// a close naming no window handed to the application (a quit). The panel goes
// on waiting like every other box: the name the user then gives, and Open,
// are its answer, and the run ends once it has returned. A guard cancels a
// panel the user never reached.
TEST_P(ApplicationTest, AStopAskedWhileTheFilePanelIsUpWaitsForTheUsersAnswer) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec) / ("jx-stop-under-panel-" + std::string(jxTestModeName(GetParam())));
    fs::create_directories(dir, ec);
    std::ofstream(dir / "kept.txt") << "kept";
    enum class Way { direct, posted, quit };
    struct Case {
        Way way;
        const char* what;
    } const cases[] = {
        {Way::direct, "stop() from the program's own work"},
        {Way::posted, "stop() from work another thread posted"},
        {Way::quit, "a close naming no window handed to the application"},
    };
    struct StopPanel : jxtest::BoundedPanel {
        Way way = Way::direct;
        bool asked = false, stoppedWhenAnswered = false, answered = false;
        void syncMask() override {
            jxtest::BoundedPanel::syncMask();
            if (isDone()) return;
            if (!asked) {
                asked = true;
                if (way == Way::direct) {
                    gApp->stop();
                } else if (way == Way::posted) {
                    std::thread([] { RunLoop::main()->post(makeBlock<void()>([] { gApp->stop(); })); }).join();
                } else {
                    Ref<JXEvent> quit = make<JXEvent>();
                    quit->kind = JXEventClose;
                    gApp->dispatchEvent(quit);
                }
                return;
            }
            // The user answers once the run has been told to stop.
            if (answered || gApp->isRunning()) return;
            answered = true;
            stoppedWhenAnswered = true;
            static_cast<JXTestDriver*>(gDriver.get())
                ->userEditField(window()->tree()->structHandle(), selField()->index(), "kept.txt");
            onOpen(nullptr);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static Ref<StopPanel> panel;
        static std::string answer, dirName;
        static bool opened, runningAfterPanel;
        std::free(gFileLastDir);  // the panel opens in dir
        gFileLastDir = nullptr;
        panel = make<StopPanel>();
        panel->way = c.way;
        answer.clear();
        dirName = dir.string();
        opened = false;
        runningAfterPanel = true;
        Ref<Delegate> d = make<Delegate>();
        app->setDelegate(d);
        Ref<JXWindow> w = openWindow({0, 0, 100, 100});
        driver->dispatchHook = [](JXEvent* e, void* ud) { static_cast<JXApplication*>(ud)->dispatchEvent(e); };
        driver->dispatchUd = app.get();
        app->everyTurn(
            [] {
                if (opened) return;
                opened = true;
                char* got = panel->run("Open", dirName.c_str());
                answer = got ? got : "(null)";
                std::free(got);
                runningAfterPanel = gApp->isRunning();
            },
            16);
        const int turnsBefore = driver->callCount(JXOpNextEvent);
        EXPECT_EQ(app->run(), 0);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(panel->guarded) << "the user never reached the panel";
        EXPECT_TRUE(panel->stoppedWhenAnswered);
        EXPECT_EQ(fs::path(answer).filename().string(), "kept.txt") << "the panel did not give the user's answer";
        EXPECT_FALSE(runningAfterPanel);
        EXPECT_FALSE(app->isRunning());
        EXPECT_GT(driver->callCount(JXOpNextEvent), turnsBefore);
        app->everyTurn(nullptr, 0);
        driver->dispatchHook = nullptr;
        w->close();
        panel = nullptr;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
    fs::remove_all(dir, ec);
}

// The deadline holds from before applicationDidStart: a file panel the
// delegate runs at once (as for a document to open at launch) ends,
// cancelled, at the deadline, and the run returns without waiting on.
TEST_P(ApplicationTest, TheDeadlineEndsAFilePanelRunFromApplicationDidStart) {
    AutoQuit q("250");
    struct AtStart : Delegate {
        Ref<jxtest::BoundedPanel> panel = make<jxtest::BoundedPanel>();
        int32_t leftAtStart = -2;
        bool answered = false;
        int32_t applicationDidStart(JXApplication* app) override {
            leftAtStart = app->deadlineLeftMs();
            char* got = panel->run("Open", "/");
            answered = got != nullptr;
            std::free(got);
            return 0;
        }
    };
    Ref<AtStart> d = make<AtStart>();
    app->setDelegate(d);
    Ref<JXWindow> w = openWindow({0, 0, 100, 100});
    const int32_t start = driver->clockMs;
    EXPECT_EQ(app->run(), 0);
    EXPECT_GT(d->leftAtStart, 0);
    EXPECT_LE(d->leftAtStart, 250);
    EXPECT_FALSE(d->panel->guarded) << "the panel's loop went on past the run's deadline";
    EXPECT_TRUE(d->panel->isDone());
    EXPECT_FALSE(d->answered);
    EXPECT_FALSE(app->isRunning());
    EXPECT_LT(driver->clockMs - start, 260);
    w->close();
}

TEST_P(ApplicationTest, AutoQuitValuesThatMeanNoDeadline) {
    for (const char* v : {"0", "-5", "abc", ""}) {
        AutoQuit q(v);
        EXPECT_EQ(jxAutoQuitMs() > 0, false) << v;
    }
    AutoQuit q(" \t+40ms");
    EXPECT_EQ(jxAutoQuitMs(), 40);
}

TEST_P(ApplicationTest, TurnFunctionRunsAfterEveryPassWithItsPeriod) {
    static int turns;
    turns = 0;
    AutoQuit q("100");
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    openWindow({0, 0, 100, 100});
    app->everyTurn([] { ++turns; }, 16);
    EXPECT_FALSE(app->turnIsDriven());
    EXPECT_EQ(app->run(), 0);
    EXPECT_GE(turns, 6);
    bool sawSixteen = false;
    for (const auto& c : driver->log)
        if (c.op == JXOpNextEvent && c.args[0] == 16) sawSixteen = true;
    EXPECT_TRUE(sawSixteen);
}

// ---- event dispatch ----

TEST_P(ApplicationTest, EndToEndClickFiresTheActionOnceAndRepaints) {
    Ref<JXWindow> w = openWindow({0, 0, 200, 100});
    Ref<JXControl> button = make<JXControl>();
    w->contentView()->addSubview(button, JXRect{10, 10, 80, 24});
    Ref<Counter> c = make<Counter>();
    button->setAction(JXControl::Action(c.get(), &Counter::act));
    app->displayIfNeeded();
    driver->flushPaints();
    const int paintsBefore = driver->window(w->handle())->paints;
    const size_t logBefore = driver->log.size();

    Ref<JXEvent> press = appEvent(JXEventMouseDown, w->handle(), 20, 20);
    app->dispatchEvent(press);
    EXPECT_EQ(c->fired, 1);
    EXPECT_EQ(app->keyWindow(), w.get());

    button->setNeedsDisplay();  // the action's state change
    app->displayIfNeeded();
    driver->flushPaints();
    EXPECT_EQ(driver->window(w->handle())->paints, paintsBefore + 1);
    int rects = 0;
    for (size_t i = logBefore; i < driver->log.size(); ++i)
        if (const auto& call = driver->log[i]; call.op == JXOpWindowInvalidateRect) {
            ++rects;
            EXPECT_EQ(call.args[1], 10);  // the button's damage, not the whole window
            EXPECT_EQ(call.args[3], 80);
        }
    EXPECT_GE(rects, 1);
}

TEST_P(ApplicationTest, PointerEventsFindTheirWindow) {
    Ref<JXWindow> a = openWindow({0, 0, 100, 100});
    Ref<JXWindow> b = openWindow({200, 0, 100, 100});
    EXPECT_EQ(app->keyWindow(), a.get());
    Ref<JXEvent> moved = appEvent(JXEventMouseMoved, b->handle(), 5, 5);
    app->dispatchEvent(moved);
    EXPECT_EQ(app->keyWindow(), a.get());  // moving does not change the key window
    Ref<JXEvent> right = appEvent(JXEventRightMouseDown, b->handle(), 5, 5);
    app->dispatchEvent(right);
    EXPECT_EQ(app->keyWindow(), b.get());
    if (driver->windowAtPoint(5000, 5000) == 0) {
        Ref<JXEvent> nowhere = appEvent(JXEventMouseDown, 0, 5000, 5000);
        app->dispatchEvent(nowhere);
        EXPECT_EQ(app->keyWindow(), b.get());  // no window there: nothing changes
    }
}

// A shortcut typed in a window acts on that window: the key window is the
// window the key names before the menu bar's shortcuts run; input a driver
// reports from any part of a window (a native control, its frame) makes it
// the key window too, except while a modal session runs, whose end makes the
// window it served key again.
struct KeySeen : Object {
    JXWindow* seen = nullptr;
    void which(JXMenuItem*) { seen = gApp ? gApp->keyWindow() : nullptr; }
};

TEST_P(ApplicationTest, TheKeyWindowFollowsTheUsersInputBeforeAShortcutRuns) {
    gApp = app;
    Ref<JXWindow> a = openWindow({0, 0, 100, 100});
    Ref<JXWindow> b = openWindow({200, 0, 100, 100});
    Ref<KeySeen> k = make<KeySeen>();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    bar->addMenu("File")->addItem("Which", JXMenuItem::Action(k.get(), &KeySeen::which))->setShortcut('p', false);
    app->setMenuBar(bar);
    ASSERT_EQ(app->keyWindow(), a.get());
    Ref<JXEvent> key = appEvent(JXEventKeyDown, b->handle(), 0, 0);
    key->key = 'p';
    key->modifiers = JX_MOD_CTRL;
    app->dispatchEvent(key);
    EXPECT_EQ(k->seen, b.get()) << "the shortcut ran before its window became key";

    app->_windowTookInput(a->handle());
    EXPECT_EQ(app->keyWindow(), a.get());
    app->_windowTookInput(0);  // no window named: nothing changes
    app->_windowTookInput(999);
    EXPECT_EQ(app->keyWindow(), a.get());

    // A session serving b: input elsewhere leaves the key window alone, and
    // its end gives the key window back to b.
    app->_windowTookInput(b->handle());
    Ref<JXWindow> panel = make<JXWindow>();
    panel->open("Panel", {0, 0, 50, 50}, make<JXView>());
    app->addWindow(panel);
    app->beginModal(panel, nullptr);
    EXPECT_EQ(driver->log.back().op, JXOpModalBegin);
    EXPECT_EQ(driver->log.back().args[1], b->handle());
    app->_windowTookInput(a->handle());
    app->_windowTookInput(panel->handle());
    EXPECT_EQ(app->keyWindow(), b.get());
    app->closeWindow(panel);
    app->endModal();
    EXPECT_EQ(app->keyWindow(), b.get());
    app->_windowTookInput(a->handle());
    EXPECT_EQ(app->keyWindow(), a.get());
    app->setMenuBar(nullptr);
}

TEST_P(ApplicationTest, CloseEventsAndTheLastWindow) {
    Ref<JXWindow> a = openWindow({0, 0, 100, 100});
    Ref<JXWindow> b = openWindow({200, 0, 100, 100});
    app->dispatchEvent(appEvent(JXEventMouseDown, b->handle(), 5, 5));
    ASSERT_EQ(app->keyWindow(), b.get());
    app->closeWindow(b);
    EXPECT_EQ(app->keyWindow(), a.get());
    EXPECT_FALSE(b->isOpen());

    app->closeWindowLater(a);
    app->closeWindowLater(a);
    app->drainPendingCloses();
    EXPECT_EQ(driver->callCount(JXOpWindowDestroy), 2);
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_EQ(driver->callCount(JXOpRequestStop), 1);  // the last window closed

    app->dispatchEvent(appEvent(JXEventClose, 42));  // names no window: nothing to close
    EXPECT_EQ(driver->callCount(JXOpRequestStop), 1);
    app->dispatchEvent(appEvent(JXEventClose, 0));  // the whole loop's close: stops
    EXPECT_EQ(driver->callCount(JXOpRequestStop), 2);
    EXPECT_FALSE(app->isRunning());
}

// The close box of a window the program opened without adding it to the
// application closes nothing of the application's: the run goes on with its
// own windows open. Only a close naming no window (quit) stops it.
TEST_P(ApplicationTest, AnUnlistedWindowsCloseBoxNeverEndsTheRun) {
    struct Starter : JXApplicationDelegate {
        Ref<JXApplication> app;
        Ref<JXWindow> main, loose;
        Ref<JXTestDriver> driver;
        bool runningAfterClose = false;
        int32_t applicationDidStart(JXApplication*) override {
            main = make<JXWindow>();
            main->open("Main", JXRect{0, 0, 100, 100}, make<JXView>());
            app->addWindow(main);
            loose = make<JXWindow>();
            loose->open("Tool", JXRect{200, 0, 80, 60}, make<JXView>());
            return 0;
        }
    };
    AutoQuit q("60000");  // only a safety net
    Ref<Starter> d = make<Starter>();
    d->app = app;
    app->setDelegate(d);
    struct Sink {
        static void dispatch(JXEvent* e, void* ud) {
            auto* s = static_cast<Starter*>(ud);
            s->app->dispatchEvent(e);
            if (e->kind == JXEventClose && e->handle != 0) s->runningAfterClose = s->app->isRunning();
        }
    };
    driver->dispatchHook = &Sink::dispatch;
    driver->dispatchUd = d.get();
    // Handed back by the Windows-like loop, or to the application from inside
    // the wait by the others: the loose window's close, then a quit.
    driver->queueEvent(JXEventClose, 0, 0, 2);
    const int32_t start = driver->clockMs;
    driver->queueEvent(JXEventClose, 0, 0, 0);
    EXPECT_EQ(app->run(), 0);
    if (GetParam() == JXTestMode::Gtk) EXPECT_TRUE(d->runningAfterClose);
    EXPECT_FALSE(d->loose->isOpen());  // its close box closed it, and it alone
    EXPECT_TRUE(driver->events.empty());  // the run went on to the quit
    EXPECT_TRUE(d->main->isOpen());
    EXPECT_EQ(app->windows()->count(), 1u);
    EXPECT_EQ(driver->callCount(JXOpRequestStop), 1);  // the quit's
    EXPECT_LT(driver->clockMs - start, 60000);
    d->loose->close();
    d->main->close();
    d->app = nullptr;
}

// A modal session tells the driver its window and the window it serves: the
// key window, or the window of the session it runs over (an alert over a
// panel belongs to the panel); each end names what its begin named.
TEST_P(ApplicationTest, ModalSessionsTellTheDriverTheirWindowAndItsOwner) {
    gApp = app;
    Ref<JXWindow> doc = openWindow({0, 0, 100, 100});
    Ref<JXWindow> other = openWindow({200, 0, 100, 100});
    app->dispatchEvent(appEvent(JXEventMouseDown, doc->handle(), 5, 5));
    Ref<JXWindow> panel = make<JXWindow>();
    panel->open("Panel", JXRect{0, 0, 60, 40}, make<JXView>());
    {
        JXModalSession outer(panel);
        ASSERT_EQ(driver->modalStack.size(), 1u);
        EXPECT_EQ(driver->modalStack[0], std::make_pair(panel->handle(), doc->handle()));
        {
            JXModalSession alert;
            ASSERT_EQ(driver->modalStack.size(), 2u);
            EXPECT_EQ(driver->modalStack[1], std::make_pair(0, panel->handle()));
        }
        EXPECT_EQ(driver->modalStack.size(), 1u);
    }
    EXPECT_TRUE(driver->modalStack.empty());
    {
        JXModalSession alert;  // no panel: the key window
        EXPECT_EQ(driver->modalStack.at(0), std::make_pair(0, doc->handle()));
    }
    EXPECT_TRUE(driver->modalStack.empty());
    panel->close();
    (void)other;
}

// While a session runs no item of the menu bar can run, so every item shows
// disabled; once the outermost session ends each shows its own state again,
// the program's changes made meanwhile included (an item it disabled stays
// disabled). A bar set during the session shows disabled too.
TEST_P(ApplicationTest, TheMenuBarShowsDisabledWhileASessionRunsAndAsItWasAfter) {
    gApp = app;
    Ref<Counter> c = make<Counter>();
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("Save", JXMenuItem::Action(c.get(), &Counter::item))->setShortcut('s', false);
    file->addItem("Revert", JXMenuItem::Action(c.get(), &Counter::item))->enabled = false;
    file->addSeparator();
    file->addItem("Close", JXMenuItem::Action(c.get(), &Counter::item));
    bar->addMenu("Edit")->addItem("Copy", JXMenuItem::Action(c.get(), &Counter::item));
    app->setMenuBar(bar);
    auto* shown = static_cast<JXTestDriver::Menu*>(bar->tree());
    ASSERT_NE(shown, nullptr);
    // What the native menu shows enabled: an item the driver was never told
    // about shows as it was built.
    auto enabled = [&](JXTestDriver::Menu* m, int32_t t, int32_t i) {
        auto it = m->enabled.find({t, i});
        if (it != m->enabled.end()) return it->second;
        return JXMenuKey::decode(m->items[size_t(t)][size_t(i)].c_str()).disabled == false;
    };
    using State = std::vector<bool>;
    auto states = [&](JXTestDriver::Menu* m) {
        return State{enabled(m, 0, 0), enabled(m, 0, 1), enabled(m, 0, 3), enabled(m, 1, 0)};
    };
    EXPECT_EQ(states(shown), (State{true, false, true, true}));
    {
        JXModalSession outer;
        EXPECT_EQ(states(shown), (State{false, false, false, false}));
        {
            JXModalSession inner;
            // The program changes its items meanwhile: nothing shows yet.
            bar->setEnabled(0, 1, true);
            bar->setEnabled(0, 3, false);
            EXPECT_EQ(states(shown), (State{false, false, false, false}));
        }
        EXPECT_EQ(states(shown), (State{false, false, false, false}));
    }
    EXPECT_EQ(states(shown), (State{true, true, false, true}));
    EXPECT_FALSE(bar->isSuspended());

    // A bar set while a session runs.
    Ref<JXMenuBar> next = make<JXMenuBar>();
    next->addMenu("File")->addItem("Open", JXMenuItem::Action(c.get(), &Counter::item));
    {
        JXModalSession s;
        app->setMenuBar(next);
        auto* m = static_cast<JXTestDriver::Menu*>(next->tree());
        EXPECT_FALSE(enabled(m, 0, 0));
    }
    EXPECT_TRUE(enabled(static_cast<JXTestDriver::Menu*>(next->tree()), 0, 0));
    EXPECT_EQ(c->fired, 0);
}

// A Quit item that closes the window: JXWindow::close() on the last window
// ends the run as the user's close does; a window replaced by a new one
// (opened first) keeps it going.
TEST_P(ApplicationTest, ClosingTheLastWindowByProgramEndsTheRun) {
    struct Closer : JXView {
        Ref<JXApplication> app;
        Weak<JXWindow> window;
        bool replace = false;
        Ref<JXWindow> replacement;
        void mouseDown(JXEvent*) override {
            if (replace) {
                replacement = make<JXWindow>();
                replacement->open("Next", JXRect{0, 0, 80, 60}, make<JXView>().get());
                app->addWindow(replacement);
            }
            if (Ref<JXWindow> w = window.strong()) w->close();
        }
    };
    for (bool replace : {false, true}) {
        // Only a safety net: the close ends the run long before.
        AutoQuit q("60000");
        Ref<Delegate> d = make<Delegate>();
        app->setDelegate(d);
        Ref<Closer> closer = make<Closer>();
        closer->app = app;
        closer->replace = replace;
        Ref<JXWindow> w = openWindow({0, 0, 100, 100}, closer);
        closer->window = w.get();
        // GTK-like drivers hand input to the application from inside the wait.
        driver->dispatchHook = [](JXEvent* e, void* ud) { static_cast<JXApplication*>(ud)->dispatchEvent(e); };
        driver->dispatchUd = app.get();
        driver->queueEvent(JXEventMouseDown, 10, 10, w->handle());
        const int32_t start = driver->clockMs;
        EXPECT_EQ(app->run(), 0);
        EXPECT_FALSE(w->isOpen()) << replace;
        EXPECT_EQ(app->windows()->indexOf(w.get()), Array::notFound()) << replace;
        if (!replace) {
            EXPECT_LT(driver->clockMs - start, 60000);  // not ended by the deadline
            EXPECT_EQ(app->windows()->count(), 0u);
        } else {
            EXPECT_GE(driver->clockMs - start, 60000);  // ran on until the deadline
            EXPECT_TRUE(closer->replacement->isOpen());
            EXPECT_EQ(app->keyWindow(), closer->replacement.get());
            closer->replacement->close();
        }
        closer->replacement = nullptr;
        closer->app = nullptr;
    }
    // Not running: closing forgets the window and stops nothing.
    Ref<JXWindow> idle = openWindow({0, 0, 50, 50});
    const int stops = driver->callCount(JXOpRequestStop);
    idle->close();
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_EQ(driver->callCount(JXOpRequestStop), stops);
}

TEST_P(ApplicationTest, ResizeNotifiesThenTellsTheDelegateThenRepaints) {
    Ref<Delegate> d = make<Delegate>();
    app->setDelegate(d);
    Ref<JXWindow> w = openWindow({0, 0, 120, 80});
    struct Observer : Object {
        std::vector<std::string>* order = nullptr;
        void seen(Notification* n) {
            Map* info = n->userInfo;
            Ref<Object> width = info->get(String::withCString("width"));
            Ref<Object> height = info->get(String::withCString("height"));
            order->push_back("note " + std::to_string(jxCast<Number>(width.get())->asI32()) + "x" +
                             std::to_string(jxCast<Number>(height.get())->asI32()));
        }
    };
    Ref<Observer> obs = make<Observer>();
    obs->order = &d->order;
    Ref<String> name = String::withCString("JXWindowDidResize");
    NotificationCenter::shared()->addObserver(obs, NotificationCenter::Callback(obs.get(), &Observer::seen), name, w);
    const size_t before = driver->log.size();
    app->dispatchEvent(appEvent(JXEventResize, w->handle()));
    EXPECT_EQ(d->order, (std::vector<std::string>{"note 120x80", "delegate 120x80"}));
    // The repaint comes last, after the geometry was read.
    bool geometry = false, repaintAfter = false;
    for (size_t i = before; i < driver->log.size(); ++i) {
        if (driver->log[i].op == JXOpWindowContentGeometry) geometry = true;
        if (geometry && driver->log[i].op == JXOpWindowInvalidate) repaintAfter = true;
    }
    EXPECT_TRUE(repaintAfter);
    NotificationCenter::shared()->removeObserver(obs);
}

TEST_P(ApplicationTest, TapSeesEveryEventAndShortcutsComeFirst) {
    struct Tap : Object {
        std::vector<int> kinds;
        void see(JXEvent* e) { kinds.push_back(e->kind); }
    };
    Ref<Tap> tap = make<Tap>();
    app->setEventTap(Bound<void(JXEvent*)>(tap.get(), &Tap::see));
    Ref<JXWindow> w = openWindow({0, 0, 100, 100});
    struct Field : JXView {
        int keys = 0;
        bool acceptsFirstResponder() override { return true; }
        void keyDown(JXEvent*) override { ++keys; }
    };
    Ref<Field> f = make<Field>();
    w->contentView()->addSubview(f, JXRect{0, 0, 50, 20});
    w->makeFirstResponder(f);
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<Counter> c = make<Counter>();
    bar->addMenu("File")->addItem("Save", JXMenuItem::Action(c.get(), &Counter::item))->setShortcut('s', false);
    app->setMenuBar(bar);

    Ref<JXEvent> ctrlS = appEvent(JXEventKeyDown, w->handle());
    ctrlS->key = 19;
    ctrlS->modifiers = JX_MOD_CTRL;
    app->dispatchEvent(ctrlS);
    EXPECT_EQ(c->fired, 1);
    EXPECT_EQ(f->keys, 0);
    Ref<JXEvent> plainS = appEvent(JXEventKeyDown, w->handle());
    plainS->key = 's';
    app->dispatchEvent(plainS);
    EXPECT_EQ(f->keys, 1);
    app->dispatchEvent(appEvent(JXEventNone, 0));
    EXPECT_EQ(tap->kinds, (std::vector<int>{JXEventKeyDown, JXEventKeyDown, JXEventNone}));
}

TEST_P(ApplicationTest, BusyReachesTheDriverOnlyAtTheOuterPair) {
    app->endBusy();
    app->beginBusy("saving");
    app->beginBusy("inner");
    app->endBusy();
    app->endBusy();
    app->endBusy();
    EXPECT_EQ(driver->callCount(JXOpSetBusy), 2);
    EXPECT_EQ(app->busyCount(), 0);
}

TEST_P(ApplicationTest, IconsAndDrops) {
    EXPECT_FALSE(app->setIconPixels(nullptr, 16, 16, 0));
    const uint8_t px[4] = {};
    EXPECT_FALSE(app->setIconPixels(px, 0, 16, 0));
    EXPECT_EQ(driver->callCount(JXOpAppSetIcon), 0);
    EXPECT_FALSE(app->setIcon(nullptr));

    gNeedsDisplay = true;
    app->deliverFileDrop("/tmp/x", 1, 2, 3);  // no handler: still repaints
    EXPECT_FALSE(gNeedsDisplay);
    struct Drops : Object {
        std::string got;
        void drop(const char* p, int32_t w, int32_t x, int32_t y) { got = std::string(p) + std::to_string(x + y); }
    };
    Ref<Drops> drops = make<Drops>();
    app->setItemDropHandler(JXApplication::DropHandler(drops.get(), &Drops::drop));
    app->deliverItemDrop("row", 1, 2, 3);
    EXPECT_EQ(drops->got, "row5");
}

// ---- posted work and tracking ----

std::atomic<int> gPostedRuns{0};

void postFromThread() {
    RunLoop::main()->post(makeBlock<void()>([] {
        gNeedsDisplay = true;
        ++gPostedRuns;
    }));
}

TEST_P(ApplicationTest, PostedWorkFromAnotherThreadRunsOnTheLoopThenRedraws) {
    AutoQuit q("50");
    struct Poster : Delegate {
        int32_t applicationDidStart(JXApplication* app) override {
            Ref<Thread> t = Thread::spawn(Thread::Entry(&postFromThread));
            if (t) t->join();
            return 0;
        }
    };
    gPostedRuns = 0;
    Ref<Poster> d = make<Poster>();
    app->setDelegate(d);
    openWindow({0, 0, 100, 100});
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(gPostedRuns.load(), 1);
    EXPECT_GE(driver->postedRuns, 1);
    EXPECT_FALSE(gNeedsDisplay);  // the posted run repainted
}

#ifndef _WIN32
// A program that returns from main while the application still holds open
// windows: at exit the windows close through a driver that must still be there.
TEST_P(ApplicationTest, ExitWithOpenWindowsClosesThemBeforeTheDriverGoes) {
    EXPECT_EXIT(
        {
            gApp = app;
            openWindow({0, 0, 100, 100});
            driver = nullptr;
            app = nullptr;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST_P(ApplicationTest, PostedHookWithNothingPendingDoesNothing) {
    gApp = app;
    gNeedsDisplay = true;
    jxRunPosted();
    EXPECT_TRUE(gNeedsDisplay);
}

TEST_P(ApplicationTest, TrackingRunsOncePerPressAndEndsWithMouseUp) {
    Ref<Dragger> dr = make<Dragger>();
    Ref<JXWindow> w = openWindow({0, 0, 200, 200});
    w->contentView()->addSubview(dr, JXRect{0, 0, 100, 100});
    driver->dragSteps = {{12, 12}, {14, 15}};
    app->dispatchEvent(appEvent(JXEventMouseDown, w->handle(), 10, 10));
    EXPECT_EQ(dr->drags, (std::vector<std::pair<int, int>>{{12, 12}, {14, 15}}));
    EXPECT_EQ(dr->up, (std::pair<int, int>{14, 15}));

    dr->up = {-1, -1};
    jxTrackMouse(dr, nullptr);  // outside a press delivery: nothing
    EXPECT_EQ(dr->up, (std::pair<int, int>{-1, -1}));

    gInputReplay = true;  // replay: no drags, one release at the press position
    driver->dragSteps = {{50, 50}};
    dr->drags.clear();
    app->dispatchEvent(appEvent(JXEventMouseDown, w->handle(), 30, 31));
    gInputReplay = false;
    EXPECT_TRUE(dr->drags.empty());
    EXPECT_EQ(dr->up, (std::pair<int, int>{30, 31}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ApplicationTest,
                         ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit),
                         [](const auto& info) { return std::string(jxTestModeName(info.param)); });

// ---- platform ----

TEST(Platform, IdentityOfThisBuild) {
#ifdef _WIN32
    EXPECT_STREQ(JXPlatform::name(), "win32");
    EXPECT_STREQ(JXPlatform::displayName(), "Windows");
#else
    EXPECT_STREQ(JXPlatform::name(), "gtk");
    EXPECT_STREQ(JXPlatform::displayName(), "Linux");
#endif
    EXPECT_FALSE(JXPlatform::fillsScreen());
    EXPECT_EQ(Jaxtor_abi_1_0(), 0);
    Ref<JXViewDriver> a = JXPlatform::driver(), b = JXPlatform::driver();
    if (a) {
        EXPECT_NE(a.get(), b.get());
    }
}

TEST(ApplicationDescription, GeneratedForm) {
    Ref<JXTestDriver> d = JXTestDriver::install(JXTestMode::Gtk);
    Ref<JXApplication> app = make<JXApplication>();
    EXPECT_STREQ(app->description()->cString(), "<JXApplication>(0, 0, 0, 0, 0, 0)");
    gDriver = nullptr;
}

}  // namespace

// ---- recording and replay through the application ----

namespace {

struct PlaybackLog : Object {
    Ref<JXEventRecorder> rec = make<JXEventRecorder>();
    void see(JXEvent* e) { rec->record(e, 0); }
};

struct ReplayTarget : JXView {
    int downs = 0, drags = 0, ups = 0;
    void mouseDown(JXEvent* e) override {
        ++downs;
        trackMouse(e);
    }
    void mouseDragged(JXEvent*) override { ++drags; }
    void mouseUp(JXEvent*) override { ++ups; }
};

TEST(ApplicationReplay, ReplayedInputRepeatsActionsWithoutLiveTracking) {
    Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Win32);
    Ref<JXApplication> app = make<JXApplication>();
    Ref<JXWindow> w = make<JXWindow>();
    w->open("R", JXRect{0, 0, 200, 200}, make<JXView>());
    app->addWindow(w);
    Ref<JXControl> button = make<JXControl>();
    w->contentView()->addSubview(button, JXRect{0, 0, 50, 20});
    Ref<ReplayTarget> dragger = make<ReplayTarget>();
    w->contentView()->addSubview(dragger, JXRect{0, 100, 100, 100});
    Ref<Counter> c = make<Counter>();
    button->setAction(JXControl::Action(c.get(), &Counter::act));

    Ref<PlaybackLog> r = make<PlaybackLog>();
    app->setEventTap(Bound<void(JXEvent*)>(r.get(), &PlaybackLog::see));
    r->rec->start(0);
    app->dispatchEvent(appEvent(JXEventMouseDown, w->handle(), 10, 10));
    driver->dragSteps = {{20, 120}, {30, 130}};
    app->dispatchEvent(appEvent(JXEventMouseDown, w->handle(), 10, 110));
    r->rec->stop();
    app->setEventTap(nullptr);
    EXPECT_EQ(c->fired, 1);
    EXPECT_EQ(dragger->drags, 2);

    // Replay: the click fires again; the drag reaches no live tracking.
    driver->dragSteps = {{99, 199}};
    r->rec->replay(JXEventRecorder::Sink(app.get(), &JXApplication::dispatchEvent));
    EXPECT_EQ(c->fired, 2);
    EXPECT_EQ(dragger->downs, 2);
    EXPECT_EQ(dragger->drags, 2);  // no new drag steps taken
    EXPECT_EQ(dragger->ups, 2);
    EXPECT_EQ(driver->dragSteps.size(), 1u);
    EXPECT_FALSE(gInputReplay);
    app = nullptr;
    w = nullptr;
    gDriver = nullptr;
}

}  // namespace
