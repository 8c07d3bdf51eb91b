#include <gtest/gtest.h>

#include <climits>

#include "foundation/String.h"
#include "support/JXTestGraphics.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXImage.h"

namespace {

// Every pixel of img as a row-major list, to compare whole images at once.
std::vector<uint32_t> dump(const JXImage* img) {
    std::vector<uint32_t> v;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) v.push_back(img->pixelRaw(x, y));
    return v;
}

// A w x h image whose pixel (x, y) is 0xFF000000 | (y * 16 + x + 1).
Ref<JXImage> numbered(int w, int h) {
    auto img = JXImage::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->setPixelRaw(x, y, 0xFF000000u | uint32_t(y * 16 + x + 1));
    return img;
}

TEST(JXImage, MakeAndPixelAccess) {
    auto tiny = JXImage::make(0, -3);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
    EXPECT_EQ(tiny->pixelRaw(0, 0), 0u);

    auto img = JXImage::make(3, 2);
    EXPECT_STREQ(img->description()->cString(), "<JXImage>(3, 2)");
    img->setPixel(2, 1, JXColor::rgba(0x12, 0x34, 0x56, 128));
    EXPECT_EQ(img->pixelRaw(2, 1), 0x80123456u);  // stored, not blended
    EXPECT_EQ(img->pixels()[2 + 1 * 3], 0x80123456u);
    img->setPixelRaw(3, 0, 7);                     // out of bounds: skipped
    img->setPixelRaw(-1, 0, 7);
    EXPECT_EQ(img->pixelRaw(3, 0), 0u);
    auto outside = img->pixelAt(-1, 0);
    EXPECT_TRUE(outside->isEqualTo(JXColor::clear()));
    EXPECT_TRUE(img->pixelAt(2, 1)->isEqualTo(JXColor::rgba(0x12, 0x34, 0x56, 128)));

    auto empty = make<JXImage>();
    EXPECT_FALSE(empty->inBounds(0, 0));
    EXPECT_EQ(empty->pixelRaw(0, 0), 0u);
    empty->fill(JXColor::red());  // no pixels: nothing to do
}

TEST(JXImage, PackUnpack) {
    auto c = JXColor::rgba(0x12, 0x34, 0x56, 0x78);
    EXPECT_EQ(JXImage::pack(c), 0x78123456u);
    EXPECT_TRUE(JXImage::unpack(0x78123456u)->isEqualTo(c));
}

