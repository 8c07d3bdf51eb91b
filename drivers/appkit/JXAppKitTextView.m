/* The bridge's native text view: an NSTextView per text view node, whose
 * styled runs, selection, typing style, look and undo the toolkit drives
 * through packed runs and UTF-8 byte offsets, and whose edits and selection
 * moves come back through two callbacks. Manual reference counting; main
 * thread only.
 *
 * Sections: state · offsets · attributes · classes · making · operations ·
 * look. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "drivers/appkit/jx_ak.h"
#include "drivers/appkit/jx_ak_bridge.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/* ---- state ------------------------------------------------------------------------------ */
/* Each view's look: background, ink, caret, selection, size, monospace. */
enum { JX_TV_BG, JX_TV_INK, JX_TV_CARET, JX_TV_SEL, JX_TV_SIZE, JX_TV_MONO, JX_TV_LOOK };
static NSTextView* g_tv[JX_AK_WINDOWS * JX_AK_NODES];
/* Each view's own undo history: without one from its delegate, a text view
 * takes its window's undo manager, which all text views of the window share,
 * and undo in one view would undo another view's edit. */
static NSUndoManager* g_tv_undo[JX_AK_WINDOWS * JX_AK_NODES];
/* Each text view's text storage, which owns the text system assembled for it. */
static NSTextStorage* g_tv_storage[JX_AK_WINDOWS * JX_AK_NODES];
static int32_t g_tv_look[JX_AK_WINDOWS * JX_AK_NODES][JX_TV_LOOK];
static const int32_t g_tv_look_none[JX_TV_LOOK];
/* Raised around the bridge's own changes: AppKit's reports of them are not the user's. */
static int32_t g_tv_quiet;
static jx_ak_node_fn g_tv_changed;
static jx_ak_node_fn g_tv_selected;
static id g_tv_delegate;
static Class g_tvClass;
static Class g_tvDelegateClass;
/* The user's edits since the toolkit last read the text, as one replacement
 * of bytes [start, start + removed) by `inserted` bytes: none yet, known, or
 * not known (an edit of attributes alone, or one the bridge could not place). */
enum { JX_TV_NONE, JX_TV_KNOWN, JX_TV_UNKNOWN };
typedef struct AKTvChange {
    int32_t state, start, removed, inserted;
} AKTvChange;
static AKTvChange g_tv_change[JX_AK_WINDOWS * JX_AK_NODES];

static NSTextView* _ak_tv_at(int32_t win, int32_t node) {
    if ((uint32_t)win >= JX_AK_WINDOWS || (uint32_t)node >= JX_AK_NODES) return nil;
    return g_tv[JX_AK_TAG(win, node)];
}

/* The identifier names (window, node) as everywhere else: window × 4096 + node. */
static BOOL _ak_tv_decode(NSTextView* tv, int32_t* win, int32_t* node) {
    NSString* ident = tv ? [tv identifier] : nil;
    if (!ident) return NO;
    const int tag = [ident intValue];
    if (tag < 0 || tag / JX_AK_NODES >= JX_AK_WINDOWS) return NO;
    *win = tag / JX_AK_NODES;
    *node = tag % JX_AK_NODES;
    return _ak_tv_at(*win, *node) == tv;
}

static const int32_t* _ak_tv_look_of(NSTextView* tv) {
    int32_t win = 0, node = 0;
    return _ak_tv_decode(tv, &win, &node) ? g_tv_look[JX_AK_TAG(win, node)] : g_tv_look_none;
}

/* ---- offsets -------------------------------------------------------------------------- */
static NSString* _ak_utf8(const char* bytes, int32_t n) {
    if (n <= 0) return _ak_text("");
    return [[[NSString alloc] initWithBytes:bytes length:(NSUInteger)n encoding:NSUTF8StringEncoding] autorelease];
}

