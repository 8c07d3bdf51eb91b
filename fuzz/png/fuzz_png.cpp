// PNG decoding of arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Ref<JXImage> img = JXPng::decode(data, int32_t(size));
    if (img && (img->width() < 1 || img->height() < 1 || !img->pixels())) __builtin_trap();
    return 0;
}
