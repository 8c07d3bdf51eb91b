/* Top-level windows: creation with a drawing content area on a fixed
 * container, opening, titles, raising, repaint, closing (by the toolkit or by
 * the user), modal sessions, the drop-indicator line overlay, snapshots and
 * the test captures.
 *
 * Sections: creation and paint · closing · window operations · modal
 * sessions · line overlay · snapshot · test captures. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gdk/x11/gdkx.h>

#include "jx_gtk_private.h"

static cairo_surface_t* gShot;

/* ---- creation and paint ----------------------------------------------------------- */
static void draw_cb(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data) {
    (void)area;
    int win = GPOINTER_TO_INT(data);
    /* A handle may serve a newer window once this one is gone. */
    if (!jxg_handle_ok(win) || !gContent[win] || gArea[win] != GTK_WIDGET(area)) return;
    cairo_t* outer = gCr;
    gCr = cr;
    gContent[win](win, 0, 0, width, height, gContentUd[win]);
    gCr = outer;
}

static void forget_window(int win);

/* The user asked to close the window through its frame. With a dispatch hook
 * the toolkit hears it as a Close event and closes the window itself, so its
 * own window list stays true; without one GTK goes ahead and the destroy
 * handler forgets the window. */
static gboolean close_request_cb(GtkWindow* w, gpointer data) {
    (void)w;
    int win = GPOINTER_TO_INT(data);
    if (!g_dispatch || !jxg_handle_ok(win) || !gWin[win]) return FALSE;
    g_dispatch(JX_GTK_EV_CLOSE, 0, 0, win, 0);
    return TRUE;
}

/* The content's size: the window's current size, which GTK keeps as its
 * default size, less the menu bar. GTK never makes the window smaller than
 * its minimum, whatever size the X window was given. */
static void content_size(int win, int* w, int* h) {
    int minW = -1, minH = -1;
    gtk_window_get_default_size(GTK_WINDOW(gWin[win]), w, h);
    gtk_widget_get_size_request(gWin[win], &minW, &minH);
    if (*w < minW) *w = minW;
    if (*h < minH) *h = minH;
    *h -= gMenuBarH[win];
}

/* The window was resized (by the user, the window manager or the program):
 * the content area takes the new content size, larger or smaller, is drawn
 * again, and the toolkit hears a Resize event. */
static void size_cb(GObject* o, GParamSpec* ps, gpointer data) {
    (void)o;
    (void)ps;
    int win = GPOINTER_TO_INT(data);
    if (!jxg_handle_ok(win) || !gWin[win] || !gArea[win]) return;
    int w = 0, h = 0, aw = 0, ah = 0;
    content_size(win, &w, &h);
    gtk_widget_get_size_request(gArea[win], &aw, &ah);
    if (w < 1 || h < 1 || (w == aw && h == ah)) return;
    gtk_widget_set_size_request(gArea[win], w, h);
    gtk_widget_queue_draw(gArea[win]);
    if (g_dispatch) g_dispatch(JX_GTK_EV_RESIZE, w, h, win, 0);
}

/* The window's child, holding the fixed container of its content: it lays
 * the container over its whole area and asks the window for no minimum of
 * its own. The content area's size request is the window's current size, and
 * the views' controls sit within it: were that the window's minimum, a
 * window could grow but never shrink again, not even to its opening size.
 * The window's minimum is the one the program set. While the content is
 * still larger than a smaller window (until the Resize is handled) the
 * container keeps its size and the window shows its top left part. */
typedef struct {
    GtkWidget parent;
} JxgHolder;
typedef struct {
    GtkWidgetClass parent_class;
} JxgHolderClass;
G_DEFINE_TYPE(JxgHolder, jxg_holder, GTK_TYPE_WIDGET)

