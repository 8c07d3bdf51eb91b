// The PNG decoder's insides: one decode's header fields, palette and
// transparency, and the chunk walk, row filters and sample reads, reached by
// the library's own code and tests. Not installed: applications call JXPng.
#pragma once

#include "toolkit/media/JXPng.h"

class JX_API JXPngDecoder : public Object {
    JX_CLASS(JXPngDecoder, Object)
public:
    JXPngDecoder();
    Ref<String> description() const override;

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
