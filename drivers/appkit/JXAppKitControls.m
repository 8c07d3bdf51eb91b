/* The bridge's native controls, text fields, menus and window toolbar: the
 * jx_ak_ functions that make, update and query one AppKit control per node,
 * the run-time target classes through which AppKit reports clicks, values and
 * edits, the main menu and pop-up menus, and the toolbar in the window chrome.
 * Manual reference counting; main thread only.
 *
 * Sections: state · helpers · targets and reports · make functions · update
 * functions · queries and hooks · text fields · menus · window toolbar ·
 * toolbar capture · window teardown. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_bridge.h"
#include "drivers/appkit/jx_ak_core.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- state ------------------------------------------------------------------------------ */
static jx_ak_node_fn g_control_fire;
static jx_ak_value_fn g_value_changed;
static jx_ak_node_fn g_field_changed;
static jx_ak_node_fn g_field_submit;
static id g_button_target;
static id g_value_target;
static id g_field_delegate;
static Class g_shieldClass;
static char* g_field_buf[JX_AK_WINDOWS * JX_AK_NODES];
static int32_t g_field_cap[JX_AK_WINDOWS * JX_AK_NODES];

static id g_menuTarget;
static int32_t g_menuTestPick = -2;
static char g_menuTestTitles[512];

static NSMutableArray* g_tb_build_order;
static NSMutableDictionary* g_tb_build_labels;
static NSMutableDictionary* g_tb_build_tags;
static NSMutableDictionary* g_tb_build_icons;
static id g_tb_delegate[JX_AK_WINDOWS];
static id g_capTbDelegate;
/* The last capture's window: its toolbar holds the delegate only weakly. */
static NSWindow* g_capWindow;

/* ---- helpers ------------------------------------------------------------------------------ */
static BOOL _ak_in_range(int32_t win, int32_t node) {
    return win >= 1 && win < JX_AK_WINDOWS && node >= 0 && node < JX_AK_NODES;
}

/* The control of (win, node) when it is of class cls (or a subclass), else nil. */
static id _ak_ctl_of(int32_t win, int32_t node, Class cls) {
    NSView** slot = _ak_ctl_slot(win, node);
    if (!slot || !*slot) return nil;
    return !cls || [*slot isKindOfClass:cls] ? *slot : nil;
}

/* Stores a new control: added to the draw view, replacing (and releasing) what the entry held. */
static void _ak_store(int32_t win, int32_t node, NSView* v) {
    NSView** slot = _ak_ctl_slot(win, node);
    if (!slot) {
        [v release];
        return;
    }
    [_ak_draw_view(win) addSubview:v];
    if (*slot) {
        [*slot removeFromSuperview];
        [*slot release];
    }
    *slot = v;
}

static int32_t _ak_win_of_tag(NSInteger tag) { return (int32_t)(tag / JX_AK_NODES); }
static int32_t _ak_node_of_tag(NSInteger tag) { return (int32_t)(tag % JX_AK_NODES); }

/* Push buttons, check boxes, radio buttons, pop-ups, segmented controls and
 * sliders are centred on their own height inside the frame the toolkit gives. */
static BOOL _ak_centres(NSView* v) {
    return [v isKindOfClass:[NSButton class]] || [v isKindOfClass:[NSSegmentedControl class]] ||
           [v isKindOfClass:[NSSlider class]];
}

void _ak_place(NSView* v, int32_t x, int32_t y, int32_t w, int32_t h) {
    NSRect f = _ak_scroll_frame(v, NSMakeRect(x, y, w, h));
    if (_ak_centres(v)) {
        const double ih = [v intrinsicContentSize].height;
        if (ih > 0 && ih < h) {
            const NSEdgeInsets in = [v alignmentRectInsets];
            const double half = (h - ih) * 0.5;
            f.origin.y = y + (double)(int64_t)half - in.top;
            f.size.height = ih + in.top + in.bottom;
        }
    }
    double bx = 0, by = 0;
    if (_ak_in_clip_box(v, &bx, &by)) f.origin.x -= bx, f.origin.y -= by;
    [v setFrame:f];
}

/* ---- targets and reports ---------------------------------------------------------------------- */
/* Value report: at once, inside AppKit's action. */
static void _ak_val(id self, SEL _cmd, id sender) {
    if (!g_value_changed || !sender) return;
    const NSInteger tag = [sender tag];
    NSInteger v;
    if ([sender isKindOfClass:[NSPopUpButton class]]) v = [sender indexOfSelectedItem];
    else if ([sender isKindOfClass:[NSSegmentedControl class]]) v = [sender selectedSegment];
    else v = [sender integerValue];
    g_value_changed(_ak_win_of_tag(tag), _ak_node_of_tag(tag), (int32_t)v);
}

/* Click report: after AppKit has finished the action (the button has changed
 * its own state by then), through the main queue. */
static void _ak_btn(id self, SEL _cmd, id sender) {
    if (!sender) return;
    const NSInteger tag = [sender tag];
    const int32_t win = _ak_win_of_tag(tag), node = _ak_node_of_tag(tag);
    dispatch_async(dispatch_get_main_queue(), ^{
        if (g_control_fire) g_control_fire(win, node);
    });
}

static id _ak_target(id* slot, const char* cls, const char* sel, IMP imp) {
    if (*slot) return *slot;
    static Class made[2];
    const int k = imp == (IMP)_ak_btn ? 0 : 1;
    if (!made[k]) {
        const char* types[1] = {"v@:@"};
        made[k] = _ak_class_with([NSObject class], cls, &sel, &imp, types, 1);
    }
    if (made[k]) *slot = [[made[k] alloc] init];
    return *slot;
}

static id _ak_button_target(void) { return _ak_target(&g_button_target, "JXButtonTarget", "jxBtn:", (IMP)_ak_btn); }
static id _ak_value_target(void) { return _ak_target(&g_value_target, "JXValueTarget", "jxVal:", (IMP)_ak_val); }

static void _ak_report_values(NSControl* c, int32_t win, int32_t node) {
    [c setTag:JX_AK_TAG(win, node)];
    [c setTarget:_ak_value_target()];
    [c setAction:sel_registerName("jxVal:")];
}

