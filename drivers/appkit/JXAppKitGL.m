/* The AppKit bridge's OpenGL surfaces: every GL view renders off screen into
 * an IOSurface-backed texture (through a multisample framebuffer when there
 * is one) and its window paints the surface's pixels during its own drawing;
 * a transparent JXGLSurface view at the node's frame gives the backing scale
 * and takes the mouse. In a scroll view's document the surface lies in the
 * document, which paints the pixels there. A surface is named by its
 * JXGLView pointer.
 *
 * A destroyed surface gives its slot back, so a process may make any number
 * of GL views over its life, eight at a time.
 *
 * Sections: state · IOSurface entry points · surface view class · slots and
 * sizes · offscreen · contract operations · automation hooks. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* RTLD_DEFAULT */
#endif
#include "drivers/appkit/jx_ak_bridge.h"
#include "drivers/appkit/jx_ak_services.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#ifndef JX_AK_IOSURFACE_PATH
#define JX_AK_IOSURFACE_PATH "/System/Library/Frameworks/IOSurface.framework/IOSurface"
#endif

/* ---- state ---------------------------------------------------------------------------------- */
static void* g_glPeer[JX_AK_GL_SLOTS];
static NSView* g_glView[JX_AK_GL_SLOTS];
static NSOpenGLContext* g_glCtx[JX_AK_GL_SLOTS];
static NSOpenGLPixelFormat* g_glPf[JX_AK_GL_SLOTS];
static int32_t g_glWin[JX_AK_GL_SLOTS];
static IOSurfaceRef g_glSurf[JX_AK_GL_SLOTS];
static uint32_t g_glTex[JX_AK_GL_SLOTS], g_glFbo[JX_AK_GL_SLOTS], g_glMsRb[JX_AK_GL_SLOTS], g_glMsFbo[JX_AK_GL_SLOTS];
static int32_t g_glW[JX_AK_GL_SLOTS], g_glH[JX_AK_GL_SLOTS];
static int32_t g_glTestMax;
static Class g_glClass;
static NSBitmapImageRep* g_lastGrab;

enum {
    AK_GL_TEXTURE_RECTANGLE = 0x84F5, AK_GL_RGBA = 0x1908, AK_GL_BGRA = 0x80E1, AK_GL_UINT_8888_REV = 0x8367,
    AK_GL_FRAMEBUFFER = 0x8D40, AK_GL_READ_FRAMEBUFFER = 0x8CA8, AK_GL_DRAW_FRAMEBUFFER = 0x8CA9,
    AK_GL_RENDERBUFFER = 0x8D41, AK_GL_COLOR_ATTACHMENT0 = 0x8CE0, AK_GL_FRAMEBUFFER_COMPLETE = 0x8CD5,
    AK_GL_RGBA8 = 0x8058, AK_GL_MAX_SAMPLES = 0x8D57, AK_GL_SAMPLES = 0x80A9, AK_GL_MAX_TEXTURE_SIZE = 0x0D33,
    AK_GL_MAX_RENDERBUFFER_SIZE = 0x84E8, AK_GL_MAX_VIEWPORT_DIMS = 0x0D3A, AK_GL_COLOR_BUFFER_BIT = 0x4000,
    AK_GL_NEAREST = 0x2600,
};

/* ---- IOSurface entry points (looked up once; missing ones disable GL) ------------------------ */
typedef IOSurfaceRef (*ak_surf_create_fn)(id props);
typedef void* (*ak_surf_base_fn)(IOSurfaceRef s);
typedef size_t (*ak_surf_size_fn)(IOSurfaceRef s);
typedef int32_t (*ak_surf_lock_fn)(IOSurfaceRef s, uint32_t options, uint32_t* seed);
static int g_surfTried;
static ak_surf_create_fn g_surfCreate;
static ak_surf_base_fn g_surfBase;
static ak_surf_size_fn g_surfRowBytes, g_surfWidth, g_surfHeight, g_surfAllocSize;
static ak_surf_lock_fn g_surfLock, g_surfUnlock;

