// Real keyboard input for the Windows driver's tests under Wine: key presses
// and releases given to SendInput, as the keyboard sends them to the window
// with the focus (suites using them run alone: see tests/CMakeLists.txt).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A press or release of a virtual key, or of one UTF-16 unit typed as itself.
inline INPUT w32KeyInput(WORD vk, bool up, wchar_t unit = 0) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = unit ? 0 : vk;
    i.ki.wScan = unit;
    i.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (unit ? KEYEVENTF_UNICODE : 0);
    return i;
}

inline void w32SendKeys(const std::vector<INPUT>& in) {
    SendInput(UINT(in.size()), const_cast<INPUT*>(in.data()), sizeof(INPUT));
}

// One pointer report, as a mouse gives it: the pointer moved to screen point
// p, with `flags` (a button pressed or released, the wheel turned) and the
// wheel's `data`.
inline INPUT w32PointerInput(POINT p, DWORD flags = 0, LONG data = 0) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = LONG(p.x * 65535 / (w - 1));
    i.mi.dy = LONG(p.y * 65535 / (h - 1));
    i.mi.mouseData = DWORD(data);
    i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    return i;
}
inline void w32RealPointer(POINT p, DWORD flags = 0, LONG data = 0) {
    INPUT i = w32PointerInput(p, flags, data);
    SendInput(1, &i, sizeof(INPUT));
}

// A real click of the left button at a screen point: the pointer moves there
// and the press and release go to whatever window is under it (none when that
// window is disabled). Each of the three carries the point, as a mouse's
// reports do: under Wine every pointer move also comes back from the X
// server as a motion of its own, which the window's thread hands on later;
// a press that took the pointer's last position could land where an
// earlier click's returning motion had put it.
inline void w32RealClickAt(POINT p) {
    INPUT in[3] = {w32PointerInput(p), w32PointerInput(p, MOUSEEVENTF_LEFTDOWN), w32PointerInput(p, MOUSEEVENTF_LEFTUP)};
    SendInput(3, in, sizeof(INPUT));
}

// The inputs of a press and release of a virtual key, with Shift and Ctrl
// held around it as asked.
inline std::vector<INPUT> w32KeyChord(WORD vk, bool shift = false, bool ctrl = false) {
    std::vector<INPUT> in;
    if (ctrl) in.push_back(w32KeyInput(VK_CONTROL, false));
    if (shift) in.push_back(w32KeyInput(VK_SHIFT, false));
    in.push_back(w32KeyInput(vk, false));
    in.push_back(w32KeyInput(vk, true));
    if (shift) in.push_back(w32KeyInput(VK_SHIFT, true));
    if (ctrl) in.push_back(w32KeyInput(VK_CONTROL, true));
    return in;
}

// A real press and release of a virtual key, with Shift and Ctrl held as asked.
inline void w32RealKey(WORD vk, bool shift = false, bool ctrl = false) { w32SendKeys(w32KeyChord(vk, shift, ctrl)); }

// Handles this thread's messages until every input given so far was taken:
// a marker key is sent after it, and input is taken in the order it was
// given (false when the marker did not come within `ms`). Input a case gives
// after its run ended would otherwise reach the next case's windows.
inline bool w32TakeInputGiven(DWORD ms = 5000) {
    w32RealKey(VK_F24);
    for (const DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_KEYUP && m.wParam == VK_F24) return true;
            if (m.message == WM_KEYDOWN && m.wParam == VK_F24) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return false;
}

// Text typed as real key presses of its characters.
inline void w32RealType(const wchar_t* text) {
    std::vector<INPUT> in;
    for (const wchar_t* p = text; *p; ++p) {
        in.push_back(w32KeyInput(0, false, *p));
        in.push_back(w32KeyInput(0, true, *p));
    }
    w32SendKeys(in);
}

// The centre of a window (a button of a box) on the screen.
inline POINT w32CentreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
