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

// Watches the messages the thread that makes it takes from its queue (a
// WH_GETMESSAGE hook): Owner::taken(MSG&) sees each one as it is removed, and
// may change it. One watch of each Owner type at a time.
template <class Owner>
class W32MessageWatch {
public:
    W32MessageWatch() {
        current() = static_cast<Owner*>(this);
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, &proc, nullptr, GetCurrentThreadId());
    }
    ~W32MessageWatch() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current() = nullptr;
    }
    W32MessageWatch(const W32MessageWatch&) = delete;
    W32MessageWatch& operator=(const W32MessageWatch&) = delete;

    bool hooked() const { return hook_ != nullptr; }

private:
    static Owner*& current() {
        static Owner* o = nullptr;
        return o;
    }
    static LRESULT CALLBACK proc(int code, WPARAM remove, LPARAM lp) {
        if (code >= 0 && remove == PM_REMOVE && current()) current()->taken(*reinterpret_cast<MSG*>(lp));
        return CallNextHookEx(nullptr, code, remove, lp);
    }

    HHOOK hook_ = nullptr;
};

class W32InputMark : public W32MessageWatch<W32InputMark> {
public:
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

    void taken(MSG& msg) {
        if (msg.wParam != VK_F24 || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)) return;
        // The marker is no input of the program's.
        const bool down = msg.message == WM_KEYDOWN;
        msg.message = WM_NULL;
        if (down && !taken_) {
            if (atMark_) atMark_();
            taken_ = true;
        }
    }

private:
    std::function<void()> atMark_;
    std::atomic<bool> taken_{false};
};
