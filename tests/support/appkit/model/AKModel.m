/* The model of the AppKit subset the bridge uses (see AKModel.h). Manual
 * reference counting over the GNU Objective-C runtime; per-object state lives
 * in a C struct behind the root class's model slot.
 *
 * Sections: runtime glue · log and clock · main queue · root classes ·
 * Foundation values · timers, run loop and display links · events ·
 * views and windows · application · drawing · fonts and text · C side. */
#include "drivers/appkit/JXAppKitSDK.h"
#include "tests/support/appkit/model/AKModel.h"
#include "tests/support/appkit/model/AKModelPrivate.h"

#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* ---- runtime glue ------------------------------------------------------------------------------- */
id class_createInstance(Class cls, size_t extra);
void object_dispose(id obj);
BOOL class_respondsToSelector(Class cls, SEL sel);
typedef id (*AKImp)(id, SEL, ...);
AKImp objc_msg_lookup(id receiver, SEL op);

/* ---- log and clock --------------------------------------------------------------------------------- */
#define AK_LOG_MAX 4096

extern char* program_invocation_short_name; /* glibc: the executable's name */
static char* g_log[AK_LOG_MAX];
static int32_t g_logCount;
static double g_now;
static double g_runLimit = 3600;

void ak_log(const char* fmt, ...) {
    if (g_logCount >= AK_LOG_MAX) return;
    /* Whole lines, however long: a long path's stroke is one line. */
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    const int n = vsnprintf(NULL, 0, fmt, ap);
    va_end(ap);
    char* line = malloc(n > 0 ? (size_t)n + 1 : 1);
    if (n > 0) vsnprintf(line, (size_t)n + 1, fmt, again);
    else line[0] = 0;
    va_end(again);
    g_log[g_logCount++] = line;
}

void ak_model_log_clear(void) {
    for (int32_t i = 0; i < g_logCount; ++i) free(g_log[i]);
    g_logCount = 0;
}
int32_t ak_model_log_count(void) { return g_logCount; }
const char* ak_model_log_line(int32_t i) { return i >= 0 && i < g_logCount ? g_log[i] : ""; }
double ak_model_now(void) { return g_now; }
void ak_model_set_run_limit(double s) { g_runLimit = s; }

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) { return g_now; }

/* ---- main queue ---------------------------------------------------------------------------------------- */
/* Blocks in order of due time, then of arrival. Any thread may add. */
typedef struct {
    void (^block)(void);
    double due;
    uint64_t seq;
} AKItem;
static pthread_mutex_t g_qLock = PTHREAD_MUTEX_INITIALIZER;
static AKItem* g_q;
static int32_t g_qCount, g_qCap;
static uint64_t g_qSeq;
struct dispatch_queue_s {
    int unused;
};
struct dispatch_queue_s _dispatch_main_q;

static void ak_enqueue(dispatch_block_t block, double due) {
    pthread_mutex_lock(&g_qLock);
    if (g_qCount == g_qCap) {
        g_qCap = g_qCap ? 2 * g_qCap : 16;
        g_q = realloc(g_q, sizeof(AKItem) * (size_t)g_qCap);
    }
    g_q[g_qCount].block = _Block_copy(block);
    g_q[g_qCount].due = due;
    g_q[g_qCount].seq = g_qSeq++;
    ++g_qCount;
    pthread_mutex_unlock(&g_qLock);
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) { ak_enqueue(block, -1); }
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
    const double base = when == DISPATCH_TIME_NOW ? g_now : when / 1e9;
    return (dispatch_time_t)llround((base + delta / 1e9) * 1e9);
}
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
    ak_enqueue(block, when / 1e9);
}

int32_t ak_model_pending_blocks(void) {
    pthread_mutex_lock(&g_qLock);
    const int32_t n = g_qCount;
    pthread_mutex_unlock(&g_qLock);
    return n;
}

/* Takes the earliest due block if its time has come. */
static void (^ak_take_due(void))(void) {
    void (^b)(void) = NULL;
    pthread_mutex_lock(&g_qLock);
    int32_t best = -1;
    for (int32_t i = 0; i < g_qCount; ++i) {
        if (g_q[i].due > g_now) continue;
        if (best < 0 || g_q[i].due < g_q[best].due || (g_q[i].due == g_q[best].due && g_q[i].seq < g_q[best].seq))
            best = i;
    }
    if (best >= 0) {
        b = g_q[best].block;
        memmove(&g_q[best], &g_q[best + 1], sizeof(AKItem) * (size_t)(g_qCount - best - 1));
        --g_qCount;
    }
    pthread_mutex_unlock(&g_qLock);
    return b;
}

static double ak_next_block_due(void) {
    double d = INFINITY;
    pthread_mutex_lock(&g_qLock);
    for (int32_t i = 0; i < g_qCount; ++i)
        if (g_q[i].due < d) d = g_q[i].due;
    pthread_mutex_unlock(&g_qLock);
    return d;
}

/* ---- root classes ------------------------------------------------------------------------------------------ */
/* AKState and S(): AKModelPrivate.h. */

static int32_t g_linksAvailable = 1;
const char* sel_getName(SEL sel);
static BOOL ak_model_lacks(SEL sel) {
    if (g_linksAvailable) return NO;
    const char* n = sel_getName(sel);
    return !strcmp(n, "displayLinkWithTarget:selector:") || !strcmp(n, "setPreferredFrameRateRange:");
}

static id g_orphans[65536]; /* autoreleased outside any pool: kept, reachable */
static int32_t g_orphanCount;
static NSAutoreleasePool* g_pools[64];
static int32_t g_poolDepth;

const char* class_getName(Class cls);

/* Live objects per class, for tests that check what a teardown released. */
static struct {
    const char* name;
    int32_t live;
} g_classLive[256];
static int32_t g_classLiveN;

static void ak_count_class(const char* name, int32_t d) {
    for (int32_t i = 0; i < g_classLiveN; ++i)
        if (!strcmp(g_classLive[i].name, name)) {
            g_classLive[i].live += d;
            return;
        }
    if (g_classLiveN < 256) g_classLive[g_classLiveN].name = name, g_classLive[g_classLiveN++].live = d;
}

int32_t ak_model_live(const char* className) {
    for (int32_t i = 0; i < g_classLiveN; ++i)
        if (!strcmp(g_classLive[i].name, className)) return g_classLive[i].live;
    return 0;
}

@implementation NSObject
+ (id)alloc {
    NSObject* o = class_createInstance(self, 0);
    o->jxModel = calloc(1, sizeof(AKState));
    S(o)->refs = 1;
    ak_count_class(class_getName(self), 1);
    return o;
}
+ (id)new { return [[self alloc] init]; }
+ (Class)class { return self; }
- (id)init { return self; }
- (id)retain {
    if (self) ++S(self)->refs;
    return self;
}
- (void)release {
    if (self && --S(self)->refs == 0) [self dealloc];
}
- (void)jxDealloc {
    AKState* st = S(self);
    [st->a release];
    [st->b release];
    [st->c release];
    [st->d release];
    [st->e release];
    [st->f release];
    free(st->ints);
    for (int32_t i = 0; i < st->count; ++i) [st->items[i] release];
    free(st->items);
    free(st->text);
    if (st->blk) _Block_release(st->blk);
    free(st);
    ak_count_class(class_getName(object_getClass(self)), -1);
    object_dispose(self);
}
- (id)autorelease {
    if (g_poolDepth > 0) {
        AKState* st = S(g_pools[g_poolDepth - 1]);
        st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
        st->items[st->count++] = self;
    } else if (g_orphanCount < 65536) {
        g_orphans[g_orphanCount++] = self;
    }
    return self;
}
/* The first word is the class. A system without display links (before macOS
 * 14) has neither the link makers nor the link's frame-rate range. */
- (BOOL)respondsToSelector:(SEL)sel { return !ak_model_lacks(sel) && class_respondsToSelector(*(Class*)self, sel); }
@end

@interface NSObject (AKModelPrivate)
- (void)jxDealloc;
@end

@implementation NSAutoreleasePool
- (id)init {
    if (g_poolDepth < 64) g_pools[g_poolDepth++] = self;
    return self;
}
- (void)drain {
    if (g_poolDepth > 0 && g_pools[g_poolDepth - 1] == self) --g_poolDepth;
    [self release];  /* releases everything it holds */
}
@end

void ak_set(id* slot, id v) {
    [v retain];
    [*slot release];
    *slot = v;
}

/* ---- Foundation values ---------------------------------------------------------------------------------------- */
static int ak_utf8_valid(const unsigned char* s) {
    while (*s) {
        unsigned c = *s, n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (n == 9 || (n == 1 && c < 0xC2)) return 0;
        for (unsigned k = 1; k <= n; ++k)
            if ((s[k] & 0xC0) != 0x80) return 0;
        s += n + 1;
    }
    return 1;
}

/* UTF-16 units of UTF-8 text, decoded into out (may be null). */
static size_t ak_utf16(const char* s, unsigned short* out, size_t cap) {
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)s;
    while (p && *p) {
        unsigned c = *p, cp, len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c >> 5) == 6) cp = ((c & 31) << 6) | (p[1] & 63), len = 2;
        else if ((c >> 4) == 14) cp = ((c & 15) << 12) | ((p[1] & 63) << 6) | (p[2] & 63), len = 3;
        else cp = ((c & 7) << 18) | ((p[1] & 63) << 12) | ((p[2] & 63) << 6) | (p[3] & 63), len = 4;
        if (cp >= 0x10000) {
            if (out && n + 1 < cap) out[n] = (unsigned short)(0xD800 + ((cp - 0x10000) >> 10)), out[n + 1] = (unsigned short)(0xDC00 + ((cp - 0x10000) & 0x3FF));
            n += 2;
        } else {
            if (out && n < cap) out[n] = (unsigned short)cp;
            n += 1;
        }
        p += len;
    }
    return n;
}

@implementation NSString
+ (id)stringWithUTF8String:(const char*)s {
    if (!s || !ak_utf8_valid((const unsigned char*)s)) return nil;
    NSString* o = [[self alloc] init];
    S(o)->text = strdup(s);
    return [o autorelease];
}
+ (id)stringWithCString:(const char*)s encoding:(NSUInteger)encoding {
    if (!s || encoding != NSISOLatin1StringEncoding) return nil;
    size_t n = strlen(s);
    char* u = malloc(2 * n + 1), *q = u;
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
        if (*p < 0x80) *q++ = (char)*p;
        else *q++ = (char)(0xC0 | (*p >> 6)), *q++ = (char)(0x80 | (*p & 63));
    }
    *q = 0;
    NSString* o = [[self alloc] init];
    S(o)->text = u;
    return [o autorelease];
}
- (const char*)UTF8String { return S(self)->text; }
- (NSUInteger)length { return ak_utf16(S(self)->text, NULL, 0); }
- (unsigned short)characterAtIndex:(NSUInteger)i {
    unsigned short buf[256] = {0};
    ak_utf16(S(self)->text, buf, 256);
    return i < 256 ? buf[i] : 0;
}
@end

const char* ak_str(id s) { return s && S(s)->text ? S(s)->text : ""; }
static BOOL ak_same_key(id a, id b) { return a == b || (a && b && S(a)->text && S(b)->text && !strcmp(S(a)->text, S(b)->text)); }

@implementation NSArray
+ (id)arrayWithObjects:(const id*)objects count:(NSUInteger)n {
    NSArray* o = [[self alloc] init];
    AKState* st = S(o);
    st->items = calloc(n ? n : 1, sizeof(id));
    for (NSUInteger i = 0; i < n; ++i) st->items[i] = [objects[i] retain];
    st->count = (int32_t)n;
    return [o autorelease];
}
- (NSUInteger)count { return (NSUInteger)S(self)->count; }
- (id)objectAtIndex:(NSUInteger)i { return i < (NSUInteger)S(self)->count ? S(self)->items[i] : nil; }
@end

@implementation NSDictionary
+ (id)dictionaryWithObjects:(const id*)objects forKeys:(const id*)keys count:(NSUInteger)n {
    NSDictionary* o = [[self alloc] init];
    AKState* st = S(o);
    st->items = calloc(2 * n + 1, sizeof(id));
    for (NSUInteger i = 0; i < n; ++i) st->items[i] = [keys[i] retain], st->items[n + i] = [objects[i] retain];
    st->count = (int32_t)(2 * n);
    return [o autorelease];
}
- (id)objectForKey:(id)key {
    const int32_t n = S(self)->count / 2;
    for (int32_t i = 0; i < n; ++i)
        if (ak_same_key(S(self)->items[i], key)) return S(self)->items[n + i];
    return nil;
}
@end

@implementation NSNumber
+ (id)numberWithDouble:(double)v {
    NSNumber* o = [[self alloc] init];
    S(o)->dv[0] = v;
    return [o autorelease];
}
- (double)doubleValue { return S(self)->dv[0]; }
@end

@implementation NSDate
+ (id)dateWithTimeIntervalSinceNow:(NSTimeInterval)secs {
    NSDate* o = [[self alloc] init];
    S(o)->dv[0] = g_now + secs;
    return [o autorelease];
}
@end

@implementation NSNotification
- (id)object { return S(self)->a; }
@end

NSString* jx_ak_model_constant(int which) {
    static const char* const names[14] = {"kCFRunLoopDefaultMode", "kCFRunLoopCommonModes", "NSEventTrackingRunLoopMode",
                                          "NSColor", "NSFont", "NSFontFamilyAttribute", "NSFontTraitsAttribute",
                                          "NSFontWeightTrait", "public.file-url", "NSControlTextDidEndEditingNotification",
                                          "NSToolbarFlexibleSpaceItem", "NSToolbarSpaceItem", "NSDeviceRGBColorSpace",
                                          "NSModalPanelRunLoopMode"};
    static NSString* made[14];
    if (which < 0 || which > 13) return nil;
    if (!made[which]) {
        made[which] = [[NSString alloc] init];
        S(made[which])->text = strdup(names[which]);
    }
    return made[which];
}
const CFStringRef kCGColorSpaceSRGB = "kCGColorSpaceSRGB";

static NSEvent* ak_serve_matching(double until, BOOL takeEvent, uint64_t mask);
static NSEvent* ak_serve(double until, BOOL takeEvent) { return ak_serve_matching(until, takeEvent, ~0ull); }
static void ak_draw_in_context(NSView* v, NSRect r);
static int32_t g_lastBitmapW, g_lastBitmapH;

/* ---- timers, run loop and display links ------------------------------------------------------------------------ */
/* Live timers and links are held by the run loop until invalidated. */
static NSTimer* g_timers[256];
static int32_t g_timerCount;
static CADisplayLink* g_links[64];
static int32_t g_linkCount;

static void ak_list_remove(id* list, int32_t* n, id o) {
    for (int32_t i = 0; i < *n; ++i)
        if (list[i] == o) {
            memmove(&list[i], &list[i + 1], sizeof(id) * (size_t)(*n - i - 1));
            --*n;
            [o release];
            return;
        }
}

@implementation NSTimer
+ (id)timerWithTimeInterval:(NSTimeInterval)interval repeats:(BOOL)repeats block:(void (^)(NSTimer*))block {
    NSTimer* t = [[self alloc] init];
    AKState* st = S(t);
    st->dv[0] = interval;
    st->iv[0] = repeats;
    st->iv[1] = 1;  /* valid */
    st->blk = _Block_copy(block);
    return [t autorelease];
}
- (void)invalidate {
    S(self)->iv[1] = 0;
    ak_list_remove(g_timers, &g_timerCount, self);
}
@end

@implementation NSRunLoop
+ (id)currentRunLoop {
    static NSRunLoop* loop;
    if (!loop) loop = [[NSRunLoop alloc] init];
    return loop;
}
- (void)addTimer:(NSTimer*)timer forMode:(NSString*)mode {
    if (!timer || !S(timer)->iv[1] || g_timerCount >= 256) return;
    S(timer)->dv[1] = g_now + S(timer)->dv[0];
    g_timers[g_timerCount++] = [timer retain];
}
- (BOOL)runMode:(NSString*)mode beforeDate:(NSDate*)date {
    ak_serve(date ? S(date)->dv[0] : g_now, NO);
    return YES;
}
@end

@implementation CADisplayLink
- (void)addToRunLoop:(NSRunLoop*)loop forMode:(NSString*)mode {
    if (g_linkCount >= 64) return;
    const double fps = S(self)->dv[0] > 0 ? S(self)->dv[0] : 60;
    S(self)->dv[1] = g_now + 1 / fps;
    g_links[g_linkCount++] = [self retain];
}
- (void)setPreferredFrameRateRange:(CAFrameRateRange)range {
    S(self)->dv[0] = range.preferred;
    S(self)->dv[2] = range.minimum;
    S(self)->dv[3] = range.maximum;
}
- (void)setPaused:(BOOL)paused { S(self)->iv[1] = paused; }
- (void)invalidate { ak_list_remove(g_links, &g_linkCount, self); }
@end

static CADisplayLink* ak_new_link(id target, SEL sel, const char* source) {
    if (!g_linksAvailable) {  /* an unrecognized selector stops the program */
        fprintf(stderr, "model: unrecognized selector displayLinkWithTarget:selector:\n");
        abort();
    }
    CADisplayLink* l = [[CADisplayLink alloc] init];
    ak_set(&S(l)->a, target);
    S(l)->sel = sel;
    S(l)->text = strdup(source);
    return [l autorelease];
}

static void ak_display_pass(void);