static void _ak_surf_load(void) {
    if (g_surfTried) return;
    g_surfTried = 1;
    void* lib = dlopen(JX_AK_IOSURFACE_PATH, RTLD_LAZY);
    if (!lib) return;
    g_surfCreate = (ak_surf_create_fn)dlsym(lib, "IOSurfaceCreate");
    g_surfBase = (ak_surf_base_fn)dlsym(lib, "IOSurfaceGetBaseAddress");
    g_surfRowBytes = (ak_surf_size_fn)dlsym(lib, "IOSurfaceGetBytesPerRow");
    g_surfWidth = (ak_surf_size_fn)dlsym(lib, "IOSurfaceGetWidth");
    g_surfHeight = (ak_surf_size_fn)dlsym(lib, "IOSurfaceGetHeight");
    g_surfAllocSize = (ak_surf_size_fn)dlsym(lib, "IOSurfaceGetAllocSize");
    g_surfLock = (ak_surf_lock_fn)dlsym(lib, "IOSurfaceLock");
    g_surfUnlock = (ak_surf_lock_fn)dlsym(lib, "IOSurfaceUnlock");
    if (!g_surfBase || !g_surfRowBytes || !g_surfWidth || !g_surfHeight || !g_surfAllocSize || !g_surfLock ||
        !g_surfUnlock)
        g_surfCreate = NULL;
}

static void _ak_surf_release(IOSurfaceRef s) {
    if (s) CFRelease(s);
}

/* ---- surface view class ------------------------------------------------------------------------ */
static BOOL _ak_gl_yes(id self, SEL _cmd) { return YES; }
static BOOL _ak_gl_yes1(id self, SEL _cmd, id arg) { return YES; }

/* Mouse input on a GL view reaches the view behind it: the draw view, or in
 * a scroll view's document the document, whose responder chain leads on to
 * the draw view, as for a press on the document itself. */
static void _ak_gl_forward(id self, SEL _cmd, NSEvent* e) {
    NSView* up = [self superview];
    if (up && [up respondsToSelector:_cmd]) ((void (*)(id, SEL, NSEvent*))[up methodForSelector:_cmd])(up, _cmd, e);
}

static Class _ak_gl_class(void) {
    if (g_glClass) return g_glClass;
    Class c = objc_allocateClassPair([NSView class], "JXGLSurface", 0);
    if (!c) return Nil;
    class_addMethod(c, sel_registerName("isFlipped"), (IMP)_ak_gl_yes, "B@:");
    class_addMethod(c, sel_registerName("acceptsFirstMouse:"), (IMP)_ak_gl_yes1, "B@:@");
    class_addMethod(c, sel_registerName("mouseDown:"), (IMP)_ak_gl_forward, "v@:@");
    class_addMethod(c, sel_registerName("mouseMoved:"), (IMP)_ak_gl_forward, "v@:@");
    class_addMethod(c, sel_registerName("rightMouseDown:"), (IMP)_ak_gl_forward, "v@:@");
    class_addMethod(c, sel_registerName("scrollWheel:"), (IMP)_ak_gl_forward, "v@:@");
    class_addMethod(c, sel_registerName("updateTrackingAreas"), (IMP)_ak_update_tracking, "v@:");
    objc_registerClassPair(c);
    g_glClass = c;
    return c;
}

/* ---- slots and sizes ---------------------------------------------------------------------------- */
static int32_t _ak_gl_slot(void* view) { return jx_ak_gl_slot_of(g_glPeer, view); }

static double _ak_gl_scale(int32_t slot) {
    NSWindow* w = g_glView[slot] ? [g_glView[slot] window] : nil;
    const double s = w ? [w backingScaleFactor] : 1;
    return s > 0 ? s : 1;
}

static void _ak_gl_size_px(int32_t slot, int32_t* pw, int32_t* ph) {
    const NSRect b = g_glView[slot] ? [g_glView[slot] bounds] : NSMakeRect(0, 0, 0, 0);
    int32_t limits[4] = {0, 0, 0, 0};
    const BOOL current = [NSOpenGLContext currentContext] != nil;
    if (current) {
        glGetIntegerv(AK_GL_MAX_TEXTURE_SIZE, &limits[0]);
        glGetIntegerv(AK_GL_MAX_RENDERBUFFER_SIZE, &limits[1]);
        glGetIntegerv(AK_GL_MAX_VIEWPORT_DIMS, &limits[2]);
    }
    jx_ak_gl_fit(b.size.width, b.size.height, _ak_gl_scale(slot), current ? limits : NULL, g_glTestMax, pw, ph);
}

