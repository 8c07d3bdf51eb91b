// PNG decoder.
//
// Sections: class record · helpers · chunk walk · filters · samples and
// pixels · image · entry point.
#include "toolkit/media/JXPngInner.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
// Compiles the vector filters in; whether a row uses them is still decided at run time by
// jxMediaVectorCode() in unfilterRow.
#define JX_PNG_SSE2 1
#endif

#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXInflateInner.h"
#include "toolkit/media/JXPngEncode.h"

// ---- class record -----------------------------------------------------------------
JX_DEFINE_CLASS(JXPng, Object)
JX_DEFINE_CLASS(JXPngDecoder, Object)

JXPngDecoder::JXPngDecoder() = default;

Ref<String> JXPngDecoder::description() const {
    const uint16_t f[10] = {uint16_t(len),      uint16_t(pos),      uint16_t(width),
                            uint16_t(height),   uint16_t(depth),    uint16_t(colour),
                            uint16_t(channels), uint16_t(rowBytes), uint16_t(palCount),
                            uint16_t(trnsLen)};
    return String::_classDescribe("JXPngDecoder", f, 10, 0xFF);
}

// ---- helpers ---------------------------------------------------------------------------
uint32_t JXPngDecoder::be32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 128 or more shifted left by 24 would
    // overflow a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Samples per pixel. A palette pixel counts as one, its index. The default serves PNG_RGBA, as
// collect refuses unlisted colour types before calling this.
int32_t JXPngDecoder::channelsOf(int32_t t) {
    switch (t) {
        case PNG_GREY:
        case PNG_PAL: return 1;
        case PNG_RGB: return 3;
        case PNG_GA: return 2;
        default: return 4;
    }
}

