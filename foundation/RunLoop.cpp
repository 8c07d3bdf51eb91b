// RunLoop, Timer and the timer thread.
//
// Sections: loop clock · timer thread · RunLoop (posting, running, timers) ·
// Timer · RunLoopItem.
#include "foundation/RunLoop.h"

#include <typeinfo>

#include "foundation/String.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

JX_DEFINE_CLASS(RunLoop, Object)
JX_DEFINE_CLASS(Timer, Object)
JX_DEFINE_CLASS_NAMED(RunLoopItem, "_RunLoopItem", Object)

// ---- loop clock -----------------------------------------------------------------------
int64_t jxCounterToMicroseconds(int64_t c, int64_t f) {
    if (f <= 0) return 0;
    return c / f * 1000000 + (c % f) * 1000000 / f;
}

int64_t _runloop_now_us() {
#if defined(_WIN32)
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return jxCounterToMicroseconds(c.QuadPart, f.QuadPart);
#else
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
#endif
}

// ---- timer thread ------------------------------------------------------------------------
// What the timer thread shares with its loop. The thread keeps this, the
// loop's lock, its timer condition and its event queue alive, but only a plain
// pointer to the loop, which it reads under the lock; the loop clears it when
// it is released, and the thread then ends.
class RunLoopTicker : public Object {
    JX_CLASS(RunLoopTicker, Object)
public:
    void run();

    Ref<Mutex> mutex;
    Ref<Cond> timerCond;
    Ref<EventQueue> eventQueue;
    RunLoop* loop = nullptr;  // guarded by mutex; null once the loop is gone
};

JX_DEFINE_CLASS_NAMED(RunLoopTicker, "_RunLoopTicker", Object)

void RunLoopTicker::run() {
    // The reference the loop took for this thread before starting it.
    Ref<RunLoopTicker> self = Ref<RunLoopTicker>::adopt(this);
    for (;;) {
        Ref<Array> old;
        Ref<RunLoop::Work> hook;
        mutex->lock();
        while (loop && loop->timers_->count() == 0) timerCond->wait(mutex);
        if (!loop) {
            mutex->unlock();
            return;
        }
        int64_t nextDue = loop->tickLocked(old, hook);
        RunLoop::Clock clock = loop->clock_.load(std::memory_order_acquire);
        mutex->unlock();
        old = nullptr;  // may drop the last reference to the loop
        if (hook) hook->invoke();
        hook = nullptr;

        if (!eventQueue) {
            // No event queue: poll every sixtieth of a second.
            Time::delayJiffies(1);
            continue;
        }
        if (nextDue < 0) continue;
        int64_t left = nextDue - (clock ? clock() : _runloop_now_us());
        if (left > 0) {
            int64_t ms = (left + 999) / 1000;
            eventQueue->wait(int32_t(ms < 3600000 ? ms : 3600000));
        }
    }
}

// ---- RunLoop: creation -------------------------------------------------------------------
RunLoop* _runloop_main = nullptr;

RunLoop::RunLoop()
    : mutex_(make<Mutex>()),
      postedCond_(make<Cond>()),
      timerCond_(make<Cond>()),
      timers_(make<Array>()) {}

RunLoop::~RunLoop() = default;

Ref<RunLoop> RunLoop::main() {
    static RunLoop* const loop = [] {
        RunLoop* l = new RunLoop;
        l->makePermanent();  // lives until the process ends
        _runloop_main = l;
        return l;
    }();
    return Ref<RunLoop>(loop);
}

void RunLoop::dealloc() {
    if (ticker_) {
        mutex_->lock();
        ticker_->loop = nullptr;
        timerCond_->broadcast();
        mutex_->unlock();
        if (eventQueue_) eventQueue_->wake();
        ticker_ = nullptr;
    }
    // Work never run is dropped with the loop.
    std::vector<Pending> left;
    left.swap(posted_);
    for (size_t i = postedHead_; i < left.size(); ++i) jxRelease(left[i].obj);
    postedHead_ = 0;
    Object::dealloc();
}

Ref<String> RunLoop::description() const {
    mutex_->lock();
    const uint16_t fields[2] = {uint16_t(stopping_), uint16_t(wakeHookEnabled_)};
    mutex_->unlock();
    return String::_classDescribe("RunLoop", fields, 2, 0);
}

void RunLoop::_setClock(Clock clock) { clock_.store(clock, std::memory_order_release); }

int64_t RunLoop::now() const {
    Clock c = clock_.load(std::memory_order_acquire);
    return c ? c() : _runloop_now_us();
}

