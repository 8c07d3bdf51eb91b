// PNG encoding: file layout, colour type choice, row filters, compression and
// round trips through the decoder.
#include <gtest/gtest.h>

#include <random>

#include "media_test_util.h"
#include "foundation/Data.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXPngEncode.h"
#include "toolkit/media/JXPngInner.h"

using namespace media_test;

namespace {

// A refusal comes back as an empty vector, which a successful encode cannot produce because a PNG
// starts with eight signature bytes.
Bytes encode(const std::vector<uint32_t>& px, int w, int h) {
    JXByteBuf out;
    if (!JXPngEncode::encodePixels(px.data(), w, h, out)) return {};
    return Bytes(out.bytes, out.bytes + out.length);
}

struct Chunk {
    std::string type;
    Bytes body;
};

// Splits a file into its chunks, checking lengths and CRCs on the way.
std::vector<Chunk> chunksOf(const Bytes& f) {
    std::vector<Chunk> out;
    EXPECT_GE(f.size(), 8u);
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + 8, pngSignature().begin()));
    size_t p = 8;
    // Twelve bytes are the least a chunk can take: length, type and CRC around an empty body. A
    // shorter remainder ends the loop and is caught by the final check that p reached the end of
    // the file.
    while (p + 12 <= f.size()) {
        uint32_t n = JXPngDecoder::be32(&f[p]);
        Chunk c{std::string(f.begin() + long(p) + 4, f.begin() + long(p) + 8),
                Bytes(f.begin() + long(p) + 8, f.begin() + long(p) + 8 + n)};
        // The CRC covers the type and the body but not the length field, so it runs over n + 4
        // bytes from p + 4.
        EXPECT_EQ(JXPngDecoder::be32(&f[p + 8 + n]), crcBitwise(&f[p + 4], n + 4)) << c.type;
        out.push_back(c);
        p += 12 + n;
    }
    EXPECT_EQ(p, f.size());
    return out;
}

Bytes inflateAll(const Bytes& z) {
    Ref<JXInflate> d = make<JXInflate>();
    EXPECT_TRUE(d->run(z.data(), int32_t(z.size())));
    return Bytes(d->bytes(), d->bytes() + d->length());
}

}  // namespace

TEST(PngEncode, OnePixelFileLayout) {
    Bytes f = encode({0xFF112233}, 1, 1);
    auto cs = chunksOf(f);
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].type, "IHDR");
    EXPECT_EQ(cs[0].body, ihdr(1, 1, 8, 2));
    EXPECT_EQ(cs[1].type, "IDAT");
    EXPECT_EQ(cs[2].type, "IEND");
    EXPECT_TRUE(cs[2].body.empty());
    const Bytes& z = cs[1].body;
    // Two header bytes, at least one byte of deflate data and four check bytes make seven, so the
    // indexes used below stay in range and do not overlap.
    ASSERT_GE(z.size(), 7u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x01);
    // Bit 0 is the final-block flag and bits 1 and 2 hold the block type, where 1 means fixed
    // codes: 1 + 1 * 2 = 3.
    EXPECT_EQ(z[2] & 7, 3);  // one final block with fixed codes
    // The leading 0 is the row's filter byte, and the opaque alpha is not stored.
    EXPECT_EQ(inflateAll(z), (Bytes{0, 0x11, 0x22, 0x33}));
    // Adler-32 of the four bytes, big-endian, ends the stream.
    Bytes raw = {0, 0x11, 0x22, 0x33};
    // Worked through, the low sum is 1 + 0 + 17 + 34 + 51 = 103 and the running sum is 1 + 19 + 52
    // + 103 with the carries of each step, 174 in total, giving 0x00AE0067.
    uint32_t a = adler32(raw.data(), raw.size());
    EXPECT_EQ(JXPngDecoder::be32(&z[z.size() - 4]), a);
}

TEST(PngEncode, AlphaDecidesTheColourType) {
    std::vector<uint32_t> opaque(12, 0xFF808080);
    // Byte 9 of the IHDR body is the colour type, after four bytes each of width and height and
    // one of bit depth.
    EXPECT_EQ(chunksOf(encode(opaque, 4, 3))[0].body[9], 2);
    std::vector<uint32_t> one = opaque;
    // A single pixel just below full alpha, in the last column of the middle row, must switch the
    // whole image to RGBA; checking only the first row would miss it.
    one[7] = 0xFE808080;
    EXPECT_EQ(chunksOf(encode(one, 4, 3))[0].body[9], 6);
    Pixels p = decodePng(encode(one, 4, 3));
    EXPECT_EQ(p.px, one);
}

TEST(PngEncode, FilterChoicePerRow) {
    // Several cases are ties that must go to the lowest filter number. On zero rows every filter
    // costs 0, so None stays. For the repeated row both Up and Paeth leave only zeros, and Up is
    // expected; its first row costs 496 with None against 546 with Sub. The gradient costs 402
    // with None but 105 with Sub, and Paeth equals Sub on a first row.
    struct {
        const char* name;
        std::vector<uint32_t> px;
        int w, h;
        std::vector<int> types;
    } rows[] = {
        // Zero rows cost nothing with None; a repeated varied row wins with Up.
        {"ZeroRows", std::vector<uint32_t>(6, 0xFF000000), 3, 2, {0, 0}},
        {"RepeatedRow", {0xFF10F020, 0xFF7F0190, 0xFFC0A0E0, 0xFF10F020, 0xFF7F0190, 0xFFC0A0E0}, 3, 2, {0, 2}},
        {"Gradient", {0xFF102030, 0xFF112131, 0xFF122232, 0xFF132333}, 4, 1, {1}},
    };
    for (auto& r : rows) {
        Bytes z = chunksOf(encode(r.px, r.w, r.h))[1].body;
        Bytes filt = inflateAll(z);
        // These pixels are all opaque, so a row is three bytes per pixel plus its filter byte.
        size_t stride = size_t(r.w) * 3 + 1;
        ASSERT_EQ(filt.size(), stride * size_t(r.h)) << r.name;
        for (int y = 0; y < r.h; y++) EXPECT_EQ(filt[stride * size_t(y)], r.types[size_t(y)]) << r.name << y;
    }
    // The row cost counts bytes as signed magnitudes.
    uint8_t row[4] = {0x00, 0x01, 0xFF, 0x80}, out[4];
    // 0xFF reads as -1 and costs 1, while 0x80 reads as -128 and costs 128, for a total of 130.
    // None needs no previous row, hence the null.
    EXPECT_EQ(JXPngEncode::filterRow(PNG_FILTER_NONE, row, nullptr, 4, 1, out), 0u + 1 + 1 + 128);
}

