// JXWin32Driver's window table, titles, scrolling and lookup against real
// Win32 windows under Wine.
//
// Sections: boot and answers · handles · titles · scrolling · lookup by
// point · minimum size.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "foundation/String.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXPlatform.h"

namespace {

using W32DriverTest = W32Fixture;

// ---- boot and answers --------------------------------------------------------------------------

TEST_F(W32DriverTest, BootReportsTheFixedScreenAndMakesTheSharedObjects) {
    EXPECT_EQ(screenW, 1024);
    EXPECT_EQ(screenH, 768);
    EXPECT_NE(gW32Gfx, nullptr);
    EXPECT_NE(gW32PostedWin, nullptr);
    EXPECT_NE(gW32Font, nullptr);
    EXPECT_GT(gW32FontH, 0);
    EXPECT_EQ(gW32Face, GetSysColor(COLOR_BTNFACE));
    // The build's driver is made by name.
    Ref<JXViewDriver> byName = JXPlatform::driver();
    EXPECT_TRUE(jxCast<JXWin32Driver>(byName.get()));
    // Every driver object shares one graphics object.
    Ref<JXGraphics> g1 = d->beginViewDraw(0, 0, 1, 1);
    Ref<JXGraphics> g2 = byName->beginViewDraw(3, 4, 1, 1);
    EXPECT_EQ(g1.get(), g2.get());
}

TEST_F(W32DriverTest, FixedAnswers) {
    EXPECT_FALSE(d->setTurnHook(nullptr, 16));
    EXPECT_FALSE(d->driverOwnsRunLoop());
    EXPECT_FALSE(d->stopAfterMs(100));
    EXPECT_EQ(d->formFactorClass(), JX_FORM_DESKTOP);
    EXPECT_EQ(d->orientation(), JX_ORIENT_NONE);
    EXPECT_TRUE(d->dragTrackingIsModal());
    EXPECT_TRUE(d->scrollsNatively());
    EXPECT_FALSE(d->driverAutoresizes());
    EXPECT_TRUE(d->provides(JXOpWindowSetMinSize));
    EXPECT_FALSE(d->provides(JXOpToolbarInChrome));
    EXPECT_FALSE(d->provides(JXOpTextViewUndo));
    // Native text views whose undo the toolkit keeps, the drop indicator
    // and the outline hit test.
    EXPECT_TRUE(d->provides(JXOpTextViewSetAll));
    EXPECT_TRUE(d->provides(JXOpTextViewSetLook));
    EXPECT_TRUE(d->provides(JXOpWindowLine));
    EXPECT_TRUE(d->provides(JXOpOutlineItemAt));
    // A native text view reports the change of a key the user typed, and a
    // stretch is read back by itself: an edit is read back where it landed.
    EXPECT_TRUE(d->provides(JXOpTextViewTakeChange));
    EXPECT_TRUE(d->provides(JXOpTextViewReadRange));
    // The drag step answers at once while recorded input is replayed.
    gInputReplay = true;
    int32_t x = -1, y = -1;
    EXPECT_EQ(d->trackDragStep(&x, &y), 0);
    gInputReplay = false;
    // The clock moves forward.
    const int32_t t0 = d->nowUs();
    int32_t t1 = t0;
    for (int k = 0; k < 1000000 && t1 == t0; ++k) t1 = d->nowUs();
    EXPECT_NE(t1, t0);
}

// ---- handles -----------------------------------------------------------------------------------------

TEST_F(W32DriverTest, HandlesAreTheLowestFree) {
    EXPECT_EQ(d->liveNativeCount(), 0);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 80), 1);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 80), 2);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 80), 3);
    EXPECT_EQ(d->liveNativeCount(), 3);
    HWND second = hwnd(2);
    d->windowDestroy(2);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(d->liveNativeCount(), 2);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 80), 2);
    EXPECT_EQ(d->windowCreate(0, 0, 100, 80), 4);
    EXPECT_EQ(d->handleOf(hwnd(4)), 4);
    EXPECT_EQ(d->handleOf(nullptr), 0);
    EXPECT_EQ(d->isJXWindow(gW32PostedWin), 0);
    HWND top = nullptr;
    EXPECT_EQ(w32TopHandle(hwnd(3), &top), 3);
    EXPECT_EQ(top, hwnd(3));
}

TEST_F(W32DriverTest, The64thWindowGetsNoHandle) {
    for (int32_t k = 1; k <= JX_MAX_WINDOWS; ++k) ASSERT_EQ(d->windowCreate(0, 0, 40, 30), k);
    const HWND guard = gW32Hwnds[0];
    EXPECT_EQ(d->windowCreate(0, 0, 40, 30), 0);
    EXPECT_EQ(d->windowCreate(0, 0, 40, 30), 0);
    EXPECT_EQ(gW32Hwnds[0], guard);
    EXPECT_EQ(d->liveNativeCount(), JX_MAX_WINDOWS);
    EXPECT_EQ(gW32NextHandle, W32_WINDOWS);
    // Freeing one makes room again, at that handle.
    d->windowDestroy(17);
    EXPECT_EQ(d->windowCreate(0, 0, 40, 30), 17);
}

