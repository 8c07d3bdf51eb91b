// What the display shows, read back from the display itself (Wine reads the
// screen's device context from the X server), for tests that judge where the
// user looks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "drivers/win32/JXWin32Driver.h"

// The colours (0xRRGGBB, row by row) over a screen rectangle; empty when the
// rectangle is or the read fails.
inline std::vector<uint32_t> w32ScreenPixels(RECT r) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> out;
    if (w <= 0 || h <= 0) return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = w32NewDib(mem, w, h, &bits);
    if (dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        out.assign(p, p + size_t(w) * size_t(h));
        for (uint32_t& c : out) c &= 0xFFFFFF;
        SelectObject(mem, old);
        DeleteObject(dib);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

// The screen rectangle of window w's client area.
inline RECT w32ClientOnScreen(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    return RECT{o.x, o.y, o.x + r.right, o.y + r.bottom};
}
