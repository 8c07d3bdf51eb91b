/* The AppKit bridge: the jx_ak_ functions of jx_ak.h over AppKit, Foundation,
 * Core Graphics, QuartzCore and libdispatch, and the Objective-C classes the
 * bridge makes at run time. Manual reference counting; everything runs on the
 * main thread except jx_ak_wake_posted.
 *
 * Sections: state · helpers · run-time classes · core and loop · turn pacing ·
 * posted work and busy · headless polling · windows · draw view and window
 * delegate · native controls · drawing primitives · text and fonts · clocks ·
 * automation hooks. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_bridge.h"
#include "drivers/appkit/jx_ak_core.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- state ------------------------------------------------------------------------------ */
static jx_ak_dispatch_fn g_dispatch;
static int32_t g_interactive;
static int32_t g_capture;
static uint8_t g_quit;
static uint32_t g_runSerial; /* counts the application's runs: a deadline belongs to one */
static uint8_t g_stopAsked; /* the loop was asked to stop (the toolkit's run ended) */
static uint8_t g_failing;   /* a failure waits for the driver to take it (jx_ak_loop_fail) */
static jx_ak_hook_fn g_turn_fn;
static NSTimer* g_turn_timer;
static id g_turn_link; /* a CADisplayLink, which exists from macOS 14 on */
static NSTimer* g_turn_backup;
static double g_link_last;
static id g_turn_target;
static jx_ak_hook_fn g_posted_fn;
static _Atomic int32_t g_posted_queued;
static id g_busy_activity;
static id g_appDelegate;
static int32_t g_lastMouseWin;
static int32_t g_pendingResize;
static int32_t g_pendingResizeHandle;
static jx_ak_drop_fn g_fileDrop, g_itemDrop, g_itemHover;

static NSWindow* g_win[JX_AK_WINDOWS];
static NSView* g_view[JX_AK_WINDOWS];
static NSScrollView* g_scroll[JX_AK_WINDOWS];
static NSView* g_shield[JX_AK_WINDOWS];
static int32_t g_winReqX[JX_AK_WINDOWS], g_winReqY[JX_AK_WINDOWS];
static jx_ak_content_fn g_contentFn[JX_AK_WINDOWS];
static void* g_contentUd[JX_AK_WINDOWS];
static int32_t g_native;
static int32_t g_closingHandle; /* the window jx_ak_window_close is closing, 0 otherwise */
static id g_winDelegate;
static Class g_drawViewClass;
static Class g_winDelegateClass;
static NSBitmapImageRep* g_lastRep;
static NSView* g_ctl[JX_AK_WINDOWS * JX_AK_NODES];

static jx_ak_pixcache g_pixCache;

/* Loops run inside the event being handled, the native run's own depth, and
 * the objects whose release waits for those loops to end (_ak_release_later). */
static int32_t g_nestedLoops, g_runDepth;
static id* g_held;
static int32_t g_heldN, g_heldCap;
static uint8_t g_heldFlushQueued;

/* ---- helpers ---------------------------------------------------------------------------------- */
/* UTF-8, else ISO Latin-1; null or undecodable text is the empty string. */
static NSString* _ak_ns(const char* s) {
    NSString* r = s ? [NSString stringWithUTF8String:s] : nil;
    if (!r && s) r = [NSString stringWithCString:s encoding:NSISOLatin1StringEncoding];
    if (!r) r = [NSString stringWithUTF8String:""];
    return r;
}

static NSApplication* _ak_app(void) { return [NSApplication sharedApplication]; }

static int32_t _ak_handle_of_window(NSWindow* w) {
    if (!w) return 0;
    for (int32_t h = 1; h < JX_AK_WINDOWS; ++h)
        if (g_win[h] == w) return h;
    return 0;
}

static int32_t _ak_handle_of_view(NSView* v) {
    for (int32_t h = 1; h < JX_AK_WINDOWS; ++h)
        if (v && g_view[h] == v) return h;
    return 0;
}

static BOOL _ak_slot(int32_t h) { return h >= 1 && h < JX_AK_WINDOWS && g_win[h] != nil; }

/* Stops the native loop: stop: takes effect once an event arrives, so a wake
 * event goes to the head of the queue. */
static void _ak_stop_loop(void) {
    NSApplication* app = _ak_app();
    g_stopAsked = 1;
    [app stop:nil];
    NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined location:NSMakePoint(0, 0)
                                  modifierFlags:0 timestamp:0 windowNumber:0 context:nil subtype:0 data1:0 data2:0];
    [app postEvent:wake atStart:YES];
}

/* ---- run-time classes ----------------------------------------------------------------------------- */
typedef struct {
    const char* sel;
    IMP imp;
    const char* types;
} _ak_method;

static Class _ak_make_class(Class super, const char* name, const _ak_method* m, int n) {
    Class c = objc_allocateClassPair(super, name, 0);
    if (!c) return Nil;
    for (int i = 0; i < n; ++i) class_addMethod(c, sel_registerName(m[i].sel), m[i].imp, m[i].types);
    objc_registerClassPair(c);
    return c;
}

static BOOL _ak_yes(id self, SEL _cmd) { return YES; }
static BOOL _ak_no1(id self, SEL _cmd, id arg) { return NO; }

/* The display link's target: a compiled class with one method. */
@interface JXTurnTarget : NSObject
- (void)tick:(id)link;
@end
@implementation JXTurnTarget
- (void)tick:(id)link {
    g_link_last = CFAbsoluteTimeGetCurrent();
    if (g_turn_fn) g_turn_fn();
    jx_ak_modal_wake();
}
@end

/* ---- core and loop ---------------------------------------------------------------------------------- */
static Class _ak_view_class(void);
static void _ak_stop_loop(void);
static void _ak_run_begins(void);

/* Quit (the standard item, Command-Q, a quit from the Dock, and the log out,
 * restart and shut down AppKit sends as terminate:) reaches the toolkit once,
 * as a Close without a window; the application decides. AppKit hears the
 * decision as its terminate: pages ask: NSTerminateLater now, then
 * replyToApplicationShouldTerminate: YES when the application's run ended
 * (AppKit then ends the process) or NO when it declined, which cancels this
 * termination and nothing else
 * (https://developer.apple.com/documentation/appkit/nsapplication/terminate(_:),
 * https://developer.apple.com/documentation/appkit/nsapplication/terminatereply/terminatelater). */
static NSUInteger _ak_should_terminate(id self, SEL _cmd, id sender) {
    g_stopAsked = 0;
    if (g_dispatch) g_dispatch(8, 0, 0, 0);
    /* The application's handling of the Quit failed (it threw, or work run
     * meanwhile did): nothing was decided, so AppKit hears NSTerminateCancel
     * and the process lives; the stop the failure asked ends the native run
     * only, whose driver then throws the failure to the program
     * (https://developer.apple.com/documentation/appkit/nsapplication/terminatereply/terminatecancel). */
    if (g_failing) return 0; /* NSTerminateCancel */
    const BOOL ends = !g_dispatch || g_stopAsked;
    /* The reply follows the answer, from the run loop AppKit runs meanwhile. */
    dispatch_async(dispatch_get_main_queue(), ^{
        [_ak_app() replyToApplicationShouldTerminate:ends];
    });
    return 2; /* NSTerminateLater */
}

void jx_ak_boot(void) {
    NSApplication* app = _ak_app();
    _ak_run_begins();
    [app finishLaunching];
    if (g_interactive) {
        if (!g_appDelegate) {
            static Class cls;
            if (!cls) {
                /* The toolkit ends its run when its last window goes; AppKit does not end the process then. */
                _ak_method m[2 + JX_AK_EDIT_ACTIONS] = {
                    {"applicationShouldTerminateAfterLastWindowClosed:", (IMP)_ak_no1, "B@:@"},
                    {"applicationShouldTerminate:", (IMP)_ak_should_terminate, "Q@:@"},
                };
                /* The end of the responder chain: edit actions with no window to take them. */
                for (int i = 0; i < JX_AK_EDIT_ACTIONS; ++i)
                    m[2 + i] = (_ak_method){_ak_edit_actions[i], (IMP)_ak_menu_chosen, "v@:@"};
                cls = _ak_make_class([NSObject class], "JXAppDelegate", m, 2 + JX_AK_EDIT_ACTIONS);
            }
            if (cls) g_appDelegate = [[cls alloc] init];
        }
        [app setDelegate:g_appDelegate];
    }
    /* Every Mac application has the standard application menu, Quit and its
     * Command-Q included, from launch: a program without a menu bar of its
     * own still quits. A menu bar the program installs later brings the
     * same application menu first
     * (https://developer.apple.com/design/human-interface-guidelines/the-menu-bar#App-menu). */
    if (![app mainMenu]) jx_ak_menu_set_main(jx_ak_menu_new());
    _ak_view_class();
}

void jx_ak_set_dispatch(jx_ak_dispatch_fn fn) { g_dispatch = fn; }
int32_t jx_ak_interactive(void) { return g_interactive; }
int32_t jx_ak_capture(void) { return g_capture; }
void jx_ak_set_capture(int32_t v) { g_capture = v; }

void jx_ak_set_interactive(int32_t v) {
    NSApplication* app = _ak_app();
    g_interactive = v;
    if (v) [app setActivationPolicy:NSApplicationActivationPolicyRegular];
}

void jx_ak_run(void) {
    NSApplication* app = _ak_app();
    [app activateIgnoringOtherApps:YES];
    /* A run inside the run is a loop inside an event. */
    const int32_t nested = g_runDepth++ > 0;
    if (nested) _ak_nested_loop(1);
    /* The stop asked of a run ends that run's loops alone: the run beneath
     * goes on, and a run that follows starts unasked. */
    const uint8_t outerStop = g_stopAsked;
    g_stopAsked = 0;
    _ak_loop_push(JX_AK_ENDS_BY_STOP, nil);
    if (!g_failing) [app run];
    _ak_loop_pop(1);
    g_stopAsked = nested ? outerStop : 0;
    if (nested) _ak_nested_loop(0);
    --g_runDepth;
}

