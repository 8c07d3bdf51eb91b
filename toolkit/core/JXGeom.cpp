#include "toolkit/core/JXGeom.h"

#include "toolkit/core/JXGraphics.h"

namespace {
// Edge sums are formed and compared as 16-bit values, wrapping like the fields.
inline int16_t right(JXRect r) { return static_cast<int16_t>(r.x + r.w); }
inline int16_t bottom(JXRect r) { return static_cast<int16_t>(r.y + r.h); }
inline int16_t min16(int16_t a, int16_t b) { return a < b ? a : b; }
inline int16_t max16(int16_t a, int16_t b) { return a > b ? a : b; }
}  // namespace

bool JXGeom::contains(JXRect r, int16_t px, int16_t py) {
    return r.x <= px && r.y <= py && px < right(r) && py < bottom(r);
}

JXRect JXGeom::unite(JXRect a, JXRect b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    int16_t x = min16(a.x, b.x);
    int16_t y = min16(a.y, b.y);
    int16_t w = static_cast<int16_t>(max16(right(a), right(b)) - x);
    int16_t h = static_cast<int16_t>(max16(bottom(a), bottom(b)) - y);
    return JXRect{x, y, w, h};
}

bool JXGeom::intersects(JXRect a, JXRect b) {
    return right(a) > b.x && right(b) > a.x && bottom(a) > b.y && bottom(b) > a.y;
}

JXRect JXGeom::intersection(JXRect a, JXRect b) {
    int16_t x0 = max16(a.x, b.x), y0 = max16(a.y, b.y);
    int16_t x1 = min16(right(a), right(b)), y1 = min16(bottom(a), bottom(b));
    if (x1 <= x0 || y1 <= y0) return JXRect{};
    return JXRect{x0, y0, static_cast<int16_t>(x1 - x0), static_cast<int16_t>(y1 - y0)};
}

int32_t JXGeom::isqrt(int32_t v) {
    if (v <= 0) return 0;
    if (v == 1) return 1;
    // Newton iteration; the first x + y is v + 1, formed in 64 bits so v near
    // 2^31 does not overflow.
    int32_t x = v, y = 1;
    for (;;) {
        x = static_cast<int32_t>((static_cast<int64_t>(x) + y) / 2);
        y = v / x;
        if (x <= y) return x;
    }
}

int32_t JXGeom::length(int32_t dx, int32_t dy) {
    // Wraps like signed 32-bit arithmetic; pixel differences stay below 2^31.
    uint32_t sum = static_cast<uint32_t>(dx) * static_cast<uint32_t>(dx) +
                   static_cast<uint32_t>(dy) * static_cast<uint32_t>(dy);
    return isqrt(static_cast<int32_t>(sum));
}

extern "C" void jxGfxDrawRect(JXGraphics* g, JXRect r, int32_t lineWidth, bool rgb, int32_t pen,
                              int32_t red, int32_t green, int32_t blue) {
    if (!g || r.w < 1 || r.h < 1) return;
    int32_t t = lineWidth < 1 ? 1 : lineWidth;
    if (t > r.w) t = r.w;
    if (t > r.h) t = r.h;
    const int16_t t16 = static_cast<int16_t>(t);
    const JXRect bands[4] = {
        {r.x, r.y, r.w, t16},
        {r.x, static_cast<int16_t>(r.y + r.h - t), r.w, t16},
        {r.x, r.y, t16, r.h},
        {static_cast<int16_t>(r.x + r.w - t), r.y, t16, r.h},
    };
    for (const JXRect& b : bands) {
        if (rgb) g->fillRectRGB(b, red, green, blue);
        else g->fillRect(b, pen);
    }
}
