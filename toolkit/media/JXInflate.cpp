// CRC-32 and the zlib/DEFLATE decoder.
//
// Sections: CRC-32 · Adler-32 · class record and lifetime · output buffer · bit reader ·
// canonical codes · symbol decoding · blocks · stream · public class.
#include "toolkit/media/JXInflateInner.h"

#include "toolkit/media/JXDeflateTables.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/String.h"
#include "toolkit/media/JXMediaPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define JX_INFLATE_SSE2 1
#else
#define JX_INFLATE_SSE2 0
#endif

// AVX2 code is built into x86-64 libraries through target attributes and run
// only where the CPU has it (jxMediaWideVectorCode); never on Windows, whose
// GCC cannot keep the stack aligned for it.
#if JX_INFLATE_SSE2 && defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define JX_INFLATE_AVX2 1
#define JX_INFLATE_AVX2_FN __attribute__((target("avx2")))
#else
#define JX_INFLATE_AVX2 0
#endif

// ---- CRC-32 -------------------------------------------------------------------
namespace {

// Eight tables, so the update loop can take eight bytes per step; table 0 is
// the classic one-byte table that gCrcTable publishes.
struct CrcTables {
    uint32_t t[8][256];
    CrcTables() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; i++)
            for (int k = 1; k < 8; k++) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

// A function-local static is built exactly once even when the first CRCs are
// computed on two threads at once.
const CrcTables& crcTables() {
    static const CrcTables tables;
    return tables;
}

}  // namespace

const uint32_t* gCrcTable = nullptr;

void crcBuild() {
    if (!gCrcTable) gCrcTable = crcTables().t[0];
}

uint32_t jxCrc32Update(uint32_t crc, const uint8_t* p, int64_t len) {
    if (!p || len <= 0) return crc;
    const CrcTables& T = crcTables();
    while (len >= 8) {
        uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24);
        crc = T.t[7][lo & 0xFF] ^ T.t[6][(lo >> 8) & 0xFF] ^ T.t[5][(lo >> 16) & 0xFF] ^
              T.t[4][lo >> 24] ^ T.t[3][p[4]] ^ T.t[2][p[5]] ^ T.t[1][p[6]] ^ T.t[0][p[7]];
        p += 8;
        len -= 8;
    }
    while (len-- > 0) crc = T.t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t pngCrc32(const uint8_t* data, int32_t len) {
    crcBuild();
    if (!data || len <= 0) return 0;
    return ~jxCrc32Update(0xFFFFFFFFu, data, len);
}

// ---- Adler-32 ----------------------------------------------------------------------
namespace {

// 5552 bytes is the most that can be summed before b may pass 2^32.
constexpr int64_t kAdlerChunk = 5552;

void adlerScalar(uint32_t& a, uint32_t& b, const uint8_t* data, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        a += data[i];
        b += a;
    }
}

#if JX_INFLATE_SSE2
// A chunk's whole blocks of 16 bytes. Over a block that starts with sum A,
// b grows by 16 A + 16 x0 + 15 x1 + ... + 1 x15: the weighted sums add up in
// 32-bit lanes, the sums before each block (the A's) in others, and the lanes
// are added together at the end (within a chunk no sum passes 2^32).
void adlerSse2(uint32_t& a, uint32_t& b, const uint8_t* data, int64_t blocks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i wHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sum = zero, before = zero, weighted = zero;
    for (int64_t k = 0; k < blocks; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        before = _mm_add_epi32(before, sum);
        sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), wLo));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), wHi));
    }
    alignas(16) uint32_t s[4], p[4], w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sum);
    _mm_store_si128(reinterpret_cast<__m128i*>(p), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    const uint64_t n = uint64_t(blocks) * 16;
    b = uint32_t(b + a * n + 16 * (uint64_t(p[0]) + p[2]) + (uint64_t(w[0]) + w[1] + w[2] + w[3]));
    a += s[0] + s[2];
}
#endif

#if JX_INFLATE_AVX2
// The same with blocks of 32 bytes, where the CPU has AVX2.
JX_INFLATE_AVX2_FN void adlerAvx2(uint32_t& a, uint32_t& b, const uint8_t* data, int64_t blocks) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i w0 = _mm256_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m256i w1 = _mm256_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    __m256i sum = zero, before = zero, weighted = zero;
    for (int64_t k = 0; k < blocks; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * k));
        before = _mm256_add_epi32(before, sum);
        sum = _mm256_add_epi32(sum, _mm256_sad_epu8(v, zero));
        const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v));
        const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(lo, w0));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(hi, w1));
    }
    alignas(32) uint32_t s[8], p[8], w[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sum);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), before);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
    uint64_t ps = 0, ws = 0;
    uint32_t ss = 0;
    for (int i = 0; i < 8; ++i) {
        ws += w[i];
        if (i % 2 == 0) ps += p[i], ss += s[i];
    }
    const uint64_t n = uint64_t(blocks) * 32;
    b = uint32_t(b + a * n + 32 * ps + ws);
    a += ss;
}
#endif

}  // namespace

