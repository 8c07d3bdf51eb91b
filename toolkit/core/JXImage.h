// JXImage: an in-memory raster of 0xAARRGGBB words (straight alpha), row-major
// from the top. Pixel access, fills, copies and crops never blend; blending
// happens only when the image is drawn through a graphics object.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

class JXColor;
class JXGraphics;

class JX_API JXImage : public Object {
    JX_CLASS(JXImage, Object)
public:
    // An image without pixels (0 x 0); every access is out of bounds.
    JXImage() = default;

    // Largest pixel count an image may have. Image sizes often come from file
    // headers, so a size is checked in 64 bits before anything is allocated:
    // 2^28 pixels is 1 GiB of pixel words, 16384 x 16384.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    // Whether make(width, height) would be allowed (dimensions below 1 count as 1).
    static bool sizeAllowed(int64_t width, int64_t height);

    // A new image of max(width, 1) x max(height, 1) transparent black pixels, or
    // null when that size is above kMaxPixels or the memory cannot be had.
    static Ref<JXImage> make(int32_t width, int32_t height);
    static uint32_t pack(const JXColor* c);  // a << 24 | r << 16 | g << 8 | b; 0 for null
    static Ref<JXColor> unpack(uint32_t v);

    // Row-major pixel words, w * h of them (null for an image without pixels).
    uint32_t* pixels() { return px_; }
    const uint32_t* pixels() const { return px_; }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Copies src's pixels to (dx + j, dy + i) where that lies inside; null does nothing.
    virtual void blit(const JXImage* src, int32_t dx, int32_t dy);
    // Draws the src part scaled into dst through g's drawPixels (ARGB32).
    virtual void drawIn(JXGraphics* g, JXRect src, JXRect dst, int32_t alpha) const;
    virtual void fill(const JXColor* c);
    virtual void fillRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh, const JXColor* c);
    virtual int32_t height() const { return h_; }
    virtual bool inBounds(int32_t x, int32_t y) const { return x >= 0 && x < w_ && y >= 0 && y < h_; }
    virtual Ref<JXColor> pixelAt(int32_t x, int32_t y) const;
    virtual uint32_t pixelRaw(int32_t x, int32_t y) const;
    virtual void setPixel(int32_t x, int32_t y, const JXColor* c);
    virtual void setPixelRaw(int32_t x, int32_t y, uint32_t v);
    // A new image of the rw x rh part at (rx, ry); parts outside read 0. Null
    // when that size is not allowed.
    virtual Ref<JXImage> subImage(int32_t rx, int32_t ry, int32_t rw, int32_t rh) const;
    virtual int32_t width() const { return w_; }

protected:
    void dealloc() override;

private:
    int32_t w_ = 0;
    int32_t h_ = 0;
    uint32_t* px_ = nullptr;  // owned, w_ * h_ words
};