static void _ak_gl_bind_draw(int32_t slot) {
    glBindFramebuffer(AK_GL_FRAMEBUFFER, g_glMsFbo[slot] ? g_glMsFbo[slot] : g_glFbo[slot]);
}

/* ---- offscreen --------------------------------------------------------------------------------------- */
static void _ak_gl_free_offscreen(int32_t slot) {
    if (g_glMsFbo[slot]) glDeleteFramebuffers(1, &g_glMsFbo[slot]);
    if (g_glMsRb[slot]) glDeleteRenderbuffers(1, &g_glMsRb[slot]);
    if (g_glFbo[slot]) glDeleteFramebuffers(1, &g_glFbo[slot]);
    if (g_glTex[slot]) glDeleteTextures(1, &g_glTex[slot]);
    g_glMsFbo[slot] = g_glMsRb[slot] = g_glFbo[slot] = g_glTex[slot] = 0;
    _ak_surf_release(g_glSurf[slot]);
    g_glSurf[slot] = NULL;
    g_glW[slot] = g_glH[slot] = 0;
}

static int32_t _ak_gl_alloc_offscreen(int32_t slot, int32_t w, int32_t h) {
    if (w < 1 || h < 1) return 0;
    if (g_glFbo[slot] && g_glW[slot] == w && g_glH[slot] == h) {
        _ak_gl_bind_draw(slot);
        return 1;
    }
    _ak_gl_free_offscreen(slot);
    _ak_surf_load();
    if (!g_surfCreate) {
        fprintf(stderr, "gl: IOSurface is not available\n");
        return 0;
    }
    const id keys[4] = {_ak_text("IOSurfaceWidth"), _ak_text("IOSurfaceHeight"), _ak_text("IOSurfaceBytesPerElement"),
                        _ak_text("IOSurfacePixelFormat")};
    const id vals[4] = {[NSNumber numberWithInt:w], [NSNumber numberWithInt:h], [NSNumber numberWithInt:4],
                        [NSNumber numberWithInt:0x42475241]};
    IOSurfaceRef surf = g_surfCreate([NSDictionary dictionaryWithObjects:vals forKeys:keys count:4]);
    if (!surf) {
        fprintf(stderr, "gl: IOSurfaceCreate %dx%d failed\n", (int)w, (int)h);
        return 0;
    }
    uint32_t tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(AK_GL_TEXTURE_RECTANGLE, tex);
    const CGLError err = CGLTexImageIOSurface2D([[NSOpenGLContext currentContext] CGLContextObj],
                                                AK_GL_TEXTURE_RECTANGLE, AK_GL_RGBA, w, h, AK_GL_BGRA,
                                                AK_GL_UINT_8888_REV, surf, 0);
    glBindTexture(AK_GL_TEXTURE_RECTANGLE, 0);
    if (err != 0) {
        fprintf(stderr, "gl: CGLTexImageIOSurface2D failed (%d)\n", (int)err);
        glDeleteTextures(1, &tex);
        _ak_surf_release(surf);
        return 0;
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(AK_GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(AK_GL_FRAMEBUFFER, AK_GL_COLOR_ATTACHMENT0, AK_GL_TEXTURE_RECTANGLE, tex, 0);
    if (glCheckFramebufferStatus(AK_GL_FRAMEBUFFER) != AK_GL_FRAMEBUFFER_COMPLETE) {
        fprintf(stderr, "gl: resolve framebuffer incomplete\n");
        glBindFramebuffer(AK_GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        _ak_surf_release(surf);
        return 0;
    }
    g_glSurf[slot] = surf;
    g_glTex[slot] = tex;
    g_glFbo[slot] = fbo;
    g_glW[slot] = w;
    g_glH[slot] = h;
    int32_t maxSamples = 0;
    glGetIntegerv(AK_GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples > 1) {
        uint32_t rb = 0, msFbo = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(AK_GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(AK_GL_RENDERBUFFER, maxSamples < 4 ? maxSamples : 4, AK_GL_RGBA8, w, h);
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(AK_GL_FRAMEBUFFER, msFbo);
        glFramebufferRenderbuffer(AK_GL_FRAMEBUFFER, AK_GL_COLOR_ATTACHMENT0, AK_GL_RENDERBUFFER, rb);
        if (glCheckFramebufferStatus(AK_GL_FRAMEBUFFER) == AK_GL_FRAMEBUFFER_COMPLETE) {
            g_glMsRb[slot] = rb;
            g_glMsFbo[slot] = msFbo;
        } else {
            glDeleteFramebuffers(1, &msFbo);
            glDeleteRenderbuffers(1, &rb);
        }
    }
    _ak_gl_bind_draw(slot);
    return 1;
}

/* Current context, pixel size, offscreen and viewport of a slot with a context. */
static int32_t _ak_gl_refit(int32_t slot) {
    [g_glCtx[slot] makeCurrentContext];
    int32_t pw = 1, ph = 1;
    _ak_gl_size_px(slot, &pw, &ph);
    if (!_ak_gl_alloc_offscreen(slot, pw, ph)) return 0;
    glViewport(0, 0, g_glW[slot] > 1 ? g_glW[slot] : 1, g_glH[slot] > 1 ? g_glH[slot] : 1);
    return 1;
}

/* ---- contract operations --------------------------------------------------------------------------------- */
int32_t jx_ak_gl_kind(void) { return 2; }

void* jx_ak_gl_proc(const char* name) { return name ? dlsym(RTLD_DEFAULT, name) : NULL; }

void jx_ak_gl_place(int32_t handle, void* view, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden) {
    jx_ak_gl_place_in(handle, view, -1, x, y, w, h, hidden);
}

/* A subview's frame is in its superview's coordinates and a clip view shows
 * only the part of its document it holds ("NSClipView",
 * https://developer.apple.com/documentation/appkit/nsclipview): a surface
 * of a document lies in the document, so it moves with the scrolling, and
 * is cut to the view. Left on the window, it stayed where the document
 * showed it unscrolled, and a presented frame marked that place of the
 * window for display, not the document that paints it. */
void jx_ak_gl_place_in(int32_t handle, void* view, int32_t scrollNode, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t hidden) {
    NSView* draw = _ak_draw_view(handle);
    if (!view || !draw) return;
    NSView* doc = scrollNode >= 0 ? _ak_scroll_document(handle, scrollNode) : nil;
    NSView* holder = doc ? doc : draw;
    const int32_t found = _ak_gl_slot(view);
    if (found >= 0) {
        NSView* surface = g_glView[found];
        if ([surface superview] != holder) {
            [surface retain];
            [surface removeFromSuperview];
            [holder addSubview:surface positioned:NSWindowBelow relativeTo:nil];
            [surface release];
        }
        [surface setFrame:NSMakeRect(x, y, w, h)];
        [surface setHidden:hidden != 0];
        return;
    }
    const int32_t slot = hidden ? -1 : jx_ak_gl_slot_free(g_glPeer);
    if (slot < 0) return;
    const uint32_t ms[] = {99, 0x3200, 8, 24, 11, 8, 5, 73, 55, 1, 56, 4, 0};
    const uint32_t plain[] = {99, 0x3200, 8, 24, 11, 8, 5, 73, 0};
    NSOpenGLPixelFormat* pf = [[NSOpenGLPixelFormat alloc] initWithAttributes:ms];
    if (!pf) pf = [[NSOpenGLPixelFormat alloc] initWithAttributes:plain];
    Class cls = pf ? _ak_gl_class() : Nil;
    if (!cls) {
        [pf release];
        return;
    }
    NSView* surface = [[cls alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [surface setWantsBestResolutionOpenGLSurface:YES];
    g_glPeer[slot] = view;
    g_glView[slot] = surface;
    g_glCtx[slot] = nil;
    g_glPf[slot] = pf;
    g_glWin[slot] = handle;
    /* Behind every other subview: native controls stay in front. */
    [holder addSubview:surface positioned:NSWindowBelow relativeTo:nil];
}

int32_t jx_ak_gl_make(void* view) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0) return 0;
    if (!g_glCtx[slot]) {
        g_glCtx[slot] = [[NSOpenGLContext alloc] initWithFormat:g_glPf[slot] shareContext:nil];
        if (!g_glCtx[slot]) return 0;
    }
    return _ak_gl_refit(slot) ? slot + 1 : 0;
}

void jx_ak_gl_resize(void* view, int32_t w, int32_t h) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0) return;
    [g_glView[slot] setFrameSize:NSMakeSize(w, h)];
    if (g_glCtx[slot]) _ak_gl_refit(slot);
}

void jx_ak_gl_present(void* view) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glCtx[slot] || !g_glFbo[slot]) return;
    [g_glCtx[slot] makeCurrentContext];
    if (g_glMsFbo[slot]) {
        glBindFramebuffer(AK_GL_READ_FRAMEBUFFER, g_glMsFbo[slot]);
        glBindFramebuffer(AK_GL_DRAW_FRAMEBUFFER, g_glFbo[slot]);
        glBlitFramebuffer(0, 0, g_glW[slot], g_glH[slot], 0, 0, g_glW[slot], g_glH[slot], AK_GL_COLOR_BUFFER_BIT,
                          AK_GL_NEAREST);
    }
    _ak_gl_bind_draw(slot);
    glFinish();
    int32_t pw = 0, ph = 0;
    _ak_gl_size_px(slot, &pw, &ph);
    if (pw >= 1 && ph >= 1 && (pw != g_glW[slot] || ph != g_glH[slot]) && _ak_gl_alloc_offscreen(slot, pw, ph))
        glViewport(0, 0, pw, ph);
    /* The view that paints the frame: the window's draw view, or the document holding the surface. */
    NSView* up = [g_glView[slot] superview];
    if (up && ![g_glView[slot] isHidden]) [up setNeedsDisplayInRect:[g_glView[slot] frame]];
}

