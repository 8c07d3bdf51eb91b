/* The model's services, panels, GL and bitmap contexts (see
 * AKModelServices.h): user defaults, sounds, URLs and data, bitmaps with
 * pixels and the contexts that draw into them, images, the alert, the open,
 * save, colour and font panels answered by a scripted user, OpenGL contexts
 * and a GL that keeps its framebuffers in memory (textures on the model's
 * IOSurface), and the bits of the Mach and Core Foundation C interfaces the
 * bridge calls.
 *
 * Sections: constants and runtime · data, arrays, URLs · user defaults ·
 * sounds · colours · bitmaps and contexts · images · views, windows, screens
 * and the application · alerts · panels · fonts · OpenGL · drag and drop · C
 * functions · C side. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "tests/support/appkit/model/AKIOSurface.h"
#include "tests/support/appkit/model/AKModelPrivate.h"
#include "tests/support/appkit/model/AKModelServices.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>

Class class_getSuperclass(Class cls);
typedef id (*AKImp2)(id, SEL, ...);
AKImp2 objc_msg_lookup(id receiver, SEL op);

static NSString* ak_string(const char* s) { return [NSString stringWithUTF8String:s ? s : ""]; }
static char* ak_dup(const char* s) { return strdup(s ? s : ""); }
static void ak_replace(char** slot, const char* s) {
    free(*slot);
    *slot = ak_dup(s);
}

/* ---- constants and runtime ------------------------------------------------------------------ */
NSString* jx_ak_model_services_constant(int which) {
    static const char* const text[2] = {"NSDeviceRGBColorSpace", "NSPasteboardURLReadingFileURLsOnlyKey"};
    static NSString* names[2];
    if (which < 0 || which > 1) return nil;
    if (!names[which]) names[which] = [[NSString stringWithUTF8String:text[which]] retain];
    return names[which];
}

@implementation NSObject (JXAppKitServices)
- (IMP)methodForSelector:(SEL)sel { return (IMP)objc_msg_lookup(self, sel); }
@end

@implementation NSNumber (JXAppKitServices)
+ (id)numberWithInt:(int)v { return [self numberWithDouble:v]; }
@end

@implementation NSNumber (JXAppKitDragging)
+ (id)numberWithBool:(BOOL)v { return [self numberWithDouble:v ? 1 : 0]; }
@end

