// A deadline for a case whose modal loop (a box, a panel) waits for input a
// helper thread gives: when the deadline passes, or the helper says its
// input went astray (fire), `end` runs on the watchdog's own thread, and
// again every 100 ms until the loop has returned (stop), so the case ends
// what it opened and fails in seconds instead of hanging its suite. `end`
// must never wait for the case's thread, which may be waiting in stop for
// the watchdog: it posts, and reads titles with w32TitleNoWait. When `end`
// finds nothing to end (a window that never showed, a title it does not
// know) the loop would wait for the suite's limit: 3 s on, a quit message to
// the thread that made the watchdog (the loop's) ends it instead.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/win32/W32Fixture.h"

class W32Watchdog {
public:
    W32Watchdog(DWORD ms, std::function<void()> end) : end_(std::move(end)) {
        thread_ = std::thread([this, ms, loop = loop_] {
            std::unique_lock<std::mutex> lock(m_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped_ || fired_; }))
                why_ = "the deadline passed", fired_ = true;
            for (int round = 1; !stopped_; ++round) {
                lock.unlock();
                end_();
                if (round % 30 == 0) quitPosted_ = PostThreadMessageW(loop, WM_QUIT, 0, 0) || quitPosted_;
                lock.lock();
                cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; });
            }
        });
    }
    ~W32Watchdog() { stop(); }
    W32Watchdog(const W32Watchdog&) = delete;
    W32Watchdog& operator=(const W32Watchdog&) = delete;

    // From the helper: its input went astray; ends the loop now.
    void fire(const std::string& why) {
        std::lock_guard<std::mutex> lock(m_);
        if (!fired_) why_ = why, fired_ = true;
        cv_.notify_all();
    }
    // From the loop's thread once the loop has returned.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopped_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        // A quit the loop did not take would end the case's next run at once.
        MSG quit;
        if (quitPosted_ && GetCurrentThreadId() == loop_)
            while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            }
    }
    bool fired() {
        std::lock_guard<std::mutex> lock(m_);
        return fired_;
    }
    // Why it ended the loop ("" when it did not).
    std::string why() {
        std::lock_guard<std::mutex> lock(m_);
        return why_;
    }

private:
    std::function<void()> end_;
    const DWORD loop_ = GetCurrentThreadId();
    bool quitPosted_ = false;  // the watchdog's thread only, until joined
    std::mutex m_;
    std::condition_variable cv_;
    bool stopped_ = false, fired_ = false;
    std::string why_;
    std::thread thread_;
};

// Posts msg (wParam, 0) to every window titled `title` the thread shows.
inline void w32PostToShown(DWORD thread, const wchar_t* title, UINT msg, WPARAM wParam) {
    struct Ask {
        const wchar_t* title;
        UINT msg;
        WPARAM wParam;
    } ask{title, msg, wParam};
    EnumThreadWindows(
        thread,
        [](HWND w, LPARAM p) {
            const auto* a = reinterpret_cast<const Ask*>(p);
            if (IsWindowVisible(w) && w32TitleNoWait(w) == a->title) PostMessageW(w, a->msg, a->wParam, 0);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ask));
}

// Ends every box titled `title` the thread shows, as its Cancel does.
inline void w32CancelBoxes(DWORD thread, const wchar_t* title) {
    w32PostToShown(thread, title, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

// Closes every window titled `title` the thread shows, as its close box does.
inline void w32CloseShown(DWORD thread, const wchar_t* title) { w32PostToShown(thread, title, WM_CLOSE, 0); }

// From a helper thread: waits at most `ms` until `done` answers true.
template <class F>
bool w32WaitUntil(F done, DWORD ms = 10000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start >= ms) return false;
        Sleep(5);
    }
}