void jx_ak_stop(void) { _ak_stop_loop(); }
uint8_t jx_ak_quit(void) { return g_quit; }

void jx_ak_close_after_ms(int32_t ms) {
    /* The deadline ends the run whatever the application answers (extra 1);
     * one armed by an earlier run that ended sooner ends nothing. */
    const uint32_t run = g_runSerial;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, (int64_t)ms * (int64_t)NSEC_PER_MSEC), dispatch_get_main_queue(), ^{
        if (run != g_runSerial) return;
        g_quit = 1;
        if (g_dispatch) g_dispatch(8, 0, 0, 1);
        _ak_popup_cancel(); /* a pop-up menu open now ends too */
        _ak_stop_loop();
    });
}

void jx_ak_quit_after_ms(int32_t ms) {
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, (int64_t)ms * (int64_t)NSEC_PER_MSEC), dispatch_get_main_queue(), ^{
        [_ak_app() terminate:nil];
    });
}

int32_t jx_ak_native_count(void) { return g_native; }
void jx_ak_set_file_drop(jx_ak_drop_fn fn) { g_fileDrop = fn; }
void jx_ak_set_item_drop(jx_ak_drop_fn fn) { g_itemDrop = fn; }
void jx_ak_set_item_hover(jx_ak_drop_fn fn) { g_itemHover = fn; }

/* ---- turn pacing ---------------------------------------------------------------------------------------- */
static void _ak_drop_timer(NSTimer** t) {
    if (!*t) return;
    [*t invalidate];
    [*t release];
    *t = nil;
}

void jx_ak_set_turn_hook(jx_ak_hook_fn fn, int32_t ms) {
    _ak_drop_timer(&g_turn_timer);
    _ak_drop_timer(&g_turn_backup);
    if (g_turn_link) {
        [g_turn_link invalidate];
        [g_turn_link release];
        g_turn_link = nil;
    }
    g_turn_fn = fn;
    if (!fn || !g_interactive) return;
    const double interval = ms < 1 ? 1.0 / 60.0 : ms / 1000.0;
    NSRunLoop* loop = [NSRunLoop currentRunLoop];
    if (ms <= 33) {
        NSView* source = nil;
        for (int32_t h = 1; h < JX_AK_WINDOWS && !source; ++h)
            if (g_win[h]) source = [g_win[h] contentView];
        if (!g_turn_target) g_turn_target = [JXTurnTarget new];
        /* Display links exist from macOS 14 on; before, the timer below paces the turn. */
        id link = nil;
        if (@available(macOS 14.0, *)) {
            id from = source ? (id)source : (id)[NSScreen mainScreen];
            if (from && [from respondsToSelector:@selector(displayLinkWithTarget:selector:)])
                link = [from displayLinkWithTarget:g_turn_target selector:@selector(tick:)];
        }
        if (link) {
            if (@available(macOS 14.0, *)) {
                if (ms >= 1 && [link respondsToSelector:@selector(setPreferredFrameRateRange:)]) {
                    const float fps = 1000.0f / (float)ms;
                    CAFrameRateRange range = {1.0f, fps, fps};
                    [link setPreferredFrameRateRange:range];
                }
            }
            [link addToRunLoop:loop forMode:NSRunLoopCommonModes];
            g_turn_link = [link retain];
            g_link_last = CFAbsoluteTimeGetCurrent();
            /* Stands in for a link that stopped ticking (a hidden window). */
            g_turn_backup = [[NSTimer timerWithTimeInterval:interval repeats:YES block:^(NSTimer* t) {
                if (g_turn_fn && CFAbsoluteTimeGetCurrent() - g_link_last > 3 * interval) {
                    g_turn_fn();
                    jx_ak_modal_wake();
                }
            }] retain];
            [loop addTimer:g_turn_backup forMode:NSRunLoopCommonModes];
            return;
        }
    }
    g_turn_timer = [[NSTimer timerWithTimeInterval:interval repeats:YES block:^(NSTimer* t) {
        if (g_turn_fn) g_turn_fn();
        jx_ak_modal_wake();
    }] retain];
    [loop addTimer:g_turn_timer forMode:NSRunLoopCommonModes];
}

/* ---- posted work and busy ----------------------------------------------------------------------------- */
void jx_ak_set_posted_hook(jx_ak_hook_fn fn) { g_posted_fn = fn; }

/* Any number of wakes before the queued call runs cost one call; the flag is
 * cleared before the work runs, so a wake during it queues one more. */
void jx_ak_wake_posted(void) {
    if (atomic_exchange_explicit(&g_posted_queued, 1, memory_order_acq_rel) == 1) return;
    dispatch_async(dispatch_get_main_queue(), ^{
        atomic_store_explicit(&g_posted_queued, 0, memory_order_release);
        if (g_posted_fn) g_posted_fn();
        jx_ak_modal_wake();
    });
}

void jx_ak_set_busy(int32_t busy, const char* reason) {
    if (busy && !g_busy_activity) {
        NSString* why = reason ? _ak_ns(reason) : [NSString stringWithUTF8String:"Working"];
        g_busy_activity = [[[NSProcessInfo processInfo] beginActivityWithOptions:0xEFFFFFull reason:why] retain];
    } else if (!busy && g_busy_activity) {
        [[NSProcessInfo processInfo] endActivity:g_busy_activity];
        [g_busy_activity release];
        g_busy_activity = nil;
    }
}

void jx_ak_call_soon(jx_ak_hook_fn fn) {
    if (!fn) return;
    dispatch_async(dispatch_get_main_queue(), ^{
        fn();
    });
}

/* The toolkit's key for a key-down, as every build gives it: its code (an
 * ASCII character, or a JX_KEY_* code for a key without one), and in
 * *packed the modifiers it names (1 Shift, 4 Control) with the text it
 * types above them (its code point << 8, 0 for none). -1 for a key the
 * toolkit hears nothing of: Command with a key is a key equivalent, never
 * typing nor a Control shortcut of the toolkit's. AppKit gives the keys
 * without a character as the function-key characters of the NSEvent
 * documentation (NSUpArrowFunctionKey 0xF700 ...), and Backspace as
 * NSDeleteCharacter (0x7F). */
static int32_t _ak_key_of(NSEvent* e, int32_t* packed) {
    *packed = 0;
    const NSUInteger flags = [e modifierFlags];
    if (flags & NSEventModifierFlagCommand) return -1;
    NSString* s = [e characters];
    const NSUInteger n = s ? [s length] : 0;
    if (n == 0) return -1;
    uint32_t c = [s characterAtIndex:0];
    if (c >= 0xD800 && c <= 0xDBFF && n > 1) {
        const uint32_t lo = [s characterAtIndex:1];
        if (lo >= 0xDC00 && lo <= 0xDFFF) c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
    }
    const int ctrl = (flags & NSEventModifierFlagControl) != 0;
    const int32_t mods = ((flags & NSEventModifierFlagShift) ? 1 : 0) | (ctrl ? 4 : 0);
    /* A Control chord is named by its key, as AppKit gives it without
     * Control ("charactersIgnoringModifiers",
     * https://developer.apple.com/documentation/appkit/nsevent/charactersignoringmodifiers):
     * the characters Control makes would read Ctrl+C (3) as Enter and
     * Ctrl+Y (25) as Shift+Tab. A letter gives its control character, the
     * keys of [, \ and ] give 27 to 29, another key its character. */
    NSString* plain = ctrl ? [e charactersIgnoringModifiers] : nil;
    const uint32_t p = plain && [plain length] > 0 ? [plain characterAtIndex:0] : 0;
    if (p > 0x20 && p < 0x7F) {
        int32_t key = (int32_t)p;
        if (p >= 'a' && p <= 'z') key = (int32_t)(p - 'a' + 1);
        else if (p >= 'A' && p <= 'Z') key = (int32_t)(p - 'A' + 1);
        else if (p == '[' || p == '{') key = 27;
        else if (p == '\\' || p == '|') key = 28;
        else if (p == ']' || p == '}') key = 29;
        *packed = mods;
        return key;
    }
    int32_t key = 0;
    switch (c) {
        case 0xF700: key = 0x4800; break; /* NSUpArrowFunctionKey */
        case 0xF701: key = 0x5000; break; /* NSDownArrowFunctionKey */
        case 0xF702: key = ctrl ? 0x7300 : 0x4B00; break; /* NSLeftArrowFunctionKey */
        case 0xF703: key = ctrl ? 0x7400 : 0x4D00; break; /* NSRightArrowFunctionKey */
        case 0xF728: key = 0x5300; break; /* NSDeleteFunctionKey: forward delete */
        case 0xF729: key = 0x4700; break; /* NSHomeFunctionKey */
        case 0xF72B: key = 0x4F00; break; /* NSEndFunctionKey */
        case 0xF72C: key = 0x4900; break; /* NSPageUpFunctionKey */
        case 0xF72D: key = 0x5100; break; /* NSPageDownFunctionKey */
        case 0x7F: key = 8; break;        /* NSDeleteCharacter: Backspace */
        case 0x03: key = 13; break;       /* NSEnterCharacter */
        case 0x19: key = 9; break;        /* NSBackTabCharacter: Shift+Tab */
        default:
            if (c >= 0xF700 && c <= 0xF8FF) return -1; /* another function key: no code */
            key = c < 0x80 ? (int32_t)c : 0;
            /* Text: a character, never a control one, and no Control chord. */
            if (c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !ctrl) *packed = (int32_t)(c << 8);
            break;
    }
    *packed |= mods;
    return key;
}