/* ---- data, arrays, URLs ----------------------------------------------------------------------- */
/* NSData: text = the bytes (owned), iv[0] = their number. */
@implementation NSData
- (NSUInteger)length { return (NSUInteger)S(self)->iv[0]; }
- (BOOL)writeToFile:(NSString*)path atomically:(BOOL)atomically {
    FILE* f = fopen(ak_str(path), "wb");
    if (!f) return NO;
    const size_t n = (size_t)S(self)->iv[0];
    const BOOL ok = fwrite(S(self)->text, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}
@end

@implementation NSMutableData
+ (id)dataWithLength:(NSUInteger)length {
    NSMutableData* d = [[self alloc] init];
    S(d)->text = calloc(1, length ? length : 1);
    S(d)->iv[0] = (int64_t)length;
    return [d autorelease];
}
- (void*)mutableBytes { return S(self)->text; }
@end

@implementation NSMutableArray (JXAppKitServices)
- (void)removeObjectAtIndex:(NSUInteger)i {
    AKState* st = S(self);
    if (i >= (NSUInteger)st->count) return;
    id o = st->items[i];
    memmove(&st->items[i], &st->items[i + 1], sizeof(id) * (size_t)(st->count - (int32_t)i - 1));
    --st->count;
    [o release];
}
@end

/* NSURL: text = the path (or the whole address), iv[0] = a file URL. */
@implementation NSURL
+ (NSURL*)fileURLWithPath:(NSString*)path {
    NSURL* u = [[self alloc] init];
    S(u)->text = ak_dup(ak_str(path));
    S(u)->iv[0] = 1;
    return [u autorelease];
}
- (NSString*)path { return ak_string(S(self)->text); }
@end

@implementation NSURL (JXAppKitDragging)
- (BOOL)isFileURL { return S(self)->iv[0] != 0; }
- (const char*)fileSystemRepresentation { return S(self)->text; }
@end

/* ---- user defaults ------------------------------------------------------------------------------ */
typedef struct {
    char *domain, *key, *value;
} AKDefault;
static AKDefault g_defaults[256];
static int32_t g_defaultCount, g_defaultSyncs;
static int32_t g_defaultsUnwritable;

static int32_t ak_default_find(const char* domain, const char* key) {
    for (int32_t i = 0; i < g_defaultCount; ++i)
        if (!strcmp(g_defaults[i].domain, domain) && !strcmp(g_defaults[i].key, key)) return i;
    return -1;
}

/* NSUserDefaults: text = the domain ("" for the standard defaults). */
@implementation NSUserDefaults
+ (NSUserDefaults*)standardUserDefaults {
    static NSUserDefaults* standard;
    if (!standard) {
        standard = [[NSUserDefaults alloc] init];
        S(standard)->text = ak_dup("");
    }
    return standard;
}
- (id)initWithSuiteName:(NSString*)name {
    const char* n = ak_str(name);
    if (!n[0] || !strcmp(n, AK_MODEL_APP_ID) || !strcmp(n, "NSGlobalDomain")) {
        [self release];
        return nil;
    }
    S(self)->text = ak_dup(n);
    return self;
}
- (NSString*)stringForKey:(NSString*)key {
    const int32_t i = ak_default_find(S(self)->text, ak_str(key));
    return i < 0 ? nil : ak_string(g_defaults[i].value);
}
- (id)objectForKey:(NSString*)key { return [self stringForKey:key]; }
- (void)setObject:(id)value forKey:(NSString*)key {
    int32_t i = ak_default_find(S(self)->text, ak_str(key));
    if (i < 0) {
        if (g_defaultCount >= 256) return;
        i = g_defaultCount++;
        g_defaults[i].domain = ak_dup(S(self)->text);
        g_defaults[i].key = ak_dup(ak_str(key));
        g_defaults[i].value = NULL;
    }
    ak_replace(&g_defaults[i].value, ak_str(value));
}
- (void)removeObjectForKey:(NSString*)key {
    const int32_t i = ak_default_find(S(self)->text, ak_str(key));
    if (i < 0) return;
    free(g_defaults[i].domain), free(g_defaults[i].key), free(g_defaults[i].value);
    g_defaults[i] = g_defaults[--g_defaultCount];
}
/* "true if the data was saved successfully to disk, otherwise false":
 * https://developer.apple.com/documentation/foundation/userdefaults/synchronize() */
- (BOOL)synchronize {
    ++g_defaultSyncs;
    return g_defaultsUnwritable ? NO : YES;
}
@end

/* ---- sounds ------------------------------------------------------------------------------------------ */
static NSSound* g_soundList[1024];
static int32_t g_soundsMade;
static uint8_t* g_lastSound;
static int32_t g_lastSoundSize;

/* NSSound: iv[0] playing, iv[1] finished. Only a RIFF WAVE file makes a sound. */
@implementation NSSound
- (id)initWithData:(NSData*)data {
    const size_t n = [data length];
    const char* bytes = S(data)->text;
    if (n < 44 || memcmp(bytes, "RIFF", 4) || memcmp(bytes + 8, "WAVE", 4)) {
        [self release];
        return nil;
    }
    free(g_lastSound);
    g_lastSound = malloc(n);
    memcpy(g_lastSound, bytes, n);
    g_lastSoundSize = (int32_t)n;
    if (g_soundsMade < 1024) g_soundList[g_soundsMade] = self;
    ++g_soundsMade;
    return self;
}
- (BOOL)play {
    if (!S(self)->iv[1]) S(self)->iv[0] = 1;
    return YES;
}
- (BOOL)isPlaying { return S(self)->iv[0] != 0; }
- (void)jxDealloc {
    for (int32_t i = 0; i < g_soundsMade && i < 1024; ++i)
        if (g_soundList[i] == self) g_soundList[i] = nil;
    [super jxDealloc];
}
@end

/* ---- colours ------------------------------------------------------------------------------------------- */
@implementation NSColorSpace
+ (NSColorSpace*)deviceRGBColorSpace {
    static NSColorSpace* s;
    if (!s) s = [[NSColorSpace alloc] init];
    return s;
}
+ (NSColorSpace*)sRGBColorSpace {
    static NSColorSpace* s;
    if (!s) s = [[NSColorSpace alloc] init];
    return s;
}
@end

/* Every model colour is RGB: conversion keeps the components. */
@implementation NSColor (JXAppKitServices)
+ (NSColor*)colorWithSRGBRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a {
    return [self colorWithRed:r green:g blue:b alpha:a];
}
+ (NSColor*)windowBackgroundColor { return [self colorWithRed:236 / 255.0 green:236 / 255.0 blue:236 / 255.0 alpha:1]; }
- (NSColor*)colorUsingColorSpace:(NSColorSpace*)space { return self; }
- (void)getRed:(CGFloat*)r green:(CGFloat*)g blue:(CGFloat*)b alpha:(CGFloat*)a {
    if (r) *r = S(self)->dv[0];
    if (g) *g = S(self)->dv[1];
    if (b) *b = S(self)->dv[2];
    if (a) *a = S(self)->dv[3];
}
@end

/* ---- bitmaps and contexts ------------------------------------------------------------------------------- */
/* NSBitmapImageRep: iv[0] width, iv[1] height, iv[2] format; d = its pixels
 * (NSMutableData of straight R, G, B, A bytes, top row first). */
static uint8_t* ak_pixels(NSBitmapImageRep* rep) { return (uint8_t*)[rep bitmapData]; }

@implementation NSBitmapImageRep (JXAppKitServices)
- (id)initWithBitmapDataPlanes:(unsigned char**)planes pixelsWide:(NSInteger)w pixelsHigh:(NSInteger)h
                 bitsPerSample:(NSInteger)bps samplesPerPixel:(NSInteger)spp hasAlpha:(BOOL)alpha
                      isPlanar:(BOOL)planar colorSpaceName:(NSString*)space bitmapFormat:(NSUInteger)format
                   bytesPerRow:(NSInteger)rowBytes bitsPerPixel:(NSInteger)pixelBits {
    self = [self initWithBitmapDataPlanes:planes pixelsWide:w pixelsHigh:h bitsPerSample:bps samplesPerPixel:spp
                                 hasAlpha:alpha isPlanar:planar colorSpaceName:space bytesPerRow:rowBytes
                             bitsPerPixel:pixelBits];
    if (self) S(self)->iv[2] = (int64_t)format;
    return self;
}
- (NSInteger)pixelsHigh { return (NSInteger)S(self)->iv[1]; }
- (NSInteger)bytesPerRow { return (NSInteger)(4 * S(self)->iv[0]); }
- (NSColor*)colorAtX:(NSInteger)x y:(NSInteger)y {
    if (x < 0 || y < 0 || x >= S(self)->iv[0] || y >= S(self)->iv[1]) return nil;
    const uint8_t* p = ak_pixels(self) + 4 * (y * S(self)->iv[0] + x);
    return [NSColor colorWithRed:p[0] / 255.0 green:p[1] / 255.0 blue:p[2] / 255.0 alpha:p[3] / 255.0];
}
/* Not a real PNG: a marker and the raw pixels, enough to see a file was written. */
- (NSData*)representationUsingType:(NSUInteger)type properties:(NSDictionary*)props {
    if (type != NSBitmapImageFileTypePNG) return nil;
    const size_t n = (size_t)(S(self)->iv[0] * S(self)->iv[1] * 4);
    NSMutableData* d = [NSMutableData dataWithLength:8 + n];
    memcpy([d mutableBytes], "\x89PNGmodl", 8);
    memcpy((uint8_t*)[d mutableBytes] + 8, ak_pixels(self), n);
    return d;
}
@end

/* A bitmap context: NSGraphicsContext whose a is its bitmap; iv[0] = 1 when
 * the view being drawn is flipped (rows counted from the top). */
static NSGraphicsContext* g_savedContexts[64];
static int32_t g_savedContextCount;

@implementation NSGraphicsContext (JXAppKitServices)
+ (NSGraphicsContext*)graphicsContextWithBitmapImageRep:(NSBitmapImageRep*)rep {
    if (!rep) return nil;
    NSGraphicsContext* c = [[self alloc] init];
    ak_set(&S(c)->a, rep);
    S(c)->iv[0] = 1;
    return [c autorelease];
}
+ (void)setCurrentContext:(NSGraphicsContext*)context {
    g_currentContext = context;
}
+ (void)saveGraphicsState {
    if (g_savedContextCount < 64) g_savedContexts[g_savedContextCount++] = [g_currentContext retain];
    CGContextSaveGState(ak_model_cg());
}
+ (void)restoreGraphicsState {
    if (g_savedContextCount > 0) {
        NSGraphicsContext* c = g_savedContexts[--g_savedContextCount];
        g_currentContext = c;
        [c autorelease];
    }
    CGContextRestoreGState(ak_model_cg());
}
@end

static NSBitmapImageRep* ak_current_bitmap(void) { return g_currentContext ? S(g_currentContext)->a : nil; }

/* Source-over with straight alpha; clear makes the pixels transparent. */
static void ak_blend(uint8_t* p, const double* c, int clear) {
    if (clear) {
        memset(p, 0, 4);
        return;
    }
    const double sa = c[3], da = p[3] / 255.0, oa = sa + da * (1 - sa);
    for (int k = 0; k < 3; ++k) {
        const double v = oa > 0 ? (c[k] * sa + p[k] / 255.0 * da * (1 - sa)) / oa : 0;
        p[k] = (uint8_t)lround(v * 255);
    }
    p[3] = (uint8_t)lround(oa * 255);
}

void ak_model_raster_fill(NSRect r, const double* rgba, int clear) {
    NSBitmapImageRep* rep = ak_current_bitmap();
    if (!rep) return;
    CGContextRef cg = ak_model_cg();
    const int64_t W = S(rep)->iv[0], H = S(rep)->iv[1];
    const double x0 = r.origin.x + cg->tx, y0 = r.origin.y + cg->ty;
    int64_t top = (int64_t)floor(y0), bottom = (int64_t)floor(y0 + r.size.height);
    if (!S(g_currentContext)->iv[0]) { /* unflipped: y grows upwards from the bottom row */
        const int64_t t = H - bottom;
        bottom = H - top;
        top = t;
    }
    uint8_t* px = ak_pixels(rep);
    for (int64_t y = top < 0 ? 0 : top; y < bottom && y < H; ++y)
        for (int64_t x = (int64_t)floor(x0) < 0 ? 0 : (int64_t)floor(x0); x < (int64_t)floor(x0 + r.size.width) && x < W; ++x)
            ak_blend(px + 4 * (y * W + x), rgba, clear);
}

/* NSBezierPath's fill in a bitmap context: the region the path encloses under
 * the default winding rule (non-zero), every subpath closed, in the fill
 * colour (AppKit, NSBezierPath fill and defaultWindingRule). The model paints
 * a pixel when its centre is inside rather than smoothing the edge. Curves
 * are filled as 16 chords. `elements` is the path's element text. */
typedef struct { double x0, y0, x1, y1; } AKEdge;

static void ak_edge_add(AKEdge** edges, int32_t* n, int32_t* cap, double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;  /* a horizontal edge crosses no pixel centre row */
    if (*n == *cap) {
        *cap = *cap ? *cap * 2 : 64;
        *edges = realloc(*edges, sizeof(AKEdge) * (size_t)*cap);
    }
    (*edges)[(*n)++] = (AKEdge){x0, y0, x1, y1};
}

static int ak_double_less(const void* a, const void* b) {
    const double x = ((const double*)a)[0], y = ((const double*)b)[0];
    return x < y ? -1 : x > y;
}

void ak_model_raster_path(const char* elements, const double* rgba) {
    NSBitmapImageRep* rep = ak_current_bitmap();
    if (!rep || !elements) return;
    CGContextRef cg = ak_model_cg();
    const int64_t W = S(rep)->iv[0], H = S(rep)->iv[1];
    const int flipped = S(g_currentContext)->iv[0] != 0;
    AKEdge* edges = NULL;
    int32_t n = 0, cap = 0;
    double sx = 0, sy = 0, cx = 0, cy = 0; /* subpath start, current point (device pixels) */
    int open = 0;
    const char* p = elements;
    for (;;) {
        while (*p == ' ') ++p;
        const char op = *p;
        if (!op) break;
        ++p;
        double v[6] = {0};
        const int count = op == 'M' || op == 'L' ? 2 : op == 'C' ? 6 : 0;
        for (int i = 0; i < count; ++i) {
            char* end = NULL;
            v[i] = strtod(p, &end);
            p = end;
            /* user space to device pixels: the context's translation, rows from the top */
            v[i] += (i % 2 == 0) ? cg->tx : cg->ty;
            if (i % 2 == 1 && !flipped) v[i] = (double)H - v[i];
        }
        if (op == 'M') {
            if (open) ak_edge_add(&edges, &n, &cap, cx, cy, sx, sy);
            sx = cx = v[0], sy = cy = v[1];
            open = 1;
        } else if (op == 'L') {
            ak_edge_add(&edges, &n, &cap, cx, cy, v[0], v[1]);
            cx = v[0], cy = v[1];
        } else if (op == 'C') {
            double lx = cx, ly = cy;
            for (int k = 1; k <= 16; ++k) {
                const double t = k / 16.0, u = 1 - t;
                const double x = u * u * u * cx + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t * t * t * v[4];
                const double y = u * u * u * cy + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t * t * t * v[5];
                ak_edge_add(&edges, &n, &cap, lx, ly, x, y);
                lx = x, ly = y;
            }
            cx = v[4], cy = v[5];
        } else if (op == 'Z') {
            if (open) ak_edge_add(&edges, &n, &cap, cx, cy, sx, sy);
            cx = sx, cy = sy;
            open = 0;
        } else {
            break;
        }
    }
    if (open) ak_edge_add(&edges, &n, &cap, cx, cy, sx, sy);
    /* Each pixel row: the crossings of its centre line with their directions, in x order. */
    double* cross = n ? malloc(sizeof(double) * 2 * (size_t)n) : NULL;
    uint8_t* px = ak_pixels(rep);
    for (int64_t y = 0; cross && y < H; ++y) {
        const double yc = (double)y + 0.5;
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            const AKEdge* e = &edges[i];
            const int down = e->y1 > e->y0;
            const double lo = down ? e->y0 : e->y1, hi = down ? e->y1 : e->y0;
            if (yc < lo || yc >= hi) continue;
            cross[2 * m] = e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
            cross[2 * m + 1] = down ? 1 : -1;
            ++m;
        }
        qsort(cross, (size_t)m, 2 * sizeof(double), ak_double_less);
        int winding = 0;
        for (int32_t k = 0; k + 1 < m; ++k) {
            winding += (int)cross[2 * k + 1];
            if (winding == 0) continue;
            /* pixels whose centre lies between this crossing and the next */
            int64_t a = (int64_t)ceil(cross[2 * k] - 0.5), b = (int64_t)ceil(cross[2 * (k + 1)] - 0.5);
            if (a < 0) a = 0;
            if (b > W) b = W;
            for (int64_t x = a; x < b; ++x) ak_blend(px + 4 * (y * W + x), rgba, 0);
        }
    }
    free(cross);
    free(edges);
}

