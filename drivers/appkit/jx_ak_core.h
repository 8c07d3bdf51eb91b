/* The AppKit bridge's plain logic, kept apart from the Objective-C so it is
 * compiled and tested on every build: stroke-stream walking, stroke styles,
 * the font weight scale, clip radii, bitmap layouts, the pixel-image cache,
 * wheel packing and clock conversion.
 *
 * Sections: strokes · fonts and clips · pixels and the image cache · input ·
 * clocks. */
#ifndef JX_AK_CORE_H
#define JX_AK_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- strokes --------------------------------------------------------------------------- */
/* Path building steps that jx_ak_stroke_walk emits. */
typedef struct jx_ak_path_sink {
    void* ctx;
    void (*move)(void* ctx, double x, double y);
    void (*line)(void* ctx, double x, double y);
    void (*curve)(void* ctx, double c1x, double c1y, double c2x, double c2y, double x, double y);
    void (*close)(void* ctx);
} jx_ak_path_sink;

/* Walks a native stroke stream of n words into path steps. A line or curve
 * without a current point starts the path with a move to its end point; a
 * close without one is skipped; a word that is no opcode, or an op whose
 * words run past n, ends the walk. Answers the number of steps emitted. */
int32_t jx_ak_stroke_walk(const int32_t* ops, int32_t n, const jx_ak_path_sink* sink);

/* Line cap for both ends from the larger of the two caps: 0 butt, 1 round,
 * 2 square (the native cap numbering). */
int32_t jx_ak_cap_style(int32_t startCap, int32_t endCap);
/* Line join: 0 miter, 2 bevel, every other value round. */
int32_t jx_ak_join_style(int32_t join);
/* At most 8 dash lengths into out; lengths of 0 or less become 1. Answers the
 * count, 0 for no dash. */
#define JX_AK_MAX_DASH 8
int32_t jx_ak_dash_pattern(const int32_t* dash, int32_t ndash, double out[JX_AK_MAX_DASH]);

/* ---- fonts and clips ----------------------------------------------------------------- */
/* The native weight value of a toolkit weight (100..900). */
double jx_ak_font_weight(int32_t weight);
/* A size below 1 means 12 points. */
double jx_ak_font_size(int32_t size);
/* Widths and ascents reach the toolkit as whole points, rounded up. */
int32_t jx_ak_ceil_points(double v);
/* Corner radius of a rounded clip: min(radius, w / 2, h / 2). */
double jx_ak_clip_radius(int32_t w, int32_t h, int32_t radius);

/* ---- pixels and the image cache -------------------------------------------------------- */
/* Bitmap info of a pixel format: 0xAARRGGBB words (format 1) are 32-bit
 * little-endian with alpha first (0x2004); anything else is R, G, B, A bytes
 * with alpha last (3). Neither is premultiplied. */
uint32_t jx_ak_bitmap_info(int32_t format);

/* The images made for drawPixels, eight at most, each over the cache's own
 * copy of the caller's pixels: a hit needs the same address, size, format and
 * the same bytes, so a buffer that changed or was freed and reused never
 * draws an old picture, and nothing of the caller's is referenced after the
 * call. An evicted entry releases its image and its copy. */
#define JX_AK_PIXCACHE 8
typedef struct jx_ak_pixcache_entry {
    const void* key;   /* the caller's address at insertion, compared only */
    int32_t w, h, format;
    uint8_t* copy;     /* w * 4 * h bytes, owned */
    void* image;       /* made over copy; null = empty entry */
} jx_ak_pixcache_entry;
typedef struct jx_ak_pixcache {
    jx_ak_pixcache_entry e[JX_AK_PIXCACHE];
    int32_t next;                      /* the slot the next new image takes */
    void (*release)(void* image);      /* frees an image (may be null) */
} jx_ak_pixcache;

/* The image of an entry that matches, or null. */
void* jx_ak_pixcache_find(jx_ak_pixcache* c, const uint8_t* data, int32_t w, int32_t h, int32_t format);
/* Copies the pixels into the next slot (evicting what it held) and answers
 * the copy for the caller to make the image over; null when w * 4 * h does
 * not fit or memory runs out. */
uint8_t* jx_ak_pixcache_prepare(jx_ak_pixcache* c, const uint8_t* data, int32_t w, int32_t h, int32_t format);
/* Stores the image made over the slot's copy and advances the turn; a null
 * image empties the slot again. */
void jx_ak_pixcache_commit(jx_ak_pixcache* c, void* image);
/* Releases every entry. */
void jx_ak_pixcache_clear(jx_ak_pixcache* c);

/* ---- input ---------------------------------------------------------------------------------- */
/* The wheel amount of a scroll: the delta as it is for a precise device, in
 * hundredths of a line otherwise, truncated and kept in 16 bits. */
int32_t jx_ak_wheel_amount(double deltaY, int32_t precise);
/* The extra value of a Wheel event: handle in the high 16 bits, amount in the low. */
int32_t jx_ak_wheel_extra(int32_t handle, int32_t amount);

/* ---- clocks ------------------------------------------------------------------------------------ */
/* A non-negative count (milliseconds or microseconds) as a 32-bit value that
 * wraps modulo 2^32, the way a tick counter does, rather than overflowing. */
int32_t jx_ak_clock_wrap(double count);

/* ---- native controls ---------------------------------------------------------------------- */
/* The toolkit's autoresize mask (left 1, right 2, top 4, bottom 8, flexible
 * width 16, flexible height 32) as AppKit's, in the flipped draw view: width
 * sizable (2) for flexible width or both left and right, height sizable (16)
 * for flexible height or both top and bottom, min-x margin (1) for right
 * without left, min-y margin (8) for bottom without top; never the max margins. */
uint32_t jx_ak_autoresize_mask(int32_t mask);
/* How many bytes of UTF-8 text s fit in at most `room` bytes without cutting
 * a character: the length itself when it fits, else the last character
 * boundary at or below room. 0 for null text or room below 1. */
int32_t jx_ak_utf8_fit(const char* s, int32_t room);
/* n words 0xAARRGGBB as bytes R, G, B, A (straight alpha, as given). */
void jx_ak_argb_to_rgba(const uint32_t* px, size_t n, uint8_t* out);

#ifdef __cplusplus
}
#endif

#endif
