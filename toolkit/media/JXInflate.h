// CRC-32 (the check of PNG chunks), Adler-32 (the check of zlib streams) and
// JXInflate, a decoder of one complete zlib stream held in memory.
//
// Sections: CRC-32 · Adler-32 · JXInflate.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// ---- CRC-32 -------------------------------------------------------------------
// Reflected polynomial 0xEDB88320, register preset to all ones, result
// complemented. The table is built once, on first use, and never freed.
extern JX_API const uint32_t* gCrcTable;
JX_API void crcBuild();
// CRC-32 of len bytes; 0 for len <= 0.
JX_API uint32_t pngCrc32(const uint8_t* data, int32_t len);
// Advances a CRC register without the initial or final complement, so calls
// chain: pngCrc32(p, n) == ~jxCrc32Update(0xFFFFFFFF, p, n).
JX_API uint32_t jxCrc32Update(uint32_t crc, const uint8_t* data, int64_t len);

// ---- Adler-32 -----------------------------------------------------------------
// The check a zlib stream ends with (RFC 1950): 1 for no bytes.
JX_API uint32_t jxAdler32(const uint8_t* data, int64_t len);

// ---- JXInflate ----------------------------------------------------------------
enum : int32_t {
    PNG_FASTBITS = 9,
    PNG_MAXBITS = 15,
    PNG_MAXSYMS = 288,
    PNG_MAXLENS = 320,
};

// Decodes one zlib stream (RFC 1950 around RFC 1951). The whole input is given
// at once and the whole output stays in memory; the output never grows past
// the limit (by default kDefaultLimit bytes), so a small hostile stream cannot
// make it allocate without bound.
class JX_API JXInflate : public Object {
    JX_CLASS(JXInflate, Object)
public:
    static constexpr int32_t kDefaultLimit = 1 << 30;

    JXInflate();

    // Announces n more bytes of output (the caller knows the decoded size).
    void reserve(int32_t n);
    // Output never exceeds max bytes. When the stream holds more, decoding
    // fails, or, with stopAtLimit, ends successfully once max bytes exist
    // (for a caller that wants only the first max bytes).
    void setLimit(int32_t max, bool stopAtLimit);
    // Decodes the stream; true when it ended without error and its content
    // matches the Adler-32 that ends it (not checked when it stopped at the limit).
    bool run(const uint8_t* data, int32_t len);
    // Decodes the stream into the caller's buffer of cap bytes instead of one
    // of the decoder's own, so a caller decoding many large outputs reuses one
    // buffer rather than paying for fresh pages on every call. Fails (false)
    // when the output does not fit, with tooSmall() then true, and on a
    // decoder that already produced output. bytes() is dst afterwards; the
    // decoder never frees it. Bytes of dst past length() may have been written.
    bool runInto(const uint8_t* data, int32_t len, uint8_t* dst, int32_t cap);
    bool tooSmall() const { return overflow; }
    bool failed() const { return err; }
    // The output; owned by the decoder and valid while it lives and produces
    // nothing more.
    const uint8_t* bytes() const { return out; }
    int32_t length() const { return outLen; }

    Ref<String> description() const override;

    // ---- inner operations ----
    bool ensure(int32_t n);
    void put(uint8_t b);
    bool fill(int32_t n);
    uint32_t take(int32_t n);
    void align();
    bool build(const uint8_t* lens, int32_t n);
    void buildFast(const uint8_t* lens, int32_t n);
    bool saveLit(int32_t n);
    bool buildDist(const uint8_t* lens, int32_t n);
    int32_t decodeLit();
    bool codes();
    // The block loop over two-level tables (see JXInflate.cpp).
    bool codesWith(const uint32_t* lit, const uint32_t* dist);
    bool stored();
    bool dynamic();

    // Bit-by-bit decoding over a canonical code's counts and symbols.
    int32_t decodeSlow(const int32_t* cnt, const int32_t* sym);

protected:
    void dealloc() override;

private:
    bool grow(int64_t need);

public:
    const uint8_t* src = nullptr;
    int32_t inLen = 0;
    int32_t inPos = 0;
    // Bits not yet consumed, oldest in bit 0. Wider than a code plus its extra
    // bits, so the block loop refills it once per symbol pair.
    uint64_t bitBuf = 0;
    int32_t bitCnt = 0;
    uint8_t* out = nullptr;
    int32_t outLen = 0;
    int32_t outCap = 0;
    bool err = false;
    int32_t counts[16] = {};
    int32_t offs[17] = {};
    int32_t syms[PNG_MAXSYMS] = {};
    uint16_t fastLit[512] = {};
    int32_t litCounts[16] = {};
    int32_t litOffs[17] = {};
    int32_t litSyms[PNG_MAXSYMS] = {};
    int32_t distCounts[16] = {};
    int32_t distOffs[17] = {};
    int32_t distSyms[32] = {};
    // Literal/length and distance decoding tables of the current dynamic
    // block: a primary table indexed by the next bits, then subtables for
    // longer codes; sized for the largest any valid code set needs. Built
    // before any read, so left uninitialised (a decoder is made per stream).
    uint32_t litTab[2048 + 1024];
    uint32_t distTab[256 + 512];
    int32_t limit = kDefaultLimit;
    bool stopAtLimit = false;
    bool full = false;  // stopped at the limit
    bool external = false;  // out is the caller's (runInto): never grown or freed
    bool overflow = false;  // the output passed the caller's buffer
};
