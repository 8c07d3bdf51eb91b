// JXColor: an immutable colour of four 0..255 channels with straight alpha.
// All arithmetic is exact integer arithmetic, the same in every build.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API JXColor : public Object {
    JX_CLASS(JXColor, Object)
public:
    // Opaque black.
    JXColor() = default;
    JXColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
        : r(clamp(red)), g(clamp(green)), b(clamp(blue)), a(clamp(alpha)) {}

    // ---- construction (each returns a new colour) ----
    static int32_t clamp(int32_t v) { return v < 0 ? 0 : v >= 256 ? 255 : v; }
    static Ref<JXColor> rgba(int32_t r, int32_t g, int32_t b, int32_t a);
    static Ref<JXColor> rgb(int32_t r, int32_t g, int32_t b);
    static Ref<JXColor> fromHex(uint32_t hex);   // 0xRRGGBB, opaque; top byte ignored
    static Ref<JXColor> fromHexA(uint32_t hex);  // 0xAARRGGBB
    // Hue in degrees (any integer), saturation and brightness 0..255.
    static Ref<JXColor> hsb(int32_t h, int32_t s, int32_t v);

    static Ref<JXColor> black();
    static Ref<JXColor> white();
    static Ref<JXColor> red();
    static Ref<JXColor> green();
    static Ref<JXColor> blue();
    static Ref<JXColor> yellow();
    static Ref<JXColor> gray();
    static Ref<JXColor> clear();

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Mixes every channel, alpha included, towards other by t / 255; a null
    // other leaves the colour as it is.
    virtual Ref<JXColor> blend(const JXColor* other, int32_t t) const;
    virtual Ref<JXColor> darkened(int32_t amt) const;
    virtual bool isDark() const;
    virtual bool isEqualTo(const JXColor* o) const;
    virtual Ref<JXColor> lightened(int32_t amt) const;
    virtual int32_t luminance() const;
    virtual void toHSB(int32_t* h, int32_t* s, int32_t* v) const;
    virtual uint32_t toHex() const;  // 0xRRGGBB, alpha left out
    virtual Ref<JXColor> withAlpha(int32_t alpha) const;

    // Channels, always within 0..255.
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 255;
};