uint32_t jxAdler32(const uint8_t* data, int64_t len) {
    uint32_t a = 1, b = 0;
#if JX_INFLATE_SSE2
    const bool vector = jxMediaVectorCode();
#endif
#if JX_INFLATE_AVX2
    const bool wide = jxMediaWideVectorCode();
#endif
    while (len > 0) {
        int64_t n = len < kAdlerChunk ? len : kAdlerChunk;
        int64_t done = 0;
#if JX_INFLATE_AVX2
        if (wide) {
            adlerAvx2(a, b, data, n / 32);
            done = n / 32 * 32;
        }
#endif
#if JX_INFLATE_SSE2
        if (vector && done == 0) {
            adlerSse2(a, b, data, n / 16);
            done = n / 16 * 16;
        }
#endif
        adlerScalar(a, b, data + done, n - done);
        a %= 65521;
        b %= 65521;
        data += n;
        len -= n;
    }
    return b << 16 | a;
}

// ---- class record and lifetime ------------------------------------------------------
JX_DEFINE_CLASS(JXInflate, Object)

namespace {

using jxdeflate::kDstBase;
using jxdeflate::kDstExtra;
using jxdeflate::kLenBase;
using jxdeflate::kLenExtra;

// Room past the capacity, so a copy may run up to 8 bytes beyond its end.
constexpr int32_t kSlack = 16;

}  // namespace

JXInflateCore::~JXInflateCore() {
    if (!external) std::free(out);
}

// ---- output buffer ----------------------------------------------------------------
void JXInflateCore::setLimit(int32_t max, bool stop) {
    limit = max < 0 ? 0 : max;
    stopAtLimit = stop;
}

bool JXInflateCore::grow(int64_t need) {
    if (need <= outCap) return true;
    if (need > limit) return false;
    if (external) {
        overflow = true;
        return false;
    }
    int64_t cap = int64_t(outCap) * 2;
    if (cap < need) cap = need;
    if (cap < 65536) cap = 65536;
    if (cap > limit) cap = limit;
    auto* p = static_cast<uint8_t*>(std::realloc(out, size_t(cap) + kSlack));
    if (!p) return false;
    out = p;
    outCap = int32_t(cap);
    return true;
}

bool JXInflateCore::ensure(int32_t n) {
    if (n <= 0) return true;
    return grow(int64_t(outLen) + n);
}

void JXInflateCore::reserve(int32_t n) { ensure(n); }

void JXInflateCore::put(uint8_t b) {
    if (outLen >= outCap && !grow(int64_t(outLen) + 1)) {
        if (stopAtLimit && !overflow) full = true;
        else err = true;
        return;
    }
    out[outLen++] = b;
}

// ---- bit reader ---------------------------------------------------------------------
bool JXInflateCore::fill(int32_t n) {
    while (bitCnt < n && inPos < inLen) {
        bitBuf |= uint64_t(src[inPos++]) << bitCnt;
        bitCnt += 8;
    }
    return bitCnt >= n;
}

uint32_t JXInflateCore::take(int32_t n) {
    if (n == 0) return 0;
    if (!fill(n)) {
        err = true;
        return 0;
    }
    uint32_t v = uint32_t(bitBuf & ((uint64_t(1) << n) - 1));
    bitBuf >>= n;
    bitCnt -= n;
    return v;
}

void JXInflateCore::align() {
    int32_t k = bitCnt & 7;
    bitBuf >>= k;
    bitCnt -= k;
}

// ---- canonical codes ---------------------------------------------------------------
namespace {

// Counts, first indices and the sorted symbol list of a canonical code.
// allowEmpty accepts a set with no code at all (a distance code of a block
// that holds only literals).
bool buildCanonical(const uint8_t* lens, int32_t n, int32_t* counts, int32_t* offs, int32_t* syms,
                    bool allowEmpty) {
    std::memset(counts, 0, 16 * sizeof(int32_t));
    int32_t nonZero = 0;
    for (int32_t i = 0; i < n; i++) {
        if (lens[i] > 15) return false;
        counts[lens[i]]++;
        if (lens[i]) nonZero++;
    }
    counts[0] = 0;
    int32_t left = 1;
    for (int L = 1; L <= 15; L++) {
        left = 2 * left - counts[L];
        if (left < 0) return false;
    }
    if (left > 0 && nonZero != 1 && !(allowEmpty && nonZero == 0)) return false;
    offs[0] = 0;
    offs[1] = 0;
    for (int L = 1; L < 15; L++) offs[L + 1] = offs[L] + counts[L];
    int32_t next[16];
    std::memcpy(next, offs, sizeof next);
    for (int32_t s = 0; s < n; s++)
        if (lens[s]) syms[next[lens[s]]++] = s;
    // offs keeps the first index of each length.
    return true;
}

}  // namespace