/* Fires what is due now; answers whether anything fired. */
static int ak_fire_due(void) {
    int fired = 0;
    for (int32_t i = 0; i < g_timerCount; ++i) {
        NSTimer* t = g_timers[i];
        if (S(t)->dv[1] > g_now) continue;
        [t retain];
        S(t)->dv[1] += S(t)->dv[0] > 0 ? S(t)->dv[0] : 1e-3;
        ((void (^)(NSTimer*))S(t)->blk)(t);
        if (!S(t)->iv[0]) [t invalidate];
        [t release];
        fired = 1;
        break;  /* the lists may have changed */
    }
    if (fired) return 1;
    for (int32_t i = 0; i < g_linkCount; ++i) {
        CADisplayLink* l = g_links[i];
        if (S(l)->dv[1] > g_now) continue;
        const double fps = S(l)->dv[0] > 0 ? S(l)->dv[0] : 60;
        S(l)->dv[1] += 1 / fps;
        if (S(l)->iv[1]) continue;  /* paused: no tick */
        [l retain];
        objc_msg_lookup(S(l)->a, S(l)->sel)(S(l)->a, S(l)->sel, l);
        [l release];
        return 1;
    }
    return 0;
}

static double ak_next_due(void) {
    double d = ak_next_block_due();
    for (int32_t i = 0; i < g_timerCount; ++i)
        if (S(g_timers[i])->dv[1] < d) d = S(g_timers[i])->dv[1];
    for (int32_t i = 0; i < g_linkCount; ++i)
        if (S(g_links[i])->dv[1] < d) d = S(g_links[i])->dv[1];
    return d;
}

static NSEvent* g_events[1024];
static int32_t g_eventCount;

/* The run loop's wait: serves blocks, timers and links in time order up to
 * `until`, returning early with the first queued event when asked to. */
/* The first queued event whose type is in the mask (bit 1 << type); the
 * others stay queued, in order. */
static NSEvent* ak_take_event(uint64_t mask) {
    for (int32_t i = 0; i < g_eventCount; ++i) {
        NSEvent* e = g_events[i];
        const uint64_t type = (uint64_t)S(e)->iv[0];
        if (type >= 64 || !(mask & (1ull << type))) continue;
        memmove(&g_events[i], &g_events[i + 1], sizeof(id) * (size_t)(g_eventCount - i - 1));
        --g_eventCount;
        return [e autorelease];
    }
    return nil;
}

/* Set while a wait ends as soon as a flag is raised (a reply awaited). */
static const int32_t* g_serveBreak;

/* The wait serves the main queue, timers and display links in whichever
 * mode it runs. The bridge runs its loops only in the default, modal-panel
 * and event-tracking modes, the common modes of a Cocoa application (Threading
 * Programming Guide, "Run Loop Modes",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/Multithreading/RunLoopManagement/RunLoopManagement.html);
 * the main queue's work runs "in the run loop common modes"
 * (https://developer.apple.com/documentation/foundation/operationqueue/main,
 * whose underlying queue is the main dispatch queue), and the bridge adds
 * its timers and links to the common modes
 * (https://developer.apple.com/documentation/foundation/runloop/mode/common).
 * So posted work and timers run during a drag, a pop-up menu's tracking
 * and a modal panel's wait too. */

/* A block goes once it has run, however it ends: an exception out of the
 * program's work passes on through the wait and leaves nothing behind. */
static void ak_block_done(void (^*b)(void)) {
    if (*b) _Block_release(*b);
}

/* AppKit is "generally not exception-safe": an exception that unwinds
 * through its frames leaves its state as it was mid-call ("Exceptions and
 * the Cocoa Frameworks",
 * https://developer.apple.com/library/archive/documentation/Cocoa/Conceptual/Exceptions/Articles/ExceptionsAndCocoaFrameworks.html).
 * The model's loops, and the frames through which AppKit calls the program
 * (sendEvent:, runModalSession:, terminate:, the sending of an action),
 * note each exception that passes through them: a frame left without
 * reaching its end was left by unwinding. */
static int32_t g_exceptionsThrough;
typedef struct {
    int returned;
} ak_frame;
static void ak_frame_left(ak_frame* f) {
    if (f->returned) return;
    ++g_exceptionsThrough;
    ak_log("exception through appkit");
}
int32_t ak_model_exceptions_through_appkit(void) { return g_exceptionsThrough; }

static NSEvent* ak_serve_matching_inner(double until, BOOL takeEvent, uint64_t mask);
static NSEvent* ak_serve_matching(double until, BOOL takeEvent, uint64_t mask) {
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    NSEvent* e = ak_serve_matching_inner(until, takeEvent, mask);
    f.returned = 1;
    return e;
}

static NSEvent* ak_serve_matching_inner(double until, BOOL takeEvent, uint64_t mask) {
    for (;;) {
        if (g_serveBreak && *g_serveBreak) return nil;
        void (^b)(void) __attribute__((cleanup(ak_block_done))) = ak_take_due();
        if (b) {
            b();
            ak_display_pass();
            continue;
        }
        NSEvent* taken = takeEvent ? ak_take_event(mask) : nil;
        if (taken) return taken;
        if (ak_fire_due()) {
            ak_display_pass();
            continue;
        }
        const double next = ak_next_due();
        if (next <= until) {
            if (next > g_now) g_now = next;
            continue;
        }
        if (until > g_now && until < INFINITY) g_now = until;
        return nil;
    }
}


void ak_model_advance(double secs) { ak_serve(g_now + secs, NO); }

/* ---- events -------------------------------------------------------------------------------------------------------- */
static NSWindow* g_windows[256];
static int32_t g_windowCount;
static int32_t g_nextWindowNumber = 100;
static NSWindow* g_keyWindow;
static void ak_after_last_window(NSWindow* closed);
static void ak_key_view_loop(NSWindow* w);

NSWindow* ak_window_numbered(NSInteger n) {
    for (int32_t i = 0; i < g_windowCount; ++i)
        if (S(g_windows[i])->iv[0] == n) return g_windows[i];
    return nil;
}

static NSEvent* ak_event(NSEventType type, NSPoint p, NSUInteger flags, NSInteger wn) {
    NSEvent* e = [[NSEvent alloc] init];
    AKState* st = S(e);
    st->iv[0] = (int64_t)type;
    st->dv[0] = p.x;
    st->dv[1] = p.y;
    st->iv[1] = (int64_t)flags;
    st->iv[2] = wn;
    return [e autorelease];
}

@implementation NSEvent
+ (id)otherEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
               timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
                 subtype:(short)subtype data1:(NSInteger)d1 data2:(NSInteger)d2 {
    return ak_event(type, location, flags, wn);
}
+ (id)mouseEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
               timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
             eventNumber:(NSInteger)en clickCount:(NSInteger)clicks pressure:(float)pressure {
    return ak_event(type, location, flags, wn);
}
+ (id)keyEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
             timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
            characters:(NSString*)chars charactersIgnoringModifiers:(NSString*)unmod isARepeat:(BOOL)rep
               keyCode:(unsigned short)code {
    NSEvent* e = ak_event(type, location, flags, wn);
    ak_set(&S(e)->a, chars);
    ak_set(&S(e)->b, unmod);
    S(e)->iv[4] = code;
    return e;
}
- (NSEventType)type { return (NSEventType)S(self)->iv[0]; }
- (NSPoint)locationInWindow { return NSMakePoint(S(self)->dv[0], S(self)->dv[1]); }
- (NSUInteger)modifierFlags { return (NSUInteger)S(self)->iv[1]; }
/* clickCount: "the number of mouse clicks associated with a mouse-down or
 * mouse-up event", counted by ak_model_post_event
 * (https://developer.apple.com/documentation/appkit/nsevent/clickcount). */
- (NSInteger)clickCount { return (NSInteger)S(self)->iv[4]; }
- (NSString*)characters { return S(self)->a; }
- (NSWindow*)window { return ak_window_numbered(S(self)->iv[2]); }
- (CGFloat)scrollingDeltaY { return S(self)->dv[2]; }
- (BOOL)hasPreciseScrollingDeltas { return S(self)->iv[3] != 0; }
@end

static void ak_queue_event(NSEvent* e, BOOL atStart) {
    if (!e || g_eventCount >= 1024) return;
    [e retain];
    if (atStart) {
        memmove(&g_events[1], &g_events[0], sizeof(id) * (size_t)g_eventCount);
        g_events[0] = e;
    } else {
        g_events[g_eventCount] = e;
    }
    ++g_eventCount;
}

/* ---- views and windows --------------------------------------------------------------------------------------------- */
/* NSView: frame; iv[0] superview, iv[1] window (both borrowed), iv[2]
 * autoresizing mask, iv[3] needs display, iv[4] hidden, iv[5] dragged types;
 * items: tracking areas. NSScrollView: c = document view. */
double g_backingScale = 1;

@implementation NSResponder
- (BOOL)acceptsFirstResponder { return NO; }
- (void)mouseDown:(NSEvent*)event {}
- (void)rightMouseDown:(NSEvent*)event {}
- (void)mouseMoved:(NSEvent*)event {}
- (void)scrollWheel:(NSEvent*)event {}
- (void)keyDown:(NSEvent*)event {}
@end

/* Both answer YES by default
 * (https://developer.apple.com/documentation/appkit/nsresponder/becomefirstresponder(),
 * https://developer.apple.com/documentation/appkit/nsresponder/resignfirstresponder()). */
@implementation NSResponder (JXAppKitFocus)
- (BOOL)becomeFirstResponder { return YES; }
- (BOOL)resignFirstResponder { return YES; }
@end

@implementation NSTrackingArea
/* AppKit asks for one or more kinds of tracking and exactly one of the
 * options for when the area is active (first responder, key window, active
 * application, always:
 * https://developer.apple.com/documentation/appkit/nstrackingarea/options);
 * the model refuses any other combination. */
- (id)initWithRect:(NSRect)rect options:(NSUInteger)options owner:(id)owner userInfo:(id)info {
    const NSUInteger active = options & 0xF0;
    if ((options & 0x07) == 0 || active == 0 || (active & (active - 1)) != 0) {
        ak_log("tracking-area refused options=0x%lx", (unsigned long)options);
        [self release];
        return nil;
    }
    S(self)->frame = rect;
    S(self)->iv[0] = (int64_t)options;
    return self;
}
@end

void ak_autoresize_subviews(NSView* v, NSSize old);
void ak_model_note_dragged_types(NSView* v, NSArray* types);

/* How a point of view v lands in its window: x + *ax and *ay + *flip * y.
 * AppKit gives each view's frame in its superview's coordinates, y growing
 * downwards in a flipped view; a scroll view's document lies in its clip
 * view, inset by the border and offset by the scroll position, the clip view
 * flipped as its document is; the window's coordinates are its content
 * view's, y growing upwards ("Understanding view geometry" and
 * convertPoint:toView:, https://developer.apple.com/documentation/appkit/nsview/1483651-convertpoint).
 * A view outside any window stops at its topmost superview. */
static void ak_window_map(NSView* v, double* ax, double* ay, double* flip) {
    double x0 = 0, y0 = 0, f = 1;
    for (int32_t guard = 0; v && guard < 64; ++guard) {
        NSWindow* w = [v window];
        NSView* s = (NSView*)(intptr_t)S(v)->iv[0];
        if ((w && v == S(w)->a) || !s) {
            /* The content view's coordinates to the window's. */
            if ([v isFlipped]) {
                const double h = S(v)->frame.size.height;
                y0 = h - y0, f = -f;
            }
            break;
        }
        const NSRect fr = S(v)->frame;
        const BOOL vf = [v isFlipped];
        if ([s isKindOfClass:[NSScrollView class]] && S(s)->c == v) {
            /* document -> clip view (flipped as the document) -> scroll view */
            const NSRect clip = [[(NSScrollView*)s contentView] bounds];
            const double b = S(s)->iv[8] ? 1 : 0;
            x0 += fr.origin.x - clip.origin.x + b;
            y0 += fr.origin.y - clip.origin.y;
            if (vf != [s isFlipped]) y0 = clip.size.height - y0, f = -f;
            y0 += b;
        } else {
            x0 += fr.origin.x;
            if (vf != [s isFlipped]) y0 = fr.size.height - y0, f = -f;
            y0 += fr.origin.y;
        }
        v = s;
    }
    *ax = x0;
    *ay = y0;
    *flip = f;
}

static NSView* ak_draw_view_of(NSWindow* w);

/* The GNU runtime has object_getClass only as an inline of its header; the
 * bridge calls it as Apple's runtime exports it. */
Class object_getClass(id obj) { return obj ? *(Class*)obj : Nil; }

/* How often NSView's own updateTrackingAreas ran for each view. */
static id g_superUpdated[256];
static int32_t g_superUpdates[256], g_superUpdatedN;
static void ak_note_super_update(id v) {
    for (int32_t i = 0; i < g_superUpdatedN; ++i)
        if (g_superUpdated[i] == v) {
            ++g_superUpdates[i];
            return;
        }
    if (g_superUpdatedN < 256) g_superUpdated[g_superUpdatedN] = v, g_superUpdates[g_superUpdatedN++] = 1;
}
int32_t ak_model_super_tracking_updates(void* view) {
    for (int32_t i = 0; i < g_superUpdatedN; ++i)
        if (g_superUpdated[i] == (id)view) return g_superUpdates[i];
    return 0;
}
void* ak_model_draw_view(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    return w ? ak_draw_view_of(w) : NULL;
}

@interface NSView (AKFirstMouse)
- (BOOL)acceptsFirstMouse:(NSEvent*)e;
@end
@implementation NSView
/* NO unless a view says otherwise
 * (https://developer.apple.com/documentation/appkit/nsview/acceptsfirstmouse(for:)). */
- (BOOL)acceptsFirstMouse:(NSEvent*)e { return NO; }
/* A press a view does not handle goes on to its next responder, its
 * superview ("The default implementation simply passes this message to the
 * next responder", https://developer.apple.com/documentation/appkit/nsresponder/mousedown(with:);
 * a view's next responder is its superview,
 * https://developer.apple.com/documentation/appkit/nsview#Event-Handling). */
- (void)mouseDown:(NSEvent*)e {
    NSView* sup = (NSView*)(intptr_t)S(self)->iv[0];
    if (sup) [sup mouseDown:e];
}
- (id)initWithFrame:(NSRect)frame {
    S(self)->frame = frame;
    return self;
}
- (NSRect)frame { return S(self)->frame; }
- (NSRect)bounds { return NSMakeRect(0, 0, S(self)->frame.size.width, S(self)->frame.size.height); }
/* AppKit asks a view in a window to update its tracking areas when its geometry changes. */
- (void)setFrame:(NSRect)frame {
    const NSRect was = S(self)->frame;
    S(self)->frame = frame;
    ak_autoresize_subviews(self, was.size);
    const BOOL moved = was.origin.x != frame.origin.x || was.origin.y != frame.origin.y ||
                       was.size.width != frame.size.width || was.size.height != frame.size.height;
    if (moved && [self window]) [self updateTrackingAreas];
}
- (void)setAutoresizingMask:(NSUInteger)mask { S(self)->iv[2] = (int64_t)mask; }
- (NSWindow*)window { return (NSWindow*)(intptr_t)S(self)->iv[1]; }
/* From the source view's coordinates (nil: the window's) through the
 * window into this view's, both views placed by their frames
 * (https://developer.apple.com/documentation/appkit/nsview/convert(_:from:)-4c8k8). */
- (NSPoint)convertPoint:(NSPoint)p fromView:(NSView*)view {
    double wx = p.x, wy = p.y, sx, sy, sf, tx, ty, tf;
    if (view) {
        ak_window_map(view, &sx, &sy, &sf);
        wx = sx + p.x, wy = sy + sf * p.y;
    }
    ak_window_map(self, &tx, &ty, &tf);
    return NSMakePoint(wx - tx, (wy - ty) / tf);
}
/* From this view's coordinates through the window into the target's (nil:
 * the window's). */
