// Sections: own operations · fills and outlines · pixels and theme · text ·
// shapes · whole outlines · queries · native strokes.
#include "toolkit/core/JXBridgeGraphics.h"

#include <cmath>

#include "toolkit/core/JXStr.h"

JX_DEFINE_CLASS(JXBridgeGraphics, JXGraphics)

// ---- own operations ------------------------------------------------------------------
void JXBridgeGraphics::init() { origin_ = JXRect{}; }

// Replaces the origin outright, so offsets of nested views do not add up here: the caller passes
// the final position. Operations read it at the time of the call, so bind must come before the
// first drawing of a view.
void JXBridgeGraphics::bind(JXRect abs) { origin_ = abs; }

// The pen operations resolve their pen through this virtual method, directly or by way of
// fillRect, so an override in a derived class recolours them together.
void JXBridgeGraphics::penRGB(int32_t pen, int32_t* r, int32_t* g, int32_t* b) { jxPenRGB(pen, r, g, b); }

void JXBridgeGraphics::polyRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!xy || n < 3 || !bridge_) return;
    // A longer list is cut, not refused: of 200 points the first 128 are drawn, and the shape
    // closes from the 128th back to the first. Callers that need every point use fillOutlineRGBA.
    const int32_t m = n < kMaxPolygonPoints ? n : kMaxPolygonPoints;
    int16_t buf[2 * kMaxPolygonPoints];
    for (int32_t i = 0; i < m; ++i) {
        // The caller's array stays untouched because the shift goes into the local copy. The sum
        // narrows to 16 bits: 32000 with an origin of 1000 becomes -32536.
        buf[2 * i] = ox(xy[2 * i]);
        buf[2 * i + 1] = oy(xy[2 * i + 1]);
    }
    bridge_->poly(buf, m, r, g, b, a);
}

void JXBridgeGraphics::offsetOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy) {
    jxOffsetStrokeOps(ops, n, dx, dy);
}

// ---- fills and outlines --------------------------------------------------------------------
void JXBridgeGraphics::fillRect(JXRect r, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    // Only the corner is shifted and narrowed; width and height reach the bridge as given, zero or
    // negative ones included.
    if (bridge_) bridge_->fill(ox(r.x), oy(r.y), r.w, r.h, R, G, B, 255);
}

void JXBridgeGraphics::fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) {
    // An override of fillRectRGBA therefore also sees the RGB fills, but not those of fillRect,
    // which calls the bridge itself.
    fillRectRGBA(r, red, green, blue, 255);
}

void JXBridgeGraphics::fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    if (bridge_) bridge_->fill(ox(r.x), oy(r.y), r.w, r.h, red, green, blue, alpha);
}

// The bands go back through fillRect / fillRectRGB, which add the origin once.
void JXBridgeGraphics::drawRect(JXRect r, int32_t lineWidth, int32_t pen) {
    // The flag picks the colour source: false uses the pen and leaves the three channels at 0,
    // true does the reverse. The rectangle must go in unshifted, or an origin of 10 would move the
    // bands by 20.
    jxGfxDrawRect(this, r, lineWidth, false, pen, 0, 0, 0);
}

void JXBridgeGraphics::drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) {
    jxGfxDrawRect(this, r, lineWidth, true, 0, red, green, blue);
}

void JXBridgeGraphics::clearRect(JXRect r) {
    if (bridge_) bridge_->clear(ox(r.x), oy(r.y), r.w, r.h);
}

// ---- pixels and theme ------------------------------------------------------------------------
void JXBridgeGraphics::drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src,
                                  JXRect dst, int32_t alpha) {
    // src is in buffer pixels and takes no origin.
    if (bridge_)
        bridge_->pixels(data, w, h, format, src.x, src.y, src.w, src.h, ox(dst.x), oy(dst.y), dst.w, dst.h, alpha);
}

// There is no artwork to look up, so the slice name is ignored and the area becomes a flat fill in
// pen 8, in keeping with hasThemeArt returning false.
void JXBridgeGraphics::drawTheme(const char* slice, JXRect r) { fillRect(r, 8); }

// ---- text ---------------------------------------------------------------------------------------
// Cairo stops drawing on a context once given text that is not UTF-8, so such
// text is drawn with U+FFFD in place of its bad bytes, as on every driver.
void JXBridgeGraphics::drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    // Declared outside the call so that a repaired copy of the text, if one is made, stays alive
    // until the bridge has drawn it.
    Ref<ByteBuffer> repaired;
    if (bridge_) bridge_->text(JXStr::drawable(s, &repaired), ox(x), oy(y), R, G, B, 255, size);
}

void JXBridgeGraphics::drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green, int32_t blue,
                                    int32_t alpha, int32_t size) {
    Ref<ByteBuffer> repaired;
    if (bridge_) bridge_->text(JXStr::drawable(s, &repaired), ox(x), oy(y), red, green, blue, alpha, size);
}

void JXBridgeGraphics::drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family,
                                    int32_t size, bool bold, bool italic) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    Ref<ByteBuffer> repaired;
    // This primitive takes no alpha, so text drawn with a pen and a font family is opaque.
    if (bridge_)
        bridge_->textFont(JXStr::drawable(s, &repaired), ox(x), oy(y), R, G, B, family, size, bold ? 1 : 0,
                          italic ? 1 : 0);
}