/* ---- make functions ------------------------------------------------------------------------------ */
void jx_ak_make_button(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* title) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSButton* b = [[NSButton alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [b setTitle:_ak_text(title)];
    [b setBezelStyle:1];
    [b setTag:JX_AK_TAG(win, node)];
    [b setTarget:_ak_button_target()];
    [b setAction:sel_registerName("jxBtn:")];
    _ak_place(b, x, y, w, h);
    _ak_store(win, node, b);
}

void jx_ak_make_check(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* title,
                      int32_t flags) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    SEL act = sel_registerName("jxBtn:");
    NSButton* b = (flags & 2) ? [NSButton radioButtonWithTitle:_ak_text(title) target:_ak_button_target() action:act]
                              : [NSButton checkboxWithTitle:_ak_text(title) target:_ak_button_target() action:act];
    if (!b) return;
    [b retain];
    _ak_place(b, x, y, w, h);
    [b setState:(flags & 1) ? 1 : 0];
    [b setTag:JX_AK_TAG(win, node)];
    _ak_store(win, node, b);
}

void jx_ak_make_label(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* text) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSTextField* l = [NSTextField labelWithString:_ak_text(text)];
    if (!l) return;
    [l retain];
    [l setFrame:NSMakeRect(x, y, w, h)];
    [l setLineBreakMode:4];
    _ak_store(win, node, l);
}

void jx_ak_make_slider(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                       int32_t max, int32_t value) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSSlider* s = [[NSSlider alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [s setMinValue:min];
    [s setMaxValue:max];
    [s setIntegerValue:value];
    [s setContinuous:YES];
    _ak_place(s, x, y, w, h);
    _ak_report_values(s, win, node);
    _ak_store(win, node, s);
}

void jx_ak_make_popup(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSPopUpButton* p = [[NSPopUpButton alloc] initWithFrame:NSMakeRect(x, y, w, h) pullsDown:NO];
    _ak_place(p, x, y, w, h);
    _ak_report_values(p, win, node);
    _ak_store(win, node, p);
}

void jx_ak_make_stepper(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                        int32_t max, int32_t step, int32_t wraps, int32_t value) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSStepper* s = [[NSStepper alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [s setMinValue:min];
    [s setMaxValue:max];
    [s setIncrement:step];
    [s setValueWraps:wraps != 0];
    [s setIntegerValue:value];
    _ak_report_values(s, win, node);
    _ak_store(win, node, s);
}

void jx_ak_make_progress(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSProgressIndicator* p = [[NSProgressIndicator alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [p setStyle:0];
    [p setIndeterminate:NO];
    [p setMinValue:0];
    [p setMaxValue:1000];
    _ak_store(win, node, p);
}

void jx_ak_make_segmented(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t count) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSSegmentedControl* s = [[NSSegmentedControl alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [s setSegmentCount:count];
    _ak_place(s, x, y, w, h);
    _ak_report_values(s, win, node);
    _ak_store(win, node, s);
}

/* The shield's click goes to the toolkit like a click on the draw view. */
static void _ak_shield_down(id self, SEL _cmd, NSEvent* e) {
    NSView* host = [self superview];
    if (host) [host mouseDown:e];
}
static BOOL _ak_shield_yes(id self, SEL _cmd) { return YES; }
static BOOL _ak_shield_yes1(id self, SEL _cmd, id arg) { return YES; }

void jx_ak_make_shield(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden) {
    NSView* host = _ak_draw_view(win);
    NSView** slot = _ak_shield_slot(win);
    if (!host || !slot) return;
    if (!g_shieldClass) {
        const char* sels[3] = {"isFlipped", "acceptsFirstMouse:", "mouseDown:"};
        const IMP imps[3] = {(IMP)_ak_shield_yes, (IMP)_ak_shield_yes1, (IMP)_ak_shield_down};
        const char* types[3] = {"B@:", "B@:@", "v@:@"};
        g_shieldClass = _ak_class_with([NSView class], "JXShield", sels, imps, types, 3);
        if (!g_shieldClass) return;
    }
    if (!*slot) {
        *slot = [[g_shieldClass alloc] initWithFrame:NSMakeRect(x, y, w, h)];
        [host addSubview:*slot positioned:NSWindowAbove relativeTo:nil];
    } else {
        [*slot setFrame:NSMakeRect(x, y, w, h)];
    }
    [*slot setHidden:hidden != 0];
}

/* ---- update functions ------------------------------------------------------------------------------ */
void jx_ak_set_control_autoresize(int32_t win, int32_t node, int32_t mask) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (c) [c setAutoresizingMask:jx_ak_autoresize_mask(mask)];
}

void jx_ak_set_control_align(int32_t win, int32_t node, int32_t align) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c || ![c respondsToSelector:@selector(setAlignment:)]) return;
    [(NSControl*)c setAlignment:align == 1 ? NSTextAlignmentRight : align == 2 ? NSTextAlignmentCenter : NSTextAlignmentLeft];
}

void jx_ak_set_control_check(int32_t win, int32_t node, int32_t on) {
    NSButton* b = _ak_ctl_of(win, node, [NSButton class]);
    if (b) [b setState:on ? 1 : 0];
}

void jx_ak_set_label_text(int32_t win, int32_t node, const char* text) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c) return;
    NSString* s = _ak_text(text);
    if ([c isKindOfClass:[NSButton class]]) {
        if (![[(NSButton*)c title] isEqualToString:s]) [(NSButton*)c setTitle:s];
    } else if ([c isKindOfClass:[NSTextField class]]) {
        if (![[(NSTextField*)c stringValue] isEqualToString:s]) [(NSTextField*)c setStringValue:s];
    }
}

void jx_ak_set_slider_value(int32_t win, int32_t node, int32_t value) {
    NSSlider* s = _ak_ctl_of(win, node, [NSSlider class]);
    if (s) [s setIntegerValue:value];
}

void jx_ak_set_stepper_value(int32_t win, int32_t node, int32_t value) {
    NSStepper* s = _ak_ctl_of(win, node, [NSStepper class]);
    if (s) [s setIntegerValue:value];
}

void jx_ak_set_progress(int32_t win, int32_t node, int32_t mille, int32_t indeterminate) {
    NSProgressIndicator* p = _ak_ctl_of(win, node, [NSProgressIndicator class]);
    if (!p) return;
    if (indeterminate) {
        [p setIndeterminate:YES];
        [p startAnimation:nil];
    } else {
        [p setIndeterminate:NO];
        [p setDoubleValue:mille];
        [p display];
    }
}

