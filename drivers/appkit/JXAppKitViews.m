/* The bridge's native tables, outlines and scroll views: NSTableView and
 * NSOutlineView inside their scroll views, fed from the toolkit's views
 * through C hooks and reporting selections, expansion and row drags back; and
 * native scroll views whose documents the toolkit paints and whose user
 * scrolling it hears of. Manual reference
 * counting; main thread only.
 *
 * Sections: state · helpers · table source · outline source · tables and
 * outlines · scroll documents · scroll views · window teardown. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_bridge.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- state ------------------------------------------------------------------------------ */
static jx_ak_tbl_rows_fn g_tbl_rows;
static jx_ak_tbl_cell_fn g_tbl_cell;
static jx_ak_tbl_cols_fn g_tbl_cols;
static jx_ak_tbl_title_fn g_tbl_title;
static jx_ak_tbl_width_fn g_tbl_width;
static jx_ak_tbl_flag_fn g_tbl_multi;
static jx_ak_tbl_selset_fn g_tbl_selset;
static jx_ak_tbl_dragtext_fn g_tbl_drag_text;
static jx_ak_ol_children_fn g_ol_children;
static jx_ak_ol_child_fn g_ol_child;
static jx_ak_ol_expandable_fn g_ol_expandable;
static jx_ak_ol_value_fn g_ol_value;
static jx_ak_ol_didexpand_fn g_ol_didexpand;
static jx_ak_ol_dragtext_fn g_ol_dragtext;
static jx_ak_ol_isexpanded_fn g_ol_isexpanded;
/* Set while the driver expands or collapses items to match the toolkit: not the user's doing. */
static int32_t g_ol_syncing;
/* Set while the driver itself changes a native selection: AppKit's reports of it are not the user's. */
static int32_t g_tbl_reloading;

static id g_tbl_src[JX_AK_WINDOWS * JX_AK_NODES];
static id g_ol_src[JX_AK_WINDOWS * JX_AK_NODES];

#define JX_AK_SCROLL_DOCS 128
static jx_ak_scroll_content_fn g_scroll_content;
static NSView* g_scrolldoc_view[JX_AK_SCROLL_DOCS];
static void* g_scrolldoc_sv[JX_AK_SCROLL_DOCS];
static int32_t g_scrolldoc_tag[JX_AK_SCROLL_DOCS];
static int32_t g_scrolldoc_n;
static int32_t g_akReparentN;
static Class g_scrollDocClass;
static jx_ak_value_fn g_scroll_changed;
/* Set while the bridge itself scrolls: the user's scrolling only is reported. */
static int32_t g_scroll_quiet;

/* ---- helpers ------------------------------------------------------------------------------ */
static BOOL _ak_in_range(int32_t win, int32_t node) {
    return win >= 1 && win < JX_AK_WINDOWS && node >= 0 && node < JX_AK_NODES;
}

static NSString* _ak_row_type(void) { return _ak_text("com.jaxtor.row"); }

/* The entry of (win, node) when it is a scroll view, else nil. */
static NSScrollView* _ak_scroll_at(int32_t win, int32_t node) {
    NSView** slot = _ak_ctl_slot(win, node);
    return slot && *slot && [*slot isKindOfClass:[NSScrollView class]] ? (NSScrollView*)*slot : nil;
}

NSView* _ak_scroll_document(int32_t win, int32_t node) {
    NSScrollView* sv = _ak_in_range(win, node) ? _ak_scroll_at(win, node) : nil;
    return sv ? [sv documentView] : nil;
}

/* The table (or outline) inside the entry of (win, node), else nil. */
static NSTableView* _ak_table_at(int32_t win, int32_t node) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    id doc = sv ? [sv documentView] : nil;
    return doc && [doc isKindOfClass:[NSTableView class]] ? doc : nil;
}

static int32_t _ak_column_index(NSTableColumn* column) {
    NSString* ident = column ? [column identifier] : nil;
    return ident ? (int32_t)[ident intValue] : 0;
}

/* Stores a new source for an index, releasing the one it held. */
static void _ak_set_source(id* table, int32_t win, int32_t node, id src) {
    id* slot = &table[JX_AK_TAG(win, node)];
    [*slot release];
    *slot = src;
}

/* The selected rows in ascending order, through a local array up to 64 of them. */
static void _ak_report_selection(void* peer, NSTableView* t) {
    if (g_tbl_reloading || !peer || !g_tbl_selset || !t) return;
    NSIndexSet* set = [t selectedRowIndexes];
    const NSUInteger n = set ? [set count] : 0;
    int32_t local[64];
    int32_t* rows = n <= 64 ? local : (int32_t*)malloc(sizeof(int32_t) * n);
    if (!rows) return;
    NSUInteger k = 0;
    for (NSUInteger i = n ? [set firstIndex] : (NSUInteger)NSNotFound; i != (NSUInteger)NSNotFound && k < n;
         i = [set indexGreaterThanIndex:i])
        rows[k++] = (int32_t)i;
    g_tbl_selset(peer, rows, (int32_t)k);
    if (rows != local) free(rows);
}

/* ---- table source --------------------------------------------------------------------------- */
@interface JXTableSource : NSObject {
@public
    void* peer; /* the toolkit table, not retained; cleared when it goes */
}
@end

@implementation JXTableSource
- (NSInteger)numberOfRowsInTableView:(NSTableView*)table {
    return peer && g_tbl_rows ? g_tbl_rows(peer) : 0;
}