TEST(PngEncode, LongRunsBecomeShortMatches) {
    Bytes ones(5000, 0xAB);
    JXByteBuf z;
    ASSERT_TRUE(JXPngEncode::zlib(ones.data(), int32_t(ones.size()), z));
    // A deflate match covers at most 258 bytes, so 5000 equal bytes need one literal and about 20
    // matches. At 13 bits per full match with fixed codes that is a little over 40 bytes with
    // header and check.
    EXPECT_LT(z.length, 60);
    EXPECT_EQ(inflateAll(Bytes(z.bytes, z.bytes + z.length)), ones);
    JXByteBuf e;
    // A null pointer is accepted when the length is zero, and the result must still be a complete
    // stream.
    ASSERT_TRUE(JXPngEncode::zlib(nullptr, 0, e));
    Bytes eb(e.bytes, e.bytes + e.length);
    EXPECT_EQ(JXPngDecoder::be32(&eb[eb.size() - 4]), 1u);  // Adler-32 of nothing
    EXPECT_TRUE(inflateAll(eb).empty());
}

TEST(PngEncode, RoundTripsThroughTheDecoder) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; round++) {
        int w = 1 + int(rng() % 70), h = 1 + int(rng() % 40);
        std::vector<uint32_t> px(size_t(w) * h);
        bool opaque = round % 2 == 0;
        for (size_t i = 0; i < px.size(); i++) {
            // Every third round is pure noise. In the others about two pixels in three continue
            // from their left neighbour by one step per channel, which gives the row filters and
            // the match search something to gain.
            uint32_t v = round % 3 == 0 ? rng() : (i > 0 && rng() % 3 ? px[i - 1] + 0x010101 : rng());
            px[i] = opaque ? v | 0xFF000000u : v;
        }
        Bytes f = encode(px, w, h);
        // Called only for its length and CRC checks; the chunks themselves are not needed.
        chunksOf(f);
        Pixels p = decodePng(f);
        ASSERT_EQ(p.w, w);
        ASSERT_EQ(p.px, px) << round;
    }
}

TEST(PngEncode, RefusesWhatItCannotWrite) {
    uint32_t one = 0xFF000000;
    JXByteBuf out;
    EXPECT_FALSE(JXPngEncode::encodePixels(nullptr, 1, 1, out));
    EXPECT_FALSE(JXPngEncode::encodePixels(&one, 0, 1, out));
    EXPECT_FALSE(JXPngEncode::encodePixels(&one, 1, -1, out));
    // Scanlines of this size do not fit the 32-bit lengths of the stream; the
    // encoder must refuse before it reads a single pixel.
    EXPECT_FALSE(JXPngEncode::encodePixels(&one, 65536, 65536, out));
    // A single RGB row would be 3 * 2147483647 + 1 = 6442450942 bytes, already past 32 bits before
    // the height is applied.
    EXPECT_FALSE(JXPngEncode::encodePixels(&one, 0x7FFFFFFF, 2, out));
    // The same buffer went through every refusal, so this shows that none of them left partial
    // output behind.
    EXPECT_EQ(out.length, 0);
}

TEST(PngEncode, ImagesRoundTripThroughThePublicEntryPoints) {
    Ref<JXImage> img = JXImage::make(5, 3);
    ASSERT_TRUE(img);
    // The largest product, 14 * 0x0F0E0D = 0xD2C4B6, stays within 24 bits, so alpha is 0x80 in
    // every pixel and the channels never carry into each other.
    for (int i = 0; i < 15; i++) img->pixels()[i] = 0x80000000u | uint32_t(i * 0x0F0E0D);
    Ref<Data> file = JXPng::encode(img);
    ASSERT_TRUE(file);
    Ref<JXImage> back = JXPng::decode(file->bytes(), int32_t(file->length()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(back->height(), 3);
    EXPECT_TRUE(std::equal(back->pixels(), back->pixels() + 15, img->pixels()));
    EXPECT_FALSE(JXPng::encode(nullptr));
    EXPECT_FALSE(JXPngEncode::encode(make<JXImage>()));  // no pixels
    // Twenty bytes end inside the IHDR body, just after the width: 8 of signature, 4 of length, 4
    // of type and 4 of width.
    EXPECT_FALSE(JXPng::decode(file->bytes(), 20));
    EXPECT_FALSE(JXPng::decode(nullptr, 100));
    Ref<Data> z = JXPngEncode::zlib(reinterpret_cast<const uint8_t*>("aaaaaaaaaa"), 10);
    ASSERT_TRUE(z);
    EXPECT_EQ(inflateAll(Bytes(z->bytes(), z->bytes() + z->length())), Bytes(10, 'a'));
}
