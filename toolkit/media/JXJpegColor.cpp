// JPEG decoder: upsampling of subsampled components (the triangle filter)
// and the conversion of component rows to pixels, for whole planes or a
// streamed scan a row of MCUs at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/media/JXJpegInner.h"

// ---- upsampling -------------------------------------------------------------------------------------------
namespace {

#if JX_JPEG_SSE2
inline __m128i load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// 16 output bytes at o: the two results of each of eight 16-bit lanes, odd first.
inline void storeInterleaved(uint8_t* o, __m128i odd, __m128i even) {
    __m128i z = _mm_setzero_si128();
    __m128i both = _mm_unpacklo_epi8(_mm_packus_epi16(odd, z), _mm_packus_epi16(even, z));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), both);
}

// Horizontal doubling of samples s[j..j+8] into o[2j+1..2j+16], for j from
// 0 in steps of 8 while j + 9 <= w; returns the first j not done.
int32_t fancyH2Vec(const uint8_t* s, uint8_t* o, int32_t w) {
    const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
    int32_t j = 0;
    for (; j + 9 <= w; j += 8) {
        __m128i a = load8(s + j), b = load8(s + j + 1);
        __m128i a3 = _mm_add_epi16(_mm_add_epi16(a, a), a), b3 = _mm_add_epi16(_mm_add_epi16(b, b), b);
        storeInterleaved(o + 2 * j + 1, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a3, b), two), 2),
                         _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(b3, a), one), 2));
    }
    return j;
}

// The same for both directions: columns sums 3 * s + n, then doubled.
int32_t fancyH2V2Vec(const uint8_t* s, const uint8_t* n, uint8_t* o, int32_t w, int32_t j) {
    const __m128i seven = _mm_set1_epi16(7), eight = _mm_set1_epi16(8);
    for (; j + 9 <= w; j += 8) {
        __m128i sa = load8(s + j), sb = load8(s + j + 1);
        __m128i a = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(sa, sa), sa), load8(n + j));
        __m128i b = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(sb, sb), sb), load8(n + j + 1));
        __m128i a3 = _mm_add_epi16(_mm_add_epi16(a, a), a), b3 = _mm_add_epi16(_mm_add_epi16(b, b), b);
        storeInterleaved(o + 2 * j + 1, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a3, b), seven), 4),
                         _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(b3, a), eight), 4));
    }
    return j;
}

// Vertical only: (3 * s + n + bias) >> 2 for k from 0 in steps of 8 while
// k + 8 <= w; returns the first k not done.
int32_t fancyV2Vec(const uint8_t* s, const uint8_t* n, uint8_t* o, int32_t w, int32_t bias) {
    const __m128i b = _mm_set1_epi16(int16_t(bias)), z = _mm_setzero_si128();
    int32_t k = 0;
    for (; k + 8 <= w; k += 8) {
        __m128i a = load8(s + k);
        __m128i a3 = _mm_add_epi16(_mm_add_epi16(a, a), a);
        __m128i v = _mm_srli_epi16(_mm_add_epi16(a3, _mm_add_epi16(load8(n + k), b)), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + k), _mm_packus_epi16(v, z));
    }
    return k;
}

// (x * f + 32768) >> 16 for 16-bit x and f, exactly: the high half of the
// product, plus one when the low half reaches 32768.
inline __m128i mulRound16(__m128i x, __m128i f) {
    return _mm_add_epi16(_mm_mulhi_epi16(x, f), _mm_srli_epi16(_mm_mullo_epi16(x, f), 15));
}

// YCbCr to 0xAARRGGBB for x from 0 in steps of 8 while x + 8 <= n, with the
// scalar code's fixed-point factors split into parts that fit 16 bits:
// 91881 = 65536 + 26345, 116130 = 131072 - 14942, -46802 = 18734 - 65536.
// Returns the first x not done.
int32_t yccRowVec(const uint8_t* Y, const uint8_t* Cb, const uint8_t* Cr, uint32_t* o, int32_t n, int32_t x) {
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    const __m128i fR = _mm_set1_epi16(26345), fB = _mm_set1_epi16(-14942), fG = factorPair(-22554, 18734);
    const __m128i round = _mm_set1_epi32(32768), alpha = _mm_set1_epi8(char(0xFF));
    for (; x + 8 <= n; x += 8) {
        __m128i y = load8(Y + x);
        __m128i cb = _mm_sub_epi16(load8(Cb + x), c128), cr = _mm_sub_epi16(load8(Cr + x), c128);
        __m128i r = _mm_add_epi16(_mm_add_epi16(y, cr), mulRound16(cr, fR));
        __m128i b = _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(cb, cb)), mulRound16(cb, fB));
        // Green sums two products, so it is formed in 32 bits.
        __m128i gLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cb, cr), fG), round), 16);
        __m128i gHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cb, cr), fG), round), 16);
        __m128i g = _mm_sub_epi16(_mm_add_epi16(y, _mm_packs_epi32(gLo, gHi)), cr);
        __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
        __m128i ra = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x + 4), _mm_unpackhi_epi16(bg, ra));
    }
    return x;
}
#endif