void jx_ak_gl_destroy(void* view) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0) return;
    if (g_glCtx[slot]) {
        [g_glCtx[slot] makeCurrentContext];
        _ak_gl_free_offscreen(slot);
        [g_glCtx[slot] clearDrawable];
        [NSOpenGLContext clearCurrentContext];
        [g_glCtx[slot] release];
        g_glCtx[slot] = nil;
    }
    /* The view forwards its mouse input to the toolkit, which may close the
     * window from inside that input: AppKit goes on using the view until
     * the event is done, so the view goes after it, as its window does. */
    [g_glView[slot] removeFromSuperview];
    _ak_release_later(g_glView[slot]);
    g_glView[slot] = nil;
    [g_glPf[slot] release];
    g_glPf[slot] = nil;
    g_glWin[slot] = 0;
    /* The slot is free again: no later view at this address can match it. */
    g_glPeer[slot] = NULL;
}

void jx_ak_gl_vsync(int32_t interval) {
    const int32_t v = interval > 0 ? 1 : 0;
    for (int32_t i = 0; i < JX_AK_GL_SLOTS; ++i)
        if (g_glCtx[i]) [g_glCtx[i] setValues:&v forParameter:222];
}

int32_t jx_ak_gl_draw_view(void* view, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t slot = _ak_gl_slot(view);
    NSGraphicsContext* ctx = [NSGraphicsContext currentContext];
    if (slot < 0 || w <= 0 || h <= 0 || !g_glSurf[slot] || !ctx) return 0;
    IOSurfaceRef s = g_glSurf[slot];
    g_surfLock(s, 1, NULL);
    CGDataProviderRef provider = CGDataProviderCreateWithData(NULL, g_surfBase(s), g_surfAllocSize(s), NULL);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = provider ? CGImageCreate(g_surfWidth(s), g_surfHeight(s), 8, 32, g_surfRowBytes(s), space,
                                                0x2006, provider, NULL, false, kCGRenderingIntentDefault)
                                : NULL;
    /* The flipped context and the surface's bottom row first show the frame upright. */
    if (image) CGContextDrawImage([ctx CGContext], NSMakeRect(x, y, w, h), image);
    CGImageRelease(image);
    CGDataProviderRelease(provider);
    CGColorSpaceRelease(space);
    g_surfUnlock(s, 1, NULL);
    return image ? 1 : 0;
}

