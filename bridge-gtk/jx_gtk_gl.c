/* OpenGL views: one GTK GL area per (window, node), placed beneath the
 * window's content area so the toolkit's own drawing composes over it (in a
 * scroll view's document, beneath the document's drawing area). The
 * application renders into an offscreen framebuffer of the area's own, clamped
 * to the implementation's limits; each render of the area copies it in,
 * scaled. No GL function is linked: each is looked up by name when used.
 *
 * An area keeps one GL context for its life. GTK drops an area's context when
 * the area is unrealized, as it is whenever the window's widgets are regrouped
 * (the menu bar's arrival puts the content into a box), and would make a new,
 * empty one on the next realize: the application's vertex arrays and the
 * offscreen framebuffer would be gone. The area's "create-context" handler
 * hands back the context it made first instead.
 *
 * Sections: tables · GL lookup · one context per area · areas · contexts and
 * offscreen buffers · rendering · size, read-back and test entries. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"

/* ---- tables ------------------------------------------------------------------------------ */
enum { GLR_FB, GLR_RB, GLR_W, GLR_H, GLR_AREA_FB, GLR_CORNER, GLR_FIELDS };

static GtkWidget* gGlA[JXG_MAX_WIN * JXG_MAX_NODE];
static int32_t gClamp[JXG_MAX_WIN * JXG_MAX_NODE][GLR_FIELDS];
static int gGlTestMax;
static void* gGlLib;

/* The GL constants used (from the OpenGL registry). */
#define JXGL_FRAMEBUFFER 0x8D40
#define JXGL_READ_FRAMEBUFFER 0x8CA8
#define JXGL_DRAW_FRAMEBUFFER 0x8CA9
#define JXGL_FRAMEBUFFER_BINDING 0x8CA6
#define JXGL_RENDERBUFFER 0x8D41
#define JXGL_RGBA8 0x8058
#define JXGL_RGBA 0x1908
#define JXGL_UNSIGNED_BYTE 0x1401
#define JXGL_COLOR_ATTACHMENT0 0x8CE0
#define JXGL_COLOR_BUFFER_BIT 0x4000
#define JXGL_LINEAR 0x2601
#define JXGL_MAX_TEXTURE_SIZE 0x0D33
#define JXGL_MAX_RENDERBUFFER_SIZE 0x84E8
#define JXGL_MAX_VIEWPORT_DIMS 0x0D3A

typedef void (*gl_geti_fn)(unsigned, int*);
typedef void (*gl_bindfb_fn)(unsigned, unsigned);
typedef void (*gl_blit_fn)(int, int, int, int, int, int, int, int, unsigned, unsigned);
typedef void (*gl_read_fn)(int, int, int, int, unsigned, unsigned, void*);
typedef void (*gl_viewport_fn)(int, int, int, int);
typedef void (*gl_gen_fn)(int, unsigned*);
typedef void (*gl_del_fn)(int, const unsigned*);
typedef void (*gl_bindrb_fn)(unsigned, unsigned);
typedef void (*gl_rbstorage_fn)(unsigned, unsigned, int, int);
typedef void (*gl_fbrb_fn)(unsigned, unsigned, unsigned, unsigned);

/* ---- GL lookup ----------------------------------------------------------------------------- */
static void* gl_entry(const char* name) {
    if (!gGlLib) {
        static const char* const libs[] = {"libGL.so.1", "libGL.so", "libEGL.so.1"};
        for (size_t i = 0; i < sizeof libs / sizeof libs[0] && !gGlLib; ++i)
            gGlLib = dlopen(libs[i], RTLD_LAZY | RTLD_GLOBAL);
        if (!gGlLib) return NULL;
    }
    return dlsym(gGlLib, name);
}

void* jx_gtk_gl_proc(const char* name) {
    if (!name) return NULL;
    void* p = dlsym(RTLD_DEFAULT, name);
    return p ? p : gl_entry(name);
}

#define GLF(type, name) ((type)jx_gtk_gl_proc(name))

