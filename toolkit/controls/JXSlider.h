// JXSlider: a horizontal slider over an integer range. Natively, the driver
// reads the range and value and reports the user's moves; self-drawn, the
// slider maps pointer positions to values and tracks a drag itself.
#pragma once

#include <cstdint>

#include "toolkit/core/JXControl.h"

class JX_API JXSlider : public JXControl {
    JX_CLASS(JXSlider, JXControl)
public:
    JXSlider() = default;

    Ref<String> description() const override;
    // Sets the value under the pointer and fires, then once for every step of
    // the drag until the button is released.
    void mouseDown(JXEvent* e) override;

    int32_t minValue() const { return minVal_; }
    int32_t maxValue() const { return maxVal_; }
    int16_t knobWidth() const { return knobW_; }

    // ---- operations (slot order) ----
    // Stores v as setValue does; the driver fires afterwards.
    virtual void applyNativeValue(int32_t v);
    void attachTo(JXViewTree* t, JXRect frame) override;
    virtual void clampValue();
    void drawRect(JXGraphics* g, JXRect dirty) override;
    virtual int32_t intValue() const { return value_; }
    int32_t kind() const override;
    // The knob's left edge on a track trackW pixels wide.
    virtual int32_t knobX(int16_t trackW) const;
    virtual int32_t nativeMax() const { return maxVal_; }
    virtual int32_t nativeMin() const { return minVal_; }
    virtual int32_t nativeValue() const { return value_; }
    virtual void setKnobWidth(int16_t w) { knobW_ = w; }
    // The maximum is kept above the minimum: a range of one value becomes two.
    virtual void setRange(int32_t lo, int32_t hi);
    virtual void setValue(int32_t v);
    // The value for a pointer lx pixels from the track's left edge, nearest
    // value with halves rounding up.
    virtual int32_t valueForX(int16_t lx, int16_t trackW) const;

private:
    int32_t minVal_ = 0;
    int32_t maxVal_ = 100;
    int32_t value_ = 0;
    int16_t knobW_ = 12;
};
