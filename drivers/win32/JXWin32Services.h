// Exported routines of the Windows driver's dialogs, platform services,
// OpenGL views and sound output, for the driver's own files and for an
// outside test harness.
//
// Sections: text conversion · dialogs and alerts · platform services ·
// OpenGL views · sound output.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <string>

#include "foundation/Object.h"

// ---- text conversion ----------------------------------------------------------------------
// UTF-8 to UTF-16; with strict set, invalid UTF-8 answers false instead of
// being replaced, so a name is never stored or opened under a changed spelling.
JX_API bool w32ToWide(const char* s, std::wstring* out, bool strict);
// UTF-16 to UTF-8 (n < 0: up to the terminating zero).
JX_API std::string w32ToUtf8(const wchar_t* s, int32_t n);
// Copies s into out of cap bytes, cut to fit at a character boundary, and
// zero-terminates; answers the bytes copied (0 and nothing written for cap < 1).
JX_API int32_t w32CopyUtf8(const std::string& s, char* out, int32_t cap);
// A settings value as the settings file stores it, and back (see settingSet).
JX_API std::wstring w32SettingEscape(const std::wstring& v);
JX_API std::wstring w32SettingUnescape(const std::wstring& v);

extern "C" {
// ---- dialogs and alerts ---------------------------------------------------------------------
// Installed into the file, colour and font dialogs when set, for a test harness.
extern JX_API UINT_PTR(CALLBACK* gW32TestDialogHook)(HWND, UINT, WPARAM, LPARAM);

// ---- platform services ------------------------------------------------------------------------
// The settings file's path, built on first use; empty when no folder for it exists.
JX_API const char* w32SettingsFile();
// Forgets the settings file's path, so the next use builds it again.
JX_API void w32SettingsForget();
JX_API const char* w32NoValue();
JX_API int32_t w32PutStr(char* dst, int32_t at, const char* s);
// Local time minus UTC in minutes, for two readings of the calendar clock.
JX_API int32_t w32LocalOffsetOf(const SYSTEMTIME* utc, const SYSTEMTIME* local);

// ---- OpenGL views -------------------------------------------------------------------------------
extern JX_API int32_t gW32GlCount;
extern JX_API int32_t gW32GlSwap;
extern JX_API int32_t gW32GlTestMax;
extern JX_API int32_t gW32GlOff[8];
JX_API void w32_gl_load();
JX_API int32_t w32_gl_find(void* peer);
JX_API void w32_gl_attach(void* peer, HWND hwnd);
JX_API void w32_gl_viewport(void* peer);
JX_API void* w32_gl_ext(const char* core, const char* ext);
JX_API void w32_gl_fbo_load();
JX_API int32_t w32_gl_has_fbo();
JX_API int32_t w32_gl_max_px();
JX_API int32_t w32_gl_offscreen(int32_t i);
JX_API void w32_gl_free_offscreen(int32_t i);
JX_API int32_t w32_gl_blit(void* peer, int32_t x, int32_t y, int32_t w, int32_t h);
// Releases the slot of peer: its context, offscreen objects and device context.
JX_API void w32_gl_release(void* peer);
LRESULT CALLBACK JXGl32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- sound output ---------------------------------------------------------------------------------
constexpr int32_t W32_MAXSOUNDS = 32;
JX_API bool w32_sound_play(const int16_t* pcm, int32_t frames, int32_t rate);
JX_API int32_t w32_sound_prune();
// Stops every sound and closes its device, as at shutdown.
JX_API void w32_sound_close_all();
// The wave header of sound slot i (null for a free slot), for a test harness.
JX_API WAVEHDR* w32_sound_header(int32_t i);
// The output device of sound slot i (null for a free slot), for a test harness.
JX_API HWAVEOUT w32_sound_device(int32_t i);
}