/* The modifiers of the last pointer event handed on: Shift and Control of
 * its modifierFlags ("NSEvent.ModifierFlags",
 * https://developer.apple.com/documentation/appkit/nsevent/modifierflags-swift.struct). */
static int32_t g_ptrMods;
void _ak_note_pointer_mods(NSEvent* e) {
    const NSUInteger f = e ? [e modifierFlags] : 0;
    g_ptrMods = ((f & NSEventModifierFlagShift) ? 1 : 0) | ((f & NSEventModifierFlagControl) ? 4 : 0);
}
int32_t jx_ak_pointer_modifiers(void) { return g_ptrMods; }

/* A left press's extra: the window's handle, and above it the press's place
 * in a multi-click as AppKit counts it (clickCount). */
static int32_t _ak_press_extra(int32_t handle, NSEvent* e) {
    NSInteger clicks = [e clickCount];
    if (clicks < 0) clicks = 0;
    if (clicks > 0x7FFF) clicks = 0x7FFF;
    return (handle & 0xFFFF) | (int32_t)(clicks << 16);
}

/* What the headless poll makes of a native event: a key and a left press
 * are decoded for the application (no window is key headless, so sendEvent:
 * would take a key nowhere); 0 for any other, which goes to sendEvent:. A
 * key comes as _ak_key_of gives it: the packed modifiers and text as y, the
 * code as extra. */
static int32_t _ak_decode(NSEvent* e, int32_t* x, int32_t* y, int32_t* extra) {
    *x = *y = *extra = 0;
    if ([e type] == NSEventTypeKeyDown) {
        const int32_t key = _ak_key_of(e, y);
        if (key < 0) return -1;
        *extra = key;
        return 4;
    }
    if ([e type] == NSEventTypeLeftMouseDown) {
        NSWindow* w = [e window];
        NSView* content = w ? [w contentView] : nil;
        NSPoint p = [e locationInWindow];
        if (content) p = [content convertPoint:p fromView:nil];
        g_lastMouseWin = _ak_handle_of_window(w);
        _ak_note_pointer_mods(e);
        *x = (int32_t)p.x;
        *y = (int32_t)p.y;
        *extra = _ak_press_extra(g_lastMouseWin, e);
        return 1;
    }
    return 0;
}

/* Every native event already queued goes where the native loop would send it
 * (sendEvent:), so input reaches the toolkit through the dispatch callback;
 * headless, keys and presses reach it decoded as jx_ak_next_event delivers
 * them. Taking an event also serves the main queue's due work. No wait: the
 * limit is now. */
void jx_ak_pump(void) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSApplication* app = _ak_app();
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_WAKE, nil);
    while (!g_failing) {
        NSEvent* e = [app nextEventMatchingMask:NSEventMaskAny untilDate:[NSDate dateWithTimeIntervalSinceNow:0]
                                         inMode:NSDefaultRunLoopMode dequeue:YES];
        if (!e || g_failing) break;
        int32_t x = 0, y = 0, extra = 0;
        const int32_t kind = g_interactive ? 0 : _ak_decode(e, &x, &y, &extra);
        if (kind > 0 && g_dispatch) g_dispatch(kind, x, y, extra);
        else if (!kind) [app sendEvent:e];
    }
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    [pool drain];
}

/* ---- modal sessions ------------------------------------------------------------------------------ */
/* AppKit's modal sessions: while one runs, the application takes mouse
 * events only in the session's window, which is key
 * (https://developer.apple.com/documentation/appkit/nsapplication/beginmodalsession(for:)),
 * and the session is run a pass at a time with runModalSession:, which
 * handles the events pending for that window and returns, so the caller
 * waits for input between passes rather than polling
 * (https://developer.apple.com/documentation/appkit/nsapplication/runmodalsession(_:)).
 * The session's window is a child of the window it serves, which keeps it
 * above that window
 * (https://developer.apple.com/documentation/appkit/nswindow/addchildwindow(_:ordered:)). */
#define JX_AK_MODAL_MAX 16
typedef struct {
    NSModalSession session; /* null once ended (its window closed first) */
    NSWindow* window;       /* retained while the session runs */
    NSWindow* owner;        /* retained while the window is its child */
    int32_t handle;
} _ak_modal;
static _ak_modal g_modal[JX_AK_MODAL_MAX];
static int32_t g_modalDepth;

static void _ak_modal_finish(_ak_modal* m) {
    if (m->session) [_ak_app() endModalSession:m->session];
    m->session = NULL;
    if (m->owner && m->window && [m->window parentWindow] == m->owner) [m->owner removeChildWindow:m->window];
    [m->owner release];
    [m->window release];
    m->owner = nil;
    m->window = nil;
}

void jx_ak_modal_begin(int32_t handle, int32_t owner) {
    if (!g_interactive || !_ak_slot(handle) || g_modalDepth >= JX_AK_MODAL_MAX) return;
    _ak_modal* m = &g_modal[g_modalDepth++];
    m->handle = handle;
    m->window = [g_win[handle] retain];
    m->owner = nil;
    if (owner != handle && _ak_slot(owner)) {
        m->owner = [g_win[owner] retain];
        [m->owner addChildWindow:m->window ordered:1 /* NSWindowAbove */];
    }
    m->session = [_ak_app() beginModalSessionForWindow:m->window];
}

/* The window a session served is key again once the session is over, as
 * the toolkit has it. Which window AppKit makes key when the session's
 * window closes, no page says: without this, a window opened meanwhile could
 * be key to AppKit and not to the toolkit, and the user's click in it would
 * tell no one. `below`: the sessions still running under it. */
static void _ak_modal_give_back_key(NSWindow* owner, int32_t below) {
    if (!owner || !g_interactive || ![owner isVisible]) return;
    if (below > 0 && g_modal[below - 1].session && g_modal[below - 1].window != owner) return;
    [owner makeKeyAndOrderFront:nil];
}

void jx_ak_modal_end(int32_t handle) {
    for (int32_t i = g_modalDepth - 1; i >= 0; --i) {
        if (g_modal[i].handle != handle) continue;
        NSWindow* owner = [g_modal[i].owner retain];
        const BOOL innermost = i == g_modalDepth - 1;
        _ak_modal_finish(&g_modal[i]);
        memmove(&g_modal[i], &g_modal[i + 1], sizeof(_ak_modal) * (size_t)(g_modalDepth - i - 1));
        --g_modalDepth;
        if (innermost) _ak_modal_give_back_key(owner, i);
        [owner release];
        return;
    }
}

/* A session's window closing ends its session (its entry stays until
 * jx_ak_modal_end, so begins and ends still pair). */
static void _ak_modal_window_closing(int32_t handle) {
    for (int32_t i = 0; i < g_modalDepth; ++i) {
        if (g_modal[i].handle != handle || !g_modal[i].session) continue;
        NSWindow* owner = [g_modal[i].owner retain];
        _ak_modal_finish(&g_modal[i]);
        if (i == g_modalDepth - 1) _ak_modal_give_back_key(owner, i);
        [owner release];
    }
}

/* Every run of the application boots first, and starts clean: the quit that
 * ended the last run (its deadline, its last window closing) and a deadline
 * it armed that is still to come end nothing of this one. A boot inside a
 * run (one nested in an event, or under a box) leaves that run alone. */
static void _ak_run_begins(void) {
    if (g_runDepth > 0 || g_nestedLoops > 0 || g_modalDepth > 0) return;
    g_quit = 0;
    ++g_runSerial;
}

int32_t jx_ak_modal_active(void) { return g_modalDepth > 0 && g_modal[g_modalDepth - 1].session != NULL; }

/* The step's wait: only an event ends it early
 * (https://developer.apple.com/documentation/appkit/nsapplication/nextevent(matching:until:inmode:dequeue:)),
 * while timers and the main queue run inside it. Work of the toolkit's that
 * ran there (a timer's, posted work, an action sent without an event) may
 * have ended the session, which the toolkit's loop sees only once the step
 * returns: an event of the application's own, first in the queue, ends the
 * wait at once, and the session's pass takes it. */
static int32_t g_modalWaiting, g_modalWoken;
/* The loop depth (g_loopN, below) of the session pass running now, 0 for none. */
static int32_t g_loopN;
static int32_t g_modalPassLoop;

void jx_ak_modal_wake(void) {
    /* Inside a pass, which dispatches every event pending: the pass ends
     * after the event whose handling reached the toolkit (stopModal, "paired
     * with" beginModalSession(for:), makes runModalSession: answer
     * NSModalResponseStop:
     * https://developer.apple.com/documentation/appkit/nsapplication/stopmodal()).
     * The toolkit sees what that did (its panel answered, the session over)
     * before the next key is taken: keys typed after the answer stay queued
     * for the window that takes input once the session is over. Only the
     * pass's own loop: an alert's loop nested in it is not the pass's. */
    if (g_modalPassLoop > 0 && g_modalPassLoop == g_loopN) {
        [_ak_app() stopModal];
        return;
    }
    if (!g_modalWaiting || g_modalWoken) return;
    g_modalWoken = 1;
    NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined location:NSMakePoint(0, 0)
                                  modifierFlags:0 timestamp:0 windowNumber:0 context:nil subtype:0 data1:0 data2:0];
    [_ak_app() postEvent:wake atStart:YES];
}

