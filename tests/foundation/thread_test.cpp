// Threads, locks, condition variables and the clock, with real threads. Every
// wait is bounded so that a fault fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "foundation/Thread.h"
#include "support/TestThreads.h"

namespace {

// ---- Thread ------------------------------------------------------------------------
TEST(Thread, SpawnRunsTheEntryOnAnotherThreadAndJoinsOnce) {
    std::atomic<uint32_t> seenId{0};
    Running r = start([&] { seenId = Thread::currentId(); });
    ASSERT_TRUE(r.thread->isValid());
    EXPECT_TRUE(r.thread->join());
    EXPECT_FALSE(r.thread->isValid());
    EXPECT_NE(seenId.load(), 0u);
    EXPECT_NE(seenId.load(), Thread::currentId());
    EXPECT_FALSE(r.thread->join());  // nothing left to wait for
}

TEST(Thread, PlainFunctionEntryRuns) {
    static std::atomic<int> calls{0};
    Ref<Thread> t = Thread::spawn(Thread::Entry(+[] { ++calls; }));
    ASSERT_TRUE(t->isValid());
    EXPECT_TRUE(t->join());
    EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, EntryWithoutFunctionGivesAThreadThatIsNotValid) {
    Ref<Thread> t = Thread::spawn(Thread::Entry());
    EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(t->join());
    Ref<Thread> byName = make<Thread>();
    EXPECT_FALSE(byName->isValid());
    byName->detach();  // nothing to do
}

TEST(Thread, DetachThenJoinDoesNotWait) {
    std::atomic<bool> release{false}, done{false};
    Running r = start([&] {
        waitUntil([&] { return release.load(); });
        done = true;
    });
    r.thread->detach();
    EXPECT_FALSE(r.thread->isValid());
    EXPECT_FALSE(r.thread->join());  // would block until release if it waited
    release = true;
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
}

TEST(Thread, DroppingTheLastReferenceDoesNotWaitForTheThread) {
    std::atomic<bool> release{false}, done{false};
    Ref<Job> job = make<Job>([&] {
        waitUntil([&] { return release.load(); });
        done = true;
    });
    {
        Ref<Thread> t = Thread::spawn(Thread::Entry(job.get(), &Job::run));
        ASSERT_TRUE(t->isValid());
    }  // detached here, not joined
    EXPECT_FALSE(done.load());
    release = true;
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    // The thread still uses job until it returns from the entry.
    EXPECT_TRUE(waitUntil([&] { return job->retainCount() == 1; }));
}

TEST(Thread, CpuCountIsPositive) {
    EXPECT_GE(Thread::cpuCount(), 1u);
}

TEST(Thread, SetPriorityRefusesValuesOutsideTheRange) {
    // On a thread of its own, so the test process keeps its priority.
    struct Row {
        int32_t priority;
        bool expected;
    };
    const Row rows[] = {{2, false}, {-3, false}, {INT32_MIN, false}, {Thread::normal(), true},
                        {Thread::background(), true}};
    for (const Row& row : rows) {
        std::atomic<int> result{-1};
        Running r = start([&] { result = Thread::setPriority(row.priority) ? 1 : 0; });
        ASSERT_TRUE(r.thread->join());
        EXPECT_EQ(result.load(), row.expected ? 1 : 0) << "priority " << row.priority;
    }
}

TEST(Thread, FoldedIdMixesBothHalves) {
    struct Row {
        uint64_t p;
        uint32_t expected;
    };
    const Row rows[] = {
        {0, 0},
        {0x10, 1},
        {0x100000000ull, 0x10000001u},            // (1) ^ (0x10000000)
        {0x00007f1234567890ull, 0x2345189Bu},     // 0x7f12 ^ 0x23456789
        {0xFFFFFFFFFFFFFFFFull, 0u},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(jxFoldThreadId(row.p), row.expected) << std::hex << row.p;
    }
}

// ---- Mutex and Guard --------------------------------------------------------------------
// ---- shared immutable strings -------------------------------------------------------
// Several threads reading one string that nobody changes need no lock: const
// reads write nothing, an empty string's included (run under ThreadSanitizer).
TEST(SharedString, ConstReadsFromSeveralThreadsWriteNothing) {
    struct Case {
        const char* what;
        Ref<String> s;
    } cases[] = {
        {"never given a buffer", make<String>()},
        {"emptied", String::withCString("gone")},
        {"with text", String::withCString("shared text")},
    };
    cases[1].s->clear();
    for (Case& c : cases) {
        const String* shared = c.s.get();
        const std::string want = c.s->isEmpty() ? "" : "shared text";
        std::atomic<int> wrong{0};
        std::atomic<bool> go{false};
        std::vector<Running> readers;
        // The readers start together, so none is ordered after another's
        // reads by its start or end.
        for (int t = 0; t < 4; ++t)
            readers.push_back(start([&] {
                waitUntil([&] { return go.load(); });
                for (int i = 0; i < 200; ++i) {
                    if (want != shared->cString()) ++wrong;
                    if (shared->_bytesAt(0)[shared->byteLength()] != 0) ++wrong;
                }
            }));
        go = true;
        for (Running& r : readers) EXPECT_TRUE(finish(r)) << c.what;
        EXPECT_EQ(wrong.load(), 0) << c.what;
    }
}

TEST(Mutex, ExcludesOtherThreads) {
    Ref<Mutex> m = make<Mutex>();
    ASSERT_NE(m->handle(), nullptr);
    long counter = 0;
    std::vector<Running> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(start([&] {
            for (int k = 0; k < 20000; ++k) {
                m->lock();
                ++counter;
                m->unlock();
            }
        }));
    }
    for (Running& w : workers) ASSERT_TRUE(w.thread->join());
    EXPECT_EQ(counter, 80000);
}