/* The pair's area while its window lives; null otherwise. */
static GtkWidget* gl_area(int win, int node) {
    if (!jxg_pair_ok(win, node) || !gWin[win]) return NULL;
    return gGlA[jxg_index(win, node)];
}

/* Once a context is current, so after the GL library has registered its own
 * exit work: from the exit on, areas are left unrendered. */
static void gl_watch_exit(void) {
    static int registered;
    if (registered) return;
    registered = 1;
    jxg_watch_exit();
}

/* ---- one context per area ------------------------------------------------------------------ */
#define GL_KEPT "jx-gl-context"
#define GL_WAS_CURRENT "jx-gl-was-current"

static GdkGLContext* gl_new_context(GtkGLArea* area, GdkSurface* surface) {
    GError* err = NULL;
    GdkGLContext* ctx = gdk_surface_create_gl_context(surface, &err);
    if (ctx) {
        gdk_gl_context_set_allowed_apis(ctx, GDK_GL_API_GL);
        gdk_gl_context_set_required_version(ctx, 3, 2);
        if (!gdk_gl_context_realize(ctx, &err)) g_clear_object(&ctx);
    }
    if (!ctx) {
        if (!err) err = g_error_new_literal(GDK_GL_ERROR, GDK_GL_ERROR_NOT_AVAILABLE, "OpenGL context creation failed");
        gtk_gl_area_set_error(area, err);
        g_error_free(err);
    }
    return ctx;
}

/* The area's context, made at its first realize and given back at every later
 * one while the window's surface is the same (a context draws only to its own
 * surface). The area owns the reference it is given; the area's data keeps one
 * more until the area goes. */
static GdkGLContext* gl_create_context_cb(GtkGLArea* area, gpointer key) {
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(area));
    GdkSurface* surface = native ? gtk_native_get_surface(native) : NULL;
    if (!surface) return NULL;
    GdkGLContext* kept = g_object_get_data(G_OBJECT(area), GL_KEPT);
    if (kept && gdk_draw_context_get_surface(GDK_DRAW_CONTEXT(kept)) == surface) return g_object_ref(kept);
    GdkGLContext* ctx = gl_new_context(area, surface);
    if (!ctx) return NULL;
    /* A window with a new surface: the old context's buffers are not this one's. */
    const int idx = GPOINTER_TO_INT(key);
    if (kept && idx >= 0 && idx < JXG_MAX_WIN * JXG_MAX_NODE && gGlA[idx] == GTK_WIDGET(area))
        gClamp[idx][GLR_FB] = gClamp[idx][GLR_RB] = gClamp[idx][GLR_W] = gClamp[idx][GLR_H] = 0;
    g_object_set_data_full(G_OBJECT(area), GL_KEPT, g_object_ref(ctx), g_object_unref);
    return ctx;
}

/* Runs before GTK's own unrealize, which leaves no context current: whether
 * the application's was current is kept for the next realize. */
static void gl_unrealize_cb(GtkWidget* w, gpointer key) {
    GdkGLContext* kept = g_object_get_data(G_OBJECT(w), GL_KEPT);
    const int current = kept && gdk_gl_context_get_current() == kept;
    g_object_set_data(G_OBJECT(w), GL_WAS_CURRENT, GINT_TO_POINTER(current));
    /* GTK deletes the area's own framebuffer now: the next render records its new one. */
    const int idx = GPOINTER_TO_INT(key);
    if (idx >= 0 && idx < JXG_MAX_WIN * JXG_MAX_NODE && gGlA[idx] == w) gClamp[idx][GLR_AREA_FB] = 0;
}

/* After GTK's realize: an application that was drawing goes on drawing into
 * its offscreen buffer, which GTK unbound as it deleted its own. */
