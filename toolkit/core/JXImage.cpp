/*
 * Keeps a raster as one calloc'd block of 32-bit words and reads, writes, fills, copies and crops
 * it by row-major index. make checks the size and allocates; the object then owns the block until
 * dealloc frees it. Colours pass through pack on the way in and unpack on the way out, so the
 * pixel loops move whole words. Pixels outside the image are skipped on writing and read as 0, and
 * blit relies on subImage when source and target are the same image.
 */
#include "toolkit/core/JXImage.h"

#include <cstdlib>

#include "foundation/String.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXImage, Object)

bool JXImage::sizeAllowed(int64_t width, int64_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    // Each side is at most kMaxPixels, so the product cannot overflow 64 bits.
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

Ref<JXImage> JXImage::make(int32_t width, int32_t height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (!sizeAllowed(width, height)) return nullptr;
    size_t count = static_cast<size_t>(int64_t(width) * height);
    // calloc zeroes the words, which is what makes a new image transparent black; subImage also
    // counts on it for the parts it never writes.
    auto* px = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (!px) return nullptr;
    Ref<JXImage> img = ::make<JXImage>();
    img->w_ = width;
    img->h_ = height;
    img->px_ = px;
    return img;
}

uint32_t JXImage::pack(const JXColor* c) {
    if (!c) return 0;
    // Each channel is widened to unsigned before its shift, since 255 << 24 does not fit a signed
    // 32-bit int. Channels 255, 1, 2, 3 (a, r, g, b) give 0xFF010203.
    return uint32_t(c->a) << 24 | uint32_t(c->r) << 16 | uint32_t(c->g) << 8 | uint32_t(c->b);
}

Ref<JXColor> JXImage::unpack(uint32_t v) {
    return JXColor::rgba(int32_t(v >> 16 & 255), int32_t(v >> 8 & 255), int32_t(v & 255), int32_t(v >> 24));
}

void JXImage::dealloc() {
    std::free(px_);
    px_ = nullptr;
    w_ = h_ = 0;
    Object::dealloc();
}

Ref<String> JXImage::description() const {
    const uint16_t f[2] = {uint16_t(w_), uint16_t(h_)};
    return String::_classDescribe("JXImage", f, 2, 0x03);
}

void JXImage::setPixelRaw(int32_t x, int32_t y, uint32_t v) {
    if (inBounds(x, y)) px_[size_t(x) + size_t(y) * size_t(w_)] = v;
}

uint32_t JXImage::pixelRaw(int32_t x, int32_t y) const {
    return inBounds(x, y) ? px_[size_t(x) + size_t(y) * size_t(w_)] : 0;
}

void JXImage::setPixel(int32_t x, int32_t y, const JXColor* c) { setPixelRaw(x, y, pack(c)); }

Ref<JXColor> JXImage::pixelAt(int32_t x, int32_t y) const { return unpack(pixelRaw(x, y)); }

void JXImage::fill(const JXColor* c) {
    const uint32_t v = pack(c);
    const size_t n = size_t(w_) * size_t(h_);
    for (size_t i = 0; i < n; ++i) px_[i] = v;
}

void JXImage::fillRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh, const JXColor* c) {
    if (rw < 1 || rh < 1) return;
    // Clip once in 64 bits; the far edges may lie beyond the 32-bit range.
    int64_t x0 = rx < 0 ? 0 : rx, y0 = ry < 0 ? 0 : ry;
    // The far edge comes from the unclipped rx, so clipping the left side shortens the run: rx =
    // -2 with rw = 5 fills columns 0 to 2.
    int64_t x1 = int64_t(rx) + rw, y1 = int64_t(ry) + rh;
    if (x1 > w_) x1 = w_;
    if (y1 > h_) y1 = h_;
    const uint32_t v = pack(c);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) px_[size_t(x + y * w_)] = v;
}

void JXImage::blit(const JXImage* src, int32_t dx, int32_t dy) {
    if (!src || !src->px_) return;
    // Blitting an image onto itself copies from a snapshot, as a separate source would.
    Ref<JXImage> snapshot;
    if (src == this) {
        snapshot = subImage(0, 0, w_, h_);
        if (!snapshot) return;
        src = snapshot.get();
    }
    const int32_t sw = src->w_, sh = src->h_;
    for (int32_t i = 0; i < sh; ++i) {
        int64_t y = int64_t(dy) + i;
        if (y < 0 || y >= h_) continue;
        for (int32_t j = 0; j < sw; ++j) {
            int64_t x = int64_t(dx) + j;
            if (x < 0 || x >= w_) continue;
            px_[size_t(x + y * w_)] = src->px_[size_t(j) + size_t(i) * size_t(sw)];
        }
    }
}

Ref<JXImage> JXImage::subImage(int32_t rx, int32_t ry, int32_t rw, int32_t rh) const {
    Ref<JXImage> out = make(rw, rh);
    if (!out) return nullptr;
    if (rw < 1 || rh < 1) return out;  // a 1-wide or 1-high image left at 0
    for (int32_t i = 0; i < rh; ++i) {
        int64_t y = int64_t(ry) + i;
        if (y < 0 || y >= h_) continue;
        for (int32_t j = 0; j < rw; ++j) {
            int64_t x = int64_t(rx) + j;
            if (x < 0 || x >= w_) continue;
            // The row stride rw equals out's width here, because sizes below 1 have already
            // returned. With rx = -1 and rw = 2, column 0 stays 0 and column 1 takes source column
            // 0.
            out->px_[size_t(j) + size_t(i) * size_t(rw)] = px_[size_t(x + y * w_)];
        }
    }
    return out;
}

void JXImage::drawIn(JXGraphics* g, JXRect src, JXRect dst, int32_t alpha) const {
    if (!g || !px_) return;
    // The pixels are machine-order words, not R, G, B, A bytes, so the format must be JXPIX_ARGB32
    // despite the byte pointer.
    g->drawPixels(reinterpret_cast<const uint8_t*>(px_), w_, h_, JXPIX_ARGB32, src, dst, alpha);
}
