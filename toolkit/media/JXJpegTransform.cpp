// JPEG decoder: the inverse DCT of one block, scalar, SSE2 and AVX2, with
// the same results on every path.
#include <cstring>

#include "toolkit/media/JXJpegInner.h"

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
// In each 32-bit lane, a's low 16 bits below b's: the pairs _mm256_madd_epi16
// multiplies by a factor pair.
JX_AVX2 inline __m256i pair16(__m256i a, __m256i b) { return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA); }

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

void JXJpegDecoder::idct(JXJpegComp* c, int32_t bx, int32_t by) {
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

void JXJpegDecoder::flatBlock(JXJpegComp* c, int32_t bx, int32_t by) {
    int32_t stride = c->bw * 8;
    if (c->ringBlockRows) by %= c->ringBlockRows;
    uint8_t* outRow = c->plane + (int64_t(by) * 8) * stride + int64_t(bx) * 8;
    for (int r = 0; r < 8; r++, outRow += stride) std::memset(outRow, 128, 8);
}
