/* Cairo drawing primitives and text. Each draws into gCr, the context of the
 * paint in progress, and does nothing outside a paint; measuring works at any
 * time on private 1 x 1 contexts.
 *
 * Sections: clips · fills · pixels · native stroke stream · text · measuring. */
#include <math.h>
#include <stdlib.h>

#include "jx_gtk_private.h"

/* ---- clips -------------------------------------------------------------------------- */
void jx_gtk_clip(int x, int y, int w, int h) {
    if (!gCr) return;
    cairo_save(gCr);
    cairo_rectangle(gCr, x, y, w, h);
    cairo_clip(gCr);
}

void jx_gtk_clip_round(int x, int y, int w, int h, int radius) {
    if (!gCr) return;
    cairo_save(gCr);
    /* The width is tested first: a narrow rectangle takes half its width even
     * when its height is smaller still. */
    double r = radius;
    if (w < 2 * radius) r = w * 0.5;
    else if (h < 2 * radius) r = h * 0.5;
    cairo_new_path(gCr);
    if (w < 1 || h < 1) {
        cairo_rectangle(gCr, 0, 0, 0, 0);
    } else if (r <= 0) {
        cairo_rectangle(gCr, x, y, w, h);
    } else {
        cairo_new_sub_path(gCr);
        cairo_arc(gCr, x + w - r, y + r, r, -G_PI / 2, 0);
        cairo_arc(gCr, x + w - r, y + h - r, r, 0, G_PI / 2);
        cairo_arc(gCr, x + r, y + h - r, r, G_PI / 2, G_PI);
        cairo_arc(gCr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
        cairo_close_path(gCr);
    }
    cairo_clip(gCr);
}

void jx_gtk_clip_end(void) {
    if (gCr) cairo_restore(gCr);
}

/* ---- fills ------------------------------------------------------------------------------ */
static void set_rgba(int r, int g, int b, int a) {
    cairo_set_source_rgba(gCr, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

void jx_gtk_fill(int x, int y, int w, int h, int r, int g, int b, int a) {
    if (!gCr) return;
    set_rgba(r, g, b, a);
    cairo_rectangle(gCr, x, y, w, h);
    cairo_fill(gCr);
}

void jx_gtk_clear(int x, int y, int w, int h) {
    if (!gCr) return;
    cairo_save(gCr);
    cairo_set_operator(gCr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(gCr, x, y, w, h);
    cairo_fill(gCr);
    cairo_restore(gCr);
}

void jx_gtk_circle(int cx, int cy, int radius, int r, int g, int b) {
    if (!gCr) return;
    set_rgba(r, g, b, 255);
    cairo_new_path(gCr);
    cairo_arc(gCr, cx, cy, radius, 0, 2 * G_PI);
    cairo_fill(gCr);
}

void jx_gtk_tri(int x0, int y0, int x1, int y1, int x2, int y2, int r, int g, int b) {
    if (!gCr) return;
    set_rgba(r, g, b, 255);
    cairo_move_to(gCr, x0, y0);
    cairo_line_to(gCr, x1, y1);
    cairo_line_to(gCr, x2, y2);
    cairo_close_path(gCr);
    cairo_fill(gCr);
}

void jx_gtk_poly(const int16_t* xy, int n, int r, int g, int b, int a) {
    if (!gCr || !xy || n <= 2) return;
    set_rgba(r, g, b, a);
    cairo_move_to(gCr, xy[0], xy[1]);
    for (int i = 1; i < n; ++i) cairo_line_to(gCr, xy[2 * i], xy[2 * i + 1]);
    cairo_close_path(gCr);
    cairo_set_fill_rule(gCr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(gCr);
}

/* ---- pixels ------------------------------------------------------------------------------- */
/* One premultiplied pixel of the source, 0xAARRGGBB. */
static uint32_t premultiplied(const uint8_t* src, int format) {
    unsigned red, green, blue;
    const unsigned a = src[3];
    if (format == 1) { /* memory order B G R A: the word 0xAARRGGBB on little-endian */
        blue = src[0];
        green = src[1];
        red = src[2];
    } else {
        red = src[0];
        green = src[1];
        blue = src[2];
    }
    red = (red * a + 127) / 255;
    green = (green * a + 127) / 255;
    blue = (blue * a + 127) / 255;
    return a << 24 | red << 16 | green << 8 | blue;
}

static int clamp_int(double v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : (int)v; }

/* Only the part of the source that lands inside the paint's clip is copied,
 * and a source drawn smaller than it is is first averaged down by whole
 * factors: a paint costs memory for what it shows, not for the whole image
 * (a 16000 x 16000 image is 1 GiB). */
void jx_gtk_draw_pixels(const uint8_t* data, int w, int h, int format, int sx, int sy, int sw, int sh, int dx,
                        int dy, int dw, int dh, int alpha) {
    if (!gCr || !data || alpha <= 0 || dw <= 0 || dh <= 0 || w < 1 || h < 1) return;
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    /* 64-bit sums: a huge source size must not wrap back inside the buffer. */
    const int width = (int64_t)sx + sw <= w ? sw : w - sx;
    const int height = (int64_t)sy + sh <= h ? sh : h - sy;
    if (width < 1 || height < 1) return;
    /* The clip, in source pixels of [sx, sx + width) x [sy, sy + height). */
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(gCr, &cx0, &cy0, &cx1, &cy1);
    const double perX = (double)width / dw, perY = (double)height / dh;
    /* Source pixels per device pixel decide the averaging factor. */
    double ux = 1, uy = 1;
    cairo_user_to_device_distance(gCr, &ux, &uy);
    ux = fabs(ux) > 0 ? fabs(ux) : 1;
    uy = fabs(uy) > 0 ? fabs(uy) : 1;
    const int kx = perX / ux >= 2 ? (int)(perX / ux) : 1;
    const int ky = perY / uy >= 2 ? (int)(perY / uy) : 1;
    /* Two reduced pixels of margin on each side: the bilinear filter reads
     * the neighbours of the pixels at the clip's edge. Starts are kept on
     * multiples of the factor, so the averaged pixels stay the same as the
     * view scrolls. */
    int x0 = clamp_int(floor((cx0 - dx) * perX) - 2 * kx, 0, width);
    int y0 = clamp_int(floor((cy0 - dy) * perY) - 2 * ky, 0, height);
    const int x1 = clamp_int(ceil((cx1 - dx) * perX) + 2 * kx, 0, width);
    const int y1 = clamp_int(ceil((cy1 - dy) * perY) + 2 * ky, 0, height);
    x0 -= x0 % kx;
    y0 -= y0 % ky;
    if (x1 <= x0 || y1 <= y0) return;
    const int ow = (x1 - x0 + kx - 1) / kx, oh = (y1 - y0 + ky - 1) / ky;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ow, oh);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int row = 0; row < oh; ++row) {
        uint32_t* out = (uint32_t*)(dst + (size_t)row * (size_t)stride);
        const int r0 = y0 + row * ky, r1 = r0 + ky < y1 ? r0 + ky : y1;
        for (int col = 0; col < ow; ++col) {
            const int c0 = x0 + col * kx, c1 = c0 + kx < x1 ? c0 + kx : x1;
            if (kx == 1 && ky == 1) {
                out[col] = premultiplied(data + ((size_t)(sy + r0) * (size_t)w + (size_t)(sx + c0)) * 4, format);
                continue;
            }
            /* The box's average, channel by channel (premultiplied). */
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int r = r0; r < r1; ++r) {
                const uint8_t* src = data + ((size_t)(sy + r) * (size_t)w + (size_t)(sx + c0)) * 4;
                for (int c = c0; c < c1; ++c, src += 4) {
                    const uint32_t p = premultiplied(src, format);
                    sum[0] += p >> 24;
                    sum[1] += (p >> 16) & 255;
                    sum[2] += (p >> 8) & 255;
                    sum[3] += p & 255;
                }
            }
            const uint64_t n = (uint64_t)(r1 - r0) * (uint64_t)(c1 - c0), half = n / 2;
            out[col] = (uint32_t)((sum[0] + half) / n) << 24 | (uint32_t)((sum[1] + half) / n) << 16 |
                       (uint32_t)((sum[2] + half) / n) << 8 | (uint32_t)((sum[3] + half) / n);
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_save(gCr);
    cairo_translate(gCr, dx, dy);
    cairo_scale(gCr, (double)dw / width, (double)dh / height);
    cairo_rectangle(gCr, 0, 0, width, height);
    cairo_clip(gCr);
    cairo_translate(gCr, x0, y0);
    cairo_scale(gCr, kx, ky);
    cairo_set_source_surface(gCr, s, 0, 0);
    cairo_pattern_t* p = cairo_get_source(gCr);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(gCr, alpha >= 255 ? 1.0 : alpha / 255.0);
    cairo_restore(gCr);
    cairo_surface_destroy(s);
}

/* ---- native stroke stream ------------------------------------------------------------------ */
void jx_gtk_stroke_path(const int32_t* ops, int n, double width, int startCap, int endCap, int join,
                        const int32_t* dash, int ndash, int phase, int r, int g, int b, int a) {
    if (!gCr || !ops || n < 1 || !(width > 0)) return;
    cairo_save(gCr);
    set_rgba(r, g, b, a);
    cairo_set_line_width(gCr, width);
    cairo_set_line_join(gCr, join == 0 ? CAIRO_LINE_JOIN_MITER
                              : join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                          : CAIRO_LINE_JOIN_ROUND);
    /* One cap for the whole stroke, from the larger code: 1 round, 2 square,
     * anything else (none, arrow: the painter fills arrow heads) butt. */
    const int cap = startCap > endCap ? startCap : endCap;
    cairo_set_line_cap(gCr, cap == 1 ? CAIRO_LINE_CAP_ROUND : cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    if (dash && ndash >= 1) {
        double d[8];
        const int m = ndash < 8 ? ndash : 8;
        for (int i = 0; i < m; ++i) d[i] = dash[i] < 1 ? 1.0 : dash[i];
        cairo_set_dash(gCr, d, m, phase);
    } else {
        cairo_set_dash(gCr, NULL, 0, 0);
    }
    cairo_new_path(gCr);
    int i = 0;
    while (i < n) {
        const int32_t op = ops[i];
        const int words = op == 0 || op == 1 ? 3 : op == 2 ? 7 : op == 3 ? 1 : 0;
        if (words == 0 || i + words > n) break;  /* unknown or cut short: stroke what was built */
        const int32_t* p = ops + i + 1;
        switch (op) {
            case 0: cairo_move_to(gCr, p[0], p[1]); break;
            case 1: cairo_line_to(gCr, p[0], p[1]); break;
            case 2: cairo_curve_to(gCr, p[0], p[1], p[2], p[3], p[4], p[5]); break;
            default: cairo_close_path(gCr); break;
        }
        i += words;
    }
    cairo_stroke(gCr);
    cairo_restore(gCr);
}

/* ---- text --------------------------------------------------------------------------------------- */
/* Selects the font on cr and answers the line's ascent in pixels. */
static int select_font(cairo_t* cr, const char* family, int size, int bold, int italic) {
    const double px = size < 1 ? 13 : size;
    cairo_select_font_face(cr, family && *family ? family : "sans-serif",
                           italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, px);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    return fe.ascent > 0 ? (int)(fe.ascent + 0.5) : (int)(px * 0.8);
}

/* Cairo puts a context into an error state on text that is not UTF-8, and
 * everything drawn on it afterwards is lost: such text is repaired first. */
static const char* valid_text(const char* s, char** owned) {
    *owned = NULL;
    if (!s || g_utf8_validate(s, -1, NULL)) return s;
    *owned = g_utf8_make_valid(s, -1);
    return *owned;
}

static void draw_text(const char* s, int x, int y, const char* family, int size, int bold, int italic, int r,
                      int g, int b, int a) {
    if (!gCr || !s) return;
    set_rgba(r, g, b, a);
    const int ascent = select_font(gCr, family, size, bold, italic);
    cairo_move_to(gCr, x, y + ascent);
    char* owned;
    cairo_show_text(gCr, valid_text(s, &owned));
    g_free(owned);
    cairo_new_path(gCr);
}

void jx_gtk_text(const char* s, int x, int y, int r, int g, int b, int a, int size) {
    draw_text(s, x, y, "", size, 0, 0, r, g, b, a);
}

void jx_gtk_text_weight(const char* s, int x, int y, const char* family, int size, int weight, int italic, int r,
                        int g, int b, int a) {
    draw_text(s, x, y, family, size, weight > 599, italic, r, g, b, a);
}

void jx_gtk_text_font(const char* s, int x, int y, int r, int g, int b, const char* family, int size, int bold,
                      int italic) {
    draw_text(s, x, y, family, size, bold != 0, italic, r, g, b, 255);
}

/* ---- measuring ------------------------------------------------------------------------------------ */
/* Created on first use and kept: measuring needs no paint and no surface per call. */
static cairo_t* measure_context(cairo_t** slot) {
    if (!*slot) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        *slot = cairo_create(s);
        cairo_surface_destroy(s);
    }
    return *slot;
}

static cairo_t* gMeasureWidth;
static cairo_t* gMeasureWeight;
static cairo_t* gMeasureAscent;

static int text_width(cairo_t* cr, const char* s, const char* family, int size, int bold, int italic) {
    select_font(cr, family, size, bold, italic);
    if (!s || !*s) return 0;
    cairo_text_extents_t te;
    char* owned;
    cairo_text_extents(cr, valid_text(s, &owned), &te);
    g_free(owned);
    return (int)(te.x_advance + 0.5);
}

int jx_gtk_text_width(const char* s, const char* family, int size, int bold, int italic) {
    return text_width(measure_context(&gMeasureWidth), s, family, size, bold != 0, italic);
}

int jx_gtk_text_width_weight(const char* s, const char* family, int size, int weight, int italic) {
    return text_width(measure_context(&gMeasureWeight), s, family, size, weight > 599, italic);
}

int jx_gtk_text_ascent(const char* family, int size, int weight, int italic) {
    return select_font(measure_context(&gMeasureAscent), family, size, weight > 599, italic);
}