void jx_ak_popup_add_item(int32_t win, int32_t node, const char* title) {
    NSPopUpButton* p = _ak_ctl_of(win, node, [NSPopUpButton class]);
    if (p) [p addItemWithTitle:_ak_text(title)];
}

void jx_ak_popup_select(int32_t win, int32_t node, int32_t index) {
    NSPopUpButton* p = _ak_ctl_of(win, node, [NSPopUpButton class]);
    if (p && index >= 0) [p selectItemAtIndex:index];
}

void jx_ak_seg_set_label(int32_t win, int32_t node, int32_t segment, const char* label) {
    NSSegmentedControl* s = _ak_ctl_of(win, node, [NSSegmentedControl class]);
    if (s && segment >= 0) [s setLabel:_ak_text(label) forSegment:segment];
}

void jx_ak_seg_select(int32_t win, int32_t node, int32_t segment) {
    NSSegmentedControl* s = _ak_ctl_of(win, node, [NSSegmentedControl class]);
    if (s && segment >= 0) [s setSelectedSegment:segment];
}

/* The shield covers every control made in the same pass. */
void jx_ak_raise_shield(int32_t win) {
    NSView* host = _ak_draw_view(win);
    NSView** slot = _ak_shield_slot(win);
    if (!host || !slot || !*slot) return;
    NSArray* subs = [host subviews];
    const NSUInteger n = subs ? [subs count] : 0;
    if (n > 0 && [subs objectAtIndex:n - 1] == *slot) return;
    NSView* s = [*slot retain];
    [s removeFromSuperview];
    [host addSubview:s positioned:NSWindowAbove relativeTo:nil];
    [s release];
}

/* ---- queries and hooks ------------------------------------------------------------------------------ */
int32_t jx_ak_has_shield(int32_t win) {
    NSView** slot = _ak_shield_slot(win);
    return slot && *slot ? 1 : 0;
}

int32_t jx_ak_control_count(int32_t win) {
    if (win < 0 || win >= JX_AK_WINDOWS) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < JX_AK_NODES; ++i)
        if (_ak_ctl_of(win, i, Nil)) ++n;
    return n;
}

int32_t jx_ak_control_enabled(int32_t win, int32_t node) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c || ![c respondsToSelector:@selector(isEnabled)]) return -1;
    return [(NSControl*)c isEnabled] ? 1 : 0;
}

int32_t jx_ak_control_check(int32_t win, int32_t node) {
    NSButton* b = _ak_ctl_of(win, node, [NSButton class]);
    if (!b) return -1;
    return [b state] == 1 ? 1 : 0;
}

int32_t jx_ak_control_frame(int32_t win, int32_t node, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c) return 0;
    const NSRect f = [c frame];
    NSView* sup = [c superview];
    const double up = sup ? [sup bounds].size.height - f.origin.y - f.size.height : f.origin.y;
    if (x) *x = (int32_t)f.origin.x;
    if (y) *y = (int32_t)up;
    if (w) *w = (int32_t)f.size.width;
    if (h) *h = (int32_t)f.size.height;
    return 1;
}

int32_t jx_ak_control_align(int32_t win, int32_t node) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c || ![c respondsToSelector:@selector(alignment)]) return -1;
    const NSInteger a = [(NSControl*)c alignment];
    return a == NSTextAlignmentRight ? 1 : a == NSTextAlignmentCenter ? 2 : 0;
}

void jx_ak_set_control_fire(jx_ak_node_fn fn) { g_control_fire = fn; }
void jx_ak_set_value_changed(jx_ak_value_fn fn) { g_value_changed = fn; }

/* ---- text fields ------------------------------------------------------------------------------ */
/* Every edit goes straight into the toolkit's buffer, cut at a character
 * boundary so the buffer always holds whole UTF-8 characters. */
static void _ak_text_did_change(id self, SEL _cmd, NSNotification* n) {
    id field = [n object];
    if (!field) return;
    const NSInteger tag = [field tag];
    const int32_t win = _ak_win_of_tag(tag), node = _ak_node_of_tag(tag);
    if (!_ak_in_range(win, node)) return;
    const int32_t at = JX_AK_TAG(win, node);
    char* buf = g_field_buf[at];
    const int32_t cap = g_field_cap[at];
    if (!buf || cap < 1) return;
    NSString* s = [field stringValue];
    const char* u = s ? [s UTF8String] : NULL;
    int32_t len = jx_ak_utf8_fit(u, cap - 1);
    if (len > 0) memcpy(buf, u, (size_t)len);
    buf[len] = 0;
    if (g_field_changed) g_field_changed(win, node);
}

static void _ak_text_did_end(id self, SEL _cmd, NSNotification* n) {
    NSDictionary* info = [n userInfo];
    id movement = info ? [info objectForKey:_ak_text("NSTextMovement")] : nil;
    if (!movement || [movement integerValue] != NSTextMovementReturn) return;
    id field = [n object];
    if (!field) return;
    const NSInteger tag = [field tag];
    const int32_t win = _ak_win_of_tag(tag), node = _ak_node_of_tag(tag);
    if (_ak_in_range(win, node) && g_field_submit) g_field_submit(win, node);
}

/* Escape and Return in a field being edited, which its field editor takes
 * as the cancelOperation: and insertNewline: commands and offers the field's
 * delegate first
 * (https://developer.apple.com/documentation/appkit/nscontroltexteditingdelegate/control(_:textview:docommandby:)),
 * reach the toolkit as the keys of the field's window, as they do from
 * anywhere else in it: a panel's Escape cancels it and Return submits the
 * field or presses the window's default button whichever view has the keys. */
static BOOL _ak_field_command(id self, SEL _cmd, id control, id tv, SEL command) {
    jx_ak_dispatch_fn fn = _ak_dispatch_hook();
    const char* name = command ? sel_getName(command) : NULL;
    const int32_t key = !name ? 0 : !strcmp(name, "cancelOperation:") ? 27 : !strcmp(name, "insertNewline:") ? 13 : 0;
    if (!fn || !key) return NO;
    fn(4, control ? _ak_win_of_tag([control tag]) : 0, 0, key);
    return YES;
}

