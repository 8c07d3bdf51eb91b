// RunLoop: where other threads hand work to a loop's owner, and where timers
// fire. Work posted from any thread runs in posting order on the thread that
// drains the loop (`run`, or an owner woken through the wake hook that calls
// `runPending`). One timer thread per loop, started by the first timer, only
// posts due timers back to the loop, so timer work runs where posted work runs.
//
// Sections: loop clock · RunLoop · Timer · RunLoopItem.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/EventQueue.h"
#include "foundation/Thread.h"

class Timer;
class RunLoopTicker;

// ---- loop clock -------------------------------------------------------------------
// Microseconds on a monotonic clock; every timer computation reads it.
JX_API int64_t _runloop_now_us();
// The Windows reading from a performance counter value c and frequency f,
// computed without overflowing for large counts; every build compiles it.
JX_API int64_t jxCounterToMicroseconds(int64_t c, int64_t f);

// ---- RunLoop ----------------------------------------------------------------------
class JX_API RunLoop : public Object {
    JX_CLASS(RunLoop, Object)
public:
    using Work = Block<void()>;
    using Clock = int64_t (*)();

    RunLoop();
    ~RunLoop() override;

    // The process-wide loop, made on the first call, which must come before
    // other threads use it. A running JXApplication drains it on its own
    // thread: posting here is how other threads hand work to the windows.
    static Ref<RunLoop> main();

    // <RunLoop>(stopping, wakeHookEnabled)
    Ref<String> description() const override;

    // The common body of `after` and `every`.
    virtual Ref<Timer> _schedule(uint32_t delayMs, uint32_t intervalMs, Work* work);
    // One pass of the timer thread: queues every due timer as work (in the
    // order the timers were scheduled), reschedules periodic ones, drops
    // cancelled and finished ones, and wakes the owner once if anything was
    // queued. Returns the earliest next due time, or -1 when none is left.
    virtual int64_t _tick();
    // Calls the wake hook, outside the lock, when it is set and enabled.
    virtual void _wakeOwner();
    virtual Ref<Timer> after(uint32_t delayMs, Work* work);
    // The first firing comes intervalMs from now; an interval of 0 fires once.
    virtual Ref<Timer> every(uint32_t intervalMs, Work* work);
    // Queues work and wakes the owner; any thread.
    virtual void post(Work* work);
    // Runs posted work on the calling thread until `stop`; a stop wins over
    // pending work, and a stop made while no `run` is active ends the next one.
    virtual void run();
    // Runs what was pending at the moment of the call (work posted meanwhile
    // waits for the next call) and returns how many items ran.
    virtual uint32_t runPending();
    virtual void setWakeHook(Work* hook, bool enabled);
    virtual void stop();

    // Test seam: the clock this loop's timers read (null: `_runloop_now_us`).
    // Set it before the first timer.
    void _setClock(Clock clock);

protected:
    // Ends the timer thread: it holds the loop's lock and event queue, never
    // the loop itself. A timer does hold its loop, and a queued firing holds
    // its timer, so a loop dropped while a timer is scheduled or a firing
    // waits to run is not released yet, and its timer thread goes on: cancel
    // the timers and drain the loop (`runPending`) before dropping it. Once
    // nothing holds it, nothing is left running on it.
    void dealloc() override;

private:
    friend class Timer;
    friend class RunLoopTicker;

    int64_t now() const;
    // The pass of _tick with the lock held. Fills `old` with the timers array
    // it replaced, which the caller drops after unlocking (its timers may hold
    // the last references to this loop), and `hook` with the wake hook to call
    // when something was queued.
    int64_t tickLocked(Ref<Array>& old, Ref<Work>& hook);

    Ref<Mutex> mutex_;
    Ref<Cond> postedCond_;
    Ref<Cond> timerCond_;
    // One queued piece of work: a posted block, or a timer's firing (a
    // RunLoopItem). The queue holds one reference to obj.
    struct Pending {
        Object* obj;
        bool timerItem;
    };
    // Pending work, oldest first, from postedHead_ on (run() takes items off
    // the front without moving the rest). A plain buffer that keeps its
    // capacity, so a steady post-and-run allocates nothing.
    std::vector<Pending> posted_;
    size_t postedHead_ = 0;
    std::vector<Pending> spare_;  // an empty buffer for runPending to swap in
    Ref<Array> timers_;
    bool stopping_ = false;
    // Threads asleep in run(), under the lock: a post signals only when one is.
    int32_t sleepers_ = 0;
    Ref<Thread> timerThread_;
    Ref<EventQueue> eventQueue_;
    Ref<Work> wakeHook_;
    bool wakeHookEnabled_ = false;
    Ref<RunLoopTicker> ticker_;  // the timer thread's share of the loop
    std::atomic<Clock> clock_{nullptr};
};

// ---- Timer ------------------------------------------------------------------------
class JX_API Timer : public Object {
    JX_CLASS(Timer, Object)
public:
    Timer() = default;

    // <Timer>(fireAtUs, intervalUs, cancelled), the times' low 16 bits signed.
    Ref<String> description() const override;

    // It will not fire again, and a firing already queued does nothing when
    // it runs. Any thread.
    virtual void cancel();
    virtual bool isCancelled() const;

private:
    friend class RunLoop;
    friend class RunLoopItem;

    Ref<RunLoop> loop_;
    Ref<RunLoop::Work> block_;
    int64_t fireAtUs_ = 0;
    int64_t intervalUs_ = 0;
    std::atomic<bool> cancelled_{false};  // read without the lock when a firing runs
    // A firing of this timer waits in the queue, not yet taken to run: a
    // periodic timer queues no other until it is. Set under the loop's lock,
    // cleared when the firing is taken.
    std::atomic<bool> queued_{false};
};

// ---- RunLoopItem -----------------------------------------------------------------
// One queued piece of work: a posted block or a timer's firing.
class JX_API RunLoopItem : public Object {
    JX_CLASS(RunLoopItem, Object)
public:
    RunLoopItem() = default;
    virtual void run();
    // Taken off the queue to run: its timer may queue the next firing.
    void leftTheQueue();

private:
    friend class RunLoop;

    Ref<RunLoop::Work> block_;
    Ref<Timer> timer_;
};
