// The run loop with real threads, and its timers both through a test clock
// (deterministic passes) and through the real timer thread. Every wait is
// bounded so that a fault fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "support/TestThreads.h"

namespace {

using Work = RunLoop::Work;

template <class F>
Ref<Work> work(F f) {
    return makeBlock<void()>(std::move(f));
}

std::string describe(Object* o) { return String::withFormat("%@", o)->cString(); }

// ---- posted work -------------------------------------------------------------------------
TEST(RunLoopPosting, RunPendingRunsInPostingOrderAndCounts) {
    Ref<RunLoop> loop = make<RunLoop>();
    EXPECT_EQ(loop->runPending(), 0u);
    std::string seen;
    for (char c : std::string("ABC")) loop->post(work([&seen, c] { seen += c; }));
    EXPECT_EQ(seen, "");
    EXPECT_EQ(loop->runPending(), 3u);
    EXPECT_EQ(seen, "ABC");
    EXPECT_EQ(loop->runPending(), 0u);
}

// Posted work that throws leaves runPending with the exception; the work
// after it is neither lost nor run out of order (the next call runs it, and
// the owner is woken for it), and nothing is leaked.
TEST(RunLoopPosting, WorkThatThrowsLosesNoneOfTheWorkAfterIt) {
    Ref<RunLoop> loop = make<RunLoop>();
    int wakes = 0;
    loop->setWakeHook(work([&wakes] { ++wakes; }), true);
    std::string seen;
    loop->post(work([&seen] { seen += 'A'; }));
    loop->post(work([&seen] {
        seen += 'B';
        throw std::runtime_error("B failed");
    }));
    loop->post(work([&seen] { seen += 'C'; }));
    loop->post(work([&seen] { seen += 'D'; }));
    wakes = 0;
    EXPECT_THROW(loop->runPending(), std::runtime_error);
    EXPECT_EQ(seen, "AB");
    EXPECT_EQ(wakes, 1);
    loop->post(work([&seen] { seen += 'E'; }));
    EXPECT_EQ(loop->runPending(), 3u);
    EXPECT_EQ(seen, "ABCDE");
    // The last item throwing leaves nothing behind.
    loop->post(work([] { throw std::runtime_error("last"); }));
    wakes = 0;
    EXPECT_THROW(loop->runPending(), std::runtime_error);
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(loop->runPending(), 0u);
    loop->setWakeHook(nullptr, false);
}

TEST(RunLoopPosting, ProducersAreEachSeenInOrder) {
    Ref<RunLoop> loop = make<RunLoop>();
    constexpr int kProducers = 4, kItems = 500;
    std::vector<std::vector<int>> seen(kProducers);  // only the draining thread writes
    std::vector<Running> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.push_back(start([&, p] {
            for (int i = 0; i < kItems; ++i) {
                loop->post(work([&seen, p, i] { seen[p].push_back(i); }));
                if (i % 64 == 0) Thread::yield();
            }
        }));
    }
    uint32_t ran = 0;
    waitUntil([&] {
        ran += loop->runPending();
        return ran == kProducers * kItems;
    });
    for (Running& r : producers) ASSERT_TRUE(finish(r));
    ran += loop->runPending();
    EXPECT_EQ(ran, uint32_t(kProducers * kItems));
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(kItems)) << "producer " << p;
        for (int i = 0; i < kItems; ++i) ASSERT_EQ(seen[p][i], i) << "producer " << p;
    }
}

TEST(RunLoopPosting, WorkPostedDuringRunPendingWaitsForTheNextCall) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::string seen;
    std::atomic<bool> otherPosted{false};
    Running other;
    loop->post(work([&] {
        seen += 'A';
        loop->post(work([&] { seen += 'B'; }));  // from the batch itself
        other = start([&] {
            loop->post(work([&] { seen += 'C'; }));  // from another thread
            otherPosted = true;
        });
        waitUntil([&] { return otherPosted.load(); });
    }));
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(seen, "A");
    ASSERT_TRUE(finish(other));
    EXPECT_EQ(loop->runPending(), 2u);
    EXPECT_EQ(seen, "ABC");
}

