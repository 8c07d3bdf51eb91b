/* Native scroll views: a scrolled window over a fixed container (the
 * document) with a drawing area at its top left, painted by the toolkit
 * through the scroll-content hook. Native controls of the document are moved
 * into the container, so they scroll with it.
 *
 * Sections: records · making and refreshing · style · offset · documents'
 * controls · points and paint · forgetting a window · test entries. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"

/* ---- records ------------------------------------------------------------------------ */
typedef struct {
    GtkWidget* document; /* fixed container, child of the scrolled window */
    GtkWidget* area;     /* drawing area at (0, 0) of the document */
    void* peer;          /* the toolkit's scroll view, handed to the content hook */
    int docX, docY;      /* window point of the document's top left */
    int win, node;
} JxgScroll;

/* Allocated on first use per pair: most nodes never are scroll views. */
static JxgScroll* gScroll[JXG_MAX_WIN * JXG_MAX_NODE];
/* 0: the node's control sits on the window; s + 1: in the document of node s. */
static uint16_t gInDoc[JXG_MAX_WIN * JXG_MAX_NODE];
static jx_gtk_value_fn g_scroll_changed;
static int gScrollMute;

void jx_gtk_set_scroll_changed(jx_gtk_value_fn changed) { g_scroll_changed = changed; }

static JxgScroll* record_at(int win, int node) {
    return jxg_pair_ok(win, node) && gWin[win] ? gScroll[jxg_index(win, node)] : NULL;
}

/* The node's scrolled window, when its control is one. */
static GtkScrolledWindow* scrolled_at(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    return c && GTK_IS_SCROLLED_WINDOW(c) && record_at(win, node) ? GTK_SCROLLED_WINDOW(c) : NULL;
}

/* ---- making and refreshing -------------------------------------------------------------- */
/* The document's drawing area is as tall as the document, but a paint records
 * only the rows the scrolled window shows (with a row of margin for smoothed
 * edges): GTK's renderers turn a cairo node into pixels over the node's whole
 * bounds (the GL renderer uploads them as one texture), so a node as tall as
 * the document made each repaint cost the document, not the window.
 * Scrolling or resizing the view paints the area again. */
typedef struct {
    GtkDrawingArea parent;
    JxgScroll* rec; /* NULL once the window is forgotten */
} JxgDocArea;
typedef struct {
    GtkDrawingAreaClass parent;
} JxgDocAreaClass;
G_DEFINE_TYPE(JxgDocArea, jxg_doc_area, GTK_TYPE_DRAWING_AREA)

/* Rows [*top, *bottom) of an area of the given height that the view shows. */
static void shown_rows(const JxgScroll* r, int height, double* top, double* bottom) {
    *top = 0, *bottom = height;
    GtkScrolledWindow* sw = scrolled_at(r->win, r->node);
    GtkAdjustment* adj = sw ? gtk_scrolled_window_get_vadjustment(sw) : NULL;
    if (!adj || gtk_adjustment_get_page_size(adj) <= 0) return;
    const double value = gtk_adjustment_get_value(adj);
    *top = fmax(0, floor(value) - 1);
    *bottom = fmin(height, ceil(value + gtk_adjustment_get_page_size(adj)) + 1);
    if (*bottom < *top) *bottom = *top;
}

static void doc_area_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    const JxgScroll* r = ((JxgDocArea*)widget)->rec;
    const int width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
    if (!g_scroll_draw || !r || !r->peer || width <= 0 || height <= 0) return;
    double top = 0, bottom = 0;
    shown_rows(r, height, &top, &bottom);
    if (bottom <= top) return;
    cairo_t* cr = gtk_snapshot_append_cairo(snapshot, &GRAPHENE_RECT_INIT(0, top, width, bottom - top));
    cairo_rectangle(cr, 0, top, width, bottom - top);
    cairo_clip(cr);
    cairo_t* outer = gCr;
    gCr = cr;
    g_scroll_draw(r->peer, width, height);
    gCr = outer;
    cairo_destroy(cr);
}

