// VP8 key-frame encoder.
//
// Sections: boolean encoder · transforms · prediction · encoder lifetime ·
// colour conversion · mode choice · token coding · macroblocks · frame.
#include "toolkit/media/JXVp8Inner.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/media/JXMediaPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- boolean encoder ------------------------------------------------------------
JX_DEFINE_CLASS(JXVp8Bits, Object)
JX_DEFINE_CLASS(JXVp8Pred, Object)
JX_DEFINE_CLASS(JXVp8Encoder, Object)
JX_DEFINE_CLASS(JXVp8EncoderCore, JXVp8Encoder)

namespace {
// A partition never grows past this, so len and every size derived from it
// stay far inside 32 bits.
constexpr int32_t kMaxPartition = 1 << 30;
}  // namespace

// Starts with 64 KiB. When that allocation fails, cap is 0, so len == cap holds at the first byte
// and put turns into a refusal instead of writing through a null buffer.
JXVp8Bits::JXVp8Bits() {
    cap = 65536;
    buf = static_cast<uint8_t*>(std::malloc(size_t(cap)));
    if (!buf) {
        cap = 0;
        failed = true;
    }
}

void JXVp8Bits::dealloc() {
    std::free(buf);
    buf = nullptr;
    Object::dealloc();
}

// Appends one byte, doubling the buffer when it is full: 65536 reaches the limit of 2^30 after 14
// doublings. A refused or failed growth drops the byte and sets failed, which stays set until
// restart; encode looks at it once after the flush, so callers need not test after each byte.
void JXVp8Bits::put(uint8_t b) {
    if (len == cap) {
        if (failed || cap >= kMaxPartition) {
            failed = true;
            return;
        }
        auto* nb = static_cast<uint8_t*>(std::malloc(size_t(cap) * 2));
        if (!nb) {
            failed = true;
            return;
        }
        // The old buffer is freed after the copy, so a failed allocation leaves the earlier bytes
        // in place. Growth moves buf, so a copy of the pointer held elsewhere goes stale;
        // Coder::emit reloads its own for this reason.
        std::memcpy(nb, buf, size_t(len));
        std::free(buf);
        buf = nb;
        cap *= 2;
    }
    buf[len++] = b;
}

// Adds one to the bytes already written, read as one long number. Trailing 0xFF bytes roll over to
// 0 until a byte can take the one: 12 FF FF becomes 13 00 00.
void JXVp8Bits::carry() {
    for (int32_t i = len - 1; i >= 0; i--) {
        if (buf[i] != 0xFF) {
            buf[i]++;
            return;
        }
        buf[i] = 0;
    }
}

// Writes the low n bits of v, highest first, each at the even probability 128: literal(5, 3) codes
// 1, 0, 1.
void JXVp8Bits::literal(int32_t v, int32_t n) {
    for (int32_t k = n - 1; k >= 0; k--) bit(128, (v >> k) & 1);
}

// Moves the bits still held in bottom to the top of the word, a shift of count in total, and
// writes four bytes. With count at 13 that is a shift by 5 and then one by 8. The fields
// themselves are not advanced, so coding on after a flush needs restart first.
void JXVp8Bits::flush() {
    int32_t c = count;
    uint32_t v = bottom;
    // A pending carry sits just above the bits not yet written. It has to go into the finished
    // bytes before the shifts below push it out of the word.
    if (v & (1u << (32 - c))) carry();
    v <<= (c & 7);
    for (int32_t k = c >> 3; k > 0; k--) v <<= 8;
    for (int32_t k = 0; k < 4; k++) {
        put(uint8_t(v >> 24));
        v <<= 8;
    }
}

// Begins a new partition in the same buffer, so memory grown for one frame serves the next. An
// earlier growth failure is forgotten, but a coder whose first allocation failed has no buffer and
// stays failed.
void JXVp8Bits::restart() {
    len = 0;
    range = 255;
    bottom = 0;
    count = 24;
    failed = !buf;
}

Ref<String> JXVp8Bits::description() const {
    const uint16_t f[5] = {uint16_t(len), uint16_t(cap), uint16_t(range), uint16_t(bottom), uint16_t(count)};
    return String::_classDescribe("JXVp8Bits", f, 5, 0x13);
}

// ---- transforms ------------------------------------------------------------------
// The hot paths use these inline forms; the exported functions wrap them.
namespace {
inline int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// The added one puts the inverse just above 2^40 / q, so that exact multiples do not fall one
// short after the shift. For q = 3 it is 366503875926, and 6 times that, shifted by 40, gives 2;
// the truncated quotient would give 1. q must not be 0.
inline uint64_t reciprocal(int32_t q) { return (uint64_t(1) << 40) / uint64_t(q) + 1; }

// (|c| + q / 2) / q by multiplication: exact while |c| + q / 2 < 2^40 / q,
// far beyond any coefficient.
inline int32_t quantize(int32_t c, int32_t q, uint64_t inv) {
    // Half a step is added to the magnitude and the sign is put back at the end, so positive and
    // negative values round alike: with q = 10, 25 gives 30 / 10 = 3 and -25 gives -3.
    uint32_t x = uint32_t(iabs(c) + (q >> 1));
    int32_t m = int32_t((uint64_t(x) * inv) >> 40);
    // 2114 is the largest level that tokens can write: its last category starts at 67 and carries
    // 11 extra bits, and 67 + 2047 = 2114.
    if (m > 2114) m = 2114;
    return c < 0 ? -m : m;
}

// Fixed-point factors of about 0.5412 and 1.3066, the second with its whole part added apart. For
// x = 100 they give 54 and 130. The shift rounds down for negative values too, so -100 gives -55,
// and the product must fit 32 bits, which holds for |x| up to 60547.
inline int32_t mulSin(int32_t x) { return (x * 35468) >> 16; }
inline int32_t mulCos(int32_t x) { return x + ((x * 20091) >> 16); }

// Inverse DCT, columns first and then rows, added onto the prediction that already lies in p. The
// pass order and the truncations inside it affect the result, and they have to match a decoder's:
// later blocks are predicted from these pixels, so a difference of one would spread through the
// frame. The rounding by 4 and the shift by 3 belong to the second pass alone.
void idctAdd(const int32_t* ip, uint8_t* p, int32_t pitch) {
    int32_t t[16];
    for (int32_t k = 0; k < 4; k++) {
        int32_t a1 = ip[k] + ip[k + 8], b1 = ip[k] - ip[k + 8];
        int32_t c1 = mulSin(ip[k + 4]) - mulCos(ip[k + 12]);
        int32_t d1 = mulCos(ip[k + 4]) + mulSin(ip[k + 12]);
        t[k] = a1 + d1;
        t[k + 12] = a1 - d1;
        t[k + 4] = b1 + c1;
        t[k + 8] = b1 - c1;
    }
    for (int32_t r = 0; r < 4; r++) {
        const int32_t* s = t + 4 * r;
        int32_t a1 = s[0] + s[2], b1 = s[0] - s[2];
        int32_t c1 = mulSin(s[1]) - mulCos(s[3]);
        int32_t d1 = mulCos(s[1]) + mulSin(s[3]);
        uint8_t* row = p + r * pitch;
        row[0] = uint8_t(clamp255(row[0] + ((a1 + d1 + 4) >> 3)));
        row[3] = uint8_t(clamp255(row[3] + ((a1 - d1 + 4) >> 3)));
        row[1] = uint8_t(clamp255(row[1] + ((b1 + c1 + 4) >> 3)));
        row[2] = uint8_t(clamp255(row[2] + ((b1 - c1 + 4) >> 3)));
    }
}

// The inverse DCT of a block whose only non-zero value may be the first:
// every pixel moves by (dc + 4) >> 3, as the full transform gives.
void dcAdd(int32_t dc, uint8_t* p, int32_t pitch) {
    const int32_t d = (dc + 4) >> 3;
    // A dc from -4 to 3 rounds to no change, so the block is left as predicted.
    if (!d) return;
    for (int32_t r = 0; r < 4; r++)
        for (int32_t c = 0; c < 4; c++) p[r * pitch + c] = uint8_t(clamp255(p[r * pitch + c] + d));
}

#if defined(__SSE2__)
// A 4 x 4 transpose of 16-bit values held as [row 0 | row 1], [row 2 | row 3];
// the result the same way.
inline void transpose4(__m128i& v01, __m128i& v23) {
    const __m128i a = _mm_unpacklo_epi16(v01, _mm_srli_si128(v01, 8));  // r0c0 r1c0 r0c1 r1c1 ...
    const __m128i b = _mm_unpacklo_epi16(v23, _mm_srli_si128(v23, 8));  // r2c0 r3c0 r2c1 r3c1 ...
    v01 = _mm_unpacklo_epi32(a, b);
    v23 = _mm_unpackhi_epi32(a, b);
}

// idctAdd on 16-bit lanes, for blocks whose values are all within +-2048:
// then no step of the transform leaves 16 bits, and x * 35468 >> 16 is
// pmulhw(x, 35468 - 65536) + x exactly.
bool idctAddSse2(const int32_t* ip, uint8_t* p, int32_t pitch) {
    const __m128i* in = reinterpret_cast<const __m128i*>(ip);
    // Packing saturates, so a coefficient too large for 16 bits becomes 32767 or -32768 and still
    // fails the limit test below instead of wrapping into the accepted range.
    const __m128i v01 = _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1));
    const __m128i v23 = _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3));
    const __m128i limit = _mm_set1_epi16(2048);
    const __m128i over = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(v01, limit), _mm_cmpgt_epi16(v23, limit)),
                                      _mm_or_si128(_mm_cmplt_epi16(v01, _mm_sub_epi16(_mm_setzero_si128(), limit)),
                                                   _mm_cmplt_epi16(v23, _mm_sub_epi16(_mm_setzero_si128(), limit))));
    if (_mm_movemask_epi8(over)) return false;
    const __m128i kSin = _mm_set1_epi16(int16_t(35468 - 65536)), kCos = _mm_set1_epi16(20091);
    auto sin = [&](__m128i x) { return _mm_add_epi16(_mm_mulhi_epi16(x, kSin), x); };
    auto cos = [&](__m128i x) { return _mm_add_epi16(_mm_mulhi_epi16(x, kCos), x); };
    // One pass over lanes: x01 = [x0 | x1], x23 = [x2 | x3], the four inputs
    // of each lane; gives [a1 + d1 | b1 + c1], [b1 - c1 | a1 - d1].
    auto pass = [&](__m128i& x01, __m128i& x23) {
        const __m128i x2 = x23, x1 = _mm_srli_si128(x01, 8), x3 = _mm_srli_si128(x23, 8);
        const __m128i a1 = _mm_add_epi16(x01, x2), b1 = _mm_sub_epi16(x01, x2);
        const __m128i c1 = _mm_sub_epi16(sin(x1), cos(x3)), d1 = _mm_add_epi16(cos(x1), sin(x3));
        x01 = _mm_unpacklo_epi64(_mm_add_epi16(a1, d1), _mm_add_epi16(b1, c1));
        x23 = _mm_unpacklo_epi64(_mm_sub_epi16(b1, c1), _mm_sub_epi16(a1, d1));
    };
    __m128i r01 = v01, r23 = v23;
    pass(r01, r23);  // columns: rows of t
    transpose4(r01, r23);
    pass(r01, r23);  // rows: [col 0 | col 1], [col 2 | col 3] across the rows
    const __m128i four = _mm_set1_epi16(4);
    r01 = _mm_srai_epi16(_mm_add_epi16(r01, four), 3);
    r23 = _mm_srai_epi16(_mm_add_epi16(r23, four), 3);
    transpose4(r01, r23);  // back to [row 0 | row 1], [row 2 | row 3]
    const __m128i zero = _mm_setzero_si128();
    // The pixels are widened to 16 bits, added to, and packed back with unsigned saturation, which
    // does the work of clamp255. Four bytes are read and written per row, so the block to the
    // right is untouched.
    auto add = [&](int32_t r, __m128i d) {
        int32_t px;
        std::memcpy(&px, p + r * pitch, 4);
        const __m128i v = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero), d);
        px = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        std::memcpy(p + r * pitch, &px, 4);
    };
    add(0, r01);
    add(1, _mm_srli_si128(r01, 8));
    add(2, r23);
    add(3, _mm_srli_si128(r23, 8));
    return true;
}
#endif