TEST(RunLoopPosting, WakeHookRunsOncePerPostOnThePostingThread) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> calls{0};
    std::vector<uint32_t> callers;
    Ref<Mutex> m = make<Mutex>();
    Ref<Work> hook = work([&] {
        m->lock();
        callers.push_back(Thread::currentId());
        m->unlock();
        ++calls;
    });
    loop->post(work([] {}));  // no hook yet
    loop->setWakeHook(hook, false);
    loop->post(work([] {}));  // installed but not enabled
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(describe(loop), "<RunLoop>(0, 0)");

    loop->setWakeHook(hook, true);
    EXPECT_EQ(describe(loop), "<RunLoop>(0, 1)");
    std::atomic<uint32_t> producerId{0};
    Running producer = start([&] {
        producerId = Thread::currentId();
        for (int i = 0; i < 5; ++i) loop->post(work([] {}));
    });
    ASSERT_TRUE(finish(producer));
    EXPECT_EQ(calls.load(), 5);
    for (uint32_t id : callers) EXPECT_EQ(id, producerId.load());
    EXPECT_EQ(loop->runPending(), 7u);  // running work does not call the hook
    EXPECT_EQ(calls.load(), 5);
}

// A subclass that overrides _wakeOwner hears every post (and still wakes the
// hook when it calls the base); one that does not override it wakes the hook
// as the plain class does.
class CountingWakeLoop : public RunLoop {
public:
    std::atomic<int> wakes{0};
    bool callBase = false;
    void _wakeOwner() override {
        ++wakes;
        if (callBase) RunLoop::_wakeOwner();
    }
};
class QuietSubclassLoop : public RunLoop {};

TEST(RunLoopPosting, PostWakesThroughAnOverriddenWakeOwner) {
    Ref<CountingWakeLoop> loop = make<CountingWakeLoop>();
    std::atomic<int> hookCalls{0};
    loop->setWakeHook(work([&] { ++hookCalls; }), true);
    loop->post(work([] {}));
    loop->post(work([] {}));
    EXPECT_EQ(loop->wakes.load(), 2);
    EXPECT_EQ(hookCalls.load(), 0);  // the override decides
    loop->callBase = true;
    loop->post(work([] {}));
    EXPECT_EQ(loop->wakes.load(), 3);
    EXPECT_EQ(hookCalls.load(), 1);
    EXPECT_EQ(loop->runPending(), 3u);

    Ref<QuietSubclassLoop> quiet = make<QuietSubclassLoop>();
    quiet->setWakeHook(work([&] { ++hookCalls; }), true);
    quiet->post(work([] {}));
    EXPECT_EQ(hookCalls.load(), 2);
    EXPECT_EQ(quiet->runPending(), 1u);
}

TEST(RunLoopPosting, HookThatReplacesItselfDoesNotDeadlock) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> calls{0};
    loop->setWakeHook(work([&] {
                          ++calls;
                          loop->setWakeHook(nullptr, false);
                      }),
                      true);
    Running poster = start([&] {
        loop->post(work([] {}));
        loop->post(work([] {}));
    });
    EXPECT_TRUE(finish(poster));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(loop->runPending(), 2u);
}

TEST(RunLoopPosting, StopWinsOverPendingWorkAndIsUsedUp) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::string seen;
    loop->post(work([&] { seen += 'A'; }));
    loop->stop();
    Running first = start([&] { loop->run(); });  // returns at once
    if (!finish(first)) {
        loop->stop();
        FAIL() << "run did not return after an earlier stop";
    }
    EXPECT_EQ(seen, "");
    loop->post(work([&] { seen += 'B'; }));
    loop->post(work([&] { loop->stop(); }));
    loop->post(work([&] { seen += 'C'; }));  // after the stop: left pending
    Running second = start([&] { loop->run(); });
    if (!finish(second)) {
        loop->stop();
        FAIL() << "run did not end at the posted stop";
    }
    EXPECT_EQ(seen, "AB");
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(seen, "ABC");
}

