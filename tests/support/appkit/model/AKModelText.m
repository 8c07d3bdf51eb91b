/* The model's text system for the native text view: strings with UTF-16
 * offsets and composed character sequences, attributed strings whose
 * attribute runs are the maximal ranges of equal attributes (as AppKit
 * reports them), a text view with its text storage, selection, typing
 * attributes, delegate notifications and an undo manager that keeps
 * snapshots. See AKModelViews.h for the test side. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/support/appkit/model/AKModel.h"
#include "tests/support/appkit/model/AKModelPrivate.h"
#include "tests/support/appkit/model/AKModelViews.h"

typedef id (*AKImp)(id, SEL, ...);
IMP objc_msg_lookup(id receiver, SEL sel);
Class class_getSuperclass(Class cls);
const char* class_getName(Class cls);

NSString* jx_ak_model_views_constant(int which) {
    static const char* const names[3] = {"NSUnderline", "NSParagraphStyle", "NSBackgroundColor"};
    static NSString* made[3];
    if (which < 0 || which > 2) return nil;
    if (!made[which]) made[which] = [[NSString stringWithUTF8String:names[which]] retain];
    return made[which];
}

/* ---- UTF-8 and UTF-16 ------------------------------------------------------------------------------ */
typedef struct AKU16 {
    unsigned short* u;
    int32_t n;
} AKU16;

