/* What the bridge's Objective-C files share beyond jx_ak.h: the window table,
 * the text conversion and the last headless rendering, kept in
 * JXAppKitBridge.m. Bridge-internal; Objective-C only. */
#ifndef JX_AK_BRIDGE_H
#define JX_AK_BRIDGE_H

#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"

/* The native window and draw view of handle 1..63; nil otherwise. */
NSWindow* _ak_window_at(int32_t handle);
NSView* _ak_draw_view_at(int32_t handle);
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

/* Drop-target methods of the draw view class (JXAppKitDrop.m). */
NSUInteger _ak_draggingEntered(id self, SEL _cmd, id drag);
void _ak_draggingExited(id self, SEL _cmd, id drag);
BOOL _ak_performDragOperation(id self, SEL _cmd, id drag);

#endif
