// OpenGL views of the Windows driver: each realized GL view is a "JXGl32"
// child window with its own pixel format and WGL context, held in one of 8
// slots. Where framebuffer objects exist the view renders offscreen, each
// present reads the frame back and the parent's paint copies it in; else the
// child stays visible and a present swaps its buffers. opengl32.dll is loaded
// at run time. A slot is released when its view's context is destroyed or its
// window goes, so slots never run out over a process's life.
//
// Sections: state and loading · slots · contexts · offscreen frames ·
// presenting and read-back · window procedure.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "drivers/win32/JXWin32Driver.h"
#include "drivers/win32/JXWin32Services.h"
#include "drivers/win32/W32Wide.h"
#include "toolkit/core/JXGLView.h"

// ---- state and loading ------------------------------------------------------------------------
namespace {
constexpr int32_t kSlots = 8;
using GLuint = unsigned int;
using GLenum = unsigned int;

using WglCreateFn = HGLRC(WINAPI*)(HDC);
using WglMakeCurFn = BOOL(WINAPI*)(HDC, HGLRC);
using WglDeleteFn = BOOL(WINAPI*)(HGLRC);
using WglGetProcFn = PROC(WINAPI*)(LPCSTR);
using WglCreateAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using WglSwapIntervalFn = BOOL(WINAPI*)(int);
using GlViewportFn = void(WINAPI*)(int, int, int, int);
using GlGetIntFn = void(WINAPI*)(GLenum, int*);
using GlReadPxFn = void(WINAPI*)(int, int, int, int, GLenum, GLenum, void*);
using GenFn = void(WINAPI*)(int, GLuint*);
using DelFn = void(WINAPI*)(int, const GLuint*);
using BindFn = void(WINAPI*)(GLenum, GLuint);
using RbStorageFn = void(WINAPI*)(GLenum, GLenum, int, int);
using FbRbFn = void(WINAPI*)(GLenum, GLenum, GLenum, GLuint);
using FbStatusFn = GLenum(WINAPI*)(GLenum);
using StretchFn = int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                               DWORD);

HMODULE gW32GlLib = nullptr;
WglCreateFn gW32WglCreate = nullptr;
WglMakeCurFn gW32WglMakeCur = nullptr;
WglDeleteFn gW32WglDeleteCtx = nullptr;
WglGetProcFn gW32WglGetProc = nullptr;
GlViewportFn gW32GlViewport = nullptr;
GlGetIntFn gW32GlGetInt = nullptr;
GlReadPxFn gW32ReadPx = nullptr;
WglCreateAttribsFn gW32WglCreateAttribs = nullptr;
WglSwapIntervalFn gW32WglSwapInterval = nullptr;
bool gW32WglExtTried = false;

bool gW32FboTried = false;
GenFn gW32GenFb = nullptr, gW32GenRb = nullptr;
BindFn gW32BindFb = nullptr, gW32BindRb = nullptr;
DelFn gW32DelFb = nullptr, gW32DelRb = nullptr;
RbStorageFn gW32RbStorage = nullptr;
FbRbFn gW32FbRb = nullptr;
FbStatusFn gW32FbStatus = nullptr;
StretchFn gW32StretchDIBits = nullptr;

void* gW32GlPeer[kSlots] = {};
HWND gW32GlHwnd[kSlots] = {};
HDC gW32GlDc[kSlots] = {};
HGLRC gW32GlCtx[kSlots] = {};
GLuint gW32GlFbo[kSlots] = {}, gW32GlRb[kSlots] = {};
uint32_t* gW32GlPx[kSlots] = {};
int32_t gW32GlPW[kSlots] = {}, gW32GlPH[kSlots] = {};

constexpr GLenum GL_FRAMEBUFFER = 0x8D40, GL_RENDERBUFFER = 0x8D41, GL_RGBA8 = 0x8058,
                 GL_COLOR_ATTACHMENT0 = 0x8CE0, GL_FRAMEBUFFER_COMPLETE = 0x8CD5, GL_BGRA = 0x80E1,
                 GL_UNSIGNED_BYTE = 0x1401;

// wglGetProcAddress answers 0, 1, 2, 3 or -1 for a name it does not have.
void* wglProc(const char* name) {
    if (!gW32WglGetProc || !name) return nullptr;
    void* p = reinterpret_cast<void*>(gW32WglGetProc(name));
    const intptr_t v = reinterpret_cast<intptr_t>(p);
    return v == 0 || v == 1 || v == 2 || v == 3 || v == -1 ? nullptr : p;
}