// Sizes read from file headers reach make(); no size may lead to an undersized
// allocation, so sizes whose pixel count would not fit are refused.
TEST(JXImage, UnreasonableSizesAreRefused) {
    struct { int32_t w, h; bool ok; } rows[] = {
        {65536, 65536, false},  // 2^32 pixels: wraps to 0 in 32 bits
        {65537, 65537, false},  // wraps to a small positive count in 32 bits
        {INT_MAX, 2, false},
        {INT_MAX, 1, false},
        {16384, 16385, false},
        {16384, 1, true},
        {1, 1, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(JXImage::sizeAllowed(row.w, row.h), row.ok) << row.w << "x" << row.h;
        if (!row.ok) {
            EXPECT_FALSE(JXImage::make(row.w, row.h)) << row.w << "x" << row.h;
        }
    }
    auto img = JXImage::make(4, 4);
    EXPECT_FALSE(img->subImage(0, 0, 65536, 65536));
}

TEST(JXImage, FillAndFillRectClipPerPixel) {
    auto img = JXImage::make(3, 3);
    img->fill(JXColor::rgba(1, 2, 3, 4));
    EXPECT_EQ(dump(img), std::vector<uint32_t>(9, 0x04010203u));

    struct Row { int x, y, w, h; std::vector<uint32_t> expected; } rows[] = {
        {-2, -2, 4, 4, {9, 9, 0, 9, 9, 0, 0, 0, 0}},
        {1, 1, 5, 5, {0, 0, 0, 0, 9, 9, 0, 9, 9}},
        {0, 0, 0, 3, std::vector<uint32_t>(9, 0)},
        {0, 0, 3, -1, std::vector<uint32_t>(9, 0)},
        {INT_MAX - 1, 0, INT_MAX, 3, std::vector<uint32_t>(9, 0)},  // far edge beyond 32 bits
        {-5, 2, INT_MAX, 1, {0, 0, 0, 0, 0, 0, 9, 9, 9}},
    };
    for (const auto& row : rows) {
        auto t = JXImage::make(3, 3);
        t->fillRect(row.x, row.y, row.w, row.h, JXColor::fromHexA(9));
        EXPECT_EQ(dump(t), row.expected) << row.x << "," << row.y << "," << row.w << "," << row.h;
    }
}

TEST(JXImage, BlitAndSubImage) {
    auto src = numbered(2, 2);  // 1 2 / 17 18
    auto dst = JXImage::make(3, 3);
    dst->blit(src, -1, -1);
    EXPECT_EQ(dump(dst), (std::vector<uint32_t>{0xFF000012, 0, 0, 0, 0, 0, 0, 0, 0}));
    dst->blit(nullptr, 0, 0);
    dst->blit(src, INT_MAX, 0);

    // Transparent source words are copied too.
    auto clearSrc = JXImage::make(1, 1);
    dst->blit(clearSrc, 0, 0);
    EXPECT_EQ(dst->pixelRaw(0, 0), 0u);

    // Blitting an image onto itself copies the picture as it was before.
    auto self = numbered(3, 1);  // 1 2 3
    self->blit(self, 1, 0);
    EXPECT_EQ(dump(self), (std::vector<uint32_t>{0xFF000001, 0xFF000001, 0xFF000002}));

    auto sub = src->subImage(1, 1, 3, 3);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->width(), 3);
    EXPECT_EQ(dump(sub), (std::vector<uint32_t>{0xFF000012, 0, 0, 0, 0, 0, 0, 0, 0}));
    auto thin = src->subImage(0, 0, 0, 2);
    EXPECT_EQ(thin->width(), 1);
    EXPECT_EQ(thin->height(), 2);
    EXPECT_EQ(dump(thin), (std::vector<uint32_t>{0, 0}));
}

TEST(JXImage, DrawInHandsItsPixelsToTheGraphics) {
    auto img = numbered(2, 2);
    auto g = make<JXTestGraphics>();
    auto canvas = JXImage::make(8, 8);
    g->setCanvas(canvas);
    g->bind(JXRect{3, 2, 4, 4});
    img->drawIn(g, JXRect{0, 0, 2, 2}, JXRect{1, 1, 4, 4}, 255);
    ASSERT_EQ(g->calls.size(), 1u);
    const auto& c = g->calls[0];
    EXPECT_EQ(c.op, JXTestGraphics::DrawPixels);
    EXPECT_EQ(c.n, JXPIX_ARGB32);
    EXPECT_EQ(c.values, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(c.r, (JXRect{1, 1, 4, 4}));
    // Scaled 2x into window pixels (4..7, 3..6).
    EXPECT_EQ(canvas->pixelRaw(4, 3), 0xFF000001u);
    EXPECT_EQ(canvas->pixelRaw(5, 4), 0xFF000001u);
    EXPECT_EQ(canvas->pixelRaw(6, 3), 0xFF000002u);
    EXPECT_EQ(canvas->pixelRaw(7, 6), 0xFF000012u);
    EXPECT_EQ(canvas->pixelRaw(3, 3), 0u);

    g->clearCalls();
    make<JXImage>()->drawIn(g, JXRect{0, 0, 1, 1}, JXRect{0, 0, 1, 1}, 255);
    EXPECT_TRUE(g->calls.empty());
    img->drawIn(nullptr, JXRect{0, 0, 1, 1}, JXRect{0, 0, 1, 1}, 255);
}

}  // namespace
