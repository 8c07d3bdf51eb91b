// JXWin32Driver's dialogs and alerts under Wine: the real common file, colour
// and font dialogs, driven and closed through the test dialog hook, and the
// alert's message box, read and closed by a helper thread that finds it.
//
// Sections: fixture · file dialogs · colour and font · alerts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "drivers/win32/JXWin32Services.h"
#include "support/ScriptedPanel.h"
#include "support/win32/W32AppFixture.h"
#include "support/win32/W32Fixture.h"
#include "support/win32/W32InnerBox.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32InputMark.h"
#include "support/win32/W32Watchdog.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/text/JXTextField.h"

namespace {

// ---- fixture ---------------------------------------------------------------------------------
// What the hook does once a dialog is up, and what it saw there.
struct Script {
    enum Kind { File, Colour, Font } kind = File;
    enum Act { Cancel, Ok } act = Cancel;
    std::wstring type;  // typed into the file name field before OK
    int inits = 0;
    std::wstring nameField;  // the file name field as the dialog opened
    COLORREF initialColour = 0xFFFFFFFF;
    LONG initialHeight = 0;
    LONG initialWeight = 0;
    std::function<void()> during;  // run inside the dialog's loop, before it is answered
};
Script gScript;
Script script(Script::Kind kind, Script::Act act, std::wstring type = L"") {
    Script s;
    s.kind = kind;
    s.act = act;
    s.type = std::move(type);
    return s;
}
constexpr UINT kAct = WM_APP + 0x4A;

HWND fileNameField(HWND dlg) {
    if (HWND e = GetDlgItem(dlg, edt1)) return e;
    return GetDlgItem(dlg, cmb13);
}

UINT_PTR CALLBACK testHook(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        ++gScript.inits;
        if (gScript.kind == Script::Colour) gScript.initialColour = reinterpret_cast<CHOOSECOLORW*>(lp)->rgbResult;
        if (gScript.kind == Script::Font) {
            const LOGFONTW* lf = reinterpret_cast<CHOOSEFONTW*>(lp)->lpLogFont;
            gScript.initialHeight = lf->lfHeight;
            gScript.initialWeight = lf->lfWeight;
        }
        // Acted on once the dialog has finished setting itself up.
        PostMessageW(hwnd, kAct, 0, 0);
        return TRUE;
    }
    if (msg == kAct) {
        // An explorer-style file dialog hooks a child of the dialog.
        HWND dlg = gScript.kind == Script::File ? GetParent(hwnd) : hwnd;
        if (gScript.kind == Script::File) {
            wchar_t buf[1024] = {};
            if (HWND f = fileNameField(dlg)) GetWindowTextW(f, buf, 1024);
            gScript.nameField = buf;
            if (!gScript.type.empty())
                if (HWND f = fileNameField(dlg)) SetWindowTextW(f, gScript.type.c_str());
        }
        if (gScript.during) gScript.during();
        PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(gScript.act == Script::Ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    return 0;
}

std::wstring tempDir() {
    wchar_t base[MAX_PATH], dir[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    GetTempFileNameW(base, L"jxd", 0, dir);
    DeleteFileW(dir);
    CreateDirectoryW(dir, nullptr);
    return dir;
}

std::string utf8(const std::wstring& w) { return w32ToUtf8(w.c_str(), -1); }

class W32DialogsTest : public W32Fixture {
public:
    void SetUp() override {
        W32Fixture::SetUp();
        gScript = Script{};
        gW32TestDialogHook = &testHook;
        dir = tempDir();
    }
    void TearDown() override {
        gW32TestDialogHook = nullptr;
        for (const std::wstring& f : made) DeleteFileW(f.c_str());
        RemoveDirectoryW(dir.c_str());
        W32Fixture::TearDown();
    }
    std::wstring makeFile(const std::wstring& name) {
        const std::wstring p = dir + L"\\" + name;
        HANDLE f = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
        made.push_back(p);
        return p;
    }
    std::wstring dir;
    std::vector<std::wstring> made;
};

// ---- file dialogs ------------------------------------------------------------------------------
TEST_F(W32DialogsTest, CancelledDialogsAnswerZeroAndLeaveOutputs) {
    EXPECT_TRUE(d->hasNativeFileOpen());
    EXPECT_TRUE(d->hasNativeFileSave());
    EXPECT_TRUE(d->hasNativeColorPicker());
    EXPECT_TRUE(d->hasNativeFontPicker());
    const std::string start = utf8(dir);
    {
        gScript = script(Script::File, Script::Cancel);
        char out[256] = "stale";
        EXPECT_EQ(d->fileOpen("Open", start.c_str(), out, sizeof out), 0);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(gScript.inits, 1);
    }
    {
        gScript = script(Script::File, Script::Cancel);
        char out[256] = "stale";
        EXPECT_EQ(d->fileSave("Save", start.c_str(), "name.txt", out, sizeof out), 0);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(gScript.inits, 1);
    }
    {
        gScript = script(Script::Colour, Script::Cancel);
        int32_t r = -1, g = -1, b = -1;
        EXPECT_EQ(d->pickColor(10, 20, 30, &r, &g, &b), 0);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(g, -1);
        EXPECT_EQ(b, -1);
        EXPECT_EQ(gScript.inits, 1);
    }
    {
        gScript = script(Script::Font, Script::Cancel);
        char family[32] = "stale";
        int32_t s = -1, bold = -1, italic = -1;
        EXPECT_EQ(d->pickFont("Arial", 12, 0, 0, family, sizeof family, &s, &bold, &italic), 0);
        EXPECT_STREQ(family, "stale");
        EXPECT_EQ(s, -1);
        EXPECT_EQ(gScript.inits, 1);
    }
}

TEST_F(W32DialogsTest, ChosenNonAsciiPathsComeBackAsUtf8) {
    const std::wstring names[] = {L"caf\u00E9.txt", L"\u65E5\u672C.txt"};
    for (const std::wstring& name : names) {
        SCOPED_TRACE(utf8(name));
        const std::wstring path = makeFile(name);
        gScript = script(Script::File, Script::Ok, path);
        char out[512] = "stale";
        ASSERT_EQ(d->fileOpen("Open", utf8(dir).c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), utf8(path));
        EXPECT_EQ(gScript.nameField, L"") << "open starts with an empty name";
    }
}

TEST_F(W32DialogsTest, SaveStartsOnTheDefaultName) {
    gScript = script(Script::File, Script::Ok);
    char out[512] = {};
    const char* name = "not\xC3\xA9 \xE6\x97\xA5.txt";  // noté 日.txt
    ASSERT_EQ(d->fileSave("Save", utf8(dir).c_str(), name, out, sizeof out), 1);
    EXPECT_EQ(utf8(gScript.nameField), name);
    EXPECT_EQ(std::string(out), utf8(dir) + "\\" + name);
}

TEST_F(W32DialogsTest, AnAnswerLongerThanTheBufferIsNoAnswer) {
    const std::wstring path = makeFile(L"a-rather-long-file-name-for-a-small-buffer.txt");
    gScript = script(Script::File, Script::Ok, path);
    char out[16] = "stale";
    EXPECT_EQ(d->fileOpen("Open", utf8(dir).c_str(), out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

// ---- colour and font ---------------------------------------------------------------------------
TEST_F(W32DialogsTest, ColourRoundTrip) {
    const struct {
        int32_t r, g, b;
    } cases[] = {{255, 0, 0}, {0, 128, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        gScript = script(Script::Colour, Script::Ok);
        int32_t r = -1, g = -1, b = -1;
        ASSERT_EQ(d->pickColor(c.r, c.g, c.b, &r, &g, &b), 1);
        EXPECT_EQ(gScript.initialColour, COLORREF(c.r | c.g << 8 | c.b << 16));
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

// The first scalable face installed, in UTF-8 ("" when there is none).
std::string installedFace() {
    HDC dc = GetDC(nullptr);
    LOGFONTW want{};
    want.lfCharSet = DEFAULT_CHARSET;
    std::wstring face;
    EnumFontFamiliesExW(
        dc, &want,
        [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) -> int {
            if (!(type & TRUETYPE_FONTTYPE) || lf->lfFaceName[0] == L'@' || wcslen(lf->lfFaceName) > 31) return 1;
            *reinterpret_cast<std::wstring*>(p) = lf->lfFaceName;
            return 0;
        },
        reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, dc);
    return utf8(face);
}

TEST_F(W32DialogsTest, FontStartsAtThePixelHeightOfItsSize) {
    const std::string face = installedFace();
    ASSERT_FALSE(face.empty());
    gScript = script(Script::Font, Script::Ok);
    char family[32] = {};
    int32_t s = -1, bold = -1, italic = -1;
    ASSERT_EQ(d->pickFont(face.c_str(), 12, 1, 0, family, sizeof family, &s, &bold, &italic), 1);
    EXPECT_EQ(gScript.initialHeight, -16);
    EXPECT_EQ(gScript.initialWeight, 700);
    EXPECT_EQ(s, 12);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 0);
    EXPECT_EQ(std::string(family), face);
}

// ---- alerts ------------------------------------------------------------------------------------
// What the helper thread found in the alert box.
struct Seen {
    bool found = false;
    std::wstring text;
    std::vector<std::pair<int, std::wstring>> buttons;  // visible buttons: id and title
    int defaultId = 0;  // the button Return presses
    bool stuck = false;  // the box's loop did not end on the answer
};

constexpr int kReturn = -1;

// Runs the alert on this thread while a helper finds the box, reads it, runs
// `before` and presses the button of id `press` (0: closes the box, kReturn:
// presses Return).
int32_t runAlert(JXWin32Driver* d, int32_t icon, const char* lines, const char* buttons, int32_t def, int press,
                 Seen* seen, const std::function<void()>& before = {}) {
    const DWORD ui = GetCurrentThreadId();
    std::atomic<bool> returned{false};
    std::thread helper([&] {
        HWND box = w32AwaitShownWindow(ui, L"Alert");
        if (!box) return;
        seen->found = true;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[32] = {}, text[1024] = {};
            GetClassNameW(c, cls, 32);
            GetWindowTextW(c, text, 1024);
            const std::wstring k = cls;
            if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(c))
                seen->buttons.push_back({GetDlgCtrlID(c), text});
            else if (_wcsicmp(cls, L"Static") == 0 && text[0])
                seen->text = text;
        }
        const LRESULT def = SendMessageW(box, DM_GETDEFID, 0, 0);
        if (HIWORD(def) == DC_HASDEFID) seen->defaultId = LOWORD(def);
        if (before) before();
        if (press == kReturn)
            PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
        else if (press)
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
        else
            PostMessageW(box, WM_CLOSE, 0, 0);
        // An alert that outlives its answer by 10 s is stuck: the quit
        // message ends its loop, so the fault fails instead of hanging.
        for (int k = 0; k < 2000 && !returned; ++k) Sleep(5);
        if (!returned) {
            seen->stuck = true;
            PostThreadMessageW(ui, WM_QUIT, 0, 0);
        }
    });
    const int32_t r = d->alertRun(icon, lines, buttons, def);
    returned = true;
    helper.join();
    if (seen->stuck) {
        // The loop passed the quit message on: taken here, not by the test's pump.
        MSG m;
        while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    return r;
}

using Buttons = std::vector<std::pair<int, std::wstring>>;

TEST_F(W32DialogsTest, AlertsShowTheCallersButtonsAndDefault) {
    const struct {
        const char* what;
        const char* buttons;
        int32_t def;
        int press;  // a button id, 0 (close the box) or kReturn
        Buttons shown;
        int defaultId;
        int32_t answer;
    } cases[] = {
        {"no titles: one OK", "", 1, IDOK, {{IDOK, L"OK"}}, IDOK, 1},
        {"one title", "Fine", 1, IDOK, {{IDOK, L"Fine"}}, IDOK, 1},
        {"two, second default, pressed", "Delete|Keep", 2, IDCANCEL, {{IDOK, L"Delete"}, {IDCANCEL, L"Keep"}},
         IDCANCEL, 2},
        {"two, first pressed", "Delete|Keep", 1, IDOK, {{IDOK, L"Delete"}, {IDCANCEL, L"Keep"}}, IDOK, 1},
        {"two, closed", "Delete|Keep", 1, 0, {{IDOK, L"Delete"}, {IDCANCEL, L"Keep"}}, IDOK, 2},
        {"three, second pressed", "Save|Don't Save|Cancel", 1, IDNO,
         {{IDYES, L"Save"}, {IDNO, L"Don't Save"}, {IDCANCEL, L"Cancel"}}, IDYES, 2},
        {"three, third default", "Save|Discard|Back", 3, IDCANCEL,
         {{IDYES, L"Save"}, {IDNO, L"Discard"}, {IDCANCEL, L"Back"}}, IDCANCEL, 3},
        // More than the message box holds: the driver's own box, its buttons numbered from 100.
        {"four, the last pressed", "A|B|C|D", 1, 103, {{100, L"A"}, {101, L"B"}, {102, L"C"}, {103, L"D"}}, 100, 4},
        {"four, closed", "A|B|C|D", 1, 0, {{100, L"A"}, {101, L"B"}, {102, L"C"}, {103, L"D"}}, 100, 4},
        {"five, Return presses the default", "A|B|C|D|E", 2, kReturn,
         {{100, L"A"}, {101, L"B"}, {102, L"C"}, {103, L"D"}, {104, L"E"}}, 101, 2},
        {"four, default out of range: the first", "A|B|C|D", 9, kReturn,
         {{100, L"A"}, {101, L"B"}, {102, L"C"}, {103, L"D"}}, 100, 1},
        {"two, Return presses the default", "Delete|Keep", 2, kReturn, {{IDOK, L"Delete"}, {IDCANCEL, L"Keep"}},
         IDCANCEL, 2},
        {"three, Return presses the default", "Save|Discard|Back", 3, kReturn,
         {{IDYES, L"Save"}, {IDNO, L"Discard"}, {IDCANCEL, L"Back"}}, IDCANCEL, 3},
        {"three, default out of range: the first", "Save|Discard|Back", 7, kReturn,
         {{IDYES, L"Save"}, {IDNO, L"Discard"}, {IDCANCEL, L"Back"}}, IDYES, 1},
        {"non-ASCII title", "Supprimer d\xC3\xA9" "finitivement|Garder", 2, IDOK,
         {{IDOK, L"Supprimer d\u00E9finitivement"}, {IDCANCEL, L"Garder"}}, IDCANCEL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        const int32_t r = runAlert(d.get(), 0, "Question", c.buttons, c.def, c.press, &seen);
        ASSERT_TRUE(seen.found);
        Buttons shown = seen.buttons;
        std::sort(shown.begin(), shown.end());
        Buttons want = c.shown;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(shown, want);
        EXPECT_EQ(seen.defaultId, c.defaultId);
        EXPECT_EQ(r, c.answer);
    }
}

TEST_F(W32DialogsTest, AlertTextJoinsLinesAndIsCutWhole) {
    std::string accents;
    for (int k = 0; k < 300; ++k) accents += "\xC3\xA9";  // 600 bytes of é
    const struct {
        const char* what;
        std::string lines;
        std::wstring shown;
    } cases[] = {
        {"two lines", "First line|Second line", L"First line\nSecond line"},
        {"non-ASCII", "\xE6\x97\xA5\xE6\x9C\xAC|\xC3\xA9", L"\u65E5\u672C\n\u00E9"},
        {"cut at 510 bytes, between characters", accents, std::wstring(255, L'\u00E9')},
        {"cut at 510 bytes", std::string(509, 'a') + "\xC3\xA9" + "tail", std::wstring(509, L'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        EXPECT_EQ(runAlert(d.get(), 3, c.lines.c_str(), "", 1, IDOK, &seen), 1);
        ASSERT_TRUE(seen.found);
        std::wstring text = seen.text;
        // The box may show line breaks as CR LF.
        for (size_t p; (p = text.find(L"\r\n")) != std::wstring::npos;) text.erase(p, 1);
        EXPECT_EQ(text, c.shown);
    }
}

// ---- close requests during a box ------------------------------------------------------------------
// A close request for a toolkit window that a box's own loop handles (the
// close box, or WM_CLOSE posted or sent) never destroys the window behind the
// toolkit's back: the window stays, and the pump hands the toolkit one Close
// for it once the box has ended.
TEST_F(W32DialogsTest, CloseRequestsDuringABoxReachTheToolkitAfterIt) {
    const struct {
        const char* what;
        std::function<void(HWND)> close;
    } requests[] = {
        {"the close box", [](HWND h) { SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE posted", [](HWND h) { PostMessageW(h, WM_CLOSE, 0, 0); }},
        {"WM_CLOSE sent", [](HWND h) { SendMessageW(h, WM_CLOSE, 0, 0); }},
    };
    for (bool alert : {true, false}) {
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(alert ? "alert, " : "save dialog, ") + r.what);
            const int32_t win = openWindow(200, 120, 40, 40);
            const HWND h = hwnd(win);
            // Requests come from another thread during an alert, from inside
            // the dialog's loop during a dialog; the box is answered after
            // the request, whose posted messages come first.
            if (alert) {
                Seen seen;
                EXPECT_EQ(runAlert(d.get(), 0, "Question", "", 1, IDOK, &seen, [&] { r.close(h); }), 1);
                EXPECT_TRUE(seen.found);
                EXPECT_FALSE(seen.stuck) << "the alert never ended";
            } else {
                gScript = script(Script::File, Script::Cancel);
                gScript.during = [&] { r.close(h); };
                char out[260] = {};
                EXPECT_EQ(d->fileSave("Save", utf8(dir).c_str(), "a.txt", out, sizeof out), 0);
                EXPECT_EQ(gScript.inits, 1);
            }
            EXPECT_TRUE(IsWindow(h)) << "the window was destroyed";
            EXPECT_TRUE(IsWindowVisible(h));
            EXPECT_EQ(gW32Hwnds[win], h);
            std::vector<int32_t> closed;
            auto ev = make<JXEvent>();
            MSG m;
            do {
                d->nextEvent(1, ev.get());
                if (ev->kind == JXEventClose) closed.push_back(ev->handle);
            } while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
            EXPECT_EQ(closed, std::vector<int32_t>{win}) << "the toolkit's close";
            d->windowDestroy(win);
            drain();  // the quit message of the last window
        }
    }
}

// ---- nested boxes ---------------------------------------------------------------------------------
LRESULT CALLBACK countPresses(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR count) {
    if (msg == WM_LBUTTONDOWN) ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(h, msg, wp, lp);
}

// Moves the inner box to the screen's lower right corner once it has set
// itself up (centred on the outer box, over its buttons) and before it is
// shown: its window appears on the display where the system has it, and the
// outer box's buttons are clear of it.
HHOOK gCornerHook = nullptr;
LRESULT CALLBACK toCorner(int code, WPARAM wp, LPARAM lp) {
    const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(lp);
    if (code == HC_ACTION && m->message == WM_INITDIALOG) {
        RECT r{};
        GetWindowRect(m->hwnd, &r);
        SetWindowPos(m->hwnd, nullptr, GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left) - 10,
                     GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top) - 10, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return CallNextHookEx(gCornerHook, code, wp, lp);
}

// Whether the window under p is w or one of its children.
bool under(POINT p, HWND w) {
    HWND at = WindowFromPoint(p);
    return at && (at == w || IsChild(w, at));
}

// An alert run over another alert: while the inner one is up, only it takes
// input (the window and the outer box are disabled, a real click on the outer
// box does nothing); once it ends, the outer box takes input again and the
// window stays disabled (a click on it does nothing) until the outer box ends.
// Each click waits until what it aims at is where the pointer will be; a
// click that goes astray ends both boxes and fails the case within seconds.
TEST_F(W32DialogsTest, AnAlertOverAnAlertLeavesTheOuterBoxModal) {
    const int32_t win = openWindow(700, 500, 40, 40);
    HWND w = hwnd(win);
    SetForegroundWindow(w);
    int presses = 0;
    ASSERT_TRUE(SetWindowSubclass(w, countPresses, 1, reinterpret_cast<DWORD_PTR>(&presses)));
    const DWORD ui = GetCurrentThreadId();
    struct States {
        bool window = true, outer = false, inner = false;
    } duringOuter, duringInner, afterInner;
    int32_t innerAnswer = 0;
    bool clickedWindowClear = false, innerClear = false;
    // The inner alert, run from the outer box's loop once that box is up.
    W32InnerBox innerBox([&] {
        gCornerHook = SetWindowsHookExW(WH_CALLWNDPROCRET, toCorner, nullptr, GetCurrentThreadId());
        innerAnswer = d->alertRun(0, "Inner", "Yes|No", 1);
        if (gCornerHook) UnhookWindowsHookEx(gCornerHook);
        gCornerHook = nullptr;
    });
    // Both boxes end, whatever became of the clicks.
    W32Watchdog dog(20000, [ui] { w32CancelBoxes(ui, L"Alert"); });
    std::thread helper([&] {
        HWND outer = w32AwaitShownWindow(ui, L"Alert");
        if (!outer) return dog.fire("no outer box");
        duringOuter = {IsWindowEnabled(w) != 0, IsWindowEnabled(outer) != 0, false};
        innerBox.outerUp();  // the timer now opens the inner box
        HWND inner = nullptr;
        if (!w32WaitUntil([&] { return (inner = w32OtherShownWindowTitled(ui, L"Alert", outer)) != nullptr; }))
            return dog.fire("no inner box");
        duringInner = {IsWindowEnabled(w) != 0, IsWindowEnabled(outer) != 0, IsWindowEnabled(inner) != 0};
        RECT ir{}, ob{}, common{};
        GetWindowRect(inner, &ir);
        GetWindowRect(GetDlgItem(outer, IDOK), &ob);
        innerClear = !IntersectRect(&common, &ir, &ob);
        // A real click on the outer box's first button, then on the inner's:
        // the input comes in order, so the inner box's end follows the first.
        const POINT onOuter = w32CentreOf(GetDlgItem(outer, IDOK));
        const HWND yes = GetDlgItem(inner, IDOK);
        const POINT onYes = w32CentreOf(yes);
        if (!w32WaitUntil([&] { return under(onOuter, outer) && WindowFromPoint(onYes) == yes && IsWindowEnabled(yes); }))
            return dog.fire("the inner box's button never came up clear of the outer box's");
        w32RealClickAt(onOuter);
        w32RealClickAt(onYes);
        if (!w32WaitUntil([&] { return !IsWindow(inner) || !IsWindowVisible(inner); }))
            return dog.fire("the click on the inner box's button was lost");
        afterInner = {IsWindowEnabled(w) != 0, IsWindow(outer) && IsWindowEnabled(outer), false};
        // A real click on the window where the outer box does not cover it,
        // then on the outer box's second button.
        RECT r{}, box{};
        GetWindowRect(w, &r);
        GetWindowRect(outer, &box);
        POINT p{r.right - 10, r.bottom - 10};
        for (const POINT q : {POINT{r.left + 10, r.bottom - 10}, POINT{r.right - 10, r.bottom - 10},
                              POINT{r.left + 10, r.top + 40}, POINT{r.right - 10, r.top + 40}})
            if (!PtInRect(&box, q)) p = q;
        clickedWindowClear = !PtInRect(&box, p);
        const HWND keep = GetDlgItem(outer, IDCANCEL);
        const POINT onKeep = w32CentreOf(keep);
        if (!w32WaitUntil([&] { return WindowFromPoint(onKeep) == keep && IsWindowEnabled(keep); }))
            return dog.fire("the outer box's button never took input again");
        w32RealClickAt(p);
        w32RealClickAt(onKeep);
        if (!w32WaitUntil([&] { return !IsWindow(outer) || !IsWindowVisible(outer); }))
            dog.fire("the click on the outer box's button was lost");
    });
    const int32_t outerAnswer = d->alertRun(0, "Outer", "Delete|Keep", 2);
    helper.join();
    dog.stop();
    innerBox.stop();
    if (gCornerHook) UnhookWindowsHookEx(gCornerHook);
    gCornerHook = nullptr;
    RemoveWindowSubclass(w, countPresses, 1);
    ASSERT_FALSE(dog.fired()) << dog.why();
    EXPECT_FALSE(duringOuter.window);
    EXPECT_TRUE(duringOuter.outer);
    EXPECT_FALSE(duringInner.window) << "the window, during the inner box";
    EXPECT_FALSE(duringInner.outer) << "the outer box, during the inner box";
    EXPECT_TRUE(duringInner.inner);
    EXPECT_EQ(innerAnswer, 1);
    EXPECT_FALSE(afterInner.window) << "the window, after the inner box";
    EXPECT_TRUE(afterInner.outer) << "the outer box, after the inner box";
    EXPECT_EQ(outerAnswer, 2) << "the click on the outer box during the inner one pressed its button";
    EXPECT_TRUE(clickedWindowClear) << "no point of the window clear of the box";
    EXPECT_TRUE(innerClear) << "the inner box still covers the outer one's button";
    EXPECT_EQ(presses, 0) << "the click on the window reached it";
    EXPECT_TRUE(IsWindowEnabled(w)) << "the window after both boxes";
}

// An alert over the native save dialog: while it is up the dialog and the
// window are disabled; once it ends the dialog takes input again and the
// window stays disabled until the dialog ends.
TEST_F(W32DialogsTest, AnAlertOverTheSaveDialogLeavesTheDialogModal) {
    const int32_t win = openWindow(300, 200, 40, 40);
    HWND w = hwnd(win);
    SetForegroundWindow(w);
    const DWORD ui = GetCurrentThreadId();
    bool duringWindow = true, duringDialog = true, afterWindow = true, afterDialog = false;
    HWND dialog = nullptr;
    gScript = script(Script::File, Script::Cancel);
    gScript.during = [&] {
        dialog = GetActiveWindow();
        std::thread helper([&] {
            HWND inner = w32AwaitShownWindow(ui, L"Alert");
            if (!inner) return;
            duringWindow = IsWindowEnabled(w) != 0;
            duringDialog = IsWindowEnabled(dialog) != 0;
            PostMessageW(inner, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        d->alertRun(0, "Inner", "", 1);
        helper.join();
        afterWindow = IsWindowEnabled(w) != 0;
        afterDialog = IsWindowEnabled(dialog) != 0;
    };
    char out[260] = {};
    EXPECT_EQ(d->fileSave("Save", utf8(dir).c_str(), "a.txt", out, sizeof out), 0);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(duringWindow) << "the window, during the alert";
    EXPECT_FALSE(duringDialog) << "the dialog, during the alert";
    EXPECT_FALSE(afterWindow) << "the window, after the alert";
    EXPECT_TRUE(afterDialog) << "the dialog, after the alert";
    EXPECT_TRUE(IsWindowEnabled(w)) << "the window after both";
}

// ---- the toolkit's save panel ------------------------------------------------------------------
// Without a start folder the toolkit's save panel opens in the user's folder
// (USERPROFILE) and lists it; a click on Save or Cancel, or Return in the
// name field, ends the panel at once, with no further input, and the run
// returns within a second (its window gone). A watchdog nudges a loop that
// did not wake, so such a fault fails instead of hanging.
TEST_F(W32DialogsTest, ToolkitSavePanelStartsInTheUsersFolderAndEndsAtOnce) {
    makeFile(L"existing.txt");
    const wchar_t* saved = _wgetenv(L"USERPROFILE");
    const std::wstring savedProfile = saved ? saved : L"";
    ASSERT_EQ(_wputenv_s(L"USERPROFILE", dir.c_str()), 0);
    std::string home = utf8(dir);
    for (char& c : home)
        if (c == '\\') c = '/';
    struct Case {
        const char* press;  // a button's title, or "Return" in the name field
        std::string answer;
        bool inApp;  // run from a running application, whose windows the panel joins
    } cases[] = {{"Save", home + "/note.txt", false},
                 {"Cancel", "(null)", false},
                 {"Return", home + "/note.txt", false},
                 {"Save", home + "/note.txt", true},
                 {"Cancel", "(null)", true},
                 {"Return", home + "/note.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + (c.inApp ? " in an application" : ""));
        Ref<JXApplication> app = c.inApp ? make<JXApplication>() : nullptr;
        gApp = app;
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
        std::vector<std::string> listed;
        DWORD pressedAt = 0;
        HWND panelWindow = nullptr;
        panel->onTurn = [&] {
            for (int32_t i = 0; i < panel->count(); ++i) listed.push_back(panel->rowAt(i)->name());
            panelWindow = hwnd(panel->window()->handle());
            if (std::strcmp(c.press, "Return") == 0) {
                // The edit of the file name.
                HWND edit = w32ChildWhere(panelWindow, [](HWND w) {
                    return _wcsicmp(w32Class(w).c_str(), L"Edit") == 0 && w32Text(w) == L"note.txt";
                });
                ASSERT_NE(edit, nullptr);
                pressedAt = GetTickCount();
                PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
                return;
            }
            JXButton* b = nullptr;
            Array* subs = panel->window()->contentView()->subviews();
            for (uint32_t i = 0; i < subs->count() && !b; ++i) {
                auto* v = jxCast<JXButton>(subs->_readSlot(i));
                if (v && std::strcmp(v->title(), c.press) == 0) b = v;
            }
            ASSERT_NE(b, nullptr);
            HWND h = controlOf(panel->window()->tree()->structHandle(), b->index());
            ASSERT_NE(h, nullptr);
            pressedAt = GetTickCount();
            PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        };
        std::atomic<bool> ended{false}, nudged{false};
        const DWORD thread = GetCurrentThreadId();
        std::thread watchdog([&] {
            for (int i = 0; i < 400 && !ended; ++i) Sleep(25);
            while (!ended) {
                nudged = true;
                PostThreadMessageW(thread, WM_NULL, 0, 0);
                Sleep(25);
            }
        });
        // The loop takes a message before its first step: one is there.
        PostThreadMessageW(thread, WM_NULL, 0, 0);
        char* got = panel->runSave("Save as", nullptr, "note.txt");
        const DWORD took = GetTickCount() - pressedAt;
        ended = true;
        watchdog.join();
        // Decided by what ended the loop, not by the clock: a loaded machine
        // may take seconds from the press to the return.
        EXPECT_FALSE(nudged) << "the panel ended only at a later message (" << took << " ms after the press)";
        EXPECT_FALSE(IsWindow(panelWindow)) << "the panel's window is gone";
        EXPECT_STREQ(panel->curDir(), home.c_str());
        EXPECT_EQ(listed, (std::vector<std::string>{"..", "existing.txt"}));
        EXPECT_EQ(got ? std::string(got) : std::string("(null)"), c.answer);
        std::free(got);
        gApp = nullptr;
    }
    std::free(gFileLastDir);
    gFileLastDir = nullptr;
    _wputenv_s(L"USERPROFILE", savedProfile.c_str());
}

}  // namespace

namespace {

// ---- the toolkit's save panel with real keys: names after a folder, Escape, no menu bar --------
// The save panel as an application opens it: Control+S typed (SendInput) in
// a document window runs the File menu's Save, which asks for a name in the
// panel ("proposed.txt" proposed). A helper thread types each case's keys
// the moment it typed the shortcut, as a user does; the test checks the
// path the panel answered, and that the panel window shows no menu bar. A
// panel still up 20 s after its keys is closed (a question it asked first),
// so a lost key fails the case in seconds. Run in Wine's default (managed) window mode too: see
// scripts/run-wine-tests.sh.
// Set while a case's shortcut is known to have opened no panel.
std::atomic<bool> gNoPanelComing{false};

struct SaveMenu {
    static inline std::function<void()> run;
    static void save(JXMenuItem*) {
        if (run) run();
    }
};

class W32PanelKeysTest : public W32AppFixture {
protected:
    void SetUp() override {
        W32AppFixture::SetUp();
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        dirW = tempDir();
        subW = dirW + L"\\sub";
        ASSERT_TRUE(CreateDirectoryW(subW.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((subW + L"\\deeper").c_str(), nullptr));
        dir = slashes(utf8(dirW));
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("Save", JXMenuItem::Action(&SaveMenu::save))->setShortcut('s', false);
        app->setMenuBar(bar);
        document->open("Document", JXRect{620, 60, 240, 160}, make<JXView>());
        ASSERT_TRUE(document->isOpen());
        app->addWindow(document);
        doc = hwnd(document->handle());
    }
    void TearDown() override {
        SaveMenu::run = nullptr;
        document->close();
        drain();
        DeleteFileW((dirW + L"\\exists.txt").c_str());  // a case's file, if it made one
        RemoveDirectoryW((subW + L"\\deeper").c_str());
        RemoveDirectoryW(subW.c_str());
        RemoveDirectoryW(dirW.c_str());
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
        W32AppFixture::TearDown();
    }
    static std::string slashes(std::string s) {
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    }

    struct Seen {
        bool forced = false;        // the panel had to be closed
        HMENU panelMenu = nullptr;  // the panel window's menu bar, once it was up
        bool documentHadMenu = false;
    };
    // Activates the document, then types Control+S and `keys` from a helper
    // thread with no wait between them. `keys` gets the marker and the
    // panel's window, which it may wait for (clicks need the panel shown).
    // Answers the saved path ("" for none) with '/' separators.
    //
    // Wine sets its Control, Shift and Alt back to the X server's keyboard
    // when the X focus comes to one of its windows (KeymapNotify), and the X
    // server knows nothing of keys sent with SendInput: a focus change that
    // reaches Wine late, on a loaded machine, between the Control and the S
    // lifts the Control, and the document gets a plain S. A user's real
    // Control is the X server's own and stays down. When the S came without
    // its Control, the keys went to the document and no panel opened: the
    // case starts again (at most three times), the loss named if it lasts.
    std::string save(const std::string& startDir, const std::function<void(W32InputMark&, HWND panel)>& keys,
                     Seen* seen) {
        std::string saved;
        int plainS = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool lostControl = false;
            saved = saveOnce(startDir, keys, seen, &lostControl);
            if (!lostControl) return saved;
            ++plainS;
            *seen = Seen{};
        }
        ADD_FAILURE() << "each of " << plainS << " Control+S reached the document as a plain S";
        return saved;
    }

    std::string saveOnce(const std::string& startDir, const std::function<void(W32InputMark&, HWND panel)>& keys,
                         Seen* seen, bool* lostControl) {
        std::string saved;
        bool ended = false;
        SaveMenu::run = [&] {
            std::free(gFileLastDir);
            gFileLastDir = nullptr;
            Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
            panel->onTurn = [&] {
                seen->panelMenu = GetMenu(hwnd(panel->window()->handle()));
                seen->documentHadMenu = GetMenu(doc) != nullptr;
            };
            char* got = panel->runSave("Save as", startDir.c_str(), "proposed.txt");
            saved = got ? slashes(got) : "";
            std::free(got);
            ended = true;
        };
        EXPECT_TRUE(activate(doc));
        W32InputMark mark;
        EXPECT_TRUE(mark.hooked());
        ShortcutWatch watch;
        const DWORD ui = GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::thread helper([&] {
            w32RealKey('S', false, true);
            keys(mark, nullptr);
            for (int k = 0; k < 4000 && !done; ++k) Sleep(5);
            if (!done) seen->forced = true;
            // A question the panel asked is closed first, then the panel.
            for (int k = 0; k < 100 && !done; ++k) {
                if (HWND a = w32ShownWindowTitled(ui, L"Alert")) PostMessageW(a, WM_CLOSE, 0, 0);
                else if (HWND p = w32ShownWindowTitled(ui, L"Save as")) PostMessageW(p, WM_CLOSE, 0, 0);
                for (int w = 0; w < 20 && !done; ++w) Sleep(5);
            }
        });
        const bool opened = runUntil([&] { return ended || watch.plainS(); });
        *lostControl = !ended && watch.plainS();
        // The helper's waits for a panel that will not come end here.
        gNoPanelComing = *lostControl;
        done = true;
        helper.join();
        gNoPanelComing = false;
        drain();
        if (!*lostControl) EXPECT_TRUE(opened && ended) << "the shortcut opened no panel";
        return saved;
    }

    // Watches the user-interface thread's keys for the shortcut's S: whether
    // it came without the Control held.
    class ShortcutWatch : public W32MessageWatch<ShortcutWatch> {
    public:
        bool plainS() const { return plainS_; }
        void taken(MSG& msg) {
            if (sawS_ || msg.message != WM_KEYDOWN || msg.wParam != 'S') return;
            sawS_ = true;
            plainS_ = GetKeyState(VK_CONTROL) >= 0;
        }

    private:
        bool sawS_ = false;
        bool plainS_ = false;
    };

    Ref<JXWindow> document = make<JXWindow>();
    HWND doc = nullptr;
    std::wstring dirW, subW;
    std::string dir;
};

// The panel's own window, from the helper thread, once shown; null at once
// when the shortcut is known to have opened none.
HWND panelOf(DWORD ui) { return w32AwaitShownWindow(ui, L"Save as", &gNoPanelComing); }

// After the panel goes into a folder, whichever way, the name field holds a
// name the next typing replaces: typing a name and Return saves that name
// in the folder. Every way into a folder: its name (selected first or not)
// or a path typed with Return, one folder after another, ".." typed, a
// click on a folder's row or on "..". The panel shows no menu bar.
TEST_F(W32PanelKeysTest, ANameTypedAfterEnteringAFolderIsTheNameSaved) {
    const DWORD ui = GetCurrentThreadId();
    const std::string sub = dir + "/sub";
    using Keys = std::function<void(W32InputMark&, HWND)>;
    auto typed = [](std::vector<std::wstring> steps) {
        return Keys([steps](W32InputMark&, HWND) {
            for (const std::wstring& s : steps) {
                if (s == L"\n") w32RealKey(VK_RETURN);
                else if (s == L"^A") w32RealKey('A', false, true);
                else w32RealType(s.c_str());
            }
        });
    };
    // A click (or a double click) on row `row` once the panel is up, then
    // the name and Return.
    auto clicked = [ui](int32_t row, int clicks = 1) {
        return Keys([ui, row, clicks](W32InputMark& mark, HWND) {
            HWND p = panelOf(ui);
            if (!p || !mark.mark()) return;
            POINT at{10 + 150, 98 + row * FP_ROWH + FP_ROWH / 2};
            ClientToScreen(p, &at);
            for (int k = 0; k < clicks; ++k) w32RealClickAt(at);
            w32RealType(L"new.txt");
            w32RealKey(VK_RETURN);
        });
    };
    const struct Case {
        const char* what;
        std::string start;
        Keys keys;
        std::string saved;
    } cases[] = {
        {"name selected first, Return", dir, typed({L"^A", L"sub", L"\n", L"new.txt", L"\n"}), sub + "/new.txt"},
        {"name, Return", dir, typed({L"sub", L"\n", L"new.txt", L"\n"}), sub + "/new.txt"},
        {"path, Return", dir, typed({L"sub\\deeper", L"\n", L"new.txt", L"\n"}), sub + "/deeper/new.txt"},
        {"one folder after another", dir, typed({L"sub", L"\n", L"deeper", L"\n", L"new.txt", L"\n"}),
         sub + "/deeper/new.txt"},
        {"dot dot, Return", slashes(utf8(subW)), typed({L"..", L"\n", L"new.txt", L"\n"}), dir + "/new.txt"},
        {"a click on a folder's row", dir, clicked(1), sub + "/new.txt"},
        {"a click on the dot dot row", slashes(utf8(subW)), clicked(0), dir + "/new.txt"},
        // The second press lands below the rows of the folder entered.
        {"a double click on a folder's row", slashes(utf8(subW)), clicked(1, 2), sub + "/deeper/new.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        EXPECT_EQ(save(c.start, c.keys, &seen), c.saved);
        EXPECT_FALSE(seen.forced) << "the panel did not end by its keys";
        EXPECT_TRUE(seen.documentHadMenu);
        EXPECT_EQ(seen.panelMenu, nullptr) << "the panel window shows the application's menu bar";
    }
}

// Whenever the name field takes the keys back, its text is selected, so the
// name typed next and Return save that name alone: after the panel asked
// something about the name (whether to replace a file, asked by Return in
// the field or by a click on Save, answered Cancel by Escape or by the
// box's button; that the folder typed is not there, answered OK by Return),
// and after a click or a double click on a file's row.
TEST_F(W32PanelKeysTest, ANameTypedWhenTheNameFieldTakesTheKeysBackIsTheNameSaved) {
    const DWORD ui = GetCurrentThreadId();
    const std::wstring existsW = dirW + L"\\exists.txt";
    HANDLE h = CreateFileW(existsW.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    using Keys = std::function<void(W32InputMark&, HWND)>;
    // The first name and Return; the question answered by a key, and once
    // that is handled, the new name and Return. A question left up is closed.
    auto asked = [ui](std::wstring first, WORD answer) {
        return Keys([ui, first, answer](W32InputMark& mark, HWND) {
            w32RealType(first.c_str());
            w32RealKey(VK_RETURN);
            HWND box = nullptr;
            for (int k = 0; k < 2000 && !(box = w32ShownWindowTitled(ui, L"Alert")); ++k) Sleep(5);
            if (!box) return;
            w32RealKey(answer);
            const bool handled = mark.mark();
            if (HWND left = w32ShownWindowTitled(ui, L"Alert")) PostMessageW(left, WM_CLOSE, 0, 0);
            if (!handled) return;
            w32RealType(L"new7.txt");
            w32RealKey(VK_RETURN);
        });
    };
    // The name of an existing file, then a real click on Save (its centre);
    // "Replace it?" answered Cancel by `answer`, or by a click on its Cancel
    // button when that is 0.
    auto askedBySave = [ui](WORD answer) {
        return Keys([ui, answer](W32InputMark& mark, HWND) {
            HWND p = panelOf(ui);
            if (!p || !mark.mark()) return;
            w32RealType(L"exists.txt");
            POINT save{344 + 90 / 2, 290 + 30 / 2};
            ClientToScreen(p, &save);
            w32RealClickAt(save);
            HWND box = nullptr;
            for (int k = 0; k < 2000 && !(box = w32ShownWindowTitled(ui, L"Alert")); ++k) Sleep(5);
            if (!box) return;
            if (answer) {
                w32RealKey(answer);
            } else if (HWND cancel = GetDlgItem(box, IDCANCEL)) {
                w32RealClickAt(w32CentreOf(cancel));
            }
            const bool handled = mark.mark();
            if (HWND left = w32ShownWindowTitled(ui, L"Alert")) PostMessageW(left, WM_CLOSE, 0, 0);
            if (!handled) return;
            w32RealType(L"new7.txt");
            w32RealKey(VK_RETURN);
        });
    };
    auto clicked = [ui](int32_t row, int clicks) {
        return Keys([ui, row, clicks](W32InputMark& mark, HWND) {
            HWND p = panelOf(ui);
            if (!p || !mark.mark()) return;
            POINT at{10 + 150, 98 + row * FP_ROWH + FP_ROWH / 2};
            ClientToScreen(p, &at);
            for (int k = 0; k < clicks; ++k) w32RealClickAt(at);
            w32RealType(L"new7.txt");
            w32RealKey(VK_RETURN);
        });
    };
    const struct Case {
        const char* what;
        Keys keys;
    } cases[] = {
        {"Replace it? answered Cancel", asked(L"exists.txt", VK_ESCAPE)},
        {"Replace it? asked by a click on Save, answered Cancel by Escape", askedBySave(VK_ESCAPE)},
        {"Replace it? asked by a click on Save, answered by its Cancel button", askedBySave(0)},
        {"no such folder, answered OK", asked(L"nowhere\\x.txt", VK_RETURN)},
        {"a click on a file's row", clicked(2, 1)},
        {"a double click on a file's row", clicked(2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outwaitDoubleClick();  // the last case's click is no first half of this one's
        Seen seen;
        EXPECT_EQ(save(dir, c.keys, &seen), dir + "/new7.txt");
        EXPECT_FALSE(seen.forced) << "the panel did not end by its keys";
    }
}

// The panel shows every part of itself as it opens from the shortcut: what
// the display shows (read from the screen, nothing painted for the look) at
// points of the list's rows and scroll bar, the header's lower edge and the
// Manage frame's top edge is those parts' colour, not the window's grey.
TEST_F(W32PanelKeysTest, ThePanelShowsEveryPartOfItselfAsItOpens) {
    const DWORD ui = GetCurrentThreadId();
    auto colour = [](int32_t pen) {
        const uint32_t c = jxPenColor(pen);
        return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    };
    const struct Point {
        const char* what;
        int32_t x, y;  // in the panel's content
        COLORREF want;
    } points[] = {
        {"the list's rows", 10 + 200, 98 + 8 * FP_ROWH + FP_ROWH / 2, colour(JX_PEN_WHITE)},
        {"the list's scroll track", 10 + 316 - FP_SBW + 1, 98 + 90, colour(JX_PEN_GREY)},
        {"the list's thumb", 10 + 316 - 7, 98 + 90, colour(JX_PEN_WHITE)},
        {"the header's lower edge", 10 + 150, 80 + FP_HDRH - 1, colour(1)},
        {"the Manage frame's top edge", 334 + 80, 118 + 8, colour(JX_PEN_GREY)},
    };
    std::vector<std::string> wrong;
    auto look = [&](HWND p) {
        wrong.clear();
        HDC screen = GetDC(nullptr);
        for (const Point& pt : points) {
            POINT at{pt.x, pt.y};
            ClientToScreen(p, &at);
            const COLORREF seen = GetPixel(screen, at.x, at.y);
            if (seen != pt.want) {
                char line[120];
                std::snprintf(line, sizeof line, "%s shows %06lx, not %06lx", pt.what, (unsigned long)seen,
                              (unsigned long)pt.want);
                wrong.push_back(line);
            }
        }
        ReleaseDC(nullptr, screen);
        return wrong.empty();
    };
    bool shown = false;
    Seen seen;
    const std::string saved = save(dir, [&](W32InputMark& mark, HWND) {
        HWND p = panelOf(ui);
        // The panel's loop has handled what came before two markers: it
        // drew what it draws as it opens (its first turns' paints).
        if (!p || !mark.mark() || !mark.mark()) return;
        // The display is written as the window's pixels are flushed: looked
        // at until it shows every part, for 5 s at most.
        for (int k = 0; k < 1000 && !(shown = look(p)); ++k) Sleep(5);
        w32RealKey(VK_ESCAPE);
    }, &seen);
    EXPECT_EQ(saved, "");
    EXPECT_FALSE(seen.forced) << "the panel did not end by its keys";
    EXPECT_TRUE(shown) << ::testing::PrintToString(wrong);
}

// Escape cancels the panel with the focus in its name field, typed right
// after the shortcut or once the panel is up, with or without text typed.
TEST_F(W32PanelKeysTest, EscapeInTheNameFieldCancelsThePanel) {
    const DWORD ui = GetCurrentThreadId();
    using Keys = std::function<void(W32InputMark&, HWND)>;
    const struct Case {
        const char* what;
        Keys keys;
    } cases[] = {
        {"right after the shortcut", [](W32InputMark&, HWND) { w32RealKey(VK_ESCAPE); }},
        {"after typing", [](W32InputMark&, HWND) {
             w32RealType(L"abc");
             w32RealKey(VK_ESCAPE);
         }},
        {"once the panel is up", [ui](W32InputMark& mark, HWND) {
             if (!panelOf(ui) || !mark.mark()) return;
             w32RealKey(VK_ESCAPE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        EXPECT_EQ(save(dir, c.keys, &seen), "");
        EXPECT_FALSE(seen.forced) << "Escape did not cancel the panel";
    }
}

}  // namespace