static void gl_realize_cb(GtkWidget* w, gpointer key) {
    if (!g_object_get_data(G_OBJECT(w), GL_WAS_CURRENT) || jxg_exiting()) return;
    g_object_set_data(G_OBJECT(w), GL_WAS_CURRENT, NULL);
    GdkGLContext* kept = g_object_get_data(G_OBJECT(w), GL_KEPT);
    if (!kept || gtk_gl_area_get_context(GTK_GL_AREA(w)) != kept) return;
    gdk_gl_context_make_current(kept);
    const int idx = GPOINTER_TO_INT(key);
    if (idx < 0 || idx >= JXG_MAX_WIN * JXG_MAX_NODE || gGlA[idx] != w || !gClamp[idx][GLR_FB]) return;
    gl_bindfb_fn bind = GLF(gl_bindfb_fn, "glBindFramebuffer");
    if (bind) bind(JXGL_FRAMEBUFFER, (unsigned)gClamp[idx][GLR_FB]);
}

/* ---- areas --------------------------------------------------------------------------------- */
static void gl_pixel_size(GtkWidget* a, int* pw, int* ph) {
    int s = gtk_widget_get_scale_factor(a);
    if (s < 1) s = 1;
    *pw = gtk_widget_get_width(a) * s;
    *ph = gtk_widget_get_height(a) * s;
}

static void gl_clamp_free(int32_t* r) {
    if (r[GLR_FB]) {
        gl_del_fn del = GLF(gl_del_fn, "glDeleteFramebuffers");
        if (del) del(1, (const unsigned*)&r[GLR_FB]);
    }
    if (r[GLR_RB]) {
        gl_del_fn del = GLF(gl_del_fn, "glDeleteRenderbuffers");
        if (del) del(1, (const unsigned*)&r[GLR_RB]);
    }
    r[GLR_FB] = r[GLR_RB] = r[GLR_W] = r[GLR_H] = 0;
}

static gboolean gl_render_cb(GtkGLArea* area, GdkGLContext* ctx, gpointer key);

/* The area goes with its window's widgets: nothing may reach it afterwards. */
static void gl_area_destroyed(GtkWidget* w, gpointer key) {
    const int idx = GPOINTER_TO_INT(key);
    if (idx < 0 || idx >= JXG_MAX_WIN * JXG_MAX_NODE || gGlA[idx] != w) return;
    gGlA[idx] = NULL;
    memset(gClamp[idx], 0, sizeof gClamp[idx]);
}

void jx_gtk_make_gl(int win, int node, int x, int y, int w, int h, int hidden) {
    jx_gtk_make_gl_in(win, node, -1, x, y, w, h, hidden);
}

/* Left on the window, an area of a scrolled document stayed where the
 * document showed it unscrolled, under the scrolled window: the document's
 * paint covered its image, and none of it showed where the document had it. */