// ---- RunLoop: posting and running ----------------------------------------------------------
// Posted work is queued as itself (timers queue _RunLoopItems). For a plain
// RunLoop the wake hook is read in the same critical section: one lock and no
// allocation but the queue's own growth per post. A subclass may override
// _wakeOwner, so it is woken through that call instead. The queue's reference
// is taken before the lock, so the lock covers only the queue itself.
void RunLoop::post(Work* work) {
    jxRetain(work);
    const bool plain = typeid(*this) == typeid(RunLoop);
    mutex_->lock();
    posted_.push_back(Pending{work, false});
    if (sleepers_) postedCond_->signal();
    Ref<Work> hook = plain && wakeHookEnabled_ ? wakeHook_ : nullptr;
    mutex_->unlock();
    if (!plain) {
        _wakeOwner();
        return;
    }
    // Outside the lock: the hook may call setWakeHook itself.
    if (hook) hook->invoke();
}

namespace {
inline void runItem(Object* obj, bool timerItem) {
    if (!obj) return;
    if (timerItem) static_cast<RunLoopItem*>(obj)->run();
    else static_cast<RunLoop::Work*>(obj)->invoke();
}
}  // namespace

void RunLoop::_wakeOwner() {
    mutex_->lock();
    Ref<Work> hook = wakeHookEnabled_ ? wakeHook_ : nullptr;
    mutex_->unlock();
    // Outside the lock: the hook may call setWakeHook itself.
    if (hook) hook->invoke();
}

void RunLoop::setWakeHook(Work* hook, bool enabled) {
    Ref<Work> old;
    mutex_->lock();
    old = std::move(wakeHook_);
    wakeHook_ = hook;
    wakeHookEnabled_ = enabled;
    mutex_->unlock();
}

void RunLoop::run() {
    mutex_->lock();
    for (;;) {
        while (postedHead_ == posted_.size() && !stopping_) {
            ++sleepers_;
            postedCond_->wait(mutex_);
            --sleepers_;
        }
        if (stopping_) {
            // A stop wins over pending work and is used up.
            stopping_ = false;
            mutex_->unlock();
            return;
        }
        const Pending item = posted_[postedHead_++];
        if (postedHead_ == posted_.size()) {
            posted_.clear();
            postedHead_ = 0;
        } else if (postedHead_ >= 64 && postedHead_ * 2 >= posted_.size()) {
            // Producers keep ahead of this thread: drop the taken front
            // rather than let the buffer grow without end.
            posted_.erase(posted_.begin(), posted_.begin() + ptrdiff_t(postedHead_));
            postedHead_ = 0;
        }
        mutex_->unlock();
        // A period that ends while the firing runs queues the next one.
        if (item.timerItem) static_cast<RunLoopItem*>(item.obj)->leftTheQueue();
        runItem(item.obj, item.timerItem);
        jxRelease(item.obj);
        mutex_->lock();
    }
}

uint32_t RunLoop::runPending() {
    // The queue is swapped for the spare one emptied by the last call, so a
    // steady post-and-run allocates nothing.
    mutex_->lock();
    if (postedHead_ == posted_.size()) {
        mutex_->unlock();
        return 0;
    }
    std::vector<Pending> batch;
    batch.swap(posted_);
    posted_.swap(spare_);
    const size_t head = postedHead_;
    postedHead_ = 0;
    mutex_->unlock();
    const size_t end = batch.size();
    // The timers' firings taken are on their way: each timer may queue its
    // next one, which a loop run by an item of this batch (a box, say) runs
    // even while a firing waits behind that item here.
    for (size_t i = head; i < end; ++i)
        if (batch[i].timerItem) static_cast<RunLoopItem*>(batch[i].obj)->leftTheQueue();
    // The batch holds each item while it runs. An item that throws ends the
    // call: what ran and the item that threw are released, and the items
    // after it go back to the front of the queue, in order, for the next call
    // (the owner is woken for them), so nothing posted is lost or leaked.
    size_t at = head;
    struct Unfinished {
        RunLoop* loop;
        std::vector<Pending>& batch;
        const size_t& at;
        size_t head, end;
        ~Unfinished() {
            if (at >= end) return;
            for (size_t i = head; i <= at; ++i) jxRelease(batch[i].obj);
            loop->mutex_->lock();
            loop->posted_.insert(loop->posted_.begin() + ptrdiff_t(loop->postedHead_),
                                 batch.begin() + ptrdiff_t(at + 1), batch.begin() + ptrdiff_t(end));
            loop->mutex_->unlock();
            if (at + 1 < end) loop->_wakeOwner();
        }
    } unfinished{this, batch, at, head, end};
    for (; at < end; ++at) runItem(batch[at].obj, batch[at].timerItem);
    for (size_t i = head; i < end; ++i) jxRelease(batch[i].obj);
    batch.clear();
    mutex_->lock();
    if (spare_.capacity() < batch.capacity()) spare_.swap(batch);
    mutex_->unlock();
    return uint32_t(end - head);
}

void RunLoop::stop() {
    mutex_->lock();
    stopping_ = true;
    postedCond_->signal();
    mutex_->unlock();
}

// ---- RunLoop: timers -----------------------------------------------------------------------
Ref<Timer> RunLoop::after(uint32_t delayMs, Work* work) { return _schedule(delayMs, 0, work); }

