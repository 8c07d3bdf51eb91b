// JXAppKitDriver's platform services, alerts and panels, and OpenGL: each a
// one-line forward to the AppKit bridge (jx_ak.h, jx_ak_services.h) or to the
// POSIX file helpers shared with the GTK bridge library.
//
// Sections: clocks · settings · files · sound and icons · snapshots · alerts
// and panels · navigation · drop indicator · OpenGL.
#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_services.h"
#include "drivers/posix/jx_posix.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGLView.h"

// ---- clocks ----------------------------------------------------------------------------------
void JXAppKitDriver::nowUTC(int32_t* out7) { jx_ak_now_utc(out7); }
int32_t JXAppKitDriver::localOffsetMinutes() { return jx_ak_local_offset_minutes(); }

// ---- settings ----------------------------------------------------------------------------------
bool JXAppKitDriver::settingGet(const char* domain, const char* key, char* out, int32_t cap) {
    return jx_ak_setting_get(domain, key, out, cap) != 0;
}
bool JXAppKitDriver::settingSet(const char* domain, const char* key, const char* value) {
    return jx_ak_setting_set(domain, key, value) != 0;
}
bool JXAppKitDriver::settingRemove(const char* domain, const char* key) {
    return jx_ak_setting_remove(domain, key) != 0;
}

// ---- files ---------------------------------------------------------------------------------------
int32_t JXAppKitDriver::listDir(const char* path, char* out, int32_t outCap) {
    return jx_posix_listdir(path, out, outCap);
}
int32_t JXAppKitDriver::fileDelete(const char* path) { return jx_posix_delete(path); }
int32_t JXAppKitDriver::fileRename(const char* src, const char* dst) { return jx_posix_rename(src, dst); }
int32_t JXAppKitDriver::fileCopy(const char* src, const char* dst) { return jx_posix_copy(src, dst); }

// ---- sound and icons -------------------------------------------------------------------------------
bool JXAppKitDriver::audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) {
    return jx_ak_audio_play(pcm, frames, rate) != 0;
}
bool JXAppKitDriver::appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    return jx_ak_app_set_icon(data, w, h, format) != 0;
}
void JXAppKitDriver::windowSetIcon(int32_t handle, const char* slice) { jx_ak_window_set_icon(handle, slice); }

// ---- snapshots ---------------------------------------------------------------------------------------
int32_t JXAppKitDriver::windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    return jx_ak_window_snapshot(handle, x, y, w, h, out);
}

// ---- alerts and panels -----------------------------------------------------------------------------------
// Before boot there is no application object to run a box.
static bool dialogMayRun(const char* call) {
    return jxDriverStarted(gAKBooted, call, "no dialog opens and nothing is chosen");
}

int32_t JXAppKitDriver::alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    if (!jxDriverStarted(gAKBooted, "JXAlert.runModal", "it answers its cancel")) return jxAlertCancelAnswer(buttons);
    int32_t n = buttons && *buttons ? 1 : 0;
    for (const char* p = buttons; p && *p; ++p) n += *p == '|';
    int32_t r = 0;
    r = akLoop([&] { return jx_ak_alert(icon, lines, buttons, defaultBtn); });
    // The application stopped while the alert was up (its deadline, a
    // Quit): AppKit's stop ended the alert's loop instead of the native loop
    // beneath, which is asked again; the alert ends as its cancel does.
    if (inNativeRun_ && gAKApp && !gAKApp->isRunning()) jx_ak_stop();
    return r >= 1 && r <= n ? r : (n > 0 ? n : 1);
}
bool JXAppKitDriver::hasNativeFileOpen() { return true; }
int32_t JXAppKitDriver::fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    if (!dialogMayRun("JXOpenPanel.run")) return 0;
    return akLoop([&] { return jx_ak_open_panel(prompt, startDir, out, outCap); });
}
bool JXAppKitDriver::hasNativeFileSave() { return true; }
int32_t JXAppKitDriver::fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                                 int32_t outCap) {
    if (!dialogMayRun("JXSavePanel.run")) return 0;
    return akLoop([&] { return jx_ak_save_panel(prompt, startDir, defaultName, out, outCap); });
}
bool JXAppKitDriver::hasNativeColorPicker() { return true; }
int32_t JXAppKitDriver::pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    if (!dialogMayRun("pickColor")) return 0;
    return akLoop([&] { return jx_ak_color_panel(r, g, b, outR, outG, outB); });
}
bool JXAppKitDriver::hasNativeFontPicker() { return true; }
int32_t JXAppKitDriver::pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic,
                                 char* outFamily, int32_t outCap, int32_t* outSize, int32_t* outBold,
                                 int32_t* outItalic) {
    if (!dialogMayRun("pickFont")) return 0;
    return akLoop([&] { return jx_ak_font_panel(inFamily, inSize, inBold, inItalic, outFamily, outCap, outSize, outBold, outItalic); });
}