static void holder_measure(GtkWidget* w, GtkOrientation o, int forSize, int* min, int* nat, int* minBase,
                           int* natBase) {
    (void)forSize;
    (void)minBase;
    (void)natBase;
    int cnat = 0;
    GtkWidget* child = gtk_widget_get_first_child(w);
    if (child) gtk_widget_measure(child, o, -1, NULL, &cnat, NULL, NULL);
    *min = 0;
    *nat = cnat;
}

static void holder_allocate(GtkWidget* w, int width, int height, int baseline) {
    (void)baseline;
    for (GtkWidget* child = gtk_widget_get_first_child(w); child; child = gtk_widget_get_next_sibling(child)) {
        int mw = 0, mh = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &mw, NULL, NULL, NULL);
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, &mh, NULL, NULL, NULL);
        gtk_widget_allocate(child, width > mw ? width : mw, height > mh ? height : mh, -1, NULL);
    }
}

static void jxg_holder_dispose(GObject* o) {
    GtkWidget* child;
    while ((child = gtk_widget_get_first_child(GTK_WIDGET(o)))) gtk_widget_unparent(child);
    G_OBJECT_CLASS(jxg_holder_parent_class)->dispose(o);
}

static void jxg_holder_class_init(JxgHolderClass* k) { G_OBJECT_CLASS(k)->dispose = jxg_holder_dispose; }

static void jxg_holder_init(JxgHolder* self) {
    gtk_widget_set_overflow(GTK_WIDGET(self), GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_layout_manager(GTK_WIDGET(self), gtk_custom_layout_new(NULL, holder_measure, holder_allocate));
}

/* However a window goes away, nothing may reach its objects afterwards. */
static void destroy_cb(GtkWidget* w, gpointer data) {
    int win = GPOINTER_TO_INT(data);
    if (jxg_handle_ok(win) && gWin[win] == w) forget_window(win);
}

int jx_gtk_window_create(int x, int y, int w, int h) {
    (void)x;
    (void)y;
    /* GTK makes no widget before a boot found a display: it would crash. */
    if (!jx_gtk_booted()) return 0;
    /* The lowest free handle: a closed window's tables are cleared, so its
     * handle can serve a new window. */
    int win = 1;
    while (win < JXG_MAX_WIN && gWin[win]) ++win;
    if (win >= JXG_MAX_WIN) return 0;
    ++gWinGen[win];
    GtkWidget* top = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(top), w, h);
    GtkWidget* holder = g_object_new(jxg_holder_get_type(), NULL);
    GtkWidget* fix = gtk_fixed_new();
    gtk_widget_set_parent(fix, holder);
    gtk_window_set_child(GTK_WINDOW(top), holder);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, w > 0 ? w : -1, h > 0 ? h : -1);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), draw_cb, GINT_TO_POINTER(win), NULL);
    gtk_fixed_put(GTK_FIXED(fix), area, 0, 0);
    gWin[win] = top;
    gFix[win] = fix;
    gArea[win] = area;
    g_object_set_data(G_OBJECT(top), "jx-handle", GINT_TO_POINTER(win));
    g_signal_connect(top, "close-request", G_CALLBACK(close_request_cb), GINT_TO_POINTER(win));
    g_signal_connect(top, "destroy", G_CALLBACK(destroy_cb), GINT_TO_POINTER(win));
    g_signal_connect(top, "notify::default-width", G_CALLBACK(size_cb), GINT_TO_POINTER(win));
    g_signal_connect(top, "notify::default-height", G_CALLBACK(size_cb), GINT_TO_POINTER(win));
    jxg_input_attach(win, top);
    jxg_menu_attach(win);
    ++gLive;
    return win;
}

void jx_gtk_window_set_content(int win, jx_gtk_content_fn fn, void* ud) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    gContent[win] = fn;
    gContentUd[win] = ud;
}

/* ---- closing -------------------------------------------------------------------------- */
/* Clears every table entry of the window, once; the widgets themselves are
 * GTK's to destroy. */
