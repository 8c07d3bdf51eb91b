#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXGraphics, Object)

void jxPenRGB(int32_t pen, int32_t* red, int32_t* green, int32_t* blue) {
    uint32_t c = jxPenColor(pen);
    if (red) *red = static_cast<int32_t>(c >> 16 & 255);
    if (green) *green = static_cast<int32_t>(c >> 8 & 255);
    if (blue) *blue = static_cast<int32_t>(c & 255);
}

uint32_t jxPenColor(int32_t pen) {
    switch (pen) {
        case JX_PEN_WHITE: return 0xFFFFFFFFu;
        case JX_PEN_RED: return 0xFFFF0000u;
        case JX_PEN_LIGHT_GREY: return 0xFFC0C0C0u;
        case JX_PEN_GREY: return 0xFF808080u;
        case JX_PEN_SELECT: return 0xFFB3D7FFu;
        default: return 0xFF000000u;            // every other value draws black
    }
}

void jxOffsetStrokeOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy) {
    if (!ops) return;
    int32_t i = 0;
    while (i < n) {
        const int32_t op = ops[i++];
        const int32_t points = op == JXSTROKE_CURVE ? 3 : op == JXSTROKE_CLOSE ? 0 : 1;
        for (int32_t p = 0; p < points; ++p) {
            if (i + 1 >= n) return;
            ops[i] = static_cast<int32_t>(static_cast<uint32_t>(ops[i]) + static_cast<uint32_t>(dx));
            ops[i + 1] = static_cast<int32_t>(static_cast<uint32_t>(ops[i + 1]) + static_cast<uint32_t>(dy));
            i += 2;
        }
    }
}
