/* What the bridge's Objective-C files share beyond jx_ak.h: the window and
 * control tables of JXAppKitBridge.m, seen through accessors so that the
 * tables stay in one file. Objective-C only; not part of the C interface. */
#ifndef JX_AK_BRIDGE_H
#define JX_AK_BRIDGE_H

#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"

/* The window's draw view and window; nil for a handle outside 1..63 or a free slot. */
NSView* _ak_draw_view(int32_t handle);
NSWindow* _ak_window(int32_t handle);
/* The control-table entry of (window, node); null outside 1..63 and 0..4095. */
NSView** _ak_ctl_slot(int32_t win, int32_t node);
/* The window's shield entry; null outside 1..63. */
NSView** _ak_shield_slot(int32_t handle);
/* The dispatch hook installed by the driver, or null. */
jx_ak_dispatch_fn _ak_dispatch_hook(void);
/* UTF-8, else ISO Latin-1; null is the empty string. */
NSString* _ak_text(const char* s);
/* Makes a class at run time with the given methods (selector, function, types). */
Class _ak_class_with(Class super, const char* name, const char* const* sels, const IMP* imps,
                     const char* const* types, int n);
/* Sets a control's frame, centring push buttons, check boxes, radio buttons,
 * pop-ups, segmented controls and sliders on their own height. */
void _ak_place(NSView* v, int32_t x, int32_t y, int32_t w, int32_t h);
/* A window is being destroyed: the controls' own per-window state goes with it. */
void _ak_controls_window_closed(int32_t handle);

#endif