#if JX_JPEG_AVX2
// 16 samples of p as 16-bit lanes.
JX_AVX2 inline __m256i load16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// fancyH2V2Vec sixteen samples at a time, from j; returns the first j not done.
JX_AVX2 int32_t fancyH2V2Avx2(const uint8_t* s, const uint8_t* n, uint8_t* o, int32_t w, int32_t j) {
    const __m256i seven = _mm256_set1_epi16(7), eight = _mm256_set1_epi16(8);
    // Within each half: odd results 0-7 then even 0-7, into odd/even pairs.
    const __m256i weave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10,
                                           3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    for (; j + 17 <= w; j += 16) {
        __m256i sa = load16(s + j), sb = load16(s + j + 1);
        __m256i a = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(sa, sa), sa), load16(n + j));
        __m256i b = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(sb, sb), sb), load16(n + j + 1));
        __m256i a3 = _mm256_add_epi16(_mm256_add_epi16(a, a), a), b3 = _mm256_add_epi16(_mm256_add_epi16(b, b), b);
        __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(a3, b), seven), 4);
        __m256i even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(b3, a), eight), 4);
        __m256i both = _mm256_shuffle_epi8(_mm256_packus_epi16(odd, even), weave);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 2 * j + 1), both);
    }
    return j;
}

JX_AVX2 inline __m256i mulRound16Avx2(__m256i x, __m256i f) {
    return _mm256_add_epi16(_mm256_mulhi_epi16(x, f), _mm256_srli_epi16(_mm256_mullo_epi16(x, f), 15));
}

// yccRowVec sixteen pixels at a time, from x; returns the first x not done.
JX_AVX2 int32_t yccRowAvx2(const uint8_t* Y, const uint8_t* Cb, const uint8_t* Cr, uint32_t* o, int32_t n, int32_t x) {
    const __m256i zero = _mm256_setzero_si256(), c128 = _mm256_set1_epi16(128);
    const __m256i fR = _mm256_set1_epi16(26345), fB = _mm256_set1_epi16(-14942), fG = factorPair256(-22554, 18734);
    const __m256i round = _mm256_set1_epi32(32768), alpha = _mm256_set1_epi8(char(0xFF));
    for (; x + 16 <= n; x += 16) {
        __m256i y = load16(Y + x);
        __m256i cb = _mm256_sub_epi16(load16(Cb + x), c128), cr = _mm256_sub_epi16(load16(Cr + x), c128);
        __m256i r = _mm256_add_epi16(_mm256_add_epi16(y, cr), mulRound16Avx2(cr, fR));
        __m256i b = _mm256_add_epi16(_mm256_add_epi16(y, _mm256_add_epi16(cb, cb)), mulRound16Avx2(cb, fB));
        __m256i gLo =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cb, cr), fG), round), 16);
        __m256i gHi =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cb, cr), fG), round), 16);
        __m256i g = _mm256_sub_epi16(_mm256_add_epi16(y, _mm256_packs_epi32(gLo, gHi)), cr);
        __m256i bg = _mm256_unpacklo_epi8(_mm256_packus_epi16(b, zero), _mm256_packus_epi16(g, zero));
        __m256i ra = _mm256_unpacklo_epi8(_mm256_packus_epi16(r, zero), alpha);
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        __m256i lo = _mm256_unpacklo_epi16(bg, ra), hi = _mm256_unpackhi_epi16(bg, ra);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + x + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return x;
}
#endif

}  // namespace

// The triangle-filter upsampling of one component, one output row at a time
// (a member of JXJpegRows, so not of this file alone).
struct JXJpegFancy {
    int32_t rh = 0, rv = 0, w = 0, t = 0, istride = 0;
    int32_t ring = 0;  // sample rows the plane holds, row r at r % ring; 0 for all
    const uint8_t* plane = nullptr;
    int32_t* sums = nullptr;  // w column sums, for (2, 2)
    int32_t flatRow = 0x7FFFFFFF;      // first sample row that reads as 128
    const uint8_t* flat = nullptr;     // a row of 128s, when flatRow is in the plane
    bool vector = false;               // whether the vector code runs
    bool wide = false;                 // whether its AVX2 code runs

