// Encode then decode: the first two bytes give the size (1..48 each), the
// rest fills the pixels (repeated). The decoded image must equal the source,
// and the raw bytes must survive the compressor and the inflater.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/Data.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXPng.h"
#include "toolkit/media/JXPngEncode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    int32_t w = 1 + data[0] % 48, h = 1 + data[1] % 48;
    Ref<JXImage> img = JXImage::make(w, h);
    uint32_t* px = img->pixels();
    const uint8_t* src = data + 2;
    size_t n = size - 2;
    for (int32_t i = 0; i < w * h; i++) {
        uint32_t v = 0;
        for (int k = 0; k < 4; k++) v = v << 8 | src[(size_t(i) * 4 + size_t(k)) % n];
        px[i] = v;
    }
    Ref<Data> file = JXPng::encode(img);
    if (!file) __builtin_trap();
    Ref<JXImage> back = JXPng::decode(file->bytes(), int32_t(file->length()));
    if (!back || back->width() != w || back->height() != h) __builtin_trap();
    if (std::memcmp(back->pixels(), px, size_t(w) * size_t(h) * 4) != 0) __builtin_trap();

    if (n > 1024) n = 1024;
    Ref<Data> z = JXPngEncode::zlib(src, int32_t(n));
    Ref<JXInflate> inf = make<JXInflate>();
    if (!z || !inf->run(z->bytes(), int32_t(z->length()))) __builtin_trap();
    if (size_t(inf->length()) != n || std::memcmp(inf->bytes(), src, n) != 0) __builtin_trap();
    return 0;
}
