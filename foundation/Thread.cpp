// Threads, locks, condition variables and the clock.
//
// Sections: per-build arithmetic · native layer (Windows, then POSIX) ·
// Thread · Mutex · Guard · Cond · Time.
#include "foundation/Thread.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <pthread/qos.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#endif
#endif

JX_DEFINE_CLASS(Thread, Object)
JX_DEFINE_CLASS(Mutex, Object)
JX_DEFINE_CLASS(Guard, Object)
JX_DEFINE_CLASS(Cond, Object)
JX_DEFINE_CLASS(Time, Object)

// ---- per-build arithmetic ------------------------------------------------------
uint32_t jxFoldThreadId(uint64_t p) { return uint32_t((p >> 32) ^ (p >> 4)); }

uint32_t jxTimeTicks(double reading, double origin) {
    double us = (reading - origin) * 1e6;
    // Out-of-range values have no defined conversion; they only come from a
    // clock that reports nonsense.
    if (!(us > -9.2e18 && us < 9.2e18)) return 0;
    return uint32_t(uint64_t(int64_t(us)));
}

namespace {
// The quotient is a double, so fractions survive until the final truncation: 1 gives 16666666 and
// 90 gives 1500000000. Even the largest n stays near 7.2e16, well within 64 bits.
uint64_t jiffyNanoseconds(uint32_t n) { return uint64_t(n / 60.0 * 1e9); }
}  // namespace

// Truncates again to whole milliseconds, so one jiffy becomes 16 and 60 become exactly 1000.
uint32_t jxJiffiesMsWin32(uint32_t n) { return uint32_t(jiffyNanoseconds(n) / 1000000); }

// Division and remainder keep the nanosecond part below one second, as nanosleep requires: 90
// jiffies give 1 second and 500000000 nanoseconds.
JXSleepSpan jxJiffiesSpanLinux(uint32_t n) {
    uint64_t ns = jiffyNanoseconds(n);
    return {int64_t(ns / 1000000000), int64_t(ns % 1000000000)};
}

// Splits off the whole seconds before scaling, so only the fraction is multiplied and truncated;
// 90 jiffies again give 1 second and 500000000 nanoseconds.
JXSleepSpan jxJiffiesSpanDarwin(uint32_t n) {
    double s = n / 60.0;
    double whole = std::floor(s);
    return {int64_t(whole), int64_t((s - whole) * 1e9)};
}

// ---- native layer ------------------------------------------------------------------
namespace {

// What the new thread receives: its own copy of the entry.
struct StartRecord {
    Thread::Entry entry;
};

// Runs on the new thread, which owns the record from here on. The entry is copied to the stack and
// the record deleted before the call, so nothing is left to free however long the entry runs.
void runStartRecord(void* arg) {
    StartRecord* rec = static_cast<StartRecord*>(arg);
    Thread::Entry entry = rec->entry;
    delete rec;
    // A bound method whose target is already gone does nothing, rather than
    // calling into a freed object.
    entry();
}

#if defined(_WIN32)

DWORD WINAPI threadMain(LPVOID arg) {
    runStartRecord(arg);
    return 0;
}

// On success the record belongs to the new thread, which may already have deleted it by the time
// this returns. On failure it stays with the caller.
bool nativeStart(StartRecord* rec, void** handle) {
    HANDLE h = CreateThread(nullptr, 0, threadMain, rec, 0, nullptr);
    if (!h) return false;
    *handle = h;
    return true;
}

bool nativeJoin(void* handle) {
    HANDLE h = static_cast<HANDLE>(handle);
    // A thread waiting for itself would wait for ever; POSIX reports it.
    bool ok = GetThreadId(h) != GetCurrentThreadId() && WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0;
    // The handle is closed whether or not the wait succeeded, so the caller must not use it again.
    CloseHandle(h);
    return ok;
}

// Closing the handle does not stop the thread; it only gives up the means to wait for it.
void nativeDetach(void* handle) { CloseHandle(static_cast<HANDLE>(handle)); }

void nativeSleepMs(uint32_t ms) { Sleep(ms); }

double clockSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    // The system time arrives as two 32-bit halves counting units of 100 nanoseconds, hence the
    // factor 1e-7 to reach seconds.
    uint64_t units = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return double(units) * 1e-7;
}

#else

void* threadMain(void* arg) {
    runStartRecord(arg);
    return nullptr;
}

static_assert(sizeof(pthread_t) <= sizeof(void*), "a pthread_t must fit the handle");

// A pthread_t is an integer on some systems and a pointer on others, so its bytes are copied
// instead of cast. Starting from null gives any bytes beyond its size a fixed value.
void* toHandle(pthread_t t) {
    void* h = nullptr;
    std::memcpy(&h, &t, sizeof t);
    return h;
}

pthread_t fromHandle(void* h) {
    pthread_t t;
    std::memcpy(&t, &h, sizeof t);
    return t;
}

