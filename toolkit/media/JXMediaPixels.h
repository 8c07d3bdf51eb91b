// What the image decoders share: the bound on decoded sizes and the hook
// through which a decoder obtains its pixel buffer.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

// Largest image the decoders produce, in pixels (the same bound as an image
// object's). Fuzzing builds use a much smaller one (256 x 256, or any shape of
// that area) so that a run spends its time on parsing, not on filling blank
// images that a few header bytes can ask for.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
constexpr int64_t kJXMediaMaxPixels = int64_t(1) << 16;
#else
constexpr int64_t kJXMediaMaxPixels = int64_t(1) << 28;
#endif

// maxPixels: the caller's own bound, which can only lower kJXMediaMaxPixels
// (so that, say, an image view refuses a picture that a few header bytes make
// huge before any of it is allocated).
inline bool jxMediaSizeAllowed(int64_t w, int64_t h, int64_t maxPixels = kJXMediaMaxPixels) {
    const int64_t most = maxPixels < kJXMediaMaxPixels ? maxPixels : kJXMediaMaxPixels;
    return w >= 1 && h >= 1 && w <= most && h <= most && w * h <= most;
}

// Whether the codecs run their vector code (SSE2 row filters and the like)
// where the CPU has it: on by default. Turned off, every codec runs its
// scalar code, which gives byte-identical output; tests compare the two.
JX_API bool jxMediaVectorCode();
JX_API void jxMediaSetVectorCode(bool on);

// Whether the codecs that have AVX2 code run it: only where the CPU has it
// and the vector code is on. Turned off, they run their SSE2 code instead,
// again with byte-identical output; tests compare all three paths.
JX_API bool jxMediaWideVectorCode();
JX_API void jxMediaSetWideVectorCode(bool on);

// Asked, once the headers are known to be good, for a zero-filled buffer of
// w * h pixel words (0xAARRGGBB, row-major, top row first); null refuses the
// image. A decoder that writes pixels while it decodes (JPEG) asks when that
// starts, so a decode that then fails may have asked and written part of the
// buffer; it asks again only for a file whose later frame changes the size.
struct JXPixelTarget {
    virtual uint32_t* pixelsFor(int32_t w, int32_t h) = 0;

protected:
    ~JXPixelTarget() = default;
};

class JXImage;

// The target of the public decoders: a new JXImage.
struct JXImageTarget final : JXPixelTarget {
    Ref<JXImage> image;
    uint32_t* pixelsFor(int32_t w, int32_t h) override;
};
