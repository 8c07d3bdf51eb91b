// JPEG decoding of arbitrary bytes, by the vector and by the scalar code:
// the two give the same opaque image or both refuse the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXJpeg.h"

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
    jxMediaSetVectorCode(false);
    Ref<JXImage> scalar = JXJpeg::decode(data, int32_t(size));
    jxMediaSetVectorCode(true);
    if (!img != !scalar) __builtin_trap();
    if (img && (scalar->width() != img->width() || scalar->height() != img->height() ||
                std::memcmp(scalar->pixels(), img->pixels(), size_t(img->width()) * size_t(img->height()) * 4) != 0))
        __builtin_trap();
    return 0;
}
