/*
 * Steps a bounded integer up or down from presses on two arrows. mouseDown picks increment or
 * decrement by the height of the press, then redraws and fires, while the setters and
 * applyNativeValue only change state. setRange and setStep keep the minimum no higher than the
 * maximum and the step positive, and the stepping methods rely on both.
 */
#include "toolkit/controls/JXStepper.h"

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXStepper, JXControl)

Ref<String> JXStepper::description() const {
    const uint16_t f[] = {uint16_t(value_), uint16_t(minVal_), uint16_t(maxVal_), uint16_t(step_), uint16_t(wraps_)};
    return String::_classDescribe("JXStepper", f, 5, 0xF);
}

void JXStepper::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews()) return;
    // Holds the stepper until fire() returns, in case the action releases it.
    Ref<JXStepper> self(this);
    const JXRect af = absoluteFrame();
    const int32_t ly = int16_t(e->y - af.y);
    // The middle row belongs to the lower half.
    if (ly < af.h / 2) increment();
    else decrement();
    setNeedsDisplay();
    fire();
}

void JXStepper::applyNativeValue(int32_t v) { setValue(v); }

void JXStepper::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXStepper::clamp() {
    if (value_ < minVal_) value_ = minVal_;
    if (value_ > maxVal_) value_ = maxVal_;
}

// 64-bit sums: a step near the limits of the 32-bit range cannot wrap around.
void JXStepper::decrement() {
    const int64_t v = int64_t(value_) - step_;
    value_ = v < minVal_ ? (wraps_ ? maxVal_ : minVal_) : int32_t(v);
}

void JXStepper::increment() {
    const int64_t v = int64_t(value_) + step_;
    // From 9 in a range of 0 to 10, a step of 3 gives 12, which becomes 10, or 0 when wrapping.
    // Only the upper end needs a test because the step is positive.
    value_ = v > maxVal_ ? (wraps_ ? minVal_ : maxVal_) : int32_t(v);
}

void JXStepper::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    // The arrows are centred in a 25 x 25 square.
    int32_t left = (b.w - 25) / 2, top = (b.h - 25) / 2;
    // In a frame smaller than the square the art starts at the edge: a width of 20 gives -2,
    // raised to 0.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    JXControlTheme::drawSlice(g, "stepper.up", JXRect{int16_t(left), int16_t(top), 25, 13});
    JXControlTheme::drawSlice(g, "stepper.down", JXRect{int16_t(left), int16_t(top + 13), 25, 12});
}

int32_t JXStepper::kind() const { return JXKindStepper; }

void JXStepper::setRange(int32_t lo, int32_t hi) {
    minVal_ = lo;
    maxVal_ = hi > lo ? hi : lo;
    // The old value may lie outside the new limits.
    clamp();
}

// A negative step would reverse the arrows and pass the end that each method leaves untested.
void JXStepper::setStep(int32_t s) { step_ = s > 0 ? s : 1; }

void JXStepper::setValue(int32_t v) {
    value_ = v;
    clamp();
}