- (NSPoint)convertPoint:(NSPoint)p toView:(NSView*)view {
    double sx, sy, sf;
    ak_window_map(self, &sx, &sy, &sf);
    const NSPoint w = NSMakePoint(sx + p.x, sy + sf * p.y);
    return view ? [view convertPoint:w fromView:nil] : w;
}
- (void)setNeedsDisplay:(BOOL)flag { S(self)->iv[3] = flag; }
- (NSBitmapImageRep*)bitmapImageRepForCachingDisplayInRect:(NSRect)rect {
    NSBitmapImageRep* rep = [[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:NULL pixelsWide:(NSInteger)(rect.size.width * g_backingScale)
                      pixelsHigh:(NSInteger)(rect.size.height * g_backingScale) bitsPerSample:8 samplesPerPixel:4
                        hasAlpha:YES isPlanar:NO colorSpaceName:[NSString stringWithUTF8String:"NSCalibratedRGBColorSpace"]
                     bytesPerRow:0 bitsPerPixel:0];
    return [rep autorelease];
}
- (void)cacheDisplayInRect:(NSRect)rect toBitmapImageRep:(NSBitmapImageRep*)rep {
    g_lastBitmapW = (int32_t)S(rep)->iv[0];
    g_lastBitmapH = (int32_t)S(rep)->iv[1];
    ak_model_draw_into_bitmap(self, rect, rep);
}
- (void)registerForDraggedTypes:(NSArray*)types {
    S(self)->iv[5] = (int64_t)[types count];
    ak_model_note_dragged_types(self, types);
}
- (void)scrollPoint:(NSPoint)p {
    S(self)->dv[0] = p.x;
    S(self)->dv[1] = p.y;
}
- (NSArray*)trackingAreas { return [NSArray arrayWithObjects:S(self)->items count:(NSUInteger)S(self)->count]; }
- (void)addTrackingArea:(NSTrackingArea*)area {
    if (!area) return;
    AKState* st = S(self);
    st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
    st->items[st->count++] = [area retain];
}
- (void)removeTrackingArea:(NSTrackingArea*)area { ak_list_remove(S(self)->items, &S(self)->count, area); }
- (void)setHidden:(BOOL)hidden { S(self)->iv[4] = hidden; }
- (id)displayLinkWithTarget:(id)target selector:(SEL)sel { return ak_new_link(target, sel, "view"); }
- (void)drawRect:(NSRect)dirty {}
- (BOOL)isFlipped { return NO; }
/* NSView's own update: overrides are to call it
 * (https://developer.apple.com/documentation/appkit/nsview/updatetrackingareas()). */
- (void)updateTrackingAreas { ak_note_super_update(self); }
@end

/* NSControl: iv[6] enabled (controls start enabled), see also the controls section. */
@implementation NSControl
- (id)initWithFrame:(NSRect)frame {
    S(self)->frame = frame;
    S(self)->iv[6] = 1;
    return self;
}
- (void)setEnabled:(BOOL)on { S(self)->iv[6] = on; }
@end

@implementation NSScrollView
- (void)setHasVerticalScroller:(BOOL)on {}
- (void)setHasHorizontalScroller:(BOOL)on {}
- (void)setAutohidesScrollers:(BOOL)on {}
- (void)setScrollerStyle:(NSInteger)style {}
- (void)setBorderType:(NSUInteger)type { S(self)->iv[8] = (int64_t)type; }
- (void)setDrawsBackground:(BOOL)on {}
- (void)setDocumentView:(NSView*)view {
    ak_set(&S(self)->c, view);
    S(view)->iv[0] = (int64_t)(intptr_t)self;
    S(view)->iv[1] = S(self)->iv[1];
}
@end

@implementation NSScreen
+ (NSScreen*)mainScreen {
    static NSScreen* screen;
    if (!screen) {
        screen = [[NSScreen alloc] init];
        S(screen)->frame = NSMakeRect(0, 0, 1440, 900);
    }
    return screen;
}
- (NSRect)frame { return S(self)->frame; }
- (NSInteger)maximumFramesPerSecond { return 120; }
- (id)displayLinkWithTarget:(id)target selector:(SEL)sel { return ak_new_link(target, sel, "screen"); }
@end

/* NSWindow: frame (screen, y up); a = content view, f = frame view; iv[0]
 * number, iv[1] visible, iv[2] edited, iv[3] delegate (borrowed), iv[4]
 * first responder (borrowed), iv[5] closed, iv[6] in live resize, iv[7]
 * style mask; dv[0..1] minimum size; text = title. */
static NSView* ak_draw_view_of(NSWindow* w) {
    NSView* content = S(w)->a;
    if (content && S(content)->c) return S(content)->c;  /* a scroll view's document */
    return content;
}

static void ak_notify(NSWindow* w, SEL sel) {
    id delegate = (id)(intptr_t)S(w)->iv[3];
    if (!delegate || ![delegate respondsToSelector:sel]) return;
    NSNotification* n = [[NSNotification alloc] init];
    ak_set(&S(n)->a, w);
    objc_msg_lookup(delegate, sel)(delegate, sel, n);
    [n release];
}

/* Where Apple's pages leave AppKit's behaviour open, the model takes one
 * reading and, with AK_MODEL_OTHER_READING set in the environment, the other,
 * so the macOS lane can show that nothing the tests check rests on either:
 * - Whether a window the program makes key while a modal session or loop
 *   runs becomes key. The pages say the session's window is made key
 *   (https://developer.apple.com/documentation/appkit/nsapplication/beginmodalsession(for:))
 *   and that no other window receives keyboard or mouse events while it
 *   runs (https://developer.apple.com/documentation/appkit/nswindow/workswhenmodal);
 *   not whether one may still become key. The model keeps the session's
 *   window key; the other reading lets the program's window become key,
 *   still taking no input. (The bridge asks for neither: a window it opens
 *   while a box runs is only ordered front.)
 * - Whether another window becomes key when the key window closes: no page
 *   says (https://developer.apple.com/documentation/appkit/nswindow/close()
 *   is silent). The model leaves no key window; the other reading makes the
 *   frontmost other window on screen key.
 * - Where a key typed during a modal session goes: keys go to the key
 *   window ("Key and main windows",
 *   https://developer.apple.com/documentation/appkit/nswindow#Key-and-main-windows),
 *   and other windows receive none while the session runs (worksWhenModal,
 *   above). The model takes the session's window to be the key one and
 *   gives it the keys; in the other reading a key for another window (the
 *   key one among them) is not received at all. */
static int ak_other_reading(void) {
    static int on = -1;
    if (on < 0) on = getenv("AK_MODEL_OTHER_READING") != NULL;
    return on;
}

/* w becomes the key window; its delegate hears windowDidBecomeKey: when it
 * was not key before
 * (https://developer.apple.com/documentation/appkit/nswindowdelegate/windowdidbecomekey(_:)). */
static NSWindow* ak_modal_window(void);
void ak_make_key(NSWindow* w) {
    if (!w || g_keyWindow == w) return;
    /* While a modal session runs, no other window becomes key (one reading, above). */
    if (!ak_other_reading() && ak_modal_window() && ak_modal_window() != w) return;
    g_keyWindow = w;
    ak_notify(w, @selector(windowDidBecomeKey:));
}

/* AppKit's autoresizing: a view whose frame size changes sends each subview
 * resizeWithOldSuperviewSize:, which applies the subview's mask in the
 * superview's coordinates (NSViewMinXMargin 1 the margin at x, width 2,
 * NSViewMaxXMargin 4 the margin after it; NSViewMinYMargin 8 the margin at
 * y, height 16, NSViewMaxYMargin 32), sharing the change evenly among the
 * flexible parts of each axis; no flexible part, no change. */
static void ak_resize_axis(double* pos, double* len, double change, BOOL minFlex, BOOL lenFlex, BOOL maxFlex) {
    const int parts = (minFlex ? 1 : 0) + (lenFlex ? 1 : 0) + (maxFlex ? 1 : 0);
    if (!parts) return;
    const double share = change / parts;
    if (minFlex) *pos += share;
    if (lenFlex) *len += share;
}

void ak_autoresize_subviews(NSView* v, NSSize old) {
    id subs = S(v)->d;
    if (!subs || ![subs isKindOfClass:[NSMutableArray class]]) return;
    const double dw = S(v)->frame.size.width - old.width, dh = S(v)->frame.size.height - old.height;
    if (dw == 0 && dh == 0) return;
    for (int32_t i = 0; i < S(subs)->count; ++i) {
        NSView* c = S(subs)->items[i];
        const NSUInteger m = (NSUInteger)S(c)->iv[2];
        const NSSize was = S(c)->frame.size;
        NSRect f = S(c)->frame;
        ak_resize_axis(&f.origin.x, &f.size.width, dw, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0);
        ak_resize_axis(&f.origin.y, &f.size.height, dh, (m & 8) != 0, (m & 16) != 0, (m & 32) != 0);
        S(c)->frame = f;
        ak_autoresize_subviews(c, was);
    }
}

static void ak_resize_content(NSWindow* w, double cw, double ch) {
    S(w)->frame.size = NSMakeSize(cw, ch);
    NSView* content = S(w)->a;
    if (!content) return;
    const NSSize was = S(content)->frame.size;
    S(content)->frame.size = NSMakeSize(cw, ch);
    ak_autoresize_subviews(content, was);
    NSView* doc = S(content)->c;
    if (doc) {
        const NSSize docWas = S(doc)->frame.size;
        if (S(doc)->iv[2] & NSViewWidthSizable) S(doc)->frame.size.width = cw;
        if (S(doc)->iv[2] & NSViewHeightSizable) S(doc)->frame.size.height = ch;
        ak_autoresize_subviews(doc, docWas);
    }
    [ak_draw_view_of(w) updateTrackingAreas];
}

/* AppKit's frame view: the superview of a window's content view, spanning
 * the whole window. A titled window's frame view draws the title bar and,
 * below it, the window's toolbar, the content view filling the rest; a
 * borderless window has neither. The heights are the model's own: a
 * 28-point title bar, a 52-point toolbar showing icons and labels. The
 * window's frame rectangle itself stays its content rectangle here. */
enum { AK_TITLE_BAR_H = 28, AK_TOOLBAR_H = 52, AK_TOOLBAR_SLOT_W = 64 };

@interface AKFrameView : NSView
@end

static NSToolbar* ak_window_toolbar(NSWindow* w) {
    id tb = w ? S(w)->c : nil;
    return tb && [tb isKindOfClass:[NSToolbar class]] ? tb : nil;
}

static double ak_chrome_height(NSWindow* w) {
    if (!w || !(S(w)->iv[7] & 1)) return 0;
    return AK_TITLE_BAR_H + (ak_window_toolbar(w) ? AK_TOOLBAR_H : 0);
}

/* The content view's superview is the frame view; a view no longer the
 * content view (or any, once the window goes) leaves it. */
static void ak_frame_view_holds(NSWindow* w, NSView* content) {
    NSView* fv = S(w)->f;
    NSView* old = S(w)->a;
    if (old && S(old)->iv[0] == (int64_t)(intptr_t)fv) S(old)->iv[0] = 0;
    if (fv && content) S(content)->iv[0] = (int64_t)(intptr_t)fv;
}

void ak_model_display_at(NSView* v, NSRect rect, double dy);

@implementation AKFrameView
- (NSRect)frame {
    NSWindow* w = (NSWindow*)(intptr_t)S(self)->iv[1];
    NSView* content = w ? S(w)->a : nil;
    const NSSize cs = content ? S(content)->frame.size : S(self)->frame.size;
    return NSMakeRect(0, 0, cs.width, cs.height + ak_chrome_height(w));
}
- (NSRect)bounds {
    const NSRect f = [self frame];
    return NSMakeRect(0, 0, f.size.width, f.size.height);
}
- (BOOL)isFlipped { return YES; }
/* The title bar and toolbar in a light grey; the toolbar shows its
 * delegate's default items left to right, asking the delegate for each
 * item except the standard spaces, which AppKit makes itself. */
- (void)drawRect:(NSRect)dirty {
    NSWindow* w = (NSWindow*)(intptr_t)S(self)->iv[1];
    const double chrome = ak_chrome_height(w);
    const double width = [self frame].size.width;
    static const double bar[4] = {0.91, 0.91, 0.91, 1};
    if (chrome > 0) ak_model_raster_fill(NSMakeRect(0, 0, width, chrome), bar, 0);
    if (chrome > 0) ak_log("title-bar %s", S(w)->text ? S(w)->text : "");
    NSToolbar* tb = ak_window_toolbar(w);
    id del = tb ? (id)(intptr_t)S(tb)->iv[7] : nil;
    NSArray* ids = chrome > 0 && del ? [del toolbarDefaultItemIdentifiers:tb] : nil;
    for (int32_t i = 0; ids && i < S(ids)->count; ++i) {
        NSString* ident = S(ids)->items[i];
        const char* name = ak_str(ident);
        if (!strcmp(name, "NSToolbarFlexibleSpaceItem") || !strcmp(name, "NSToolbarSpaceItem")) {
            ak_log("toolbar-space %s", name);
            continue;
        }
        NSToolbarItem* item = [del toolbar:tb itemForItemIdentifier:ident willBeInsertedIntoToolbar:YES];
        NSImage* image = item ? S(item)->b : nil;
        ak_log("toolbar-item %s label=%s image=%s description=%s mode=%d", name, item ? S(item)->text ? S(item)->text : "" : "-",
               image && S(image)->text ? S(image)->text : "", image && S(image)->d ? ak_str(S(image)->d) : "",
               (int)S(tb)->iv[9]);
        if (image && S(image)->a) [image drawInRect:NSMakeRect(8 + i * AK_TOOLBAR_SLOT_W, AK_TITLE_BAR_H + 6, 32, 32)];
    }
    NSView* content = w ? S(w)->a : nil;
    if (content) ak_model_display_at(content, [content bounds], [content isFlipped] ? chrome : 0);
}
@end

/* The view the user is in: the first responder, or the text field the field editor edits. */
static id ak_key_view_of(id first) {
    if (first && [first isKindOfClass:[NSTextView class]] && [(NSTextView*)first isFieldEditor])
        return [(NSTextView*)first delegate];
    return first;
}

@implementation NSWindow
- (id)initWithContentRect:(NSRect)rect styleMask:(NSUInteger)style backing:(NSUInteger)backing defer:(BOOL)defer {
    S(self)->frame = rect;
    S(self)->iv[0] = g_nextWindowNumber++;
    S(self)->iv[7] = (int64_t)style;
    if (g_windowCount < 256) g_windows[g_windowCount++] = self;
    /* A new window has a plain content view, inside the frame view. */
    NSView* fv = [[AKFrameView alloc] initWithFrame:NSMakeRect(0, 0, rect.size.width, rect.size.height)];
    S(fv)->iv[1] = (int64_t)(intptr_t)self;
    S(self)->f = fv;
    NSView* content = [[NSView alloc] initWithFrame:NSMakeRect(0, 0, rect.size.width, rect.size.height)];
    [self setContentView:content];
    [content release];
    return self;
}
- (void)jxDealloc {
    /* Views that outlive the window lose their place in it. */
    ak_frame_view_holds(self, nil);
    for (int32_t i = 0; i < g_windowCount; ++i)
        if (g_windows[i] == self) {
            memmove(&g_windows[i], &g_windows[i + 1], sizeof(id) * (size_t)(g_windowCount - i - 1));
            --g_windowCount;
            break;
        }
    if (g_keyWindow == self) g_keyWindow = nil;
    ak_field_editor_window_gone(self);
    [(id)S(self)->ext release]; /* its undo manager */
    S(self)->ext = NULL;
    [super jxDealloc];
}
- (void)setReleasedWhenClosed:(BOOL)on { S(self)->iv[8] = on; }
- (void)setAutorecalculatesKeyViewLoop:(BOOL)on { S(self)->iv[9] = on; }
- (void)recalculateKeyViewLoop { ak_key_view_loop(self); }
/* Tab: the first responder's next key view in the loop becomes the first
 * responder; a first responder outside the loop (a view added after the loop
 * was made) has none, and nothing changes. While a text field is edited the
 * field editor is first responder and the key view is the field: Tab there
 * ends the editing and moves on from the field
 * (https://developer.apple.com/documentation/appkit/nstext/isfieldeditor). */
- (void)selectNextKeyView:(id)sender {
    if (S(self)->iv[9] || !S(self)->e) ak_key_view_loop(self);
    NSMutableArray* loop = S(self)->e;
    const int32_t n = loop ? S(loop)->count : 0;
    id first = ak_key_view_of((id)(intptr_t)S(self)->iv[4]);
    for (int32_t i = 0; i < n; ++i)
        if (S(loop)->items[i] == first) {
            [self makeFirstResponder:S(loop)->items[(i + 1) % n]];
            return;
        }
}
- (void)setContentView:(NSView*)view {
    ak_frame_view_holds(self, view);
    ak_set(&S(self)->a, view);
    S(view)->frame = NSMakeRect(0, 0, S(self)->frame.size.width, S(self)->frame.size.height);
    S(view)->iv[1] = (int64_t)(intptr_t)self;
    if (S(view)->c) S(S(view)->c)->iv[1] = (int64_t)(intptr_t)self;
}
- (NSView*)contentView { return S(self)->a; }
- (void)close {
    ak_notify(self, @selector(windowWillClose:));
    const BOOL wasVisible = S(self)->iv[1] != 0;
    S(self)->iv[1] = 0;
    S(self)->iv[5] = 1;
    if (g_keyWindow == self) {
        /* No window is key after it (one reading, above: ak_other_reading). */
        g_keyWindow = nil;
        if (ak_other_reading())
            for (int32_t i = g_windowCount - 1; i >= 0; --i)
                if (g_windows[i] != self && S(g_windows[i])->iv[1]) {
                    ak_make_key(g_windows[i]);
                    break;
                }
    }
    if (wasVisible) ak_after_last_window(self);
}
/* The close button: a delegate that implements windowShouldClose: is asked
 * first and a NO keeps the window; otherwise the window closes
 * (https://developer.apple.com/documentation/appkit/nswindow/performclose(_:):
 * "If the windowShouldClose(_:) method returns false, the window doesn't
 * close"; https://developer.apple.com/documentation/appkit/nswindowdelegate/windowshouldclose(_:)). */
- (void)performClose:(id)sender {
    id delegate = (id)(intptr_t)S(self)->iv[3];
    SEL should = @selector(windowShouldClose:);
    if (delegate && [delegate respondsToSelector:should] &&
        !((BOOL(*)(id, SEL, id))objc_msg_lookup(delegate, should))(delegate, should, self))
        return;
    [self close];
}
- (void)setDelegate:(id)delegate { S(self)->iv[3] = (int64_t)(intptr_t)delegate; }
- (NSScreen*)screen { return S(self)->iv[1] ? [NSScreen mainScreen] : nil; }
- (NSRect)frame { return S(self)->frame; }
- (void)setFrameTopLeftPoint:(NSPoint)p {
    S(self)->frame.origin = NSMakePoint(p.x, p.y - S(self)->frame.size.height);
}
- (void)makeKeyAndOrderFront:(id)sender {
    S(self)->iv[1] = 1;
    ak_make_key(self);
    ak_window_shown(self);
}
/* Shown (made key or not): its key view loop is made when first shown, and
 * its views update their tracking areas. */
void ak_window_shown(NSWindow* w) {
    if (!S(w)->e) ak_key_view_loop(w);
    [ak_draw_view_of(w) updateTrackingAreas];
}
/* The current first responder resigns (one that refuses stays, and the
 * answer is NO), then r is asked to become it; r refusing, or nil, leaves
 * the window its own first responder (iv[4] 0 here), and the answer is YES
 * (https://developer.apple.com/documentation/appkit/nswindow/makefirstresponder(_:)).
 * r is first responder while it becomes it, so what it makes first
 * responder in turn (a text field its field editor) stays so. */
- (BOOL)makeFirstResponder:(NSResponder*)r {
    id cur = (id)(intptr_t)S(self)->iv[4];
    if (r == cur) return YES;
    if (cur && ![cur resignFirstResponder]) return NO;
    S(self)->iv[4] = (int64_t)(intptr_t)r;
    if (r && ![r becomeFirstResponder] && S(self)->iv[4] == (int64_t)(intptr_t)r) S(self)->iv[4] = 0;
    return YES;
}
- (void)setTitle:(NSString*)title {
    free(S(self)->text);
    S(self)->text = strdup(ak_str(title));
}
- (void)setSubtitle:(NSString*)subtitle { ak_set(&S(self)->d, subtitle); }
- (NSString*)subtitle { return S(self)->d; }
- (void)setDocumentEdited:(BOOL)on { S(self)->iv[2] = on; }
- (BOOL)isDocumentEdited { return S(self)->iv[2] != 0; }
/* The model's window frames leave the title bar out: frame and content match. */
- (NSRect)frameRectForContentRect:(NSRect)rect { return rect; }
- (void)setFrame:(NSRect)frame display:(BOOL)display animate:(BOOL)animate {
    ak_resize_content(self, frame.size.width, frame.size.height);
    S(self)->frame.origin = frame.origin;
    ak_notify(self, @selector(windowDidResize:));
}
- (void)setContentMinSize:(NSSize)size {
    S(self)->dv[0] = size.width;
    S(self)->dv[1] = size.height;
}
- (void)setContentSize:(NSSize)size {
    ak_resize_content(self, size.width, size.height);
    ak_notify(self, @selector(windowDidResize:));
}
- (NSInteger)windowNumber { return (NSInteger)S(self)->iv[0]; }
- (BOOL)inLiveResize { return S(self)->iv[6] != 0; }
- (BOOL)isVisible { return S(self)->iv[1] != 0; }
@end

/* The key view loop: the views of the window that accept the first
 * responder, in the order of their place in the window, top to bottom and
 * left to right. AppKit makes it when the window is first shown, and again
 * on recalculateKeyViewLoop or, with autorecalculatesKeyViewLoop, whenever
 * views were added; a view added later is otherwise outside the loop
 * (https://developer.apple.com/documentation/appkit/nswindow/autorecalculateskeyviewloop). */
static void ak_collect_key_views(NSView* v, NSMutableArray* out) {
    if (!v || S(v)->iv[4]) return;
    if ([v acceptsFirstResponder]) [out addObject:v];
    id subs = S(v)->d;
    if (subs && [subs isKindOfClass:[NSMutableArray class]])
        for (int32_t i = 0; i < S(subs)->count; ++i) ak_collect_key_views(S(subs)->items[i], out);
    if ([v isKindOfClass:[NSScrollView class]] && S(v)->c) ak_collect_key_views(S(v)->c, out);
}

static void ak_top_left(NSView* v, double* x, double* y) {
    double ax, ay, f;
    ak_window_map(v, &ax, &ay, &f);
    *x = ax;
    *y = ay + f * ([v isFlipped] ? 0 : S(v)->frame.size.height);
}

static void ak_key_view_loop(NSWindow* w) {
    NSMutableArray* loop = [[NSMutableArray alloc] init];
    ak_collect_key_views(ak_draw_view_of(w), loop);
    id* it = S(loop)->items;
    for (int32_t i = 1; i < S(loop)->count; ++i)
        for (int32_t j = i; j > 0; --j) {
            double xa, ya, xb, yb;
            ak_top_left(it[j - 1], &xa, &ya);
            ak_top_left(it[j], &xb, &yb);
            if (ya > yb || (ya == yb && xa <= xb)) break;  /* window y grows upwards */
            id t = it[j];
            it[j] = it[j - 1];
            it[j - 1] = t;
        }
    ak_set(&S(w)->e, loop);
    [loop release];
}

/* ---- application --------------------------------------------------------------------------------------------------- */
/* When the last window on screen closes, AppKit asks the application's
 * delegate applicationShouldTerminateAfterLastWindowClosed:; on YES the
 * application terminates (terminate:) once the close is done
 * (https://developer.apple.com/documentation/appkit/nsapplicationdelegate/applicationshouldterminateafterlastwindowclosed(_:)). */
static void ak_after_last_window(NSWindow* closed) {
    for (int32_t i = 0; i < g_windowCount; ++i)
        if (g_windows[i] != closed && S(g_windows[i])->iv[1]) return;
    NSApplication* app = [NSApplication sharedApplication];
    id d = (id)(intptr_t)S(app)->iv[0];
    SEL ask = sel_registerName("applicationShouldTerminateAfterLastWindowClosed:");
    if (!d || ![d respondsToSelector:ask]) return;
    if (!((BOOL(*)(id, SEL, id))objc_msg_lookup(d, ask))(d, ask, app)) return;
    dispatch_async(dispatch_get_main_queue(), ^{
        [[NSApplication sharedApplication] terminate:nil];
    });
}

static int32_t g_policy = -1;
static int32_t g_running, g_stopRequested;
static int32_t g_modalLoops, g_modalLoopStopped;
/* The window of each modal loop running now, the innermost last. While one
 * runs, the application "does not respond to any other events (including
 * mouse, keyboard, or window-close events) unless they are associated with
 * the window"
 * (https://developer.apple.com/documentation/appkit/nsapplication/runmodal(for:));
 * an alert's runModal "runs the alert as an app-modal dialog"
 * (https://developer.apple.com/documentation/appkit/nsalert/runmodal()). */
static NSWindow* g_loopWin[16]; /* borrowed */

int32_t ak_model_modal_loop(NSWindow* window) {
    const int32_t* was = g_serveBreak;
    const int32_t outer = g_modalLoopStopped;
    g_modalLoopStopped = 0;
    if (g_modalLoops < 16) g_loopWin[g_modalLoops] = window;
    ++g_modalLoops;
    g_serveBreak = &g_modalLoopStopped;
    /* The loop takes the events as they come: sendEvent: (below) drops those
     * of other windows and sends keys to the modal window. */
    const double limit = g_now + g_runLimit;
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    for (NSEvent* e; (e = ak_serve(limit, YES));) {
        [[NSApplication sharedApplication] sendEvent:e];
        ak_display_pass();
    }
    f.returned = 1;
    g_serveBreak = was;
    --g_modalLoops;
    const int32_t stopped = g_modalLoopStopped;
    g_modalLoopStopped = outer;
    return stopped;
}

/* abortModal ends the application-modal loop running now, from anywhere
 * (a timer's or the main queue's work served inside it included), and the
 * loop answers NSModalResponseAbort
 * (https://developer.apple.com/documentation/appkit/nsapplication/abortmodal()). */
void ak_model_abort_modal(void) {
    if (g_modalLoops > 0) g_modalLoopStopped = 2;
    else ak_log("abort-modal without a modal loop");
}

/* Modal sessions: in one, the application takes mouse events only in the
 * session's window, which is made key and shown
 * (https://developer.apple.com/documentation/appkit/nsapplication/beginmodalsession(for:));
 * runModalSession: dispatches the events pending for it as normal and
 * returns NSModalResponseContinue (-1002) when there are no more
 * (https://developer.apple.com/documentation/appkit/nsapplication/runmodalsession(_:));
 * endModalSession: finishes it
 * (https://developer.apple.com/documentation/appkit/nsapplication/endmodalsession(_:)). */
static NSWindow* g_modalWin[16]; /* borrowed; the innermost last */
static intptr_t g_modalId[16];
static int32_t g_modalN;
static intptr_t g_modalSeq;
static int32_t g_modalBegun, g_modalEnded;

/* The window that takes the user's input: a modal loop's before a session's. */
static NSWindow* ak_modal_window(void) {
    if (g_modalLoops > 0) return g_loopWin[g_modalLoops < 16 ? g_modalLoops - 1 : 15];
    return g_modalN > 0 ? g_modalWin[g_modalN - 1] : nil;
}

/* Whether the user's pointer can reach window w now. */
static BOOL ak_modal_lets(NSWindow* w, const char* what) {
    NSWindow* modal = ak_modal_window();
    if ((!modal && g_modalLoops == 0) || w == modal) return YES;
    ak_log("modal-ignored %s window %d", what, w ? (int)S(w)->iv[0] : 0);
    return NO;
}

@implementation NSApplication
+ (NSApplication*)sharedApplication {
    static NSApplication* app;
    if (!app) app = [[NSApplication alloc] init];
    return app;
}
- (void)finishLaunching {}
- (void)setDelegate:(id)delegate { S(self)->iv[0] = (int64_t)(intptr_t)delegate; }
- (BOOL)setActivationPolicy:(NSInteger)policy {
    g_policy = (int32_t)policy;
    return YES;
}
- (void)activateIgnoringOtherApps:(BOOL)flag {}
/* Events one by one until stop: is seen after an event; gives up at the run limit. */
- (void)run {
    g_running = 1;
    g_stopRequested = 0;
    const double limit = g_now + g_runLimit;
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    for (;;) {
        NSEvent* e = ak_serve(limit, YES);
        if (!e) break;
        [self sendEvent:e];
        ak_display_pass();
        if (g_stopRequested) break;
    }
    f.returned = 1;
    g_running = 0;
    g_stopRequested = 0;
}
- (void)stop:(id)sender {
    /* During a modal loop stop: breaks that loop, not the main one
     * (https://developer.apple.com/documentation/appkit/nsapplication/stop(_:)). */
    if (g_modalLoops > 0) {
        g_modalLoopStopped = 1;
        return;
    }
    if (g_running) g_stopRequested = 1;
}
/* terminate: asks the delegate's applicationShouldTerminate:; on
 * NSTerminateNow (1), or without that method, AppKit ends the process and
 * the call never returns. The model reports that and ends the process with
 * a failure: a program whose run ends this way never returns from it.
 * NSTerminateCancel (0) goes on; on NSTerminateLater (2) AppKit runs the run
 * loop in the modal panel mode (timers and the main queue, no events taken)
 * until replyToApplicationShouldTerminate:, whose YES ends the process as
 * NSTerminateNow does and whose NO goes on
 * (https://developer.apple.com/documentation/appkit/nsapplication/terminate(_:),
 * https://developer.apple.com/documentation/appkit/nsapplication/terminatereply/terminatelater,
 * https://developer.apple.com/documentation/appkit/nsapplication/reply(toapplicationshouldterminate:)). */
static int32_t g_termWaiting, g_termReplied, g_termAnswer;
static int32_t g_termAsked, g_termLastReply = -1;

static void ak_end_process(void) {
    fprintf(stderr, "model: terminate: ended the process (exit)\n");
    fflush(NULL);
    _exit(3);
}

static void ak_terminate(NSApplication* self, id sender);
- (void)terminate:(id)sender {
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    ak_terminate(self, sender);
    f.returned = 1;
}
static void ak_terminate(NSApplication* self, id sender) {
    id d = (id)(intptr_t)S(self)->iv[0];
    SEL ask = sel_registerName("applicationShouldTerminate:");
    NSUInteger reply = 1;
    ++g_termAsked;
    if (d && [d respondsToSelector:ask])
        reply = ((NSUInteger(*)(id, SEL, id))objc_msg_lookup(d, ask))(d, ask, self);
    S(self)->iv[1] = (int64_t)reply + 1;
    if (reply == 2) {
        if (g_termWaiting) return;
        g_termWaiting = 1;
        g_termReplied = 0;
        const int32_t* was = g_serveBreak;
        g_serveBreak = &g_termReplied;
        ak_serve(g_now + g_runLimit, NO);
        g_serveBreak = was;
        g_termWaiting = 0;
        if (!g_termReplied) {
            ak_log("terminate-later never answered");
            return;
        }
        g_termLastReply = g_termAnswer;
        ak_log("terminate-reply %d", g_termAnswer);
        if (g_termAnswer) ak_end_process();
        return;
    }
    if (reply != 1) return;
    ak_end_process();
}
- (void)replyToApplicationShouldTerminate:(BOOL)shouldTerminate {
    if (!g_termWaiting) {
        ak_log("terminate-reply without a wait");
        return;
    }
    g_termAnswer = shouldTerminate ? 1 : 0;
    g_termReplied = 1;
}
- (void)postEvent:(NSEvent*)event atStart:(BOOL)atStart { ak_queue_event(event, atStart); }
- (NSModalSession)beginModalSessionForWindow:(NSWindow*)window {
    if (!window || g_modalN >= 16) return NULL;
    g_modalWin[g_modalN] = window;
    g_modalId[g_modalN] = ++g_modalSeq;
    ++g_modalN;
    ++g_modalBegun;
    [window makeKeyAndOrderFront:nil];
    ak_log("modal-begin %d", (int)S(window)->iv[0]);
    return (NSModalSession)g_modalSeq;
}
/* A pass stops once stopModal is sent while it runs, after the event being
 * handled, and answers NSModalResponseStop; the events after it stay queued.
 * stopModal "should always be paired with" runModal(for:) or
 * beginModalSession(for:), and from macOS 10.9 on it stops the loop from
 * outside an event's callout too
 * (https://developer.apple.com/documentation/appkit/nsapplication/stopmodal(),
 * https://developer.apple.com/documentation/appkit/nsapplication/modalresponse/stop). */
static int32_t g_sessionPasses, g_sessionPassStopped;
int32_t ak_model_stop_session_pass(void) {
    if (g_sessionPasses == 0) return 0;
    g_sessionPassStopped = 1;
    return 1;
}
- (NSInteger)runModalSession:(NSModalSession)session {
    int32_t at = -1;
    for (int32_t i = 0; i < g_modalN; ++i)
        if (g_modalId[i] == (intptr_t)session) at = i;
    if (at < 0) {
        ak_log("modal-run of no session");
        return -1001; /* NSModalResponseAbort */
    }
    const int32_t* was = g_serveBreak;
    const int32_t outerStopped = g_sessionPassStopped;
    g_sessionPassStopped = 0;
    g_serveBreak = &g_sessionPassStopped;
    ++g_sessionPasses;
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    for (;;) {
        NSEvent* e = ak_serve_matching(g_now, YES, ~0ull);
        if (!e) break;
        [self sendEvent:e];
        ak_display_pass();
        if (g_sessionPassStopped) break;
    }
    f.returned = 1;
    --g_sessionPasses;
    g_serveBreak = was;
    const int32_t stopped = g_sessionPassStopped;
    g_sessionPassStopped = outerStopped;
    return stopped ? -1000 /* NSModalResponseStop */ : -1002; /* NSModalResponseContinue */
}
- (void)endModalSession:(NSModalSession)session {
    for (int32_t i = 0; i < g_modalN; ++i)
        if (g_modalId[i] == (intptr_t)session) {
            ak_log("modal-end %d", (int)S(g_modalWin[i])->iv[0]);
            memmove(&g_modalWin[i], &g_modalWin[i + 1], sizeof(id) * (size_t)(g_modalN - i - 1));
            memmove(&g_modalId[i], &g_modalId[i + 1], sizeof(intptr_t) * (size_t)(g_modalN - i - 1));
            --g_modalN;
            ++g_modalEnded;
            return;
        }
    ak_log("modal-end of no session");
}
/* Only an event of a type in the mask is returned; the others wait. */
/* Without dequeue the event stays queued: the answer is the first one, left
 * where it was
 * (https://developer.apple.com/documentation/appkit/nsapplication/nextevent(matching:until:inmode:dequeue:)). */
- (NSEvent*)nextEventMatchingMask:(uint64_t)mask untilDate:(NSDate*)date inMode:(NSString*)mode
                          dequeue:(BOOL)dequeue {
    NSEvent* e = ak_serve_matching(date ? S(date)->dv[0] : g_now, YES, mask);
    if (e && !dequeue) ak_queue_event(e, YES);
    return e;
}
/* Input goes to the window's draw view; keys to the first responder of the
 * event's window, or of the key window. While a modal session or loop runs,
 * mouse events of other windows are dropped and keys go to the modal window
 * (beginModalSessionForWindow:, below; ak_model_modal_loop, above; the
 * readings at ak_other_reading). */
static void ak_send_event(NSApplication* self, NSEvent* e);
- (void)sendEvent:(NSEvent*)e {
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    ak_send_event(self, e);
    f.returned = 1;
}
static void ak_send_event(NSApplication* self, NSEvent* e) {
    const NSEventType type = [e type];
    NSWindow* w = [e window];
    NSWindow* modal = ak_modal_window();
    if (modal && type != NSEventTypeKeyDown && w != modal) {
        if (w) ak_log("modal-ignored event %d window %d", (int)type, (int)S(w)->iv[0]);
        return;
    }
    if (type == NSEventTypeKeyDown) {
        /* Keys go to the key window, which a session's window is: the
         * session's, or (the other reading, above) none but it. */
        if (!ak_other_reading()) {
            if (modal) w = modal;
            if (!w) w = g_keyWindow;
        } else {
            if (!w) w = g_keyWindow;
            if (modal && w != modal) {
                if (w) ak_log("modal-ignored key window %d", (int)S(w)->iv[0]);
                return;
            }
        }
        /* A key with Command is a key equivalent first: the key window's
         * views, then the main menu; only a key neither takes goes on as a
         * key-down ("Handling key equivalents",
         * https://developer.apple.com/documentation/appkit/nsview/performkeyequivalent(_:)). */
        if ([e modifierFlags] & 0x100000) {
            if (w && [w performKeyEquivalent:e]) return;
            NSMenu* menu = S(self)->c;
            if (menu && [menu performKeyEquivalent:e]) return;
        }
        NSResponder* r = w ? (NSResponder*)(intptr_t)S(w)->iv[4] : nil;
        if (!r && w) r = ak_draw_view_of(w);
        [r keyDown:e];
        return;
    }
    /* A click in a window, on its frame or on any of its views, makes it key
     * before the click is handled ("Key and main windows",
     * https://developer.apple.com/documentation/appkit/nswindow#Key-and-main-windows). */
    const BOOL wasKey = w && g_keyWindow == w;
    if (w && (type == NSEventTypeLeftMouseDown || type == 3)) ak_make_key(w);
    NSView* v = w ? ak_draw_view_of(w) : nil;
    if (!v) return;
    if (type == NSEventTypeLeftMouseDown) {
        /* A click goes to the view hitTest: finds under it, the farthest
         * visible descendant ("used primarily by an NSWindow object to
         * determine which view should receive a mouse-down event",
         * https://developer.apple.com/documentation/appkit/nsview/hittest(_:)),
         * else to the view itself. */
        NSView* sup = [v superview];
        NSView* hit = [v hitTest:sup ? [sup convertPoint:[e locationInWindow] fromView:nil] : [e locationInWindow]];
        if (!hit) hit = v;
        /* The click that made the window key reaches the view only when the
         * view accepts the first mouse; in the key window every click does
         * (https://developer.apple.com/documentation/appkit/nsview/acceptsfirstmouse(for:)). */
        if (!wasKey && ![hit acceptsFirstMouse:e]) return;
        /* One that accepts the first responder takes it first ("The
         * Application Kit framework uses this method to alter the first
         * responder in response to mouse-down events",
         * https://developer.apple.com/documentation/appkit/nswindow/makefirstresponder(_:)),
         * unless it is a disabled control, which does not react to mouse
         * events (https://developer.apple.com/documentation/appkit/nscontrol/isenabled). */
        const BOOL reacts = ![hit isKindOfClass:[NSControl class]] || S(hit)->iv[6];
        if (w && reacts && [hit acceptsFirstResponder] && ak_key_view_of((id)(intptr_t)S(w)->iv[4]) != hit)
            [w makeFirstResponder:hit];
        [hit mouseDown:e];
    } else if (type == 3) [v rightMouseDown:e];
    else if (type == 5) [v mouseMoved:e];
    else if (type == 22) [v scrollWheel:e];
}
@end

/* The user's keyboard navigation setting, off as macOS ships
 * (https://developer.apple.com/documentation/appkit/nsapplication/isfullkeyboardaccessenabled). */
static int32_t g_fullKeyboardAccess;
@implementation NSApplication (JXAppKitFocus)
- (BOOL)isFullKeyboardAccessEnabled { return g_fullKeyboardAccess != 0; }
@end
void ak_model_set_full_keyboard_access(int32_t on) { g_fullKeyboardAccess = on; }

/* ---- drawing ----------------------------------------------------------------------------------------------------------- */
static struct CGContext g_cg;
NSGraphicsContext* g_currentContext;
CGContextRef ak_model_cg(void) { return &g_cg; }
double g_fill[4];
static double g_stroke[4];

@implementation NSGraphicsContext
+ (NSGraphicsContext*)currentContext { return g_currentContext; }
- (CGContextRef)CGContext { return &g_cg; }
@end

static void ak_draw_in_context(NSView* v, NSRect r) {
    NSGraphicsContext* saved = g_currentContext;
    NSGraphicsContext* ctx = [[NSGraphicsContext alloc] init];
    g_currentContext = ctx;
    [v drawRect:r];
    g_currentContext = saved;
    [ctx release];
}

void ak_model_with_context(void (*fn)(void*), void* arg) {
    NSGraphicsContext* saved = g_currentContext;
    NSGraphicsContext* ctx = [[NSGraphicsContext alloc] init];
    g_currentContext = ctx;
    fn(arg);
    g_currentContext = saved;
    [ctx release];
}

/* AppKit's display cycle: views marked as needing display draw once. */
static void ak_display_pass(void) {
    for (int32_t i = 0; i < g_windowCount; ++i) {
        NSView* v = ak_draw_view_of(g_windows[i]);
        if (!v || !S(v)->iv[3]) continue;
        S(v)->iv[3] = 0;
        ak_log("display %d", (int)S(g_windows[i])->iv[0]);
        ak_draw_in_context(v, [v bounds]);
    }
}


@implementation NSBitmapImageRep
- (id)initWithBitmapDataPlanes:(unsigned char**)planes pixelsWide:(NSInteger)w pixelsHigh:(NSInteger)h
                 bitsPerSample:(NSInteger)bps samplesPerPixel:(NSInteger)spp hasAlpha:(BOOL)alpha
                      isPlanar:(BOOL)planar colorSpaceName:(NSString*)space bytesPerRow:(NSInteger)rowBytes
                  bitsPerPixel:(NSInteger)pixelBits {
    if (w < 1 || h < 1) {
        [self release];
        return nil;
    }
    S(self)->iv[0] = w;
    S(self)->iv[1] = h;
    ak_set(&S(self)->a, space);
    return self;
}
- (NSInteger)pixelsWide { return (NSInteger)S(self)->iv[0]; }
- (NSString*)colorSpaceName { return S(self)->a; }
- (void)setSize:(NSSize)size { S(self)->frame.size = size; }
@end

@implementation NSColor
+ (NSColor*)colorWithRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a {
    NSColor* c = [[self alloc] init];
    S(c)->dv[0] = r, S(c)->dv[1] = g, S(c)->dv[2] = b, S(c)->dv[3] = a;
    return [c autorelease];
}
- (void)setFill { memcpy(g_fill, S(self)->dv, sizeof g_fill); }
- (void)setStroke { memcpy(g_stroke, S(self)->dv, sizeof g_stroke); }
@end

static void ak_rgba(char* out, size_t cap, const double* c) {
    snprintf(out, cap, "rgba(%d,%d,%d,%d)", (int)lround(c[0] * 255), (int)lround(c[1] * 255), (int)lround(c[2] * 255),
             (int)lround(c[3] * 255));
}

/* NSBezierPath: text = its elements; dv[0] width, iv[0] cap, iv[1] join; d = dash text. */
static void ak_path_add(NSBezierPath* p, const char* fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    AKState* st = S(p);
    const size_t old = st->text ? strlen(st->text) : 0;
    st->text = realloc(st->text, old + strlen(buf) + 2);
    if (old) st->text[old] = ' ';
    strcpy(st->text + old + (old ? 1 : 0), buf);
}

@implementation NSBezierPath
+ (NSBezierPath*)bezierPath {
    NSBezierPath* p = [[self alloc] init];
    S(p)->dv[0] = 1;
    return [p autorelease];
}
- (void)moveToPoint:(NSPoint)p { ak_path_add(self, "M %g %g", p.x, p.y); }
- (void)lineToPoint:(NSPoint)p { ak_path_add(self, "L %g %g", p.x, p.y); }
- (void)curveToPoint:(NSPoint)p controlPoint1:(NSPoint)c1 controlPoint2:(NSPoint)c2 {
    ak_path_add(self, "C %g %g %g %g %g %g", c1.x, c1.y, c2.x, c2.y, p.x, p.y);
}
- (void)closePath { ak_path_add(self, "Z"); }
- (void)fill {
    ak_model_raster_path(S(self)->text, g_fill);
    char c[48];
    ak_rgba(c, sizeof c, g_fill);
    ak_log("fill-path %s %s", S(self)->text ? S(self)->text : "", c);
}
- (void)stroke {
    char c[48];
    ak_rgba(c, sizeof c, g_stroke);
    ak_log("stroke-path %s | width=%g cap=%d join=%d dash=[%s] %s", S(self)->text ? S(self)->text : "", S(self)->dv[0],
           (int)S(self)->iv[0], (int)S(self)->iv[1], ak_str(S(self)->d), c);
}
- (void)setLineWidth:(CGFloat)w { S(self)->dv[0] = w; }
- (void)setLineCapStyle:(NSUInteger)cap { S(self)->iv[0] = (int64_t)cap; }
- (void)setLineJoinStyle:(NSUInteger)join { S(self)->iv[1] = (int64_t)join; }
- (void)setLineDash:(const CGFloat*)pattern count:(NSInteger)count phase:(CGFloat)phase {
    char buf[256] = "";
    size_t n = 0;
    for (NSInteger i = 0; i < count && n < sizeof buf - 16; ++i)
        n += (size_t)snprintf(buf + n, sizeof buf - n, "%s%g", i ? " " : "", pattern[i]);
    if (count > 0) snprintf(buf + n, sizeof buf - n, " @%g", phase);
    NSString* s = [[NSString alloc] init];
    S(s)->text = strdup(buf);
    ak_set(&S(self)->d, s);
    [s release];
}
@end

void NSRectFillUsingOperation(NSRect r, NSUInteger op) {
    ak_model_raster_fill(r, g_fill, op == NSCompositingOperationClear);
    char c[48];
    ak_rgba(c, sizeof c, g_fill);
    if (op == NSCompositingOperationClear) ak_log("rect %g %g %g %g clear", r.origin.x, r.origin.y, r.size.width, r.size.height);
    else ak_log("rect %g %g %g %g op=%lu %s", r.origin.x, r.origin.y, r.size.width, r.size.height, (unsigned long)op, c);
}

void CGContextSaveGState(CGContextRef c) {
    if (c->depth >= 0 && c->depth < 64) c->savedX[c->depth] = c->tx, c->savedY[c->depth] = c->ty;
    ++c->depth;
    ak_log("save");
}
void CGContextRestoreGState(CGContextRef c) {
    --c->depth;
    if (c->depth >= 0 && c->depth < 64) c->tx = c->savedX[c->depth], c->ty = c->savedY[c->depth];
    ak_log("restore");
}
void CGContextClipToRect(CGContextRef c, CGRect r) {
    ak_log("clip %g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
}
struct CGPath {
    CGRect rect;
    double rx, ry;
};
static struct CGPath* g_addedPath;
void CGContextAddPath(CGContextRef c, CGPathRef path) { g_addedPath = path; }
void CGContextClip(CGContextRef c) {
    if (g_addedPath)
        ak_log("clip-round %g %g %g %g r=%g", g_addedPath->rect.origin.x, g_addedPath->rect.origin.y,
               g_addedPath->rect.size.width, g_addedPath->rect.size.height, g_addedPath->rx);
    g_addedPath = NULL;
}
void CGContextBeginTransparencyLayerWithRect(CGContextRef c, CGRect r, const void* aux) {
    ak_log("layer %g %g %g %g", r.origin.x, r.origin.y, r.size.width, r.size.height);
}
void CGContextEndTransparencyLayer(CGContextRef c) { ak_log("layer-end"); }
void CGContextSetAlpha(CGContextRef c, CGFloat a) { ak_log("alpha %.3f", a); }
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality q) { ak_log("interpolation %d", q); }
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    c->tx += tx, c->ty += ty;
    ak_log("translate %g %g", tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) { ak_log("scale %g %g", sx, sy); }
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cw, CGFloat ch, const CGAffineTransform* t) {
    struct CGPath* p = malloc(sizeof *p);
    p->rect = rect;
    p->rx = cw;
    p->ry = ch;
    return p;
}
void CGPathRelease(CGPathRef path) { free(path); }