// Picks whichever of left (a), above (b) and above-left (c) is nearest to a + b - c. With a = 10,
// b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is returned. Ties go to
// a, then b; the encoder's filterRow calls this same function, so the order must stay the same for
// both directions.
int32_t JXPngDecoder::paeth(int32_t a, int32_t b, int32_t c) {
    int32_t p = a + b - c;
    int32_t pa = p > a ? p - a : a - p;
    int32_t pb = p > b ? p - b : b - p;
    int32_t pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Restricts depth per colour type. sampleAt relies on this: it divides by the depth and expects
// packed samples to fill a byte evenly.
bool JXPngDecoder::validDepth(int32_t t, int32_t d) {
    switch (t) {
        case PNG_GREY: return d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
        case PNG_PAL: return d == 1 || d == 2 || d == 4 || d == 8;
        case PNG_RGB:
        case PNG_GA:
        case PNG_RGBA: return d == 8 || d == 16;
        default: return false;
    }
}

int32_t JXPngDecoder::scaleTo8(int32_t v, int32_t d) {
    // At 16 bits the callers pass what sampleAt returned, which is already the high byte, so
    // nothing is left to scale.
    if (d >= 8) return v;
    // The divisor is 1, 3 or 15, each a factor of 255, so the result is exact: sample 2 at depth 2
    // gives 2 * 255 / 3 = 170.
    return v * 255 / ((1 << d) - 1);
}

// ---- chunk walk -----------------------------------------------------------------------
bool JXPngDecoder::header() {
    static const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (!data || len < 8 || std::memcmp(data, sig, 8) != 0) return false;
    pos = 8;
    return true;
}

// Walks the chunks from pos, fills in the header, palette and transparency fields, and joins the
// bodies of all IDAT chunks into one malloc'd buffer that the caller must free. Returns null with
// *outLen = 0 on failure.
uint8_t* JXPngDecoder::collect(int32_t* outLen) {
    uint8_t* buf = nullptr;
    int64_t have = 0, cap = 0;
    bool ihdr = false;
    // Every failing exit goes through here so the partly filled buffer is released; free accepts
    // the null of a walk that has met no IDAT yet.
    auto fail = [&]() -> uint8_t* {
        std::free(buf);
        *outLen = 0;
        return nullptr;
    };
    for (;;) {
        int64_t remain = int64_t(len) - pos;
        // A chunk takes at least 12 bytes: length, type and CRC of 4 each, around a body that may
        // be empty.
        if (remain < 12) break;
        const uint8_t* c = data + pos;
        uint32_t L = be32(c);
        // The length is checked before anything past the type is read, so the CRC and the body lie
        // inside the data. Refusing the top bit also keeps the later casts to int32_t exact.
        if ((L & 0x80000000u) || int64_t(L) > remain - 12) return fail();
        // The CRC covers the 4 type bytes and the body but not the length field, hence the start
        // at c + 4 and the count L + 4.
        if (be32(c + 8 + L) != pngCrc32(c + 4, int32_t(L) + 4)) return fail();
        const uint8_t* type = c + 4;
        const uint8_t* body = c + 8;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (L < 13) return fail();
            uint32_t w = be32(body), h = be32(body + 4);
            int32_t d = body[8], t = body[9];
            // With the top bits clear, both sides fit the signed width and height fields set
            // below.
            if ((w & 0x80000000u) || (h & 0x80000000u) || w < 1 || h < 1) return fail();
            // These bytes are the compression, filter and interlace methods. Interlaced files are
            // refused here because build reads the rows as one top-to-bottom pass.
            if (body[10] || body[11] || body[12]) return fail();
            if (t != 0 && t != 2 && t != 3 && t != 4 && t != 6) return fail();
            if (!validDepth(t, d)) return fail();
            int32_t ch = channelsOf(t);
            // Rounds up to whole bytes: 5 pixels of 1-bit grey take (5 + 7) / 8 = 1 byte. The
            // filter byte is not included.
            int64_t rb = (int64_t(ch) * w * d + 7) / 8;
            // Sizes are kept in 32 bits: the scanlines with their filter bytes
            // must fit, and so must the image.
            if (!jxMediaSizeAllowed(w, h, maxPixels) || (rb + 1) * int64_t(h) > 0x7FFF0000) return fail();
            // The fields are written only once the whole header has passed, so build can rely on
            // their agreeing with each other.
            width = int32_t(w);
            height = int32_t(h);
            depth = d;
            colour = t;
            channels = ch;
            rowBytes = int32_t(rb);
            ihdr = true;
        } else if (!ihdr) {
            // IHDR must come first, because the size limits have to be settled before any other
            // chunk is used.
            return fail();
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // Counts whole 3-byte entries and stops at 256, which bounds the copy into palette.
            palCount = int32_t(L / 3 > 256 ? 256 : L / 3);
            std::memcpy(palette, body, size_t(palCount) * 3);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            trnsLen = int32_t(L > 256 ? 256 : L);
            std::memcpy(trns, body, size_t(trnsLen));
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // Capacity starts at 65536 and doubles, so a file split into many small IDAT chunks
            // does not reallocate for each. A running total of 100000 bytes ends at 131072.
            if (have + L > cap) {
                int64_t ncap = cap ? cap : 65536;
                while (ncap < have + L) ncap *= 2;
                auto* p = static_cast<uint8_t*>(std::realloc(buf, size_t(ncap)));
                // A failed realloc leaves the old block allocated and buf still pointing at it, so
                // fail() can free it.
                if (!p) return fail();
                buf = p;
                cap = ncap;
            }
            if (L) std::memcpy(buf + have, body, L);
            have += L;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // Ends the walk, so bytes following IEND are not looked at.
            break;
        }
        // Unrecognised chunk types also arrive here and are skipped after their CRC has been
        // checked.
        pos += int32_t(L) + 12;
    }
    // An IDAT with an empty body allocates nothing, so a file holding only such chunks fails like
    // one with none.
    if (!buf || have == 0) return fail();
    *outLen = int32_t(have);
    return buf;
}