- (NSView*)tableView:(NSTableView*)table viewForTableColumn:(NSTableColumn*)column row:(NSInteger)row {
    NSString* ident = _ak_text("jxcell");
    NSTableCellView* cell = [table makeViewWithIdentifier:ident owner:self];
    if (!cell) {
        cell = [[[NSTableCellView alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)] autorelease];
        [cell setIdentifier:ident];
        NSTextField* tf = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
        [tf setBordered:NO];
        [tf setEditable:NO];
        [tf setSelectable:NO];
        [tf setDrawsBackground:NO];
        [tf setBackgroundColor:[NSColor clearColor]];
        [tf setUsesSingleLineMode:YES];
        [tf setLineBreakMode:4];
        [tf setFont:[NSFont systemFontOfSize:[NSFont smallSystemFontSize]]];
        [tf setTranslatesAutoresizingMaskIntoConstraints:NO];
        [cell addSubview:tf];
        [cell setTextField:tf];
        const id cs[3] = {[[tf leadingAnchor] constraintEqualToAnchor:[cell leadingAnchor] constant:2],
                          [[tf trailingAnchor] constraintEqualToAnchor:[cell trailingAnchor] constant:-2],
                          [[tf centerYAnchor] constraintEqualToAnchor:[cell centerYAnchor]]};
        [NSLayoutConstraint activateConstraints:[NSArray arrayWithObjects:cs count:3]];
        [tf release];
    }
    const char* text = peer && g_tbl_cell ? g_tbl_cell(peer, (int32_t)row, _ak_column_index(column)) : NULL;
    [[cell textField] setStringValue:_ak_text(text)];
    return cell;
}

- (id)tableView:(NSTableView*)table pasteboardWriterForRow:(NSInteger)row {
    const char* text = peer && g_tbl_drag_text ? g_tbl_drag_text(peer, (int32_t)row) : NULL;
    if (!text) return nil;
    NSPasteboardItem* item = [[[NSPasteboardItem alloc] init] autorelease];
    [item setString:_ak_text(text) forType:_ak_row_type()];
    return item;
}

- (void)tableViewSelectionDidChange:(NSNotification*)n {
    _ak_report_selection(peer, [n object]);
}
@end

/* ---- outline source ------------------------------------------------------------------------- */
/* AppKit keys an outline's expansion and rows by item identity: each toolkit
 * item gets one wrapper for the native outline's life. */
@interface JXOutlineSource : NSObject {
@public
    int32_t handle;
    void* peer;        /* the toolkit outline, not retained; cleared when it goes */
    NSString* dragText; /* of the row being dragged, nil between drags */
    void** keys;        /* open-addressed: toolkit item -> its wrapper */
    NSValue** values;
    size_t cap, used;
}
- (NSValue*)wrap:(void*)item;
- (NSPoint)contentPoint:(NSPoint)screen;
- (void)began:(NSPoint)screen;
- (void)ended;
@end

static size_t _ak_ptr_hash(const void* p, size_t cap) {
    uintptr_t v = (uintptr_t)p;
    v ^= v >> 17;
    v *= (uintptr_t)0x9E3779B97F4A7C15ull;
    return (size_t)(v >> 7) & (cap - 1);
}

@implementation JXOutlineSource
- (void)dealloc {
    for (size_t i = 0; i < cap; ++i) [values[i] release];
    free(keys);
    free(values);
    [dragText release];
    [super dealloc];
}

- (NSValue*)wrap:(void*)item {
    if (!item) return nil;
    if (2 * (used + 1) > cap) {
        const size_t ncap = cap ? cap * 2 : 64;
        void** nk = (void**)calloc(ncap, sizeof(void*));
        NSValue** nv = (NSValue**)calloc(ncap, sizeof(NSValue*));
        if (!nk || !nv) {
            free(nk);
            free(nv);
            return nil;
        }
        for (size_t i = 0; i < cap; ++i) {
            if (!keys[i]) continue;
            size_t j = _ak_ptr_hash(keys[i], ncap);
            while (nk[j]) j = (j + 1) & (ncap - 1);
            nk[j] = keys[i];
            nv[j] = values[i];
        }
        free(keys);
        free(values);
        keys = nk;
        values = nv;
        cap = ncap;
    }
    size_t j = _ak_ptr_hash(item, cap);
    while (keys[j] && keys[j] != item) j = (j + 1) & (cap - 1);
    if (!keys[j]) {
        keys[j] = item;
        values[j] = [[NSValue valueWithPointer:item] retain];
        ++used;
    }
    return values[j];
}

static void* _ak_item_ptr(id item) { return item ? [(NSValue*)item pointerValue] : NULL; }

- (NSInteger)outlineView:(NSOutlineView*)o numberOfChildrenOfItem:(id)item {
    return peer && g_ol_children ? g_ol_children(peer, _ak_item_ptr(item)) : 0;
}

- (id)outlineView:(NSOutlineView*)o child:(NSInteger)index ofItem:(id)item {
    if (!peer || !g_ol_child) return nil;
    return [self wrap:g_ol_child(peer, _ak_item_ptr(item), (int32_t)index)];
}

- (BOOL)outlineView:(NSOutlineView*)o isItemExpandable:(id)item {
    return item && peer && g_ol_expandable && g_ol_expandable(peer, _ak_item_ptr(item)) != 0;
}

- (id)outlineView:(NSOutlineView*)o objectValueForTableColumn:(NSTableColumn*)column byItem:(id)item {
    if (!item || !peer || !g_ol_value) return _ak_text("");
    return _ak_text(g_ol_value(peer, _ak_item_ptr(item), _ak_column_index(column)));
}

