/* The AppKit bridge's platform services, alerts and panels, and automation
 * dumps and probes: user-default settings, sound, icons, window snapshots,
 * the small file and environment helpers, the alert and the open, save,
 * colour and font panels, PPM dumps and the probes of pixels, controls, text
 * views and the run loop. Manual reference counting, main thread only.
 *
 * Sections: settings · sound · icons · snapshots · helpers · service hooks ·
 * alerts · panels · dumps and probes. */
#include "drivers/appkit/jx_ak_bridge.h"
#include "drivers/appkit/jx_ak_services.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- settings ------------------------------------------------------------------------------ */
/* Strict UTF-8: a key or value the native string cannot hold exactly is
 * refused rather than stored as other text. */
static NSString* _ak_utf8(const char* s) { return s ? [NSString stringWithUTF8String:s] : nil; }

/* A new reference to the defaults of a domain: the suite of that name, or
 * the standard defaults for an empty domain. Nil for a domain that is not
 * UTF-8 (it names no suite) and for one the platform refuses as a suite (the
 * application's own identifier, the global domain): the standard defaults in
 * its place are the shared domain's, whose keys its writes and removals
 * would change. */
static NSUserDefaults* _jx_ak_defaults(const char* domain) {
    if (domain && domain[0]) {
        NSString* name = _ak_utf8(domain);
        return name ? [[NSUserDefaults alloc] initWithSuiteName:name] : nil;
    }
    return [[NSUserDefaults standardUserDefaults] retain];
}

int32_t jx_ak_setting_get(const char* domain, const char* key, char* out, int32_t cap) {
    if (out && cap > 0) out[0] = 0;
    if (!out || !key || cap <= 0) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSString* k = _ak_utf8(key);
    int32_t ok = 0;
    NSUserDefaults* d = k ? _jx_ak_defaults(domain) : nil;
    if (d) {
        NSString* v = [d stringForKey:k];
        if (v) {
            jx_ak_copy_cut(out, cap, [v UTF8String]);
            ok = 1;
        }
        [d release];
    }
    [pool drain];
    return ok;
}

/* A change that did not reach the disk (synchronize said NO) is taken back,
 * so this run reads what the next run will: the value before it, of
 * whatever type, or no value. */
static void _ak_setting_take_back(NSUserDefaults* d, NSString* k, id before) {
    if (before) [d setObject:before forKey:k];
    else [d removeObjectForKey:k];
}

int32_t jx_ak_setting_set(const char* domain, const char* key, const char* value) {
    if (!key || !value) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSString* k = _ak_utf8(key);
    NSString* v = _ak_utf8(value);
    int32_t ok = 0;
    NSUserDefaults* d = k && v ? _jx_ak_defaults(domain) : nil;
    if (d) {
        id before = [[d objectForKey:k] retain];
        [d setObject:v forKey:k];
        /* The setter answers whether the value reached the disk, as removal does. */
        ok = [d synchronize] ? 1 : 0;
        if (!ok) _ak_setting_take_back(d, k, before);
        [before release];
        [d release];
    }
    [pool drain];
    return ok;
}

int32_t jx_ak_setting_remove(const char* domain, const char* key) {
    if (!key) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSString* k = _ak_utf8(key);
    NSUserDefaults* d = k ? _jx_ak_defaults(domain) : nil;
    int32_t ok = 0;
    if (d) {
        id before = [[d objectForKey:k] retain];
        [d removeObjectForKey:k];
        /* The removal answers whether it reached the disk: a key that stays
         * there would be read again at the next start. */
        ok = [d synchronize] ? 1 : 0;
        if (!ok) _ak_setting_take_back(d, k, before);
        [before release];
        [d release];
    }
    [pool drain];
    return ok;
}

/* ---- sound ---------------------------------------------------------------------------------------- */
static NSMutableArray* g_sounds;