// ---- filters ----------------------------------------------------------------------------
#if JX_PNG_SSE2
namespace {

// Rows of 3- or 4-byte pixels with a row above, one pixel per step: each
// pixel depends on the one before it, but its bytes are done at once.
// Built in registers: a copy through a stack slot would stall every pixel
// on store forwarding.
template <int32_t bpp>
inline __m128i loadPixel(const uint8_t* p) {
    uint32_t v;
    // Three bytes are read singly because a 4-byte copy at the last pixel would run past the end
    // of the row.
    if constexpr (bpp == 4) std::memcpy(&v, p, 4);
    else v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return _mm_cvtsi32_si128(int32_t(v));
}

template <int32_t bpp>
inline void storePixel(uint8_t* p, __m128i v) {
    const uint32_t w = uint32_t(_mm_cvtsi128_si32(v));
    // For 3-byte pixels the fourth byte belongs to the next pixel, which has not been unfiltered
    // yet and must not be overwritten.
    if constexpr (bpp == 4) {
        std::memcpy(p, &w, 4);
    } else {
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
        p[2] = uint8_t(w >> 16);
    }
}

// SSE2 has no 16-bit absolute value, so the larger of v and -v is taken. The inputs here stay
// within -510..510, so the negation cannot overflow.
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Whether the row was done here; false leaves it to the scalar loops.
template <int32_t bpp>
bool unfilterVector(int32_t type, uint8_t* c, const uint8_t* p, int32_t n) {
    // Zero stands for the missing pixel to the left of the row's first one, so the first pixel
    // needs no separate case. The returns of false for a null p happen before c is written,
    // leaving the row intact for the scalar code.
    const __m128i zero = _mm_setzero_si128();
    switch (type) {
        case PNG_FILTER_SUB: {
            __m128i a = zero;
            for (int32_t i = 0; i + bpp <= n; i += bpp) {
                a = _mm_add_epi8(a, loadPixel<bpp>(c + i));
                storePixel<bpp>(c + i, a);
            }
            return true;
        }
        case PNG_FILTER_UP: {
            if (!p) return false;
            int32_t i = 0;
            // Up depends only on the row above, not on neighbours in the same row, so 16 bytes can
            // be done at once.
            for (; i + 16 <= n; i += 16) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), _mm_add_epi8(x, b));
            }
            for (; i < n; i++) c[i] = uint8_t(c[i] + p[i]);
            return true;
        }
        case PNG_FILTER_AVERAGE: {
            if (!p) return false;
            // (a + b) >> 1 is the rounded-up average less the carry bit.
            const __m128i one = _mm_set1_epi8(1);
            __m128i a = zero;
            for (int32_t i = 0; i + bpp <= n; i += bpp) {
                __m128i b = loadPixel<bpp>(p + i);
                // For a = 3 and b = 6, _mm_avg_epu8 gives 5, the low bit of a ^ b is 1, and 5 - 1
                // = 4 equals 9 >> 1.
                __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
                a = _mm_add_epi8(loadPixel<bpp>(c + i), avg);
                storePixel<bpp>(c + i, a);
            }
            return true;
        }
        case PNG_FILTER_PAETH: {
            if (!p) return false;
            // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|;
            // a wins ties, then b.
            __m128i a = zero, cc = zero;
            for (int32_t i = 0; i + bpp <= n; i += bpp) {
                __m128i b = _mm_unpacklo_epi8(loadPixel<bpp>(p + i), zero);
                // Bytes are widened first because the differences are signed and their sum can
                // reach 510 either way, which 8-bit lanes cannot hold.
                __m128i da = _mm_sub_epi16(b, cc), db = _mm_sub_epi16(a, cc);
                __m128i pa = abs16(da), pb = abs16(db), pc = abs16(_mm_add_epi16(da, db));
                __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
                __m128i useA = _mm_cmpeq_epi16(pa, least), useB = _mm_cmpeq_epi16(pb, least);
                __m128i bc = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, cc));
                __m128i pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bc));
                // The prediction is one of a, b or cc and so already lies in 0..255; packing
                // narrows it without changing it. The addition then wraps modulo 256 as the filter
                // requires.
                __m128i x = _mm_add_epi8(loadPixel<bpp>(c + i), _mm_packus_epi16(pred, zero));
                storePixel<bpp>(c + i, x);
                a = _mm_unpacklo_epi8(x, zero);
                // The pixel above this one is the above-left neighbour of the next.
                cc = b;
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace
#endif