/* A UTF-8 byte offset of s as a UTF-16 offset (inside a character: its start). */
static NSUInteger _ak_u16_of(NSString* s, int32_t offset) {
    const char* u = [s UTF8String];
    const int32_t len = (int32_t)[s lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    if (offset <= 0 || !u) return 0;
    if (offset >= len) return [s length];
    while (offset > 0 && ((unsigned char)u[offset] & 0xC0) == 0x80) --offset;
    NSString* head = _ak_utf8(u, offset);
    return head ? [head length] : 0;
}

/* A UTF-16 offset of s as a UTF-8 byte offset (inside a composed sequence: its start). */
static int32_t _ak_u8_of(NSString* s, NSUInteger offset) {
    if (offset == 0) return 0;
    if (offset >= [s length]) return (int32_t)[s lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    const NSRange r = [s rangeOfComposedCharacterSequenceAtIndex:offset];
    return (int32_t)[[s substringToIndex:r.location] lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
}

/* ---- attributes ------------------------------------------------------------------------ */
static NSString* _ak_flags_key(void) { return _ak_text("JXStyleFlags"); }

static NSColor* _ak_tv_rgb(int32_t c) {
    return [NSColor colorWithSRGBRed:((c >> 16) & 255) / 255.0 green:((c >> 8) & 255) / 255.0
                                blue:(c & 255) / 255.0 alpha:1];
}

/* The AppKit attributes of one packed run under a look. */
static NSDictionary* _ak_tv_attrs(int32_t flags, int32_t colour, int32_t size, const int32_t* look) {
    const double pt = size >= 1 ? size : look[JX_TV_SIZE] > 0 ? look[JX_TV_SIZE] : 13;
    NSFont* font = (flags & 8) || look[JX_TV_MONO] ? [NSFont monospacedSystemFontOfSize:pt weight:0]
                                                     : [NSFont systemFontOfSize:pt];
    NSFontManager* fm = [NSFontManager sharedFontManager];
    if (flags & 1) font = [fm convertFont:font toHaveTrait:NSFontBoldTrait];
    if (flags & 2) font = [fm convertFont:font toHaveTrait:NSFontItalicTrait];
    NSMutableDictionary* a = [NSMutableDictionary dictionary];
    if (font) [a setObject:font forKey:NSFontAttributeName];
    [a setObject:[NSNumber numberWithInteger:flags & 0xF] forKey:_ak_flags_key()];
    if (flags & 4) [a setObject:[NSNumber numberWithInteger:NSUnderlineStyleSingle] forKey:NSUnderlineStyleAttributeName];
    NSColor* ink = colour ? _ak_tv_rgb(colour) : look[JX_TV_INK] ? _ak_tv_rgb(look[JX_TV_INK]) : [NSColor textColor];
    [a setObject:ink forKey:NSForegroundColorAttributeName];
    static const NSInteger align[4] = {NSTextAlignmentLeft, NSTextAlignmentRight, NSTextAlignmentCenter,
                                       NSTextAlignmentJustified};
    NSMutableParagraphStyle* para = [[NSMutableParagraphStyle alloc] init];
    [para setAlignment:align[(flags >> 4) & 3]];
    [a setObject:para forKey:NSParagraphStyleAttributeName];
    [para release];
    return a;
}

/* Appends bytes [from, to) in attrs; a piece that is not valid UTF-8 is left out. */
static void _ak_tv_piece(NSMutableAttributedString* out, const char* text, int32_t from, int32_t to,
                         NSDictionary* attrs) {
    if (to <= from) return;
    NSString* s = _ak_utf8(text + from, to - from);
    if (!s) return;
    NSAttributedString* piece = [[NSAttributedString alloc] initWithString:s attributes:attrs];
    [out appendAttributedString:piece];
    [piece release];
}

/* UTF-8 text and its packed runs {start, length, flags, colour, size} as attributed text. */
static NSMutableAttributedString* _ak_tv_build(const char* text, int32_t nbytes, const int32_t* runs, int32_t nruns,
                                               const int32_t* look) {
    NSMutableAttributedString* out = [[[NSMutableAttributedString alloc] initWithString:_ak_text("")
                                                                             attributes:nil] autorelease];
    if (!text || nbytes < 0) nbytes = 0;
    NSDictionary* plain = _ak_tv_attrs(0, 0, 0, look);
    int32_t p = 0;
    for (int32_t i = 0; runs && i < nruns; ++i) {
        const int32_t* r = runs + 5 * i;
        const int32_t s = r[0], n = r[1];
        if (p < s && s <= nbytes) {
            _ak_tv_piece(out, text, p, s, plain);
            p = s;
        }
        if (n > 0 && s >= p && s <= nbytes - n) {
            _ak_tv_piece(out, text, s, s + n, _ak_tv_attrs(r[2], r[3], r[4], look));
            p = s + n;
        }
    }
    if (text) _ak_tv_piece(out, text, p, nbytes, plain);
    return out;
}

/* The packed run of attributes at UTF-16 range r of s. */
static void _ak_tv_pack(NSString* s, NSDictionary* a, NSRange r, const int32_t* look, int32_t* out) {
    const int32_t start = _ak_u8_of(s, r.location);
    out[0] = start;
    out[1] = _ak_u8_of(s, r.location + r.length) - start;
    NSFont* font = [a objectForKey:NSFontAttributeName];
    int32_t flags = 0;
    if (font) {
        const NSUInteger traits = [[NSFontManager sharedFontManager] traitsOfFont:font];
        if (traits & NSFontBoldTrait) flags |= 1;
        if (traits & NSFontItalicTrait) flags |= 2;
        if ([font isFixedPitch] && !look[JX_TV_MONO]) flags |= 8;
    }
    NSNumber* under = [a objectForKey:NSUnderlineStyleAttributeName];
    if (under && [under integerValue]) flags |= 4;
    NSNumber* stored = [a objectForKey:_ak_flags_key()];
    if (stored) flags = (int32_t)([stored integerValue] & 0xF);
    NSParagraphStyle* para = [a objectForKey:NSParagraphStyleAttributeName];
    const NSInteger al = para ? [para alignment] : 0;
    flags |= al == NSTextAlignmentCenter ? 32 : al == NSTextAlignmentRight ? 16 : al == NSTextAlignmentJustified ? 48 : 0;
    out[2] = flags;
    int32_t colour = 0;
    NSColor* fg = [a objectForKey:NSForegroundColorAttributeName];
    NSColor* rgb = fg && ![fg isEqual:[NSColor textColor]] ? [fg colorUsingColorSpace:[NSColorSpace sRGBColorSpace]] : nil;
    if (rgb) {
        const double cr = [rgb redComponent], cg = [rgb greenComponent], cb = [rgb blueComponent];
        const int32_t ink = look[JX_TV_INK];
        const BOOL asInk = ink && fabs(cr - ((ink >> 16) & 255) / 255.0) <= 0.002 &&
                           fabs(cg - ((ink >> 8) & 255) / 255.0) <= 0.002 && fabs(cb - (ink & 255) / 255.0) <= 0.002;
        if (!asInk)
            colour = 0x1000000 | ((int32_t)(cr * 255 + 0.5) << 16) | ((int32_t)(cg * 255 + 0.5) << 8) |
                     (int32_t)(cb * 255 + 0.5);
    }
    out[3] = colour;
    const int32_t base = look[JX_TV_SIZE] > 0 ? look[JX_TV_SIZE] : 13;
    const int32_t pt = font ? (int32_t)([font pointSize] + 0.5) : base;
    out[4] = pt == base ? 0 : pt;
}

/* ---- classes ---------------------------------------------------------------------------- */
/* Paints the selection in the view's own colour (jxSel, 0 for the system's),
 * also while the window is not key. */
@interface JXTvLayout : NSLayoutManager {
    int32_t _jxSel;
}
- (int32_t)jxSel;
- (void)setJxSel:(int32_t)sel;
@end

@implementation JXTvLayout
- (int32_t)jxSel { return _jxSel; }
- (void)setJxSel:(int32_t)sel { _jxSel = sel; }
- (void)fillBackgroundRectArray:(const NSRect*)rects count:(NSUInteger)n forCharacterRange:(NSRange)range
                          color:(NSColor*)color {
    if (_jxSel && color &&
        ([color isEqual:[NSColor unemphasizedSelectedTextBackgroundColor]] ||
         [color isEqual:[NSColor selectedTextBackgroundColor]] ||
         [color isEqual:[NSColor unemphasizedSelectedContentBackgroundColor]] ||
         [color isEqual:[NSColor selectedContentBackgroundColor]])) {
        color = _ak_tv_rgb(_jxSel);
        [color setFill];
    }
    [super fillBackgroundRectArray:rects count:n forCharacterRange:range color:color];
}
@end

static void _ak_tv_report(NSTextView* tv, jx_ak_node_fn fn) {
    int32_t win = 0, node = 0;
    if (g_tv_quiet || !fn || !_ak_tv_decode(tv, &win, &node)) return;
    fn(win, node);
}

/* Undo or redo in one of the bridge's text views, by its own history; the
 * toolkit hears of a step taken. NO: r is not one of them. */
BOOL _ak_tv_undo_redo(id r, BOOL redo) {
    int32_t win = 0, node = 0;
    if (!r || ![r isKindOfClass:[NSTextView class]] || !_ak_tv_decode((NSTextView*)r, &win, &node)) return NO;
    NSTextView* tv = (NSTextView*)r;
    NSUndoManager* um = [tv undoManager];
    BOOL ran = NO;
    if (!redo && [um canUndo]) [um undo], ran = YES;
    else if (redo && [um canRedo]) [um redo], ran = YES;
    if (ran) {
        g_tv_change[JX_AK_TAG(win, node)].state = JX_TV_UNKNOWN;
        _ak_tv_report(tv, g_tv_changed);
    }
    return YES;
}

static BOOL _ak_tv_key_equivalent(id self, SEL _cmd, NSEvent* e) {
    NSTextView* tv = (NSTextView*)self;
    NSWindow* w = [tv window];
    if (!w || [w firstResponder] != (NSResponder*)tv) return NO;
    const NSUInteger flags = [e modifierFlags];
    const NSUInteger mods = NSEventModifierFlagCommand | NSEventModifierFlagControl | NSEventModifierFlagOption;
    if ((flags & mods) != NSEventModifierFlagCommand) return NO;
    const BOOL shift = (flags & NSEventModifierFlagShift) != 0;
    const char* key = [[[e charactersIgnoringModifiers] lowercaseString] UTF8String];
    if (!key) return NO;
    if (!strcmp(key, "z")) {
        _ak_tv_undo_redo(tv, shift);
        return YES;
    }
    if (shift) return NO;
    if (!strcmp(key, "x")) [tv cut:nil];
    else if (!strcmp(key, "c")) [tv copy:nil];
    else if (!strcmp(key, "v")) [tv paste:nil];
    else if (!strcmp(key, "a")) [tv selectAll:nil];
    else return NO;
    return YES;
}

/* Folds an edit of bytes [s, s + r) of the current text into `inserted` bytes into the pending change. */
static void _ak_tv_note_edit(AKTvChange* c, int32_t s, int32_t r, int32_t inserted) {
    if (c->state == JX_TV_UNKNOWN) return;
    if (c->state == JX_TV_NONE) {
        c->state = JX_TV_KNOWN;
        c->start = s;
        c->removed = r;
        c->inserted = inserted;
        return;
    }
    /* The earlier change made bytes [start, start + inserted) of the current
     * text; beyond them the current text is the earlier one shifted by d. */
    const int32_t d = c->inserted - c->removed;
    const int32_t lo = s < c->start ? s : c->start;
    const int32_t hiNow = s + r > c->start + c->inserted ? s + r : c->start + c->inserted;
    c->removed = hiNow - d - lo;
    c->inserted = hiNow - lo - r + inserted;
    c->start = lo;
}

/* The delegate hears every change before it is made: the user's are noted in bytes. */
static BOOL _ak_tv_should_change(id self, SEL _cmd, NSTextView* tv, NSRange range, NSString* text) {
    int32_t win = 0, node = 0;
    if (!_ak_tv_decode(tv, &win, &node)) return YES;
    AKTvChange* c = &g_tv_change[JX_AK_TAG(win, node)];
    if (g_tv_quiet) {
        /* The toolkit made this change itself; one of the user's not yet read can no longer be placed. */
        if (c->state == JX_TV_KNOWN) c->state = JX_TV_UNKNOWN;
        return YES;
    }
    if (!text) {
        c->state = JX_TV_UNKNOWN;
        return YES;
    }
    NSString* now = [[tv textStorage] string];
    const int32_t s = (int32_t)[[now substringToIndex:range.location] lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    const int32_t e = (int32_t)[[now substringToIndex:range.location + range.length]
        lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    if (_ak_u16_of(now, s) != range.location || _ak_u16_of(now, e) != range.location + range.length) {
        c->state = JX_TV_UNKNOWN;
        return YES;
    }
    _ak_tv_note_edit(c, s, e - s, (int32_t)[text lengthOfBytesUsingEncoding:NSUTF8StringEncoding]);
    return YES;
}

static NSUndoManager* _ak_tv_undo_manager(id self, SEL _cmd, NSTextView* tv) {
    int32_t win = 0, node = 0;
    return _ak_tv_decode(tv, &win, &node) ? g_tv_undo[JX_AK_TAG(win, node)] : nil;
}

static void _ak_tv_did_change(id self, SEL _cmd, NSNotification* n) { _ak_tv_report([n object], g_tv_changed); }
static void _ak_tv_did_select(id self, SEL _cmd, NSNotification* n) { _ak_tv_report([n object], g_tv_selected); }

static BOOL _ak_tv_classes(void) {
    if (!g_tvClass) {
        const char* sel = "performKeyEquivalent:";
        const IMP imp = (IMP)_ak_tv_key_equivalent;
        const char* type = "c@:@";
        g_tvClass = _ak_class_with([NSTextView class], "JXNativeTextView", &sel, &imp, &type, 1);
    }
    if (!g_tvDelegateClass) {
        const char* sels[4] = {"textDidChange:", "textViewDidChangeSelection:",
                               "textView:shouldChangeTextInRange:replacementString:", "undoManagerForTextView:"};
        const IMP imps[4] = {(IMP)_ak_tv_did_change, (IMP)_ak_tv_did_select, (IMP)_ak_tv_should_change,
                             (IMP)_ak_tv_undo_manager};
        const char* types[4] = {"v@:@", "v@:@", "c@:@{_NSRange=QQ}@", "@@:@"};
        g_tvDelegateClass = _ak_class_with([NSObject class], "JXTextViewDelegate", sels, imps, types, 4);
    }
    if (!g_tv_delegate && g_tvDelegateClass) g_tv_delegate = [[g_tvDelegateClass alloc] init];
    return g_tvClass && g_tv_delegate;
}

/* ---- making ------------------------------------------------------------------------------ */
void jx_ak_textview_set_hooks(jx_ak_node_fn changed, jx_ak_node_fn selected) {
    g_tv_changed = changed;
    g_tv_selected = selected;
}

void jx_ak_make_textview(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (win < 1 || win >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return;
    NSView* view = _ak_draw_view(win);
    if (!view || !_ak_tv_classes()) return;
    NSScrollView* sv = [[NSScrollView alloc] initWithFrame:NSMakeRect(x, y, w, h)];
    [sv setHasVerticalScroller:YES];
    [sv setBorderType:2];
    const NSSize cs = [sv contentSize];
    /* The text system is assembled by hand, TextKit 1 with the driver's
     * layout manager from the start: storage, layout manager, container,
     * then the text view. A text view made with initWithFrame: uses TextKit
     * 2 from macOS 12 on, and replacing its layout manager afterwards can
     * leave the new one uninstalled or switch the view to compatibility
     * mode. The storage owns this web, so it lives as long as the view. */
    NSTextStorage* storage = [[NSTextStorage alloc] initWithString:_ak_text("") attributes:nil];
    JXTvLayout* layout = [[JXTvLayout alloc] init];
    [storage addLayoutManager:layout];
    NSTextContainer* container = [[NSTextContainer alloc] initWithSize:NSMakeSize(cs.width, 1.0e7)];
    [container setWidthTracksTextView:YES];
    [layout addTextContainer:container];
    NSTextView* tv = [[g_tvClass alloc] initWithFrame:NSMakeRect(0, 0, cs.width, cs.height) textContainer:container];
    [container release];
    [layout release];
    [tv setRichText:YES];
    [tv setAllowsUndo:YES];
    [tv setEditable:YES];
    [tv setSelectable:YES];
    [tv setImportsGraphics:NO];
    [tv setUsesFontPanel:NO];
    [tv setAutomaticQuoteSubstitutionEnabled:NO];
    [tv setAutomaticDashSubstitutionEnabled:NO];
    [tv setAutomaticTextReplacementEnabled:NO];
    [tv setVerticallyResizable:YES];
    [tv setHorizontallyResizable:NO];
    [tv setAutoresizingMask:2];
    int32_t* look = g_tv_look[JX_AK_TAG(win, node)];
    memset(look, 0, sizeof(int32_t) * JX_TV_LOOK);
    g_tv_change[JX_AK_TAG(win, node)].state = JX_TV_NONE;
    [tv setTypingAttributes:_ak_tv_attrs(0, 0, 0, look)];
    char ident[16];
    snprintf(ident, sizeof ident, "%d", (int)JX_AK_TAG(win, node));
    [tv setIdentifier:_ak_text(ident)];
    [tv setDelegate:g_tv_delegate];
    [sv setDocumentView:tv];
    [view addSubview:sv];
    NSView** slot = _ak_ctl_slot(win, node);
    if (*slot) {
        [*slot removeFromSuperview];
        [*slot release];
    }
    *slot = sv;
    NSTextView** tslot = &g_tv[JX_AK_TAG(win, node)];
    [*tslot release];
    *tslot = tv;
    NSTextStorage** sslot = &g_tv_storage[JX_AK_TAG(win, node)];
    [*sslot release];
    *sslot = storage;
    NSUndoManager** uslot = &g_tv_undo[JX_AK_TAG(win, node)];
    [*uslot release];
    *uslot = [[NSUndoManager alloc] init];
}

/* ---- operations ---------------------------------------------------------------------------- */
void jx_ak_textview_set_all(int32_t win, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                            int32_t nruns) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    ++g_tv_quiet;
    const int32_t* look = g_tv_look[JX_AK_TAG(win, node)];
    NSMutableAttributedString* as = _ak_tv_build(text ? text : "", text ? nbytes : 0, runs, nruns, look);
    NSTextStorage* ts = [tv textStorage];
    [ts setAttributedString:as];
    [[tv undoManager] removeAllActionsWithTarget:ts];
    g_tv_change[JX_AK_TAG(win, node)].state = JX_TV_NONE;
    --g_tv_quiet;
}

void jx_ak_textview_replace(int32_t win, int32_t node, int32_t start, int32_t len, const char* text, int32_t nbytes,
                            const int32_t* runs, int32_t nruns, int32_t attrsOnly) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    NSTextStorage* ts = [tv textStorage];
    NSString* now = [ts string];
    const NSUInteger a = _ak_u16_of(now, start), b = _ak_u16_of(now, start + len);
    const NSRange target = {a, b > a ? b - a : 0};
    NSMutableAttributedString* as = _ak_tv_build(text, nbytes, runs, nruns, g_tv_look[JX_AK_TAG(win, node)]);
    if (attrsOnly && [as length] != target.length) return;
    ++g_tv_quiet;
    if (![tv shouldChangeTextInRange:target replacementString:attrsOnly ? nil : [as string]]) {
        --g_tv_quiet;
        return;
    }
    [ts beginEditing];
    if (attrsOnly) {
        for (NSUInteger i = 0; i < [as length];) {
            NSRange r = {0, 0};
            NSDictionary* attrs = [as attributesAtIndex:i effectiveRange:&r];
            if (r.length == 0) break;
            [ts setAttributes:attrs range:NSMakeRange(a + r.location, r.length)];
            i = r.location + r.length;
        }
    } else {
        [ts replaceCharactersInRange:target withAttributedString:as];
    }
    [ts endEditing];
    [tv didChangeText];
    --g_tv_quiet;
}

/* Calls fn for each attribute run of the view's text, in order, until it answers NO. */
static int32_t _ak_tv_runs(NSTextView* tv, int32_t* runs, int32_t maxRuns) {
    NSTextStorage* ts = [tv textStorage];
    NSString* s = [ts string];
    const int32_t* look = _ak_tv_look_of(tv);
    int32_t n = 0;
    for (NSUInteger i = 0; i < [ts length];) {
        NSRange r = {0, 0};
        NSDictionary* attrs = [ts attributesAtIndex:i effectiveRange:&r];
        if (r.length == 0) break;
        if (runs) {
            if (n >= maxRuns) break;
            _ak_tv_pack(s, attrs, r, look, runs + 5 * n);
        }
        ++n;
        i = r.location + r.length;
    }
    return n;
}

void jx_ak_textview_size(int32_t win, int32_t node, int32_t* nbytes, int32_t* nruns) {
    if (nbytes) *nbytes = 0;
    if (nruns) *nruns = 0;
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    if (nbytes) *nbytes = (int32_t)[[[tv textStorage] string] lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    if (nruns) *nruns = _ak_tv_runs(tv, NULL, 0);
}

int32_t jx_ak_textview_read(int32_t win, int32_t node, char* buf, int32_t cap, int32_t* runs, int32_t maxRuns) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv || !buf || cap < 1) return 0;
    const char* u = [[[tv textStorage] string] UTF8String];
    size_t n = u ? strlen(u) : 0;
    if (n > (size_t)cap - 1) n = (size_t)cap - 1;
    if (n) memcpy(buf, u, n);
    buf[n] = 0;
    g_tv_change[JX_AK_TAG(win, node)].state = JX_TV_NONE;  /* the caller has the whole text now */
    return runs && maxRuns > 0 ? _ak_tv_runs(tv, runs, maxRuns) : 0;
}

void jx_ak_textview_selection(int32_t win, int32_t node, int32_t* start, int32_t* len) {
    if (start) *start = 0;
    if (len) *len = 0;
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    NSString* s = [[tv textStorage] string];
    const NSRange r = [tv selectedRange];
    const int32_t a = _ak_u8_of(s, r.location);
    if (start) *start = a;
    if (len) *len = _ak_u8_of(s, r.location + r.length) - a;
}

void jx_ak_textview_set_selection(int32_t win, int32_t node, int32_t start, int32_t len) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    NSString* s = [[tv textStorage] string];
    const NSUInteger a = _ak_u16_of(s, start), b = _ak_u16_of(s, start + len);
    const NSRange r = {a, b > a ? b - a : 0};
    ++g_tv_quiet;
    [tv setSelectedRange:r];
    [tv scrollRangeToVisible:r];
    --g_tv_quiet;
}

int32_t jx_ak_textview_undo(int32_t win, int32_t node, int32_t what) {
    NSTextView* tv = _ak_tv_at(win, node);
    NSUndoManager* um = tv ? [tv undoManager] : nil;
    if (!um) return 0;
    if (what == 0 || what == 1) g_tv_change[JX_AK_TAG(win, node)].state = JX_TV_UNKNOWN;
    switch (what) {
        case 0:
            if ([um canUndo]) [um undo];
            return 1;
        case 1:
            if ([um canRedo]) [um redo];
            return 1;
        case 2:
            return [um canUndo] ? 1 : 0;
        case 3:
            return [um canRedo] ? 1 : 0;
        default:
            return 1;
    }
}

void jx_ak_textview_set_typing(int32_t win, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (tv) [tv setTypingAttributes:_ak_tv_attrs(flags, colour, size, g_tv_look[JX_AK_TAG(win, node)])];
}

void jx_ak_textview_focus(int32_t win, int32_t node) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (tv) [[tv window] makeFirstResponder:tv];
}

/* ---- look -------------------------------------------------------------------------------- */
void jx_ak_textview_set_look(int32_t win, int32_t node, int32_t background, int32_t ink, int32_t caret,
                             int32_t selection, int32_t size, int32_t monospace) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return;
    int32_t* look = g_tv_look[JX_AK_TAG(win, node)];
    look[JX_TV_BG] = background;
    look[JX_TV_INK] = ink;
    look[JX_TV_CARET] = caret;
    look[JX_TV_SEL] = selection;
    look[JX_TV_SIZE] = size;
    look[JX_TV_MONO] = monospace;
    NSScrollView* sv = (NSScrollView*)_ak_control_at(win, node);
    NSColor* bg = background ? _ak_tv_rgb(background) : [NSColor textBackgroundColor];
    [tv setBackgroundColor:bg];
    [tv setDrawsBackground:YES];
    if (sv && [sv isKindOfClass:[NSScrollView class]]) {
        [sv setBackgroundColor:bg];
        [sv setDrawsBackground:YES];
        [sv setBorderType:background ? 0 : 2];
        if (background) {
            [sv setScrollerStyle:1];
            [[sv verticalScroller] setKnobStyle:NSScrollerKnobStyleLight];
        } else {
            [sv setScrollerStyle:[NSScroller preferredScrollerStyle]];
            [[sv verticalScroller] setKnobStyle:NSScrollerKnobStyleDefault];
        }
    }
    [tv setInsertionPointColor:caret ? _ak_tv_rgb(caret) : ink ? _ak_tv_rgb(ink) : [NSColor textColor]];
    NSColor* sel = selection ? _ak_tv_rgb(selection) : [NSColor selectedTextBackgroundColor];
    const id key = NSBackgroundColorAttributeName;
    [tv setSelectedTextAttributes:[NSDictionary dictionaryWithObjects:&sel forKeys:&key count:1]];
    NSLayoutManager* lm = [[tv textContainer] layoutManager];
    if (lm && [lm isKindOfClass:[JXTvLayout class]]) [(JXTvLayout*)lm setJxSel:look[JX_TV_SEL]];
    [tv setNeedsDisplay:YES];
    [tv setTypingAttributes:_ak_tv_attrs(0, 0, 0, look)];
}

