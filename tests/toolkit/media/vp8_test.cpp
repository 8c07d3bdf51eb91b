// The VP8 building blocks against independent oracles written from the
// format's definition: a boolean decoder, the inverse transforms, and a
// reader of the mode decisions in the first partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/Data.h"
#include "media_test_util.h"
#include "toolkit/media/JXMediaPixels.h"
#include "toolkit/media/JXVp8Inner.h"

namespace {

// The boolean decoder of the format's definition (RFC 6386 7.3); reads past
// the end as zeros.
struct BoolDecoder {
    // The value holds a 16-bit window on the stream, loaded with two bytes at the start. Its upper
    // byte lines up with range, which is why the split is shifted by 8 before the comparison.
    const uint8_t* p;
    size_t n, pos = 0;
    uint32_t value = 0, range = 255;
    int bitCount = 0;
    BoolDecoder(const uint8_t* data, size_t len) : p(data), n(len) {
        value = uint32_t(next()) << 8;
        value |= next();
    }
    uint8_t next() { return pos < n ? p[pos++] : 0; }
    bool read(int prob) {
        // prob is the chance of false in 256ths. With range 255 and prob 128 the split is 1 + (254
        // * 128 >> 8) = 128. For any prob from 1 to 255 it stays between 1 and range - 1, so both
        // outcomes keep a part of the interval.
        uint32_t split = 1 + (((range - 1) * uint32_t(prob)) >> 8);
        uint32_t bigSplit = split << 8;
        bool v;
        if (value >= bigSplit) {
            v = true;
            range -= split;
            value -= bigSplit;
        } else {
            v = false;
            range = split;
        }
        // Brings range back to 128..255. After a true at even odds, range 255 - 128 = 127 becomes
        // 254 in one shift. Every eighth shift has emptied the low byte of the window, and the
        // next stream byte fills it.
        while (range < 128) {
            value <<= 1;
            range <<= 1;
            if (++bitCount == 8) {
                bitCount = 0;
                value |= next();
            }
        }
        return v;
    }
    // Most significant bit first, each at even odds. Up to 31 bits fit the int result.
    int literal(int bits) {
        int v = 0;
        while (bits--) v = (v << 1) | read(128);
        return v;
    }
};

// Inverse transforms as the format's definition writes them (RFC 6386 14.3,
// 14.4), on 16-bit values.
void oracleIwht(const short* input, short* output) {
    short tmp[16];
    // Columns first, then rows. Only the second pass rounds, so an input of 8 in the first place
    // alone passes through as 8 and comes out as (8 + 3) >> 3 = 1 in all sixteen outputs.
    for (int i = 0; i < 4; i++) {
        int a1 = input[i] + input[12 + i], b1 = input[4 + i] + input[8 + i];
        int c1 = input[4 + i] - input[8 + i], d1 = input[i] - input[12 + i];
        tmp[i] = short(a1 + b1);
        tmp[4 + i] = short(c1 + d1);
        tmp[8 + i] = short(a1 - b1);
        tmp[12 + i] = short(d1 - c1);
    }
    for (int i = 0; i < 4; i++) {
        const short* ip = tmp + 4 * i;
        int a1 = ip[0] + ip[3], b1 = ip[1] + ip[2], c1 = ip[1] - ip[2], d1 = ip[0] - ip[3];
        output[4 * i] = short((a1 + b1 + 3) >> 3);
        output[4 * i + 1] = short((c1 + d1 + 3) >> 3);
        output[4 * i + 2] = short((a1 - b1 + 3) >> 3);
        output[4 * i + 3] = short((d1 - c1 + 3) >> 3);
    }
}

void oracleIdct(const short* input, short* output) {
    // Factors in 16-bit fixed point. The cosine factor is above 1, so only its excess over 1 is
    // stored and the input is added back after the shift. The products need int: they do not fit
    // in 16 bits.
    const int cospi8sqrt2minus1 = 20091, sinpi8sqrt2 = 35468;
    short tmp[16];
    // The columns have to go before the rows, because each product is cut by its shift and the
    // other order could round differently. With only the first coefficient d set, each output is
    // (d + 4) >> 3.
    for (int i = 0; i < 4; i++) {
        const short* ip = input + i;
        int a1 = ip[0] + ip[8], b1 = ip[0] - ip[8];
        int temp1 = (ip[4] * sinpi8sqrt2) >> 16;
        int temp2 = ip[12] + ((ip[12] * cospi8sqrt2minus1) >> 16);
        int c1 = temp1 - temp2;
        temp1 = ip[4] + ((ip[4] * cospi8sqrt2minus1) >> 16);
        temp2 = (ip[12] * sinpi8sqrt2) >> 16;
        int d1 = temp1 + temp2;
        tmp[i] = short(a1 + d1);
        tmp[12 + i] = short(a1 - d1);
        tmp[4 + i] = short(b1 + c1);
        tmp[8 + i] = short(b1 - c1);
    }
    for (int i = 0; i < 4; i++) {
        const short* ip = tmp + 4 * i;
        int a1 = ip[0] + ip[2], b1 = ip[0] - ip[2];
        int temp1 = (ip[1] * sinpi8sqrt2) >> 16;
        int temp2 = ip[3] + ((ip[3] * cospi8sqrt2minus1) >> 16);
        int c1 = temp1 - temp2;
        temp1 = ip[1] + ((ip[1] * cospi8sqrt2minus1) >> 16);
        temp2 = (ip[3] * sinpi8sqrt2) >> 16;
        int d1 = temp1 + temp2;
        output[4 * i] = short((a1 + d1 + 4) >> 3);
        output[4 * i + 3] = short((a1 - d1 + 4) >> 3);
        output[4 * i + 1] = short((b1 + c1 + 4) >> 3);
        output[4 * i + 2] = short((b1 - c1 + 4) >> 3);
    }
}

// The boolean encoder of the format's definition (RFC 6386 7.3): one shift
// at a time, each bit leaving bit 31 a carry into the bytes written.
struct BoolEncoder {
    // Besides the bytes written, the state is the interval's bottom and its size. bitCount is the
    // number of shifts until the next byte is complete: 24 at first, then 8 for each further byte.
    std::vector<uint8_t> out;
    uint32_t range = 255, bottom = 0;
    int bitCount = 24;
    // Ripples a carry backwards: each 0xFF turns to 0 and passes it on, and the first other byte
    // absorbs it, so 12 FF FF becomes 13 00 00.
    void addOne() {
        for (size_t i = out.size(); i-- > 0;) {
            if (out[i] != 0xFF) {
                out[i]++;
                return;
            }
            out[i] = 0;
        }
    }
    void write(int prob, bool v) {
        uint32_t split = 1 + (((range - 1) * uint32_t(prob)) >> 8);
        if (v) {
            bottom += split;
            range -= split;
        } else {
            range = split;
        }
        // The top bit is examined before the shift that would drop it, since it stands for a carry
        // into bytes already written. Once a byte has gone out, the mask keeps the 24 bits that
        // are still pending.
        while (range < 128) {
            range <<= 1;
            if (bottom & (1u << 31)) addOne();
            bottom <<= 1;
            if (!--bitCount) {
                out.push_back(uint8_t(bottom >> 24));
                bottom &= (1 << 24) - 1;
                bitCount = 8;
            }
        }
    }
    void flush() {
        // With c shifts left before the next byte, a pending carry sits at bit 32 - c. The
        // remaining c shifts are then made at once, first c mod 8 and then whole bytes, and four
        // bytes go out. An untouched encoder has c = 24 and bottom 0, so it writes four zeros.
        int c = bitCount;
        uint32_t v = bottom;
        if (v & (1u << (32 - c))) addOne();
        v <<= c & 7;
        for (c >>= 3; c > 0; c--) v <<= 8;
        for (c = 0; c < 4; c++, v <<= 8) out.push_back(uint8_t(v >> 24));
    }
};

std::vector<uint8_t> bytes(const JXVp8Bits* b) { return std::vector<uint8_t>(b->buf, b->buf + b->len); }

uint32_t grey(int g) { return 0xFF000000u | uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g); }

