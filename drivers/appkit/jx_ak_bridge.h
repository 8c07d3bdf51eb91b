/* What the bridge's Objective-C files share beyond jx_ak.h: the window and
 * control tables, the text conversion and the last headless rendering of
 * JXAppKitBridge.m, seen through accessors so that the tables stay in one
 * file. Objective-C only; not part of the C interface. */
#ifndef JX_AK_BRIDGE_H
#define JX_AK_BRIDGE_H

#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"

/* The window's draw view and window; nil for a handle outside 1..63 or a free slot. */
NSView* _ak_draw_view(int32_t handle);
/* updateTrackingAreas of the draw view and the GL surface: one area for
 * entering, leaving and moving, replacing the view's others. */
void _ak_update_tracking(id self, SEL _cmd);
NSWindow* _ak_window(int32_t handle);
/* The document view of the toolkit scroll view at (win, node), else nil. */
NSView* _ak_scroll_document(int32_t win, int32_t node);
/* A bitmap of the view's bounds with the view drawn into it (autoreleased),
 * and the dumps' PPM writer: 1 when written, 0 without a bitmap or file. */
NSBitmapImageRep* _ak_render(NSView* view);
int32_t _akWriteRepPPM(NSBitmapImageRep* rep, const char* path);
/* The control-table entry of (window, node); null outside 1..63 and 0..4095. */
NSView** _ak_ctl_slot(int32_t win, int32_t node);
/* The window's shield entry; null outside 1..63. */
NSView** _ak_shield_slot(int32_t handle);
/* Notes the modifiers the user holds at a pointer event (a press, a wheel
 * turn, a drag's step or its release) for jx_ak_pointer_modifiers. */
void _ak_note_pointer_mods(NSEvent* e);
/* The dispatch hook installed by the driver, or null. */
jx_ak_dispatch_fn _ak_dispatch_hook(void);
/* Makes a class at run time with the given methods (selector, function, types). */
Class _ak_class_with(Class super, const char* name, const char* const* sels, const IMP* imps,
                     const char* const* types, int n);
/* Sets a control's frame, centring push buttons, check boxes, radio buttons,
 * pop-ups, segmented controls and sliders on their own height. */
void _ak_place(NSView* v, int32_t x, int32_t y, int32_t w, int32_t h);
/* A control in a clipping box (JXAppKitViews.m): the box's origin in the draw view. */
BOOL _ak_in_clip_box(NSView* v, double* dx, double* dy);
/* The native frame of a toolkit scroll view given the toolkit's frame f: f
 * itself for any other view. */
NSRect _ak_scroll_frame(NSView* v, NSRect f);
/* A window is being destroyed: the controls' own per-window state goes with it. */
void _ak_controls_window_closed(int32_t handle);
/* The text views of a closing window give up their text systems. */
void _ak_textviews_window_closed(int32_t handle);
/* Undo or redo in one of the bridge's text views (NO: r is none of them). */
BOOL _ak_tv_undo_redo(id r, BOOL redo);
/* Gives up the bridge's hold on o once the event being handled has returned
 * to the loop, whatever loops run inside it meanwhile. */
void _ak_release_later(id o);
/* A loop run inside the event being handled (a native alert's or panel's
 * own) begins (1) or ends (0): releases wait for the last to end. */
void _ak_nested_loop(int32_t entering);
/* Every loop the bridge runs, innermost last, and how a failure ends it
 * (jx_ak_loop_fail): the native run by stop:, an application-modal loop by
 * abortModal, a menu's tracking by cancelTracking (menu), any other by the
 * wake event its wait returns on. `toToolkit`: the loop returns straight to
 * the driver, which takes the failure; any other loop's end passes the
 * failure on to the loop beneath. */
enum { JX_AK_ENDS_BY_STOP, JX_AK_ENDS_BY_ABORT, JX_AK_ENDS_BY_CANCEL, JX_AK_ENDS_BY_WAKE };
void _ak_loop_push(int32_t endsBy, id menu);
void _ak_loop_pop(int32_t toToolkit);
/* A failure waits for the toolkit to take it: loops end at once. */
int32_t _ak_failing(void);
/* The wait of each loop the bridge tracks the pointer in (a drag's steps,
 * the outline's right button): the next event of the mask, or nil once the
 * loop is to end, at the run's deadline, when the application's run ended
 * (it quit or stopped) or on a failure. */
NSEvent* _ak_track_next(uint64_t mask);
/* Ends the tracking of the pop-up menu open now, if any (JXAppKitControls.m). */
void _ak_popup_cancel(void);
/* ... and the tables' sources and scroll documents forget their toolkit views (JXAppKitViews.m). */
void _ak_views_window_closed(int32_t handle);
/* Replaces the slot's window and draw view (retained), releasing what it held. */
void _ak_install_window(int32_t handle, NSWindow* window, NSView* view);
/* The native control of a node, nil when none. */
NSView* _ak_control_at(int32_t handle, int32_t node);
/* UTF-8, else ISO Latin-1; null or undecodable text is the empty string. */
NSString* _ak_text(const char* s);
/* The bitmap of the last headless rendering, nil before the first. */
NSBitmapImageRep* _ak_last_rep(void);
/* The handle whose draw view is view, 0 for none. */
int32_t _ak_handle_of_draw_view(NSView* view);
/* The drop and hover hooks the application installed (null before). */
jx_ak_drop_fn _ak_file_drop_hook(void);
jx_ak_drop_fn _ak_item_drop_hook(void);
jx_ak_drop_fn _ak_item_hover_hook(void);

/* A chosen menu-bar item (the sender) reaches the toolkit as a menu
 * selection: the action of the toolkit's items, and of the standard edit
 * actions no native responder took (JXAppKitControls.m). */
void _ak_menu_chosen(id self, SEL _cmd, id sender);
/* The standard edit actions and the key equivalents that send them. */
#define JX_AK_EDIT_ACTIONS 6
extern const char* const _ak_edit_actions[JX_AK_EDIT_ACTIONS];

/* Keyboard focus (JXAppKitFocus.m): the class of the bridge's windows,
 * whose makeFirstResponder: tells the toolkit of the user's focus changes,
 * and a change the bridge makes itself, told to no one. */
Class _ak_window_class(void);
void _ak_focus_quietly(NSWindow* w, NSResponder* r);

/* Drop-target methods of the draw view class (JXAppKitDrop.m). */
NSUInteger _ak_draggingEntered(id self, SEL _cmd, id drag);
void _ak_draggingExited(id self, SEL _cmd, id drag);
BOOL _ak_performDragOperation(id self, SEL _cmd, id drag);

#endif
