// A deadline for every case of the GTK test programs (one case per process):
// a case still running after kCaseSeconds is ended here, its name and its
// main thread's stack printed first, so that a wait which never ends (in the
// case or inside one turn of GTK's loop) says where it waited instead of
// running into CTest's limit, which only says "Timeout". Every wait of a case
// has its own, shorter deadline (jxgui::pumpUntil); this one is for what
// none of them bounds.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <execinfo.h>

extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// Under CTest's 300 s (with the 50 s the stack may take to print), with
// room for the slowest cases on a loaded machine.
constexpr int kCaseSeconds = 240;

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

class CaseDeadline : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        due_ = std::chrono::steady_clock::now() + std::chrono::seconds(kCaseSeconds);
        running_ = true;
        if (!started_) {
            started_ = true;
            gMainThread = pthread_self();
            signal(SIGUSR2, printStack);
            std::thread([this] { watch(); }).detach();
        }
        wake_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return running_; });
            const auto due = due_;
            if (wake_.wait_until(lock, due, [this, due] { return !running_ || due_ != due; })) continue;
            std::fprintf(stderr,
                         "\n%s: still running after %d s, waiting for something that never came; "
                         "ending it. Its main thread is here:\n",
                         name_.c_str(), kCaseSeconds);
            std::fflush(stderr);
            pthread_kill(gMainThread, SIGUSR2);
            // The main thread ends the process once its stack is printed; a
            // thread that cannot take the signal is ended without it.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::seconds(50));
            _exit(124);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;
    std::string name_;
    std::chrono::steady_clock::time_point due_;
    bool running_ = false;
};

struct Install {
    Install() { ::testing::UnitTest::GetInstance()->listeners().Append(new CaseDeadline); }
} gInstall;

}  // namespace
