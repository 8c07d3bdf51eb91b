// PNG decoding of hand-built files: sample formats, transparency, chunk
// rules, filters and the guards against hostile headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "media_test_util.h"
#include "toolkit/media/JXPngInner.h"

using namespace media_test;

namespace {

// Scanlines with filter byte 0 from rows of raw bytes.
Bytes rows0(const std::vector<Bytes>& rows) {
    Bytes s;
    for (const Bytes& r : rows) {
        s.push_back(0);
        s.insert(s.end(), r.begin(), r.end());
    }
    return s;
}

struct PixCase {
    const char* name;
    Bytes header;
    std::vector<Bytes> rows;
    Bytes plte, trns;
    // Pixels are 0xAARRGGBB, so the RGBA bytes 1, 2, 3, 4 are expected as 0x04010203.
    std::vector<uint32_t> want;  // row-major
};

}  // namespace

// Samples narrower than a byte are packed from the high bits and stretched to the full range. 0x1B
// is 00 01 10 11 in binary, so two-bit grey gives levels 0 to 3 times 85, and four-bit grey
// multiplies by 17. As palette indexes the same bits are used unscaled. Sixteen-bit samples keep
// only their high byte.
TEST(PngDecode, SampleFormatsAndTransparency) {
    // A colour key clears alpha but leaves the colour in place, and is compared at the full sample
    // depth: 0x1234 and 0x1235 both show as 0x12, yet only the one equal to the key turns
    // transparent. An RGB key needs six bytes and a shorter one has no effect. A palette's alpha
    // list may be short, with the remaining entries opaque. Nine one-bit pixels take two bytes,
    // and the seven spare bits must not leak into the next row.
    PixCase rows[] = {
        {"Grey1One", ihdr(1, 1, 1, 0), {{0x80}}, {}, {}, {0xFFFFFFFF}},
        {"Grey2Levels", ihdr(4, 1, 2, 0), {{0x1B}}, {}, {}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"Grey4Levels", ihdr(2, 1, 4, 0), {{0x1F}}, {}, {}, {0xFF111111, 0xFFFFFFFF}},
        {"Grey1KeyOne", ihdr(2, 1, 1, 0), {{0x80}}, {}, {0, 1}, {0x00FFFFFF, 0xFF000000}},
        {"Grey1KeyZero", ihdr(2, 1, 1, 0), {{0x80}}, {}, {0, 0}, {0xFFFFFFFF, 0x00000000}},
        {"Grey8Key80", ihdr(3, 1, 8, 0), {{0x7F, 0x80, 0x81}}, {}, {0x00, 0x80},
         {0xFF7F7F7F, 0x00808080, 0xFF818181}},
        {"Grey16HighByteAndFullKey", ihdr(2, 1, 16, 0), {{0x12, 0x34, 0x12, 0x35}}, {}, {0x12, 0x35},
         {0xFF121212, 0x00121212}},
        {"RgbKeyKeepsColour", ihdr(2, 1, 8, 2), {{1, 2, 3, 4, 5, 6}}, {}, {0, 4, 0, 5, 0, 6},
         {0xFF010203, 0x00040506}},
        {"RgbShortTrnsIgnored", ihdr(1, 1, 8, 2), {{4, 5, 6}}, {}, {0, 4, 0, 5}, {0xFF040506}},
        {"Rgb16KeyNeedsAllBytes", ihdr(2, 1, 16, 2), {{1, 0, 2, 0, 3, 0, 1, 0, 2, 0, 3, 1}}, {},
         {1, 0, 2, 0, 3, 0}, {0x00010203, 0xFF010203}},
        {"Rgba16HighBytes", ihdr(1, 1, 16, 6), {{0xAA, 1, 0xBB, 2, 0xCC, 3, 0x7F, 4}}, {}, {}, {0x7FAABBCC}},
        {"Rgba8", ihdr(2, 1, 8, 6), {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, {}, {0x04010203, 0x08050607}},
        {"GreyAlpha8", ihdr(1, 1, 8, 4), {{0x40, 0x90}}, {}, {}, {0x90404040}},
        {"GreyAlpha16", ihdr(1, 1, 16, 4), {{0x40, 0xFF, 0x90, 0x01}}, {}, {}, {0x90404040}},
        {"PaletteOutOfRangeUsesEntry0", ihdr(2, 1, 8, 3), {{1, 5}}, {9, 9, 9, 1, 2, 3, 4, 5, 6}, {},
         {0xFF010203, 0xFF090909}},
        {"PaletteShortTrns", ihdr(3, 1, 8, 3), {{0, 1, 2}}, {10, 10, 10, 20, 20, 20, 30, 30, 30}, {0x11, 0x22},
         {0x110A0A0A, 0x22141414, 0xFF1E1E1E}},
        {"Palette2Bit", ihdr(4, 1, 2, 3), {{0x1B}}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, {},
         {0xFF000000, 0xFF010101, 0xFF020202, 0xFF030303}},
        {"PaletteWithoutPlteIsBlack", ihdr(1, 1, 8, 3), {{7}}, {}, {}, {0xFF000000}},
        {"Grey1MultiRowPadding", ihdr(9, 2, 1, 0), {{0xFF, 0x80}, {0x00, 0x00}}, {}, {},
         {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
          0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
          0xFF000000, 0xFF000000}},
    };
    for (const PixCase& c : rows) {
        Pixels p = decodePng(pngFile(c.header, rows0(c.rows), c.plte, c.trns));
        // A refused file has width 0, so this stops the test before the loop could index pixels
        // that are not there.
        ASSERT_EQ(size_t(p.w) * size_t(p.h), c.want.size()) << c.name;
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(p.px[i], c.want[i]) << c.name << " pixel " << i;
    }
}

TEST(PngDecode, PaethPredictsFromTheNearestNeighbourWithTiesToLeftThenUp) {
    // The estimate is a + b - c and the neighbour closest to it wins. For 3, 9, 12 it is 0, at
    // distances 3, 9 and 12, so left is taken. For 0, 9, 3 it is 6, with up and upper left both 3
    // away, so up is taken. The estimate can leave the byte range, which is why it needs signed
    // arithmetic wider than a byte.
    struct { int a, b, c, predicted; } rows[] = {
        {9, 3, 0, 9},       // left nearest
        {3, 9, 12, 3},      // left nearest, estimate below every neighbour
        {10, 20, 15, 15},   // upper left nearest
        {5, 5, 0, 5},       // left and up tie: left
        {0, 9, 3, 9},       // up and upper left tie: up
        {255, 0, 0, 255},
        {0, 255, 255, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(JXPngDecoder::paeth(r.a, r.b, r.c), r.predicted) << r.a << " " << r.b << " " << r.c;
}

TEST(PngDecode, FiltersIncludingFirstRowAgainstZeros) {
    // 3 x 2 RGB rows, each filter type in turn, compared with the raw bytes.
    Bytes r0 = {10, 20, 30, 200, 100, 50, 255, 0, 128};
    Bytes r1 = {11, 19, 33, 0, 99, 60, 250, 5, 120};
    // The Paeth predictors of these two rows, worked out by hand from the
    // format's definition (the first row's are its left neighbours).
    const Bytes paeth0 = {0, 0, 0, 10, 20, 30, 200, 100, 50};
    // At index 6, for example, left is 0, up is 255 and upper left is 200; the estimate is 55,
    // nearest to left, so the predictor is 0.
    const Bytes paeth1 = {10, 20, 30, 200, 100, 50, 0, 0, 128};
    // Applies a filter the way an encoder would, so that the decoder has to undo it. A null up
    // stands for the row of zeros that the format places above the first row.
    auto filter = [&](int f, const Bytes& cur, const Bytes* up) {
        Bytes o(cur.size());
        for (size_t i = 0; i < cur.size(); i++) {
            // Left means the same channel of the previous pixel, three bytes back in RGB. Both
            // neighbours are raw values, since that is what the decoder has rebuilt by the time it
            // reaches this byte.
            int a = i >= 3 ? cur[i - 3] : 0, b = up ? (*up)[i] : 0;
            int pred = 0;
            if (f == PNG_FILTER_SUB) pred = a;
            if (f == PNG_FILTER_UP) pred = b;
            // The sum is taken as an int and does not wrap: 200 and 100 average to 150, where byte
            // arithmetic would give 22.
            if (f == PNG_FILTER_AVERAGE) pred = (a + b) / 2;
            if (f == PNG_FILTER_PAETH) pred = (up ? paeth1 : paeth0)[i];
            // The difference wraps modulo 256. In the second row, 0 predicted from 200 is stored
            // as 56, and adding 200 back wraps to 0.
            o[i] = uint8_t(cur[i] - pred);
        }
        return o;
    };
    // All thirty pairs are tried because the second row is predicted from the rebuilt first row,
    // so a mistake in one filter also shows up in the row below it.
    for (int f0 = 0; f0 <= 5; f0++)
        for (int f1 = 0; f1 <= 4; f1++) {
            Bytes s;
            // Type 5 is unknown: the row is used as stored.
            s.push_back(uint8_t(f0));
            Bytes a = f0 == 5 ? r0 : filter(f0, r0, nullptr);
            s.insert(s.end(), a.begin(), a.end());
            s.push_back(uint8_t(f1));
            // Filtered against the raw r0 and not the stored bytes in a. With type 5 the two are
            // the same.
            Bytes b = filter(f1, r1, &r0);
            s.insert(s.end(), b.begin(), b.end());
            Pixels p = decodePng(pngFile(ihdr(3, 2, 8, 2), s));
            ASSERT_EQ(p.w, 3) << f0 << f1;
            for (int x = 0; x < 3; x++) {
                EXPECT_EQ(p.at(x, 0), 0xFF000000u | r0[3 * x] << 16 | r0[3 * x + 1] << 8 | r0[3 * x + 2]);
                EXPECT_EQ(p.at(x, 1), 0xFF000000u | r1[3 * x] << 16 | r1[3 * x + 1] << 8 | r1[3 * x + 2]);
            }
        }
}

TEST(PngDecode, ChunkLayoutRules) {
    Bytes scan = rows0({{1, 2, 3, 4, 5, 6}});
    Bytes z = zlibStored(scan);
    auto build = [&](bool splitIdat, bool withIend, bool extraChunks) {
        Bytes f = pngSignature();
        chunk(f, "IHDR", ihdr(2, 1, 8, 2));
        if (extraChunks) chunk(f, "tEXt", {'k', 0, 'v'});
        if (splitIdat) {
            // With one byte per IDAT, the zlib header, the block header and the check value are
            // each spread over several chunks, so the decoder has to treat all the bodies as one
            // continuous stream.
            for (size_t i = 0; i < z.size(); i++) {
                chunk(f, "IDAT", Bytes{z[i]});
                // A skipped chunk between two IDATs must not end the collection of image data.
                if (extraChunks) chunk(f, "zzZz", {1, 2});
            }
        } else {
            chunk(f, "IDAT", z);
        }
        if (withIend) chunk(f, "IEND", {});
        return f;
    };
    Pixels ref = decodePng(build(false, true, false));
    ASSERT_EQ(ref.w, 2);
    EXPECT_EQ(ref.px, (std::vector<uint32_t>{0xFF010203, 0xFF040506}));
    EXPECT_EQ(decodePng(build(true, true, true)).px, ref.px);
    // The image is complete once its IDAT data is, so a file that simply stops without an IEND
    // still decodes.
    EXPECT_EQ(decodePng(build(false, false, false)).px, ref.px);
    Bytes trailing = build(false, true, false);
    // Five bytes are too few to form a chunk, and what follows IEND must not spoil the image.
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(decodePng(trailing).px, ref.px);

    // Any changed byte in any chunk, even one the decoder skips, is caught.
    Bytes withText = build(false, true, true);
    // Length, type and CRC are four bytes each, so a step of three lands in every one of them.
    // Starting at 8 leaves out the signature.
    for (size_t i = 8; i < withText.size(); i += 3) {
        Bytes bad = withText;
        // In a chunk type this bit only switches the case of a letter. A changed "tEXt" is still a
        // name that can be skipped, so it takes the CRC to notice the damage.
        bad[i] ^= 0x20;
        Pixels p = decodePng(bad);
        EXPECT_EQ(p.w, 0) << "byte " << i;
        EXPECT_FALSE(p.asked) << "byte " << i;
    }
}

TEST(PngDecode, RefusedInputs) {
    Bytes scan = rows0({{1, 2, 3}});
    Bytes good = pngFile(ihdr(1, 1, 8, 2), scan);
    auto withHeader = [&](Bytes h) { return pngFile(h, scan); };
    Bytes ihdr13 = ihdr(1, 1, 8, 2);
    Bytes shortIhdr(ihdr13.begin(), ihdr13.end() - 1);
    Bytes badCompression = ihdr13;
    // In the IHDR body, byte 10 is the compression method, byte 11 the filter method and byte 12
    // the interlace method. For the first two the format defines only the value 0.
    badCompression[10] = 1;
    Bytes badFilter = ihdr13;
    badFilter[11] = 1;
    Bytes noIdat = pngSignature();
    chunk(noIdat, "IHDR", ihdr13);
    chunk(noIdat, "IEND", {});
    // Apart from the chunk placed in front of IHDR the contents are those of a normal image, so
    // the order alone has to cause the refusal.
    Bytes firstNotIhdr = pngSignature();
    chunk(firstNotIhdr, "tEXt", {'a', 0, 'b'});
    chunk(firstNotIhdr, "IHDR", ihdr13);
    chunk(firstNotIhdr, "IDAT", zlibStored(scan));
    Bytes topBitLength = good;
    // Byte 8 is the top byte of the first chunk's length, which turns from 13 into 0x8000000D, a
    // negative number when read as signed.
    topBitLength[8] = 0x80;
    Bytes shortData = pngFile(ihdr(1, 2, 8, 2), scan);  // two rows declared, one given
    Bytes badZlib = pngSignature();
    chunk(badZlib, "IHDR", ihdr13);
    // The deflate byte 0x07 sets the final flag and block type 3, which is reserved. The chunk has
    // a correct CRC, so only inflating can find the error.
    chunk(badZlib, "IDAT", {0x78, 0x01, 0x07, 0, 0, 0});
    // The two large headers fail for different reasons. At 8 bytes per pixel, a width of
    // 0x7FFFFFFF gives a row length that wraps to -8 in 32 bits. The 100000 by 100000 one-bit
    // image needs only 12501 * 100000 = 1250100000 bytes of scanlines, which fit, but its ten
    // billion pixels do not.
    struct {
        const char* name;
        Bytes file;
    } rows[] = {
        {"Empty", {}},
        {"SignatureOnly", pngSignature()},
        {"WrongSignature", Bytes{137, 80, 78, 71, 13, 10, 26, 11}},
        {"Interlaced", withHeader(ihdr(1, 1, 8, 2, 1))},
        {"ShortIhdr", withHeader(shortIhdr)},
        {"ZeroWidth", withHeader(ihdr(0, 1, 8, 2))},
        {"NegativeHeight", withHeader(ihdr(1, 0x80000000u, 8, 2))},
        {"CompressionMethod", withHeader(badCompression)},
        {"FilterMethod", withHeader(badFilter)},
        {"ColourType5", withHeader(ihdr(1, 1, 8, 5))},
        {"Rgb4Bit", withHeader(ihdr(1, 1, 4, 2))},
        {"Palette16Bit", withHeader(ihdr(1, 1, 16, 3))},
        {"Grey3Bit", withHeader(ihdr(1, 1, 3, 0))},
        {"NoIdat", noIdat},
        {"FirstChunkNotIhdr", firstNotIhdr},
        {"LengthTopBit", topBitLength},
        {"DataShorterThanImage", shortData},
        {"BrokenZlib", badZlib},
        // Sizes that overflow 32-bit scanline arithmetic, or exceed the bound.
        {"HugeRgba16", withHeader(ihdr(0x7FFFFFFF, 1, 16, 6))},
        {"HugeArea", withHeader(ihdr(100000, 100000, 1, 0))},
    };
    // The unmodified file has to decode, otherwise the refusals below could all come from the way
    // these files are built.
    EXPECT_EQ(decodePng(good).w, 1);
    for (auto& r : rows) {
        Pixels p = decodePng(r.file);
        EXPECT_EQ(p.w, 0) << r.name;
        // Refusal has to come before an image is requested, so the caller never gets one that must
        // be thrown away.
        EXPECT_FALSE(p.asked) << r.name;
    }
    // Cut anywhere inside the chunks: never a crash, and no image before IDAT ends.
    for (size_t n = 0; n + 12 < good.size(); n++) {
        Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_EQ(decodePng(cut).w, 0) << n;
    }
}

// Image data whose zlib check does not match its content is damaged, as
// every PNG reader reports it: no image, not even a request for one.
TEST(PngDecode, ImageDataWithAWrongOrMissingCheckIsRefused) {
    Bytes scan = rows0({{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}});
    const Bytes z = zlibStored(scan);
    // Offset 9 in the stored stream is the second sample of the first pixel, after 2 bytes of zlib
    // header, 5 of block header, the filter byte and one sample. Flipping its bit turns 20 into 16
    // and leaves the structure valid, so only the check value can tell. A missing check is as bad
    // as a wrong one, even though all the pixel data is there.
    struct {
        const char* name;
        Bytes idat;
        bool ok;
    } rows[] = {
        {"intact", z, true},
        {"check off by one", [&] { Bytes b = z; b.back() ^= 1; return b; }(), false},
        {"check missing", Bytes(z.begin(), z.end() - 4), false},
        {"a pixel byte changed", [&] { Bytes b = z; b[9] ^= 4; return b; }(), false},
    };
    for (auto& r : rows) {
        Bytes f = pngSignature();
        chunk(f, "IHDR", ihdr(2, 2, 8, 2));
        // A correct chunk CRC lets the file pass the chunk checks, so the refusal has to come from
        // the zlib check.
        chunk(f, "IDAT", r.idat);  // the chunk's own CRC is right
        chunk(f, "IEND", {});
        Pixels p = decodePng(f);
        EXPECT_EQ(p.w, r.ok ? 2 : 0) << r.name;
        EXPECT_EQ(p.asked, r.ok) << r.name;
    }
}

TEST(PngDecode, TinyFileWithHugeHeaderAllocatesNothingBig) {
    // 16000 x 16000 RGBA (1 GB of scanlines) backed by a few bytes of data:
    // the decoder must give up without reserving the declared size.
    Bytes f = pngFile(ihdr(16000, 16000, 8, 6), rows0({{1, 2, 3, 4}}));
    // The declared scanlines come to 16000 * 64001 = 1024016000 bytes, which fit a signed 32-bit
    // length, so an overflow test alone would let this header through.
    Pixels p = decodePng(f);
    EXPECT_EQ(p.w, 0);
    EXPECT_FALSE(p.asked);
}

// The Paeth predictor as the format defines it, written apart from the
// decoder's: whichever of left, up and upper left is closest to left + up -
// upper left, ties going to left, then up.
int referencePaeth(int a, int b, int c) {
    const int estimate = a + b - c;
    const int candidates[3] = {a, b, c};
    int best = a;
    // Candidates are visited from upper left to left, and the <= lets a later one replace an equal
    // earlier one, which gives left the last word. For 0, 9, 3 the estimate is 6: upper left 3 is
    // taken at distance 3, up 9 replaces it at the same distance, and left at distance 6 does not.
    for (int k = 2; k >= 0; k--)
        if (std::abs(estimate - candidates[k]) <= std::abs(estimate - best)) best = candidates[k];
    return best;
}

TEST(PngDecode, RandomRgbaMatchesSourceThroughEveryFilter) {
    std::mt19937 rng(3);
    for (int round = 0; round < 20; round++) {
        int w = 1 + int(rng() % 40), h = 1 + int(rng() % 20);
        std::vector<uint32_t> src(size_t(w) * h);
        // Alpha is random as well, and the colours of fully transparent pixels must also come back
        // exactly.
        for (auto& v : src) v = rng();
        Bytes scan;
        Bytes prev(size_t(w) * 4, 0);
        for (int y = 0; y < h; y++) {
            Bytes row(size_t(w) * 4);
            for (int x = 0; x < w; x++) {
                uint32_t v = src[size_t(y) * w + x];
                // The source holds 0xAARRGGBB while the file stores R, G, B, A, so alpha moves
                // from the top of the word to the fourth byte.
                row[4 * x] = uint8_t(v >> 16), row[4 * x + 1] = uint8_t(v >> 8), row[4 * x + 2] = uint8_t(v),
                           row[4 * x + 3] = uint8_t(v >> 24);
            }
            int f = int(rng() % 5);
            scan.push_back(uint8_t(f));
            for (size_t i = 0; i < row.size(); i++) {
                // Neighbours outside the image count as zero: left and upper left for the first
                // four bytes of a row, up and upper left for the whole first row.
                int a = i >= 4 ? row[i - 4] : 0, b = y ? prev[i] : 0, c = y && i >= 4 ? prev[i - 4] : 0;
                int pred = f == PNG_FILTER_SUB       ? a
                           : f == PNG_FILTER_UP      ? b
                           : f == PNG_FILTER_AVERAGE ? (a + b) / 2
                           : f == PNG_FILTER_PAETH   ? referencePaeth(a, b, c)
                                                     : 0;
                scan.push_back(uint8_t(row[i] - pred));
            }
            // The next row is predicted from raw bytes, so the unfiltered row is kept here and not
            // what went into scan.
            prev = row;
        }
        Pixels p = decodePng(pngFile(ihdr(uint32_t(w), uint32_t(h), 8, 6), scan));
        ASSERT_EQ(p.px, src) << round;
    }
}

// Any bytes are valid filtered data: rows of every filter type, RGB and RGBA
// at 8 and 16 bits, decoded by the vector and the scalar row filters, give
// the same pixels.
TEST(PngDecode, VectorAndScalarRowFiltersAgree) {
    // The vector switch outlives a single decode, so this guard stands before the first change and
    // stays in scope to the end, also when ASSERT_EQ leaves the test early.
    media_test::VectorCodeRestore restore;
    std::mt19937 rng(11);
    for (int colour : {2, 6})
        for (int depth : {8, 16})
            for (int round = 0; round < 12; round++) {
                // Widths from 1 to 70 include rows shorter than a vector register and rows that
                // leave a remainder after the last full one.
                const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 12);
                // The four combinations give 3, 4, 6 and 8 bytes per pixel, which is the distance
                // to the left neighbour in the row filters.
                const size_t rowBytes = size_t(w) * (colour == 6 ? 4 : 3) * size_t(depth / 8);
                Bytes scan;
                for (int y = 0; y < h; y++) {
                    // Shifting the cycle by the round lets each of the five filter types also
                    // occur on the first row, where there is no row above.
                    scan.push_back(uint8_t((y + round) % 5));
                    for (size_t i = 0; i < rowBytes; i++) scan.push_back(uint8_t(rng()));
                }
                const Bytes file = pngFile(ihdr(uint32_t(w), uint32_t(h), depth, colour), scan);
                jxMediaSetVectorCode(true);
                Pixels vec = decodePng(file);
                jxMediaSetVectorCode(false);
                Pixels scalar = decodePng(file);
                // If both decodes refused the file their empty pixel lists would compare equal, so
                // the size is checked first.
                ASSERT_EQ(vec.w, w);
                EXPECT_EQ(vec.px, scalar.px) << colour << " " << depth << " " << w << "x" << h;
            }
}