#if defined(__SSE2__)
// quantize() over a block, coefficient 0 at step q0 and the rest at q1, with
// the dequantised values. For |c| below 2^21 a float reciprocal gives the
// level or one less (its error is far below 1 / q); one multiplication back
// settles which.
void quantizeSse2(const int32_t* c, int32_t q0, int32_t q1, int32_t* lv, int32_t* deq) {
    const __m128i one = _mm_set1_epi32(1), most = _mm_set1_epi32(2114);
    for (int32_t g = 0; g < 4; g++) {
        // _mm_set_epi32 lists its lanes from high to low, so q0 lands in lane 0. The first group
        // of four is the one that holds coefficient 0; the other three groups use q1 throughout.
        const __m128i step = g ? _mm_set1_epi32(q1) : _mm_set_epi32(q1, q1, q1, q0);
        const __m128 inv = g ? _mm_set1_ps(1.0f / float(q1))
                             : _mm_set_ps(1.0f / float(q1), 1.0f / float(q1), 1.0f / float(q1), 1.0f / float(q0));
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4 * g));
        // The sign mask is 0 or -1; xor and subtract with it give the magnitude here and restore
        // the sign of the level further down.
        const __m128i sign = _mm_srai_epi32(x, 31);
        const __m128i n = _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(x, sign), sign), _mm_srli_epi32(step, 1));
        __m128i m = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), inv));
        // Held to 2115 (the level is limited to 2114 anyway), so that the
        // level and the step fit 16 bits and madd multiplies the low halves.
        __m128i over = _mm_cmpgt_epi32(m, most);
        m = _mm_or_si128(_mm_and_si128(over, _mm_add_epi32(most, one)), _mm_andnot_si128(over, m));
        // Tests whether one more step still fits into n. If the float product for n = 30 and step
        // 10 came out just under 3, m would be 2; next is then 30, which is not above n, so m is
        // raised to 3. A level that was already right has next above n and stays.
        const __m128i next = _mm_madd_epi16(_mm_add_epi32(m, one), step);
        m = _mm_add_epi32(m, _mm_andnot_si128(_mm_cmpgt_epi32(next, n), one));
        over = _mm_cmpgt_epi32(m, most);
        m = _mm_or_si128(_mm_and_si128(over, most), _mm_andnot_si128(over, m));
        const __m128i level = _mm_sub_epi32(_mm_xor_si128(m, sign), sign);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lv + 4 * g), level);
        // madd sums the products of the low and the high halves. A negative level has -1 in its
        // high half, but the step's high half is 0, so the sum is the plain product.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(deq + 4 * g), _mm_madd_epi16(level, step));
    }
}
#endif

// Adds the inverse DCT of a dequantised block, taking the short ways where
// they give the same pixels.
void reconstruct(const int32_t* deq, uint8_t* p, int32_t pitch, bool vector) {
    for (int32_t i = 1; i < 16; i++)
        if (deq[i]) {
#if defined(__SSE2__)
            // The vector form declines a block holding a value beyond 2048 in magnitude. It has
            // written nothing by then, so the scalar transform can run on the same pixels.
            if (vector && idctAddSse2(deq, p, pitch)) return;
#endif
            idctAdd(deq, p, pitch);
            return;
        }
    dcAdd(deq[0], p, pitch);
}
// Forward DCT, rows first and then columns, scaled so that the first coefficient of a flat block
// is 8 times its residual. A residual of 5 everywhere gives 160 after the row pass and (640 + 7)
// >> 4 = 40 after the column pass; the inverse brings back (40 + 4) >> 3 = 5.
inline void fdct(const int32_t* ip, int32_t* op) {
    int32_t t[16];
    for (int32_t r = 0; r < 4; r++) {
        const int32_t* s = ip + 4 * r;
        int32_t a1 = (s[0] + s[3]) * 8, b1 = (s[1] + s[2]) * 8;
        int32_t c1 = (s[1] - s[2]) * 8, d1 = (s[0] - s[3]) * 8;
        t[4 * r] = a1 + b1;
        t[4 * r + 2] = a1 - b1;
        t[4 * r + 1] = (c1 * 2217 + d1 * 5352 + 14500) >> 12;
        t[4 * r + 3] = (d1 * 2217 - c1 * 5352 + 7500) >> 12;
    }
    for (int32_t k = 0; k < 4; k++) {
        int32_t a = t[k], b = t[k + 4], c = t[k + 8], d = t[k + 12];
        int32_t a1 = a + d, b1 = b + c, c1 = b - c, d1 = a - d;
        op[k] = (a1 + b1 + 7) >> 4;
        op[k + 8] = (a1 - b1 + 7) >> 4;
        // The extra one for a non-zero d1 is part of the rounding. residualFdct repeats it with
        // its nonzero lanes, so the two must change together, or the stream would depend on which
        // path ran.
        op[k + 4] = ((c1 * 2217 + d1 * 5352 + 12000) >> 16) + (d1 != 0 ? 1 : 0);
        op[k + 12] = (d1 * 2217 - c1 * 5352 + 51000) >> 16;
    }
}
}  // namespace

