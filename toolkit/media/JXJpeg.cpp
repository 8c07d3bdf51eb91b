// JPEG decoder.
//
// Sections: shared tables · Huffman tables · components · decoder lifetime ·
// bit reader · blocks · inverse DCT · segments · scans · marker walk ·
// upsampling · output · entry point.
#include "toolkit/media/JXJpeg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/String.h"
#include "toolkit/core/JXImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define JX_JPEG_SSE2 1
#else
#define JX_JPEG_SSE2 0
#endif

// AVX2 code is built into x86-64 libraries through target attributes and run
// only where the CPU has it (jxMediaWideVectorCode); never on Windows, whose
// GCC cannot keep the stack aligned for it.
#if JX_JPEG_SSE2 && defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define JX_JPEG_AVX2 1
#else
#define JX_JPEG_AVX2 0
#endif

// ---- shared tables --------------------------------------------------------------------
const int32_t gJpegZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
uint8_t gJpegRange[1024];
bool gJpegRangeBuilt = false;
uint8_t gJpegClampTab[768];

namespace {
// Both tables are filled by one thread-safe static initialiser, so two
// decoders starting at once never see a half-built table.
struct TableInit {
    TableInit() {
        for (int i = 0; i < 1024; i++) {
            int x = i < 512 ? i : i - 1024;
            int v = x + 128;
            gJpegRange[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        for (int i = 0; i < 768; i++) {
            int v = i - 256;
            gJpegClampTab[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
};
void buildTables() {
    static const TableInit once;
    (void)once;
}
}  // namespace

void jpegBuildRange() {
    buildTables();
    gJpegRangeBuilt = true;
}

void jpegBuildClamp() { buildTables(); }

int32_t jpegClamp(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// ---- Huffman tables ---------------------------------------------------------------------
JX_DEFINE_CLASS(JXJpegHuff, Object)
JX_DEFINE_CLASS(JXJpegComp, Object)
JX_DEFINE_CLASS(JXJpeg, Object)

JXJpegHuff::JXJpegHuff() = default;

bool JXJpegHuff::build(const uint8_t* counts, const uint8_t* symbols, int32_t n) {
    if (n > 256 || n < 0) return false;
    int32_t sum = 0;
    for (int L = 0; L < 16; L++) sum += counts[L];
    if (sum != n) return false;
    // A table whose counts need more codes than a length offers would index
    // past the fast table; the standard forbids it, so it is refused.
    int32_t code = 0;
    for (int L = 1; L <= 16; L++) {
        code += counts[L - 1];
        if (code > (1 << L)) return false;
        code *= 2;
    }
    std::memcpy(vals, symbols, size_t(n));
    code = 0;
    int32_t k = 0;
    for (int L = 1; L <= 16; L++) {
        valptr[L] = k;
        mincode[L] = code;
        code += counts[L - 1];
        maxcode[L] = counts[L - 1] ? code - 1 : -1;
        k += counts[L - 1];
        code *= 2;
    }
    maxcode[17] = 0x7FFFFFFF;
    std::memset(fast, 0, sizeof fast);
    for (int L = 1; L <= 9; L++) {
        for (int32_t c = mincode[L]; c <= maxcode[L]; c++) {
            int32_t sym = vals[c + valptr[L] - mincode[L]];
            int32_t span = 1 << (9 - L);
            for (int32_t i = 0; i < span; i++) fast[c * span + i] = sym * 16 + L;
        }
    }
    std::memset(fastAc, 0, sizeof fastAc);
    constexpr int32_t B = kFastAcBits;
    for (int L = 1; L <= B; L++) {
        for (int32_t c = mincode[L]; c <= maxcode[L]; c++) {
            int32_t rs = vals[(c + valptr[L] - mincode[L]) & 255], sz = rs & 15, run = rs >> 4;
            int32_t span = 1 << (B - L);
            if (sz == 0) {
                // End of block: a run no block has room for. ZRL keeps the
                // slow path.
                if (run == 15) continue;
                for (int32_t i = 0; i < span; i++) fastAc[c * span + i] = kFastAcEnd << 8 | L;
                continue;
            }
            if (L + sz > B) continue;
            for (int32_t i = 0; i < span; i++) {
                int32_t v = (i >> (B - L - sz)) & ((1 << sz) - 1);
                if (v < (1 << (sz - 1))) v = v - (1 << sz) + 1;
                fastAc[c * span + i] = int32_t(uint32_t(v) << 16) | run << 8 | (L + sz);
            }
        }
    }
    defined = true;
    return true;
}

Ref<String> JXJpegHuff::description() const {
    const uint16_t f[1] = {uint16_t(defined)};
    return String::_classDescribe("JXJpegHuff", f, 1, 0);
}

// ---- components ---------------------------------------------------------------------------
JXJpegComp::JXJpegComp() = default;

void JXJpegComp::dealloc() {
    std::free(plane);
    plane = nullptr;
    Object::dealloc();
}

Ref<String> JXJpegComp::description() const {
    const uint16_t f[9] = {uint16_t(id), uint16_t(h),    uint16_t(v),  uint16_t(tq), uint16_t(td),
                           uint16_t(ta), uint16_t(pred), uint16_t(bw), uint16_t(bh)};
    return String::_classDescribe("JXJpegComp", f, 9, 0xFF);
}

// ---- decoder lifetime ----------------------------------------------------------------------
JXJpeg::JXJpeg() {
    for (auto& t : tabs) t = make<JXJpegHuff>();
    for (auto& c : comps) c = make<JXJpegComp>();
}

static void freeRows(JXJpegRows* r);

void JXJpeg::dealloc() {
    freeRows(rows);
    rows = nullptr;
    std::free(flatRowBuf);
    flatRowBuf = nullptr;
    for (auto& t : tabs) t = nullptr;
    for (auto& c : comps) c = nullptr;
    Object::dealloc();
}

Ref<String> JXJpeg::description() const {
    const uint16_t f[17] = {uint16_t(len),      uint16_t(pos),      uint16_t(bad),
                            uint16_t(width),    uint16_t(height),   uint16_t(ncomp),
                            uint16_t(hmax),     uint16_t(vmax),     uint16_t(mcusX),
                            uint16_t(mcusY),    uint16_t(restartInterval),
                            uint16_t(adobeTransform), uint16_t(frameSeen),
                            uint16_t(bitBuf >> 32), uint16_t(bitCnt), uint16_t(markerHit),
                            uint16_t(exhausted)};
    return String::_classDescribe("JXJpeg", f, 17, 0xFF);
}

int32_t JXJpeg::u16at(int32_t p) {
    if (p < 0 || p + 2 > len) {
        bad = true;
        return 0;
    }
    return data[p] << 8 | data[p + 1];
}

// ---- bit reader ------------------------------------------------------------------------------
void JXJpeg::resetBits() {
    bitBuf = 0;
    bitCnt = 0;
    padCnt = 0;
    markerHit = false;
    exhausted = false;
}

// Tops the buffer up to more than 56 bits, a byte at a time: a 0xFF byte is
// either a stuffed 0xFF (followed by 0) or the start of a marker, where the
// reader stops and feeds zero bits from then on.
static inline __attribute__((always_inline)) void refillBits(JXJpeg* d) {
    // Whole bytes at once while the next eight hold no 0xFF.
    if (d->bitCnt <= 56 && !d->markerHit && int64_t(d->pos) + 8 <= d->len) {
        const uint8_t* p = d->data + d->pos;
        uint64_t w = 0;
        for (int i = 0; i < 8; i++) w = w << 8 | p[i];
        if ((((~w) - 0x0101010101010101ull) & w & 0x8080808080808080ull) == 0) {
            int32_t n = (64 - d->bitCnt) >> 3;
            if (n > 7) n = 7;
            d->bitBuf |= (w >> (64 - 8 * n)) << (64 - 8 * n - d->bitCnt);
            d->pos += n;
            d->bitCnt += 8 * n;
        }
    }
    while (d->bitCnt <= 56) {
        uint32_t b = 0;
        if (d->markerHit) {
            d->padCnt += 8;
        } else {
            if (d->pos >= d->len) {
                d->exhausted = true;
                d->padCnt += 8;
            } else {
                b = d->data[d->pos];
                if (b == 0xFF) {
                    uint32_t next = d->pos + 1 < d->len ? d->data[d->pos + 1] : 0;
                    if (next != 0) {
                        d->markerHit = true;
                        d->padCnt += 8;
                        b = 0;
                    } else {
                        d->pos += 2;
                    }
                } else {
                    d->pos += 1;
                }
            }
        }
        d->bitBuf |= uint64_t(b) << (56 - d->bitCnt);
        d->bitCnt += 8;
    }
}

void JXJpeg::refill() { refillBits(this); }

int32_t JXJpeg::bit() {
    if (bitCnt <= 0) refill();
    int32_t v = int32_t(bitBuf >> 63);
    bitBuf <<= 1;
    bitCnt--;
    return v;
}

int32_t JXJpeg::extend(int32_t v, int32_t s) {
    if (s == 0) return 0;
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

int32_t JXJpeg::decodeHuff(const JXJpegHuff* t) {
    if (bitCnt < 16) refill();
    int32_t e = t->fast[bitBuf >> 55];
    if (e) {
        int32_t L = e & 15;
        bitBuf <<= L;
        bitCnt -= L;
        return e >> 4;
    }
    // Longer codes: at least 16 bits are buffered, so the code is read from
    // the top of the buffer and consumed once its length is known.
    for (int L = 1; L <= 16; L++) {
        int32_t code = int32_t(bitBuf >> (64 - L));
        if (code <= t->maxcode[L]) {
            bitBuf <<= L;
            bitCnt -= L;
            int32_t idx = code + t->valptr[L] - t->mincode[L];
            return t->vals[idx & 255];
        }
    }
    bad = true;
    return 0;
}

// ---- blocks ---------------------------------------------------------------------------------------
// The block loop's own copies of the bit reader operations, so that the
// compiler can keep everything in registers.
#define JX_JPEG_INLINE inline __attribute__((always_inline))

JX_JPEG_INLINE static int32_t huffFast(JXJpeg* d, const JXJpegHuff* t) {
    if (d->bitCnt < 16) refillBits(d);
    int32_t e = t->fast[d->bitBuf >> 55];
    if (e) {
        int32_t L = e & 15;
        d->bitBuf <<= L;
        d->bitCnt -= L;
        return e >> 4;
    }
    return d->decodeHuff(t);
}

JX_JPEG_INLINE static int32_t receiveExtend(JXJpeg* d, int32_t s) {
    if (d->bitCnt < s) refillBits(d);
    int32_t v = int32_t(d->bitBuf >> (64 - s));
    d->bitBuf <<= s;
    d->bitCnt -= s;
    return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

void JXJpeg::decodeBlock(JXJpegComp* c) {
    // Only the positions the last block wrote can be non-zero.
    for (int32_t i = 0; i < blkUsedCount; i++) blk[blkUsed[i]] = 0;
    blkUsedCount = 0;
    const JXJpegHuff* dc = dcTab(c->td);
    const JXJpegHuff* ac = acTab(c->ta);
    if (!dc->defined || !ac->defined) {
        bad = true;
        return;
    }
    const uint16_t* q = quant + c->tq * 64;
    int32_t s = huffFast(this, dc);
    // A magnitude category above 16 cannot come from any encoder; reading
    // that many bits would shift by 32 or more.
    if (s > 16) {
        bad = true;
        return;
    }
    int32_t diff = s ? receiveExtend(this, s) : 0;
    // Wrapping arithmetic, as the predictor of a corrupt file may run away.
    c->pred = int32_t(uint32_t(c->pred) + uint32_t(diff));
    // Coefficients are 16-bit values, as in the reference decoder.
    int32_t* out = blk;
    uint8_t* usedAt = blkUsed;
    out[0] = int32_t(int16_t(c->pred)) * q[0];
    int32_t mx = out[0] < 0 ? -out[0] : out[0];
    int32_t used = 0;
    // The bit buffer lives in locals for the loop (the block's stores could
    // otherwise alias it), and goes back to the object around refills.
    uint64_t buf = bitBuf;
    int32_t cnt = bitCnt;
    const int32_t* fastAc = ac->fastAc;
    for (int32_t k = 1; k < 64;) {
        if (cnt < 32) {
            bitBuf = buf;
            bitCnt = cnt;
            refillBits(this);
            buf = bitBuf;
            cnt = bitCnt;
        }
        int32_t e = fastAc[buf >> (64 - JXJpegHuff::kFastAcBits)];
        int32_t r, v;
        if (e) {
            // A short code with its magnitude bits, decoded at once (or the
            // end of the block, whose run ends the loop below).
            r = (e >> 8) & 255;
            buf <<= e & 255;
            cnt -= e & 255;
            v = e >> 16;
        } else {
            bitBuf = buf;
            bitCnt = cnt;
            int32_t rs = huffFast(this, ac);
            int32_t sz = rs & 15;
            r = rs >> 4;
            if (!sz) {
                buf = bitBuf;
                cnt = bitCnt;
                if (r != 15) break;
                k += 16;
                continue;
            }
            v = int32_t(int16_t(receiveExtend(this, sz)));
            buf = bitBuf;
            cnt = bitCnt;
        }
        k += r;
        if (k > 63) {
            if (r == JXJpegHuff::kFastAcEnd) break;
            bad = true;
            break;
        }
        int32_t z = gJpegZigzag[k];
        v *= q[z];
        out[z] = v;
        usedAt[used++] = uint8_t(z);
        mx |= v < 0 ? -v : v;
        k++;
    }
    bitBuf = buf;
    bitCnt = cnt;
    // An OR of magnitudes: at least the largest, below twice it.
    blkMax = mx;
    blkUsedCount = used;
}

// ---- inverse DCT --------------------------------------------------------------------------------
// The butterflies run in 32-bit arithmetic when the inputs are small enough
// for no intermediate to overflow (true of every real image), else in 64 bits.
namespace {

enum : int32_t {
    F0298 = 2446, F0390 = 3196, F0541 = 4433, F0765 = 6270, F0899 = 7373, F1175 = 9633,
    F1501 = 12299, F1847 = 15137, F1961 = 16069, F2053 = 16819, F2562 = 20995, F3072 = 25172
};

// Largest input magnitude for which 32-bit butterflies cannot overflow: the
// largest sum of absolute factors over any intermediate of one pass is 61214
// times the largest input; and the column pass multiplies magnitudes by at
// most 30, so inputs below kIdctSmall keep the rows within the limit too.
constexpr int32_t kIdct32Limit = 35000;
constexpr int32_t kIdctSmall = 1100;

// One 8-point pass over in[0], in[step] ... in[7 * step]; the eight results,
// still scaled, go to out[0..7].
template <class T, class In>
inline void idctPass(const In* in, int step, T* out) {
    T z2 = T(in[2 * step]), z3 = T(in[6 * step]);
    T z1 = (z2 + z3) * F0541;
    T tmp2 = z1 + z3 * -F1847;
    T tmp3 = z1 + z2 * F0765;
    T tmp0 = (T(in[0]) + T(in[4 * step])) * 8192;
    T tmp1 = (T(in[0]) - T(in[4 * step])) * 8192;
    T tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    T tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    tmp0 = T(in[7 * step]);
    tmp1 = T(in[5 * step]);
    tmp2 = T(in[3 * step]);
    tmp3 = T(in[1 * step]);
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    T z4 = tmp1 + tmp3;
    T z5 = (z3 + z4) * F1175;
    tmp0 *= F0298;
    tmp1 *= F2053;
    tmp2 *= F3072;
    tmp3 *= F1501;
    z1 *= -F0899;
    z2 *= -F2562;
    z3 = z3 * -F1961 + z5;
    z4 = z4 * -F0390 + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;
    out[0] = tmp10 + tmp3;
    out[7] = tmp10 - tmp3;
    out[1] = tmp11 + tmp2;
    out[6] = tmp11 - tmp2;
    out[2] = tmp12 + tmp1;
    out[5] = tmp12 - tmp1;
    out[3] = tmp13 + tmp0;
    out[4] = tmp13 - tmp0;
}

// Columns into the work area ws (results descaled by 11 bits).
template <class T>
inline void idctColumns(const int32_t* in, T* ws) {
    for (int col = 0; col < 8; col++) {
        const int32_t* p = in + col;
        T* w = ws + col;
        if ((p[8] | p[16] | p[24] | p[32] | p[40] | p[48] | p[56]) == 0) {
            T dc = T(p[0]) * 4;
            for (int r = 0; r < 8; r++) w[r * 8] = dc;
            continue;
        }
        T o[8];
        idctPass<T>(p, 8, o);
        for (int r = 0; r < 8; r++) w[r * 8] = (o[r] + 1024) >> 11;
    }
}

// Rows of the work area into 8 output rows of `stride` bytes.
template <class T, class W>
inline void idctRows(const W* ws, uint8_t* outRow, int32_t stride) {
    const uint8_t* R = gJpegRange;
    for (int row = 0; row < 8; row++, outRow += stride) {
        const W* w = ws + row * 8;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            std::memset(outRow, R[((T(w[0]) + 16) >> 5) & 1023], 8);
            continue;
        }
        T o[8];
        idctPass<T>(w, 1, o);
        for (int k = 0; k < 8; k++) outRow[k] = R[((o[k] + 131072) >> 18) & 1023];
    }
}

template <class T>
inline bool allWithin(const T* v, int32_t limit) {
    bool ok = true;
    for (int i = 0; i < 64; i++) ok &= v[i] <= limit && v[i] >= -limit;
    return ok;
}

#if JX_JPEG_SSE2
// Inputs up to this magnitude keep the column results within 16 bits (their
// largest is 61214 / 2048 times the largest input), so the vector code,
// which holds them in 16-bit lanes, gives exactly the scalar results.
constexpr int32_t kIdctVecLimit = 1095;

// Pairs of 16-bit factors for _mm_madd_epi16: a multiplies the first lane of
// each pair, b the second.
inline __m128i factorPair(int32_t a, int32_t b) {
    return _mm_set_epi16(int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b),
                         int16_t(a));
}

inline __m128i maddPair(__m128i x, __m128i y, bool high, __m128i f) {
    return _mm_madd_epi16(high ? _mm_unpackhi_epi16(x, y) : _mm_unpacklo_epi16(x, y), f);
}

// The 8-point pass of idctPass on eight lanes at once: v[k] holds input k of
// each lane. The products are expanded per input (same integers as the
// butterflies, as nothing overflows), two inputs per _mm_madd_epi16. The
// eight 32-bit results of lanes 0-3 (high == false) or 4-7 go to out.
inline void idctPassVec(const __m128i* v, bool high, __m128i* out) {
    const __m128i zero = _mm_setzero_si128();
    // x * 8192 as a 32-bit lane: x moved to the upper half, shifted down by 3.
    __m128i in0 = _mm_srai_epi32(high ? _mm_unpackhi_epi16(zero, v[0]) : _mm_unpacklo_epi16(zero, v[0]), 3);
    __m128i in4 = _mm_srai_epi32(high ? _mm_unpackhi_epi16(zero, v[4]) : _mm_unpacklo_epi16(zero, v[4]), 3);
    __m128i tmp0 = _mm_add_epi32(in0, in4), tmp1 = _mm_sub_epi32(in0, in4);
    __m128i tmp3 = maddPair(v[2], v[6], high, factorPair(F0541 + F0765, F0541));
    __m128i tmp2 = maddPair(v[2], v[6], high, factorPair(F0541, F0541 - F1847));
    __m128i tmp10 = _mm_add_epi32(tmp0, tmp3), tmp13 = _mm_sub_epi32(tmp0, tmp3);
    __m128i tmp11 = _mm_add_epi32(tmp1, tmp2), tmp12 = _mm_sub_epi32(tmp1, tmp2);
    // Odd part: inputs 7 and 3 paired, 5 and 1 paired.
    __m128i o0 = _mm_add_epi32(maddPair(v[7], v[3], high, factorPair(F0298 - F0899 - F1961 + F1175, F1175 - F1961)),
                               maddPair(v[5], v[1], high, factorPair(F1175, F1175 - F0899)));
    __m128i o1 = _mm_add_epi32(maddPair(v[7], v[3], high, factorPair(F1175, F1175 - F2562)),
                               maddPair(v[5], v[1], high, factorPair(F2053 - F2562 - F0390 + F1175, F1175 - F0390)));
    __m128i o2 = _mm_add_epi32(maddPair(v[7], v[3], high, factorPair(F1175 - F1961, F3072 - F2562 - F1961 + F1175)),
                               maddPair(v[5], v[1], high, factorPair(F1175 - F2562, F1175)));
    __m128i o3 = _mm_add_epi32(maddPair(v[7], v[3], high, factorPair(F1175 - F0899, F1175)),
                               maddPair(v[5], v[1], high, factorPair(F1175 - F0390, F1501 - F0899 - F0390 + F1175)));
    out[0] = _mm_add_epi32(tmp10, o3);
    out[7] = _mm_sub_epi32(tmp10, o3);
    out[1] = _mm_add_epi32(tmp11, o2);
    out[6] = _mm_sub_epi32(tmp11, o2);
    out[2] = _mm_add_epi32(tmp12, o1);
    out[5] = _mm_sub_epi32(tmp12, o1);
    out[3] = _mm_add_epi32(tmp13, o0);
    out[4] = _mm_sub_epi32(tmp13, o0);
}

// Both halves of a pass, descaled by `shift` with rounding and packed back
// into eight 16-bit vectors (the values fit: see kIdctVecLimit).
template <int shift>
inline void idctPassDescaled(const __m128i* v, __m128i* out) {
    __m128i lo[8], hi[8];
    idctPassVec(v, false, lo);
    idctPassVec(v, true, hi);
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    for (int k = 0; k < 8; k++)
        out[k] = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo[k], round), shift),
                                 _mm_srai_epi32(_mm_add_epi32(hi[k], round), shift));
}

inline void transpose8x16(__m128i* r) {
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The whole transform of a block whose inputs are within kIdctVecLimit.
void idctVec(const int32_t* in, uint8_t* outRow, int32_t stride) {
    __m128i v[8];
    for (int k = 0; k < 8; k++)
        v[k] = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k + 4)));
    // Columns: v[k] is input row k of all eight columns.
    __m128i ws[8];
    idctPassDescaled<11>(v, ws);
    // Rows: after the transpose ws[k] holds element k of each row.
    transpose8x16(ws);
    __m128i o[8];
    idctPassDescaled<18>(ws, o);
    // The range limit's table, as arithmetic: the low 10 bits read as a
    // signed value, moved up by 128 and clamped to a byte.
    const __m128i bias = _mm_set1_epi16(128);
    for (int k = 0; k < 8; k++) o[k] = _mm_add_epi16(_mm_srai_epi16(_mm_slli_epi16(o[k], 6), 6), bias);
    transpose8x16(o);
    for (int r = 0; r < 8; r += 2) {
        __m128i b = _mm_packus_epi16(o[r], o[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow), b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow + stride), _mm_unpackhi_epi64(b, b));
        outRow += 2 * stride;
    }
}
#endif

#if JX_JPEG_AVX2
// The same transform with AVX2, all eight lanes of a pass in one register of
// 32-bit values: the same products, sums and descaling as idctVec, so the
// same bytes.
#define JX_AVX2 __attribute__((target("avx2")))

// In each 32-bit lane, a's low 16 bits below b's: the pairs _mm256_madd_epi16
// multiplies by a factor pair.
JX_AVX2 inline __m256i pair16(__m256i a, __m256i b) { return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA); }