static void jxg_doc_area_class_init(JxgDocAreaClass* c) { GTK_WIDGET_CLASS(c)->snapshot = doc_area_snapshot; }
static void jxg_doc_area_init(JxgDocArea* a) { (void)a; }

static void page_changed_cb(GtkAdjustment* adj, gpointer data) {
    (void)adj;
    const JxgScroll* r = data;
    if (r && r->area && record_at(r->win, r->node) == r) gtk_widget_queue_draw(r->area);
}

/* The offset the document shows at: the viewport places its child at the
 * adjustment's value cut to a whole pixel (a wheel notch moves it by a
 * fraction of the page), so a rounded value told the toolkit a pixel more
 * than shown on about half the notches, and presses landed a pixel below. */
static int shown_offset(GtkAdjustment* adj) { return (int)floor(gtk_adjustment_get_value(adj)); }

/* The user scrolled (or GTK clamped the offset after a resize): the toolkit
 * reads the new offset. */
static void value_changed_cb(GtkAdjustment* adj, gpointer data) {
    const JxgScroll* r = data;
    page_changed_cb(adj, data);
    if (gScrollMute || !g_scroll_changed || !r || record_at(r->win, r->node) != r) return;
    g_scroll_changed(r->win, r->node, shown_offset(adj));
}

static int max_int(int a, int b) { return a > b ? a : b; }

void jx_gtk_make_scroll(int win, int node, int x, int y, int w, int h, int contentH, void* peer, int docX,
                        int docY) {
    if (!jxg_pair_ok(win, node) || !gWin[win] || !gFix[win] || gCtl[jxg_index(win, node)]) return;
    const int i = jxg_index(win, node);
    GtkWidget* sw = gtk_scrolled_window_new();
    /* No horizontal bar, and no width taken from the document either: a
     * control of the document reaching past its side is clipped, as the
     * toolkit's own drawing is, instead of widening the scroll view over the
     * window beside it. */
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_EXTERNAL, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(sw, w > 0 ? w : 0, h > 0 ? h : 0);
    JxgScroll* r = gScroll[i];
    if (!r) r = gScroll[i] = g_new0(JxgScroll, 1);
    r->document = gtk_fixed_new();
    r->area = g_object_new(jxg_doc_area_get_type(), NULL);
    ((JxgDocArea*)r->area)->rec = r;
    r->peer = peer;
    r->docX = docX;
    r->docY = docY;
    r->win = win;
    r->node = node;
    gtk_widget_set_size_request(r->area, w > 0 ? w : 0, max_int(h, contentH));
    gtk_fixed_put(GTK_FIXED(r->document), r->area, 0, 0);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), r->document);
    g_object_set_data(G_OBJECT(sw), "jx-scroll-doc", r->document);
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw));
    g_signal_connect(adj, "value-changed", G_CALLBACK(value_changed_cb), r);
    g_signal_connect(adj, "changed", G_CALLBACK(page_changed_cb), r);
    gtk_fixed_put(GTK_FIXED(gFix[win]), sw, x, y);
    gCtl[i] = sw;
    jxg_repick_later(win);
}

/* A view that took the keyboard is shown: each scroll view around it,
 * innermost first, scrolls the least that shows it whole (its top when it
 * is taller than the part shown), and the toolkit hears of each scroll.
 * Once the window is laid out: a view just made or moved has no place yet. */
static GtkWidget* gShowFocus; /* the window whose focus is to be shown (a reference), or NULL */
static void show_focus(GtkWidget* focus);
static gboolean show_focus_cb(gpointer unused) {
    (void)unused;
    GtkWidget* top = gShowFocus;
    gShowFocus = NULL;
    if (top && GTK_IS_ROOT(top)) show_focus(gtk_root_get_focus(GTK_ROOT(top)));
    if (top) g_object_unref(top);
    return G_SOURCE_REMOVE;
}