void NSRectFill(NSRect r) {
    ak_model_raster_fill(r, g_fill, 0);
    ak_log("rect-fill %g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

/* A view draws itself (and its subviews, each at its frame) into the current context. */
static void ak_display_view(NSView* v, NSRect rect) {
    NSGraphicsContext* ctx = g_currentContext;
    const int64_t flipped = S(ctx)->iv[0];
    S(ctx)->iv[0] = [v isFlipped] ? 1 : 0;
    [v drawRect:rect];
    S(ctx)->iv[0] = flipped;
}

/* A subview drawn by its superview: dy points further down in a flipped superview. */
void ak_model_display_at(NSView* v, NSRect rect, double dy) {
    CGContextRef cg = ak_model_cg();
    cg->ty += dy;
    ak_display_view(v, rect);
    cg->ty -= dy;
}

static NSBitmapImageRep* g_lastDrawn;

void ak_model_draw_into_bitmap(NSView* view, NSRect rect, NSBitmapImageRep* rep) {
    NSGraphicsContext* saved = g_currentContext;
    NSGraphicsContext* ctx = [NSGraphicsContext graphicsContextWithBitmapImageRep:rep];
    g_currentContext = ctx;
    CGContextRef cg = ak_model_cg();
    const double tx = cg->tx, ty = cg->ty;
    cg->tx = -rect.origin.x, cg->ty = -rect.origin.y;
    ak_display_view(view, rect);
    cg->tx = tx, cg->ty = ty;
    g_currentContext = saved;
    [rep retain];
    [g_lastDrawn release];
    g_lastDrawn = rep;
}

/* ---- images ----------------------------------------------------------------------------------------------- */
/* NSImage (AKModel.m): frame.size its size, a its representation. */
@implementation NSImage (JXAppKitServices)
- (NSSize)size { return S(self)->frame.size; }
/* Nearest-pixel copy of the representation into the current bitmap. */
- (void)drawInRect:(NSRect)rect {
    NSBitmapImageRep* dst = ak_current_bitmap();
    NSBitmapImageRep* src = S(self)->a;
    ak_log("draw-image-rect %g %g %g %g", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    if (!dst || !src || rect.size.width < 1 || rect.size.height < 1) return;
    const int64_t W = S(dst)->iv[0], H = S(dst)->iv[1], sw = S(src)->iv[0], sh = S(src)->iv[1];
    const uint8_t* sp = ak_pixels(src);
    uint8_t* dp = ak_pixels(dst);
    for (int64_t y = 0; y < (int64_t)rect.size.height; ++y)
        for (int64_t x = 0; x < (int64_t)rect.size.width; ++x) {
            const int64_t dx = (int64_t)rect.origin.x + x, dy = (int64_t)rect.origin.y + y;
            if (dx < 0 || dy < 0 || dx >= W || dy >= H) continue;
            const int64_t sx = x * sw / (int64_t)rect.size.width, sy = y * sh / (int64_t)rect.size.height;
            memcpy(dp + 4 * (dy * W + dx), sp + 4 * (sy * sw + sx), 4);
        }
}
@end

/* ---- views, windows, screens and the application ------------------------------------------------------------ */
/* NSView (hierarchy in AKModel.m): iv[10] = best-resolution GL surface wanted. */
@implementation NSView (JXAppKitServices)
/* "Causes the view and its descendants to be redrawn to the specified
 * graphics context"
 * (https://developer.apple.com/documentation/appkit/nsview/displayrectignoringopacity(_:in:)):
 * after the view itself, each visible subview (a hidden view and its
 * subviews draw nothing, https://developer.apple.com/documentation/appkit/nsview/ishidden)
 * and a scroll view's document draw over it at their places in the window,
 * each in its own coordinates. A bitmap row is a window y read downwards, so
 * the view's own translation fixes where every descendant lands. The model
 * does not clip a descendant to its superview. */
static void ak_display_descendants(NSView* v, double rowOfWindowY0, double colOfWindowX0) {
    NSMutableArray* subs = S(v)->d;
    const int32_t n = subs && [subs isKindOfClass:[NSMutableArray class]] ? S(subs)->count : 0;
    NSView* doc = [v isKindOfClass:[NSScrollView class]] ? (NSView*)S(v)->c : nil;
    for (int32_t i = -1; i < n; ++i) {
        NSView* c = i < 0 ? doc : (NSView*)S(subs)->items[i];
        if (!c || S(c)->iv[4]) continue;
        const NSPoint o = [c convertPoint:NSMakePoint(0, 0) toView:nil];
        CGContextRef cg = ak_model_cg();
        const double tx = cg->tx, ty = cg->ty;
        const int64_t H = ak_current_bitmap() ? S(ak_current_bitmap())->iv[1] : 0;
        cg->tx = o.x + colOfWindowX0;
        cg->ty = [c isFlipped] ? rowOfWindowY0 - o.y : (double)H - (rowOfWindowY0 - o.y);
        ak_display_view(c, [c bounds]);
        ak_display_descendants(c, rowOfWindowY0, colOfWindowX0);
        cg->tx = tx, cg->ty = ty;
    }
}

- (void)displayRectIgnoringOpacity:(NSRect)rect inContext:(NSGraphicsContext*)context {
    NSGraphicsContext* saved = g_currentContext;
    g_currentContext = context;
    ak_log("display-rect %g %g %g %g", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    ak_display_view(self, rect);
    /* Where the window's origin lands in the bitmap, from this view's own origin. */
    CGContextRef cg = ak_model_cg();
    const NSPoint o = [self convertPoint:NSMakePoint(0, 0) toView:nil];
    const int64_t H = ak_current_bitmap() ? S(ak_current_bitmap())->iv[1] : 0;
    const double row0 = [self isFlipped] ? cg->ty : (double)H - cg->ty;
    ak_display_descendants(self, row0 + o.y, cg->tx - o.x);
    g_currentContext = saved;
}
- (void)setFrameSize:(NSSize)size { S(self)->frame.size = size; }
- (void)setWantsBestResolutionOpenGLSurface:(BOOL)on { S(self)->iv[10] = on; }
@end

/* NSWindow: b = represented URL, c = accessory view. */
@implementation NSWindow (JXAppKitServices)
- (void)setRepresentedURL:(NSURL*)url { ak_set(&S(self)->b, url); }
- (NSURL*)representedURL { return S(self)->b; }
- (NSColor*)backgroundColor { return [NSColor windowBackgroundColor]; }
- (CGFloat)backingScaleFactor { return g_backingScale; }
- (void)layoutIfNeeded { ak_log("layout %d", (int)S(self)->iv[0]); }
/* The first responder is offered a key equivalent first. */
- (BOOL)performKeyEquivalent:(NSEvent*)event {
    id first = (id)(intptr_t)S(self)->iv[4];
    return first && [first respondsToSelector:@selector(performKeyEquivalent:)] && [first performKeyEquivalent:event];
}
- (void)orderOut:(id)sender { S(self)->iv[1] = 0; }
- (void)setAccessoryView:(NSView*)view { ak_set(&S(self)->c, view); }
@end

@implementation NSScreen (JXAppKitServices)
+ (NSArray*)screens {
    const id one[1] = {[NSScreen mainScreen]};
    return [NSArray arrayWithObjects:one count:1];
}
- (NSRect)visibleFrame { return NSMakeRect(0, 0, 1440, 875); }
- (CGFloat)backingScaleFactor { return g_backingScale; }
@end

@implementation NSRunLoop (JXAppKitServices)
- (void)runUntilDate:(NSDate*)date { [self runMode:NSDefaultRunLoopMode beforeDate:date]; }
@end

static NSImage* g_appIcon;
static NSInteger g_modalCode;
static int32_t g_modalRuns;
static char* g_chooserButton;
static double g_chooserColor[3];
static char* g_fontFamily;
static double g_fontSize;
static int32_t g_fontBold, g_fontItalic;
static NSWindow* g_lastModal;

static NSButton* ak_find_button(NSView* v, const char* title);

@implementation NSApplication (JXAppKitServices)
- (void)setApplicationIconImage:(NSImage*)image {
    [image retain];
    [g_appIcon release];
    g_appIcon = image;
}
- (NSImage*)applicationIconImage { return g_appIcon; }
static int32_t g_alertWaits, g_dialogLoops;

/* The scripted user acts on the panel, then presses an accessory button; or,
 * while dialogs wait (ak_model_alert_waits), the window's modal loop runs
 * until stopModal, stopModalWithCode: or stop: ends it
 * (https://developer.apple.com/documentation/appkit/nsapplication/runmodal(for:)). */
- (NSInteger)runModalForWindow:(NSWindow*)window {
    ++g_modalRuns;
    g_lastModal = window;
    g_modalCode = -1000;
    if (g_alertWaits) {
        ++g_dialogLoops;
        if (ak_model_modal_loop(window) != 1) g_modalCode = -1001; /* NSModalResponseAbort */
        --g_dialogLoops;
        return g_modalCode;
    }
    if (g_chooserButton && [window isKindOfClass:[NSColorPanel class]])
        [(NSColorPanel*)window setColor:[NSColor colorWithRed:g_chooserColor[0] green:g_chooserColor[1]
                                                          blue:g_chooserColor[2] alpha:1]];
    NSFontManager* fm = [NSFontManager sharedFontManager];
    if (g_fontFamily && S(fm)->b) {
        NSFont* pick = [NSFont fontWithName:ak_string(g_fontFamily) size:g_fontSize];
        S(pick)->iv[0] = g_fontBold, S(pick)->iv[1] = g_fontItalic;
        ak_set(&S(fm)->c, pick);
        id target = S(fm)->b;
        ((void (*)(id, SEL, id))objc_msg_lookup(target, S(fm)->sel))(target, S(fm)->sel, fm);
    }
    NSButton* b = g_chooserButton ? ak_find_button(S(window)->c, g_chooserButton) : nil;
    if (b) {
        id target = [b target];
        ((void (*)(id, SEL, id))objc_msg_lookup(target, [b action]))(target, [b action], b);
    }
    return g_modalCode;
}
- (void)stopModalWithCode:(NSInteger)code {
    g_modalCode = code;
    if (g_dialogLoops > 0) [self stop:nil];
    else ak_model_stop_session_pass(); /* a session's pass (runModalSession:) */
}
- (void)stopModal { [self stopModalWithCode:0]; }
- (void)abortModal { ak_model_abort_modal(); }
@end

/* NSButton (AKModel.m): c = key equivalent. */
@implementation NSButton (JXAppKitServices)
- (void)setKeyEquivalent:(NSString*)key { ak_set(&S(self)->c, key); }
@end

static NSButton* ak_find_button(NSView* v, const char* title) {
    if (!v) return nil;
    if ([v isKindOfClass:[NSButton class]] && S(v)->text && !strcmp(S(v)->text, title)) return (NSButton*)v;
    NSArray* subs = [v subviews];
    for (NSUInteger i = 0; subs && i < [subs count]; ++i) {
        NSButton* b = ak_find_button([subs objectAtIndex:i], title);
        if (b) return b;
    }
    return nil;
}

/* ---- alerts ---------------------------------------------------------------------------------------------------- */
static int32_t g_alertPress, g_alertStyle, g_alertKeyPressed;
static char* g_alertKey; /* the key the user presses in the next alert, else NULL */
static char* g_alertText[3];

/* NSAlert: iv[0] style, a message, b informative text, items its buttons, c its window. */
static const char* ak_button_title(id b) { return S(b)->text ? S(b)->text : ""; }
@implementation NSAlert
- (void)setAlertStyle:(NSUInteger)style { S(self)->iv[0] = (int64_t)style; }
- (void)setMessageText:(NSString*)text { ak_set(&S(self)->a, text); }
- (void)setInformativeText:(NSString*)text { ak_set(&S(self)->b, text); }
/* addButtonWithTitle: answers the button it added, with the key equivalents
 * NSAlert gives by default: Return for the first button, Escape for any
 * other titled "Cancel" (Command-D for "Don't Save" is not modelled)
 * (https://developer.apple.com/documentation/appkit/nsalert/addbutton(withtitle:)). */
- (id)addButtonWithTitle:(NSString*)title {
    AKState* st = S(self);
    NSButton* b = [NSButton buttonWithTitle:title target:nil action:NULL];
    const char* t = ak_str(title);
    if (st->count == 0) [b setKeyEquivalent:ak_string("\r")];
    else if (!strcmp(t, "Cancel")) [b setKeyEquivalent:ak_string("\033")];
    st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
    st->items[st->count++] = [b retain];
    return b;
}
- (void)jxRecord {
    g_alertStyle = (int32_t)S(self)->iv[0];
    ak_replace(&g_alertText[0], ak_str(S(self)->a));
    ak_replace(&g_alertText[1], ak_str(S(self)->b));
    size_t n = 1;
    for (int32_t i = 0; i < S(self)->count; ++i) n += strlen(ak_button_title(S(self)->items[i])) + 1;
    char* all = calloc(1, n);
    for (int32_t i = 0; i < S(self)->count; ++i) {
        if (i) strcat(all, "|");
        strcat(all, ak_button_title(S(self)->items[i]));
    }
    free(g_alertText[2]);
    g_alertText[2] = all;
}
/* runModal runs the alert as an application-modal dialog until a button
 * answers (https://developer.apple.com/documentation/appkit/nsalert/runmodal()).
 * A test's user answers at once, or never (ak_model_alert_waits): then the
 * alert's loop runs until stop: breaks it, and answers NSModalResponseStop. */
- (NSInteger)runModal {
    [self jxRecord];
    ++g_modalRuns;
    if (g_alertWaits) return ak_model_modal_loop([self window]) == 1 ? -1000 : -1001;
    if (g_alertKey) {
        /* A key presses the button whose key equivalent it is
         * (https://developer.apple.com/documentation/appkit/nsbutton/keyequivalent);
         * the buttons after the third answer NSAlertThirdButtonReturn + n
         * (https://developer.apple.com/documentation/appkit/nsalert/addbutton(withtitle:)).
         * A key no button has does nothing: the alert would wait on, which
         * the model reports as NSModalResponseStop with no button pressed. */
        char* key = g_alertKey;
        g_alertKey = NULL;
        g_alertKeyPressed = 0;
        NSInteger answer = -1000;
        for (int32_t i = 0; i < S(self)->count; ++i) {
            const char* k = ak_str(S(S(self)->items[i])->c);
            if (strcmp(k, key) != 0) continue;
            g_alertKeyPressed = 1;
            answer = 1000 + i;
            break;
        }
        free(key);
        return answer;
    }
    return 1000 + g_alertPress;
}
- (void)layout { [self jxRecord]; }
- (NSWindow*)window {
    if (!S(self)->c) {
        NSWindow* w = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 420, 160) styleMask:1 backing:2 defer:NO];
        NSView* content = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, 420, 160)];
        [w setContentView:content];
        [content release];
        S(self)->c = w;
    }
    return S(self)->c;
}
@end

