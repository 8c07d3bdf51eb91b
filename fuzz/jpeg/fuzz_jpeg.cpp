// JPEG decoding of arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Ref<JXImage> img = JXJpeg::decode(data, int32_t(size));
    if (img) {
        // Every pixel is opaque.
        const uint32_t* px = img->pixels();
        for (int64_t i = 0, n = int64_t(img->width()) * img->height(); i < n; i++)
            if ((px[i] >> 24) != 0xFF) __builtin_trap();
    }
    return 0;
}