void JXBridgeGraphics::drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size,
                                        int32_t weight, bool italic, int32_t red, int32_t green, int32_t blue,
                                        int32_t alpha) {
    Ref<ByteBuffer> repaired;
    // The colour comes last here, while textFont takes it before the family. Most of these
    // arguments are plain integers, so a wrong order can compile without complaint.
    if (bridge_)
        bridge_->textWeight(JXStr::drawable(s, &repaired), ox(x), oy(y), family, size, weight, italic ? 1 : 0, red,
                            green, blue, alpha);
}

// ---- shapes ---------------------------------------------------------------------------------------
void JXBridgeGraphics::fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                    int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    if (bridge_) bridge_->tri(ox(x0), oy(y0), ox(x1), oy(y1), ox(x2), oy(y2), R, G, B);
}

// A bridge without a disc primitive gets the disc as a polygon of 128 points
// on the circle: its edge stays within r / 3000 of the circle.
void JXBridgeGraphics::fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) {
    if (r < 1 || !bridge_) return;
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    // The one primitive tested for null before use. The others are called as soon as a bridge is
    // present, so a driver has to fill them in.
    if (bridge_->circle) {
        bridge_->circle(ox(cx), oy(cy), r, R, G, B);
        return;
    }
    // The points are in view coordinates: polyRGBA adds the origin.
    int16_t xy[2 * kMaxPolygonPoints];
    // A full turn over 128 points is 2.8125 degrees a step. The last index is 127, so the starting
    // point is not repeated.
    const double step = 2 * 3.14159265358979323846 / kMaxPolygonPoints;
    for (int32_t i = 0; i < kMaxPolygonPoints; ++i) {
        // Rounds to the nearest pixel; a plain cast would pull the points towards zero. With cx 50
        // and r 10, i = 0 gives 60, i = 16 (45 degrees) gives 57 and i = 32 gives 50.
        xy[2 * i] = static_cast<int16_t>(std::lround(cx + r * std::cos(i * step)));
        xy[2 * i + 1] = static_cast<int16_t>(std::lround(cy + r * std::sin(i * step)));
    }
    // The count equals the limit in polyRGBA exactly, so no point of the circle is cut off.
    polyRGBA(xy, kMaxPolygonPoints, R, G, B, 255);
}

// A one-pixel band, as runs of fillRect (which adds the origin).
void JXBridgeGraphics::drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) {
    jxGfxDrawLine(this, x0, y0, x1, y1, pen);
}

void JXBridgeGraphics::fillPolygon(const int16_t* xy, int32_t n, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    // The null and point count checks are left to polyRGBA, which the three fillPolygon forms
    // share along with its 128-point cut.
    polyRGBA(xy, n, R, G, B, 255);
}

void JXBridgeGraphics::fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) {
    polyRGBA(xy, n, red, green, blue, 255);
}

void JXBridgeGraphics::fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                       int32_t alpha) {
    polyRGBA(xy, n, red, green, blue, alpha);
}

// ---- whole outlines -----------------------------------------------------------------------------
void JXBridgeGraphics::fillOutline(const int16_t* xy, int32_t n, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    fillOutlineRGBA(xy, n, R, G, B, 255);
}

void JXBridgeGraphics::fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                       int32_t alpha) {
    if (!xy || n < 3 || !bridge_) return;
    // Up to and including 128 points, polyRGBA draws the whole outline from its stack buffer, so
    // common small shapes need no heap memory.
    if (n <= kMaxPolygonPoints) {
        polyRGBA(xy, n, red, green, blue, alpha);
        return;
    }
    // The size is computed as size_t so that doubling n cannot overflow 32 bits. Shrinking keeps
    // the capacity: after 500 points, a fill of 300 reuses the same memory.
    outline_.resize(2 * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        outline_[2 * size_t(i)] = ox(xy[2 * i]);
        outline_[2 * size_t(i) + 1] = oy(xy[2 * i + 1]);
    }
    bridge_->poly(outline_.data(), n, red, green, blue, alpha);
}

// ---- queries ----------------------------------------------------------------------------------------
bool JXBridgeGraphics::hasThemeArt() { return false; }
// Holds because alpha is handed to the bridge unchanged by the fill, polygon, text, pixel and
// stroke calls that take one.
bool JXBridgeGraphics::blendsAlpha() { return true; }
bool JXBridgeGraphics::strokesNatively() { return true; }
// The dash array, its count and the phase go straight to the bridge's stroke, with no splitting
// into segments here.
bool JXBridgeGraphics::dashesNatively() { return true; }

// ---- native strokes -----------------------------------------------------------------------------------
void JXBridgeGraphics::strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                    int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    strokeNativeRGBA(ops, n, width, startCap, endCap, join, dash, ndash, phase, R, G, B, 255);
}

void JXBridgeGraphics::strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                       int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                                       int32_t green, int32_t blue) {
    strokeNativeRGBA(ops, n, width, startCap, endCap, join, dash, ndash, phase, red, green, blue, 255);
}

// The caller's stream is shifted in place and shifted back, not copied.
void JXBridgeGraphics::strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                        int32_t join, const int32_t* dash, int32_t ndash, int32_t phase,
                                        int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    // Must stay ahead of the first shift, so that the stream is left untouched when there is no
    // bridge.
    if (!bridge_) return;
    // The stream must be writable, and nobody else may read it until the second shift. The origin
    // must not change in between either, as it is read again to undo the move: +40, +30 is
    // followed by -40, -30. Width, dash and phase are lengths, not positions, and are not shifted.
    offsetOps(ops, n, origin_.x, origin_.y);
    bridge_->stroke(ops, n, width, startCap, endCap, join, dash, ndash, phase, red, green, blue, alpha);
    offsetOps(ops, n, -origin_.x, -origin_.y);
}
