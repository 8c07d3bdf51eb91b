// What the JPEG decoder's files share (JXJpeg.cpp: markers, scans and the
// bit reader; JXJpegTransform.cpp: inverse transforms; JXJpegColor.cpp:
// upsampling and colour). Not installed.
#pragma once

#include "toolkit/media/JXJpeg.h"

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

#if JX_JPEG_SSE2
// Pairs of 16-bit factors for _mm_madd_epi16: a multiplies the first lane of
// each pair, b the second.
inline __m128i factorPair(int32_t a, int32_t b) {
    return _mm_set_epi16(int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b), int16_t(a), int16_t(b),
                         int16_t(a));
}
#endif

#if JX_JPEG_AVX2
#define JX_AVX2 __attribute__((target("avx2")))

// The same pair in every 32-bit lane of an AVX2 register.
JX_AVX2 inline __m256i factorPair256(int32_t a, int32_t b) {
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(a))) | uint32_t(uint16_t(int16_t(b))) << 16));
}
#endif

// The conversion of a streamed scan's rows to pixels (JXJpegColor.cpp).
struct JXJpegRows;
void jpegFreeRows(JXJpegRows* r);
// Converts MCU row k, whose rows are all decoded.
void jpegConvertRows(JXJpegRows* r, int32_t k);
// Converts the rows still held back once the scan has ended.
void jpegFinishRows(JXJpegRows* r);