int32_t jx_ak_audio_play(const int16_t* pcm, int32_t frames, int32_t rate) {
    const int32_t size = jx_ak_wave_size(frames, rate);
    if (!pcm || !size) return 0;
    if (!g_sounds) g_sounds = [[NSMutableArray alloc] init];
    for (NSUInteger i = [g_sounds count]; i > 0; --i)
        if (![[g_sounds objectAtIndex:i - 1] isPlaying]) [g_sounds removeObjectAtIndex:i - 1];
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSMutableData* wave = [NSMutableData dataWithLength:(NSUInteger)size];
    int32_t ok = 0;
    if (wave && jx_ak_wave_build((uint8_t*)[wave mutableBytes], pcm, frames, rate)) {
        NSSound* sound = [[NSSound alloc] initWithData:wave];
        if (sound && [sound play]) {
            [g_sounds addObject:sound];
            ok = 1;
        }
        [sound release];
    }
    [pool drain];
    return ok;
}

int32_t jx_ak_audio_playing(void) {
    int32_t n = 0;
    for (NSUInteger i = 0; g_sounds && i < [g_sounds count]; ++i)
        if ([[g_sounds objectAtIndex:i] isPlaying]) ++n;
    return n;
}

/* ---- icons ------------------------------------------------------------------------------------------- */
static NSBitmapImageRep* _ak_rgba_rep(int32_t w, int32_t h, NSUInteger format) {
    return [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:NULL pixelsWide:w pixelsHigh:h bitsPerSample:8
                                              samplesPerPixel:4 hasAlpha:YES isPlanar:NO
                                               colorSpaceName:NSDeviceRGBColorSpace bitmapFormat:format
                                                  bytesPerRow:4 * w bitsPerPixel:32];
}

int32_t jx_ak_app_set_icon(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    if (!data || w < 1 || h < 1 || w > INT32_MAX / 4 / h) return 0;
    NSBitmapImageRep* rep = _ak_rgba_rep(w, h, NSAlphaNonpremultipliedBitmapFormat);
    if (!rep) return 0;
    if (!jx_ak_icon_rgba(data, w, h, format, [rep bitmapData])) {
        [rep release];
        return 0;
    }
    NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(w, h)];
    [image addRepresentation:rep];
    [rep release];
    NSApplication* app = [NSApplication sharedApplication];
    [app setApplicationIconImage:image];
    [image release];
    return [app applicationIconImage] ? 1 : 0;
}

int32_t jx_ak_app_icon_pixel(int32_t x, int32_t y, int32_t* outW, int32_t* outH) {
    NSImage* image = [[NSApplication sharedApplication] applicationIconImage];
    if (!image) return -1;
    const NSSize size = [image size];
    const int32_t w = (int32_t)(size.width + 0.5), h = (int32_t)(size.height + 0.5);
    if (outW) *outW = w;
    if (outH) *outH = h;
    if (x < 0 || y < 0 || w < 1 || h < 1 || x >= w || y >= h) return -1;
    NSBitmapImageRep* rep = _ak_rgba_rep(w, h, 0);
    if (!rep) return -1;
    [NSGraphicsContext saveGraphicsState];
    [NSGraphicsContext setCurrentContext:[NSGraphicsContext graphicsContextWithBitmapImageRep:rep]];
    [image drawInRect:NSMakeRect(0, 0, w, h)];
    [NSGraphicsContext restoreGraphicsState];
    const unsigned char* p = [rep bitmapData] + (size_t)y * (size_t)[rep bytesPerRow] + 4 * (size_t)x;
    const int32_t v = (p[0] << 16) | (p[1] << 8) | p[2];
    [rep release];
    return v;
}

void jx_ak_window_set_icon(int32_t handle, const char* path) {
    NSWindow* w = _ak_window(handle);
    if (!w) return;
    if (!path || !path[0] || !strchr(path, '/')) {
        [w setRepresentedURL:nil];
        return;
    }
    [w setRepresentedURL:[NSURL fileURLWithPath:_ak_text(path)]];
}