JX_AVX2 inline __m256i factorPair256(int32_t a, int32_t b) {
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(a))) | uint32_t(uint16_t(int16_t(b))) << 16));
}

JX_AVX2 inline __m256i madd256(__m256i p, int32_t a, int32_t b) { return _mm256_madd_epi16(p, factorPair256(a, b)); }

// One pass on eight lanes: v[k] holds input k of each lane (within 16 bits),
// out[k] result k, descaled by `shift` with rounding.
template <int shift>
JX_AVX2 inline void idctPassAvx2(const __m256i* v, __m256i* out) {
    __m256i in0 = _mm256_slli_epi32(v[0], 13), in4 = _mm256_slli_epi32(v[4], 13);
    __m256i tmp0 = _mm256_add_epi32(in0, in4), tmp1 = _mm256_sub_epi32(in0, in4);
    __m256i p26 = pair16(v[2], v[6]), p73 = pair16(v[7], v[3]), p51 = pair16(v[5], v[1]);
    __m256i tmp3 = madd256(p26, F0541 + F0765, F0541);
    __m256i tmp2 = madd256(p26, F0541, F0541 - F1847);
    __m256i tmp10 = _mm256_add_epi32(tmp0, tmp3), tmp13 = _mm256_sub_epi32(tmp0, tmp3);
    __m256i tmp11 = _mm256_add_epi32(tmp1, tmp2), tmp12 = _mm256_sub_epi32(tmp1, tmp2);
    __m256i o0 = _mm256_add_epi32(madd256(p73, F0298 - F0899 - F1961 + F1175, F1175 - F1961),
                                  madd256(p51, F1175, F1175 - F0899));
    __m256i o1 = _mm256_add_epi32(madd256(p73, F1175, F1175 - F2562),
                                  madd256(p51, F2053 - F2562 - F0390 + F1175, F1175 - F0390));
    __m256i o2 = _mm256_add_epi32(madd256(p73, F1175 - F1961, F3072 - F2562 - F1961 + F1175),
                                  madd256(p51, F1175 - F2562, F1175));
    __m256i o3 = _mm256_add_epi32(madd256(p73, F1175 - F0899, F1175),
                                  madd256(p51, F1175 - F0390, F1501 - F0899 - F0390 + F1175));
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    out[0] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(tmp10, o3), round), shift);
    out[7] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(tmp10, o3), round), shift);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(tmp11, o2), round), shift);
    out[6] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(tmp11, o2), round), shift);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(tmp12, o1), round), shift);
    out[5] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(tmp12, o1), round), shift);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(tmp13, o0), round), shift);
    out[4] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(tmp13, o0), round), shift);
}

