/* The model's tables, outlines, scroll views and their small Foundation
 * helpers (values, index sets, layers, layout anchors). See AKModelViews.h
 * for what is modelled. */
#include "tests/support/appkit/model/AKModelViews.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/support/appkit/model/AKModelPrivate.h"

typedef id (*AKImp)(id, SEL, ...);
IMP objc_msg_lookup(id receiver, SEL sel);

#define AK_ROW_H 17.0

/* ---- Foundation helpers ------------------------------------------------------------------------ */
@implementation NSString (JXAppKitViews)
- (int)intValue { return atoi(ak_str(self)); }
@end

/* NSValue: iv[0] = the pointer. */
@implementation NSValue
+ (NSValue*)valueWithPointer:(const void*)p {
    NSValue* v = [[self alloc] init];
    S(v)->iv[0] = (int64_t)(intptr_t)p;
    return [v autorelease];
}
- (void*)pointerValue { return (void*)(intptr_t)S(self)->iv[0]; }
@end

/* Index sets: ints ascending, unique. */
static void ak_ints_add(AKState* st, int64_t v) {
    /* Indexes added in order (a whole selection) go on the end at once. */
    int32_t at = st->nints && st->ints[st->nints - 1] < v ? st->nints : 0;
    while (at < st->nints && st->ints[at] < v) ++at;
    if (at < st->nints && st->ints[at] == v) return;
    st->ints = realloc(st->ints, sizeof(int64_t) * (size_t)(st->nints + 1));
    memmove(&st->ints[at + 1], &st->ints[at], sizeof(int64_t) * (size_t)(st->nints - at));
    st->ints[at] = v;
    ++st->nints;
}

@implementation NSIndexSet
+ (id)indexSet { return [[[self alloc] init] autorelease]; }
- (NSUInteger)count { return (NSUInteger)S(self)->nints; }
- (NSUInteger)firstIndex { return S(self)->nints ? (NSUInteger)S(self)->ints[0] : (NSUInteger)NSNotFound; }
- (NSUInteger)indexGreaterThanIndex:(NSUInteger)i {
    for (int32_t k = 0; k < S(self)->nints; ++k)
        if ((NSUInteger)S(self)->ints[k] > i) return (NSUInteger)S(self)->ints[k];
    return (NSUInteger)NSNotFound;
}
- (BOOL)containsIndex:(NSUInteger)i {
    for (int32_t k = 0; k < S(self)->nints; ++k)
        if ((NSUInteger)S(self)->ints[k] == i) return YES;
    return NO;
}
@end

@implementation NSMutableIndexSet
- (void)addIndex:(NSUInteger)i { ak_ints_add(S(self), (int64_t)i); }
@end

/* CALayer: dv[0] corner radius, dv[1] border width, iv[0] masks, iv[1] border colour 0xRRGGBB (-1 none). */
@implementation CALayer
- (id)init {
    S(self)->iv[1] = -1;
    return self;
}
- (void)setCornerRadius:(CGFloat)r { S(self)->dv[0] = r; }
- (CGFloat)cornerRadius { return S(self)->dv[0]; }
- (void)setMasksToBounds:(BOOL)on { S(self)->iv[0] = on; }
- (void)setBorderWidth:(CGFloat)w { S(self)->dv[1] = w; }
- (CGFloat)borderWidth { return S(self)->dv[1]; }
- (void)setBorderColor:(CGColorRef)c {
    id colour = (id)c;
    if (!colour) {
        S(self)->iv[1] = -1;
        return;
    }
    const double* d = S(colour)->dv;
    S(self)->iv[1] = ((int64_t)(d[0] * 255 + 0.5) << 16) | ((int64_t)(d[1] * 255 + 0.5) << 8) | (int64_t)(d[2] * 255 + 0.5);
}
@end

/* The CGColor of a colour is the colour itself here. */
@implementation NSColor (JXAppKitViews)
- (CGColorRef)CGColor { return (CGColorRef)self; }
@end

@implementation NSLayoutAnchor
- (id)constraintEqualToAnchor:(NSLayoutAnchor*)anchor constant:(CGFloat)c {
    return [[[NSLayoutConstraint alloc] init] autorelease];
}
- (id)constraintEqualToAnchor:(NSLayoutAnchor*)anchor { return [self constraintEqualToAnchor:anchor constant:0]; }
@end

@implementation NSLayoutConstraint
+ (void)activateConstraints:(NSArray*)constraints { ak_log("constraints %d", (int)[constraints count]); }
@end

