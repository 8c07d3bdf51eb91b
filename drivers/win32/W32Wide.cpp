// Sections: UTF-16 conversion · system libraries.
#include "drivers/win32/W32Wide.h"

#include <cstdlib>

// ---- UTF-16 conversion ----------------------------------------------------------------
wchar_t* w32Wide(const char* s, int32_t n, wchar_t* buf, int32_t cap, int32_t* wn) {
    int32_t len = 0;
    if (s && n != 0) {
        len = MultiByteToWideChar(CP_UTF8, 0, s, n, nullptr, 0);
        if (n < 0 && len > 0) len -= 1;  // the count included the terminator
        if (len < 0) len = 0;
    }
    wchar_t* dst = buf;
    if (len >= cap) {
        // cap counts the terminator: a text of cap - 1 units still fits.
        dst = static_cast<wchar_t*>(std::malloc((size_t(len) + 1) * sizeof(wchar_t)));
        if (!dst) {
            // No heap block: the empty text in the caller's buffer, when it has room.
            len = 0;
            dst = cap > 0 ? buf : nullptr;
        }
    }
    if (dst && len > 0) {
        const int32_t got = n < 0 ? MultiByteToWideChar(CP_UTF8, 0, s, -1, dst, len + 1)
                                  : MultiByteToWideChar(CP_UTF8, 0, s, n, dst, len);
        if (got == 0) len = 0;
    }
    if (dst) dst[len] = 0;
    if (wn) *wn = len;
    return dst;
}

void w32WideDone(wchar_t* w, wchar_t* buf) {
    if (w && w != buf) std::free(w);
}

// ---- system libraries ---------------------------------------------------------------------
HMODULE w32SystemLibrary(const char* name) {
    if (!name) return nullptr;
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

FARPROC w32SystemProc(const char* library, const char* name) {
    HMODULE m = w32SystemLibrary(library);
    return m ? GetProcAddress(m, name) : nullptr;
}