    const uint8_t* src(int32_t r) const {
        return r >= flatRow ? flat : plane + int64_t(ring ? r % ring : r) * istride;
    }

    // Whether the component's ratio is one the filter handles.
    bool setUp(const JXJpegDecoder* d, const JXJpegComp* c) {
        rh = d->hmax % c->h == 0 ? d->hmax / c->h : 0;
        rv = d->vmax % c->v == 0 ? d->vmax / c->v : 0;
        w = int32_t((int64_t(d->width) * c->h + d->hmax - 1) / d->hmax);
        t = int32_t((int64_t(d->height) * c->v + d->vmax - 1) / d->vmax);
        istride = c->bw * 8;
        ring = c->ringBlockRows * 8;
        plane = c->plane;
        setFlat(d, c);
        bool ok = (rh == 2 && rv == 1) || (rh == 1 && rv == 2) || (rh == 2 && rv == 2);
        return ok && !(rh == 2 && w < 3);
    }
    int32_t stride() const { return rh * w; }

    // The rows a scan whose data ended left flat (prepareFlat has made the
    // row of 128s).
    void setFlat(const JXJpegDecoder* d, const JXJpegComp* c) {
        if (c->flatFrom < c->bh) {
            flatRow = c->flatFrom * 8;
            flat = d->flatRowBuf;
        }
    }

    // Output row y (0 <= y < rv * t) into o (stride() bytes); sums must hold
    // w entries for (2, 2).
    void row(int32_t y, uint8_t* o) const {
        if (rv == 1) {
            const uint8_t* s = src(y);
            o[0] = s[0];
            int32_t j = 0;
#if JX_JPEG_SSE2
            if (vector) j = fancyH2Vec(s, o, w);
#endif
            for (; j < w - 1; j++) {
                o[2 * j + 1] = uint8_t((3 * s[j] + s[j + 1] + 2) >> 2);
                o[2 * j + 2] = uint8_t((3 * s[j + 1] + s[j] + 1) >> 2);
            }
            o[2 * w - 1] = s[w - 1];
            return;
        }
        int32_t r = y >> 1;
        bool lower = y & 1;
        const uint8_t* s = src(r);
        int32_t nr = lower ? (r < t - 1 ? r + 1 : r) : (r > 0 ? r - 1 : r);
        const uint8_t* n = src(nr);
        if (rh == 1) {
            int32_t bias = lower ? 2 : 1;
            int32_t k = 0;
#if JX_JPEG_SSE2
            if (vector) k = fancyV2Vec(s, n, o, w, bias);
#endif
            for (; k < w; k++) o[k] = uint8_t((3 * s[k] + n[k] + bias) >> 2);
            return;
        }
#if JX_JPEG_SSE2
        if (vector) {
            o[0] = uint8_t((4 * (3 * s[0] + n[0]) + 8) >> 4);
            int32_t j = 0;
#if JX_JPEG_AVX2
            if (wide) j = fancyH2V2Avx2(s, n, o, w, j);
#endif
            for (j = fancyH2V2Vec(s, n, o, w, j); j < w - 1; j++) {
                int32_t a = 3 * s[j] + n[j], b = 3 * s[j + 1] + n[j + 1];
                o[2 * j + 1] = uint8_t((3 * a + b + 7) >> 4);
                o[2 * j + 2] = uint8_t((3 * b + a + 8) >> 4);
            }
            o[2 * w - 1] = uint8_t((4 * (3 * s[w - 1] + n[w - 1]) + 7) >> 4);
            return;
        }
#endif
        int32_t* cs = sums;
        for (int32_t k = 0; k < w; k++) cs[k] = 3 * s[k] + n[k];
        o[0] = uint8_t((4 * cs[0] + 8) >> 4);
        for (int32_t j = 0; j < w - 1; j++) {
            o[2 * j + 1] = uint8_t((3 * cs[j] + cs[j + 1] + 7) >> 4);
            o[2 * j + 2] = uint8_t((3 * cs[j + 1] + cs[j] + 8) >> 4);
        }
        o[2 * w - 1] = uint8_t((4 * cs[w - 1] + 7) >> 4);
    }
};

bool JXJpegDecoder::prepareFlat() {
    int64_t need = 0;
    for (int i = 0; i < ncomp; i++)
        if (comp(i)->flatFrom < comp(i)->bh && int64_t(comp(i)->bw) * 8 > need) need = int64_t(comp(i)->bw) * 8;
    if (need == 0 || flatRowBuf) return true;
    flatRowBuf = static_cast<uint8_t*>(std::malloc(size_t(need)));
    if (flatRowBuf) std::memset(flatRowBuf, 128, size_t(need));
    return flatRowBuf != nullptr;
}