JX_AVX2 inline void transpose8x32(__m256i* r) {
    __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

JX_AVX2 void idctAvx2(const int32_t* in, uint8_t* outRow, int32_t stride) {
    __m256i v[8];
    // Each row as two halves put together in a register: the compiler's own
    // split of an unaligned load went through the stack, and the wide reload
    // of the two narrow stores stalled.
    for (int k = 0; k < 8; k++) {
        const __m128i* p = reinterpret_cast<const __m128i*>(in + 8 * k);
        v[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(p)), _mm_loadu_si128(p + 1), 1);
    }
    __m256i ws[8];
    idctPassAvx2<11>(v, ws);
    transpose8x32(ws);
    __m256i o[8];
    idctPassAvx2<18>(ws, o);
    // The range limit's table, as in idctVec: the low 10 bits as a signed
    // value, moved up by 128; the packs below clamp to a byte.
    const __m256i bias = _mm256_set1_epi32(128);
    for (int k = 0; k < 8; k++) o[k] = _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(o[k], 22), 22), bias);
    transpose8x32(o);
    // Four rows per register: the packs leave each row split over the two
    // halves, put back together by the permute.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int r = 0; r < 8; r += 4) {
        __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(o[r], o[r + 1]), _mm256_packs_epi32(o[r + 2], o[r + 3]));
        b = _mm256_permutevar8x32_epi32(b, order);
        __m128i lo = _mm256_castsi256_si128(b), hi = _mm256_extracti128_si256(b, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow + stride), _mm_unpackhi_epi64(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow + 2 * stride), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow + 3 * stride), _mm_unpackhi_epi64(hi, hi));
        outRow += 4 * stride;
    }
}
#endif

}  // namespace