int32_t vp8Clamp(int32_t v) { return clamp255(v); }

// The plain division that quantize replaces with a multiplication by the reciprocal, with the same
// rounding and the same limit of 2114. q must not be 0.
int32_t vp8Quant(int32_t c, int32_t q) {
    int32_t m = (iabs(c) + (q >> 1)) / q;
    if (m > 2114) m = 2114;
    return c < 0 ? -m : m;
}

// Quantises 16 coefficients in raster order, the first at step q0 and the others at q1, and gives
// both the levels and the values a decoder would recover from them. The two paths agree within the
// vector form's range: magnitudes below 2^21 and steps that fit a signed 16-bit lane.
void vp8QuantBlock(const int32_t* c, int32_t q0, int32_t q1, int32_t* levels, int32_t* dequantised) {
#if defined(__SSE2__)
    if (jxMediaVectorCode()) {
        quantizeSse2(c, q0, q1, levels, dequantised);
        return;
    }
#endif
    for (int32_t i = 0; i < 16; i++) {
        const int32_t q = i ? q1 : q0;
        levels[i] = quantize(c[i], q, reciprocal(q));
        dequantised[i] = levels[i] * q;
    }
}

void vp8Fdct(const int32_t* ip, int32_t* op) { fdct(ip, op); }

// Second transform, over the first coefficients of the 16 luma blocks. Sixteen equal values of 40
// give 641 in each row's first slot, one of it from the a1 term, then (2564 + 3) >> 3 = 320 in the
// first output and 0 in the others.
void vp8Fwht(const int32_t* ip, int32_t* op) {
    int32_t t[16];
    for (int32_t r = 0; r < 4; r++) {
        const int32_t* s = ip + 4 * r;
        int32_t a1 = (s[0] + s[2]) * 4, d1 = (s[1] + s[3]) * 4;
        int32_t c1 = (s[1] - s[3]) * 4, b1 = (s[0] - s[2]) * 4;
        t[4 * r] = a1 + d1 + (a1 != 0 ? 1 : 0);
        t[4 * r + 1] = b1 + c1;
        t[4 * r + 2] = b1 - c1;
        t[4 * r + 3] = a1 - d1;
    }
    for (int32_t k = 0; k < 4; k++) {
        int32_t a = t[k], b = t[k + 4], c = t[k + 8], d = t[k + 12];
        int32_t a1 = a + c, d1 = b + d, c1 = b - d, b1 = a - c;
        int32_t a2 = a1 + d1, b2 = b1 + c1, c2 = b1 - c1, d2 = a1 - d1;
        // Negative sums are moved up by one before the shift so that they round like positive
        // ones: -12 becomes -11 and gives -1, as 12 gives 1. Without it -12 would give -2.
        a2 += a2 < 0;
        b2 += b2 < 0;
        c2 += c2 < 0;
        d2 += d2 < 0;
        op[k] = (a2 + 3) >> 3;
        op[k + 4] = (b2 + 3) >> 3;
        op[k + 8] = (c2 + 3) >> 3;
        op[k + 12] = (d2 + 3) >> 3;
    }
}

// Inverse of vp8Fwht, columns first and then rows, rounding in the second pass alone. An input of
// 320 in the first place and 0 elsewhere gives (320 + 3) >> 3 = 40 in each of the 16 outputs;
// output b becomes the first coefficient of luma block b.
void vp8Iwht(const int32_t* ip, int32_t* op) {
    int32_t t[16];
    for (int32_t k = 0; k < 4; k++) {
        int32_t a1 = ip[k] + ip[k + 12], b1 = ip[k + 4] + ip[k + 8];
        int32_t c1 = ip[k + 4] - ip[k + 8], d1 = ip[k] - ip[k + 12];
        t[k] = a1 + b1;
        t[k + 4] = c1 + d1;
        t[k + 8] = a1 - b1;
        t[k + 12] = d1 - c1;
    }
    for (int32_t r = 0; r < 4; r++) {
        const int32_t* s = t + 4 * r;
        int32_t a1 = s[0] + s[3], b1 = s[1] + s[2], c1 = s[1] - s[2], d1 = s[0] - s[3];
        op[4 * r] = (a1 + b1 + 3) >> 3;
        op[4 * r + 1] = (c1 + d1 + 3) >> 3;
        op[4 * r + 2] = (a1 - b1 + 3) >> 3;
        op[4 * r + 3] = (d1 - c1 + 3) >> 3;
    }
}

void vp8IdctAdd(const int32_t* ip, uint8_t* p, int32_t pitch) { idctAdd(ip, p, pitch); }

// ---- prediction ------------------------------------------------------------------
void JXVp8Pred::edges(const uint8_t* plane, int32_t pitch, int32_t x, int32_t y, int32_t n) {
    hasAbove = y > 0;
    hasLeft = x > 0;
    // Outside the frame VP8 fixes the neighbours at 127 above and 129 to the left, and the decoder
    // uses the same values. Inside it the samples come from the plane passed in, which therefore
    // must already hold the finished blocks above and to the left.
    for (int32_t i = 0; i < n; i++) {
        above[i] = hasAbove ? plane[(y - 1) * pitch + x + i] : 127;
        left[i] = hasLeft ? plane[(y + i) * pitch + x - 1] : 129;
    }
    // The top row takes 127 even at x = 0; 129 applies at the left side of the rows below it. In
    // the top row above and corner are equal, so TrueMotion reduces to the horizontal prediction
    // there.
    corner = !hasAbove ? 127 : !hasLeft ? 129 : plane[(y - 1) * pitch + x - 1];
}

bool JXVp8Pred::offers(int32_t mode) const {
    // TrueMotion left of the frame is coded differently by some decoders;
    // there it predicts the same as V anyway.
    return !(mode == VP8_TM && hasAbove && !hasLeft);
}

// Writes the prediction as n rows packed n bytes apart, whatever the pitch of the plane. n is at
// most 16, the size of the row buffer, and edges must have been called for the same block. A mode
// other than V, H and TrueMotion is predicted as DC.
void JXVp8Pred::predict(int32_t mode, int32_t n, uint8_t* out) const {
    switch (mode) {
    case VP8_V: {
        uint8_t row[16];
        for (int32_t j = 0; j < n; j++) row[j] = uint8_t(above[j]);
        for (int32_t i = 0; i < n; i++) std::memcpy(out + i * n, row, size_t(n));
        return;
    }
    case VP8_H:
        for (int32_t i = 0; i < n; i++) std::memset(out + i * n, left[i], size_t(n));
        return;
    case VP8_TM:
        for (int32_t i = 0; i < n; i++)
            for (int32_t j = 0; j < n; j++) out[i * n + j] = uint8_t(clamp255(left[i] + above[j] - corner));
        return;
    default:
        std::memset(out, dcValue(n), size_t(n * n));
        return;
    }
}

// Rounded mean of the edges that exist, or 128 when there are none. With both edges of a 16 block
// there are 32 samples, so 16 is added and the shift is 5; with one edge of an 8 block 4 is added
// and the shift is 3. The shift assumes that n is 16 or 8.
int32_t JXVp8Pred::dcValue(int32_t n) const {
    int32_t sum = 0, k = 0;
    if (hasAbove) {
        for (int32_t j = 0; j < n; j++) sum += above[j];
        k++;
    }
    if (hasLeft) {
        for (int32_t i = 0; i < n; i++) sum += left[i];
        k++;
    }
    if (!k) return 128;
    const int32_t shift = (n == 16 ? 4 : 3) + (k == 2 ? 1 : 0);
    return (sum + ((n * k) >> 1)) >> shift;
}

Ref<String> JXVp8Pred::description() const {
    const uint16_t f[3] = {uint16_t(corner), uint16_t(hasAbove), uint16_t(hasLeft)};
    return String::_classDescribe("JXVp8Pred", f, 3, 0x01);
}