bool JXInflateCore::build(const uint8_t* lens, int32_t n) {
    if (!buildCanonical(lens, n, counts, offs, syms, false)) {
        err = true;
        return false;
    }
    return true;
}

bool JXInflateCore::saveLit(int32_t n) {
    std::memcpy(litCounts, counts, sizeof litCounts);
    std::memcpy(litOffs, offs, 16 * sizeof(int32_t));
    std::memcpy(litSyms, syms, size_t(n) * sizeof(int32_t));
    return true;
}

bool JXInflateCore::buildDist(const uint8_t* lens, int32_t n) {
    if (!buildCanonical(lens, n, distCounts, distOffs, distSyms, true)) {
        err = true;
        return false;
    }
    return true;
}

void JXInflateCore::buildFast(const uint8_t* lens, int32_t n) {
    uint16_t* fast = fastLit;
    std::memset(fast, 0, 512 * sizeof(uint16_t));
    int32_t count[16] = {};
    for (int32_t i = 0; i < n; i++)
        if (lens[i] <= 15) count[lens[i]]++;
    count[0] = 0;
    int32_t next[16] = {};
    int32_t code = 0;
    for (int L = 1; L <= 15; L++) {
        code = (code + count[L - 1]) * 2;
        next[L] = code;
    }
    for (int32_t s = 0; s < n; s++) {
        int L = lens[s];
        if (L == 0 || L > 15) continue;
        int32_t c = next[L]++;
        if (L > PNG_FASTBITS) continue;
        uint32_t rev = 0;
        for (int k = 0; k < L; k++) rev |= uint32_t((c >> k) & 1) << (L - 1 - k);
        // An over-subscribed set may give codes wider than L bits; the caller
        // rejects it, but the table must stay in bounds meanwhile.
        rev &= (1u << L) - 1;
        for (uint32_t i = rev; i < 512; i += 1u << L) fast[i] = uint16_t(s * 16 + L);
    }
}

// ---- symbol decoding ---------------------------------------------------------------
int32_t JXInflateCore::decodeSlow(const int32_t* cnt, const int32_t* sym) {
    int32_t code = 0, first = 0, index = 0;
    for (int L = 1; L <= 15; L++) {
        if (bitCnt < 1 && !fill(1)) break;
        code |= int32_t(bitBuf & 1);
        bitBuf >>= 1;
        bitCnt--;
        int32_t c = cnt[L];
        if (code - c < first) return sym[index + code - first];
        index += c;
        first = (first + c) * 2;
        code *= 2;
    }
    err = true;
    return -1;
}

static inline int32_t decodeFast(JXInflateCore* d, const uint16_t* fast, const int32_t* cnt,
                                 const int32_t* sym) {
    if (d->bitCnt < PNG_MAXBITS) d->fill(PNG_MAXBITS);
    uint32_t e = fast[d->bitBuf & 511];
    int32_t L = int32_t(e & 15);
    if (e && L <= d->bitCnt) {
        d->bitBuf >>= L;
        d->bitCnt -= L;
        return int32_t(e >> 4);
    }
    if (d->bitCnt >= PNG_MAXBITS) {
        // No code of up to 9 bits matched: walk the longer lengths over the
        // buffered bits, without consuming bit by bit.
        int32_t first = 0, index = 0;
        for (int L = 1; L <= PNG_FASTBITS; L++) {
            index += cnt[L];
            first = (first + cnt[L]) * 2;
        }
        uint32_t bits = uint32_t(d->bitBuf);
        int32_t code = 0;
        for (int k = 0; k < PNG_FASTBITS; k++) code = code * 2 + int32_t((bits >> k) & 1);
        code *= 2;
        for (int L = PNG_FASTBITS + 1; L <= PNG_MAXBITS; L++) {
            code |= int32_t((bits >> (L - 1)) & 1);
            int32_t c = cnt[L];
            if (code - c < first) {
                d->bitBuf >>= L;
                d->bitCnt -= L;
                return sym[index + code - first];
            }
            index += c;
            first = (first + c) * 2;
            code *= 2;
        }
        d->err = true;
        return -1;
    }
    return d->decodeSlow(cnt, sym);
}

int32_t JXInflateCore::decodeLit() { return decodeFast(this, fastLit, litCounts, litSyms); }

