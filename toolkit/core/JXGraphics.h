// JXGraphics: the drawing contract every self-drawn view paints through, and
// the pen palette every implementation shares.
//
// Sections: constants · pen palette · JXGraphics (the shape of every primitive;
// 25 operations, contract order; whole outlines) · lines.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

// ---- constants ------------------------------------------------------------------
// Pixel formats of drawPixels.
enum : int32_t {
    JXPIX_RGBA = 0,    // bytes R, G, B, A per pixel
    JXPIX_ARGB32 = 1,  // one 0xAARRGGBB word per pixel, machine order
};

// Native stroke list opcodes, followed by their coordinates in view pixels.
enum : int32_t {
    JXSTROKE_MOVE = 0,   // x y
    JXSTROKE_LINE = 1,   // x y
    JXSTROKE_CURVE = 2,  // c1x c1y c2x c2y x y
    JXSTROKE_CLOSE = 3,
};

enum : int32_t { JXCAP_NONE = 0, JXCAP_ROUND = 1, JXCAP_SQUARE = 2 };
enum : int32_t { JXJOIN_MITER = 0, JXJOIN_ROUND = 1, JXJOIN_BEVEL = 2 };

enum : int32_t {
    JXWEIGHT_THIN = 100,
    JXWEIGHT_LIGHT = 300,
    JXWEIGHT_NORMAL = 400,
    JXWEIGHT_MEDIUM = 500,
    JXWEIGHT_SEMIBOLD = 600,
    JXWEIGHT_BOLD = 700,
    JXWEIGHT_BLACK = 900,
};

// ---- pen palette ------------------------------------------------------------------
// The palette's named pens; every index not named draws black.
constexpr int32_t JX_PEN_WHITE = 0;
constexpr int32_t JX_PEN_BLACK = 1;
constexpr int32_t JX_PEN_RED = 2;
constexpr int32_t JX_PEN_LIGHT_GREY = 8;
constexpr int32_t JX_PEN_GREY = 9;
// The selection fill pen.
constexpr int32_t JX_PEN_SELECT = 250;

// A pen index's opaque colour. The whole 32-bit value is compared, so a colour
// word (0xAARRGGBB, above 255) handed to a pen operation draws black: callers
// holding a colour word split it and use the RGB / RGBA form instead.
JX_API void jxPenRGB(int32_t pen, int32_t* red, int32_t* green, int32_t* blue);
// Shifts every point of a native stroke stream by (dx, dy) in place: a curve
// opcode is followed by 3 points, close by none, every other word by 1; a
// point cut short at the end stays as it is. The adds wrap, so shifting back
// restores any value exactly.
JX_API void jxOffsetStrokeOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy);
// The same colour as a 0xFFRRGGBB word.
JX_API uint32_t jxPenColor(int32_t pen);

