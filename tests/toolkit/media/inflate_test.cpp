// CRC-32 and the zlib decoder, on hand-built streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "media_test_util.h"
#include "toolkit/media/JXInflateInner.h"
#include "toolkit/media/JXPngEncode.h"

using namespace media_test;

namespace {

struct Result {
    bool ok;
    Bytes out;
};

// Decodes z into a heap buffer of exactly cap bytes (so the address sanitizer
// sees any write past it).
struct IntoResult {
    bool ok, tooSmall;
    Bytes out;
};
IntoResult inflateInto(const Bytes& z, int32_t cap, int32_t limit, bool stop) {
    std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(cap) + (cap == 0)]);
    Ref<JXInflate> d = make<JXInflate>();
    if (limit >= 0) d->setLimit(limit, stop);
    const bool ok = d->runInto(z.data(), int32_t(z.size()), buf.get(), cap);
    EXPECT_EQ(ok, !d->failed());
    EXPECT_EQ(d->bytes(), buf.get());
    return {ok, d->tooSmall(), Bytes(d->bytes(), d->bytes() + d->length())};
}

// Every stream the tests decode is decoded twice more into the caller's
// buffer: one of exactly the output's size gives the same result and bytes,
// one a byte short fails as too small.
Result inflate(const Bytes& z, int32_t limit = -1, bool stop = false) {
    Ref<JXInflate> d = make<JXInflate>();
    if (limit >= 0) d->setLimit(limit, stop);
    bool ok = d->run(z.data(), int32_t(z.size()));
    EXPECT_EQ(ok, !d->failed());
    Result r{ok, Bytes(d->bytes(), d->bytes() + d->length())};
    const int32_t n = int32_t(r.out.size());
    IntoResult exact = inflateInto(z, ok ? n : n + 4096, limit, stop);
    EXPECT_EQ(exact.ok, ok);
    EXPECT_FALSE(exact.tooSmall);
    EXPECT_EQ(exact.out, r.out);
    if (ok && n > 0) {
        IntoResult shorter = inflateInto(z, n - 1, limit, stop);
        EXPECT_FALSE(shorter.ok);
        EXPECT_TRUE(shorter.tooSmall);
    }
    return r;
}

// Fixed-code writer for hand-made blocks.
const int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDstBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                          193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDstExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void fixedSym(BitWriter& w, int v) {
    if (v < 144) w.code(uint32_t(0x30 + v), 8);
    else if (v < 256) w.code(uint32_t(0x190 + v - 144), 9);
    else if (v < 280) w.code(uint32_t(v - 256), 7);
    else w.code(uint32_t(0xC0 + v - 280), 8);
}
int lenIndex(int len) {
    int k = 28;
    while (kLenBase[k] > len) k--;
    return k;
}
int distIndex(int d) {
    int k = 29;
    while (kDstBase[k] > d) k--;
    return k;
}
void fixedMatch(BitWriter& w, int len, int dist) {
    int k = lenIndex(len);
    fixedSym(w, 257 + k);
    w.put(uint32_t(len - kLenBase[k]), kLenExtra[k]);
    int d = distIndex(dist);
    w.code(uint32_t(d), 5);
    w.put(uint32_t(dist - kDstBase[d]), kDstExtra[d]);
}
// n literals of a fixed block, byte i being first + i % period, and a match,
// each also added to want (the content they decode to).
void fixedLiterals(BitWriter& w, Bytes& want, int n, int first, int period) {
    for (int i = 0; i < n; i++) {
        fixedSym(w, first + i % period);
        want.push_back(uint8_t(first + i % period));
    }
}
void fixedMatchOf(BitWriter& w, Bytes& want, int len, int dist) {
    fixedMatch(w, len, dist);
    for (int i = 0; i < len; i++) want.push_back(want[want.size() - size_t(dist)]);
}
// The stream around the written blocks, ending with the Adler-32 of content
// (what the blocks decode to), or with no trailer.
Bytes zlibOf(BitWriter& w, const Bytes& content, bool trailer = true) {
    w.flush();
    Bytes z = {0x78, 0x01};
    z.insert(z.end(), w.out.begin(), w.out.end());
    if (trailer) be32(z, adler32(content.data(), content.size()));
    return z;
}
Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(Crc32, KnownValuesAndChaining) {
    struct {
        const char* text;
        uint32_t crc;
    } rows[] = {{"", 0}, {"IEND", 0xAE426082u}, {"123456789", 0xCBF43926u}, {"a", 0xE8B7BE43u}};
    for (auto& r : rows)
        EXPECT_EQ(pngCrc32(reinterpret_cast<const uint8_t*>(r.text), int32_t(strlen(r.text))), r.crc)
            << r.text;
    EXPECT_EQ(pngCrc32(reinterpret_cast<const uint8_t*>("x"), -3), 0u);
    // The multi-byte path agrees with the bitwise definition at every length
    // and alignment, and chained updates equal one pass.
    std::mt19937 rng(7);
    Bytes buf(300);
    for (auto& b : buf) b = uint8_t(rng());
    for (int off = 0; off < 8; off++)
        for (int n = 0; n < 100; n++) {
            ASSERT_EQ(pngCrc32(buf.data() + off, n), n ? crcBitwise(buf.data() + off, size_t(n)) : 0u);
            uint32_t c = jxCrc32Update(0xFFFFFFFFu, buf.data() + off, n / 3);
            c = jxCrc32Update(c, buf.data() + off + n / 3, n - n / 3);
            ASSERT_EQ(~c, crcBitwise(buf.data() + off, size_t(n)));
        }
    EXPECT_NE(gCrcTable, nullptr);
    EXPECT_EQ(gCrcTable[1], 0x77073096u);
}