// Luma and chroma modes of every macroblock, read back from a frame's first
// partition; empty when the header is not what the encoder writes.
struct Modes {
    // One entry for each macroblock, left to right and then top to bottom.
    std::vector<int> y, uv;
};
// Follows the exact layout this encoder writes and gives up with an empty result on anything else,
// so callers check the number of entries before they use them.
Modes readModes(const Data* frame, int mbw, int mbh) {
    Modes m;
    const uint8_t* p = frame->bytes();
    uint32_t tag = p[0] | p[1] << 8 | p[2] << 16;
    // The first partition starts after 10 bytes: the 3-byte tag, the 3-byte start code and 4 bytes
    // of dimensions. The tag's bits from 5 up hold the partition's length.
    BoolDecoder bd(p + 10, tag >> 5);
    // Skips the header fields before the probability updates. They take 29 bits only while
    // segmentation, loop filter deltas and quantiser deltas are all off, as each of these would
    // bring further fields.
    bd.literal(29);
    // One flag for each of the 4 * 8 * 3 * 11 = 1056 token probabilities. A set flag would be
    // followed by a new probability, which this reader does not parse, so it stops there.
    for (int i = 0; i < 1056; i++)
        if (bd.read(gVp8UpdateProbs[i])) return m;
    // A set bit would put a skip flag in front of each macroblock's modes and throw the reads
    // below out of step.
    if (bd.literal(1) != 0) return m;
    for (int k = 0; k < mbw * mbh; k++) {
        // False here means that the macroblock is predicted in 4x4 blocks, with further modes to
        // follow, which is not read.
        if (!bd.read(145)) return Modes{};
        // The nested conditions walk the format's mode trees with the fixed key frame
        // probabilities. A read happens only on the branch taken, so their order must not change.
        int y = !bd.read(156) ? (bd.read(163) ? VP8_V : VP8_DC) : (bd.read(128) ? VP8_TM : VP8_H);
        int uv = !bd.read(142) ? VP8_DC : !bd.read(114) ? VP8_V : bd.read(183) ? VP8_TM : VP8_H;
        m.y.push_back(y);
        m.uv.push_back(uv);
    }
    return m;
}

}  // namespace