static void forget_window(int win) {
    if (!gWin[win]) return;
    jxg_scroll_forget(win);
    jxg_textviews_forget(win);
    jxg_input_forget(win);
    jxg_controls_forget(win);
    ++gWinGen[win];  /* queued work of this window is stale from now on */
    if (gSnapP[win]) {
        g_object_unref(gSnapP[win]);
        gSnapP[win] = NULL;
    }
    --gLive;
    gLineW[win] = NULL;
    memset(gLine[win], 0, sizeof gLine[win]);
    gMenuBarH[win] = 0;
    gFix[win] = NULL;
    gArea[win] = NULL;
    gWin[win] = NULL;
    gContent[win] = NULL;
    gContentUd[win] = NULL;
}

static int window_after(int win);

/* Whether the display sends the keys to window top now: GTK hears that it
 * has the focus only once its focus-in is handled, after the keys before it. */
int jxg_has_keyboard(GtkWidget* top) {
    if (gtk_window_is_active(GTK_WINDOW(top))) return 1;
#ifdef GDK_WINDOWING_X11
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(top));
    if (s && GDK_IS_X11_SURFACE(s)) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(GDK_SURFACE_XDISPLAY(s), &focus, &revert);
        return focus == gdk_x11_surface_get_xid(s);
    }
#endif
    return 0;
}

void jx_gtk_window_close(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    GtkWidget* top = gWin[win];
    const int after = window_after(win);
    forget_window(win);
    /* During exit the window is left to the system: destroying it would
     * unrealize its renderer and run frames of the other windows, through a
     * GL driver that may be gone already. */
    if (jxg_exiting()) return;
    /* A window with the keyboard gives it to the window after it before it
     * goes: gone first, with no window manager the focus falls to the root
     * window until that one takes it, and the keys typed meanwhile reach no
     * window at all. */
    const int next = after ? after : jxg_held_window_after(win);
    /* Keys typed at once with the one that closes it (Return in a panel)
     * that the display sent it already are held for the window after it,
     * not lost with its surface. */
    jxg_box_ends(top, next);
    if (jxg_holding_keys()) {
        gdk_display_sync(gtk_widget_get_display(top));
        jx_gtk_pump();
    }
    gtk_window_destroy(GTK_WINDOW(top));
    jx_gtk_pump();
}

/* ---- window operations ------------------------------------------------------------------ */
void jx_gtk_window_open(int win, int x, int y, int w, int h) {
    (void)x;
    (void)y;
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    gtk_window_set_default_size(GTK_WINDOW(gWin[win]), w, h + gMenuBarH[win]);
    gtk_widget_set_size_request(gArea[win], w > 0 ? w : -1, h > 0 ? h : -1);
    jxg_hold_keys_for(win);
    gtk_window_present(GTK_WINDOW(gWin[win]));
    /* The first window's renderer has loaded the GL driver by now. */
    static int watching;
    if (!watching) {
        watching = 1;
        jxg_watch_exit();
    }
    jx_gtk_pump();
    jxg_hold_done();
}

void jx_gtk_window_set_title(int win, const char* title) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    char* owned;
    gtk_window_set_title(GTK_WINDOW(gWin[win]), jx_gtk_utf8(title ? title : "", -1, &owned, NULL, NULL));
    free(owned);
}

void jx_gtk_window_front(int win) {
    if (jxg_handle_ok(win) && gWin[win]) gtk_window_present(GTK_WINDOW(gWin[win]));
}

void jx_gtk_window_invalidate(int win) {
    if (jxg_handle_ok(win) && gArea[win]) gtk_widget_queue_draw(gArea[win]);
    jxg_scroll_invalidate(win);
}

void jx_gtk_content_geometry(int win, int* w, int* h) {
    int cw = 0, ch = 0;
    if (jxg_handle_ok(win) && gWin[win]) content_size(win, &cw, &ch);
    if (w) *w = cw;
    if (h) *h = ch;
}

void jx_gtk_window_set_min_size(int win, int w, int h) {
    if (jxg_handle_ok(win) && gWin[win]) gtk_widget_set_size_request(gWin[win], w, h);
}

