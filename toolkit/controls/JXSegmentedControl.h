// JXSegmentedControl and JXSegment: a row of labelled segments of equal width
// (the last takes the remainder), one or any number of them selected. A driver
// with a native segmented widget builds it from the native getters; otherwise
// the control lays out, hit-tests and draws itself.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

// One segment. The label is borrowed: the caller keeps the text alive as long
// as the control uses it.
class JX_API JXSegment : public Object {
    JX_CLASS(JXSegment, Object)
public:
    JXSegment() = default;

    Ref<String> description() const override;

    const char* label = "";
    int32_t tag = 0;
    bool selected = false;
    // Written by the control's layout, in the control's own coordinates.
    int16_t x = 0;
    int16_t w = 0;
};

class JX_API JXSegmentedControl : public JXControl {
    JX_CLASS(JXSegmentedControl, JXControl)
public:
    JXSegmentedControl() = default;

    Ref<String> description() const override;
    // Lays out with the current width, then selects, redraws and fires for
    // the segment under the press.
    void mouseDown(JXEvent* e) override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    // Background slice, selected segments, dividers, left-aligned labels.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    // Appends an unselected segment; a null label is taken as "".
    virtual void addSegment(const char* label, int32_t tag);
    // The driver's report of the user's choice: selects like a click, but
    // neither redraws nor fires (the driver fires).
    virtual void applyNativeSelection(int32_t i);
    virtual int32_t count() const;
    // False outside [0, count).
    virtual bool isSelected(int32_t i) const;
    // "" outside [0, count).
    virtual const char* labelAt(int32_t i) const;
    // Tiles width with equal segments, the last taking the remainder.
    virtual void layout(int16_t width);
    virtual int32_t nativeMultiSelect() const { return multiSelect_ ? 1 : 0; }
    virtual int32_t nativeSegCount() const { return count(); }
    virtual const char* nativeSegLabel(int32_t i) const { return labelAt(i); }
    virtual int32_t nativeSegSelected(int32_t i) const { return isSelected(i) ? 1 : 0; }
    virtual int32_t nativeSelectedSeg() const { return selectedSegment(); }
    // Segment i as a new reference; null outside [0, count).
    virtual Ref<JXSegment> segAt(int32_t i) const;
    // Index of the segment under lx (control coordinates) by the last layout; -1 for none.
    virtual int32_t segmentAtLocalX(int16_t lx) const;
    // Single selection: only i selected. Multiple: i toggled. Out of range: nothing.
    virtual void selectSegment(int32_t i);
    // Lowest selected index, -1 when none is.
    virtual int32_t selectedSegment() const;
    // Leaves the segments' flags as they are.
    virtual void setMultiSelect(bool on) { multiSelect_ = on; }
    // -1 outside [0, count).
    virtual int32_t tagAt(int32_t i) const;

    bool isMultiSelect() const { return multiSelect_; }

protected:
    void dealloc() override;

private:
    Ref<Array> segments_ = make<Array>();
    bool multiSelect_ = false;
};