// Undoes one row's filter in place. cur and prev point at the filter bytes, n counts only the
// bytes after them, and prev must already be unfiltered, or null for the first row. bpp is the
// distance in bytes to the matching byte on the left.
void JXPngDecoder::unfilterRow(uint8_t* cur, const uint8_t* prev, int32_t n, int32_t bpp) {
    uint8_t* c = cur + 1;
    const uint8_t* p = prev ? prev + 1 : nullptr;
#if JX_PNG_SSE2
    // The vector code steps by whole pixels, so n must be a multiple of bpp. If it declines, the
    // row is unchanged and the loops below do the work.
    if (n % bpp == 0 && (bpp == 3 || bpp == 4) && jxMediaVectorCode() &&
        (bpp == 3 ? unfilterVector<3>(cur[0], c, p, n) : unfilterVector<4>(cur[0], c, p, n)))
        return;
#endif
    switch (cur[0]) {
        case PNG_FILTER_SUB:
            // Starts at the second pixel: the first has nothing to its left, so its prediction is
            // zero and its bytes stand.
            for (int32_t i = bpp; i < n; i++) c[i] = uint8_t(c[i] + c[i - bpp]);
            break;
        case PNG_FILTER_UP:
            // Above the first row everything counts as zero, so there Up changes nothing.
            if (p)
                for (int32_t i = 0; i < n; i++) c[i] = uint8_t(c[i] + p[i]);
            break;
        case PNG_FILTER_AVERAGE:
            if (p) {
                for (int32_t i = 0; i < bpp && i < n; i++) c[i] = uint8_t(c[i] + (p[i] >> 1));
                for (int32_t i = bpp; i < n; i++) c[i] = uint8_t(c[i] + ((p[i] + c[i - bpp]) >> 1));
            } else {
                for (int32_t i = bpp; i < n; i++) c[i] = uint8_t(c[i] + (c[i - bpp] >> 1));
            }
            break;
        case PNG_FILTER_PAETH:
            if (p) {
                // With a and c both zero, paeth(0, b, 0) always equals b, so the first pixel needs
                // only the byte above.
                for (int32_t i = 0; i < bpp && i < n; i++) c[i] = uint8_t(c[i] + p[i]);
                for (int32_t i = bpp; i < n; i++)
                    c[i] = uint8_t(c[i] + paeth(c[i - bpp], p[i], p[i - bpp]));
            } else {
                // With no row above, paeth(a, 0, 0) is a, which makes this the same as Sub.
                for (int32_t i = bpp; i < n; i++) c[i] = uint8_t(c[i] + c[i - bpp]);
            }
            break;
        default: break;
    }
}

// ---- samples and pixels ----------------------------------------------------------------
int32_t JXPngDecoder::sampleAt(const uint8_t* row, int32_t i) const {
    if (depth == 8) return row[i];
    // Takes the high byte of the big-endian sample; comparisons that need all 16 bits use
    // sampleFull.
    if (depth == 16) return row[2 * i];
    int32_t per = 8 / depth;
    // The leftmost sample sits in the highest bits. At depth 2, sample 5 is in byte 1 with shift 2
    // * (4 - 1 - 1) = 4, so bits 5 and 4 are read.
    int32_t shift = depth * (per - 1 - i % per);
    return (row[i / per] >> shift) & ((1 << depth) - 1);
}

int32_t JXPngDecoder::sampleFull(const uint8_t* row, int32_t i) const {
    if (depth == 16) return row[2 * i] * 256 + row[2 * i + 1];
    return sampleAt(row, i);
}

