/* libJaxtorGtk: the C bridge over GTK 4, GLib, Cairo and Pango that serves the
 * Linux build of libJaxtor. Every GTK object lives here; the toolkit names
 * windows by handle (1..63) and native objects by (handle, node 0..4095).
 *
 * Conventions: ints are 32-bit, booleans are int 1/0, failure is 0, -1 or
 * null (never an abort), colours are channels 0..255, coordinates are pixels of
 * a window's content area. Strings passed in are borrowed for the call.
 *
 * Sections: hook types · hook setters · start-up and loop · windows · test
 * entries · drawing · measuring · input · native controls. */
#ifndef JX_GTK_H
#define JX_GTK_H

#include <stdint.h>
#include <stddef.h>

#include "drivers/posix/jx_posix.h"

#if defined(__GNUC__)
#  define JXG_API __attribute__((visibility("default")))
#else
#  define JXG_API
#endif

/* The sizes of the per-window and per-node tables, shared with the driver:
 * window handles 1..63 (slot 0 is never a window), native objects for nodes
 * 0..4095 of each window. */
#define JX_GTK_WINDOW_SLOTS 64
#define JX_GTK_NODE_SLOTS 4096

#ifdef __cplusplus
extern "C" {
#endif

/* ---- hook types ------------------------------------------------------------ */
typedef void (*jx_gtk_win_node_fn)(int win, int node);
typedef void (*jx_gtk_value_fn)(int win, int node, int v);
typedef void (*jx_gtk_dispatch_fn)(int kind, int x, int y, int win, int extra);
typedef void (*jx_gtk_scroll_draw_fn)(void* peer, int w, int h);
typedef int (*jx_gtk_peer_int_fn)(void* peer);
typedef const char* (*jx_gtk_cell_fn)(void* peer, int row, int col);
typedef const char* (*jx_gtk_col_title_fn)(void* peer, int col);
typedef int (*jx_gtk_col_width_fn)(void* peer, int col);
/* The user's selection of a table or outline: n ranges, each two ints (the
 * first row and the row count), ascending. */
typedef void (*jx_gtk_select_set_fn)(void* peer, int* ranges, int n);
typedef int (*jx_gtk_children_fn)(void* peer, void* item);
typedef void* (*jx_gtk_child_fn)(void* peer, void* item, int i);
typedef int (*jx_gtk_expandable_fn)(void* peer, void* item);
typedef const char* (*jx_gtk_item_value_fn)(void* peer, void* item, int col);
typedef void (*jx_gtk_did_expand_fn)(void* peer, void* item, int on);
typedef int (*jx_gtk_is_expanded_fn)(void* peer, void* item);
typedef void (*jx_gtk_drop_fn)(const char* text, int win, int x, int y);
typedef const char* (*jx_gtk_drag_text_fn)(void* peer, void* item, int zero);
/* The text a drag of a table's row carries (copied at once); NULL when the
 * row is not dragged. */
typedef const char* (*jx_gtk_row_drag_text_fn)(void* peer, int row);
typedef void (*jx_gtk_undo_fn)(int win, int node, int redo);
typedef void (*jx_gtk_posted_fn)(void);
typedef void (*jx_gtk_win_fn)(int win);
/* A window's content draw function: (win, 0, 0, w, h, ud); result ignored. */
typedef void (*jx_gtk_content_fn)(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, void* ud);

/* Kinds handed to the dispatch hook. Close (8) is sent when the user asks to
 * close a window through its frame; the toolkit then closes it itself. A key
 * (4) carries the key code as x, the modifiers in y's low byte (1 shift,
 * 4 control) with the code point of the text the key types above them (y >> 8,
 * 0 when it types none; a character beyond ASCII has key code 0) and,
 * as extra, 1 + the node of the native control holding the keyboard focus
 * (0 for none): while a native control has the focus only Tab, Escape and
 * Return on a check box or radio button are reported. A press (1) carries as
 * extra its place in a multi-click: 1 a single press, 2 the second of a
 * double click. */
enum { JX_GTK_EV_MOUSE_DOWN = 1, JX_GTK_EV_KEY_DOWN = 4, JX_GTK_EV_MENU = 7, JX_GTK_EV_CLOSE = 8,
       JX_GTK_EV_RESIZE = 9, JX_GTK_EV_WHEEL = 11, JX_GTK_EV_MOUSE_MOVED = 15, JX_GTK_EV_RIGHT_MOUSE_DOWN = 16 };

/* ---- hook setters ---------------------------------------------------------- */
JXG_API void jx_gtk_set_control_fire(jx_gtk_win_node_fn fire);
JXG_API void jx_gtk_set_value_changed(jx_gtk_value_fn value);
JXG_API void jx_gtk_set_field_hooks(jx_gtk_win_node_fn changed);
JXG_API void jx_gtk_set_field_submit_hooks(jx_gtk_win_node_fn submitted);
JXG_API void jx_gtk_textview_set_hooks(jx_gtk_win_node_fn changed, jx_gtk_win_node_fn selected, jx_gtk_undo_fn undo);
JXG_API void jx_gtk_set_mouse(jx_gtk_dispatch_fn dispatch);
JXG_API void jx_gtk_set_scroll_content(jx_gtk_scroll_draw_fn draw);
JXG_API void jx_gtk_set_table_hooks(jx_gtk_peer_int_fn rows, jx_gtk_cell_fn cell, jx_gtk_peer_int_fn cols,
                                    jx_gtk_col_title_fn colTitle, jx_gtk_col_width_fn colWidth,
                                    jx_gtk_peer_int_fn multi, jx_gtk_select_set_fn selectSet);
JXG_API void jx_gtk_set_outline_hooks(jx_gtk_children_fn children, jx_gtk_child_fn child,
                                      jx_gtk_expandable_fn expandable, jx_gtk_item_value_fn value,
                                      jx_gtk_did_expand_fn didExpand, jx_gtk_is_expanded_fn isExpanded);
JXG_API void jx_gtk_set_drop_hooks(jx_gtk_drop_fn fileDrop, jx_gtk_drop_fn itemDrop, jx_gtk_drop_fn itemHover,
                                   jx_gtk_row_drag_text_fn tableDragText, jx_gtk_drag_text_fn outlineDragText);
JXG_API void jx_gtk_set_posted_hook(jx_gtk_posted_fn fn);
/* (win, node): the keyboard focus of a window moved into the native control
 * of node by the user or GTK itself (a click, GTK's arrow-key focus moves);
 * never for the bridge's own jx_gtk_focus_control, nor for moves to the
 * content area or to widgets of no node. */
JXG_API void jx_gtk_set_focus_hook(jx_gtk_win_node_fn focused);
/* (win): the user pressed a button or a key in the window, whatever widget
 * takes it (heard before any of them), or the window became the active one. */
JXG_API void jx_gtk_set_input_hook(jx_gtk_win_fn input);

/* ---- start-up and loop ----------------------------------------------------- */
/* Starts GTK; writes the first monitor's size (1280 x 800 without one). 0 when
 * GTK cannot start (no display); the outputs are then left alone. */
JXG_API int jx_gtk_boot(int* w, int* h);
/* Whether GTK has been started, with a display (by jx_gtk_boot or
 * otherwise); 0 after a boot that found no display. */
JXG_API int jx_gtk_booted(void);
JXG_API void jx_gtk_pump(void);
JXG_API int jx_gtk_wait_event(void);
JXG_API int jx_gtk_wait_event_ms(int ms);
/* Any thread: runs the posted hook once, soon, on the user-interface thread. */
JXG_API void jx_gtk_wake_posted(void);
/* Windows created and not yet closed. */
JXG_API int jx_gtk_native_count(void);

/* ---- windows ---------------------------------------------------------------- */
/* 0 (no window) before jx_gtk_boot has started GTK. */
JXG_API int jx_gtk_window_create(int x, int y, int w, int h);
JXG_API void jx_gtk_window_set_content(int win, jx_gtk_content_fn fn, void* ud);
JXG_API void jx_gtk_window_open(int win, int x, int y, int w, int h);
JXG_API void jx_gtk_window_set_title(int win, const char* title);
JXG_API void jx_gtk_window_front(int win);
JXG_API void jx_gtk_window_close(int win);
JXG_API void jx_gtk_window_invalidate(int win);
JXG_API void jx_gtk_content_geometry(int win, int* w, int* h);
JXG_API void jx_gtk_window_set_min_size(int win, int w, int h);
JXG_API void jx_gtk_window_line(int win, int on, int x0, int y0, int x1, int y1, int hx, int hy, int hw, int hh);
/* Copies w x h content pixels at (x, y) as 0xFFRRGGBB words; 1 on success. */
JXG_API int jx_gtk_window_snapshot(int win, int x, int y, int w, int h, uint32_t* out);
/* A modal session of the application begins: its window `win` (0 for none of
 * these windows, as while an alert runs, which is modal itself) becomes modal
 * and stays above `owner` (0: none), so until the matching end no other
 * window takes input, its native widgets included. Sessions nest: each end undoes exactly what
 * its begin did, innermost first. An alert that runs meanwhile sits over the
 * innermost session's window, or its owner. */
JXG_API void jx_gtk_modal_begin(int win, int owner);
JXG_API void jx_gtk_modal_end(int win, int owner);

/* ---- test entries ------------------------------------------------------------ */
JXG_API void jx_gtk_render(int win);
JXG_API void jx_gtk_render_scene(int win);
JXG_API int jx_gtk_dump_ppm(const char* path);
JXG_API int jx_gtk_pixel(int x, int y);
JXG_API void jx_gtk_wait_allocated(int win);
JXG_API void jx_gtk_frames(int n);
JXG_API int jx_gtk_test_line(int win, int* x, int* y);
/* The window's title, copied into out (truncated, zero-terminated); 0 when
 * the window does not exist. */
JXG_API int jx_gtk_test_title(int win, char* out, int cap);
/* Asks to close the window as the user does through its frame. */
JXG_API void jx_gtk_test_close_request(int win);
/* Calls fn(data) after each frame GTK paints of the window from now on, for
 * as long as its native window lives. */
JXG_API void jx_gtk_test_on_paint(int win, void (*fn)(void*), void* data);
/* The window win is transient for (kept above): its handle, -1 for a window
 * that is none of these, 0 for none; and whether win is modal. */
JXG_API int jx_gtk_test_transient_for(int win);
JXG_API int jx_gtk_test_modal(int win);
/* Calls fn(data) every ms from inside any turn of the main loop (an alert's
 * own included) until it answers 0; the timer's id, for jx_gtk_test_every_stop
 * while it still runs. */
JXG_API unsigned jx_gtk_test_every(int ms, int (*fn)(void*), void* data);
JXG_API void jx_gtk_test_every_stop(unsigned id);

/* ---- drawing (only during a paint; otherwise nothing happens) ----------------- */
JXG_API void jx_gtk_clip(int x, int y, int w, int h);
JXG_API void jx_gtk_clip_round(int x, int y, int w, int h, int radius);
JXG_API void jx_gtk_clip_end(void);
JXG_API void jx_gtk_fill(int x, int y, int w, int h, int r, int g, int b, int a);
JXG_API void jx_gtk_clear(int x, int y, int w, int h);
JXG_API void jx_gtk_circle(int cx, int cy, int radius, int r, int g, int b);
JXG_API void jx_gtk_tri(int x0, int y0, int x1, int y1, int x2, int y2, int r, int g, int b);
JXG_API void jx_gtk_poly(const int16_t* xy, int n, int r, int g, int b, int a);
JXG_API void jx_gtk_draw_pixels(const uint8_t* data, int w, int h, int format, int sx, int sy, int sw, int sh,
                                int dx, int dy, int dw, int dh, int alpha);
/* Strokes a native stroke stream: 0 x y move, 1 x y line, 2 c1x c1y c2x c2y x y
 * curve, 3 close. Stops at the first unknown or incomplete operation. */
JXG_API void jx_gtk_stroke_path(const int32_t* ops, int n, double width, int startCap, int endCap, int join,
                                const int32_t* dash, int ndash, int phase, int r, int g, int b, int a);
JXG_API void jx_gtk_text(const char* s, int x, int y, int r, int g, int b, int a, int size);
JXG_API void jx_gtk_text_weight(const char* s, int x, int y, const char* family, int size, int weight, int italic,
                                int r, int g, int b, int a);
JXG_API void jx_gtk_text_font(const char* s, int x, int y, int r, int g, int b, const char* family, int size,
                              int bold, int italic);

/* ---- measuring (any time, user-interface thread) ----------------------------- */
JXG_API int jx_gtk_text_width(const char* s, const char* family, int size, int bold, int italic);
JXG_API int jx_gtk_text_width_weight(const char* s, const char* family, int size, int weight, int italic);
JXG_API int jx_gtk_text_ascent(const char* family, int size, int weight, int italic);

/* ---- input ------------------------------------------------------------------------ */
/* Common entry of pointer input: type 1 press, 2 release, 3 motion, 4 wheel.
 * Only the left (1) and right (3) buttons press; a release of the left ends
 * the press. */
JXG_API void jx_gtk_input(int win, int type, int button, int wheel, double x, double y);
/* The modifiers (1 Shift, 4 Control) the user held at the pointer event last
 * handed on: a press, a wheel turn, a drag's step or its release; 0 for one a
 * test injected. */
JXG_API int jx_gtk_pointer_modifiers(void);
/* One step of modal mouse tracking: waits for the next move; 0 once the button is up. */
JXG_API int jx_gtk_drag_next(int* x, int* y);
JXG_API void jx_gtk_post_press(int win, int x, int y);
JXG_API void jx_gtk_post_motion(int x, int y);
JXG_API void jx_gtk_post_release(void);
/* Emits "clicked" on the node's button (now, or from a timeout after ms). */
JXG_API void jx_gtk_test_click(int win, int node);
JXG_API int jx_gtk_test_click_later(int win, int node, int ms);
JXG_API int jx_gtk_test_pointer_down(void);
/* Shows an autohide popover over the window's content, which takes the
 * pointer as a menu opened during a press does: 1 once it is shown. */
JXG_API int jx_gtk_test_popover_grab(int win);
JXG_API void jx_gtk_test_popover_drop(void);
JXG_API unsigned long jx_gtk_test_xid(int win);
JXG_API int jx_gtk_test_surface_point(int win, int node, int px, int py, int* sx, int* sy);
/* The middle of the title bar GTK draws itself for the window (where the
 * window manager leaves the frame to the client), in the window's X window;
 * 0 while it draws none. */
JXG_API int jx_gtk_test_titlebar_point(int win, int* sx, int* sy);
/* How GTK counts presses into one multi-click on this display: the
 * double-click time in ms and distance in pixels of its settings. */
JXG_API void jx_gtk_test_multi_click(int* ms, int* distance);
/* Handles every input event the display sent so far: a round trip to the
 * display server, then the main loop until nothing is pending. */
JXG_API void jx_gtk_test_take_input(void);
/* How many keys are held now for a window opening (or a box closing). */
JXG_API int jx_gtk_test_keys_held(void);

/* ---- native controls --------------------------------------------------------------- */
/* Makers make nothing for a pair out of range, of a closed window, or that
 * has a control already. Values set by the bridge are never reported back. */
JXG_API int jx_gtk_has_control(int win, int node);
JXG_API void jx_gtk_set_control_frame(int win, int node, int x, int y, int w, int h);
/* Shows only what of the control lies within window rectangle (x, y, w, h):
 * outside it the control neither draws nor takes the pointer. w < 0: the
 * control shows whole again. Only for a control on the window itself (one
 * in a scroll view's document is clipped by the scroll view). */
JXG_API void jx_gtk_set_control_clip(int win, int node, int x, int y, int w, int h);
JXG_API void jx_gtk_set_control_hidden(int win, int node, int hidden);
JXG_API void jx_gtk_set_control_enabled(int win, int node, int on);
JXG_API void jx_gtk_make_button(int win, int node, int x, int y, int w, int h, const char* title);
JXG_API void jx_gtk_make_label(int win, int node, int x, int y, int w, int h, const char* text);
JXG_API void jx_gtk_make_check(int win, int node, int x, int y, int w, int h, const char* title, int on);
/* Joins the group of partner's radio when that exists, else a group of its own. */
JXG_API void jx_gtk_make_radio(int win, int node, int x, int y, int w, int h, const char* title, int on,
                               int partner);
JXG_API void jx_gtk_make_slider(int win, int node, int x, int y, int w, int h, int min, int max, int value);
JXG_API void jx_gtk_make_stepper(int win, int node, int x, int y, int w, int h, int min, int max, int step,
                                 int wraps, int value);
JXG_API void jx_gtk_make_progress(int win, int node, int x, int y, int w, int h, int permille);
JXG_API void jx_gtk_make_popup(int win, int node, int x, int y, int w, int h);
JXG_API void jx_gtk_make_segmented(int win, int node, int x, int y, int w, int h, int count);
/* The entry writes the user's text into buf (cap bytes, zero included),
 * whole characters only; buf must outlive the control. */
JXG_API void jx_gtk_make_field(int win, int node, int x, int y, int w, int h, char* buf, int cap, int secure);
JXG_API void jx_gtk_set_text(int win, int node, const char* text);
/* 1 right, 2 centre, anything else left. */
JXG_API void jx_gtk_set_align(int win, int node, int align);
JXG_API void jx_gtk_set_check(int win, int node, int on);
JXG_API void jx_gtk_set_slider_value(int win, int node, int value);
JXG_API void jx_gtk_set_slider_range(int win, int node, int min, int max);
JXG_API void jx_gtk_set_stepper_value(int win, int node, int value);
JXG_API void jx_gtk_set_stepper_range(int win, int node, int min, int max, int step, int wraps);
JXG_API void jx_gtk_set_progress(int win, int node, int permille);
JXG_API void jx_gtk_popup_add_item(int win, int node, const char* title);
/* Item i becomes title (appended when i is the item count). */
JXG_API void jx_gtk_popup_set_item(int win, int node, int i, const char* title);
JXG_API void jx_gtk_popup_truncate(int win, int node, int n);
JXG_API int jx_gtk_popup_item_count(int win, int node);
/* -1 shows no selection. */
JXG_API void jx_gtk_popup_select(int win, int node, int index);
JXG_API void jx_gtk_seg_set_count(int win, int node, int count);
JXG_API int jx_gtk_seg_count(int win, int node);
JXG_API void jx_gtk_seg_set_label(int win, int node, int i, const char* label);
JXG_API void jx_gtk_seg_select(int win, int node, int i);
/* Copies text into buf of cap bytes (zero included), cut before a character
 * that would not fit whole, zero-filling the rest; the bytes copied, or -1
 * without a buffer. Null text copies as empty. */
JXG_API int jx_gtk_copy_text(char* buf, int cap, const char* text);
/* Text as GTK takes it (valid UTF-8, no zero byte inside): s itself when its
 * n bytes (n < 0: up to its terminator) are that, else a new zero-terminated
 * copy in *owned (released with free) with one U+FFFD for each bad sequence
 * (a stray byte, or a lead byte with the continuation bytes it claims) and
 * for each zero byte, as the toolkit draws such text. When map is given
 * (n + 1 entries, n >= 0), map[b] is where byte b of s lands in the result
 * (the bytes of a bad sequence all land on its U+FFFD).
 * *len gets the result's length when len is given. Null s stays null. */
JXG_API const char* jx_gtk_utf8(const char* s, int n, char** owned, int* len, int* map);
/* The hint an empty field shows (null or "": none). */
JXG_API void jx_gtk_set_placeholder(int win, int node, const char* text);
JXG_API int jx_gtk_test_placeholder(int win, int node, char* buf, int cap);
/* Shows the field buffer's text when the entry differs from it. */
JXG_API void jx_gtk_update_field(int win, int node);
/* focus 1: the control takes the keyboard focus (left where it is when it
 * holds it already); 0: gives it back to the content. */
JXG_API void jx_gtk_focus_control(int win, int node, int focus);
/* 1 when the node's control is a push button (GTK's Tab visits those). */
JXG_API int jx_gtk_is_push_button(int win, int node);
JXG_API void jx_gtk_make_shield(int win, int x, int y, int w, int h, int hidden);
JXG_API void jx_gtk_raise_shield(int win);
JXG_API int jx_gtk_has_shield(int win);
JXG_API int jx_gtk_shield_on_top(int win);
/* Test entries. */
JXG_API int jx_gtk_test_toggle(int win, int node);
JXG_API int jx_gtk_test_sensitive(int win, int node);
JXG_API int jx_gtk_test_visible(int win, int node);
JXG_API void jx_gtk_test_activate_toggle(int win, int node);
JXG_API void jx_gtk_test_seg_click(int win, int node, int i);
JXG_API void jx_gtk_test_step_click(int win, int node, int dir);
JXG_API void jx_gtk_test_set_slider(int win, int node, int value);
JXG_API void jx_gtk_test_popup_choose(int win, int node, int index);
JXG_API void jx_gtk_test_type_text(int win, int node, const char* text);
/* The text an entry shows, copied like jx_gtk_test_control_text; 0 for other controls. */
JXG_API int jx_gtk_test_entry_text(int win, int node, char* buf, int cap);
/* Watches a field's entry (one at a time; 0 when the pair holds no field):
 * *gone becomes 1 once the entry is finalized, *inserts counts the insertions
 * its text part is asked for, also after the entry is gone. */
JXG_API int jx_gtk_test_watch_field(int win, int node);
JXG_API void jx_gtk_test_field_watched(int* gone, int* inserts);
/* Counts GLib's warnings and criticals about the objects it is handed (a cast
 * of a freed object and the like) from the watch's start; the count, with the
 * first one's text in buf. */
JXG_API void jx_gtk_test_watch_object_faults(void);
JXG_API int jx_gtk_test_object_faults(char* buf, int cap);
/* 1 when the display's clipboard (primary: the primary selection) is another
 * program's and offers text. */
JXG_API int jx_gtk_test_clipboard_offers_text(int primary);
/* 1 while the drop-down's list is shown, 0 while not, -1 without a drop-down. */
JXG_API int jx_gtk_test_popup_open(int win, int node);
JXG_API int jx_gtk_test_native_value(int win, int node);
JXG_API int jx_gtk_test_control_text(int win, int node, char* buf, int cap);
JXG_API int jx_gtk_test_item_text(int win, int node, int i, char* buf, int cap);
JXG_API int jx_gtk_test_range(int win, int node, int* min, int* max);
/* Whether the node's control (node -1: the content area) holds the window's keyboard focus. */
JXG_API int jx_gtk_test_has_focus(int win, int node);
JXG_API int jx_gtk_get_check(int win, int node);
JXG_API int jx_gtk_get_align(int win, int node);

#ifdef __cplusplus
}
#endif