struct CGColorSpace {
    int refs;
};
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name) {
    struct CGColorSpace* s = malloc(sizeof *s);
    s->refs = 1;
    return s;
}
void CGColorSpaceRelease(CGColorSpaceRef s) {
    if (s && --s->refs == 0) free(s);
}
struct CGDataProvider {
    int refs;
    const uint8_t* data;
    size_t size;
};
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback rel) {
    struct CGDataProvider* p = malloc(sizeof *p);
    p->refs = 1;
    p->data = data;
    p->size = size;
    return p;
}
void CGDataProviderRelease(CGDataProviderRef p) {
    if (p && --p->refs == 0) free(p);
}
/* An image reads its provider's bytes when drawn, as Core Graphics may. */
struct CGImage {
    int refs;
    CGDataProviderRef provider;
    size_t w, h, rowBytes;
    uint32_t info;
    size_t x0, y0;
};
CGImageRef CGImageCreate(size_t w, size_t h, size_t bpc, size_t bpp, size_t rowBytes, CGColorSpaceRef space,
                         CGBitmapInfo info, CGDataProviderRef provider, const CGFloat* decode, bool interpolate,
                         CGColorRenderingIntent intent) {
    if (!provider || bpc != 8 || bpp != 32 || rowBytes * h > provider->size) return NULL;
    struct CGImage* im = calloc(1, sizeof *im);
    im->refs = 1;
    im->provider = provider;
    ++provider->refs;
    im->w = w, im->h = h, im->rowBytes = rowBytes, im->info = info;
    ak_log("image-made %zux%zu info=0x%x", w, h, info);
    return im;
}
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect r) {
    if (!image || r.origin.x < 0 || r.origin.y < 0 || r.origin.x >= image->w || r.origin.y >= image->h) return NULL;
    struct CGImage* im = calloc(1, sizeof *im);
    *im = *image;
    im->refs = 1;
    ++im->provider->refs;
    im->x0 = image->x0 + (size_t)r.origin.x, im->y0 = image->y0 + (size_t)r.origin.y;
    im->w = fmin(r.size.width, image->w - r.origin.x), im->h = fmin(r.size.height, image->h - r.origin.y);
    return im;
}
void CGImageRelease(CGImageRef im) {
    if (!im || --im->refs) return;
    CGDataProviderRelease(im->provider);
    free(im);
}
void CGContextDrawImage(CGContextRef c, CGRect r, CGImageRef im) {
    uint32_t first = 0;
    memcpy(&first, im->provider->data + im->y0 * im->rowBytes + im->x0 * 4, 4);
    ak_log("draw-image %g %g %g %g part=%zux%zu first=%08x", r.origin.x, r.origin.y, r.size.width, r.size.height, im->w,
           im->h, first);
}