template <class Fn>
Fn asFn(void* p) {
    return reinterpret_cast<Fn>(p);
}

int32_t slotOf(JXGLView* view) { return w32_gl_find(static_cast<Object*>(view)); }
}  // namespace

int32_t gW32GlCount = 0;
int32_t gW32GlSwap = 1;
int32_t gW32GlTestMax = 0;
int32_t gW32GlOff[8] = {};

void w32_gl_load() {
    if (gW32GlLib) return;
    gW32GlLib = w32SystemLibrary("opengl32.dll");
    if (!gW32GlLib) return;  // tried again on the next call
    gW32WglCreate = w32ProcOf<WglCreateFn>(gW32GlLib, "wglCreateContext");
    gW32WglMakeCur = w32ProcOf<WglMakeCurFn>(gW32GlLib, "wglMakeCurrent");
    gW32WglDeleteCtx = w32ProcOf<WglDeleteFn>(gW32GlLib, "wglDeleteContext");
    gW32WglGetProc = w32ProcOf<WglGetProcFn>(gW32GlLib, "wglGetProcAddress");
    gW32GlViewport = w32ProcOf<GlViewportFn>(gW32GlLib, "glViewport");
    gW32GlGetInt = w32ProcOf<GlGetIntFn>(gW32GlLib, "glGetIntegerv");
    gW32ReadPx = w32ProcOf<GlReadPxFn>(gW32GlLib, "glReadPixels");
}

// wglGetProcAddress answers only with a context current: the extension entry
// points are looked up once, through a legacy context made current on dc.
namespace {
void loadWglExtensions(HDC dc) {
    if (gW32WglExtTried || !gW32WglCreate || !gW32WglMakeCur || !gW32WglDeleteCtx) return;
    HGLRC probe = gW32WglCreate(dc);
    if (!probe) return;
    gW32WglExtTried = true;
    if (gW32WglMakeCur(dc, probe)) {
        gW32WglCreateAttribs = asFn<WglCreateAttribsFn>(wglProc("wglCreateContextAttribsARB"));
        gW32WglSwapInterval = asFn<WglSwapIntervalFn>(wglProc("wglSwapIntervalEXT"));
        gW32WglMakeCur(nullptr, nullptr);
    }
    gW32WglDeleteCtx(probe);
}
}  // namespace

void* w32_gl_ext(const char* core, const char* ext) {
    if (!gW32WglGetProc) return nullptr;
    void* p = wglProc(core);
    return p ? p : wglProc(ext);
}

void w32_gl_fbo_load() {
    if (gW32FboTried) return;
    gW32FboTried = true;
    gW32GenFb = asFn<GenFn>(w32_gl_ext("glGenFramebuffers", "glGenFramebuffersEXT"));
    gW32BindFb = asFn<BindFn>(w32_gl_ext("glBindFramebuffer", "glBindFramebufferEXT"));
    gW32DelFb = asFn<DelFn>(w32_gl_ext("glDeleteFramebuffers", "glDeleteFramebuffersEXT"));
    gW32GenRb = asFn<GenFn>(w32_gl_ext("glGenRenderbuffers", "glGenRenderbuffersEXT"));
    gW32BindRb = asFn<BindFn>(w32_gl_ext("glBindRenderbuffer", "glBindRenderbufferEXT"));
    gW32DelRb = asFn<DelFn>(w32_gl_ext("glDeleteRenderbuffers", "glDeleteRenderbuffersEXT"));
    gW32RbStorage = asFn<RbStorageFn>(w32_gl_ext("glRenderbufferStorage", "glRenderbufferStorageEXT"));
    gW32FbRb = asFn<FbRbFn>(w32_gl_ext("glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT"));
    gW32FbStatus = asFn<FbStatusFn>(w32_gl_ext("glCheckFramebufferStatus", "glCheckFramebufferStatusEXT"));
    if (!gW32ReadPx && gW32GlLib) gW32ReadPx = w32ProcOf<GlReadPxFn>(gW32GlLib, "glReadPixels");
    gW32StretchDIBits = w32SystemFn<StretchFn>("gdi32.dll", "StretchDIBits");
}

int32_t w32_gl_has_fbo() {
    return gW32GenFb && gW32BindFb && gW32GenRb && gW32BindRb && gW32RbStorage && gW32FbRb && gW32FbStatus &&
                   gW32ReadPx && gW32StretchDIBits
               ? 1
               : 0;
}