int32_t jx_ak_window_icon(int32_t handle, char* buf, int32_t size) {
    if (buf && size > 0) buf[0] = 0;
    NSWindow* w = _ak_window(handle);
    NSURL* url = w ? [w representedURL] : nil;
    if (!url) return 0;
    if (buf && size > 0) jx_ak_copy_cut(buf, size, [[url path] UTF8String]);
    return 1;
}

/* ---- snapshots ----------------------------------------------------------------------------------------- */
int32_t jx_ak_window_snapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    if (handle < 1 || handle >= JX_AK_WINDOWS || !out || w < 1 || h < 1 || !_ak_draw_view(handle)) return 0;
    if (w > INT32_MAX / 4 / h) return 0;
    NSWindow* win = _ak_window(handle);
    NSView* view = win ? [win contentView] : _ak_draw_view(handle);
    if (!view) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    const NSRect b = [view bounds];
    const double vy = jx_ak_snapshot_vy(b.origin.y, b.size.height, [view isFlipped] ? 1 : 0, y, h);
    const double vx = b.origin.x + x;
    int32_t ok = 0;
    NSBitmapImageRep* rep = _ak_rgba_rep(w, h, 0);
    if (rep) [rep setSize:NSMakeSize(w, h)]; /* one point is one pixel whatever the screen */
    NSGraphicsContext* ctx = rep ? [NSGraphicsContext graphicsContextWithBitmapImageRep:rep] : nil;
    if (ctx) {
        [NSGraphicsContext saveGraphicsState];
        [NSGraphicsContext setCurrentContext:ctx];
        NSColor* bg = win ? [win backgroundColor] : [NSColor windowBackgroundColor];
        [[bg colorUsingColorSpace:[NSColorSpace deviceRGBColorSpace]] setFill];
        NSRectFill(NSMakeRect(0, 0, w, h));
        CGContextTranslateCTM([ctx CGContext], -x, -(vy - b.origin.y));
        [view displayRectIgnoringOpacity:NSMakeRect(vx, vy, w, h) inContext:ctx];
        [NSGraphicsContext restoreGraphicsState];
        jx_ak_snapshot_words([rep bitmapData], (int32_t)[rep bytesPerRow], w, h, out);
        ok = 1;
    }
    [rep release];
    [pool drain];
    return ok;
}

/* ---- helpers ----------------------------------------------------------------------------------------------- */
const char* jx_ak_env(const char* name) {
    const char* v = name ? getenv(name) : NULL;
    return v ? v : "";
}

int32_t jx_ak_file_size(const char* path) {
    FILE* f = path ? jx_ak_fopen(path, "rb") : NULL;
    if (!f) return -1;
    long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    fclose(f);
    return n < 0 || n > INT32_MAX ? -1 : (int32_t)n;
}

int32_t jx_ak_read_file(const char* path, uint8_t* buf, int32_t len) {
    FILE* f = path ? jx_ak_fopen(path, "rb") : NULL;
    if (!f) return -1;
    const size_t n = buf && len > 0 ? fread(buf, 1, (size_t)len, f) : 0;
    fclose(f);
    return (int32_t)n;
}

/* ---- service hooks ------------------------------------------------------------------------------------------ */
void jx_ak_run_for(int32_t ms) {
    [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:ms / 1000.0]];
}

/* phys_footprint, what Activity Monitor calls the process's memory; -1 when
 * the system does not report it (a record shorter than its revision 1). */
int32_t jx_ak_test_footprint_kb(void) {
    task_vm_info_data_t info;
    unsigned int count = (unsigned int)(sizeof info / 4);
    memset(&info, 0, sizeof info);
    if (task_info(mach_task_self_, TASK_VM_INFO, (int*)&info, &count) != 0 || count < TASK_VM_INFO_REV1_COUNT)
        return -1;
    return (int32_t)(info.phys_footprint / 1024);
}

/* ---- alerts ---------------------------------------------------------------------------------------------------- */
/* The alert of alertRun: style, message and informative text from the
 * '|'-separated lines, one button per part of buttons. Autoreleased. */
