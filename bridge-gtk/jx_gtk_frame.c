/* The bridge's frame: process-wide tables, hook slots and setters, start-up,
 * main-context iteration and the thread-safe posted-work wake-up.
 *
 * Sections: tables · hook slots and setters · start-up · loop · posted work. */
#include <stdatomic.h>
#include <stdlib.h>

#include "jx_gtk_private.h"

/* ---- tables ------------------------------------------------------------------ */
GtkWidget* gWin[JXG_MAX_WIN];
GtkWidget* gFix[JXG_MAX_WIN];
GtkWidget* gArea[JXG_MAX_WIN];
jx_gtk_content_fn gContent[JXG_MAX_WIN];
void* gContentUd[JXG_MAX_WIN];
int gMenuBarH[JXG_MAX_WIN];
GdkPaintable* gSnapP[JXG_MAX_WIN];
GtkWidget* gLineW[JXG_MAX_WIN];
double gLine[JXG_MAX_WIN][8];
GtkWidget* gShieldW[JXG_MAX_WIN];
unsigned gWinGen[JXG_MAX_WIN];
GtkWidget* gCtl[JXG_MAX_WIN * JXG_MAX_NODE];
char* gFieldBuf[JXG_MAX_WIN * JXG_MAX_NODE];
int gFieldCap[JXG_MAX_WIN * JXG_MAX_NODE];
GtkStringList* gPopupItems[JXG_MAX_WIN * JXG_MAX_NODE];
cairo_t* gCr;
int gLive;

/* ---- hook slots and setters ---------------------------------------------------- */
/* A null hook is never called: the event that would call it is dropped. */
jx_gtk_dispatch_fn g_dispatch;
jx_gtk_win_node_fn g_fire, g_field_changed, g_field_submitted, g_focused;
jx_gtk_win_fn g_win_input;
jx_gtk_value_fn g_value;
jx_gtk_win_node_fn g_tv_changed, g_tv_selected;
jx_gtk_undo_fn g_tv_undo;
jx_gtk_scroll_draw_fn g_scroll_draw;
jx_gtk_peer_int_fn g_tbl_rows, g_tbl_cols, g_tbl_multi;
jx_gtk_row_drag_text_fn g_tbl_drag_text;
jx_gtk_cell_fn g_tbl_cell;
jx_gtk_col_title_fn g_tbl_col_title;
jx_gtk_col_width_fn g_tbl_col_width;
jx_gtk_select_set_fn g_tbl_select;
jx_gtk_children_fn g_ol_children;
jx_gtk_child_fn g_ol_child;
jx_gtk_expandable_fn g_ol_expandable;
jx_gtk_item_value_fn g_ol_value;
jx_gtk_did_expand_fn g_ol_did_expand;
jx_gtk_is_expanded_fn g_ol_is_expanded;
jx_gtk_drop_fn g_file_drop, g_item_drop, g_item_hover;
jx_gtk_drag_text_fn g_ol_drag_text;
static jx_gtk_posted_fn g_posted_fn;
static atomic_int g_posted_queued;
/* Set while the posted-work hook runs on the UI thread. */
static atomic_int g_posted_running;