/* ---- settings, time and file operations; sound; OpenGL views ------------------------------ */
#ifdef __cplusplus
extern "C" {
#endif
/* Settings: one key file per domain, "<dir>/<domain>.conf", group "settings",
 * where <dir> is $JX_GTK_SETTINGS_DIR or the "jaxtor" folder of the user's
 * configuration directory. Domains holding "/" or starting with "." and keys
 * that are empty, hold "=", "[", "]" or a control character, start with "#",
 * or start or end with white space are refused (0): the key file could not
 * hand them back. A file that exists but does not load is never rewritten.
 * Writers of a domain (in any process) take turns through "<domain>.conf.lock"
 * and replace the file whole, through the file a symbolic link names; where
 * that lock file cannot be opened (another user's), through the settings
 * folder's lock instead, never without a lock. A writer that cannot have the
 * lock within about two seconds changes nothing and answers 0. A removal removes every entry of the key (a file written by
 * hand may hold it twice) and answers 1 when the key is not stored afterwards,
 * a key never stored included, so that removing a setting answers true on
 * every platform; 0 when it stays. A file's parsed contents are
 * kept until the file changes, so reading many keys parses it once. */
JXG_API int jx_gtk_setting_get(const char* domain, const char* key, char* out, int cap);
JXG_API int jx_gtk_setting_set(const char* domain, const char* key, const char* value);
JXG_API int jx_gtk_setting_remove(const char* domain, const char* key);
/* A write's change to the text of a domain's file (after any byte-order
 * mark): the key in the group "settings" set to value, or every line of it
 * removed (value null). Only the lines of the key change; the others keep
 * their bytes, and an added line takes the text's line ends. The new text
 * (free with free) and its length, or null for a text that does not load as
 * a key file, a refused key or value, or a change that would read back
 * otherwise; by_lines (when not null) tells whether the lines were changed
 * one by one (1) or the parse written whole (0), read back either way. */
JXG_API char* jx_gtk_keyfile_change(const char* text, size_t len, const char* key, const char* value,
                                    size_t* out_len, int* by_lines);
/* The value of key in the group "settings" of a key file's text, as a read
 * of the domain gives it: 1 with at most cap - 1 bytes and a NUL in out. */
JXG_API int jx_gtk_keyfile_get(const char* text, size_t len, const char* key, char* out, int cap);
/* Monotonic milliseconds kept to 31 bits; UTC as year, month, day, hour,
 * minute, second, microsecond; the local offset from UTC in minutes. */
JXG_API int jx_gtk_now_ms(void);
JXG_API void jx_gtk_now_utc(int* out7);
JXG_API int jx_gtk_local_offset_minutes(void);
/* The file operations: the shared POSIX helpers (drivers/posix/jx_posix.h). */

/* Starts playing mono 16-bit samples (copied) on a thread of their own; 1
 * when playback started, 0 without PulseAudio or a sound server. */
JXG_API int jx_gtk_audio_play(const int16_t* pcm, int frames, int rate);
/* Test entry: sounds still playing. */
JXG_API int jx_gtk_audio_playing(void);

/* OpenGL views: a GL area per (window, node) beneath the content area, or
 * beneath the document's drawing area of scroll view scrollNode (-1: none),
 * where it scrolls with the document and is cut to the view. (x, y) is the
 * window point. */
JXG_API void jx_gtk_make_gl(int win, int node, int x, int y, int w, int h, int hidden);
JXG_API void jx_gtk_make_gl_in(int win, int node, int scrollNode, int x, int y, int w, int h, int hidden);
JXG_API int jx_gtk_gl_make_current(int win, int node);
JXG_API void jx_gtk_gl_viewport(int win, int node);
JXG_API void jx_gtk_gl_present(int win, int node);
JXG_API int jx_gtk_gl_drawable(int win, int node, int* pw, int* ph);
/* Reads the frame as 0xAARRGGBB words, top row first; w and h must be the
 * drawable's size exactly. */
JXG_API int jx_gtk_gl_read(int win, int node, uint32_t* out, int w, int h);
JXG_API void* jx_gtk_gl_proc(const char* name);
JXG_API void jx_gtk_gl_forget(int win);
/* Test entries: a limit on the offscreen size (0: none); the colour 0xRRGGBB
 * near the area's top-right corner after the latest copy (-1 out of range);
 * whether the area reports an error (-1 without an area). */
JXG_API void jx_gtk_gl_test_max(int max);
JXG_API int jx_gtk_gl_test_corner(int win, int node);
JXG_API int jx_gtk_gl_error(int win, int node);
/* Test entry: moves the window's content into a new container, as a program
 * regrouping its widgets would, so every GL area is unrealized and realized
 * again; 0 when the window does not exist. */
JXG_API int jx_gtk_gl_test_rehouse(int win);
#ifdef __cplusplus
}
#endif

