// JXProgressBar: shows the completion of a bound Progress as a filled bar,
// or an indeterminate look when the progress has no total or none is bound.
// The bar keeps no value of its own: it reads the progress whenever asked.
#pragma once

#include <cstdint>

#include "foundation/Progress.h"
#include "toolkit/core/JXControl.h"

class JX_API JXProgressBar : public JXControl {
    JX_CLASS(JXProgressBar, JXControl)
public:
    JXProgressBar() = default;

    Ref<String> description() const override;

    Progress* progress() const { return progress_.get(); }
    int32_t pipPhase() const { return pipPhase_; }

    // ---- operations (slot order) ----
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    // The filled part of a track trackW pixels wide; 0 without a progress.
    virtual int32_t filledWidth(int16_t trackW) const;
    virtual bool isIndeterminate() const;
    int32_t kind() const override;
    // 0 to 1000; 0 without a progress.
    virtual int32_t nativeFractionMille() const;
    virtual int32_t nativeIndeterminate() const { return isIndeterminate() ? 1 : 0; }
    // Keeps the low 8 bits; nothing draws it.
    virtual void setPipPhase(int32_t ph) { pipPhase_ = ph & 255; }
    // Holds p strongly (null unbinds); does not redraw.
    virtual void setProgress(Progress* p) { progress_ = p; }

protected:
    void dealloc() override;

private:
    Ref<Progress> progress_;
    int32_t pipPhase_ = 0;
};