static NSAlert* _ak_make_alert(int32_t icon, const char* lines, const char* buttons) {
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
    [alert setAlertStyle:icon < 3 ? 1 : 2];
    char* message = jx_ak_part(lines, 0);
    [alert setMessageText:_ak_text(message)];
    free(message);
    if (jx_ak_part_count(lines) >= 2) {
        char* rest = jx_ak_parts_rest(lines);
        [alert setInformativeText:_ak_text(rest)];
        free(rest);
    }
    /* Escape answers the last button, whatever the titles: AppKit gives it
     * to any button titled "Cancel" instead, which is taken back from all
     * but the last. The first keeps Return, its one key, when it is the
     * only button. */
    const int32_t n = jx_ak_part_count(buttons);
    for (int32_t i = 0; i < n; ++i) {
        char* title = jx_ak_part(buttons, i);
        NSButton* b = [alert addButtonWithTitle:_ak_text(title)];
        if (i > 0 && i < n - 1 && strcmp(title, "Cancel") == 0) [b setKeyEquivalent:_ak_text("")];
        if (i > 0 && i == n - 1) [b setKeyEquivalent:_ak_text("\033")];
        free(title);
    }
    return alert;
}

/* defaultBtn is not used: the native alert's own default-button rule applies. */
int32_t jx_ak_alert(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_ABORT, nil);
    const NSInteger response = _ak_failing() ? -1001 : [_ak_make_alert(icon, lines, buttons) runModal];
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    [pool drain];
    return (int32_t)(response - 999);
}

/* ---- panels ------------------------------------------------------------------------------------------------------- */
/* A confirmed panel's path reaches out only when it fits whole: a path cut
 * short would name another file. */
static int32_t _ak_panel_result(NSSavePanel* panel, char* out, int32_t outCap) {
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_ABORT, nil);
    const NSInteger response = _ak_failing() ? 0 : [panel runModal];
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    if (response != 1) return 0;
    NSString* path = [[panel URL] path];
    const char* s = path ? [path UTF8String] : NULL;
    return s ? jx_ak_copy_path(out, outCap, s) : 0;
}

int32_t jx_ak_open_panel(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    if (!jx_ak_interactive() || !out || outCap < 1) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [panel setCanChooseFiles:YES];
    [panel setCanChooseDirectories:NO];
    [panel setAllowsMultipleSelection:NO];
    if (prompt && prompt[0]) [panel setPrompt:_ak_text(prompt)];
    if (startDir && startDir[0]) [panel setDirectoryURL:[NSURL fileURLWithPath:_ak_text(startDir)]];
    const int32_t ok = _ak_panel_result(panel, out, outCap);
    [pool drain];
    return ok;
}

int32_t jx_ak_save_panel(const char* prompt, const char* startDir, const char* defaultName, char* out,
                         int32_t outCap) {
    if (!jx_ak_interactive() || !out || outCap < 1) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSSavePanel* panel = [NSSavePanel savePanel];
    [panel setCanCreateDirectories:YES];
    if (prompt && prompt[0]) [panel setMessage:_ak_text(prompt)];
    if (startDir && startDir[0]) [panel setDirectoryURL:[NSURL fileURLWithPath:_ak_text(startDir)]];
    if (defaultName && defaultName[0]) [panel setNameFieldStringValue:_ak_text(defaultName)];
    const int32_t ok = _ak_panel_result(panel, out, outCap);
    [pool drain];
    return ok;
}

/* The colour chooser's accessory buttons end its modal run. */
@interface JXColorDone : NSObject
- (void)ok:(id)sender;
- (void)cancel:(id)sender;
@end
@implementation JXColorDone
- (void)ok:(id)sender { [[NSApplication sharedApplication] stopModalWithCode:1]; }
- (void)cancel:(id)sender { [[NSApplication sharedApplication] stopModalWithCode:0]; }
@end

