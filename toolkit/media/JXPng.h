// JXPng: reads a PNG file held in memory into 32-bit 0xAARRGGBB pixels, and
// forwards writing to the PNG encoder. The decoder's inner operations are the
// library's own (JXPngInner.h).
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/media/JXMediaPixels.h"

enum : int32_t { PNG_GREY = 0, PNG_RGB = 2, PNG_PAL = 3, PNG_GA = 4, PNG_RGBA = 6 };

// The filter type byte that starts each row of the image data: what each byte
// is predicted from (the byte to its left, the one above, or both).
enum : int32_t {
    PNG_FILTER_NONE = 0,
    PNG_FILTER_SUB = 1,
    PNG_FILTER_UP = 2,
    PNG_FILTER_AVERAGE = 3,
    PNG_FILTER_PAETH = 4,
};

class Data;
class JXImage;

class JX_API JXPng : public Object {
    JX_CLASS(JXPng, Object)
public:
    // A new image of the file's pixels, or null for anything malformed; never
    // a partial image.
    // With maxPixels, a picture of more pixels is refused from its header,
    // before anything is allocated for it.
    static Ref<JXImage> decode(const uint8_t* bytes, int32_t n, int64_t maxPixels = kJXMediaMaxPixels);
    // The PNG file of the image (what JXPngEncode::encode gives).
    static Ref<Data> encode(const JXImage* img);

    // Decodes into the buffer the target hands out; false (and no request for
    // a buffer unless the data proved complete) for anything malformed.
    static bool decodeInto(const uint8_t* bytes, int32_t n, JXPixelTarget& target,
                           int64_t maxPixels = kJXMediaMaxPixels);
};
