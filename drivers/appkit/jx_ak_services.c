/* See jx_ak_services.h. Sections: clocks · sound · icons and snapshots ·
 * panels and alerts · GL surfaces · drop indicator · dumps. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* tm_gmtoff, gmtime_r and localtime_r */
#endif
#include "drivers/appkit/jx_ak_services.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* ---- clocks ------------------------------------------------------------------------------------ */
void jx_ak_utc_fields(int64_t sec, int32_t usec, int32_t out7[7]) {
    if (!out7) return;
    memset(out7, 0, 7 * sizeof(int32_t));
    const time_t t = (time_t)sec;
    struct tm tm;
    if (!gmtime_r(&t, &tm)) return;
    out7[0] = tm.tm_year + 1900;
    out7[1] = tm.tm_mon + 1;
    out7[2] = tm.tm_mday;
    out7[3] = tm.tm_hour;
    out7[4] = tm.tm_min;
    out7[5] = tm.tm_sec;
    out7[6] = usec < 0 ? 0 : usec > 999999 ? 999999 : usec;
}

int32_t jx_ak_local_offset_at(int64_t sec) {
    const time_t t = (time_t)sec;
    struct tm tm;
    if (!localtime_r(&t, &tm)) return 0;
    return (int32_t)(tm.tm_gmtoff / 60);
}

void jx_ak_now_utc(int32_t* out7) {
    struct timeval tv;
    if (gettimeofday(&tv, NULL) != 0) {
        if (out7) memset(out7, 0, 7 * sizeof(int32_t));
        return;
    }
    jx_ak_utc_fields((int64_t)tv.tv_sec, (int32_t)tv.tv_usec, out7);
}

int32_t jx_ak_local_offset_minutes(void) { return jx_ak_local_offset_at((int64_t)time(NULL)); }

/* ---- sound ----------------------------------------------------------------------------------------- */
int32_t jx_ak_wave_size(int32_t frames, int32_t rate) {
    if (frames <= 0 || rate <= 0 || frames > (INT32_MAX - JX_AK_WAVE_HEADER) / 2) return 0;
    return JX_AK_WAVE_HEADER + 2 * frames;
}

static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8), p[2] = (uint8_t)(v >> 16), p[3] = (uint8_t)(v >> 24);
}
static void put16(uint8_t* p, uint16_t v) { p[0] = (uint8_t)v, p[1] = (uint8_t)(v >> 8); }

int32_t jx_ak_wave_build(uint8_t* out, const int16_t* pcm, int32_t frames, int32_t rate) {
    const int32_t size = jx_ak_wave_size(frames, rate);
    if (!out || !pcm || !size) return 0;
    const uint32_t data = 2u * (uint32_t)frames;
    memcpy(out, "RIFF", 4);
    put32(out + 4, data + 36);
    memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 1);
    put32(out + 24, (uint32_t)rate);
    put32(out + 28, 2u * (uint32_t)rate);
    put16(out + 32, 2);
    put16(out + 34, 16);
    memcpy(out + 36, "data", 4);
    put32(out + 40, data);
    /* Samples are little-endian in the file, whatever the host's order. */
    for (int32_t i = 0; i < frames; ++i) put16(out + 44 + 2 * i, (uint16_t)pcm[i]);
    return size;
}

/* ---- icons and snapshots ------------------------------------------------------------------------------ */
int32_t jx_ak_icon_rgba(const uint8_t* src, int32_t w, int32_t h, int32_t format, uint8_t* dst) {
    if (!src || !dst || w < 1 || h < 1 || w > INT32_MAX / 4 / h) return 0;
    const size_t n = (size_t)w * (size_t)h;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* s = src + 4 * i;
        uint8_t* d = dst + 4 * i;
        if (format == 1) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
        else d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = s[3];
    }
    return 1;
}

double jx_ak_snapshot_vy(double by, double bh, int32_t flipped, int32_t y, int32_t h) {
    return flipped ? by + y : by + bh - y - h;
}

void jx_ak_snapshot_words(const uint8_t* rgba, int32_t rowBytes, int32_t w, int32_t h, uint32_t* out) {
    if (!rgba || !out || w < 1 || h < 1) return;
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* p = rgba + (size_t)row * (size_t)rowBytes;
        for (int32_t col = 0; col < w; ++col, p += 4)
            out[(size_t)row * (size_t)w + (size_t)col] =
                0xFF000000u | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | (uint32_t)p[2];
    }
}

/* ---- panels and alerts ------------------------------------------------------------------------------------ */
int32_t jx_ak_copy_path(char* out, int32_t cap, const char* s) {
    if (!out || cap < 1 || !s) return 0;
    const size_t n = strlen(s);
    if (n > (size_t)cap - 1) return 0;
    memcpy(out, s, n);
    memset(out + n, 0, (size_t)cap - n);
    return 1;
}

void jx_ak_copy_cut(char* out, int32_t cap, const char* s) {
    if (!out || cap < 1) return;
    snprintf(out, (size_t)cap, "%s", s ? s : "");
}