static id _ak_field_delegate(void) {
    if (g_field_delegate) return g_field_delegate;
    const char* sels[3] = {"controlTextDidChange:", "controlTextDidEndEditing:", "control:textView:doCommandBySelector:"};
    const IMP imps[3] = {(IMP)_ak_text_did_change, (IMP)_ak_text_did_end, (IMP)_ak_field_command};
    const char* types[3] = {"v@:@", "v@:@", "B@:@@:"};
    Class c = _ak_class_with([NSObject class], "JXFieldDelegate", sels, imps, types, 3);
    if (c) g_field_delegate = [[c alloc] init];
    return g_field_delegate;
}

void jx_ak_make_field(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, char* buf, int32_t cap,
                      int32_t secure) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    Class cls = secure ? [NSSecureTextField class] : [NSTextField class];
    NSTextField* f = [[cls alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [f setStringValue:_ak_text(buf && cap > 0 ? buf : NULL)];
    [f setEditable:YES];
    [f setSelectable:YES];
    [f setBezeled:YES];
    [f setBezelStyle:0];
    [f setTag:JX_AK_TAG(win, node)];
    [f setDelegate:_ak_field_delegate()];
    _ak_store(win, node, f);
    g_field_buf[JX_AK_TAG(win, node)] = buf;
    g_field_cap[JX_AK_TAG(win, node)] = cap;
}

void jx_ak_update_field(int32_t win, int32_t node) {
    NSTextField* f = _ak_ctl_of(win, node, [NSTextField class]);
    if (!f) return;
    const char* buf = g_field_buf[JX_AK_TAG(win, node)];
    if (!buf || g_field_cap[JX_AK_TAG(win, node)] < 1) return;
    NSString* s = _ak_text(buf);
    if ([[f stringValue] isEqualToString:s]) return;
    [f setStringValue:s];
    /* Text the program puts in the field being edited is no step of the
     * user's: the history starts afresh there, so Command-Z never takes back
     * the program's text nor brings back typing from before it. The field
     * editor's steps are the only ones the window's undo manager holds (the
     * bridge's text views keep their own). */
    NSWindow* w = [f window];
    id r = w ? [w firstResponder] : nil;
    if (r && [r isKindOfClass:[NSTextView class]] && [(NSTextView*)r isFieldEditor] && [(NSTextView*)r delegate] == f)
        [[w undoManager] removeAllActions];
}

void jx_ak_set_field_placeholder(int32_t win, int32_t node, const char* text) {
    NSTextField* f = _ak_ctl_of(win, node, [NSTextField class]);
    if (f) [f setPlaceholderString:_ak_text(text)];
}

void jx_ak_set_field_hooks(jx_ak_node_fn changed) { g_field_changed = changed; }
void jx_ak_set_field_submit_hooks(jx_ak_node_fn submit) { g_field_submit = submit; }

void jx_ak_test_end_editing(int32_t win, int32_t node, int32_t movement) {
    NSView* c = _ak_ctl_of(win, node, Nil);
    if (!c) return;
    id key = _ak_text("NSTextMovement");
    id value = [NSNumber numberWithInteger:movement];
    NSDictionary* info = [NSDictionary dictionaryWithObjects:&value forKeys:&key count:1];
    [[NSNotificationCenter defaultCenter] postNotificationName:NSControlTextDidEndEditingNotification object:c
                                                      userInfo:info];
}

/* ---- menus ------------------------------------------------------------------------------ */
@interface JXPopTarget : NSObject {
    int32_t _picked;
}
- (int32_t)picked;
- (void)setPicked:(int32_t)v;
- (void)pick:(id)sender;
@end
@implementation JXPopTarget
- (int32_t)picked { return _picked; }
- (void)setPicked:(int32_t)v { _picked = v; }
- (void)pick:(id)sender { _picked = (int32_t)[sender tag]; }
@end

/* A chosen menu-bar item: title ordinal and item ordinal from its tag. */
void _ak_menu_chosen(id self, SEL _cmd, id sender) {
    jx_ak_dispatch_fn fn = _ak_dispatch_hook();
    if (!fn || !sender) return;
    const NSInteger tag = [sender tag];
    fn(7, (int32_t)(tag / 256), (int32_t)(tag % 256), 0);
}

static id _ak_menu_target(void) {
    if (g_menuTarget) return g_menuTarget;
    const char* sel = "jxMenu:";
    const IMP imp = (IMP)_ak_menu_chosen;
    const char* types[1] = {"v@:@"};
    Class c = _ak_class_with([NSObject class], "JXMenuTarget", &sel, &imp, types, 1);
    if (c) g_menuTarget = [[c alloc] init];
    return g_menuTarget;
}

/* The application menu: AppKit shows the main menu's first item as the
 * menu titled with the application's name, whatever that item's title, so
 * the standard one goes first and the application's own menus keep theirs.
 * Its items carry tag -1, which no menu-bar item of the toolkit has. */
enum { AK_APP_MENU_TAG = -1 };

static NSMenuItem* _ak_app_item(NSMenu* menu, NSString* title, SEL action, const char* key, NSUInteger mods) {
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:title action:action keyEquivalent:_ak_text(key)];
    [item setTag:AK_APP_MENU_TAG];
    if (key[0]) [item setKeyEquivalentModifierMask:mods];
    [menu addItem:item];
    [item release];
    return item;
}

/* Quit's target: the application's terminate:, also while a modal session
 * runs (the toolkit's panel), since the application decides what Quit does
 * then. A menu item reaches its target during a modal session only when the
 * target answers worksWhenModal with YES
 * (https://developer.apple.com/documentation/appkit/nsmenuitem/target:
 * "To ensure that a menu item's target can receive commands while a modal
 * dialog is open, the target object should return true in worksWhenModal"). */
static id g_quitTarget;
static void _ak_quit_terminate(id self, SEL _cmd, id sender) { [[NSApplication sharedApplication] terminate:sender]; }
static BOOL _ak_quit_works_when_modal(id self, SEL _cmd) { return YES; }
static id _ak_quit_target(void) {
    if (g_quitTarget) return g_quitTarget;
    const char* sels[2] = {"terminate:", "worksWhenModal"};
    const IMP imps[2] = {(IMP)_ak_quit_terminate, (IMP)_ak_quit_works_when_modal};
    const char* types[2] = {"v@:@", "B@:"};
    Class c = _ak_class_with([NSObject class], "JXQuitTarget", sels, imps, types, 2);
    if (c) g_quitTarget = [[c alloc] init];
    return g_quitTarget;
}

