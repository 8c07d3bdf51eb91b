/* The plain logic of the AppKit bridge's services, kept apart from the
 * Objective-C so every build compiles and tests it: the clocks' calendar
 * answers, the in-memory WAVE file, icon and snapshot pixel conversion, the
 * output copies of the panels, the alert's text splitting, the GL surface
 * sizes and slot table, and the PPM writer of the automation dumps.
 *
 * Sections: clocks · sound · icons and snapshots · panels and alerts · GL
 * surfaces · drop indicator · dumps. */
#ifndef JX_AK_SERVICES_H
#define JX_AK_SERVICES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- clocks -------------------------------------------------------------------------------- */
/* The time sec (seconds since 1970) and usec broken down in UTC: year, month
 * 1..12, day 1..31, hour, minute, second, microsecond. All zero when the time
 * cannot be broken down. */
void jx_ak_utc_fields(int64_t sec, int32_t usec, int32_t out7[7]);
/* Minutes east of UTC of the local time zone at time sec (rounded toward zero). */
int32_t jx_ak_local_offset_at(int64_t sec);
/* The same two for the current time. */
void jx_ak_now_utc(int32_t* out7);
int32_t jx_ak_local_offset_minutes(void);

/* ---- sound ----------------------------------------------------------------------------------- */
#define JX_AK_WAVE_HEADER 44
/* Bytes of the WAVE file of frames mono 16-bit samples: 44 + 2 * frames; 0
 * when frames or rate is not positive or the file would not fit 32 bits. */
int32_t jx_ak_wave_size(int32_t frames, int32_t rate);
/* Writes that file into out (at least jx_ak_wave_size bytes); the bytes
 * written, 0 on bad arguments. */
int32_t jx_ak_wave_build(uint8_t* out, const int16_t* pcm, int32_t frames, int32_t rate);

/* ---- icons and snapshots ----------------------------------------------------------------------- */
/* w * h pixels into R, G, B, A bytes: format 1 reads 0xAARRGGBB words stored
 * little-endian (bytes B, G, R, A), every other format R, G, B, A bytes.
 * 0 when w or h is below 1 or w * 4 * h does not fit 32 bits. */
int32_t jx_ak_icon_rgba(const uint8_t* src, int32_t w, int32_t h, int32_t format, uint8_t* dst);
/* Vertical origin in the view of a top-down rectangle (y, h) of a view whose
 * bounds start at by with height bh: by + y when flipped, else by + bh - y - h. */
double jx_ak_snapshot_vy(double by, double bh, int32_t flipped, int32_t y, int32_t h);
/* Rows of R, G, B, A bytes (rowBytes apart, top row first) as opaque
 * 0xFFRRGGBB words into out[row * w + column]. */
void jx_ak_snapshot_words(const uint8_t* rgba, int32_t rowBytes, int32_t w, int32_t h, uint32_t* out);

/* ---- panels and alerts --------------------------------------------------------------------------- */
/* Copies the chosen path s into out only when all of it fits with its
 * terminating zero (the rest of out zero-filled); 1 then, else 0 with out
 * untouched, so a caller never gets another file's name. */
int32_t jx_ak_copy_path(char* out, int32_t cap, const char* s);
/* Copies s cut to cap - 1 bytes and terminated; nothing when out is null or cap < 1. */
void jx_ak_copy_cut(char* out, int32_t cap, const char* s);
/* The parts of s separated by '|': their number (1 for an empty or null s). */
int32_t jx_ak_part_count(const char* s);
/* Part i of s (empty when i is out of range) as a new string for free(). */
char* jx_ak_part(const char* s, int32_t i);
/* The parts from the second on, joined by '\n', as a new string for free();
 * the empty string when s has one part. */
char* jx_ak_parts_rest(const char* s);

/* ---- GL surfaces ------------------------------------------------------------------------------------ */
#define JX_AK_GL_SLOTS 8
/* The pixel size of a surface view of bw x bh points at the backing scale
 * (1 when scale <= 0). limits (texture, renderbuffer, viewport w, viewport h)
 * is null when no GL context is current; otherwise the smallest positive one,
 * lowered further by testMax > 0, caps the larger side, keeping the aspect.
 * Each result is truncated and at least 1. */
void jx_ak_gl_fit(double bw, double bh, double scale, const int32_t* limits, int32_t testMax, int32_t* pw,
                  int32_t* ph);
/* The slot whose peer is view, or -1 (a null view matches nothing). */
int32_t jx_ak_gl_slot_of(void* const peers[JX_AK_GL_SLOTS], const void* view);
/* The lowest slot without a peer, or -1 when all are in use. A destroyed
 * surface clears its peer, so its slot serves the next view. */
int32_t jx_ak_gl_slot_free(void* const peers[JX_AK_GL_SLOTS]);

/* ---- drop indicator ----------------------------------------------------------------------------- */
/* Control points of the indicator's S-shaped curve from a to b: with
 * d = bx - ax and u = max(|d| / 2, 30), (ax + u, ay) and (bx - u, by) when
 * d >= 0, mirrored ((ax - u, ay) and (bx + u, by)) for a line drawn leftwards. */
void jx_ak_line_controls(double ax, double ay, double bx, double by, double c[4]);

/* ---- files ------------------------------------------------------------------------------------------ */
/* fopen whose descriptor is close-on-exec from the start, so a program the
 * application starts inherits none of the driver's files; mode is "rb" or
 * "wb" (created 0666 less the umask, truncated). Null on failure, errno set. */
FILE* jx_ak_fopen(const char* path, const char* mode);

/* ---- dumps ------------------------------------------------------------------------------------------ */
/* A channel of a PPM dump: c over white by alpha, (c * a + (1 - a)) * 255
 * truncated; the inputs are clamped to 0..1. */
int32_t jx_ak_ppm_channel(double c, double alpha);
/* A probe's channel: c * 255 + 0.5 truncated, c clamped to 0..1. */
int32_t jx_ak_probe_channel(double c);
/* Writes a raw P6 file of w x h pixels read through get (red, green, blue,
 * alpha, each 0..1, row 0 at the top); 1 when written, 0 when w or h is
 * below 1 or the file cannot be written (a partial file is removed). */
typedef void (*jx_ak_pixel_fn)(void* ctx, int32_t x, int32_t y, double rgba[4]);
int32_t jx_ak_ppm_write(const char* path, int32_t w, int32_t h, jx_ak_pixel_fn get, void* ctx);

#ifdef __cplusplus
}
#endif

#endif