// ---- output ----------------------------------------------------------------------------------------------
// The conversion of component rows to pixels, for whole planes at the end of
// the decode or for a streamed scan a row of MCUs at a time.
struct JXJpegRows {
    JXJpegDecoder* d = nullptr;
    uint32_t* px = nullptr;
    // Per component: the triangle filter row by row, or the component's own
    // rows read through a column map (replication).
    JXJpegFancy fancy[3];
    bool useFancy[3] = {};
    int32_t* xmap[3] = {};
    uint8_t* rowBuf[3] = {};
    int32_t* sums = nullptr;
    // Output rows from here down read only flat rows of every component
    // (allowing for the upsampling filter's row above): mid-grey.
    int64_t flatOut = 0;
    int32_t done = 0;  // output rows converted so far
    int32_t crR[256], cbB[256], crG[256], cbG[256];

    ~JXJpegRows() {
        for (int i = 0; i < 3; i++) {
            std::free(xmap[i]);
            std::free(rowBuf[i]);
        }
        std::free(sums);
    }

    // False when memory runs out.
    bool setUp(JXJpegDecoder* dec, uint32_t* pixels) {
        d = dec;
        px = pixels;
        const int32_t nc = d->ncomp, width = d->width;
        bool ok = true;
        JXJpegComp* c0 = d->comp(0);
        bool c0full = c0->h == d->hmax && c0->v == d->vmax;
        for (int i = 0; i < nc && ok; i++) {
            JXJpegComp* c = d->comp(i);
            bool full = c->h == d->hmax && c->v == d->vmax;
            if (i > 0 && nc == 3 && c0full && !full && fancy[i].setUp(d, c)) {
                useFancy[i] = true;
                rowBuf[i] = static_cast<uint8_t*>(std::malloc(size_t(fancy[i].stride())));
                if (!sums) sums = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t(fancy[i].w) + 1)));
                ok = rowBuf[i] && sums;
            } else if (!full) {
                xmap[i] = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(width)));
                rowBuf[i] = static_cast<uint8_t*>(std::malloc(size_t(width)));
                ok = xmap[i] && rowBuf[i];
                if (ok)
                    for (int32_t x = 0; x < width; x++) xmap[i][x] = int32_t(int64_t(x) * c->h / d->hmax);
            }
        }
        for (int i = 0; i < 3; i++) {
            fancy[i].sums = sums;
            fancy[i].vector = d->vector;
            fancy[i].wide = d->wide;
        }
        for (int i = 0; i < 256; i++) {
            int32_t x = i - 128;
            crR[i] = (91881 * x + 32768) >> 16;
            cbB[i] = (116130 * x + 32768) >> 16;
            crG[i] = -46802 * x;
            cbG[i] = -22554 * x + 32768;
        }
        setFlat();
        return ok;
    }

    // Takes in the rows the scans left flat (after prepareFlat).
    void setFlat() {
        flatOut = 0;
        for (int i = 0; i < d->ncomp; i++) {
            JXJpegComp* c = d->comp(i);
            int64_t from = c->flatFrom < c->bh ? (int64_t(c->flatFrom) * 8 + 1) * d->vmax / c->v + d->vmax
                                                : int64_t(d->height);
            if (from > flatOut) flatOut = from;
            if (useFancy[i]) fancy[i].setFlat(d, c);
        }
    }

    // Sample row r of component c.
    const uint8_t* sampleRow(const JXJpegComp* c, int64_t r) const {
        if (r >= int64_t(c->flatFrom) * 8) return d->flatRowBuf;
        if (c->ringBlockRows) r %= int64_t(c->ringBlockRows) * 8;
        return c->plane + r * (c->bw * 8);
    }

    // Output rows up to end (exclusive).
    void convert(int32_t end) {
        const int32_t nc = d->ncomp, width = d->width, vmax = d->vmax;
        const uint8_t* clamp = gJpegClampTab + 256;
        for (int32_t y = done; y < end; y++) {
            if (y >= flatOut) {
                std::fill_n(px + int64_t(y) * width, width, 0xFF808080u);
                continue;
            }
            const uint8_t* row[3];
            for (int i = 0; i < nc; i++) {
                JXJpegComp* c = d->comp(i);
                if (useFancy[i]) {
                    fancy[i].row(y, rowBuf[i]);
                    row[i] = rowBuf[i];
                } else {
                    const uint8_t* src = sampleRow(c, int64_t(y) * c->v / vmax);
                    if (xmap[i]) {
                        uint8_t* t = rowBuf[i];
                        const int32_t* m = xmap[i];
                        for (int32_t x = 0; x < width; x++) t[x] = src[m[x]];
                        row[i] = t;
                    } else {
                        row[i] = src;
                    }
                }
            }
            uint32_t* o = px + int64_t(y) * width;
            if (nc == 1) {
                const uint8_t* Y = row[0];
                for (int32_t x = 0; x < width; x++) o[x] = 0xFF000000u + Y[x] * 0x010101u;
            } else if (d->adobeTransform == 0) {
                for (int32_t x = 0; x < width; x++)
                    o[x] = 0xFF000000u | uint32_t(row[0][x]) << 16 | uint32_t(row[1][x]) << 8 | row[2][x];
            } else {
                const uint8_t *Y = row[0], *Cb = row[1], *Cr = row[2];
                int32_t x = 0;
#if JX_JPEG_SSE2
                if (d->vector) {
#if JX_JPEG_AVX2
                    if (d->wide) x = yccRowAvx2(Y, Cb, Cr, o, width, x);
#endif
                    x = yccRowVec(Y, Cb, Cr, o, width, x);
                }
#endif
                for (; x < width; x++) {
                    int32_t yy = Y[x], cb = Cb[x], cr = Cr[x];
                    uint32_t r = clamp[yy + crR[cr]];
                    uint32_t g = clamp[yy + ((cbG[cb] + crG[cr]) >> 16)];
                    uint32_t b = clamp[yy + cbB[cb]];
                    o[x] = 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
        }
        if (end > done) done = end;
    }
};

void jpegFreeRows(JXJpegRows* r) { delete r; }

void jpegConvertRows(JXJpegRows* r, int32_t k) {
    const int64_t end = (int64_t(k) + 1) * 8 * r->d->vmax;
    r->convert(int32_t(std::min<int64_t>(end, r->d->height)));
}

void jpegFinishRows(JXJpegRows* r) {
    r->setFlat();
    r->convert(r->d->height);
}

bool JXJpegDecoder::canStream(JXJpegComp* const* sc, int32_t ns) const {
    if (!target || noStream || streamed || ns != 3 || ncomp != 3) return false;
    // The first scan of the frame, and of three different components.
    if (sc[0] == sc[1] || sc[0] == sc[2] || sc[1] == sc[2]) return false;
    for (int i = 0; i < ncomp; i++)
        if (comps[i]->plane) return false;
    return true;
}

bool JXJpegDecoder::allocPlanes() {
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        if (c->plane) continue;
        // Every block a scan covers is written by it; planes no scan reaches
        // are cleared before the image is made.
        c->plane = static_cast<uint8_t*>(std::malloc(size_t(c->bw) * c->bh * 64));
        if (!c->plane) return false;
    }
    return true;
}