// ---- encoder lifetime ------------------------------------------------------------
// The public class alone is an encoder made by name: it has no frame.
Ref<JXVp8Encoder> JXVp8Encoder::make(int32_t width, int32_t height, int32_t quantizer) {
    return JXVp8EncoderCore::make(width, height, quantizer);
}

void JXVp8Encoder::setQuantizer(int32_t) {}

Ref<Data> JXVp8Encoder::encode(const uint32_t*, int32_t) { return nullptr; }

Ref<Data> JXVp8Encoder::reconstruction() const { return nullptr; }

// Returns null for a side outside 1..kMaxSide or when memory runs out. Sides are rounded up to
// whole macroblocks: a width of 17 gives mbw = 2, a luma pitch of 32 and a chroma pitch of 16. The
// ten buffers are all requested before the check, so after a failure dealloc finds each pointer
// either valid or null.
Ref<JXVp8EncoderCore> JXVp8EncoderCore::make(int32_t width, int32_t height, int32_t quantizer) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    Ref<JXVp8EncoderCore> e = ::make<JXVp8EncoderCore>();
    e->w = width;
    e->h = height;
    e->mbw = (width + 15) / 16;
    e->mbh = (height + 15) / 16;
    e->yp = e->mbw * 16;
    e->cp = e->mbw * 8;
    size_t ly = size_t(e->yp) * size_t(e->mbh) * 16, lc = size_t(e->cp) * size_t(e->mbh) * 8;
    e->srcY = static_cast<uint8_t*>(std::calloc(ly, 1));
    e->recY = static_cast<uint8_t*>(std::calloc(ly, 1));
    e->srcU = static_cast<uint8_t*>(std::calloc(lc, 1));
    e->srcV = static_cast<uint8_t*>(std::calloc(lc, 1));
    e->recU = static_cast<uint8_t*>(std::calloc(lc, 1));
    e->recV = static_cast<uint8_t*>(std::calloc(lc, 1));
    // The above arrays remember, per column of 4 x 4 blocks, whether the block last coded there
    // had any level: four entries per macroblock for luma, two for each chroma plane and one for
    // the second-order block.
    e->aboveY = static_cast<int32_t*>(std::calloc(size_t(e->mbw) * 4, sizeof(int32_t)));
    e->aboveU = static_cast<int32_t*>(std::calloc(size_t(e->mbw) * 2, sizeof(int32_t)));
    e->aboveV = static_cast<int32_t*>(std::calloc(size_t(e->mbw) * 2, sizeof(int32_t)));
    e->aboveY2 = static_cast<int32_t*>(std::calloc(size_t(e->mbw), sizeof(int32_t)));
    if (!e->srcY || !e->recY || !e->srcU || !e->srcV || !e->recU || !e->recV || !e->aboveY || !e->aboveU ||
        !e->aboveV || !e->aboveY2)
        return nullptr;
    e->pred = ::make<JXVp8Pred>();
    e->setQuantizer(quantizer);
    return e;
}

void JXVp8EncoderCore::dealloc() {
    for (uint8_t** p : {&srcY, &srcU, &srcV, &recY, &recU, &recV}) {
        std::free(*p);
        *p = nullptr;
    }
    for (int32_t** p : {&aboveY, &aboveU, &aboveV, &aboveY2}) {
        std::free(*p);
        *p = nullptr;
    }
    pred = nullptr;
    hdrBits = nullptr;
    tokBits = nullptr;
    Super::dealloc();
}

// Limits q to 0..127 and derives the six steps from it by VP8's rules, which a decoder applies to
// the index in the frame header. An AC step of 4 gives 4 * 155 / 100 = 6 for y2ac, which is raised
// to 8. The cached reciprocals must be renewed with the steps, because quantize takes both and
// assumes they belong together.
void JXVp8EncoderCore::setQuantizer(int32_t q) {
    qi = q < 0 ? 0 : q > 127 ? 127 : q;
    y1dc = gVp8DcQ[qi];
    y1ac = gVp8AcQ[qi];
    y2dc = 2 * gVp8DcQ[qi];
    y2ac = gVp8AcQ[qi] * 155 / 100;
    if (y2ac < 8) y2ac = 8;
    uvdc = gVp8DcQ[qi] > 132 ? 132 : gVp8DcQ[qi];
    uvac = gVp8AcQ[qi];
    y1acInv = reciprocal(y1ac);
    y2dcInv = reciprocal(y2dc);
    y2acInv = reciprocal(y2ac);
    uvdcInv = reciprocal(uvdc);
    uvacInv = reciprocal(uvac);
}

Ref<String> JXVp8EncoderCore::description() const {
    const uint16_t f[14] = {uint16_t(w),    uint16_t(h),    uint16_t(mbw),  uint16_t(mbh),  uint16_t(yp),
                            uint16_t(cp),   uint16_t(y1dc), uint16_t(y1ac), uint16_t(y2dc), uint16_t(y2ac),
                            uint16_t(uvdc), uint16_t(uvac), uint16_t(qi),   uint16_t(leftY2)};
    return String::_classDescribe("JXVp8EncoderCore", f, 14, 0xFF);
}

// ---- colour conversion -----------------------------------------------------------
namespace {
// Luma in the 16..235 range; alpha is ignored. White gives (220 * 255 + 128) >> 8 = 219, plus 16
// is 235, and black gives 16.
inline uint8_t lumaOf(uint32_t p) {
    const int32_t r = int32_t(p >> 16 & 0xFF), g = int32_t(p >> 8 & 0xFF), b = int32_t(p & 0xFF);
    return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// U and V of the average of four pixels.
inline void chromaOf(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint8_t* u, uint8_t* v) {
    // The channels are averaged first, with rounding, and converted once. The weights of U and of
    // V each sum to 0, so a grey square gives exactly 128 for both.
    const int32_t R = int32_t((a >> 16 & 0xFF) + (b >> 16 & 0xFF) + (c >> 16 & 0xFF) + (d >> 16 & 0xFF) + 2) >> 2;
    const int32_t G = int32_t((a >> 8 & 0xFF) + (b >> 8 & 0xFF) + (c >> 8 & 0xFF) + (d >> 8 & 0xFF) + 2) >> 2;
    const int32_t B = int32_t((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF) + 2) >> 2;
    *u = uint8_t(clamp255(((112 * B - 38 * R - 74 * G + 128) >> 8) + 128));
    *v = uint8_t(clamp255(((112 * R - 94 * G - 18 * B + 128) >> 8) + 128));
}

#if defined(__SSE2__)
// One channel (at bit `shift`) of the 8 pixels at s, as 16-bit lanes.
inline __m128i channel8(const uint32_t* s, int32_t shift) {
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i c = _mm_cvtsi32_si128(shift);
    // After the mask each value is at most 255, so the signed pack cannot saturate.
    return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(a, c), mask), _mm_and_si128(_mm_srl_epi32(b, c), mask));
}

// Luma of the first n / 8 * 8 pixels; returns how many it did. The weighted
// sum stays below 2^16, so 16-bit lanes hold it exactly.
int32_t lumaRow(const uint32_t* s, uint8_t* d, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r = channel8(s + i, 16), g = channel8(s + i, 8), b = channel8(s + i, 0);
        __m128i y = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(66)), _mm_mullo_epi16(g, _mm_set1_epi16(129)));
        y = _mm_add_epi16(y, _mm_add_epi16(_mm_mullo_epi16(b, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
        // The sum can reach 56228, which is negative as a signed 16-bit value. The shift must
        // therefore be the logical one; an arithmetic shift would spoil bright pixels.
        y = _mm_add_epi16(_mm_srli_epi16(y, 8), _mm_set1_epi16(16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(y, y));
    }
    return i;
}

// The 2 x 2 averages of one channel over 16 pixels of two rows: 8 lanes.
inline __m128i average8(const uint32_t* s0, const uint32_t* s1, int32_t shift) {
    const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi32(2);
    // The two rows are added lane by lane, and madd with ones then adds horizontal neighbours, so
    // each 32-bit lane holds the sum of one 2 x 2 square, at most 1020.
    const __m128i lo = _mm_madd_epi16(_mm_add_epi16(channel8(s0, shift), channel8(s1, shift)), one);
    const __m128i hi = _mm_madd_epi16(_mm_add_epi16(channel8(s0 + 8, shift), channel8(s1 + 8, shift)), one);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, two), 2), _mm_srai_epi32(_mm_add_epi32(hi, two), 2));
}