// ---- JXGraphics -----------------------------------------------------------------
// A driver owns one graphics object and binds it to each view it paints; every
// coordinate is relative to that view's top-left corner. Strings are borrowed
// zero-terminated UTF-8. Operations are in contract order, each with its number.
//
// The shape of every primitive, the same on every backend (the drawing
// conformance tests check each one on each backend). Pixel (x, y) is the unit
// square from (x, y) to (x + 1, y + 1); a filled shape paints the pixels whose
// centre (x + 0.5, y + 0.5) it covers, and a backend that smooths edges may
// paint edge pixels partly, never a pixel a whole pixel away from the shape.
// - Rectangles (fillRect, fillRectRGB(A), clearRect, the bands of drawRect):
//   the pixels x .. x + w - 1, y .. y + h - 1; nothing when w or h is below 1.
// - Triangles and polygons: the pixels inside the closed outline (non-zero
//   winding).
// - fillCircle: a disc, the pixels within r of the point (cx, cy) (a pixel
//   corner); nothing when r is below 1.
// - drawLine: a straight band the width of a pen (one pixel) from pixel
//   (x0, y0) to pixel (x1, y1), both end pixels included (jxGfxLineRuns).
// - Colour: a pen or RGB operation paints opaquely. An RGBA fill (rectangle
//   or polygon) with alpha 0 paints nothing, with 255 paints opaquely, and in
//   between blends its colour over what is there (source over). Text and
//   strokes take alpha the same way where blendsAlpha answers true.
class JX_API JXGraphics : public Object {
    JX_CLASS(JXGraphics, Object)
public:
    /* 0 */ virtual void fillRect(JXRect r, int32_t pen) = 0;
    /* 1 */ virtual void fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) = 0;
    /* 2 */ virtual void fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) = 0;
    // 3 and 4 outline through jxGfxDrawRect.
    /* 3 */ virtual void drawRect(JXRect r, int32_t lineWidth, int32_t pen) = 0;
    /* 4 */ virtual void drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) = 0;
    /* 5 */ virtual void clearRect(JXRect r) = 0;
    // Draws the src part of a w x h buffer scaled into dst, with per-pixel
    // alpha and overall opacity alpha (1..255, more counts as 255).
    /* 6 */ virtual void drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src,
                                    JXRect dst, int32_t alpha) = 0;
    /* 7 */ virtual void drawTheme(const char* slice, JXRect r) = 0;
    /* 8 */ virtual void drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) = 0;
    /* 9 */ virtual void drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green,
                                      int32_t blue, int32_t alpha, int32_t size) = 0;
    /* 10 */ virtual void drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family,
                                       int32_t size, bool bold, bool italic) = 0;
    /* 11 */ virtual void drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family,
                                           int32_t size, int32_t weight, bool italic, int32_t red,
                                           int32_t green, int32_t blue, int32_t alpha) = 0;
    /* 12 */ virtual void fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                       int32_t pen) = 0;
    // The disc of radius r around the point (cx, cy).
    /* 13 */ virtual void fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) = 0;
    /* 14 */ virtual bool hasThemeArt() = 0;
    // A one-pixel band from pixel (x0, y0) to pixel (x1, y1), both included.
    /* 15 */ virtual void drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) = 0;
    // Polygons: n points x0, y0, x1, y1 ...; fewer than 3 draw nothing, only the
    // first 128 are used.
    /* 16 */ virtual void fillPolygon(const int16_t* xy, int32_t n, int32_t pen) = 0;
    /* 17 */ virtual void fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green,
                                         int32_t blue) = 0;
    /* 18 */ virtual void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green,
                                          int32_t blue, int32_t alpha) = 0;
    // True when text and native strokes blend with their alpha as the RGBA
    // fills always do.
    /* 19 */ virtual bool blendsAlpha() = 0;
    /* 20 */ virtual bool strokesNatively() = 0;
    /* 21 */ virtual bool dashesNatively() = 0;
    // Stroke lists are borrowed: an implementation may shift them while
    // stroking but restores every word before returning.
    /* 22 */ virtual void strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                       int32_t join, const int32_t* dash, int32_t ndash, int32_t phase,
                                       int32_t pen) = 0;
    /* 23 */ virtual void strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap,
                                          int32_t endCap, int32_t join, const int32_t* dash, int32_t ndash,
                                          int32_t phase, int32_t red, int32_t green, int32_t blue) = 0;
    /* 24 */ virtual void strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap,
                                           int32_t endCap, int32_t join, const int32_t* dash, int32_t ndash,
                                           int32_t phase, int32_t red, int32_t green, int32_t blue,
                                           int32_t alpha) = 0;

    // Polygons use at most this many points.
    static constexpr int32_t kMaxPolygonPoints = 128;

    // ---- whole outlines ----
    // A closed outline of any number of points (x0, y0, x1, y1 ...), filled
    // at once with the polygon operations' shape (non-zero winding) and
    // colour rules; fewer than 3 points draw nothing. The painter hands an
    // outline longer than a polygon takes here in one call. The default
    // scans the outline row by row, at a cost that grows with its points and
    // its height, and paints each row's runs through this object's own
    // fillRect / fillRectRGBA; a backend whose own polygon fill takes any
    // number of points overrides both with one native fill.
    virtual void fillOutline(const int16_t* xy, int32_t n, int32_t pen);
    virtual void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                 int32_t alpha);
};

// The pixels whose centre lies inside the closed outline of n points
// (non-zero winding), as runs of one row: run(ctx, y, x, w) for the pixels
// x .. x + w - 1 of row y, rows top to bottom, left to right within a row.
// The crossings are those of the drawing contract's polygons: an edge
// crosses row y where it passes y + 0.5, the pixels from the crossing's
// rounding up of x - 0.5. Edges are kept sorted by their top row, so the cost
// grows with the points and the rows the outline spans, never with how often
// it crosses itself.
JX_API void jxGfxOutlineRuns(const int16_t* xy, int32_t n,
                             void (*run)(void* ctx, int32_t y, int32_t x, int32_t w), void* ctx);

// ---- lines ---------------------------------------------------------------------------
// Walks the straight one-pixel band from pixel (x0, y0) to pixel (x1, y1),
// both included: the pixels of Bresenham's walk from (x0, y0), handed out as
// runs (x, y, w, h) of one row (mostly horizontal lines) or one column (steep
// ones), in walking order. Every graphics object draws drawLine as these runs.
JX_API void jxGfxLineRuns(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          void (*run)(void* ctx, int32_t x, int32_t y, int32_t w, int32_t h), void* ctx);
// drawLine through g's own fillRect, one call per run of jxGfxLineRuns.
JX_API void jxGfxDrawLine(JXGraphics* g, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen);
