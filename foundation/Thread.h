// Threads, locks, condition variables and the microsecond clock, over POSIX
// threads or Win32 threads, slim reader/writer locks and condition variables.
//
// Sections: per-build arithmetic · Thread · Mutex · Guard · Cond · Time.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"

// ---- per-build arithmetic ------------------------------------------------------
// Plain functions every build compiles, so each build's variant is tested
// everywhere.

// A pthread_t value folded to 32 bits: (p >> 32) ^ (p >> 4), low 32 bits.
JX_API uint32_t jxFoldThreadId(uint64_t p);
// Microseconds from origin to reading (both seconds), truncated toward zero,
// low 32 bits.
JX_API uint32_t jxTimeTicks(double reading, double origin);

// A sleep of n sixtieths of a second, as each build computes it.
struct JXSleepSpan {
    int64_t seconds;
    int64_t nanoseconds;
};
JX_API uint32_t jxJiffiesMsWin32(uint32_t n);        // the milliseconds passed to Sleep
JX_API JXSleepSpan jxJiffiesSpanLinux(uint32_t n);   // for nanosleep
JX_API JXSleepSpan jxJiffiesSpanDarwin(uint32_t n);  // for nanosleep

// ---- Thread -------------------------------------------------------------------
class JX_API Thread : public Object {
    JX_CLASS(Thread, Object)
public:
    using Entry = Bound<void()>;

    // A Thread made this way has never started and runs nothing.
    Thread() = default;

    // Starts a native thread that calls entry. The Thread holds the entry's
    // target weakly; the spawner keeps it alive until the thread is done.
    // Not valid when the entry has no function or the system refuses.
    static Ref<Thread> spawn(const Entry& entry);

    // Lets the thread go without waiting; it releases itself when it ends.
    virtual void detach();
    virtual bool isValid() const;
    // Waits for the thread to end; false without a thread or when the wait
    // fails (the thread is given up all the same).
    virtual bool join();

    static void yield();
    static void sleepMs(uint32_t ms);
    static uint32_t currentId();
    static uint32_t cpuCount();  // at least 1

    static int32_t background() { return -2; }
    static int32_t utility() { return -1; }
    static int32_t normal() { return 0; }
    static int32_t userInitiated() { return 1; }
    // Priority of the calling thread; false outside -2..1 or when refused.
    static bool setPriority(int32_t priority);

protected:
    // A thread still running is detached, never waited for.
    void dealloc() override;

private:
    void* handle_ = nullptr;  // pthread_t or HANDLE; null once joined or detached
    Entry entry_;
};

// ---- Mutex ---------------------------------------------------------------------
// Exclusive and not recursive: locking it twice from one thread blocks for ever.
class JX_API Mutex : public Object {
    JX_CLASS(Mutex, Object)
public:
    Mutex();

    virtual void* handle() const;  // the native lock, for Cond::wait
    virtual void lock();
    virtual bool tryLock();
    virtual void unlock();

protected:
    void dealloc() override;

private:
    void* handle_ = nullptr;
};

// ---- Guard ---------------------------------------------------------------------
// Holds a mutex locked from `on` until `unlock` or the guard's end of life.
class JX_API Guard : public Object {
    JX_CLASS(Guard, Object)
public:
    Guard() = default;  // holds nothing

    static Ref<Guard> on(Mutex* mutex);
    virtual void unlock();

protected:
    void dealloc() override;

private:
    Ref<Mutex> mutex_;
};

// ---- Cond ----------------------------------------------------------------------
// Wake-ups may come without a signal: waiters re-test their condition.
class JX_API Cond : public Object {
    JX_CLASS(Cond, Object)
public:
    Cond();

    virtual void broadcast();
    virtual void signal();
    // The caller holds mutex; it is released while sleeping and held again on
    // return. A null mutex returns at once.
    virtual void wait(Mutex* mutex);

protected:
    void dealloc() override;

private:
    void* handle_ = nullptr;
};

// ---- Time ----------------------------------------------------------------------
// A microsecond stop-watch with one process-wide origin. Ticks are 32 bits and
// wrap about every 71.6 minutes; only differences mean anything.
class JX_API Time : public Object {
    JX_CLASS(Time, Object)
public:
    Time() = default;

    static void clearTimer();
    static uint32_t timerValue();
    static uint32_t ticksSince(uint32_t start);
    static float secondsSince(uint32_t start);
    static void delayJiffies(uint32_t n);  // n sixtieths of a second
};