TEST(RunLoopPosting, RunOnAnotherThreadRunsPostsUntilStop) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<uint32_t> runnerId{0};
    std::vector<uint32_t> ranOn;
    Running runner = start([&] {
        runnerId = Thread::currentId();
        loop->run();
    });
    for (int i = 0; i < 50; ++i) loop->post(work([&] { ranOn.push_back(Thread::currentId()); }));
    // ranOn is written by the runner only, and read once it has stopped.
    loop->post(work([&] { loop->stop(); }));
    ASSERT_TRUE(finish(runner));
    ASSERT_EQ(ranOn.size(), 50u);
    for (uint32_t id : ranOn) EXPECT_EQ(id, runnerId.load());
}

// A block posted right behind itself shares a queue entry: order, counts and
// references must come out as if every post were queued on its own.
TEST(RunLoopPosting, RepeatedPostsMatchAPlainQueue) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::string seen, model, queued;
    Ref<Work> a = work([&seen] { seen += 'a'; });
    Ref<Work> b = work([&seen] { seen += 'b'; });
    // Posts `a` while it runs, which lands behind whatever is queued by then.
    Ref<Work> again = work([&seen, &loop, &a] {
        seen += 'r';
        loop->post(a);
    });
    std::mt19937 rng(44);
    for (int step = 0; step < 300; ++step) {
        const unsigned op = rng() % 10;
        if (op < 4) {
            loop->post(a);
            queued += 'a';
        } else if (op < 6) {
            loop->post(b);
            queued += 'b';
        } else if (op < 7) {
            loop->post(again);
            queued += 'r';
        } else {
            std::string next;
            for (char c : queued) {
                model += c;
                if (c == 'r') next += 'a';
            }
            const uint32_t n = uint32_t(queued.size());
            queued = next;
            ASSERT_EQ(loop->runPending(), n) << step;
            ASSERT_EQ(seen, model) << step;
        }
    }
    while (loop->runPending() != 0) {
    }
    // Every queued reference was dropped once.
    EXPECT_EQ(a->retainCount(), 1);
    EXPECT_EQ(b->retainCount(), 1);
    EXPECT_EQ(again->retainCount(), 1);

    // The queue holds a block posted twice after its poster lets go of it.
    int runs = 0;
    Ref<Work> once = work([&runs] { ++runs; });
    loop->post(once);
    loop->post(once);
    once = nullptr;
    EXPECT_EQ(loop->runPending(), 2u);
    EXPECT_EQ(runs, 2);
}

TEST(RunLoopPosting, RunTakesRepeatedPostsOneAtATime) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> runs{0};
    Ref<Work> tick = work([&runs] { ++runs; });
    Running runner = start([&] { loop->run(); });
    for (int i = 0; i < 40; ++i) loop->post(tick);
    loop->post(work([&] { loop->stop(); }));
    ASSERT_TRUE(finish(runner));
    EXPECT_EQ(runs.load(), 40);
    EXPECT_EQ(tick->retainCount(), 1);
    EXPECT_EQ(loop->runPending(), 0u);
}

TEST(RunLoopPosting, MainLoopIsOneLoop) {
    Ref<RunLoop> a = RunLoop::main();
    Ref<RunLoop> b = RunLoop::main();
    EXPECT_EQ(a.get(), b.get());
    std::string seen;
    a->post(work([&] { seen += 'x'; }));
    EXPECT_EQ(b->runPending(), 1u);
    EXPECT_EQ(seen, "x");
}

// ---- timers through the test clock -----------------------------------------------------
// The loop reads this clock; it moves only when a test moves it, and the test
// runs the timer passes itself. The real timer thread runs too, but with a
// frozen clock its passes can only repeat what the test's pass does.
std::atomic<int64_t> gFakeNowUs{0};
int64_t fakeNow() { return gFakeNowUs.load(); }

class RunLoopTimers : public ::testing::Test {
protected:
    void SetUp() override {
        gFakeNowUs = 1000000;
        loop = make<RunLoop>();
        loop->_setClock(&fakeNow);
    }
    void TearDown() override {
        for (Timer* t : timers) t->cancel();
        loop->_tick();  // drops the cancelled timers, which hold the loop
        loop->runPending();
    }
    Ref<Timer> keep(Ref<Timer> t) {
        timers.push_back(t);
        return t;
    }
    void advanceMs(int64_t ms) { gFakeNowUs += ms * 1000; }