TEST(Inflate, HeaderAndLengthRules) {
    // 03 00: a final fixed block holding only the end-of-block code.
    struct {
        Bytes z;
        bool ok;
    } rows[] = {
    // An empty content's Adler-32 is 00 00 00 01.
        {{0x78, 0x01, 0x03, 0x00}, false},                    // complete but under 6 bytes
        {{0x78, 0x01, 0x03, 0x00, 0x00, 0x00}, false},       // two bytes where the trailer goes
        {{0x78, 0x9C, 0x03, 0x00, 0xDE, 0xAD}, false},
        {{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, true},
        {{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xEE}, true},  // bytes after it are ignored
        {{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x02}, false},       // wrong trailer
        {{0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, false},       // check fails
        {{0x79, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, false},       // method 9
        {{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01}, true},  // stored, LEN 0
        {{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF}, false},                         // ... with no trailer
        {{0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x01}, false}, // NLEN not the complement
        {{0x78, 0x01, 0x07, 0x00, 0x00, 0x00}, false},       // block type 3
        {{}, false},
    };
    for (auto& r : rows) {
        Result res = inflate(r.z);
        EXPECT_EQ(res.ok, r.ok) << testing::PrintToString(r.z);
        if (r.ok) {
            EXPECT_TRUE(res.out.empty());
        }
    }
}

TEST(Adler32, KnownValuesAndLongInputs) {
    struct {
        const char* text;
        uint32_t sum;
    } rows[] = {{"", 1u}, {"a", 0x00620062u}, {"Wikipedia", 0x11E60398u}, {"123456789", 0x091E01DEu}};
    for (auto& r : rows)
        EXPECT_EQ(jxAdler32(reinterpret_cast<const uint8_t*>(r.text), int64_t(strlen(r.text))), r.sum) << r.text;
    // Long runs of 0xFF are where the sums would overflow 32 bits if they
    // were reduced too late; the test's own byte-at-a-time sum agrees.
    for (size_t n : {5551u, 5552u, 5553u, 100000u}) {
        Bytes ff(n, 0xFF);
        EXPECT_EQ(jxAdler32(ff.data(), int64_t(n)), adler32(ff.data(), n)) << n;
    }
    std::mt19937 rng(3);
    Bytes r(70001);
    for (auto& b : r) b = uint8_t(rng());
    EXPECT_EQ(jxAdler32(r.data(), int64_t(r.size())), adler32(r.data(), r.size()));
}

// The wide vector, SSE2 and scalar sums agree with the byte-at-a-time sum at
// every length around the block and chunk sizes, at every alignment, on 0xFF
// (the largest sums) and on random bytes.
TEST(Adler32, VectorAndScalarCodeAgree) {
    media_test::VectorCodeRestore restore;
    std::mt19937 rng(11);
    Bytes rnd(3 * 5552 + 200);
    for (auto& b : rnd) b = uint8_t(rng());
    Bytes ff(rnd.size(), 0xFF);
    const struct {
        bool vector, wide;
    } paths[] = {{true, true}, {true, false}, {false, false}};
    for (const auto& path : paths) {
        jxMediaSetVectorCode(path.vector);
        jxMediaSetWideVectorCode(path.wide);
        for (const Bytes* src : {&rnd, &ff}) {
            for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 5551u, 5552u, 5553u, 5568u, 11104u,
                             11137u, 16656u, 16856u}) {
                for (size_t off : {0u, 1u, 7u}) {
                    if (off + n > src->size()) continue;
                    ASSERT_EQ(jxAdler32(src->data() + off, int64_t(n)), adler32(src->data() + off, n))
                        << "vector " << path.vector << " wide " << path.wide << " n " << n << " off " << off;
                }
            }
        }
    }
}

// The check at the end of the stream is the only thing that catches damage
// inside stored data or a literal run that still decodes: each damaged or
// missing trailer fails the stream, the intact one passes.
TEST(Inflate, TheAdler32TrailerMustMatchTheContent) {
    Bytes content(3000);
    for (size_t i = 0; i < content.size(); i++) content[i] = uint8_t(i * 7 + i / 100);
    JXByteBuf zc;
    ASSERT_TRUE(JXPngEncode::zlib(content.data(), int32_t(content.size()), zc));
    const Bytes compressed(zc.bytes, zc.bytes + zc.length);
    const Bytes stored = zlibStored(content);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        bool ok;
    } cases[] = {
        {"intact", [](Bytes&) {}, true},
        {"last trailer byte off by one", [](Bytes& z) { z.back() ^= 1; }, false},
        {"first trailer byte changed", [](Bytes& z) { z[z.size() - 4] ^= 0x80; }, false},
        {"trailer missing", [](Bytes& z) { z.resize(z.size() - 4); }, false},
        {"trailer cut to three bytes", [](Bytes& z) { z.resize(z.size() - 1); }, false},
        {"trailer zero", [](Bytes& z) { std::fill(z.end() - 4, z.end(), 0); }, false},
        {"junk after the trailer", [](Bytes& z) { z.insert(z.end(), {1, 2, 3}); }, true},
    };
    for (const Bytes* base : {&compressed, &stored})
        for (auto& c : cases) {
            Bytes z = *base;
            c.edit(z);
            Result r = inflate(z);
            EXPECT_EQ(r.ok, c.ok) << c.name << (base == &stored ? " (stored)" : " (compressed)");
        }
    // A byte of stored content changed: the blocks decode, the sum does not match.
    Bytes damaged = stored;
    damaged[20] ^= 0x01;
    EXPECT_FALSE(inflate(damaged).ok);

    // A caller that asked for the first bytes only gets them without a check:
    // the rest of the stream is never read.
    Bytes badTrailer = compressed;
    badTrailer.back() ^= 1;
    Result first = inflate(badTrailer, 1000, true);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.out, Bytes(content.begin(), content.begin() + 1000));
    // A limit the content fits exactly is no reason to skip the check.
    EXPECT_FALSE(inflate(badTrailer, int32_t(content.size()), true).ok);
    EXPECT_TRUE(inflate(compressed, int32_t(content.size()), true).ok);
}

