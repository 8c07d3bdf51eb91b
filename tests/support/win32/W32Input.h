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

// A real click of the left button at screen point (x, y): the pointer moves
// there and the press and release go to whatever window is under it (none
// when that window is disabled).
inline void w32ClickAt(int x, int y) {
    SetCursorPos(x, y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// The centre of a window (a button of a box) on the screen.
inline POINT w32CentreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