/* No outlineView:viewForTableColumn:item: here: a delegate that implements
 * it makes the outline view-based, where a nil answer shows nothing. The
 * outline stays cell-based and shows each object value above. */

static void _ak_expanded(JXOutlineSource* self, NSNotification* n, int32_t on) {
    NSDictionary* info = [n userInfo];
    id item = info ? [info objectForKey:_ak_text("NSObject")] : nil;
    if (self->peer && g_ol_didexpand && item && !g_ol_syncing) g_ol_didexpand(self->peer, _ak_item_ptr(item), on);
}

- (void)outlineViewItemDidExpand:(NSNotification*)n { _ak_expanded(self, n, 1); }
- (void)outlineViewItemDidCollapse:(NSNotification*)n { _ak_expanded(self, n, 0); }
- (void)outlineViewSelectionDidChange:(NSNotification*)n { _ak_report_selection(peer, [n object]); }

- (id)outlineView:(NSOutlineView*)o pasteboardWriterForItem:(id)item {
    if (!item || !peer || !g_ol_dragtext) return nil;
    const char* text = g_ol_dragtext(peer, _ak_item_ptr(item), 0);
    if (!text) return nil;
    NSString* s = _ak_text(text);
    [s retain];
    [dragText release];
    dragText = s;
    NSPasteboardItem* pb = [[[NSPasteboardItem alloc] init] autorelease];
    [pb setString:s forType:_ak_row_type()];
    return pb;
}

/* A drag of a row starts and ends: the application hears the row hover at
 * the start point and leave at the end. */
- (void)began:(NSPoint)screen {
    jx_ak_drop_fn hover = _ak_item_hover_hook();
    if (!dragText || !hover) return;
    const NSPoint p = [self contentPoint:screen];
    hover([dragText UTF8String], handle, (int32_t)p.x, (int32_t)p.y);
}

- (void)ended {
    jx_ak_drop_fn hover = _ak_item_hover_hook();
    if (dragText && hover) hover([dragText UTF8String], handle, -1, -1);
    [dragText release];
    dragText = nil;
}

- (void)outlineView:(NSOutlineView*)o draggingSession:(id)session willBeginAtPoint:(NSPoint)p forItems:(NSArray*)items {
    [self began:p];
}
- (void)outlineView:(NSOutlineView*)o draggingSession:(id)session endedAtPoint:(NSPoint)p operation:(NSUInteger)op {
    [self ended];
}
- (void)draggingSession:(id)session willBeginAtPoint:(NSPoint)p { [self began:p]; }
- (void)draggingSession:(id)session endedAtPoint:(NSPoint)p operation:(NSUInteger)op { [self ended]; }
/* Rows are dragged within the application only. */
- (NSUInteger)draggingSession:(id)session sourceOperationMaskForDraggingContext:(NSInteger)context {
    return context == 1 ? NSDragOperationCopy : NSDragOperationNone;
}

/* A point on the screen in the window's draw view; (-1, -1) without one. */
- (NSPoint)contentPoint:(NSPoint)screen {
    NSView* view = _ak_draw_view(handle);
    NSWindow* w = view ? _ak_window(handle) : nil;
    if (!w) return NSMakePoint(-1, -1);
    return [view convertPoint:[w convertPointFromScreen:screen] fromView:nil];
}

- (NSUInteger)outlineView:(NSOutlineView*)o validateDrop:(id)info proposedItem:(id)item
       proposedChildIndex:(NSInteger)index {
    NSString* text = [[info draggingPasteboard] stringForType:_ak_row_type()];
    jx_ak_drop_fn drop = _ak_item_drop_hook(), hover = _ak_item_hover_hook();
    if (!text || !drop) return NSDragOperationNone;
    const NSPoint loc = [info draggingLocation];
    const NSPoint inView = [o convertPoint:loc fromView:nil];
    const NSInteger row = [o rowAtPoint:inView];
    id target = row >= 0 ? [o itemAtRow:row] : nil;
    if (!target) return NSDragOperationNone;
    [o setDropItem:target dropChildIndex:-1];
    NSWindow* w = [o window];
    if (hover && w) {
        const NSPoint p = [self contentPoint:[w convertPointToScreen:loc]];
        hover([text UTF8String], handle, (int32_t)p.x, (int32_t)p.y);
    }
    return NSDragOperationCopy;
}

- (BOOL)outlineView:(NSOutlineView*)o acceptDrop:(id)info item:(id)item childIndex:(NSInteger)index {
    NSString* text = [[info draggingPasteboard] stringForType:_ak_row_type()];
    jx_ak_drop_fn drop = _ak_item_drop_hook(), hover = _ak_item_hover_hook();
    NSView* view = _ak_draw_view(handle);
    if (!text || !drop || !view) return NO;
    const NSPoint p = [view convertPoint:[info draggingLocation] fromView:nil];
    if (hover) hover([text UTF8String], handle, -1, -1);
    drop([text UTF8String], handle, (int32_t)p.x, (int32_t)p.y);
    return YES;
}
@end

/* ---- tables and outlines ------------------------------------------------------------------ */
/* The native outline: a row can also be dragged with the right button; a
 * right click that does not move still opens the context menu. */
@interface JXNativeOutline : NSOutlineView
@end

