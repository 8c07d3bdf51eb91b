/*
 * Builds colours from channels, packed hex or hue, saturation and brightness, and derives new ones
 * from them. Results go through the constructor, which clamps each channel, so out-of-range input
 * saturates instead of failing. Blending, lightening and darkening share one mixing helper and
 * return a new object, leaving the receiver as it was. Integer division drops fractions, so a trip
 * through toHSB and back through hsb can shift a channel slightly.
 */
#include "toolkit/core/JXColor.h"

#include "foundation/String.h"

JX_DEFINE_CLASS(JXColor, Object)

Ref<JXColor> JXColor::rgba(int32_t r, int32_t g, int32_t b, int32_t a) { return make<JXColor>(r, g, b, a); }
Ref<JXColor> JXColor::rgb(int32_t r, int32_t g, int32_t b) { return make<JXColor>(r, g, b, 255); }

Ref<JXColor> JXColor::fromHex(uint32_t hex) {
    return make<JXColor>(int32_t(hex >> 16 & 255), int32_t(hex >> 8 & 255), int32_t(hex & 255), 255);
}

Ref<JXColor> JXColor::fromHexA(uint32_t hex) {
    return make<JXColor>(int32_t(hex >> 16 & 255), int32_t(hex >> 8 & 255), int32_t(hex & 255),
                         int32_t(hex >> 24 & 255));
}

Ref<JXColor> JXColor::hsb(int32_t h, int32_t s, int32_t v) {
    // The remainder of a negative hue is negative in C++, hence the second step: -30 becomes 330.
    h = ((h % 360) + 360) % 360;
    s = clamp(s);
    v = clamp(v);
    if (s == 0) return make<JXColor>(v, v, v, 255);
    // f is the position inside a 60-degree sector; p is the lowest channel, q the falling one and
    // t the rising one. Hue 30 at full saturation and brightness gives f 30, p 0 and t 128, so
    // (255, 128, 0).
    int32_t f = h % 60;
    int32_t p = (255 - s) * v / 255;
    int32_t q = (255 - s * f / 60) * v / 255;
    int32_t t = (255 - (60 - f) * s / 60) * v / 255;
    switch (h / 60) {
        case 0: return make<JXColor>(v, t, p, 255);
        case 1: return make<JXColor>(q, v, p, 255);
        case 2: return make<JXColor>(p, v, t, 255);
        case 3: return make<JXColor>(p, q, v, 255);
        case 4: return make<JXColor>(t, p, v, 255);
        default: return make<JXColor>(v, p, q, 255);
    }
}

Ref<JXColor> JXColor::black() { return make<JXColor>(0, 0, 0, 255); }
Ref<JXColor> JXColor::white() { return make<JXColor>(255, 255, 255, 255); }
Ref<JXColor> JXColor::red() { return make<JXColor>(255, 0, 0, 255); }
Ref<JXColor> JXColor::green() { return make<JXColor>(0, 255, 0, 255); }
Ref<JXColor> JXColor::blue() { return make<JXColor>(0, 0, 255, 255); }
Ref<JXColor> JXColor::yellow() { return make<JXColor>(255, 255, 0, 255); }
Ref<JXColor> JXColor::gray() { return make<JXColor>(128, 128, 128, 255); }
Ref<JXColor> JXColor::clear() { return make<JXColor>(0, 0, 0, 0); }

Ref<String> JXColor::description() const {
    const uint16_t f[4] = {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(a)};
    return String::_classDescribe("JXColor", f, 4, 0x0F);
}

namespace {
// Each channel moves towards the target's by t / 255 (t clamped).
Ref<JXColor> mix(const JXColor& c, int32_t tr, int32_t tg, int32_t tb, int32_t ta, int32_t t) {
    t = JXColor::clamp(t);
    // The weights add up to 255, so t = 0 and t = 255 give the two ends exactly. From 100 towards
    // 255 at t = 128: 45340 / 255 = 177.
    auto one = [t](int32_t mine, int32_t theirs) { return JXColor::clamp((theirs * t + mine * (255 - t)) / 255); };
    return make<JXColor>(one(c.r, tr), one(c.g, tg), one(c.b, tb), one(c.a, ta));
}
}  // namespace

Ref<JXColor> JXColor::blend(const JXColor* other, int32_t t) const {
    if (!other) return make<JXColor>(r, g, b, a);
    return mix(*this, other->r, other->g, other->b, other->a, t);
}

// The alpha target is 255, so darkening a translucent colour also makes it more opaque; lightened
// does the same.
Ref<JXColor> JXColor::darkened(int32_t amt) const { return mix(*this, 0, 0, 0, 255, amt); }

bool JXColor::isDark() const { return luminance() < 128; }

bool JXColor::isEqualTo(const JXColor* o) const {
    return o && o->r == r && o->g == g && o->b == b && o->a == a;
}

Ref<JXColor> JXColor::lightened(int32_t amt) const { return mix(*this, 255, 255, 255, 255, amt); }

// The weights sum to 256, so white gives exactly 255. Pure green gives 149 and pure red 76, which
// isDark counts as dark.
int32_t JXColor::luminance() const { return (77 * r + 150 * g + 29 * b) / 256; }

void JXColor::toHSB(int32_t* h, int32_t* s, int32_t* v) const {
    int32_t mx = r > g ? r : g;
    if (b > mx) mx = b;
    int32_t mn = r < g ? r : g;
    if (b < mn) mn = b;
    int32_t d = mx - mn;
    int32_t sat = mx == 0 ? 0 : d * 255 / mx;
    int32_t hue = 0;
    if (d != 0) {
        // Multiplying before dividing keeps the precision. Only this branch can go negative: (255,
        // 0, 128) gives -30, which the wrap below turns into 330.
        if (mx == r) hue = (g - b) * 60 / d;
        else if (mx == g) hue = (b - r) * 60 / d + 120;
        else hue = (r - g) * 60 / d + 240;
        hue = ((hue % 360) + 360) % 360;
    }
    if (h) *h = hue;
    if (s) *s = sat;
    if (v) *v = mx;
}

uint32_t JXColor::toHex() const { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

Ref<JXColor> JXColor::withAlpha(int32_t alpha) const { return make<JXColor>(r, g, b, alpha); }