// ---- two-level tables -------------------------------------------------------------------
// An entry answers the next bits of the input at once: what the code means
// (a literal, a length or distance with its base, the block's end, a pointer
// to a subtable for codes longer than the primary table's bits, or no code at
// all) and how many bits the code and its extra bits take, so most symbols,
// extra bits included, cost one lookup.
//   bits 0-4 code length (in a subtable, the bits past the primary index)
//   bits 5-7 kind
//   bits 8-13 code length plus extra bits (for a subtable pointer: its index bits)
//   bits 16-31 literal, base value, or subtable start
namespace {

enum : uint32_t { kLit = 0, kLen = 1, kEob = 2, kSub = 3, kBad = 4 };
constexpr int32_t kLitBits = 11, kDistBits = 8;
constexpr int32_t kLitTabSize = 2048 + 1024, kDistTabSize = 256 + 512;
constexpr uint64_t kLitMask = (1u << kLitBits) - 1, kDistMask = (1u << kDistBits) - 1;
// The block loop's fast path runs while its (at most two) 8-byte refills per
// step fit in the input and the longest match plus a wide copy's overrun fits
// in the output.
constexpr int32_t kFastIn = 16, kFastOut = 258 + 16;

constexpr uint32_t entry(uint32_t kind, uint32_t value, uint32_t codeLen, uint32_t total) {
    return value << 16 | total << 8 | kind << 5 | codeLen;
}
constexpr uint32_t kBadEntry = entry(kBad, 0, 0, 0);

uint32_t litEntry(int32_t sym, int32_t len) {
    if (sym < 256) return entry(kLit, uint32_t(sym), uint32_t(len), uint32_t(len));
    if (sym == 256) return entry(kEob, 0, uint32_t(len), uint32_t(len));
    if (sym <= 285) return entry(kLen, kLenBase[sym - 257], uint32_t(len), uint32_t(len + kLenExtra[sym - 257]));
    return kBadEntry;
}

uint32_t distEntry(int32_t sym, int32_t len) {
    if (sym < 30) return entry(kLen, kDstBase[sym], uint32_t(len), uint32_t(len + kDstExtra[sym]));
    return kBadEntry;
}

uint32_t reverseBits(uint32_t c, int32_t n) {
    uint32_t r = 0;
    for (int32_t k = 0; k < n; k++) r |= ((c >> k) & 1u) << (n - 1 - k);
    return r;
}

// Fills table (cap entries) from a code already checked by buildCanonical:
// counts per length and the symbols sorted by length, then value. Subtables
// are sized as zlib's inflate sizes them, for the longest code sharing their
// prefix; false if the code would need more room than cap.
bool buildTable(uint32_t* table, int32_t cap, int32_t tb, const int32_t* counts, const int32_t* syms,
                uint32_t (*make)(int32_t, int32_t)) {
    for (int32_t i = 0; i < (1 << tb); i++) table[i] = kBadEntry;
    int32_t next = 1 << tb;
    int32_t left[16];
    std::memcpy(left, counts, sizeof left);
    uint32_t code = 0;
    int32_t k = 0, curPrefix = -1, subStart = 0, subBits = 0;
    for (int32_t L = 1; L <= 15; L++, code <<= 1) {
        for (int32_t j = 0; j < counts[L]; j++, code++, k++) {
            const int32_t sym = syms[k];
            if (L <= tb) {
                const uint32_t e = make(sym, L);
                for (uint32_t i = reverseBits(code, L); i < (1u << tb); i += 1u << L) table[i] = e;
            } else {
                const int32_t prefix = int32_t(code >> (L - tb));
                if (prefix != curPrefix) {
                    int32_t cur = L - tb, room = 1 << cur;
                    while (cur + tb < 15) {
                        room -= left[cur + tb];
                        if (room <= 0) break;
                        cur++;
                        room <<= 1;
                    }
                    subBits = cur;
                    subStart = next;
                    next += 1 << cur;
                    if (next > cap) return false;
                    for (int32_t i = 0; i < (1 << cur); i++) table[subStart + i] = kBadEntry;
                    table[reverseBits(uint32_t(prefix), tb)] = entry(kSub, uint32_t(subStart), uint32_t(tb), uint32_t(subBits));
                    curPrefix = prefix;
                }
                const int32_t n = L - tb;
                if (n > subBits) return false;
                const uint32_t e = make(sym, n);
                for (uint32_t i = reverseBits(code & ((1u << n) - 1), n); i < (1u << subBits); i += 1u << n)
                    table[subStart + int32_t(i)] = e;
            }
            left[L]--;
        }
    }
    return true;
}

// The fixed code's tables, built once.
struct FixedTables {
    uint32_t lit[kLitTabSize];
    uint32_t dist[kDistTabSize];
    FixedTables() {
        uint8_t lens[PNG_MAXSYMS];
        std::memset(lens, 8, 144);
        std::memset(lens + 144, 9, 112);
        std::memset(lens + 256, 7, 24);
        std::memset(lens + 280, 8, 8);
        int32_t counts[16], offs[17], syms[PNG_MAXSYMS];
        buildCanonical(lens, PNG_MAXSYMS, counts, offs, syms, false);
        buildTable(lit, kLitTabSize, kLitBits, counts, syms, litEntry);
        uint8_t dl[32];
        std::memset(dl, 5, 32);
        buildCanonical(dl, 32, counts, offs, syms, true);
        buildTable(dist, kDistTabSize, kDistBits, counts, syms, distEntry);
    }
};

const FixedTables& fixedCode() {
    static const FixedTables t;
    return t;
}

}  // namespace