/* ---- panels ------------------------------------------------------------------------------------------------------ */
static int32_t g_panelResponse;
static char* g_panelPath;
static char* g_panelSettings[5];

/* NSSavePanel: settings recorded as the bridge makes them. */
@implementation NSSavePanel
+ (id)savePanel {
    ak_replace(&g_panelSettings[0], "save");
    for (int i = 1; i < 5; ++i) ak_replace(&g_panelSettings[i], "");
    return [[[self alloc] init] autorelease];
}
- (void)setCanCreateDirectories:(BOOL)on { S(self)->iv[9] = on; }
- (void)setMessage:(NSString*)text { ak_replace(&g_panelSettings[2], ak_str(text)); }
- (void)setPrompt:(NSString*)text { ak_replace(&g_panelSettings[1], ak_str(text)); }
- (void)setDirectoryURL:(NSURL*)url { ak_replace(&g_panelSettings[3], S(url)->text); }
- (void)setNameFieldStringValue:(NSString*)name { ak_replace(&g_panelSettings[4], ak_str(name)); }
/* runModal runs the panel app-modally
 * (https://developer.apple.com/documentation/appkit/nssavepanel/runmodal());
 * while dialogs wait (ak_model_alert_waits) its loop runs until stop: ends
 * it, and the user chose nothing (NSModalResponseCancel). */