// U and V of the first pairs / 8 * 8 squares; returns how many it did. Each
// weighted sum lies within +-28560, inside 16-bit lanes.
int32_t chromaRow(const uint32_t* s0, const uint32_t* s1, uint8_t* du, uint8_t* dv, int32_t pairs) {
    int32_t i = 0;
    const __m128i round = _mm_set1_epi16(128);
    // Each round reads 16 pixels from both rows for 8 squares. The bound on pairs keeps these
    // reads inside the frame's width, and the caller finishes the rest one by one.
    for (; i + 8 <= pairs; i += 8) {
        const __m128i R = average8(s0 + 2 * i, s1 + 2 * i, 16), G = average8(s0 + 2 * i, s1 + 2 * i, 8),
                      B = average8(s0 + 2 * i, s1 + 2 * i, 0);
        __m128i u = _mm_sub_epi16(_mm_mullo_epi16(B, _mm_set1_epi16(112)), _mm_mullo_epi16(R, _mm_set1_epi16(38)));
        u = _mm_sub_epi16(u, _mm_mullo_epi16(G, _mm_set1_epi16(74)));
        // Unlike luma these sums are signed, so the shift is arithmetic, as in chromaOf; the
        // unsigned pack below stands in for clamp255.
        u = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(u, round), 8), round);
        __m128i v = _mm_sub_epi16(_mm_mullo_epi16(R, _mm_set1_epi16(112)), _mm_mullo_epi16(G, _mm_set1_epi16(94)));
        v = _mm_sub_epi16(v, _mm_mullo_epi16(B, _mm_set1_epi16(18)));
        v = _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(v, round), 8), round);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(du + i), _mm_packus_epi16(u, u));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dv + i), _mm_packus_epi16(v, v));
    }
    return i;
}
#endif
}  // namespace

// Fills the source planes up to whole macroblocks from 0xRRGGBB pixels whose rows lie pitch pixels
// apart. The padding repeats the picture's edge, so the blocks that straddle it get no artificial
// step that would cost levels. The vector loops do the first columns of a row and return how far
// they got; the scalar loops go on from there.
void JXVp8EncoderCore::convert(const uint32_t* px, int32_t pitch) {
    [[maybe_unused]] const bool vector = jxMediaVectorCode();
    // Luma: rows past the frame repeat its last row, columns its last column.
    const int32_t rows = mbh * 16;
    for (int32_t row = 0; row < rows; row++) {
        uint8_t* d = srcY + int64_t(row) * yp;
        if (row >= h) {
            // Rows are converted from the top, so row h - 1 is complete, its padding on the right
            // included, before it is copied.
            std::memcpy(d, srcY + int64_t(h - 1) * yp, size_t(yp));
            continue;
        }
        const uint32_t* s = px + int64_t(row) * pitch;
        int32_t col = 0;
#if defined(__SSE2__)
        if (vector) col = lumaRow(s, d, w);
#endif
        for (; col < w; col++) d[col] = lumaOf(s[col]);
        if (yp > w) std::memset(d + w, d[w - 1], size_t(yp - w));
    }
    // Chroma: each sample averages a 2 x 2 square, coordinates limited to
    // the frame; only the last column and row need the limit.
    const int32_t crows = mbh * 8, pairs = w / 2;
    for (int32_t row = 0; row < crows; row++) {
        uint8_t* du = srcU + int64_t(row) * cp;
        uint8_t* dv = srcV + int64_t(row) * cp;
        // Row 0 cannot come here because h is at least 1, so the row above exists to copy from.
        if (2 * row >= h) {
            std::memcpy(du, du - cp, size_t(cp));
            std::memcpy(dv, dv - cp, size_t(cp));
            continue;
        }
        // With an odd height the last row is paired with itself: for h = 5, row 2 uses r0 = r1 =
        // 4.
        const int32_t r0 = 2 * row, r1 = 2 * row + 1 < h ? 2 * row + 1 : h - 1;
        const uint32_t* s0 = px + int64_t(r0) * pitch;
        const uint32_t* s1 = px + int64_t(r1) * pitch;
        int32_t done = 0;
#if defined(__SSE2__)
        if (vector) done = chromaRow(s0, s1, du, dv, pairs);
#endif
        for (int32_t col = done; col < pairs; col++)
            chromaOf(s0[2 * col], s0[2 * col + 1], s1[2 * col], s1[2 * col + 1], du + col, dv + col);
        // Handles the odd last column and the padding. For w = 5 pairs is 2, and columns 2 and up
        // average pixel 4 with itself.
        for (int32_t col = pairs; col < cp; col++) {
            const int32_t c0 = 2 * col < w ? 2 * col : w - 1, c1 = 2 * col + 1 < w ? 2 * col + 1 : w - 1;
            chromaOf(s0[c0], s0[c1], s1[c0], s1[c1], du + col, dv + col);
        }
    }
}

// ---- mode choice -----------------------------------------------------------------
namespace {
int32_t sad(const uint8_t* src, int32_t pitch, const uint8_t* p, int32_t n) {
    int32_t s = 0;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t* a = src + i * pitch;
        const uint8_t* b = p + i * n;
        for (int32_t j = 0; j < n; j++) s += iabs(int32_t(a[j]) - int32_t(b[j]));
    }
    return s;
}

#if defined(__SSE2__)
// The sums of absolute differences between the n x n block at s (n 16 or 8)
// and each whole-block prediction, from the edges alone: no prediction is
// written. The same sums as predicting and comparing; for n 8 only the low
// eight bytes of each row count.
void predictionSads(const uint8_t* s, int32_t pitch, const JXVp8Pred& p, int32_t n, int32_t sads[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i* a = reinterpret_cast<const __m128i*>(p.above);
    // Narrows the 16 edge integers to bytes. For n = 8 edges has set just the first eight, so the
    // upper bytes are leftovers; they go into the high sum, which is not read in that case.
    const __m128i above =
        _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(a), _mm_loadu_si128(a + 1)),
                         _mm_packs_epi32(_mm_loadu_si128(a + 2), _mm_loadu_si128(a + 3)));
    const __m128i corner = _mm_set1_epi16(int16_t(p.corner));
    const __m128i tmLo = _mm_sub_epi16(_mm_unpacklo_epi8(above, zero), corner);
    const __m128i tmHi = _mm_sub_epi16(_mm_unpackhi_epi8(above, zero), corner);
    const __m128i dc = _mm_set1_epi8(char(p.dcValue(n)));
    __m128i sDc = zero, sV = zero, sH = zero, sTm = zero;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t* row = s + i * pitch;
        const __m128i x = n == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row))
                                  : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        const __m128i l16 = _mm_set1_epi16(int16_t(p.left[i]));
        // The unsigned pack limits each TrueMotion sample to 0..255, as clamp255 does in predict.
        // Without that limit the sums would differ from those of the scalar path, and so could the
        // chosen mode.
        const __m128i tm = _mm_packus_epi16(_mm_add_epi16(tmLo, l16), _mm_add_epi16(tmHi, l16));
        sDc = _mm_add_epi64(sDc, _mm_sad_epu8(x, dc));
        sV = _mm_add_epi64(sV, _mm_sad_epu8(x, above));
        sH = _mm_add_epi64(sH, _mm_sad_epu8(x, _mm_set1_epi8(char(p.left[i]))));
        sTm = _mm_add_epi64(sTm, _mm_sad_epu8(x, tm));
    }
    // The order must follow the numbers of the prediction modes, since choose reads the result as
    // sads[mode].
    const __m128i* sums[4] = {&sDc, &sV, &sH, &sTm};
    for (int32_t m = 0; m < 4; m++) {
        int32_t v = _mm_cvtsi128_si32(*sums[m]);
        if (n == 16) v += _mm_cvtsi128_si32(_mm_srli_si128(*sums[m], 8));
        sads[m] = v;
    }
}

