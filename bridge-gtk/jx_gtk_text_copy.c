/* Text between the toolkit and GTK: copying text the user typed into a
 * caller's fixed buffer, and repairing text that is not UTF-8 before GTK
 * sees it. Plain C without GTK, so both can be tested and fuzzed on their own. */
#include <stdlib.h>
#include <string.h>

#include "jx_gtk.h"

int jx_gtk_copy_text(char* buf, int cap, const char* text) {
    if (!buf || cap <= 0) return -1;
    if (!text) text = "";
    size_t n = strlen(text);
    if (n > (size_t)cap - 1) {
        /* Cut before the character that would not fit whole: back off over
         * continuation bytes (10xxxxxx) to the start of that character. */
        n = (size_t)cap - 1;
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    }
    memcpy(buf, text, n);
    memset(buf + n, 0, (size_t)cap - n);
    return (int)n;
}

/* The length of the well-formed, non-zero UTF-8 sequence at p (of `left`
 * bytes), or 0: no overlong forms, surrogates or code points past U+10FFFF. */
static int seq_len(const unsigned char* p, size_t left) {
    const unsigned c = p[0];
    if (c == 0) return 0;
    if (c < 0x80) return 1;
    int more;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return 0;
    if ((size_t)more >= left) return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return more + 1;
}

/* The bytes a bad sequence at p spans: its lead byte and the continuation
 * bytes that lead claims (as many as follow it). */
static size_t bad_len(const unsigned char* p, size_t left) {
    const unsigned c = p[0];
    int more = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
    size_t k = 1;
    while (more-- > 0 && k < left && (p[k] & 0xC0) == 0x80) ++k;
    return k;
}

const char* jx_gtk_utf8(const char* s, int n, char** owned, int* len, int* map) {
    *owned = NULL;
    if (!s) {
        if (len) *len = 0;
        return NULL;
    }
    const size_t size = n < 0 ? strlen(s) : (size_t)n;
    const unsigned char* in = (const unsigned char*)s;
    size_t at = 0;
    for (int k; at < size && (k = seq_len(in + at, size - at)) > 0;) at += (size_t)k;
    if (at == size) {
        if (map)
            for (size_t b = 0; b <= size; ++b) map[b] = (int)b;
        if (len) *len = (int)size;
        return s;
    }
    /* Each bad sequence (at least one byte) becomes three bytes. */
    char* out = malloc(size * 3 + 1);
    if (!out) {
        if (len) *len = 0;
        return "";
    }
    size_t o = 0;
    for (size_t b = 0; b < size;) {
        const int k = seq_len(in + b, size - b);
        const size_t span = k > 0 ? (size_t)k : bad_len(in + b, size - b);
        if (map)
            for (size_t i = 0; i < span; ++i) map[b + i] = (int)(o + (k > 0 ? i : 0));
        if (k > 0) {
            memcpy(out + o, in + b, span);
            o += span;
        } else {
            memcpy(out + o, "\xEF\xBF\xBD", 3);
            o += 3;
        }
        b += span;
    }
    if (map) map[size] = (int)o;
    out[o] = 0;
    *owned = out;
    if (len) *len = (int)o;
    return out;
}