/* ---- modal sessions ------------------------------------------------------------------ */
/* A modal window takes GTK's grab for its window group (every window here
 * shares the default one): input of the other windows, native widgets
 * included, goes nowhere while it is up, with or without a window manager.
 * What one session's begin changed is kept so its end undoes exactly that.
 * Handles are kept with their generation: a window closed meanwhile is left
 * alone, and so is a newer one that took its handle. */
typedef struct {
    int win, owner;
    unsigned winGen, ownerGen;
    int madeModal;        /* win was not modal before */
    int madeTransient;    /* win's transient-for was changed */
    int prevTransient;    /* what it was: a handle, or 0 */
    unsigned prevTransientGen;
} JxgSession;

#define JXG_SESSION_DEPTH 32
static JxgSession gSessions[JXG_SESSION_DEPTH];
static int gSessionN; /* may pass the depth: the deeper ones change nothing */

static int live_window(int win, unsigned gen) { return jxg_handle_ok(win) && gWin[win] && gWinGen[win] == gen; }

/* The handle of one of these windows, or 0. */
int jxg_handle_of_window(GtkWindow* w) {
    if (!w) return 0;
    const int h = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-handle"));
    return jxg_handle_ok(h) && gWin[h] == GTK_WIDGET(w) ? h : 0;
}

int jxg_active_window(void) {
    for (int w = JXG_MAX_WIN - 1; w >= 1; --w)
        if (gWin[w] && gtk_window_is_active(GTK_WINDOW(gWin[w]))) return w;
    return 0;
}

/* The window that takes the keys once win closes: the one a session of
 * win's serves, else the one win is kept above; 0 for none. */
static int window_after(int win) {
    const int n = gSessionN < JXG_SESSION_DEPTH ? gSessionN : JXG_SESSION_DEPTH;
    for (int i = n - 1; i >= 0; --i) {
        const JxgSession* m = &gSessions[i];
        if (m->win == win && live_window(win, m->winGen) && m->owner && live_window(m->owner, m->ownerGen))
            return m->owner;
    }
    const int t = jxg_handle_of_window(gtk_window_get_transient_for(GTK_WINDOW(gWin[win])));
    return t != win ? t : 0;
}

int jxg_modal_window(void) {
    if (gSessionN <= 0 || gSessionN > JXG_SESSION_DEPTH) return 0;
    const JxgSession* m = &gSessions[gSessionN - 1];
    return m->win && live_window(m->win, m->winGen) ? m->win : 0;
}

int jxg_is_session_window(int win) {
    const int n = gSessionN < JXG_SESSION_DEPTH ? gSessionN : JXG_SESSION_DEPTH;
    for (int i = 0; i < n; ++i)
        if (win && gSessions[i].win == win && live_window(win, gSessions[i].winGen)) return 1;
    return 0;
}

void jx_gtk_modal_begin(int win, int owner) {
    const int depth = gSessionN++;
    if (depth >= JXG_SESSION_DEPTH) return;
    JxgSession* m = &gSessions[depth];
    memset(m, 0, sizeof *m);
    m->win = jxg_handle_ok(win) && gWin[win] ? win : 0;
    m->owner = jxg_handle_ok(owner) && gWin[owner] && owner != m->win ? owner : 0;
    m->ownerGen = m->owner ? gWinGen[m->owner] : 0;
    if (m->win) {
        GtkWindow* w = GTK_WINDOW(gWin[m->win]);
        m->winGen = gWinGen[m->win];
        /* Kept above the window it serves, and modal for the window system. */
        GtkWindow* before = gtk_window_get_transient_for(w);
        GtkWindow* want = m->owner ? GTK_WINDOW(gWin[m->owner]) : NULL;
        if (before != want) {
            m->madeTransient = 1;
            m->prevTransient = jxg_handle_of_window(before);
            m->prevTransientGen = m->prevTransient ? gWinGen[m->prevTransient] : 0;
            gtk_window_set_transient_for(w, want);
        }
        if (!gtk_window_get_modal(w)) {
            m->madeModal = 1;
            gtk_window_set_modal(w, TRUE);
        }
        jxg_menu_bar_update(m->win);
        if (want) gtk_window_present(w);
    }
}

