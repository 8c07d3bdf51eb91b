// JPEG decoding of small fixtures made by the reference encoder, compared with
// the reference decoder's output, and of fixtures edited to hit the marker
// and entropy-coding rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "media_test_util.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXJpegInner.h"

using namespace media_test;

namespace {

// Offset of the first marker m (the 0xFF byte) in the header part.
size_t findMarker(const Bytes& f, uint8_t m) {
    size_t p = 2;
    while (p + 4 <= f.size() && f[p] == 0xFF) {
        if (f[p + 1] == m) return p;
        if (f[p + 1] == 0xDA) break;
        p += 2 + size_t(f[p + 2] << 8 | f[p + 3]);
    }
    return std::string::npos;
}

}  // namespace

TEST(JpegDecode, FixturesMatchTheReferenceDecoder) {
    struct {
        const char* jpg;
        const char* ref;
    } rows[] = {
        {"photo420.jpg", "photo420.ppm"},
        {"photo422_restart.jpg", "photo422_restart.ppm"},
        {"grey.jpg", "grey.pgm"},
    };
    for (auto& r : rows) {
        Pixels want = readPnm(fixture(r.ref));
        Pixels got = decodeJpeg(fixture(r.jpg));
        ASSERT_EQ(got.w, want.w) << r.jpg;
        ASSERT_EQ(got.h, want.h) << r.jpg;
        int diffs = 0;
        for (size_t i = 0; i < want.px.size(); i++) diffs += got.px[i] != want.px[i];
        EXPECT_EQ(diffs, 0) << r.jpg;
    }
}

TEST(JpegDecode, VectorAndScalarCodeGiveTheSamePixels) {
    media_test::VectorCodeRestore restore;
    for (const char* name : {"photo420.jpg", "photo422_restart.jpg", "grey.jpg"}) {
        Bytes f = fixture(name);
        jxMediaSetVectorCode(true);
        jxMediaSetWideVectorCode(true);
        Pixels wide = decodeJpeg(f);
        jxMediaSetWideVectorCode(false);
        Pixels vec = decodeJpeg(f);
        jxMediaSetVectorCode(false);
        Pixels scalar = decodeJpeg(f);
        ASSERT_GT(vec.w, 0) << name;
        EXPECT_EQ(vec.px, scalar.px) << name;
        EXPECT_EQ(wide.px, scalar.px) << name;
    }
}