TEST(Inflate, CopiesAndDistances) {
    {  // distance 1, length 258: the last byte 258 more times
        BitWriter w;
        w.put(1, 1), w.put(1, 2);
        fixedSym(w, 'x');
        fixedMatch(w, 258, 1);
        fixedSym(w, 256);
        Result r = inflate(zlibOf(w, Bytes(259, 'x')));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.out, Bytes(259, 'x'));
    }
    for (int dist : {3, 4}) {  // reaching the very first byte works, one more fails
        BitWriter w;
        w.put(1, 1), w.put(1, 2);
        for (char c : {'a', 'b', 'c'}) fixedSym(w, c);
        fixedMatch(w, 5, dist);
        fixedSym(w, 256);
        Result r = inflate(zlibOf(w, textBytes("abcabcab")));
        EXPECT_EQ(r.ok, dist == 3);
        if (dist == 3) {
            EXPECT_EQ(r.out, (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'}));
        }
    }
}

TEST(Inflate, BlockSequenceConcatenates) {
    BitWriter w;
    for (const char* part : {"one", "two"}) {
        w.put(0, 1), w.put(1, 2);
        for (const char* p = part; *p; p++) fixedSym(w, *p);
        fixedSym(w, 256);
    }
    w.put(1, 1), w.put(0, 2);
    w.flush();
    for (uint8_t b : Bytes{3, 0, 0xFC, 0xFF, 'e', 'n', 'd'}) w.out.push_back(b);
    Result r = inflate(zlibOf(w, textBytes("onetwoend")));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "onetwoend");
}

