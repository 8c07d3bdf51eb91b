// JPEG decoding of arbitrary bytes, by the wide vector code (AVX2 where the
// CPU has it), the SSE2 code and the scalar code, converted while decoding and
// from whole planes: all give the same opaque image or all refuse the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXJpegInner.h"

namespace {
struct Buffer : JXPixelTarget {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t* pixelsFor(int32_t width, int32_t height) override {
        w = width;
        h = height;
        px.assign(size_t(width) * size_t(height), 0);
        return px.data();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    jxMediaSetVectorCode(true);
    Ref<JXImage> img = JXJpeg::decode(data, int32_t(size));
    if (img) {
        // Every pixel is opaque.
        const uint32_t* px = img->pixels();
        for (int64_t i = 0, n = int64_t(img->width()) * img->height(); i < n; i++)
            if ((px[i] >> 24) != 0xFF) __builtin_trap();
    }
    // Every scan decoded into whole planes and converted at the end gives
    // the image that converting rows while decoding gave.
    Ref<JXJpegDecoder> d = make<JXJpegDecoder>();
    d->data = data;
    d->len = int32_t(size);
    d->vector = jxMediaVectorCode();
    d->wide = jxMediaWideVectorCode();
    d->noStream = true;
    Buffer planes;
    const bool planesOk = d->parse() && d->image(planes);
    if (!img != !planesOk) __builtin_trap();
    if (img && (planes.w != img->width() || planes.h != img->height() ||
                std::memcmp(planes.px.data(), img->pixels(), size_t(img->width()) * size_t(img->height()) * 4) != 0))
        __builtin_trap();
    auto sameAsFirst = [&](const JXImage* other) {
        if (!img != !other) __builtin_trap();
        if (img && (other->width() != img->width() || other->height() != img->height() ||
                    std::memcmp(other->pixels(), img->pixels(), size_t(img->width()) * size_t(img->height()) * 4) != 0))
            __builtin_trap();
    };
    // The SSE2 code, which a CPU with AVX2 otherwise never runs.
    const bool wide = jxMediaWideVectorCode();
    jxMediaSetWideVectorCode(false);
    Ref<JXImage> narrow = JXJpeg::decode(data, int32_t(size));
    jxMediaSetWideVectorCode(wide);
    sameAsFirst(narrow);
    jxMediaSetVectorCode(false);
    Ref<JXImage> scalar = JXJpeg::decode(data, int32_t(size));
    jxMediaSetVectorCode(true);
    sameAsFirst(scalar);
    return 0;
}
