/* The AppKit bridge's drop target and drop indicator: files and the
 * toolkit's table and outline rows dragged onto a window's draw view reach
 * the application's file-drop, item-hover and item-drop hooks; the view
 * core's drop indicator is a transparent overlay window over the draw view.
 * Main thread only.
 *
 * Sections: pasteboard · drop target · drop indicator · automation hooks. */
#include "drivers/appkit/jx_ak_bridge.h"
#include "drivers/appkit/jx_ak_services.h"

#include <stdio.h>
#include <string.h>

/* ---- pasteboard ------------------------------------------------------------------------------- */
/* The toolkit's row pasteboard type. */
static NSString* _ak_row_type(void) { return _ak_text("com.jaxtor.row"); }

static NSString* _ak_row_string(id drag) { return [[drag draggingPasteboard] stringForType:_ak_row_type()]; }

/* The drag's location in the draw view (flipped: from the top left), truncated. */
static void _ak_drop_point(NSView* view, id drag, int32_t* x, int32_t* y) {
    const NSPoint p = [view convertPoint:[drag draggingLocation] fromView:nil];
    *x = (int32_t)p.x;
    *y = (int32_t)p.y;
}

/* The file URLs of the drag, possibly none. */
static NSArray* _ak_drop_urls(id drag) {
    const id classes[1] = {[NSURL class]};
    const id keys[1] = {NSPasteboardURLReadingFileURLsOnlyKey};
    const id vals[1] = {[NSNumber numberWithBool:YES]};
    return [[drag draggingPasteboard] readObjectsForClasses:[NSArray arrayWithObjects:classes count:1]
                                                    options:[NSDictionary dictionaryWithObjects:vals forKeys:keys
                                                                                          count:1]];
}

/* Each file URL of the list separately, in order; 1 when delivered. */
static int32_t _ak_deliver_files(NSView* view, NSArray* urls, int32_t x, int32_t y) {
    jx_ak_drop_fn hook = _ak_file_drop_hook();
    if (!hook || !urls || [urls count] == 0) return 0;
    const int32_t win = _ak_handle_of_draw_view(view);
    for (NSUInteger i = 0; i < [urls count]; ++i) {
        NSURL* url = [urls objectAtIndex:i];
        if ([url isFileURL]) hook([url fileSystemRepresentation], win, x, y);
    }
    return 1;
}

/* ---- drop target ------------------------------------------------------------------------------------ */
static void _ak_hover(NSView* view, id drag, BOOL leaving) {
    NSString* row = _ak_row_string(drag);
    jx_ak_drop_fn hook = _ak_item_hover_hook();
    if (!row || !hook) return;
    int32_t x = -1, y = -1;
    if (!leaving) _ak_drop_point(view, drag, &x, &y);
    hook([row UTF8String], _ak_handle_of_draw_view(view), x, y);
}

NSUInteger _ak_draggingEntered(id self, SEL _cmd, id drag) {
    if (_ak_item_drop_hook() && _ak_row_string(drag)) {
        _ak_hover(self, drag, NO);
        return 1;
    }
    if (_ak_file_drop_hook()) {
        NSArray* urls = _ak_drop_urls(drag);
        return urls && [urls count] > 0 ? 1 : 0;
    }
    return 0;
}

void _ak_draggingExited(id self, SEL _cmd, id drag) {
    if (drag) _ak_hover(self, drag, YES);
}

BOOL _ak_performDragOperation(id self, SEL _cmd, id drag) {
    int32_t x = 0, y = 0;
    _ak_drop_point(self, drag, &x, &y);
    NSString* row = _ak_row_string(drag);
    jx_ak_drop_fn drop = _ak_item_drop_hook();
    if (row && drop) {
        const int32_t win = _ak_handle_of_draw_view(self);
        jx_ak_drop_fn hover = _ak_item_hover_hook();
        if (hover) hover([row UTF8String], win, -1, -1);
        drop([row UTF8String], win, x, y);
        return YES;
    }
    return _ak_deliver_files(self, _ak_drop_urls(drag), x, y) ? YES : NO;
}

/* ---- drop indicator ----------------------------------------------------------------------------------- */
/* The overlay's view: a line from a to b with a dot at b, and the target's
 * rectangle when it has an area; flipped, like the draw view it covers. */
@interface JXLineView : NSView {
@public
    NSPoint a, b;
    NSRect hot;
}
@end

@implementation JXLineView
- (BOOL)isFlipped { return YES; }
- (void)drawRect:(NSRect)dirty {
    [[NSColor clearColor] set];
    NSRectFillUsingOperation(dirty, NSCompositingOperationClear);
    NSColor* ink = [NSColor colorWithCalibratedRed:0.15 green:0.45 blue:0.95 alpha:1];
    [ink setStroke];
    [ink setFill];
    if (hot.size.width > 0 && hot.size.height > 0) {
        NSBezierPath* box = [NSBezierPath bezierPathWithRect:NSMakeRect(hot.origin.x - 1, hot.origin.y - 1,
                                                                        hot.size.width + 2, hot.size.height + 2)];
        [box setLineWidth:2];
        [box stroke];
    }
    double c[4];
    jx_ak_line_controls(a.x, a.y, b.x, b.y, c);
    NSBezierPath* curve = [NSBezierPath bezierPath];
    [curve moveToPoint:a];
    [curve curveToPoint:b controlPoint1:NSMakePoint(c[0], c[1]) controlPoint2:NSMakePoint(c[2], c[3])];
    [curve setLineWidth:2];
    [curve stroke];
    [[NSBezierPath bezierPathWithOvalInRect:NSMakeRect(b.x - 3, b.y - 3, 6, 6)] fill];
}
@end