void jx_gtk_set_control_fire(jx_gtk_win_node_fn fire) { g_fire = fire; }
void jx_gtk_set_value_changed(jx_gtk_value_fn value) { g_value = value; }
void jx_gtk_set_field_hooks(jx_gtk_win_node_fn changed) { g_field_changed = changed; }
void jx_gtk_set_field_submit_hooks(jx_gtk_win_node_fn submitted) { g_field_submitted = submitted; }
void jx_gtk_textview_set_hooks(jx_gtk_win_node_fn changed, jx_gtk_win_node_fn selected, jx_gtk_undo_fn undo) {
    g_tv_changed = changed;
    g_tv_selected = selected;
    g_tv_undo = undo;
}
void jx_gtk_set_mouse(jx_gtk_dispatch_fn dispatch) { g_dispatch = dispatch; }
void jx_gtk_set_focus_hook(jx_gtk_win_node_fn focused) { g_focused = focused; }
void jx_gtk_set_input_hook(jx_gtk_win_fn input) { g_win_input = input; }
void jx_gtk_set_scroll_content(jx_gtk_scroll_draw_fn draw) { g_scroll_draw = draw; }
void jx_gtk_set_table_hooks(jx_gtk_peer_int_fn rows, jx_gtk_cell_fn cell, jx_gtk_peer_int_fn cols,
                            jx_gtk_col_title_fn colTitle, jx_gtk_col_width_fn colWidth, jx_gtk_peer_int_fn multi,
                            jx_gtk_select_set_fn selectSet) {
    g_tbl_rows = rows;
    g_tbl_cell = cell;
    g_tbl_cols = cols;
    g_tbl_col_title = colTitle;
    g_tbl_col_width = colWidth;
    g_tbl_multi = multi;
    g_tbl_select = selectSet;
}
void jx_gtk_set_outline_hooks(jx_gtk_children_fn children, jx_gtk_child_fn child, jx_gtk_expandable_fn expandable,
                              jx_gtk_item_value_fn value, jx_gtk_did_expand_fn didExpand,
                              jx_gtk_is_expanded_fn isExpanded) {
    g_ol_children = children;
    g_ol_child = child;
    g_ol_expandable = expandable;
    g_ol_value = value;
    g_ol_did_expand = didExpand;
    g_ol_is_expanded = isExpanded;
}
void jx_gtk_set_drop_hooks(jx_gtk_drop_fn fileDrop, jx_gtk_drop_fn itemDrop, jx_gtk_drop_fn itemHover,
                           jx_gtk_row_drag_text_fn tableDragText, jx_gtk_drag_text_fn outlineDragText) {
    g_file_drop = fileDrop;
    g_item_drop = itemDrop;
    g_item_hover = itemHover;
    g_tbl_drag_text = tableDragText;
    g_ol_drag_text = outlineDragText;
}
void jx_gtk_set_posted_hook(jx_gtk_posted_fn fn) { g_posted_fn = fn; }

/* ---- start-up ------------------------------------------------------------------------ */
/* Shrinks GTK's default paddings and minimum sizes so native controls fit the
 * rectangles the toolkit's layouts give them. */
static const char kStyleSheet[] =
    "window { font-size: 13px; }\n"
    "button, entry, spinbutton, dropdown, dropdown button { min-height: 0; min-width: 0; }\n"
    "button { padding: 1px 8px; }\n"
    "entry { padding: 1px 6px; }\n"
    "spinbutton entry, spinbutton button { min-height: 0; padding: 0 4px; }\n"
    "checkbutton { padding: 0 2px; min-height: 0; }\n"
    "scale { padding: 0 10px; min-height: 0; }\n"
    "progressbar, progressbar > trough { min-width: 0; }\n"
    ".jx-stepper button { padding: 0 4px; min-width: 0; }\n";

/* GTK names the application wherever it records the program's doings (an
 * accepted file dialog adds the file to the recently used ones, and warns
 * when the program has no name): a program that named itself keeps its name,
 * the others are named after their executable. */
static void name_program(void) {
    if (g_get_prgname()) return;
    char* exe = g_file_read_link("/proc/self/exe", NULL);
    char* base = exe ? g_path_get_basename(exe) : NULL;
    g_set_prgname(base && *base ? base : "jaxtor");
    g_free(base);
    g_free(exe);
}

/* GTK counts itself initialized even after gtk_init_check failed for want
 * of a display, and then crashes in the first widget it makes: it is started
 * only with a display to show on. */
int jx_gtk_booted(void) { return gtk_is_initialized() && gdk_display_get_default() ? 1 : 0; }

