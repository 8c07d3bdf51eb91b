// The application's thread-facing paths, also run under ThreadSanitizer:
// work posted into a running application from other threads (through the
// main run loop's wake hook and the driver's wake), the timers the loop's
// timer thread posts back, and notifications posted on the loop's thread to
// observers whose last references other threads drop meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/Notification.h"
#include "foundation/RunLoop.h"
#include "foundation/Thread.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXWindow.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPostsEach = 60;

// One observer of the "tick" notification; worker threads hold the last
// reference to half of them and drop it halfway through their posts.
struct Listener : Object {
    int heard = 0;  // touched only on the loop's thread
    void tick(Notification*) { ++heard; }
};

// Everything the threads and the loop share; what the loop alone touches is
// plain, so a run of posted work off the loop's thread is a reported race.
struct Shared {
    std::thread::id loopThread;
    int ran = 0;          // posted blocks run so far (loop thread only)
    int offLoop = 0;      // posted blocks that ran on another thread
    int timerFires = 0;   // loop thread only
    Ref<Timer> timer;
    Ref<JXApplication> app;
    Ref<Listener> kept[kThreads];
    Ref<Listener> dropped[kThreads];  // each worker's to drop
    std::atomic<int> workersDone{0};
};
Shared* gShared = nullptr;

void maybeStop() {
    Shared& s = *gShared;
    if (s.ran == kThreads * kPostsEach && s.timerFires >= 3) s.app->stop();
}

void postTicks(int worker) {
    Shared& s = *gShared;
    Ref<Listener> mine = std::move(s.dropped[worker]);
    for (int i = 0; i < kPostsEach; ++i) {
        RunLoop::main()->post(makeBlock<void()>([] {
            Shared& sh = *gShared;
            if (std::this_thread::get_id() != sh.loopThread) ++sh.offLoop;
            ++sh.ran;
            NotificationCenter::shared()->post(String::withCString("tick"), nullptr);
            maybeStop();
        }));
        if (i == kPostsEach / 2) mine = nullptr;  // the last reference goes on this thread
    }
    s.workersDone.fetch_add(1);
}

void worker0() { postTicks(0); }
void worker1() { postTicks(1); }
void worker2() { postTicks(2); }
void worker3() { postTicks(3); }

struct Starter : JXApplicationDelegate {
    std::vector<Ref<Thread>> threads;
    int32_t applicationDidStart(JXApplication*) override {
        Shared& s = *gShared;
        s.timer = RunLoop::main()->every(1, makeBlock<void()>([] {
            Shared& sh = *gShared;
            if (std::this_thread::get_id() != sh.loopThread) ++sh.offLoop;
            if (++sh.timerFires == 3) sh.timer->cancel();
            maybeStop();
        }));
        for (auto fn : {&worker0, &worker1, &worker2, &worker3}) threads.push_back(Thread::spawn(Thread::Entry(fn)));
        return 0;
    }
};

}  // namespace

TEST(ApplicationThreads, WorkPostedFromOtherThreadsRunsOnTheLoopWhileItRuns) {
    for (JXTestMode mode : {JXTestMode::Gtk, JXTestMode::Win32}) {
        Ref<JXViewDriver> saved = gDriver;
        Ref<JXTestDriver> driver = JXTestDriver::install(mode);
        Shared s;
        gShared = &s;
        s.loopThread = std::this_thread::get_id();
        s.app = make<JXApplication>();
        s.app->setDriver(driver);
        Ref<NotificationCenter> nc = NotificationCenter::shared();
        for (int t = 0; t < kThreads; ++t) {
            s.kept[t] = make<Listener>();
            s.dropped[t] = make<Listener>();
            for (Listener* l : {s.kept[t].get(), s.dropped[t].get()})
                nc->addObserver(l, NotificationCenter::Callback(l, &Listener::tick), String::withCString("tick"), nullptr);
        }
        Ref<JXWindow> w = make<JXWindow>();
        w->open("Threads", JXRect{0, 0, 100, 100}, make<JXView>().get());
        s.app->addWindow(w);
        Ref<Starter> d = make<Starter>();
        s.app->setDelegate(d);

        EXPECT_EQ(s.app->run(), 0);
        for (Ref<Thread>& t : d->threads) t->join();
        EXPECT_EQ(s.workersDone.load(), kThreads);
        EXPECT_EQ(s.ran, kThreads * kPostsEach);
        EXPECT_GE(s.timerFires, 3);
        EXPECT_EQ(s.offLoop, 0);
        // Every kept listener heard every tick posted while it lived.
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(s.kept[t]->heard, kThreads * kPostsEach);
        for (int t = 0; t < kThreads; ++t) nc->removeObserver(s.kept[t]);
        EXPECT_EQ(nc->observerCount(), 0u);

        // Windows free their node stores through the driver: they go first.
        w->close();
        w = nullptr;
        s.app = nullptr;
        gApp = nullptr;
        gShared = nullptr;
        gDriver = saved;
    }
}

// A run nested in the running one that ends at once (its delegate declines
// the second start) leaves the outer run woken by work other threads post:
// a post made after it returns still runs, and the outer run ends by it.
TEST(ApplicationThreads, WorkPostedAfterANestedRunEndedStillWakesTheOuterRun) {
    struct Declines : JXApplicationDelegate {
        int starts = 0;
        int32_t applicationDidStart(JXApplication*) override { return ++starts == 1 ? 0 : 1; }
    };
    static int turns;
    static bool nestedDone, postedRan;
    for (JXTestMode mode : {JXTestMode::Gtk, JXTestMode::Win32}) {
        turns = 0;
        nestedDone = postedRan = false;
        Ref<JXViewDriver> saved = gDriver;
        Ref<JXTestDriver> driver = JXTestDriver::install(mode);
        Ref<JXApplication> app = make<JXApplication>();
        app->setDriver(driver);
        Ref<JXWindow> w = make<JXWindow>();
        w->open("Nested", JXRect{0, 0, 100, 100}, make<JXView>().get());
        app->addWindow(w);
        Ref<Declines> d = make<Declines>();
        app->setDelegate(d);
        app->everyTurn(
            [] {
                // Bounded: a post that never wakes the loop fails here.
                if (++turns > 20000) gApp->stop();
                if (!nestedDone) {
                    nestedDone = true;
                    EXPECT_EQ(gApp->run(), 1);
                    return;
                }
                // A few waits later, once the nested run's own wake is used up.
                if (turns != 5) return;
                std::thread poster([] {
                    RunLoop::main()->post(makeBlock<void()>([] {
                        postedRan = true;
                        gApp->stop();
                    }));
                });
                poster.join();
            },
            1);
        EXPECT_EQ(app->run(), 0);
        EXPECT_TRUE(nestedDone);
        EXPECT_EQ(d->starts, 2);
        EXPECT_TRUE(postedRan) << "the post after the nested run never woke the outer run";
        app->everyTurn(nullptr, 0);
        w->close();
        w = nullptr;
        app = nullptr;
        gApp = nullptr;
        gDriver = saved;
    }
}
