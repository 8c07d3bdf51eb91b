// JXAnimation: an integer tween from one value to another over a span of
// application time, shaped by an easing curve. It holds no timer and no view:
// the application asks for the value at the current time and stops once the
// animation reports it is finished. Progress runs from 0 (start) to 255 (end).
// Arithmetic is 32-bit and wraps; divisions truncate toward zero.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

enum : int32_t {
    JX_EASE_LINEAR = 0,
    JX_EASE_IN = 1,
    JX_EASE_OUT = 2,
    JX_EASE_IN_OUT = 3,  // any other number behaves as linear
};

class JX_API JXAnimation : public Object {
    JX_CLASS(JXAnimation, Object)
public:
    JXAnimation() = default;
    // A duration of 0 or less is stored as 1.
    static Ref<JXAnimation> make(int32_t from, int32_t to, int32_t startMs, int32_t durationMs, int32_t easing);
    // The eased progress of raw progress t (clamped to 0..255) under `mode`.
    static int32_t ease(int32_t mode, int32_t t);

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual bool isFinished(int32_t now) const;
    virtual int32_t progress(int32_t now) const;
    virtual int32_t rawProgress(int32_t now) const;
    virtual int32_t valueAt(int32_t now) const;

    int32_t fromVal = 0;
    int32_t toVal = 0;
    int32_t startMs = 0;
    int32_t durationMs = 1;
    int32_t easing = JX_EASE_LINEAR;
};