static NSWindow* g_lineWin[JX_AK_WINDOWS];

void jx_ak_window_line(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t hx,
                       int32_t hy, int32_t hw, int32_t hh) {
    NSView* draw = _ak_draw_view(handle);
    NSWindow* win = _ak_window(handle);
    if (!draw || !win) return;
    NSWindow* overlay = g_lineWin[handle];
    if (!on) {
        if (overlay) {
            [win removeChildWindow:overlay];
            [overlay orderOut:nil];
        }
        return;
    }
    const NSRect screen = [win convertRectToScreen:[draw convertRect:[draw bounds] toView:nil]];
    if (!overlay) {
        overlay = [[NSWindow alloc] initWithContentRect:screen styleMask:0 backing:2 defer:NO];
        [overlay setOpaque:NO];
        [overlay setBackgroundColor:[NSColor clearColor]];
        [overlay setIgnoresMouseEvents:YES];
        [overlay setHasShadow:NO];
        [overlay setReleasedWhenClosed:NO];
        JXLineView* line = [[JXLineView alloc] initWithFrame:NSMakeRect(0, 0, screen.size.width, screen.size.height)];
        [overlay setContentView:line];
        [line release];
        g_lineWin[handle] = overlay;
    }
    const NSRect f = [overlay frame];
    if (f.origin.x != screen.origin.x || f.origin.y != screen.origin.y || f.size.width != screen.size.width ||
        f.size.height != screen.size.height)
        [overlay setFrame:screen display:NO];
    if ([overlay parentWindow] != win) [win addChildWindow:overlay ordered:1];
    JXLineView* line = (JXLineView*)[overlay contentView];
    [line setFrame:NSMakeRect(0, 0, screen.size.width, screen.size.height)];
    line->a = NSMakePoint(x0, y0);
    line->b = NSMakePoint(x1, y1);
    line->hot = NSMakeRect(hx, hy, hw, hh);
    [line setNeedsDisplay:YES];
    [overlay orderFront:nil];
    [line display];
}

/* ---- automation hooks --------------------------------------------------------------------------------------- */
int32_t jx_ak_test_drop_file(int32_t handle, const char* path, int32_t x, int32_t y) {
    NSView* draw = _ak_draw_view(handle);
    if (!draw || !path) return 0;
    const id one[1] = {[NSURL fileURLWithPath:_ak_text(path)]};
    return _ak_deliver_files(draw, [NSArray arrayWithObjects:one count:1], x, y);
}

static int32_t _ak_test_item(jx_ak_drop_fn hook, int32_t handle, const char* item, int32_t x, int32_t y) {
    if (!_ak_draw_view(handle) || !hook) return 0;
    hook(item, handle, x, y);
    return 1;
}

int32_t jx_ak_test_drop_item(int32_t handle, const char* item, int32_t x, int32_t y) {
    return _ak_test_item(_ak_item_drop_hook(), handle, item, x, y);
}

int32_t jx_ak_test_hover_item(int32_t handle, const char* item, int32_t x, int32_t y) {
    return _ak_test_item(_ak_item_hover_hook(), handle, item, x, y);
}

int32_t jx_ak_test_line(int32_t handle, int32_t* x, int32_t* y) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return 0;
    NSWindow* overlay = g_lineWin[handle];
    if (!overlay || ![overlay isVisible]) return 0;
    JXLineView* line = (JXLineView*)[overlay contentView];
    if (x) *x = (int32_t)line->b.x;
    if (y) *y = (int32_t)line->b.y;
    return 1;
}

/* ---- drag tracking and the outline's hit test ------------------------------------------------ */
/* Each step is a loop run inside the mouse-down that began the drag: what
 * timers or posted work served meanwhile close or release waits for that
 * event to end, as AppKit releases a closed window only after the current
 * event (https://developer.apple.com/documentation/appkit/nswindow/close()). */
/* The run's deadline, the application's run ending and a failure end the
 * drag too (_ak_track_next). */
int32_t jx_ak_drag_next(int32_t* x, int32_t* y) {
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_WAKE, nil);
    NSEvent* e = _ak_track_next(0xC0000D4ull); /* mouse up and dragged, any button */
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    const NSInteger type = e ? (NSInteger)[e type] : 2;
    if (e) _ak_note_pointer_mods(e);
    if (type == 2 || type == 4 || type == 26) return 0;
    NSWindow* w = [e window];
    NSView* view = nil;
    for (int32_t h = 1; h < JX_AK_WINDOWS && w && !view; ++h)
        if (_ak_window(h) == w) view = _ak_draw_view(h);
    if (!view) view = w ? [w contentView] : nil;
    const NSPoint p = view ? [view convertPoint:[e locationInWindow] fromView:nil] : [e locationInWindow];
    if (x) *x = (int32_t)p.x;
    if (y) *y = (int32_t)p.y;
    return 1;
}

