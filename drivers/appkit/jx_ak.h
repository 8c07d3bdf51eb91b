/* The C interface of the AppKit bridge: what JXAppKitDriver calls (jx_ak_
 * functions, implemented in JXAppKitBridge.m over AppKit) and what the bridge
 * calls back (the jxAK functions of the driver). Plain C, so the Objective-C
 * bridge, the C++ driver and the tests share one set of declarations.
 *
 * Sections: callback types · core and loop · windows · native controls ·
 * drawing primitives · text and fonts · clocks · automation hooks · callbacks
 * into the toolkit. */
#ifndef JX_AK_H
#define JX_AK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define JX_AK_API __attribute__((visibility("default")))
#else
#define JX_AK_API
#endif

/* ---- callback types ------------------------------------------------------------ */
/* Every native event: kind, x, y and an extra value whose meaning depends on
 * the kind (see jxAKDispatch). */
typedef void (*jx_ak_dispatch_fn)(int32_t kind, int32_t x, int32_t y, int32_t extra);
/* A dispatch kind of no event: window x became the key window (the user
 * clicked it or its frame, or it was brought to the front). */
#define JX_AK_BECAME_KEY 100
typedef void (*jx_ak_hook_fn)(void);
typedef void (*jx_ak_content_fn)(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, void* ud);

/* Window handles 1..63 (slot 0 never holds a window); native controls per
 * window for nodes 0..4095. The control table and the tags of reporting
 * controls are both indexed handle * 4096 + node, so every node of the range
 * gets an index of its own. */
#define JX_AK_WINDOWS 64
#define JX_AK_NODES 4096
#define JX_AK_TAG(handle, node) ((handle) * JX_AK_NODES + (node))

/* ---- core and loop ---------------------------------------------------------------- */
JX_AK_API void jx_ak_boot(void);
JX_AK_API void jx_ak_set_dispatch(jx_ak_dispatch_fn fn);
JX_AK_API int32_t jx_ak_interactive(void);
JX_AK_API void jx_ak_set_interactive(int32_t v);
JX_AK_API int32_t jx_ak_capture(void);
JX_AK_API void jx_ak_set_capture(int32_t v);
JX_AK_API void jx_ak_run(void);
JX_AK_API void jx_ak_stop(void);
JX_AK_API uint8_t jx_ak_quit(void);
JX_AK_API void jx_ak_close_after_ms(int32_t ms);
JX_AK_API void jx_ak_quit_after_ms(int32_t ms);
JX_AK_API void jx_ak_set_turn_hook(jx_ak_hook_fn fn, int32_t ms);
JX_AK_API void jx_ak_set_posted_hook(jx_ak_hook_fn fn);
/* The one bridge function any thread may call. */
JX_AK_API void jx_ak_wake_posted(void);
JX_AK_API void jx_ak_set_busy(int32_t busy, const char* reason);
/* Handles the native events already queued, without waiting. */
JX_AK_API void jx_ak_pump(void);
/* Modal sessions (interactive only): begin one for the window `handle`, kept
 * above `owner` (0: none); end the innermost one of `handle`. While one runs,
 * jx_ak_modal_step waits up to timeoutMs (below 1: 50 ms) for input, handles
 * what came for the session's window, and returns. */
JX_AK_API void jx_ak_modal_begin(int32_t handle, int32_t owner);
JX_AK_API void jx_ak_modal_end(int32_t handle);
JX_AK_API int32_t jx_ak_modal_active(void);
JX_AK_API void jx_ak_modal_step(int32_t timeoutMs);
/* The toolkit's work ran while a step waits (it may have ended the session):
 * the step returns at once rather than when its wait is over. */
JX_AK_API void jx_ak_modal_wake(void);
/* AppKit is not exception-safe: no exception may pass through its frames.
 * Where AppKit calls into the toolkit, the driver catches what the toolkit
 * throws and calls jx_ak_loop_fail, which ends the innermost loop running now
 * (the native run, an alert's or panel's modal loop, a pop-up menu's
 * tracking, a modal step, a pump, a drag, the outline's right button) the
 * way AppKit ends it; loops begun while the failure waits end at once. The
 * driver throws the exception again from its own frame once the loop has
 * returned, and then calls jx_ak_loop_failure_taken. */
