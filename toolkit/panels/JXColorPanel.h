// JXColorPanel: the model behind a colour picker: hue, saturation, brightness
// and alpha as integers that sliders and fields edit, converted to and from
// JXColor. It draws nothing and opens no window: to ask the user for a colour,
// an application calls the driver's dialog, gDriver->pickColor (when
// gDriver->hasNativeColorPicker()).
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "toolkit/core/JXColor.h"

class JX_API JXColorPanel : public Object {
    JX_CLASS(JXColorPanel, Object)
public:
    // Opaque black.
    JXColorPanel() = default;

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual int32_t alphaValue() const;
    virtual int32_t brightnessValue() const;
    virtual Ref<JXColor> color() const;
    virtual uint32_t hex() const;  // 0xRRGGBB, alpha left out
    virtual int32_t hueValue() const;
    virtual int32_t saturationValue() const;
    virtual void setAlpha(int32_t a);       // clamped to 0..255
    virtual void setBrightness(int32_t b);  // clamped to 0..255
    // Takes the colour's hue, saturation, brightness and alpha; null is ignored.
    virtual void setColor(const JXColor* c);
    virtual void setHue(int32_t degrees);  // any integer, wrapped into 0..359
    virtual void setSaturation(int32_t s);  // clamped to 0..255

    int32_t hue = 0;
    int32_t sat = 0;
    int32_t bri = 0;
    int32_t alpha = 255;
};