void* jx_ak_outline_item_at(int32_t handle, int32_t node, int32_t x, int32_t y) {
    if (handle < 1 || handle >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return NULL;
    NSView* view = _ak_draw_view(handle);
    NSView* ctl = view ? _ak_control_at(handle, node) : nil;
    if (!ctl || [ctl isHidden] || ![ctl isKindOfClass:[NSScrollView class]]) return NULL;
    id doc = [(NSScrollView*)ctl documentView];
    if (!doc || ![doc isKindOfClass:[NSOutlineView class]]) return NULL;
    NSOutlineView* o = doc;
    const NSPoint p = [o convertPoint:NSMakePoint(x, y) fromView:view];
    const NSRect ob = [o bounds];
    if (p.x < ob.origin.x || p.y < ob.origin.y || p.x >= ob.origin.x + ob.size.width ||
        p.y >= ob.origin.y + ob.size.height)
        return NULL;
    const NSPoint q = [ctl convertPoint:NSMakePoint(x, y) fromView:view];
    const NSRect sb = [ctl bounds];
    if (q.x < sb.origin.x || q.y < sb.origin.y || q.x >= sb.origin.x + sb.size.width ||
        q.y >= sb.origin.y + sb.size.height)
        return NULL;
    const NSInteger row = [o rowAtPoint:p];
    id item = row >= 0 ? [o itemAtRow:row] : nil;
    return item ? [(NSValue*)item pointerValue] : NULL;
}

int32_t jx_ak_test_hit(int32_t handle, int32_t x, int32_t y) {
    NSView* view = handle >= 1 && handle < JX_AK_WINDOWS ? _ak_draw_view(handle) : nil;
    NSWindow* w = view ? _ak_window(handle) : nil;
    NSView* content = w ? [w contentView] : nil;
    if (!content) return -1;
    /* hitTest: takes the point in the view's superview's coordinates. */
    NSView* frame = [content superview];
    const NSPoint p = frame ? [frame convertPoint:NSMakePoint(x, y) fromView:view]
                            : [content convertPoint:NSMakePoint(x, y) fromView:view];
    for (NSView* v = [content hitTest:p]; v; v = [v superview])
        for (int32_t i = 0; i < JX_AK_NODES; ++i)
            if (_ak_control_at(handle, i) == v) return i;
    return -1;
}

/* The row string of a pasteboard writer, copied into buf; NO when it has none. */
static BOOL _ak_writer_text(id writer, char* buf, int32_t size) {
    NSString* s = writer ? [writer stringForType:_ak_row_type()] : nil;
    if (!s) return NO;
    if (buf && size > 0) snprintf(buf, (size_t)size, "%s", [s UTF8String]);
    return YES;
}

static BOOL _ak_registers_rows(NSView* v) {
    NSArray* types = v ? [v registeredDraggedTypes] : nil;
    for (NSUInteger i = 0; types && i < [types count]; ++i)
        if ([[types objectAtIndex:i] isEqualToString:_ak_row_type()]) return YES;
    return NO;
}

int32_t jx_ak_test_row_drag(int32_t handle, int32_t node, int32_t row, char* buf, int32_t size) {
    if (buf && size > 0) buf[0] = 0;
    if (handle < 1 || handle >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return 0;
    NSView* ctl = _ak_control_at(handle, node);
    if (!ctl || ![ctl isKindOfClass:[NSScrollView class]]) return 0;
    NSTableView* t = [(NSScrollView*)ctl documentView];
    id source = t && [t isKindOfClass:[NSTableView class]] ? [t dataSource] : nil;
    if (!source || ![source respondsToSelector:@selector(tableView:pasteboardWriterForRow:)]) return 0;
    if (!_ak_writer_text([source tableView:t pasteboardWriterForRow:row], buf, size)) return 0;
    return _ak_registers_rows(_ak_draw_view(handle)) ? 1 : 0;
}

int32_t jx_ak_test_outline_drag(int32_t handle, int32_t node, void* item, char* buf, int32_t size) {
    if (buf && size > 0) buf[0] = 0;
    if (handle < 1 || handle >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return 0;
    NSView* ctl = _ak_control_at(handle, node);
    if (!ctl || ![ctl isKindOfClass:[NSScrollView class]]) return 0;
    NSOutlineView* o = [(NSScrollView*)ctl documentView];
    id source = o && [o isKindOfClass:[NSOutlineView class]] ? [o dataSource] : nil;
    if (!source || ![source respondsToSelector:@selector(outlineView:pasteboardWriterForItem:)]) return 0;
    if (!_ak_writer_text([source outlineView:o pasteboardWriterForItem:[NSValue valueWithPointer:item]], buf, size))
        return 0;
    return _ak_registers_rows(o) ? 1 : 0;
}