int32_t jx_ak_gl_backing(void* view, int32_t* sizes) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glView[slot] || !sizes) return 0;
    const NSRect b = [g_glView[slot] bounds];
    const double scale = _ak_gl_scale(slot);
    sizes[0] = (int32_t)b.size.width;
    sizes[1] = (int32_t)b.size.height;
    sizes[2] = (int32_t)(b.size.width * scale);
    sizes[3] = (int32_t)(b.size.height * scale);
    return 1;
}

int32_t jx_ak_gl_read(void* view, uint32_t* out, int32_t pw, int32_t ph) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !out || !g_glSurf[slot] || g_glW[slot] != pw || g_glH[slot] != ph) return 0;
    IOSurfaceRef s = g_glSurf[slot];
    g_surfLock(s, 1, NULL);
    const uint8_t* base = g_surfBase(s);
    const size_t rowBytes = g_surfRowBytes(s);
    /* The surface holds the frame bottom row first. */
    for (int32_t row = 0; row < ph; ++row)
        memcpy(out + (size_t)row * (size_t)pw, base + (size_t)(ph - 1 - row) * rowBytes, 4 * (size_t)pw);
    g_surfUnlock(s, 1, NULL);
    return 1;
}

void jx_ak_gl_close(int32_t handle) {
    for (int32_t i = 0; i < JX_AK_GL_SLOTS; ++i)
        if (g_glPeer[i] && g_glWin[i] == handle) jx_ak_gl_destroy(g_glPeer[i]);
}