void JXJpeg::idct(JXJpegComp* c, int32_t bx, int32_t by) {
    int32_t stride = c->bw * 8;
    if (c->ringBlockRows) by %= c->ringBlockRows;
    uint8_t* outRow = c->plane + (int64_t(by) * 8) * stride + int64_t(bx) * 8;
#if JX_JPEG_SSE2
    if (blkUsedCount == 0 && vector) {
        // Only the DC coefficient: every sample is the value both passes'
        // shortcuts give it.
        uint8_t v = gJpegRange[((int64_t(blk[0]) * 4 + 16) >> 5) & 1023];
        const __m128i fill = _mm_set1_epi8(char(v));
        for (int r = 0; r < 8; r++, outRow += stride) _mm_storel_epi64(reinterpret_cast<__m128i*>(outRow), fill);
        return;
    }
    if (blkMax <= kIdctVecLimit && vector) {
#if JX_JPEG_AVX2
        if (wide) {
            idctAvx2(blk, outRow, stride);
            return;
        }
#endif
        idctVec(blk, outRow, stride);
        return;
    }
#endif
    if (blkMax <= kIdctSmall) {
        int32_t ws[64];
        idctColumns<int32_t>(blk, ws);
        idctRows<int32_t>(ws, outRow, stride);
    } else if (blkMax <= kIdct32Limit) {
        int32_t ws[64];
        idctColumns<int32_t>(blk, ws);
        if (allWithin(ws, kIdct32Limit)) idctRows<int32_t>(ws, outRow, stride);
        else idctRows<int64_t>(ws, outRow, stride);
    } else {
        int64_t ws[64];
        idctColumns<int64_t>(blk, ws);
        idctRows<int64_t>(ws, outRow, stride);
    }
}