static void _ak_app_separator(NSMenu* menu) {
    NSMenuItem* sep = [NSMenuItem separatorItem];
    [sep setTag:AK_APP_MENU_TAG];
    [menu addItem:sep];
}

static NSString* _ak_titled(const char* verb, NSString* name) {
    char t[256];
    snprintf(t, sizeof t, "%s %s", verb, [name UTF8String]);
    return _ak_text(t);
}

/* Bars the bridge built and has not handed to AppKit yet: each holds the
 * bridge's own reference until it becomes the main menu, which AppKit then
 * holds alone, so a bar replaced or removed goes. */
static NSMenu** g_barsHeld;
static int32_t g_barsHeldN, g_barsHeldCap;

static int32_t _ak_bar_held_at(NSMenu* bar) {
    for (int32_t i = 0; bar && i < g_barsHeldN; ++i)
        if (g_barsHeld[i] == bar) return i;
    return -1;
}

/* A bar the toolkit may still name: held, or the one shown. One replaced
 * since is gone and is never touched again. */
static BOOL _ak_bar_alive(NSMenu* bar) {
    return bar && (_ak_bar_held_at(bar) >= 0 || [[NSApplication sharedApplication] mainMenu] == bar);
}

void* jx_ak_menu_new(void) {
    /* Built from anywhere (before the run too): what it autoreleases goes with it. */
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMenu* bar = [[NSMenu alloc] initWithTitle:_ak_text("")];
    if (g_barsHeldN == g_barsHeldCap) {
        const int32_t cap = g_barsHeldCap ? g_barsHeldCap * 2 : 8;
        NSMenu** grown = (NSMenu**)realloc(g_barsHeld, sizeof(NSMenu*) * (size_t)cap);
        if (grown) g_barsHeld = grown, g_barsHeldCap = cap;
    }
    if (g_barsHeldN < g_barsHeldCap) g_barsHeld[g_barsHeldN++] = bar;
    NSString* name = [[NSProcessInfo processInfo] processName];
    if (!name) name = _ak_text("");
    NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:name action:NULL keyEquivalent:_ak_text("")];
    [top setTag:AK_APP_MENU_TAG];
    NSMenu* app = [[NSMenu alloc] initWithTitle:name];
    _ak_app_item(app, _ak_titled("About", name), sel_registerName("orderFrontStandardAboutPanel:"), "", 0);
    _ak_app_separator(app);
    _ak_app_item(app, _ak_titled("Hide", name), sel_registerName("hide:"), "h", 0x100000);
    _ak_app_item(app, _ak_text("Hide Others"), sel_registerName("hideOtherApplications:"), "h", 0x180000);
    _ak_app_item(app, _ak_text("Show All"), sel_registerName("unhideAllApplications:"), "", 0);
    _ak_app_separator(app);
    NSMenuItem* quit = _ak_app_item(app, _ak_titled("Quit", name), sel_registerName("terminate:"), "q", 0x100000);
    [quit setTarget:_ak_quit_target()];
    [top setSubmenu:app];
    [bar addItem:top];
    [app release];
    [top release];
    [pool drain];
    return bar;
}

/* The application's own shortcut wins over the application menu's: its item
 * gives up the key (an application with its own Quit keeps Command-Q). */
static void _ak_app_menu_yield(NSMenu* submenu, NSString* key, NSUInteger mods) {
    NSMenu* bar = [submenu supermenu];
    NSMenuItem* top = bar && [bar numberOfItems] > 0 ? [bar itemAtIndex:0] : nil;
    NSMenu* app = top && [top tag] == AK_APP_MENU_TAG ? [top submenu] : nil;
    if (!app || app == submenu) return;
    for (NSInteger i = 0; i < [app numberOfItems]; ++i) {
        NSMenuItem* it = [app itemAtIndex:i];
        if ([it keyEquivalentModifierMask] == mods && [[it keyEquivalent] isEqualToString:key])
            [it setKeyEquivalent:_ak_text("")];
    }
}

void* jx_ak_menu_add_title(void* menu, const char* title) {
    if (!menu) return NULL;
    NSString* t = _ak_text(title);
    NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:t action:NULL keyEquivalent:_ak_text("")];
    NSMenu* sub = [[NSMenu alloc] initWithTitle:t];
    [sub setAutoenablesItems:NO];
    [top setSubmenu:sub];
    [(NSMenu*)menu addItem:top];
    [top release];
    [sub release];
    return sub;
}

void jx_ak_menu_add_item(void* submenu, const char* title, int32_t tag, int32_t checked, int32_t disabled,
                         int32_t separator) {
    if (!submenu) return;
    if (separator) {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        [(NSMenu*)submenu addItem:[NSMenuItem separatorItem]];
        [pool drain];
        return;
    }
    NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:_ak_text(title) action:sel_registerName("jxMenu:")
                                           keyEquivalent:_ak_text("")];
    [item setTag:tag];
    [item setTarget:_ak_menu_target()];
    [item setState:checked ? 1 : 0];
    [item setEnabled:disabled == 0];
    [(NSMenu*)submenu addItem:item];
    [item release];
}

/* The one-character string of a key byte; a capital letter without Shift is lowered. */
static NSString* _ak_key_string(int32_t key, int32_t shift) {
    char s[3] = {0};
    unsigned char k = (unsigned char)key;
    if (k >= 'A' && k <= 'Z' && !shift) k = (unsigned char)(k - 'A' + 'a');
    if (k < 0x80) {
        s[0] = (char)k;
    } else {  /* one UTF-16 unit of the byte value */
        s[0] = (char)(0xC0 | (k >> 6));
        s[1] = (char)(0x80 | (k & 63));
    }
    return _ak_text(s);
}

/* The standard edit actions, sent along the responder chain (no target) so
 * that the field editor of a native field, or a native text view, performs
 * them; the draw view and the application delegate take those no native
 * responder took and hand them to the toolkit as the item's selection. */