/* The font chooser's target: follows the font manager's changes. */
@interface JXFontDone : NSObject {
@public
    NSFont* font;
    int64_t code;
}
- (void)changeFont:(id)sender;
- (void)ok:(id)sender;
- (void)cancel:(id)sender;
- (void)jxDropFont;
@end
@implementation JXFontDone
- (void)changeFont:(id)sender {
    NSFont* f = [[NSFontManager sharedFontManager] convertFont:font];
    [f retain];
    [font release];
    font = f;
}
- (void)ok:(id)sender {
    code = 1;
    [[NSApplication sharedApplication] stopModal];
}
- (void)cancel:(id)sender {
    code = 0;
    [[NSApplication sharedApplication] stopModal];
}
- (void)jxDropFont {
    [font release];
    font = nil;
}
@end

/* "Cancel" and "Select" (Return) aimed at target. Autoreleased. */
static NSView* _ak_accessory_bar(id target) {
    NSView* bar = [[[NSView alloc] initWithFrame:NSMakeRect(0, 0, 240, 40)] autorelease];
    const struct {
        const char* title;
        double x;
        const char* action;
    } buttons[2] = {{"Cancel", 20, "cancel:"}, {"Select", 128, "ok:"}};
    for (int i = 0; i < 2; ++i) {
        NSButton* b = [[NSButton alloc] initWithFrame:NSMakeRect(buttons[i].x, 6, 100, 30)];
        [b setTitle:_ak_text(buttons[i].title)];
        [b setBezelStyle:1];
        if (i == 1) [b setKeyEquivalent:_ak_text("\r")];
        [b setTarget:target];
        [b setAction:sel_registerName(buttons[i].action)];
        [bar addSubview:b];
        [b release];
    }
    return bar;
}

static void _ak_srgb_bytes(NSColor* c, int32_t* r, int32_t* g, int32_t* b) {
    CGFloat cr = 0, cg = 0, cb = 0, ca = 0;
    [[c colorUsingColorSpace:[NSColorSpace sRGBColorSpace]] getRed:&cr green:&cg blue:&cb alpha:&ca];
    if (r) *r = (int32_t)(cr * 255 + 0.5);
    if (g) *g = (int32_t)(cg * 255 + 0.5);
    if (b) *b = (int32_t)(cb * 255 + 0.5);
}

int32_t jx_ak_color_panel(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    if (!jx_ak_interactive()) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSApplication* app = [NSApplication sharedApplication];
    NSColorPanel* panel = [NSColorPanel sharedColorPanel];
    [panel setShowsAlpha:NO];
    [panel setColor:[NSColor colorWithSRGBRed:r / 255.0 green:g / 255.0 blue:b / 255.0 alpha:1]];
    JXColorDone* done = [[JXColorDone alloc] init];
    [panel setAccessoryView:_ak_accessory_bar(done)];
    [panel makeKeyAndOrderFront:nil];
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_ABORT, nil);
    const NSInteger code = _ak_failing() ? -1001 : [app runModalForWindow:panel];
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    [panel setAccessoryView:nil];
    [panel orderOut:nil];
    [done release];
    if (code == 1) _ak_srgb_bytes([panel color], outR, outG, outB);
    [pool drain];
    return code == 1 ? 1 : 0;
}

