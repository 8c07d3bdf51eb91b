// The AppKit bridge's plain logic: stroke walking and styles, the weight
// scale, clip radii, bitmap layouts, the pixel-image cache, wheel packing and
// clock wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/appkit/jx_ak_core.h"

namespace {

// ---- strokes -----------------------------------------------------------------------------
struct PathText {
    std::string s;
    static void move(void* c, double x, double y) { add(c, "M", {x, y}); }
    static void line(void* c, double x, double y) { add(c, "L", {x, y}); }
    static void curve(void* c, double a, double b, double d, double e, double x, double y) {
        add(c, "C", {a, b, d, e, x, y});
    }
    static void close(void* c) { add(c, "Z", {}); }
    static void add(void* c, const char* op, std::vector<double> v) {
        std::string& s = static_cast<PathText*>(c)->s;
        if (!s.empty()) s += ' ';
        s += op;
        for (double d : v) s += ' ' + std::to_string(int(d));
    }
};

TEST(AppKitCore, StrokeWalkTable) {
    struct Case {
        std::vector<int32_t> ops;
        const char* path;
    } cases[] = {
        {{0, 1, 2, 1, 3, 4, 3}, "M 1 2 L 3 4 Z"},
        {{1, 5, 6, 1, 7, 8}, "M 5 6 L 7 8"},                  // a line without a current point moves
        {{2, 1, 2, 3, 4, 5, 6, 1, 0, 0}, "M 5 6 L 0 0"},      // so does a curve, to its end point
        {{0, 0, 0, 2, 1, 2, 3, 4, 5, 6}, "M 0 0 C 1 2 3 4 5 6"},
        {{3, 0, 1, 1, 3, 3}, "M 1 1 Z Z"},                    // a close with no current point is skipped
        {{0, 1, 1, 9, 1, 5, 5}, "M 1 1"},                     // a word that is no opcode ends the walk
        {{0, 1, 1, -1, 1, 5, 5}, "M 1 1"},
        {{0, 1, 1, 2, 1, 2, 3}, "M 1 1"},                     // a curve cut short ends it
        {{0, 1}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        PathText p;
        const jx_ak_path_sink sink{&p, PathText::move, PathText::line, PathText::curve, PathText::close};
        jx_ak_stroke_walk(c.ops.data(), int32_t(c.ops.size()), &sink);
        EXPECT_EQ(p.s, c.path);
    }
}

TEST(AppKitCore, CapsJoinsAndDashes) {
    // {start, end, cap}: the larger value picks one cap for both ends.
    const int32_t caps[][3] = {{0, 0, 0}, {1, 0, 1}, {1, 2, 2}, {2, 1, 2}, {3, 0, 0}, {0, 3, 0}, {-5, 1, 1}};
    for (const auto& c : caps) EXPECT_EQ(jx_ak_cap_style(c[0], c[1]), c[2]) << c[0] << "," << c[1];
    const int32_t joins[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& j : joins) EXPECT_EQ(jx_ak_join_style(j[0]), j[1]);

    const int32_t dash[10] = {4, 0, -3, 2, 5, 6, 7, 8, 9, 10};
    double out[JX_AK_MAX_DASH] = {};
    ASSERT_EQ(jx_ak_dash_pattern(dash, 10, out), 8);
    const double want[8] = {4, 1, 1, 2, 5, 6, 7, 8};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], want[k]) << k;
    EXPECT_EQ(jx_ak_dash_pattern(dash, 0, out), 0);
    EXPECT_EQ(jx_ak_dash_pattern(nullptr, 3, out), 0);
}