void jx_ak_modal_step(int32_t timeoutMs) {
    if (!jx_ak_modal_active()) return;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSApplication* app = _ak_app();
    const double wait = timeoutMs < 1 ? 0.05 : timeoutMs / 1000.0;
    /* Waits without taking the event, serving timers and the main queue as
     * the modal panel mode does; the session then handles what came. */
    const int32_t outer = g_modalWaiting, outerWoken = g_modalWoken;
    g_modalWaiting = 1;
    g_modalWoken = 0;
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_WAKE, nil);
    if (!g_failing)
        [app nextEventMatchingMask:NSEventMaskAny untilDate:[NSDate dateWithTimeIntervalSinceNow:wait]
                            inMode:NSModalPanelRunLoopMode dequeue:NO];
    const int32_t woken = g_modalWoken;
    g_modalWaiting = outer;
    g_modalWoken = outerWoken;
    const int32_t outerPass = g_modalPassLoop;
    g_modalPassLoop = g_loopN;
    /* Work of the toolkit's ran in the wait (a press its action answered, a
     * timer's): the toolkit's loop sees what it did before the session takes
     * another event, as after a pass the work stopped. Its panel may be over,
     * and keys queued meanwhile are then the window beneath's, not the
     * panel's. The wake event stays queued; whichever loop takes it next
     * ignores it. */
    if (!woken && jx_ak_modal_active() && !g_failing) [app runModalSession:g_modal[g_modalDepth - 1].session];
    g_modalPassLoop = outerPass;
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    [pool drain];
}

/* ---- headless polling ------------------------------------------------------------------------------------- */
int32_t jx_ak_next_event(int32_t timeoutMs, int32_t* kind, int32_t* x, int32_t* y, int32_t* key) {
    int32_t k = 0, px = 0, py = 0, ch = 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    if (g_pendingResize >= 1) {
        --g_pendingResize;
        k = 9;
        px = g_pendingResizeHandle;
    } else {
        double limit = timeoutMs / 1000.0;
        if (timeoutMs < 1) {
            [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.02]];
            limit = 0.05;
        }
        NSApplication* app = _ak_app();
        NSEvent* e = [app nextEventMatchingMask:NSEventMaskAny untilDate:[NSDate dateWithTimeIntervalSinceNow:limit]
                                         inMode:NSDefaultRunLoopMode dequeue:YES];
        if (!e) {
            k = g_quit ? 8 : 0;
        } else {
            int32_t win = 0;
            k = _ak_decode(e, &px, &py, &win);
            if (k == 4) ch = win;
            if (!k) [app sendEvent:e];
            if (k < 0) k = 0; /* a key the toolkit hears nothing of */
        }
    }
    [pool drain];
    *kind = k;
    *x = px;
    *y = py;
    *key = ch;
    return k;
}

/* ---- windows ------------------------------------------------------------------------------------------------ */
int32_t jx_ak_window_create(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t handle = 0;
    for (int32_t i = 1; i < JX_AK_WINDOWS && !handle; ++i)
        if (!g_win[i]) handle = i;
    if (!handle) return 0;
    NSWindow* win = [[_ak_window_class() alloc] initWithContentRect:NSMakeRect(x, y, w, h)
                                                styleMask:NSWindowStyleMaskTitledClosableResizable
                                                  backing:NSBackingStoreBuffered
                                                    defer:NO];
    [win setReleasedWhenClosed:NO];
    /* Native controls arrive after the window is shown: Tab moves through
     * them only if the key view loop follows every view added. */
    [win setAutorecalculatesKeyViewLoop:YES];
    NSView* view = [[_ak_view_class() alloc] initWithFrame:NSMakeRect(0, 0, w, h)];
    const id types[2] = {NSPasteboardTypeFileURL, _ak_ns("com.jaxtor.row")};
    [view registerForDraggedTypes:[NSArray arrayWithObjects:types count:2]];
    if (g_interactive) {
        NSScrollView* sv = [[NSScrollView alloc] initWithFrame:NSMakeRect(0, 0, w, h)];
        [sv setHasVerticalScroller:YES];
        [sv setHasHorizontalScroller:YES];
        [sv setAutohidesScrollers:YES];
        [sv setScrollerStyle:NSScrollerStyleOverlay];
        [sv setBorderType:NSNoBorder];
        [sv setDrawsBackground:NO];
        [view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
        [sv setDocumentView:view];
        [win setContentView:sv];
        g_scroll[handle] = sv;
    } else {
        [win setContentView:view];
    }
    g_win[handle] = win;
    g_view[handle] = view;
    g_winReqX[handle] = x;
    g_winReqY[handle] = y;
    ++g_native;
    return handle;
}

void jx_ak_window_set_content(int32_t handle, jx_ak_content_fn fn, void* ud) {
    if (!_ak_slot(handle)) return;
    g_contentFn[handle] = fn;
    g_contentUd[handle] = ud;
}

static Class _ak_win_delegate_class(void);

void jx_ak_window_open(int32_t handle) {
    if (!_ak_slot(handle) || !g_interactive) return;
    NSWindow* w = g_win[handle];
    if (!g_winDelegate) g_winDelegate = [[_ak_win_delegate_class() alloc] init];
    [w setDelegate:g_winDelegate];
    NSScreen* screen = [w screen];
    if (!screen) screen = [NSScreen mainScreen];
    if (screen) {
        const NSRect f = [screen frame];
        [w setFrameTopLeftPoint:NSMakePoint(g_winReqX[handle], f.origin.y + f.size.height - g_winReqY[handle])];
    }
    /* A window opened while a box or panel runs (a modal session, a loop
     * inside an event) is shown without being asked to become key: the box
     * keeps the keyboard, and the window takes input once the user turns to
     * it after the box. AppKit's pages leave open whether it could become
     * key meanwhile (beginModalSession(for:) makes the session's window key,
     * https://developer.apple.com/documentation/appkit/nsapplication/beginmodalsession(for:);
     * other windows receive no events while it runs,
     * https://developer.apple.com/documentation/appkit/nswindow/workswhenmodal);
     * not asking holds under either reading. */
    if (g_modalDepth > 0 || g_nestedLoops > 0) [w orderFront:nil];
    else [w makeKeyAndOrderFront:nil];
    /* The toolkit's own first responder, if any, stays: the draw view takes the keys for it. */
    _ak_focus_quietly(w, g_view[handle]);
}

void jx_ak_window_front(int32_t handle) {
    if (!_ak_slot(handle) || !g_interactive) return;
    [_ak_app() activateIgnoringOtherApps:YES];
    [g_win[handle] makeKeyAndOrderFront:nil];
}

/* Gives up the bridge's hold on o once the event being handled has returned
 * to the loop. The main queue alone is not enough: a loop run inside that
 * event (a panel's modal steps, an alert's own loop, a pump) serves it too,
 * while AppKit's tracking of the control whose action ran the loop is still
 * on the stack beneath. Releases the queue serves inside such a loop wait
 * for the last of them to end. */

static void _ak_hold(id o) {
    if (g_heldN == g_heldCap) {
        const int32_t cap = g_heldCap ? g_heldCap * 2 : 64;
        id* grown = (id*)realloc(g_held, sizeof(id) * (size_t)cap);
        if (!grown) return; /* kept for good rather than freed under AppKit */
        g_held = grown;
        g_heldCap = cap;
    }
    g_held[g_heldN++] = o;
}

static void _ak_release_held(void) {
    g_heldFlushQueued = 0;
    if (g_nestedLoops > 0) return; /* another loop began: its end queues this again */
    while (g_heldN > 0) [g_held[--g_heldN] release];
}

void _ak_release_later(id o) {
    if (!o) return;
    void* held = o; /* not an object to the block: its copy takes no hold of its own */
    dispatch_async(dispatch_get_main_queue(), ^{
        if (g_nestedLoops > 0) _ak_hold((id)held);
        else [(id)held release];
    });
}

/* No loop inside an event runs any more: what was held goes once the main
 * queue is next served, after the event being handled. */
static void _ak_loops_settled(void) {
    if (g_nestedLoops > 0 || g_heldN == 0 || g_heldFlushQueued) return;
    g_heldFlushQueued = 1;
    dispatch_async(dispatch_get_main_queue(), ^{
        _ak_release_held();
    });
}

void _ak_nested_loop(int32_t entering) {
    if (entering) {
        ++g_nestedLoops;
        return;
    }
    if (g_nestedLoops > 0) --g_nestedLoops;
    _ak_loops_settled();
}

/* ---- loops and failures ---------------------------------------------------------------------- */
typedef struct {
    int32_t endsBy;
    id menu; /* borrowed: the menu tracked */
} _ak_loop;
#define JX_AK_LOOPS_MAX 64
static _ak_loop g_loops[JX_AK_LOOPS_MAX];
static int32_t g_loopN; /* may pass the maximum: those deeper are not ended by a failure */
static void _ak_wake_loops(void) {
    NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined location:NSMakePoint(0, 0)
                                  modifierFlags:0 timestamp:0 windowNumber:0 context:nil subtype:0 data1:0 data2:0];
    [_ak_app() postEvent:wake atStart:YES];
}

/* Ends the innermost loop as AppKit's pages have it: stop: ends the run
 * once an event arrives; abortModal ends an application-modal loop from
 * anywhere but a callout of that loop's own, as the work of a timer or the
 * main queue is (https://developer.apple.com/documentation/appkit/nsapplication/abortmodal());
 * cancelTracking closes a menu with nothing chosen
 * (https://developer.apple.com/documentation/appkit/nsmenu/canceltracking()). */
static void _ak_end_innermost(void) {
    if (g_loopN < 1 || g_loopN > JX_AK_LOOPS_MAX) return;
    const _ak_loop* l = &g_loops[g_loopN - 1];
    switch (l->endsBy) {
        case JX_AK_ENDS_BY_STOP: _ak_stop_loop(); break;
        case JX_AK_ENDS_BY_ABORT: [_ak_app() abortModal]; break;
        case JX_AK_ENDS_BY_CANCEL: [(NSMenu*)l->menu cancelTracking]; break;
        default: _ak_wake_loops(); break;
    }
}

void _ak_loop_push(int32_t endsBy, id menu) {
    if (g_loopN < JX_AK_LOOPS_MAX) g_loops[g_loopN] = (_ak_loop){endsBy, menu};
    ++g_loopN;
}

void _ak_loop_pop(int32_t toToolkit) {
    if (g_loopN > 0) --g_loopN;
    if (g_failing && !toToolkit) _ak_end_innermost();
}

