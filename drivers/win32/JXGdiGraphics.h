// JXGdiGraphics: the Windows build's drawing contract over a GDI device
// context. The driver owns one, bound before each self-drawn view to the paint
// in progress and the view's absolute rectangle. GDI does not blend its own
// fills or text: translucent RGBA fills are blended through AlphaBlend, while
// text and strokes draw opaquely (blendsAlpha answers false).
//
// Sections: JXGdiGraphics (own operations · the 25 contract operations · whole
// outlines) · exported text output.
#pragma once

#include <windows.h>

#include "toolkit/core/JXGraphics.h"

class JX_API JXGdiGraphics : public JXGraphics {
    JX_CLASS(JXGdiGraphics, JXGraphics)
public:
    JXGdiGraphics() = default;
    void init();
    Ref<String> description() const override;

    // ---- own operations ----
    // Draws into dc (borrowed) with abs's x and y added to every coordinate.
    virtual void bind(HDC dc, JXRect abs);
    // The GDI colour (0x00BBGGRR) of a pen: the shared palette, black for any other value.
    virtual uint32_t penColor(int32_t pen);
    virtual void textCore(const char* s, int32_t x, int32_t y, uint32_t colorref, int32_t size);
    virtual void fillPoly(const int16_t* xy, int32_t n, uint32_t colorref);
    virtual void strokeOps(const int32_t* ops, int32_t n, double widthFx, int32_t startCap, int32_t endCap,
                           int32_t join, uint32_t colorref);
    HDC dc() const { return hdc_; }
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
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override;
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override;

private:
    // The polygon of all n points (view coordinates), opaque at alpha 255 or
    // more, blended below, by the non-zero rule.
    void fillRing(const int16_t* xy, int32_t n, uint32_t colorref, int32_t alpha);
    void textInFont(const char* s, int32_t x, int32_t y, uint32_t colorref, const char* family, int32_t size,
                    int32_t weight, bool italic);
    RECT shifted(JXRect r) const;
    // Blends colorref at alpha over the polygon pts (n points, drawing-area
    // coordinates) inside box, or over the whole box when pts is null.
    void blendFill(RECT box, const POINT* pts, int32_t n, uint32_t colorref, int32_t alpha);

    HDC hdc_ = nullptr;
    JXRect origin_{};
};

// ---- exported text output ------------------------------------------------------------------
// n bytes of UTF-8 drawn with TextOutW at (x, y) of hdc, in its current font and colour.
extern "C" JX_API void gdiTextOut(HDC hdc, int32_t x, int32_t y, const char* s, int32_t n);