void JXJpeg::flatBlock(JXJpegComp* c, int32_t bx, int32_t by) {
    int32_t stride = c->bw * 8;
    if (c->ringBlockRows) by %= c->ringBlockRows;
    uint8_t* outRow = c->plane + (int64_t(by) * 8) * stride + int64_t(bx) * 8;
    for (int r = 0; r < 8; r++, outRow += stride) std::memset(outRow, 128, 8);
}

// ---- segments --------------------------------------------------------------------------------------
bool JXJpeg::readDQT(int32_t p, int32_t l) {
    int32_t end = p + l;
    while (p < end && !bad) {
        int32_t pq = data[p], t = pq & 15;
        if (t > 3) return false;
        p++;
        bool wide = pq >= 16;
        if (p + (wide ? 128 : 64) > end) return false;
        for (int i = 0; i < 64; i++) {
            uint16_t v = wide ? uint16_t(u16at(p + 2 * i)) : data[p + i];
            quant[t * 64 + gJpegZigzag[i]] = v;
        }
        p += wide ? 128 : 64;
    }
    return !bad && p == end;
}

bool JXJpeg::readDHT(int32_t p, int32_t l) {
    int32_t end = p + l;
    while (p < end) {
        if (end - p < 17) return false;
        int32_t tc = data[p] >> 4, th = data[p] & 15;
        if (th > 3 || tc > 1) return false;
        const uint8_t* counts = data + p + 1;
        int32_t n = 0;
        for (int i = 0; i < 16; i++) n += counts[i];
        if (p + 17 + n > end) return false;
        JXJpegHuff* t = tc == 0 ? dcTab(th) : acTab(th);
        if (!t->build(counts, data + p + 17, n)) return false;
        p += 17 + n;
    }
    return true;
}

