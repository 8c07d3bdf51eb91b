// Inflate of arbitrary bytes: any result but a crash, a hang or an
// allocation beyond the limit is fine. The same bytes decoded into a heap
// buffer of exactly the output's size (which has no room past its end) give
// the same result and bytes, and one a byte short is too small.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "toolkit/media/JXInflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const bool stop = size % 2 == 0;
    Ref<JXInflate> d = make<JXInflate>();
    d->setLimit(1 << 24, stop);
    const bool ok = d->run(data, int32_t(size));
    const int32_t n = d->length();
    if (n > (1 << 24)) __builtin_trap();
    pngCrc32(data, int32_t(size));
    if (!ok) return 0;
    for (int32_t cap : {n, n - 1}) {
        if (cap < 0) continue;
        std::unique_ptr<uint8_t[]> buf(new uint8_t[size_t(cap)]);
        Ref<JXInflate> into = make<JXInflate>();
        into->setLimit(1 << 24, stop);
        const bool intoOk = into->runInto(data, int32_t(size), buf.get(), cap);
        if (cap == n && (!intoOk || into->length() != n ||
                         (n > 0 && std::memcmp(buf.get(), d->bytes(), size_t(n)) != 0)))
            __builtin_trap();
        if (cap < n && (intoOk || !into->tooSmall())) __builtin_trap();
    }
    return 0;
}
