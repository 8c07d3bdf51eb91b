/* libJaxtorGtk: the C bridge over GTK 4, GLib, Cairo and Pango that serves the
 * Linux build of libJaxtor. Every GTK object lives here; the toolkit names
 * windows by handle (1..63) and native objects by (handle, node 0..4095).
 *
 * Conventions: ints are 32-bit, booleans are int 1/0, failure is 0, -1 or
 * null (never an abort), colours are channels 0..255, coordinates are pixels of
 * a window's content area. Strings passed in are borrowed for the call.
 *
 * Sections: hook types · hook setters · start-up and loop · windows · test
 * entries · drawing · measuring · native control placement. */
#ifndef JX_GTK_H
#define JX_GTK_H

#include <stdint.h>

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
typedef void (*jx_gtk_select_set_fn)(void* peer, int* rows, int n);
typedef int (*jx_gtk_children_fn)(void* peer, void* item);
typedef void* (*jx_gtk_child_fn)(void* peer, void* item, int i);
typedef int (*jx_gtk_expandable_fn)(void* peer, void* item);
typedef const char* (*jx_gtk_item_value_fn)(void* peer, void* item, int col);
typedef void (*jx_gtk_did_expand_fn)(void* peer, void* item, int on);
typedef int (*jx_gtk_is_expanded_fn)(void* peer, void* item);
typedef void (*jx_gtk_drop_fn)(const char* text, int win, int x, int y);
typedef const char* (*jx_gtk_drag_text_fn)(void* peer, void* item, int zero);
typedef void (*jx_gtk_undo_fn)(int win, int node, int redo);
typedef void (*jx_gtk_posted_fn)(void);
/* A window's content draw function: (win, 0, 0, w, h, ud); result ignored. */
typedef void (*jx_gtk_content_fn)(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, void* ud);

/* Kinds handed to the dispatch hook. Close (8) is sent when the user asks to
 * close a window through its frame; the toolkit then closes it itself. */
enum { JX_GTK_EV_MOUSE_DOWN = 1, JX_GTK_EV_MENU = 7, JX_GTK_EV_CLOSE = 8, JX_GTK_EV_WHEEL = 11,
       JX_GTK_EV_MOUSE_MOVED = 15, JX_GTK_EV_RIGHT_MOUSE_DOWN = 16 };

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
                                   jx_gtk_peer_int_fn tableDrags, jx_gtk_drag_text_fn outlineDragText);
JXG_API void jx_gtk_set_posted_hook(jx_gtk_posted_fn fn);

/* ---- start-up and loop ----------------------------------------------------- */
/* Starts GTK; writes the first monitor's size (1280 x 800 without one). 0 when
 * GTK cannot start (no display); the outputs are then left alone. */
JXG_API int jx_gtk_boot(int* w, int* h);
JXG_API void jx_gtk_pump(void);
JXG_API int jx_gtk_wait_event(void);
JXG_API int jx_gtk_wait_event_ms(int ms);
/* Any thread: runs the posted hook once, soon, on the user-interface thread. */
JXG_API void jx_gtk_wake_posted(void);
/* Windows created and not yet closed. */
JXG_API int jx_gtk_native_count(void);

/* ---- windows ---------------------------------------------------------------- */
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

/* ---- native control placement -------------------------------------------------- */
JXG_API int jx_gtk_has_control(int win, int node);
JXG_API void jx_gtk_set_control_frame(int win, int node, int x, int y, int w, int h);
JXG_API void jx_gtk_set_control_hidden(int win, int node, int hidden);
JXG_API void jx_gtk_set_control_enabled(int win, int node, int on);

#ifdef __cplusplus
}
#endif

#endif