TEST(Inflate, TruncatedStreamFailsButKeepsWhatItMade) {
    BitWriter w;
    w.put(1, 1), w.put(1, 2);
    for (int i = 0; i < 40; i++) fixedSym(w, 'a' + i % 26);
    fixedSym(w, 256);
    Bytes z = zlibOf(w, {}, false);
    z.resize(z.size() - 10);
    Ref<JXInflate> d = make<JXInflate>();
    EXPECT_FALSE(d->run(z.data(), int32_t(z.size())));
    EXPECT_TRUE(d->failed());
    EXPECT_GT(d->length(), 20);
    EXPECT_LT(d->length(), 40);
    EXPECT_EQ(d->bytes()[0], 'a');
}

// A dynamic block: literal lengths for 'A' (1 bit), 'B' and end (2 bits).
struct DynCase {
    const char* name;
    std::vector<int> dist;  // distance code lengths (HDIST = size)
    bool useMatch;          // append a match of length 3 at distance 1
    bool ok;
};

TEST(Inflate, DynamicDistanceCodes) {
    DynCase rows[] = {
        // No distance code at all: legal for a block of literals (zlib agrees).
        {"LiteralsOnlyWithEmptyDistanceCode", {0}, false, true},
        {"EmptyDistanceCodeOfThree", {0, 0, 0}, false, true},
        // The empty code cannot decode a distance when one is needed.
        {"MatchWithEmptyDistanceCodeFails", {0}, true, false},
        {"SingleOneBitDistanceCode", {1}, true, true},
        {"OverSubscribedDistanceCode", {1, 1, 1}, false, false},
        {"IncompleteTwoCodeDistanceCode", {2, 2}, false, false},
    };
    for (const DynCase& c : rows) {
        std::vector<int> lit(258, 0);
        lit['A'] = 1, lit['B'] = 2, lit[256] = 2, lit[257] = 0;
        // length symbol 257 (length 3) must be present when a match is used
        if (c.useMatch) lit['B'] = 3, lit[257] = 3;
        std::vector<int> lens = lit;
        lens.insert(lens.end(), c.dist.begin(), c.dist.end());
        BitWriter w;
        w.put(1, 1), w.put(2, 2);
        dynamicHeader(w, 258, int(c.dist.size()), lens);
        auto lc = canonical(lit);
        for (char ch : {'A', 'B', 'B', 'A'}) w.code(lc[size_t(ch)], lit[size_t(ch)]);
        if (c.useMatch) {
            w.code(lc[257], lit[257]);
            w.code(0, 1);  // distance code 0 (distance 1), one bit when it exists
        }
        w.code(lc[256], lit[256]);
        Result r = inflate(zlibOf(w, textBytes(c.useMatch ? "ABBAAAA" : "ABBA")));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            std::string want = c.useMatch ? "ABBAAAA" : "ABBA";
            EXPECT_EQ(std::string(r.out.begin(), r.out.end()), want) << c.name;
        }
    }
}