void jxg_scroll_focus_shown(GtkWidget* top) {
    if (!top) return;
    if (!gShowFocus) g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, show_focus_cb, NULL, NULL);
    else g_object_unref(gShowFocus);
    gShowFocus = g_object_ref(top);
}

static void show_focus(GtkWidget* focus) {
    /* The whole control: the focus is often a part inside it (an entry's
     * text, a text view in its frame). */
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
        const int win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-handle"));
        const int node = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-node"));
        if (win && jxg_pair_ok(win, node) && gCtl[jxg_index(win, node)] == w) {
            focus = w;
            break;
        }
    }
    double moved = 0; /* how far the scrolls made so far moved the view up in its outer documents */
    for (GtkWidget* w = focus ? gtk_widget_get_parent(focus) : NULL; w; w = gtk_widget_get_parent(w)) {
        GtkWidget* doc = GTK_IS_SCROLLED_WINDOW(w) ? g_object_get_data(G_OBJECT(w), "jx-scroll-doc") : NULL;
        graphene_rect_t b;
        if (!doc || !gtk_widget_compute_bounds(focus, doc, &b)) continue;
        GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(w));
        const double top = b.origin.y - moved, h = b.size.height;
        const double from = gtk_adjustment_get_value(adj), page = gtk_adjustment_get_page_size(adj);
        double to = from;
        if (top < from || h > page) to = top;
        else if (top + h > from + page) to = top + h - page;
        if (to == from) continue;
        gtk_adjustment_set_value(adj, to);
        moved += gtk_adjustment_get_value(adj) - from;
    }
}

void jx_gtk_scroll_reload(int win, int node, int w, int h, int contentH, int docX, int docY) {
    JxgScroll* r = record_at(win, node);
    if (!r || !r->area) return;
    r->docX = docX;
    r->docY = docY;
    gtk_widget_set_size_request(r->area, w > 0 ? w : 0, max_int(h, contentH));
    gtk_widget_queue_draw(r->area);
}

/* ---- style ------------------------------------------------------------------------------ */
/* A scroll view's own style: a provider for the display whose rule names a
 * class no other widget ever gets, removed from the display when the widget
 * goes, so a later window's view at the same handle and node starts plain. */
typedef struct {
    GtkCssProvider* css;
    GdkDisplay* display;
} JxgScrollStyle;

static int gScrollStyles;   /* providers on the display, for the tests */
static unsigned gStyleSerial;

static void style_free(gpointer data) {
    JxgScrollStyle* st = data;
    gtk_style_context_remove_provider_for_display(st->display, GTK_STYLE_PROVIDER(st->css));
    g_object_unref(st->css);
    g_object_unref(st->display);
    g_free(st);
    --gScrollStyles;
}

/* Drops the style as the widget is destroyed (its data would go only when the
 * last reference does). */
static void style_destroy_cb(GtkWidget* w, gpointer unused) {
    (void)unused;
    g_object_set_data(G_OBJECT(w), "jx-css", NULL);
}