/* ---- fonts and text ------------------------------------------------------------------------------------------------------ */
/* NSFont: text = family ("System" for the system font); dv[0] size, dv[1]
 * weight, iv[0] bold, iv[1] italic. Metrics: an advance of half the size per
 * UTF-16 unit, scaled by 1 + weight; ascender 0.8 of the size. */
static int ak_known_family(const char* f) {
    static const char* const known[] = {"Helvetica", "Times", "Courier", "Georgia", "Menlo"};
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (f && !strcmp(f, known[i])) return 1;
    return 0;
}

static NSFont* ak_font(const char* family, double size, double weight) {
    NSFont* f = [[NSFont alloc] init];
    S(f)->text = strdup(family);
    S(f)->dv[0] = size;
    S(f)->dv[1] = weight;
    return [f autorelease];
}

@implementation NSFontDescriptor
+ (NSFontDescriptor*)fontDescriptorWithFontAttributes:(NSDictionary*)attrs {
    NSFontDescriptor* d = [[self alloc] init];
    ak_set(&S(d)->a, attrs);
    return [d autorelease];
}
@end

@implementation NSFont
+ (NSFont*)systemFontOfSize:(CGFloat)size { return ak_font("System", size, 0); }
+ (NSFont*)systemFontOfSize:(CGFloat)size weight:(CGFloat)weight { return ak_font("System", size, weight); }
+ (NSFont*)fontWithName:(NSString*)name size:(CGFloat)size {
    return ak_known_family(ak_str(name)) ? ak_font(ak_str(name), size, 0) : nil;
}
+ (NSFont*)fontWithDescriptor:(NSFontDescriptor*)d size:(CGFloat)size {
    NSDictionary* attrs = S(d)->a;
    NSString* family = [attrs objectForKey:NSFontFamilyAttribute];
    NSDictionary* traits = [attrs objectForKey:NSFontTraitsAttribute];
    NSNumber* w = traits ? [traits objectForKey:NSFontWeightTrait] : nil;
    if (family && !ak_known_family(ak_str(family))) return nil;
    return ak_font(family ? ak_str(family) : "System", size, w ? [w doubleValue] : 0);
}
- (CGFloat)ascender { return S(self)->dv[0] * 0.8; }
@end

@implementation NSFontManager
+ (NSFontManager*)sharedFontManager {
    static NSFontManager* fm;
    if (!fm) fm = [[NSFontManager alloc] init];
    return fm;
}
- (NSFont*)convertFont:(NSFont*)font toHaveTrait:(NSUInteger)trait {
    NSFont* f = ak_font(S(font)->text, S(font)->dv[0], S(font)->dv[1]);
    S(f)->iv[0] = S(font)->iv[0] || trait == NSFontBoldTrait;
    S(f)->iv[1] = S(font)->iv[1] || trait == NSFontItalicTrait;
    if (trait == NSFontBoldTrait && S(f)->dv[1] < 0.4) S(f)->dv[1] = 0.4;
    return f;
}
@end

