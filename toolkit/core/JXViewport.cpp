/*
 * Converts between document and screen space, each axis on its own, as screen = document * zoom /
 * 100 + pan. Nothing is cached, so a new zoom or pan applies from the next call.
 */
#include "toolkit/core/JXViewport.h"

#include "foundation/String.h"
#include "toolkit/core/JXIntMath.h"

JX_DEFINE_CLASS(JXViewport, Object)

namespace {
int32_t toScreen(int32_t d, int32_t zoom, int32_t pan) { return jxAdd32(jxDiv32(jxMul32(d, zoom), 100), pan); }
int32_t toDoc(int32_t s, int32_t zoom, int32_t pan) {
    // The public zoom field can be set to 0 directly, bypassing setZoom's minimum of 1.
    return zoom == 0 ? 0 : jxDiv32(jxMul32(jxSub32(s, pan), 100), zoom);
}
}  // namespace

Ref<String> JXViewport::description() const {
    const uint16_t f[3] = {uint16_t(zoom), uint16_t(panX), uint16_t(panY)};
    return String::_classDescribe("JXViewport", f, 3, 0x07);
}

int32_t JXViewport::docToScreenX(int32_t dx) const { return toScreen(dx, zoom, panX); }
int32_t JXViewport::docToScreenY(int32_t dy) const { return toScreen(dy, zoom, panY); }
int32_t JXViewport::screenToDocX(int32_t sx) const { return toDoc(sx, zoom, panX); }
int32_t JXViewport::screenToDocY(int32_t sy) const { return toDoc(sy, zoom, panY); }

void JXViewport::panBy(int32_t dx, int32_t dy) {
    panX = jxAdd32(panX, dx);
    panY = jxAdd32(panY, dy);
}

void JXViewport::panTo(int32_t x, int32_t y) {
    panX = x;
    panY = y;
}

void JXViewport::setZoom(int32_t pct) { zoom = pct <= 0 ? 1 : pct; }

JXRect JXViewport::visibleDocRect(int32_t w, int32_t h) const {
    const int32_t x0 = screenToDocX(0), y0 = screenToDocY(0);
    const int32_t x1 = screenToDocX(w), y1 = screenToDocY(h);
    // The size is the difference of two already truncated edges.
    return JXRect{int16_t(x0), int16_t(y0), int16_t(jxSub32(x1, x0)), int16_t(jxSub32(y1, y0))};
}

void JXViewport::zoomAtPoint(int32_t pct, int32_t screenX, int32_t screenY) {
    // Must be read before setZoom, while the old zoom still applies.
    const int32_t docX = screenToDocX(screenX), docY = screenToDocY(screenY);
    setZoom(pct);
    // Uses the stored zoom, which setZoom may have raised above pct. From zoom 100 and pan 0,
    // zooming to 200 at screen 50 gives pan 50 - 100 = -50.
    panX = jxSub32(screenX, jxDiv32(jxMul32(docX, zoom), 100));
    panY = jxSub32(screenY, jxDiv32(jxMul32(docY, zoom), 100));
}