    Ref<RunLoop> loop;
    std::vector<Ref<Timer>> timers;
    std::string seen;
};

TEST_F(RunLoopTimers, DueTimersAreQueuedInSchedulingOrder) {
    keep(loop->after(20, work([&] { seen += 'A'; })));
    keep(loop->after(10, work([&] { seen += 'B'; })));  // due earlier, scheduled later
    keep(loop->after(30, work([&] { seen += 'C'; })));
    advanceMs(9);
    EXPECT_EQ(loop->_tick(), 1000000 + 10000);
    EXPECT_EQ(loop->runPending(), 0u);
    advanceMs(16);  // 25 ms: A and B due
    EXPECT_EQ(loop->_tick(), 1000000 + 30000);
    EXPECT_EQ(loop->runPending(), 2u);
    EXPECT_EQ(seen, "AB");
    advanceMs(5);
    EXPECT_EQ(loop->_tick(), -1);  // nothing left
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(seen, "ABC");
}

TEST_F(RunLoopTimers, LatePeriodicTimerFiresOnceAndReschedulesFromNow) {
    int fired = 0;
    Ref<Timer> t = keep(loop->every(10, work([&] { ++fired; })));
    EXPECT_EQ(describe(t), "<Timer>(" + std::to_string(int16_t(uint16_t(1010000))) + ", 10000, 0)");
    advanceMs(45);  // due at 10, 20, 30 and 40: one firing
    EXPECT_EQ(loop->_tick(), 1045000 + 10000);
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(fired, 1);
    advanceMs(9);
    loop->_tick();
    EXPECT_EQ(loop->runPending(), 0u);
    advanceMs(1);  // 55 ms: due again
    EXPECT_EQ(loop->_tick(), 1065000);  // on time: the next is one period later
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(fired, 2);
}

// A periodic timer whose last firing has not run yet (an owner that fell
// behind, or work that outlasts its period) queues no other: piled-up
// firings would make every batch longer than the last. Once its firing runs,
// the next comes at the next period; a firing that is running lets the next
// be queued.
TEST_F(RunLoopTimers, APeriodicTimerQueuesOneFiringAtATime) {
    int fired = 0;
    Ref<Timer> t = keep(loop->every(10, work([&] { ++fired; })));
    advanceMs(10);
    EXPECT_EQ(loop->_tick(), 1020000);
    for (int i = 0; i < 5; ++i) {  // the owner runs nothing for 50 ms
        advanceMs(10);
        EXPECT_EQ(loop->_tick(), gFakeNowUs.load() + 10000) << i;
    }
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(fired, 1);
    advanceMs(10);
    loop->_tick();
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(fired, 2);

    // Work that takes 25 ms of a 10-ms timer: each firing runs alone, and the
    // period that ends while it runs queues the one after it.
    int slow = 0;
    t->cancel();
    keep(loop->every(10, work([&] {
        ++slow;
        for (int ms = 0; ms < 25; ms += 5) {
            advanceMs(5);
            loop->_tick();
        }
    })));
    advanceMs(10);
    loop->_tick();
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(loop->runPending(), 1u) << "batch " << i;
    EXPECT_EQ(slow, 20);
}

// A firing taken to run behind work that runs a loop of its own (a box
// asked from posted work) does not stop its timer: the inner loop runs the
// timer's next firings, one a period.
TEST_F(RunLoopTimers, AFiringWaitingBehindAnInnerLoopLetsTheTimerGoOn) {
    int ticks = 0, inside = 0;
    bool inBox = false;
    keep(loop->after(10, work([&] {  // scheduled first: ahead of the timer's firing in one batch
        inBox = true;
        for (int i = 0; i < 5; ++i) {  // the box's loop, a period a turn
            advanceMs(10);
            loop->_tick();
            loop->runPending();
        }
        inBox = false;
    })));
    keep(loop->every(10, work([&] {
        ++ticks;
        if (inBox) ++inside;
    })));
    advanceMs(10);
    loop->_tick();
    EXPECT_EQ(loop->runPending(), 2u);
    EXPECT_EQ(inside, 5);
    EXPECT_EQ(ticks, 6);  // and the firing that waited behind the box
}