TEST(Inflate, CodeLengthRepeatsAndTheirLimits) {
    // 65 zeros, A=1, B=2, 189 zeros, end=2, then one distance length written
    // as "3 zeros": the repeat is cut at HLIT + HDIST and the block decodes.
    std::vector<LenSym> syms = {{18, 54}, {1, 0}, {2, 0}, {18, 127}, {18, 40}, {2, 0}, {17, 0}};
    std::vector<int> lit(257, 0);
    lit['A'] = 1, lit['B'] = 2, lit[256] = 2;
    auto lc = canonical(lit);
    for (bool badFirst : {false, true}) {
        BitWriter w;
        w.put(1, 1), w.put(2, 2);
        std::vector<LenSym> s = syms;
        if (badFirst) s.insert(s.begin(), LenSym{16, 0});  // repeat with nothing before
        dynamicHeader(w, 257, 1, {}, &s);
        for (char ch : {'B', 'A'}) w.code(lc[size_t(ch)], lit[size_t(ch)]);
        w.code(lc[256], 2);
        Result r = inflate(zlibOf(w, textBytes("BA")));
        EXPECT_EQ(r.ok, !badFirst);
        if (!badFirst) {
            EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "BA");
        }
    }
}

TEST(Inflate, OutputLimitBoundsABomb) {
    Bytes zeros(1 << 20, 0);
    JXByteBuf z;
    ASSERT_TRUE(JXPngEncode::zlib(zeros.data(), int32_t(zeros.size()), z));
    Bytes zb(z.bytes, z.bytes + z.length);
    ASSERT_LT(zb.size(), 8000u);
    Result full = inflate(zb);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.out, zeros);
    Result capped = inflate(zb, 1000, false);
    EXPECT_FALSE(capped.ok);
    EXPECT_LE(capped.out.size(), 1000u);
    Result first = inflate(zb, 1000, true);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.out, Bytes(1000, 0));
    // Stored data is held to the limit too.
    Bytes raw(5000, 7);
    Result storedCap = inflate(zlibStored(raw), 4000, true);
    EXPECT_TRUE(storedCap.ok);
    EXPECT_EQ(storedCap.out, Bytes(4000, 7));
    EXPECT_FALSE(inflate(zlibStored(raw), 4000, false).ok);
}

TEST(Inflate, RoundTripsTheEncoderOnVariedData) {
    std::mt19937 rng(42);
    for (int round = 0; round < 60; round++) {
        size_t n = rng() % (round < 30 ? 300 : 200000);
        Bytes data(n);
        int kind = round % 4;
        for (size_t i = 0; i < n; i++) {
            if (kind == 0) data[i] = uint8_t(rng());
            else if (kind == 1) data[i] = uint8_t("abcab"[rng() % 5]);
            else if (kind == 2) data[i] = uint8_t(i / 700);
            else data[i] = i > 40 && rng() % 4 ? data[i - 1 - rng() % 40] : uint8_t(rng());
        }
        JXByteBuf z;
        ASSERT_TRUE(JXPngEncode::zlib(data.data(), int32_t(n), z));
        Result r = inflate(Bytes(z.bytes, z.bytes + z.length));
        ASSERT_TRUE(r.ok) << round;
        ASSERT_EQ(r.out, data) << round;
        // Stored blocks of the same data decode the same.
        ASSERT_EQ(inflate(zlibStored(data)).out, data);
    }
}

