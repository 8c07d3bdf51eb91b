// JXGtkDriver's platform services: stored settings, clocks, directory listing
// and file operations, sound output and OpenGL views. Each forwards to one
// export of the bridge; the only state kept here is the GL peer table.
//
// Sections: settings · time · files · sound · OpenGL peers · OpenGL operations.
#include "bridge-gtk/jx_gtk.h"
#include "drivers/gtk/JXGtkDriver.h"

// ---- settings -------------------------------------------------------------------------------
bool JXGtkDriver::settingGet(const char* domain, const char* key, char* out, int32_t cap) {
    if (jx_gtk_setting_get(domain, key, out, cap) != 0) return true;
    // A missing key reads as the empty text, as on every other platform.
    if (out && cap > 0) out[0] = 0;
    return false;
}
bool JXGtkDriver::settingSet(const char* domain, const char* key, const char* value) {
    return jx_gtk_setting_set(domain, key, value) != 0;
}
bool JXGtkDriver::settingRemove(const char* domain, const char* key) {
    return jx_gtk_setting_remove(domain, key) != 0;
}

// ---- time -------------------------------------------------------------------------------------
int32_t JXGtkDriver::nowMs() { return jx_gtk_now_ms(); }
// Millisecond resolution; the 32-bit product wraps about every 71.6 minutes.
int32_t JXGtkDriver::nowUs() {
    return static_cast<int32_t>(static_cast<uint32_t>(jx_gtk_now_ms()) * 1000u);
}
void JXGtkDriver::nowUTC(int32_t* out7) { jx_gtk_now_utc(out7); }
int32_t JXGtkDriver::localOffsetMinutes() { return jx_gtk_local_offset_minutes(); }

// ---- files -------------------------------------------------------------------------------------
int32_t JXGtkDriver::listDir(const char* path, char* out, int32_t outCap) {
    return jx_posix_listdir(path, out, outCap);
}
int32_t JXGtkDriver::fileDelete(const char* path) { return jx_posix_delete(path); }
int32_t JXGtkDriver::fileRename(const char* src, const char* dst) { return jx_posix_rename(src, dst); }
int32_t JXGtkDriver::fileCopy(const char* src, const char* dst) { return jx_posix_copy(src, dst); }

// ---- sound ---------------------------------------------------------------------------------------
bool JXGtkDriver::audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) {
    return jx_gtk_audio_play(pcm, frames, rate) != 0;
}

// ---- OpenGL peers ----------------------------------------------------------------------------------
void JXGtkDriver::glBindPeer(void* peer, int32_t handle, int32_t node) {
    if (!peer || glSlot(peer) >= 0) return;
    int32_t k = 0;
    while (k < 16 && gGtkGlPeer[k]) ++k;
    if (k >= 16) return;
    gGtkGlPeer[k] = peer;
    gGtkGlHandle[k] = handle;
    gGtkGlNode[k] = node;
    if (k >= gGtkGlCount) gGtkGlCount = k + 1;
}

int32_t JXGtkDriver::glSlot(const void* view) const {
    if (!view) return -1;
    for (int32_t k = 0; k < gGtkGlCount; ++k)
        if (gGtkGlPeer[k] == view) return k;
    return -1;
}

void JXGtkDriver::glFreeSlot(int32_t k) {
    if (k < 0 || k >= gGtkGlCount) return;
    gGtkGlPeer[k] = nullptr;
    gGtkGlHandle[k] = 0;
    gGtkGlNode[k] = 0;
    while (gGtkGlCount > 0 && !gGtkGlPeer[gGtkGlCount - 1]) --gGtkGlCount;
}

void JXGtkDriver::glForgetWindow(int32_t handle) {
    for (int32_t k = gGtkGlCount - 1; k >= 0; --k)
        if (gGtkGlPeer[k] && gGtkGlHandle[k] == handle) glFreeSlot(k);
}

bool JXGtkDriver::realizeGL(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                            int32_t ah) {
    if (!s || !s->valid(i) || handle < 1 || handle >= JX_GTK_WINDOWS || i >= JX_GTK_NODES) return false;
    jx_gtk_make_gl_in(handle, i, jxGtkScrollAbove(s, handle, i), ax, ay, aw, ah, isEffectivelyHidden(s, i) ? 1 : 0);
    glBindPeer(s->node(i)->peer, handle, i);
    return true;
}

// ---- OpenGL operations -------------------------------------------------------------------------------
int32_t JXGtkDriver::glKind() { return JX_GL_GL33; }
void* JXGtkDriver::glProc(const char* name) { return jx_gtk_gl_proc(name); }

// The token is the view's slot plus one: never null, never an object.
void* JXGtkDriver::makeGLContext(JXGLView* view) {
    const int32_t k = glSlot(view);
    if (k < 0 || !jx_gtk_gl_make_current(gGtkGlHandle[k], gGtkGlNode[k])) return nullptr;
    jx_gtk_gl_viewport(gGtkGlHandle[k], gGtkGlNode[k]);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(k) + 1);
}

// The GL area and its context live as long as the window; the view's slot
// serves another view from now on.
void JXGtkDriver::destroyGLContext(JXGLView* view) { glFreeSlot(glSlot(view)); }

// The viewport follows the drawable, whatever size is asked for.
void JXGtkDriver::resizeGL(JXGLView* view, int32_t w, int32_t h) {
    const int32_t k = glSlot(view);
    if (k >= 0) jx_gtk_gl_viewport(gGtkGlHandle[k], gGtkGlNode[k]);
}

void JXGtkDriver::presentGL(JXGLView* view) {
    const int32_t k = glSlot(view);
    if (k >= 0) jx_gtk_gl_present(gGtkGlHandle[k], gGtkGlNode[k]);
}

void JXGtkDriver::glSetSwapInterval(int32_t interval) {}

int32_t JXGtkDriver::glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) {
    const int32_t k = glSlot(view);
    return k < 0 ? 0 : jx_gtk_gl_drawable(gGtkGlHandle[k], gGtkGlNode[k], pw, ph);
}

int32_t JXGtkDriver::glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) {
    const int32_t k = glSlot(view);
    return k < 0 ? 0 : jx_gtk_gl_read(gGtkGlHandle[k], gGtkGlNode[k], out, pw, ph);
}

bool JXGtkDriver::compositesWithGL() { return true; }