// ---- slots ------------------------------------------------------------------------------------------
int32_t w32_gl_find(void* peer) {
    if (!peer) return -1;
    for (int32_t i = 0; i < kSlots; ++i)
        if (gW32GlPeer[i] == peer) return i;
    return -1;
}

namespace {
int32_t slotOfWindow(HWND hwnd) {
    for (int32_t i = 0; i < kSlots; ++i)
        if (gW32GlPeer[i] && gW32GlHwnd[i] == hwnd) return i;
    return -1;
}

void dropContext(int32_t i) {
    if (!gW32GlCtx[i]) return;
    if (gW32WglMakeCur) gW32WglMakeCur(nullptr, nullptr);
    // Its framebuffer objects belong to the context: deleted while it is current.
    if (gW32WglMakeCur && gW32GlDc[i] && gW32GlFbo[i] && gW32WglMakeCur(gW32GlDc[i], gW32GlCtx[i])) {
        w32_gl_free_offscreen(i);
        gW32WglMakeCur(nullptr, nullptr);
    }
    w32_gl_free_offscreen(i);
    if (gW32WglDeleteCtx) gW32WglDeleteCtx(gW32GlCtx[i]);
    gW32GlCtx[i] = nullptr;
    gW32GlOff[i] = 0;
}

void releaseSlot(int32_t i) {
    if (i < 0 || i >= kSlots || !gW32GlPeer[i]) return;
    dropContext(i);
    if (gW32GlDc[i] && gW32GlHwnd[i]) ReleaseDC(gW32GlHwnd[i], gW32GlDc[i]);
    gW32GlPeer[i] = nullptr;
    gW32GlHwnd[i] = nullptr;
    gW32GlDc[i] = nullptr;
    --gW32GlCount;
}
}  // namespace

void w32_gl_release(void* peer) { releaseSlot(w32_gl_find(peer)); }

void w32_gl_attach(void* peer, HWND hwnd) {
    w32_gl_load();
    if (!gW32GlLib || !peer || !hwnd) return;
    const int32_t have = w32_gl_find(peer);
    if (have >= 0) {
        if (gW32GlHwnd[have] == hwnd) return;
        releaseSlot(have);  // the peer moved to another window: its old slot is dead
    }
    releaseSlot(slotOfWindow(hwnd));  // the window now serves another view
    int32_t slot = -1;
    for (int32_t i = 0; i < kSlots && slot < 0; ++i)
        if (!gW32GlPeer[i]) slot = i;
    if (slot < 0) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    // A window's pixel format can be set once: a window attached again keeps its own.
    if (GetPixelFormat(dc) == 0) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cAlphaBits = 8;
        const int fmt = ChoosePixelFormat(dc, &pfd);
        if (fmt == 0 || !SetPixelFormat(dc, fmt, &pfd)) {
            ReleaseDC(hwnd, dc);
            return;
        }
    }
    gW32GlPeer[slot] = peer;
    gW32GlHwnd[slot] = hwnd;
    gW32GlDc[slot] = dc;
    gW32GlCtx[slot] = nullptr;
    gW32GlOff[slot] = 0;
    ++gW32GlCount;
}

int32_t JXWin32Driver::glKind() { return JX_GL_GL33; }

void* JXWin32Driver::glProc(const char* name) {
    w32_gl_load();
    if (!gW32GlLib || !name) return nullptr;
    if (void* p = wglProc(name)) return p;
    return reinterpret_cast<void*>(GetProcAddress(gW32GlLib, name));
}

// ---- contexts ------------------------------------------------------------------------------------------
void w32_gl_viewport(void* peer) {
    const int32_t i = w32_gl_find(peer);
    if (i < 0 || !gW32GlCtx[i] || !gW32GlViewport || !gW32WglMakeCur) return;
    if (!gW32WglMakeCur(gW32GlDc[i], gW32GlCtx[i])) return;
    int32_t w = 0, h = 0;
    if (gW32GlOff[i] && gW32GlPW[i] > 0) {
        w = gW32GlPW[i];
        h = gW32GlPH[i];
    } else {
        RECT r{};
        GetClientRect(gW32GlHwnd[i], &r);
        w = r.right - r.left;
        h = r.bottom - r.top;
    }
    gW32GlViewport(0, 0, w > 1 ? w : 1, h > 1 ? h : 1);
}

