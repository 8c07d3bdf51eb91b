// PNG decoding of arbitrary bytes, by the vector and by the scalar row
// filters: the two give the same image or both refuse the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXPng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    jxMediaSetVectorCode(true);
    Ref<JXImage> img = JXPng::decode(data, int32_t(size));
    if (img && (img->width() < 1 || img->height() < 1 || !img->pixels())) __builtin_trap();
    jxMediaSetVectorCode(false);
    Ref<JXImage> scalar = JXPng::decode(data, int32_t(size));
    jxMediaSetVectorCode(true);
    if (!img != !scalar) __builtin_trap();
    if (img && (scalar->width() != img->width() || scalar->height() != img->height() ||
                std::memcmp(scalar->pixels(), img->pixels(), size_t(img->width()) * size_t(img->height()) * 4) != 0))
        __builtin_trap();
    return 0;
}