- (NSInteger)runModal {
    ++g_modalRuns;
    if (g_alertWaits) {
        g_lastModal = self;
        return ak_model_modal_loop(self) == 2 ? -1001 : 0;
    }
    return g_panelResponse;
}
- (NSURL*)URL { return g_panelPath ? [NSURL fileURLWithPath:ak_string(g_panelPath)] : nil; }
@end

@implementation NSOpenPanel
+ (id)openPanel {
    id p = [self savePanel];
    ak_replace(&g_panelSettings[0], "open");
    return p;
}
- (void)setCanChooseFiles:(BOOL)on { S(self)->iv[10] = on; }
- (void)setCanChooseDirectories:(BOOL)on { S(self)->iv[11] = on; }
- (void)setAllowsMultipleSelection:(BOOL)on {}
@end

/* NSColorPanel: d = its colour, iv[9] shows alpha. */
@implementation NSColorPanel
+ (NSColorPanel*)sharedColorPanel {
    static NSColorPanel* panel;
    if (!panel) panel = [[NSColorPanel alloc] initWithContentRect:NSMakeRect(0, 0, 240, 300) styleMask:1 backing:2 defer:NO];
    return panel;
}
- (void)setShowsAlpha:(BOOL)on { S(self)->iv[9] = on; }
- (void)setColor:(NSColor*)color { ak_set(&S(self)->d, color); }
- (NSColor*)color { return S(self)->d; }
@end

@implementation NSFontPanel
@end

/* ---- fonts --------------------------------------------------------------------------------------------------------- */
@implementation NSFont (JXAppKitServices)
- (NSString*)familyName { return ak_string(S(self)->text); }
- (CGFloat)pointSize { return S(self)->dv[0]; }
@end

/* NSFontManager: b = target (weak), sel = action, c = the font the user picked, d = the panel. */
@implementation NSFontManager (JXAppKitServices)
- (void)setTarget:(id)target { S(self)->b = target; }
- (void)setAction:(SEL)action { S(self)->sel = action; }
- (void)setSelectedFont:(NSFont*)font isMultiple:(BOOL)multiple {}
- (NSFont*)convertFont:(NSFont*)font { return S(self)->c ? S(self)->c : font; }
- (NSUInteger)traitsOfFont:(NSFont*)font {
    return (S(font)->iv[0] ? NSFontBoldTrait : 0) | (S(font)->iv[1] ? NSFontItalicTrait : 0);
}
- (NSFontPanel*)fontPanel:(BOOL)create {
    if (!S(self)->d && create)
        S(self)->d = [[NSFontPanel alloc] initWithContentRect:NSMakeRect(0, 0, 300, 300) styleMask:1 backing:2 defer:NO];
    return S(self)->d;
}
@end

/* ---- OpenGL ------------------------------------------------------------------------------------------------------- */
/* GL objects in one table: kind 1 texture (surface), 2 framebuffer (colour
 * object), 3 renderbuffer (pixels, bottom row first). */
typedef struct {
    int32_t kind, live;
    IOSurfaceRef surface;
    uint32_t colorTex, colorRb;
    int32_t w, h, samples;
    uint8_t* pixels;
} AKGLObject;
static AKGLObject g_gl[1024];
static uint32_t g_glNext = 1;
static int32_t g_glMaxSamples = 4, g_glMaxSize = 16384;
static uint32_t g_glBoundTex, g_glReadFb, g_glDrawFb, g_glBoundRb;
static NSOpenGLContext* g_glCurrent;
static int32_t g_glContexts;
static float g_glClear[4];
static int32_t g_glScissorOn, g_glScissor[4];

