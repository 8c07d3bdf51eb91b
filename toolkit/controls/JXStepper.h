// JXStepper: an up/down arrow pair stepping an integer value through a range,
// optionally wrapping around at the ends. Self-drawn, a click in the upper
// half steps up and one in the lower half steps down.
#pragma once

#include <cstdint>

#include "toolkit/core/JXControl.h"

class JX_API JXStepper : public JXControl {
    JX_CLASS(JXStepper, JXControl)
public:
    JXStepper() = default;

    Ref<String> description() const override;
    // Steps by the half of the stepper the press lands in, redraws and fires,
    // also when an end without wrapping keeps the value.
    void mouseDown(JXEvent* e) override;

    int32_t minValue() const { return minVal_; }
    int32_t maxValue() const { return maxVal_; }
    int32_t stepSize() const { return step_; }
    bool wraps() const { return wraps_; }

    // ---- operations (slot order) ----
    // Stores v as setValue does; the driver fires afterwards.
    virtual void applyNativeValue(int32_t v);
    void attachTo(JXViewTree* t, JXRect frame) override;
    virtual void clamp();
    // One step down; past the minimum it stops there, or jumps to the maximum
    // when wrapping (the overshoot is not carried over).
    virtual void decrement();
    void drawRect(JXGraphics* g, JXRect dirty) override;
    // One step up; past the maximum it stops there, or jumps to the minimum.
    virtual void increment();
    virtual int32_t intValue() const { return value_; }
    int32_t kind() const override;
    virtual int32_t nativeMax() const { return maxVal_; }
    virtual int32_t nativeMin() const { return minVal_; }
    virtual int32_t nativeStep() const { return step_; }
    virtual int32_t nativeValue() const { return value_; }
    virtual bool nativeWraps() const { return wraps_; }
    // A range of one value stays one value (hi <= lo gives lo to lo).
    virtual void setRange(int32_t lo, int32_t hi);
    // A step below 1 becomes 1.
    virtual void setStep(int32_t s);
    virtual void setValue(int32_t v);
    virtual void setWraps(bool w) { wraps_ = w; }

private:
    int32_t value_ = 0;
    int32_t minVal_ = 0;
    int32_t maxVal_ = 100;
    int32_t step_ = 1;
    bool wraps_ = false;
};
