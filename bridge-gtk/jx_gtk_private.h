/* Process-wide state shared by the bridge's source files. All of it belongs to
 * the user-interface thread except the posted-work flag (jx_gtk_frame.c). */
#ifndef JX_GTK_PRIVATE_H
#define JX_GTK_PRIVATE_H

#include <gtk/gtk.h>
#include <stdlib.h>

#include "jx_gtk.h"

#define JXG_MAX_WIN JX_GTK_WINDOW_SLOTS
#define JXG_MAX_NODE JX_GTK_NODE_SLOTS

/* Whether a handle can name a window, and a (handle, node) pair a native object. */
static inline int jxg_handle_ok(int win) { return win >= 1 && win < JXG_MAX_WIN; }
static inline int jxg_pair_ok(int win, int node) {
    return jxg_handle_ok(win) && node >= 0 && node < JXG_MAX_NODE;
}
static inline int jxg_index(int win, int node) { return win * JXG_MAX_NODE + node; }
/* The pixel a point of GTK's lies on. GTK converts points between widgets in
 * floating point, so a whole pixel may come back as 15.999999: points are
 * rounded to the nearest pixel, never cut toward zero. */
static inline int jxg_px(double v) { return v >= 0 ? (int)(v + 0.5) : -(int)(0.5 - v); }

/* ---- per-window tables ---- */
extern GtkWidget* gWin[JXG_MAX_WIN];
extern GtkWidget* gFix[JXG_MAX_WIN];
extern GtkWidget* gArea[JXG_MAX_WIN];
extern jx_gtk_content_fn gContent[JXG_MAX_WIN];
extern void* gContentUd[JXG_MAX_WIN];
extern int gMenuBarH[JXG_MAX_WIN];
extern GdkPaintable* gSnapP[JXG_MAX_WIN];
extern GtkWidget* gLineW[JXG_MAX_WIN];
extern double gLine[JXG_MAX_WIN][8];

extern GtkWidget* gShieldW[JXG_MAX_WIN];
/* Bumped each time a handle is given to a new window, so work queued for an
 * earlier window of the same handle can tell it is stale. */
extern unsigned gWinGen[JXG_MAX_WIN];

/* ---- per-node tables ---- */
extern GtkWidget* gCtl[JXG_MAX_WIN * JXG_MAX_NODE];
extern char* gFieldBuf[JXG_MAX_WIN * JXG_MAX_NODE];
extern int gFieldCap[JXG_MAX_WIN * JXG_MAX_NODE];
extern GtkStringList* gPopupItems[JXG_MAX_WIN * JXG_MAX_NODE];

/* ---- other state ---- */
extern cairo_t* gCr;    /* the Cairo context of the paint in progress, or null */
extern int gLive;       /* windows created and not yet closed */
extern jx_gtk_dispatch_fn g_dispatch;
extern jx_gtk_win_node_fn g_fire, g_field_changed, g_field_submitted, g_focused;
extern jx_gtk_win_fn g_win_input;
extern jx_gtk_value_fn g_value;
extern jx_gtk_drop_fn g_file_drop, g_item_drop, g_item_hover;
extern jx_gtk_win_node_fn g_tv_changed, g_tv_selected;
extern jx_gtk_undo_fn g_tv_undo;
/* Scroll documents, tables and outlines (jx_gtk_scroll.c, jx_gtk_list.c). */
extern jx_gtk_scroll_draw_fn g_scroll_draw;
extern jx_gtk_peer_int_fn g_tbl_rows, g_tbl_cols, g_tbl_multi;
extern jx_gtk_row_drag_text_fn g_tbl_drag_text;
extern jx_gtk_cell_fn g_tbl_cell;
extern jx_gtk_col_title_fn g_tbl_col_title;
extern jx_gtk_col_width_fn g_tbl_col_width;
extern jx_gtk_select_set_fn g_tbl_select;
extern jx_gtk_children_fn g_ol_children;
extern jx_gtk_child_fn g_ol_child;
extern jx_gtk_expandable_fn g_ol_expandable;
extern jx_gtk_item_value_fn g_ol_value;
extern jx_gtk_did_expand_fn g_ol_did_expand;
extern jx_gtk_is_expanded_fn g_ol_is_expanded;
extern jx_gtk_drag_text_fn g_ol_drag_text;

