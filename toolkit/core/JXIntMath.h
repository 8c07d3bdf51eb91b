// Two's-complement 32-bit arithmetic for the integer helpers of the view core
// (animation, viewport): sums and products wrap instead of overflowing, and
// division truncates toward zero without trapping.
#pragma once

#include <cstdint>

// The low 16 / 32 bits of v as a signed value.
inline int16_t jxWrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
inline int32_t jxWrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t jxAdd32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t jxSub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t jxMul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// Truncating quotient; 0 for a zero divisor, and INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t jxDiv32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return jxSub32(0, a);
    return a / b;
}