// On the real timer thread: a 2-ms timer whose work takes 10 ms, run by an
// owner that drains the loop as a window's loop does. Every batch runs one
// firing; before, the batches grew each time until the owner froze.
TEST(RunLoopTimerThread, WorkThatOutlastsItsPeriodNeverPilesUp) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> fired{0};
    Ref<Timer> t = loop->every(2, work([&] {
        ++fired;
        Thread::sleepMs(10);
    }));
    uint32_t largest = 0;
    const int64_t end = _runloop_now_us() + 300000;
    while (_runloop_now_us() < end) {
        const uint32_t n = loop->runPending();
        if (n > largest) largest = n;
        if (n == 0) Thread::sleepMs(1);
    }
    t->cancel();
    EXPECT_LE(largest, 1u);
    EXPECT_GE(fired.load(), 5);
    Thread::sleepMs(5);
    loop->runPending();  // a firing queued before the cancel does nothing
}

TEST_F(RunLoopTimers, CancelledQueuedFiringIsSuppressed) {
    int fired = 0;
    Ref<Timer> t = keep(loop->every(5, work([&] { ++fired; })));
    advanceMs(5);
    loop->_tick();
    t->cancel();
    EXPECT_TRUE(t->isCancelled());
    EXPECT_EQ(loop->runPending(), 1u);  // the item runs, but does nothing
    EXPECT_EQ(fired, 0);
    advanceMs(50);
    EXPECT_EQ(loop->_tick(), -1);  // dropped
    EXPECT_EQ(loop->runPending(), 0u);
}

TEST_F(RunLoopTimers, IntervalZeroFiresOnceAndAfterZeroAtTheNextPass) {
    int once = 0, soon = 0;
    keep(loop->every(0, work([&] { ++once; })));
    keep(loop->after(0, work([&] { ++soon; })));
    EXPECT_EQ(loop->_tick(), -1);
    EXPECT_EQ(loop->runPending(), 2u);
    advanceMs(1000);
    loop->_tick();
    EXPECT_EQ(loop->runPending(), 0u);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(soon, 1);
}

TEST_F(RunLoopTimers, OnePassWakesTheOwnerOnceHoweverManyFire) {
    std::atomic<int> wakes{0};
    loop->setWakeHook(work([&] { ++wakes; }), true);
    for (int i = 0; i < 3; ++i) keep(loop->after(1, work([] {})));
    advanceMs(2);
    loop->_tick();
    EXPECT_EQ(loop->runPending(), 3u);
    // The pass that queued them woke the owner once; when the timer thread
    // ran that pass, its call may come a moment later.
    EXPECT_TRUE(waitUntil([&] { return wakes.load() >= 1; }));
    Thread::sleepMs(10);
    EXPECT_EQ(wakes.load(), 1);
}

TEST(RunLoopTimerValues, CounterToMicroseconds) {
    struct Row {
        int64_t c, f, expected;
    };
    const Row rows[] = {
        {0, 10000000, 0},
        {10000000, 10000000, 1000000},
        {15, 10000000, 1},                                     // 1.5 µs truncates
        {INT64_MAX, 10000000, 922337203685477580LL},           // no overflow in the product
        {3000000123, 3000000000, 1000000},                     // odd frequency
        {5, 0, 0},                                             // no frequency
    };
    for (const Row& row : rows) EXPECT_EQ(jxCounterToMicroseconds(row.c, row.f), row.expected) << row.c;
    int64_t a = _runloop_now_us();
    Thread::sleepMs(5);
    EXPECT_GE(_runloop_now_us() - a, 4000);
}