/* NSView extras: e = identifier, f = layer (present while the view wants one). */
@implementation NSView (JXAppKitViews)
- (void)setWantsLayer:(BOOL)on {
    if (on && !S(self)->f) S(self)->f = [[CALayer alloc] init];
    if (!on) ak_set(&S(self)->f, nil);
}
- (BOOL)wantsLayer { return S(self)->f != nil; }
- (CALayer*)layer { return S(self)->f; }
- (void)setIdentifier:(NSString*)s { ak_set(&S(self)->e, s); }
- (NSString*)identifier { return S(self)->e; }
- (void)setTranslatesAutoresizingMaskIntoConstraints:(BOOL)on {}
@end

@implementation NSView (JXAppKitAnchors)
- (NSLayoutAnchor*)leadingAnchor { return [[[NSLayoutAnchor alloc] init] autorelease]; }
- (NSLayoutAnchor*)trailingAnchor { return [[[NSLayoutAnchor alloc] init] autorelease]; }
- (NSLayoutAnchor*)centerYAnchor { return [[[NSLayoutAnchor alloc] init] autorelease]; }
@end

@implementation NSTextField (JXAppKitViews)
- (void)setBordered:(BOOL)on {}
- (void)setDrawsBackground:(BOOL)on {}
- (void)setBackgroundColor:(NSColor*)c {}
- (void)setUsesSingleLineMode:(BOOL)on {}
- (void)setFont:(NSFont*)font {}
@end

@implementation NSFont (JXAppKitViews)
+ (CGFloat)smallSystemFontSize { return 11; }
@end

/* Screen coordinates: the window's frame origin plus the point. */
@implementation NSWindow (JXAppKitViews)
- (NSPoint)convertPointFromScreen:(NSPoint)p {
    return NSMakePoint(p.x - S(self)->frame.origin.x, p.y - S(self)->frame.origin.y);
}
- (NSPoint)convertPointToScreen:(NSPoint)p {
    return NSMakePoint(p.x + S(self)->frame.origin.x, p.y + S(self)->frame.origin.y);
}
@end

/* NSPasteboardItem: a = the string, b = its type. */
@implementation NSPasteboardItem
- (BOOL)setString:(NSString*)s forType:(NSString*)type {
    ak_set(&S(self)->a, s);
    ak_set(&S(self)->b, type);
    return YES;
}
- (NSString*)stringForType:(NSString*)type { return S(self)->b && [S(self)->b isEqual:type] ? S(self)->a : nil; }
@end

/* ---- scroll views -------------------------------------------------------------------------------- */
/* NSScrollView: a = its clip view, iv[8] border type, dv[2] and dv[3] the
 * scroller insets at top and bottom. NSClipView: iv[6] its scroll view
 * (borrowed), dv[0] and dv[1] the bounds origin. */
@implementation NSClipView
- (void)scrollToPoint:(NSPoint)p {
    S(self)->dv[0] = p.x;
    S(self)->dv[1] = p.y;
}
- (NSRect)bounds {
    NSScrollView* sv = (NSScrollView*)(intptr_t)S(self)->iv[6];
    const NSSize cs = sv ? [sv contentSize] : NSMakeSize(0, 0);
    return NSMakeRect(S(self)->dv[0], S(self)->dv[1], cs.width, cs.height);
}
@end

