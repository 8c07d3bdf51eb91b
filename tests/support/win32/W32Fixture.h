// Test support for the Windows driver under Wine: a freshly booted driver per
// test, real top-level windows with a content function the test sets, pixel
// read-back through windowSnapshot, and a clean message queue afterwards.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXGraphics.h"

// What the content function of the fixture's windows paints.
inline std::function<void()>& w32TestPaint() {
    static std::function<void()> paint;
    return paint;
}

inline void w32TestContent(int32_t, int32_t, int32_t, int32_t, int32_t, void*) {
    if (w32TestPaint()) w32TestPaint()();
}

// A window's text and class name.
inline std::wstring w32Text(HWND w) {
    wchar_t t[256] = {};
    GetWindowTextW(w, t, 256);
    return t;
}
// A top-level window's title read without asking its thread: GetWindowText
// sends a window of another thread of the process a message and waits for
// the answer, which never comes while that thread waits for the asking one
// (joins a helper, stops a watchdog).
inline std::wstring w32TitleNoWait(HWND w) {
    wchar_t t[256] = {};
    InternalGetWindowText(w, t, 256);
    return t;
}
inline std::wstring w32Class(HWND w) {
    wchar_t c[64] = {};
    GetClassNameW(w, c, 64);
    return c;
}

// The first of a thread's top-level windows, or of a window's descendants,
// for which `match` holds; null when none.
struct W32Find {
    const std::function<bool(HWND)>* match;
    HWND found;
};
inline BOOL CALLBACK w32FindProc(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<W32Find*>(p);
    if (!(*f->match)(w)) return TRUE;
    f->found = w;
    return FALSE;
}
inline HWND w32ThreadWindowWhere(DWORD thread, const std::function<bool(HWND)>& match) {
    W32Find f{&match, nullptr};
    EnumThreadWindows(thread, &w32FindProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
inline HWND w32ChildWhere(HWND parent, const std::function<bool(HWND)>& match) {
    W32Find f{&match, nullptr};
    EnumChildWindows(parent, &w32FindProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
// A shown top-level window of the thread with this title (an alert's box: "Alert").
inline HWND w32ShownWindowTitled(DWORD thread, const wchar_t* title) {
    return w32ThreadWindowWhere(thread, [title](HWND w) { return IsWindowVisible(w) && w32TitleNoWait(w) == title; });
}

// From a helper thread: waits (at most a minute) until the thread shows such
// a window, and answers it; null when none came, or at once when `giveUp`
// says none is coming.
inline HWND w32AwaitShownWindow(DWORD thread, const wchar_t* title, const std::atomic<bool>* giveUp = nullptr) {
    HWND w = nullptr;
    for (int k = 0; k < 12000 && !(giveUp && *giveUp) && !(w = w32ShownWindowTitled(thread, title)); ++k) Sleep(5);
    return w;
}

class W32Fixture : public ::testing::Test {
public:
    void SetUp() override {
        d = make<JXWin32Driver>();
        ASSERT_TRUE(d->boot(&screenW, &screenH));
        saved = gDriver.get();
        gDriver = d.get();
        w32TestPaint() = nullptr;
        drain();
    }

    void TearDown() override {
        for (int32_t h = 1; h < W32_WINDOWS; ++h)
            if (gW32Hwnds[h]) d->windowDestroy(h);
        drain();
        w32TestPaint() = nullptr;
        d->setDrawOffset(0, 0);
        d->treeSetUserDraw(nullptr, nullptr);
        d->setPostedHook(nullptr);
        gDriver = saved.get();
    }

    // Takes and dispatches every pending message, the quit message included.
    static void drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // A shown window of content size w x h whose paint runs w32TestPaint().
    int32_t openWindow(int32_t w, int32_t h, int32_t x = 0, int32_t y = 0) {
        const int32_t win = d->windowCreate(x, y, w, h);
        EXPECT_GT(win, 0);
        if (win <= 0) return win;
        d->windowSetContent(win, &w32TestContent, this);
        d->windowOpen(win, x, y, w, h);
        drain();
        return win;
    }

    // Dispatches what is queued through the driver's pump, as the
    // application's run loop would.
    void pump() {
        auto ev = make<JXEvent>();
        MSG m;
        for (int guard = 0; guard < 2000 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++guard)
            d->nextEvent(1000, ev.get());
    }

    // Ctrl and Shift as the thread's key state: what GetKeyState and
    // TranslateMessage read for posted input.
    static void setModifiers(bool ctrl, bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    HWND hwnd(int32_t win) { return gW32Hwnds[win]; }
    // The native control of node i of a store, null when it has none.
    static HWND controlOf(void* store, int32_t i) {
        return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(store), i)->ctrl;
    }

    // Paints the window with `paint` and reads its whole content back.
    std::vector<uint32_t> render(int32_t win, std::function<void()> paint) {
        w32TestPaint() = std::move(paint);
        d->windowInvalidate(win);
        return snapshot(win);
    }

    std::vector<uint32_t> snapshot(int32_t win) {
        int32_t w = 0, h = 0;
        d->windowContentGeometry(win, &w, &h);
        snapW = w;
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0);
        EXPECT_EQ(d->windowSnapshot(win, 0, 0, w, h, px.data()), 1);
        return px;
    }

    uint32_t at(const std::vector<uint32_t>& px, int32_t x, int32_t y) const { return px[size_t(y) * snapW + x]; }

    // The background every window paint erases to.
    static uint32_t face() {
        const COLORREF c = GetSysColor(COLOR_BTNFACE);
        return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    // Pixels in rectangle r that differ from `background`.
    int32_t inkIn(const std::vector<uint32_t>& px, JXRect r, uint32_t background) const {
        int32_t n = 0;
        for (int32_t y = r.y; y < r.y + r.h; ++y)
            for (int32_t x = r.x; x < r.x + r.w; ++x) n += at(px, x, y) != background;
        return n;
    }

    Ref<JXWin32Driver> d;
    Ref<JXViewDriver> saved;
    int32_t screenW = 0, screenH = 0;
    int32_t snapW = 0;
};