void jx_gtk_modal_end(int win, int owner) {
    if (gSessionN <= 0) return;
    const int depth = --gSessionN;
    if (depth >= JXG_SESSION_DEPTH) return;
    JxgSession* m = &gSessions[depth];
    /* The application ends its sessions innermost first: this is the one
     * begun with (win, owner). */
    (void)win;
    (void)owner;
    if (m->win && live_window(m->win, m->winGen)) {
        GtkWindow* w = GTK_WINDOW(gWin[m->win]);
        if (m->madeModal) gtk_window_set_modal(w, FALSE);
        if (m->madeTransient) {
            const int p = m->prevTransient;
            gtk_window_set_transient_for(w, p && live_window(p, m->prevTransientGen) ? GTK_WINDOW(gWin[p]) : NULL);
        }
    }
    /* A window that outlives its session (no longer counted: gSessionN is
     * past it) takes the menu bar back. */
    if (m->win && live_window(m->win, m->winGen)) jxg_menu_bar_update(m->win);
    /* The session's window has usually closed by now, and without a window
     * manager the focus went nowhere: the window it served takes it back. */
    const int back = m->owner && live_window(m->owner, m->ownerGen) ? m->owner : 0;
    const int stillUp = m->win && live_window(m->win, m->winGen) && gtk_widget_get_visible(gWin[m->win]);
    if (back && !stillUp && gtk_widget_get_visible(gWin[back])) gtk_window_present(GTK_WINDOW(gWin[back]));
    memset(m, 0, sizeof *m);
}

int jxg_modal_alert_parent(void) {
    const int i = (gSessionN < JXG_SESSION_DEPTH ? gSessionN : JXG_SESSION_DEPTH) - 1;
    if (i < 0) return 0;
    const JxgSession* m = &gSessions[i];
    const int p = m->win ? m->win : m->owner;
    return jxg_handle_ok(p) && gWin[p] ? p : 0;
}

int jx_gtk_test_transient_for(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWindow* t = gtk_window_get_transient_for(GTK_WINDOW(gWin[win]));
    if (!t) return 0;
    const int h = jxg_handle_of_window(t);
    return h ? h : -1;
}

int jx_gtk_test_modal(int win) {
    return jxg_handle_ok(win) && gWin[win] && gtk_window_get_modal(GTK_WINDOW(gWin[win]));
}

unsigned jx_gtk_test_every(int ms, int (*fn)(void*), void* data) {
    return fn ? g_timeout_add((guint)(ms > 0 ? ms : 0), (GSourceFunc)fn, data) : 0;
}

void jx_gtk_test_every_stop(unsigned id) {
    if (id) g_source_remove(id);
}

/* ---- line overlay -------------------------------------------------------------------------- */
static void line_draw(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data) {
    (void)area;
    (void)width;
    (void)height;
    int win = GPOINTER_TO_INT(data);
    if (!jxg_handle_ok(win)) return;
    const double* L = gLine[win];
    cairo_set_source_rgb(cr, 0.15, 0.45, 0.95);
    cairo_set_line_width(cr, 2.0);
    if (L[6] > 0 && L[7] > 0) {
        cairo_rectangle(cr, L[4] - 1, L[5] - 1, L[6] + 2, L[7] + 2);
        cairo_stroke(cr);
    }
    double dx = L[2] - L[0];
    double d = dx < 0 ? -dx * 0.5 : dx * 0.5;
    if (d < 30.0) d = 30.0;
    if (dx < 0) d = -d;
    cairo_move_to(cr, L[0], L[1]);
    cairo_curve_to(cr, L[0] + d, L[1], L[2] - d, L[3], L[2], L[3]);
    cairo_stroke(cr);
    cairo_arc(cr, L[2], L[3], 3.0, 0, 2 * G_PI);
    cairo_fill(cr);
}

