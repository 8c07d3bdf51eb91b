/* Sections: strokes · fonts and clips · pixels and the image cache · input · clocks. */
#include "drivers/appkit/jx_ak_core.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

/* ---- strokes --------------------------------------------------------------------------- */
int32_t jx_ak_stroke_walk(const int32_t* ops, int32_t n, const jx_ak_path_sink* sink) {
    if (!ops || n < 1 || !sink) return 0;
    int32_t steps = 0, i = 0, current = 0;
    while (i < n) {
        const int32_t op = ops[i];
        if (op == 0 || op == 1) {  /* move, line */
            if (i + 3 > n) break;
            const double x = ops[i + 1], y = ops[i + 2];
            if (op == 1 && current) sink->line(sink->ctx, x, y);
            else sink->move(sink->ctx, x, y);
            current = 1;
            i += 3;
        } else if (op == 2) {      /* curve */
            if (i + 7 > n) break;
            const int32_t* p = ops + i + 1;
            if (current) sink->curve(sink->ctx, p[0], p[1], p[2], p[3], p[4], p[5]);
            else sink->move(sink->ctx, p[4], p[5]);
            current = 1;
            i += 7;
        } else if (op == 3) {      /* close */
            if (current) sink->close(sink->ctx);
            else {
                i += 1;
                continue;
            }
            i += 1;
        } else {
            break;
        }
        ++steps;
    }
    return steps;
}

int32_t jx_ak_cap_style(int32_t startCap, int32_t endCap) {
    const int32_t cap = startCap > endCap ? startCap : endCap;
    return cap == 1 ? 1 : cap == 2 ? 2 : 0;
}

int32_t jx_ak_join_style(int32_t join) { return join == 0 ? 0 : join == 2 ? 2 : 1; }

int32_t jx_ak_dash_pattern(const int32_t* dash, int32_t ndash, double out[JX_AK_MAX_DASH]) {
    if (!dash || ndash < 1) return 0;
    const int32_t m = ndash < JX_AK_MAX_DASH ? ndash : JX_AK_MAX_DASH;
    for (int32_t k = 0; k < m; ++k) out[k] = dash[k] > 0 ? (double)dash[k] : 1.0;
    return m;
}

/* ---- fonts and clips ----------------------------------------------------------------- */
double jx_ak_font_weight(int32_t w) {
    if (w <= 100) return -0.8;
    if (w <= 300) return -0.4;
    if (w <= 400) return 0.0;
    if (w <= 500) return 0.23;
    if (w <= 600) return 0.3;
    if (w <= 700) return 0.4;
    if (w <= 800) return 0.56;
    return 0.62;
}

double jx_ak_font_size(int32_t size) { return size < 1 ? 12.0 : (double)size; }

int32_t jx_ak_ceil_points(double v) {
    if (!(v > 0)) return 0;  /* also NaN */
    const double c = ceil(v);
    return c >= 2147483647.0 ? 2147483647 : (int32_t)c;
}

double jx_ak_clip_radius(int32_t w, int32_t h, int32_t radius) {
    double r = radius;
    if (r > w / 2.0) r = w / 2.0;
    if (r > h / 2.0) r = h / 2.0;
    return r;
}

/* ---- pixels and the image cache -------------------------------------------------------- */
uint32_t jx_ak_bitmap_info(int32_t format) { return format == 1 ? 0x2004u : 3u; }

static size_t pixBytes(int32_t w, int32_t h) {
    if (w < 1 || h < 1) return 0;
    const uint64_t n = (uint64_t)w * 4u * (uint64_t)h;
    return n > (uint64_t)SIZE_MAX / 2 ? 0 : (size_t)n;
}

static void releaseEntry(jx_ak_pixcache* c, jx_ak_pixcache_entry* e) {
    if (e->image && c->release) c->release(e->image);
    free(e->copy);
    memset(e, 0, sizeof *e);
}