int32_t jx_ak_font_panel(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic, char* outFamily,
                         int32_t outCap, int32_t* outSize, int32_t* outBold, int32_t* outItalic) {
    if (!jx_ak_interactive()) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSApplication* app = [NSApplication sharedApplication];
    NSFontManager* fm = [NSFontManager sharedFontManager];
    const double size = inSize < 1 ? 12 : inSize;
    NSFont* start = [NSFont fontWithName:_ak_text(inFamily) size:size];
    if (!start) start = [NSFont systemFontOfSize:size];
    if (inBold) start = [fm convertFont:start toHaveTrait:NSFontBoldTrait];
    if (inItalic) start = [fm convertFont:start toHaveTrait:NSFontItalicTrait];
    JXFontDone* done = [[JXFontDone alloc] init];
    done->font = [start retain];
    done->code = 0;
    [fm setTarget:done];
    [fm setAction:sel_registerName("changeFont:")];
    [fm setSelectedFont:start isMultiple:NO];
    NSFontPanel* panel = [fm fontPanel:YES];
    [panel setAccessoryView:_ak_accessory_bar(done)];
    [panel makeKeyAndOrderFront:nil];
    _ak_nested_loop(1);
    _ak_loop_push(JX_AK_ENDS_BY_ABORT, nil);
    if (!_ak_failing()) [app runModalForWindow:panel];
    _ak_loop_pop(1);
    _ak_nested_loop(0);
    [panel setAccessoryView:nil];
    [panel orderOut:nil];
    [fm setTarget:nil];
    int32_t ok = 0;
    if (done->code == 1) {
        NSFont* chosen = done->font ? done->font : start;
        if (outFamily && outCap >= 1) jx_ak_copy_cut(outFamily, outCap, [[chosen familyName] UTF8String]);
        if (outSize) *outSize = (int32_t)([chosen pointSize] + 0.5);
        const NSUInteger traits = [fm traitsOfFont:chosen];
        if (outBold) *outBold = (traits & NSFontBoldTrait) ? 1 : 0;
        if (outItalic) *outItalic = (traits & NSFontItalicTrait) ? 1 : 0;
        ok = 1;
    }
    [done jxDropFont];
    [done release];
    [pool drain];
    return ok;
}

/* ---- dumps and probes -------------------------------------------------------------------------------------------- */
/* Colours are autoreleased: each row's go with a pool of its own. */
typedef struct {
    NSBitmapImageRep* rep;
    NSAutoreleasePool* pool;
} _ak_rep_reader;

static void _ak_rep_pixel(void* ctx, int32_t x, int32_t y, double rgba[4]) {
    _ak_rep_reader* r = ctx;
    if (x == 0) {
        [r->pool drain];
        r->pool = [[NSAutoreleasePool alloc] init];
    }
    NSColor* c = [[r->rep colorAtX:x y:y] colorUsingColorSpace:[NSColorSpace deviceRGBColorSpace]];
    CGFloat cr = 0, cg = 0, cb = 0, ca = 0;
    [c getRed:&cr green:&cg blue:&cb alpha:&ca];
    rgba[0] = cr, rgba[1] = cg, rgba[2] = cb, rgba[3] = ca;
}

int32_t _akWriteRepPPM(NSBitmapImageRep* rep, const char* path) {
    if (!rep) return 0;
    _ak_rep_reader reader = {rep, [[NSAutoreleasePool alloc] init]};
    const int32_t ok =
        jx_ak_ppm_write(path, (int32_t)[rep pixelsWide], (int32_t)[rep pixelsHigh], _ak_rep_pixel, &reader);
    [reader.pool drain];
    return ok;
}

NSBitmapImageRep* _ak_render(NSView* view) {
    const NSRect b = [view bounds];
    NSBitmapImageRep* rep = [view bitmapImageRepForCachingDisplayInRect:b];
    if (rep) [view cacheDisplayInRect:b toBitmapImageRep:rep];
    return rep;
}

int32_t jx_ak_dump_ppm(const char* path) { return _akWriteRepPPM(_ak_last_rep(), path); }

int32_t jx_ak_test_frame_dump(int32_t handle, const char* path) {
    NSWindow* w = _ak_window(handle);
    NSView* frame = w ? [[w contentView] superview] : nil;
    if (!frame) return 0;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [w layoutIfNeeded];
    const int32_t ok = _akWriteRepPPM(_ak_render(frame), path);
    [pool drain];
    return ok;
}

int32_t jx_ak_alert_dump(int32_t icon, const char* lines, const char* buttons, const char* path) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSAlert* alert = _ak_make_alert(icon, lines, buttons);
    [alert layout];
    NSView* content = [[alert window] contentView];
    const int32_t ok = content ? _akWriteRepPPM(_ak_render(content), path) : 0;
    [pool drain];
    return ok;
}

/* Components as stored, without conversion: a probe outside the bitmap reads zeros. */
static void _ak_probe(int32_t x, int32_t y, CGFloat c[4]) {
    c[0] = c[1] = c[2] = c[3] = 0;
    [[_ak_last_rep() colorAtX:x y:y] getRed:&c[0] green:&c[1] blue:&c[2] alpha:&c[3]];
}