void jx_gtk_scroll_style(int win, int node, int radius, int border) {
    GtkScrolledWindow* sw = scrolled_at(win, node);
    if (!sw) return;
    GtkWidget* w = GTK_WIDGET(sw);
    const char* cls = g_object_get_data(G_OBJECT(w), "jx-css-class");
    if (!cls) {
        char* made = g_strdup_printf("jxscroll-%u", ++gStyleSerial);
        gtk_widget_add_css_class(w, made);
        g_object_set_data_full(G_OBJECT(w), "jx-css-class", made, g_free);
        cls = made;
    }
    char rule[200];
    if (border < 0)
        snprintf(rule, sizeof rule, ".%s { border-radius: %dpx; }", cls, radius);
    else
        snprintf(rule, sizeof rule, ".%s { border-radius: %dpx; border: 1px solid #%06x; }", cls, radius,
                 (unsigned)border & 0xFFFFFFu);
    JxgScrollStyle* st = g_object_get_data(G_OBJECT(w), "jx-css");
    if (!st) {
        st = g_new0(JxgScrollStyle, 1);
        st->css = gtk_css_provider_new();
        st->display = g_object_ref(gtk_widget_get_display(w));
        gtk_style_context_add_provider_for_display(st->display, GTK_STYLE_PROVIDER(st->css),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        ++gScrollStyles;
        g_object_set_data_full(G_OBJECT(w), "jx-css", st, style_free);
        g_object_set_data(G_OBJECT(w), "jx-css-rule", NULL);
        if (!g_object_get_data(G_OBJECT(w), "jx-css-hooked")) {
            g_signal_connect(w, "destroy", G_CALLBACK(style_destroy_cb), NULL);
            g_object_set_data(G_OBJECT(w), "jx-css-hooked", GINT_TO_POINTER(1));
        }
    }
    /* The rule only changes when the style does: reloading a provider
     * restyles the whole display. */
    const char* last = g_object_get_data(G_OBJECT(w), "jx-css-rule");
    if (!last || strcmp(last, rule) != 0) {
#if GTK_CHECK_VERSION(4, 12, 0)
        gtk_css_provider_load_from_string(st->css, rule);
#else
        gtk_css_provider_load_from_data(st->css, rule, -1);
#endif
        g_object_set_data_full(G_OBJECT(w), "jx-css-rule", g_strdup(rule), g_free);
    }
    gtk_widget_set_overflow(w, radius > 0 ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
}

int jx_gtk_test_scroll_styles(void) { return gScrollStyles; }

/* ---- offset ------------------------------------------------------------------------------ */
void jx_gtk_scroll_set(int win, int node, int px) {
    GtkScrolledWindow* sw = scrolled_at(win, node);
    if (!sw) return;
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(sw);
    double upper = gtk_adjustment_get_upper(adj), page = gtk_adjustment_get_page_size(adj);
    /* Before the first layout the adjustment knows nothing of the document:
     * take its range from the sizes requested. */
    JxgScroll* r = record_at(win, node);
    if (page <= 0 && r && r->area) {
        int aw = 0, ah = 0, sw_w = 0, sw_h = 0;
        gtk_widget_get_size_request(r->area, &aw, &ah);
        gtk_widget_get_size_request(GTK_WIDGET(sw), &sw_w, &sw_h);
        upper = ah;
        page = sw_h;
        gtk_adjustment_configure(adj, gtk_adjustment_get_value(adj), 0, upper, 1, page, page);
    }
    const double m = upper - page;
    double v = px < 0 ? 0 : (px > m ? (m > 0 ? m : 0) : px);
    ++gScrollMute;
    gtk_adjustment_set_value(adj, v);
    --gScrollMute;
}

int jx_gtk_scroll_get(int win, int node) {
    GtkScrolledWindow* sw = scrolled_at(win, node);
    if (!sw) return 0;
    return shown_offset(gtk_scrolled_window_get_vadjustment(sw));
}

/* ---- documents' controls ------------------------------------------------------------------- */
void jx_gtk_reparent_to_scroll(int win, int node, int scrollNode, int x, int y) {
    GtkWidget* c = jxg_control_at(win, node);
    JxgScroll* r = record_at(win, scrollNode);
    if (!c || !r || !r->document || node == scrollNode) return;
    const double px = x - r->docX, py = y - r->docY;
    GtkWidget* parent = gtk_widget_get_parent(c);
    if (parent == r->document) {
        gtk_fixed_move(GTK_FIXED(r->document), c, px, py);
    } else {
        g_object_ref(c);
        jxg_clip_release(c); /* the document clips it now */
        parent = gtk_widget_get_parent(c);
        if (parent) gtk_widget_unparent(c);
        gtk_fixed_put(GTK_FIXED(r->document), c, px, py);
        g_object_unref(c);
    }
    gInDoc[jxg_index(win, node)] = (uint16_t)(scrollNode + 1);
}

GtkWidget* jxg_scroll_document(int win, int node, GtkWidget** area, int* docX, int* docY) {
    const JxgScroll* r = record_at(win, node);
    if (!r || !r->document || !r->area) return NULL;
    *area = r->area;
    *docX = r->docX;
    *docY = r->docY;
    return r->document;
}

int jxg_scroll_place(int win, int node, GtkWidget* c, int x, int y, int w, int h) {
    if (!jxg_pair_ok(win, node)) return 0;
    const int s = gInDoc[jxg_index(win, node)] - 1;
    if (s < 0) return 0;
    JxgScroll* r = record_at(win, s);
    if (!r || !r->document || gtk_widget_get_parent(c) != r->document) return 0;
    gtk_widget_set_size_request(c, w > 0 ? w : 0, h > 0 ? h : 0);
    gtk_fixed_move(GTK_FIXED(r->document), c, x - r->docX, y - r->docY);
    return 1;
}

/* ---- points and paint ------------------------------------------------------------------------ */
/* 1: window point (x, y) shows a scroll view's document; -1: another part of
 * a scroll view (its bar, a native control of its document); 0: no scroll
 * view. Scroll views nest (one in another's document), so the widget under
 * the point decides, not the first scroll view whose frame holds it: the
 * outer one holds the inner one's document too. */
int jxg_scroll_doc_point(int win, double x, double y) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* hit = gtk_widget_pick(gWin[win], x, y, GTK_PICK_DEFAULT);
    if (!hit) return 0;
    int inScroll = 0;
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        const JxgScroll* r = gScroll[jxg_index(win, node)];
        GtkWidget* c = gCtl[jxg_index(win, node)];
        if (!r || !r->area || !c) continue;
        if (hit == r->area) return 1;
        if (hit == c || gtk_widget_is_ancestor(hit, c)) inScroll = 1;
    }
    return inScroll ? -1 : 0;
}