void jx_gtk_window_line(int win, int on, int x0, int y0, int x1, int y1, int hx, int hy, int hw, int hh) {
    if (!jxg_handle_ok(win) || !gFix[win]) return;
    if (!gLineW[win]) {
        GtkWidget* o = gtk_drawing_area_new();
        gtk_widget_set_can_target(o, FALSE);
        gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(o), line_draw, GINT_TO_POINTER(win), NULL);
        gtk_fixed_put(GTK_FIXED(gFix[win]), o, 0, 0);
        gLineW[win] = o;
    }
    GtkWidget* o = gLineW[win];
    if (!on) {
        gtk_widget_set_visible(o, FALSE);
        return;
    }
    const double v[8] = {x0, y0, x1, y1, hx, hy, hw, hh};
    memcpy(gLine[win], v, sizeof v);
    gtk_widget_set_size_request(o, gtk_widget_get_width(gFix[win]), gtk_widget_get_height(gFix[win]));
    if (gtk_widget_get_last_child(gFix[win]) != o) gtk_widget_insert_before(o, gFix[win], NULL);
    gtk_widget_set_visible(o, TRUE);
    gtk_widget_queue_draw(o);
}

int jx_gtk_test_line(int win, int* x, int* y) {
    if (!jxg_handle_ok(win) || !gLineW[win] || !gtk_widget_get_visible(gLineW[win])) return 0;
    if (x) *x = (int)gLine[win][2];
    if (y) *y = (int)gLine[win][3];
    return 1;
}

int jx_gtk_test_title(int win, char* out, int cap) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    const char* t = gtk_window_get_title(GTK_WINDOW(gWin[win]));
    if (out && cap > 0) g_strlcpy(out, t ? t : "", (gsize)cap);
    return 1;
}

void jx_gtk_test_close_request(int win) {
    if (jxg_handle_ok(win) && gWin[win]) gtk_window_close(GTK_WINDOW(gWin[win]));
}

typedef struct {
    void (*fn)(void*);
    void* data;
} PaintWatch;

static void paint_watch_cb(GdkFrameClock* clock, gpointer watch) {
    (void)clock;
    const PaintWatch* p = watch;
    p->fn(p->data);
}

void jx_gtk_test_on_paint(int win, void (*fn)(void*), void* data) {
    if (!fn || !jxg_handle_ok(win) || !gWin[win]) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(gWin[win]);
    if (!clock) return;
    PaintWatch* p = g_new(PaintWatch, 1);
    p->fn = fn;
    p->data = data;
    g_signal_connect_data(clock, "after-paint", G_CALLBACK(paint_watch_cb), p, (GClosureNotify)(void (*)(void))g_free,
                          0);
}

/* ---- snapshot ---------------------------------------------------------------------------------- */
/* A snapshot is drawn here and now from the widgets as they are: it never
 * turns the main loop, so none of the program's timers, posted work or input
 * runs inside it, and it shows the state of the call that asked for it. */

/* Where `w`'s (0, 0) lies in `in`, in whole pixels; 0 when GTK cannot say. */
static int widget_origin(GtkWidget* w, GtkWidget* in, double* ox, double* oy) {
#if GTK_CHECK_VERSION(4, 12, 0)
    graphene_point_t p0 = GRAPHENE_POINT_INIT(0, 0), p1;
    if (!gtk_widget_compute_point(w, in, &p0, &p1)) return 0;
    *ox = jxg_px(p1.x);
    *oy = jxg_px(p1.y);
    return 1;
#else
    if (!gtk_widget_translate_coordinates(w, in, 0, 0, ox, oy)) return 0;
    *ox = jxg_px(*ox);
    *oy = jxg_px(*oy);
    return 1;
#endif
}

