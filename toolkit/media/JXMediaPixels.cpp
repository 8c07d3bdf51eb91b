/*
 * Holds two process-wide switches for the codecs' vector code and gives decoders the pixels of a
 * new image. Each switch starts from a CPU test, and its setter repeats that test, so asking for
 * vector code the CPU lacks leaves it off. The wide getter also needs the plain switch on.
 */
#include "toolkit/media/JXMediaPixels.h"

#include <atomic>

#include "toolkit/core/JXImage.h"

namespace {

bool cpuHasVectorCode() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

// AVX2 code is left out of Windows builds: GCC there cannot keep 32-byte
// stack alignment, so spilled AVX registers would fault.
bool cpuHasWideVectorCode() {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool> gVectorCode{cpuHasVectorCode()};
std::atomic<bool> gWideVectorCode{cpuHasWideVectorCode()};

}  // namespace

bool jxMediaVectorCode() { return gVectorCode.load(std::memory_order_relaxed); }

void jxMediaSetVectorCode(bool on) { gVectorCode.store(on && cpuHasVectorCode(), std::memory_order_relaxed); }

bool jxMediaWideVectorCode() {
    return gWideVectorCode.load(std::memory_order_relaxed) && gVectorCode.load(std::memory_order_relaxed);
}

void jxMediaSetWideVectorCode(bool on) {
    gWideVectorCode.store(on && cpuHasWideVectorCode(), std::memory_order_relaxed);
}

uint32_t* JXImageTarget::pixelsFor(int32_t w, int32_t h) {
    // The image reference held here keeps the returned pixels alive; another call replaces it.
    image = JXImage::make(w, h);
    return image ? image->pixels() : nullptr;
}