void jxg_scroll_invalidate(int win) {
    if (!jxg_handle_ok(win)) return;
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        const JxgScroll* r = gScroll[jxg_index(win, node)];
        if (r && r->area) gtk_widget_queue_draw(r->area);
    }
}

/* ---- forgetting a window ------------------------------------------------------------------------ */
/* The widgets die with the window; the records go now, so no late signal of
 * them finds a record of a newer window. */
void jxg_scroll_forget(int win) {
    if (!jxg_handle_ok(win)) return;
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        const int i = jxg_index(win, node);
        JxgScroll* r = gScroll[i];
        if (r) {
            GtkWidget* sw = gCtl[i];
            if (sw && GTK_IS_SCROLLED_WINDOW(sw))
                g_signal_handlers_disconnect_by_data(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw)), r);
            if (r->area) ((JxgDocArea*)r->area)->rec = NULL;
            g_free(r);
            gScroll[i] = NULL;
        }
        gInDoc[i] = 0;
    }
}

/* ---- test entries -------------------------------------------------------------------------------- */
int jx_gtk_test_scroll_native(int win, int node) { return scrolled_at(win, node) != NULL && record_at(win, node)->area; }

int jx_gtk_test_in_scroll_doc(int win, int node, int scrollNode) {
    GtkWidget* c = jxg_control_at(win, node);
    const JxgScroll* r = record_at(win, scrollNode);
    return c && r && r->document && gtk_widget_get_parent(c) == r->document;
}

void jx_gtk_test_click_at(int win, int x, int y) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gFix[win]) return;
    double wx = 0, wy = 0;
    if (!gtk_widget_translate_coordinates(gFix[win], gWin[win], x, y, &wx, &wy)) return;
    if (jxg_scroll_doc_point(win, wx, wy) < 0) return;
    jx_gtk_input(win, 1, 1, 0, x, y);
    jx_gtk_input(win, 2, 1, 0, x, y);
}