bool nativeStart(StartRecord* rec, void** handle) {
    pthread_t t;
    if (pthread_create(&t, nullptr, threadMain, rec) != 0) return false;
    *handle = toHandle(t);
    return true;
}

bool nativeJoin(void* handle) { return pthread_join(fromHandle(handle), nullptr) == 0; }

void nativeDetach(void* handle) { pthread_detach(fromHandle(handle)); }

// A signal can end nanosleep early with EINTR, leaving the unslept time in left; the loop sleeps
// on for that remainder. Any other error ends the sleep.
void nanosleepFully(JXSleepSpan span) {
    struct timespec want = {time_t(span.seconds), long(span.nanoseconds)};
    struct timespec left;
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}

void nativeSleepMs(uint32_t ms) { nanosleepFully({int64_t(ms / 1000), int64_t(ms % 1000) * 1000000}); }

double clockSeconds() {
    struct timespec ts;
    // The monotonic clock does not jump when the wall clock is set, so differences between
    // readings stay usable.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

#endif

}  // namespace

// ---- Thread ------------------------------------------------------------------------
Ref<Thread> Thread::spawn(const Entry& entry) {
    Ref<Thread> t = make<Thread>();
    t->entry_ = entry;
    if (!entry.isLive()) return t;
    StartRecord* rec = new (std::nothrow) StartRecord{entry};
    if (!rec) return t;
    if (!nativeStart(rec, &t->handle_)) {
        // No thread started, so nobody else will free the record.
        delete rec;
        t->handle_ = nullptr;
    }
    return t;
}

bool Thread::isValid() const { return handle_ != nullptr; }

bool Thread::join() {
    void* h = handle_;
    if (!h) return false;
    // Cleared before the wait, so that a later join, detach or dealloc finds null and does not
    // hand a spent handle to the system.
    handle_ = nullptr;
    return nativeJoin(h);
}

void Thread::detach() {
    void* h = handle_;
    if (!h) return;
    handle_ = nullptr;
    nativeDetach(h);
}

void Thread::dealloc() {
    detach();
    Object::dealloc();
}

void Thread::yield() {
#if defined(_WIN32)
    SwitchToThread();
#else
    sched_yield();
#endif
}

void Thread::sleepMs(uint32_t ms) { nativeSleepMs(ms); }

uint32_t Thread::currentId() {
#if defined(_WIN32)
    return uint32_t(GetCurrentThreadId());
#else
    uint64_t p = 0;
    pthread_t self = pthread_self();
    // Copies no more than the smaller of the two sizes, since the width of pthread_t varies. As an
    // example of the fold, 0x7f0012345670 gives 0x7f00 ^ 0x01234567 = 0x01233a67; bits are lost,
    // so the id cannot be turned back into a pthread_t.
    std::memcpy(&p, &self, sizeof self < sizeof p ? sizeof self : sizeof p);
    return jxFoldThreadId(p);
#endif
}

uint32_t Thread::cpuCount() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    long n = long(info.dwNumberOfProcessors);
#else
    long n = sysconf(_SC_NPROCESSORS_ONLN);
#endif
    // sysconf returns -1 when it cannot tell, which becomes 1 here.
    return n < 1 ? 1u : uint32_t(n);
}

bool Thread::setPriority(int32_t priority) {
    if (priority < -2 || priority > 1) return false;
    // Maps -2..1 onto table indexes 0..3, so each platform's table must keep four entries ordered
    // from lowest to highest priority.
    int i = priority + 2;
#if defined(_WIN32)
    static const int levels[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                 THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL};
    return SetThreadPriority(GetCurrentThread(), levels[i]) != 0;
#elif defined(__APPLE__)
    static const qos_class_t classes[] = {QOS_CLASS_BACKGROUND, QOS_CLASS_UTILITY, QOS_CLASS_DEFAULT,
                                          QOS_CLASS_USER_INITIATED};
    return pthread_set_qos_class_self_np(classes[i], 0) == 0;
#else
    static const int nice[] = {19, 10, 0, -5};
    // On Linux a nice value applies to a single thread when given its kernel thread id. Going to
    // -5 usually needs a privilege, so false is a normal answer for priority 1.
    return setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice[i]) == 0;
#endif
}

// ---- Mutex -------------------------------------------------------------------------
Mutex::Mutex() {
#if defined(_WIN32)
    SRWLOCK* l = new (std::nothrow) SRWLOCK;
    if (l) InitializeSRWLock(l);
    handle_ = l;
#else
    pthread_mutex_t* m = new (std::nothrow) pthread_mutex_t;
    if (m && pthread_mutex_init(m, nullptr) != 0) {
        delete m;
        m = nullptr;
    }
    handle_ = m;
#endif
}

void Mutex::dealloc() {
#if defined(_WIN32)
    // Slim locks have no destroy call, so freeing the memory is enough.
    delete static_cast<SRWLOCK*>(handle_);
#else
    if (auto* m = static_cast<pthread_mutex_t*>(handle_)) {
        pthread_mutex_destroy(m);
        delete m;
    }
#endif
    handle_ = nullptr;
    Object::dealloc();
}