/* ---- native scroll views; tables and outlines ------------------------------------------------ */
#ifdef __cplusplus
extern "C" {
#endif
/* Reports the user's scrolling of a native scroll view: (win, node, offset).
 * Offsets the bridge sets itself are not reported. */
JXG_API void jx_gtk_set_scroll_changed(jx_gtk_value_fn changed);
/* A scrolled window over a document of contentH pixels whose drawing area
 * calls the scroll-content hook with peer; (docX, docY) is the window point
 * of the document's top left, which controls moved into it are placed from. */
JXG_API void jx_gtk_make_scroll(int win, int node, int x, int y, int w, int h, int contentH, void* peer, int docX,
                                int docY);
JXG_API void jx_gtk_scroll_reload(int win, int node, int w, int h, int contentH, int docX, int docY);
/* Corner radius and a 0xRRGGBB border (below 0: none). */
JXG_API void jx_gtk_scroll_style(int win, int node, int radius, int border);
/* The vertical offset, clamped to the document; 0 without a scroll view. */
JXG_API void jx_gtk_scroll_set(int win, int node, int px);
JXG_API int jx_gtk_scroll_get(int win, int node);
/* Moves node's control into the document of the scroll view at scrollNode,
 * at window point (x, y). */
JXG_API void jx_gtk_reparent_to_scroll(int win, int node, int scrollNode, int x, int y);
JXG_API int jx_gtk_test_scroll_native(int win, int node);
/* How many scroll views' own styles are on the display. */
JXG_API int jx_gtk_test_scroll_styles(void);
JXG_API int jx_gtk_test_in_scroll_doc(int win, int node, int scrollNode);
JXG_API void jx_gtk_test_click_at(int win, int x, int y);

/* Tables and outlines: column views whose rows, cells and tree come from the
 * hooks with the view object (peer) given to the maker. */
JXG_API void jx_gtk_make_table(int win, int node, int x, int y, int w, int h, void* peer);
JXG_API void jx_gtk_table_reload(int win, int node);
/* Shows exactly these row positions selected; nothing is reported. A table
 * shown more than one selected row gets a multiple selection model, whatever
 * its mode; a table shown at most one gets the model of its mode. */
JXG_API void jx_gtk_table_select(int win, int node, const int* rows, int n);
/* The same with n ranges, each two ints: the first row and the row count. */
JXG_API void jx_gtk_table_select_ranges(int win, int node, const int* ranges, int n);
JXG_API void jx_gtk_make_outline(int win, int node, int x, int y, int w, int h, void* peer);
JXG_API void jx_gtk_outline_reload(int win, int node);
/* A table's or outline's vertical offset in pixels. One set before GTK has
 * laid the rows out, or past the rows laid out so far, is set again as the
 * range grows, until the user scrolls. */
JXG_API void jx_gtk_table_scroll_set(int win, int node, int px);
JXG_API int jx_gtk_table_scroll_get(int win, int node);
/* (peer, row height, header height) once GTK has laid out the rows and
 * whenever their range changes; answers the offset the view wants now, or
 * -1 for no change. (peer, px): the user (or GTK) scrolled the view. */
typedef int (*jx_gtk_table_metrics_fn)(void* peer, int rowH, int headerH);
typedef void (*jx_gtk_table_scrolled_fn)(void* peer, int px);
JXG_API void jx_gtk_set_table_scroll_hooks(jx_gtk_table_metrics_fn metrics, jx_gtk_table_scrolled_fn scrolled);
/* The vertical range of a table's view: offset, upper and page, in pixels; 0 without a view. */
JXG_API int jx_gtk_test_table_range(int win, int node, int* value, int* upper, int* page);
/* The item of the outline row under content point (x, y), or null. */
JXG_API void* jx_gtk_outline_item_at(int win, int node, int x, int y);
JXG_API int jx_gtk_test_table_rows(int win, int node);
JXG_API int jx_gtk_test_table_selected(int win, int node, int row);
/* How many row items a table handed GTK so far, -1 without a table. */
JXG_API int jx_gtk_test_table_items_made(int win, int node);
/* 1 with a multiple selection model, 0 with a single one, -1 without a view. */
JXG_API int jx_gtk_test_table_multi(int win, int node);
JXG_API void jx_gtk_test_table_user_select(int win, int node, int row);
JXG_API int jx_gtk_test_table_cell_is(int win, int node, int row, int col, const char* text);
JXG_API int jx_gtk_test_table_title_is(int win, int node, int col, const char* text);
JXG_API void jx_gtk_test_outline_expand(int win, int node, int row, int on);
/* 1 when the visible row at that position is expanded, 0 when not, -1 without such a row. */
JXG_API int jx_gtk_test_outline_expanded(int win, int node, int row);
JXG_API int jx_gtk_test_drop_item(int win, const char* text, int x, int y);
JXG_API int jx_gtk_test_hover_item(int win, const char* text, int x, int y);
JXG_API int jx_gtk_test_outline_drag(int win, int node, void* item, char* buf, int cap);
JXG_API int jx_gtk_test_row_drag(int win, int node, int row, char* buf, int cap);
/* Where the centre of visible row `row` of a table or outline (of an outline
 * row's label) lies in content coordinates, once laid out; 0 when the row is
 * not shown. */
JXG_API int jx_gtk_test_row_point(int win, int node, int row, int* x, int* y);
/* The text a table shows now (mapped) in column 0 of row `row`: 1 and a copy in buf, or 0. */
JXG_API int jx_gtk_test_row_text(int win, int node, int row, char* buf, int cap);
/* 1 when row `row`, in sight, shows itself selected, 0 when not, -1 when not in sight. */
JXG_API int jx_gtk_test_row_looks_selected(int win, int node, int row);
#ifdef __cplusplus
}
#endif

#endif