void* JXWin32Driver::makeGLContext(JXGLView* view) {
    const int32_t i = slotOf(view);
    if (i < 0) return nullptr;
    HDC dc = gW32GlDc[i];
    if (!gW32GlCtx[i]) {
        loadWglExtensions(dc);
        if (gW32WglCreateAttribs) {
            static const int attribs[] = {0x2091, 3, 0x2092, 3, 0x9126, 1, 0};
            gW32GlCtx[i] = gW32WglCreateAttribs(dc, nullptr, attribs);
        }
        if (!gW32GlCtx[i] && gW32WglCreate) gW32GlCtx[i] = gW32WglCreate(dc);
        if (!gW32GlCtx[i]) return nullptr;
    }
    if (!gW32WglMakeCur || !gW32WglMakeCur(dc, gW32GlCtx[i])) return nullptr;
    if (gW32WglSwapInterval) gW32WglSwapInterval(gW32GlSwap > 0 ? 1 : 0);
    w32_gl_viewport(static_cast<Object*>(view));
    if (!gW32GlOff[i] && w32_gl_offscreen(i)) {
        gW32GlOff[i] = 1;
        ShowWindow(gW32GlHwnd[i], SW_HIDE);
        w32_gl_viewport(static_cast<Object*>(view));
    }
    return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
}

// The view's slot goes with its context: a later view, even one at the same
// address, starts from a fresh attachment.
void JXWin32Driver::destroyGLContext(JXGLView* view) { releaseSlot(slotOf(view)); }

void JXWin32Driver::resizeGL(JXGLView* view, int32_t w, int32_t h) { w32_gl_viewport(static_cast<Object*>(view)); }

void JXWin32Driver::glSetSwapInterval(int32_t interval) {
    gW32GlSwap = interval;
    if (!gW32WglSwapInterval || !gW32WglMakeCur) return;
    for (int32_t i = 0; i < kSlots; ++i)
        if (gW32GlPeer[i] && gW32GlCtx[i] && gW32WglMakeCur(gW32GlDc[i], gW32GlCtx[i]))
            gW32WglSwapInterval(interval > 0 ? 1 : 0);
}

bool JXWin32Driver::compositesWithGL() { return false; }

// ---- offscreen frames -----------------------------------------------------------------------------------
int32_t w32_gl_max_px() {
    int32_t best = 0;
    auto take = [&](int32_t v) {
        if (v > 0 && (best == 0 || v < best)) best = v;
    };
    if (gW32GlGetInt) {
        int v[2] = {0, 0};
        gW32GlGetInt(0x0D33, v);  // GL_MAX_TEXTURE_SIZE
        take(v[0]);
        v[0] = 0;
        gW32GlGetInt(0x84E8, v);  // GL_MAX_RENDERBUFFER_SIZE
        take(v[0]);
        v[0] = v[1] = 0;
        gW32GlGetInt(0x0D3A, v);  // GL_MAX_VIEWPORT_DIMS
        take(v[0]);
        take(v[1]);
    }
    take(gW32GlTestMax);
    return best;
}

void w32_gl_free_offscreen(int32_t i) {
    if (i < 0 || i >= kSlots) return;
    if (gW32GlFbo[i] && gW32DelFb) gW32DelFb(1, &gW32GlFbo[i]);
    if (gW32GlRb[i] && gW32DelRb) gW32DelRb(1, &gW32GlRb[i]);
    std::free(gW32GlPx[i]);
    gW32GlPx[i] = nullptr;
    gW32GlFbo[i] = gW32GlRb[i] = 0;
    gW32GlPW[i] = gW32GlPH[i] = 0;
}

