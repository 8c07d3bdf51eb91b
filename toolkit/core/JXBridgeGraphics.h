// JXBridgeGraphics: the drawing contract over a platform bridge of C drawing
// primitives in window coordinates (the GTK bridge's Cairo calls, the AppKit
// bridge's Cocoa calls). Its only drawing state is the view's origin: each
// operation adds the origin, turns a pen into channels where it takes one and
// calls one primitive of the bridge, which draws into the paint in progress.
// A driver's class derives from it and hands it its bridge's primitives.
//
// Sections: the bridge's primitives · JXBridgeGraphics (own operations · the
// 25 contract operations).
#pragma once

#include <vector>

#include "toolkit/core/JXGraphics.h"

// ---- the bridge's primitives ----------------------------------------------------------------
// Coordinates are in the drawing area's pixels, channels 0..255.
struct JXDrawBridge {
    void (*fill)(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);
    void (*clear)(int32_t x, int32_t y, int32_t w, int32_t h);
    // A disc; null when the bridge has none (the disc is then a polygon).
    void (*circle)(int32_t cx, int32_t cy, int32_t radius, int32_t r, int32_t g, int32_t b);
    void (*tri)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                int32_t b);
    // A polygon of n points, any number of them (non-zero winding).
    void (*poly)(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a);
    void (*pixels)(const uint8_t* data, int32_t w, int32_t h, int32_t format, int32_t sx, int32_t sy, int32_t sw,
                   int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t alpha);
    void (*text)(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a, int32_t size);
    void (*textFont)(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, const char* family,
                     int32_t size, int32_t bold, int32_t italic);
    void (*textWeight)(const char* s, int32_t x, int32_t y, const char* family, int32_t size, int32_t weight,
                       int32_t italic, int32_t r, int32_t g, int32_t b, int32_t a);
    void (*stroke)(const int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap, int32_t join,
                   const int32_t* dash, int32_t ndash, int32_t phase, int32_t r, int32_t g, int32_t b, int32_t a);
};

// ---- JXBridgeGraphics -----------------------------------------------------------------------
class JX_API JXBridgeGraphics : public JXGraphics {
    JX_CLASS(JXBridgeGraphics, JXGraphics)
public:
    explicit JXBridgeGraphics(const JXDrawBridge* bridge = nullptr) : bridge_(bridge) {}
    void init();

    // ---- own operations ----
    // The view's rectangle in drawing-area coordinates; x and y are added to
    // every coordinate passed on (16-bit sums that wrap). w and h are kept but
    // not used: the object does not clip.
    virtual void bind(JXRect abs);
    virtual void penRGB(int32_t pen, int32_t* r, int32_t* g, int32_t* b);
    // The common polygon fill: at most 128 points, fewer than 3 draw nothing.
    virtual void polyRGBA(const int16_t* xy, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a);
    // Shifts every complete point of a native stroke stream in place; shifting
    // back walks the stream identically, so the restoration is exact.
    virtual void offsetOps(int32_t* ops, int32_t n, int32_t dx, int32_t dy);
    JXRect origin() const { return origin_; }

    // ---- the 25 contract operations ----
    void fillRect(JXRect r, int32_t pen) override;
    void fillRectRGB(JXRect r, int32_t red, int32_t green, int32_t blue) override;
    void fillRectRGBA(JXRect r, int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
    void drawRect(JXRect r, int32_t lineWidth, int32_t pen) override;
    void drawRectRGB(JXRect r, int32_t lineWidth, int32_t red, int32_t green, int32_t blue) override;
    void clearRect(JXRect r) override;
    void drawPixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, JXRect src, JXRect dst,
                    int32_t alpha) override;
    void drawTheme(const char* slice, JXRect r) override;
    void drawText(const char* s, int16_t x, int16_t y, int32_t pen, int32_t size) override;
    void drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                      int32_t size) override;
    void drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family, int32_t size, bool bold,
                      bool italic) override;
    void drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size, int32_t weight,
                          bool italic, int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
    void fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t pen) override;
    void fillCircle(int16_t cx, int16_t cy, int16_t r, int32_t pen) override;
    bool hasThemeArt() override;
    void drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int32_t pen) override;
    void fillPolygon(const int16_t* xy, int32_t n, int32_t pen) override;
    void fillPolygonRGB(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue) override;
    void fillPolygonRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override;
    bool blendsAlpha() override;
    bool strokesNatively() override;
    bool dashesNatively() override;
    void strokeNative(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap, int32_t join,
                      const int32_t* dash, int32_t ndash, int32_t phase, int32_t pen) override;
    void strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap, int32_t join,
                         const int32_t* dash, int32_t ndash, int32_t phase, int32_t red, int32_t green,
                         int32_t blue) override;
    void strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap, int32_t join,
                          const int32_t* dash, int32_t ndash, int32_t phase, int32_t red, int32_t green,
                          int32_t blue, int32_t alpha) override;

    // ---- whole outlines ----
    // One bridge polygon of every point: the bridges' fills take any number
    // (non-zero winding). The shifted points go through a buffer the object
    // keeps, so a long fill allocates only when it is longer than any before.
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override;
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override;

private:
    int16_t ox(int32_t x) const { return static_cast<int16_t>(x + origin_.x); }
    int16_t oy(int32_t y) const { return static_cast<int16_t>(y + origin_.y); }

    const JXDrawBridge* bridge_;
    JXRect origin_{};
    std::vector<int16_t> outline_;
};