bool JXJpeg::readSOF(int32_t p, int32_t l) {
    if (l <= 5 || data[p] != 8) return false;
    height = data[p + 1] << 8 | data[p + 2];
    width = data[p + 3] << 8 | data[p + 4];
    ncomp = data[p + 5];
    if (width == 0 || height == 0 || (ncomp != 1 && ncomp != 3) || l < 6 + 3 * ncomp) return false;
    // Planes and image are sized from these values; refuse what cannot be held.
    if (!jxMediaSizeAllowed(width, height, maxPixels)) return false;
    hmax = vmax = 1;
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        c->id = data[p + 6 + 3 * i];
        c->h = data[p + 7 + 3 * i] >> 4;
        c->v = data[p + 7 + 3 * i] & 15;
        c->tq = data[p + 8 + 3 * i];
        if (c->h < 1 || c->h > 4 || c->v < 1 || c->v > 4 || c->tq > 3) return false;
        if (c->h > hmax) hmax = c->h;
        if (c->v > vmax) vmax = c->v;
    }
    mcusX = (width + 8 * hmax - 1) / (8 * hmax);
    mcusY = (height + 8 * vmax - 1) / (8 * vmax);
    for (int i = 0; i < ncomp; i++) {
        JXJpegComp* c = comp(i);
        c->bw = mcusX * c->h;
        c->bh = mcusY * c->v;
        // Planes are made by the first scan, whole or as a few rows when
        // the scan is converted while decoded.
        std::free(c->plane);
        c->plane = nullptr;
        c->ringBlockRows = 0;
        c->covered = false;
    }
    frameSeen = true;
    return true;
}