/* A copy of s (n bytes; n < 0: up to its terminator; null: empty) as GTK
 * takes it, through the one repair every text meets GTK by (jx_gtk_utf8);
 * released with g_free. */
static inline char* jxg_utf8_dup(const char* s, gssize n) {
    char* owned;
    int len = 0;
    const char* valid = jx_gtk_utf8(s ? s : "", s && n >= 0 ? (int)n : -1, &owned, &len, NULL);
    char* out = g_strndup(valid ? valid : "", (gsize)len);
    free(owned);
    return out;
}

/* Adds a 5 ms repeating source so blocking iterations come back while a wait
 * polls a condition; returns its id for g_source_remove. */
guint jxg_heartbeat_add(void);

/* Nonzero once the process has begun to exit (jx_gtk_frame.c). The libraries
 * under GTK tear themselves down during exit (the GL driver's threads and its
 * shader compiler go), yet windows released by static destructors still come
 * to the bridge afterwards: from then on it runs no GTK frame and makes no GL
 * call, and leaves the windows to the system. */
int jxg_exiting(void);
/* Registers one more handler that notes the exit: each caller calls it once,
 * after a library that registers exit work of its own is loaded (the window
 * renderer's GL at the first window's showing, a GL view's context), so the
 * flag is set before that work runs (exit runs handlers newest first). */
void jxg_watch_exit(void);

/* A row dragged out of a list or outline: its text, as a type of its own
 * (a boxed string) so a drop can tell a row from any other text. Another
 * program of ours reads it as JXG_ROW_MIME; any other program, and a text
 * field, gets the text alone, as plain text (jx_gtk_list.c). */
GType jxg_row_get_type(void);
#define JXG_TYPE_ROW (jxg_row_get_type())
#define JXG_ROW_MIME "application/x-jaxtor-row"
/* The row's text of a dropped value, or null when it is no row. */
const char* jxg_row_payload(const GValue* v);
/* Writes value to stream as mime, serialized by GDK into memory first and
 * written by an asynchronous write the main loop drives; done gets a task of
 * source whose boolean result tells whether it was written whole
 * (jx_gtk_text.c). The text version takes the text. */
void jxg_serve_value_async(gpointer source, const GValue* value, const char* mime, GOutputStream* stream,
                           int priority, GCancellable* cancel, GAsyncReadyCallback done, gpointer data);
void jxg_serve_text_async(gpointer source, char* text, const char* mime, GOutputStream* stream, int priority,
                          GCancellable* cancel, GAsyncReadyCallback done, gpointer data);
/* Pointer and key input of a new window (jx_gtk_input.c). */
void jxg_input_attach(int win, GtkWidget* top);
/* Keys typed while win opens (into other windows or into win itself) are
 * held for it (jx_gtk_input.c) ... */
void jxg_hold_keys_for(int win);
/* ... and, once it is shown, typed into it at the program's next wait for
 * input (jxg_type_held, from the waits of jx_gtk_frame.c). */
void jxg_hold_done(void);
void jxg_type_held(void);
/* Whether keys are held now. */
int jxg_holding_keys(void);
/* A box with the keyboard ends and `next` takes it back: the keys the box is
 * still sent are held for `next` (see jx_gtk_input.c). */
void jxg_box_ends(GtkWidget* box, int next);
/* Whether the display sends the keys to window top now. */
int jxg_has_keyboard(GtkWidget* top);
/* The other window the held keys go to once window `closing` closes (the
 * one they are held for, or the one whose key opened it), or 0. */
int jxg_held_window_after(int closing);
/* A control of the window was made, shown, hidden or moved: once the window
 * is laid out again, GTK looks afresh for the widget under a pointer at rest
 * (jx_gtk_input.c). */
