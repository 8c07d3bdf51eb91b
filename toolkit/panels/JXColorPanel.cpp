/*
 * Holds a colour as hue, saturation, brightness and alpha integers, each brought into range as its
 * setter stores it. Setting a colour converts it into these four fields, and reading the colour or
 * its hex value builds a new result from them.
 */
#include "toolkit/panels/JXColorPanel.h"

#include "foundation/String.h"

JX_DEFINE_CLASS(JXColorPanel, Object)

Ref<String> JXColorPanel::description() const {
    const uint16_t f[4] = {uint16_t(hue), uint16_t(sat), uint16_t(bri), uint16_t(alpha)};
    return String::_classDescribe("JXColorPanel", f, 4, 0x0F);
}

int32_t JXColorPanel::alphaValue() const { return alpha; }
int32_t JXColorPanel::brightnessValue() const { return bri; }
int32_t JXColorPanel::hueValue() const { return hue; }
int32_t JXColorPanel::saturationValue() const { return sat; }

// The remainder keeps the sign of its operand, so 360 is added before the second one: -30 gives
// 330.
void JXColorPanel::setHue(int32_t degrees) { hue = (degrees % 360 + 360) % 360; }
void JXColorPanel::setSaturation(int32_t s) { sat = JXColor::clamp(s); }
void JXColorPanel::setBrightness(int32_t b) { bri = JXColor::clamp(b); }
void JXColorPanel::setAlpha(int32_t a) { alpha = JXColor::clamp(a); }

void JXColorPanel::setColor(const JXColor* c) {
    if (!c) return;
    c->toHSB(&hue, &sat, &bri);
    alpha = c->a;
}

Ref<JXColor> JXColorPanel::color() const { return JXColor::hsb(hue, sat, bri)->withAlpha(alpha); }

uint32_t JXColorPanel::hex() const { return color()->toHex(); }