uint32_t JXPngDecoder::pixelOf(const uint8_t* row, int32_t x) const {
    // Index of the pixel's first sample, counted in samples rather than bytes; sampleAt does the
    // conversion.
    int32_t s = channels * x;
    uint32_t r = 0, g = 0, b = 0, a = 255;
    switch (colour) {
        case PNG_RGBA:
            r = sampleAt(row, s);
            g = sampleAt(row, s + 1);
            b = sampleAt(row, s + 2);
            a = sampleAt(row, s + 3);
            break;
        case PNG_RGB:
            r = sampleAt(row, s);
            g = sampleAt(row, s + 1);
            b = sampleAt(row, s + 2);
            // The transparent colour is three 2-byte values, so a shorter tRNS is ignored. At 16
            // bits all of each sample must match, or colours differing only in their low bytes
            // would become transparent too.
            if (trnsLen >= 6) {
                bool key;
                if (depth == 16)
                    key = sampleFull(row, s) == trns[0] * 256 + trns[1] &&
                          sampleFull(row, s + 1) == trns[2] * 256 + trns[3] &&
                          sampleFull(row, s + 2) == trns[4] * 256 + trns[5];
                else
                    key = int32_t(r) == trns[1] && int32_t(g) == trns[3] && int32_t(b) == trns[5];
                if (key) a = 0;
            }
            break;
        case PNG_GREY: {
            int32_t v = sampleAt(row, s);
            r = g = b = uint32_t(scaleTo8(v, depth));
            if (trnsLen >= 2) {
                // The key is compared with the raw sample, not the scaled one: at depth 4 a key of
                // 5 matches sample 5, although that sample is shown as 85.
                bool key = depth == 16 ? sampleFull(row, s) == trns[0] * 256 + trns[1] : v == trns[1];
                if (key) a = 0;
            }
            break;
        }
        case PNG_GA:
            r = g = b = uint32_t(scaleTo8(sampleAt(row, s), depth));
            a = uint32_t(scaleTo8(sampleAt(row, s + 1), depth));
            break;
        default: {  // palette
            int32_t idx = sampleAt(row, s);
            // An index past the palette uses entry 0, which keeps the reads below within the
            // entries that were loaded.
            if (idx < 0 || idx >= palCount) idx = 0;
            r = palette[idx * 3];
            g = palette[idx * 3 + 1];
            b = palette[idx * 3 + 2];
            // tRNS may be shorter than the palette; the entries beyond it stay opaque.
            if (idx < trnsLen) a = trns[idx];
            break;
        }
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// ---- image -------------------------------------------------------------------------------
bool JXPngDecoder::build(uint8_t* raw, int32_t rawLen, JXPixelTarget& target) {
    int32_t bpp = channels * depth / 8;
    // Below 8 bits a pixel is less than a byte, and the filters then work on the previous byte:
    // 1-bit grey gives 1 / 8 = 0, raised to 1.
    if (bpp < 1) bpp = 1;
    int64_t stride = int64_t(rowBytes) + 1;
    // Checked before pixelsFor, so the target is not asked for a buffer when the inflated data is
    // too short for every row.
    if (!raw || int64_t(rawLen) < stride * height) return false;
    uint32_t* px = target.pixelsFor(width, height);
    if (!px) return false;

    // One sample per pixel at depths up to 8 (palette and grey): the pixel
    // only depends on the sample, so it is looked up.
    uint32_t lut[256];
    bool useLut = (colour == PNG_PAL || colour == PNG_GREY) && depth <= 8;
    if (useLut) {
        uint8_t one[1];
        Ref<JXPngDecoder> p8 = make<JXPngDecoder>();
        JXPngDecoder& probe = *p8;
        // Depth 8 makes the probe read its single byte as the sample itself, so pixelOf can serve
        // any depth up to 8 without packing bits.
        probe.depth = 8;
        probe.colour = colour;
        probe.channels = 1;
        probe.palCount = palCount;
        probe.trnsLen = trnsLen;
        std::memcpy(probe.palette, palette, sizeof palette);
        std::memcpy(probe.trns, trns, sizeof trns);
        int32_t maxV = (1 << depth) - 1;
        for (int32_t v = 0; v < 256; v++) {
            // The mask repeats the entries above the depth's range, so the whole table is filled:
            // at depth 2, v = 5 gives the same pixel as 1.
            one[0] = uint8_t(v & maxV);
            uint32_t pix = probe.pixelOf(one, 0);
            if (colour == PNG_GREY) {
                // The grey level scales; the key compares the raw sample.
                uint32_t gr = uint32_t(scaleTo8(v & maxV, depth));
                // The probe, at depth 8, left the grey unscaled, so the colour is replaced and
                // only the alpha, which carries the key's result, is kept.
                pix = (pix & 0xFF000000u) | gr << 16 | gr << 8 | gr;
            }
            lut[v] = pix;
        }
    }
    // These need only byte reordering. RGB with any tRNS data goes through pixelOf instead, since
    // each pixel has to be tested against the key.
    bool fast = (colour == PNG_RGBA || (colour == PNG_RGB && trnsLen == 0)) &&
                (depth == 8 || depth == 16);

    const uint8_t* prev = nullptr;
    for (int32_t y = 0; y < height; y++) {
        uint8_t* cur = raw + stride * y;
        // Rows must be handled top to bottom: each is unfiltered in place and then serves as the
        // reference for the next.
        unfilterRow(cur, prev, rowBytes, bpp);
        prev = cur;
        const uint8_t* row = cur + 1;
        uint32_t* o = px + int64_t(width) * y;
        if (fast) {
            int32_t step = channels * (depth / 8);
            // Distance between the samples of a pixel. At 16 bits k is 2, so q[0], q[k] and q[2 *
            // k] are the high bytes and the low ones are skipped.
            int32_t k = depth / 8;
            const uint8_t* q = row;
            if (colour == PNG_RGBA) {
                for (int32_t x = 0; x < width; x++, q += step)
                    o[x] = uint32_t(q[3 * k]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[k]) << 8 |
                           q[2 * k];
            } else {
                for (int32_t x = 0; x < width; x++, q += step)
                    o[x] = 0xFF000000u | uint32_t(q[0]) << 16 | uint32_t(q[k]) << 8 | q[2 * k];
            }
        } else if (useLut) {
            if (depth == 8) {
                for (int32_t x = 0; x < width; x++) o[x] = lut[row[x]];
            } else {
                for (int32_t x = 0; x < width; x++) o[x] = lut[sampleAt(row, x)];
            }
        } else {
            // Reached by grey with alpha, 16-bit grey, and RGB with a tRNS chunk.
            for (int32_t x = 0; x < width; x++) o[x] = pixelOf(row, x);
        }
    }
    return true;
}

// ---- entry point -------------------------------------------------------------------------
Ref<JXImage> JXPng::decode(const uint8_t* bytes, int32_t n, int64_t maxPixels) {
    JXImageTarget t;
    if (!decodeInto(bytes, n, t, maxPixels)) return nullptr;
    return t.image;
}

Ref<Data> JXPng::encode(const JXImage* img) { return JXPngEncode::encode(img); }

bool JXPng::decodeInto(const uint8_t* bytes, int32_t n, JXPixelTarget& target, int64_t maxPixels) {
    Ref<JXPngDecoder> d = make<JXPngDecoder>();
    d->data = bytes;
    // A null pointer is given length 0, so header() turns it down whatever n says.
    d->len = bytes ? n : 0;
    d->maxPixels = maxPixels;
    if (!d->header()) return false;
    int32_t idatLen = 0;
    // The buffer belongs to this function from here on and is freed on both the allocation failure
    // path and after inflating.
    uint8_t* idat = d->collect(&idatLen);
    if (!idat) return false;
    // The decoder's core, whose output the row filters undo in place.
    std::unique_ptr<JXInflateCore> inf(new (std::nothrow) JXInflateCore);
    if (!inf) {
        std::free(idat);
        return false;
    }
    // collect has capped this product at 0x7FFF0000, so the narrowing casts below lose nothing.
    int64_t expected = (int64_t(d->rowBytes) + 1) * d->height;
    // Only the image's own rows are wanted; surplus data is never stored. The
    // first allocation is also bounded by what the compressed size can yield
    // (deflate expands at most 1032-fold), so a tiny file with a huge header
    // costs nothing before its data proves itself.
    inf->setLimit(int32_t(expected), true);
    // For 100 compressed bytes this is 103200 + 65536 = 168736, used only if the image needs more
    // than that.
    int64_t first = int64_t(idatLen) * 1032 + 65536;
    inf->reserve(int32_t(first < expected ? first : expected));
    bool ok = inf->run(idat, idatLen);
    std::free(idat);
    if (!ok) return false;
    // inf must outlive this call, since build unfilters and reads the rows in its output. A stream
    // that inflated to fewer bytes than the rows need is refused there.
    return d->build(inf->out, inf->outLen, target);
}
