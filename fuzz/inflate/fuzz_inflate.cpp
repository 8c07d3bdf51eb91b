// Inflate of arbitrary bytes: any result but a crash, a hang or an
// allocation beyond the limit is fine.
#include <cstddef>
#include <cstdint>

#include "toolkit/media/JXInflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Ref<JXInflate> d = make<JXInflate>();
    d->setLimit(1 << 24, size % 2 == 0);
    d->run(data, int32_t(size));
    if (d->length() > (1 << 24)) __builtin_trap();
    pngCrc32(data, int32_t(size));
    return 0;
}