// ---- fonts and clips ----------------------------------------------------------------------
TEST(AppKitCore, WeightScale) {
    const struct {
        int32_t w;
        double v;
    } cases[] = {{0, -0.8},  {100, -0.8}, {101, -0.4}, {300, -0.4}, {301, 0.0}, {400, 0.0},
                 {401, 0.23}, {500, 0.23}, {501, 0.3}, {600, 0.3},   {601, 0.4}, {700, 0.4},
                 {701, 0.56}, {800, 0.56}, {801, 0.62}, {900, 0.62}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(jx_ak_font_weight(c.w), c.v) << c.w;
}

TEST(AppKitCore, SizesWidthsAndRadii) {
    EXPECT_EQ(jx_ak_font_size(0), 12.0);
    EXPECT_EQ(jx_ak_font_size(-4), 12.0);
    EXPECT_EQ(jx_ak_font_size(1), 1.0);
    EXPECT_EQ(jx_ak_ceil_points(10.2), 11);
    EXPECT_EQ(jx_ak_ceil_points(10.0), 10);
    EXPECT_EQ(jx_ak_ceil_points(0.0), 0);
    EXPECT_EQ(jx_ak_ceil_points(NAN), 0);
    EXPECT_EQ(jx_ak_ceil_points(1e12), 2147483647);
    EXPECT_EQ(jx_ak_clip_radius(20, 10, 15), 5.0);
    EXPECT_EQ(jx_ak_clip_radius(21, 30, 15), 10.5);
    EXPECT_EQ(jx_ak_clip_radius(100, 100, 8), 8.0);
    EXPECT_EQ(jx_ak_clip_radius(100, 100, -2), -2.0);
}

// ---- pixels and the image cache ------------------------------------------------------------
TEST(AppKitCore, BitmapLayouts) {
    EXPECT_EQ(jx_ak_bitmap_info(1), 0x2004u);
    EXPECT_EQ(jx_ak_bitmap_info(0), 3u);
    EXPECT_EQ(jx_ak_bitmap_info(7), 3u);
}

class PixCacheTest : public ::testing::Test {
protected:
    static inline std::vector<intptr_t> released;
    static void release(void* image) { released.push_back(reinterpret_cast<intptr_t>(image)); }
    void SetUp() override {
        released.clear();
        std::memset(&c, 0, sizeof c);
        c.release = release;
    }
    void TearDown() override { jx_ak_pixcache_clear(&c); }
    // Looks the buffer up and, on a miss, "makes" image number `id`.
    intptr_t draw(const uint8_t* data, int32_t w, int32_t h, int32_t format, intptr_t id) {
        if (void* img = jx_ak_pixcache_find(&c, data, w, h, format)) return reinterpret_cast<intptr_t>(img);
        uint8_t* copy = jx_ak_pixcache_prepare(&c, data, w, h, format);
        if (!copy) return 0;
        EXPECT_NE(copy, data);
        EXPECT_EQ(std::memcmp(copy, data, size_t(w) * 4 * size_t(h)), 0);
        jx_ak_pixcache_commit(&c, reinterpret_cast<void*>(id));
        return id;
    }
    jx_ak_pixcache c;
};

TEST_F(PixCacheTest, SameBufferReusesItsImage) {
    std::vector<uint32_t> px(16, 0xFF00FF00u);
    const auto* p = reinterpret_cast<const uint8_t*>(px.data());
    EXPECT_EQ(draw(p, 4, 4, 1, 1), 1);
    EXPECT_EQ(draw(p, 4, 4, 1, 2), 1);
    EXPECT_EQ(draw(p, 4, 4, 0, 3), 3);  // another format is another image
    EXPECT_EQ(draw(p, 2, 8, 1, 4), 4);  // and so is another shape
    EXPECT_TRUE(released.empty());
}

TEST_F(PixCacheTest, ChangedPixelsAtTheSameAddressDrawTheNewPicture) {
    std::vector<uint32_t> px(16, 0xFF00FF00u);
    const auto* p = reinterpret_cast<const uint8_t*>(px.data());
    EXPECT_EQ(draw(p, 4, 4, 1, 1), 1);
    px[5] = 0xFFFF0000u;  // the caller redraws its buffer, or frees it and a new image lands there
    EXPECT_EQ(draw(p, 4, 4, 1, 2), 2);
}

TEST_F(PixCacheTest, NinthBufferEvictsTheOldestAndReleasesIt) {
    std::vector<std::vector<uint32_t>> bufs(9, std::vector<uint32_t>(4));
    for (size_t k = 0; k < bufs.size(); ++k) bufs[k].assign(4, uint32_t(k));
    for (size_t k = 0; k < 8; ++k) draw(reinterpret_cast<const uint8_t*>(bufs[k].data()), 2, 2, 1, intptr_t(10 + k));
    EXPECT_TRUE(released.empty());
    draw(reinterpret_cast<const uint8_t*>(bufs[8].data()), 2, 2, 1, 18);
    EXPECT_EQ(released, std::vector<intptr_t>{10});
    EXPECT_EQ(draw(reinterpret_cast<const uint8_t*>(bufs[0].data()), 2, 2, 1, 19), 19);  // gone
    EXPECT_EQ(draw(reinterpret_cast<const uint8_t*>(bufs[2].data()), 2, 2, 1, 20), 12);  // still there
    // Freeing a caller's buffer leaves the cache intact: it keeps its own copies.
    bufs[3].clear();
    bufs[3].shrink_to_fit();
    jx_ak_pixcache_clear(&c);
    EXPECT_EQ(released.size(), 10u);
}

TEST_F(PixCacheTest, UnusableBuffersAreRefused) {
    uint32_t px[4] = {};
    EXPECT_EQ(draw(nullptr, 2, 2, 1, 1), 0);
    EXPECT_EQ(draw(reinterpret_cast<const uint8_t*>(px), 0, 2, 1, 1), 0);
    EXPECT_EQ(draw(reinterpret_cast<const uint8_t*>(px), 2, -1, 1, 1), 0);
    jx_ak_pixcache_commit(&c, nullptr);  // a failed image empties its slot
    EXPECT_TRUE(released.empty());
}

// ---- input and clocks --------------------------------------------------------------------------
TEST(AppKitCore, WheelAmounts) {
    const struct {
        double d;
        int32_t precise, amount;
    } cases[] = {{-12.5, 1, -12}, {-1, 0, -100}, {2.7, 1, 2}, {3, 0, 300}, {400, 0, -25536}, {NAN, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(jx_ak_wheel_amount(c.d, c.precise), c.amount) << c.d;
    EXPECT_EQ(jx_ak_wheel_extra(3, -12), (3 << 16) | 0xFFF4);
    EXPECT_EQ(jx_ak_wheel_extra(63, 100) >> 16, 63);
}

// Past 2^31 the count used to be converted with undefined behaviour (after
// about 36 minutes of microseconds); it now wraps like a tick counter.
TEST(AppKitCore, ClockCountsWrapInsteadOfOverflowing) {
    const struct {
        double count;
        int32_t want;
    } cases[] = {{0, 0},
                 {1500.7, 1500},
                 {2147483647.0, INT32_MAX},
                 {2147483648.0, INT32_MIN},
                 {36.0 * 60 * 1e6, int32_t(uint32_t(2160000000u))},
                 {4294967296.0, 0},
                 {4294967297.5, 1},
                 {-5, 0},
                 {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(jx_ak_clock_wrap(c.count), c.want) << c.count;
}

}  // namespace

// ---- native controls -----------------------------------------------------------------------------
namespace {

TEST(AKCoreControls, AutoresizeMasksTranslateForTheFlippedDrawView) {
    // Toolkit: left 1, right 2, top 4, bottom 8, flexible width 16, flexible height 32.
    // AppKit: min-x margin 1, width 2, min-y margin 8, height 16; the max margins never.
    const struct {
        int32_t mask;
        uint32_t want;
    } rows[] = {
        {0, 0},        {1, 0},       {2, 1},  {1 | 2, 2},  {16, 2},  {16 | 2, 2 | 1},
        {4, 0},        {8, 8},       {4 | 8, 16}, {32, 16}, {32 | 8, 16 | 8},
        {1 | 8, 8},    {2 | 4, 1},   {63, 2 | 16},
    };
    for (const auto& r : rows) EXPECT_EQ(jx_ak_autoresize_mask(r.mask), r.want) << r.mask;
}

TEST(AKCoreControls, TextIsCutOnlyAtCharacterBoundaries) {
    const struct {
        const char* s;
        int32_t room, want;
    } rows[] = {
        {"abcdefghij", 7, 7},
        {"abc", 7, 3},
        {"abcdef\xC3\xA9", 7, 6},          // é would straddle the limit
        {"abcde\xC3\xA9", 7, 7},
        {"a\xE2\x9C\x93\xE2\x9C\x93", 6, 4},  // a three-byte mark cut after one byte
        {"\xF0\x9F\x98\x80", 3, 0},
        {"xyz", 0, 0},
        {nullptr, 5, 0},
        {"\x80\x80\x80", 2, 0},            // stray continuation bytes: nothing whole fits
    };
    for (const auto& r : rows) EXPECT_EQ(jx_ak_utf8_fit(r.s, r.room), r.want) << (r.s ? r.s : "(null)") << ' ' << r.room;
}

TEST(AKCoreControls, PixelWordsBecomeStraightRGBABytes) {
    const uint32_t px[3] = {0x80FF0000u, 0x00000000u, 0xFF102030u};
    uint8_t out[12] = {};
    jx_ak_argb_to_rgba(px, 3, out);
    const uint8_t want[12] = {0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0x10, 0x20, 0x30, 0xFF};
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
    jx_ak_argb_to_rgba(nullptr, 3, out);  // refused, nothing written
    EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
}

}  // namespace