@implementation JXNativeOutline
- (void)rightMouseDown:(NSEvent*)event {
    const NSPoint at = [self convertPoint:[event locationInWindow] fromView:nil];
    const NSInteger row = [self rowAtPoint:at];
    id item = row >= 0 ? [self itemAtRow:row] : nil;
    id source = [self dataSource];
    id writer = item && source ? [source outlineView:self pasteboardWriterForItem:item] : nil;
    NSWindow* w = [self window];
    if (!writer || !w) {
        [super rightMouseDown:event];
        return;
    }
    /* A loop inside this right mouse-down: what runs meanwhile releases waits
     * for the event's end. The run's deadline, the application's run ending
     * and a failure end it with nothing more done (_ak_track_next); a
     * failure then ends the loop beneath too. */
    for (;;) {
        _ak_nested_loop(1);
        _ak_loop_push(JX_AK_ENDS_BY_WAKE, nil);
        NSEvent* e = _ak_track_next(144); /* right mouse up and dragged */
        _ak_loop_pop(0);
        _ak_nested_loop(0);
        if (!e) return;
        if ([e type] == 4) {
            [super rightMouseDown:event];
            return;
        }
        const NSPoint p = [self convertPoint:[e locationInWindow] fromView:nil];
        const double dx = p.x - at.x, dy = p.y - at.y;
        if (dx * dx + dy * dy <= 9) continue;
        const NSRect r = [self rectOfRow:row];
        NSBitmapImageRep* rep = [self bitmapImageRepForCachingDisplayInRect:r];
        [self cacheDisplayInRect:r toBitmapImageRep:rep];
        NSImage* image = [[NSImage alloc] initWithSize:r.size];
        [image addRepresentation:rep];
        NSDraggingItem* di = [[NSDraggingItem alloc] initWithPasteboardWriter:writer];
        [di setDraggingFrame:r contents:image];
        [self beginDraggingSessionWithItems:[NSArray arrayWithObjects:&di count:1] event:event source:source];
        [di release];
        [image release];
        return;
    }
}
@end

void jx_ak_set_table_hooks(jx_ak_tbl_rows_fn rows, jx_ak_tbl_cell_fn cell, jx_ak_tbl_cols_fn cols,
                           jx_ak_tbl_title_fn title, jx_ak_tbl_width_fn width, jx_ak_tbl_flag_fn multi,
                           jx_ak_tbl_selset_fn selset) {
    g_tbl_rows = rows;
    g_tbl_cell = cell;
    g_tbl_cols = cols;
    g_tbl_title = title;
    g_tbl_width = width;
    g_tbl_multi = multi;
    g_tbl_selset = selset;
}

void jx_ak_set_table_drag_hook(jx_ak_tbl_dragtext_fn dragtext) { g_tbl_drag_text = dragtext; }

void jx_ak_set_outline_hooks(jx_ak_ol_children_fn children, jx_ak_ol_child_fn child,
                             jx_ak_ol_expandable_fn expandable, jx_ak_ol_value_fn value,
                             jx_ak_ol_didexpand_fn didexpand) {
    g_ol_children = children;
    g_ol_child = child;
    g_ol_expandable = expandable;
    g_ol_value = value;
    g_ol_didexpand = didexpand;
}

void jx_ak_set_outline_drag_hook(jx_ak_ol_dragtext_fn dragtext) { g_ol_dragtext = dragtext; }
void jx_ak_set_outline_expanded_hook(jx_ak_ol_isexpanded_fn expanded) { g_ol_isexpanded = expanded; }

/* AppKit keeps an outline's expanded items itself: a native outline made or
 * loaded again shows the items the toolkit outline keeps expanded (set by
 * the program, or in an outline shown before) expanded, and no others. Top
 * down, so the rows an expansion lists are visited in turn. */
static void _ak_outline_sync(NSOutlineView* o, void* peer) {
    if (!o || !peer || !g_ol_isexpanded) return;
    g_ol_syncing = 1;
    for (NSInteger r = 0; r < [o numberOfRows]; ++r) {
        id item = [o itemAtRow:r];
        if (!item) continue;
        const BOOL want = g_ol_isexpanded(peer, _ak_item_ptr(item)) != 0;
        if (want && ![o isItemExpanded:item]) [o expandItem:item];
        else if (!want && [o isItemExpanded:item]) [o collapseItem:item];
    }
    g_ol_syncing = 0;
}

/* Columns from the toolkit view: at least one; the header only when a title has text. */
static void _ak_add_columns(NSTableView* t, void* peer, int32_t defaultWidth, BOOL outline) {
    const int32_t cols = peer && g_tbl_cols ? g_tbl_cols(peer) : 0;
    const int32_t n = cols > 1 ? cols : 1;
    BOOL titled = NO;
    for (int32_t i = 0; i < n; ++i) {
        char ident[16];
        snprintf(ident, sizeof ident, "%d", (int)i);
        NSTableColumn* c = [[NSTableColumn alloc] initWithIdentifier:_ak_text(ident)];
        const char* title = peer && g_tbl_title ? g_tbl_title(peer, i) : NULL;
        if (title && title[0]) titled = YES;
        [[c headerCell] setStringValue:_ak_text(title)];
        const int32_t w = peer && g_tbl_width ? g_tbl_width(peer, i) : 0;
        [c setWidth:w >= 1 ? w : defaultWidth];
        [t addTableColumn:c];
        if (outline && i == 0) [(NSOutlineView*)t setOutlineTableColumn:c];
        [c release];
    }
    if (!titled) [t setHeaderView:nil];
}

/* A native scroll view that reports where the user scrolled its document. */
@interface JXNativeScroll : NSScrollView {
@public
    int32_t tag;       /* window x 4096 + node */
    NSUInteger border; /* the border type a toolkit scroll view was given */
}
@end

