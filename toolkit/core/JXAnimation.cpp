/*
 * Maps a caller's clock reading to a tween value: elapsed time is scaled to 0..255, bent by the
 * easing curve, then used to interpolate between the two end values. Queries change no state, so
 * times may be asked in any order.
 */
#include "toolkit/core/JXAnimation.h"

#include "foundation/String.h"
#include "toolkit/core/JXIntMath.h"

JX_DEFINE_CLASS(JXAnimation, Object)

Ref<JXAnimation> JXAnimation::make(int32_t from, int32_t to, int32_t startMs, int32_t durationMs,
                                   int32_t easing) {
    Ref<JXAnimation> a = ::make<JXAnimation>();
    a->fromVal = from;
    a->toVal = to;
    a->startMs = startMs;
    // At least 1, because rawProgress divides by it.
    a->durationMs = durationMs <= 0 ? 1 : durationMs;
    a->easing = easing;
    return a;
}

int32_t JXAnimation::ease(int32_t mode, int32_t t) {
    t = t < 0 ? 0 : t > 255 ? 255 : t;
    // Distance from the end, which lets ease-out mirror ease-in: t = 64 gives 16 in, 112 out.
    const int32_t u = 255 - t;
    switch (mode) {
    case JX_EASE_IN: return t * t / 255;
    case JX_EASE_OUT: return 255 - u * u / 255;
    // The two halves do not meet exactly: 127 gives 126 and 128 gives 129.
    case JX_EASE_IN_OUT: return t < 128 ? 2 * t * t / 255 : 255 - 2 * u * u / 255;
    default: return t;
    }
}

Ref<String> JXAnimation::description() const {
    // Keeps only the low 16 bits of each field.
    const uint16_t f[5] = {uint16_t(fromVal), uint16_t(toVal), uint16_t(startMs), uint16_t(durationMs),
                           uint16_t(easing)};
    return String::_classDescribe("JXAnimation", f, 5, 0x1F);
}

bool JXAnimation::isFinished(int32_t now) const { return now >= jxAdd32(startMs, durationMs); }

int32_t JXAnimation::rawProgress(int32_t now) const {
    if (now <= startMs) return 0;
    if (now >= jxAdd32(startMs, durationMs)) return 255;
    return jxDiv32(jxMul32(jxSub32(now, startMs), 255), durationMs);
}

int32_t JXAnimation::progress(int32_t now) const { return ease(easing, rawProgress(now)); }

int32_t JXAnimation::valueAt(int32_t now) const {
    if (now <= startMs) return fromVal;
    if (now >= jxAdd32(startMs, durationMs)) return toVal;
    // From 100 to 50 at progress 63: -3150 / 255 truncates to -12, giving 88.
    return jxAdd32(fromVal, jxDiv32(jxMul32(jxSub32(toVal, fromVal), progress(now)), 255));
}
