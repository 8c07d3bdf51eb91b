// Sections: JXTimer · JXTimerScheduler.
#include "toolkit/core/JXTimer.h"

#include "foundation/String.h"

// Runs callbacks from a list of timers each time the application calls tick. A timer built by
// make, directly or through oneShot and every, joins the list through schedule. A tick walks the
// list in scheduling order, fires what is due, then moves a repeating timer on or marks a finished
// one invalid, and drops the invalid ones at the end. The two classes meet in the valid flag,
// which invalidate clears and the scheduler tests before it fires or counts a timer.
JX_DEFINE_CLASS(JXTimer, Object)
JX_DEFINE_CLASS(JXTimerScheduler, Object)

// ---- JXTimer --------------------------------------------------------------------------------
Ref<JXTimer> JXTimer::make(int32_t fireTime, int32_t interval, bool repeats, const Callback& cb) {
    Ref<JXTimer> t = ::make<JXTimer>();
    t->fireTime = fireTime;
    t->interval = interval;
    t->repeats = repeats;
    t->onFire = cb;
    return t;
}

Ref<JXTimer> JXTimer::oneShot(int32_t at, const Callback& cb) { return make(at, 0, false, cb); }

// With an interval of 0 or less, tick fires the timer once and then invalidates it, like a
// one-shot.
Ref<JXTimer> JXTimer::every(int32_t firstAt, int32_t interval, const Callback& cb) {
    return make(firstAt, interval, true, cb);
}

Ref<String> JXTimer::description() const {
    // Times are cut to their low 16 bits here: a fireTime of 65537 is passed on as 1.
    const uint16_t f[5] = {uint16_t(fireTime), uint16_t(interval), uint16_t(repeats ? 1 : 0),
                           uint16_t(valid ? 1 : 0), uint16_t(tag)};
    return String::_classDescribe("JXTimer", f, 5, 0x13);
}

void JXTimer::fire() { onFire(this); }
void JXTimer::invalidate() { valid = false; }
bool JXTimer::isValid() const { return valid; }

// ---- JXTimerScheduler -------------------------------------------------------------------------
void JXTimerScheduler::dealloc() {
    timers_ = nullptr;
    Object::dealloc();
}

int32_t JXTimerScheduler::activeCount() const {
    int32_t n = 0;
    for (uint32_t i = 0, c = timers_->count(); i < c; ++i)
        if (static_cast<JXTimer*>(timers_->_readSlot(i))->valid) ++n;
    return n;
}

// On equal times the first scheduled stays. Across the wrap, 2147483647 is kept over -2147483648,
// which lies 1 ms after it.
int32_t JXTimerScheduler::nextFireTime() const {
    bool any = false;
    int32_t best = -1;
    for (uint32_t i = 0, c = timers_->count(); i < c; ++i) {
        const JXTimer* t = static_cast<JXTimer*>(timers_->_readSlot(i));
        if (!t->valid) continue;
        // Earliest on the wrapping clock: a time just past the wrap comes after
        // one just before it.
        if (!any || !JXTimer::reached(t->fireTime, best)) best = t->fireTime;
        any = true;
    }
    return any ? best : -1;
}

void JXTimerScheduler::schedule(JXTimer* t) {
    // Invalidated timers still count towards the limit until a tick drops them.
    if (!t || timers_->count() >= kMaxTimers) return;
    timers_->add(t);
}

int32_t JXTimerScheduler::tick(int32_t nowMs) {
    int32_t count = 0;
    // The count is read anew each step: timers scheduled by a callback run in this tick.
    for (uint32_t i = 0; i < timers_->count(); ++i) {
        // Holds the timer through its own callback, whatever that does to the list.
        Ref<JXTimer> t(static_cast<JXTimer*>(timers_->_readSlot(i)));
        int32_t firings = 0;
        while (t->valid && JXTimer::reached(nowMs, t->fireTime)) {
            if (firings == kMaxCatchUp) {
                // Too far behind: skip the remaining missed periods, keeping the phase.
                const uint32_t behind = uint32_t(nowMs) - uint32_t(t->fireTime);
                // Never 0 here: a timer reaches kMaxCatchUp firings only by repeating with a
                // positive interval.
                const uint32_t step = uint32_t(t->interval);
                // With interval 10, fireTime 100 and a tick at 125, behind is 25 and the timer
                // moves three periods, to 130.
                t->fireTime = int32_t(uint32_t(t->fireTime) + (behind / step + 1) * step);
                break;
            }
            t->fire();
            ++count;
            ++firings;
            if (t->repeats && t->interval > 0)
                t->fireTime = int32_t(uint32_t(t->fireTime) + uint32_t(t->interval));  // from the due time
            else
                t->valid = false;
        }
    }
    // Drop the invalid timers in one pass; the valid ones keep their order.
    const uint32_t n = timers_->count();
    uint32_t valid = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<JXTimer*>(timers_->_readSlot(i))->valid) ++valid;
    if (valid != n) {
        Ref<Array> kept = Array::withCapacity(valid);
        for (uint32_t i = 0; i < n; ++i) {
            Object* t = timers_->_readSlot(i);
            if (static_cast<JXTimer*>(t)->valid) kept->add(t);
        }
        // The list becomes a new array, so a pointer taken from timers() earlier no longer shows
        // the scheduler's timers.
        timers_ = kept;
    }
    return count;
}