// ---- boolean encoder -------------------------------------------------------------
TEST(Vp8Bits, RandomBitsAndProbabilitiesRoundTrip) {
    std::mt19937 rng(11);
    for (int run = 0; run < 20; run++) {
        Ref<JXVp8Bits> bc = make<JXVp8Bits>();
        std::vector<std::pair<int, bool>> sent;
        int n = 1 + int(rng() % (run < 10 ? 500 : 200000));
        for (int i = 0; i < n; i++) {
            // Odd runs draw false about as often as prob promises, which gives cheap bits and long
            // likely runs. Even runs do the reverse: at prob 200, where false is likely, they draw
            // true 200 times in 256, so the coder has to shift a lot.
            int prob = int(rng() % 256);
            // Skewed values so that long runs of the likely branch occur.
            bool v = int(rng() % 256) >= (run % 2 ? prob : 256 - prob);
            // Replaced only after the value is drawn, so the coder sees 1 to 255. The split
            // formula gives 1 for both 0 and 1.
            if (prob == 0) prob = 1;
            sent.push_back({prob, v});
            bc->bit(prob, v);
        }
        bc->flush();
        BoolDecoder bd(bc->buf, size_t(bc->len));
        for (size_t i = 0; i < sent.size(); i++) ASSERT_EQ(bd.read(sent[i].first), sent[i].second) << run << "/" << i;
    }
}

// The coder shifts all the way to 128..255 at once; its bytes must be those
// of the one-shift-at-a-time definition, carries included: streams of any
// probability, mostly ones at even odds (the streams that carry into bytes
// already written), and runs of unlikely values (the longest shifts).
TEST(Vp8Bits, SameBytesAsTheDefinitionsEncoder) {
    std::mt19937 rng(23);
    for (int run = 0; run < 12; run++) {
        Ref<JXVp8Bits> bc = make<JXVp8Bits>();
        BoolEncoder ref;
        const int n = 1 + int(rng() % (run < 6 ? 300 : 100000));
        for (int i = 0; i < n; i++) {
            int prob;
            bool v;
            // The last kind mostly sends the likely value, true at prob 1 or false at prob 255,
            // and the other one in eight times. A false at prob 1 leaves a range of 1, which takes
            // seven shifts to get back to 128.
            switch (run % 3) {
            case 0: prob = 1 + int(rng() % 255), v = rng() % 2; break;
            case 1: prob = 128, v = rng() % 16 != 0; break;
            default: prob = rng() % 2 ? 1 : 255, v = (prob == 1) != (rng() % 8 == 0); break;
            }
            bc->bit(prob, v);
            ref.write(prob, v);
        }
        bc->flush();
        ref.flush();
        // The comparison covers the flushed bytes too, so the coder must also end its stream
        // exactly as the definition does.
        ASSERT_EQ(bytes(bc.get()), ref.out) << run;
    }
}

