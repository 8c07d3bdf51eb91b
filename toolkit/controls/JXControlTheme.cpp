#include "toolkit/controls/JXControlTheme.h"

#include <cstring>

#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

namespace {
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void edge(JXGraphics* g, JXRect r) {
    if (r.w > 1 && r.h > 1) g->drawRect(r, 1, JXControlTheme::kEdgePen);
}

// A small solid triangle centred in r, pointing up or down.
void arrow(JXGraphics* g, JXRect r, bool up) {
    const int32_t cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const int32_t half = r.h / 4 > 1 ? r.h / 4 : 2;
    const int32_t tip = up ? cy - half / 2 - 1 : cy + half / 2 + 1;
    const int32_t base = up ? tip + half + 1 : tip - half - 1;
    g->fillTriangle(int16_t(cx - half - 1), int16_t(base), int16_t(cx + half + 1), int16_t(base), int16_t(cx),
                    int16_t(tip), JXControlTheme::kInkPen);
}
}  // namespace

void JXControlTheme::drawFieldBox(JXGraphics* g, JXRect r) {
    if (!g) return;
    g->fillRect(JXRect{0, 0, r.w, r.h}, 0);
    g->fillRect(JXRect{0, 0, r.w, 1}, kEdgePen);
    g->fillRect(JXRect{0, int16_t(r.h - 1), r.w, 1}, kEdgePen);
    g->fillRect(JXRect{0, 0, 1, r.h}, kEdgePen);
    g->fillRect(JXRect{int16_t(r.w - 1), 0, 1, r.h}, kEdgePen);
}

void JXControlTheme::drawSlice(JXGraphics* g, const char* slice, JXRect r) {
    if (!g || !slice) return;
    g->drawTheme(slice, r);
    if (g->hasThemeArt()) return;
    if (is(slice, "check.selected")) {
        edge(g, r);
        // The tick, scaled to the box.
        Ref<JXShapePath> tick = make<JXShapePath>();
        tick->moveTo(int16_t(r.x + r.w * 5 / 21), int16_t(r.y + r.h * 11 / 21));
        tick->lineTo(int16_t(r.x + r.w * 9 / 21), int16_t(r.y + r.h * 15 / 21));
        tick->lineTo(int16_t(r.x + r.w * 16 / 21), int16_t(r.y + r.h * 6 / 21));
        JXPainter::strokePath(g, tick, 2.0, kInkPen);
    } else if (is(slice, "progress.bar")) {
        if (r.w > 2 && r.h > 2) g->fillRect(JXRect{int16_t(r.x + 1), int16_t(r.y + 1), int16_t(r.w - 2), int16_t(r.h - 2)}, kFillPen);
    } else if (is(slice, "popup")) {
        edge(g, r);
        arrow(g, JXRect{int16_t(r.x + r.w - r.h), r.y, r.h, r.h}, false);
    } else if (is(slice, "stepper.up") || is(slice, "stepper.down")) {
        edge(g, r);
        arrow(g, r, is(slice, "stepper.up"));
    } else if (is(slice, "slider.htrack")) {
        // The track is thin: its fill is its look.
    } else {
        // "check", "slider.knob", "progress", "progress.indeterminate", "button",
        // "radio" and any other part: its edge.
        edge(g, r);
    }
}