// ---- blocks ---------------------------------------------------------------------------
bool JXInflateCore::stored() {
    align();
    uint32_t len = take(16);
    uint32_t nlen = take(16);
    if (err) return false;
    if ((len ^ nlen) != 0xFFFF) {
        err = true;
        return false;
    }
    // The bit buffer holds whole bytes now; give them back to the input.
    inPos -= bitCnt / 8;
    bitBuf = 0;
    bitCnt = 0;
    int32_t avail = inLen - inPos;
    int32_t n = int32_t(len) < avail ? int32_t(len) : avail;
    int32_t room = n;
    if (!ensure(n)) {
        int32_t left = limit - outLen;
        if (!stopAtLimit || !ensure(left)) {
            err = true;
            return false;
        }
        room = left;
        full = true;
    }
    if (room > 0) std::memcpy(out + outLen, src + inPos, size_t(room));
    outLen += room;
    inPos += n;
    if (full) return true;
    if (n < int32_t(len)) {
        err = true;
        return false;
    }
    return true;
}

bool JXInflateCore::dynamic() {
    int32_t hlit = int32_t(take(5)) + 257;
    int32_t hdist = int32_t(take(5)) + 1;
    int32_t hclen = int32_t(take(4)) + 4;
    if (err || hlit > 286 || hdist > 30) {
        err = true;
        return false;
    }
    static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t cl[19] = {};
    for (int32_t i = 0; i < hclen; i++) cl[order[i]] = uint8_t(take(3));
    if (err || !build(cl, 19)) return false;
    buildFast(cl, 19);
    saveLit(19);

    uint8_t lens[PNG_MAXLENS] = {};
    int32_t total = hlit + hdist, n = 0;
    while (n < total) {
        int32_t sym = decodeLit();
        if (err) return false;
        int32_t rep = 0;
        uint8_t val = 0;
        if (sym < 16) {
            lens[n++] = uint8_t(sym);
            continue;
        } else if (sym == 16) {
            if (n == 0) {
                err = true;
                return false;
            }
            val = lens[n - 1];
            rep = 3 + int32_t(take(2));
        } else if (sym == 17) {
            rep = 3 + int32_t(take(3));
        } else if (sym == 18) {
            rep = 11 + int32_t(take(7));
        } else {
            err = true;
            return false;
        }
        while (rep-- > 0 && n < total) lens[n++] = val;
    }
    if (err) return false;
    if (!build(lens, hlit)) return false;
    uint8_t dl[30] = {};
    for (int32_t j = 0; j < hdist; j++) dl[j] = lens[hlit + j];
    if (!buildDist(dl, 30)) return false;
    if (!buildTable(litTab, kLitTabSize, kLitBits, counts, syms, litEntry) ||
        !buildTable(distTab, kDistTabSize, kDistBits, distCounts, distSyms, distEntry)) {
        err = true;
        return false;
    }
    return true;
}

bool JXInflateCore::codes() { return codesWith(litTab, distTab); }