TEST(Vp8Bits, FreshFlushAndLiterals) {
    Ref<JXVp8Bits> fresh = make<JXVp8Bits>();
    fresh->flush();
    EXPECT_EQ(bytes(fresh.get()), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Even bits cost one bit each: of 64 literal bits, all but the 24 the
    // coder holds back are out as 5 bytes; the flush adds the last 4.
    Ref<JXVp8Bits> lit = make<JXVp8Bits>();
    lit->literal(0x5A, 8);
    // Only the low 31 bits of -1 are sent, and they read back as 0x7FFFFFFF.
    lit->literal(-1, 31);
    lit->literal(0x12345, 25);
    EXPECT_EQ(lit->len, 5);
    lit->flush();
    EXPECT_EQ(lit->len, 9);
    BoolDecoder bd(lit->buf, size_t(lit->len));
    EXPECT_EQ(bd.literal(8), 0x5A);
    EXPECT_EQ(bd.literal(31), 0x7FFFFFFF);
    EXPECT_EQ(bd.literal(25), 0x12345);
}

TEST(Vp8Bits, CarryRunsThroughWrittenFFBytes) {
    const struct {
        std::vector<uint8_t> before, after;
    } cases[] = {
        {{0x12, 0xFF, 0xFF}, {0x13, 0x00, 0x00}},
        {{0x00, 0x7F}, {0x00, 0x80}},
        {{0xFF, 0xFF}, {0x00, 0x00}},
        {{}, {}},
    };
    // put appends raw bytes without coding, so carry can be tested on an exact history. A carry
    // through nothing but 0xFF leaves zeros and is lost at the front; with no bytes written it
    // does nothing.
    for (const auto& c : cases) {
        Ref<JXVp8Bits> bc = make<JXVp8Bits>();
        for (uint8_t b : c.before) bc->put(b);
        bc->carry();
        EXPECT_EQ(bytes(bc.get()), c.after);
    }
    // A carry produced by coding: a stream of highly likely ones whose
    // interval bottom overflows into bytes already written as 0xFF.
    Ref<JXVp8Bits> bc = make<JXVp8Bits>();
    std::vector<std::pair<int, bool>> sent;
    std::mt19937 rng(5);
    // A true at prob 255 raises the bottom by nearly the whole range: with range 255 the split is
    // 254 and a range of 1 remains. The likely trues at prob 1 then keep the bottom near the top
    // of its interval, where carries arise.
    for (int i = 0; i < 40000; i++) {
        int prob = i % 3 ? 1 : 255;
        bool v = i % 3 ? true : (rng() % 4 == 0);
        sent.push_back({prob, v});
        bc->bit(prob, v);
    }
    bc->flush();
    BoolDecoder bd(bc->buf, size_t(bc->len));
    for (size_t i = 0; i < sent.size(); i++) ASSERT_EQ(bd.read(sent[i].first), sent[i].second) << i;
}

// 131072 bytes would still be too few for 200000, so the capacity ends at 262144. Reading every
// byte back shows that the contents survive each move.
TEST(Vp8Bits, BufferGrowsPastItsFirstSize) {
    Ref<JXVp8Bits> bc = make<JXVp8Bits>();
    EXPECT_EQ(bc->cap, 65536);
    for (int i = 0; i < 200000; i++) bc->put(uint8_t(i));
    EXPECT_EQ(bc->cap, 262144);
    EXPECT_FALSE(bc->failed);
    for (int i = 0; i < 200000; i++) ASSERT_EQ(bc->buf[i], uint8_t(i));
}

// ---- transforms ------------------------------------------------------------------
TEST(Vp8Transforms, QuantiserCases) {
    // Halves round away from zero: 10 / 4 gives (10 + 2) / 4 = 3 and -2 / 4 gives -1. With the odd
    // step 157, 78 is still below half and gives 0. Levels are limited to 2114 either way, where
    // 1000000 / 4 would be 250000.
    const struct {
        int c, q, want;
    } cases[] = {
        {0, 4, 0}, {1, 4, 0}, {2, 4, 1}, {-2, 4, -1}, {-1, 4, 0}, {9, 4, 2}, {10, 4, 3},
        {1000000, 4, 2114}, {-1000000, 4, -2114}, {156, 157, 1}, {78, 157, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(vp8Quant(c.c, c.q), c.want) << c.c << "/" << c.q;
}

// The block quantiser, vector code and scalar, against vp8Quant at every
// step of the tables and at the edges of every level: where rounding and a
// reciprocal can differ by one.
TEST(Vp8Transforms, BlockQuantiserMatchesTheDivision) {
    media_test::VectorCodeRestore restore;
    std::vector<int> steps = {1, 2, 3, 32767};
    // The tables' own steps and the doubled DC steps, which the second-order luma block uses, plus
    // small and very large ones. Sorting comes first because std::unique drops only neighbouring
    // repeats.
    for (int i = 0; i < 128; i++) steps.insert(steps.end(), {gVp8DcQ[i], gVp8AcQ[i], 2 * gVp8DcQ[i]});
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    // Low levels, a spread of high ones and those at the limit of 2114.
    std::vector<int> levels;
    for (int k = 1; k <= 2116; k += k < 64 ? 1 : k < 2100 ? 37 : 1) levels.push_back(k);
    for (bool vector : {true, false}) {
        jxMediaSetVectorCode(vector);
        for (int q : steps) {
            std::vector<int32_t> values = {0, (1 << 21) - 1, -((1 << 21) - 1)};
            for (int k : levels)
                for (int d : {-1, 0}) {
                    // The smallest value that rounds up to level k, and the one just below it,
                    // which still gives k - 1. For step 4 and k = 3 these are 10 and 9, giving 3
                    // and 2.
                    const int v = k * q - (q >> 1) + d;
                    if (v < (1 << 21)) values.insert(values.end(), {v, -v});
                }
            // The quantiser takes sixteen values at a time, so the list is filled up to a multiple
            // of 16.
            values.resize((values.size() + 15) / 16 * 16, 7);
            for (size_t b = 0; b < values.size(); b += 16) {
                int32_t lv[16], deq[16];
                vp8QuantBlock(values.data() + b, q, q, lv, deq);
                for (int i = 0; i < 16; i++) {
                    ASSERT_EQ(lv[i], vp8Quant(values[b + i], q)) << vector << " q " << q << " c " << values[b + i];
                    ASSERT_EQ(deq[i], lv[i] * q);
                }
            }
        }
        // The first value at its own step.
        int32_t c[16] = {-100, 100}, lv[16], deq[16];
        // The first coefficient has its own step: -100 by 8 gives -(104 / 8) = -13 and back -104.
        // The second uses the other step: 100 by 30 gives 115 / 30 = 3 and back 90.
        vp8QuantBlock(c, 8, 30, lv, deq);
        EXPECT_EQ(lv[0], -13);
        EXPECT_EQ(lv[1], 3);
        EXPECT_EQ(deq[0], -104);
        EXPECT_EQ(deq[1], 90);
    }
}

TEST(Vp8Transforms, ForwardDctOfFlatBlocks) {
    for (int r : {0, 1, -7, 100, 255, -255}) {
        int32_t ip[16], op[16];
        for (int& v : ip) v = r;
        vp8Fdct(ip, op);
        EXPECT_EQ(op[0], 8 * r) << r;
        // This is 1 even for an all-zero block, so it comes from the rounding constants inside the
        // transform and not from the input. At the smallest step, 4, it quantises to 0.
        EXPECT_EQ(op[1], 1) << r;
        for (int i = 2; i < 16; i++) EXPECT_EQ(op[i], 0) << r << " at " << i;
    }
}

TEST(Vp8Transforms, InverseDctOfADcOnlyBlockAddsEverywhere) {
    for (int d : {0, 1, 4, -5, 100, -2040, 2040}) {
        int32_t ip[16] = {d};
        // Rows are 6 bytes apart while the block is 4 wide, so the last two columns show whether
        // anything is written beside the block. At 2040 the added amount is 2044 >> 3 = 255 and
        // all sixteen pixels clamp to white; at -2040 they clamp to 0.
        uint8_t px[4 * 6];
        for (int i = 0; i < 24; i++) px[i] = uint8_t(100 + i);
        vp8IdctAdd(ip, px, 6);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 6; c++) {
                int base = 100 + r * 6 + c;
                int want = c < 4 ? vp8Clamp(base + ((d + 4) >> 3)) : base;
                EXPECT_EQ(px[r * 6 + c], want) << d << " at " << r << "," << c;
            }
    }
}

TEST(Vp8Transforms, InverseTransformsMatchTheDefinition) {
    std::mt19937 rng(9);
    for (int k = 0; k < 20000; k++) {
        short in[16], want[16];
        int32_t ip[16], op[16];
        // Spans of the dequantised values real residuals produce: the format's
        // own 16-bit intermediates hold every sum of them.
        int span = k % 4 == 0 ? 8192 : k % 2 ? 4096 : 64;
        for (int i = 0; i < 16; i++) {
            in[i] = short(int(rng() % uint32_t(span)) - span / 2);
            // Every third case keeps only the first row of coefficients, the sparse kind of block
            // that a shortcut in the transform would treat differently.
            if (k % 3 == 0 && i > 3) in[i] = 0;
            ip[i] = in[i];
        }
        oracleIwht(in, want);
        vp8Iwht(ip, op);
        for (int i = 0; i < 16; i++) ASSERT_EQ(op[i], want[i]) << "iwht " << k << " at " << i;

        uint8_t px[16], pred[16];
        for (int i = 0; i < 16; i++) px[i] = pred[i] = uint8_t(rng());
        oracleIdct(in, want);
        vp8IdctAdd(ip, px, 4);
        // The oracle returns the bare residual, while vp8IdctAdd adds it to the prediction in
        // place and clamps. The untouched copy in pred supplies the other half of the sum.
        for (int i = 0; i < 16; i++) ASSERT_EQ(px[i], vp8Clamp(pred[i] + want[i])) << "idct " << k << " at " << i;
    }
}

TEST(Vp8Transforms, ForwardThenInverseGivesTheResidualBack) {
    std::mt19937 rng(4);
    for (int k = 0; k < 5000; k++) {
        int32_t res[16], coef[16];
        // Differences of two pixels span -255 to 255. Nothing is quantised in between, so only the
        // rounding of the transforms separates the result from the input.
        for (int& v : res) v = int(rng() % 511) - 255;
        vp8Fdct(res, coef);
        uint8_t px[16];
        std::memset(px, 128, sizeof px);
        int32_t clipped[16];
        // The inverse clamps each pixel, so the expected value is clamped in the same way: a
        // residual of 200 on 128 can only come back as 255.
        for (int i = 0; i < 16; i++) clipped[i] = vp8Clamp(128 + res[i]);
        vp8IdctAdd(coef, px, 4);
        for (int i = 0; i < 16; i++) ASSERT_NEAR(px[i], clipped[i], 1) << k << " at " << i;

        int32_t dc[16], w[16], back[16];
        // A flat block of residual r has a DC of 8 * r, so 255 * 8 = 2040 bounds the values this
        // second transform is given.
        for (int& v : dc) v = int(rng() % 4081) - 2040;
        vp8Fwht(dc, w);
        vp8Iwht(w, back);
        for (int i = 0; i < 16; i++) ASSERT_NEAR(back[i], dc[i], 1) << k << " at " << i;
    }
}

// ---- prediction ------------------------------------------------------------------
TEST(Vp8Pred, EdgesAtThePlaneBorders) {
    uint8_t plane[32 * 32];
    for (int i = 0; i < 32 * 32; i++) plane[i] = uint8_t(i * 7);
    Ref<JXVp8Pred> p = make<JXVp8Pred>();
    // Pixels missing above count as 127 and those missing on the left as 129. The corner belongs
    // to the row above while the block is in the top row, so it is 127 there, and 129 further down
    // the left column.
    const struct {
        int x, y;
        bool above, left;
        int corner;
    } cases[] = {
        {0, 0, false, false, 127},
        {0, 16, true, false, 129},
        {16, 0, false, true, 127},
        {16, 16, true, true, plane[15 * 32 + 15]},
    };
    for (const auto& c : cases) {
        p->edges(plane, 32, c.x, c.y, 16);
        EXPECT_EQ(p->hasAbove, c.above);
        EXPECT_EQ(p->hasLeft, c.left);
        EXPECT_EQ(p->corner, c.corner);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(p->above[i], c.above ? plane[(c.y - 1) * 32 + c.x + i] : 127);
            EXPECT_EQ(p->left[i], c.left ? plane[(c.y + i) * 32 + c.x - 1] : 129);
        }
        // TrueMotion is left + above - corner. In the left column below the top row, left and
        // corner are both 129, so it would equal the vertical mode; this is the one position where
        // it is not offered.
        EXPECT_EQ(p->offers(VP8_TM), !(c.above && !c.left));
        EXPECT_TRUE(p->offers(VP8_DC) && p->offers(VP8_V) && p->offers(VP8_H));
    }
}

TEST(Vp8Pred, PredictorsOfEachMode) {
    Ref<JXVp8Pred> p = make<JXVp8Pred>();
    uint8_t out[256], h[256];
    // Top-left: DC 128, V 127, H 129, TM equal to H.
    p->edges(nullptr, 0, 0, 0, 16);
    const struct {
        int mode, value;
    } corner[] = {{VP8_DC, 128}, {VP8_V, 127}, {VP8_H, 129}, {VP8_TM, 129}};
    for (const auto& c : corner) {
        p->predict(c.mode, 16, out);
        for (int i = 0; i < 256; i++) ASSERT_EQ(out[i], c.value) << c.mode;
    }
    // Inside a plane: DC rounds the mean of both edges, TM clamps.
    for (int i = 0; i < 8; i++) {
        p->above[i] = 200 + i * 5;
        p->left[i] = 10 * i;
    }
    p->corner = 60;
    p->hasAbove = p->hasLeft = true;
    p->predict(VP8_DC, 8, out);
    int sum = 0;
    for (int i = 0; i < 8; i++) sum += p->above[i] + p->left[i];
    EXPECT_EQ(out[0], (sum + 8) >> 4);
    p->predict(VP8_TM, 8, out);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) ASSERT_EQ(out[i * 8 + j], vp8Clamp(p->left[i] + p->above[j] - 60));
    // Top row: TM equals H.
    p->edges(nullptr, 0, 0, 0, 8);
    p->hasLeft = true;
    for (int i = 0; i < 8; i++) p->left[i] = 3 * i;
    p->predict(VP8_TM, 8, out);
    p->predict(VP8_H, 8, h);
    EXPECT_EQ(std::memcmp(out, h, 64), 0);
    // One edge only: DC of the left column.
    p->predict(VP8_DC, 8, out);
    // Only eight samples count when one edge is missing, hence the shift by 3: (84 + 4) >> 3 = 11.
    EXPECT_EQ(out[0], (3 * 28 + 4) >> 3);
}