int32_t jx_ak_part_count(const char* s) {
    int32_t n = 1;
    for (const char* p = s; p && *p; ++p)
        if (*p == '|') ++n;
    return n;
}

char* jx_ak_part(const char* s, int32_t i) {
    const char* p = s ? s : "";
    for (int32_t k = 0; k < i && p; ++k) {
        p = strchr(p, '|');
        if (p) ++p;
    }
    if (i < 0 || !p) p = "";
    const char* end = strchr(p, '|');
    const size_t n = end ? (size_t)(end - p) : strlen(p);
    char* r = malloc(n + 1);
    if (!r) return NULL;
    memcpy(r, p, n);
    r[n] = 0;
    return r;
}

char* jx_ak_parts_rest(const char* s) {
    const char* bar = s ? strchr(s, '|') : NULL;
    char* r = strdup(bar ? bar + 1 : "");
    for (char* p = r; p && *p; ++p)
        if (*p == '|') *p = '\n';
    return r;
}

/* ---- GL surfaces ---------------------------------------------------------------------------------------------- */
void jx_ak_gl_fit(double bw, double bh, double scale, const int32_t* limits, int32_t testMax, int32_t* pw,
                  int32_t* ph) {
    if (scale <= 0) scale = 1;
    double W = bw * scale, H = bh * scale;
    if (limits) {
        int32_t m = limits[0];
        for (int i = 1; i < 4; ++i)
            if (limits[i] > 0 && limits[i] < m) m = limits[i];
        if (testMax > 0 && (m < 1 || testMax < m)) m = testMax;
        const double big = W > H ? W : H;
        if (m >= 1 && big > m) {
            W = W * m / big;
            H = H * m / big;
        }
    }
    const int32_t w = W >= 1 ? (W < 2147483647.0 ? (int32_t)W : 2147483647) : 1;
    const int32_t h = H >= 1 ? (H < 2147483647.0 ? (int32_t)H : 2147483647) : 1;
    if (pw) *pw = w;
    if (ph) *ph = h;
}

int32_t jx_ak_gl_slot_of(void* const peers[JX_AK_GL_SLOTS], const void* view) {
    if (!view) return -1;
    for (int32_t i = 0; i < JX_AK_GL_SLOTS; ++i)
        if (peers[i] == view) return i;
    return -1;
}

int32_t jx_ak_gl_slot_free(void* const peers[JX_AK_GL_SLOTS]) {
    for (int32_t i = 0; i < JX_AK_GL_SLOTS; ++i)
        if (!peers[i]) return i;
    return -1;
}

/* ---- drop indicator -------------------------------------------------------------------------------------------- */
void jx_ak_line_controls(double ax, double ay, double bx, double by, double c[4]) {
    const double d = bx - ax, half = (d < 0 ? -d : d) / 2, u = half > 30 ? half : 30;
    const double s = d >= 0 ? 1 : -1;
    c[0] = ax + s * u, c[1] = ay, c[2] = bx - s * u, c[3] = by;
}

/* ---- files ------------------------------------------------------------------------------------------------------ */
FILE* jx_ak_fopen(const char* path, const char* mode) {
    const int write = mode && mode[0] == 'w';
    if (!path || !mode || (!write && mode[0] != 'r')) {
        errno = EINVAL;
        return NULL;
    }
    const int fd = write ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    FILE* f = fdopen(fd, write ? "wb" : "rb");
    if (!f) {
        const int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

/* ---- dumps ------------------------------------------------------------------------------------------------------ */
static double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

int32_t jx_ak_ppm_channel(double c, double alpha) {
    c = clamp01(c);
    alpha = clamp01(alpha);
    return (int32_t)((c * alpha + (1 - alpha)) * 255);
}

int32_t jx_ak_probe_channel(double c) { return (int32_t)(clamp01(c) * 255 + 0.5); }

int32_t jx_ak_ppm_write(const char* path, int32_t w, int32_t h, jx_ak_pixel_fn get, void* ctx) {
    if (!path || !get || w < 1 || h < 1) return 0;
    FILE* f = jx_ak_fopen(path, "wb");
    if (!f) return 0;
    int ok = fprintf(f, "P6\n%d %d\n255\n", (int)w, (int)h) > 0;
    for (int32_t y = 0; y < h && ok; ++y)
        for (int32_t x = 0; x < w && ok; ++x) {
            double px[4] = {0, 0, 0, 0};
            get(ctx, x, y, px);
            const unsigned char b[3] = {(unsigned char)jx_ak_ppm_channel(px[0], px[3]),
                                        (unsigned char)jx_ak_ppm_channel(px[1], px[3]),
                                        (unsigned char)jx_ak_ppm_channel(px[2], px[3])};
            ok = fwrite(b, 1, 3, f) == 3;
        }
    if (fclose(f) != 0) ok = 0;
    if (!ok) unlink(path);
    return ok ? 1 : 0;
}