const char* const _ak_edit_actions[JX_AK_EDIT_ACTIONS] = {"cut:", "copy:", "paste:", "selectAll:", "undo:", "redo:"};

/* The edit action a Command shortcut stands for, or null: Command-X, C, V,
 * A, Z and Shift-Command-Z. */
static const char* _ak_edit_action_for(int32_t key, int32_t shift) {
    const unsigned char k = (unsigned char)(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key);
    if (shift) return k == 'z' ? _ak_edit_actions[5] : NULL;
    switch (k) {
        case 'x': return _ak_edit_actions[0];
        case 'c': return _ak_edit_actions[1];
        case 'v': return _ak_edit_actions[2];
        case 'a': return _ak_edit_actions[3];
        case 'z': return _ak_edit_actions[4];
        default: return NULL;
    }
}

void jx_ak_menu_item_key(void* submenu, int32_t tag, int32_t key, int32_t shift) {
    if (!submenu || key <= 0) return;
    NSMenuItem* item = [(NSMenu*)submenu itemWithTag:tag];
    if (!item) return;
    NSString* k = _ak_key_string(key, shift);
    const NSUInteger mods = shift ? 0x120000 : 0x100000;
    [item setKeyEquivalent:k];
    [item setKeyEquivalentModifierMask:mods];
    _ak_app_menu_yield((NSMenu*)submenu, k, mods);
    const char* edit = _ak_edit_action_for(key, shift);
    if (edit) {
        [item setTarget:nil];
        [item setAction:sel_registerName(edit)];
    }
}

void jx_ak_menu_set_main(void* menu) {
    NSMenu* bar = (NSMenu*)menu;
    if (!bar) return;
    NSApplication* app = [NSApplication sharedApplication];
    NSMenu* old = [app mainMenu];
    if (old != bar) {
        /* AppKit holds the new bar and lets the one it replaces go. That one
         * may be running one of its own items' actions (a bar rebuilt from
         * its own item), and AppKit uses the menu and the item once the
         * action returns: it posts didSendActionNotification with both
         * (https://developer.apple.com/documentation/appkit/nsmenu/didsendactionnotification).
         * The bridge keeps it until the current event is done. */
        [old retain];
        [app setMainMenu:bar];
        _ak_release_later(old);
    }
    const int32_t at = _ak_bar_held_at(bar);
    if (at >= 0) {
        g_barsHeld[at] = g_barsHeld[--g_barsHeldN];
        [bar release];
    }
}

/* The bar shown goes: the standard application menu stays, as at launch. */
void jx_ak_menu_remove(void* menu) {
    if (!menu || [[NSApplication sharedApplication] mainMenu] != (NSMenu*)menu) return;
    jx_ak_menu_set_main(jx_ak_menu_new());
}

/* Items of the first level of submenus only; top-level items and the
 * application menu never match. */
static NSMenuItem* _ak_find_tag(NSMenu* menu, int32_t tag) {
    if (!menu) return nil;
    const NSInteger n = [menu numberOfItems];
    for (NSInteger i = 0; i < n; ++i) {
        NSMenuItem* top = [menu itemAtIndex:i];
        NSMenu* sub = [top tag] == AK_APP_MENU_TAG ? nil : [top submenu];
        if (!sub) continue;
        const NSInteger m = [sub numberOfItems];
        for (NSInteger j = 0; j < m; ++j) {
            NSMenuItem* it = [sub itemAtIndex:j];
            if ([it tag] == tag) return it;
        }
    }
    return nil;
}

void jx_ak_menu_check(void* menu, int32_t tag, int32_t on) {
    NSMenuItem* it = _ak_bar_alive((NSMenu*)menu) ? _ak_find_tag((NSMenu*)menu, tag) : nil;
    if (it) [it setState:on ? 1 : 0];
}

void jx_ak_menu_enable(void* menu, int32_t tag, int32_t on) {
    NSMenuItem* it = _ak_bar_alive((NSMenu*)menu) ? _ak_find_tag((NSMenu*)menu, tag) : nil;
    if (it) [it setEnabled:on != 0];
}

static const char* _ak_entry(const char* const* titles, const int32_t* flags, int32_t i) {
    if (flags && (flags[i] & 1)) return "-";
    return titles && titles[i] ? titles[i] : "";
}

/* The pop-up menu being tracked now (nil: none). */
static NSMenu* g_popupOpen;

/* Ends the tracking of an open pop-up menu: it closes with nothing chosen
 * (https://developer.apple.com/documentation/appkit/nsmenu/canceltracking()). */
void _ak_popup_cancel(void) {
    if (g_popupOpen) [g_popupOpen cancelTracking];
}

int32_t jx_ak_menu_popup(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                         int32_t y) {
    if (handle < 1 || handle >= JX_AK_WINDOWS || n < 1) return -1;
    NSView* view = _ak_draw_view(handle);
    if (!view) return -1;
    if (g_menuTestPick != -2) {
        g_menuTestTitles[0] = 0;
        snprintf(g_menuTestTitles, sizeof g_menuTestTitles, "%s", _ak_entry(titles, flags, 0));
        for (int32_t i = 1; i < n; ++i) {
            const size_t len = strlen(g_menuTestTitles);
            if (len >= 510) break;
            snprintf(g_menuTestTitles + len, sizeof g_menuTestTitles - len, "|%s", _ak_entry(titles, flags, i));
        }
        const int32_t pick = g_menuTestPick;
        g_menuTestPick = -2;
        return pick;
    }
    NSMenu* menu = [[NSMenu alloc] initWithTitle:_ak_text("")];
    [menu setAutoenablesItems:NO];
    JXPopTarget* target = [[JXPopTarget alloc] init];
    [target setPicked:-1];
    for (int32_t i = 0; i < n; ++i) {
        if (flags && (flags[i] & 1)) {
            [menu addItem:[NSMenuItem separatorItem]];
            continue;
        }
        NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:_ak_text(titles ? titles[i] : NULL)
                                                      action:@selector(pick:)
                                               keyEquivalent:_ak_text("")];
        [item setTarget:target];
        [item setTag:i];
        [item setEnabled:!(flags && (flags[i] & 2))];
        [menu addItem:item];
        [item release];
    }
    /* The menu's tracking is a loop inside the event that opened it: what
     * runs meanwhile releases waits for that event to end, and the run's
     * deadline ends the tracking (_ak_popup_cancel). */
    NSMenu* outer = g_popupOpen;
    g_popupOpen = menu;
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_CANCEL, menu);
    if (!_ak_failing()) [menu popUpMenuPositioningItem:nil atLocation:NSMakePoint(x, y) inView:view];
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    g_popupOpen = outer;
    const int32_t picked = [target picked];
    [target release];
    [menu release];
    return picked;
}