// ---- encoder ---------------------------------------------------------------------
TEST(Vp8Encoder, ModeChoiceOfTheTopLeftBlock) {
    // Greys whose luma is exactly 127, 128 and 129.
    const struct {
        int grey, luma, mode;
    } cases[] = {{129, 127, VP8_V}, {130, 128, VP8_DC}, {131, 129, VP8_H}};
    // At the origin the vertical, DC and horizontal predictions are flat 127, 128 and 129, so each
    // of these greys is matched exactly by one mode.
    for (const auto& c : cases) {
        std::vector<uint32_t> px(16 * 16, grey(c.grey));
        Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(16, 16, 10);
        e->convert(px.data(), 16);
        ASSERT_EQ(e->srcY[0], c.luma);
        // choose works from the edges held in pred, so they are loaded first. The encode that
        // follows checks that the same mode reaches the stream.
        e->pred->edges(e->recY, e->yp, 0, 0, 16);
        EXPECT_EQ(e->choose(e->srcY, e->yp, 0, 0, 16, e->predY), c.mode) << c.grey;
        Ref<Data> f = e->encode(px.data(), 16);
        Modes m = readModes(f.get(), 1, 1);
        ASSERT_EQ(m.y.size(), 1u);
        EXPECT_EQ(m.y[0], c.mode);
    }
}