void* jx_ak_pixcache_find(jx_ak_pixcache* c, const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    const size_t bytes = pixBytes(w, h);
    if (!c || !data || !bytes) return NULL;
    for (int32_t k = 0; k < JX_AK_PIXCACHE; ++k) {
        jx_ak_pixcache_entry* e = &c->e[k];
        if (e->image && e->key == data && e->w == w && e->h == h && e->format == format &&
            memcmp(e->copy, data, bytes) == 0)
            return e->image;
    }
    return NULL;
}

uint8_t* jx_ak_pixcache_prepare(jx_ak_pixcache* c, const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    const size_t bytes = pixBytes(w, h);
    if (!c || !data || !bytes) return NULL;
    if (c->next < 0 || c->next >= JX_AK_PIXCACHE) c->next = 0;
    jx_ak_pixcache_entry* e = &c->e[c->next];
    releaseEntry(c, e);
    e->copy = (uint8_t*)malloc(bytes);
    if (!e->copy) return NULL;
    memcpy(e->copy, data, bytes);
    e->key = data;
    e->w = w;
    e->h = h;
    e->format = format;
    return e->copy;
}

void jx_ak_pixcache_commit(jx_ak_pixcache* c, void* image) {
    if (!c) return;
    if (c->next < 0 || c->next >= JX_AK_PIXCACHE) c->next = 0;
    jx_ak_pixcache_entry* e = &c->e[c->next];
    if (!image) {
        releaseEntry(c, e);
        return;
    }
    e->image = image;
    c->next = (c->next + 1) % JX_AK_PIXCACHE;
}

void jx_ak_pixcache_clear(jx_ak_pixcache* c) {
    if (!c) return;
    for (int32_t k = 0; k < JX_AK_PIXCACHE; ++k) releaseEntry(c, &c->e[k]);
    c->next = 0;
}

/* ---- input ---------------------------------------------------------------------------------- */
int32_t jx_ak_wheel_amount(double deltaY, int32_t precise) {
    double v = precise ? deltaY : deltaY * 100.0;
    if (!(v == v)) return 0;
    v = trunc(v);
    /* Keep the low 16 bits of the integer amount, read back as signed. */
    const double m = fmod(v, 65536.0);
    int32_t i = (int32_t)m;
    return (int32_t)(int16_t)(uint16_t)(i & 0xFFFF);
}

int32_t jx_ak_wheel_extra(int32_t handle, int32_t amount) {
    return (int32_t)(((uint32_t)handle << 16) | ((uint32_t)amount & 0xFFFFu));
}

/* ---- clocks ------------------------------------------------------------------------------------ */
int32_t jx_ak_clock_wrap(double count) {
    if (!(count > 0)) return 0;
    const double w = fmod(floor(count), 4294967296.0);
    return (int32_t)(uint32_t)w;
}

/* ---- native controls ---------------------------------------------------------------------- */
uint32_t jx_ak_autoresize_mask(int32_t mask) {
    const int left = mask & 1, right = mask & 2, top = mask & 4, bottom = mask & 8;
    uint32_t out = 0;
    if ((mask & 16) || (left && right)) out |= 2;
    if ((mask & 32) || (top && bottom)) out |= 16;
    if (right && !left) out |= 1;
    if (bottom && !top) out |= 8;
    return out;
}

int32_t jx_ak_utf8_fit(const char* s, int32_t room) {
    if (!s || room < 1) return 0;
    int32_t n = 0;
    while (n < room && s[n]) ++n;
    if (s[n] == 0) return n;  /* all of it fits */
    /* Back off continuation bytes (10xxxxxx): the cut falls before the character they belong to. */
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
    return n;
}

void jx_ak_argb_to_rgba(const uint32_t* px, size_t n, uint8_t* out) {
    if (!px || !out) return;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = px[i];
        out[4 * i] = (uint8_t)(v >> 16);
        out[4 * i + 1] = (uint8_t)(v >> 8);
        out[4 * i + 2] = (uint8_t)v;
        out[4 * i + 3] = (uint8_t)(v >> 24);
    }
}