JX_AK_API void jx_ak_loop_fail(void);
JX_AK_API void jx_ak_loop_failure_taken(void);
/* Calls fn on the main queue, after what runs now. */
JX_AK_API void jx_ak_call_soon(jx_ak_hook_fn fn);
JX_AK_API int32_t jx_ak_next_event(int32_t timeoutMs, int32_t* kind, int32_t* x, int32_t* y, int32_t* key);
JX_AK_API int32_t jx_ak_native_count(void);
/* Drop and hover callbacks: (text, window, x, y). */
typedef void (*jx_ak_drop_fn)(const char* text, int32_t win, int32_t x, int32_t y);
JX_AK_API void jx_ak_set_file_drop(jx_ak_drop_fn fn);
JX_AK_API void jx_ak_set_item_drop(jx_ak_drop_fn fn);
JX_AK_API void jx_ak_set_item_hover(jx_ak_drop_fn fn);

/* ---- windows ------------------------------------------------------------------------ */
JX_AK_API int32_t jx_ak_window_create(int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_window_set_content(int32_t handle, jx_ak_content_fn fn, void* ud);
JX_AK_API void jx_ak_window_open(int32_t handle);
JX_AK_API void jx_ak_window_front(int32_t handle);
JX_AK_API void jx_ak_window_close(int32_t handle);
JX_AK_API void jx_ak_window_set_title(int32_t handle, const char* s);
JX_AK_API void jx_ak_window_set_subtitle(int32_t handle, const char* s);
JX_AK_API void jx_ak_window_set_modified(int32_t handle, int32_t on);
JX_AK_API void jx_ak_window_set_min_size(int32_t handle, int32_t w, int32_t h);
JX_AK_API void jx_ak_content_size(int32_t handle, int32_t w, int32_t h);
JX_AK_API void jx_ak_set_scroll(int32_t handle, int32_t x, int32_t y);
JX_AK_API void jx_ak_content_geometry(int32_t handle, int32_t* w, int32_t* h);
JX_AK_API void jx_ak_window_invalidate(int32_t handle);

/* ---- native controls (the table the node store pushes changes to) ---------------- */
JX_AK_API int32_t jx_ak_has_control(int32_t win, int32_t node);
JX_AK_API void jx_ak_set_control_frame(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_set_control_hidden(int32_t win, int32_t node, int32_t hidden);
JX_AK_API void jx_ak_set_control_enabled(int32_t win, int32_t node, int32_t on);

/* ---- drawing primitives (into the current graphics context) ------------------------- */
JX_AK_API void jx_ak_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
JX_AK_API void jx_ak_clear(int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_draw_pixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, int32_t sx, int32_t sy,
                                 int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                 int32_t alpha);
JX_AK_API void jx_ak_text(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a,
                          int32_t size);
JX_AK_API void jx_ak_poly(const int16_t* points, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a);
JX_AK_API void jx_ak_tri(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                         int32_t g, int32_t b);
JX_AK_API void jx_ak_stroke_path(const int32_t* ops, int32_t n, int32_t startCap, int32_t endCap, int32_t join,
                                 const int32_t* dash, int32_t ndash, int32_t phase, double width, int32_t r,
                                 int32_t g, int32_t b, int32_t a);
JX_AK_API void jx_ak_clip_push(int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_clip_round(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius);
JX_AK_API void jx_ak_clip_pop(void);
JX_AK_API void jx_ak_layer_begin(int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_layer_end(void);

/* ---- text and fonts ------------------------------------------------------------------ */
JX_AK_API int32_t jx_ak_text_width(const char* s, int32_t size);
JX_AK_API int32_t jx_ak_text_width_font(const char* s, const char* family, int32_t size, int32_t bold,
                                        int32_t italic);
JX_AK_API void jx_ak_text_font(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b,
                               const char* family, int32_t size, int32_t bold, int32_t italic);
JX_AK_API int32_t jx_ak_text_width_weight(const char* s, const char* family, int32_t size, int32_t weight,
                                          int32_t italic);
JX_AK_API int32_t jx_ak_text_ascent(const char* family, int32_t size, int32_t weight, int32_t italic);
JX_AK_API void jx_ak_text_weight(const char* s, int32_t x, int32_t y, const char* family, int32_t size,
                                 int32_t weight, int32_t italic, int32_t r, int32_t g, int32_t b, int32_t a);

/* ---- clocks ---------------------------------------------------------------------------- */
JX_AK_API int32_t jx_ak_now_ms(void);
JX_AK_API int32_t jx_ak_now_us(void);

/* ---- keyboard focus ---------------------------------------------------------------------- */
/* The native view of node takes the keyboard focus (on 1: AppKit's first
 * responder becomes it, for a text field the field editor editing it) or,
 * when it holds the focus, gives it back to the window's draw view (on 0).
 * A view that refuses leaves the draw view first responder, so keys still
 * reach the toolkit. Nothing for a node without a native view. */
JX_AK_API void jx_ak_focus_control(int32_t win, int32_t node, int32_t on);
/* AppKit's first responder of window `win` moved by the user (a click, the
 * key view loop's Tab) to node's native view, or to no node's (-1: the draw
 * view or the window); never for jx_ak_focus_control's own moves. */
typedef void (*jx_ak_focus_fn)(int32_t win, int32_t node);
JX_AK_API void jx_ak_set_focus_hook(jx_ak_focus_fn fn);
/* 1 while the user has keyboard navigation on (Full Keyboard Access): Tab
 * then reaches push buttons, not only text and lists. */
JX_AK_API int32_t jx_ak_full_keyboard_access(void);
/* Callback into the toolkit: jx_ak_focus_fn of the driver. */
JX_AK_API void jxAKNativeFocus(int32_t win, int32_t node);

/* ---- automation hooks (nothing inside the library calls them) ----------------------- */
JX_AK_API void jx_ak_post_quit(void);
JX_AK_API void jx_ak_post_resize(int32_t handle, int32_t w, int32_t h);
JX_AK_API void jx_ak_post_click(int32_t handle, int32_t x, int32_t y);
JX_AK_API void jx_ak_post_mouse(int32_t handle, int32_t type, int32_t x, int32_t y);
JX_AK_API void jx_ak_post_key(int32_t ch);
JX_AK_API int32_t jx_ak_last_mouse_win(void);
JX_AK_API int32_t jx_ak_turn_paced_by_display(void);
JX_AK_API void jx_ak_test_pause_turn_link(int32_t on);
JX_AK_API int32_t jx_ak_test_busy(void);
JX_AK_API int32_t jx_ak_test_screen_hz(void);
JX_AK_API void jx_ak_test_live_resize(int32_t handle, int32_t w, int32_t h, int32_t ms);
JX_AK_API uint8_t jx_ak_test_live_done(void);
JX_AK_API uint8_t jx_ak_in_live_resize(int32_t handle);
JX_AK_API void jx_ak_window_topleft(int32_t handle, int32_t* x, int32_t* y);
JX_AK_API int32_t jx_ak_window_modified(int32_t handle);
JX_AK_API int32_t jx_ak_window_subtitle(int32_t handle, char* buf, int32_t cap);

/* ---- platform services: settings, sound, icons, snapshots, files ------------------------ */
/* Clocks' calendar answers (jx_ak_now_utc, jx_ak_local_offset_minutes) are in jx_ak_services.h. */
JX_AK_API int32_t jx_ak_setting_get(const char* domain, const char* key, char* out, int32_t cap);
JX_AK_API int32_t jx_ak_setting_set(const char* domain, const char* key, const char* value);
JX_AK_API int32_t jx_ak_setting_remove(const char* domain, const char* key);
JX_AK_API int32_t jx_ak_audio_play(const int16_t* pcm, int32_t frames, int32_t rate);
JX_AK_API int32_t jx_ak_app_set_icon(const uint8_t* data, int32_t w, int32_t h, int32_t format);
JX_AK_API void jx_ak_window_set_icon(int32_t handle, const char* path);
JX_AK_API int32_t jx_ak_window_snapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out);
JX_AK_API const char* jx_ak_env(const char* name);
JX_AK_API int32_t jx_ak_file_size(const char* path);
JX_AK_API int32_t jx_ak_read_file(const char* path, uint8_t* buf, int32_t len);
JX_AK_API int32_t jx_ak_audio_playing(void);
JX_AK_API void jx_ak_run_for(int32_t ms);
JX_AK_API int32_t jx_ak_test_footprint_kb(void);
JX_AK_API int32_t jx_ak_app_icon_pixel(int32_t x, int32_t y, int32_t* outW, int32_t* outH);
JX_AK_API int32_t jx_ak_window_icon(int32_t handle, char* buf, int32_t size);

/* ---- alerts and panels (open, save, colour and font answer 0 when headless) --------------- */
JX_AK_API int32_t jx_ak_alert(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn);
JX_AK_API int32_t jx_ak_open_panel(const char* prompt, const char* startDir, char* out, int32_t outCap);
JX_AK_API int32_t jx_ak_save_panel(const char* prompt, const char* startDir, const char* defaultName, char* out,
                                   int32_t outCap);
JX_AK_API int32_t jx_ak_color_panel(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB);
JX_AK_API int32_t jx_ak_font_panel(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic,
                                   char* outFamily, int32_t outCap, int32_t* outSize, int32_t* outBold,
                                   int32_t* outItalic);

/* ---- GL surfaces (a surface is named by its JXGLView pointer) ------------------------------ */
JX_AK_API int32_t jx_ak_gl_kind(void);
JX_AK_API void* jx_ak_gl_proc(const char* name);
JX_AK_API void jx_ak_gl_place(int32_t handle, void* view, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden);
/* As jx_ak_gl_place, in the document of the scroll view at scrollNode (its
 * coordinates) when that node is one, else on the window. */
JX_AK_API void jx_ak_gl_place_in(int32_t handle, void* view, int32_t scrollNode, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int32_t hidden);
JX_AK_API int32_t jx_ak_gl_make(void* view);
JX_AK_API void jx_ak_gl_resize(void* view, int32_t w, int32_t h);
JX_AK_API void jx_ak_gl_present(void* view);
JX_AK_API void jx_ak_gl_destroy(void* view);
JX_AK_API void jx_ak_gl_vsync(int32_t interval);
JX_AK_API int32_t jx_ak_gl_draw_view(void* view, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API int32_t jx_ak_gl_backing(void* view, int32_t* sizes);
JX_AK_API int32_t jx_ak_gl_read(void* view, uint32_t* out, int32_t pw, int32_t ph);
JX_AK_API void jx_ak_gl_close(int32_t handle);
JX_AK_API void jx_ak_gl_test_max(int32_t max);
JX_AK_API void jx_ak_gl_test_fill(void* view, int32_t rgb);
JX_AK_API int32_t jx_ak_gl_samples(void* view);
JX_AK_API int32_t jx_ak_gl_surface_size(void* view, int32_t* size);
JX_AK_API int32_t jx_ak_gl_grab(void* view, const char* path);
JX_AK_API int32_t jx_ak_gl_grab_window(void* view, const char* path);
JX_AK_API int32_t jx_ak_gl_grab_pixel(int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_gl_grab_marks(void);
JX_AK_API int32_t jx_ak_window_to_scale(int32_t handle, int32_t scale);
/* Live surface slots (automation). */
JX_AK_API int32_t jx_ak_gl_slots_used(void);

/* ---- drag and drop: the drop indicator and its automation hooks ----------------------------- */
JX_AK_API void jx_ak_window_line(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                 int32_t hx, int32_t hy, int32_t hw, int32_t hh);
JX_AK_API int32_t jx_ak_test_drop_file(int32_t handle, const char* path, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_drop_item(int32_t handle, const char* item, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_hover_item(int32_t handle, const char* item, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_line(int32_t handle, int32_t* x, int32_t* y);
/* One step of modal drag tracking: 1 with the pointer in the draw view, 0 once the button is up. */
JX_AK_API int32_t jx_ak_drag_next(int32_t* x, int32_t* y);
/* The modifiers (1 Shift, 4 Control) held at the pointer event last handed
 * on: a press, a wheel turn, a move, a drag's step or its release. */
JX_AK_API int32_t jx_ak_pointer_modifiers(void);
/* The toolkit item of the native outline's row under a draw-view point, null for none. */
JX_AK_API void* jx_ak_outline_item_at(int32_t handle, int32_t node, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_hit(int32_t handle, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_row_drag(int32_t handle, int32_t node, int32_t row, char* buf, int32_t size);
JX_AK_API int32_t jx_ak_test_outline_drag(int32_t handle, int32_t node, void* item, char* buf, int32_t size);

/* ---- automation dumps and probes ------------------------------------------------------------ */
JX_AK_API int32_t jx_ak_dump_ppm(const char* path);
JX_AK_API int32_t jx_ak_test_frame_dump(int32_t handle, const char* path);
JX_AK_API int32_t jx_ak_alert_dump(int32_t icon, const char* lines, const char* buttons, const char* path);
JX_AK_API int32_t jx_ak_pixel(int32_t handle, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_pixel_alpha(int32_t handle, int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_control_text(int32_t handle, int32_t node, char* buf, int32_t size);
JX_AK_API void jx_ak_test_textview_type(int32_t handle, int32_t node, const char* text);
JX_AK_API int32_t jx_ak_test_textview_key(int32_t handle, int32_t node, int32_t key, int32_t shift);
JX_AK_API void jx_ak_test_runloop(void);
JX_AK_API int32_t jx_ak_test_hidden_window(int32_t handle, int32_t w, int32_t h);

/* ---- callbacks into the toolkit (JXAppKitDriver.cpp) ------------------------------------ */
/* A key (kind 4) carries its character in extra and the handle of the
 * window it was typed in in x (0: not known). */
JX_AK_API void jxAKDispatch(int32_t kind, int32_t x, int32_t y, int32_t extra);
JX_AK_API void jxAKTurn(void);
JX_AK_API void jxAKFileDrop(const char* path, int32_t win, int32_t x, int32_t y);
JX_AK_API void jxAKItemDrop(const char* item, int32_t win, int32_t x, int32_t y);
JX_AK_API void jxAKItemHover(const char* item, int32_t win, int32_t x, int32_t y);


/* ---- realized controls, fields, menus and the window toolbar (JXAppKitControls.m) ---- */
/* Reports carry the control tag JX_AK_TAG(window, node): window = tag / 4096,
 * node = tag % 4096. */
typedef void (*jx_ak_node_fn)(int32_t win, int32_t node);
typedef void (*jx_ak_value_fn)(int32_t win, int32_t node, int32_t value);
JX_AK_API void jx_ak_make_button(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                 const char* title);
/* flags: bit 0 on, bit 1 radio. */
JX_AK_API void jx_ak_make_check(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                const char* title, int32_t flags);
JX_AK_API void jx_ak_make_label(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                const char* text);
JX_AK_API void jx_ak_make_field(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, char* buf,
                                int32_t cap, int32_t secure);
JX_AK_API void jx_ak_make_slider(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                 int32_t min, int32_t max, int32_t value);
JX_AK_API void jx_ak_make_popup(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_make_stepper(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                  int32_t min, int32_t max, int32_t step, int32_t wraps, int32_t value);
JX_AK_API void jx_ak_make_progress(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_make_segmented(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t count);
JX_AK_API void jx_ak_make_shield(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden);
JX_AK_API void jx_ak_set_control_autoresize(int32_t win, int32_t node, int32_t mask);
JX_AK_API void jx_ak_set_control_align(int32_t win, int32_t node, int32_t align);
JX_AK_API void jx_ak_set_control_check(int32_t win, int32_t node, int32_t on);
JX_AK_API void jx_ak_set_label_text(int32_t win, int32_t node, const char* text);
JX_AK_API void jx_ak_set_slider_value(int32_t win, int32_t node, int32_t value);
JX_AK_API void jx_ak_set_stepper_value(int32_t win, int32_t node, int32_t value);
JX_AK_API void jx_ak_set_progress(int32_t win, int32_t node, int32_t mille, int32_t indeterminate);
JX_AK_API void jx_ak_popup_add_item(int32_t win, int32_t node, const char* title);
JX_AK_API void jx_ak_popup_select(int32_t win, int32_t node, int32_t index);
JX_AK_API void jx_ak_seg_set_label(int32_t win, int32_t node, int32_t segment, const char* label);
JX_AK_API void jx_ak_seg_select(int32_t win, int32_t node, int32_t segment);
JX_AK_API void jx_ak_raise_shield(int32_t win);
JX_AK_API int32_t jx_ak_has_shield(int32_t win);
JX_AK_API int32_t jx_ak_control_count(int32_t win);
JX_AK_API int32_t jx_ak_control_enabled(int32_t win, int32_t node);
JX_AK_API int32_t jx_ak_control_check(int32_t win, int32_t node);
JX_AK_API int32_t jx_ak_control_frame(int32_t win, int32_t node, int32_t* x, int32_t* y, int32_t* w, int32_t* h);
JX_AK_API int32_t jx_ak_control_align(int32_t win, int32_t node);
JX_AK_API void jx_ak_set_control_fire(jx_ak_node_fn fn);
JX_AK_API void jx_ak_set_value_changed(jx_ak_value_fn fn);
/* Native text fields. */
JX_AK_API void jx_ak_update_field(int32_t win, int32_t node);
JX_AK_API void jx_ak_set_field_placeholder(int32_t win, int32_t node, const char* text);
JX_AK_API void jx_ak_set_field_hooks(jx_ak_node_fn changed);
JX_AK_API void jx_ak_set_field_submit_hooks(jx_ak_node_fn submit);
JX_AK_API void jx_ak_test_end_editing(int32_t win, int32_t node, int32_t movement);
/* Menus: the main menu and pop-ups. */
JX_AK_API void* jx_ak_menu_new(void);
JX_AK_API void* jx_ak_menu_add_title(void* menu, const char* title);
JX_AK_API void jx_ak_menu_add_item(void* submenu, const char* title, int32_t tag, int32_t checked, int32_t disabled,
                                   int32_t separator);
JX_AK_API void jx_ak_menu_item_key(void* submenu, int32_t tag, int32_t key, int32_t shift);
/* The bar becomes the main menu, which AppKit holds from then on (the one
 * it replaces goes); removing the bar shown leaves the standard application
 * menu. A bar replaced or removed is never named again. */
JX_AK_API void jx_ak_menu_set_main(void* menu);
JX_AK_API void jx_ak_menu_remove(void* menu);
JX_AK_API void jx_ak_menu_check(void* menu, int32_t tag, int32_t on);
JX_AK_API void jx_ak_menu_enable(void* menu, int32_t tag, int32_t on);
JX_AK_API int32_t jx_ak_menu_popup(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                                   int32_t x, int32_t y);
JX_AK_API int32_t jx_ak_test_menu_press(int32_t key, int32_t command, int32_t shift);
JX_AK_API void jx_ak_test_menu_pick(int32_t pick);
JX_AK_API const char* jx_ak_test_menu_titles(void);
/* The window toolbar: begin, add items (with a symbol or pixels), install. */
JX_AK_API void jx_ak_toolbar_begin(int32_t handle, int32_t node);
JX_AK_API void jx_ak_toolbar_add(int32_t handle, int32_t node, int32_t tag, const char* label, int32_t type);
JX_AK_API void jx_ak_toolbar_symbol(int32_t tag, const char* name);
JX_AK_API void jx_ak_toolbar_pixels(int32_t tag, const uint32_t* px, int32_t w, int32_t h);
JX_AK_API void jx_ak_toolbar_install(int32_t handle, int32_t node);
/* Automation: a fixed sample toolbar in the frame of a never-shown window of
 * content size w x h, written to path as PPM; 1 when written. */
JX_AK_API int32_t jx_ak_toolbar_dump(int32_t w, int32_t h, const char* path);
/* Callbacks into the toolkit. */
JX_AK_API void jxAKFireControl(int32_t handle, int32_t node);
JX_AK_API void jxAKValueChanged(int32_t handle, int32_t node, int32_t value);
JX_AK_API void jxAKFieldChanged(int32_t handle, int32_t node);
JX_AK_API void jxAKFieldSubmitted(int32_t handle, int32_t node);

/* ---- native tables, outlines and scroll views (JXAppKitViews.m) ---------------------------- */
/* Table and outline hooks: tbl and o are the toolkit views handed to the make
 * functions, an item is a toolkit object pointer (null for the root). */
typedef int32_t (*jx_ak_tbl_rows_fn)(void* tbl);
typedef const char* (*jx_ak_tbl_cell_fn)(void* tbl, int32_t row, int32_t col);
typedef int32_t (*jx_ak_tbl_cols_fn)(void* tbl);
typedef const char* (*jx_ak_tbl_title_fn)(void* tbl, int32_t col);
typedef int32_t (*jx_ak_tbl_width_fn)(void* tbl, int32_t col);
typedef int32_t (*jx_ak_tbl_flag_fn)(void* tbl);
typedef void (*jx_ak_tbl_selset_fn)(void* tbl, const int32_t* rows, int32_t n);
/* The text a drag of the row carries; NULL when the row is not dragged. */
typedef const char* (*jx_ak_tbl_dragtext_fn)(void* tbl, int32_t row);
typedef int32_t (*jx_ak_ol_children_fn)(void* o, void* item);
typedef void* (*jx_ak_ol_child_fn)(void* o, void* item, int32_t i);
typedef int32_t (*jx_ak_ol_expandable_fn)(void* o, void* item);
typedef const char* (*jx_ak_ol_value_fn)(void* o, void* item, int32_t col);
typedef void (*jx_ak_ol_didexpand_fn)(void* o, void* item, int32_t on);
typedef const char* (*jx_ak_ol_dragtext_fn)(void* o, void* item, int32_t zero);
/* 1 when the toolkit outline keeps the item expanded. */
typedef int32_t (*jx_ak_ol_isexpanded_fn)(void* o, void* item);
/* The document paint of a native scroll view: (toolkit scroll view, width, height). */
typedef void (*jx_ak_scroll_content_fn)(void* sp, int32_t docW, int32_t docH);

JX_AK_API void jx_ak_make_table(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer);
JX_AK_API void jx_ak_make_outline(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer);
JX_AK_API void jx_ak_table_reload(int32_t win, int32_t node);
JX_AK_API void jx_ak_outline_reload(int32_t win, int32_t node);
JX_AK_API void jx_ak_table_select(int32_t win, int32_t node, const int32_t* rows, int32_t count);
/* A table's or outline's row height (0 without rows) and the height of its
 * scroll view that shows no rows (border and header); -1 without a table. */
JX_AK_API void jx_ak_table_metrics(int32_t win, int32_t node, int32_t* rowH, int32_t* stripH);
/* A table's or outline's vertical offset, within its rows. */
JX_AK_API void jx_ak_table_scroll_set(int32_t win, int32_t node, int32_t px);
/* The toolkit view behind a table or outline is going: its source forgets it. */
JX_AK_API void jx_ak_table_forget(int32_t win, int32_t node);
JX_AK_API void jx_ak_set_table_hooks(jx_ak_tbl_rows_fn rows, jx_ak_tbl_cell_fn cell, jx_ak_tbl_cols_fn cols,
                                     jx_ak_tbl_title_fn title, jx_ak_tbl_width_fn width, jx_ak_tbl_flag_fn multi,
                                     jx_ak_tbl_selset_fn selset);
JX_AK_API void jx_ak_set_table_drag_hook(jx_ak_tbl_dragtext_fn dragtext);
JX_AK_API void jx_ak_set_outline_hooks(jx_ak_ol_children_fn children, jx_ak_ol_child_fn child,
                                       jx_ak_ol_expandable_fn expandable, jx_ak_ol_value_fn value,
                                       jx_ak_ol_didexpand_fn didexpand);
JX_AK_API void jx_ak_set_outline_drag_hook(jx_ak_ol_dragtext_fn dragtext);
/* After each load a native outline expands and collapses its items as the
 * toolkit outline keeps them. */
JX_AK_API void jx_ak_set_outline_expanded_hook(jx_ak_ol_isexpanded_fn expanded);
JX_AK_API int32_t jx_ak_dbg_expand_row0(int32_t win);

JX_AK_API void jx_ak_set_scroll_content(jx_ak_scroll_content_fn fn);
/* The user scrolled a native scroll view: (window, node, vertical offset). */
JX_AK_API void jx_ak_set_scroll_changed(jx_ak_value_fn fn);
JX_AK_API void jx_ak_make_scroll(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t docH,
                                 void* sp);
JX_AK_API void jx_ak_scroll_reload(int32_t win, int32_t node, int32_t docH);
JX_AK_API void jx_ak_scroll_style(int32_t win, int32_t node, int32_t radius, int32_t borderRGB);
JX_AK_API void jx_ak_scroll_set(int32_t win, int32_t node, int32_t px);
JX_AK_API int32_t jx_ak_scroll_get(int32_t win, int32_t node);
/* Moves a control into the scroll view's document; x, y, w, h: its frame in
 * the document's coordinates. */
JX_AK_API void jx_ak_reparent_to_scroll(int32_t win, int32_t node, int32_t scrollNode, int32_t x, int32_t y,
                                        int32_t w, int32_t h, int32_t setFrame);
/* The toolkit scroll view sp is going: no document paints through it any more. */
JX_AK_API void jx_ak_scroll_forget(void* sp);
JX_AK_API int32_t jx_ak_reparent_count(void);
/* Shows a control of the draw view only inside x, y, w, h (the draw view's
 * coordinates), the part of it its clipping ancestors leave; w < 0: whole. */
JX_AK_API void jx_ak_set_control_clip(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API int32_t jx_ak_scroll_corner(int32_t win, int32_t node);

/* Callbacks into the toolkit (JXAppKitViews.cpp). */
JX_AK_API int32_t jxAKTableRows(void* tbl);
JX_AK_API const char* jxAKTableCell(void* tbl, int32_t row, int32_t col);
JX_AK_API int32_t jxAKTableCols(void* tbl);
JX_AK_API const char* jxAKTableColTitle(void* tbl, int32_t col);
JX_AK_API int32_t jxAKTableColWidth(void* tbl, int32_t col);
JX_AK_API int32_t jxAKTableMulti(void* tbl);
JX_AK_API const char* jxAKTableDragText(void* tbl, int32_t row);
JX_AK_API void jxAKTableSelectSet(void* tbl, const int32_t* rows, int32_t n);
JX_AK_API int32_t jxAKOutlineChildren(void* o, void* item);
JX_AK_API void* jxAKOutlineChild(void* o, void* item, int32_t i);
JX_AK_API int32_t jxAKOutlineExpandable(void* o, void* item);
JX_AK_API const char* jxAKOutlineValue(void* o, void* item, int32_t col);
JX_AK_API const char* jxAKOutlineDragText(void* o, void* item, int32_t zero);
JX_AK_API void jxAKOutlineDidExpand(void* o, void* item, int32_t on);
JX_AK_API void jxAKScrollDraw(void* sp, int32_t docW, int32_t docH);
JX_AK_API void jxAKScrollChanged(int32_t win, int32_t node, int32_t px);

/* ---- the native text view (JXAppKitTextView.m) ------------------------------------------------- */
/* Runs are packed {start byte, byte length, flags, colour, size}; offsets are UTF-8 bytes. */
JX_AK_API void jx_ak_make_textview(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h);
JX_AK_API void jx_ak_textview_set_hooks(jx_ak_node_fn changed, jx_ak_node_fn selected);
JX_AK_API void jx_ak_textview_set_all(int32_t win, int32_t node, const char* text, int32_t nbytes,
                                      const int32_t* runs, int32_t nruns);
JX_AK_API void jx_ak_textview_replace(int32_t win, int32_t node, int32_t start, int32_t len, const char* text,
                                      int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly);
JX_AK_API void jx_ak_textview_size(int32_t win, int32_t node, int32_t* nbytes, int32_t* nruns);
JX_AK_API int32_t jx_ak_textview_read(int32_t win, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                      int32_t maxRuns);
JX_AK_API void jx_ak_textview_selection(int32_t win, int32_t node, int32_t* start, int32_t* len);
JX_AK_API void jx_ak_textview_set_selection(int32_t win, int32_t node, int32_t start, int32_t len);
JX_AK_API int32_t jx_ak_textview_undo(int32_t win, int32_t node, int32_t what);
JX_AK_API void jx_ak_textview_set_typing(int32_t win, int32_t node, int32_t flags, int32_t colour, int32_t size);
JX_AK_API void jx_ak_textview_focus(int32_t win, int32_t node);
JX_AK_API void jx_ak_textview_set_look(int32_t win, int32_t node, int32_t background, int32_t ink, int32_t caret,
                                       int32_t selection, int32_t size, int32_t monospace);
/* The user's edits since the last take or whole read, as one replacement; 0 when not known. */
JX_AK_API int32_t jx_ak_textview_take_change(int32_t win, int32_t node, int32_t* start, int32_t* removed,
                                             int32_t* inserted, int32_t* total);
/* Bytes [start, start + len) and their runs counted from start; -1 unless both ends are between characters. */
JX_AK_API int32_t jx_ak_textview_read_range(int32_t win, int32_t node, int32_t start, int32_t len, char* buf,
                                            int32_t cap, int32_t* runs, int32_t maxRuns);
JX_AK_API void jxAKTextViewChanged(int32_t win, int32_t node);
JX_AK_API void jxAKTextViewSelected(int32_t win, int32_t node);

#ifdef __cplusplus
}
#endif

#endif
