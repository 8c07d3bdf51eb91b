// Geometry: the integer pixel value types and the static rectangle routines.
//
// Sections: value types · JXGeom · outline helper for graphics implementations.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JXGraphics;

// ---- value types --------------------------------------------------------------
// Plain values in signed 16-bit pixels; copied and passed by value.
struct JXPoint {
    int16_t x = 0;
    int16_t y = 0;
};

struct JXSize {
    int16_t w = 0;
    int16_t h = 0;
};

// Top-left corner and extent, y growing downward. Empty when w < 1 or h < 1.
// Edge sums (x + w, y + h) are 16-bit values: they wrap before any comparison.
struct JXRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;

    bool operator==(const JXRect&) const = default;
};

// ---- JXGeom -------------------------------------------------------------------
class JX_API JXGeom {
public:
    JXGeom() = delete;

    static JXRect make(int16_t x, int16_t y, int16_t w, int16_t h) { return JXRect{x, y, w, h}; }
    static JXRect zero() { return JXRect{}; }
    static bool isEmpty(JXRect r) { return r.w < 1 || r.h < 1; }
    static bool contains(JXRect r, int16_t px, int16_t py);
    // Bounding box; an empty operand yields the other one unchanged.
    static JXRect unite(JXRect a, JXRect b);
    static JXRect union2(JXRect a, JXRect b) { return unite(a, b); }
    // Whether the open spans overlap on both axes (no emptiness test).
    static bool intersects(JXRect a, JXRect b);
    // The common part, or (0, 0, 0, 0).
    static JXRect intersection(JXRect a, JXRect b);
    // Floor of the square root; 0 for v <= 0.
    static int32_t isqrt(int32_t v);
    static int32_t length(int32_t dx, int32_t dy);
};

// ---- outline helper -----------------------------------------------------------
// Outlines r with four filled bands (top, bottom, left, right) through g's own
// fillRect / fillRectRGB; the band width is clamped to 1..min(w, h). Every
// graphics implementation's drawRect and drawRectRGB goes through here.
extern "C" JX_API void jxGfxDrawRect(JXGraphics* g, JXRect r, int32_t lineWidth, bool rgb, int32_t pen,
                                     int32_t red, int32_t green, int32_t blue);