/* ---- automation hooks ----------------------------------------------------------------------------------- */
void jx_ak_gl_test_max(int32_t max) { g_glTestMax = max > 0 ? max : 0; }

int32_t jx_ak_gl_slots_used(void) {
    int32_t n = 0;
    for (int32_t i = 0; i < JX_AK_GL_SLOTS; ++i)
        if (g_glPeer[i]) ++n;
    return n;
}

void jx_ak_gl_test_fill(void* view, int32_t rgb) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glCtx[slot]) return;
    [g_glCtx[slot] makeCurrentContext];
    _ak_gl_bind_draw(slot);
    glClearColor(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1.0f);
    glClear(AK_GL_COLOR_BUFFER_BIT);
}

int32_t jx_ak_gl_samples(void* view) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glCtx[slot]) return 0;
    NSOpenGLContext* before = [NSOpenGLContext currentContext];
    [g_glCtx[slot] makeCurrentContext];
    int32_t n = 0;
    glGetIntegerv(AK_GL_SAMPLES, &n);
    if (before) [before makeCurrentContext];
    else [NSOpenGLContext clearCurrentContext];
    return n;
}

int32_t jx_ak_gl_surface_size(void* view, int32_t* size) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glFbo[slot] || !size) return 0;
    size[0] = g_glW[slot];
    size[1] = g_glH[slot];
    return 1;
}

static void _ak_keep_grab(NSBitmapImageRep* rep) {
    [rep retain];
    [g_lastGrab release];
    g_lastGrab = rep;
}

static int32_t _ak_write_png(NSBitmapImageRep* rep, const char* path) {
    NSData* png = [rep representationUsingType:NSBitmapImageFileTypePNG properties:nil];
    return png && [png writeToFile:_ak_text(path) atomically:YES] ? 1 : 0;
}

int32_t jx_ak_gl_grab(void* view, const char* path) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glSurf[slot]) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    IOSurfaceRef s = g_glSurf[slot];
    const int32_t w = (int32_t)g_surfWidth(s), h = (int32_t)g_surfHeight(s);
    NSBitmapImageRep* rep = [[[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:NULL pixelsWide:w pixelsHigh:h bitsPerSample:8 samplesPerPixel:4 hasAlpha:YES
                        isPlanar:NO colorSpaceName:NSDeviceRGBColorSpace bytesPerRow:4 * w bitsPerPixel:32] autorelease];
    int32_t ok = 0;
    if (rep) {
        g_surfLock(s, 1, NULL);
        const uint8_t* base = g_surfBase(s);
        const size_t rowBytes = g_surfRowBytes(s);
        uint8_t* dst = [rep bitmapData];
        for (int32_t row = 0; row < h; ++row) {
            const uint8_t* src = base + (size_t)(h - 1 - row) * rowBytes;
            uint8_t* d = dst + (size_t)row * (size_t)[rep bytesPerRow];
            for (int32_t x = 0; x < w; ++x)
                d[4 * x] = src[4 * x + 2], d[4 * x + 1] = src[4 * x + 1], d[4 * x + 2] = src[4 * x], d[4 * x + 3] = 255;
        }
        g_surfUnlock(s, 1, NULL);
        if (_ak_write_png(rep, path)) {
            _ak_keep_grab(rep);
            ok = 1;
        }
    }
    [pool drain];
    return ok;
}