void jx_gtk_make_gl_in(int win, int node, int scrollNode, int x, int y, int w, int h, int hidden) {
    if (!jxg_pair_ok(win, node) || !gFix[win]) return;
    const int idx = jxg_index(win, node);
    GtkWidget* a = gGlA[idx];
    GtkWidget *parent = gFix[win], *above = gArea[win];
    int docX = 0, docY = 0;
    GtkWidget* doc = scrollNode >= 0 && jxg_pair_ok(win, scrollNode)
                         ? jxg_scroll_document(win, scrollNode, &above, &docX, &docY)
                         : NULL;
    if (doc) {
        parent = doc;
        x -= docX;
        y -= docY;
    }
    if (!a) {
        a = gtk_gl_area_new();
#if GTK_CHECK_VERSION(4, 12, 0)
        gtk_gl_area_set_allowed_apis(GTK_GL_AREA(a), GDK_GL_API_GL);
#else
        gtk_gl_area_set_use_es(GTK_GL_AREA(a), FALSE); /* desktop OpenGL before 4.12 */
#endif
        gtk_gl_area_set_required_version(GTK_GL_AREA(a), 3, 2);
        g_object_set_data(G_OBJECT(a), "jx-handle", GINT_TO_POINTER(win));
        g_object_set_data(G_OBJECT(a), "jx-node", GINT_TO_POINTER(node));
        /* The whole index as the key: every node of every window finds its own record. */
        g_signal_connect(a, "render", G_CALLBACK(gl_render_cb), GINT_TO_POINTER(idx));
        g_signal_connect(a, "destroy", G_CALLBACK(gl_area_destroyed), GINT_TO_POINTER(idx));
        g_signal_connect(a, "create-context", G_CALLBACK(gl_create_context_cb), GINT_TO_POINTER(idx));
        g_signal_connect(a, "unrealize", G_CALLBACK(gl_unrealize_cb), GINT_TO_POINTER(idx));
        g_signal_connect_after(a, "realize", G_CALLBACK(gl_realize_cb), GINT_TO_POINTER(idx));
        /* Pointer input goes to the content area above, whose hit-testing
         * finds the GL view like any other view. */
        gtk_widget_set_can_target(a, FALSE);
        /* Beneath the content area: the toolkit's drawing covers the GL image. */
        gtk_fixed_put(GTK_FIXED(parent), a, x, y);
        if (above) gtk_widget_insert_before(a, parent, above);
        memset(gClamp[idx], 0, sizeof gClamp[idx]);
        gGlA[idx] = a;
    } else if (gtk_widget_get_parent(a) != parent) {
        /* Into a document or out of it: the area keeps its context (see
         * gl_create_context_cb), the window's surface being the same. */
        g_object_ref(a);
        gtk_widget_unparent(a);
        gtk_fixed_put(GTK_FIXED(parent), a, x, y);
        if (above) gtk_widget_insert_before(a, parent, above);
        g_object_unref(a);
    } else {
        gtk_fixed_move(GTK_FIXED(parent), a, x, y);
    }
    gtk_widget_set_size_request(a, w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_widget_set_visible(a, hidden ? FALSE : TRUE);
}

void jx_gtk_gl_forget(int win) {
    if (!jxg_handle_ok(win)) return;
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        gGlA[jxg_index(win, node)] = NULL;
        memset(gClamp[jxg_index(win, node)], 0, sizeof gClamp[0]);
    }
}

/* ---- contexts and offscreen buffers ---------------------------------------------------------- */
static int gl_ready(GtkWidget* a) { return gtk_widget_get_width(a) > 0 && gtk_widget_get_realized(a); }

static int gl_limit(void) {
    int limit = 0;
    gl_geti_fn geti = GLF(gl_geti_fn, "glGetIntegerv");
    int v[4] = {0, 0, 0, 0};
    if (geti) {
        int dims[2] = {0, 0};
        geti(JXGL_MAX_TEXTURE_SIZE, &v[0]);
        geti(JXGL_MAX_RENDERBUFFER_SIZE, &v[1]);
        geti(JXGL_MAX_VIEWPORT_DIMS, dims);
        v[2] = dims[0];
        v[3] = dims[1];
    }
    for (int i = 0; i < 4; ++i)
        if (v[i] > 0 && (limit == 0 || v[i] < limit)) limit = v[i];
    if (gGlTestMax > 0 && (limit == 0 || gGlTestMax < limit)) limit = gGlTestMax;
    return limit;
}