void* Mutex::handle() const { return handle_; }

void Mutex::lock() {
    if (!handle_) return;
#if defined(_WIN32)
    AcquireSRWLockExclusive(static_cast<SRWLOCK*>(handle_));
#else
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(handle_));
#endif
}

bool Mutex::tryLock() {
    if (!handle_) return false;
#if defined(_WIN32)
    return TryAcquireSRWLockExclusive(static_cast<SRWLOCK*>(handle_)) != 0;
#else
    return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(handle_)) == 0;
#endif
}

void Mutex::unlock() {
    if (!handle_) return;
#if defined(_WIN32)
    ReleaseSRWLockExclusive(static_cast<SRWLOCK*>(handle_));
#else
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle_));
#endif
}

// ---- Guard -------------------------------------------------------------------------
Ref<Guard> Guard::on(Mutex* mutex) {
    Ref<Guard> g = make<Guard>();
    if (mutex) {
        // The guard takes its reference before locking, which keeps the mutex alive for as long as
        // it is held.
        g->mutex_ = mutex;
        mutex->lock();
    }
    return g;
}

void Guard::unlock() {
    // Moving the reference out first means that dealloc, which also calls this, does not release
    // the mutex a second time. The local keeps the mutex alive until its unlock has returned.
    Ref<Mutex> m = std::move(mutex_);
    if (m) m->unlock();
}

void Guard::dealloc() {
    unlock();
    Object::dealloc();
}

// ---- Cond --------------------------------------------------------------------------
Cond::Cond() {
#if defined(_WIN32)
    CONDITION_VARIABLE* c = new (std::nothrow) CONDITION_VARIABLE;
    if (c) InitializeConditionVariable(c);
    handle_ = c;
#else
    pthread_cond_t* c = new (std::nothrow) pthread_cond_t;
    if (c && pthread_cond_init(c, nullptr) != 0) {
        delete c;
        c = nullptr;
    }
    handle_ = c;
#endif
}

void Cond::dealloc() {
#if defined(_WIN32)
    delete static_cast<CONDITION_VARIABLE*>(handle_);
#else
    if (auto* c = static_cast<pthread_cond_t*>(handle_)) {
        pthread_cond_destroy(c);
        delete c;
    }
#endif
    handle_ = nullptr;
    Object::dealloc();
}

void Cond::wait(Mutex* mutex) {
    if (!handle_ || !mutex || !mutex->handle()) return;
#if defined(_WIN32)
    // The final 0 says the lock is held exclusively, matching how Mutex::lock acquires it.
    SleepConditionVariableSRW(static_cast<CONDITION_VARIABLE*>(handle_), static_cast<SRWLOCK*>(mutex->handle()),
                              INFINITE, 0);
#else
    pthread_cond_wait(static_cast<pthread_cond_t*>(handle_), static_cast<pthread_mutex_t*>(mutex->handle()));
#endif
}

// Wakes one waiter. A signal is not remembered: with nobody waiting it is lost, so the condition
// itself must live in data guarded by the mutex.
void Cond::signal() {
    if (!handle_) return;
#if defined(_WIN32)
    WakeConditionVariable(static_cast<CONDITION_VARIABLE*>(handle_));
#else
    pthread_cond_signal(static_cast<pthread_cond_t*>(handle_));
#endif
}

void Cond::broadcast() {
    if (!handle_) return;
#if defined(_WIN32)
    WakeAllConditionVariable(static_cast<CONDITION_VARIABLE*>(handle_));
#else
    pthread_cond_broadcast(static_cast<pthread_cond_t*>(handle_));
#endif
}

// ---- Time --------------------------------------------------------------------------
namespace {
// One process-wide origin, meant to be set from one thread; atomic only so that
// a reader on another thread sees a whole value.
std::atomic<double> gTimeOrigin{0.0};
}  // namespace

// Moves the origin for every user of the clock, so start values taken earlier no longer give
// meaningful differences.
void Time::clearTimer() { gTimeOrigin.store(clockSeconds(), std::memory_order_relaxed); }

uint32_t Time::timerValue() { return jxTimeTicks(clockSeconds(), gTimeOrigin.load(std::memory_order_relaxed)); }

// Unsigned subtraction stays right across one wrap: a start of 4294967000 and a current value of
// 200 give 496.
uint32_t Time::ticksSince(uint32_t start) { return timerValue() - start; }

// A float holds whole numbers exactly only up to 16777216, so beyond about 16.8 seconds single
// microseconds are rounded away.
float Time::secondsSince(uint32_t start) { return float(ticksSince(start)) / 1000000.0f; }

void Time::delayJiffies(uint32_t n) {
#if defined(_WIN32)
    Sleep(jxJiffiesMsWin32(n));
#elif defined(__APPLE__)
    nanosleepFully(jxJiffiesSpanDarwin(n));
#else
    nanosleepFully(jxJiffiesSpanLinux(n));
#endif
}
