#include "support/appkit/AKRecordingServices.h"

#include <sstream>

#include "drivers/appkit/jx_ak.h"
#include "support/appkit/AKRecordingBridge.h"

AKRecordingServices gAKRecSvc;

extern "C" {
int32_t jx_ak_setting_get(const char* domain, const char* key, char* out, int32_t cap) {
    akRecord("setting_get", akStr(domain), akStr(key), cap);
    return gAKRecSvc.answer;
}
int32_t jx_ak_setting_set(const char* domain, const char* key, const char* value) {
    akRecord("setting_set", akStr(domain), akStr(key), akStr(value));
    return gAKRecSvc.answer;
}
int32_t jx_ak_setting_remove(const char* domain, const char* key) {
    akRecord("setting_remove", akStr(domain), akStr(key));
    return gAKRecSvc.answer;
}
int32_t jx_ak_audio_play(const int16_t* pcm, int32_t frames, int32_t rate) {
    akRecord("audio_play", frames, rate);
    return gAKRecSvc.answer;
}
int32_t jx_ak_app_set_icon(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    akRecord("app_set_icon", w, h, format);
    return gAKRecSvc.answer;
}
void jx_ak_window_set_icon(int32_t handle, const char* path) { akRecord("window_set_icon", handle, akStr(path)); }
int32_t jx_ak_window_snapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    akRecord("window_snapshot", handle, x, y, w, h);
    return gAKRecSvc.answer;
}
int32_t jx_ak_alert(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    akRecord("alert", icon, akStr(lines), akStr(buttons), defaultBtn);
    return gAKRecSvc.answer;
}
int32_t jx_ak_open_panel(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    akRecord("open_panel", akStr(prompt), akStr(startDir), outCap);
    return gAKRecSvc.answer;
}
int32_t jx_ak_save_panel(const char* prompt, const char* startDir, const char* defaultName, char* out,
                         int32_t outCap) {
    akRecord("save_panel", akStr(prompt), akStr(startDir), akStr(defaultName), outCap);
    return gAKRecSvc.answer;
}
int32_t jx_ak_color_panel(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    akRecord("color_panel", r, g, b);
    return gAKRecSvc.answer;
}
int32_t jx_ak_font_panel(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic, char* outFamily,
                         int32_t outCap, int32_t* outSize, int32_t* outBold, int32_t* outItalic) {
    akRecord("font_panel", akStr(inFamily), inSize, inBold, inItalic, outCap);
    return gAKRecSvc.answer;
}
void jx_ak_window_line(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                       int32_t hy, int32_t hw, int32_t hh) {
    akRecord("window_line", handle, on, x0, y0, x1, y1, hx, hy, hw, hh);
}
int32_t jx_ak_gl_kind(void) { return 2; }
void* jx_ak_gl_proc(const char* name) {
    akRecord("gl_proc", akStr(name));
    return nullptr;
}
void jx_ak_gl_place(int32_t handle, void* view, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden) {
    akRecord("gl_place", handle, x, y, w, h, hidden);
}
void jx_ak_gl_place_in(int32_t handle, void* view, int32_t scrollNode, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t hidden) {
    akRecord("gl_place_in", handle, scrollNode, x, y, w, h, hidden);
}
int32_t jx_ak_gl_make(void* view) {
    akRecord("gl_make");
    return gAKRecSvc.glMake;
}
void jx_ak_gl_resize(void* view, int32_t w, int32_t h) { akRecord("gl_resize", w, h); }
void jx_ak_gl_present(void* view) { akRecord("gl_present"); }
void jx_ak_gl_destroy(void* view) { akRecord("gl_destroy"); }
void jx_ak_gl_vsync(int32_t interval) { akRecord("gl_vsync", interval); }
int32_t jx_ak_gl_draw_view(void* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("gl_draw_view", x, y, w, h);
    return gAKRecSvc.glDrew;
}
int32_t jx_ak_gl_backing(void* view, int32_t* sizes) {
    const int32_t* s = gAKRecSvc.glSizes;
    if (!s[0] && !s[1] && !s[2] && !s[3]) return 0;
    for (int i = 0; i < 4; ++i) sizes[i] = s[i];
    return 1;
}
int32_t jx_ak_gl_read(void* view, uint32_t* out, int32_t pw, int32_t ph) {
    akRecord("gl_read", pw, ph);
    return gAKRecSvc.answer;
}
}
