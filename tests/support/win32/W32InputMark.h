// Checkpoints in the order of real input, for tests whose user-interface
// thread runs a loop of its own (a modal panel) while a helper thread gives
// the input: the helper sends a marker key after its input and waits until
// the user-interface thread took it from its queue. Input is taken in the
// order it was given, so by then everything sent before has been handled;
// what the helper asks to see runs on the user-interface thread at that point.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "support/win32/W32Input.h"

class W32InputMark {
public:
    // Made on the user-interface thread, whose messages it watches.
    W32InputMark() {
        current() = this;
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, &proc, nullptr, GetCurrentThreadId());
    }
    ~W32InputMark() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current() = nullptr;
    }
    W32InputMark(const W32InputMark&) = delete;
    W32InputMark& operator=(const W32InputMark&) = delete;

    bool hooked() const { return hook_ != nullptr; }

    // From the helper thread: the marker sent, `atMark` run on the
    // user-interface thread when it takes it; false when that did not happen
    // within `ms`.
    bool mark(std::function<void()> atMark = {}, DWORD ms = 20000) {
        atMark_ = std::move(atMark);
        taken_ = false;
        w32RealKey(VK_F24);
        for (DWORD waited = 0; !taken_ && waited < ms; waited += 5) Sleep(5);
        return taken_;
    }

private:
    static W32InputMark*& current() {
        static W32InputMark* m = nullptr;
        return m;
    }
    static LRESULT CALLBACK proc(int code, WPARAM remove, LPARAM lp) {
        auto* msg = reinterpret_cast<MSG*>(lp);
        W32InputMark* self = current();
        if (code >= 0 && remove == PM_REMOVE && self && msg->wParam == VK_F24 &&
            (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
            // The marker is no input of the program's.
            const bool down = msg->message == WM_KEYDOWN;
            msg->message = WM_NULL;
            if (down && !self->taken_) {
                if (self->atMark_) self->atMark_();
                self->taken_ = true;
            }
        }
        return CallNextHookEx(nullptr, code, remove, lp);
    }

    HHOOK hook_ = nullptr;
    std::function<void()> atMark_;
    std::atomic<bool> taken_{false};
};
