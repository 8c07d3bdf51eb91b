// Sections: making and applying the application icon · window icons.
#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/W32Wide.h"

HICON gW32AppIcon = nullptr;

// ---- making and applying the application icon -------------------------------------------------
HICON w32_app_icon_make(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    if (!data || w < 1 || h < 1) return nullptr;
    using BitmapFn = HBITMAP(WINAPI*)(int, int, UINT, UINT, const void*);
    using IconFn = HICON(WINAPI*)(ICONINFO*);
    auto createBitmap = w32SystemFn<BitmapFn>("gdi32.dll", "CreateBitmap");
    auto createIcon = w32SystemFn<IconFn>("user32.dll", "CreateIconIndirect");
    if (!createBitmap || !createIcon) return nullptr;
    void* bits = nullptr;
    HBITMAP color = w32NewDib(nullptr, w, h, &bits);
    if (!color) return nullptr;
    // The section holds blue, green, red, alpha; RGBA input swaps red and blue.
    auto* out = static_cast<uint8_t*>(bits);
    const size_t n = size_t(w) * size_t(h);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t* p = data + k * 4;
        uint8_t* q = out + k * 4;
        q[0] = format == JXPIX_ARGB32 ? p[0] : p[2];
        q[1] = p[1];
        q[2] = format == JXPIX_ARGB32 ? p[2] : p[0];
        q[3] = p[3];
    }
    HBITMAP mask = createBitmap(w, h, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = createIcon(&info);
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return icon;
}

void w32_app_icon_apply(HWND hwnd) {
    if (!gW32AppIcon || !hwnd) return;
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gW32AppIcon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gW32AppIcon));
}

DWORD_PTR w32SHGetFileInfoW(const wchar_t* path, DWORD attributes, void* info, UINT size, UINT flags) {
    using Fn = DWORD_PTR(WINAPI*)(const wchar_t*, DWORD, void*, UINT, UINT);
    auto fn = w32SystemFn<Fn>("shell32.dll", "SHGetFileInfoW");
    return fn ? fn(path, attributes, info, size, flags) : 0;
}

void w32DestroyIcon(HICON icon) {
    using Fn = BOOL(WINAPI*)(HICON);
    if (auto fn = w32SystemFn<Fn>("user32.dll", "DestroyIcon")) fn(icon);
}

bool JXWin32Driver::appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    HICON icon = w32_app_icon_make(data, w, h, format);
    if (!icon) return false;
    HICON old = gW32AppIcon;
    gW32AppIcon = icon;
    // Windows showing the old application icon (or none) show the new one; a
    // document window keeps its file's icons, which are its own.
    for (int32_t k = 1; k < W32_WINDOWS; ++k) {
        HWND w = gW32Hwnds[k];
        if (!w) continue;
        for (const WPARAM which : {WPARAM(ICON_BIG), WPARAM(ICON_SMALL)}) {
            auto shown = reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, which, 0));
            if (!shown || shown == old) SendMessageW(w, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
        }
    }
    if (old) w32DestroyIcon(old);
    return true;
}

// ---- window icons ------------------------------------------------------------------------------
// A document window shows its file's shell icon; anything that fails shows the
// application icon. File icons belong to the window and die when replaced.
void JXWin32Driver::windowSetIcon(int32_t handle, const char* slice) {
    HWND win = windowNative(handle);
    if (!win) return;
    HICON big = nullptr, small = nullptr;
    if (slice && slice[0]) {
        wchar_t path[520];
        if (MultiByteToWideChar(CP_UTF8, 0, slice, -1, path, 520) > 0) {
            SHFILEINFOW info{};
            if (w32SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON)) big = info.hIcon;
            SHFILEINFOW info2{};
            if (w32SHGetFileInfoW(path, 0, &info2, sizeof info2, SHGFI_ICON | SHGFI_SMALLICON)) small = info2.hIcon;
        }
    }
    if (!big) big = gW32AppIcon;
    if (!small) small = gW32AppIcon;
    auto oldBig = reinterpret_cast<HICON>(SendMessageW(win, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)));
    auto oldSmall = reinterpret_cast<HICON>(SendMessageW(win, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)));
    if (oldBig && oldBig != big && oldBig != gW32AppIcon) w32DestroyIcon(oldBig);
    if (oldSmall && oldSmall != small && oldSmall != gW32AppIcon && oldSmall != oldBig) w32DestroyIcon(oldSmall);
}
