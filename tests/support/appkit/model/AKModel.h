/* A thin model of the AppKit subset the bridge uses, for running the bridge
 * on Linux: windows and views, events and the event queue, a deterministic
 * main queue with timers and display links on a virtual clock, a recording
 * graphics context, and fonts with fixed metrics. Each behaviour follows one
 * sentence of what the bridge relies on; nothing more is modelled.
 *
 * This is the C side for tests: inspection and scripting. */
#ifndef AK_MODEL_H
#define AK_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- virtual clock and main queue ---- */
double ak_model_now(void);                  /* seconds; starts at 0 */
/* Serves the main queue, timers and display links up to now + secs, as the
 * run loop would while waiting (no events are taken). */
void ak_model_advance(double secs);
int32_t ak_model_pending_blocks(void);      /* blocks queued on the main queue */
/* Queues fn(arg) on the main queue to run `delay` seconds from now. */
void ak_model_at(double delay, void (*fn)(void* arg), void* arg);
/* Upper bound of virtual time one native loop may run before it gives up. */
void ak_model_set_run_limit(double secs);

/* Objects of the class (its exact name) alive now. */
int32_t ak_model_live(const char* className);
/* Exceptions that passed through AppKit's own frames (a run loop's wait,
 * the run, a modal loop) since the process started. */
int32_t ak_model_exceptions_through_appkit(void);

/* ---- recording context: one line per drawing call ---- */
void ak_model_log_clear(void);
int32_t ak_model_log_count(void);
const char* ak_model_log_line(int32_t i);
/* Calls fn with a recording context current, as a display pass does. */
void ak_model_with_context(void (*fn)(void* arg), void* arg);

/* ---- windows and events ---- */
int32_t ak_model_last_window_number(void);
int32_t ak_model_window_visible(int32_t windowNumber);
int32_t ak_model_window_delegate_set(int32_t windowNumber);
const char* ak_model_window_title(int32_t windowNumber);
/* Top-left corner of the window frame in top-down screen coordinates. */
void ak_model_window_topleft(int32_t windowNumber, double* x, double* y);
/* Appends a native event for a window (window coordinates, y up). */
void ak_model_post_event(int32_t windowNumber, int32_t type, double x, double y, uint64_t flags, double deltaY,
                         int32_t precise, const char* chars);
/* The user presses a key in the window (0: the key window), as AppKit
 * gives it ("NSEvent", https://developer.apple.com/documentation/appkit/nsevent):
 * modifierFlags (Shift 1 << 17, Control 1 << 18, Option 1 << 19, Command
 * 1 << 20), the characters typed (Control+A gives "\x01"; a key without a
 * character its function-key character, Up U+F700; Backspace U+007F) and
 * the characters ignoring modifiers but Shift ("a" for Control+A). */
void ak_model_post_key(int32_t windowNumber, uint64_t flags, const char* chars, const char* unmod);
/* The user clicks the window's close button. */
void ak_model_user_close(int32_t windowNumber);
/* The user drags the window's corner to a new content size. */
void ak_model_user_resize(int32_t windowNumber, double w, double h);
int32_t ak_model_queued_events(void);
/* Tracking areas of the window's draw view: their number, and the options
 * of the first. AppKit asks views to update them when shown or resized. */
int32_t ak_model_tracking_areas(int32_t windowNumber, uint64_t* options);
/* The same for any view (a GL surface). */
int32_t ak_model_view_tracking_areas(void* view, uint64_t* options);
/* How often NSView's own updateTrackingAreas ran for a view (overrides call it). */
int32_t ak_model_super_tracking_updates(void* view);
/* The window's draw view. */
void* ak_model_draw_view(int32_t windowNumber);
/* Pixels per point of new cached-display bitmaps (2 on a Retina screen). */
void ak_model_set_backing_scale(double s);
/* Size in pixels of the last bitmap a view drew itself into. */
void ak_model_last_bitmap(int32_t* w, int32_t* h);

/* ---- pacing ---- */
/* 0: a system before macOS 14, without display links: views and screens do
 * not answer the link-making call, and making one anyway stops the program. */
void ak_model_set_display_links(int32_t available);
int32_t ak_model_live_timers(void);
double ak_model_timer_interval(int32_t i);      /* of the i-th live timer */
int32_t ak_model_live_links(void);
double ak_model_link_fps(int32_t i);            /* preferred rate, 0 = the display's */
const char* ak_model_link_source(int32_t i);    /* "view" or "screen" */

/* ---- process ---- */
int32_t ak_model_activities(void);
const char* ak_model_last_activity_reason(void);
uint64_t ak_model_last_activity_options(void);
int32_t ak_model_activation_policy(void);
int32_t ak_model_app_delegate_set(void);
/* How often terminate: asked the delegate, and the last reply to an
 * NSTerminateLater (1 YES, 0 NO, -1 none yet). */