int32_t jx_ak_test_menu_press(int32_t key, int32_t command, int32_t shift) {
    NSMenu* main = [[NSApplication sharedApplication] mainMenu];
    if (!main) return 0;
    NSString* s = _ak_key_string(key, shift);
    const NSUInteger mods = (command ? 0x100000u : 0u) | (shift ? 0x20000u : 0u);
    NSEvent* e = [NSEvent keyEventWithType:NSEventTypeKeyDown location:NSMakePoint(0, 0) modifierFlags:mods
                                 timestamp:0 windowNumber:0 context:nil characters:s charactersIgnoringModifiers:s
                                 isARepeat:NO keyCode:0];
    return [main performKeyEquivalent:e] ? 1 : 0;
}

void jx_ak_test_menu_pick(int32_t pick) { g_menuTestPick = pick; }
const char* jx_ak_test_menu_titles(void) { return g_menuTestTitles; }

/* ---- window toolbar ------------------------------------------------------------------------------ */
@interface JXToolbarDelegate : NSObject {
    int32_t _handle;
    int32_t _node;
    NSMutableArray* _order;
    NSMutableDictionary* _labels;
    NSMutableDictionary* _tagmap;
    NSMutableDictionary* _icons;
}
- (void)jxTakeHandle:(int32_t)handle node:(int32_t)node order:(NSMutableArray*)order
              labels:(NSMutableDictionary*)labels tags:(NSMutableDictionary*)tags icons:(NSMutableDictionary*)icons;
- (int32_t)handle;
- (int32_t)node;
- (void)jxToolbarClicked:(id)sender;
- (void)jxToolbarButton:(id)sender;
@end

@implementation JXToolbarDelegate
- (void)jxTakeHandle:(int32_t)handle node:(int32_t)node order:(NSMutableArray*)order
              labels:(NSMutableDictionary*)labels tags:(NSMutableDictionary*)tags icons:(NSMutableDictionary*)icons {
    _handle = handle;
    _node = node;
    _order = order;
    _labels = labels;
    _tagmap = tags;
    _icons = icons;
}
- (int32_t)handle { return _handle; }
- (int32_t)node { return _node; }
- (void)dealloc {
    [_order release];
    [_labels release];
    [_tagmap release];
    [_icons release];
    [super dealloc];
}
- (NSArray*)toolbarDefaultItemIdentifiers:(NSToolbar*)toolbar { return _order; }
- (NSArray*)toolbarAllowedItemIdentifiers:(NSToolbar*)toolbar {
    NSMutableArray* all = [[_order mutableCopy] autorelease];
    if (![all containsObject:NSToolbarFlexibleSpaceItemIdentifier]) [all addObject:NSToolbarFlexibleSpaceItemIdentifier];
    if (![all containsObject:NSToolbarSpaceItemIdentifier]) [all addObject:NSToolbarSpaceItemIdentifier];
    return all;
}
- (NSToolbarItem*)toolbar:(NSToolbar*)toolbar itemForItemIdentifier:(NSString*)identifier
    willBeInsertedIntoToolbar:(BOOL)flag {
    NSToolbarItem* item = [[[NSToolbarItem alloc] initWithItemIdentifier:identifier] autorelease];
    NSString* label = [_labels objectForKey:identifier];
    if (!label) label = identifier;
    [item setLabel:label];
    [item setPaletteLabel:label];
    const NSInteger tag = [[_tagmap objectForKey:identifier] integerValue];
    NSImage* image = [_icons objectForKey:identifier];
    if (image) {
        [item setImage:image];
        [item setTarget:self];
        [item setAction:@selector(jxToolbarClicked:)];
        [item setTag:tag];
    } else {
        NSButton* b = [NSButton buttonWithTitle:label target:self action:@selector(jxToolbarButton:)];
        [b setBezelStyle:11];
        [b setTag:tag];
        [item setView:b];
        [item setLabel:_ak_text("")];
        [item setTag:tag];
    }
    return item;
}
- (void)jxToolbarClicked:(id)sender {
    if (g_value_changed && sender) g_value_changed(_handle, _node, (int32_t)[sender tag]);
}
- (void)jxToolbarButton:(id)sender {
    if (g_value_changed && sender) g_value_changed(_handle, _node, (int32_t)[sender tag]);
}
@end

static NSString* _ak_item_id(int32_t tag) {
    char s[32];
    snprintf(s, sizeof s, "jxtb_%d", tag);
    return _ak_text(s);
}

void jx_ak_toolbar_begin(int32_t handle, int32_t node) {
    [g_tb_build_order release];
    [g_tb_build_labels release];
    [g_tb_build_tags release];
    [g_tb_build_icons release];
    g_tb_build_order = [[NSMutableArray array] retain];
    g_tb_build_labels = [[NSMutableDictionary dictionary] retain];
    g_tb_build_tags = [[NSMutableDictionary dictionary] retain];
    g_tb_build_icons = [[NSMutableDictionary dictionary] retain];
}

void jx_ak_toolbar_add(int32_t handle, int32_t node, int32_t tag, const char* label, int32_t type) {
    if (!g_tb_build_order) return;
    if (type == 1) {
        [g_tb_build_order addObject:NSToolbarSpaceItemIdentifier];
    } else if (type == 2) {
        [g_tb_build_order addObject:NSToolbarFlexibleSpaceItemIdentifier];
    } else if (type != 3) {
        NSString* ident = _ak_item_id(tag);
        [g_tb_build_labels setObject:_ak_text(label) forKey:ident];
        [g_tb_build_tags setObject:[NSNumber numberWithInteger:tag] forKey:ident];
        [g_tb_build_order addObject:ident];
    }
}

