// The demo gallery's self-drawn views: a backdrop with a title bar and three
// panels of rectangles, strokes and shapes. Shared by the demo and the GTK
// benchmark, which times the same picture.
#pragma once

#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

namespace gallery {

class Backdrop : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        JXRect b = bounds();
        g->fillRectRGB(b, 244, 246, 250);
        g->fillRectRGB(JXRect{0, 0, b.w, 44}, 38, 70, 140);
        g->drawTextFontRGBA("Jaxtor gallery", 16, 11, "sans-serif", 20, 700, false, 255, 255, 255, 255);
    }
};

class Swatches : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        static const int32_t colours[][3] = {{220, 60, 50}, {240, 170, 30}, {70, 170, 80}, {40, 120, 220}, {140, 70, 190}};
        for (int i = 0; i < 5; ++i)
            g->fillRectRGB(JXRect{int16_t(i * 44), 0, 36, 36}, colours[i][0], colours[i][1], colours[i][2]);
        g->drawRect(JXRect{0, 46, 212, 24}, 2, 1);
        g->fillRectRGBA(JXRect{20, 40, 80, 36}, 255, 255, 255, 150);
        g->drawText("Rectangles, outlines and alpha", 4, 80, 1, 13);
    }
};

class Strokes : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        Ref<JXShapePath> wave = make<JXShapePath>();
        wave->moveTo(4, 60);
        wave->curveTo(50, -10, 110, 130, 200, 30);
        wave->setStartCap(JXCAP_ROUND);
        wave->setEndCap(JXCAP_ROUND);
        JXPainter::strokePath(g, wave.get(), 6.0, JXPainter::rgb(230, 90, 40));
        Ref<JXShapePath> dashed = make<JXShapePath>();
        dashed->moveTo(4, 100);
        dashed->lineTo(200, 100);
        const int32_t pattern[] = {12, 6};
        dashed->setDash(pattern, 2, 0);
        JXPainter::strokePath(g, dashed.get(), 3.0, JXPainter::rgb(40, 120, 220));
        g->drawText("Curves, caps and dashes", 4, 112, 1, 13);
    }
};

class Shapes : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override {
        JXPainter::fillRoundRectRGB(g, JXRect{0, 0, 90, 60}, 14, 70, 170, 80);
        g->fillCircle(140, 30, 28, 2);
        const int16_t star[] = {200, 2, 208, 24, 232, 24, 212, 38, 220, 60, 200, 46, 180, 60, 188, 38, 168, 24, 192, 24};
        g->fillPolygonRGB(star, 10, 240, 170, 30);
        g->drawTextRGBA("Round rectangles, discs and polygons", 0, 70, 30, 30, 30, 255, 13);
    }
};

}  // namespace gallery
