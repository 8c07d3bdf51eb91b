// PNG encoder.
//
// Sections: byte buffer · bit writer · symbols · compressor · chunks ·
// filters · encoder entry.
#include "toolkit/media/JXPngEncode.h"

#include "toolkit/media/JXDeflateTables.h"
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXPngInner.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/core/JXImage.h"

// ---- byte buffer -----------------------------------------------------------------
JXByteBuf::~JXByteBuf() { std::free(bytes); }

bool JXByteBuf::reserve(int64_t n) {
    if (failed) return false;
    if (length + n <= capacity) return true;
    int64_t cap = capacity ? capacity * 2 : 16;
    while (cap < length + n) cap *= 2;
    auto* p = static_cast<uint8_t*>(std::realloc(bytes, size_t(cap)));
    if (!p) {
        failed = true;
        return false;
    }
    bytes = p;
    capacity = cap;
    return true;
}

void JXByteBuf::appendBytes(const void* p, int64_t n) {
    if (n <= 0 || !reserve(n)) return;
    std::memcpy(bytes + length, p, size_t(n));
    length += n;
}

uint8_t* JXByteBuf::detach() {
    uint8_t* p = bytes;
    bytes = nullptr;
    length = capacity = 0;
    return p;
}

// ---- bit writer --------------------------------------------------------------------
JX_DEFINE_CLASS(JXPngBits, Object)
JX_DEFINE_CLASS(JXPngEncode, Object)

JXPngBits::JXPngBits() { out.reserve(65536); }

void JXPngBits::put(uint32_t v, int32_t bits) {
    acc |= v << n;
    n += bits;
    while (n > 7) {
        out.appendByte(uint8_t(acc));
        acc >>= 8;
        n -= 8;
    }
}

void JXPngBits::code(uint32_t c, int32_t bits) {
    uint32_t r = 0;
    for (int32_t i = 0; i < bits; i++) r |= ((c >> i) & 1u) << (bits - 1 - i);
    put(r, bits);
}

void JXPngBits::flush() {
    if (n > 0) out.appendByte(uint8_t(acc));
    acc = 0;
    n = 0;
}

Ref<String> JXPngBits::description() const {
    const uint16_t f[2] = {uint16_t(acc), uint16_t(n)};
    return String::_classDescribe("JXPngBits", f, 2, 0x02);
}

// ---- symbols -------------------------------------------------------------------------
namespace {

using jxdeflate::kDstBase;
using jxdeflate::kDstExtra;
using jxdeflate::kLenBase;
using jxdeflate::kLenExtra;

// Bit-reversed fixed literal/length codes with their lengths, built once.
struct FixedCodes {
    uint16_t code[288];
    uint8_t bits[288];
    uint16_t dist[30];
    uint8_t lenCode[259];  // length -> index into kLenBase
    uint8_t distLow[512];  // distance-1 < 512 -> code; beyond, by (d-1) >> 7
    uint8_t distHigh[256];
    static uint32_t rev(uint32_t c, int bits) {
        uint32_t r = 0;
        for (int i = 0; i < bits; i++) r |= ((c >> i) & 1u) << (bits - 1 - i);
        return r;
    }
    FixedCodes() {
        for (int v = 0; v < 288; v++) {
            uint32_t c;
            int b;
            if (v < 144) c = 0x30 + v, b = 8;
            else if (v < 256) c = 0x190 + (v - 144), b = 9;
            else if (v < 280) c = v - 256, b = 7;
            else c = 0xC0 + (v - 280), b = 8;
            code[v] = uint16_t(rev(c, b));
            bits[v] = uint8_t(b);
        }
        for (int d = 0; d < 30; d++) dist[d] = uint16_t(rev(d, 5));
        for (int len = 3; len <= 258; len++) {
            int k = 28;
            while (kLenBase[k] > len) k--;
            lenCode[len] = uint8_t(k);
        }
        for (int d = 1; d <= 32768; d++) {
            int k = 29;
            while (kDstBase[k] > d) k--;
            if (d <= 512) distLow[d - 1] = uint8_t(k);
            else distHigh[(d - 1) >> 7] = uint8_t(k);
        }
    }
};

const FixedCodes& fixed() {
    static const FixedCodes f;
    return f;
}

// Codes at and above 512 change only at multiples of 128, so the distance
// code of d is found from (d - 1) >> 7 there.
inline int distCode(const FixedCodes& f, int d) {
    return d <= 512 ? f.distLow[d - 1] : f.distHigh[(d - 1) >> 7];
}

}  // namespace

