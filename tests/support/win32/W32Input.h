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
