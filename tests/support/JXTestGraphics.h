// JXTestGraphics: the test driver's graphics object. Records every contract
// call (in view coordinates, with the origin it was bound to) and, when given a
// canvas, rasterises fills and pixel draws into it in window coordinates, so a
// test can check both what a view asked for and where it landed.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXImage.h"

class JXTestGraphics : public JXGraphics {
    JX_CLASS(JXTestGraphics, JXGraphics)
public:
    // The contract operation a call was, by its number.
    enum Op : int {
        FillRect = 0, FillRectRGB, FillRectRGBA, DrawRect, DrawRectRGB, ClearRect, DrawPixels, DrawTheme,
        DrawText, DrawTextRGBA, DrawTextFont, DrawTextFontRGBA, FillTriangle, FillCircle, HasThemeArt,
        DrawLine, FillPolygon, FillPolygonRGB, FillPolygonRGBA, BlendsAlpha, StrokesNatively,
        DashesNatively, StrokeNative, StrokeNativeRGB, StrokeNativeRGBA,
        // The whole-outline fills, after the 25 contract operations.
        FillOutline, FillOutlineRGBA,
    };

    struct Call {
        Op op;
        JXRect origin;         // the binding at the time of the call
        JXRect r;              // rectangle argument (dst for drawPixels)
        JXRect src;            // drawPixels source
        int32_t pen = -1;      // pen argument, -1 for RGB forms
        int32_t red = 0, green = 0, blue = 0, alpha = 255;
        int32_t n = 0;         // point / word count, or line width
        int32_t size = 0;
        std::vector<int32_t> values;  // coordinates of points, lines, stroke words
        std::string text;      // text or theme slice
        std::string family;    // the face asked for by drawTextFont forms ("": the default)
        // Rectangle in window coordinates (origin applied, 16-bit sums).
        JXRect abs() const;
    };

    // Capability answers; defaults follow the Linux build. The canvas follows
    // the drawing contract whatever they answer: RGBA fills blend.
    bool blends = true;
    bool strokes = true;
    bool dashes = true;

    // Binds to the view being drawn (absolute frame less the draw offset).
    void bind(JXRect origin) { origin_ = origin; }
    JXRect origin() const { return origin_; }

    // Optional window-sized canvas that fills and pixel draws are rasterised
    // into (borrowed; null to record only).
    void setCanvas(JXImage* canvas) { canvas_ = canvas; }

    std::vector<Call> calls;
    void clearCalls() { calls.clear(); }

    // ---- the contract ----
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
    void drawTextRGBA(const char* s, int16_t x, int16_t y, int32_t red, int32_t green, int32_t blue,
                      int32_t alpha, int32_t size) override;
    void drawTextFont(const char* s, int16_t x, int16_t y, int32_t pen, const char* family, int32_t size,
                      bool bold, bool italic) override;
    void drawTextFontRGBA(const char* s, int16_t x, int16_t y, const char* family, int32_t size,
                          int32_t weight, bool italic, int32_t red, int32_t green, int32_t blue,
                          int32_t alpha) override;
    void fillTriangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                      int32_t pen) override;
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
    void strokeNativeRGB(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                         int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                         int32_t green, int32_t blue) override;
    void strokeNativeRGBA(int32_t* ops, int32_t n, double width, int32_t startCap, int32_t endCap,
                          int32_t join, const int32_t* dash, int32_t ndash, int32_t phase, int32_t red,
                          int32_t green, int32_t blue, int32_t alpha) override;
    // Recorded with every point, and rasterised whole.
    void fillOutline(const int16_t* xy, int32_t n, int32_t pen) override;
    void fillOutlineRGBA(const int16_t* xy, int32_t n, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) override;

private:
    Call& record(Op op);
    // Fills the view rectangle r on the canvas with 0xAARRGGBB, blended over
    // what is there.
    void paint(JXRect r, uint32_t argb);
    void recordPolygon(Op op, const int16_t* xy, int32_t n);
    // Fills the polygon (view coordinates) on the canvas: pixels whose centre
    // has a non-zero winding number; only the first `limit` points are used.
    void rasterPolygon(const int16_t* xy, int32_t n, uint32_t argb, int32_t limit = kMaxPolygonPoints);
    void plot(int32_t x, int32_t y, uint32_t argb);  // window coordinates
    void recordStroke(Op op, const int32_t* ops, int32_t n, int32_t ndash);

    JXRect origin_{};
    JXImage* canvas_ = nullptr;
};