// The forward DCT of the 4 x 4 residual of s (rows sp apart) less p (rows pp
// apart): the scalar transform's arithmetic lane for lane. Residuals within
// +-255 keep every intermediate within 16 bits; the multiplications and the
// last sums run on 32-bit lanes.
void residualFdct(const uint8_t* s, int32_t sp, const uint8_t* p, int32_t pp, int32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    auto row = [&](int32_t r) {
        int32_t a, b;
        std::memcpy(&a, s + r * sp, 4);
        std::memcpy(&b, p + r * pp, 4);
        return _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero),
                             _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero));
    };
    // Columns across the rows: v01 = [col 0 | col 1], v23 = [col 2 | col 3].
    const __m128i r01 = _mm_unpacklo_epi16(row(0), row(1)), r23 = _mm_unpacklo_epi16(row(2), row(3));
    const __m128i v01 = _mm_unpacklo_epi32(r01, r23), v23 = _mm_unpackhi_epi32(r01, r23);
    // 0x4E swaps the two halves, giving [col 3 | col 2], so that one addition and one subtraction
    // form the pairs 0 with 3 and 1 with 2.
    const __m128i v32 = _mm_shuffle_epi32(v23, 0x4E);
    const __m128i ab = _mm_slli_epi16(_mm_add_epi16(v01, v32), 3);  // [a1 | b1]
    const __m128i dc = _mm_slli_epi16(_mm_sub_epi16(v01, v32), 3);  // [d1 | c1]
    const __m128i ba = _mm_shuffle_epi32(ab, 0x4E);
    // [t0 | t2] by rows
    const __m128i t02 = _mm_unpacklo_epi64(_mm_add_epi16(ab, ba), _mm_sub_epi16(ab, ba));
    const __m128i cd = _mm_unpacklo_epi16(_mm_srli_si128(dc, 8), dc);  // pairs (c1, d1)
    // Each 32-bit constant holds two 16-bit factors for a pair (c1, d1): here c1 * 2217 + d1 *
    // 5352, and for t3 d1 * 2217 - c1 * 5352.
    const __m128i t1 = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(cd, _mm_set1_epi32(2217 | 5352 << 16)), _mm_set1_epi32(14500)), 12);
    const __m128i t3 = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(cd, _mm_set1_epi32(int32_t(uint16_t(-5352)) | 2217 << 16)),
                      _mm_set1_epi32(7500)),
        12);
    const __m128i t13 = _mm_packs_epi32(t1, t3);
    // Rows across the columns: w01 = [row 0 | row 1], w23 = [row 2 | row 3].
    const __m128i lo = _mm_unpacklo_epi16(t02, t13), hi = _mm_unpackhi_epi16(t02, t13);
    const __m128i w01 = _mm_unpacklo_epi32(lo, hi), w23 = _mm_unpackhi_epi32(lo, hi);
    const __m128i w32 = _mm_shuffle_epi32(w23, 0x4E);
    const __m128i ab2 = _mm_add_epi16(w01, w32);  // [a1 | b1]
    const __m128i dc2 = _mm_sub_epi16(w01, w32);  // [d1 | c1]
    // Interleaving a register with itself and shifting right by 16 sign-extends its 16-bit lanes
    // to 32 bits, as the following sums need.
    const __m128i a1 = _mm_srai_epi32(_mm_unpacklo_epi16(ab2, ab2), 16);
    const __m128i b1 = _mm_srai_epi32(_mm_unpackhi_epi16(ab2, ab2), 16);
    const __m128i seven = _mm_set1_epi32(7);
    const __m128i o0 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(a1, b1), seven), 4);
    const __m128i o2 = _mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(a1, b1), seven), 4);
    const __m128i cd2 = _mm_unpacklo_epi16(_mm_srli_si128(dc2, 8), dc2);
    const __m128i d1 = _mm_srai_epi32(_mm_unpacklo_epi16(dc2, dc2), 16);
    // One in each lane where d1 is not 0, the same rounding term that fdct adds to its second row
    // of outputs.
    const __m128i nonzero = _mm_andnot_si128(_mm_cmpeq_epi32(d1, zero), _mm_set1_epi32(1));
    const __m128i o1 = _mm_add_epi32(
        _mm_srai_epi32(
            _mm_add_epi32(_mm_madd_epi16(cd2, _mm_set1_epi32(2217 | 5352 << 16)), _mm_set1_epi32(12000)), 16),
        nonzero);
    const __m128i o3 = _mm_srai_epi32(
        _mm_add_epi32(_mm_madd_epi16(cd2, _mm_set1_epi32(int32_t(uint16_t(-5352)) | 2217 << 16)),
                      _mm_set1_epi32(51000)),
        16);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, o0);
    _mm_storeu_si128(o + 1, o1);
    _mm_storeu_si128(o + 2, o2);
    _mm_storeu_si128(o + 3, o3);
}
#endif
}  // namespace

// Picks the prediction with the smallest sum of absolute differences from the source, writes it to
// out and returns its mode. pred must hold the edges of this very block. DC is never refused by
// offers, so best is always set, and the strict comparison keeps the earlier mode on a tie, which
// makes the result the same on both paths.
int32_t JXVp8EncoderCore::choose(const uint8_t* src, int32_t pitch, int32_t x, int32_t y, int32_t n, uint8_t* out) {
    const uint8_t* s = src + y * pitch + x;
    int32_t sads[4] = {};
    bool have = false;
#if defined(__SSE2__)
    if (jxMediaVectorCode() && (n == 16 || n == 8)) {
        predictionSads(s, pitch, *pred, n, sads);
        have = true;
    }
#endif
    int32_t best = -1, bestSad = 0;
    for (int32_t mode = VP8_DC; mode <= VP8_TM; mode++) {
        if (!pred->offers(mode)) continue;
        int32_t v = sads[mode];
        if (!have) {
            pred->predict(mode, n, tryBuf);
            v = sad(s, pitch, tryBuf, n);
        }
        if (best < 0 || v < bestSad) {
            best = mode;
            bestSad = v;
        }
    }
    // The winner is predicted again because tryBuf holds the last mode tried, and the vector path
    // has written no prediction at all.
    pred->predict(best, n, out);
    return best;
}

void JXVp8EncoderCore::residual(const uint8_t* src, int32_t pitch, int32_t x, int32_t y, const uint8_t* p, int32_t pp,
                            int32_t* out) const {
    for (int32_t r = 0; r < 4; r++)
        for (int32_t c = 0; c < 4; c++) out[4 * r + c] = int32_t(src[(y + r) * pitch + x + c]) - int32_t(p[r * pp + c]);
}

void JXVp8EncoderCore::place(const uint8_t* p, int32_t n, uint8_t* rec, int32_t pitch, int32_t x, int32_t y) const {
    // Rows of a constant size are copied inline rather than by a call each.
    if (n == 16)
        for (int32_t i = 0; i < 16; i++) std::memcpy(rec + (y + i) * pitch + x, p + i * 16, 16);
    else if (n == 8)
        for (int32_t i = 0; i < 8; i++) std::memcpy(rec + (y + i) * pitch + x, p + i * 8, 8);
    else
        for (int32_t i = 0; i < n; i++) std::memcpy(rec + (y + i) * pitch + x, p + i * n, size_t(n));
}

// ---- token coding ----------------------------------------------------------------
namespace {
// The boolean coder's state held in locals for the length of one block's
// tokens, so that it stays in registers; the same step as JXVp8Bits::bit
// (jxVp8CodeBit), written back at the end.
struct Coder {
    JXVp8Bits* b;
    uint8_t* buf;
    int32_t len, cap, count;
    uint32_t range, bottom;
    // Copies the coder's state. Until the destructor writes it back, the fields of b are out of
    // date, so b must not be used directly while a Coder on it exists.
    explicit Coder(JXVp8Bits* bits)
        : b(bits), buf(bits->buf), len(bits->len), cap(bits->cap), count(bits->count), range(bits->range),
          bottom(bits->bottom) {}
    // buf and cap are not written back because put, the one place that changes them, has already
    // stored them in b.
    ~Coder() {
        b->len = len;
        b->count = count;
        b->range = range;
        b->bottom = bottom;
    }
    void carry() {
        for (int32_t i = len - 1; i >= 0; i--) {
            if (buf[i] != 0xFF) {
                buf[i]++;
                return;
            }
            buf[i] = 0;
        }
    }
    void emit(uint8_t v) {
        if (len < cap) {
            buf[len++] = v;
            return;
        }
        // put needs the true length to see that the buffer is full, and it may move the buffer, so
        // the length goes out first and the three locals are read again. After a failed growth len
        // still equals cap, so later bytes take this path too and are dropped.
        b->len = len;
        b->put(v);
        buf = b->buf;
        len = b->len;
        cap = b->cap;
    }
    void bit(int32_t prob, bool v) { jxVp8CodeBit(*this, prob, v); }
    void extra(const uint8_t* probs, int32_t n, int32_t v) {
        for (int32_t k = 0; k < n; k++) bit(probs[k], (v >> (n - 1 - k)) & 1);
    }
};
}  // namespace