// The vector code (colour conversion, mode choice, transforms, quantiser) and
// the scalar code write the same frame and reconstruction, on a picture where
// every luma and chroma mode wins somewhere: stripes across and down, colour
// ramps, noise.
TEST(Vp8Encoder, VectorAndScalarCodeWriteTheSameFrame) {
    media_test::VectorCodeRestore restore;
    std::mt19937 rng(3);
    const int w = 83, h = 61;
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The regions follow 16-pixel macroblocks, so each holds one kind of picture. The
            // ramps take the area from column 48 and row 16 on, away from the borders, where
            // TrueMotion has real neighbours on both sides.
            const int region = x >= 48 && y >= 16 ? 3 : (x / 16 + y / 16) % 3;
            int r, g, b;
            switch (region) {
            case 0: r = g = b = 40 + 7 * (y % 9); break;                               // stripes across
            case 1: r = 200 - 9 * (x % 11), g = 90, b = 20 + 11 * (x % 11); break;  // stripes down
            case 2: r = int(rng() % 256), g = int(rng() % 64), b = int(rng() % 256); break;
            default: r = 2 * x + y - 60, g = 2 * y + x - 40, b = 255 - 2 * x; break;  // ramps
            }
            px[size_t(y) * w + x] = 0xFF000000u | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
        }
    for (int q : {0, 12, 90}) {
        Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(w, h, q);
        // The same encoder makes both frames and only the switch differs between them. Each
        // reconstruction is fetched before the next encode.
        jxMediaSetVectorCode(true);
        Ref<Data> vec = e->encode(px.data(), w);
        Ref<Data> vecRec = e->reconstruction();
        jxMediaSetVectorCode(false);
        Ref<Data> scalar = e->encode(px.data(), w);
        Ref<Data> scalarRec = e->reconstruction();
        ASSERT_TRUE(vec && scalar);
        EXPECT_TRUE(vec->equals(scalar.get())) << q;
        EXPECT_TRUE(vecRec->equals(scalarRec.get())) << q;
        Modes m = readModes(vec.get(), e->mbw, e->mbh);
        ASSERT_EQ(int(m.y.size()), e->mbw * e->mbh);
        // Guards the picture itself: if a mode never won, the comparison above would not cover the
        // code that predicts it.
        for (int mode : {VP8_DC, VP8_V, VP8_H, VP8_TM}) {
            EXPECT_NE(std::count(m.y.begin(), m.y.end(), mode), 0) << "luma " << mode << " q " << q;
            EXPECT_NE(std::count(m.uv.begin(), m.uv.end(), mode), 0) << "chroma " << mode << " q " << q;
        }
    }
}