Ref<Timer> RunLoop::every(uint32_t intervalMs, Work* work) { return _schedule(intervalMs, intervalMs, work); }

Ref<Timer> RunLoop::_schedule(uint32_t delayMs, uint32_t intervalMs, Work* work) {
    Ref<Timer> t = make<Timer>();
    t->loop_ = this;
    t->block_ = work;
    t->intervalUs_ = int64_t(intervalMs) * 1000;
    t->fireAtUs_ = now() + int64_t(delayMs) * 1000;

    mutex_->lock();
    timers_->add(t);
    if (!timerThread_) {
        eventQueue_ = EventQueue::make();
#if defined(_WIN32)
        // Ask for 1 ms timer resolution so that short waits stay short.
        if (HMODULE winmm = LoadLibraryA("winmm.dll")) {
            using BeginPeriod = UINT(WINAPI*)(UINT);
            if (FARPROC f = GetProcAddress(winmm, "timeBeginPeriod"))
                reinterpret_cast<BeginPeriod>(reinterpret_cast<void (*)()>(f))(1);
        }
#endif
        ticker_ = make<RunLoopTicker>();
        ticker_->mutex = mutex_;
        ticker_->timerCond = timerCond_;
        ticker_->eventQueue = eventQueue_;
        ticker_->loop = this;
        ticker_->retain();  // handed to the thread, which adopts it
        timerThread_ = Thread::spawn(Thread::Entry(ticker_.get(), &RunLoopTicker::run));
        if (timerThread_->isValid()) timerThread_->detach();
        else ticker_->release();  // never started: this loop's timers never fire
    }
    timerCond_->signal();
    Ref<EventQueue> eq = eventQueue_;
    mutex_->unlock();
    // A sleeping timer thread looks at the timers again.
    if (eq) eq->wake();
    return t;
}

int64_t RunLoop::_tick() {
    Ref<Array> old;
    Ref<Work> hook;
    mutex_->lock();
    int64_t nextDue = tickLocked(old, hook);
    mutex_->unlock();
    old = nullptr;
    if (hook) hook->invoke();
    return nextDue;
}

int64_t RunLoop::tickLocked(Ref<Array>& old, Ref<Work>& hook) {
    int64_t t = now();
    int64_t nextDue = -1;
    Ref<Array> kept = make<Array>();
    bool postedAny = false;
    uint32_t n = timers_->count();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> slot = timers_->get(i);
        Timer* timer = static_cast<Timer*>(slot.get());
        if (timer->cancelled_.load(std::memory_order_relaxed)) continue;
        if (t >= timer->fireAtUs_ && timer->intervalUs_ != 0 && timer->queued_.load(std::memory_order_acquire)) {
            // Its last firing still waits to be taken (work that outlasts its
            // period, or an owner that fell behind): queuing another each
            // period would pile up work faster than it runs, and each batch
            // would take longer than the last. It is next due a period after
            // this pass.
            timer->fireAtUs_ = t + timer->intervalUs_;
        } else if (t >= timer->fireAtUs_) {
            Ref<RunLoopItem> item = make<RunLoopItem>();
            item->timer_ = timer;
            timer->queued_.store(true, std::memory_order_release);
            posted_.push_back(Pending{item.detach(), true});
            if (sleepers_) postedCond_->signal();
            postedAny = true;
            if (timer->intervalUs_ == 0) continue;
            timer->fireAtUs_ += timer->intervalUs_;
            // A late periodic timer fires once, not once per missed period.
            if (t >= timer->fireAtUs_) timer->fireAtUs_ = t + timer->intervalUs_;
        }
        kept->add(timer);
        if (nextDue == -1 || timer->fireAtUs_ < nextDue) nextDue = timer->fireAtUs_;
    }
    old = std::move(timers_);
    timers_ = std::move(kept);
    if (postedAny && wakeHookEnabled_) hook = wakeHook_;
    return nextDue;
}

// ---- Timer -----------------------------------------------------------------------------------
Ref<String> Timer::description() const {
    if (loop_) loop_->mutex_->lock();
    const uint16_t fields[3] = {uint16_t(fireAtUs_), uint16_t(intervalUs_), uint16_t(isCancelled() ? 1 : 0)};
    if (loop_) loop_->mutex_->unlock();
    return String::_classDescribe("Timer", fields, 3, 0x3);
}

void Timer::cancel() {
    if (loop_) loop_->mutex_->lock();
    cancelled_.store(true, std::memory_order_relaxed);
    if (loop_) loop_->mutex_->unlock();
}

bool Timer::isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

// ---- RunLoopItem ----------------------------------------------------------------------------
void RunLoopItem::leftTheQueue() {
    if (timer_) timer_->queued_.store(false, std::memory_order_release);
}

void RunLoopItem::run() {
    if (timer_) {
        if (!timer_->isCancelled() && timer_->block_) timer_->block_->invoke();
    } else if (block_) {
        block_->invoke();
    }
}