void jxg_repick_later(int win);
/* The toolkit gave an entry the keyboard focus with its whole text selected
 * for the next typing to replace; jxg_type_over_forget: it changed the
 * entry's text or took the focus away since (jx_gtk_input.c). */
void jxg_type_over(GtkWidget* entry);
void jxg_type_over_forget(void);
/* Forgets the window's pointer state (jx_gtk_input.c). */
void jxg_input_forget(int win);
/* Forgets the native controls' per-node state of a closing window. */
void jxg_controls_forget(int win);
/* The modifiers that make a key a chord rather than typing (Shift does not). */
#define JXG_CHORD_MASK (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_META_MASK | GDK_SUPER_MASK)
/* What a text view's own key handler does with a key that did not come to
 * it as its own key event (Return and Tab); 0 when it has no use for it
 * (jx_gtk_text.c). ev may be null. */
int jxg_textview_type_key(GtkWidget* view, GdkEvent* ev, guint keyval, GdkModifierType state);
/* Forgets the native text views of a closing window (jx_gtk_text.c). */
void jxg_textviews_forget(int win);
/* Takes the control out of the clip box holding it (which goes), leaving it
 * without a parent; nothing when no box holds it (jx_gtk_controls.c). */
void jxg_clip_release(GtkWidget* c);
/* The control at a pair of an open window, or null (range-checked). */
GtkWidget* jxg_control_at(int win, int node);
/* Nonzero while the bridge moves a window's focus for the toolkit, which
 * then hears nothing of the move (jx_gtk_controls.c). */
extern int gFocusMute;
/* Gives a new window the shown menu bar (jx_gtk_menu.c). */
void jxg_menu_attach(int win);
/* Shows the window's menu bar, or none while it is a modal session's own
 * window, keeping its content's size (jx_gtk_menu.c). */
void jxg_menu_bar_update(int win);
/* Scrolls the scroll views around the view that took window top's keyboard
 * until it shows, once the window is laid out (jx_gtk_scroll.c). */
void jxg_scroll_focus_shown(GtkWidget* top);
/* Runs the window's menu item whose shortcut the key press is: 1 when it was one. */
int jxg_menu_key(int win, GdkEvent* ev);
/* Whether it is one of them, enabled or not. */
int jxg_menu_has_key(int win, GdkEvent* ev);
/* The window an alert opened now sits over: the innermost modal session's
 * window, or the window it serves; 0 outside sessions (jx_gtk_window.c). */
int jxg_modal_alert_parent(void);
/* Takes the run's deadline armed by jx_gtk_alert_deadline for the loop about
 * to run (a pop-up menu, a drag step): ms from now, or -1 for none. */
int jxg_take_deadline(void);
/* Closes every pop-up menu running now, nothing chosen; how many. */
int jxg_menu_end_popups(void);
/* The handle of a window of the toolkit's, or 0; the toolkit window that is
 * active (has the keyboard), or 0 (jx_gtk_window.c). */
int jxg_handle_of_window(GtkWindow* w);
/* The innermost modal session's own window, 0 when it has none (an alert)
 * or no session runs. */
int jxg_modal_window(void);
/* Whether win is the own window of a running modal session (a panel). */
int jxg_is_session_window(int win);
int jxg_active_window(void);
/* Draws a widget into a new test shot of w x h (jx_gtk_window.c). */
void jxg_shoot_widget(GtkWidget* wdg, int w, int h);
/* Native scroll views (jx_gtk_scroll.c): 1 on a document's drawing area, -1
 * elsewhere inside a native scroll view, 0 outside them, for a point in the
 * window widget's coordinates; placing a control that lives in a document
 * (1 when it does); redrawing and forgetting a window's documents. */
int jxg_scroll_doc_point(int win, double x, double y);
int jxg_scroll_place(int win, int node, GtkWidget* c, int x, int y, int w, int h);
/* Scroll view node's document container, its drawing area and the window
 * point of its top left; NULL when the node is no realized scroll view. */
GtkWidget* jxg_scroll_document(int win, int node, GtkWidget** area, int* docX, int* docY);
void jxg_scroll_invalidate(int win);
void jxg_scroll_forget(int win);

#endif