int32_t jx_ak_gl_grab_window(void* view, const char* path) {
    const int32_t slot = _ak_gl_slot(view);
    if (slot < 0 || !g_glView[slot]) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSWindow* w = [g_glView[slot] window];
    NSView* content = w ? [w contentView] : [g_glView[slot] superview];
    const NSRect b = content ? [content bounds] : NSMakeRect(0, 0, 0, 0);
    int32_t ok = 0;
    NSBitmapImageRep* rep =
        b.size.width >= 1 && b.size.height >= 1
            ? [[[NSBitmapImageRep alloc] initWithBitmapDataPlanes:NULL pixelsWide:(NSInteger)b.size.width
                                                       pixelsHigh:(NSInteger)b.size.height bitsPerSample:8
                                                  samplesPerPixel:4 hasAlpha:YES isPlanar:NO
                                                   colorSpaceName:NSDeviceRGBColorSpace bytesPerRow:0
                                                     bitsPerPixel:0] autorelease]
            : nil;
    NSGraphicsContext* ctx = rep ? [NSGraphicsContext graphicsContextWithBitmapImageRep:rep] : nil;
    if (ctx) {
        [NSGraphicsContext saveGraphicsState];
        [NSGraphicsContext setCurrentContext:ctx];
        [[NSColor colorWithRed:1 green:1 blue:1 alpha:1] setFill];
        NSRectFill(NSMakeRect(0, 0, b.size.width, b.size.height));
        [content displayRectIgnoringOpacity:b inContext:ctx];
        [NSGraphicsContext restoreGraphicsState];
        _ak_keep_grab(rep);
        ok = _ak_write_png(rep, path);
    }
    [pool drain];
    return ok;
}

static int32_t _ak_grab_rgb(int32_t x, int32_t y) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSColor* c = [[g_lastGrab colorAtX:x y:y] colorUsingColorSpace:[NSColorSpace deviceRGBColorSpace]];
    CGFloat r = 0, g = 0, b = 0, a = 0;
    [c getRed:&r green:&g blue:&b alpha:&a];
    [pool drain];
    return (jx_ak_probe_channel(r) << 16) | (jx_ak_probe_channel(g) << 8) | jx_ak_probe_channel(b);
}

int32_t jx_ak_gl_grab_pixel(int32_t x, int32_t y) {
    if (!g_lastGrab || x < 0 || y < 0 || x >= [g_lastGrab pixelsWide] || y >= [g_lastGrab pixelsHigh]) return -1;
    return _ak_grab_rgb(x, y);
}

int32_t jx_ak_gl_grab_marks(void) {
    if (!g_lastGrab || [g_lastGrab pixelsWide] < 1 || [g_lastGrab pixelsHigh] < 1) return 0;
    const int32_t first = _ak_grab_rgb(0, 0);
    int32_t n = 0;
    for (NSInteger y = 0; y < [g_lastGrab pixelsHigh]; y += 2) {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        for (NSInteger x = 0; x < [g_lastGrab pixelsWide]; x += 2)
            if (_ak_grab_rgb((int32_t)x, (int32_t)y) != first) ++n;
        [pool drain];
    }
    return n;
}

int32_t jx_ak_window_to_scale(int32_t handle, int32_t scale) {
    NSWindow* w = _ak_window(handle);
    if (!w) return 0;
    NSArray* screens = [NSScreen screens];
    for (NSUInteger i = 0; screens && i < [screens count]; ++i) {
        NSScreen* s = [screens objectAtIndex:i];
        if ((int32_t)[s backingScaleFactor] != scale) continue;
        const NSRect v = [s visibleFrame];
        [w setFrameTopLeftPoint:NSMakePoint(v.origin.x + 40, v.origin.y + v.size.height - 40)];
        return 1;
    }
    return 0;
}