void JXPngEncode::literal(JXPngBits* b, int32_t v) {
    const FixedCodes& f = fixed();
    b->put(f.code[v], f.bits[v]);
}

void JXPngEncode::match(JXPngBits* b, int32_t len, int32_t dist) {
    const FixedCodes& f = fixed();
    int k = f.lenCode[len];
    literal(b, 257 + k);
    if (kLenExtra[k]) b->put(uint32_t(len - kLenBase[k]), kLenExtra[k]);
    int d = distCode(f, dist);
    b->put(f.dist[d], 5);
    if (kDstExtra[d]) b->put(uint32_t(dist - kDstBase[d]), kDstExtra[d]);
}

// ---- compressor -----------------------------------------------------------------------
namespace {

// A faster bit writer for the compressor's loop, with the same output as
// JXPngBits: bits least significant first, whole bytes out as they fill.
struct Writer {
    uint8_t* p;
    uint64_t acc = 0;
    int n = 0;
    void put(uint32_t v, int bits) {
        acc |= uint64_t(v) << n;
        n += bits;
        if (n >= 32) {
            std::memcpy(p, &acc, 4);  // little-endian hosts only (all our builds)
            p += 4;
            acc >>= 32;
            n -= 32;
        }
    }
    void flush() {
        while (n > 0) {
            *p++ = uint8_t(acc);
            acc >>= 8;
            n -= 8;
        }
        n = 0;
        acc = 0;
    }
};

inline uint32_t hash3(const uint8_t* p) {
    return ((uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ p[2]) & 0xFFFF;
}

}  // namespace

bool JXPngEncode::zlib(const uint8_t* src, int32_t n, JXByteBuf& out) {
    if (n < 0) n = 0;
    const FixedCodes& f = fixed();
    // Worst case: every byte a 9-bit literal, plus header, end code and trailer.
    int64_t worst = int64_t(n) * 9 / 8 + 16;
    if (!out.reserve(worst)) return false;
    // head holds position + 1 (0: none), so a zeroed table from calloc needs no
    // clearing pass. It has a slot per hash value only for inputs that long;
    // a shorter input shares slots between hash values, and the search skips
    // the positions of other values, so it visits the same candidates in the
    // same order and the output does not depend on the table's size.
    // A chain entry is read only for positions already inserted, so the chain
    // needs no clearing, and no more entries than there are positions.
    int32_t chainSize = n < 32768 ? (n > 0 ? n : 1) : 32768;
    int32_t hashBits = 10;
    while (hashBits < 16 && (1 << hashBits) < n) hashBits++;
    const uint32_t slotMask = (1u << hashBits) - 1;
    const bool shared = hashBits < 16;
    auto* head = static_cast<int32_t*>(std::calloc(size_t(1) << hashBits, sizeof(int32_t)));
    auto* chain = static_cast<int32_t*>(std::malloc(size_t(chainSize) * sizeof(int32_t)));
    if (!head || !chain) {
        std::free(head);
        std::free(chain);
        return false;
    }

    uint8_t* start = out.bytes + out.length;
    start[0] = 0x78;
    start[1] = 0x01;
    Writer w{start + 2};
    w.put(1, 1);  // BFINAL
    w.put(1, 2);  // BTYPE 01, fixed codes
    int32_t pos = 0;
    while (pos < n) {
        int32_t L = 0, D = 0;
        if (pos + 3 <= n) {
            int32_t limit = n - pos < 258 ? n - pos : 258;
            const uint8_t* cur = src + pos;
            const uint32_t h = hash3(cur);
            int32_t q = head[h & slotMask] - 1;
            int tries = 0;
            while (q >= 0 && pos - q <= 32768 && tries < 64) {
                if (shared && hash3(src + q) != h) {
                    q = chain[q & 32767];
                    continue;
                }
                tries++;
                const uint8_t* cand = src + q;
                if (cand[L] == cur[L] && cand[0] == cur[0]) {
                    int32_t k = 0;
                    while (k < limit && cand[k] == cur[k]) k++;
                    if (k > L) {
                        L = k;
                        D = pos - q;
                        if (k == limit) break;
                    }
                }
                q = chain[q & 32767];
            }
        }
        int32_t adv;
        if (L >= 3) {
            int k = f.lenCode[L];
            w.put(f.code[257 + k], f.bits[257 + k]);
            if (kLenExtra[k]) w.put(uint32_t(L - kLenBase[k]), kLenExtra[k]);
            int d = distCode(f, D);
            w.put(f.dist[d], 5);
            if (kDstExtra[d]) w.put(uint32_t(D - kDstBase[d]), kDstExtra[d]);
            adv = L;
        } else {
            w.put(f.code[src[pos]], f.bits[src[pos]]);
            adv = 1;
        }
        int32_t end = pos + adv;
        if (end > n - 2) end = n - 2;  // a position needs 3 bytes to be hashed
        for (int32_t p = pos; p < end; p++) {
            uint32_t h = hash3(src + p) & slotMask;
            chain[p & 32767] = head[h] - 1;
            head[h] = p + 1;
        }
        pos += adv;
    }
    w.put(f.code[256], f.bits[256]);
    w.flush();
    std::free(head);
    std::free(chain);

    const uint32_t adler = jxAdler32(src, n);
    uint8_t* p = w.p;
    p[0] = uint8_t(adler >> 24);
    p[1] = uint8_t(adler >> 16);
    p[2] = uint8_t(adler >> 8);
    p[3] = uint8_t(adler);
    out.length = (p + 4) - out.bytes;
    return true;
}

// ---- chunks --------------------------------------------------------------------------------
void JXPngEncode::be32(JXByteBuf& d, uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    d.appendBytes(b, 4);
}

uint32_t JXPngEncode::crc(uint32_t c, const uint8_t* p, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return c;
}

// The chunk CRC uses the table-driven CRC of the decoder, which gives the
// same value as crc() one bit at a time and is much faster on large IDATs.
uint32_t jxCrc32Update(uint32_t crc, const uint8_t* data, int64_t len);

void JXPngEncode::chunk(JXByteBuf& d, const char* type, const uint8_t* body, int32_t n) {
    be32(d, uint32_t(n > 0 ? n : 0));
    d.appendBytes(type, 4);
    if (n > 0) d.appendBytes(body, n);
    uint32_t c = jxCrc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(type), 4);
    if (n > 0) c = jxCrc32Update(c, body, n);
    be32(d, ~c);
}