// The block loop keeps the bit reader and output in locals (stores through a
// byte pointer would otherwise force the members back to memory on every
// symbol) and writes them back whenever it leaves or calls out. It is built
// twice: for every CPU, and with BMI2, whose shifts take their count from any
// register, shortening the chain from one literal's lookup to the next.
namespace {

#if defined(__GNUC__)
#define JX_INF_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define JX_INF_ALWAYS_INLINE inline
#endif

JX_INF_ALWAYS_INLINE bool blockLoop(JXInflateCore& c, const uint32_t* lt, const uint32_t* dt) {
    uint64_t bb = c.bitBuf;
    int32_t bc = c.bitCnt, ip = c.inPos, ol = c.outLen;
    const uint8_t* in = c.src;
    const int32_t il = c.inLen;
    uint8_t* ob = c.out;
    int32_t oc = c.outCap;
    const bool ext = c.external;
    bool ok = true;
#define JX_INF_SAVE() (c.bitBuf = bb, c.bitCnt = bc, c.inPos = ip, c.outLen = ol)
#define JX_INF_LOAD() (bb = c.bitBuf, bc = c.bitCnt, ip = c.inPos, ol = c.outLen, ob = c.out, oc = c.outCap)
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define JX_INF_LOAD64(v) (v = __builtin_bswap64(v))
#else
#define JX_INF_LOAD64(v) ((void)0)
#endif
    // Tops the bit buffer up to 56..63 bits from 8 input bytes at ip, which
    // must exist; it takes only the whole bytes that fit.
#define JX_INF_REFILL()                  \
    do {                                 \
        uint64_t v;                      \
        std::memcpy(&v, in + ip, 8);     \
        JX_INF_LOAD64(v);                \
        bb |= v << bc;                   \
        ip += (63 - bc) >> 3;            \
        bc |= 56;                        \
    } while (0)
#define JX_INF_FAIL() \
    do {              \
        ok = false;   \
        goto done;    \
    } while (0)
    for (;;) {
        // The fast loop: while at least kFastIn input bytes and kFastOut
        // output bytes remain, every refill is one unchecked 8-byte load, the
        // bits of a symbol pair are always there and every copy may run wide,
        // so no symbol checks either end. Near an end the careful loop below
        // takes one symbol at a time.
        while (il - ip >= kFastIn && oc - ol >= kFastOut) {
            JX_INF_REFILL();
            uint32_t e = lt[bb & kLitMask];
            if (((e >> 5) & 7) == kSub) {
                bb >>= kLitBits;
                bc -= kLitBits;
                e = lt[(e >> 16) + (bb & ((1u << ((e >> 8) & 63)) - 1))];
            }
            if (((e >> 5) & 7) == kLit) {
                // Up to three literals from one refill: 3 x 15 bits fit in 56,
                // and each lookup after the first still sees 11 real bits. A
                // literal's kind bits are zero, so e & 63 is its length: the
                // shift needs no mask of its own.
                bb >>= (e & 63);
                bc -= int32_t(e & 31);
                ob[ol++] = uint8_t(e >> 16);
                e = lt[bb & kLitMask];
                if (((e >> 5) & 7) != kLit) goto afterLiterals;
                bb >>= (e & 63);
                bc -= int32_t(e & 31);
                ob[ol++] = uint8_t(e >> 16);
                e = lt[bb & kLitMask];
                if (((e >> 5) & 7) != kLit) goto afterLiterals;
                bb >>= (e & 63);
                bc -= int32_t(e & 31);
                ob[ol++] = uint8_t(e >> 16);
                continue;
            afterLiterals:
                // A length code found with 30 or more bits left stays valid
                // after a refill (which only adds bits above them): go on
                // with it instead of looking it up again.
                if (((e >> 5) & 7) != kLen) continue;
                JX_INF_REFILL();
                goto length;
            }
            if (((e >> 5) & 7) != kLen) {
                if (((e >> 5) & 7) != kEob) JX_INF_FAIL();
                bb >>= e & 31;
                bc -= int32_t(e & 31);
                goto done;
            }
        length:
            // A length code and its extra bits take at most 20 bits, a
            // distance code and its extra bits at most 28: both fit in 56.
            uint32_t total = (e >> 8) & 63;
            const int32_t length = int32_t(e >> 16) + int32_t((bb & ((uint64_t(1) << total) - 1)) >> (e & 31));
            bb >>= total;
            bc -= int32_t(total);
            e = dt[bb & kDistMask];
            if (((e >> 5) & 7) == kSub) {
                bb >>= kDistBits;
                bc -= kDistBits;
                e = dt[(e >> 16) + (bb & ((1u << ((e >> 8) & 63)) - 1))];
            }
            if (((e >> 5) & 7) != kLen) JX_INF_FAIL();
            total = (e >> 8) & 63;
            const int32_t dist = int32_t(e >> 16) + int32_t((bb & ((uint64_t(1) << total) - 1)) >> (e & 31));
            bb >>= total;
            bc -= int32_t(total);
            if (dist > ol) JX_INF_FAIL();
            uint8_t* o = ob + ol;
            const uint8_t* s = o - dist;
            ol += length;
            // kFastOut leaves room for the wide copies' overrun.
            if (dist >= 16) {
                do {
                    std::memcpy(o, s, 16);
                    o += 16;
                    s += 16;
                } while (o < ob + ol);
            } else if (dist >= 8) {
                do {
                    std::memcpy(o, s, 8);
                    o += 8;
                    s += 8;
                } while (o < ob + ol);
            } else {
                // A short distance repeats a pattern of dist bytes: 8 of them
                // at a time, each step moving on by whole patterns.
                uint64_t pat;
                int32_t step;
                if (dist == 1) {
                    pat = uint64_t(*s) * 0x0101010101010101ull;
                    step = 8;
                } else {
                    uint8_t b[8];
                    for (int32_t i = 0; i < 8; i++) b[i] = s[i % dist];
                    std::memcpy(&pat, b, 8);
                    step = 8 - 8 % dist;
                }
                do {
                    std::memcpy(o, &pat, 8);
                    o += step;
                } while (o < ob + ol);
            }
        }
        // At least 56 bits: a literal/length code with its extra bits and a
        // distance code with its extra bits need at most 48.
        if (il - ip >= 8) {
            JX_INF_REFILL();
        } else {
            while (bc <= 56 && ip < il) {
                bb |= uint64_t(in[ip++]) << bc;
                bc += 8;
            }
        }
        uint32_t e = lt[bb & kLitMask];
        if (((e >> 5) & 7) == kSub) {
            if (bc < kLitBits) JX_INF_FAIL();
            bb >>= kLitBits;
            bc -= kLitBits;
            e = lt[(e >> 16) + (bb & ((1u << ((e >> 8) & 63)) - 1))];
        }
        uint32_t cl = e & 31, total = (e >> 8) & 63, kind = (e >> 5) & 7;
        // A code longer than the bits left: the input ended inside it.
        if (kind == kBad || int32_t(total) > bc) JX_INF_FAIL();
        if (kind == kLit) {
            bb >>= cl;
            bc -= int32_t(cl);
            if (ol >= oc) {
                JX_INF_SAVE();
                const bool grown = c.grow(int64_t(ol) + 1);
                JX_INF_LOAD();
                if (!grown) {
                    if (!c.stopAtLimit || c.overflow) JX_INF_FAIL();
                    c.full = true;
                    goto done;
                }
            }
            ob[ol++] = uint8_t(e >> 16);
            // Literals come in runs: more from the same refill while their
            // codes are in the primary table and all their bits are there (a
            // code found with zero bits past bc is real only if it ends
            // within bc).
            for (e = lt[bb & kLitMask]; ((e >> 5) & 7) == kLit && int32_t(e & 31) <= bc && ol < oc;
                 e = lt[bb & kLitMask]) {
                bb >>= e & 31;
                bc -= int32_t(e & 31);
                ob[ol++] = uint8_t(e >> 16);
            }
            continue;
        }
        if (kind == kEob) {
            bb >>= cl;
            bc -= int32_t(cl);
            goto done;
        }
        int32_t length = int32_t(e >> 16) + int32_t((bb & ((uint64_t(1) << total) - 1)) >> cl);
        bb >>= total;
        bc -= int32_t(total);
        e = dt[bb & kDistMask];
        if (((e >> 5) & 7) == kSub) {
            if (bc < kDistBits) JX_INF_FAIL();
            bb >>= kDistBits;
            bc -= kDistBits;
            e = dt[(e >> 16) + (bb & ((1u << ((e >> 8) & 63)) - 1))];
        }
        cl = e & 31, total = (e >> 8) & 63, kind = (e >> 5) & 7;
        if (kind == kBad || int32_t(total) > bc) JX_INF_FAIL();
        const int32_t dist = int32_t(e >> 16) + int32_t((bb & ((uint64_t(1) << total) - 1)) >> cl);
        bb >>= total;
        bc -= int32_t(total);
        if (dist > ol) JX_INF_FAIL();
        if (int64_t(ol) + length > oc) {
            JX_INF_SAVE();
            bool grown = c.grow(int64_t(ol) + length);
            if (!grown) {
                if (!c.stopAtLimit || !c.grow(c.limit)) JX_INF_FAIL();
                length = c.limit - ol;
                c.full = true;
            }
            ob = c.out;
            oc = c.outCap;
        }
        uint8_t* o = ob + ol;
        const uint8_t* s = o - dist;
        // The wide copies below may write up to 15 bytes past the match; a
        // caller's buffer has no slack for that, so near its end copy exactly.
        if (ext && int64_t(ol) + length + 15 > oc) {
            for (int32_t i = 0; i < length; i++) o[i] = s[i];
        } else if (dist >= 16) {
            // Each 16-byte step reads only bytes written before it; the
            // buffer's slack takes the overrun.
            for (int32_t i = 0; i < length; i += 16) std::memcpy(o + i, s + i, 16);
        } else if (dist >= 8) {
            for (int32_t i = 0; i < length; i += 8) std::memcpy(o + i, s + i, 8);
        } else if (dist == 1) {
            std::memset(o, *s, size_t(length));
        } else {
            for (int32_t i = 0; i < length; i++) o[i] = s[i];
        }
        ol += length;
        if (c.full) goto done;
    }
done:
    JX_INF_SAVE();
#undef JX_INF_SAVE
#undef JX_INF_LOAD
#undef JX_INF_FAIL
#undef JX_INF_REFILL
#undef JX_INF_LOAD64
    if (!ok) c.err = true;
    return ok;
}

#if JX_INFLATE_AVX2
__attribute__((target("bmi2"))) bool blockLoopBmi2(JXInflateCore& c, const uint32_t* lt, const uint32_t* dt) {
    return blockLoop(c, lt, dt);
}

bool cpuHasBmi2() {
    static const bool has = __builtin_cpu_supports("bmi2");
    return has;
}
#endif

}  // namespace

