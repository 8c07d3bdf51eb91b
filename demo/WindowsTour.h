// The Windows demo's unattended tour (--tour), for runs without anybody at the
// screen: once the windows are up it chooses File > Open..., Edit > Choose
// Colour... and Help > About Jaxtor by posting the menu bar's own commands to
// the gallery window, answers each dialog as a user would (the common dialogs
// through the driver's dialog hook, the About alert from a helper thread that
// finds it and presses OK), clicks "Play a note" with a posted click, and
// prints what opened, what closed and what the status line said. Then it ends
// the run. Each step waits for its outcome however slow the machine is; a
// step that ends otherwise than asked fails the run, and the run's deadline
// (JX_AUTOQUIT) bounds a step that never ends (main() then names it). Before
// the first step it checks that the screen (the X display the Wine windows
// live on) shows the gallery as the window's own snapshot does.
//
// Sections: state · the dialogs · the steps.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "demo/ControlsPage.h"
#include "demo/DemoMenus.h"
#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXWindow.h"

namespace wintour {

// ---- state ----------------------------------------------------------------------------------
enum Step { kScreen, kOpen, kColour, kAbout, kNote, kDone };
const char* const kNames[] = {"the screen", "File > Open...", "Edit > Choose Colour...", "Help > About Jaxtor",
                              "the \"Play a note\" button"};
constexpr int32_t kPollMs = 50;
constexpr UINT kAnswer = WM_APP + 0x51;

struct Tour {
    Ref<JXApplication> app;
    Ref<JXWindow> gallery, controls;
    Ref<gallery::ControlsPage> page;
    Step step = kScreen;
    bool posted = false;  // the current step's input was sent
    bool opened = false;  // the current step's dialog came up
    std::wstring typed;   // the file name typed into the open dialog
    std::thread closer;   // finds the About alert and presses OK
    std::atomic<HWND> alert{nullptr};
    std::atomic<bool> stopClosing{false};  // the run ended before the alert came
    std::string outcome;                   // what the current step saw last
    bool failed = false;
};
inline Tour gTour;

inline HWND nativeOf(JXWindow* w) { return w && w->handle() > 0 ? gW32Hwnds[w->handle()] : nullptr; }

// ---- the dialogs ----------------------------------------------------------------------------
// The file dialog gets the demo's own executable typed in, then OK; the colour
// dialog is confirmed with the colour it opened with.
inline UINT_PTR CALLBACK answer(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    Tour& t = gTour;
    if (msg == WM_INITDIALOG) {
        t.opened = true;
        std::printf("jaxtor-demo: tour: %s opened its dialog\n", kNames[t.step]);
        std::fflush(stdout);
        PostMessageW(hwnd, kAnswer, 0, 0);  // once the dialog has finished setting itself up
        return TRUE;
    }
    if (msg != kAnswer) return 0;
    HWND dlg = hwnd;
    if (t.step == kOpen) {
        dlg = GetParent(hwnd);  // an explorer-style dialog hooks a child of the dialog
        HWND name = GetDlgItem(dlg, edt1) ? GetDlgItem(dlg, edt1) : GetDlgItem(dlg, cmb13);
        if (name) SetWindowTextW(name, t.typed.c_str());
    }
    PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

// The message box of the About alert: a top-level dialog of the demo's thread.
inline void closeAlert(DWORD uiThread) {
    while (!gTour.stopClosing.load()) {
        HWND box = nullptr;
        EnumThreadWindows(
            uiThread,
            [](HWND h, LPARAM out) -> BOOL {
                wchar_t cls[16] = {};
                GetClassNameW(h, cls, 16);
                if (std::wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(h)) return TRUE;
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (box) {
            gTour.alert = box;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        Sleep(20);
    }
}

// ---- the screen ----------------------------------------------------------------------------
// Pixels of the window's content that the screen shows otherwise than the
// window's own snapshot; -1 when either cannot be read. The screen is read
// through the screen's device context, which Wine reads from the display.
inline int32_t screenDiffers(JXWindow* w, int32_t* total) {
    HWND h = nativeOf(w);
    Ref<JXImage> snap = w ? w->snapshot(nullptr) : nullptr;
    if (!h || !snap) return -1;
    const int32_t cw = snap->width(), ch = snap->height();
    *total = cw * ch;
    POINT o{0, 0};
    ClientToScreen(h, &o);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cw, -ch, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    int32_t differ = -1;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        if (BitBlt(mem, 0, 0, cw, ch, screen, o.x, o.y, SRCCOPY)) {
            GdiFlush();
            differ = 0;
            const auto* px = static_cast<const uint32_t*>(bits);
            for (int32_t y = 0; y < ch; ++y)
                for (int32_t x = 0; x < cw; ++x)
                    differ += (px[y * cw + x] & 0xFFFFFF) != (snap->pixelRaw(x, y) & 0xFFFFFF);
        }
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return differ;
}

// ---- the steps ------------------------------------------------------------------------------
inline void finish() {
    Tour& t = gTour;
    gW32TestDialogHook = nullptr;
    if (t.closer.joinable()) t.closer.join();
    std::printf("jaxtor-demo: tour: the OpenGL triangle has drawn %d frames\n", int(t.page->triangle->frames()));
    std::printf("jaxtor-demo: tour %s\n", t.failed ? "FAILED" : "done");
    std::fflush(stdout);
    Ref<JXApplication> app = t.app;
    t.app = nullptr;
    t.gallery = t.controls = nullptr;
    t.page = nullptr;
    app->stop();
}

// Sends the step's input once, then waits for its outcome; every poll is a
// fresh timer, so a poll that lands inside a dialog's own loop only looks.
inline void poll() {
    Tour& t = gTour;
    if (t.step == kDone) return;
    const demomenus::State& s = demomenus::gState;
    const char* name = kNames[t.step];
    if (!t.posted) {
        t.posted = true;
        t.opened = false;
        int32_t id = 0;
        if (t.step == kOpen) id = JXWin32Driver::menuId(0, 0);
        if (t.step == kColour) id = JXWin32Driver::menuId(1, 2);
        if (t.step == kScreen) std::printf("jaxtor-demo: tour: comparing the screen with the gallery's snapshot\n");
        if (t.step == kAbout) {
            id = JXWin32Driver::menuId(3, 0);
            const DWORD ui = GetCurrentThreadId();
            t.closer = std::thread([ui] { closeAlert(ui); });
        }
        if (id) {
            std::printf("jaxtor-demo: tour: choosing %s\n", name);
            PostMessageW(nativeOf(t.gallery), WM_COMMAND, WPARAM(id), 0);
        } else if (HWND b = t.step == kNote ? FindWindowExW(nativeOf(t.controls), nullptr, L"Button", L"Play a note")
                                            : nullptr) {
            std::printf("jaxtor-demo: tour: clicking %s\n", name);
            PostMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
            PostMessageW(b, WM_LBUTTONUP, 0, MAKELPARAM(8, 8));
        }
        std::fflush(stdout);
    }
    bool done = false;
    std::string outcome;
    switch (t.step) {
        case kScreen: {
            // The display catches up as Wine hands it the windows' pixels:
            // polled until it agrees. A caret may blink.
            int32_t total = 0;
            const int32_t differ = screenDiffers(t.gallery.get(), &total);
            done = differ >= 0 && int64_t(differ) * 1000 <= total;
            t.opened = true;
            outcome = differ < 0 ? std::string("could not be read")
                                 : std::to_string(differ) + " of " + std::to_string(total) + " pixels differ";
            break;
        }
        case kOpen:
        case kColour:
            // The item's note in the gallery's title is set once its dialog returned.
            done = s.note[0] != 0;
            outcome = s.note;
            break;
        case kAbout:
            if (!t.opened && t.alert.load()) {
                t.opened = true;
                std::printf("jaxtor-demo: tour: %s opened its alert\n", name);
            }
            done = t.opened && !IsWindow(t.alert.load());
            outcome = "OK pressed";
            break;
        default: {
            const char* status = t.page->status->text();
            done = std::strcmp(status, "Playing a note.") == 0 || std::strcmp(status, "No sound output here.") == 0;
            t.opened = true;
            outcome = std::string("the status line says \"") + status + "\"";
            break;
        }
    }
    t.outcome = outcome;
    if (!done) {
        RunLoop::main()->after(kPollMs, makeBlock<void()>([] { poll(); }));
        return;
    }
    bool ok = done && t.opened;
    if (t.step == kOpen) ok = ok && outcome == w32ToUtf8(t.typed.c_str(), -1);
    if (t.step == kColour) ok = ok && outcome == "colour #2878C8";  // the colour the dialog opened with
    const char* verdict = !ok ? "did not complete" : t.step == kNote ? "pressed" : t.step == kScreen ? "shows the gallery as its snapshot" : "closed";
    std::printf("jaxtor-demo: tour: %s %s: %s\n", name, verdict, outcome.c_str());
    std::fflush(stdout);
    if (!ok) t.failed = true;
    if (t.step == kAbout && t.closer.joinable()) t.closer.join();
    demomenus::setNote("");
    t.step = Step(t.step + 1);
    t.posted = false;
    if (t.step == kDone) return finish();
    RunLoop::main()->after(kPollMs, makeBlock<void()>([] { poll(); }));
}

inline void start(JXApplication* app, JXWindow* galleryWindow, JXWindow* controlsWindow,
                  gallery::ControlsPage* page) {
    Tour& t = gTour;
    t.app = app;
    t.gallery = galleryWindow;
    t.controls = controlsWindow;
    t.page = page;
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    t.typed = self;
    gW32TestDialogHook = &answer;
    RunLoop::main()->post(makeBlock<void()>([] { poll(); }));
}

inline bool failed() { return gTour.failed; }
inline bool finished() { return gTour.step == kDone; }

// The step the tour was waiting for and what it saw last; ends the About
// alert's helper thread, which the ended run no longer needs.
inline std::string pending() {
    Tour& t = gTour;
    t.stopClosing = true;
    if (t.closer.joinable()) t.closer.join();
    gW32TestDialogHook = nullptr;
    if (t.step == kDone) return "nothing";
    std::string s = kNames[t.step];
    if (!t.posted) return s + " (not begun)";
    return s + (t.opened || t.step == kScreen || t.step == kNote ? "" : " (its dialog never opened)") +
           (t.outcome.empty() ? "" : ": " + t.outcome);
}

}  // namespace wintour