// Codes of every length up to 15 bits, for literals, lengths and distances
// alike, each with its largest extra bits: the longest codes take a second
// table lookup. Every cut of the stream fails and keeps a prefix of the output.
TEST(Inflate, CodesOfEveryLengthUpToFifteenBits) {
    // Literal/length code: 'A' 1 bit, length 258 2 bits, 'B'..'M' 3..14 bits,
    // end of block and length symbol 284 15 bits (a complete code).
    std::vector<int> lit(286, 0);
    lit['A'] = 1, lit[285] = 2;
    for (int c = 'B'; c <= 'M'; c++) lit[size_t(c)] = 3 + (c - 'B');
    lit[256] = 15, lit[284] = 15;
    // Distance code: symbols 0..13 take 1..14 bits, 28 and 29 take 15.
    std::vector<int> dist(30, 0);
    for (int d = 0; d <= 13; d++) dist[size_t(d)] = d + 1;
    dist[28] = 15, dist[29] = 15;
    std::vector<int> lens = lit;
    lens.insert(lens.end(), dist.begin(), dist.end());
    auto lc = canonical(lit), dc = canonical(dist);

    BitWriter w;
    Bytes want;
    w.put(1, 1), w.put(2, 2);
    dynamicHeader(w, 286, 30, lens);
    auto literal = [&](int c) {
        w.code(lc[size_t(c)], lit[size_t(c)]);
        want.push_back(uint8_t(c));
    };
    // sym: length symbol, extra bits; d: distance symbol, extra bits.
    auto match = [&](int sym, uint32_t lenExtra, int d, uint32_t distExtra) {
        w.code(lc[size_t(sym)], lit[size_t(sym)]);
        w.put(lenExtra, kLenExtra[sym - 257]);
        w.code(dc[size_t(d)], dist[size_t(d)]);
        w.put(distExtra, kDstExtra[d]);
        const size_t len = size_t(kLenBase[sym - 257]) + lenExtra, back = size_t(kDstBase[d]) + distExtra;
        for (size_t i = 0; i < len; i++) want.push_back(want[want.size() - back]);
    };
    literal('A');
    for (int i = 0; i < 140; i++) match(285, 0, 0, 0);
    for (int c = 'B'; c <= 'M'; c++) literal(c);
    for (int d = 1; d <= 13; d++) match(285, 0, d, (1u << kDstExtra[d]) - 1);
    match(284, 30, 29, (1u << 13) - 1);  // length 257 from 32768 back
    match(284, 0, 28, 5);
    literal('M');
    w.code(lc[256], lit[256]);
    Bytes z = zlibOf(w, want);
    ASSERT_GT(want.size(), 32768u);

    Result r = inflate(z);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, want);
    for (size_t n = 0; n + 4 < z.size(); n++) {
        Result cut = inflate(Bytes(z.begin(), z.begin() + long(n)));
        EXPECT_FALSE(cut.ok) << n;
        ASSERT_LE(cut.out.size(), want.size()) << n;
        EXPECT_TRUE(std::equal(cut.out.begin(), cut.out.end(), want.begin())) << n;
    }
}

TEST(Inflate, IntoTheCallersBuffer) {
    JXByteBuf z;
    Bytes data(100000);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t("abcab"[(i * 7 + i / 13) % 5]);
    ASSERT_TRUE(JXPngEncode::zlib(data.data(), int32_t(data.size()), z));
    // One buffer serves many streams, one decoder each; room to spare is fine.
    Bytes buf(data.size() + 100, 0xEE);
    for (int round = 0; round < 2; round++) {
        Ref<JXInflate> d = make<JXInflate>();
        d->reserve(50);  // a buffer of its own, given up for the caller's
        ASSERT_TRUE(d->runInto(z.bytes, int32_t(z.length), buf.data(), int32_t(buf.size())));
        EXPECT_EQ(d->length(), int32_t(data.size()));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
    }
    // Bad arguments fail clearly, and so does a decoder that already has output.
    Ref<JXInflate> d = make<JXInflate>();
    EXPECT_FALSE(d->runInto(z.bytes, int32_t(z.length), nullptr, 10));
    EXPECT_TRUE(d->failed());
    EXPECT_FALSE(make<JXInflate>()->runInto(z.bytes, int32_t(z.length), buf.data(), -1));
    Ref<JXInflate> used = make<JXInflate>();
    ASSERT_TRUE(used->run(z.bytes, int32_t(z.length)));
    EXPECT_FALSE(used->runInto(z.bytes, int32_t(z.length), buf.data(), int32_t(buf.size())));
    EXPECT_FALSE(used->tooSmall());
    // Damaged input is not reported as a buffer too small.
    Bytes bad(z.bytes, z.bytes + z.length);
    bad[bad.size() - 1] ^= 1;
    Ref<JXInflate> e = make<JXInflate>();
    EXPECT_FALSE(e->runInto(bad.data(), int32_t(bad.size()), buf.data(), int32_t(buf.size())));
    EXPECT_FALSE(e->tooSmall());
}