/* Where the content's (0, 0) lies in the window widget, in whole pixels. */
static int content_offset(int win, double* ox, double* oy) { return widget_origin(gFix[win], gWin[win], ox, oy); }

/* Lays the window's child out now where it waits for layout (a control the
 * program just moved, resized or retitled): what the next frame would do,
 * done at once so that every widget can be drawn. A window never laid out
 * gets its default size. */
static void lay_out_now(GtkWidget* top, GtkWidget* child) {
    int cw = gtk_widget_get_width(child), ch = gtk_widget_get_height(child);
    double cx = 0, cy = 0;
    if (cw < 1 || ch < 1) {
        gtk_window_get_default_size(GTK_WINDOW(top), &cw, &ch);
    } else if (!widget_origin(child, top, &cx, &cy)) {
        cx = cy = 0;
    }
    if (cw < 1 || ch < 1) return;
    int minW = 0, minH = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, &minW, NULL, NULL, NULL);
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, cw > minW ? cw : minW, &minH, NULL, NULL, NULL);
    if (cw < minW) cw = minW;
    if (ch < minH) ch = minH;
    graphene_point_t at = GRAPHENE_POINT_INIT((float)cx, (float)cy);
    gtk_widget_allocate(child, cw, ch, -1, gsk_transform_translate(NULL, &at));
}

static void copy_surface(cairo_surface_t* s, int w, int h, uint32_t* out) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < h; ++row) {
        const uint32_t* src = (const uint32_t*)(data + (size_t)row * (size_t)stride);
        for (int col = 0; col < w; ++col) out[(size_t)row * (size_t)w + (size_t)col] = src[col] | 0xFF000000u;
    }
}

int jx_gtk_window_snapshot(int win, int x, int y, int w, int h, uint32_t* out) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gFix[win] || w <= 0 || h <= 0 || !out) return 0;
    GtkWidget* top = gWin[win];
    GtkWidget* child = gtk_window_get_child(GTK_WINDOW(top));
    if (!child || !gtk_widget_get_mapped(child)) return 0;
    /* The content is drawn anew from the views as they are now, not taken
     * from the last frame. */
    jx_gtk_window_invalidate(win);
    lay_out_now(top, child);
    double ox = 0, oy = 0;
    if (!content_offset(win, &ox, &oy)) return 0;
    const int W = gtk_widget_get_width(top), H = gtk_widget_get_height(top);
    GtkSnapshot* snap = gtk_snapshot_new();
    /* The window's own background, under whatever its widgets leave bare. */
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (W > 0 && H > 0) gtk_snapshot_render_background(snap, gtk_widget_get_style_context(top), 0, 0, W, H);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_snapshot_child(top, child, snap);
    GskRenderNode* node = gtk_snapshot_free_to_node(snap);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    int result = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, -(x + ox), -(y + oy));
        if (node) gsk_render_node_draw(node, cr);
        cairo_destroy(cr);
        copy_surface(s, w, h, out);
        result = 1;
    }
    cairo_surface_destroy(s);
    if (node) gsk_render_node_unref(node);
    return result;
}

/* Blocking iterations until the fixed container has a width (at most 120). */
static void wait_fix_allocated(int win) {
    for (int i = 0; i < 120 && gFix[win] && gtk_widget_get_width(gFix[win]) < 1; ++i)
        g_main_context_iteration(NULL, TRUE);
}

/* ---- test captures -------------------------------------------------------------------------------- */
static cairo_surface_t* new_shot(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return NULL;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (gShot) cairo_surface_destroy(gShot);
    gShot = s;
    return s;
}

void jx_gtk_render(int win) {
    int w = 0, h = 0;
    jx_gtk_content_geometry(win, &w, &h);
    if (w < 1 || h < 1 || !gContent[win]) return;
    cairo_surface_t* s = new_shot(w, h);
    if (!s) return;
    cairo_t* cr = cairo_create(s);
    cairo_t* outer = gCr;
    gCr = cr;
    gContent[win](win, 0, 0, w, h, gContentUd[win]);
    gCr = outer;
    cairo_destroy(cr);
    cairo_surface_flush(s);
}