// ---- scans ------------------------------------------------------------------------------------------
// The conversion of a streamed scan (defined with the output code): the
// output rows of MCU row k, and every row not yet converted.
static void convertRows(JXJpegRows* r, int32_t k);
static void finishRows(JXJpegRows* r);

void JXJpeg::skipToMarker() {
    if (markerHit) return;
    while (pos + 1 < len && !(data[pos] == 0xFF && data[pos + 1] != 0 && data[pos + 1] != 0xFF)) pos++;
    // No marker up to the end: the entropy-coded data ran off the input.
    if (pos + 1 >= len) {
        pos = len;
        exhausted = true;
    }
}

bool JXJpeg::readScan(int32_t p, int32_t l) {
    if (!frameSeen || l < 1) return false;
    int32_t ns = data[p];
    if (ns < 1 || ns > ncomp || l < 4 + 2 * ns) return false;
    JXJpegComp* sc[4] = {};
    for (int i = 0; i < ns; i++) {
        int32_t sel = data[p + 1 + 2 * i];
        int32_t tdta = data[p + 2 + 2 * i];
        JXJpegComp* found = nullptr;
        for (int k = 0; k < ncomp; k++)
            if (comp(k)->id == sel) found = comp(k);
        if (!found || (tdta >> 4) > 3 || (tdta & 15) > 3) return false;
        found->td = tdta >> 4;
        found->ta = tdta & 15;
        found->pred = 0;
        found->covered = true;
        found->flatFrom = 0x7FFFFFFF;
        sc[i] = found;
    }
    bool stream = canStream(sc, ns);
    if (stream ? !startRows() : !allocPlanes()) return false;
    JXJpegRows* conv = stream ? rows : nullptr;
    // Rows of MCUs a conversion runs behind the decode: one where the
    // upsampling filter reads the next row of samples.
    const int32_t lag = conv && comp(0)->ringBlockRows > comp(0)->v ? 1 : 0;
    pos = p + l;
    resetBits();
    int64_t across, down;
    if (ns == 1) {
        JXJpegComp* c = sc[0];
        int64_t cw = (int64_t(width) * c->h + hmax - 1) / hmax;
        int64_t ch = (int64_t(height) * c->v + vmax - 1) / vmax;
        across = (cw + 7) / 8;
        down = (ch + 7) / 8;
    } else {
        across = mcusX;
        down = mcusY;
    }
    int64_t total = across * down;
    // Once a read has gone past the entropy data, the rest of the interval is
    // not decoded: its blocks are flat, as if they held no coefficients. Zero
    // bits would decode to the same junk block after block, so a few bytes
    // declaring a huge frame would otherwise buy seconds of work.
    bool ended = false;
    for (int64_t m = 0; m < total && !bad; m++) {
        if (restartInterval > 0 && m > 0 && m % restartInterval == 0) {
            skipToMarker();
            bool rst = pos + 1 < len && data[pos] == 0xFF && data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7;
            if (rst) pos += 2;
            resetBits();
            for (int i = 0; i < ns; i++) sc[i]->pred = 0;
            // Data resumes only after a restart marker; any other marker
            // leaves the scan without data.
            if (rst) ended = false;
        }
        int32_t mx = int32_t(m % across), my = int32_t(m / across);
        if (ns == 1) {
            if (ended) flatBlock(sc[0], mx, my);
            else {
                decodeBlock(sc[0]);
                if (!bad) idct(sc[0], mx, my);
            }
        } else {
            for (int i = 0; i < ns && !bad; i++) {
                JXJpegComp* c = sc[i];
                for (int by = 0; by < c->v && !bad; by++)
                    for (int bx = 0; bx < c->h && !bad; bx++) {
                        if (ended) {
                            flatBlock(c, mx * c->h + bx, my * c->v + by);
                            continue;
                        }
                        decodeBlock(c);
                        if (!bad) idct(c, mx * c->h + bx, my * c->v + by);
                    }
            }
        }
        // Input that ends without a marker fails the decode whatever follows.
        if (exhausted) return false;
        if (conv && !bad && mx == across - 1 && my >= lag) convertRows(conv, int32_t(my - lag));
        if (!ended && pastData()) {
            ended = true;
            // Unless a restart marker follows, nothing more of this scan is
            // decoded: the rest of this row of MCUs is written flat, and the
            // rows below are only marked, so they cost neither time nor memory.
            bool rstNext = restartInterval > 0 && pos + 1 < len && data[pos] == 0xFF && data[pos + 1] >= 0xD0 &&
                           data[pos + 1] <= 0xD7;
            if (!rstNext) {
                int64_t rowEnd = (m / across + 1) * across;
                for (int64_t k = m + 1; k < rowEnd && k < total; k++) {
                    int32_t kx = int32_t(k % across), ky = int32_t(k / across);
                    for (int i = 0; i < ns; i++) {
                        JXJpegComp* c = sc[i];
                        if (ns == 1) {
                            flatBlock(c, kx, ky);
                            continue;
                        }
                        for (int by = 0; by < c->v; by++)
                            for (int bx = 0; bx < c->h; bx++) flatBlock(c, kx * c->h + bx, ky * c->v + by);
                    }
                }
                for (int i = 0; i < ns; i++) sc[i]->flatFrom = int32_t(my + 1) * (ns == 1 ? 1 : sc[i]->v);
                break;
            }
        }
    }
    bool ranOut = exhausted;
    skipToMarker();
    if (bad || ranOut || exhausted) return false;
    if (conv) {
        // The rest of the picture: the rows behind, and any left flat.
        if (!prepareFlat()) return false;
        finishRows(conv);
        streamed = true;
    }
    return true;
}