// The block loop decodes without per-symbol checks while far from both ends
// of the input and the output, and carefully near them. These streams move
// one match across that change: every distance up to 17 (short ones repeat a
// pattern, longer ones copy wide), lengths from 3 to 258, followed by a few
// bytes of literals or by about as many as the longest match plus a wide
// copy's overrun, less the match's own length, so the match ends exactly at
// the output's end, one byte before it, and on either side of where the fast
// loop hands over. The helper also decodes each into a heap buffer of exactly
// the output's size (the address sanitizer sees any write past it) and one a
// byte short; a limit of one byte less stops inside the match; a stream cut
// inside its last bytes fails and keeps a prefix. Both builds of the loop run
// (the BMI2 one where the CPU has it).
TEST(Inflate, MatchesNearTheEndsOfInputAndOutput) {
    media_test::VectorCodeRestore restore;
    for (bool wide : {true, false}) {
        jxMediaSetWideVectorCode(wide);
        for (int dist = 1; dist <= 17; dist++)
            for (int len : {3, 8, 9, 17, 42, 258}) {
                std::vector<int> tails = {0, 1, 2, 3, 300};
                for (int t = 258 + 16 - len - 4; t <= 258 + 16 - len + 4; t++) tails.push_back(t);
                for (int tail : tails) {
                    BitWriter w;
                    Bytes want;
                    w.put(1, 1), w.put(1, 2);
                    fixedLiterals(w, want, 17, 'a', 17);
                    fixedMatchOf(w, want, len, dist);
                    fixedLiterals(w, want, tail, '0', 10);
                    fixedSym(w, 256);
                    const Bytes z = zlibOf(w, want);
                    const std::string at = "wide " + std::to_string(wide) + " dist " + std::to_string(dist) +
                                           " len " + std::to_string(len) + " tail " + std::to_string(tail);
                    Result r = inflate(z);
                    ASSERT_TRUE(r.ok) << at;
                    ASSERT_EQ(r.out, want) << at;
                    const int32_t n = int32_t(want.size());
                    Result exactLimit = inflate(z, n, false);
                    ASSERT_TRUE(exactLimit.ok) << at;
                    Result first = inflate(z, n - 1, true);
                    ASSERT_TRUE(first.ok) << at;
                    ASSERT_EQ(first.out, Bytes(want.begin(), want.end() - 1)) << at;
                    if (tail > 2) continue;
                    for (size_t cut = 1; cut <= 8; cut++) {
                        Result c = inflate(Bytes(z.begin(), z.end() - long(cut)));
                        ASSERT_FALSE(c.ok) << at << " cut " << cut;
                        ASSERT_TRUE(std::equal(c.out.begin(), c.out.end(), want.begin())) << at << " cut " << cut;
                    }
                }
            }
    }
}

// Faults met while far from both ends fail the stream as they do near them:
// a distance past the first byte, the literal/length codes 286 and 287 and
// the distance codes 30 and 31 of the fixed code, each followed by plenty of
// literals and one byte early in the output; in both builds of the loop.
TEST(Inflate, BadSymbolsFailFarFromTheEnds) {
    struct Case {
        const char* name;
        std::function<void(BitWriter&)> fault;
        bool ok;
    } cases[] = {
        {"distance to the first byte", [](BitWriter& w) { fixedMatch(w, 10, 20); }, true},
        {"distance one past it", [](BitWriter& w) { fixedMatch(w, 10, 21); }, false},
        {"length code 286", [](BitWriter& w) { fixedSym(w, 286); }, false},
        {"length code 287", [](BitWriter& w) { fixedSym(w, 287); }, false},
        {"distance code 30", [](BitWriter& w) { fixedSym(w, 257), w.code(30, 5); }, false},
        {"distance code 31", [](BitWriter& w) { fixedSym(w, 257), w.code(31, 5); }, false},
    };
    media_test::VectorCodeRestore restore;
    for (bool wide : {true, false}) {
        jxMediaSetWideVectorCode(wide);
        for (auto& c : cases) {
            BitWriter w;
            Bytes want;
            w.put(1, 1), w.put(1, 2);
            fixedLiterals(w, want, 20, 'A', 20);
            c.fault(w);
            for (int i = 0; i < 10; i++) want.push_back(want[want.size() - 20]);
            fixedLiterals(w, want, 2000, 'a', 26);
            fixedSym(w, 256);
            Result r = inflate(zlibOf(w, want));
            EXPECT_EQ(r.ok, c.ok) << c.name << " wide " << wide;
            if (c.ok) {
                EXPECT_EQ(r.out, want) << c.name;
            } else {
                EXPECT_LE(r.out.size(), 20u) << c.name;
            }
        }
    }
}
