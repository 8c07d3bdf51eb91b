// The JPEG decoder's insides, shared by its files (JXJpeg.cpp: markers,
// scans and the bit reader; JXJpegTransform.cpp: inverse transforms;
// JXJpegColor.cpp: upsampling and colour) and reached by the library's tests
// and fuzz targets. Not installed: applications call JXJpeg.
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

extern JX_API uint8_t gJpegRange[1024];
extern JX_API bool gJpegRangeBuilt;
extern JX_API uint8_t gJpegClampTab[768];
extern JX_API const int32_t gJpegZigzag[64];
JX_API void jpegBuildRange();
JX_API void jpegBuildClamp();

class JX_API JXJpegHuff : public Object {
    JX_CLASS(JXJpegHuff, Object)
public:
    JXJpegHuff();
    // Loads a table from the 16 code-length counts and n symbols; false for
    // more than 256 symbols, counts that do not add up to n, or counts that
    // over-subscribe the code space.
    bool build(const uint8_t* counts, const uint8_t* symbols, int32_t n);
    Ref<String> description() const override;

    int32_t mincode[17] = {};
    int32_t maxcode[18] = {};
    int32_t valptr[17] = {};
    uint8_t vals[256] = {};
    bool defined = false;
    int32_t fast[512] = {};
    // AC tables: for the next kFastAcBits bits, a code together with all its
    // magnitude bits, as value << 16 | run << 8 | bits used; an end of block
    // as kFastAcEnd << 8 | bits used; 0 when the code and its bits do not fit
    // (or the code is ZRL).
    static constexpr int32_t kFastAcBits = 11;
    static constexpr int32_t kFastAcEnd = 64;
    int32_t fastAc[1 << kFastAcBits] = {};
};

class JX_API JXJpegComp : public Object {
    JX_CLASS(JXJpegComp, Object)
public:
    JXJpegComp();
    Ref<String> description() const override;

    int32_t id = 0, h = 0, v = 0, tq = 0, td = 0, ta = 0, pred = 0, bw = 0, bh = 0;
    uint8_t* plane = nullptr;  // bw * 8 columns, bh * 8 rows
    // Whether a scan has written the plane; a plane no scan reached reads as
    // zeros, and is cleared only then.
    bool covered = false;
    // Block rows from here down were left flat by a scan whose data ended:
    // they are never written, and read as 128.
    int32_t flatFrom = 0x7FFFFFFF;
    // When the picture is converted while its scan is decoded, plane holds
    // only this many block rows, block row r at r % ringBlockRows; 0 when it
    // holds them all.
    int32_t ringBlockRows = 0;

protected:
    void dealloc() override;
};

// The conversion of a streamed scan's rows to pixels (JXJpegColor.cpp).
struct JXJpegRows;
void jpegFreeRows(JXJpegRows* r);
// Converts MCU row k, whose rows are all decoded.
void jpegConvertRows(JXJpegRows* r, int32_t k);
// Converts the rows still held back once the scan has ended.
void jpegFinishRows(JXJpegRows* r);

// One decode: the file, its tables and components, the bit reader and the
// pixels' destination.
class JX_API JXJpegDecoder : public Object {
    JX_CLASS(JXJpegDecoder, Object)
public:
    JXJpegDecoder();
    Ref<String> description() const override;

    JXJpegHuff* dcTab(int32_t i) const { return tabs[i]; }
    JXJpegHuff* acTab(int32_t i) const { return tabs[i + 4]; }
    JXJpegComp* comp(int32_t i) const { return comps[i]; }
    int32_t u16at(int32_t p);
    void resetBits();
    void refill();
    int32_t bit();
    static int32_t extend(int32_t v, int32_t s);
    int32_t decodeHuff(const JXJpegHuff* t);
    void decodeBlock(JXJpegComp* c);
    void idct(JXJpegComp* c, int32_t bx, int32_t by);
    // Writes the flat block (all samples 128) that a block with no
    // coefficients decodes to.
    void flatBlock(JXJpegComp* c, int32_t bx, int32_t by);
    // Whether a read has gone past the scan's real entropy bits into the
    // zero bits fed after a marker or the end of the input.
    bool pastData() const { return (markerHit || exhausted) && bitCnt < padCnt; }
    bool readDQT(int32_t p, int32_t l);
    bool readDHT(int32_t p, int32_t l);
    bool readSOF(int32_t p, int32_t l);
    bool readScan(int32_t p, int32_t l);
    void skipToMarker();
    bool parse();
    bool image(JXPixelTarget& target);
    // Whether the scan of components sc (ns of them) can be converted to
    // pixels while it is decoded, a row of MCUs at a time.
    bool canStream(JXJpegComp* const* sc, int32_t ns) const;
    // Sets up that conversion (row buffers, the target's pixels); false when
    // memory runs out or the target refuses.
    bool startRows();
    // Gives every component its whole plane; false when memory runs out.
    bool allocPlanes();
    // Makes flatRowBuf (a plane row of 128s) when a component has flat rows;
    // false when memory runs out.
    bool prepareFlat();

    const uint8_t* data = nullptr;
    int32_t len = 0;
    int32_t pos = 0;
    bool bad = false;
    int32_t width = 0, height = 0, ncomp = 0, hmax = 0, vmax = 0, mcusX = 0, mcusY = 0;
    int32_t restartInterval = 0;
    int32_t adobeTransform = -1;
    bool frameSeen = false;
    uint16_t quant[256] = {};
    Ref<JXJpegHuff> tabs[8];
    Ref<JXJpegComp> comps[4];
    // Entropy-coded bits, the next one in bit 63; refilled a byte at a time.
    uint64_t bitBuf = 0;
    int32_t bitCnt = 0;
    bool markerHit = false;
    bool exhausted = false;
    // Zero bits at the bottom of bitBuf that stand for no input.
    int32_t padCnt = 0;
    int32_t blk[64] = {};
    int32_t blkMax = 0;  // largest magnitude in blk, which picks the IDCT's precision
    // Positions of blk written by the last block, cleared before the next one.
    uint8_t blkUsed[64] = {};
    int32_t blkUsedCount = 0;
    uint8_t* flatRowBuf = nullptr;
    // Whether this decode runs the vector code (read once, at its start).
    bool vector = false;
    // Whether it runs the AVX2 code (only with vector).
    bool wide = false;
    int64_t maxPixels = kJXMediaMaxPixels;  // the caller's bound on the picture's size
    // Where the pixels go; with it, a scan of every component is converted
    // while it is decoded (streamed), its rows still in cache.
    JXPixelTarget* target = nullptr;
    JXJpegRows* rows = nullptr;  // the conversion of the streamed scan
    uint32_t* pixels = nullptr;  // the target's buffer, once asked
    int32_t pixelsW = 0, pixelsH = 0;
    bool streamed = false;  // a scan has been converted while decoded
    bool noStream = false;  // every scan decodes into whole planes
    // A marker after a streamed scan that changes its pixels (another frame
    // or scan, a colour transform): the file is decoded again into planes.
    bool restartWhole = false;

protected:
    void dealloc() override;
};
