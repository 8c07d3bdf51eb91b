// JXPng: reads a PNG file held in memory into 32-bit 0xAARRGGBB pixels, and
// forwards writing to the PNG encoder.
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
    JXPng();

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

    Ref<String> description() const override;

    // ---- inner operations ----
    bool header();
    // The concatenated image data (malloc'ed, the caller frees it) or null.
    uint8_t* collect(int32_t* outLen);
    bool build(uint8_t* raw, int32_t rawLen, JXPixelTarget& target);
    static void unfilterRow(uint8_t* cur, const uint8_t* prev, int32_t n, int32_t bpp);
    uint32_t pixelOf(const uint8_t* row, int32_t x) const;
    int32_t sampleAt(const uint8_t* row, int32_t index) const;
    int32_t sampleFull(const uint8_t* row, int32_t index) const;

    static uint32_t be32(const uint8_t* p);
    static int32_t channelsOf(int32_t colourType);
    static int32_t paeth(int32_t a, int32_t b, int32_t c);
    static bool validDepth(int32_t colourType, int32_t depth);
    static int32_t scaleTo8(int32_t v, int32_t depth);

    const uint8_t* data = nullptr;
    int32_t len = 0;
    int32_t pos = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t colour = 0;
    int32_t channels = 0;
    int32_t rowBytes = 0;
    uint8_t palette[768] = {};
    int32_t palCount = 0;
    uint8_t trns[256] = {};
    int32_t trnsLen = 0;
    int64_t maxPixels = kJXMediaMaxPixels;  // the caller's bound on the picture's size
};