static uint32_t ak_gl_new(int32_t kind) {
    if (g_glNext >= 1024) return 0;
    const uint32_t n = g_glNext++;
    memset(&g_gl[n], 0, sizeof g_gl[n]);
    g_gl[n].kind = kind;
    g_gl[n].live = 1;
    return n;
}
static AKGLObject* ak_gl_obj(uint32_t n, int32_t kind) {
    return n > 0 && n < 1024 && g_gl[n].live && g_gl[n].kind == kind ? &g_gl[n] : NULL;
}

/* NSOpenGLPixelFormat: iv[0] samples asked for. */
@implementation NSOpenGLPixelFormat
- (id)initWithAttributes:(const uint32_t*)attrs {
    for (const uint32_t* a = attrs; a && *a; ++a) {
        if (*a == 56) S(self)->iv[0] = a[1];
        if (*a == 99 || *a == 8 || *a == 11 || *a == 55 || *a == 56) ++a; /* takes a value */
    }
    if (S(self)->iv[0] > 0 && g_glMaxSamples < 2) { /* no multisampling offered */
        [self release];
        return nil;
    }
    ak_log("gl pixel-format samples=%d", (int)S(self)->iv[0]);
    return self;
}
@end

/* NSOpenGLContext: a its pixel format, iv[0] swap interval. */
@implementation NSOpenGLContext
+ (NSOpenGLContext*)currentContext { return g_glCurrent; }
+ (void)clearCurrentContext { g_glCurrent = nil; }
- (id)initWithFormat:(NSOpenGLPixelFormat*)format shareContext:(NSOpenGLContext*)share {
    if (!format) {
        [self release];
        return nil;
    }
    ak_set(&S(self)->a, format);
    ++g_glContexts;
    return self;
}
- (void)makeCurrentContext { g_glCurrent = self; }
- (void)clearDrawable {}
- (void)setValues:(const int32_t*)vals forParameter:(NSInteger)param {
    if (param == 222 && vals) S(self)->iv[0] = vals[0];
    ak_log("gl swap-interval %d", vals ? (int)vals[0] : -1);
}
- (CGLContextObj)CGLContextObj { return (CGLContextObj)self; }
- (void)jxDealloc {
    if (g_glCurrent == self) g_glCurrent = nil;
    --g_glContexts;
    [super jxDealloc];
}
@end

CGLError CGLTexImageIOSurface2D(CGLContextObj ctx, uint32_t target, uint32_t internalFormat, int32_t w, int32_t h,
                                uint32_t format, uint32_t type, IOSurfaceRef surface, uint32_t plane) {
    AKGLObject* t = ak_gl_obj(g_glBoundTex, 1);
    if (!ctx || !t || !surface || surface->w != w || surface->h != h) return 10008; /* kCGLBadValue */
    ++surface->refs;
    t->surface = surface;
    ak_log("gl tex-iosurface %dx%d", (int)w, (int)h);
    return 0;
}

void CFRelease(const void* object) {
    IOSurfaceRef s = (IOSurfaceRef)object;
    if (!s || --s->refs > 0) return;
    free(s->base);
    free(s);
}

void glGenTextures(int32_t n, uint32_t* names) {
    for (int32_t i = 0; i < n; ++i) names[i] = ak_gl_new(1);
}
void glGenFramebuffers(int32_t n, uint32_t* names) {
    for (int32_t i = 0; i < n; ++i) names[i] = ak_gl_new(2);
}
void glGenRenderbuffers(int32_t n, uint32_t* names) {
    for (int32_t i = 0; i < n; ++i) names[i] = ak_gl_new(3);
}
static void ak_gl_delete(int32_t n, const uint32_t* names, int32_t kind) {
    for (int32_t i = 0; i < n; ++i) {
        AKGLObject* o = ak_gl_obj(names[i], kind);
        if (!o) continue;
        if (o->surface) CFRelease(o->surface);
        free(o->pixels);
        o->live = 0;
    }
}
void glDeleteTextures(int32_t n, const uint32_t* names) { ak_gl_delete(n, names, 1); }
void glDeleteFramebuffers(int32_t n, const uint32_t* names) { ak_gl_delete(n, names, 2); }
void glDeleteRenderbuffers(int32_t n, const uint32_t* names) { ak_gl_delete(n, names, 3); }
void glBindTexture(uint32_t target, uint32_t name) { g_glBoundTex = name; }
void glBindFramebuffer(uint32_t target, uint32_t name) {
    if (target == 0x8CA8 || target == 0x8D40) g_glReadFb = name;
    if (target == 0x8CA9 || target == 0x8D40) g_glDrawFb = name;
}
void glBindRenderbuffer(uint32_t target, uint32_t name) { g_glBoundRb = name; }
void glFramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t textarget, uint32_t texture, int32_t level) {
    AKGLObject* f = ak_gl_obj(g_glDrawFb, 2);
    if (f) f->colorTex = texture, f->colorRb = 0;
}
void glFramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rbtarget, uint32_t rb) {
    AKGLObject* f = ak_gl_obj(g_glDrawFb, 2);
    if (f) f->colorRb = rb, f->colorTex = 0;
}
void glRenderbufferStorageMultisample(uint32_t target, int32_t samples, uint32_t format, int32_t w, int32_t h) {
    AKGLObject* r = ak_gl_obj(g_glBoundRb, 3);
    if (!r || w < 1 || h < 1) return;
    free(r->pixels);
    r->pixels = calloc((size_t)w * (size_t)h, 4);
    r->w = w, r->h = h, r->samples = samples;
    ak_log("gl renderbuffer %dx%d samples=%d", (int)w, (int)h, (int)samples);
}

/* The colour memory of a framebuffer: bottom row first, w words a row. */
static uint8_t* ak_gl_target(uint32_t fb, int32_t* w, int32_t* h, size_t* rowBytes) {
    AKGLObject* f = ak_gl_obj(fb, 2);
    if (!f) return NULL;
    AKGLObject* t = ak_gl_obj(f->colorTex, 1);
    if (t && t->surface) {
        *w = t->surface->w, *h = t->surface->h, *rowBytes = t->surface->rowBytes;
        return t->surface->base;
    }
    AKGLObject* r = ak_gl_obj(f->colorRb, 3);
    if (r && r->pixels) {
        *w = r->w, *h = r->h, *rowBytes = 4 * (size_t)r->w;
        return r->pixels;
    }
    return NULL;
}