@implementation NSString (JXAppKitDrawing)
- (NSSize)sizeWithAttributes:(NSDictionary*)attrs {
    NSFont* f = [attrs objectForKey:NSFontAttributeName];
    const double size = f ? S(f)->dv[0] : 12, weight = f ? S(f)->dv[1] : 0;
    return NSMakeSize((double)[self length] * size * 0.5 * (1 + weight), size * 1.2);
}
- (void)drawAtPoint:(NSPoint)p withAttributes:(NSDictionary*)attrs {
    NSFont* f = [attrs objectForKey:NSFontAttributeName];
    NSColor* c = [attrs objectForKey:NSForegroundColorAttributeName];
    char col[48] = "none";
    if (c) ak_rgba(col, sizeof col, S(c)->dv);
    ak_log("text '%s' %g %g font=%s/%g/%g%s%s %s", S(self)->text, p.x, p.y, f ? S(f)->text : "?", f ? S(f)->dv[0] : 0,
           f ? S(f)->dv[1] : 0, f && S(f)->iv[0] ? "/bold" : "", f && S(f)->iv[1] ? "/italic" : "", col);
}
@end

/* ---- process ---------------------------------------------------------------------------------------------------------------- */
static int32_t g_activities;
static char g_activityReason[128];
static uint64_t g_activityOptions;

@implementation NSProcessInfo
+ (id)processInfo {
    static NSProcessInfo* p;
    if (!p) p = [[NSProcessInfo alloc] init];
    return p;
}
/* The executable's name, as on the Mac when the bundle gives none. */
- (NSString*)processName { return [NSString stringWithUTF8String:program_invocation_short_name]; }
- (NSTimeInterval)systemUptime { return 1000 + g_now; }
- (id)beginActivityWithOptions:(uint64_t)options reason:(NSString*)reason {
    ++g_activities;
    g_activityOptions = options;
    snprintf(g_activityReason, sizeof g_activityReason, "%s", ak_str(reason));
    return [[[NSObject alloc] init] autorelease];
}
- (void)endActivity:(id)activity { --g_activities; }
@end

/* ---- C side ------------------------------------------------------------------------------------------------------------------ */
void ak_model_at(double delay, void (*fn)(void*), void* arg) {
    ak_enqueue(^{ fn(arg); }, g_now + delay);
}
int32_t ak_model_last_window_number(void) { return g_nextWindowNumber - 1; }
int32_t ak_model_window_visible(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    return w ? (int32_t)S(w)->iv[1] : 0;
}
int32_t ak_model_window_delegate_set(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    return w && S(w)->iv[3] ? 1 : 0;
}
const char* ak_model_window_title(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    return w && S(w)->text ? S(w)->text : "";
}
void ak_model_window_topleft(int32_t wn, double* x, double* y) {
    NSWindow* w = ak_window_numbered(wn);
    if (!w) return;
    const NSRect f = S(w)->frame, s = [[NSScreen mainScreen] frame];
    *x = f.origin.x;
    *y = s.origin.y + s.size.height - (f.origin.y + f.size.height);
}
/* The user's double-click interval: a left press within it of the one
 * before, in the same window and near it, is the next click of one
 * multi-click (https://developer.apple.com/documentation/appkit/nsevent/doubleclickinterval;
 * 0.5 s, the system's default setting; "near" is the model's 4 points). */
static const double kAKDoubleClickInterval = 0.5;
static int64_t g_clicks;
static double g_clickAt = -1, g_clickX, g_clickY;
static int32_t g_clickWn;

void ak_model_post_event(int32_t wn, int32_t type, double x, double y, uint64_t flags, double deltaY, int32_t precise,
                         const char* chars) {
    NSEvent* e = ak_event((NSEventType)type, NSMakePoint(x, y), (NSUInteger)flags, wn);
    if (type == 1) { /* NSEventTypeLeftMouseDown */
        const double now = ak_model_now();
        const int again = g_clickAt >= 0 && now >= g_clickAt && wn == g_clickWn && now - g_clickAt <= kAKDoubleClickInterval &&
                          fabs(x - g_clickX) <= 4 && fabs(y - g_clickY) <= 4;
        g_clicks = again ? g_clicks + 1 : 1;
        g_clickAt = now;
        g_clickWn = wn;
        g_clickX = x;
        g_clickY = y;
        S(e)->iv[4] = g_clicks;
    }
    S(e)->dv[2] = deltaY;
    S(e)->iv[3] = precise;
    if (chars) ak_set(&S(e)->a, [NSString stringWithUTF8String:chars]);
    ak_queue_event(e, NO);
}
void ak_model_post_key(int32_t wn, uint64_t flags, const char* chars, const char* unmod) {
    NSEvent* e = ak_event(NSEventTypeKeyDown, NSMakePoint(0, 0), (NSUInteger)flags, wn);
    ak_set(&S(e)->a, [NSString stringWithUTF8String:chars ? chars : ""]);
    ak_set(&S(e)->b, [NSString stringWithUTF8String:unmod ? unmod : ""]);
    ak_queue_event(e, NO);
}
void ak_model_user_close(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    if (w && ak_modal_lets(w, "close")) [w performClose:nil];
}
void ak_model_user_resize(int32_t wn, double cw, double ch) {
    NSWindow* w = ak_window_numbered(wn);
    if (!w) return;
    S(w)->iv[6] = 1;
    const NSSize from = S(w)->frame.size;
    ak_resize_content(w, (from.width + cw) / 2, (from.height + ch) / 2);
    ak_notify(w, @selector(windowDidResize:));
    ak_resize_content(w, cw, ch);
    ak_notify(w, @selector(windowDidResize:));
    S(w)->iv[6] = 0;
    ak_notify(w, @selector(windowDidEndLiveResize:));
}
int32_t ak_model_queued_events(void) { return g_eventCount; }
int32_t ak_model_view_tracking_areas(void* view, uint64_t* options) {
    NSView* v = view;
    if (!v) return 0;
    if (options && S(v)->count > 0) *options = (uint64_t)S(S(v)->items[0])->iv[0];
    return S(v)->count;
}
int32_t ak_model_tracking_areas(int32_t wn, uint64_t* options) {
    NSWindow* w = ak_window_numbered(wn);
    NSView* v = w ? ak_draw_view_of(w) : nil;
    if (!v) return 0;
    if (options && S(v)->count > 0) *options = (uint64_t)S(S(v)->items[0])->iv[0];
    return S(v)->count;
}
void ak_model_set_backing_scale(double s) { g_backingScale = s; }
void ak_model_last_bitmap(int32_t* w, int32_t* h) {
    *w = g_lastBitmapW;
    *h = g_lastBitmapH;
}
void ak_model_set_display_links(int32_t available) { g_linksAvailable = available; }
int32_t ak_model_live_timers(void) { return g_timerCount; }
double ak_model_timer_interval(int32_t i) { return i >= 0 && i < g_timerCount ? S(g_timers[i])->dv[0] : -1; }
int32_t ak_model_live_links(void) { return g_linkCount; }
double ak_model_link_fps(int32_t i) { return i >= 0 && i < g_linkCount ? S(g_links[i])->dv[0] : -1; }
const char* ak_model_link_source(int32_t i) { return i >= 0 && i < g_linkCount ? S(g_links[i])->text : ""; }
int32_t ak_model_activities(void) { return g_activities; }
const char* ak_model_last_activity_reason(void) { return g_activityReason; }
uint64_t ak_model_last_activity_options(void) { return g_activityOptions; }
int32_t ak_model_activation_policy(void) { return g_policy; }
int32_t ak_model_terminate_asks(void) { return g_termAsked; }
int32_t ak_model_terminate_reply(void) { return g_termLastReply; }
int32_t ak_model_modal_sessions(int32_t* begun, int32_t* ended) {
    if (begun) *begun = g_modalBegun;
    if (ended) *ended = g_modalEnded;
    return g_modalN;
}
int32_t ak_model_modal_window(void) { return g_modalN > 0 ? (int32_t)S(g_modalWin[g_modalN - 1])->iv[0] : 0; }
int32_t ak_model_parent_window(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    NSWindow* p = w ? (NSWindow*)(intptr_t)S(w)->iv[10] : nil;
    return p ? (int32_t)S(p)->iv[0] : 0;
}
int32_t ak_model_app_delegate_set(void) { return S([NSApplication sharedApplication])->iv[0] != 0; }

/* ---- controls, fields, menus and toolbars ---------------------------------------------------------------------------- */
/* NSView: d = its subviews (an NSMutableArray), each knowing its superview in
 * iv[0]. NSControl and its subclasses: iv[6] enabled, iv[7] target
 * (borrowed, as AppKit keeps it weakly), sel = action, iv[8] tag, iv[9]
 * state (button state, selected item or segment, indeterminate), iv[10]
 * alignment, iv[11] kind-specific (button type 0 push, 1 check box, 2 radio;
 * stepper wrapping; text field delegate, borrowed); dv[2] minimum, dv[3]
 * maximum, dv[4] increment, dv[5] value, dv[6] bezel style, dv[7] line-break
 * mode or continuous; text = title or string value; b = placeholder, pop-up
 * items or segment labels. */
Class class_getSuperclass(Class cls);
const char* class_getName(Class cls);

/* AppKit's search for the target of an action without one: the key
 * window's first responder (the window itself when it has none) and each
 * next responder up the views, the window, its delegate, then the
 * application and its delegate; the first that implements the action gets
 * it ("If aTarget is nil, ... begins with the first responder of the key
 * window",
 * https://developer.apple.com/documentation/appkit/nsapplication/sendaction(_:to:from:)).
 * A view's next responder is its superview; the content view's is the window. */
id ak_target_for_action(SEL action) {
    NSApplication* app = [NSApplication sharedApplication];
    NSWindow* w = g_keyWindow;
    if (w) {
        id r = (id)(intptr_t)S(w)->iv[4];
        NSView* content = S(w)->a;
        for (int32_t guard = 0; r && r != (id)w && guard < 256; ++guard) {
            if ([r respondsToSelector:action]) return r;
            if (![r isKindOfClass:[NSView class]] || r == content) break;
            r = (id)(intptr_t)S(r)->iv[0];
        }
        if ([w respondsToSelector:action]) return w;
        id wd = (id)(intptr_t)S(w)->iv[3];
        if (wd && [wd respondsToSelector:action]) return wd;
    }
    if ([app respondsToSelector:action]) return app;
    id ad = (id)(intptr_t)S(app)->iv[0];
    return ad && [ad respondsToSelector:action] ? ad : nil;
}

static void ak_send(id target, SEL action, id sender) {
    if (!action) return;
    if (!target) target = ak_target_for_action(action);
    if (!target || ![target respondsToSelector:action]) return;
    /* The action is sent from AppKit's own frames (sendAction:to:from:,
     * https://developer.apple.com/documentation/appkit/nsapplication/sendaction(_:to:from:)),
     * which an exception out of it would unwind (ak_frame_left). */
    ak_frame f __attribute__((cleanup(ak_frame_left))) = {0};
    objc_msg_lookup(target, action)(target, action, sender);
    f.returned = 1;
}

static void ak_set_text(id o, const char* t) {
    free(S(o)->text);
    S(o)->text = strdup(t ? t : "");
}

@implementation NSObject (JXAppKitControls)
/* release ends here, so compiled subclasses can let go of their own objects first. */
- (void)dealloc { [self jxDealloc]; }
- (BOOL)isKindOfClass:(Class)cls {
    for (Class c = *(Class*)self; c; c = class_getSuperclass(c))
        if (c == cls) return YES;
    return NO;
}
@end

@implementation NSString (JXAppKitControls)
- (BOOL)isEqualToString:(NSString*)other { return other && !strcmp(ak_str(self), ak_str(other)); }
@end

@implementation NSMutableArray
+ (id)array { return [[[self alloc] init] autorelease]; }
- (void)addObject:(id)object {
    AKState* st = S(self);
    if (!object) return;
    st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
    st->items[st->count++] = [object retain];
}
- (BOOL)containsObject:(id)object {
    for (int32_t i = 0; i < S(self)->count; ++i)
        if (ak_same_key(S(self)->items[i], object)) return YES;
    return NO;
}
@end

@implementation NSArray (JXAppKitControls)
- (id)mutableCopy {
    NSMutableArray* m = [[NSMutableArray alloc] init];
    for (int32_t i = 0; i < S(self)->count; ++i) [m addObject:S(self)->items[i]];
    return m;
}
@end

/* Keys and values interleaved in items: key 2i, value 2i + 1. */
@implementation NSMutableDictionary
+ (id)dictionary { return [[[self alloc] init] autorelease]; }
- (void)setObject:(id)object forKey:(id)key {
    AKState* st = S(self);
    for (int32_t i = 0; i + 1 < st->count; i += 2)
        if (ak_same_key(st->items[i], key)) {
            [object retain];
            [st->items[i + 1] release];
            st->items[i + 1] = object;
            return;
        }
    st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 2));
    st->items[st->count++] = [key retain];
    st->items[st->count++] = [object retain];
}
- (id)objectForKey:(id)key {
    AKState* st = S(self);
    for (int32_t i = 0; i + 1 < st->count; i += 2)
        if (ak_same_key(st->items[i], key)) return st->items[i + 1];
    return nil;
}
@end

@implementation NSNumber (JXAppKitControls)
+ (id)numberWithInteger:(NSInteger)v { return [self numberWithDouble:(double)v]; }
- (NSInteger)integerValue { return (NSInteger)S(self)->dv[0]; }
@end

@implementation NSNotification (JXAppKitControls)
- (NSDictionary*)userInfo { return S(self)->b; }
@end

static void ak_notify_delegate(id delegate, SEL sel, id object, NSDictionary* info) {
    if (!delegate || ![delegate respondsToSelector:sel]) return;
    NSNotification* n = [[NSNotification alloc] init];
    ak_set(&S(n)->a, object);
    ak_set(&S(n)->b, info);
    objc_msg_lookup(delegate, sel)(delegate, sel, n);
    [n release];
}

/* A control's delegate hears the control's own end-of-editing notification. */
@implementation NSNotificationCenter
+ (NSNotificationCenter*)defaultCenter {
    static NSNotificationCenter* c;
    if (!c) c = [[NSNotificationCenter alloc] init];
    return c;
}
- (void)postNotificationName:(NSString*)name object:(id)object userInfo:(NSDictionary*)info {
    if (!object || ![name isEqualToString:NSControlTextDidEndEditingNotification]) return;
    if (![object isKindOfClass:[NSTextField class]]) return;
    ak_notify_delegate((id)(intptr_t)S(object)->iv[11], @selector(controlTextDidEndEditing:), object, info);
}
@end

static NSMutableArray* ak_subviews(NSView* v) {
    if (!S(v)->d) S(v)->d = [[NSMutableArray alloc] init];
    return S(v)->d;
}

/* atEnd: in front of every sibling, else behind them all. */
static void ak_attach(NSView* host, NSView* v, BOOL atEnd) {
    [v retain];
    [v removeFromSuperview];
    NSMutableArray* subs = ak_subviews(host);
    [subs addObject:v];
    if (!atEnd) {
        AKState* st = S(subs);
        memmove(&st->items[1], &st->items[0], sizeof(id) * (size_t)(st->count - 1));
        st->items[0] = v;
    }
    ak_log("add-subview %s", atEnd ? "above" : "below");
    [v release];
    S(v)->iv[0] = (int64_t)(intptr_t)host;
    S(v)->iv[1] = S(host)->iv[1];
}

