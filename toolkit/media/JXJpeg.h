// JXJpeg: reads sequential, Huffman-coded, 8-bit JPEG (baseline and extended
// sequential) with one or three components into opaque 0xAARRGGBB pixels.
// The arithmetic follows the reference decoder of the Independent JPEG
// Group: accurate integer inverse DCT, fixed-point YCbCr conversion and
// triangle-filter upsampling of 2:1 chroma. The decoder's tables and inner
// operations are the library's own (JXJpegInner.h).
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/media/JXMediaPixels.h"

// v limited to 0..255.
JX_API int32_t jpegClamp(int32_t v);

class JXImage;

class JX_API JXJpeg : public Object {
    JX_CLASS(JXJpeg, Object)
public:
    // A new opaque image of the file's pixels, or null for anything malformed
    // or unsupported (progressive, lossless, hierarchical, arithmetic-coded,
    // 12-bit, four components); never a partial image.
    // With maxPixels, a picture of more pixels is refused from its frame
    // header, before anything is allocated for it.
    static Ref<JXImage> decode(const uint8_t* bytes, int32_t n, int64_t maxPixels = kJXMediaMaxPixels);

    // Decodes into the buffer the target hands out; false for anything
    // malformed or unsupported, or larger than maxPixels.
    static bool decodeInto(const uint8_t* bytes, int32_t n, JXPixelTarget& target,
                           int64_t maxPixels = kJXMediaMaxPixels);
};