/* Draws the widget, given a frame or more to settle, into a new test shot of
 * w x h (what the window snapshot and the alert capture both keep). */
void jxg_shoot_widget(GtkWidget* wdg, int w, int h) {
    const guint hb = jxg_heartbeat_add();
    GdkPaintable* p = gtk_widget_paintable_new(wdg);
    gtk_widget_queue_draw(wdg);
    for (int i = 0; i < 30; ++i) g_main_context_iteration(NULL, TRUE);
    g_source_remove(hb);
    GtkSnapshot* snap = gtk_snapshot_new();
    gdk_paintable_snapshot(p, GDK_SNAPSHOT(snap), w, h);
    GskRenderNode* node = gtk_snapshot_free_to_node(snap);
    cairo_surface_t* s = new_shot(w, h);
    if (s && node) {
        cairo_t* cr = cairo_create(s);
        gsk_render_node_draw(node, cr);
        cairo_destroy(cr);
    }
    if (s) cairo_surface_flush(s);
    if (node) gsk_render_node_unref(node);
    g_object_unref(p);
}

void jx_gtk_render_scene(int win) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gFix[win]) return;
    while (g_main_context_iteration(NULL, FALSE)) {
    }
    guint hb = jxg_heartbeat_add();
    wait_fix_allocated(win);
    int w = 0, h = 0;
    jx_gtk_content_geometry(win, &w, &h);
    if (w < 1 || h < 1 || !gFix[win]) {
        g_source_remove(hb);
        return;
    }
    g_source_remove(hb);
    jxg_shoot_widget(gFix[win], w, h);
}

int jx_gtk_dump_ppm(const char* path) {
    if (!gShot || !path) return 0;
    FILE* f = fopen(path, "wbe");
    if (!f) return 0;
    const int w = cairo_image_surface_get_width(gShot), h = cairo_image_surface_get_height(gShot);
    const int stride = cairo_image_surface_get_stride(gShot);
    const unsigned char* data = cairo_image_surface_get_data(gShot);
    int ok = fprintf(f, "P6\n%d %d\n255\n", w, h) > 0;
    for (int row = 0; ok && row < h; ++row) {
        const uint32_t* src = (const uint32_t*)(data + (size_t)row * (size_t)stride);
        for (int col = 0; ok && col < w; ++col) {
            const unsigned char px[3] = {(unsigned char)(src[col] >> 16), (unsigned char)(src[col] >> 8),
                                         (unsigned char)src[col]};
            ok = fwrite(px, 1, 3, f) == 3;
        }
    }
    if (fclose(f) != 0) ok = 0;
    return ok;
}

int jx_gtk_pixel(int x, int y) {
    if (!gShot || x < 0 || y < 0) return -1;
    if (x >= cairo_image_surface_get_width(gShot) || y >= cairo_image_surface_get_height(gShot)) return -1;
    const unsigned char* data = cairo_image_surface_get_data(gShot);
    const uint32_t* row = (const uint32_t*)(data + (size_t)y * (size_t)cairo_image_surface_get_stride(gShot));
    return (int)(row[x] & 0xFFFFFFu);
}

void jx_gtk_wait_allocated(int win) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gFix[win]) return;
    guint hb = jxg_heartbeat_add();
    wait_fix_allocated(win);
    if (gFix[win]) gtk_widget_queue_draw(gFix[win]);
    for (int i = 0; i < 30; ++i) g_main_context_iteration(NULL, TRUE);
    g_source_remove(hb);
}

void jx_gtk_frames(int n) {
    if (n < 1) {
        jx_gtk_pump();
        return;
    }
    for (int i = 0; i < n; ++i) {
        jx_gtk_pump();
        g_usleep(16000);
    }
    jx_gtk_pump();
}