int32_t _ak_failing(void) { return g_failing; }

void jx_ak_loop_fail(void) {
    if (g_failing) return;
    g_failing = 1;
    _ak_end_innermost();
}

void jx_ak_loop_failure_taken(void) { g_failing = 0; }

/* Whether a loop the bridge tracks the pointer in is to end: a failure
 * waits, or the native run it serves is ending (its deadline passed, its
 * last window closed, it was asked to stop). */
static BOOL _ak_tracking_ends(void) { return g_failing || (g_runDepth > 0 && (g_quit || g_stopAsked)); }

/* The application-defined wake event ends the wait when the loop is to end,
 * and goes back to the head of the queue for the loop beneath; any other
 * wakes nothing here. Timers and the main queue run in the event-tracking
 * mode meanwhile. */
NSEvent* _ak_track_next(uint64_t mask) {
    NSApplication* app = _ak_app();
    for (;;) {
        if (_ak_tracking_ends()) return nil;
        NSEvent* e = [app nextEventMatchingMask:mask | (1ull << NSEventTypeApplicationDefined)
                                      untilDate:[NSDate distantFuture]
                                         inMode:NSEventTrackingRunLoopMode
                                        dequeue:YES];
        if (!e) return nil;
        if ([e type] != NSEventTypeApplicationDefined) return e;
        if (_ak_tracking_ends()) {
            [app postEvent:e atStart:YES];
            return nil;
        }
    }
}

void jx_ak_window_close(int32_t handle) {
    if (!_ak_slot(handle)) return;
    jx_ak_gl_close(handle); /* its GL surfaces go with it */
    NSWindow* w = g_win[handle];
    _ak_modal_window_closing(handle);
    g_closingHandle = handle;
    [w close];
    g_closingHandle = 0;
    [w setDelegate:nil];
    /* Released after the current event, as close() releases a window
     * (https://developer.apple.com/documentation/appkit/nswindow/close()):
     * the window may be closing from inside its own control's action, and
     * AppKit goes on using that control, its view and the window until the
     * action returns. */
    _ak_release_later(w);
    _ak_release_later(g_view[handle]);
    _ak_release_later(g_scroll[handle]);
    _ak_release_later(g_shield[handle]);
    g_win[handle] = nil;
    g_view[handle] = nil;
    g_scroll[handle] = nil;
    g_shield[handle] = nil;
    /* A later window with this handle starts without native controls. */
    for (int32_t i = 0; i < JX_AK_NODES; ++i) {
        NSView** slot = &g_ctl[JX_AK_TAG(handle, i)];
        if (*slot) {
            _ak_release_later(*slot);
            *slot = nil;
        }
    }
    _ak_controls_window_closed(handle);
    g_contentFn[handle] = 0;
    g_contentUd[handle] = 0;
    --g_native;
}

void jx_ak_window_set_title(int32_t handle, const char* s) {
    if (_ak_slot(handle)) [g_win[handle] setTitle:_ak_ns(s)];
}

void jx_ak_window_set_subtitle(int32_t handle, const char* s) {
    if (_ak_slot(handle) && [g_win[handle] respondsToSelector:@selector(setSubtitle:)])
        [g_win[handle] setSubtitle:_ak_ns(s)];
}

void jx_ak_window_set_modified(int32_t handle, int32_t on) {
    if (_ak_slot(handle)) [g_win[handle] setDocumentEdited:on != 0];
}

void jx_ak_window_set_min_size(int32_t handle, int32_t w, int32_t h) {
    if (_ak_slot(handle)) [g_win[handle] setContentMinSize:NSMakeSize(w, h)];
}

/* Interactive windows only: the document keeps height h and scrolls vertically. */
void jx_ak_content_size(int32_t handle, int32_t w, int32_t h) {
    if (handle < 0 || handle >= JX_AK_WINDOWS || !g_win[handle] || !g_scroll[handle]) return;
    [g_view[handle] setFrame:NSMakeRect(0, 0, w, h)];
    [g_view[handle] setAutoresizingMask:NSViewWidthSizable];
}

void jx_ak_set_scroll(int32_t handle, int32_t x, int32_t y) {
    if (_ak_slot(handle) && g_scroll[handle]) [g_view[handle] scrollPoint:NSMakePoint(x, y)];
}

void jx_ak_content_geometry(int32_t handle, int32_t* w, int32_t* h) {
    int32_t cw = 0, ch = 0;
    if (_ak_slot(handle)) {
        NSView* content = [g_win[handle] contentView];
        if (content) {
            const NSRect b = [content bounds];
            cw = (int32_t)b.size.width;
            ch = (int32_t)b.size.height;
        }
    }
    if (w) *w = cw;
    if (h) *h = ch;
}

/* Interactive: AppKit repaints later. Headless: at once, into a bitmap of one
 * pixel per point, which replaces the last one. */
void jx_ak_window_invalidate(int32_t handle) {
    if (handle < 1 || handle >= JX_AK_WINDOWS || !g_view[handle]) return;
    NSView* v = g_view[handle];
    if (g_interactive) {
        [v setNeedsDisplay:YES];
        return;
    }
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const NSRect b = [v bounds];
    NSBitmapImageRep* rep = [v bitmapImageRepForCachingDisplayInRect:b];
    if (!rep || [rep pixelsWide] != (NSInteger)b.size.width) {
        NSBitmapImageRep* exact = [[NSBitmapImageRep alloc]
            initWithBitmapDataPlanes:NULL pixelsWide:(NSInteger)b.size.width pixelsHigh:(NSInteger)b.size.height
                       bitsPerSample:8 samplesPerPixel:4 hasAlpha:YES isPlanar:NO
                      colorSpaceName:rep ? [rep colorSpaceName] : nil bytesPerRow:0 bitsPerPixel:0];
        if (exact) {
            [exact setSize:b.size];
            [exact autorelease];
        }
        rep = exact;
    }
    if (rep) {
        [v cacheDisplayInRect:b toBitmapImageRep:rep];
        [rep retain];
        [g_lastRep release];
        g_lastRep = rep;
    }
    [pool drain];
}

/* ---- draw view and window delegate ------------------------------------------------------------------------- */
static NSPoint _ak_in_view(NSView* view, NSEvent* e) { return [view convertPoint:[e locationInWindow] fromView:nil]; }

static void _ak_draw_rect(id self, SEL _cmd, NSRect dirty) {
    const int32_t h = _ak_handle_of_view(self);
    if (!h || !g_contentFn[h]) return;
    const NSRect b = [self bounds];
    g_contentFn[h](h, 0, 0, (int32_t)b.size.width, (int32_t)b.size.height, g_contentUd[h]);
}

static void _ak_mouse_down(id self, SEL _cmd, NSEvent* e) {
    if (!g_dispatch) return;
    _ak_note_pointer_mods(e);
    const NSPoint p = _ak_in_view(self, e);
    const int32_t kind = ([e modifierFlags] & NSEventModifierFlagControl) ? 16 : 1;
    const int32_t h = _ak_handle_of_view(self);
    g_dispatch(kind, (int32_t)p.x, (int32_t)p.y, kind == 1 ? _ak_press_extra(h, e) : h);
}

static void _ak_right_mouse_down(id self, SEL _cmd, NSEvent* e) {
    if (!g_dispatch) return;
    _ak_note_pointer_mods(e);
    const NSPoint p = _ak_in_view(self, e);
    g_dispatch(16, (int32_t)p.x, (int32_t)p.y, _ak_handle_of_view(self));
}

static void _ak_mouse_moved(id self, SEL _cmd, NSEvent* e) {
    if (!g_dispatch) return;
    _ak_note_pointer_mods(e);
    const NSPoint p = _ak_in_view(self, e);
    g_dispatch(15, (int32_t)p.x, (int32_t)p.y, _ak_handle_of_view(self));
}

static void _ak_scroll_wheel(id self, SEL _cmd, NSEvent* e) {
    if (!g_dispatch) return;
    _ak_note_pointer_mods(e);
    const NSPoint p = _ak_in_view(self, e);
    const int32_t amount = jx_ak_wheel_amount([e scrollingDeltaY], [e hasPreciseScrollingDeltas] ? 1 : 0);
    g_dispatch(11, (int32_t)p.x, (int32_t)p.y, jx_ak_wheel_extra(_ak_handle_of_view(self), amount));
}

/* The event is consumed: not passed to the next responder. */
static void _ak_key_down(id self, SEL _cmd, NSEvent* e) {
    if (!g_dispatch) return;
    int32_t packed = 0;
    const int32_t key = _ak_key_of(e, &packed);
    if (key >= 0) g_dispatch(4, _ak_handle_of_view(self), packed, key);
}

/* One area over the visible rectangle for entering, leaving and moving,
 * active while the application is (one "active" option, as AppKit requires);
 * then the superclass's own update, which AppKit asks overrides to call. */
void _ak_update_tracking(id self, SEL _cmd) {
    NSArray* areas = [self trackingAreas];
    /* Removing changes the array: take a snapshot count first, remove from the end. */
    for (NSUInteger n = areas ? [areas count] : 0; n > 0; --n) [self removeTrackingArea:[areas objectAtIndex:n - 1]];
    const NSUInteger options = NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveInActiveApp |
                               NSTrackingInVisibleRect;
    NSTrackingArea* a = [[NSTrackingArea alloc] initWithRect:NSMakeRect(0, 0, 0, 0) options:options owner:self
                                                    userInfo:nil];
    if (a) [self addTrackingArea:a];
    [a release];
    /* The nearest superclass with an implementation of its own (the view
     * classes made here share this one). */
    Class up = class_getSuperclass(object_getClass(self));
    while (up && class_getMethodImplementation(up, _cmd) == (IMP)_ak_update_tracking) up = class_getSuperclass(up);
    if (up) ((void (*)(id, SEL))class_getMethodImplementation(up, _cmd))(self, _cmd);
}