// Destroying the last window queues no quit message: it may be a splash or
// a panel's window closing before the main window opens, and the
// application ends its run itself once its last listed window closes. The
// program's own quit message still makes the pump answer Close without a
// window, whether it waits forever or with a timeout.
TEST_F(W32DriverTest, DestroyingTheLastWindowQueuesNoQuitAndTheProgramsQuitAnswersClose) {
    for (int32_t timeout : {0, 2000}) {
        SCOPED_TRACE(timeout);
        const int32_t a = d->windowCreate(0, 0, 100, 80);
        const int32_t b = d->windowCreate(0, 0, 100, 80);
        d->windowDestroy(a);
        d->windowDestroy(b);
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
        PostQuitMessage(0);
        auto ev = make<JXEvent>();
        ev->handle = 9;
        // Messages of the destroyed windows may come first; each answers None.
        for (int k = 0; k < 100 && ev->kind != JXEventClose; ++k) d->nextEvent(timeout, ev.get());
        EXPECT_EQ(ev->kind, JXEventClose);
        EXPECT_EQ(ev->handle, 0);
        drain();
    }
}

// ---- titles -----------------------------------------------------------------------------------------------
std::string nativeTitle(HWND w) {
    wchar_t buf[256] = {};
    const int n = GetWindowTextW(w, buf, 256);
    char out[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, buf, n, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

TEST_F(W32DriverTest, TitlesComposeTheModifiedMarkAndTheDocumentName) {
    const int32_t win = openWindow(200, 100);
    EXPECT_EQ(nativeTitle(hwnd(win)), "Jaxtor");
    struct Step {
        const char* title;
        const char* subtitle;
        bool setSubtitle;
        int modified;  // -1 leaves it
        const char* shown;
    } steps[] = {
        {"Doc", nullptr, false, -1, "Doc"},
        {nullptr, nullptr, false, -1, ""},
        {"Doc", nullptr, false, 1, "*Doc"},
        {"Doc", "", true, 0, "Doc"},
        {"Doc", "x", true, -1, "Doc - x"},
        {"Doc", "x", true, 1, "*Doc - x"},
        {"Notes", "a.txt", true, -1, "*Notes - a.txt"},
    };
    for (const auto& s : steps) {
        d->windowSetTitle(win, s.title);
        if (s.setSubtitle) d->windowSetSubtitle(win, s.subtitle);
        if (s.modified >= 0) d->windowSetModified(win, s.modified == 1);
        EXPECT_EQ(nativeTitle(hwnd(win)), s.shown);
    }
    // Text outside the code page reads back as it was given, through the
    // calls every other program uses (GetWindowTextW sends WM_GETTEXT).
    d->windowSetModified(win, false);
    d->windowSetSubtitle(win, "");
    for (const char* title : {"caf\xc3\xa9 \xe2\x9c\x93", "Notes \xf0\x9f\x93\x9d \xe6\x97\xa5\xe6\x9c\xac",
                              "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"}) {
        SCOPED_TRACE(title);
        d->windowSetTitle(win, title);
        wchar_t want[64] = {};
        MultiByteToWideChar(CP_UTF8, 0, title, -1, want, 64);
        wchar_t got[64] = {};
        EXPECT_EQ(GetWindowTextW(hwnd(win), got, 64), int(std::wcslen(want)));
        EXPECT_EQ(std::wstring(got), std::wstring(want));
        EXPECT_EQ(GetWindowTextLengthW(hwnd(win)), int(std::wcslen(want)));
    }
    // Handles outside the table are ignored.
    for (int32_t bad : {0, 64, -1}) {
        d->windowSetTitle(bad, "x");
        d->windowSetSubtitle(bad, "x");
        d->windowSetModified(bad, true);
        d->windowSetMinSize(bad, 10, 10);
    }
    // A reused handle starts without the old window's title values.
    d->windowDestroy(win);
    const int32_t again = openWindow(200, 100);
    ASSERT_EQ(again, win);
    d->windowSetModified(again, false);
    EXPECT_EQ(nativeTitle(hwnd(again)), "");
}

// ---- scrolling -----------------------------------------------------------------------------------------------
TEST_F(W32DriverTest, ScrollRangesAndClamping) {
    const int32_t win = openWindow(300, 400);
    struct Row {
        int32_t docW, docH;    // windowContentSize
        int32_t setX, setY;    // windowSetScroll
        int32_t maxX, maxY;    // ranges
        int32_t x, y;          // offsets afterwards
    } rows[] = {
        {100, 300, 0, 0, 0, 0, 0, 0},          // fits: 300 + 40 - 400 < 0
        {300, 500, 0, 50, 24, 140, 0, 50},     // 500 + 40 - 400
        {300, 500, -5, -7, 24, 140, 0, 0},     // negative: scrolled to 0
        {300, 500, 99, 999, 24, 140, 24, 140}, // beyond: the range
        {280, 460, 99, 999, 4, 100, 4, 100},   // smaller document lowers the offsets
    };
    for (const auto& r : rows) {
        d->windowContentSize(win, r.docW, r.docH);
        d->windowSetScroll(win, r.setX, r.setY);
        EXPECT_EQ(gW32ScrollMaxX[win], r.maxX) << r.docW;
        EXPECT_EQ(gW32ScrollMax[win], r.maxY) << r.docH;
        EXPECT_EQ(d->windowScrollX(win), r.x);
        EXPECT_EQ(d->windowScrollY(win), r.y);
        int lo = -1, hi = -1;
        GetScrollRange(hwnd(win), SB_VERT, &lo, &hi);
        EXPECT_EQ(hi, r.maxY);
        EXPECT_EQ(GetScrollPos(hwnd(win), SB_VERT), r.y);
    }
    // A smaller document lowers an offset above the new range at once.
    d->windowContentSize(win, 280, 420);
    EXPECT_EQ(d->windowScrollY(win), 60);
    // The window's own scroll bar and a wheel that reaches the window procedure.
    d->windowContentSize(win, 300, 900);
    d->windowSetScroll(win, 0, 0);
    SendMessageA(hwnd(win), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(d->windowScrollY(win), 50);
    SendMessageA(hwnd(win), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
    EXPECT_EQ(d->windowScrollY(win), 300);
    SendMessageA(hwnd(win), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    EXPECT_EQ(d->windowScrollY(win), 240);
    SendMessageA(hwnd(win), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9000), 0);
    EXPECT_EQ(d->windowScrollY(win), 540);
    SendMessageA(hwnd(win), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(d->windowScrollX(win), 10);
}

// ---- lookup by point ------------------------------------------------------------------------------------------
TEST_F(W32DriverTest, WindowAtPointPrefersTheHigherHandleAndCountsTheTitleBar) {
    const int32_t a = openWindow(200, 150, 100, 100);
    const int32_t b = openWindow(200, 150, 200, 150);
    RECT ra, rb, ca;
    GetWindowRect(hwnd(a), &ra);
    GetWindowRect(hwnd(b), &rb);
    GetClientRect(hwnd(a), &ca);
    POINT clientOrigin{0, 0};
    ClientToScreen(hwnd(a), &clientOrigin);
    ASSERT_GT(clientOrigin.y, ra.top) << "the window has a title bar above its content";
    d->windowOrderFront(a);  // stacking order plays no part
    struct {
        int32_t x, y, expected;
    } rows[] = {
        {rb.left + 5, rb.top + 5, b},                       // inside both: the higher handle
        {ra.left + 5, clientOrigin.y + 5, a},               // only a
        {ra.left + 5, (ra.top + clientOrigin.y) / 2, a},    // a's title bar
        {rb.right - 2, rb.bottom - 2, b},
        {rb.right, rb.bottom, 0},                           // right and bottom edges are outside
        {ra.left - 1, ra.top, 0},
        {1000, 5, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(d->windowAtPoint(r.x, r.y), r.expected) << r.x << "," << r.y;
}

// ---- minimum size --------------------------------------------------------------------------------------------------
TEST_F(W32DriverTest, MinimumSizeIsEnforcedOnlyWithAWidth) {
    const int32_t win = openWindow(300, 200);
    RECT want{0, 0, 250, 120};
    AdjustWindowRect(&want, WS_OVERLAPPEDWINDOW, FALSE);
    struct {
        int32_t w, h;
        LONG minX, minY;  // 0: the system's own value stays
    } rows[] = {
        {250, 120, want.right - want.left, want.bottom - want.top},
        {0, 120, 0, 0},
    };
    for (const auto& r : rows) {
        d->windowSetMinSize(win, r.w, r.h);
        MINMAXINFO mm{};
        mm.ptMinTrackSize = POINT{7, 7};
        SendMessageA(hwnd(win), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        if (r.minX) {
            EXPECT_EQ(mm.ptMinTrackSize.x, r.minX);
            EXPECT_EQ(mm.ptMinTrackSize.y, r.minY);
        } else {
            EXPECT_EQ(mm.ptMinTrackSize.x, 7);  // the system's own value is left alone
            EXPECT_EQ(mm.ptMinTrackSize.y, 7);
        }
    }
}

}  // namespace