int32_t ak_model_terminate_asks(void);
int32_t ak_model_terminate_reply(void);
/* Modal sessions running now; how many began and ended so far. The window
 * of the innermost (0: none), and a window's parent window (0: none). */
int32_t ak_model_modal_sessions(int32_t* begun, int32_t* ended);
int32_t ak_model_modal_window(void);
int32_t ak_model_parent_window(int32_t windowNumber);

/* ---- controls, fields, menus and toolbars ---- */
/* Native views are opaque pointers here. The draw view's subviews in order
 * (the last is frontmost), and the control carrying a tag. */
int32_t ak_model_subview_count(int32_t windowNumber);
void* ak_model_subview(int32_t windowNumber, int32_t i);
void* ak_model_control_with_tag(int32_t windowNumber, int64_t tag);
/* Fields of a view or control: "tag", "state", "enabled", "hidden", "mask",
 * "align", "kind" (0 push, 1 check box, 2 radio; stepper wrapping),
 * "has-target", "has-delegate", "has-superview", "count" (pop-up items,
 * segments), "has-image", "has-view" (toolbar items); -1 when unknown. */
int64_t ak_model_int(void* o, const char* what);
/* "x", "y", "w", "h" (frame), "min", "max", "increment", "value", "bezel", "mode". */
double ak_model_double(void* o, const char* what);
/* "class", "text", "action", "placeholder", "ident", "image" (symbol name),
 * "image-description" (a symbol image's accessibility description),
 * "itemN" (pop-up item or segment label N). */
const char* ak_model_text(void* o, const char* what);
/* The user clicks the control (a toolbar item too), sets a value or choice,
 * types a field's whole text, or ends editing with a text movement. */
void ak_model_user_click(void* o);
void ak_model_user_set_value(void* o, int32_t value);
void ak_model_user_types(void* o, const char* text);
void ak_model_user_ends_editing(void* o, int32_t movement);
/* The user clicks into a view of the window (null: the draw view): it becomes the first responder. */
void ak_model_user_focus(int32_t windowNumber, void* view);
/* The user presses Tab in the window; the window's first responder. */
void ak_model_user_tab(int32_t windowNumber);
void* ak_model_first_responder(int32_t windowNumber);
/* The view the user is in: the first responder, or the text field the
 * field editor (then the first responder) edits. */
void* ak_model_key_view(int32_t windowNumber);
/* The user's keyboard navigation setting (Full Keyboard Access); off at start. */
void ak_model_set_full_keyboard_access(int32_t on);
/* Menus: the main menu, item i of a menu, an item's submenu; item fields
 * "tag", "state", "enabled", "mods", "separator", and of a menu
 * "autoenables", "count"; texts "title", "key", "action". */
void* ak_model_main_menu(void);
/* The title the menu bar shows for the main menu's item i (the first is the
 * application menu, shown with the application's name); null past the end. */
const char* ak_model_menu_bar_title(int32_t i);
void* ak_model_menu_item(void* menu, int32_t i);
void* ak_model_submenu(void* item);
int64_t ak_model_menu_item_int(void* item, const char* what);
const char* ak_model_menu_item_text(void* item, const char* what);
void ak_model_user_choose(void* item);
/* The item a shown pop-up menu answers (-1: dismissed), how many were shown,
 * and the last one's item count and location. */
void ak_model_set_popup_choice(int32_t index);
/* The user takes this long (virtual seconds) to choose from a shown pop-up
 * menu; meanwhile timers and the main queue run. 0 (at start): at once. */
void ak_model_set_popup_wait(double secs);
int32_t ak_model_popups_shown(void);
int32_t ak_model_last_popup(double* x, double* y);
/* Symbol images the running system lacks (all of them when set). */
void ak_model_set_symbols_missing(int32_t missing);
/* The window's toolbar: "ident", "delegate-class"; "customizable", "mode",
 * "has-delegate"; the delegate's default (0) or allowed (1) identifiers
 * joined by "|"; the item made for default identifier i, or for any
 * identifier; R, G, B, A bytes of its pixel image. A titled window's frame
 * view (the content view's superview) draws the title bar and the toolbar
 * above the content and logs "title-bar <title>", "toolbar-space <ident>"
 * and "toolbar-item <ident> label=… image=<symbol> description=… mode=…". */
const char* ak_model_toolbar_text(int32_t windowNumber, const char* what);
int64_t ak_model_toolbar_int(int32_t windowNumber, const char* what);
const char* ak_model_toolbar_idents(int32_t windowNumber, int32_t allowed);
void* ak_model_toolbar_item(int32_t windowNumber, int32_t i);
void* ak_model_toolbar_item_for(int32_t windowNumber, const char* ident);
uint32_t ak_model_item_rgba(void* item, int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif

#endif