@implementation NSScrollView (JXAppKitViews)
- (id)documentView { return S(self)->c; }
- (NSClipView*)contentView {
    if (!S(self)->a) {
        NSClipView* clip = [[NSClipView alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
        S(clip)->iv[6] = (int64_t)(intptr_t)self;
        S(self)->a = clip;
    }
    return S(self)->a;
}
/* A bezel or line border takes a point on each side. */
- (NSSize)contentSize {
    const double b = S(self)->iv[8] ? 1 : 0;
    return NSMakeSize(S(self)->frame.size.width - 2 * b, S(self)->frame.size.height - 2 * b);
}
- (void)setScrollerInsets:(NSEdgeInsets)insets {
    S(self)->dv[2] = insets.top;
    S(self)->dv[3] = insets.bottom;
}
- (void)reflectScrolledClipView:(NSClipView*)clip { ak_log("reflect-scrolled"); }
@end

void ak_model_display_view(void* view) {
    if (view) ak_model_display_now((NSView*)view);
}

void* ak_model_hit_test(void* view, double x, double y) {
    NSView* v = (NSView*)view;
    if (!v) return NULL;
    NSView* sup = [v superview];
    const NSPoint p = sup ? [sup convertPoint:NSMakePoint(x, y) fromView:v] : NSMakePoint(x, y);
    return [v hitTest:p];
}

void* ak_model_view_child(void* view, int32_t i) {
    NSMutableArray* subs = view ? S((id)view)->d : nil;
    return subs && i >= 0 && i < S(subs)->count ? S(subs)->items[i] : NULL;
}

void* ak_model_document(void* sv) { return sv ? S((id)sv)->c : NULL; }

int64_t ak_model_scroll_int(void* o, const char* what) {
    if (!o || !what) return -1;
    id sv = (id)o;
    CALayer* layer = S(sv)->f;
    if (!strcmp(what, "border")) return S(sv)->iv[8];
    if (!strcmp(what, "layer")) return layer != nil;
    if (!strcmp(what, "masks")) return layer ? S(layer)->iv[0] : -1;
    if (!strcmp(what, "border-rgb")) return layer ? S(layer)->iv[1] : -1;
    return -1;
}

double ak_model_scroll_double(void* o, const char* what) {
    if (!o || !what) return -1;
    NSScrollView* sv = (NSScrollView*)o;
    CALayer* layer = S(sv)->f;
    NSView* doc = S(sv)->c;
    if (!strcmp(what, "clip-y")) return [[sv contentView] bounds].origin.y;
    if (!strcmp(what, "clip-h")) return [sv contentSize].height;
    if (!strcmp(what, "doc-h")) return doc ? S(doc)->frame.size.height : -1;
    if (!strcmp(what, "doc-w")) return doc ? S(doc)->frame.size.width : -1;
    if (!strcmp(what, "radius")) return layer ? S(layer)->dv[0] : -1;
    if (!strcmp(what, "border-width")) return layer ? S(layer)->dv[1] : -1;
    if (!strcmp(what, "inset-top")) return S(sv)->dv[2];
    if (!strcmp(what, "inset-bottom")) return S(sv)->dv[3];
    return -1;
}

/* The clip view tells its scroll view, as AppKit's does. */
void ak_model_user_scroll(void* o, double y) {
    if (!o) return;
    NSClipView* clip = [(NSScrollView*)o contentView];
    [clip scrollToPoint:NSMakePoint(S(clip)->dv[0], y)];
    [(NSScrollView*)o reflectScrolledClipView:clip];
}

/* ---- tables and outlines ------------------------------------------------------------------------ */
@implementation NSTableColumn
- (id)initWithIdentifier:(NSString*)identifier {
    ak_set(&S(self)->a, identifier);
    S(self)->dv[0] = 100;
    return self;
}
- (NSString*)identifier { return S(self)->a; }
/* The header cell is a text field here: its string value is the title. */
- (id)headerCell {
    if (!S(self)->b) S(self)->b = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
    return S(self)->b;
}
- (void)setWidth:(CGFloat)w { S(self)->dv[0] = w; }
- (CGFloat)width { return S(self)->dv[0]; }
@end

/* NSTableCellView: a = its text field. */
@implementation NSTableCellView
- (NSTextField*)textField { return S(self)->a; }
- (void)setTextField:(NSTextField*)field { ak_set(&S(self)->a, field); }
@end

typedef struct AKTable {
    id source, delegate;  /* borrowed, as AppKit keeps them weakly */
    NSMutableArray* cols;
    int32_t header, multi, alternating, autoresizing, maskLocal, maskRemote, outline;
    int32_t rows;
    int64_t shownCells;
    /* outlines: the item of each row and the items kept expanded (by identity) */
    id* items;
    int32_t nitems;
    id* expanded;
    int32_t nexpanded;
    id dropItem;
    NSInteger dropIndex;
} AKTable;

static AKTable* T(id t) {
    AKState* st = S(t);
    if (!st->ext) {
        AKTable* r = calloc(1, sizeof(AKTable));
        r->header = 1;
        r->cols = [[NSMutableArray alloc] init];
        st->ext = r;
    }
    return st->ext;
}

static void ak_tell(id delegate, SEL sel, id object, NSDictionary* info) {
    if (!delegate || ![delegate respondsToSelector:sel]) return;
    NSNotification* n = [[NSNotification alloc] init];
    ak_set(&S(n)->a, object);
    ak_set(&S(n)->b, info);
    ((AKImp)objc_msg_lookup(delegate, sel))(delegate, sel, n);
    [n release];
}

static BOOL ak_is_expanded(AKTable* r, id item) {
    for (int32_t i = 0; i < r->nexpanded; ++i)
        if (r->expanded[i] == item) return YES;
    return NO;
}

/* Rows of an outline: the children of every expanded item, depth first. */
static void ak_walk(NSOutlineView* o, AKTable* r, id item, int32_t depth) {
    if (depth > 64) return;
    const NSInteger n = [r->source outlineView:o numberOfChildrenOfItem:item];
    for (NSInteger i = 0; i < n; ++i) {
        id child = [r->source outlineView:o child:i ofItem:item];
        if (!child) continue;
        r->items = realloc(r->items, sizeof(id) * (size_t)(r->nitems + 1));
        r->items[r->nitems++] = [child retain];
        if (ak_is_expanded(r, child)) ak_walk(o, r, child, depth + 1);
    }
}

static void ak_clear_items(AKTable* r) {
    for (int32_t i = 0; i < r->nitems; ++i) [r->items[i] release];
    r->nitems = 0;
}

static double ak_clip_y(NSTableView* t) {
    NSScrollView* sv = (NSScrollView*)[t superview];
    return sv && [sv isKindOfClass:[NSScrollView class]] ? [[sv contentView] bounds].origin.y : 0;
}

static double ak_clip_h(NSTableView* t) {
    NSScrollView* sv = (NSScrollView*)[t superview];
    return sv && [sv isKindOfClass:[NSScrollView class]] ? [sv contentSize].height : S(t)->frame.size.height;
}

static const char* ak_cell_text(NSTableView* t, int32_t row, int32_t col);

/* What AppKit draws after a reload or a scroll: every cell of the rows in sight. */
static void ak_show_rows(NSTableView* t) {
    AKTable* r = T(t);
    const int32_t first = (int32_t)(ak_clip_y(t) / AK_ROW_H);
    const int32_t last = (int32_t)((ak_clip_y(t) + ak_clip_h(t) + AK_ROW_H - 1) / AK_ROW_H);
    for (int32_t row = first < 0 ? 0 : first; row < r->rows && row < last; ++row)
        for (int32_t c = 0; c < S(r->cols)->count; ++c) ak_cell_text(t, row, c);
}

static SEL ak_selection_sel(AKTable* r) {
    return r->outline ? @selector(outlineViewSelectionDidChange:) : @selector(tableViewSelectionDidChange:);
}

/* Replaces the selection; the delegate hears of a change. */
static void ak_select(NSTableView* t, const int64_t* rows, int32_t n) {
    AKState* st = S(t);
    AKTable* r = T(t);
    BOOL same = n == st->nints;
    for (int32_t i = 0; same && i < n; ++i) same = rows[i] == st->ints[i];
    if (same) return;
    int64_t* copy = malloc(sizeof(int64_t) * (size_t)(n ? n : 1));
    memcpy(copy, rows, sizeof(int64_t) * (size_t)n);
    free(st->ints);
    st->ints = NULL;
    st->nints = 0;
    for (int32_t i = 0; i < n; ++i)
        if (copy[i] >= 0 && copy[i] < r->rows) ak_ints_add(st, copy[i]);
    free(copy);
    ak_tell(r->delegate, ak_selection_sel(r), t, nil);
}

@implementation NSTableView
/* A list takes the keyboard focus: Tab reaches tables as it reaches text
 * fields, with or without keyboard navigation for the other controls
 * (https://developer.apple.com/documentation/appkit/nsapplication/isfullkeyboardaccessenabled
 * names the table's own tabbing). */
- (BOOL)acceptsFirstResponder { return YES; }
- (void)dealloc {
    AKTable* r = S(self)->ext;
    if (r) {
        [r->cols release];
        ak_clear_items(r);
        free(r->items);
        for (int32_t i = 0; i < r->nexpanded; ++i) [r->expanded[i] release];
        free(r->expanded);
        [r->dropItem release];
        free(r);
        S(self)->ext = NULL;
    }
    [super dealloc];
}
- (BOOL)isFlipped { return YES; }
/* A table inside a scroll view is in the scroll view's window. */
- (NSWindow*)window {
    NSView* sup = [self superview];
    return S(self)->iv[1] ? (NSWindow*)(intptr_t)S(self)->iv[1] : sup ? [sup window] : nil;
}
- (void)setUsesAlternatingRowBackgroundColors:(BOOL)on { T(self)->alternating = on; }
- (void)setColumnAutoresizingStyle:(NSUInteger)style { T(self)->autoresizing = (int32_t)style; }
- (void)setAllowsMultipleSelection:(BOOL)on { T(self)->multi = on; }
- (void)addTableColumn:(NSTableColumn*)column { [T(self)->cols addObject:column]; }
- (void)setHeaderView:(NSView*)view { T(self)->header = view != nil; }
- (void)setDraggingSourceOperationMask:(NSUInteger)mask forLocal:(BOOL)local {
    if (local) T(self)->maskLocal = (int32_t)mask;
    else T(self)->maskRemote = (int32_t)mask;
}
- (void)setDataSource:(id)source { T(self)->source = source; }
- (id)dataSource { return T(self)->source; }
/* A table is as tall as its rows, at least as tall as its frame. */
- (NSRect)bounds {
    const double rows = T(self)->rows * AK_ROW_H;
    const double h = S(self)->frame.size.height;
    return NSMakeRect(0, 0, S(self)->frame.size.width, rows > h ? rows : h);
}
- (void)setDelegate:(id)delegate { T(self)->delegate = delegate; }
- (void)reloadData {
    AKTable* r = T(self);
    r->rows = r->source ? (int32_t)[r->source numberOfRowsInTableView:self] : 0;
    /* Rows that no longer exist leave the selection. */
    AKState* st = S(self);
    int32_t keep = 0;
    while (keep < st->nints && st->ints[keep] < r->rows) ++keep;
    if (keep < st->nints) {
        st->nints = keep;
        ak_tell(r->delegate, ak_selection_sel(r), self, nil);
    }
    ak_show_rows(self);
}
- (NSInteger)numberOfRows { return T(self)->rows; }
- (NSIndexSet*)selectedRowIndexes {
    NSMutableIndexSet* set = [NSMutableIndexSet indexSet];
    for (int32_t i = 0; i < S(self)->nints; ++i) [set addIndex:(NSUInteger)S(self)->ints[i]];
    return set;
}
- (void)selectRowIndexes:(NSIndexSet*)set byExtendingSelection:(BOOL)extend {
    ak_select(self, S(set)->ints, S(set)->nints);
}
- (void)deselectAll:(id)sender { ak_select(self, NULL, 0); }
- (id)makeViewWithIdentifier:(NSString*)identifier owner:(id)owner { return nil; } /* nothing to reuse here */
/* A right press that starts no drag opens the context menu. */
- (void)rightMouseDown:(NSEvent*)event { ak_log("context-menu"); }
- (NSRect)rectOfRow:(NSInteger)row { return NSMakeRect(0, row * AK_ROW_H, S(self)->frame.size.width, AK_ROW_H); }
- (NSInteger)rowAtPoint:(NSPoint)p {
    const NSInteger row = p.y < 0 ? -1 : (NSInteger)(p.y / AK_ROW_H);
    return row < T(self)->rows ? row : -1;
}
/* A plain click on a row selects that row alone, and the delegate hears of
 * the change (https://developer.apple.com/documentation/appkit/nstableview,
 * "Selecting rows"; tableViewSelectionDidChange:); on no row it does nothing. */
- (void)mouseDown:(NSEvent*)e {
    const NSInteger row = [self rowAtPoint:[self convertPoint:[e locationInWindow] fromView:nil]];
    if (row < 0) return;
    const int64_t one = row;
    ak_select(self, &one, 1);
}
@end

@implementation NSOutlineView
- (void)setOutlineTableColumn:(NSTableColumn*)column { T(self)->outline = 1; }
- (void)reloadData {
    AKTable* r = T(self);
    r->outline = 1;
    ak_clear_items(r);
    if (r->source) ak_walk(self, r, nil, 0);
    r->rows = r->nitems;
    AKState* st = S(self);
    int32_t keep = 0;
    while (keep < st->nints && st->ints[keep] < r->rows) ++keep;
    if (keep < st->nints) {
        st->nints = keep;
        ak_tell(r->delegate, ak_selection_sel(r), self, nil);
    }
    ak_show_rows(self);
}
- (id)itemAtRow:(NSInteger)row {
    AKTable* r = T(self);
    return row >= 0 && row < r->nitems ? r->items[row] : nil;
}
- (void)expandItem:(id)item {
    AKTable* r = T(self);
    if (!item || ak_is_expanded(r, item) || ![r->source outlineView:self isItemExpandable:item]) return;
    r->expanded = realloc(r->expanded, sizeof(id) * (size_t)(r->nexpanded + 1));
    r->expanded[r->nexpanded++] = [item retain];
    ak_clear_items(r);
    ak_walk(self, r, nil, 0);
    r->rows = r->nitems;
    id key = [NSString stringWithUTF8String:"NSObject"];
    ak_tell(r->delegate, @selector(outlineViewItemDidExpand:), self,
            [NSDictionary dictionaryWithObjects:&item forKeys:&key count:1]);
}
// NSOutlineView isItemExpanded: "Returns a Boolean value that indicates whether a given item is expanded."
- (BOOL)isItemExpanded:(id)item { return item && ak_is_expanded(T(self), item); }
- (void)collapseItem:(id)item {
    AKTable* r = T(self);
    int32_t at = -1;
    for (int32_t i = 0; i < r->nexpanded; ++i)
        if (r->expanded[i] == item) at = i;
    if (at < 0) return;
    [r->expanded[at] release];
    r->expanded[at] = r->expanded[--r->nexpanded];
    ak_clear_items(r);
    ak_walk(self, r, nil, 0);
    r->rows = r->nitems;
    id key = [NSString stringWithUTF8String:"NSObject"];
    ak_tell(r->delegate, @selector(outlineViewItemDidCollapse:), self,
            [NSDictionary dictionaryWithObjects:&item forKeys:&key count:1]);
}
- (void)setDropItem:(id)item dropChildIndex:(NSInteger)index {
    ak_set(&T(self)->dropItem, item);
    T(self)->dropIndex = index;
}
@end

/* What a cell shows, as AppKit decides it: the table or outline is view-based
 * exactly when its delegate implements the view method, and then shows what
 * the returned view's text field holds (a nil view shows nothing); else it
 * is cell-based and shows the data source's object value. */
static const char* ak_cell_text(NSTableView* t, int32_t row, int32_t col) {
    AKTable* r = T(t);
    if (row < 0 || row >= r->rows || col < 0 || col >= S(r->cols)->count) return NULL;
    NSTableColumn* column = S(r->cols)->items[col];
    ++r->shownCells;
    const SEL viewSel = r->outline ? @selector(outlineView:viewForTableColumn:item:)
                                   : @selector(tableView:viewForTableColumn:row:);
    if (r->delegate && [r->delegate respondsToSelector:viewSel]) {
        NSTableCellView* cell = r->outline
            ? (NSTableCellView*)[r->delegate outlineView:(NSOutlineView*)t viewForTableColumn:column item:r->items[row]]
            : (NSTableCellView*)[r->delegate tableView:t viewForTableColumn:column row:row];
        NSTextField* tf = cell ? [cell textField] : nil;
        return tf ? ak_str([tf stringValue]) : NULL;
    }
    if (!r->outline) return NULL; /* the bridge's tables give no object values */
    if (!r->source || ![r->source respondsToSelector:@selector(outlineView:objectValueForTableColumn:byItem:)])
        return NULL;
    id v = [r->source outlineView:(NSOutlineView*)t objectValueForTableColumn:column byItem:r->items[row]];
    return v ? ak_str(v) : "";
}

static NSTableView* ak_table(void* t) {
    return t && [(id)t isKindOfClass:[NSTableView class]] ? (NSTableView*)t : nil;
}

int64_t ak_model_table_int(void* o, const char* what) {
    NSTableView* t = ak_table(o);
    if (!t || !what) return -1;
    AKTable* r = T(t);
    if (!strcmp(what, "rows")) return r->rows;
    if (!strcmp(what, "cols")) return S(r->cols)->count;
    if (!strcmp(what, "header")) return r->header;
    if (!strcmp(what, "multi")) return r->multi;
    if (!strcmp(what, "alternating")) return r->alternating;
    if (!strcmp(what, "autoresizing")) return r->autoresizing;
    if (!strcmp(what, "mask-local")) return r->maskLocal;
    if (!strcmp(what, "mask-remote")) return r->maskRemote;
    if (!strcmp(what, "drag-types")) return S(t)->iv[5];
    if (!strcmp(what, "selected")) return S(t)->nints;
    if (!strcmp(what, "has-source")) return r->source != nil;
    if (!strcmp(what, "outline")) return r->outline;
    if (!strcmp(what, "shown-cells")) return r->shownCells;
    if (!strcmp(what, "expanded")) return r->nexpanded;
    if (!strcmp(what, "row-h")) return (int64_t)AK_ROW_H;
    return -1;
}

const char* ak_model_column_text(void* o, int32_t i, const char* what) {
    NSTableView* t = ak_table(o);
    if (!t || !what || i < 0 || i >= S(T(t)->cols)->count) return "";
    NSTableColumn* c = S(T(t)->cols)->items[i];
    if (!strcmp(what, "ident")) return ak_str([c identifier]);
    if (!strcmp(what, "title")) return ak_str([[c headerCell] stringValue]);
    return "";
}

double ak_model_column_width(void* o, int32_t i) {
    NSTableView* t = ak_table(o);
    if (!t || i < 0 || i >= S(T(t)->cols)->count) return -1;
    return [(NSTableColumn*)S(T(t)->cols)->items[i] width];
}

int32_t ak_model_table_selection(void* o, int32_t* out, int32_t cap) {
    NSTableView* t = ak_table(o);
    if (!t) return 0;
    for (int32_t i = 0; out && i < S(t)->nints && i < cap; ++i) out[i] = (int32_t)S(t)->ints[i];
    return S(t)->nints;
}

const char* ak_model_table_cell(void* o, int32_t row, int32_t col) {
    NSTableView* t = ak_table(o);
    return t ? ak_cell_text(t, row, col) : NULL;
}

void ak_model_user_select(void* o, const int32_t* rows, int32_t n) {
    NSTableView* t = ak_table(o);
    if (!t || n < 0) return;
    ak_make_key([t window]);
    int64_t* v = malloc(sizeof(int64_t) * (size_t)(n ? n : 1));
    for (int32_t i = 0; i < n; ++i) v[i] = rows[i];
    /* The user's clicks give rows in any order; the selection keeps them ascending. */
    NSMutableIndexSet* set = [NSMutableIndexSet indexSet];
    for (int32_t i = 0; i < n; ++i)
        if (v[i] >= 0) [set addIndex:(NSUInteger)v[i]];
    free(v);
    ak_select(t, S(set)->ints, S(set)->nints);
}

void ak_model_user_expand(void* o, int32_t row, int32_t on) {
    NSTableView* t = ak_table(o);
    if (!t || !T(t)->outline) return;
    id item = [(NSOutlineView*)t itemAtRow:row];
    if (!item) return;
    if (on) [(NSOutlineView*)t expandItem:item];
    else [(NSOutlineView*)t collapseItem:item];
}

void* ak_model_outline_item(void* o, int32_t row) {
    NSTableView* t = ak_table(o);
    return t && T(t)->outline ? [(NSOutlineView*)t itemAtRow:row] : NULL;
}

void* ak_model_outline_pointer(void* o, int32_t row) {
    id item = ak_model_outline_item(o, row);
    return item ? [(NSValue*)item pointerValue] : NULL;
}

const char* ak_model_row_drag(void* o, int32_t row) {
    NSTableView* t = ak_table(o);
    if (!t) return NULL;
    AKTable* r = T(t);
    id pb = nil;
    if (r->outline) {
        id item = [(NSOutlineView*)t itemAtRow:row];
        if (item && [r->source respondsToSelector:@selector(outlineView:pasteboardWriterForItem:)])
            pb = [r->source outlineView:(NSOutlineView*)t pasteboardWriterForItem:item];
    } else if ([r->source respondsToSelector:@selector(tableView:pasteboardWriterForRow:)]) {
        pb = [r->source tableView:t pasteboardWriterForRow:row];
    }
    if (!pb || strcmp(ak_str(S(pb)->b), "com.jaxtor.row")) return NULL;
    return ak_str(S(pb)->a);
}

/* What AppKit hands an outline's data source while rows are dragged over it. */
@interface AKRowDrag : NSObject
@end
@implementation AKRowDrag
- (NSPasteboard*)draggingPasteboard { return S(self)->a; }
- (NSPoint)draggingLocation { return NSMakePoint(S(self)->dv[0], S(self)->dv[1]); }
@end

int32_t ak_model_outline_drop(void* o, const char* text, double x, double y, int32_t accept, int32_t* dropRow) {
    NSTableView* t = ak_table(o);
    if (dropRow) *dropRow = -1;
    if (!t || !T(t)->outline) return 0;
    AKTable* r = T(t);
    NSPasteboard* pb = [[NSPasteboard alloc] init];
    if (text) S(pb)->text = strdup(text);
    AKRowDrag* drag = [[AKRowDrag alloc] init];
    S(drag)->a = pb;
    S(drag)->dv[0] = x;
    S(drag)->dv[1] = y;
    ak_set(&r->dropItem, nil);
    const NSUInteger op = [r->source outlineView:(NSOutlineView*)t validateDrop:drag proposedItem:nil
                              proposedChildIndex:-1];
    for (int32_t i = 0; dropRow && r->dropItem && i < r->nitems; ++i)
        if (r->items[i] == r->dropItem) *dropRow = i;
    int32_t answer = op ? 1 : 0;
    if (op && accept && [r->source outlineView:(NSOutlineView*)t acceptDrop:drag item:r->dropItem childIndex:-1])
        answer = 2;
    [drag release];
    return answer;
}

/* ---- drag tracking and hit testing ------------------------------------------------------------------ */
/* The types each view registered for drags, kept beside the view (a few views ever register). */
static NSView* g_dragViews[256];
static NSArray* g_dragTypes[256];
static int32_t g_dragN;

void ak_model_note_dragged_types(NSView* v, NSArray* types) {
    for (int32_t i = 0; i < g_dragN; ++i)
        if (g_dragViews[i] == v) {
            ak_set(&g_dragTypes[i], types);
            return;
        }
    if (g_dragN < 256) {
        g_dragViews[g_dragN] = v;
        g_dragTypes[g_dragN] = [types retain];
        ++g_dragN;
    }
}

@implementation NSDate (JXAppKitDragTracking)
/* Far enough that a wait for it ends only at the model's run limit. */
+ (id)distantFuture { return [NSDate dateWithTimeIntervalSinceNow:1e9]; }
@end

/* The farthest descendant (itself included) that contains the point, given
 * in the superview's coordinates; hidden views and theirs are passed over
 * (https://developer.apple.com/documentation/appkit/nsview/hittest(_:)).
 * A scroll view's document is tried before its other subviews. */
@implementation NSView (JXAppKitDragTracking)
- (NSView*)hitTest:(NSPoint)p {
    if (S(self)->iv[4]) return nil;
    NSView* sup = [self superview];
    const NSPoint local = sup ? [self convertPoint:p fromView:sup] : p;
    const NSRect b = [self bounds];
    if (local.x < b.origin.x || local.y < b.origin.y || local.x >= b.origin.x + b.size.width ||
        local.y >= b.origin.y + b.size.height)
        return nil;
    if ([self isKindOfClass:[NSScrollView class]] && S(self)->c) {
        NSView* hit = [(NSView*)S(self)->c hitTest:local];
        if (hit) return hit;
    }
    NSMutableArray* subs = S(self)->d;
    for (int32_t i = subs ? S(subs)->count - 1 : -1; i >= 0; --i) {
        NSView* hit = [(NSView*)S(subs)->items[i] hitTest:local];
        if (hit) return hit;
    }
    return self;
}
- (NSArray*)registeredDraggedTypes {
    for (int32_t i = 0; i < g_dragN; ++i)
        if (g_dragViews[i] == self) return g_dragTypes[i];
    return nil;
}
@end

/* AppKit drags an outline row: the session starts at (x, y) in window
 * coordinates (the writer is asked first, as AppKit does), then ends. */
int32_t ak_model_outline_drag_session(void* o, int32_t row, double x, double y) {
    NSTableView* t = ak_table(o);
    if (!t || !T(t)->outline || !ak_model_row_drag(o, row)) return 0;
    id src = T(t)->source;
    NSWindow* w = [t window];
    const NSPoint screen = w ? [w convertPointToScreen:NSMakePoint(x, y)] : NSMakePoint(x, y);
    [src outlineView:(NSOutlineView*)t draggingSession:nil willBeginAtPoint:screen forItems:nil];
    [src outlineView:(NSOutlineView*)t draggingSession:nil endedAtPoint:screen operation:NSDragOperationCopy];
    return 1;
}

/* ---- right-button row drags ------------------------------------------------------------------------------ */
static int32_t g_dragSessions;
static char g_dragSessionText[256];

@implementation NSWindow (JXAppKitRowDrag)
- (NSEvent*)nextEventMatchingMask:(uint64_t)mask {
    return [[NSApplication sharedApplication] nextEventMatchingMask:mask untilDate:[NSDate distantFuture]
                                                             inMode:NSEventTrackingRunLoopMode dequeue:YES];
}
@end

/* NSDraggingItem: a = its pasteboard writer, frame = its dragging frame. */
@implementation NSDraggingItem
- (id)initWithPasteboardWriter:(id)writer {
    ak_set(&S(self)->a, writer);
    return self;
}
- (void)setDraggingFrame:(NSRect)frame contents:(id)contents { S(self)->frame = frame; }
@end

/* A drag session starts and, the model having no pointer, ends at once where it started. */
@implementation NSView (JXAppKitRowDrag)
- (id)beginDraggingSessionWithItems:(NSArray*)items event:(NSEvent*)event source:(id)source {
    ++g_dragSessions;
    id first = [items count] ? [items objectAtIndex:0] : nil;
    id writer = first ? S(first)->a : nil;
    snprintf(g_dragSessionText, sizeof g_dragSessionText, "%s", writer ? ak_str(S(writer)->a) : "");
    NSWindow* w = [self window];
    const NSPoint at = w ? [w convertPointToScreen:[event locationInWindow]] : [event locationInWindow];
    if ([source respondsToSelector:@selector(draggingSession:willBeginAtPoint:)])
        [source draggingSession:nil willBeginAtPoint:at];
    if ([source respondsToSelector:@selector(draggingSession:endedAtPoint:operation:)])
        [source draggingSession:nil endedAtPoint:at operation:NSDragOperationCopy];
    return nil;
}
@end

int32_t ak_model_drag_sessions(const char** text) {
    if (text) *text = g_dragSessionText;
    return g_dragSessions;
}

void ak_model_user_right_press(void* view, double x, double y) {
    NSView* v = (NSView*)view;
    NSWindow* w = v ? [v window] : nil;
    if (!w) return;
    NSEvent* e = [NSEvent mouseEventWithType:3 location:NSMakePoint(x, y) modifierFlags:0 timestamp:0
                                windowNumber:[w windowNumber] context:nil eventNumber:0 clickCount:1 pressure:1];
    [v rightMouseDown:e];
}