TEST(Vp8Encoder, TrueMotionNeverInTheFirstRowOrColumn) {
    // A bilinear ramp: TrueMotion predicts it best wherever it may.
    const int w = 96, h = 80;
    std::vector<uint32_t> px(size_t(w) * h);
    // On this ramp a pixel equals its left neighbour's row value plus the one above minus the
    // corner, so TrueMotion fits the source exactly. The greys stay between 20 and 194, clear of
    // any clamping.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[size_t(y) * w + x] = grey(20 + x + y);
    Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(w, h, 4);
    Ref<Data> f = e->encode(px.data(), w);
    Modes m = readModes(f.get(), e->mbw, e->mbh);
    ASSERT_EQ(int(m.y.size()), e->mbw * e->mbh);
    int tm = 0;
    for (int mby = 0; mby < e->mbh; mby++)
        for (int mbx = 0; mbx < e->mbw; mbx++) {
            int k = mby * e->mbw + mbx;
            if (mby == 0 || mbx == 0) {
                EXPECT_NE(m.y[k], VP8_TM) << mbx << "," << mby;
                EXPECT_NE(m.uv[k], VP8_TM) << mbx << "," << mby;
            }
            tm += m.y[k] == VP8_TM;
        }
    // 6 x 5 macroblocks, of which 5 * 4 = 20 lie outside the first row and column.
    EXPECT_EQ(tm, (e->mbw - 1) * (e->mbh - 1));
}

