// JXViewport: maps document coordinates to screen coordinates and back under
// a zoom percentage and a pan offset, for zoomable self-drawn surfaces.
// Arithmetic is 32-bit and wraps; divisions truncate toward zero.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

class JX_API JXViewport : public Object {
    JX_CLASS(JXViewport, Object)
public:
    JXViewport() = default;

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual int32_t docToScreenX(int32_t dx) const;
    virtual int32_t docToScreenY(int32_t dy) const;
    virtual void panBy(int32_t dx, int32_t dy);
    virtual void panTo(int32_t x, int32_t y);
    // 0 while the zoom is 0.
    virtual int32_t screenToDocX(int32_t sx) const;
    virtual int32_t screenToDocY(int32_t sy) const;
    // pct <= 0 is stored as 1.
    virtual void setZoom(int32_t pct);
    // The document area shown on a w x h screen area, in 16-bit fields.
    virtual JXRect visibleDocRect(int32_t w, int32_t h) const;
    // Zooms to pct keeping the document point under (screenX, screenY) there.
    virtual void zoomAtPoint(int32_t pct, int32_t screenX, int32_t screenY);

    int32_t zoom = 100;  // percent
    int32_t panX = 0;    // screen position of document x = 0
    int32_t panY = 0;
};
