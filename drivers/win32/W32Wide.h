// UTF-8 to UTF-16 conversion for every wide-character call of the Windows
// driver, and the loading of system libraries by name.
//
// Sections: UTF-16 conversion · system libraries.
#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/Object.h"

// ---- UTF-16 conversion ----------------------------------------------------------------
// Converts n bytes of UTF-8 at s (n < 0: up to the terminating zero) into the
// caller's buffer of cap units when the text fits, else into a new heap block.
// The result is always zero-terminated; *wn receives its length in units. A
// null s or n == 0 gives the empty text. When a heap block is needed but cannot
// be had, the result is the empty text in the caller's buffer (null when cap
// leaves no room for it): never a write past the buffer.
extern "C" JX_API wchar_t* w32Wide(const char* s, int32_t n, wchar_t* buf, int32_t cap, int32_t* wn);
// Releases what w32Wide returned when it is not the caller's buffer.
extern "C" JX_API void w32WideDone(wchar_t* w, wchar_t* buf);

// ---- system libraries ---------------------------------------------------------------------
// A system library loaded from the system folder only, so a DLL of the same
// name in the application's folder is never picked up; null when it is missing.
extern "C" JX_API HMODULE w32SystemLibrary(const char* name);
// GetProcAddress of an entry point of a system library; null when either is missing.
JX_API FARPROC w32SystemProc(const char* library, const char* name);
// The same, typed: the function pointer type the caller expects.
template <class Fn>
Fn w32SystemFn(const char* library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(w32SystemProc(library, name)));
}
// GetProcAddress, typed.
template <class Fn>
Fn w32ProcOf(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
