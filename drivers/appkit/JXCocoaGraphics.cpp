// Sections: own operations · fills and outlines · pixels and theme · text ·
// shapes · queries · native strokes.
#include "drivers/appkit/JXCocoaGraphics.h"

#include "drivers/appkit/jx_ak.h"
#include "toolkit/core/JXStr.h"

JX_DEFINE_CLASS(JXCocoaGraphics, JXGraphics)

// ---- own operations ------------------------------------------------------------------
void JXCocoaGraphics::init() { origin_ = JXRect{}; }

void JXCocoaGraphics::bind(JXRect abs) { origin_ = abs; }

void JXCocoaGraphics::penRGB(int32_t pen, int32_t* r, int32_t* g, int32_t* b) { jxPenRGB(pen, r, g, b); }

void JXCocoaGraphics::polyRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!xy || n < 3) return;
    const int32_t m = n < kMaxPolygonPoints ? n : kMaxPolygonPoints;
    int16_t buf[2 * kMaxPolygonPoints];
    for (int32_t i = 0; i < m; ++i) {
        buf[2 * i] = ox(xy[2 * i]);
        buf[2 * i + 1] = oy(xy[2 * i + 1]);
    }
    jx_ak_poly(buf, m, r, g, b, a);
}

void JXCocoaGraphics::offsetOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy) {
    jxOffsetStrokeOps(ops, n, dx, dy);
}

// ---- fills and outlines --------------------------------------------------------------------
void JXCocoaGraphics::fillRect(JXRect r, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    jx_ak_fill(ox(r.x), oy(r.y), r.w, r.h, R, G, B, 255);
}

void JXCocoaGraphics::fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) {
    fillRectRGBA(r, red, green, blue, 255);
}

void JXCocoaGraphics::fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    jx_ak_fill(ox(r.x), oy(r.y), r.w, r.h, red, green, blue, alpha);
}

// The bands go back through fillRect / fillRectRGB, which add the origin once.
void JXCocoaGraphics::drawRect(JXRect r, int32_t lineWidth, int32_t pen) {
    jxGfxDrawRect(this, r, lineWidth, false, pen, 0, 0, 0);
}

void JXCocoaGraphics::drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) {
    jxGfxDrawRect(this, r, lineWidth, true, 0, red, green, blue);
}

void JXCocoaGraphics::clearRect(JXRect r) { jx_ak_clear(ox(r.x), oy(r.y), r.w, r.h); }

// ---- pixels and theme ------------------------------------------------------------------------
void JXCocoaGraphics::drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src, JXRect dst,
                                 int32_t alpha) {
    // src is in buffer pixels and takes no origin.
    jx_ak_draw_pixels(data, w, h, format, src.x, src.y, src.w, src.h, ox(dst.x), oy(dst.y), dst.w, dst.h, alpha);
}

void JXCocoaGraphics::drawTheme(const char* slice, JXRect r) { fillRect(r, 8); }

// ---- text ---------------------------------------------------------------------------------------
void JXCocoaGraphics::drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    Ref<ByteBuffer> repaired;  // text that is not UTF-8 is drawn with U+FFFD, as on every driver
    jx_ak_text(JXStr::drawable(s, &repaired), ox(x), oy(y), R, G, B, 255, size);
}

void JXCocoaGraphics::drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green, int32_t blue,
                                   int32_t alpha, int32_t size) {
    Ref<ByteBuffer> repaired;
    jx_ak_text(JXStr::drawable(s, &repaired), ox(x), oy(y), red, green, blue, alpha, size);
}

void JXCocoaGraphics::drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family,
                                   int32_t size, bool bold, bool italic) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    Ref<ByteBuffer> repaired;
    jx_ak_text_font(JXStr::drawable(s, &repaired), ox(x), oy(y), R, G, B, family, size, bold ? 1 : 0, italic ? 1 : 0);
}

void JXCocoaGraphics::drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size,
                                       int32_t weight, bool italic, int32_t red, int32_t green, int32_t blue,
                                       int32_t alpha) {
    Ref<ByteBuffer> repaired;
    jx_ak_text_weight(JXStr::drawable(s, &repaired), ox(x), oy(y), family, size, weight, italic ? 1 : 0, red, green,
                      blue, alpha);
}

// ---- shapes ---------------------------------------------------------------------------------------
void JXCocoaGraphics::fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                   int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    jx_ak_tri(ox(x0), oy(y0), ox(x1), oy(y1), ox(x2), oy(y2), R, G, B);
}

// The bounding square in the pen's colour.
void JXCocoaGraphics::fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) {
    fillRect(JXRect{static_cast<int16_t>(cx - r), static_cast<int16_t>(cy - r), static_cast<int16_t>(2 * r),
                    static_cast<int16_t>(2 * r)},
             pen);
}

// A line is a band two units thick, laid across its longer direction: a
// mostly horizontal line grows downward, a steep one to the right, so
// vertical and horizontal lines both show at their full length.
void JXCocoaGraphics::drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const bool steep = (dy < 0 ? -dy : dy) > (dx < 0 ? -dx : dx);
    const int16_t tx = steep ? 2 : 0, ty = steep ? 0 : 2;
    const int16_t band[8] = {x0, y0, x1, y1, static_cast<int16_t>(x1 + tx), static_cast<int16_t>(y1 + ty),
                             static_cast<int16_t>(x0 + tx), static_cast<int16_t>(y0 + ty)};
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    polyRGBA(band, 4, R, G, B, 255);
}

void JXCocoaGraphics::fillPolygon(const int16_t* xy, int32_t n, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    polyRGBA(xy, n, R, G, B, 255);
}

void JXCocoaGraphics::fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) {
    polyRGBA(xy, n, red, green, blue, 255);
}

void JXCocoaGraphics::fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                                      int32_t alpha) {
    polyRGBA(xy, n, red, green, blue, alpha);
}

// ---- queries ----------------------------------------------------------------------------------------
bool JXCocoaGraphics::hasThemeArt() { return false; }
bool JXCocoaGraphics::blendsAlpha() { return true; }
bool JXCocoaGraphics::strokesNatively() { return true; }
bool JXCocoaGraphics::dashesNatively() { return true; }

// ---- native strokes -----------------------------------------------------------------------------------
void JXCocoaGraphics::strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                   int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t pen) {
    int32_t R, G, B;
    penRGB(pen, &R, &G, &B);
    strokeNativeRGBA(ops, n, width, startCap, endCap, join, dash, ndash, phase, R, G, B, 255);
}

void JXCocoaGraphics::strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                      int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                                      int32_t green, int32_t blue) {
    strokeNativeRGBA(ops, n, width, startCap, endCap, join, dash, ndash, phase, red, green, blue, 255);
}

// The caller's stream is shifted in place and shifted back, not copied.
void JXCocoaGraphics::strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                                       int32_t join, const int32_t* dash, int32_t ndash, int32_t phase,
                                       int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    offsetOps(ops, n, origin_.x, origin_.y);
    jx_ak_stroke_path(ops, n, startCap, endCap, join, dash, ndash, phase, width, red, green, blue, alpha);
    offsetOps(ops, n, -origin_.x, -origin_.y);
}