// ---- marker walk ---------------------------------------------------------------------------------------
bool JXJpeg::parse() {
    if (len < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    jpegBuildRange();
    jpegBuildClamp();
    pos = 2;
    bool scanned = false;
    while (pos + 3 < len) {
        if (data[pos] != 0xFF) return false;
        int32_t m = data[pos + 1];
        if (m == 0xFF) {
            pos += 1;
            continue;
        }
        if (m == 0xD9) break;
        if (m >= 0xD0 && m <= 0xD7) {
            pos += 2;
            continue;
        }
        int32_t L = u16at(pos + 2);
        if (bad || L < 2 || int64_t(pos) + 2 + L > len) return false;
        int32_t p = pos + 4, l = L - 2;
        bool ok = true;
        switch (m) {
            case 0xC0:
            case 0xC1:
                if (streamed) return restartWhole = true, false;
                ok = readSOF(p, l);
                break;
            case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9:
            case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF: return false;
            case 0xC4: ok = readDHT(p, l); break;
            case 0xDB: ok = readDQT(p, l); break;
            case 0xDD:
                restartInterval = l >= 2 ? u16at(p) : 0;
                break;
            case 0xEE:
                if (streamed) return restartWhole = true, false;
                if (l >= 12 && data[p] == 'A' && data[p + 1] == 'd') adobeTransform = data[p + 11];
                break;
            case 0xDA:
                if (streamed) return restartWhole = true, false;
                if (!readScan(p, l)) return false;
                scanned = true;
                continue;
            default: break;
        }
        if (!ok) return false;
        pos += 2 + L;
    }
    return scanned && !bad;
}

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

// The triangle-filter upsampling of one component, one output row at a time.
struct Fancy {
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
    bool setUp(const JXJpeg* d, const JXJpegComp* c) {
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
    void setFlat(const JXJpeg* d, const JXJpegComp* c) {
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

}  // namespace

bool JXJpeg::prepareFlat() {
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
    JXJpeg* d = nullptr;
    uint32_t* px = nullptr;
    // Per component: the triangle filter row by row, or the component's own
    // rows read through a column map (replication).
    Fancy fancy[3];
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
    bool setUp(JXJpeg* dec, uint32_t* pixels) {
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

static void freeRows(JXJpegRows* r) { delete r; }

static void convertRows(JXJpegRows* r, int32_t k) {
    const int64_t end = (int64_t(k) + 1) * 8 * r->d->vmax;
    r->convert(int32_t(std::min<int64_t>(end, r->d->height)));
}

static void finishRows(JXJpegRows* r) {
    r->setFlat();
    r->convert(r->d->height);
}

bool JXJpeg::canStream(JXJpegComp* const* sc, int32_t ns) const {
    if (!target || noStream || streamed || ns != 3 || ncomp != 3) return false;
    // The first scan of the frame, and of three different components.
    if (sc[0] == sc[1] || sc[0] == sc[2] || sc[1] == sc[2]) return false;
    for (int i = 0; i < ncomp; i++)
        if (comps[i]->plane) return false;
    return true;
}

bool JXJpeg::allocPlanes() {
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

bool JXJpeg::startRows() {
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

bool JXJpeg::image(JXPixelTarget& target) {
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

// ---- entry point ------------------------------------------------------------------------------------------
Ref<JXImage> JXJpeg::decode(const uint8_t* bytes, int32_t n, int64_t maxPixels) {
    JXImageTarget t;
    if (!decodeInto(bytes, n, t, maxPixels)) return nullptr;
    return t.image;
}

bool JXJpeg::decodeInto(const uint8_t* bytes, int32_t n, JXPixelTarget& target, int64_t maxPixels) {
    if (!bytes || n <= 0) return false;
    Ref<JXJpeg> d = make<JXJpeg>();
    d->data = bytes;
    d->len = n;
    d->maxPixels = maxPixels;
    d->vector = jxMediaVectorCode();
    d->wide = jxMediaWideVectorCode();
    d->target = &target;
    if (d->parse()) return d->image(target);
    if (!d->restartWhole) return false;
    // The file goes on after its streamed scan in a way that changes the
    // pixels: decoded again into whole planes, into the same buffer.
    Ref<JXJpeg> w = make<JXJpeg>();
    w->data = bytes;
    w->len = n;
    w->maxPixels = maxPixels;
    w->vector = d->vector;
    w->wide = d->wide;
    w->noStream = true;
    w->pixels = d->pixels;
    w->pixelsW = d->pixelsW;
    w->pixelsH = d->pixelsH;
    return w->parse() && w->image(target);
}