// ---- navigation: controllers draw their own bar ------------------------------------------------------------
bool JXAppKitDriver::hasNativeNavigation() { return false; }
void* JXAppKitDriver::navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) {
    return nullptr;
}
void JXAppKitDriver::navPush(void* nav, const char* title, int32_t animated) {}
void JXAppKitDriver::navPop(void* nav, int32_t animated) {}

// ---- drop indicator ----------------------------------------------------------------------------------------
void JXAppKitDriver::windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t hx, int32_t hy, int32_t hw, int32_t hh) {
    jx_ak_window_line(handle, on, x0, y0, x1, y1, hx, hy, hw, hh);
}

// ---- OpenGL -------------------------------------------------------------------------------------------------
int32_t JXAppKitDriver::glKind() { return jx_ak_gl_kind(); }
bool JXAppKitDriver::compositesWithGL() { return false; }
void* JXAppKitDriver::glProc(const char* name) { return jx_ak_gl_proc(name); }
// The slot number plus one, as an opaque non-null answer.
void* JXAppKitDriver::makeGLContext(JXGLView* view) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(jx_ak_gl_make(view)));
}
void JXAppKitDriver::destroyGLContext(JXGLView* view) { jx_ak_gl_destroy(view); }
void JXAppKitDriver::resizeGL(JXGLView* view, int32_t w, int32_t h) { jx_ak_gl_resize(view, w, h); }
void JXAppKitDriver::presentGL(JXGLView* view) { jx_ak_gl_present(view); }
void JXAppKitDriver::glSetSwapInterval(int32_t interval) { jx_ak_gl_vsync(interval); }
int32_t JXAppKitDriver::glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) {
    int32_t sizes[4] = {0, 0, 0, 0};
    if (!jx_ak_gl_backing(view, sizes)) return 0;
    if (pw) *pw = sizes[2];
    if (ph) *ph = sizes[3];
    return 1;
}
int32_t JXAppKitDriver::glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) {
    return jx_ak_gl_read(view, out, pw, ph);
}

void JXAppKitDriver::placeGL(JXNodeStore* s, int32_t i) {
    if (!s || s->win <= 0 || !s->valid(i)) return;
    const JXNode* n = s->node(i);
    if (n->kind != JXKindGLView || !n->peer) return;
    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(s, i, &ax, &ay, &aw, &ah);
    JXGLView* view = static_cast<JXGLView*>(n->peer);
    // Hidden through an ancestor (a hidden box) hides the surface too. In a
    // scroll view's document it lies in the document, at its place there.
    const int32_t hidden = isEffectivelyHidden(s, i) ? 1 : 0;
    int32_t dx = 0, dy = 0, dw = 0, dh = 0;
    const int32_t outer = scrollDocumentFrame(s, s->win, i, &dx, &dy, &dw, &dh);
    if (outer >= 0) jx_ak_gl_place_in(s->win, view, outer, dx, dy, dw, dh, hidden);
    else jx_ak_gl_place(s->win, view, ax, ay, aw, ah, hidden);
    jx_ak_gl_resize(view, aw, ah);
}