int jx_gtk_gl_make_current(int win, int node) {
    GtkWidget* a = gl_area(win, node);
    if (!a || jxg_exiting()) return 0;
    if (gtk_widget_get_visible(a) && !gl_ready(a)) {
        const guint beat = jxg_heartbeat_add();
        for (int i = 0; i < 200; ++i) {
            a = gl_area(win, node);
            if (!a || gl_ready(a)) break;
            g_main_context_iteration(NULL, TRUE);
        }
        g_source_remove(beat);
    }
    a = gl_area(win, node); /* the window may have closed while waiting */
    if (!a || !gtk_widget_get_realized(a)) return 0;
    /* GTK realizes hidden children too: one never shown has no size to render at. */
    if (!gtk_widget_get_visible(a) && gtk_widget_get_width(a) <= 0) return 0;
    gtk_gl_area_make_current(GTK_GL_AREA(a));
    if (gtk_gl_area_get_error(GTK_GL_AREA(a))) return 0;
    gl_watch_exit();
    int32_t* r = gClamp[jxg_index(win, node)];
    int pw = 0, ph = 0;
    gl_pixel_size(a, &pw, &ph);
    const int limit = gl_limit();
    gl_bindfb_fn bind = GLF(gl_bindfb_fn, "glBindFramebuffer");
    gl_viewport_fn viewport = GLF(gl_viewport_fn, "glViewport");
    if (pw <= 0 || ph <= 0 || !bind) {
        if (r[GLR_FB]) gl_clamp_free(r);
        if (bind) bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_AREA_FB]);
        if (viewport) viewport(0, 0, pw, ph);
        return 1;
    }
    const int m = pw > ph ? pw : ph;
    const double scale = (limit > 0 && m > limit) ? (double)limit / m : 1.0;
    int w = (int)(pw * scale), h = (int)(ph * scale);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (r[GLR_FB] && r[GLR_W] == w && r[GLR_H] == h) {
        bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_FB]);
        return 1;
    }
    gl_clamp_free(r);
    gl_gen_fn genf = GLF(gl_gen_fn, "glGenFramebuffers");
    gl_gen_fn genr = GLF(gl_gen_fn, "glGenRenderbuffers");
    gl_bindrb_fn bindr = GLF(gl_bindrb_fn, "glBindRenderbuffer");
    gl_rbstorage_fn storage = GLF(gl_rbstorage_fn, "glRenderbufferStorage");
    gl_fbrb_fn attach = GLF(gl_fbrb_fn, "glFramebufferRenderbuffer");
    if (!genf || !genr || !bindr || !storage || !attach) {
        bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_AREA_FB]);
        return 1;
    }
    genr(1, (unsigned*)&r[GLR_RB]);
    bindr(JXGL_RENDERBUFFER, (unsigned)r[GLR_RB]);
    storage(JXGL_RENDERBUFFER, JXGL_RGBA8, w, h);
    genf(1, (unsigned*)&r[GLR_FB]);
    bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_FB]);
    attach(JXGL_FRAMEBUFFER, JXGL_COLOR_ATTACHMENT0, JXGL_RENDERBUFFER, (unsigned)r[GLR_RB]);
    r[GLR_W] = w;
    r[GLR_H] = h;
    if (viewport) viewport(0, 0, w, h);
    bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_FB]);
    return 1;
}

void jx_gtk_gl_viewport(int win, int node) {
    if (!jx_gtk_gl_make_current(win, node)) return;
    gl_viewport_fn viewport = GLF(gl_viewport_fn, "glViewport");
    if (!viewport) return;
    const int32_t* r = gClamp[jxg_index(win, node)];
    int w = r[GLR_W], h = r[GLR_H];
    if (!r[GLR_FB]) gl_pixel_size(gl_area(win, node), &w, &h);
    viewport(0, 0, w > 1 ? w : 1, h > 1 ? h : 1);
}

/* ---- rendering ---------------------------------------------------------------------------------- */
static gboolean gl_render_cb(GtkGLArea* area, GdkGLContext* ctx, gpointer key) {
    (void)ctx;
    if (jxg_exiting()) return TRUE;
    gl_watch_exit();
    const int idx = GPOINTER_TO_INT(key);
    int32_t* r = (idx >= 0 && idx < JXG_MAX_WIN * JXG_MAX_NODE && gGlA[idx] == GTK_WIDGET(area)) ? gClamp[idx] : NULL;
    int cur = 0;
    gl_geti_fn geti = GLF(gl_geti_fn, "glGetIntegerv");
    if (geti) geti(JXGL_FRAMEBUFFER_BINDING, &cur);
    if (!r) return TRUE;
    r[GLR_AREA_FB] = cur;
    if (!r[GLR_FB]) return TRUE;
    gl_bindfb_fn bind = GLF(gl_bindfb_fn, "glBindFramebuffer");
    gl_blit_fn blit = GLF(gl_blit_fn, "glBlitFramebuffer");
    if (!bind || !blit) return TRUE;
    int pw = 0, ph = 0;
    gl_pixel_size(GTK_WIDGET(area), &pw, &ph);
    bind(JXGL_READ_FRAMEBUFFER, (unsigned)r[GLR_FB]);
    bind(JXGL_DRAW_FRAMEBUFFER, (unsigned)cur);
    blit(0, 0, r[GLR_W], r[GLR_H], 0, 0, pw, ph, JXGL_COLOR_BUFFER_BIT, JXGL_LINEAR);
    bind(JXGL_FRAMEBUFFER, (unsigned)cur);
    uint8_t px[4] = {0, 0, 0, 0};
    gl_read_fn readp = GLF(gl_read_fn, "glReadPixels");
    if (readp) readp(pw - 2, ph - 2, 1, 1, JXGL_RGBA, JXGL_UNSIGNED_BYTE, px);
    r[GLR_CORNER] = (int32_t)px[0] << 16 | (int32_t)px[1] << 8 | px[2];
    return TRUE;
}