/* Undo and Redo that reach the draw view: while a native editor of the
 * window is first responder (a field's editor, a native text view), they
 * undo its own typing with the undo manager its responder chain answers, as
 * AppKit's undo: does past the draw view ("Using Undo in AppKit-Based
 * Applications",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/UndoArchitecture/Articles/AppKitUndo.html);
 * with none, they are the toolkit's. */
static void _ak_draw_undo_or_redo(id self, SEL _cmd, id sender, BOOL redo) {
    NSWindow* w = [(NSView*)self window];
    NSResponder* first = w ? [w firstResponder] : nil;
    if (first && first != self && _ak_tv_undo_redo(first, redo)) return;
    if (first && first != self &&
        ([first isKindOfClass:[NSTextView class]] || [first isKindOfClass:[NSTextField class]])) {
        NSUndoManager* um = [first undoManager];
        if (redo) [um redo];
        else [um undo];
        return;
    }
    _ak_menu_chosen(self, _cmd, sender);
}
static void _ak_draw_undo(id self, SEL _cmd, id sender) { _ak_draw_undo_or_redo(self, _cmd, sender, NO); }
static void _ak_draw_redo(id self, SEL _cmd, id sender) { _ak_draw_undo_or_redo(self, _cmd, sender, YES); }

static Class _ak_view_class(void) {
    if (g_drawViewClass) return g_drawViewClass;
    _ak_method m[13 + JX_AK_EDIT_ACTIONS] = {
        {"drawRect:", (IMP)_ak_draw_rect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}"},
        {"isFlipped", (IMP)_ak_yes, "B@:"},
        {"acceptsFirstResponder", (IMP)_ak_yes, "B@:"},
        {"mouseDown:", (IMP)_ak_mouse_down, "v@:@"},
        {"keyDown:", (IMP)_ak_key_down, "v@:@"},
        {"mouseMoved:", (IMP)_ak_mouse_moved, "v@:@"},
        {"rightMouseDown:", (IMP)_ak_right_mouse_down, "v@:@"},
        {"scrollWheel:", (IMP)_ak_scroll_wheel, "v@:@"},
        {"updateTrackingAreas", (IMP)_ak_update_tracking, "v@:"},
        {"draggingEntered:", (IMP)_ak_draggingEntered, "Q@:@"},
        {"draggingUpdated:", (IMP)_ak_draggingEntered, "Q@:@"},
        {"draggingExited:", (IMP)_ak_draggingExited, "v@:@"},
        {"performDragOperation:", (IMP)_ak_performDragOperation, "B@:@"},
    };
    /* Edit actions that reach the draw view found no native responder below it: the toolkit's. */
    for (int i = 0; i < JX_AK_EDIT_ACTIONS; ++i) {
        IMP imp = (IMP)_ak_menu_chosen;
        if (!strcmp(_ak_edit_actions[i], "undo:")) imp = (IMP)_ak_draw_undo;
        else if (!strcmp(_ak_edit_actions[i], "redo:")) imp = (IMP)_ak_draw_redo;
        m[13 + i] = (_ak_method){_ak_edit_actions[i], imp, "v@:@"};
    }
    g_drawViewClass = _ak_make_class([NSView class], "JXDrawView", m, (int)(sizeof m / sizeof m[0]));
    return g_drawViewClass;
}

/* A window closed by the user: the application hears a Close naming it on
 * the next pass of the loop (unless the slot changed meanwhile) and closes
 * its window, stopping itself when none is left. Without an application, or
 * when the window is closed through jx_ak_window_close, the run ends only
 * once no other window is on screen. */
static void _ak_will_close(id self, SEL _cmd, NSNotification* n) {
    NSWindow* w = [n object];
    const int32_t h = _ak_handle_of_window(w);
    if (h && h != g_closingHandle && g_dispatch) {
        [w retain];
        dispatch_async(dispatch_get_main_queue(), ^{
            if (g_win[h] == w && g_dispatch) g_dispatch(8, h, 0, 0);
            [w release];
        });
        return;
    }
    int32_t others = 0;
    for (int32_t i = 1; i < JX_AK_WINDOWS; ++i)
        if (g_win[i] && i != h && [g_win[i] isVisible]) ++others;
    if (others == 0) {
        g_quit = 1;
        _ak_stop_loop();
    }
}

/* The close box asks the application before anything goes: it hears a
 * Close naming the window and decides (a program guarding unsaved work may
 * ask the user first, or decline). AppKit closes nothing itself: a window
 * the application closed is gone already, and one it kept stays on screen
 * (https://developer.apple.com/documentation/appkit/nswindowdelegate/windowshouldclose(_:),
 * https://developer.apple.com/documentation/appkit/nswindow/performclose(_:)). */
static BOOL _ak_should_close(id self, SEL _cmd, NSWindow* w) {
    const int32_t h = _ak_handle_of_window(w);
    if (!h || !g_dispatch) return YES;
    [w retain];
    g_dispatch(8, h, 0, 0);
    [w release];
    return NO;
}

static void _ak_schedule_resize(NSWindow* w) {
    const int32_t h = _ak_handle_of_window(w);
    if (!g_dispatch || !h) return;
    [w retain];
    dispatch_async(dispatch_get_main_queue(), ^{
        if (g_win[h] == w && g_dispatch) g_dispatch(9, h, 0, 0);
        [w release];
    });
}

static void _ak_did_resize(id self, SEL _cmd, NSNotification* n) {
    NSWindow* w = [n object];
    if ([w inLiveResize]) {
        const int32_t h = _ak_handle_of_window(w);
        if (h && g_dispatch) g_dispatch(9, h, 0, 0);
    } else {
        _ak_schedule_resize(w);
    }
}

static void _ak_did_end_live_resize(id self, SEL _cmd, NSNotification* n) { _ak_schedule_resize([n object]); }

/* Whatever took the click that made it key (a native control, the title
 * bar), the window is the one the user works in now. */
static void _ak_did_become_key(id self, SEL _cmd, NSNotification* n) {
    const int32_t h = _ak_handle_of_window([n object]);
    if (h && g_dispatch) g_dispatch(JX_AK_BECAME_KEY, h, 0, 0);
}

static Class _ak_win_delegate_class(void) {
    if (g_winDelegateClass) return g_winDelegateClass;
    const _ak_method m[] = {
        {"windowWillClose:", (IMP)_ak_will_close, "v@:@"},
        {"windowDidResize:", (IMP)_ak_did_resize, "v@:@"},
        {"windowDidEndLiveResize:", (IMP)_ak_did_end_live_resize, "v@:@"},
        {"windowDidBecomeKey:", (IMP)_ak_did_become_key, "v@:@"},
        {"windowShouldClose:", (IMP)_ak_should_close, "B@:@"},
    };
    g_winDelegateClass = _ak_make_class([NSObject class], "JXWinDelegate", m, 5);
    return g_winDelegateClass;
}

/* ---- native controls ------------------------------------------------------------------------------------------ */
static NSView* _ak_control(int32_t win, int32_t node) {
    if (win < 1 || win >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return nil;
    return g_ctl[JX_AK_TAG(win, node)];
}

int32_t jx_ak_has_control(int32_t win, int32_t node) { return _ak_control(win, node) != nil; }

void jx_ak_set_control_frame(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    NSView* c = _ak_control(win, node);
    if (c) _ak_place(c, x, y, w, h);
}

/* The area a control leaves is redrawn, and a control that appears draws itself. */
void jx_ak_set_control_hidden(int32_t win, int32_t node, int32_t hidden) {
    NSView* c = _ak_control(win, node);
    if (!c) return;
    if (hidden) {
        NSView* sup = [c superview];
        if (sup) [sup setNeedsDisplayInRect:[c frame]];
        [c setHidden:YES];
    } else {
        [c setHidden:NO];
        [c setNeedsDisplay:YES];
    }
}

void jx_ak_set_control_enabled(int32_t win, int32_t node, int32_t on) {
    NSView* c = _ak_control(win, node);
    if (c && [c respondsToSelector:@selector(setEnabled:)]) [(NSControl*)c setEnabled:on != 0];
}

/* ---- drawing primitives ---------------------------------------------------------------------------------------- */
static NSColor* _ak_color(int32_t r, int32_t g, int32_t b, int32_t a) {
    return [NSColor colorWithRed:r / 255.0 green:g / 255.0 blue:b / 255.0 alpha:a / 255.0];
}

static CGContextRef _ak_cg(void) {
    NSGraphicsContext* c = [NSGraphicsContext currentContext];
    return c ? [c CGContext] : NULL;
}

void jx_ak_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    [_ak_color(r, g, b, a) setFill];
    NSRectFillUsingOperation(NSMakeRect(x, y, w, h), NSCompositingOperationSourceOver);
}

void jx_ak_clear(int32_t x, int32_t y, int32_t w, int32_t h) {
    NSRectFillUsingOperation(NSMakeRect(x, y, w, h), NSCompositingOperationClear);
}

static void _ak_release_image(void* image) { CGImageRelease((CGImageRef)image); }