int32_t jx_ak_pixel(int32_t handle, int32_t x, int32_t y) {
    if (!_ak_last_rep()) return -1;
    CGFloat c[4];
    _ak_probe(x, y, c);
    return (jx_ak_probe_channel(c[0]) << 16) | (jx_ak_probe_channel(c[1]) << 8) | jx_ak_probe_channel(c[2]);
}

int32_t jx_ak_pixel_alpha(int32_t handle, int32_t x, int32_t y) {
    if (!_ak_last_rep()) return -1;
    CGFloat c[4];
    _ak_probe(x, y, c);
    return jx_ak_probe_channel(c[3]);
}

int32_t jx_ak_test_control_text(int32_t handle, int32_t node, char* buf, int32_t size) {
    if (buf && size >= 1) buf[0] = 0;
    NSView* ctl = _ak_control_at(handle, node);
    if (!ctl || !buf || size < 1) return 0;
    NSString* text = nil;
    if ([ctl isKindOfClass:objc_getClass("NSButton")]) text = [(NSButton*)ctl title];
    else if ([ctl isKindOfClass:objc_getClass("NSTextField")]) text = [(NSControl*)ctl stringValue];
    if (!text) return 0;
    jx_ak_copy_cut(buf, size, [text UTF8String]);
    return 1;
}

/* The native text view of a node: the control itself or the document of its scroll view. */
static NSTextView* _ak_text_view_at(int32_t handle, int32_t node) {
    NSView* v = _ak_control_at(handle, node);
    if (v && [v isKindOfClass:objc_getClass("NSScrollView")]) v = [(NSScrollView*)v documentView];
    return v && [v isKindOfClass:objc_getClass("NSTextView")] ? (NSTextView*)v : nil;
}

void jx_ak_test_textview_type(int32_t handle, int32_t node, const char* text) {
    NSTextView* tv = _ak_text_view_at(handle, node);
    if (!tv) return;
    const NSRange keep = {NSNotFound, 0}; /* replace the current selection */
    [tv insertText:_ak_text(text) replacementRange:keep];
}

int32_t jx_ak_test_textview_key(int32_t handle, int32_t node, int32_t key, int32_t shift) {
    NSTextView* tv = _ak_text_view_at(handle, node);
    NSWindow* w = tv ? [tv window] : nil;
    if (!w) return 0;
    [w makeFirstResponder:tv];
    char utf8[4] = {0};
    const unsigned u = (unsigned)key & 0xFFFF;
    if (u < 0x80) utf8[0] = (char)u;
    else if (u < 0x800) utf8[0] = (char)(0xC0 | (u >> 6)), utf8[1] = (char)(0x80 | (u & 63));
    else utf8[0] = (char)(0xE0 | (u >> 12)), utf8[1] = (char)(0x80 | ((u >> 6) & 63)), utf8[2] = (char)(0x80 | (u & 63));
    NSString* s = _ak_text(utf8);
    NSEvent* e = [NSEvent keyEventWithType:NSEventTypeKeyDown location:NSMakePoint(0, 0)
                             modifierFlags:shift ? 0x120000 : 0x100000 timestamp:0 windowNumber:[w windowNumber]
                                   context:nil characters:s charactersIgnoringModifiers:s isARepeat:NO keyCode:0];
    return [w performKeyEquivalent:e] ? 1 : 0;
}

void jx_ak_test_runloop(void) {
    [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.02]];
}

int32_t jx_ak_test_hidden_window(int32_t handle, int32_t w, int32_t h) {
    if (handle < 1 || handle >= JX_AK_WINDOWS) return 0;
    NSWindow* win = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, w, h) styleMask:15 backing:2 defer:NO];
    [win setReleasedWhenClosed:NO];
    [win setTitle:_ak_text("Jaxtor")];
    _ak_install_window(handle, win, [win contentView]);
    [win release];
    return 1;
}