bool JXJpegDecoder::startRows() {
    // Three rows of MCUs where a component is upsampled vertically (the
    // filter reads the rows above and below, so conversion runs one row of
    // MCUs behind the decode); otherwise the row being decoded is enough.
    bool vertical = false;
    for (int i = 0; i < ncomp; i++)
        if (comp(i)->v < vmax) vertical = true;
    const int32_t slots = vertical ? 3 : 1;
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        c->ringBlockRows = slots * c->v;
        c->plane = static_cast<uint8_t*>(std::malloc(size_t(c->bw) * size_t(c->ringBlockRows) * 64));
        if (!c->plane) return false;
    }
    if (!pixels) {
        pixels = target->pixelsFor(width, height);
        pixelsW = width;
        pixelsH = height;
    }
    if (!pixels) return false;
    rows = new (std::nothrow) JXJpegRows;
    return rows && rows->setUp(this, pixels);
}

bool JXJpegDecoder::image(JXPixelTarget& target) {
    // A streamed scan has written every pixel already.
    if (streamed) return true;
    // A frame header after the last scan leaves its planes to be made here
    // (they read as zeros).
    if (!allocPlanes() || !prepareFlat()) return false;
    uint32_t* px = pixels && pixelsW == width && pixelsH == height ? pixels : target.pixelsFor(width, height);
    if (!px) return false;
    for (int i = 0; i < ncomp; i++)
        if (!comp(i)->covered) std::memset(comp(i)->plane, 0, size_t(comp(i)->bw) * comp(i)->bh * 64);
    JXJpegRows out;
    if (!out.setUp(this, px)) return false;
    out.convert(height);
    return true;
}
