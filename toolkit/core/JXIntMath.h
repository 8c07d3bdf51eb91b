// Two's-complement 32-bit arithmetic for the integer helpers of the view core
// (animation, viewport): sums and products wrap instead of overflowing, and
// division truncates toward zero without trapping.
#pragma once

#include <cstdint>

inline int32_t jxAdd32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t jxSub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t jxMul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// Truncating quotient; 0 for a zero divisor, and INT32_MIN / -1 wraps to INT32_MIN.
inline int32_t jxDiv32(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return jxSub32(0, a);
    return a / b;
}