TEST(Mutex, TryLockFailsWhileAnotherThreadHoldsIt) {
    Ref<Mutex> m = make<Mutex>();
    m->lock();
    std::atomic<int> got{-1};
    Running r = start([&] { got = m->tryLock() ? 1 : 0; });
    ASSERT_TRUE(r.thread->join());
    EXPECT_EQ(got.load(), 0);
    m->unlock();
    EXPECT_TRUE(m->tryLock());
    m->unlock();
}

TEST(Guard, UnlockTwiceUnlocksOnceAndTheEndOfLifeUnlocksNothingMore) {
    Ref<Mutex> m = make<Mutex>();
    Ref<Guard> g = Guard::on(m);
    EXPECT_FALSE(m->tryLock());
    g->unlock();
    ASSERT_TRUE(m->tryLock());  // now held by this test
    g->unlock();                // must not release the test's hold
    EXPECT_FALSE(m->tryLock());
    g = nullptr;
    EXPECT_FALSE(m->tryLock());
    m->unlock();
    EXPECT_EQ(m->retainCount(), 1);  // the guard gave its reference back
}

TEST(Guard, EndOfLifeUnlocksAndNullGuardHoldsNothing) {
    Ref<Mutex> m = make<Mutex>();
    {
        Ref<Guard> g = Guard::on(m);
        EXPECT_FALSE(m->tryLock());
    }
    EXPECT_TRUE(m->tryLock());
    m->unlock();
    Ref<Guard> none = Guard::on(nullptr);
    none->unlock();
    make<Guard>()->unlock();
}

// ---- Cond ----------------------------------------------------------------------------
TEST(Cond, SignalHandsWorkToAWaiter) {
    Ref<Mutex> m = make<Mutex>();
    Ref<Cond> c = make<Cond>();
    int items = 0, consumed = 0;
    Running consumer = start([&] {
        m->lock();
        while (consumed < 100) {
            while (items == 0) c->wait(m);
            --items;
            ++consumed;
        }
        m->unlock();
    });
    for (int i = 0; i < 100; ++i) {
        m->lock();
        ++items;
        c->signal();
        m->unlock();
    }
    EXPECT_TRUE(waitUntil([&] {
        m->lock();
        bool done = consumed == 100;
        m->unlock();
        return done;
    }));
    ASSERT_TRUE(consumer.thread->join());
}