void JXVp8EncoderCore::extra(JXVp8Bits* bc, const uint8_t* probs, int32_t n, int32_t v) const {
    for (int32_t k = 0; k < n; k++) bc->bit(probs[k], (v >> (n - 1 - k)) & 1);
}

// Codes the levels of one block in zigzag order, starting at first, and returns 1 if there was a
// non-zero one, else 0. The caller stores that result for the blocks to the right and below, whose
// ctx is the sum of their two neighbours' flags, 0 to 2. q itself is in raster order.
int32_t JXVp8EncoderCore::tokens(JXVp8Bits* bc, int32_t type, const int32_t* q, int32_t first, int32_t ctx) const {
    int32_t last = -1;
    for (int32_t i = 15; i >= first; i--)
        if (q[gVp8Zigzag[i]] != 0) {
            last = i;
            break;
        }
    Coder cd(bc);
    // Eleven probabilities per entry, indexed by type, band and context: type 2, band 0 and
    // context 1 start at ((2 * 8 + 0) * 3 + 1) * 11 = 539.
    const uint8_t* P = gVp8CoefProbs + ((type * 8 + gVp8Band[first]) * 3 + ctx) * 11;
    if (last < 0) {
        // A block without levels is a single end-of-block bit.
        cd.bit(P[0], false);
        return 0;
    }
    bool prevZero = false;
    for (int32_t i = first; i <= last; i++) {
        int32_t v = q[gVp8Zigzag[i]], m = iabs(v);
        // P[0] asks whether more levels follow. A zero is never the last one coded, so after it
        // the answer is known, and the decoder does not expect the bit.
        if (!prevZero) cd.bit(P[0], true);
        int32_t next;
        if (m == 0) {
            cd.bit(P[1], false);
            next = 0;
        } else {
            cd.bit(P[1], true);
            // Magnitudes up to 4 have tokens of their own; larger ones name a range and add the
            // offset in it: 5-6, 7-10, 11-18, 19-34, 35-66 and 67-2114. A level of 8 goes P[2]
            // true, P[3] true, P[6] false, P[7] true and then its offset 1 as the bits 0 and 1. A
            // level of 20 ends in the range from 19 with the four bits 0001.
            if (m == 1) {
                cd.bit(P[2], false);
            } else {
                cd.bit(P[2], true);
                if (m <= 4) {
                    cd.bit(P[3], false);
                    if (m == 2) {
                        cd.bit(P[4], false);
                    } else {
                        cd.bit(P[4], true);
                        cd.bit(P[5], m == 4);
                    }
                } else {
                    cd.bit(P[3], true);
                    if (m <= 10) {
                        cd.bit(P[6], false);
                        if (m <= 6) {
                            cd.bit(P[7], false);
                            cd.bit(159, m - 5);
                        } else {
                            cd.bit(P[7], true);
                            cd.bit(165, (m - 7) >> 1);
                            cd.bit(145, (m - 7) & 1);
                        }
                    } else {
                        cd.bit(P[6], true);
                        if (m <= 34) {
                            cd.bit(P[8], false);
                            if (m <= 18) {
                                cd.bit(P[9], false);
                                cd.extra(gVp8Cat3, 3, m - 11);
                            } else {
                                cd.bit(P[9], true);
                                cd.extra(gVp8Cat4, 4, m - 19);
                            }
                        } else {
                            cd.bit(P[8], true);
                            if (m <= 66) {
                                cd.bit(P[10], false);
                                cd.extra(gVp8Cat5, 5, m - 35);
                            } else {
                                cd.bit(P[10], true);
                                cd.extra(gVp8Cat6, 11, m - 67);
                            }
                        }
                    }
                }
            }
            cd.bit(128, v < 0);
            // The context of the next level depends on this one: 0 after a zero, 1 after a
            // magnitude of one, 2 after anything larger.
            next = m == 1 ? 1 : 2;
        }
        prevZero = m == 0;
        // At i = 15 this reads entry 16 of the band table, so the table must reach one past the
        // last coefficient, although the resulting P is not used.
        P = gVp8CoefProbs + ((type * 8 + gVp8Band[i + 1]) * 3 + next) * 11;
    }
    // A block filled up to position 15 ends by itself; an end bit there would put the decoder out
    // of step.
    if (last < 15) cd.bit(P[0], false);
    return 1;
}

// ---- macroblocks -----------------------------------------------------------------
void JXVp8EncoderCore::macroblock(JXVp8Bits* hdr, JXVp8Bits* tok, int32_t mbx, int32_t mby) {
    // Codes one macroblock: modes into hdr, levels into tok, and the decoded pixels into the rec
    // planes. Macroblocks must come in raster order, because both the predictions and the token
    // contexts use the results of those above and to the left.
    const int32_t X = 16 * mbx, Y = 16 * mby, x = 8 * mbx, y = 8 * mby;
    // Edges are taken from the reconstruction and not from the source, since the decoder has
    // nothing else to predict from.
    pred->edges(recY, yp, X, Y, 16);
    int32_t ymode = choose(srcY, yp, X, Y, 16, predY);
    pred->edges(recU, cp, x, y, 8);
    // The stream carries one chroma mode for both planes. It is chosen on U alone, and V is
    // predicted with the same mode from its own edges.
    int32_t uvmode = choose(srcU, cp, x, y, 8, predU);
    pred->edges(recV, cp, x, y, 8);
    pred->predict(uvmode, 8, predV);

    // The first bit says that luma is predicted as a whole block and not by 4 x 4 parts. The next
    // bit splits DC and V from H and TrueMotion, and a third one decides within the pair, so H is
    // coded 1, 1, 0.
    hdr->bit(145, true);
    hdr->bit(156, ymode == VP8_H || ymode == VP8_TM);
    if (ymode == VP8_DC || ymode == VP8_V) hdr->bit(163, ymode == VP8_V);
    else hdr->bit(128, ymode == VP8_TM);
    hdr->bit(142, uvmode != VP8_DC);
    if (uvmode != VP8_DC) {
        hdr->bit(114, uvmode != VP8_V);
        if (uvmode != VP8_V) hdr->bit(183, uvmode == VP8_TM);
    }

    int32_t res[16];
    [[maybe_unused]] const bool vector = jxMediaVectorCode();
    // The 16 transforms run before any level is coded, because the second-order block needs the
    // first coefficient of each and comes first in the stream.
    for (int32_t b = 0; b < 16; b++) {
        int32_t bx = b & 3, by = b >> 2;
#if defined(__SSE2__)
        if (vector) {
            residualFdct(srcY + (Y + 4 * by) * yp + X + 4 * bx, yp, predY + 4 * by * 16 + 4 * bx, 16, dct + 16 * b);
            continue;
        }
#endif
        residual(srcY, yp, X + 4 * bx, Y + 4 * by, predY + 4 * by * 16 + 4 * bx, 16, res);
        fdct(res, dct + 16 * b);
    }

    int32_t dc[16], wht[16], deq[16], rdc[16];
    for (int32_t b = 0; b < 16; b++) dc[b] = dct[16 * b];
    vp8Fwht(dc, wht);
    // Layout of coef in blocks of 16 levels: 0 to 15 luma, 16 to 19 U, 20 to 23 V and 24 the
    // second-order block.
    int32_t* y2 = coef + 24 * 16;
    for (int32_t i = 0; i < 16; i++) {
        int32_t step = i == 0 ? y2dc : y2ac;
        y2[i] = quantize(wht[i], step, i == 0 ? y2dcInv : y2acInv);
        deq[i] = y2[i] * step;
    }
    int32_t nz = tokens(tok, 1, y2, 0, aboveY2[mbx] + leftY2);
    aboveY2[mbx] = leftY2 = nz;
    // The first coefficients are rebuilt from the quantised values, as the decoder will do it, so
    // the loss in this step shows up in the reconstruction too.
    vp8Iwht(deq, rdc);

    // The prediction has to be in the plane first, because reconstruct adds to the pixels it finds
    // there.
    place(predY, 16, recY, yp, X, Y);
    for (int32_t b = 0; b < 16; b++) {
        int32_t bx = b & 3, by = b >> 2;
        int32_t* lv = coef + 16 * b;
        const int32_t* d = dct + 16 * b;
#if defined(__SSE2__)
        if (vector) {
            quantizeSse2(d, y1ac, y1ac, lv, deq);
        } else
#endif
        {
            for (int32_t i = 1; i < 16; i++) {
                lv[i] = quantize(d[i], y1ac, y1acInv);
                deq[i] = lv[i] * y1ac;
            }
        }
        // Position 0 travels in the second-order block. The vector quantiser has filled it as
        // well, so both arrays are overwritten here: no level is sent for it, and its value comes
        // from rdc. tokens accordingly starts at position 1.
        lv[0] = 0;
        deq[0] = rdc[b];
        int32_t f = tokens(tok, 0, lv, 1, aboveY[4 * mbx + bx] + leftY[by]);
        aboveY[4 * mbx + bx] = leftY[by] = f;
        reconstruct(deq, recY + (Y + 4 * by) * yp + X + 4 * bx, yp, vector);
    }

    chroma(tok, srcU, recU, predU, aboveU, leftU, mbx, mby, 16);
    chroma(tok, srcV, recV, predV, aboveV, leftV, mbx, mby, 20);
}

