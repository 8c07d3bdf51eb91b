/* The bridge's keyboard focus: the toolkit's first responder and AppKit's
 * agree both ways. The toolkit's moves reach AppKit through
 * jx_ak_focus_control; every other change of AppKit's first responder (the
 * user's click, the key view loop's Tab) passes through the window's
 * makeFirstResponder:, the one path AppKit documents for it
 * (https://developer.apple.com/documentation/appkit/nswindow/makefirstresponder(_:):
 * "The Application Kit framework uses this method to alter the first
 * responder in response to mouse-down events"), which the bridge's window
 * class overrides to tell the toolkit which node's view took the focus.
 * Manual reference counting; main thread only.
 *
 * Sections: state · which node holds a responder · the window class ·
 * the C interface. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_bridge.h"

/* ---- state ------------------------------------------------------------------------------------ */
static jx_ak_focus_fn g_focusHook;
static Class g_windowClass;
/* Above 0 while the bridge itself moves the focus: nothing is reported. */
static int32_t g_quiet;

/* ---- which node holds a responder -------------------------------------------------------------- */
/* The node of window `handle` whose native view is r or holds it (a
 * table or text view inside its scroll view), -1 for none. A text field
 * being edited is not its window's first responder: the window's field
 * editor is, with the field as its delegate ("Working With the Field
 * Editor",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/TextEditing/Tasks/FieldEditor.html). */
static int32_t _ak_node_holding(int32_t handle, id r) {
    NSView** row = _ak_ctl_slot(handle, 0);
    if (!row || !r || ![r isKindOfClass:[NSView class]]) return -1;
    NSView* v = (NSView*)r;
    if ([v isKindOfClass:[NSTextView class]] && [(NSTextView*)v isFieldEditor]) {
        id field = [(NSTextView*)v delegate];
        if (field && [field isKindOfClass:[NSView class]]) v = field;
    }
    NSView* draw = _ak_draw_view(handle);
    for (int32_t depth = 0; v && v != draw && depth < 64; ++depth, v = [v superview])
        for (int32_t i = 0; i < JX_AK_NODES; ++i)
            if (row[i] == v) return i;
    return -1;
}

static int32_t _ak_handle_of(NSWindow* w) {
    for (int32_t h = 1; w && h < JX_AK_WINDOWS; ++h)
        if (_ak_window(h) == w) return h;
    return 0;
}

/* ---- the window class ------------------------------------------------------------------------------ */
/* The field the window's field editor is editing, nil when it edits none. */
static id _ak_field_edited(id r) {
    if (!r || ![r isKindOfClass:[NSTextView class]] || ![(NSTextView*)r isFieldEditor]) return nil;
    return [(NSTextView*)r delegate];
}

static BOOL _ak_make_first_responder(id self, SEL _cmd, NSResponder* r) {
    const int32_t h = _ak_handle_of(self);
    const int32_t before = h ? _ak_node_holding(h, [self firstResponder]) : -1;
    id editedBefore = _ak_field_edited([self firstResponder]);
    /* The nearest superclass's own implementation (a subclass of this class shares this one). */
    Class up = class_getSuperclass(object_getClass(self));
    while (up && class_getMethodImplementation(up, _cmd) == (IMP)_ak_make_first_responder) up = class_getSuperclass(up);
    const BOOL ok = up ? ((BOOL(*)(id, SEL, NSResponder*))class_getMethodImplementation(up, _cmd))(self, _cmd, r) : NO;
    /* A field's editing ended: its typing leaves the window's undo manager,
     * so Command-Z never changes a field no longer edited. AppKit documents
     * nothing of the field editor's steps once it moves on, so the bridge
     * clears them itself; they are the only ones the window's undo manager
     * holds (the bridge's text views keep their own). */
    if (editedBefore && _ak_field_edited([self firstResponder]) != editedBefore) [[self undoManager] removeAllActions];
    if (h && !g_quiet && g_focusHook) {
        const int32_t after = _ak_node_holding(h, [self firstResponder]);
        if (after != before) g_focusHook(h, after);
    }
    return ok;
}

Class _ak_window_class(void) {
    if (g_windowClass) return g_windowClass;
    const char* sel = "makeFirstResponder:";
    const IMP imp = (IMP)_ak_make_first_responder;
    const char* types = "B@:@";
    g_windowClass = _ak_class_with([NSWindow class], "JXNativeWindow", &sel, &imp, &types, 1);
    return g_windowClass ? g_windowClass : [NSWindow class];
}

void _ak_focus_quietly(NSWindow* w, NSResponder* r) {
    ++g_quiet;
    [w makeFirstResponder:r];
    --g_quiet;
}

/* ---- the C interface ------------------------------------------------------------------------------ */
void jx_ak_focus_control(int32_t win, int32_t node, int32_t on) {
    NSWindow* w = _ak_window(win);
    NSView* c = _ak_control_at(win, node);
    if (!w || !c) return;
    const int32_t holder = _ak_node_holding(win, [w firstResponder]);
    if (on ? holder == node : holder != node) return;  /* already so: a field being edited keeps its caret */
    NSView* draw = _ak_draw_view(win);
    if (on) {
        NSView* doc = [c isKindOfClass:[NSScrollView class]] ? [(NSScrollView*)c documentView] : nil;
        _ak_focus_quietly(w, doc ? doc : c);
        if (_ak_node_holding(win, [w firstResponder]) != node) _ak_focus_quietly(w, draw);
    } else {
        _ak_focus_quietly(w, draw);
    }
}

void jx_ak_set_focus_hook(jx_ak_focus_fn fn) { g_focusHook = fn; }

/* https://developer.apple.com/documentation/appkit/nsapplication/isfullkeyboardaccessenabled (macOS 10.6). */
int32_t jx_ak_full_keyboard_access(void) {
    return [[NSApplication sharedApplication] isFullKeyboardAccessEnabled] ? 1 : 0;
}