int jx_gtk_boot(int* w, int* h) {
    name_program();
    if (!gtk_init_check()) return 0;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 0;
    /* Every run of an application boots again: the style sheet goes in once. */
    static int styled = 0;
    if (!styled) {
        GtkCssProvider* css = gtk_css_provider_new();
#if GTK_CHECK_VERSION(4, 12, 0)
        gtk_css_provider_load_from_string(css, kStyleSheet);
#else
        gtk_css_provider_load_from_data(css, kStyleSheet, -1);
#endif
        gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        styled = 1;
    }

    int sw = 1280, sh = 800;
    GListModel* monitors = gdk_display_get_monitors(display);
    if (monitors && g_list_model_get_n_items(monitors) > 0) {
        GdkMonitor* m = GDK_MONITOR(g_list_model_get_item(monitors, 0));
        if (m) {
            GdkRectangle geo;
            gdk_monitor_get_geometry(m, &geo);
            sw = geo.width;
            sh = geo.height;
            g_object_unref(m);
        }
    }
    if (w) *w = sw;
    if (h) *h = sh;
    return 1;
}

/* ---- loop ------------------------------------------------------------------------------ */
static volatile int gExiting;

int jxg_exiting(void) { return gExiting; }

static void note_exit(void) { gExiting = 1; }

void jxg_watch_exit(void) { atexit(note_exit); }

void jx_gtk_pump(void) {
    if (gExiting) return;
    while (g_main_context_pending(NULL)) g_main_context_iteration(NULL, FALSE);
}

int jx_gtk_wait_event(void) {
    jxg_type_held();
    return g_main_context_iteration(NULL, TRUE);
}

static gboolean jx_gtk_turn_timer(gpointer unused) {
    (void)unused;
    return G_SOURCE_REMOVE;
}

static gboolean jx_gtk_heartbeat(gpointer unused) {
    (void)unused;
    return G_SOURCE_CONTINUE;
}

guint jxg_heartbeat_add(void) { return g_timeout_add(5, jx_gtk_heartbeat, NULL); }

int jx_gtk_wait_event_ms(int ms) {
    jxg_type_held();
    if (ms > 0) {
        g_main_context_iteration(NULL, FALSE);
        if (g_main_context_pending(NULL)) return 1;
        /* The one-shot timer bounds the blocking iteration below; when another
         * event ends it first, the timer stays until it fires and removes itself. */
        GSource* t = g_timeout_source_new((guint)ms);
        g_source_set_callback(t, jx_gtk_turn_timer, NULL, NULL);
        g_source_attach(t, NULL);
        g_source_unref(t);
    }
    return g_main_context_iteration(NULL, TRUE);
}

/* ---- posted work ------------------------------------------------------------------------ */
static gboolean jx_gtk_posted(gpointer unused) {
    (void)unused;
    /* Cleared before the hook runs, so a wake-up requested meanwhile (by another
     * thread or by the hook itself) schedules one more run instead of being lost. */
    atomic_exchange(&g_posted_queued, 0);
    atomic_store(&g_posted_running, 1);
    if (g_posted_fn) g_posted_fn();
    atomic_store(&g_posted_running, 0);
    return G_SOURCE_REMOVE;
}

void jx_gtk_wake_posted(void) {
    if (atomic_exchange(&g_posted_queued, 1) == 1) return;  /* merged into the pending run */
    /* Default priority, like ordinary events, so busy input cannot starve it.
     * Work posted while posted work runs (a timer that came due meanwhile, a
     * program's work that posts more) waits for GTK's layout and paint: at
     * default priority a loop kept busy that way would never let GTK lay out
     * or draw a frame, and the windows would show what they showed before,
     * whatever the program changed (a list scrolled, a label set). */
    const int behindFrame = atomic_load(&g_posted_running);
    g_idle_add_full(behindFrame ? GDK_PRIORITY_REDRAW + 1 : G_PRIORITY_DEFAULT, jx_gtk_posted, NULL, NULL);
}

int jx_gtk_native_count(void) { return gLive; }