// ---- filters ---------------------------------------------------------------------------------
uint32_t JXPngEncode::filterRow(int32_t f, const uint8_t* row, const uint8_t* up, int32_t stride,
                                int32_t bpp, uint8_t* out) {
    uint32_t cost = 0;
    for (int32_t i = 0; i < stride; i++) {
        int32_t x = row[i];
        int32_t a = i >= bpp ? row[i - bpp] : 0;
        int32_t b = up ? up[i] : 0;
        int32_t c = (up && i >= bpp) ? up[i - bpp] : 0;
        int32_t v;
        switch (f) {
            case PNG_FILTER_SUB: v = x - a; break;
            case PNG_FILTER_UP: v = x - b; break;
            case PNG_FILTER_AVERAGE: v = x - ((a + b) >> 1); break;
            case PNG_FILTER_PAETH: v = x - JXPngDecoder::paeth(a, b, c); break;
            default: v = x; break;
        }
        uint8_t o = uint8_t(v);
        out[i] = o;
        cost += o < 128 ? o : 256 - o;
    }
    return cost;
}

// ---- encoder entry ----------------------------------------------------------------------------
bool JXPngEncode::encodePixels(const uint32_t* px, int32_t w, int32_t h, JXByteBuf& out) {
    if (!px || w < 1 || h < 1) return false;
    // Even at 3 bytes a pixel the stream would not fit: refuse before reading.
    if ((int64_t(w) * 3 + 1) * h > kMaxFiltered) return false;
    int64_t npx = int64_t(w) * h;
    bool alpha = false;
    for (int64_t i = 0; i < npx && !alpha; i++) alpha = (px[i] >> 24) != 0xFF;
    int32_t bpp = alpha ? 4 : 3;
    int64_t stride64 = int64_t(w) * bpp;
    int64_t filtered64 = (stride64 + 1) * h;
    // Anything larger could not be held in the 32-bit sizes of the stream.
    if (filtered64 > kMaxFiltered) return false;
    int32_t stride = int32_t(stride64);

    auto* raw = static_cast<uint8_t*>(std::malloc(size_t(stride) * 2));
    auto* filt = static_cast<uint8_t*>(std::malloc(size_t(filtered64)));
    auto* scratch = static_cast<uint8_t*>(std::malloc(size_t(stride)));
    bool ok = raw && filt && scratch;
    if (ok) {
        uint8_t* cur = raw;
        uint8_t* prev = raw + stride;
        for (int32_t y = 0; y < h; y++) {
            const uint32_t* s = px + int64_t(w) * y;
            uint8_t* r = cur;
            if (alpha) {
                for (int32_t x = 0; x < w; x++, r += 4) {
                    uint32_t v = s[x];
                    r[0] = uint8_t(v >> 16), r[1] = uint8_t(v >> 8), r[2] = uint8_t(v),
                    r[3] = uint8_t(v >> 24);
                }
            } else {
                for (int32_t x = 0; x < w; x++, r += 3) {
                    uint32_t v = s[x];
                    r[0] = uint8_t(v >> 16), r[1] = uint8_t(v >> 8), r[2] = uint8_t(v);
                }
            }
            uint8_t* o = filt + (int64_t(stride) + 1) * y;
            const uint8_t* up = y ? prev : nullptr;
            uint32_t best = filterRow(PNG_FILTER_NONE, cur, up, stride, bpp, o + 1);
            int32_t bestType = PNG_FILTER_NONE;
            for (int32_t t = PNG_FILTER_SUB; t <= PNG_FILTER_PAETH && best > 0; t++) {
                uint32_t c = filterRow(t, cur, up, stride, bpp, scratch);
                if (c < best) {
                    best = c;
                    bestType = t;
                    std::memcpy(o + 1, scratch, size_t(stride));
                }
            }
            o[0] = uint8_t(bestType);
            uint8_t* t = cur;
            cur = prev;
            prev = t;
        }
    }
    std::free(raw);
    std::free(scratch);
    JXByteBuf z;
    if (ok) ok = zlib(filt, int32_t(filtered64), z);
    std::free(filt);
    if (!ok) return false;

    out.reserve(z.length + 64);
    static const uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    out.appendBytes(sig, 8);
    uint8_t ihdr[13] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                        uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                        8, uint8_t(alpha ? 6 : 2), 0, 0, 0};
    chunk(out, "IHDR", ihdr, 13);
    chunk(out, "IDAT", z.bytes, int32_t(z.length));
    chunk(out, "IEND", nullptr, 0);
    return !out.failed;
}

Ref<Data> JXPngEncode::encode(const JXImage* img) {
    if (!img || !img->pixels() || img->width() < 1 || img->height() < 1) return nullptr;
    JXByteBuf out;
    if (!encodePixels(img->pixels(), img->width(), img->height(), out)) return nullptr;
    return Data::withBytes(out.bytes, uint32_t(out.length));
}

Ref<Data> JXPngEncode::zlib(const uint8_t* src, int32_t n) {
    JXByteBuf out;
    if (!zlib(src, n, out)) return nullptr;
    return Data::withBytes(out.bytes, uint32_t(out.length));
}
