// The clipboard of the Windows driver's paste tests and benchmark: text put
// there as a Windows program puts it, and the records they paste.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// Text on the clipboard as a Windows program puts it there: lines ending in CR LF.
inline bool w32PutOnClipboard(const std::string& text) {
    std::wstring w;
    for (char ch : text) {
        if (ch == '\n') w += L'\r';
        w += wchar_t(uint8_t(ch));
    }
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    if (!g) return false;
    std::memcpy(GlobalLock(g), w.c_str(), (w.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(g);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(g);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
    CloseClipboard();
    if (!put) GlobalFree(g);
    return put;
}

// `lines` records of a form, each 27 characters and its line end
// ("000042;Smith, J.;0042.50;ok"), numbered from 0 (modulo a million).
inline std::string w32RecordLines(int64_t lines) {
    std::string text;
    for (int64_t k = 0; k < lines; ++k) {
        char line[40];
        std::snprintf(line, sizeof line, "%06lld;Smith, J.;0042.50;ok\n", static_cast<long long>(k % 1000000));
        text += line;
    }
    return text;
}