void jx_ak_draw_pixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, int32_t sx, int32_t sy, int32_t sw,
                       int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t alpha) {
    CGContextRef cg = _ak_cg();
    if (alpha < 1 || dh < 1 || dw < 1 || sh < 1 || sw < 1 || h < 1 || w < 1 || !data || !cg) return;
    g_pixCache.release = _ak_release_image;
    CGImageRef image = (CGImageRef)jx_ak_pixcache_find(&g_pixCache, data, w, h, format);
    if (!image) {
        /* The image is made over the cache's own copy, released with its entry. */
        uint8_t* copy = jx_ak_pixcache_prepare(&g_pixCache, data, w, h, format);
        if (!copy) return;
        const size_t rowBytes = (size_t)w * 4;
        CGDataProviderRef provider = CGDataProviderCreateWithData(NULL, copy, rowBytes * (size_t)h, NULL);
        CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
        image = provider && space ? CGImageCreate((size_t)w, (size_t)h, 8, 32, rowBytes, space,
                                                  jx_ak_bitmap_info(format), provider, NULL, true,
                                                  kCGRenderingIntentDefault)
                                  : NULL;
        if (provider) CGDataProviderRelease(provider);
        if (space) CGColorSpaceRelease(space);
        jx_ak_pixcache_commit(&g_pixCache, image);
        if (!image) return;
    }
    CGImageRef part = CGImageCreateWithImageInRect(image, NSMakeRect(sx, sy, sw, sh));
    if (!part) return;
    CGContextSaveGState(cg);
    CGContextSetAlpha(cg, alpha > 254 ? 1.0 : alpha / 255.0);
    CGContextSetInterpolationQuality(cg, kCGInterpolationHigh);
    /* The view is flipped: flip back so the first row lands at dy. */
    CGContextTranslateCTM(cg, dx, dy + dh);
    CGContextScaleCTM(cg, 1, -1);
    CGContextDrawImage(cg, NSMakeRect(0, 0, dw, dh), part);
    CGContextRestoreGState(cg);
    CGImageRelease(part);
}

static NSDictionary* _ak_attrs(NSFont* font, NSColor* color) {
    if (color) {
        const id keys[2] = {NSForegroundColorAttributeName, NSFontAttributeName};
        const id values[2] = {color, font};
        return [NSDictionary dictionaryWithObjects:values forKeys:keys count:2];
    }
    const id keys[1] = {NSFontAttributeName};
    const id values[1] = {font};
    return [NSDictionary dictionaryWithObjects:values forKeys:keys count:1];
}

void jx_ak_text(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a, int32_t size) {
    NSFont* font = [NSFont systemFontOfSize:jx_ak_font_size(size)];
    [_ak_ns(s) drawAtPoint:NSMakePoint(x, y) withAttributes:_ak_attrs(font, _ak_color(r, g, b, a))];
}

void jx_ak_poly(const int16_t* points, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!points || n < 3) return;
    [_ak_color(r, g, b, a) setFill];
    NSBezierPath* path = [NSBezierPath bezierPath];
    [path moveToPoint:NSMakePoint(points[0], points[1])];
    for (int32_t i = 1; i < n; ++i) [path lineToPoint:NSMakePoint(points[2 * i], points[2 * i + 1])];
    [path closePath];
    [path fill];
}

void jx_ak_tri(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
               int32_t b) {
    [_ak_color(r, g, b, 255) setFill];
    NSBezierPath* path = [NSBezierPath bezierPath];
    [path moveToPoint:NSMakePoint(x0, y0)];
    [path lineToPoint:NSMakePoint(x1, y1)];
    [path lineToPoint:NSMakePoint(x2, y2)];
    [path closePath];
    [path fill];
}

static void _ak_path_move(void* p, double x, double y) { [(NSBezierPath*)p moveToPoint:NSMakePoint(x, y)]; }
static void _ak_path_line(void* p, double x, double y) { [(NSBezierPath*)p lineToPoint:NSMakePoint(x, y)]; }
static void _ak_path_curve(void* p, double c1x, double c1y, double c2x, double c2y, double x, double y) {
    [(NSBezierPath*)p curveToPoint:NSMakePoint(x, y) controlPoint1:NSMakePoint(c1x, c1y)
                     controlPoint2:NSMakePoint(c2x, c2y)];
}
static void _ak_path_close(void* p) { [(NSBezierPath*)p closePath]; }

void jx_ak_stroke_path(const int32_t* ops, int32_t n, int32_t startCap, int32_t endCap, int32_t join,
                       const int32_t* dash, int32_t ndash, int32_t phase, double width, int32_t r, int32_t g,
                       int32_t b, int32_t a) {
    if (!ops || n < 1) return;
    NSBezierPath* path = [NSBezierPath bezierPath];
    const jx_ak_path_sink sink = {path, _ak_path_move, _ak_path_line, _ak_path_curve, _ak_path_close};
    jx_ak_stroke_walk(ops, n, &sink);
    [path setLineWidth:width];
    [path setLineCapStyle:(NSUInteger)jx_ak_cap_style(startCap, endCap)];
    [path setLineJoinStyle:(NSUInteger)jx_ak_join_style(join)];
    double pattern[JX_AK_MAX_DASH];
    const int32_t count = jx_ak_dash_pattern(dash, ndash, pattern);
    if (count > 0) [path setLineDash:pattern count:count phase:phase];
    else [path setLineDash:NULL count:0 phase:0];
    [_ak_color(r, g, b, a) setStroke];
    [path stroke];
}

void jx_ak_clip_push(int32_t x, int32_t y, int32_t w, int32_t h) {
    CGContextRef cg = _ak_cg();
    if (!cg) return;
    CGContextSaveGState(cg);
    CGContextClipToRect(cg, NSMakeRect(x, y, w, h));
}

void jx_ak_clip_round(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius) {
    CGContextRef cg = _ak_cg();
    if (!cg) return;
    CGContextSaveGState(cg);
    if (w < 1 || h < 1) {
        CGContextClipToRect(cg, NSMakeRect(0, 0, 0, 0));
        return;
    }
    const double r = jx_ak_clip_radius(w, h, radius);
    if (r <= 0) {
        CGContextClipToRect(cg, NSMakeRect(x, y, w, h));
        return;
    }
    CGPathRef path = CGPathCreateWithRoundedRect(NSMakeRect(x, y, w, h), r, r, NULL);
    CGContextAddPath(cg, path);
    CGContextClip(cg);
    CGPathRelease(path);
}

void jx_ak_clip_pop(void) {
    CGContextRef cg = _ak_cg();
    if (cg) CGContextRestoreGState(cg);
}

void jx_ak_layer_begin(int32_t x, int32_t y, int32_t w, int32_t h) {
    CGContextRef cg = _ak_cg();
    if (!cg) return;
    CGContextSaveGState(cg);
    CGContextBeginTransparencyLayerWithRect(cg, NSMakeRect(x, y, w, h), NULL);
}

void jx_ak_layer_end(void) {
    CGContextRef cg = _ak_cg();
    if (!cg) return;
    CGContextEndTransparencyLayer(cg);
    CGContextRestoreGState(cg);
}

/* ---- text and fonts ------------------------------------------------------------------------------------------------- */
static NSFont* _ak_named_font(const char* family, double size, int32_t bold, int32_t italic, BOOL lookUpEmpty) {
    NSFont* font = nil;
    if (lookUpEmpty || (family && family[0])) font = [NSFont fontWithName:_ak_ns(family) size:size];
    if (!font) font = [NSFont systemFontOfSize:size];
    NSFontManager* fm = [NSFontManager sharedFontManager];
    if (bold) font = [fm convertFont:font toHaveTrait:NSFontBoldTrait];
    if (italic) font = [fm convertFont:font toHaveTrait:NSFontItalicTrait];
    return font;
}

static NSFont* _ak_weighted_font(const char* family, int32_t weight, int32_t italic, double size) {
    const double v = jx_ak_font_weight(weight);
    const id tkeys[1] = {NSFontWeightTrait};
    const id tvals[1] = {[NSNumber numberWithDouble:v]};
    NSDictionary* traits = [NSDictionary dictionaryWithObjects:tvals forKeys:tkeys count:1];
    NSDictionary* attrs;
    if (family && family[0]) {
        const id keys[2] = {NSFontFamilyAttribute, NSFontTraitsAttribute};
        const id vals[2] = {_ak_ns(family), traits};
        attrs = [NSDictionary dictionaryWithObjects:vals forKeys:keys count:2];
    } else {
        const id keys[1] = {NSFontTraitsAttribute};
        const id vals[1] = {traits};
        attrs = [NSDictionary dictionaryWithObjects:vals forKeys:keys count:1];
    }
    NSFont* font = [NSFont fontWithDescriptor:[NSFontDescriptor fontDescriptorWithFontAttributes:attrs] size:size];
    if (!font) font = [NSFont systemFontOfSize:size weight:v];
    if (italic) font = [[NSFontManager sharedFontManager] convertFont:font toHaveTrait:NSFontItalicTrait];
    return font;
}

static int32_t _ak_measure(const char* s, NSFont* font) {
    return jx_ak_ceil_points([_ak_ns(s) sizeWithAttributes:_ak_attrs(font, nil)].width);
}

int32_t jx_ak_text_width(const char* s, int32_t size) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int32_t w = _ak_measure(s, [NSFont systemFontOfSize:jx_ak_font_size(size)]);
    [pool drain];
    return w;
}

int32_t jx_ak_text_width_font(const char* s, const char* family, int32_t size, int32_t bold, int32_t italic) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int32_t w = _ak_measure(s, _ak_named_font(family, jx_ak_font_size(size), bold, italic, NO));
    [pool drain];
    return w;
}

void jx_ak_text_font(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, const char* family,
                     int32_t size, int32_t bold, int32_t italic) {
    NSFont* font = _ak_named_font(family, jx_ak_font_size(size), bold, italic, YES);
    [_ak_ns(s) drawAtPoint:NSMakePoint(x, y) withAttributes:_ak_attrs(font, _ak_color(r, g, b, 255))];
}

int32_t jx_ak_text_width_weight(const char* s, const char* family, int32_t size, int32_t weight, int32_t italic) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int32_t w = _ak_measure(s, _ak_weighted_font(family, weight, italic, jx_ak_font_size(size)));
    [pool drain];
    return w;
}

int32_t jx_ak_text_ascent(const char* family, int32_t size, int32_t weight, int32_t italic) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const int32_t a = jx_ak_ceil_points([_ak_weighted_font(family, weight, italic, size <= 0 ? 12 : size) ascender]);
    [pool drain];
    return a;
}