uint32_t glCheckFramebufferStatus(uint32_t target) {
    int32_t w = 0, h = 0;
    size_t rb = 0;
    return ak_gl_target(g_glDrawFb, &w, &h, &rb) ? 0x8CD5 : 0x8CD6;
}
void glGetIntegerv(uint32_t name, int32_t* out) {
    if (!g_glCurrent) return;
    switch (name) {
        case 0x0D33: case 0x84E8: *out = g_glMaxSize; break;
        case 0x0D3A: out[0] = out[1] = g_glMaxSize; break;
        case 0x8D57: *out = g_glMaxSamples; break;
        case 0x80A9: *out = (int32_t)S(S(g_glCurrent)->a)->iv[0]; break;
        default: break;
    }
}
void glViewport(int32_t x, int32_t y, int32_t w, int32_t h) { ak_log("gl viewport %d %d %d %d", x, y, w, h); }
void glClearColor(float r, float g, float b, float a) {
    g_glClear[0] = r, g_glClear[1] = g, g_glClear[2] = b, g_glClear[3] = a;
}
void glEnable(uint32_t cap) {
    if (cap == 0x0C11) g_glScissorOn = 1;
}
void glDisable(uint32_t cap) {
    if (cap == 0x0C11) g_glScissorOn = 0;
}
void glScissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    g_glScissor[0] = x, g_glScissor[1] = y, g_glScissor[2] = w, g_glScissor[3] = h;
}
/* Writes B, G, R, A bytes (0xAARRGGBB words), inside the scissor box when on. */
void glClear(uint32_t mask) {
    int32_t w = 0, h = 0;
    size_t rowBytes = 0;
    uint8_t* p = ak_gl_target(g_glDrawFb, &w, &h, &rowBytes);
    if (!p || !(mask & 0x4000)) return;
    const uint8_t px[4] = {(uint8_t)lroundf(g_glClear[2] * 255), (uint8_t)lroundf(g_glClear[1] * 255),
                           (uint8_t)lroundf(g_glClear[0] * 255), (uint8_t)lroundf(g_glClear[3] * 255)};
    const int32_t x0 = g_glScissorOn ? g_glScissor[0] : 0, y0 = g_glScissorOn ? g_glScissor[1] : 0;
    const int32_t x1 = g_glScissorOn ? x0 + g_glScissor[2] : w, y1 = g_glScissorOn ? y0 + g_glScissor[3] : h;
    for (int32_t y = y0 < 0 ? 0 : y0; y < y1 && y < h; ++y)
        for (int32_t x = x0 < 0 ? 0 : x0; x < x1 && x < w; ++x) memcpy(p + (size_t)y * rowBytes + 4 * (size_t)x, px, 4);
}
void glBlitFramebuffer(int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1,
                       int32_t dy1, uint32_t mask, uint32_t filter) {
    int32_t sw = 0, sh = 0, dw = 0, dh = 0;
    size_t srb = 0, drb = 0;
    const uint8_t* s = ak_gl_target(g_glReadFb, &sw, &sh, &srb);
    uint8_t* d = ak_gl_target(g_glDrawFb, &dw, &dh, &drb);
    ak_log("gl blit %d %d", (int)(sx1 - sx0), (int)(sy1 - sy0));
    if (!s || !d) return;
    for (int32_t y = 0; y < sh && y < dh && y < sy1 - sy0; ++y)
        memcpy(d + (size_t)y * drb, s + (size_t)y * srb, 4 * (size_t)(sw < dw ? sw : dw));
}
void glFinish(void) {}

/* ---- drag and drop ------------------------------------------------------------------------------------------------- */
/* NSPasteboard: text = the row string (null: none), items = the URLs, b =
 * a plain string (NSPasteboardTypeString, "public.utf8-plain-text"). Each
 * type answers only its own string
 * (https://developer.apple.com/documentation/appkit/nspasteboard/string(fortype:)). */
@implementation NSPasteboard
- (NSString*)stringForType:(NSString*)type {
    if (S(self)->b && !strcmp(ak_str(type), "public.utf8-plain-text")) return S(self)->b;
    return S(self)->text && !strcmp(ak_str(type), "com.jaxtor.row") ? ak_string(S(self)->text) : nil;
}
- (NSArray*)readObjectsForClasses:(NSArray*)classes options:(NSDictionary*)options {
    NSNumber* only = [options objectForKey:NSPasteboardURLReadingFileURLsOnlyKey];
    NSMutableArray* out = [NSMutableArray array];
    for (int32_t i = 0; i < S(self)->count; ++i)
        if (!only || ![only doubleValue] || S(S(self)->items[i])->iv[0]) [out addObject:S(self)->items[i]];
    return out;
}
@end

/* The dragging information AppKit hands a target: a = its pasteboard, dv the location. */
@interface AKDrag : NSObject
@end
@implementation AKDrag
- (NSPasteboard*)draggingPasteboard { return S(self)->a; }
- (NSPoint)draggingLocation { return NSMakePoint(S(self)->dv[0], S(self)->dv[1]); }
@end

@implementation NSColor (JXAppKitDragging)
+ (NSColor*)clearColor { return [self colorWithRed:0 green:0 blue:0 alpha:0]; }
+ (NSColor*)colorWithCalibratedRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a {
    return [self colorWithRed:r green:g blue:b alpha:a];
}
- (void)set {
    [self setFill];
    [self setStroke];
}
@end

@implementation NSBezierPath (JXAppKitDragging)
+ (NSBezierPath*)bezierPathWithRect:(NSRect)r {
    NSBezierPath* p = [self bezierPath];
    [p moveToPoint:r.origin];
    [p lineToPoint:NSMakePoint(r.origin.x + r.size.width, r.origin.y)];
    [p lineToPoint:NSMakePoint(r.origin.x + r.size.width, r.origin.y + r.size.height)];
    [p lineToPoint:NSMakePoint(r.origin.x, r.origin.y + r.size.height)];
    [p closePath];
    return p;
}
/* An oval is recorded by its bounding box. */
+ (NSBezierPath*)bezierPathWithOvalInRect:(NSRect)r {
    NSBezierPath* p = [self bezierPath];
    char buf[96];
    snprintf(buf, sizeof buf, "O %g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
    S(p)->text = ak_dup(buf);
    return p;
}
@end

@implementation NSView (JXAppKitDragging)
- (NSRect)convertRect:(NSRect)rect toView:(NSView*)view { return rect; }
@end

/* Draws the view at once into a context of its own. */
void ak_model_display_now(NSView* view) {
    NSGraphicsContext* saved = g_currentContext;
    NSGraphicsContext* ctx = [[NSGraphicsContext alloc] init];
    g_currentContext = ctx;
    ak_log("display-view");
    [view drawRect:[view bounds]];
    g_currentContext = saved;
    [ctx release];
}

/* NSWindow: iv[10] = parent window (weak). */
@implementation NSWindow (JXAppKitDragging)
- (NSRect)convertRectToScreen:(NSRect)rect {
    const NSRect f = S(self)->frame;
    return NSMakeRect(f.origin.x + rect.origin.x, f.origin.y + rect.origin.y, rect.size.width, rect.size.height);
}
- (void)setOpaque:(BOOL)on {}
- (void)setBackgroundColor:(NSColor*)color {}
- (void)setIgnoresMouseEvents:(BOOL)on {}
- (void)setHasShadow:(BOOL)on {}
- (void)setFrame:(NSRect)frame display:(BOOL)display { S(self)->frame = frame; }
/* NSWindow: iv[10] the parent window (borrowed). */
- (void)addChildWindow:(NSWindow*)child ordered:(NSInteger)place {
    S(child)->iv[10] = (int64_t)(intptr_t)self;
    ak_log("child-window %d above %d", (int)S(child)->iv[0], (int)S(self)->iv[0]);
}
- (void)removeChildWindow:(NSWindow*)child {
    if ([child parentWindow] == self) S(child)->iv[10] = 0;
}
- (NSWindow*)parentWindow { return (NSWindow*)(intptr_t)S(self)->iv[10]; }
- (void)orderFront:(id)sender {
    S(self)->iv[1] = 1;
    ak_window_shown(self);
}
@end

/* ---- C functions --------------------------------------------------------------------------------------------------- */
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) { return CGColorSpaceCreateWithName(NULL); }

unsigned int mach_task_self_ = 1;
/* The virtual-memory flavour (TASK_VM_INFO, 22) as <mach/task_info.h>
 * declares struct task_vm_info: 4-byte packing, revisions 0 to 2. The kernel
 * fills as many 32-bit words as the caller's count allows and answers the
 * count it filled; too small a count is refused. Each size here differs, so
 * reading the wrong field shows: 4 MiB of footprint (phys_footprint), 9 MiB
 * of external_peak, 30 MiB resident. */
