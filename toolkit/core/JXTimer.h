// Application timers on the application's millisecond clock: JXTimer (one
// shot or repeating, with a weakly bound callback) and JXTimerScheduler, which
// fires every due timer when the application calls tick with the current time.
// Nothing else fires them: they suit a clock the application steps itself.
// Timers that fire by themselves on the application's thread are the run
// loop's (RunLoop::main()->every, after).
//
// The clock is 32-bit and wraps (about every 24.8 days on a driver clock), so
// every "is it due" test compares times through their signed difference.
//
// Sections: JXTimer · JXTimerScheduler.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Object.h"

// ---- JXTimer --------------------------------------------------------------------------------
class JX_API JXTimer : public Object {
    JX_CLASS(JXTimer, Object)
public:
    using Callback = Bound<void(JXTimer*)>;

    JXTimer() = default;
    static Ref<JXTimer> make(int32_t fireTime, int32_t interval, bool repeats, const Callback& cb);
    static Ref<JXTimer> oneShot(int32_t at, const Callback& cb);
    static Ref<JXTimer> every(int32_t firstAt, int32_t interval, const Callback& cb);

    // Whether time `a` is at or after time `b` on the wrapping clock.
    static bool reached(int32_t now, int32_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(at)) >= 0;
    }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Calls onFire with this timer; ignores `valid` and the time.
    virtual void fire();
    virtual void invalidate();
    virtual bool isValid() const;

    int32_t fireTime = 0;  // next due time (ms)
    int32_t interval = 0;  // period of a repeating timer (ms)
    bool repeats = false;
    Callback onFire;       // target held weakly
    bool valid = true;
    int32_t tag = 0;       // free for the application
};

// ---- JXTimerScheduler -------------------------------------------------------------------------
class JX_API JXTimerScheduler : public Object {
    JX_CLASS(JXTimerScheduler, Object)
public:
    JXTimerScheduler() = default;

    // Timers are addressed by 16-bit ordinals.
    static constexpr uint32_t kMaxTimers = 65535;
    // The most times one timer fires in one tick. A repeating timer further
    // behind than this drops the periods it missed beyond that and resumes at
    // its first due time after now, so one tick always ends.
    static constexpr int32_t kMaxCatchUp = 1024;

    Array* timers() const { return timers_.get(); }

    // ---- operations (slot order) ----
    // Number of held timers that are still valid.
    virtual int32_t activeCount() const;
    // The earliest fire time of the valid timers; -1 when there is none.
    virtual int32_t nextFireTime() const;
    // Holds t (retained) in scheduling order. No duplicate or validity check;
    // null, or a timer beyond kMaxTimers, is not held.
    virtual void schedule(JXTimer* t);
    // Fires every due timer (repeating ones once per missed period, up to
    // kMaxCatchUp), drops the invalid ones and answers the number of firings.
    virtual int32_t tick(int32_t nowMs);

protected:
    void dealloc() override;

private:
    Ref<Array> timers_ = make<Array>();
};