void jx_ak_toolbar_symbol(int32_t tag, const char* name) {
    if (!g_tb_build_icons || !name || !name[0]) return;
    NSImage* image = [NSImage imageWithSystemSymbolName:_ak_text(name) accessibilityDescription:nil];
    if (image) [g_tb_build_icons setObject:image forKey:_ak_item_id(tag)];
}

/* Straight alpha: each 0xAARRGGBB word becomes the bytes R, G, B, A unchanged. */
void jx_ak_toolbar_pixels(int32_t tag, const uint32_t* px, int32_t w, int32_t h) {
    if (!g_tb_build_icons || !px || w <= 0 || h <= 0) return;
    NSBitmapImageRep* rep = [[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:NULL pixelsWide:w pixelsHigh:h bitsPerSample:8 samplesPerPixel:4 hasAlpha:YES
                        isPlanar:NO colorSpaceName:NSDeviceRGBColorSpace bytesPerRow:(NSInteger)w * 4
                    bitsPerPixel:32];
    unsigned char* out = rep ? [rep bitmapData] : NULL;
    if (!out) {
        [rep release];
        return;
    }
    jx_ak_argb_to_rgba(px, (size_t)w * (size_t)h, out);
    NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(w, h)];
    [image addRepresentation:rep];
    [g_tb_build_icons setObject:image forKey:_ak_item_id(tag)];
    [image release];
    [rep release];
}

void jx_ak_toolbar_install(int32_t handle, int32_t node) {
    NSWindow* w = _ak_window(handle);
    if (!w || !g_tb_build_order) return;
    JXToolbarDelegate* del = [[JXToolbarDelegate alloc] init];
    /* The build tables are handed over: the next begin makes new ones. */
    [del jxTakeHandle:handle node:node order:g_tb_build_order labels:g_tb_build_labels tags:g_tb_build_tags
                icons:g_tb_build_icons];
    g_tb_build_order = nil;
    g_tb_build_labels = nil;
    g_tb_build_tags = nil;
    g_tb_build_icons = nil;
    char ident[48];
    snprintf(ident, sizeof ident, "jx_%d_%d", handle, node);
    NSToolbar* tb = [[NSToolbar alloc] initWithIdentifier:_ak_text(ident)];
    [tb setDelegate:del];
    [tb setAllowsUserCustomization:YES];
    [tb setDisplayMode:1];
    [w setToolbar:tb];
    [tb release];
    [g_tb_delegate[handle] release];
    g_tb_delegate[handle] = del;
}

/* ---- toolbar capture ------------------------------------------------------------------------------ */
/* A fixed sample toolbar for the capture hook: New, Open, a flexible space
 * and Find, each with a system symbol. */
@interface JXCapToolbarDelegate : NSObject
@end

@implementation JXCapToolbarDelegate
- (NSArray*)toolbarAllowedItemIdentifiers:(NSToolbar*)toolbar {
    return [self toolbarDefaultItemIdentifiers:toolbar];
}
- (NSArray*)toolbarDefaultItemIdentifiers:(NSToolbar*)toolbar {
    id ids[4] = {_ak_text("new"), _ak_text("open"), NSToolbarFlexibleSpaceItemIdentifier, _ak_text("find")};
    return [NSArray arrayWithObjects:ids count:4];
}
- (NSToolbarItem*)toolbar:(NSToolbar*)toolbar itemForItemIdentifier:(NSString*)identifier
    willBeInsertedIntoToolbar:(BOOL)flag {
    static const char* const known[3][3] = {
        {"new", "New", "doc.badge.plus"}, {"open", "Open", "folder"}, {"find", "Find", "magnifyingglass"}};
    NSString* label = identifier;
    const char* symbol = "doc";
    for (int k = 0; k < 3; ++k)
        if ([identifier isEqualToString:_ak_text(known[k][0])]) {
            label = _ak_text(known[k][1]);
            symbol = known[k][2];
        }
    NSToolbarItem* item = [[[NSToolbarItem alloc] initWithItemIdentifier:identifier] autorelease];
    [item setLabel:label];
    [item setImage:[NSImage imageWithSystemSymbolName:_ak_text(symbol) accessibilityDescription:label]];
    return item;
}
@end

/* Renders the sample toolbar in the frame of a window that is never shown:
 * the title bar and toolbar live in the frame view, the content view's
 * superview. */
int32_t jx_ak_toolbar_dump(int32_t w, int32_t h, const char* path) {
    if (w <= 0 || h <= 0 || !path) return 0; /* no bitmap of no size */
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    /* The previous capture's window goes before the delegate its toolbar names. */
    [g_capWindow release];
    g_capWindow = nil;
    NSWindow* win = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, w, h) styleMask:15 backing:2 defer:NO];
    [win setReleasedWhenClosed:NO];
    [win setTitle:_ak_text("Jaxtor")];
    [g_capTbDelegate release];
    g_capTbDelegate = [[JXCapToolbarDelegate alloc] init];
    NSToolbar* tb = [[NSToolbar alloc] initWithIdentifier:_ak_text("jx-cap")];
    [tb setDelegate:g_capTbDelegate];
    [tb setDisplayMode:1];
    [win setToolbar:tb];
    [tb release];
    [win layoutIfNeeded];
    NSView* frame = [[win contentView] superview];
    const int32_t ok = frame ? _akWriteRepPPM(_ak_render(frame), path) : 0;
    g_capWindow = win;
    [pool drain];
    return ok;
}

/* ---- window teardown ------------------------------------------------------------------------------ */
/* The control table itself is cleared by the window's own teardown. The
 * toolbar's delegate is the target of its items: a window closed from an
 * item's action still has AppKit sending to that target until the action
 * returns, so it goes after the event, like the window and its toolbar
 * (https://developer.apple.com/documentation/appkit/nswindow/close(),
 * https://developer.apple.com/documentation/appkit/nstoolbaritem/target). */
void _ak_controls_window_closed(int32_t handle) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return;
    for (int32_t i = 0; i < JX_AK_NODES; ++i) {
        g_field_buf[JX_AK_TAG(handle, i)] = NULL;
        g_field_cap[JX_AK_TAG(handle, i)] = 0;
    }
    _ak_release_later(g_tb_delegate[handle]);
    g_tb_delegate[handle] = nil;
    _ak_views_window_closed(handle);
    _ak_textviews_window_closed(handle);
}