/* A table's scroll view reports the user's scrolling as a scroll view's does. */
static NSScrollView* _ak_table_scroll(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    JXNativeScroll* sv = [[JXNativeScroll alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    sv->tag = JX_AK_TAG(win, node);
    [sv setHasVerticalScroller:YES];
    [sv setBorderType:2];
    return sv;
}

/* The scroll view joins the draw view and the control table, releasing what the entry held. */
static void _ak_store_scroll(int32_t win, int32_t node, NSScrollView* sv) {
    NSView** slot = _ak_ctl_slot(win, node);
    [_ak_draw_view(win) addSubview:sv];
    if (*slot) {
        [*slot removeFromSuperview];
        [*slot release];
    }
    *slot = sv;
}

void jx_ak_make_table(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSScrollView* sv = _ak_table_scroll(win, node, x, y, w, h);
    const NSSize cs = [sv contentSize];
    NSTableView* t = [[NSTableView alloc] initWithFrame:NSMakeRect(0, 0, cs.width, cs.height)];
    [t setUsesAlternatingRowBackgroundColors:YES];
    [t setColumnAutoresizingStyle:NSTableViewUniformColumnAutoresizingStyle];
    [t setAllowsMultipleSelection:peer && g_tbl_multi && g_tbl_multi(peer) != 0];
    _ak_add_columns(t, peer, 80, NO);
    JXTableSource* src = [[JXTableSource alloc] init];
    src->peer = peer;
    [t setDraggingSourceOperationMask:NSDragOperationCopy forLocal:YES];
    [t setDraggingSourceOperationMask:NSDragOperationNone forLocal:NO];
    [t setDataSource:src];
    [t setDelegate:src];
    [sv setDocumentView:t];
    [t release];
    _ak_store_scroll(win, node, sv);
    _ak_set_source(g_tbl_src, win, node, src);
    _ak_set_source(g_ol_src, win, node, nil);
    [t reloadData];
}

void jx_ak_make_outline(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    NSScrollView* sv = _ak_table_scroll(win, node, x, y, w, h);
    const NSSize cs = [sv contentSize];
    NSOutlineView* o = [[JXNativeOutline alloc] initWithFrame:NSMakeRect(0, 0, cs.width, cs.height)];
    [o setAllowsMultipleSelection:peer && g_tbl_multi && g_tbl_multi(peer) != 0];
    _ak_add_columns(o, peer, 120, YES);
    JXOutlineSource* src = [[JXOutlineSource alloc] init];
    src->peer = peer;
    src->handle = win;
    [o setDraggingSourceOperationMask:NSDragOperationCopy forLocal:YES];
    [o setDraggingSourceOperationMask:NSDragOperationNone forLocal:NO];
    [o setDataSource:src];
    [o setDelegate:src];
    const id types[1] = {_ak_row_type()};
    [o registerForDraggedTypes:[NSArray arrayWithObjects:types count:1]];
    [sv setDocumentView:o];
    [o release];
    _ak_store_scroll(win, node, sv);
    _ak_set_source(g_ol_src, win, node, src);
    _ak_set_source(g_tbl_src, win, node, nil);
    [o reloadData];
    _ak_outline_sync(o, peer);
}

void jx_ak_table_reload(int32_t win, int32_t node) {
    NSTableView* t = _ak_table_at(win, node);
    if (!t) return;
    NSIndexSet* was = [[t selectedRowIndexes] retain];
    g_tbl_reloading = 1;
    [t reloadData];
    const NSInteger rows = [t numberOfRows];
    NSMutableIndexSet* keep = [NSMutableIndexSet indexSet];
    for (NSUInteger i = was && [was count] ? [was firstIndex] : (NSUInteger)NSNotFound; i != (NSUInteger)NSNotFound;
         i = [was indexGreaterThanIndex:i])
        if ((NSInteger)i < rows) [keep addIndex:i];
    if ([keep count]) [t selectRowIndexes:keep byExtendingSelection:NO];
    g_tbl_reloading = 0;
    [was release];
}

void jx_ak_outline_reload(int32_t win, int32_t node) {
    NSTableView* t = _ak_table_at(win, node);
    if (!t) return;
    [t reloadData];
    JXOutlineSource* os = g_ol_src[JX_AK_TAG(win, node)];
    if (os && [t isKindOfClass:[NSOutlineView class]]) _ak_outline_sync((NSOutlineView*)t, os->peer);
}

void jx_ak_table_select(int32_t win, int32_t node, const int32_t* rows, int32_t count) {
    NSTableView* t = _ak_table_at(win, node);
    if (!t) return;
    const NSInteger n = [t numberOfRows];
    NSMutableIndexSet* set = [NSMutableIndexSet indexSet];
    for (int32_t i = 0; rows && i < count; ++i)
        if (rows[i] >= 0 && rows[i] < n) [set addIndex:(NSUInteger)rows[i]];
    g_tbl_reloading = 1;
    if ([set count]) [t selectRowIndexes:set byExtendingSelection:NO];
    else [t deselectAll:nil];
    g_tbl_reloading = 0;
}

void jx_ak_table_forget(int32_t win, int32_t node) {
    if (!_ak_in_range(win, node)) return;
    JXTableSource* ts = g_tbl_src[JX_AK_TAG(win, node)];
    JXOutlineSource* os = g_ol_src[JX_AK_TAG(win, node)];
    if (ts) ts->peer = NULL;
    if (os) os->peer = NULL;
}

int32_t jx_ak_dbg_expand_row0(int32_t win) {
    if (win < 0 || win >= JX_AK_WINDOWS) return -1;
    for (int32_t i = 0; i < JX_AK_NODES; ++i) {
        NSTableView* t = win ? _ak_table_at(win, i) : nil;
        if (!t || ![t isKindOfClass:[NSOutlineView class]]) continue;
        NSOutlineView* o = (NSOutlineView*)t;
        id item = [o itemAtRow:0];
        if (item) [o expandItem:item];
        return (int32_t)[o numberOfRows];
    }
    return -1;
}

/* ---- scroll documents --------------------------------------------------------------------- */
static void _ak_doc_draw(id self, SEL _cmd, NSRect dirty) {
    for (int32_t i = 0; i < g_scrolldoc_n; ++i) {
        if (g_scrolldoc_view[i] != self) continue;
        const NSRect b = [(NSView*)self bounds];
        /* A document whose toolkit view has gone paints nothing. */
        if (g_scroll_content && g_scrolldoc_sv[i])
            g_scroll_content(g_scrolldoc_sv[i], (int32_t)b.size.width, (int32_t)b.size.height);
        return;
    }
}

static BOOL _ak_doc_flipped(id self, SEL _cmd) { return YES; }

static Class _ak_scroll_doc_class(void) {
    if (g_scrollDocClass) return g_scrollDocClass;
    const char* sels[2] = {"drawRect:", "isFlipped"};
    const IMP imps[2] = {(IMP)_ak_doc_draw, (IMP)_ak_doc_flipped};
    const char* types[2] = {"v@:{CGRect={CGPoint=dd}{CGSize=dd}}", "B@:"};
    g_scrollDocClass = _ak_class_with([NSView class], "JXScrollDoc", sels, imps, types, 2);
    return g_scrollDocClass;
}

/* Drops the records of documents that paint through sp (any when sp is null) in window win (any when 0). */
static void _ak_forget_docs(void* sp, int32_t win) {
    for (int32_t i = 0; i < g_scrolldoc_n; ++i) {
        if (sp && g_scrolldoc_sv[i] != sp) continue;
        if (win && g_scrolldoc_tag[i] / JX_AK_NODES != win) continue;
        g_scrolldoc_sv[i] = NULL;
    }
}

void jx_ak_scroll_forget(void* sp) {
    if (sp) _ak_forget_docs(sp, 0);
}

/* ---- scroll views ----------------------------------------------------------------------------- */
/* AppKit insets a scroll view's clip view by its border, a point each side
 * for a line or bezel border, two for a groove ("NSBorderType",
 * https://developer.apple.com/documentation/appkit/nsbordertype, and
 * frameSizeForContentSize:horizontalScrollerClass:verticalScrollerClass:borderType:controlSize:scrollerStyle:).
 * The toolkit paints its document and reads presses at its own frame, so a
 * toolkit scroll view's native frame lies that far outside it: the document
 * shows where the toolkit has it, and a press lands on the point pressed. */
static double _ak_border_inset(NSUInteger type) { return type == 0 ? 0 : type == 3 ? 2 : 1; }

static BOOL _ak_is_toolkit_scroll(NSView* v) {
    return v && [v isKindOfClass:[JXNativeScroll class]] &&
           [[(NSScrollView*)v documentView] isKindOfClass:_ak_scroll_doc_class()];
}

NSRect _ak_scroll_frame(NSView* v, NSRect f) {
    if (!_ak_is_toolkit_scroll(v)) return f;
    const double b = _ak_border_inset(((JXNativeScroll*)v)->border);
    return NSMakeRect(f.origin.x - b, f.origin.y - b, f.size.width + 2 * b, f.size.height + 2 * b);
}

/* A new border keeps the document where it was. */
static void _ak_set_scroll_border(JXNativeScroll* sv, NSUInteger type) {
    const double was = _ak_border_inset(sv->border), now = _ak_border_inset(type);
    [sv setBorderType:type];
    sv->border = type;
    if (was == now) return;
    const NSRect f = [sv frame];
    const double d = now - was;
    [sv setFrame:NSMakeRect(f.origin.x - d, f.origin.y - d, f.size.width + 2 * d, f.size.height + 2 * d)];
}

@implementation JXNativeScroll
- (void)reflectScrolledClipView:(NSClipView*)clip {
    [super reflectScrolledClipView:clip];
    if (g_scroll_quiet || !g_scroll_changed || clip != [self contentView]) return;
    g_scroll_changed(tag / JX_AK_NODES, tag % JX_AK_NODES, (int32_t)[clip bounds].origin.y);
}
@end

void jx_ak_set_scroll_content(jx_ak_scroll_content_fn fn) { g_scroll_content = fn; }
void jx_ak_set_scroll_changed(jx_ak_value_fn fn) { g_scroll_changed = fn; }

void jx_ak_make_scroll(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t docH,
                       void* sp) {
    if (!_ak_in_range(win, node) || !_ak_draw_view(win)) return;
    Class docClass = _ak_scroll_doc_class();
    if (!docClass) return;
    JXNativeScroll* sv = [[JXNativeScroll alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    sv->tag = JX_AK_TAG(win, node);
    [sv setHasVerticalScroller:YES];
    [sv setHasHorizontalScroller:NO];
    [sv setAutohidesScrollers:YES];
    [sv setBorderType:2];
    sv->border = 2;
    /* Outside the toolkit's frame by the border (_ak_scroll_frame). */
    const double b = _ak_border_inset(2);
    [sv setFrame:NSMakeRect(x - b, y - b, w + 2 * b, h + 2 * b)];
    const NSSize cs = [sv contentSize];
    const int32_t ch = (int32_t)cs.height;
    NSView* doc = [[docClass alloc] initWithFrame:NSMakeRect(0, 0, cs.width, docH > ch ? docH : ch)];
    /* The old document of this node no longer paints. */
    for (int32_t i = 0; i < g_scrolldoc_n; ++i)
        if (g_scrolldoc_tag[i] == JX_AK_TAG(win, node)) g_scrolldoc_sv[i] = NULL;
    if (g_scrolldoc_n < JX_AK_SCROLL_DOCS) {
        g_scrolldoc_view[g_scrolldoc_n] = [doc retain];
        g_scrolldoc_sv[g_scrolldoc_n] = sp;
        g_scrolldoc_tag[g_scrolldoc_n] = JX_AK_TAG(win, node);
        ++g_scrolldoc_n;
    }
    [sv setDocumentView:doc];
    _ak_store_scroll(win, node, sv);
    [doc setNeedsDisplay:YES];
    [doc release];
}

void jx_ak_scroll_reload(int32_t win, int32_t node, int32_t docH) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    NSView* doc = sv ? [sv documentView] : nil;
    if (!doc) return;
    const NSSize cs = [sv contentSize];
    const int32_t ch = (int32_t)cs.height;
    const NSRect f = [doc frame];
    [doc setFrame:NSMakeRect(f.origin.x, f.origin.y, cs.width, docH > ch ? docH : ch)];
    [doc setNeedsDisplay:YES];
}

void jx_ak_scroll_style(int32_t win, int32_t node, int32_t radius, int32_t borderRGB) {
    NSScrollView* found = _ak_scroll_at(win, node);
    if (!found || ![found isKindOfClass:[JXNativeScroll class]]) return;
    JXNativeScroll* sv = (JXNativeScroll*)found;
    if (radius > 0 || borderRGB >= 0) {
        _ak_set_scroll_border(sv, 0);
        [sv setWantsLayer:YES];
        CALayer* layer = [sv layer];
        [layer setCornerRadius:radius > 0 ? radius : 0];
        [layer setMasksToBounds:YES];
        if (borderRGB < 0) {
            [layer setBorderWidth:0];
        } else {
            [layer setBorderWidth:1.0];
            NSColor* c = [NSColor colorWithRed:((borderRGB >> 16) & 255) / 255.0 green:((borderRGB >> 8) & 255) / 255.0
                                          blue:(borderRGB & 255) / 255.0 alpha:1];
            [layer setBorderColor:[c CGColor]];
        }
        const NSEdgeInsets in = {radius > 0 ? radius : 0, 0, radius > 0 ? radius : 0, 0};
        [sv setScrollerInsets:in];
    } else if ([sv wantsLayer]) {
        CALayer* layer = [sv layer];
        [layer setCornerRadius:0];
        [layer setBorderWidth:0];
        const NSEdgeInsets none = {0, 0, 0, 0};
        [sv setScrollerInsets:none];
        _ak_set_scroll_border(sv, 2);
    }
}

/* Scrolls sv's clip view to px, within 0 and the end of content at contentH,
 * without reporting it back as the user's scrolling. */
static void _ak_scroll_quietly(NSScrollView* sv, int32_t px, double contentH) {
    NSClipView* clip = [sv contentView];
    const NSRect cb = [clip bounds];
    double most = contentH - cb.size.height;
    if (most < 0) most = 0;
    const double to = px < 0 ? 0 : (px < most ? px : most);
    ++g_scroll_quiet;
    [clip scrollToPoint:NSMakePoint(cb.origin.x, to)];
    [sv reflectScrolledClipView:clip];
    --g_scroll_quiet;
}

void jx_ak_scroll_set(int32_t win, int32_t node, int32_t px) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    NSView* doc = sv ? [sv documentView] : nil;
    if (!doc) return;
    _ak_scroll_quietly(sv, px, [doc frame].size.height);
}

/* Rows are measured by the table's own rectangles (rectOfRow:, NSTableView):
 * their height, and the part of the scroll view that shows no rows. */
void jx_ak_table_metrics(int32_t win, int32_t node, int32_t* rowH, int32_t* stripH) {
    if (rowH) *rowH = 0;
    if (stripH) *stripH = -1;
    NSScrollView* sv = _ak_scroll_at(win, node);
    NSTableView* t = _ak_table_at(win, node);
    if (!sv || !t) return;
    if (rowH && [t numberOfRows] > 0) *rowH = (int32_t)([t rectOfRow:0].size.height + 0.5);
    if (stripH) *stripH = (int32_t)([sv frame].size.height - [[sv contentView] bounds].size.height + 0.5);
}

/* The rows end at the last row's rectangle, whatever the table's frame. */
void jx_ak_table_scroll_set(int32_t win, int32_t node, int32_t px) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    NSTableView* t = _ak_table_at(win, node);
    if (!sv || !t) return;
    const NSInteger n = [t numberOfRows];
    const NSRect lastRow = n > 0 ? [t rectOfRow:n - 1] : NSMakeRect(0, 0, 0, 0);
    _ak_scroll_quietly(sv, px, lastRow.origin.y + lastRow.size.height);
}

int32_t jx_ak_scroll_get(int32_t win, int32_t node) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    return sv ? (int32_t)[[sv contentView] bounds].origin.y : 0;
}