bool JXInflateCore::codesWith(const uint32_t* lt, const uint32_t* dt) {
#if JX_INFLATE_AVX2
    // Every CPU with AVX2 so far has BMI2 too, but ask: the switch that turns
    // the wide vector code off for tests picks the plain loop as well.
    if (jxMediaWideVectorCode() && cpuHasBmi2()) return blockLoopBmi2(*this, lt, dt);
#endif
    return blockLoop(*this, lt, dt);
}

// ---- stream -----------------------------------------------------------------------------
bool JXInflateCore::runInto(const uint8_t* data, int32_t len, uint8_t* dst, int32_t cap) {
    if (!dst || cap < 0 || outLen > 0 || err) {
        err = true;
        return false;
    }
    if (!external) std::free(out);  // a buffer that reserve() made, still empty
    out = dst;
    outCap = cap < limit ? cap : limit;  // the block loop writes up to outCap unchecked
    external = true;
    return run(data, len);
}

bool JXInflateCore::run(const uint8_t* data, int32_t len) {
    src = data;
    inLen = data ? len : 0;
    inPos = 0;
    if (inLen < 6) {
        err = true;
        return false;
    }
    uint32_t cmf = data[0], flg = data[1];
    if ((cmf & 15) != 8 || (cmf * 256 + flg) % 31 != 0) {
        err = true;
        return false;
    }
    inPos = 2;
    while (!err && !full) {
        uint32_t final = take(1);
        uint32_t type = take(2);
        if (err) break;
        if (type == 0) stored();
        else if (type == 1) {
            codesWith(fixedCode().lit, fixedCode().dist);
        } else if (type == 2) {
            if (dynamic()) codes();
        } else err = true;
        if (final) break;
    }
    // The stream ends with the Adler-32 of its content, big-endian, after the
    // final block's last byte: a stream whose content does not match it, or
    // that lacks it, is damaged. Not checked when decoding stopped at the
    // limit on purpose, before the end of the data.
    if (!err && !full) {
        align();
        const int64_t at = int64_t(inPos) - bitCnt / 8;
        if (at + 4 > inLen || jxAdler32(out, outLen) != (uint32_t(src[at]) << 24 | uint32_t(src[at + 1]) << 16 |
                                                          uint32_t(src[at + 2]) << 8 | src[at + 3]))
            err = true;
    }
    return !err;
}

