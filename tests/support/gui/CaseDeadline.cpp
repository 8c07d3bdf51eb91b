// A deadline for every case of the GTK test programs (one case per process):
// a case still running after kCaseSeconds is ended here, its name and its
// main thread's stack printed first, so that a wait which never ends (in the
// case or inside one turn of GTK's loop) says where it waited instead of
// running into CTest's limit, which only says "Timeout". Every wait of a case
// has its own, shorter deadline (jxgui::pumpUntil); this one is for what
// none of them bounds. Once the cases have ended, the process's exit (static
// destructors, atexit work, the threads GTK and GLib leave) has a deadline of
// its own, kExitSeconds: a process that has printed its result and does not
// go fails with the stack of where it hangs, instead of running its passed
// case into CTest's limit.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <execinfo.h>

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// Just under CTest's 300 s, as the menu and dialog cases' own watchdogs
// (the stack takes a few seconds to print), so that the slowest cases on a
// loaded machine keep all the time they had; JX_TEST_CASE_SECONDS sets
// another (to see the deadline at work).
const int kCaseSeconds = [] {
    const char* v = std::getenv("JX_TEST_CASE_SECONDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 270;
}();

// A sanitized GUI process exits in well under a second; the rest is for a
// loaded machine. JX_TEST_EXIT_SECONDS sets another.
const int kExitSeconds = [] {
    const char* v = std::getenv("JX_TEST_EXIT_SECONDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 20;
}();

pthread_t gMainThread;

void printStack(int) {
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    } else {
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    }
    _exit(124);
}

// The watcher's state lives as long as the process: its thread may still
// wait on it while the process exits, so it is never destroyed.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    std::string name;
    std::chrono::steady_clock::time_point due;
    bool running = false;
    bool started = false;
    bool exiting = false;  // the cases have ended: the deadline is the exit's
};
Watch& watch = *new Watch;

void watchCases() {
    std::unique_lock<std::mutex> lock(watch.mutex);
    for (;;) {
        watch.wake.wait(lock, [] { return watch.running; });
        const auto due = watch.due;
        if (watch.wake.wait_until(lock, due, [due] { return !watch.running || watch.due != due; })) continue;
        if (watch.exiting)
            std::fprintf(stderr,
                         "\nthe process has not exited %d s after its cases ended (a hang at exit: a static "
                         "destructor, atexit work or a thread it waits for); ending it. Its main thread is here:\n",
                         kExitSeconds);
        else
            std::fprintf(stderr,
                         "\n%s: still running after %d s (a wait that never ends, or a case far too slow); "
                         "ending it. Its main thread is here:\n",
                         watch.name.c_str(), kCaseSeconds);
        std::fflush(stderr);
        pthread_kill(gMainThread, SIGUSR2);
        // The main thread ends the process once its stack is printed; a
        // main thread that cannot take the signal is ended without it.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        _exit(124);
    }
}

class CaseDeadline : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.name = std::string(info.test_suite_name()) + "." + info.name();
        watch.due = std::chrono::steady_clock::now() + std::chrono::seconds(kCaseSeconds);
        watch.running = true;
        watch.exiting = false;
        if (!watch.started) {
            watch.started = true;
            gMainThread = pthread_self();
            signal(SIGUSR2, printStack);
            std::thread(watchCases).detach();
        }
        watch.wake.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(watch.mutex);
        watch.running = false;
        watch.wake.notify_all();
    }
    // What is left after the cases (of this round, when repeated) is
    // printing the result and the exit.
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override {
        std::lock_guard<std::mutex> lock(watch.mutex);
        if (!watch.started) return;  // no case ran: nothing of GTK's to wait for
        watch.exiting = true;
        watch.due = std::chrono::steady_clock::now() + std::chrono::seconds(kExitSeconds);
        watch.running = true;
        watch.wake.notify_all();
    }
};

struct Install {
    Install() { ::testing::UnitTest::GetInstance()->listeners().Append(new CaseDeadline); }
} gInstall;

}  // namespace