// ---- timers on the real timer thread --------------------------------------------------
TEST(RunLoopTimerThread, DueWorkIsPostedBackAndRunsOnTheOwner) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> wakes{0};
    loop->setWakeHook(work([&] { ++wakes; }), true);
    std::atomic<uint32_t> ranOn{0};
    Ref<Timer> t = loop->after(0, work([&] { ranOn = Thread::currentId(); }));
    ASSERT_TRUE(waitUntil([&] { return wakes.load() > 0; }));
    EXPECT_EQ(loop->runPending(), 1u);
    EXPECT_EQ(ranOn.load(), Thread::currentId());
}

TEST(RunLoopTimerThread, PeriodicTimerKeepsFiringUntilCancelled) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> fired{0};
    Running runner = start([&] { loop->run(); });
    Ref<Timer> t = loop->every(2, work([&] { ++fired; }));
    EXPECT_TRUE(waitUntil([&] { return fired.load() >= 3; }));
    t->cancel();
    loop->post(work([&] { loop->stop(); }));
    ASSERT_TRUE(finish(runner));
    int settled = fired.load();
    Thread::sleepMs(20);
    EXPECT_EQ(loop->runPending(), 0u);
    EXPECT_EQ(fired.load(), settled);
}

TEST(RunLoopTimerThread, ANewEarlierTimerWakesTheSleepingThread) {
    Ref<RunLoop> loop = make<RunLoop>();
    std::atomic<int> wakes{0};
    loop->setWakeHook(work([&] { ++wakes; }), true);
    Ref<Timer> late = loop->after(3600000, work([] {}));  // the thread sleeps for an hour
    Thread::sleepMs(10);
    Ref<Timer> soon = loop->after(1, work([] {}));
    EXPECT_TRUE(waitUntil([&] { return wakes.load() > 0; }));
    EXPECT_EQ(loop->runPending(), 1u);
    late->cancel();
    loop->_tick();  // drops it, so the loop can go
}

// Regression: the timer thread of a loop other than the main one used a plain
// pointer to its loop, so releasing the loop after its first timer left the
// thread working on freed memory.
TEST(RunLoopTimerThread, ReleasingALoopAfterItsFirstTimerIsSafe) {
    Weak<RunLoop> gone;
    {
        Ref<RunLoop> loop = make<RunLoop>();
        gone = loop.get();
        std::atomic<int> wakes{0};
        loop->setWakeHook(work([&] { ++wakes; }), true);
        loop->after(0, work([] {}));
        ASSERT_TRUE(waitUntil([&] { return wakes.load() > 0; }));
        EXPECT_EQ(loop->runPending(), 1u);
        loop->setWakeHook(nullptr, false);
    }
    EXPECT_EQ(gone.get(), nullptr);
    // A loop whose cancelled timer is dropped by the timer thread's own pass
    // is released on that thread. (A frozen clock keeps the timer from coming
    // due first: a queued firing holds its timer, and so the loop, until run.)
    {
        Ref<RunLoop> loop = make<RunLoop>();
        gone = loop.get();
        loop->_setClock(+[]() -> int64_t { return 5000000; });
        loop->every(1, work([] {}))->cancel();
    }
    EXPECT_TRUE(waitUntil([&] { return gone.get() == nullptr; }));
    // Give an ended timer thread the chance to touch what it should not.
    Thread::sleepMs(20);
}

// A queued firing holds its timer and the timer its loop: a loop dropped with
// a firing queued lives on (and so does its timer thread) until the firing
// has run; then it goes.
TEST(RunLoopTimerThread, ALoopWithAQueuedFiringLivesUntilTheFiringRuns) {
    gFakeNowUs = 1000000;
    Weak<RunLoop> held;
    int ran = 0;
    {
        Ref<RunLoop> loop = make<RunLoop>();
        held = loop.get();
        loop->_setClock(&fakeNow);
        loop->after(0, work([&] { ++ran; }));
        loop->_tick();  // the firing is queued
    }
    Ref<RunLoop> again = held.strong();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->runPending(), 1u);
    EXPECT_EQ(ran, 1);
    again = nullptr;
    EXPECT_TRUE(waitUntil([&] { return held.get() == nullptr; }));
}

}  // namespace
