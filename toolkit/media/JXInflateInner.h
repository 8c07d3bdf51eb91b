// The zlib decoder's insides: the CRC table, the code tables, the bit reader
// and the output buffer of one decode, with the operations over them, reached
// by the library's own code and tests. Not installed: applications call
// JXInflate and the CRC-32 and Adler-32 functions.
#pragma once

#include "toolkit/media/JXInflate.h"

// The one-byte CRC-32 table; built once, on first use, and never freed.
extern JX_API const uint32_t* gCrcTable;
JX_API void crcBuild();

enum : int32_t {
    PNG_FASTBITS = 9,
    PNG_MAXBITS = 15,
    PNG_MAXSYMS = 288,
    PNG_MAXLENS = 320,
};

// One decode of JXInflate.
struct JX_API JXInflateCore {
    JXInflateCore() = default;
    ~JXInflateCore();
    JXInflateCore(const JXInflateCore&) = delete;
    JXInflateCore& operator=(const JXInflateCore&) = delete;

    void setLimit(int32_t max, bool stopAtLimit);
    void reserve(int32_t n);
    bool run(const uint8_t* data, int32_t len);
    bool runInto(const uint8_t* data, int32_t len, uint8_t* dst, int32_t cap);
    // Makes room for `need` bytes in all; false when that passes the limit or
    // memory runs out (the buffer is then unchanged).
    bool grow(int64_t need);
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
    int32_t limit = JXInflate::kDefaultLimit;
    bool stopAtLimit = false;
    bool full = false;  // stopped at the limit
    bool external = false;  // out is the caller's (runInto): never grown or freed
    bool overflow = false;  // the output passed the caller's buffer
};