#pragma pack(push, 4)
typedef struct AKTaskVMInfo {
    uint64_t virtual_size;
    int32_t region_count, page_size;
    uint64_t resident_size, resident_size_peak, device, device_peak, internal, internal_peak, external,
        external_peak, reusable, reusable_peak, purgeable_volatile_pmap, purgeable_volatile_resident,
        purgeable_volatile_virtual, compressed, compressed_peak, compressed_lifetime;
    uint64_t phys_footprint;
    uint64_t min_address, max_address;
} AKTaskVMInfo;
#pragma pack(pop)
_Static_assert(offsetof(AKTaskVMInfo, phys_footprint) == 36 * 4, "phys_footprint is word 36");
_Static_assert(sizeof(AKTaskVMInfo) == 42 * 4, "revision 2 ends at word 42");
enum { AK_TASK_VM_INFO_REV0_COUNT = offsetof(AKTaskVMInfo, phys_footprint) / 4 };

kern_return_t task_info(unsigned int task, int flavor, int* info, unsigned int* count) {
    if (flavor != 22 || !info || !count || *count < AK_TASK_VM_INFO_REV0_COUNT) return 4; /* KERN_INVALID_ARGUMENT */
    AKTaskVMInfo v;
    memset(&v, 0, sizeof v);
    v.virtual_size = 400ull << 30;
    v.page_size = 16384;
    v.resident_size = v.resident_size_peak = 30u << 20;
    v.external = 8u << 20;
    v.external_peak = 9u << 20;
    v.phys_footprint = 4u << 20;
    const unsigned int words = *count < sizeof v / 4 ? *count : (unsigned int)(sizeof v / 4);
    memcpy(info, &v, words * 4);
    *count = words;
    return 0;
}

/* ---- C side ------------------------------------------------------------------------------------------------------------ */
const char* ak_model_default(const char* domain, const char* key) {
    const int32_t i = ak_default_find(domain ? domain : "", key ? key : "");
    return i < 0 ? NULL : g_defaults[i].value;
}
int32_t ak_model_default_count(void) { return g_defaultCount; }
int32_t ak_model_default_syncs(void) { return g_defaultSyncs; }
void ak_model_set_defaults_writable(int32_t writable) { g_defaultsUnwritable = !writable; }
void ak_model_defaults_clear(void) {
    for (int32_t i = 0; i < g_defaultCount; ++i)
        free(g_defaults[i].domain), free(g_defaults[i].key), free(g_defaults[i].value);
    g_defaultCount = 0;
    g_defaultSyncs = 0;
    g_defaultsUnwritable = 0;
}

int32_t ak_model_sounds_made(void) { return g_soundsMade; }
const uint8_t* ak_model_last_sound(int32_t* size) {
    if (size) *size = g_lastSoundSize;
    return g_lastSound;
}
void ak_model_sounds_finish(void) {
    for (int32_t i = 0; i < g_soundsMade && i < 1024; ++i)
        if (g_soundList[i]) S(g_soundList[i])->iv[0] = 0, S(g_soundList[i])->iv[1] = 1;
}

void ak_model_alert_press(int32_t button) { g_alertPress = button; }
void ak_model_alert_key(const char* key) {
    free(g_alertKey);
    g_alertKey = key ? strdup(key) : NULL;
}
int32_t ak_model_alert_key_pressed(void) { return g_alertKeyPressed; }
void ak_model_alert_waits(int32_t on) { g_alertWaits = on; }
int32_t ak_model_alert_style(void) { return g_alertStyle; }
const char* ak_model_alert_text(int32_t which) {
    return which >= 0 && which < 3 && g_alertText[which] ? g_alertText[which] : "";
}
void ak_model_panel_answer(int32_t response, const char* path) {
    g_panelResponse = response;
    free(g_panelPath);
    g_panelPath = path ? strdup(path) : NULL;
}
const char* ak_model_panel_setting(int32_t which) {
    return which >= 0 && which < 5 && g_panelSettings[which] ? g_panelSettings[which] : "";
}
void ak_model_chooser_answer(const char* button, double r, double g, double b) {
    free(g_chooserButton);
    g_chooserButton = button ? strdup(button) : NULL;
    g_chooserColor[0] = r, g_chooserColor[1] = g, g_chooserColor[2] = b;
}
void ak_model_font_pick(const char* family, double size, int32_t bold, int32_t italic) {
    free(g_fontFamily);
    g_fontFamily = family ? strdup(family) : NULL;
    g_fontSize = size, g_fontBold = bold, g_fontItalic = italic;
}
int32_t ak_model_modal_runs(void) { return g_modalRuns; }
int32_t ak_model_panel_visible(void) { return g_lastModal && [g_lastModal isVisible] ? 1 : 0; }
int32_t ak_model_font_target_set(void) { return S([NSFontManager sharedFontManager])->b != nil; }

void ak_model_gl_limits(int32_t maxSamples, int32_t maxSize) {
    g_glMaxSamples = maxSamples;
    g_glMaxSize = maxSize;
}
int32_t ak_model_gl_live(void) {
    int32_t n = 0;
    for (uint32_t i = 1; i < g_glNext && i < 1024; ++i) n += g_gl[i].live;
    return n;
}
int32_t ak_model_gl_contexts(void) { return g_glContexts; }

static int64_t ak_drag_offer(int32_t windowNumber, int32_t phase, double x, double y, const char* row,
                             const char* plain, const char* files);
int64_t ak_model_drag(int32_t windowNumber, int32_t phase, double x, double y, const char* row, const char* files) {
    return ak_drag_offer(windowNumber, phase, x, y, row, NULL, files);
}
int64_t ak_model_drag_offer(int32_t windowNumber, int32_t phase, double x, double y, const char* plain,
                            const char* files) {
    return ak_drag_offer(windowNumber, phase, x, y, NULL, plain, files);
}
static int64_t ak_drag_offer(int32_t windowNumber, int32_t phase, double x, double y, const char* row,
                             const char* plain, const char* files) {
    NSWindow* w = ak_window_numbered(windowNumber);
    NSView* content = w ? [w contentView] : nil;
    NSView* view = content && S(content)->c ? S(content)->c : content;
    if (!view) return -1;
    NSPasteboard* pb = [[NSPasteboard alloc] init];
    if (row) S(pb)->text = ak_dup(row);
    if (plain) S(pb)->b = [[NSString stringWithUTF8String:plain] retain];
    for (const char* p = files; p && *p;) {
        const char* end = strchr(p, '\n');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        char* one = strndup(p, n);
        NSURL* u = [NSURL fileURLWithPath:ak_string(one)];
        if (!strncmp(one, "http:", 5)) S(u)->iv[0] = 0; /* not a file */
        free(one);
        AKState* st = S(pb);
        st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
        st->items[st->count++] = [u retain];
        p = end ? end + 1 : p + n;
    }
    AKDrag* drag = [[AKDrag alloc] init];
    S(drag)->a = pb;
    S(drag)->dv[0] = x, S(drag)->dv[1] = y;
    int64_t answer = 0;
    if (phase == 0) answer = (int64_t)((NSUInteger(*)(id, SEL, id))objc_msg_lookup(view, @selector(draggingEntered:)))(view, @selector(draggingEntered:), drag);
    else if (phase == 1) answer = (int64_t)((NSUInteger(*)(id, SEL, id))objc_msg_lookup(view, @selector(draggingUpdated:)))(view, @selector(draggingUpdated:), drag);
    else if (phase == 2) ((void (*)(id, SEL, id))objc_msg_lookup(view, @selector(draggingExited:)))(view, @selector(draggingExited:), drag);
    else answer = ((BOOL(*)(id, SEL, id))objc_msg_lookup(view, @selector(performDragOperation:)))(view, @selector(performDragOperation:), drag);
    [drag release];
    return answer;
}

int64_t ak_model_bitmap_pixel(int32_t x, int32_t y) {
    if (!g_lastDrawn || x < 0 || y < 0 || x >= S(g_lastDrawn)->iv[0] || y >= S(g_lastDrawn)->iv[1]) return -1;
    const uint8_t* p = ak_pixels(g_lastDrawn) + 4 * ((int64_t)y * S(g_lastDrawn)->iv[0] + x);
    return ((int64_t)p[3] << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
}