// The index is limited to 0..127 before the tables are used. The second-order luma steps are twice
// the DC step and 155/100 of the AC step, at least 8: at index 10, 14 * 155 / 100 = 21, and at
// index 0, 6 is raised to 8. The chroma DC step stops at 132, where the table has 157.
TEST(Vp8Encoder, QuantiserSteps) {
    const struct {
        int q, qi, y2dc, y2ac, uvdc, uvac;
    } cases[] = {
        {0, 0, 8, 8, 4, 4}, {-5, 0, 8, 8, 4, 4}, {10, 10, 26, 21, 13, 14},
        {127, 127, 314, 440, 132, 284}, {300, 127, 314, 440, 132, 284},
    };
    for (const auto& c : cases) {
        Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(8, 8, c.q);
        EXPECT_EQ(e->qi, c.qi);
        EXPECT_EQ(e->y2dc, c.y2dc) << c.q;
        EXPECT_EQ(e->y2ac, c.y2ac) << c.q;
        EXPECT_EQ(e->uvdc, c.uvdc) << c.q;
        EXPECT_EQ(e->uvac, c.uvac) << c.q;
    }
}

TEST(Vp8Encoder, FrameHeaderAndSizes) {
    // The reconstruction is cropped to the frame, not to whole macroblocks: 17x3 gives 51 luma
    // bytes and two chroma planes of 9x2, 87 in all.
    const struct {
        int w, h, mbw, mbh, recLen;
    } cases[] = {
        {1, 1, 1, 1, 3}, {17, 3, 2, 1, 17 * 3 + 2 * 9 * 2}, {16383, 1, 1024, 1, 16383 + 2 * 8192},
    };
    for (const auto& c : cases) {
        Ref<JXVp8EncoderCore> e = JXVp8EncoderCore::make(c.w, c.h, 10);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->mbw, c.mbw);
        EXPECT_EQ(e->mbh, c.mbh);
        std::vector<uint32_t> px(size_t(c.w) * c.h);
        for (size_t i = 0; i < px.size(); i++) px[i] = grey(int(i * 13 % 256));
        Ref<Data> f = e->encode(px.data(), c.w);
        ASSERT_TRUE(f);
        const uint8_t* p = f->bytes();
        uint32_t tag = p[0] | p[1] << 8 | p[2] << 16;
        EXPECT_EQ(tag & 1, 0u);         // key frame
        EXPECT_EQ((tag >> 1) & 7, 0u);  // version 0
        EXPECT_EQ((tag >> 4) & 1, 1u);  // shown
        EXPECT_EQ(p[3], 0x9D);
        EXPECT_EQ(p[4], 0x01);
        EXPECT_EQ(p[5], 0x2A);
        // Each dimension has 14 bits, and the two bits above them ask for scaling. Comparing all
        // 16 bits therefore also shows that no scaling is set.
        EXPECT_EQ(p[6] | p[7] << 8, c.w);
        EXPECT_EQ(p[8] | p[9] << 8, c.h);
        EXPECT_EQ(e->reconstruction()->length(), uint32_t(c.recLen));
        // The margin repeats the last column into the rest of the macroblock.
        for (int x = c.w; x < e->yp; x++) ASSERT_EQ(e->srcY[x], e->srcY[c.w - 1]);
    }
}

TEST(Vp8Encoder, SizesTheFrameHeaderCannotHoldAreRefused) {
    // 16383 is the largest number that 14 bits hold. Empty and negative sizes are refused as well.
    const struct {
        int w, h;
        bool ok;
    } cases[] = {{16384, 1, false}, {1, 16384, false}, {0, 5, false}, {5, -1, false}, {16383, 16, true}};
    for (const auto& c : cases) EXPECT_EQ(bool(JXVp8Encoder::make(c.w, c.h, 10)), c.ok) << c.w << "x" << c.h;
    Ref<JXVp8Encoder> e = JXVp8Encoder::make(4, 4, 10);
    EXPECT_FALSE(e->encode(nullptr, 4));
}

TEST(Vp8Encoder, EachFrameIsIndependent) {
    // The same frame gives the same bytes whatever came before it, also after
    // a frame whose token partition outgrew the writer's first buffer.
    const struct {
        int side, q;
    } cases[] = {{24, 30}, {160, 0}};
    std::mt19937 rng(2);
    for (const auto& c : cases) {
        const int w = c.side * 5 / 3, h = c.side;
        std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
        for (auto& v : a) v = 0xFF000000u | (rng() & 0xFFFFFF);
        for (auto& v : b) v = grey(int(rng() % 256));
        Ref<JXVp8Encoder> e = JXVp8Encoder::make(w, h, c.q);
        // The second frame's result is dropped: it is there only to leave its state behind in the
        // encoder before the first picture is coded again.
        Ref<Data> first = e->encode(a.data(), w);
        e->encode(b.data(), w);
        Ref<Data> again = e->encode(a.data(), w);
        EXPECT_TRUE(first->equals(again.get())) << c.side;
        // Confirms that the larger case really is large: its frame must exceed the 65536 bytes
        // with which a JXVp8Bits starts.
        if (c.side == 160) {
            EXPECT_GT(first->length(), 65536u);
        }
    }
}
