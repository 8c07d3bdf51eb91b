// Application timers: firing, catch-up of repeating timers, invalidation,
// timers scheduled from callbacks, and the wrapping 32-bit clock.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/String.h"
#include "toolkit/core/JXTimer.h"
#include "support/TestText.h"

namespace {

// Records the fire time each firing saw; can invalidate or schedule from inside.
struct Recorder : Object {
    std::vector<int32_t> seen;
    int stopAfter = -1;                 // invalidate the timer on this firing (1-based)
    JXTimerScheduler* scheduler = nullptr;
    Ref<JXTimer> toSchedule;            // scheduled on the first firing
    void onFire(JXTimer* t) {
        seen.push_back(t->fireTime);
        if (int(seen.size()) == stopAfter) t->invalidate();
        if (toSchedule && scheduler) {
            scheduler->schedule(toSchedule);
            toSchedule = nullptr;
        }
    }
    JXTimer::Callback cb() { return JXTimer::Callback(this, &Recorder::onFire); }
};


TEST(Timer, OneShotFiresOnceAtItsTimeAndIsDropped) {
    Ref<Recorder> r = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    Ref<JXTimer> t = JXTimer::oneShot(100, r->cb());
    EXPECT_EQ(describe(t), "<JXTimer>(100, 0, 0, 1, 0)");
    s->schedule(t);
    EXPECT_EQ(s->nextFireTime(), 100);
    EXPECT_EQ(s->tick(99), 0);
    EXPECT_EQ(s->tick(100), 1);
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(s->timers()->count(), 0u);
    EXPECT_EQ(s->nextFireTime(), -1);
    EXPECT_EQ(s->tick(1000), 0);
    EXPECT_EQ(r->seen, (std::vector<int32_t>{100}));
}

struct CatchUpRow {
    int32_t first, interval, now;
    int32_t firings;        // firings of the tick
    int32_t nextFire;       // fireTime afterwards (when still valid)
    bool validAfter;
};

TEST(Timer, RepeatingCatchUpTable) {
    const CatchUpRow rows[] = {
        {100, 50, 260, 4, 300, true},   // due at 100, 150, 200, 250
        {100, 50, 99, 0, 100, true},
        {100, 50, 100, 1, 150, true},
        {100, 50, 150, 2, 200, true},   // exactly on a period counts as due
        {0, 0, 0, 1, 0, false},         // no interval: fires once, then invalid
        {0, -5, 10, 1, 0, false},
        // Far behind: the catch-up is bounded, the rest of the missed periods
        // are dropped and the phase kept.
        {0, 1, 1000000, JXTimerScheduler::kMaxCatchUp, 1000001, true},
        {0, 3, 100000, JXTimerScheduler::kMaxCatchUp, 100002, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.now);
        Ref<Recorder> r = make<Recorder>();
        Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
        Ref<JXTimer> t = JXTimer::every(row.first, row.interval, r->cb());
        s->schedule(t);
        EXPECT_EQ(s->tick(row.now), row.firings);
        EXPECT_EQ(int32_t(r->seen.size()), row.firings);
        EXPECT_EQ(t->isValid(), row.validAfter);
        if (row.validAfter) {
            EXPECT_EQ(t->fireTime, row.nextFire);
            EXPECT_EQ(s->nextFireTime(), row.nextFire);
            EXPECT_EQ(s->activeCount(), 1);
        } else {
            EXPECT_EQ(s->timers()->count(), 0u);
        }
    }
}

TEST(Timer, EachCatchUpFiringSeesItsOwnDueTime) {
    Ref<Recorder> r = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    s->schedule(JXTimer::every(100, 50, r->cb()));
    s->tick(260);
    EXPECT_EQ(r->seen, (std::vector<int32_t>{100, 150, 200, 250}));
}

// The clock is 32-bit: a repeating timer crossing the wrap must keep firing
// once per period and the tick must end (a plain signed comparison keeps
// "now >= fireTime" true forever once fireTime has wrapped negative).
TEST(Timer, CatchUpAcrossClockWrapEnds) {
    const int32_t kMax = 2147483647;
    Ref<Recorder> r = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    Ref<JXTimer> t = JXTimer::every(kMax - 100, 50, r->cb());
    s->schedule(t);
    EXPECT_EQ(s->tick(kMax - 1), 2);  // due at max-100, max-50
    EXPECT_EQ(t->fireTime, kMax);
    // Just after the wrap: the timer at INT32_MIN is due; the next one lies in the future.
    const int32_t afterWrap = int32_t(uint32_t(kMax) + 10u);  // INT32_MIN + 9
    EXPECT_EQ(s->tick(afterWrap), 1);
    EXPECT_EQ(t->fireTime, int32_t(uint32_t(kMax) + 50u));
    EXPECT_TRUE(t->isValid());
    // Before the wrap the wrapped fire time is still in the future.
    Ref<JXTimer> late = JXTimer::oneShot(int32_t(uint32_t(kMax) + 20u), r->cb());
    Ref<JXTimerScheduler> s2 = make<JXTimerScheduler>();
    s2->schedule(late);
    EXPECT_EQ(s2->tick(kMax), 0);
    EXPECT_EQ(s2->tick(int32_t(uint32_t(kMax) + 20u)), 1);
}

TEST(Timer, NextFireTimeOrdersAcrossTheWrap) {
    const int32_t kMax = 2147483647;
    Ref<Recorder> r = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    s->schedule(JXTimer::oneShot(int32_t(uint32_t(kMax) + 5u), r->cb()));  // just past the wrap
    s->schedule(JXTimer::oneShot(kMax - 5, r->cb()));
    EXPECT_EQ(s->nextFireTime(), kMax - 5);
    Ref<JXTimerScheduler> plain = make<JXTimerScheduler>();
    plain->schedule(JXTimer::oneShot(40, r->cb()));
    plain->schedule(JXTimer::oneShot(30, r->cb()));
    plain->schedule(JXTimer::oneShot(35, r->cb()));
    EXPECT_EQ(plain->nextFireTime(), 30);
}

TEST(Timer, InvalidationAndOrder) {
    Ref<Recorder> a = make<Recorder>(), b = make<Recorder>(), c = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    Ref<JXTimer> ta = JXTimer::every(10, 10, a->cb());
    Ref<JXTimer> tb = JXTimer::oneShot(10, b->cb());
    Ref<JXTimer> tc = JXTimer::every(10, 10, c->cb());
    tc->tag = 7;
    for (JXTimer* t : {ta.get(), tb.get(), tc.get()}) s->schedule(t);
    tb->invalidate();
    EXPECT_EQ(s->activeCount(), 2);           // counted out at once
    EXPECT_EQ(s->timers()->count(), 3u);      // dropped only by the tick
    EXPECT_EQ(s->tick(5), 0);
    EXPECT_EQ(s->timers()->count(), 2u);
    EXPECT_TRUE(b->seen.empty());
    EXPECT_EQ(s->timers()->get(0).get(), ta.get());
    EXPECT_EQ(s->timers()->get(1).get(), tc.get());

    // A callback that invalidates its own timer stops its catch-up at once.
    a->stopAfter = 2;
    EXPECT_EQ(s->tick(50), 2 + 5);
    EXPECT_EQ(a->seen.size(), 2u);
    EXPECT_EQ(s->timers()->count(), 1u);
    EXPECT_EQ(describe(tc), "<JXTimer>(60, 10, 1, 1, 7)");
}

TEST(Timer, TimerScheduledByCallbackFiresInSameTickWhenDue) {
    Ref<Recorder> r = make<Recorder>(), late = make<Recorder>(), later = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    r->scheduler = s;
    r->toSchedule = JXTimer::oneShot(20, late->cb());
    s->schedule(JXTimer::oneShot(10, r->cb()));
    s->schedule(JXTimer::oneShot(500, later->cb()));
    EXPECT_EQ(s->tick(30), 2);
    EXPECT_EQ(late->seen, (std::vector<int32_t>{20}));
    EXPECT_EQ(s->activeCount(), 1);
    EXPECT_EQ(s->nextFireTime(), 500);
}

TEST(Timer, DeadTargetFiresNothingButTimerStillRuns) {
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    Ref<JXTimer> t;
    {
        Ref<Recorder> r = make<Recorder>();
        t = JXTimer::every(0, 10, r->cb());
    }
    s->schedule(t);
    EXPECT_EQ(s->tick(25), 3);  // firings are counted; the empty callback does nothing
    EXPECT_EQ(t->fireTime, 30);
    s->schedule(nullptr);
    EXPECT_EQ(s->timers()->count(), 1u);
    EXPECT_EQ(make<JXTimerScheduler>()->tick(100), 0);
}

TEST(Timer, SchedulerHoldsAtMost65535Timers) {
    Ref<Recorder> r = make<Recorder>();
    Ref<JXTimerScheduler> s = make<JXTimerScheduler>();
    Ref<JXTimer> t = JXTimer::oneShot(10, r->cb());
    for (uint32_t i = 0; i <= JXTimerScheduler::kMaxTimers; ++i) s->schedule(t);  // no duplicate check
    EXPECT_EQ(s->timers()->count(), 65535u);
    EXPECT_EQ(s->tick(10), 1);  // the first visit fires and invalidates it
    EXPECT_EQ(s->timers()->count(), 0u);
}

}  // namespace