TEST(JpegDecode, RefusedFramesAndBrokenFiles) {
    Bytes good = fixture("photo420.jpg");
    size_t sof = findMarker(good, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    auto patched = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    Bytes noEoi(good.begin(), good.end() - 2);
    struct {
        const char* name;
        Bytes file;
    } rows[] = {
        {"Progressive", fixture("progressive.jpg")},
        {"ProgressiveMarker", patched(sof + 1, 0xC2)},
        {"ArithmeticMarker", patched(sof + 1, 0xC9)},
        {"LosslessMarker", patched(sof + 1, 0xC3)},
        {"TwelveBit", patched(sof + 4, 12)},
        {"FourComponents", patched(sof + 9, 4)},
        {"TwoComponents", patched(sof + 9, 2)},
        {"ZeroWidth", [&] { Bytes b = patched(sof + 7, 0); b[sof + 8] = 0; return b; }()},
        {"SamplingFactor5", patched(sof + 11, 0x51)},
        {"QuantTable4", patched(sof + 12, 4)},
        {"NoSoi", patched(1, 0xD9)},
        {"EntropyDataRunsOffTheEnd", noEoi},
        {"GarbageBetweenSegments", patched(2, 0x00)},
        {"Empty", {}},
        {"SoiOnly", {0xFF, 0xD8, 0xFF, 0xD9}},
    };
    for (auto& r : rows) {
        Pixels p = decodeJpeg(r.file);
        EXPECT_EQ(p.w, 0) << r.name;
    }
    // The same file with EOI back decodes; so does one cut in the middle of
    // its scan and closed with EOI (the rest decodes from zero bits).
    Bytes closed = noEoi;
    closed.insert(closed.end(), {0xFF, 0xD9});
    EXPECT_EQ(decodeJpeg(closed).w, 48);
    Bytes cut(good.begin(), good.begin() + long(good.size() * 2 / 3));
    if (cut.back() == 0xFF) cut.pop_back();
    cut.insert(cut.end(), {0xFF, 0xD9});
    Pixels pc = decodeJpeg(cut);
    EXPECT_EQ(pc.w, 48);
    EXPECT_EQ(pc.h, 40);
    // Cut anywhere: never a crash.
    for (size_t n = 0; n < good.size(); n += 7) decodeJpeg(Bytes(good.begin(), good.begin() + long(n)));
}

TEST(JpegDecode, DcCategoryAboveSixteenIsCorruptNotUndefined) {
    // Point every DC symbol of the file's tables at category 20, 31 and 255.
    for (uint8_t cat : {17, 20, 31, 255}) {
        Bytes f = fixture("grey.jpg");
        size_t p = 2;
        bool patchedAny = false;
        while (p + 4 <= f.size() && f[p] == 0xFF && f[p + 1] != 0xDA) {
            size_t L = size_t(f[p + 2] << 8 | f[p + 3]);
            if (f[p + 1] == 0xC4) {
                size_t q = p + 4, end = p + 2 + L;
                while (q < end) {
                    int n = 0;
                    for (int i = 0; i < 16; i++) n += f[q + 1 + size_t(i)];
                    if ((f[q] >> 4) == 0)
                        for (int i = 0; i < n; i++) f[q + 17 + size_t(i)] = cat, patchedAny = true;
                    q += 17 + size_t(n);
                }
            }
            p += 2 + L;
        }
        ASSERT_TRUE(patchedAny);
        EXPECT_EQ(decodeJpeg(f).w, 0) << int(cat);
    }
}

TEST(JpegDecode, EquivalentEncodingsGiveTheSamePixels) {
    Bytes good = fixture("photo420.jpg");
    Pixels ref = decodeJpeg(good);
    ASSERT_EQ(ref.w, 48);

    // Quantisation tables as 16-bit entries.
    Bytes wide;
    {
        size_t dqt = findMarker(good, 0xDB);
        ASSERT_NE(dqt, std::string::npos);
        size_t L = size_t(good[dqt + 2] << 8 | good[dqt + 3]);
        Bytes body;
        for (size_t q = dqt + 4; q < dqt + 2 + L; q += 65) {
            body.push_back(uint8_t(0x10 | (good[q] & 15)));
            for (int i = 0; i < 64; i++) body.push_back(0), body.push_back(good[q + 1 + size_t(i)]);
        }
        wide.assign(good.begin(), good.begin() + long(dqt));
        wide.push_back(0xFF), wide.push_back(0xDB);
        wide.push_back(uint8_t((body.size() + 2) >> 8)), wide.push_back(uint8_t(body.size() + 2));
        wide.insert(wide.end(), body.begin(), body.end());
        wide.insert(wide.end(), good.begin() + long(dqt + 2 + L), good.end());
    }
    EXPECT_EQ(decodeJpeg(wide).px, ref.px);

    // Comment, application and fill bytes between segments change nothing;
    // data after EOI is ignored.
    Bytes extra = {0xFF, 0xD8, 0xFF, 0xFE, 0, 5, 'h', 'i', '!', 0xFF, 0xFF, 0xE3, 0, 2};
    extra.insert(extra.end(), good.begin() + 2, good.end());
    extra.insert(extra.end(), {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(decodeJpeg(extra).px, ref.px);

    // An Adobe marker with transform 1 is the default; transform 0 keeps
    // the components as R, G, B.
    auto withAdobe = [&](uint8_t transform) {
        Bytes b = {0xFF, 0xD8, 0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
        b.insert(b.end(), good.begin() + 2, good.end());
        return b;
    };
    EXPECT_EQ(decodeJpeg(withAdobe(1)).px, ref.px);
    Pixels rgb = decodeJpeg(withAdobe(0));
    ASSERT_EQ(rgb.w, 48);
    EXPECT_NE(rgb.px, ref.px);
    for (uint32_t v : rgb.px) EXPECT_EQ(v >> 24, 0xFFu);
}

TEST(JpegDecode, RestartMarkerNumbersAreNotChecked) {
    Bytes f = fixture("photo422_restart.jpg");
    Pixels ref = decodeJpeg(f);
    ASSERT_GT(ref.w, 0);
    size_t sos = 2;
    while (f[sos + 1] != 0xDA) sos += 2 + size_t(f[sos + 2] << 8 | f[sos + 3]);
    int renumbered = 0;
    for (size_t i = sos; i + 1 < f.size(); i++)
        if (f[i] == 0xFF && f[i + 1] >= 0xD0 && f[i + 1] <= 0xD7) f[i + 1] = 0xD5, renumbered++;
    ASSERT_GT(renumbered, 2);
    EXPECT_EQ(decodeJpeg(f).px, ref.px);
    // Removing the markers while keeping DRI desynchronises nothing fatal:
    // the decoder skips to the next marker and carries on.
    Bytes none;
    for (size_t i = 0; i < f.size(); i++) {
        if (i > sos && f[i] == 0xFF && i + 1 < f.size() && f[i + 1] == 0xD5) {
            i++;
            continue;
        }
        none.push_back(f[i]);
    }
    EXPECT_EQ(decodeJpeg(none).w, ref.w);
}

TEST(JpegDecode, HuffmanTablesThatOverSubscribeAreRefused) {
    Bytes f = fixture("grey.jpg");
    size_t dht = findMarker(f, 0xC4);
    ASSERT_NE(dht, std::string::npos);
    // Three codes of length 1: more than the code space holds. Keep the
    // symbol count the same by moving counts from other lengths.
    Bytes b = f;
    int n = 0;
    for (int i = 0; i < 16; i++) n += b[dht + 5 + size_t(i)];
    ASSERT_GE(n, 3);
    for (int i = 0; i < 16; i++) b[dht + 5 + size_t(i)] = 0;
    b[dht + 5] = 3;
    b[dht + 6] = uint8_t(n - 3);
    EXPECT_EQ(decodeJpeg(b).w, 0);
}

TEST(JpegDecode, PublicEntryPointGivesAnImageOrNull) {
    Bytes f = fixture("grey.jpg");
    Ref<JXImage> img = JXJpeg::decode(f.data(), int32_t(f.size()));
    ASSERT_TRUE(img);
    Pixels want = readPnm(fixture("grey.pgm"));
    ASSERT_EQ(img->width(), want.w);
    ASSERT_EQ(img->height(), want.h);
    EXPECT_TRUE(std::equal(want.px.begin(), want.px.end(), img->pixels()));
    EXPECT_FALSE(JXJpeg::decode(f.data(), int32_t(f.size() / 2)));
    EXPECT_FALSE(JXJpeg::decode(nullptr, 10));
    EXPECT_FALSE(JXJpeg::decode(f.data(), 0));
}

namespace {

// The file up to the end of its SOS segment (no entropy data).
size_t scanDataStart(const Bytes& f) {
    size_t p = 2;
    while (p + 4 <= f.size() && !(f[p] == 0xFF && f[p + 1] == 0xDA)) p += 2 + size_t(f[p + 2] << 8 | f[p + 3]);
    return p + 2 + size_t(f[p + 2] << 8 | f[p + 3]);
}

// The fixture with its frame declared w x h and its scan data ending at once
// (the SOS segment is followed straight by EOI).
Bytes hugeFrameNoData(const char* name, uint16_t w, uint16_t h) {
    Bytes f = fixture(name);
    size_t sof = findMarker(f, 0xC0);
    f[sof + 5] = uint8_t(h >> 8), f[sof + 6] = uint8_t(h);
    f[sof + 7] = uint8_t(w >> 8), f[sof + 8] = uint8_t(w);
    f.resize(scanDataStart(f));
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

}  // namespace

// A few bytes declaring a big frame whose scan data ends at once: only the
// block being read when the data ran out is decoded (from zero bits); every
// later block is flat mid-grey, as if it held no coefficients.
TEST(JpegDecode, ScanDataThatEndsLeavesTheRestFlat) {
    struct {
        const char* name;
        int reach;  // pixels the first MCU's junk may touch, upsampling included
    } rows[] = {{"grey.jpg", 8}, {"photo420.jpg", 17}};
    for (auto& r : rows) {
        Bytes f = hugeFrameNoData(r.name, 640, 480);
        ASSERT_LT(f.size(), 700u) << r.name;
        Pixels p = decodeJpeg(f);
        ASSERT_EQ(p.w, 640) << r.name;
        ASSERT_EQ(p.h, 480) << r.name;
        int64_t notFlat = 0;
        for (int32_t y = 0; y < p.h; y++)
            for (int32_t x = 0; x < p.w; x++)
                if ((x >= r.reach || y >= r.reach) && p.px[size_t(y) * 640 + size_t(x)] != 0xFF808080u) notFlat++;
        EXPECT_EQ(notFlat, 0) << r.name;
    }
}

// Data that ends inside one restart interval resumes at the next restart
// marker: later intervals decode exactly as in the whole file.
TEST(JpegDecode, ScanDataResumesAtTheNextRestartMarker) {
    Bytes f = fixture("photo422_restart.jpg");
    Pixels ref = decodeJpeg(f);
    ASSERT_EQ(ref.w, 37);
    // One restart interval per row of 16x8 MCUs; empty the first interval.
    size_t at = scanDataStart(f), rst = at;
    while (!(f[rst] == 0xFF && f[rst + 1] >= 0xD0 && f[rst + 1] <= 0xD7)) rst++;
    Bytes cut(f.begin(), f.begin() + long(at));
    cut.insert(cut.end(), f.begin() + long(rst), f.end());
    Pixels p = decodeJpeg(cut);
    ASSERT_EQ(p.w, ref.w);
    ASSERT_EQ(p.h, ref.h);
    for (int32_t y = 0; y < p.h; y++)
        for (int32_t x = 0; x < p.w; x++) {
            const size_t i = size_t(y) * size_t(p.w) + size_t(x);
            if (y >= 8) {
                EXPECT_EQ(p.px[i], ref.px[i]) << x << "," << y;
            } else if (x >= 17) {
                EXPECT_EQ(p.px[i], 0xFF808080u) << x << "," << y;
            }
        }
    // A marker other than a restart keeps the rest of the scan flat.
    Bytes eoi(f.begin(), f.begin() + long(at));
    eoi.insert(eoi.end(), {0xFF, 0xD9});
    Pixels e = decodeJpeg(eoi);
    ASSERT_EQ(e.w, ref.w);
    for (size_t i = 0; i < e.px.size(); i++) {
        if (i % size_t(e.w) >= 17 || i / size_t(e.w) >= 8) {
            EXPECT_EQ(e.px[i], 0xFF808080u) << i;
        }
    }
}

// Whether the decoder's AVX2 code may be run directly on this CPU.
static bool cpuHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The vector inverse transform gives the scalar transform's bytes for any
// block, from sparse to every coefficient at the largest magnitude it takes,
// and blocks beyond that fall back to the scalar code.
TEST(JpegDecode, VectorAndScalarInverseTransformsAgree) {
    // A decode builds the shared tables; the transform alone does not.
    jpegBuildRange();
    std::mt19937 rng(31);
    Ref<JXJpegDecoder> d = make<JXJpegDecoder>();
    JXJpegComp* c = d->comp(0);
    c->bw = 2;
    c->bh = 1;
    c->plane = static_cast<uint8_t*>(std::malloc(2 * 64));
    ASSERT_NE(c->plane, nullptr);
    // Largest magnitude, how many coefficients are set (0: only the DC).
    const struct {
        int32_t mag, count;
    } kinds[] = {{1, 64},    {60, 3},     {300, 20},    {1095, 64},      {1095, 1},  {1096, 64},
                 {4000, 64}, {40000, 10}, {1 << 22, 64}, {1 << 30, 0}, {1095, 0}, {70000, 0}};
    for (auto& k : kinds) {
        for (int round = 0; round < 300; round++) {
            std::fill(std::begin(d->blk), std::end(d->blk), 0);
            int32_t mx = 0;
            for (int i = 0; i < std::max(k.count, 1); i++) {
                int32_t at = k.count == 64 ? i : k.count == 0 ? 0 : int32_t(rng() % 64);
                // Every other round puts the extremes in, to reach the sums' limits.
                int32_t v = round % 2 ? (rng() % 2 ? k.mag : -k.mag)
                                      : int32_t(int64_t(rng() % (2 * uint64_t(k.mag) + 1)) - k.mag);
                d->blk[at] = v;
                mx |= v < 0 ? -v : v;
            }
            d->blkMax = mx;
            // The decoder lists the coefficients after the DC that it wrote.
            d->blkUsedCount = 0;
            for (int i = 1; i < 64; i++)
                if (d->blk[i]) d->blkUsed[d->blkUsedCount++] = uint8_t(i);
            // Scalar, SSE2, AVX2 (where the CPU has it).
            uint8_t got[3][64];
            for (int vec = 0; vec < 3; vec++) {
                d->vector = vec >= 1;
                d->wide = vec == 2 && cpuHasAvx2();
                d->idct(c, 1, 0);
                for (int y = 0; y < 8; y++) std::memcpy(got[vec] + 8 * y, c->plane + 16 * y + 8, 8);
            }
            ASSERT_EQ(0, std::memcmp(got[0], got[1], 64)) << "magnitude " << k.mag << " round " << round;
            ASSERT_EQ(0, std::memcmp(got[0], got[2], 64)) << "magnitude " << k.mag << " round " << round;
        }
    }
}

// Every (Cb, Cr) pair with Y across its range: the vector colour conversion
// gives the scalar code's pixels, rounding included.
TEST(JpegDecode, VectorAndScalarColourConversionAgree) {
    jpegBuildRange();
    jpegBuildClamp();
    std::vector<int> ys;
    for (int y = 0; y < 256; y += 5) ys.push_back(y);
    ys.push_back(255);
    const int32_t w = 256, h = int32_t(ys.size()) * 256;
    Pixels got[3];
    for (int vec = 0; vec < 3; vec++) {
        Ref<JXJpegDecoder> d = make<JXJpegDecoder>();
        d->width = w;
        d->height = h;
        d->ncomp = 3;
        d->hmax = d->vmax = 1;
        d->vector = vec >= 1;
        d->wide = vec == 2 && cpuHasAvx2();
        for (int i = 0; i < 3; i++) {
            JXJpegComp* c = d->comp(i);
            c->h = c->v = 1;
            c->bw = w / 8;
            c->bh = h / 8;
            c->covered = true;
            c->plane = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h)));
            ASSERT_NE(c->plane, nullptr);
        }
        for (int32_t r = 0; r < h; r++)
            for (int32_t x = 0; x < w; x++) {
                size_t at = size_t(r) * size_t(w) + size_t(x);
                d->comp(0)->plane[at] = uint8_t(ys[size_t(r / 256)]);
                d->comp(1)->plane[at] = uint8_t(r % 256);
                d->comp(2)->plane[at] = uint8_t(x);
            }
        ASSERT_TRUE(d->image(got[vec]));
    }
    for (int vec = 1; vec < 3; vec++)
        for (size_t i = 0; i < got[0].px.size(); i++)
            ASSERT_EQ(got[0].px[i], got[vec].px[i]) << "path " << vec << " Y " << ys[i / (256 * 256)] << " Cb "
                                                    << (i / 256) % 256 << " Cr " << i % 256;
}

namespace {

// The file decoded with every scan into whole planes, converted at the end.
Pixels decodeIntoPlanes(const Bytes& f) {
    Ref<JXJpegDecoder> d = make<JXJpegDecoder>();
    d->data = f.data();
    d->len = int32_t(f.size());
    d->vector = jxMediaVectorCode();
    d->wide = jxMediaWideVectorCode();
    d->noStream = true;
    Pixels p;
    if (!d->parse() || !d->image(p)) return Pixels{};
    return p;
}

// The file with `more` put just before its EOI.
Bytes beforeEoi(const Bytes& f, const Bytes& more) {
    Bytes b(f.begin(), f.end() - 2);
    b.insert(b.end(), more.begin(), more.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

}  // namespace

// A scan of every component is converted a row of MCUs at a time while it
// is decoded; its pixels are those of whole planes converted at the end,
// on every code path, including scans whose data ends early and files that
// go on after the scan in ways that change its pixels.
TEST(JpegDecode, ConvertingWhileDecodingGivesTheWholePlanesPixels) {
    media_test::VectorCodeRestore restore;
    Bytes f420 = fixture("photo420.jpg"), f422 = fixture("photo422_restart.jpg");
    const size_t scan = scanDataStart(f420);
    size_t sos = scan;
    while (!(f420[sos] == 0xFF && f420[sos + 1] == 0xDA)) sos--;
    // A second scan header whose data ends at once (its blocks are flat),
    // and an Adobe marker for RGB.
    const Bytes againScan(f420.begin() + long(sos), f420.begin() + long(scan));
    const Bytes adobeRgb = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    // The frame header again: a new frame that no scan reaches (zeros).
    const size_t sof = findMarker(f420, 0xC0);
    const Bytes againFrame(f420.begin() + long(sof),
                           f420.begin() + long(sof + 2 + size_t(f420[sof + 2] << 8 | f420[sof + 3])));
    Bytes cut(f420.begin(), f420.begin() + long(scan + (f420.size() - scan) / 2));
    if (cut.back() == 0xFF) cut.pop_back();
    cut.insert(cut.end(), {0xFF, 0xD9});
    struct {
        const char* name;
        Bytes file;
    } rows[] = {
        {"4:2:0", f420},
        {"4:2:2 with restarts", f422},
        {"data ends mid-scan", cut},
        {"data ends at once, tall frame", hugeFrameNoData("photo420.jpg", 64, 200)},
        {"second scan after it", beforeEoi(f420, againScan)},
        {"RGB marker after it", beforeEoi(f420, adobeRgb)},
        {"frame header after it", beforeEoi(f420, againFrame)},
    };
    for (int vec : {2, 1, 0}) {
        jxMediaSetVectorCode(vec > 0);
        jxMediaSetWideVectorCode(vec > 1);
        for (auto& r : rows) {
            Pixels planes = decodeIntoPlanes(r.file);
            Pixels got = decodeJpeg(r.file);
            ASSERT_GT(planes.w, 0) << r.name;
            ASSERT_EQ(got.w, planes.w) << r.name;
            ASSERT_EQ(got.h, planes.h) << r.name;
            EXPECT_EQ(got.px, planes.px) << r.name << " vector " << vec;
        }
    }
    // What follows the scan does change the pixels.
    EXPECT_NE(decodeJpeg(beforeEoi(f420, adobeRgb)).px, decodeJpeg(f420).px);
    EXPECT_NE(decodeJpeg(beforeEoi(f420, againScan)).px, decodeJpeg(f420).px);
    EXPECT_NE(decodeJpeg(beforeEoi(f420, againFrame)).px, decodeJpeg(f420).px);
}

// Damaged files (bytes changed anywhere, data cut short) decode to the same
// result either way: the same pixels, or refused both times.
TEST(JpegDecode, DamagedFilesConvertWhileDecodingAsWholePlanes) {
    std::mt19937 rng(44);
    for (const char* name : {"photo420.jpg", "photo422_restart.jpg"}) {
        const Bytes good = fixture(name);
        const size_t scan = scanDataStart(good);
        for (int round = 0; round < 150; round++) {
            Bytes f = good;
            // Mostly the entropy data; now and then the headers too.
            const size_t from = round % 5 == 0 ? 2 : scan;
            for (int k = 0, n = 1 + int(rng() % 3); k < n; k++) f[from + rng() % (f.size() - from)] = uint8_t(rng());
            if (round % 3 == 0) {
                f.resize(scan + rng() % (f.size() - scan));
                f.insert(f.end(), {0xFF, 0xD9});
            }
            Pixels planes = decodeIntoPlanes(f), got = decodeJpeg(f);
            ASSERT_EQ(got.w, planes.w) << name << " round " << round;
            ASSERT_EQ(got.h, planes.h) << name << " round " << round;
            ASSERT_EQ(got.px, planes.px) << name << " round " << round;
        }
    }
}