void jx_gtk_gl_present(int win, int node) {
    GtkWidget* a = gl_area(win, node);
    if (!a || jxg_exiting()) return;
    gtk_gl_area_queue_render(GTK_GL_AREA(a));
    jx_gtk_gl_make_current(win, node);
}

/* ---- size, read-back and test entries -------------------------------------------------------------- */
int jx_gtk_gl_drawable(int win, int node, int* pw, int* ph) {
    GtkWidget* a = gl_area(win, node);
    if (!a) return 0;
    const int32_t* r = gClamp[jxg_index(win, node)];
    int w = r[GLR_W], h = r[GLR_H];
    if (!r[GLR_FB]) gl_pixel_size(a, &w, &h);
    if (pw) *pw = w;
    if (ph) *ph = h;
    return w > 0 && h > 0;
}

int jx_gtk_gl_read(int win, int node, uint32_t* out, int w, int h) {
    if (!out || !jx_gtk_gl_make_current(win, node)) return 0;
    const int32_t* r = gClamp[jxg_index(win, node)];
    if (!r[GLR_FB] || w != r[GLR_W] || h != r[GLR_H]) return 0;
    gl_bindfb_fn bind = GLF(gl_bindfb_fn, "glBindFramebuffer");
    gl_read_fn readp = GLF(gl_read_fn, "glReadPixels");
    if (!bind || !readp) return 0;
    uint8_t* px = (uint8_t*)malloc((size_t)w * (size_t)h * 4);
    if (!px) return 0;
    bind(JXGL_READ_FRAMEBUFFER, (unsigned)r[GLR_FB]);
    readp(0, 0, w, h, JXGL_RGBA, JXGL_UNSIGNED_BYTE, px);
    bind(JXGL_FRAMEBUFFER, (unsigned)r[GLR_FB]);
    for (int row = 0; row < h; ++row) {
        const uint8_t* s = px + (size_t)(h - 1 - row) * (size_t)w * 4;
        uint32_t* d = out + (size_t)row * (size_t)w;
        for (int x = 0; x < w; ++x, s += 4)
            d[x] = (uint32_t)s[3] << 24 | (uint32_t)s[0] << 16 | (uint32_t)s[1] << 8 | s[2];
    }
    free(px);
    return 1;
}

void jx_gtk_gl_test_max(int max) { gGlTestMax = max; }

int jx_gtk_gl_test_corner(int win, int node) {
    if (!jxg_pair_ok(win, node)) return -1;
    return gClamp[jxg_index(win, node)][GLR_CORNER];
}

int jx_gtk_gl_test_rehouse(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* content = gtk_window_get_child(GTK_WINDOW(gWin[win]));
    if (!content) return 0;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref(content); /* alive while it moves */
    gtk_window_set_child(GTK_WINDOW(gWin[win]), NULL);
    gtk_box_append(GTK_BOX(box), content);
    g_object_unref(content);
    gtk_window_set_child(GTK_WINDOW(gWin[win]), box);
    return 1;
}

int jx_gtk_gl_error(int win, int node) {
    GtkWidget* a = gl_area(win, node);
    if (!a) return -1;
    return gtk_gl_area_get_error(GTK_GL_AREA(a)) ? 1 : 0;
}