void jx_ak_reparent_to_scroll(int32_t win, int32_t node, int32_t scrollNode, int32_t x, int32_t y, int32_t w,
                              int32_t h, int32_t setFrame) {
    if (!_ak_in_range(win, node) || !_ak_in_range(win, scrollNode)) return;
    NSView* ctl = _ak_control_at(win, node);
    NSScrollView* sv = _ak_scroll_at(win, scrollNode);
    NSView* view = _ak_draw_view(win);
    NSView* doc = sv ? [sv documentView] : nil;
    if (!ctl || !doc || !view || ctl == (NSView*)sv) return;
    /* A subview's frame is in its superview's coordinates: a control entering
     * the document takes its place in the document, where the toolkit paints
     * the document's content (not its place in the window, nor one shifted by
     * the border or the scroll position). A control with an autoresizing mask
     * is placed once, as it enters; AppKit moves it from then on. */
    const BOOL entering = [ctl superview] != doc;
    if (entering) {
        [ctl retain];
        [ctl removeFromSuperview];
        [doc addSubview:ctl];
        [ctl release];
        ++g_akReparentN;
    }
    if (setFrame || entering) _ak_place(ctl, x, y, w, h);
}

int32_t jx_ak_reparent_count(void) { return g_akReparentN; }

/* ---- clipping boxes -------------------------------------------------------------------------- */
/* A control cut by an ancestor that clips (a split view's pane cut short)
 * lies in a box of the draw view, the part left: a view draws its subviews
 * and takes their clicks only inside its own bounds
 * (https://developer.apple.com/documentation/appkit/nsview/clipstobounds,
 * https://developer.apple.com/documentation/appkit/nsview/hittest(_:)). The
 * box is flipped like the draw view; the control keeps its place in the
 * window (_ak_place reads the box's origin). */
