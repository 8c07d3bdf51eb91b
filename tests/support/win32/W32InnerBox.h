// A box opened over another from inside the outer box's own loop, as a
// program's handler would: the case's thread runs the outer box, whose loop
// hears a thread timer; once a helper thread says the outer box is up, the
// timer's next tick opens the inner one.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "support/win32/W32Fixture.h"

class W32InnerBox {
public:
    // `open` runs the inner box to its end.
    explicit W32InnerBox(std::function<void()> open) {
        opener() = std::move(open);
        up() = false;
        timer_ = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR id, DWORD) {
            if (!up()) return;
            KillTimer(nullptr, id);
            opener()();
        });
    }
    ~W32InnerBox() { stop(); }
    W32InnerBox(const W32InnerBox&) = delete;
    W32InnerBox& operator=(const W32InnerBox&) = delete;

    // From the helper thread: the outer box is up, so the inner one opens.
    void outerUp() { up() = true; }
    // The inner box opens no more (its case is over).
    void stop() {
        if (timer_) KillTimer(nullptr, timer_);
        timer_ = 0;
        opener() = nullptr;
    }

private:
    // A timer's procedure carries no state of its own: one inner box at a time.
    static std::function<void()>& opener() {
        static std::function<void()> f;
        return f;
    }
    static std::atomic<bool>& up() {
        static std::atomic<bool> u{false};
        return u;
    }
    UINT_PTR timer_ = 0;
};

// A shown top-level window of the thread titled `title` other than `not_`
// (the inner "Alert" over an outer one); null when none.
inline HWND w32OtherShownWindowTitled(DWORD thread, const wchar_t* title, HWND not_) {
    return w32ThreadWindowWhere(
        thread, [title, not_](HWND w) { return w != not_ && IsWindowVisible(w) && w32TitleNoWait(w) == title; });
}