// Codes the four 4 x 4 blocks of one chroma plane. Unlike luma, their first coefficient stays in
// the block with a step of its own, so tokens starts at 0. slot is the plane's first block in
// coef, 16 for U and 20 for V, and the decoder expects U before V.
void JXVp8EncoderCore::chroma(JXVp8Bits* tok, const uint8_t* src, uint8_t* rec, const uint8_t* p, int32_t* above,
                          int32_t* left, int32_t mbx, int32_t mby, int32_t slot) {
    place(p, 8, rec, cp, 8 * mbx, 8 * mby);
    int32_t res[16], c[16], deq[16];
    [[maybe_unused]] const bool vector = jxMediaVectorCode();
    for (int32_t i = 0; i < 4; i++) {
        int32_t bx = i & 1, by = i >> 1;
        int32_t x = 8 * mbx + 4 * bx, y = 8 * mby + 4 * by;
#if defined(__SSE2__)
        if (vector) {
            residualFdct(src + y * cp + x, cp, p + 4 * by * 8 + 4 * bx, 8, c);
        } else
#endif
        {
            residual(src, cp, x, y, p + 4 * by * 8 + 4 * bx, 8, res);
            fdct(res, c);
        }
        int32_t* lv = coef + 16 * (slot + i);
#if defined(__SSE2__)
        if (vector) {
            quantizeSse2(c, uvdc, uvac, lv, deq);
        } else
#endif
        {
            for (int32_t k = 0; k < 16; k++) {
                int32_t step = k == 0 ? uvdc : uvac;
                lv[k] = quantize(c[k], step, k == 0 ? uvdcInv : uvacInv);
                deq[k] = lv[k] * step;
            }
        }
        int32_t f = tokens(tok, 2, lv, 0, above[2 * mbx + bx] + left[by]);
        above[2 * mbx + bx] = left[by] = f;
        reconstruct(deq, rec + y * cp + x, cp, vector);
    }
}

// ---- frame -----------------------------------------------------------------------
Ref<Data> JXVp8EncoderCore::encode(const uint32_t* px, int32_t pitch) {
    // An encoder made by name rather than by make has no planes.
    if (!px || pitch < w || !srcY) return nullptr;
    convert(px, pitch);
    if (!hdrBits) hdrBits = ::make<JXVp8Bits>();
    if (!tokBits) tokBits = ::make<JXVp8Bits>();
    JXVp8Bits* hdr = hdrBits.get();
    JXVp8Bits* tok = tokBits.get();
    // The coders are kept from frame to frame; restart empties them and puts the arithmetic state
    // back, which flush does not do.
    hdr->restart();
    tok->restart();

    hdr->literal(0, 1);   // colour space
    hdr->literal(0, 1);   // clamping type
    hdr->literal(0, 1);   // segmentation
    hdr->literal(0, 1);   // filter type
    // With level 0 the decoder runs no loop filter, so the rec planes, which are not filtered here
    // either, match its output.
    hdr->literal(0, 6);   // loop filter level
    hdr->literal(0, 3);   // sharpness
    hdr->literal(0, 1);   // loop filter deltas
    hdr->literal(0, 2);   // one token partition
    // The decoder derives its steps from this index. The deltas that follow are zero because
    // setQuantizer applies none.
    hdr->literal(qi, 7);  // y_ac_qi
    hdr->literal(0, 5);   // no quantiser deltas
    hdr->literal(1, 1);   // refresh entropy probabilities
    // One flag for each of the 4 * 8 * 3 * 11 = 1056 token probabilities, all saying that it stays
    // unchanged. The decoder then keeps its default table, the one that tokens must code with.
    for (int32_t i = 0; i < 1056; i++) hdr->bit(gVp8UpdateProbs[i], false);
    // Without skip flags each macroblock has to send its tokens, even when its blocks are all
    // empty, and macroblock does so.
    hdr->literal(0, 1);  // no coefficient skip flags

    // The above contexts are cleared once per frame and carry over from row to row, while the left
    // ones start afresh in each row. Blocks outside the frame thus count as empty, as they do for
    // the decoder.
    std::memset(aboveY, 0, size_t(mbw) * 4 * sizeof(int32_t));
    std::memset(aboveU, 0, size_t(mbw) * 2 * sizeof(int32_t));
    std::memset(aboveV, 0, size_t(mbw) * 2 * sizeof(int32_t));
    std::memset(aboveY2, 0, size_t(mbw) * sizeof(int32_t));
    for (int32_t mby = 0; mby < mbh; mby++) {
        std::memset(leftY, 0, sizeof leftY);
        std::memset(leftU, 0, sizeof leftU);
        std::memset(leftV, 0, sizeof leftV);
        leftY2 = 0;
        for (int32_t mbx = 0; mbx < mbw; mbx++) macroblock(hdr, tok, mbx, mby);
    }
    hdr->flush();
    tok->flush();

    // A first partition larger than the tag's 19-bit size field would be
    // written truncated, giving a frame no decoder can read.
    if (hdr->failed || tok->failed || hdr->len > kMaxFirstPartition) return nullptr;
    // The 10 bytes are the 3-byte frame tag, the 3-byte start code and two 16-bit sides.
    int64_t total = int64_t(hdr->len) + tok->len + 10;
    if (total > 0x7FFFFFFF) return nullptr;
    Ref<Data> out = Data::withLength(uint32_t(total));
    if (!out || out->length() != uint32_t(total)) return nullptr;
    uint8_t* o = out->bytes();
    // Bit 0 clear marks a key frame, bits 1 to 3 are version 0, bit 4 shows the frame, and the
    // size of the first partition starts at bit 5. A size of 300 gives 9616, written low byte
    // first as 90 25 00.
    uint32_t tag = (uint32_t(hdr->len) << 5) | 0x10;
    o[0] = uint8_t(tag);
    o[1] = uint8_t(tag >> 8);
    o[2] = uint8_t(tag >> 16);
    // The start code that a VP8 key frame must carry.
    o[3] = 0x9D;
    o[4] = 0x01;
    o[5] = 0x2A;
    // Each side takes 14 bits, low byte first; the two bits left over select upscaling and stay 0.
    o[6] = uint8_t(w & 0xFF);
    o[7] = uint8_t((w >> 8) & 0x3F);
    o[8] = uint8_t(h & 0xFF);
    o[9] = uint8_t((h >> 8) & 0x3F);
    std::memcpy(o + 10, hdr->buf, size_t(hdr->len));
    std::memcpy(o + 10 + hdr->len, tok->buf, size_t(tok->len));
    return out;
}

// Returns the decoded picture as packed Y, U and V planes cut back to the frame's own size, with
// chroma sides rounded up: 5 x 3 pixels give 15 + 2 * (3 * 2) = 27 bytes. It shows the last frame
// encoded; before the first one the planes hold the zeros from calloc.
Ref<Data> JXVp8EncoderCore::reconstruction() const {
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    int64_t n = int64_t(w) * h + 2 * int64_t(cw) * ch;
    Ref<Data> out = Data::withLength(uint32_t(n));
    if (!out || out->length() != uint32_t(n)) return nullptr;
    uint8_t* o = out->bytes();
    for (int32_t r = 0; r < h; r++, o += w) std::memcpy(o, recY + int64_t(r) * yp, size_t(w));
    for (const uint8_t* plane : {recU, recV})
        for (int32_t r = 0; r < ch; r++, o += cw) std::memcpy(o, plane + int64_t(r) * cp, size_t(cw));
    return out;
}