/* Decodes valid UTF-8 (the model's strings are valid) into UTF-16 units. */
static AKU16 ak_to16(const char* s) {
    AKU16 r = {NULL, 0};
    size_t len = s ? strlen(s) : 0;
    r.u = malloc(sizeof(unsigned short) * (len + 1));
    const unsigned char* p = (const unsigned char*)s;
    while (p && *p) {
        unsigned c = *p, cp, k;
        if (c < 0x80) cp = c, k = 1;
        else if ((c >> 5) == 6) cp = ((c & 31) << 6) | (p[1] & 63), k = 2;
        else if ((c >> 4) == 14) cp = ((c & 15) << 12) | ((p[1] & 63) << 6) | (p[2] & 63), k = 3;
        else cp = ((c & 7) << 18) | ((p[1] & 63) << 12) | ((p[2] & 63) << 6) | (p[3] & 63), k = 4;
        if (cp >= 0x10000) {
            r.u[r.n++] = (unsigned short)(0xD800 + ((cp - 0x10000) >> 10));
            r.u[r.n++] = (unsigned short)(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            r.u[r.n++] = (unsigned short)cp;
        }
        p += k;
    }
    return r;
}

static char* ak_to8(const unsigned short* u, int32_t n) {
    char* out = malloc((size_t)n * 3 + 1);
    char* q = out;
    for (int32_t i = 0; i < n; ++i) {
        unsigned cp = u[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
        if (cp < 0x80) *q++ = (char)cp;
        else if (cp < 0x800) *q++ = (char)(0xC0 | (cp >> 6)), *q++ = (char)(0x80 | (cp & 63));
        else if (cp < 0x10000)
            *q++ = (char)(0xE0 | (cp >> 12)), *q++ = (char)(0x80 | ((cp >> 6) & 63)), *q++ = (char)(0x80 | (cp & 63));
        else
            *q++ = (char)(0xF0 | (cp >> 18)), *q++ = (char)(0x80 | ((cp >> 12) & 63)),
            *q++ = (char)(0x80 | ((cp >> 6) & 63)), *q++ = (char)(0x80 | (cp & 63));
    }
    *q = 0;
    return out;
}

static NSString* ak_string16(const unsigned short* u, int32_t n) {
    char* t = ak_to8(u, n);
    NSString* s = [[[NSString alloc] init] autorelease];
    S(s)->text = t;
    return s;
}

/* Combining marks and joiners continue the sequence before them. */
static int ak_continues(unsigned short c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           c == 0x200D;
}

@implementation NSString (JXAppKitTextView)
- (id)initWithBytes:(const void*)bytes length:(NSUInteger)n encoding:(NSUInteger)encoding {
    char* t = malloc(n + 1);
    memcpy(t, bytes, n);
    t[n] = 0;
    NSString* probe = strlen(t) == n ? [NSString stringWithUTF8String:t] : nil;
    if (!probe) {
        free(t);
        [self release];
        return nil;
    }
    S(self)->text = t;
    return self;
}
- (NSUInteger)lengthOfBytesUsingEncoding:(NSUInteger)encoding { return strlen(ak_str(self)); }
- (NSString*)substringToIndex:(NSUInteger)i {
    AKU16 r = ak_to16(ak_str(self));
    NSString* s = ak_string16(r.u, (int32_t)i < r.n ? (int32_t)i : r.n);
    free(r.u);
    return s;
}
- (NSRange)rangeOfComposedCharacterSequenceAtIndex:(NSUInteger)i {
    AKU16 r = ak_to16(ak_str(self));
    int32_t a = (int32_t)i < r.n ? (int32_t)i : r.n;
    if (a > 0 && a < r.n && r.u[a] >= 0xDC00 && r.u[a] < 0xE000 && r.u[a - 1] >= 0xD800 && r.u[a - 1] < 0xDC00) --a;
    while (a > 0 && a < r.n && ak_continues(r.u[a])) --a;
    int32_t b = a + 1;
    if (a < r.n && r.u[a] >= 0xD800 && r.u[a] < 0xDC00) ++b;
    while (b < r.n && ak_continues(r.u[b])) ++b;
    free(r.u);
    return NSMakeRange((NSUInteger)a, (NSUInteger)(b - a));
}
- (NSString*)lowercaseString {
    NSString* s = [NSString stringWithUTF8String:ak_str(self)];
    for (char* p = S(s)->text; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    return s;
}
@end

/* ---- equality --------------------------------------------------------------------------------------- */
static BOOL ak_is(id o, const char* cls) { return o && [o isKindOfClass:objc_getClass(cls)]; }

/* Keys and values of a dictionary: split in a plain one, interleaved in a mutable one. */
static int32_t ak_dict_n(id d) { return d ? S(d)->count / 2 : 0; }
static id ak_dict_key(id d, int32_t i) {
    return ak_is(d, "NSMutableDictionary") ? S(d)->items[2 * i] : S(d)->items[i];
}
static id ak_dict_value(id d, int32_t i) {
    return ak_is(d, "NSMutableDictionary") ? S(d)->items[2 * i + 1] : S(d)->items[ak_dict_n(d) + i];
}

@implementation NSObject (JXAppKitTextView)
- (BOOL)isEqual:(id)other {
    if (self == other) return YES;
    if (!other || *(Class*)self != *(Class*)other) {
        /* Mutable and plain dictionaries compare by content. */
        if (!(ak_is(self, "NSDictionary") && ak_is(other, "NSDictionary"))) return NO;
    }
    AKState* a = S(self);
    AKState* b = S(other);
    if (ak_is(self, "NSString")) return !strcmp(ak_str(self), ak_str(other));
    if (ak_is(self, "NSNumber")) return a->dv[0] == b->dv[0];
    if (ak_is(self, "NSColor")) return !memcmp(a->dv, b->dv, sizeof(double) * 4) && a->iv[11] == b->iv[11];
    if (ak_is(self, "NSFont"))
        return !strcmp(ak_str(self), ak_str(other)) && a->dv[0] == b->dv[0] && a->dv[1] == b->dv[1] &&
               a->iv[0] == b->iv[0] && a->iv[1] == b->iv[1];
    if (ak_is(self, "NSParagraphStyle")) return a->iv[0] == b->iv[0];
    if (ak_is(self, "NSDictionary")) {
        if (ak_dict_n(self) != ak_dict_n(other)) return NO;
        for (int32_t i = 0; i < ak_dict_n(self); ++i) {
            id v = [other objectForKey:ak_dict_key(self, i)];
            if (!v || ![ak_dict_value(self, i) isEqual:v]) return NO;
        }
        return YES;
    }
    return NO;
}
@end

/* ---- fonts and colours ------------------------------------------------------------------------------- */
@implementation NSFont (JXAppKitTextView)
+ (NSFont*)monospacedSystemFontOfSize:(CGFloat)size weight:(CGFloat)weight {
    NSFont* f = [NSFont systemFontOfSize:size weight:weight];
    free(S(f)->text);
    S(f)->text = strdup("Menlo");
    return f;
}
- (BOOL)isFixedPitch { return !strcmp(ak_str(self), "Menlo") || !strcmp(ak_str(self), "Courier"); }
@end

/* System colours are named: iv[11] tells them apart from a colour of the same components. */
static NSColor* ak_system_colour(int which, double r, double g, double b) {
    static NSColor* made[8];
    if (!made[which]) {
        made[which] = [[NSColor colorWithRed:r green:g blue:b alpha:1] retain];
        S(made[which])->iv[11] = which + 1;
    }
    return made[which];
}

@implementation NSColor (JXAppKitTextView)
+ (NSColor*)textColor { return ak_system_colour(0, 0, 0, 0); }
+ (NSColor*)textBackgroundColor { return ak_system_colour(1, 1, 1, 1); }
+ (NSColor*)selectedTextBackgroundColor { return ak_system_colour(2, 0.7, 0.84, 1); }
+ (NSColor*)unemphasizedSelectedTextBackgroundColor { return ak_system_colour(3, 0.86, 0.86, 0.86); }
+ (NSColor*)selectedContentBackgroundColor { return ak_system_colour(4, 0, 0.39, 0.88); }
+ (NSColor*)unemphasizedSelectedContentBackgroundColor { return ak_system_colour(5, 0.86, 0.86, 0.86); }
- (CGFloat)redComponent { return S(self)->dv[0]; }
- (CGFloat)greenComponent { return S(self)->dv[1]; }
- (CGFloat)blueComponent { return S(self)->dv[2]; }
@end

@implementation NSEvent (JXAppKitTextView)
/* The characters as if no modifier but Shift were held ("charactersIgnoringModifiers",
 * https://developer.apple.com/documentation/appkit/nsevent/charactersignoringmodifiers);
 * an event made without them gives its characters. */
- (NSString*)charactersIgnoringModifiers { return S(self)->b ? S(self)->b : S(self)->a; }
@end

@implementation NSWindow (JXAppKitTextView)
- (NSResponder*)firstResponder { return (NSResponder*)(intptr_t)S(self)->iv[4]; }
/* A window's undo manager: its delegate's (windowWillReturnUndoManager:),
 * else one the window makes on first request and keeps (e); once it has
 * made its own, the delegate is never asked again. */
- (NSUndoManager*)undoManager {
    if (S(self)->ext) return (NSUndoManager*)S(self)->ext;
    id del = (id)(intptr_t)S(self)->iv[3];
    if (del && [del respondsToSelector:@selector(windowWillReturnUndoManager:)])
        return [del windowWillReturnUndoManager:self];
    S(self)->ext = [[NSUndoManager alloc] init];
    return (NSUndoManager*)S(self)->ext;
}
/* Undo and Redo that reach the window use the undo manager the first
 * responder's chain answers (undoManager), as the page above describes. */
- (void)undo:(id)sender {
    id r = (id)(intptr_t)S(self)->iv[4];
    NSUndoManager* um = r && [r respondsToSelector:@selector(undoManager)] ? [r undoManager] : [self undoManager];
    [um undo];
}
- (void)redo:(id)sender {
    id r = (id)(intptr_t)S(self)->iv[4];
    NSUndoManager* um = r && [r respondsToSelector:@selector(undoManager)] ? [r undoManager] : [self undoManager];
    [um redo];
}
@end

/* A view's undo manager is its next responder's, up to its window's. */
@implementation NSView (JXAppKitUndo)
- (NSUndoManager*)undoManager {
    NSWindow* w = [self window];
    return w ? [w undoManager] : nil;
}
@end

/* NSScroller: iv[0] knob style. NSScrollView: e = its vertical scroller, dv[4] background set. */
@implementation NSScroller
- (void)setKnobStyle:(NSInteger)style { S(self)->iv[0] = style; }
@end

@implementation NSScroller (JXAppKitTextView)
+ (NSInteger)preferredScrollerStyle { return 0; }
@end

@implementation NSScrollView (JXAppKitTextView)
- (NSScroller*)verticalScroller {
    if (!S(self)->e) S(self)->e = [[NSScroller alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
    return S(self)->e;
}
- (void)setBackgroundColor:(NSColor*)c { S(self)->dv[4] = 1; }
@end

/* ---- paragraph styles and attributed strings ------------------------------------------------------------ */
/* NSParagraphStyle: iv[0] alignment. */
@implementation NSParagraphStyle
- (NSInteger)alignment { return (NSInteger)S(self)->iv[0]; }
@end

@implementation NSMutableParagraphStyle
- (void)setAlignment:(NSInteger)alignment { S(self)->iv[0] = alignment; }
@end

/* The units and, per unit, its attributes (retained). */
typedef struct AKText {
    unsigned short* u;
    id* at;
    int32_t n;
} AKText;

static AKText* ak_text(id s) {
    AKState* st = S(s);
    if (!st->ext) st->ext = calloc(1, sizeof(AKText));
    return st->ext;
}

static void ak_text_free(AKText* t) {
    for (int32_t i = 0; i < t->n; ++i) [t->at[i] release];
    free(t->u);
    free(t->at);
    t->u = NULL;
    t->at = NULL;
    t->n = 0;
}

/* Replaces units [a, a + len) of t with n units of u carrying at[i] (or attrs for all when at is null). */
static void ak_text_splice(AKText* t, int32_t a, int32_t len, const unsigned short* u, id const* at, id attrs,
                           int32_t n) {
    if (a < 0) a = 0;
    if (a > t->n) a = t->n;
    if (len < 0 || a + len > t->n) len = t->n - a;
    const int32_t total = t->n - len + n;
    unsigned short* nu = malloc(sizeof(unsigned short) * (size_t)(total + 1));
    id* nat = malloc(sizeof(id) * (size_t)(total + 1));
    memcpy(nu, t->u, sizeof(unsigned short) * (size_t)a);
    memcpy(nat, t->at, sizeof(id) * (size_t)a);
    for (int32_t i = 0; i < n; ++i) {
        nu[a + i] = u[i];
        nat[a + i] = [(at ? at[i] : attrs) retain];
    }
    for (int32_t i = a; i < a + len; ++i) [t->at[i] release];
    memcpy(nu + a + n, t->u + a + len, sizeof(unsigned short) * (size_t)(t->n - a - len));
    memcpy(nat + a + n, t->at + a + len, sizeof(id) * (size_t)(t->n - a - len));
    free(t->u);
    free(t->at);
    t->u = nu;
    t->at = nat;
    t->n = total;
}

static BOOL ak_same_attrs(id a, id b) { return a == b || (a && b && [a isEqual:b]); }

@implementation NSAttributedString
- (id)initWithString:(NSString*)s attributes:(NSDictionary*)attrs {
    AKU16 r = ak_to16(ak_str(s));
    ak_text_splice(ak_text(self), 0, 0, r.u, NULL, attrs, r.n);
    free(r.u);
    return self;
}
- (void)dealloc {
    if (S(self)->ext) {
        ak_text_free(S(self)->ext);
        free(S(self)->ext);
        S(self)->ext = NULL;
    }
    [super dealloc];
}
- (NSString*)string { return ak_string16(ak_text(self)->u, ak_text(self)->n); }
- (NSUInteger)length { return (NSUInteger)ak_text(self)->n; }
- (NSDictionary*)attributesAtIndex:(NSUInteger)i effectiveRange:(NSRange*)range {
    AKText* t = ak_text(self);
    if ((int32_t)i >= t->n) {
        if (range) *range = NSMakeRange(i, 0);
        return nil;
    }
    int32_t a = (int32_t)i, b = (int32_t)i + 1;
    while (a > 0 && ak_same_attrs(t->at[a - 1], t->at[i])) --a;
    while (b < t->n && ak_same_attrs(t->at[b], t->at[i])) ++b;
    if (range) *range = NSMakeRange((NSUInteger)a, (NSUInteger)(b - a));
    return t->at[i];
}
@end

@implementation NSMutableAttributedString
- (void)appendAttributedString:(NSAttributedString*)s {
    AKText* o = ak_text(s);
    ak_text_splice(ak_text(self), ak_text(self)->n, 0, o->u, o->at, nil, o->n);
}
- (void)setAttributedString:(NSAttributedString*)s {
    AKText* o = ak_text(s);
    ak_text_splice(ak_text(self), 0, ak_text(self)->n, o->u, o->at, nil, o->n);
}
- (void)replaceCharactersInRange:(NSRange)range withAttributedString:(NSAttributedString*)s {
    AKText* o = ak_text(s);
    ak_text_splice(ak_text(self), (int32_t)range.location, (int32_t)range.length, o->u, o->at, nil, o->n);
}
- (void)setAttributes:(NSDictionary*)attrs range:(NSRange)range {
    AKText* t = ak_text(self);
    for (NSUInteger i = range.location; i < range.location + range.length && (int32_t)i < t->n; ++i) {
        [attrs retain];
        [t->at[i] release];
        t->at[i] = attrs;
    }
}
- (void)beginEditing { ++S(self)->iv[0]; }
- (void)endEditing { --S(self)->iv[0]; }
@end

/* The text system by hand (TextKit 1): the storage holds its layout
 * managers (f, the first), a layout manager its containers (a, the first)
 * and its storage (b, borrowed), a container its layout manager (a,
 * borrowed here as AppKit's container does) and its size (frame.size). */
@implementation NSTextStorage
- (void)addLayoutManager:(NSLayoutManager*)manager {
    ak_set(&S(self)->f, manager);
    S(manager)->b = self;
}
@end

static void ak_text_copy(AKText* to, AKText* from) {
    ak_text_free(to);
    ak_text_splice(to, 0, 0, from->u, from->at, nil, from->n);
}

/* ---- undo ------------------------------------------------------------------------------------------------- */
/* NSUndoManager: a stack for undo and one for redo, each step a snapshot of
 * the text storage it restores (held). One manager may serve several text
 * views (a window's), so a step restores whichever storage it was made for,
 * as AppKit's registered actions do. */
typedef struct AKStep {
    id storage;
    AKText text;
} AKStep;

typedef struct AKUndo {
    AKStep* undo;
    int32_t nundo;
    AKStep* redo;
    int32_t nredo;
} AKUndo;

static AKUndo* ak_undo(id um) {
    if (!S(um)->ext) S(um)->ext = calloc(1, sizeof(AKUndo));
    return S(um)->ext;
}

static void ak_stack_push(AKStep** stack, int32_t* n, id storage) {
    *stack = realloc(*stack, sizeof(AKStep) * (size_t)(*n + 1));
    AKStep* step = &(*stack)[*n];
    memset(step, 0, sizeof(AKStep));
    step->storage = [storage retain];
    ak_text_copy(&step->text, ak_text(storage));
    ++*n;
}

static void ak_step_free(AKStep* step) {
    ak_text_free(&step->text);
    [step->storage release];
}

/* Drops the steps of one storage, or all of them (target nil). */
static void ak_stack_drop(AKStep* stack, int32_t* n, id target) {
    int32_t kept = 0;
    for (int32_t i = 0; i < *n; ++i) {
        if (!target || stack[i].storage == target) ak_step_free(&stack[i]);
        else stack[kept++] = stack[i];
    }
    *n = kept;
}

static void ak_undo_record(id um, id storage) {
    AKUndo* u = ak_undo(um);
    ak_stack_push(&u->undo, &u->nundo, storage);
    ak_stack_drop(u->redo, &u->nredo, nil);
}

/* Pops a step of `from`, saving the storage's present text as a step of `to`. */
static void ak_undo_move(AKStep* from, int32_t* nfrom, AKStep** to, int32_t* nto) {
    if (!*nfrom) return;
    AKStep* step = &from[*nfrom - 1];
    ak_stack_push(to, nto, step->storage);
    ak_text_copy(ak_text(step->storage), &step->text);
    ak_step_free(step);
    --*nfrom;
}

/* A field's editing: while the user edits a field, its window's field
 * editor (an NSTextView) holds the field's text, and its typing is undone
 * with the editor's undo manager, which is the window's (the editor's
 * delegate, the field, gives none); an undone step puts the text back into
 * the field, whose delegate hears of the change as of any edit
 * ("Using Undo in AppKit-Based Applications",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/UndoArchitecture/Articles/AppKitUndo.html).
 * The model keeps one editor storage per field (its text as last edited). */
static struct {
    id field;   /* borrowed */
    id storage; /* held */
} g_fieldEditing[256];
static int32_t g_fieldEditingN;

static void ak_storage_set_utf8(id storage, const char* t) {
    AKU16 r = ak_to16(t ? t : "");
    AKText* x = ak_text(storage);
    ak_text_splice(x, 0, x->n, r.u, NULL, nil, r.n);
    free(r.u);
}

void ak_field_editor_typed(id field, const char* before, const char* after) {
    NSWindow* w = [(NSView*)field window];
    NSUndoManager* um = w ? [w undoManager] : nil;
    if (!um) return;
    id storage = nil;
    for (int32_t i = 0; i < g_fieldEditingN && !storage; ++i)
        if (g_fieldEditing[i].field == field) storage = g_fieldEditing[i].storage;
    if (!storage && g_fieldEditingN < 256) {
        storage = [[NSTextStorage alloc] initWithString:[NSString stringWithUTF8String:""] attributes:nil];
        g_fieldEditing[g_fieldEditingN].field = field;
        g_fieldEditing[g_fieldEditingN++].storage = storage;
    }
    if (!storage) return;
    ak_storage_set_utf8(storage, before);
    ak_undo_record(um, storage);
    ak_storage_set_utf8(storage, after);
}

static void ak_field_editor_let_go(id field);
void ak_field_editor_forget(id field) {
    ak_field_editor_let_go(field);
    for (int32_t i = 0; i < g_fieldEditingN; ++i)
        if (g_fieldEditing[i].field == field) {
            [g_fieldEditing[i].storage release];
            g_fieldEditing[i] = g_fieldEditing[--g_fieldEditingN];
            return;
        }
}

static void ak_field_editor_sync(id storage) {
    for (int32_t i = 0; i < g_fieldEditingN; ++i)
        if (g_fieldEditing[i].storage == storage) {
            id field = g_fieldEditing[i].field;
            char* t = ak_to8(ak_text(storage)->u, ak_text(storage)->n);
            ak_model_field_set_edited(field, t);
            free(t);
            return;
        }
}

@implementation NSUndoManager
- (void)dealloc {
    AKUndo* u = S(self)->ext;
    if (u) {
        ak_stack_drop(u->undo, &u->nundo, nil);
        ak_stack_drop(u->redo, &u->nredo, nil);
        free(u->undo);
        free(u->redo);
        free(u);
        S(self)->ext = NULL;
    }
    [super dealloc];
}
- (BOOL)canUndo { return ak_undo(self)->nundo > 0; }
- (BOOL)canRedo { return ak_undo(self)->nredo > 0; }
- (void)undo {
    AKUndo* u = ak_undo(self);
    if (!u->nundo) return;
    ak_undo_move(u->undo, &u->nundo, &u->redo, &u->nredo);
    ak_field_editor_sync(u->redo[u->nredo - 1].storage);
}
- (void)redo {
    AKUndo* u = ak_undo(self);
    if (!u->nredo) return;
    ak_undo_move(u->redo, &u->nredo, &u->undo, &u->nundo);
    ak_field_editor_sync(u->undo[u->nundo - 1].storage);
}
/* https://developer.apple.com/documentation/foundation/undomanager/removeallactions():
 * "Clears the undo and redo stacks and reenables the manager." */
- (void)removeAllActions {
    AKUndo* u = ak_undo(self);
    ak_stack_drop(u->undo, &u->nundo, nil);
    ak_stack_drop(u->redo, &u->nredo, nil);
}
- (void)removeAllActionsWithTarget:(id)target {
    if (!target) return;
    AKUndo* u = ak_undo(self);
    ak_stack_drop(u->undo, &u->nundo, target);
    ak_stack_drop(u->redo, &u->nredo, target);
}
@end

/* ---- layout ----------------------------------------------------------------------------------------------- */
/* NSLayoutManager: a = its container (held), b = its storage (borrowed). */
@implementation NSLayoutManager
- (void)dealloc {
    S(self)->b = nil;
    [super dealloc];
}
- (void)addTextContainer:(NSTextContainer*)container {
    ak_set(&S(self)->a, container);
    if (S(container)->iv[1]) [S(container)->a release];
    S(container)->a = self;
    S(container)->iv[1] = 0;
}
- (NSTextStorage*)textStorage { return S(self)->b; }
- (void)fillBackgroundRectArray:(const NSRect*)rects count:(NSUInteger)n forCharacterRange:(NSRange)range
                          color:(NSColor*)color {
    char rgba[64];
    snprintf(rgba, sizeof rgba, "%d,%d,%d", (int)(S(color)->dv[0] * 255 + 0.5), (int)(S(color)->dv[1] * 255 + 0.5),
             (int)(S(color)->dv[2] * 255 + 0.5));
    ak_log("fill-selection %s", rgba);
}
@end

/* NSTextContainer: a = its layout manager (borrowed when it came from
 * addTextContainer:, held when replaced: iv[1] set); iv[0] tracks the width. */
@implementation NSTextContainer
- (id)initWithSize:(NSSize)size {
    S(self)->frame.size = size;
    return self;
}
- (void)setWidthTracksTextView:(BOOL)on { S(self)->iv[0] = on; }
- (void)dealloc {
    if (!S(self)->iv[1]) S(self)->a = nil;
    [super dealloc];
}
- (void)replaceLayoutManager:(NSLayoutManager*)manager {
    [manager retain];
    if (S(self)->iv[1]) [S(self)->a release];
    S(self)->iv[1] = 1;
    S(self)->a = manager;
}
- (NSLayoutManager*)layoutManager { return S(self)->a; }
@end

/* ---- the text view ----------------------------------------------------------------------------------------- */
typedef struct AKTextView {
    NSTextStorage* storage;
    NSTextContainer* container;
    NSDictionary* typing;
    NSDictionary* selAttrs;
    NSColor* caret;
    id delegate; /* borrowed */
    NSRange sel;
    int32_t allowsUndo, editable, refuse, rich, drawsBackground, hasBackground;
    char lastAction[32];
} AKTextView;

static AKTextView* TV(id tv) {
    AKState* st = S(tv);
    if (!st->ext) {
        AKTextView* r = calloc(1, sizeof(AKTextView));
        r->storage = [[NSTextStorage alloc] initWithString:[NSString stringWithUTF8String:""] attributes:nil];
        r->container = [[NSTextContainer alloc] init];
        r->editable = 1;
        st->ext = r;
    }
    return st->ext;
}

static void ak_tv_tell(id tv, SEL sel) {
    id del = TV(tv)->delegate;
    if (!del || ![del respondsToSelector:sel]) return;
    NSNotification* n = [[NSNotification alloc] init];
    ak_set(&S(n)->a, tv);
    ((AKImp)objc_msg_lookup(del, sel))(del, sel, n);
    [n release];
}

/* The characters a key event types as text: its characters, when neither
 * Control nor Command is held and none of them is a control character or a
 * function key's (the private-use U+F700 to U+F8FF, "NSEvent.SpecialKey",
 * https://developer.apple.com/documentation/appkit/nsevent/specialkey);
 * null otherwise. */
const char* ak_model_typed_text(NSEvent* e) {
    if ([e modifierFlags] & ((1 << 18) | (1 << 20))) return NULL;
    NSString* chars = [e characters];
    const char* c = chars ? ak_str(chars) : "";
    if (!*c) return NULL;
    for (const unsigned char* p = (const unsigned char*)c; *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return NULL;
        if (*p == 0xEF && (p[1] == 0xA3 || (p[1] >= 0x9C && p[1] <= 0xA2))) return NULL; /* U+F700..U+F8FF */
    }
    return c;
}

@implementation NSTextView
- (void)dealloc {
    AKTextView* r = S(self)->ext;
    if (r) {
        /* The container first: the storage may be the last holder of the
         * layout manager, which holds the container. */
        [r->container release];
        [r->storage release];
        [r->typing release];
        [r->selAttrs release];
        [r->caret release];
        free(r);
        S(self)->ext = NULL;
    }
    [super dealloc];
}
/* initWithFrame: builds the whole text system itself, the view owning it:
 * storage, layout manager and container
 * (https://developer.apple.com/documentation/appkit/nstextview/init(frame:)),
 * with NSLayoutManager by default; the designated initWithFrame:textContainer:
 * takes the system the caller assembled, the storage owning it
 * (https://developer.apple.com/documentation/appkit/nstextview/init(frame:textcontainer:)).
 * The TextKit 2 choice those pages offer from macOS 12 on, and the switch to
 * a compatibility layout manager, are not modelled. */
- (id)initWithFrame:(NSRect)frame {
    self = [super initWithFrame:frame];
    AKTextView* r = TV(self);
    NSLayoutManager* lm = [[NSLayoutManager alloc] init];
    [r->storage addLayoutManager:lm];
    [lm addTextContainer:r->container];
    [lm release];
    return self;
}
- (BOOL)acceptsFirstResponder { return YES; }
- (BOOL)isFlipped { return YES; }
- (NSWindow*)window {
    NSView* sup = [self superview];
    return S(self)->iv[1] ? (NSWindow*)(intptr_t)S(self)->iv[1] : sup ? [sup window] : nil;
}
/* A key pressed in the view: AppKit hands it to interpretKeyEvents:, which
 * inserts the characters of a key that types text with insertText: and
 * sends a bound key's command instead
 * (https://developer.apple.com/documentation/appkit/nsresponder/interpretkeyevents(_:),
 * https://developer.apple.com/documentation/appkit/nsresponder/inserttext(_:)).
 * The model inserts what a key without Control or Command types; the bound
 * keys' commands are not modelled here. */
- (void)keyDown:(NSEvent*)e {
    const char* typed = ak_model_typed_text(e);
    if (typed) [self insertText:[NSString stringWithUTF8String:typed] replacementRange:NSMakeRange(NSNotFound, 0)];
}
/* The user types text over the selection (or range when it has a location). */
- (void)insertText:(id)text replacementRange:(NSRange)range {
    AKTextView* r = TV(self);
    const NSRange target = range.location == (NSUInteger)NSNotFound ? r->sel : range;
    NSAttributedString* as = [[NSAttributedString alloc] initWithString:text attributes:r->typing];
    if ([self shouldChangeTextInRange:target replacementString:text]) {
        [r->storage replaceCharactersInRange:target withAttributedString:as];
        [self didChangeText];
        r->sel = NSMakeRange(target.location + [as length], 0);
        ak_tv_tell(self, @selector(textViewDidChangeSelection:));
    }
    [as release];
}
@end

@implementation NSTextView (JXAppKitTextView)
- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer*)container {
    self = [super initWithFrame:frame];
    AKTextView* r = TV(self);
    NSTextStorage* storage = container ? [[container layoutManager] textStorage] : nil;
    if (container) {
        [container retain];
        [r->container release];
        r->container = container;
    }
    if (storage) {
        [storage retain];
        [r->storage release];
        r->storage = storage;
    }
    return self;
}
- (void)setRichText:(BOOL)on { TV(self)->rich = on; }
- (void)setAllowsUndo:(BOOL)on { TV(self)->allowsUndo = on; }
- (void)setEditable:(BOOL)on { TV(self)->editable = on; }
- (void)setSelectable:(BOOL)on {}
- (void)setImportsGraphics:(BOOL)on {}
- (void)setUsesFontPanel:(BOOL)on {}
- (void)setAutomaticQuoteSubstitutionEnabled:(BOOL)on {}
- (void)setAutomaticDashSubstitutionEnabled:(BOOL)on {}
- (void)setAutomaticTextReplacementEnabled:(BOOL)on {}
- (void)setVerticallyResizable:(BOOL)on {}
- (void)setHorizontallyResizable:(BOOL)on {}
- (NSTextContainer*)textContainer { return TV(self)->container; }
- (NSTextStorage*)textStorage { return TV(self)->storage; }
/* AppKit: the delegate's manager (undoManagerForTextView:), else the
 * window's, which every text view of that window without one shares. */
- (NSUndoManager*)undoManager {
    id del = TV(self)->delegate;
    if (del && [del respondsToSelector:@selector(undoManagerForTextView:)]) return [del undoManagerForTextView:self];
    return [[self window] undoManager];
}
- (void)setTypingAttributes:(NSDictionary*)attrs { ak_set(&TV(self)->typing, attrs); }
- (NSDictionary*)typingAttributes { return TV(self)->typing; }
- (void)setDelegate:(id)delegate { TV(self)->delegate = delegate; }
/* Every accepted change is a step of the native undo history. */
- (BOOL)shouldChangeTextInRange:(NSRange)range replacementString:(NSString*)s {
    AKTextView* r = TV(self);
    if (r->refuse || !r->editable) return NO;
    id del = r->delegate;
    if (del && [del respondsToSelector:@selector(textView:shouldChangeTextInRange:replacementString:)] &&
        ![del textView:self shouldChangeTextInRange:range replacementString:s])
        return NO;
    NSUndoManager* um = r->allowsUndo ? [self undoManager] : nil;
    if (um) ak_undo_record(um, r->storage);
    return YES;
}
- (void)didChangeText { ak_tv_tell(self, @selector(textDidChange:)); }
- (NSRange)selectedRange { return TV(self)->sel; }
- (void)setSelectedRange:(NSRange)range {
    TV(self)->sel = range;
    ak_tv_tell(self, @selector(textViewDidChangeSelection:));
}
- (void)scrollRangeToVisible:(NSRange)range {}
- (void)setBackgroundColor:(NSColor*)c { TV(self)->hasBackground = 1; }
- (void)setDrawsBackground:(BOOL)on { TV(self)->drawsBackground = on; }
- (void)setInsertionPointColor:(NSColor*)c { ak_set(&TV(self)->caret, c); }
- (NSColor*)insertionPointColor { return TV(self)->caret; }
- (void)setSelectedTextAttributes:(NSDictionary*)attrs { ak_set(&TV(self)->selAttrs, attrs); }
- (NSDictionary*)selectedTextAttributes { return TV(self)->selAttrs; }
- (void)cut:(id)sender { strcpy(TV(self)->lastAction, "cut"); }
- (void)copy:(id)sender { strcpy(TV(self)->lastAction, "copy"); }
- (void)paste:(id)sender { strcpy(TV(self)->lastAction, "paste"); }
- (void)selectAll:(id)sender {
    strcpy(TV(self)->lastAction, "selectAll");
    [self setSelectedRange:NSMakeRange(0, [TV(self)->storage length])];
}
- (BOOL)performKeyEquivalent:(NSEvent*)event { return NO; }
@end

@implementation NSTextView (JXAppKitFocus)
- (BOOL)isFieldEditor { return NO; }
- (id)delegate { return TV(self)->delegate; }
@end

/* ---- the field editor ---------------------------------------------------------------------------------------- */
/* Each window has one field editor, an NSTextView made on first use
 * (https://developer.apple.com/documentation/appkit/nswindow/fieldeditor(_:for:)):
 * a text field that becomes first responder inserts it over itself as its
 * delegate and makes it the window's first responder, and it leaves when
 * it resigns ("Working With the Field Editor",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/TextEditing/Tasks/FieldEditor.html).
 * Its superview and window are the field's; the model keeps it out of the
 * field's subview list, so drawing and the key view loop stay as they were.
 * The model's field goes on standing for the editor's text: the editor
 * hands the standard edit actions to its field. */
@interface AKFieldEditor : NSTextView
@end

static struct {
    NSWindow* window; /* borrowed */
    AKFieldEditor* editor;
} g_fieldEditors[64];
static int32_t g_fieldEditorN;

/* A field's own editing ends when the editor resigns. What happens then to
 * the editor's steps in the window's undo manager is not documented: the
 * model leaves them there, the harder case for the bridge. */
@implementation AKFieldEditor
- (BOOL)isFieldEditor { return YES; }
- (BOOL)resignFirstResponder {
    TV(self)->delegate = nil;
    S(self)->iv[0] = 0;
    S(self)->iv[1] = 0;
    return YES;
}
- (void)cut:(id)sender { [TV(self)->delegate cut:sender]; }
- (void)copy:(id)sender { [TV(self)->delegate copy:sender]; }
- (void)paste:(id)sender { [TV(self)->delegate paste:sender]; }
- (void)selectAll:(id)sender { [TV(self)->delegate selectAll:sender]; }
/* Escape and Return are the cancelOperation: and insertNewline: commands
 * (https://developer.apple.com/documentation/appkit/nsresponder/canceloperation(_:),
 * https://developer.apple.com/documentation/appkit/nsresponder/insertnewline(_:)),
 * which the field editor offers the field's delegate first
 * (https://developer.apple.com/documentation/appkit/nscontroltexteditingdelegate/control(_:textview:docommandby:));
 * a Return the delegate leaves ends the editing, the delegate hearing of it
 * with the Return movement (https://developer.apple.com/documentation/appkit/nstext/isfieldeditor).
 * Of the editor's own editing keys the model takes only what types text (at
 * the end of the field's text, or over the whole of it when all is selected). */
- (void)keyDown:(NSEvent*)e {
    NSString* chars = [e characters];
    id field = TV(self)->delegate;
    const char* c = chars ? ak_str(chars) : "";
    const BOOL escape = !strcmp(c, "\x1b"), ret = !strcmp(c, "\r");
    if (!field) return;
    /* A key that types text goes into the field the editor stands for. */
    const char* typed = ak_model_typed_text(e);
    if (typed) {
        const char* now = S(field)->text ? S(field)->text : "";
        char* joined = malloc(strlen(now) + strlen(typed) + 1);
        strcpy(joined, ak_model_field_all_selected(field) ? "" : now);
        strcat(joined, typed);
        ak_model_user_types(field, joined);
        free(joined);
        return;
    }
    /* Tab ends the editing with the Tab movement, and the window moves on
     * to the next key view (https://developer.apple.com/documentation/appkit/nstext/isfieldeditor:
     * the field editor takes Tab as a cue to end editing and change the
     * first responder). */
    if (!strcmp(c, "\t") && !([e modifierFlags] & ((1 << 17) | (1 << 18) | (1 << 20)))) {
        NSWindow* w = (NSWindow*)(intptr_t)S(self)->iv[1];
        ak_model_user_ends_editing(field, 17);
        if (w) [w selectNextKeyView:nil];
        return;
    }
    if (!escape && !ret) return;
    id del = (id)(intptr_t)S(field)->iv[11];
    SEL cmd = @selector(control:textView:doCommandBySelector:);
    SEL command = escape ? @selector(cancelOperation:) : @selector(insertNewline:);
    if (del && [del respondsToSelector:cmd] &&
        ((BOOL(*)(id, SEL, id, id, SEL))objc_msg_lookup(del, cmd))(del, cmd, field, self, command))
        return;
    if (ret) ak_model_user_ends_editing(field, 16);
}
@end

void ak_field_editor_begin(id field) {
    NSWindow* w = [(NSView*)field window];
    if (!w) return;
    AKFieldEditor* ed = nil;
    for (int32_t i = 0; i < g_fieldEditorN && !ed; ++i)
        if (g_fieldEditors[i].window == w) ed = g_fieldEditors[i].editor;
    if (!ed) {
        if (g_fieldEditorN >= 64) return;
        ed = [[AKFieldEditor alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)];
        g_fieldEditors[g_fieldEditorN].window = w;
        g_fieldEditors[g_fieldEditorN++].editor = ed;
    }
    TV(ed)->delegate = field;
    S(ed)->iv[0] = (int64_t)(intptr_t)field;
    S(ed)->iv[1] = (int64_t)(intptr_t)w;
    [w makeFirstResponder:ed];
}

/* Whether r is the field editor editing field. */
int ak_field_editor_edits(id r, id field) {
    for (int32_t i = 0; i < g_fieldEditorN; ++i)
        if (g_fieldEditors[i].editor == r) return S(r)->iv[0] == (int64_t)(intptr_t)field;
    return 0;
}

/* A field going is no longer edited. */
static void ak_field_editor_let_go(id field) {
    for (int32_t i = 0; i < g_fieldEditorN; ++i)
        if (TV(g_fieldEditors[i].editor)->delegate == field) [g_fieldEditors[i].editor resignFirstResponder];
}

void ak_field_editor_window_gone(NSWindow* w) {
    for (int32_t i = 0; i < g_fieldEditorN; ++i)
        if (g_fieldEditors[i].window == w) {
            [g_fieldEditors[i].editor release];
            g_fieldEditors[i] = g_fieldEditors[--g_fieldEditorN];
            return;
        }
}

/* ---- test side ------------------------------------------------------------------------------------------------ */
static NSTextView* ak_tv(void* o) {
    id v = (id)o;
    if (v && ak_is(v, "NSScrollView")) v = S(v)->c;
    return v && ak_is(v, "NSTextView") ? (NSTextView*)v : nil;
}

void* ak_model_text_view(void* scrollView) { return ak_tv(scrollView); }

int64_t ak_model_text_int(void* o, const char* what) {
    NSTextView* tv = ak_tv(o);
    if (!tv || !what) return -1;
    AKTextView* r = TV(tv);
    if (!strcmp(what, "length")) return r->storage ? ak_text(r->storage)->n : 0;
    NSUndoManager* um = [(NSTextView*)tv undoManager];
    if (!strcmp(what, "undo")) return um ? ak_undo(um)->nundo : 0;
    if (!strcmp(what, "redo")) return um ? ak_undo(um)->nredo : 0;
    if (!strcmp(what, "sel-start")) return (int64_t)r->sel.location;
    if (!strcmp(what, "sel-len")) return (int64_t)r->sel.length;
    if (!strcmp(what, "rich")) return r->rich;
    if (!strcmp(what, "allows-undo")) return r->allowsUndo;
    if (!strcmp(what, "has-delegate")) return r->delegate != nil;
    if (!strcmp(what, "tracks-width")) return S(r->container)->iv[0];
    /* 1: TextKit 1 all through, the container's layout manager laying out the view's own storage. */
    if (!strcmp(what, "textkit")) {
        NSLayoutManager* lm = [r->container layoutManager];
        return lm && S(lm)->b == r->storage ? 1 : 0;
    }
    if (!strcmp(what, "editing")) return S(r->storage)->iv[0];
    /* The point size of the font the storage holds at its first character
     * (attributesAtIndex:effectiveRange:, NSFontAttributeName, pointSize), -1 without one. */
    if (!strcmp(what, "font-size")) {
        NSTextStorage* ts = r->storage;
        if (!ts || [ts length] == 0) return -1;
        NSFont* f = [[ts attributesAtIndex:0 effectiveRange:NULL] objectForKey:NSFontAttributeName];
        return f ? (int64_t)([f pointSize] + 0.5) : -1;
    }
    return -1;
}

const char* ak_model_text_text(void* o, const char* what) {
    NSTextView* tv = ak_tv(o);
    if (!tv || !what) return "";
    AKTextView* r = TV(tv);
    if (!strcmp(what, "string")) {
        static char* last;
        free(last);
        last = ak_to8(ak_text(r->storage)->u, ak_text(r->storage)->n);
        return last;
    }
    if (!strcmp(what, "ident")) return ak_str([tv identifier]);
    if (!strcmp(what, "class")) return class_getName(*(Class*)tv);
    if (!strcmp(what, "action")) return r->lastAction;
    if (!strcmp(what, "layout")) {
        NSLayoutManager* lm = [r->container layoutManager];
        return lm ? class_getName(*(Class*)lm) : "";
    }
    return "";
}

void ak_model_text_refuse(void* o, int32_t refuse) {
    NSTextView* tv = ak_tv(o);
    if (tv) TV(tv)->refuse = refuse;
}

void ak_model_user_select_text(void* o, int32_t start, int32_t len) {
    NSTextView* tv = ak_tv(o);
    if (tv) [tv setSelectedRange:NSMakeRange((NSUInteger)start, (NSUInteger)len)];
}

/* The attribute runs of the storage as AppKit reports them: their UTF-16 starts. */
int32_t ak_model_text_runs(void* o) {
    NSTextView* tv = ak_tv(o);
    if (!tv) return -1;
    NSTextStorage* ts = TV(tv)->storage;
    int32_t n = 0;
    for (NSUInteger i = 0; i < [ts length];) {
        NSRange r;
        [ts attributesAtIndex:i effectiveRange:&r];
        ++n;
        i = r.location + r.length;
    }
    return n;
}

/* The layout manager paints a selection in colour (system 0: the system's selection colour). */
void ak_model_text_paint_selection(void* o, int32_t system) {
    NSTextView* tv = ak_tv(o);
    if (!tv) return;
    NSLayoutManager* lm = [TV(tv)->container layoutManager];
    NSColor* c = system ? [NSColor selectedTextBackgroundColor] : [NSColor colorWithRed:0.5 green:0.5 blue:0.5 alpha:1];
    NSRect r = NSMakeRect(0, 0, 1, 1);
    [lm fillBackgroundRectArray:&r count:1 forCharacterRange:NSMakeRange(0, 1) color:c];
}

/* A text view made as initWithFrame: makes one, for tests of the model's
 * text system; ak_model_release lets go of it. */
void* ak_model_new_text_view(double w, double h) { return [[NSTextView alloc] initWithFrame:NSMakeRect(0, 0, w, h)]; }
void ak_model_release(void* o) { [(id)o release]; }
/* Puts a new layout manager into the text view's container (replaceLayoutManager:). */
void ak_model_replace_layout_manager(void* tv) {
    NSTextView* t = ak_tv(tv);
    if (!t) return;
    NSLayoutManager* lm = [[NSLayoutManager alloc] init];
    [TV(t)->storage addLayoutManager:lm];
    [TV(t)->container replaceLayoutManager:lm];
    [lm release];
}