/* ---- what changed --------------------------------------------------------------------------------- */
int32_t jx_ak_textview_take_change(int32_t win, int32_t node, int32_t* start, int32_t* removed, int32_t* inserted,
                                   int32_t* total) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv) return 0;
    AKTvChange* c = &g_tv_change[JX_AK_TAG(win, node)];
    const BOOL known = c->state == JX_TV_KNOWN;
    if (known) {
        if (start) *start = c->start;
        if (removed) *removed = c->removed;
        if (inserted) *inserted = c->inserted;
        if (total) *total = (int32_t)[[[tv textStorage] string] lengthOfBytesUsingEncoding:NSUTF8StringEncoding];
    }
    /* Unknown or none: the caller reads the text whole, which is the new starting point. */
    c->state = JX_TV_NONE;
    return known ? 1 : 0;
}

int32_t jx_ak_textview_read_range(int32_t win, int32_t node, int32_t start, int32_t len, char* buf, int32_t cap,
                                  int32_t* runs, int32_t maxRuns) {
    NSTextView* tv = _ak_tv_at(win, node);
    if (!tv || start < 0 || len < 0 || !buf || cap <= len) return -1;
    NSTextStorage* ts = [tv textStorage];
    NSString* s = [ts string];
    const char* u = [s UTF8String];
    const int32_t n = u ? (int32_t)strlen(u) : 0;
    if (start > n || len > n - start) return -1;
    const NSUInteger a = _ak_u16_of(s, start), b = _ak_u16_of(s, start + len);
    /* Both ends must fall between characters. */
    if ((int32_t)[[s substringToIndex:a] lengthOfBytesUsingEncoding:NSUTF8StringEncoding] != start ||
        (int32_t)[[s substringToIndex:b] lengthOfBytesUsingEncoding:NSUTF8StringEncoding] != start + len)
        return -1;
    if (len) memcpy(buf, u + start, (size_t)len);
    buf[len] = 0;
    const int32_t* look = _ak_tv_look_of(tv);
    int32_t count = 0;
    for (NSUInteger i = a; i < b;) {
        NSRange r = {0, 0};
        NSDictionary* attrs = [ts attributesAtIndex:i effectiveRange:&r];
        if (r.length == 0) break;
        NSUInteger end = r.location + r.length < b ? r.location + r.length : b;
        if (runs && count < maxRuns) {
            int32_t* out = runs + 5 * count;
            _ak_tv_pack(s, attrs, NSMakeRange(i, end - i), look, out);
            out[0] -= start;
        }
        ++count;
        i = end;
    }
    return count;
}

/* ---- window teardown ------------------------------------------------------------------------ */
/* Each view, its storage (which holds the whole text system) and its undo
 * history go with the window, after the current event like the window. */
void _ak_textviews_window_closed(int32_t handle) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return;
    for (int32_t i = 0; i < JX_AK_NODES; ++i) {
        const int32_t k = JX_AK_TAG(handle, i);
        if (!g_tv[k] && !g_tv_storage[k] && !g_tv_undo[k]) continue;
        if (g_tv[k]) [g_tv[k] setDelegate:nil];
        _ak_release_later(g_tv[k]);
        _ak_release_later(g_tv_storage[k]);
        _ak_release_later(g_tv_undo[k]);
        g_tv[k] = nil;
        g_tv_storage[k] = nil;
        g_tv_undo[k] = nil;
        g_tv_change[k].state = JX_TV_NONE;
    }
}
