// JXPainter: turns shape paths into polygons and native stroke streams drawn
// through JXGraphics; the colour word; fills, rounded rectangles, banded radial
// gradients and stroking with caps, joins and dashes.
//
// Sections: buffers · colour word · fills · stroking.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXGradient.h"
#include "toolkit/drawing/JXShapePath.h"

// ---- buffers ------------------------------------------------------------------------
// Words of the native stroke stream.
constexpr int32_t JX_OPS_MAX = 2048;
// Points the painter hands the graphics per polygon.
constexpr int32_t JX_PAINT_MAX = 128;

// Process-wide scratch buffers of the painter, valid only during one graphics
// call: the painter is not re-entrant.
extern "C" {
JX_API extern int16_t gJXPaintXY[2 * JX_PAINT_MAX];
JX_API extern int32_t gJXOps[JX_OPS_MAX];
JX_API extern int32_t gJXDash[JX_DASH_MAX];
}

class JX_API JXPainter : public Object {
    JX_CLASS(JXPainter, Object)
public:
    // ---- colour word ----
    // A colour word is a pen index when 0..255 and 0xAARRGGBB otherwise.
    static constexpr bool isRGB(int32_t v) { return v > 255 || v < 0; }
    static constexpr int32_t alphaOf(int32_t v) { return (v >> 24) & 0xFF; }
    static constexpr int32_t rgb(int32_t r, int32_t g, int32_t b) {
        return static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                                    static_cast<uint32_t>(b));
    }
    // An alpha of 0 or less becomes 1, so a built colour never reads as a pen.
    static constexpr int32_t rgba(int32_t r, int32_t g, int32_t b, int32_t a) {
        return static_cast<int32_t>((static_cast<uint32_t>(a <= 0 ? 1 : a) & 0xFFu) << 24 |
                                    static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                                    static_cast<uint32_t>(b));
    }

    // ---- integer helpers ----
    // a / b rounded to nearest, halves away from zero; 0 when b is 0.
    static int32_t divRound(int32_t a, int32_t b);
    // 1/16 pixel to the nearest pixel, halves away from zero.
    static int32_t fxToPx(int32_t v);

    // ---- fills ----
    // Writes p's outline (all subpaths run together) into gJXPaintXY; 0..128.
    static int32_t flatten(JXShapePath* p);
    // Fills p's whole outline as one ring, however many points it has: an
    // outline longer than one polygon goes to the graphics whole, in one
    // fillOutline call (non-zero winding, however often it crosses itself).
    static void fillShape(JXGraphics* g, JXShapePath* p, int32_t colour);
    static void fillShapeRGBA(JXGraphics* g, JXShapePath* p, int32_t r, int32_t gr, int32_t b, int32_t a);
    static void fillShapeRGB(JXGraphics* g, JXShapePath* p, int32_t r, int32_t gr, int32_t b);
    static void fillRoundRectRGBA(JXGraphics* g, JXRect r, int32_t radius, int32_t rr, int32_t gg, int32_t bb,
                                  int32_t aa);
    static void fillRoundRectRGB(JXGraphics* g, JXRect r, int32_t radius, int32_t rr, int32_t gg, int32_t bb);
    // p's flattened outline scaled by num/den about (cx, cy); caps, join and
    // dashes are not copied.
    static Ref<JXShapePath> shrunk(JXShapePath* p, int32_t cx, int32_t cy, int32_t num, int32_t den);
    // Bands from the rim (gradient position 255) to the centre (0).
    static void fillShapeRadial(JXGraphics* g, JXShapePath* p, JXGradient* grad, int32_t bands);

    // ---- stroking ----
    static void strokePath(JXGraphics* g, JXShapePath* p, double width, int32_t colour);
    static void strokeOutlined(JXGraphics* g, JXShapePath* p, double width, int32_t fill, int32_t outline,
                               double rim);
    static void strokeDashedNeutral(JXGraphics* g, JXShapePath* p, double width, int32_t colour);
    static int32_t encodeOps(JXShapePath* p);
    static int32_t nativeCap(int32_t cap) { return cap == JXCAP_ARROW ? JXCAP_NONE : cap; }
    static bool dashRun(int32_t q, const int32_t* pat, int32_t np, int32_t total, int32_t* toEnd);
    static int32_t segLenFx(int32_t dx, int32_t dy);
    static int32_t dashSegment(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t q,
                               const int32_t* pat, int32_t np, int32_t total, int32_t widthFx, int32_t colour);
    static void strokeSegmentFx(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t widthFx,
                                int32_t colour);
    static void strokeJoinFx(JXGraphics* g, int32_t cx, int32_t cy, int32_t widthFx, int32_t colour);
    static void emit(JXGraphics* g, int32_t n, int32_t colour);
    static void strokeSegment(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int16_t width,
                              int32_t colour);
    static void strokeJoin(JXGraphics* g, int32_t cx, int32_t cy, int16_t width, int32_t colour);
};