int32_t w32_gl_offscreen(int32_t i) {
    if (i < 0 || i >= kSlots || !gW32GlPeer[i]) return 0;
    w32_gl_fbo_load();
    if (!w32_gl_has_fbo()) return 0;
    RECT r{};
    GetClientRect(gW32GlHwnd[i], &r);
    int64_t w = r.right - r.left, h = r.bottom - r.top;
    const int64_t m = w32_gl_max_px();
    if (m > 0 && (w > m || h > m)) {
        if (w >= h) {
            h = h * m / w;
            w = m;
        } else {
            w = w * m / h;
            h = m;
        }
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (gW32GlFbo[i] && gW32GlPW[i] == w && gW32GlPH[i] == h) {
        gW32BindFb(GL_FRAMEBUFFER, gW32GlFbo[i]);
        return 1;
    }
    w32_gl_free_offscreen(i);
    gW32GenRb(1, &gW32GlRb[i]);
    gW32BindRb(GL_RENDERBUFFER, gW32GlRb[i]);
    gW32RbStorage(GL_RENDERBUFFER, GL_RGBA8, int(w), int(h));
    gW32GenFb(1, &gW32GlFbo[i]);
    gW32BindFb(GL_FRAMEBUFFER, gW32GlFbo[i]);
    gW32FbRb(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gW32GlRb[i]);
    if (gW32FbStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gW32BindFb(GL_FRAMEBUFFER, 0);
        w32_gl_free_offscreen(i);
        return 0;
    }
    gW32GlPx[i] = static_cast<uint32_t*>(std::calloc(size_t(w) * size_t(h), 4));
    if (!gW32GlPx[i]) {
        // No room for the read-back: render into the visible window instead.
        gW32BindFb(GL_FRAMEBUFFER, 0);
        w32_gl_free_offscreen(i);
        return 0;
    }
    gW32GlPW[i] = int32_t(w);
    gW32GlPH[i] = int32_t(h);
    return 1;
}

// ---- presenting and read-back ------------------------------------------------------------------------------
void JXWin32Driver::presentGL(JXGLView* view) {
    const int32_t i = slotOf(view);
    if (i < 0 || !gW32GlCtx[i]) return;
    if (!gW32GlOff[i]) {
        SwapBuffers(gW32GlDc[i]);
        return;
    }
    if (!gW32WglMakeCur || !gW32WglMakeCur(gW32GlDc[i], gW32GlCtx[i])) return;
    if (gW32GlFbo[i] && gW32GlPx[i]) {
        gW32BindFb(GL_FRAMEBUFFER, gW32GlFbo[i]);
        gW32ReadPx(0, 0, gW32GlPW[i], gW32GlPH[i], GL_BGRA, GL_UNSIGNED_BYTE, gW32GlPx[i]);
    }
    // The view's area of the window is painted with the new frame before the
    // present returns, as every repaint of this driver is: a frame is on
    // screen (and in snapshots) once presented.
    HWND parent = GetParent(gW32GlHwnd[i]);
    RECT r{};
    GetWindowRect(gW32GlHwnd[i], &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, FALSE);
    UpdateWindow(parent);
    w32_gl_offscreen(i);
    w32_gl_viewport(static_cast<Object*>(view));
}

int32_t JXWin32Driver::glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) {
    const int32_t i = slotOf(view);
    if (i < 0 || gW32GlPW[i] <= 0 || gW32GlPH[i] <= 0) return 0;
    if (pw) *pw = gW32GlPW[i];
    if (ph) *ph = gW32GlPH[i];
    return 1;
}

int32_t JXWin32Driver::glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) {
    const int32_t i = slotOf(view);
    if (i < 0 || !out || !gW32GlPx[i] || pw != gW32GlPW[i] || ph != gW32GlPH[i]) return 0;
    for (int32_t r = 0; r < ph; ++r)
        std::memcpy(out + size_t(r) * size_t(pw), gW32GlPx[i] + size_t(ph - 1 - r) * size_t(pw), size_t(pw) * 4);
    return 1;
}

int32_t w32_gl_blit(void* peer, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t i = w32_gl_find(peer);
    if (i < 0 || !gW32GlOff[i] || !gW32GlPx[i] || !gW32CurHdc || !gW32StretchDIBits) return 0;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = gW32GlPW[i];
    bi.bmiHeader.biHeight = gW32GlPH[i];  // bottom-up, as the store's rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return gW32StretchDIBits(gW32CurHdc, x, y, w, h, 0, 0, gW32GlPW[i], gW32GlPH[i], gW32GlPx[i], &bi,
                             DIB_RGB_COLORS, SRCCOPY) != 0
               ? 1
               : 0;
}

// ---- window procedure ----------------------------------------------------------------------------------------
LRESULT CALLBACK JXGl32Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            // Passed on to the parent at the same point in the parent's own
            // pixels: the top-level window, or the scroll container of a
            // document the view lies in, which places it in turn (the view's
            // window position would count the container's place and scroll
            // twice). A view with no context yet takes presses all the same.
            if (HWND parent = GetParent(hwnd)) {
                POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
                MapWindowPoints(hwnd, parent, &p, 1);
                PostMessageW(parent, msg, wParam, MAKELPARAM(p.x & 0xFFFF, p.y & 0xFFFF));
            }
            return 0;
        }
        case WM_DESTROY:
            // The window goes: so does its slot, with its context and device context.
            releaseSlot(slotOfWindow(hwnd));
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