TEST(Cond, BroadcastWakesEveryWaiter) {
    Ref<Mutex> m = make<Mutex>();
    Ref<Cond> c = make<Cond>();
    bool go = false;
    int waiting = 0;
    std::atomic<int> woken{0};
    std::vector<Running> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(start([&] {
            m->lock();
            ++waiting;
            while (!go) c->wait(m);
            m->unlock();
            ++woken;
        }));
    }
    ASSERT_TRUE(waitUntil([&] {
        m->lock();
        bool all = waiting == 4;
        m->unlock();
        return all;
    }));
    m->lock();
    go = true;
    c->broadcast();
    m->unlock();
    EXPECT_TRUE(waitUntil([&] { return woken == 4; }));
    // Should the broadcast have missed someone, free them so the test ends.
    for (int i = 0; i < 100 && woken < 4; ++i) {
        c->signal();
        Thread::sleepMs(10);
    }
    for (Running& w : waiters) ASSERT_TRUE(w.thread->join());
}

TEST(Cond, WaitWithoutMutexReturnsAtOnce) {
    Ref<Cond> c = make<Cond>();
    // Nothing ever signals: a wait that blocked would keep the thread for ever.
    Running waiter = start([&] { c->wait(nullptr); });
    EXPECT_TRUE(finish(waiter));
    c->signal();  // no waiter: nothing happens
    c->broadcast();
}

// ---- Time ------------------------------------------------------------------------------
TEST(Time, TicksTruncateAndWrap) {
    struct Row {
        double reading, origin;
        uint32_t expected;
    };
    const Row rows[] = {
        {1.5, 0.5, 1000000u},
        {10.0000009, 10.0, 0u},             // 0.9 µs truncates toward zero
        {0.0, 0.000256, 4294967040u},        // 256 µs before the origin wraps
        {5000.0, 0.0, 705032704u},           // 5e9 µs keeps its low 32 bits
        {1.0e300, 0.0, 0u},                  // no defined conversion
    };
    for (const Row& row : rows)
        EXPECT_EQ(jxTimeTicks(row.reading, row.origin), row.expected) << row.reading << " - " << row.origin;
    // The difference of two tick values survives the wrap.
    uint32_t start = jxTimeTicks(0.0, 0.000256);
    uint32_t now = jxTimeTicks(0.000256, 0.0);
    EXPECT_EQ(now - start, 512u);
    EXPECT_FLOAT_EQ(float(now - start) / 1000000.0f, 0.000512f);
}

TEST(Time, JiffiesOfEachBuild) {
    struct Row {
        uint32_t n;
        uint32_t win32Ms;
        JXSleepSpan linux, darwin;
    };
    const Row rows[] = {
        {0, 0, {0, 0}, {0, 0}},
        {1, 16, {0, 16666666}, {0, 16666666}},
        {3, 50, {0, 50000000}, {0, 50000000}},
        {60, 1000, {1, 0}, {1, 0}},
        {61, 1016, {1, 16666666}, {1, 16666666}},
        {150, 2500, {2, 500000000}, {2, 500000000}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(jxJiffiesMsWin32(row.n), row.win32Ms) << row.n;
        JXSleepSpan l = jxJiffiesSpanLinux(row.n), d = jxJiffiesSpanDarwin(row.n);
        EXPECT_EQ(l.seconds, row.linux.seconds) << row.n;
        EXPECT_EQ(l.nanoseconds, row.linux.nanoseconds) << row.n;
        EXPECT_EQ(d.seconds, row.darwin.seconds) << row.n;
        // The fractional part times 1e9 may land one nanosecond either side.
        EXPECT_NEAR(double(d.nanoseconds), double(row.darwin.nanoseconds), 1.0) << row.n;
    }
}

TEST(Time, ClockAdvancesAcrossASleep) {
    // Just after the origin: no more time on the timer than went by outside it.
    const auto before = std::chrono::steady_clock::now();
    Time::clearTimer();
    uint32_t start = Time::timerValue();
    const auto outside =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_LE(int64_t(start), outside + 1000);
    Thread::sleepMs(20);
    EXPECT_GE(Time::ticksSince(start), 19000u);
    uint32_t mark = Time::timerValue();
    Time::delayJiffies(1);
    EXPECT_GE(Time::ticksSince(mark), 15000u);
    EXPECT_GT(Time::secondsSince(start), 0.03f);
}

}  // namespace