// ---- public class -----------------------------------------------------------------------
JXInflate::JXInflate() : core(new (std::nothrow) JXInflateCore) {}

void JXInflate::dealloc() {
    delete core;
    core = nullptr;
    Object::dealloc();
}

Ref<String> JXInflate::description() const {
    if (!core) return String::_classDescribe("JXInflate", nullptr, 0, 0);
    const JXInflateCore& c = *core;
    const uint16_t f[7] = {uint16_t(c.inLen), uint16_t(c.inPos), uint16_t(c.bitBuf), uint16_t(c.bitCnt),
                           uint16_t(c.outLen), uint16_t(c.outCap), uint16_t(c.err)};
    return String::_classDescribe("JXInflate", f, 7, 0x3B);
}

void JXInflate::setLimit(int32_t max, bool stop) {
    if (core) core->setLimit(max, stop);
}

void JXInflate::reserve(int32_t n) {
    if (core) core->reserve(n);
}

bool JXInflate::run(const uint8_t* data, int32_t len) { return core && core->run(data, len); }

bool JXInflate::runInto(const uint8_t* data, int32_t len, uint8_t* dst, int32_t cap) {
    return core && core->runInto(data, len, dst, cap);
}

bool JXInflate::tooSmall() const { return core && core->overflow; }
bool JXInflate::failed() const { return !core || core->err; }
const uint8_t* JXInflate::bytes() const { return core ? core->out : nullptr; }
int32_t JXInflate::length() const { return core ? core->outLen : 0; }
