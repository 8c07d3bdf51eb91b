// The caller's pixel limit of the JPEG and PNG decoders: small files that
// declare a huge picture are refused from their headers under the limit,
// before anything the size of the picture is allocated, and decode as before
// without one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "media_test_util.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXPngEncode.h"

#if defined(__SANITIZE_ADDRESS__)
#define JX_TEST_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_TEST_HEAP_HOOKS 1
#endif
#endif
#ifdef JX_TEST_HEAP_HOOKS
// The sanitizer runtime's allocator interface (its header comes with clang only).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

using namespace media_test;

namespace {

constexpr int64_t kHundredMegapixels = 100'000'000;
constexpr uint16_t kBombSide = 16384;  // 16384 x 16384: 268 megapixels, 1 GiB of pixel words

// The most heap in use, above what was in use at start, while f runs: the
// sanitizer's allocator is asked after every allocation. The hooks stay
// installed (they cannot be removed) but do nothing outside a measurement.
#ifdef JX_TEST_HEAP_HOOKS
std::atomic<bool> gMeasuring{false};
std::atomic<size_t> gPeak{0};
void onMalloc(const volatile void*, size_t) {
    if (!gMeasuring.load(std::memory_order_relaxed)) return;
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t seen = gPeak.load(std::memory_order_relaxed);
    while (now > seen && !gPeak.compare_exchange_weak(seen, now)) {
    }
}
void onFree(const volatile void*) {}
#endif

template <class F>
int64_t peakHeapGrowth(F&& f) {
#ifdef JX_TEST_HEAP_HOOKS
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    if (!installed) return -1;
    const size_t base = __sanitizer_get_current_allocated_bytes();
    gPeak = base;
    gMeasuring = true;
    f();
    gMeasuring = false;
    return int64_t(gPeak.load()) - int64_t(base);
#else
    f();
    return -1;  // no allocator statistics in this build
#endif
}

// The fixture with its frame declared w x h and its scan data ending at once:
// a few hundred bytes that the decoder, unlimited, turns into a whole picture.
Bytes jpegBomb(const char* name, uint16_t w, uint16_t h) {
    Bytes f = fixture(name);
    size_t p = 2;
    while (p + 4 <= f.size() && !(f[p] == 0xFF && (f[p + 1] == 0xC0 || f[p + 1] == 0xC1)))
        p += 2 + size_t(f[p + 2] << 8 | f[p + 3]);
    if (p + 9 > f.size()) return {};
    f[p + 5] = uint8_t(h >> 8), f[p + 6] = uint8_t(h);
    f[p + 7] = uint8_t(w >> 8), f[p + 8] = uint8_t(w);
    while (p + 4 <= f.size() && !(f[p] == 0xFF && f[p + 1] == 0xDA)) p += 2 + size_t(f[p + 2] << 8 | f[p + 3]);
    f.resize(p + 2 + size_t(f[p + 2] << 8 | f[p + 3]));
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

// A one-bit grey PNG of side x side all-zero pixels: 2 KiB scanlines that
// deflate to almost nothing, so the whole picture is there in a small file.
Bytes pngBomb(uint32_t side) {
    const size_t rowBytes = (side + 7) / 8 + 1;
    Bytes scan(rowBytes * side, 0);
    JXByteBuf z;
    if (!JXPngEncode::zlib(scan.data(), int32_t(scan.size()), z)) return {};
    Bytes f = pngSignature();
    chunk(f, "IHDR", ihdr(side, side, 1, 0));
    chunk(f, "IDAT", Bytes(z.bytes, z.bytes + z.length));
    chunk(f, "IEND", {});
    return f;
}

struct Bomb {
    const char* name;
    Bytes file;
    bool (*decodeInto)(const uint8_t*, int32_t, JXPixelTarget&, int64_t);
    Ref<JXImage> (*decode)(const uint8_t*, int32_t, int64_t);
};

std::vector<Bomb> bombs() {
    return {
        {"jpeg grey", jpegBomb("grey.jpg", kBombSide, kBombSide), JXJpeg::decodeInto, JXJpeg::decode},
        {"jpeg 4:2:0", jpegBomb("photo420.jpg", kBombSide, kBombSide), JXJpeg::decodeInto, JXJpeg::decode},
        {"png 1-bit", pngBomb(kBombSide), JXPng::decodeInto, JXPng::decode},
    };
}

}  // namespace

TEST(DecodeLimit, BombsAreRefusedUnderTheCallersLimitWithoutBigAllocations) {
    for (Bomb& b : bombs()) {
        ASSERT_FALSE(b.file.empty()) << b.name;
        ASSERT_LT(b.file.size(), 256u * 1024) << b.name;
        Pixels p;
        bool ok = true;
        const int64_t peak = peakHeapGrowth(
            [&] { ok = b.decodeInto(b.file.data(), int32_t(b.file.size()), p, kHundredMegapixels); });
        EXPECT_FALSE(ok) << b.name;
        EXPECT_FALSE(p.asked) << b.name;
        if (peak >= 0) {
            EXPECT_LT(peak, 20 * 1024 * 1024) << b.name;
        }
        Ref<JXImage> img;
        const int64_t peakImage =
            peakHeapGrowth([&] { img = b.decode(b.file.data(), int32_t(b.file.size()), kHundredMegapixels); });
        EXPECT_FALSE(img) << b.name;
        if (peakImage >= 0) {
            EXPECT_LT(peakImage, 20 * 1024 * 1024) << b.name;
        }
    }
}

// The limit counts pixels, both sides included: a picture of exactly the limit
// decodes, one more pixel in either direction is refused; the limit never
// raises the decoders' own bound.
TEST(DecodeLimit, ExactlyTheLimitDecodesOneMorePixelDoesNot) {
    struct {
        const char* name;
        uint16_t w, h;
        int64_t limit;
        bool ok;
    } rows[] = {
        {"at the limit", 64, 48, 64 * 48, true},
        {"one row more", 64, 49, 64 * 48, false},
        {"one column more", 65, 48, 64 * 48, false},
        {"a long line within it", 3072, 1, 64 * 48, true},
        {"limit 0 refuses all", 8, 8, 0, false},
        {"negative limit refuses all", 8, 8, -1, false},
        {"limit above the decoders' own", 8, 8, int64_t(1) << 40, true},
    };
    for (auto& r : rows) {
        Bytes jpeg = jpegBomb("grey.jpg", r.w, r.h);
        Pixels pj;
        EXPECT_EQ(JXJpeg::decodeInto(jpeg.data(), int32_t(jpeg.size()), pj, r.limit), r.ok) << "jpeg " << r.name;
        if (r.ok) {
            EXPECT_EQ(pj.w * pj.h, int32_t(r.w) * r.h) << "jpeg " << r.name;
        }

        Bytes scan(((r.w + 7) / 8 + 1) * size_t(r.h), 0);
        Bytes png = pngSignature();
        chunk(png, "IHDR", ihdr(r.w, r.h, 1, 0));
        chunk(png, "IDAT", zlibStored(scan));
        chunk(png, "IEND", {});
        Pixels pp;
        EXPECT_EQ(JXPng::decodeInto(png.data(), int32_t(png.size()), pp, r.limit), r.ok) << "png " << r.name;
        if (r.ok) {
            EXPECT_EQ(pp.w * pp.h, int32_t(r.w) * r.h) << "png " << r.name;
        }
    }
    // Without a limit the decoders take what they always took.
    Bytes big = jpegBomb("photo420.jpg", 4000, 3000);
    Pixels p;
    EXPECT_TRUE(JXJpeg::decodeInto(big.data(), int32_t(big.size()), p));
    EXPECT_EQ(p.w, 4000);
}