@implementation NSView (JXAppKitControls)
- (void)addSubview:(NSView*)view { if (view) ak_attach(self, view, YES); }
- (void)addSubview:(NSView*)view positioned:(NSInteger)place relativeTo:(NSView*)other {
    if (view) ak_attach(self, view, !(place == NSWindowBelow && !other)); /* above or below everything */
}
- (void)removeFromSuperview {
    NSView* sup = (NSView*)(intptr_t)S(self)->iv[0];
    if (!sup || !S(sup)->d) return;
    S(self)->iv[0] = 0;
    ak_list_remove(S(S(sup)->d)->items, &S(S(sup)->d)->count, self);
}
- (NSView*)superview { return (NSView*)(intptr_t)S(self)->iv[0]; }
- (NSArray*)subviews { return ak_subviews(self); }
- (void)setNeedsDisplayInRect:(NSRect)rect {
    S(self)->iv[3] = 1;
    ak_log("needs-display %g %g %g %g", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}
- (BOOL)isHidden { return S(self)->iv[4] != 0; }
- (NSUInteger)autoresizingMask { return (NSUInteger)S(self)->iv[2]; }
- (NSSize)intrinsicContentSize { return NSMakeSize(-1, -1); } /* no intrinsic metric */
- (NSEdgeInsets)alignmentRectInsets {
    NSEdgeInsets z = {0, 0, 0, 0};
    return z;
}
- (void)display {
    S(self)->iv[3] = 0;
    ak_model_display_now(self);
}
@end

@implementation NSControl (JXAppKitControls)
- (BOOL)isEnabled { return S(self)->iv[6] != 0; }
- (void)setTag:(NSInteger)tag { S(self)->iv[8] = tag; }
- (NSInteger)tag { return (NSInteger)S(self)->iv[8]; }
- (void)setTarget:(id)target { S(self)->iv[7] = (int64_t)(intptr_t)target; }
- (id)target { return (id)(intptr_t)S(self)->iv[7]; }
- (void)setAction:(SEL)action { S(self)->sel = action; }
- (SEL)action { return S(self)->sel; }
- (void)setAlignment:(NSInteger)alignment { S(self)->iv[10] = alignment; }
- (NSInteger)alignment { return (NSInteger)S(self)->iv[10]; }
- (void)setIntegerValue:(NSInteger)v { S(self)->dv[5] = (double)v; }
- (NSInteger)integerValue { return (NSInteger)S(self)->dv[5]; }
- (void)setStringValue:(NSString*)s { ak_set_text(self, ak_str(s)); }
- (NSString*)stringValue { return [NSString stringWithUTF8String:S(self)->text ? S(self)->text : ""]; }
- (void)setContinuous:(BOOL)on { S(self)->dv[7] = on; }
/* A click on an enabled control sends its action. */
- (void)mouseDown:(NSEvent*)e {
    if (S(self)->iv[6]) ak_send([self target], [self action], self);
}
@end

/* Metrics of the model's controls: push buttons and pop-ups 21 points high
 * with 2 above and 3 below their alignment rectangle, check boxes and radio
 * buttons 16, sliders 19, segmented controls 22 with 1 and 1. */
@implementation NSButton
+ (id)checkboxWithTitle:(NSString*)title target:(id)target action:(SEL)action {
    NSButton* b = [[[self alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)] autorelease];
    ak_set_text(b, ak_str(title));
    S(b)->iv[11] = 1;
    [b setTarget:target];
    [b setAction:action];
    return b;
}
+ (id)radioButtonWithTitle:(NSString*)title target:(id)target action:(SEL)action {
    NSButton* b = [self checkboxWithTitle:title target:target action:action];
    S(b)->iv[11] = 2;
    return b;
}
+ (id)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action {
    NSButton* b = [self checkboxWithTitle:title target:target action:action];
    S(b)->iv[11] = 0;
    return b;
}
- (void)setTitle:(NSString*)title { ak_set_text(self, ak_str(title)); }
- (NSString*)title { return [NSString stringWithUTF8String:S(self)->text ? S(self)->text : ""]; }
- (void)setBezelStyle:(NSUInteger)style { S(self)->dv[6] = (double)style; }
- (void)setState:(NSInteger)state { S(self)->iv[9] = state; }
- (NSInteger)state { return (NSInteger)S(self)->iv[9]; }
- (NSSize)intrinsicContentSize { return NSMakeSize(60, S(self)->iv[11] ? 16 : 21); }
- (NSEdgeInsets)alignmentRectInsets {
    NSEdgeInsets in = {S(self)->iv[11] ? 0 : 2, 0, S(self)->iv[11] ? 0 : 3, 0};
    return in;
}
/* A check box flips its state and a radio button turns on before the action is sent. */
- (void)mouseDown:(NSEvent*)e {
    if (!S(self)->iv[6]) return;
    if (S(self)->iv[11] == 1) S(self)->iv[9] = S(self)->iv[9] ? 0 : 1;
    else if (S(self)->iv[11] == 2) S(self)->iv[9] = 1;
    ak_send([self target], [self action], self);
}
@end

static id g_fieldAllSelected; /* the field whose whole text is selected (borrowed) */
BOOL ak_model_field_all_selected(id field) { return field && g_fieldAllSelected == field; }
static char* g_clipboard;       /* the general pasteboard's string */
static void ak_notify_delegate(id delegate, SEL sel, id object, NSDictionary* info);
static void ak_field_edited(id field, const char* text) {
    ak_set_text(field, text);
    g_fieldAllSelected = nil;
    ak_notify_delegate((id)(intptr_t)S(field)->iv[11], @selector(controlTextDidChange:), field, nil);
}

void ak_model_field_set_edited(id field, const char* text) { ak_field_edited(field, text); }

@implementation NSTextField
- (void)dealloc {
    ak_field_editor_forget(self);
    if (g_fieldAllSelected == self) g_fieldAllSelected = nil;
    [super dealloc];
}
+ (id)labelWithString:(NSString*)s {
    NSTextField* f = [[[self alloc] initWithFrame:NSMakeRect(0, 0, 0, 0)] autorelease];
    ak_set_text(f, ak_str(s));
    return f;
}
- (void)setLineBreakMode:(NSUInteger)mode { S(self)->dv[7] = (double)mode; }
/* An editable field takes the first responder (dv[4]); a label does not,
 * nor a disabled field, which takes no click
 * (https://developer.apple.com/documentation/appkit/nscontrol/isenabled). */
- (void)setEditable:(BOOL)on { S(self)->dv[4] = on; }
- (BOOL)acceptsFirstResponder { return S(self)->dv[4] != 0 && S(self)->iv[6] != 0; }
/* A click into a field starts its editing (it took the first responder as
 * the window sent the click); a field sends its action when its editing
 * ends, not on a click
 * (https://developer.apple.com/documentation/appkit/nstextfield). */
- (void)mouseDown:(NSEvent*)e {}
- (void)setSelectable:(BOOL)on {}
- (void)setBezeled:(BOOL)on {}
- (void)setBezelStyle:(NSUInteger)style { S(self)->dv[6] = (double)style; }
- (void)setDelegate:(id)delegate { S(self)->iv[11] = (int64_t)(intptr_t)delegate; }
/* Editing begins: the window's field editor takes over (AKModelText.m). */
- (BOOL)becomeFirstResponder {
    ak_field_editor_begin(self);
    return YES;
}
- (void)setPlaceholderString:(NSString*)s { ak_set(&S(self)->b, s); }
- (NSString*)placeholderString { return S(self)->b; }
/* While a field is edited its field editor, an NSTextView, is the first
 * responder and performs the standard edit actions on the field's text
 * (https://developer.apple.com/documentation/appkit/nstext/copy(_:) and
 * cut:, paste:, selectAll:); the model's field stands for its editor, with
 * the whole text selected or none, and tells its delegate of each change as
 * the editor does (controlTextDidChange:). */
- (void)selectAll:(id)sender { g_fieldAllSelected = self; }
- (void)copy:(id)sender {
    if (g_fieldAllSelected != self) return;
    free(g_clipboard);
    g_clipboard = strdup(S(self)->text ? S(self)->text : "");
}
- (void)cut:(id)sender {
    if (g_fieldAllSelected != self) return;
    [self copy:sender];
    ak_field_edited(self, "");
}
- (void)paste:(id)sender {
    if (!g_clipboard) return;
    char* joined = NULL;
    if (g_fieldAllSelected == self) {
        joined = strdup(g_clipboard);
    } else {
        const char* now = S(self)->text ? S(self)->text : "";
        joined = malloc(strlen(now) + strlen(g_clipboard) + 1);
        strcpy(joined, now);
        strcat(joined, g_clipboard);
    }
    ak_field_edited(self, joined);
    free(joined);
}
@end

@implementation NSSecureTextField
@end

@implementation NSSlider
- (void)setMinValue:(double)v { S(self)->dv[2] = v; }
- (void)setMaxValue:(double)v { S(self)->dv[3] = v; }
- (NSSize)intrinsicContentSize { return NSMakeSize(-1, 19); }
@end

@implementation NSPopUpButton
- (id)initWithFrame:(NSRect)frame pullsDown:(BOOL)pullsDown {
    self = [self initWithFrame:frame];
    S(self)->b = [[NSMutableArray alloc] init];
    S(self)->iv[9] = -1;
    return self;
}
- (void)addItemWithTitle:(NSString*)title {
    [S(self)->b addObject:title];
    if (S(self)->iv[9] < 0) S(self)->iv[9] = 0;
}
- (void)selectItemAtIndex:(NSInteger)index { S(self)->iv[9] = index; }
- (NSInteger)indexOfSelectedItem { return (NSInteger)S(self)->iv[9]; }
@end

@implementation NSStepper
- (void)setMinValue:(double)v { S(self)->dv[2] = v; }
- (void)setMaxValue:(double)v { S(self)->dv[3] = v; }
- (void)setIncrement:(double)v { S(self)->dv[4] = v; }
- (void)setValueWraps:(BOOL)on { S(self)->iv[11] = on; }
@end

@implementation NSProgressIndicator
- (void)setStyle:(NSUInteger)style { S(self)->iv[10] = (int64_t)style; }
- (void)setIndeterminate:(BOOL)on { S(self)->iv[9] = on; }
- (void)setMinValue:(double)v { S(self)->dv[2] = v; }
- (void)setMaxValue:(double)v { S(self)->dv[3] = v; }
- (void)setDoubleValue:(double)v { S(self)->dv[5] = v; }
- (void)startAnimation:(id)sender { S(self)->iv[11] = 1; }
@end

@implementation NSSegmentedControl
- (void)setSegmentCount:(NSInteger)n {
    [S(self)->b release];
    S(self)->b = [[NSMutableArray alloc] init];
    for (NSInteger i = 0; i < n; ++i) [S(self)->b addObject:[NSString stringWithUTF8String:""]];
    S(self)->iv[9] = -1;
}
- (void)setLabel:(NSString*)label forSegment:(NSInteger)segment {
    AKState* list = S(self)->b ? S(S(self)->b) : NULL;
    if (!list || segment < 0 || segment >= list->count || !label) return;
    [label retain];
    [list->items[segment] release];
    list->items[segment] = label;
}
- (void)setSelectedSegment:(NSInteger)segment { S(self)->iv[9] = segment; }
- (NSInteger)selectedSegment { return (NSInteger)S(self)->iv[9]; }
- (NSSize)intrinsicContentSize { return NSMakeSize(-1, 22); }
- (NSEdgeInsets)alignmentRectInsets {
    NSEdgeInsets in = {1, 0, 1, 0};
    return in;
}
@end

/* NSMenuItem: text title, a submenu, iv[7] target (borrowed), sel action,
 * iv[8] tag, iv[9] state, iv[6] enabled, b key equivalent, iv[10] modifier
 * mask, iv[11] separator. NSMenu: text title, items, iv[0] autoenables,
 * iv[1] the menu holding its item (borrowed). */
@implementation NSMenuItem
+ (NSMenuItem*)separatorItem {
    NSMenuItem* m = [[[self alloc] initWithTitle:[NSString stringWithUTF8String:""] action:NULL
                                   keyEquivalent:[NSString stringWithUTF8String:""]] autorelease];
    S(m)->iv[11] = 1;
    return m;
}
- (id)initWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)key {
    ak_set_text(self, ak_str(title));
    S(self)->sel = action;
    ak_set(&S(self)->b, key);
    S(self)->iv[6] = 1;
    return self;
}
- (void)setAction:(SEL)action { S(self)->sel = action; }
- (void)setSubmenu:(NSMenu*)menu { ak_set(&S(self)->a, menu); }
- (NSMenu*)submenu { return S(self)->a; }
- (void)setTag:(NSInteger)tag { S(self)->iv[8] = tag; }
- (NSInteger)tag { return (NSInteger)S(self)->iv[8]; }
- (void)setTarget:(id)target { S(self)->iv[7] = (int64_t)(intptr_t)target; }
- (void)setState:(NSInteger)state { S(self)->iv[9] = state; }
- (void)setEnabled:(BOOL)on { S(self)->iv[6] = on; }
- (void)setKeyEquivalent:(NSString*)key { ak_set(&S(self)->b, key); }
- (void)setKeyEquivalentModifierMask:(NSUInteger)mask { S(self)->iv[10] = (int64_t)mask; }
- (NSString*)keyEquivalent { return S(self)->b; }
- (NSUInteger)keyEquivalentModifierMask { return (NSUInteger)S(self)->iv[10]; }
@end

/* While a modal session or modal loop runs, a chosen item (by the pointer
 * or its key equivalent) reaches its target only when the target answers
 * worksWhenModal with YES
 * (https://developer.apple.com/documentation/appkit/nsmenuitem/target:
 * "To ensure that a menu item's target can receive commands while a modal
 * dialog is open, the target object should return true in worksWhenModal").
 * The session's own window is key and takes its input as usual
 * (https://developer.apple.com/documentation/appkit/nsapplication/beginmodalsession(for:)),
 * so an action the responder chain finds in that window (its field's edit
 * commands) is not held back. */
static BOOL ak_works_when_modal(id target) {
    SEL works = sel_registerName("worksWhenModal");
    return target && [target respondsToSelector:works] &&
           ((BOOL(*)(id, SEL))objc_msg_lookup(target, works))(target, works);
}

static void ak_choose(NSMenuItem* it) {
    SEL action = S(it)->sel;
    id target = (id)(intptr_t)S(it)->iv[7];
    if (action && (g_modalN > 0 || g_modalLoops > 0)) {
        NSApplication* app = [NSApplication sharedApplication];
        id to = target ? target : ak_target_for_action(action);
        const BOOL inSession = !target && to && to != (id)app && to != (id)(intptr_t)S(app)->iv[0] &&
                               g_keyWindow && g_keyWindow == ak_modal_window();
        if (!inSession && !ak_works_when_modal(to)) {
            ak_log("modal-ignored menu %s", sel_getName(action));
            return;
        }
    }
    ak_send(target, action, it);
}

/* The model's pop-up menu answers the scripted choice: an item index, or -1 (dismissed). */
static int32_t g_popupChoice = -1;
static int32_t g_popupShown, g_popupItems;
static double g_popupX, g_popupY;
/* How long (virtual seconds) the user takes to choose, and whether tracking was cancelled. */
static double g_popupWait;
static int32_t g_popupTracking, g_popupCancelled;

@implementation NSMenu
- (id)initWithTitle:(NSString*)title {
    ak_set_text(self, ak_str(title));
    S(self)->iv[0] = 1;
    return self;
}
- (void)addItem:(NSMenuItem*)item {
    AKState* st = S(self);
    st->items = realloc(st->items, sizeof(id) * (size_t)(st->count + 1));
    st->items[st->count++] = [item retain];
    if (S(item)->a) S(S(item)->a)->iv[1] = (int64_t)(intptr_t)self;
}
- (NSMenu*)supermenu { return (NSMenu*)(intptr_t)S(self)->iv[1]; }
- (void)setAutoenablesItems:(BOOL)on { S(self)->iv[0] = on; }
- (NSMenuItem*)itemWithTag:(NSInteger)tag {
    for (int32_t i = 0; i < S(self)->count; ++i)
        if (S(S(self)->items[i])->iv[8] == tag) return S(self)->items[i];
    return nil;
}
- (NSInteger)numberOfItems { return S(self)->count; }
- (NSMenuItem*)itemAtIndex:(NSInteger)index { return index >= 0 && index < S(self)->count ? S(self)->items[index] : nil; }
/* The character the key typing `c` with Shift types without it, on the
 * model's keyboard (the US layout), or 0 when `c` is no such key's. */
static char ak_unshifted_key(char c) {
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const char plain[] = "1234567890-=[]\\;',./`";
    const char* at = c ? strchr(shifted, c) : NULL;
    return at ? plain[at - shifted] : 0;
}

/* An enabled item whose key equivalent and modifier mask match the key takes
 * it and fires. With Shift in the mask, the key equivalent names the key
 * whatever Shift makes it type: "Command-Shift-1 that [is] consistent across
 * all keyboards"
 * (https://developer.apple.com/documentation/appkit/nsmenuitem/keyequivalentmodifiermask),
 * so "1" with Command and Shift fires for the key that types "!" with Shift. */
- (BOOL)performKeyEquivalent:(NSEvent*)event {
    const char* key = ak_str([event characters]);
    const uint64_t mods = [event modifierFlags] & 0x1E0000u;
    const char plainKey[2] = {(mods & 0x20000u) && key[0] && !key[1] ? ak_unshifted_key(key[0]) : 0, 0};
    for (int32_t i = 0; i < S(self)->count; ++i) {
        NSMenuItem* it = S(self)->items[i];
        if (S(it)->a && [S(it)->a performKeyEquivalent:event]) return YES;
        if (S(it)->iv[11] || !S(it)->iv[6] || !key[0]) continue;
        const char* equivalent = ak_str(S(it)->b);
        if ((!strcmp(equivalent, key) || (plainKey[0] && !strcmp(equivalent, plainKey))) &&
            (uint64_t)S(it)->iv[10] == mods) {
            ak_choose(it);
            return YES;
        }
    }
    return NO;
}
- (BOOL)popUpMenuPositioningItem:(NSMenuItem*)item atLocation:(NSPoint)location inView:(NSView*)view {
    ++g_popupShown;
    g_popupItems = S(self)->count;
    g_popupX = location.x;
    g_popupY = location.y;
    /* The menu tracks the user in the event-tracking run-loop mode ("the
     * mode set when tracking events modally",
     * https://developer.apple.com/documentation/appkit/nseventtrackingrunloopmode),
     * whose timers and main queue run meanwhile, until the user chooses;
     * cancelTracking ends it with nothing chosen
     * (https://developer.apple.com/documentation/appkit/nsmenu/canceltracking()). */
    if (g_popupWait > 0) {
        const int32_t* was = g_serveBreak;
        const int32_t outerTracking = g_popupTracking, outerCancelled = g_popupCancelled;
        g_popupTracking = 1;
        g_popupCancelled = 0;
        g_serveBreak = &g_popupCancelled;
        ak_serve(g_now + g_popupWait, NO);
        g_serveBreak = was;
        const int32_t cancelled = g_popupCancelled;
        g_popupTracking = outerTracking;
        g_popupCancelled = outerCancelled;
        if (cancelled) {
            ak_log("popup-cancelled");
            return NO;
        }
    }
    const int32_t c = g_popupChoice;
    if (c < 0 || c >= S(self)->count) return NO;
    NSMenuItem* it = S(self)->items[c];
    if (S(it)->iv[11] || !S(it)->iv[6]) return NO; /* separators and disabled items cannot be chosen */
    ak_choose(it);
    return YES;
}
- (void)cancelTracking {
    if (g_popupTracking) g_popupCancelled = 1;
}
@end

@implementation NSApplication (JXAppKitControls)
- (void)setMainMenu:(NSMenu*)menu { ak_set(&S(self)->c, menu); }
- (NSMenu*)mainMenu { return S(self)->c; }
@end