void jx_ak_text_weight(const char* s, int32_t x, int32_t y, const char* family, int32_t size, int32_t weight,
                       int32_t italic, int32_t r, int32_t g, int32_t b, int32_t a) {
    NSFont* font = _ak_weighted_font(family, weight, italic, jx_ak_font_size(size));
    [_ak_ns(s) drawAtPoint:NSMakePoint(x, y) withAttributes:_ak_attrs(font, _ak_color(r, g, b, a))];
}

/* ---- clocks ------------------------------------------------------------------------------------------------------------ */
/* Counted from each clock's first call; the count wraps at 2^32. */
static double g_msBase, g_usBase;

int32_t jx_ak_now_ms(void) {
    const double up = [[NSProcessInfo processInfo] systemUptime];
    if (g_msBase == 0) g_msBase = up;
    return jx_ak_clock_wrap((up - g_msBase) * 1000.0);
}

int32_t jx_ak_now_us(void) {
    const double up = [[NSProcessInfo processInfo] systemUptime];
    if (g_usBase == 0) g_usBase = up;
    return jx_ak_clock_wrap((up - g_usBase) * 1000000.0);
}

/* ---- automation hooks --------------------------------------------------------------------------------------------------- */
void jx_ak_post_quit(void) { g_quit = 1; }

void jx_ak_post_resize(int32_t handle, int32_t w, int32_t h) {
    if (_ak_slot(handle)) [g_win[handle] setContentSize:NSMakeSize(w, h)];
    g_pendingResizeHandle = handle;
    ++g_pendingResize;
}

static void _ak_post_mouse_event(int32_t handle, NSEventType type, int32_t x, int32_t y) {
    if (!_ak_slot(handle) || !g_view[handle]) return;
    NSWindow* w = g_win[handle];
    const NSPoint p = [g_view[handle] convertPoint:NSMakePoint(x, y) toView:nil];
    NSEvent* e = [NSEvent mouseEventWithType:type location:p modifierFlags:0 timestamp:0
                                windowNumber:[w windowNumber] context:nil eventNumber:0 clickCount:1 pressure:1.0f];
    [_ak_app() postEvent:e atStart:NO];
}

void jx_ak_post_click(int32_t handle, int32_t x, int32_t y) {
    _ak_post_mouse_event(handle, NSEventTypeLeftMouseDown, x, y);
    _ak_post_mouse_event(handle, NSEventTypeLeftMouseUp, x, y);
}

void jx_ak_post_mouse(int32_t handle, int32_t type, int32_t x, int32_t y) {
    _ak_post_mouse_event(handle, type == 1 ? NSEventTypeLeftMouseDown : type == 2 ? NSEventTypeLeftMouseUp
                                                                                 : NSEventTypeLeftMouseDragged, x, y);
}

void jx_ak_post_key(int32_t ch) {
    const unsigned short unit = (unsigned short)(ch & 0xFFFF);
    /* One UTF-16 unit as UTF-8 (a lone surrogate cannot be spelled and becomes U+FFFD). */
    char utf8[4] = {0};
    unsigned u = unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
    if (u < 0x80) utf8[0] = (char)u;
    else if (u < 0x800) utf8[0] = (char)(0xC0 | (u >> 6)), utf8[1] = (char)(0x80 | (u & 63));
    else utf8[0] = (char)(0xE0 | (u >> 12)), utf8[1] = (char)(0x80 | ((u >> 6) & 63)), utf8[2] = (char)(0x80 | (u & 63));
    NSString* s = [NSString stringWithUTF8String:utf8];
    NSEvent* e = [NSEvent keyEventWithType:NSEventTypeKeyDown location:NSMakePoint(0, 0) modifierFlags:0 timestamp:0
                              windowNumber:0 context:nil characters:s charactersIgnoringModifiers:s isARepeat:NO
                                   keyCode:0];
    [_ak_app() postEvent:e atStart:NO];
}

int32_t jx_ak_last_mouse_win(void) { return g_lastMouseWin; }
int32_t jx_ak_turn_paced_by_display(void) { return g_turn_link ? 1 : g_turn_timer ? 0 : -1; }

void jx_ak_test_pause_turn_link(int32_t on) {
    if (g_turn_link) [g_turn_link setPaused:on != 0];
}

int32_t jx_ak_test_busy(void) { return g_busy_activity != nil; }

int32_t jx_ak_test_screen_hz(void) {
    NSScreen* screen = nil;
    for (int32_t h = 1; h < JX_AK_WINDOWS && !screen; ++h)
        if (g_win[h]) screen = [g_win[h] screen];
    if (!screen) screen = [NSScreen mainScreen];
    if (@available(macOS 12.0, *)) return screen ? (int32_t)[screen maximumFramesPerSecond] : 60;
    return 60; /* screens report their rate from macOS 12 on */
}

static uint8_t g_liveProbeDone;

/* Resizes the window as a user's drag would, keeping its top edge, and runs
 * the loop in the tracking mode for ms milliseconds. */
void jx_ak_test_live_resize(int32_t handle, int32_t w, int32_t h, int32_t ms) {
    g_liveProbeDone = 0;
    dispatch_async(dispatch_get_main_queue(), ^{
        const double started = CFAbsoluteTimeGetCurrent();
        if (_ak_slot(handle)) {
            NSWindow* win = g_win[handle];
            const NSRect old = [win frame];
            const NSRect f = [win frameRectForContentRect:NSMakeRect(0, 0, w, h)];
            const NSRect to = NSMakeRect(old.origin.x, old.origin.y + old.size.height - f.size.height, f.size.width,
                                         f.size.height);
            [win setFrame:to display:YES animate:YES];
            const double left = started + ms / 1000.0 - CFAbsoluteTimeGetCurrent();
            [[NSRunLoop currentRunLoop] runMode:NSEventTrackingRunLoopMode
                                     beforeDate:[NSDate dateWithTimeIntervalSinceNow:left > 0 ? left : 0]];
        }
        g_liveProbeDone = 1;
    });
}

uint8_t jx_ak_test_live_done(void) { return g_liveProbeDone; }

uint8_t jx_ak_in_live_resize(int32_t handle) { return _ak_slot(handle) && [g_win[handle] inLiveResize] ? 1 : 0; }

/* The frame's top-left corner in top-down screen coordinates; -1, -1 without
 * a window or a screen. */
void jx_ak_window_topleft(int32_t handle, int32_t* x, int32_t* y) {
    if (x) *x = -1;
    if (y) *y = -1;
    if (handle < 0 || handle >= JX_AK_WINDOWS || !g_win[handle]) return;
    NSScreen* screen = [g_win[handle] screen];
    if (!screen) screen = [NSScreen mainScreen];
    if (!screen) return;
    const NSRect f = [g_win[handle] frame], s = [screen frame];
    if (x) *x = (int32_t)f.origin.x;
    if (y) *y = (int32_t)(s.origin.y + s.size.height - (f.origin.y + f.size.height));
}

int32_t jx_ak_window_modified(int32_t handle) { return _ak_slot(handle) && [g_win[handle] isDocumentEdited] ? 1 : 0; }

int32_t jx_ak_window_subtitle(int32_t handle, char* buf, int32_t cap) {
    if (buf && cap > 0) buf[0] = 0;
    if (!_ak_slot(handle) || ![g_win[handle] respondsToSelector:@selector(subtitle)]) return 0;
    NSString* sub = [g_win[handle] subtitle];
    if (!sub) return 0;
    if (buf && cap > 0) snprintf(buf, (size_t)cap, "%s", [sub UTF8String] ? [sub UTF8String] : "");
    return 1;
}

/* ---- shared with the other bridge files (jx_ak_bridge.h) ------------------------------------------------------ */
NSView* _ak_draw_view(int32_t handle) { return handle >= 1 && handle < JX_AK_WINDOWS ? g_view[handle] : nil; }
NSWindow* _ak_window(int32_t handle) { return handle >= 1 && handle < JX_AK_WINDOWS ? g_win[handle] : nil; }
NSView** _ak_ctl_slot(int32_t win, int32_t node) {
    if (win < 1 || win >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return NULL;
    return &g_ctl[JX_AK_TAG(win, node)];
}
NSView** _ak_shield_slot(int32_t handle) { return handle >= 1 && handle < JX_AK_WINDOWS ? &g_shield[handle] : NULL; }
jx_ak_dispatch_fn _ak_dispatch_hook(void) { return g_dispatch; }
NSString* _ak_text(const char* s) { return _ak_ns(s); }
Class _ak_class_with(Class super, const char* name, const char* const* sels, const IMP* imps,
                     const char* const* types, int n) {
    _ak_method m[8];
    if (n > 8) return Nil;
    for (int i = 0; i < n; ++i) m[i] = (_ak_method){sels[i], imps[i], types[i]};
    return _ak_make_class(super, name, m, n);
}
NSView* _ak_control_at(int32_t handle, int32_t node) {
    if (handle < 1 || handle >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return nil;
    return g_ctl[JX_AK_TAG(handle, node)];
}
NSBitmapImageRep* _ak_last_rep(void) { return g_lastRep; }
int32_t _ak_handle_of_draw_view(NSView* view) { return _ak_handle_of_view(view); }
jx_ak_drop_fn _ak_file_drop_hook(void) { return g_fileDrop; }
jx_ak_drop_fn _ak_item_drop_hook(void) { return g_itemDrop; }
jx_ak_drop_fn _ak_item_hover_hook(void) { return g_itemHover; }

void _ak_install_window(int32_t handle, NSWindow* window, NSView* view) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return;
    if (!g_win[handle] && window) ++g_native;
    [window retain];
    [view retain];
    [g_win[handle] release];
    [g_view[handle] release];
    g_win[handle] = window;
    g_view[handle] = view;
}
