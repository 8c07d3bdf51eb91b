// A JXApplication running its main loop on the Windows driver under Wine:
// work posted from another thread reaches the loop through the driver's wake
// message, the close box closes the window, and closing the last window ends
// the run, also when the program closes it (a Quit item).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "foundation/Callback.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "support/PanelOrAlert.h"
#include "support/SnapshotFromTimer.h"
#include "support/win32/W32Watchdog.h"

namespace {

class Fill : public JXView {
public:
    int draws = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        ++draws;
        g->fillRectRGB(bounds(), 20, 140, 60);
    }
};

class CloseFromAnotherThread : public JXApplicationDelegate {
public:
    Ref<JXWindow> window;
    Ref<Fill> view;
    bool postedRan = false;
    uint32_t pixel = 0;
    std::thread poster;

    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        view = make<Fill>();
        view->attachTo(tree, JXRect{0, 0, 120, 90});
        window = make<JXWindow>();
        window->openWithTree("Main loop", JXRect{0, 0, 120, 90}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        // Work from another thread: it reads the window's pixels, then asks
        // for the window to close the way its close box does.
        Ref<CloseFromAnotherThread> self(this);
        poster = std::thread([self] {
            RunLoop::main()->post(makeBlock<void()>([self] {
                self->postedRan = true;
                if (Ref<JXImage> img = self->window->snapshot(nullptr)) self->pixel = img->pixelRaw(60, 45);
                PostMessageA(gW32Hwnds[self->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
            }));
        });
        return 0;
    }
};

TEST(W32Application, RunsUntilItsLastWindowCloses) {
    auto app = make<JXApplication>();
    auto delegate = make<CloseFromAnotherThread>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    if (delegate->poster.joinable()) delegate->poster.join();
    EXPECT_TRUE(jxCast<JXWin32Driver>(gDriver.get()));
    EXPECT_TRUE(delegate->postedRan);
    EXPECT_EQ(delegate->pixel, 0xFF148C3Cu);
    EXPECT_GT(delegate->view->draws, 0);
    EXPECT_FALSE(delegate->window->isOpen());
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
    EXPECT_FALSE(app->isRunning());
}

// A program's 60 Hz timer takes a snapshot of its window at every step: each
// returns to its own step with that step's picture, and neither the timer's
// next firings nor work the step posted run inside it.
TEST(W32Application, SnapshotsFromASixtyHertzTimerRunNothingOfTheProgram) {
    auto app = make<JXApplication>();
    auto d = make<jxtest::SnapshotsFromATimer>();
    app->setDelegate(d);
    // Only ends a run whose snapshots never return: the window's close box.
    W32Watchdog dog(60000, [&d] {
        if (d->window && d->window->handle()) PostMessageA(gW32Hwnds[d->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    d->expectEachStepsOwnPicture();
}

// A window opened before the application started (before run, outside
// applicationDidStart) stays closed and says why; once started, windows
// open. A suite of its own: a process in which nothing booted yet.
TEST(W32NotStarted, AWindowOpenedBeforeTheApplicationStartedStaysClosed) {
    static std::vector<std::string> warnings;
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    auto app = make<JXApplication>();
    auto early = make<JXWindow>();
    early->open("Too early", JXRect{0, 0, 100, 80}, make<Fill>().get());
    EXPECT_FALSE(early->isOpen());
    Log::removeMonitor(monitor);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
    auto delegate = make<CloseFromAnotherThread>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    if (delegate->poster.joinable()) delegate->poster.join();
    EXPECT_GT(delegate->view->draws, 0);
}

// A Quit item that closes the windows by program: the application forgets
// each one, and the run ends with the last.
class CloseByProgram : public JXApplicationDelegate {
public:
    Ref<JXWindow> first, second;
    size_t listedAfterFirst = 99;
    bool stillRunning = false;

    int32_t applicationDidStart(JXApplication* app) override {
        for (Ref<JXWindow>* w : {&first, &second}) {
            *w = make<JXWindow>();
            (*w)->open("Quit", JXRect{0, 0, 100, 80}, make<Fill>().get());
            if (!(*w)->isOpen()) return 1;
            app->addWindow(*w);
        }
        Ref<CloseByProgram> self(this);
        Ref<JXApplication> a(app);
        RunLoop::main()->post(makeBlock<void()>([self, a] {
            self->first->close();
            self->listedAfterFirst = a->windows()->count();
            self->stillRunning = a->isRunning();
            self->second->close();
        }));
        return 0;
    }
};

TEST(W32Application, ClosingTheLastWindowByProgramEndsTheRun) {
    auto app = make<JXApplication>();
    auto delegate = make<CloseByProgram>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(delegate->listedAfterFirst, 1u);
    EXPECT_TRUE(delegate->stillRunning);
    EXPECT_FALSE(delegate->second->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
}

// The close box of a window the program opened without adding it to the
// application closes that window alone: the run goes on with the main window,
// and ends when the main window closes.
class LooseWindow : public JXApplicationDelegate {
public:
    Ref<JXWindow> main, loose;
    bool mainOpenWhenLooseClosed = false;
    int checks = 0;

    int32_t applicationDidStart(JXApplication* app) override {
        main = make<JXWindow>();
        main->open("Main", JXRect{0, 0, 120, 90}, make<Fill>().get());
        loose = make<JXWindow>();
        loose->open("Tool", JXRect{200, 0, 80, 60}, make<Fill>().get());
        if (!main->isOpen() || !loose->isOpen()) return 1;
        app->addWindow(main);
        PostMessageW(gW32Hwnds[loose->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
        check();
        return 0;
    }

    // Looks again from the loop until the loose window is gone, then closes
    // the main window, which ends the run; bounded, so a lost close cannot
    // hang the test.
    void check() {
        Ref<LooseWindow> self(this);
        RunLoop::main()->post(makeBlock<void()>([self] {
            if (self->loose->isOpen() && ++self->checks < 100000) return self->check();
            self->mainOpenWhenLooseClosed = self->main->isOpen();
            self->main->close();
        }));
    }
};

TEST(W32Application, AnUnlistedWindowsCloseBoxClosesItAlone) {
    auto app = make<JXApplication>();
    auto delegate = make<LooseWindow>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(delegate->loose->isOpen());
    EXPECT_TRUE(delegate->mainOpenWhenLooseClosed);  // the loose window's close ended nothing else
    EXPECT_FALSE(delegate->main->isOpen());
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
}

// The end of the session (log off, shut down) asks the application, as a
// Close of the application, which may refuse: an application with unsaved work
// keeps running and says no; once saved, it agrees and its run returns. The
// system's questions come from outside the thread, one per top-level window,
// and the session's end (WM_ENDSESSION) follows each round.
class Guarded : public JXApplication {
public:
    std::atomic<bool> unsaved{true};
    std::atomic<int> asks{0};
    void dispatchEvent(JXEvent* ev) override {
        if (ev && ev->kind == JXEventClose && ev->handle == 0) {
            ++asks;
            if (unsaved) return;  // refused: the work is not saved yet
        }
        JXApplication::dispatchEvent(ev);
    }
};

class LogOff : public JXApplicationDelegate {
public:
    Ref<JXWindow> windows[2];
    Guarded* app = nullptr;
    std::thread system;
    std::vector<LRESULT> answers[2];  // per round, one per window
    int asksAfter[2] = {-1, -1};
    bool closedByTest = false;
    std::atomic<bool> done{false};

    int32_t applicationDidStart(JXApplication*) override {
        HWND hwnds[2] = {};
        for (int k = 0; k < 2; ++k) {
            windows[k] = make<JXWindow>();
            windows[k]->open("Document", JXRect{int16_t(20 + 150 * k), 20, 120, 80}, make<Fill>().get());
            if (!windows[k]->isOpen()) return 1;
            app->addWindow(windows[k]);
            hwnds[k] = gW32Hwnds[windows[k]->handle()];
        }
        Ref<LogOff> self(this);
        system = std::thread([self, hwnds] {
            for (int round = 0; round < 2; ++round) {
                if (round == 1) self->app->unsaved = false;  // the user saved meanwhile
                bool all = true;
                for (HWND w : hwnds) {
                    DWORD_PTR r = 0;
                    SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &r);
                    self->answers[round].push_back(LRESULT(r));
                    all = all && r;
                }
                self->asksAfter[round] = self->app->asks;
                for (HWND w : hwnds) SendNotifyMessageW(w, WM_ENDSESSION, all, ENDSESSION_LOGOFF);
            }
            // Nobody asked the application: end the run the ordinary way.
            if (self->app->asks == 0) {
                self->closedByTest = true;
                for (HWND w : hwnds) PostMessageW(w, WM_CLOSE, 0, 0);
            }
            self->done = true;
        });
        return 0;
    }
};

TEST(W32Application, TheSessionsEndAsksTheApplicationWhichMayRefuse) {
    auto app = make<Guarded>();
    auto delegate = make<LogOff>();
    delegate->app = app.get();
    app->setDelegate(delegate);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);  // nothing left from before
    EXPECT_EQ(app->run(), 0);
    // The system's questions to the windows after the run are still answered
    // (as they are while the program ends).
    while (!delegate->done) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    delegate->system.join();
    EXPECT_FALSE(delegate->closedByTest) << "the run ended only by closing its windows";
    // Unsaved: asked once for both windows, both answers no, still running then.
    EXPECT_EQ(delegate->answers[0], (std::vector<LRESULT>{FALSE, FALSE}));
    EXPECT_EQ(delegate->asksAfter[0], 1);
    // Saved: asked again, yes, and the run returned with the windows still open.
    EXPECT_EQ(delegate->answers[1], (std::vector<LRESULT>{TRUE, TRUE}));
    EXPECT_EQ(delegate->asksAfter[1], 2);
    EXPECT_FALSE(app->isRunning());
    for (Ref<JXWindow>& w : delegate->windows) {
        EXPECT_TRUE(w->isOpen());
        w->close();
    }
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
}

// ---- the run's deadline ---------------------------------------------------------------------------
// A run whose JX_AUTOQUIT deadline passes while an alert or the toolkit's
// file panel waits (opened from the run's turn) ends: the box or the panel
// ends as its close box ends it and run returns. A watchdog ends what is
// still up 15 s later, so a fault fails instead of hanging.
class OneWindow : public JXApplicationDelegate {
public:
    Ref<JXWindow> window;
    int32_t applicationDidStart(JXApplication* app) override {
        window = make<JXWindow>();
        window->openWithTree("Document", JXRect{40, 40, 200, 120}, make<JXViewTree>());
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        return 0;
    }
};

// Every kind of box, and a pop-up menu, run from applicationDidStart (before
// the run's loop) or from the run's turn, ends at the deadline, not before:
// the native dialogs as cancelled, the alert as its cancel, the menu with
// nothing chosen, and run returns. With the thread's quit message queued as
// it opens (the program asked to quit just before), each waits for its
// answer all the same. A loaded machine may take many seconds to show a
// native dialog: the bound is on what the case waits for, from the box on
// screen to the run's end. When the box never shows within a minute, or the
// run goes on 15 s after it showed, the watchdog cancels every dialog and
// menu of the thread and closes the panel, so a fault fails instead of
// hanging.
class OpensABox : public OneWindow {
public:
    static inline jxtest::Box kind = jxtest::Box::alert;
    static inline bool opened = false, quitQueued = false;
    static inline int32_t answer = -1, leftAfter = -1;
    bool atStart = false;
    int32_t applicationDidStart(JXApplication* app) override {
        const int32_t r = OneWindow::applicationDidStart(app);
        if (r == 0 && atStart) open();
        return r;
    }
    static void open() {
        opened = true;
        if (quitQueued) PostQuitMessage(0);
        answer = jxtest::runBox(kind, "Deadline");
        leftAfter = gApp ? gApp->deadlineLeftMs() : -1;
    }
};

BOOL CALLBACK cancelDialog(HWND w, LPARAM) {
    wchar_t cls[16] = {};
    if (IsWindowVisible(w) && GetClassNameW(w, cls, 16) && std::wstring(cls) == L"#32770")
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // A pop-up menu's owner ends the menu when told to cancel modes.
    if (w32HandleOf(w)) PostMessageW(w, WM_CANCELMODE, 0, 0);
    return TRUE;
}

TEST(W32Application, TheDeadlineEndsEveryBoxOpenedAtStartOrLater) {
    for (const jxtest::Box box : jxtest::kEveryBoxAndPopUp) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(jxtest::boxName(box)) + (atStart ? ", run at start" : ", run later"));
            OpensABox::kind = box;
            OpensABox::opened = false;
            OpensABox::quitQueued = true;
            OpensABox::answer = OpensABox::leftAfter = -1;
            SetEnvironmentVariableA("JX_AUTOQUIT", "1500");
            auto app = make<JXApplication>();
            auto delegate = make<OpensABox>();
            delegate->atStart = atStart;
            app->setDelegate(delegate);
            if (!atStart)
                app->everyTurn(
                    [] {
                        if (!OpensABox::opened) OpensABox::open();
                    },
                    10);
            const DWORD ui = GetCurrentThreadId();
            W32Watchdog dog(180000, [ui] {
                EnumThreadWindows(ui, &cancelDialog, 0);
                w32CloseShown(ui, L"Deadline");
            });
            // The box on screen: a dialog, a pop-up menu or the panel's window.
            std::atomic<bool> returned{false};
            std::thread bound([&] {
                const bool shown = w32WaitUntil(
                    [&] {
                        return returned || w32ThreadWindowWhere(ui, [](HWND w) {
                                               const std::wstring cls = w32Class(w);
                                               return IsWindowVisible(w) &&
                                                      (cls == L"#32770" || cls == L"#32768" ||
                                                       w32TitleNoWait(w) == L"Deadline");
                                           }) != nullptr;
                    },
                    60000);
                if (!shown) dog.fire("the box never showed");
                else if (!w32WaitUntil([&] { return returned.load(); }, 15000))
                    dog.fire("the run went on past its deadline");
            });
            EXPECT_EQ(app->run(), 0);
            returned = true;
            bound.join();
            dog.stop();
            SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
            EXPECT_FALSE(dog.fired()) << dog.why();
            EXPECT_TRUE(OpensABox::opened);
            EXPECT_EQ(OpensABox::answer, box == jxtest::Box::alert ? 2 : 0) << "the box ends as cancelled";
            EXPECT_EQ(OpensABox::leftAfter, 0) << "the box ended before the deadline (the queued quit?)";
            EXPECT_FALSE(app->isRunning());
            app->everyTurn(nullptr, 0);
            if (delegate->window->isOpen()) delegate->window->close();
            gApp = nullptr;
        }
    }
}

// A run nested in the running one (from the run's turn, half-way to the
// deadline) ends at that run's deadline, not a whole deadline after it
// began, and the outer run ends with it.
TEST(W32Application, TheDeadlineEndsANestedRun) {
    static int32_t leftBefore, leftAfter;
    static bool nested;
    leftBefore = leftAfter = -1;
    nested = false;
    SetEnvironmentVariableA("JX_AUTOQUIT", "1500");
    auto app = make<JXApplication>();
    auto delegate = make<OneWindow>();
    app->setDelegate(delegate);
    app->everyTurn(
        [] {
            if (nested || gApp->deadlineLeftMs() > 800) return;
            nested = true;
            leftBefore = gApp->deadlineLeftMs();
            gApp->run();
            leftAfter = gApp->deadlineLeftMs();
        },
        10);
    const DWORD ui = GetCurrentThreadId();
    W32Watchdog dog(15000, [ui] { w32CloseShown(ui, L"Document"); });
    EXPECT_EQ(app->run(), 0);
    dog.stop();
    SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
    EXPECT_FALSE(dog.fired());
    EXPECT_TRUE(nested);
    EXPECT_GT(leftBefore, 0);
    EXPECT_EQ(leftAfter, 0) << "the nested run ended before the deadline, or dropped it";
    EXPECT_FALSE(app->isRunning());
    app->everyTurn(nullptr, 0);
    for (uint32_t i = app->windows()->count(); i > 0; --i)
        if (Ref<JXWindow> w = jxCast<JXWindow>(app->windows()->get(i - 1).get())) w->close();
    gApp = nullptr;
}

// ---- a second run in the same process --------------------------------------------------------------
// A program may run its application more than once (an assistant first, then
// its main window). However the first run ended (the user closing its only
// window; its deadline passing while an alert or the toolkit's file panel
// waited, the program then closing the window), the second lasts until its
// own window's close box is pressed, twenty turns on, rather than ending at
// what the first run left behind. The watchdog closes what is still up 15 s
// on, so a fault fails instead of hanging.
class Turns : public OneWindow {
public:
    static inline int turns = 0, closeAt = 0;
    static inline HWND hwnd = nullptr;
    int32_t applicationDidStart(JXApplication* app) override {
        turns = 0;
        const int32_t r = OneWindow::applicationDidStart(app);
        hwnd = r == 0 ? gW32Hwnds[window->handle()] : nullptr;
        return r;
    }
    // The user presses the close box on turn `at`.
    static void closeOnTurn(JXApplication* app, int at) {
        closeAt = at;
        app->everyTurn(
            [] {
                if (++turns == closeAt) PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            },
            10);
    }
};

TEST(W32Application, ASecondRunLastsUntilItsWindowCloses) {
    enum class First { userCloses, deadlineInAlert, deadlineInPanel };
    const struct {
        First end;
        const char* name;
    } firsts[] = {{First::userCloses, "the user closed its window"},
                  {First::deadlineInAlert, "its deadline passed while an alert waited"},
                  {First::deadlineInPanel, "its deadline passed while the panel waited"}};
    const DWORD ui = GetCurrentThreadId();
    for (const auto& first : firsts) {
        SCOPED_TRACE(std::string("the first run ended as ") + first.name);
        auto app = make<JXApplication>();
        {
            Ref<OneWindow> delegate;
            if (first.end == First::userCloses) {
                delegate = make<Turns>();
                app->setDelegate(delegate);
                Turns::closeOnTurn(app.get(), 1);
            } else {
                OpensABox::kind = first.end == First::deadlineInAlert ? jxtest::Box::alert : jxtest::Box::panel;
                OpensABox::opened = false;
                OpensABox::quitQueued = false;
                delegate = make<OpensABox>();
                app->setDelegate(delegate);
                app->everyTurn(
                    [] {
                        if (!OpensABox::opened) OpensABox::open();
                    },
                    10);
                SetEnvironmentVariableA("JX_AUTOQUIT", "1500");
            }
            W32Watchdog dog(15000, [ui] {
                EnumThreadWindows(ui, &cancelDialog, 0);
                w32CloseShown(ui, L"Deadline");
                w32CloseShown(ui, L"Document");
            });
            EXPECT_EQ(app->run(), 0);
            dog.stop();
            SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
            ASSERT_FALSE(dog.fired()) << "the first run";
            app->everyTurn(nullptr, 0);
            if (delegate->window->isOpen()) delegate->window->close();
        }
        auto second = make<Turns>();
        app->setDelegate(second);
        Turns::closeOnTurn(app.get(), 20);
        W32Watchdog dog(15000, [ui] { w32CloseShown(ui, L"Document"); });
        EXPECT_EQ(app->run(), 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "the second run went on past its window's close";
        EXPECT_GE(Turns::turns, 20) << "the second run ended before its window's close box was pressed";
        EXPECT_FALSE(second->window->isOpen());
        EXPECT_FALSE(app->isRunning());
        app->everyTurn(nullptr, 0);
        if (second->window->isOpen()) second->window->close();
        gApp = nullptr;
    }
}

// A window the program keeps open from its first run (ended by its
// deadline) is still that window in the second: the second run's window gets
// a handle of its own, and closing it leaves the first one open.
TEST(W32Application, AWindowKeptFromTheFirstRunStaysItselfInTheSecond) {
    auto app = make<JXApplication>();
    auto first = make<OneWindow>();
    app->setDelegate(first);
    SetEnvironmentVariableA("JX_AUTOQUIT", "300");
    EXPECT_EQ(app->run(), 0);
    ASSERT_TRUE(first->window->isOpen());
    const HWND firstHwnd = gW32Hwnds[first->window->handle()];
    auto second = make<OneWindow>();
    app->setDelegate(second);
    EXPECT_EQ(app->run(), 0);
    SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
    ASSERT_TRUE(second->window->isOpen());
    EXPECT_NE(second->window->handle(), first->window->handle());
    EXPECT_EQ(gW32Hwnds[first->window->handle()], firstHwnd) << "the first window lost its handle";
    second->window->close();
    EXPECT_TRUE(first->window->isOpen());
    EXPECT_TRUE(IsWindow(firstHwnd) && IsWindowVisible(firstHwnd)) << "closing the second window closed the first";
    first->window->close();
    EXPECT_FALSE(IsWindow(firstHwnd));
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
    gApp = nullptr;
}

// Every box and a pop-up menu run before the application started (as for
// bad command-line arguments) open nothing: the alert answers its cancel, a
// dialog and the menu nothing, and each says why. A suite of its own: a process in which nothing booted.
TEST(W32BoxesNotStarted, BoxesRunBeforeTheApplicationStartedAnswerCancelAndSayWhy) {
    static std::vector<std::string> warnings;
    const Log::Monitor monitor([](const String*, uint8_t level, const String* message) {
        if (level == Log::levelWarning()) warnings.push_back(message->cString());
    });
    Log::addMonitor(monitor);
    auto app = make<JXApplication>();
    for (const jxtest::Box box : jxtest::kEveryBoxAndPopUp) {
        SCOPED_TRACE(jxtest::boxName(box));
        warnings.clear();
        // A box that did open would wait for an answer: the watchdog gives it one.
        const DWORD ui = GetCurrentThreadId();
        W32Watchdog dog(5000, [ui] { EnumThreadWindows(ui, &cancelDialog, 0); });
        EXPECT_EQ(jxtest::runBox(box, "Too early"), box == jxtest::Box::alert ? 2 : 0);
        dog.stop();
        EXPECT_FALSE(dog.fired()) << "a box opened before the application started";
        ASSERT_GE(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("has not started"), std::string::npos) << warnings[0];
    }
    Log::removeMonitor(monitor);
    SetEnvironmentVariableA("JX_AUTOQUIT", "300");
    auto delegate = make<OneWindow>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    SetEnvironmentVariableA("JX_AUTOQUIT", nullptr);
    EXPECT_TRUE(delegate->window->isOpen());
    delegate->window->close();
    gApp = nullptr;
}

}  // namespace