static NSView* g_clipBox[JX_AK_WINDOWS * JX_AK_NODES];
static Class g_clipBoxClass;

static BOOL _ak_clip_yes(id self, SEL _cmd) { return YES; }

BOOL _ak_in_clip_box(NSView* v, double* dx, double* dy) {
    NSView* sup = v ? [v superview] : nil;
    if (!sup || !g_clipBoxClass || ![sup isKindOfClass:g_clipBoxClass]) return NO;
    const NSRect b = [sup frame];
    *dx = b.origin.x, *dy = b.origin.y;
    return YES;
}

/* The control back on the draw view, where it shows, and the box gone. */
static void _ak_drop_clip_box(NSView* host, NSView** box, NSView* ctl) {
    if (ctl && host && [ctl superview] == *box) {
        const NSRect f = [ctl frame], b = [*box frame];
        [ctl retain];
        [ctl removeFromSuperview];
        [host addSubview:ctl];
        [ctl release];
        [ctl setFrame:NSMakeRect(f.origin.x + b.origin.x, f.origin.y + b.origin.y, f.size.width, f.size.height)];
    }
    [*box removeFromSuperview];
    [*box release];
    *box = nil;
}

void jx_ak_set_control_clip(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!_ak_in_range(win, node)) return;
    NSView** box = &g_clipBox[JX_AK_TAG(win, node)];
    NSView* ctl = _ak_control_at(win, node);
    NSView* host = _ak_draw_view(win);
    if (*box && (w < 0 || !ctl || ([ctl superview] != *box && [ctl superview] != host)))
        _ak_drop_clip_box(host, box, ctl);
    if (w < 0 || !ctl || !host) return;
    /* In a scroll view's document its clip view cuts it already. */
    if ([ctl superview] != host && [ctl superview] != *box) return;
    if (!g_clipBoxClass) {
        const char* sels[1] = {"isFlipped"};
        const IMP imps[1] = {(IMP)_ak_clip_yes};
        const char* types[1] = {"B@:"};
        g_clipBoxClass = _ak_class_with([NSView class], "JXClipBox", sels, imps, types, 1);
        if (!g_clipBoxClass) return;
    }
    NSRect f = [ctl frame];
    if ([ctl superview] == *box) {
        const NSRect b = [*box frame];
        f.origin.x += b.origin.x, f.origin.y += b.origin.y;
    }
    if (!*box) {
        *box = [[g_clipBoxClass alloc] initWithFrame:NSMakeRect(x, y, w > 0 ? w : 0, h > 0 ? h : 0)];
        [host addSubview:*box];
    } else {
        [host setNeedsDisplayInRect:[*box frame]];
        [*box setFrame:NSMakeRect(x, y, w > 0 ? w : 0, h > 0 ? h : 0)];
    }
    if ([ctl superview] != *box) {
        [ctl retain];
        [ctl removeFromSuperview];
        [*box addSubview:ctl];
        [ctl release];
    }
    [ctl setFrame:NSMakeRect(f.origin.x - x, f.origin.y - y, f.size.width, f.size.height)];
    [ctl setNeedsDisplay:YES];
}

int32_t jx_ak_scroll_corner(int32_t win, int32_t node) {
    NSScrollView* sv = _ak_scroll_at(win, node);
    if (!sv || ![sv wantsLayer]) return -1;
    CALayer* layer = [sv layer];
    return (int32_t)[layer borderWidth] + 100 * (int32_t)[layer cornerRadius];
}

/* ---- window teardown ------------------------------------------------------------------------- */
/* The window's controls are being released: its sources and documents forget their toolkit views. */
void _ak_views_window_closed(int32_t handle) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return;
    /* The sources stay until their index is reused: AppKit may still hold a table that asks them. */
    for (int32_t i = 0; i < JX_AK_NODES; ++i) jx_ak_table_forget(handle, i);
    for (int32_t i = 0; i < JX_AK_NODES; ++i) {
        NSView** box = &g_clipBox[JX_AK_TAG(handle, i)];
        if (!*box) continue;
        [*box removeFromSuperview];
        _ak_release_later(*box);
        *box = nil;
    }
    _ak_forget_docs(NULL, handle);
}