/* NSImage: text the symbol name (null for a pixel image), d its accessibility description, frame.size, a its
 * representation. */
static int32_t g_symbolsMissing;
@implementation NSImage
+ (id)imageWithSystemSymbolName:(NSString*)name accessibilityDescription:(NSString*)description {
    if (g_symbolsMissing || !name || !ak_str(name)[0]) return nil;
    NSImage* im = [[[self alloc] init] autorelease];
    ak_set_text(im, ak_str(name));
    ak_set(&S(im)->d, description);
    return im;
}
- (id)initWithSize:(NSSize)size {
    S(self)->frame.size = size;
    return self;
}
- (void)addRepresentation:(NSBitmapImageRep*)rep { ak_set(&S(self)->a, rep); }
@end

/* The bitmap's bytes live in the state's text slot, so they go with the object. */
@implementation NSBitmapImageRep (JXAppKitControls)
- (unsigned char*)bitmapData {
    if (!S(self)->text) S(self)->text = calloc((size_t)(S(self)->iv[0] * S(self)->iv[1] * 4 + 1), 1);
    return (unsigned char*)S(self)->text;
}
@end

/* NSToolbarItem: text label, d palette label, b image, c view, iv[7] target, sel, iv[8] tag, a identifier. */
@implementation NSToolbarItem
- (id)initWithItemIdentifier:(NSString*)identifier {
    ak_set(&S(self)->a, identifier);
    return self;
}
- (void)setLabel:(NSString*)label { ak_set_text(self, ak_str(label)); }
- (void)setPaletteLabel:(NSString*)label { ak_set(&S(self)->d, label); }
- (void)setImage:(NSImage*)image { ak_set(&S(self)->b, image); }
- (void)setTarget:(id)target { S(self)->iv[7] = (int64_t)(intptr_t)target; }
- (void)setAction:(SEL)action { S(self)->sel = action; }
- (void)setTag:(NSInteger)tag { S(self)->iv[8] = tag; }
- (NSInteger)tag { return (NSInteger)S(self)->iv[8]; }
- (void)setView:(NSView*)view { ak_set(&S(self)->c, view); }
@end

/* NSToolbar: text identifier, iv[7] delegate (borrowed: AppKit holds it weakly), iv[8] customizable, iv[9] mode. */
@implementation NSToolbar
- (id)initWithIdentifier:(NSString*)identifier {
    ak_set_text(self, ak_str(identifier));
    return self;
}
- (void)setDelegate:(id)delegate { S(self)->iv[7] = (int64_t)(intptr_t)delegate; }
- (void)setAllowsUserCustomization:(BOOL)on { S(self)->iv[8] = on; }
- (void)setDisplayMode:(NSUInteger)mode { S(self)->iv[9] = (int64_t)mode; }
@end

@implementation NSWindow (JXAppKitControls)
- (void)setToolbar:(NSToolbar*)toolbar { ak_set(&S(self)->c, toolbar); }
- (NSToolbar*)toolbar { return S(self)->c; }
@end

/* ---- C side: controls, fields, menus and toolbars ---- */
static NSView* ak_find_tag(NSView* v, int64_t tag) {
    NSMutableArray* subs = S(v)->d;
    for (int32_t i = 0; subs && i < S(subs)->count; ++i) {
        NSView* c = S(subs)->items[i];
        if ([c isKindOfClass:[NSControl class]] && S(c)->iv[8] == tag) return c;
        NSView* deeper = ak_find_tag(c, tag);
        if (deeper) return deeper;
    }
    return nil;
}

void* ak_model_control_with_tag(int32_t wn, int64_t tag) {
    NSWindow* w = ak_window_numbered(wn);
    return w ? ak_find_tag(ak_draw_view_of(w), tag) : NULL;
}

int32_t ak_model_subview_count(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    NSView* v = w ? ak_draw_view_of(w) : nil;
    return v && S(v)->d ? S(S(v)->d)->count : 0;
}

void* ak_model_subview(int32_t wn, int32_t i) {
    NSWindow* w = ak_window_numbered(wn);
    NSView* v = w ? ak_draw_view_of(w) : nil;
    return v && S(v)->d && i >= 0 && i < S(S(v)->d)->count ? S(S(v)->d)->items[i] : NULL;
}

int64_t ak_model_int(void* o, const char* what) {
    if (!o || !what) return -1;
    AKState* st = S((id)o);
    if (!strcmp(what, "tag")) return st->iv[8];
    if (!strcmp(what, "state")) return st->iv[9];
    if (!strcmp(what, "enabled")) return st->iv[6];
    if (!strcmp(what, "hidden")) return st->iv[4];
    if (!strcmp(what, "mask")) return st->iv[2];
    if (!strcmp(what, "align")) return st->iv[10];
    if (!strcmp(what, "kind")) return st->iv[11];
    if (!strcmp(what, "has-target")) return st->iv[7] != 0;
    if (!strcmp(what, "has-delegate")) return st->iv[11] != 0;
    if (!strcmp(what, "has-superview")) return st->iv[0] != 0;
    if (!strcmp(what, "count")) return st->b ? S(st->b)->count : st->count;
    if (!strcmp(what, "has-image")) return st->b != nil;
    if (!strcmp(what, "has-view")) return st->c != nil;
    return -1;
}

double ak_model_double(void* o, const char* what) {
    if (!o || !what) return -1;
    AKState* st = S((id)o);
    if (!strcmp(what, "x")) return st->frame.origin.x;
    if (!strcmp(what, "y")) return st->frame.origin.y;
    if (!strcmp(what, "w")) return st->frame.size.width;
    if (!strcmp(what, "h")) return st->frame.size.height;
    if (!strcmp(what, "min")) return st->dv[2];
    if (!strcmp(what, "max")) return st->dv[3];
    if (!strcmp(what, "increment")) return st->dv[4];
    if (!strcmp(what, "value")) return st->dv[5];
    if (!strcmp(what, "bezel")) return st->dv[6];
    if (!strcmp(what, "mode")) return st->dv[7];
    return -1;
}

/* "class", "text", "action", "placeholder", "ident" or "item" followed by an index (pop-up items, segment labels). */
const char* ak_model_text(void* o, const char* what) {
    if (!o || !what) return "";
    AKState* st = S((id)o);
    if (!strcmp(what, "class")) return class_getName(*(Class*)o);
    if (!strcmp(what, "text")) return st->text ? st->text : "";
    if (!strcmp(what, "action")) return st->sel ? sel_getName(st->sel) : "";
    if (!strcmp(what, "placeholder")) return ak_str(st->b);
    if (!strcmp(what, "align")) {
        /* NSTextAlignment by architecture: right 1 and centre 2 on x86_64,
         * right 2 and centre 1 on arm64;
         * https://developer.apple.com/documentation/appkit/nstextalignment/right. */
#if defined(__x86_64__)
        static const char* const names[5] = {"left", "right", "center", "justified", "natural"};
#else
        static const char* const names[5] = {"left", "center", "right", "justified", "natural"};
#endif
        return st->iv[10] >= 0 && st->iv[10] < 5 ? names[st->iv[10]] : "?";
    }
    if (!strcmp(what, "ident")) return ak_str(st->a);
    if (!strcmp(what, "image")) return st->b ? ak_str(st->b) : "";
    if (!strcmp(what, "image-description")) return st->b && S(st->b)->d ? ak_str(S(st->b)->d) : "";
    if (!strncmp(what, "item", 4)) {
        const int i = atoi(what + 4);
        return st->b && i >= 0 && i < S(st->b)->count ? ak_str(S(st->b)->items[i]) : "";
    }
    return "";
}

/* The user clicks the control (wherever it is, hidden or not), or a toolbar item. */
void ak_model_user_click(void* o) {
    if (!o) return;
    if ([(id)o isKindOfClass:[NSView class]] && !ak_modal_lets([(NSView*)o window], "click")) return;
    if ([(id)o isKindOfClass:[NSView class]]) ak_make_key([(NSView*)o window]);
    if ([(id)o isKindOfClass:[NSToolbarItem class]]) {
        AKState* st = S((id)o);
        if (st->c) [(NSView*)st->c mouseDown:nil];
        else ak_send((id)(intptr_t)st->iv[7], st->sel, (id)o);
        return;
    }
    [(NSView*)o mouseDown:nil];
}

/* The user moves a slider or stepper to value, or picks item or segment value; the action follows. */
void ak_model_user_set_value(void* o, int32_t value) {
    if (!o) return;
    id c = (id)o;
    if ([c isKindOfClass:[NSPopUpButton class]] || [c isKindOfClass:[NSSegmentedControl class]]) S(c)->iv[9] = value;
    else S(c)->dv[5] = value;
    if (S(c)->iv[6]) ak_send([c target], [c action], c);
}

/* The user edits a text field to hold text: its delegate hears the change. */
void ak_model_user_types(void* o, const char* text) {
    if (!o) return;
    /* Typing reaches only the modal window, as a click does (ak_modal_lets). */
    if ([(id)o isKindOfClass:[NSView class]] && !ak_modal_lets([(NSView*)o window], "typing")) return;
    if ([(id)o isKindOfClass:[NSView class]]) ak_make_key([(NSView*)o window]);
    if ([(id)o isKindOfClass:[NSTextField class]]) {
        char* before = strdup(S((id)o)->text ? S((id)o)->text : "");
        ak_field_editor_typed((id)o, before, text);
        free(before);
        /* What the user typed replaced the selection, leaving none
         * (https://developer.apple.com/documentation/appkit/nstextview/inserttext(_:replacementrange:)). */
        if (g_fieldAllSelected == o) g_fieldAllSelected = nil;
    }
    ak_set_text((id)o, text);
    ak_notify_delegate((id)(intptr_t)S((id)o)->iv[11], @selector(controlTextDidChange:), (id)o, nil);
}

/* The user clicks into a view of the window (null: its draw view), which
 * becomes the window's first responder. */
void ak_model_user_focus(int32_t wn, void* view) {
    NSWindow* w = ak_window_numbered(wn);
    /* A click into another window than the modal one is refused (ak_modal_lets). */
    if (!w || !ak_modal_lets(w, "focus")) return;
    ak_make_key(w);
    [w makeFirstResponder:view ? (NSResponder*)view : (NSResponder*)ak_draw_view_of(w)];
}

/* The user presses Tab: the window selects the next key view. */
void ak_model_user_tab(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    if (w) [w selectNextKeyView:nil];
}
void* ak_model_first_responder(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    return w ? (void*)(intptr_t)S(w)->iv[4] : NULL;
}
void* ak_model_key_view(int32_t wn) { return ak_key_view_of((id)ak_model_first_responder(wn)); }

/* Editing ends with a text movement (16 Return, 17 Tab). */
void ak_model_user_ends_editing(void* o, int32_t movement) {
    if (!o) return;
    id key = [NSString stringWithUTF8String:"NSTextMovement"];
    id value = [NSNumber numberWithDouble:movement];
    NSDictionary* info = [NSDictionary dictionaryWithObjects:&value forKeys:&key count:1];
    ak_notify_delegate((id)(intptr_t)S((id)o)->iv[11], @selector(controlTextDidEndEditing:), (id)o, info);
}

void* ak_model_main_menu(void) { return [[NSApplication sharedApplication] mainMenu]; }
/* The menu bar shows the main menu's first item as the application menu,
 * titled with the application's name whatever that item's title; the others
 * show their own titles. */
const char* ak_model_menu_bar_title(int32_t i) {
    NSMenu* bar = [[NSApplication sharedApplication] mainMenu];
    NSMenuItem* it = bar ? [bar itemAtIndex:i] : nil;
    if (!it) return NULL;
    if (i == 0) return program_invocation_short_name;
    return S(it)->text ? S(it)->text : "";
}
void* ak_model_menu_item(void* menu, int32_t i) { return menu ? [(NSMenu*)menu itemAtIndex:i] : NULL; }
void* ak_model_submenu(void* item) { return item ? S((id)item)->a : NULL; }
int64_t ak_model_menu_item_int(void* item, const char* what) {
    if (!item || !what) return -1;
    AKState* st = S((id)item);
    if (!strcmp(what, "tag")) return st->iv[8];
    if (!strcmp(what, "state")) return st->iv[9];
    if (!strcmp(what, "enabled")) return st->iv[6];
    if (!strcmp(what, "mods")) return st->iv[10];
    if (!strcmp(what, "separator")) return st->iv[11];
    if (!strcmp(what, "autoenables")) return st->iv[0];
    if (!strcmp(what, "count")) return st->count;
    return -1;
}
const char* ak_model_menu_item_text(void* item, const char* what) {
    if (!item || !what) return "";
    if (!strcmp(what, "title")) return S((id)item)->text ? S((id)item)->text : "";
    if (!strcmp(what, "key")) return ak_str(S((id)item)->b);
    if (!strcmp(what, "action")) return S((id)item)->sel ? sel_getName(S((id)item)->sel) : "";
    return "";
}
void ak_model_user_choose(void* item) {
    if (item) ak_choose((NSMenuItem*)item);
}
void ak_model_set_popup_choice(int32_t index) { g_popupChoice = index; }
void ak_model_set_popup_wait(double secs) { g_popupWait = secs; }
int32_t ak_model_popups_shown(void) { return g_popupShown; }
int32_t ak_model_last_popup(double* x, double* y) {
    if (x) *x = g_popupX;
    if (y) *y = g_popupY;
    return g_popupItems;
}

void ak_model_set_symbols_missing(int32_t missing) { g_symbolsMissing = missing; }

static id ak_toolbar_delegate(int32_t wn) {
    NSWindow* w = ak_window_numbered(wn);
    NSToolbar* tb = w ? S(w)->c : nil;
    return tb ? (id)(intptr_t)S(tb)->iv[7] : nil;
}

const char* ak_model_toolbar_text(int32_t wn, const char* what) {
    NSWindow* w = ak_window_numbered(wn);
    NSToolbar* tb = w ? S(w)->c : nil;
    if (!tb || !what) return "";
    if (!strcmp(what, "ident")) return tb ? S(tb)->text : "";
    id del = (id)(intptr_t)S(tb)->iv[7];
    if (!strcmp(what, "delegate-class")) return del ? class_getName(*(Class*)del) : "";
    return "";
}

int64_t ak_model_toolbar_int(int32_t wn, const char* what) {
    NSWindow* w = ak_window_numbered(wn);
    NSToolbar* tb = w ? S(w)->c : nil;
    if (!tb || !what) return -1;
    if (!strcmp(what, "customizable")) return S(tb)->iv[8];
    if (!strcmp(what, "mode")) return S(tb)->iv[9];
    if (!strcmp(what, "has-delegate")) return S(tb)->iv[7] != 0;
    return -1;
}

/* The identifiers the toolbar's delegate gives (allowed 0: default, 1: allowed), joined by "|". */
const char* ak_model_toolbar_idents(int32_t wn, int32_t allowed) {
    static char buf[1024];
    buf[0] = 0;
    id del = ak_toolbar_delegate(wn);
    if (!del) return buf;
    NSWindow* w = ak_window_numbered(wn);
    NSArray* ids = allowed ? [del toolbarAllowedItemIdentifiers:S(w)->c] : [del toolbarDefaultItemIdentifiers:S(w)->c];
    for (int32_t i = 0; ids && i < S(ids)->count; ++i) {
        size_t len = strlen(buf);
        snprintf(buf + len, sizeof buf - len, "%s%s", i ? "|" : "", ak_str(S(ids)->items[i]));
    }
    if (allowed) [ids release];
    return buf;
}

/* The item AppKit asks the delegate for when it shows default identifier i; kept until the next call. */
void* ak_model_toolbar_item(int32_t wn, int32_t i) {
    static id last;
    id del = ak_toolbar_delegate(wn);
    if (!del) return NULL;
    NSWindow* w = ak_window_numbered(wn);
    NSArray* ids = [del toolbarDefaultItemIdentifiers:S(w)->c];
    if (!ids || i < 0 || i >= S(ids)->count) return NULL;
    id item = [del toolbar:S(w)->c itemForItemIdentifier:S(ids)->items[i] willBeInsertedIntoToolbar:YES];
    ak_set(&last, item);
    return item;
}

/* The item the delegate makes for any identifier; kept until the next call. */
void* ak_model_toolbar_item_for(int32_t wn, const char* ident) {
    static id last;
    id del = ak_toolbar_delegate(wn);
    if (!del || !ident) return NULL;
    NSString* s = [[NSString alloc] init];
    S(s)->text = strdup(ident);
    id item = [del toolbar:S(ak_window_numbered(wn))->c itemForItemIdentifier:s willBeInsertedIntoToolbar:YES];
    [s release];
    ak_set(&last, item);
    return item;
}

/* Bytes R, G, B, A of pixel (x, y) of a toolbar item's pixel image; 0 without one. */
uint32_t ak_model_item_rgba(void* item, int32_t x, int32_t y) {
    if (!item) return 0;
    NSImage* im = S((id)item)->b;
    NSBitmapImageRep* rep = im ? S(im)->a : nil;
    if (!rep || !S(rep)->text || x < 0 || y < 0 || x >= S(rep)->iv[0] || y >= S(rep)->iv[1]) return 0;
    const unsigned char* p = (const unsigned char*)S(rep)->text + 4 * (y * S(rep)->iv[0] + x);
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

void ak_model_convert_point(void* to, void* from, double* x, double* y) {
    const NSPoint p = [(NSView*)to convertPoint:NSMakePoint(*x, *y) fromView:(NSView*)from];
    *x = p.x;
    *y = p.y;
}
