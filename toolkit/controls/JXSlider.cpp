/*
 * Converts between a value and a knob position in both directions: knobX for drawing, valueForX
 * for the pointer. Both work on the track width less the knob width, so a change to one has to be
 * matched in the other. Values are stored through setValue, which clamps but neither redraws nor
 * fires; mouseDown adds those steps itself.
 */
#include "toolkit/controls/JXSlider.h"

#include "toolkit/core/JXApplication.h"
#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXSlider, JXControl)

Ref<String> JXSlider::description() const {
    const uint16_t f[] = {uint16_t(minVal_), uint16_t(maxVal_), uint16_t(value_), uint16_t(knobW_)};
    return String::_classDescribe("JXSlider", f, 4, 0xF);
}

void JXSlider::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews()) return;
    // Keeps the slider alive through the drag, since an action run by fire() may release it.
    Ref<JXSlider> self(this);
    // The frame of the press serves the whole drag.
    const JXRect af = absoluteFrame();
    setValue(valueForX(int16_t(e->x - af.x), af.w));
    setNeedsDisplay();
    fire();
    if (!gDriver) return;
    int32_t x = 0, y = 0;
    // The drag runs inside this call, so pending redraws are flushed on each pass through
    // displayIfNeeded. The driver, the attachment and the application are tested again every time
    // because the action may have changed them.
    while (gDriver && gDriver->trackDragStep(&x, &y) != 0) {
        setValue(valueForX(int16_t(x - af.x), af.w));
        if (isAttached()) setNeedsDisplay();
        fire();
        if (gApp) gApp->displayIfNeeded();
    }
}

void JXSlider::applyNativeValue(int32_t v) { setValue(v); }

void JXSlider::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXSlider::clampValue() {
    if (value_ < minVal_) value_ = minVal_;
    if (value_ > maxVal_) value_ = maxVal_;
}

void JXSlider::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int32_t mid = b.h / 2;
    JXControlTheme::drawSlice(g, "slider.htrack", JXRect{0, int16_t(mid - 2), b.w, 5});
    // The knob art is 21 wide and starts 4 left of the knob's logical edge.
    const int32_t kx = knobX(b.w);
    JXControlTheme::drawSlice(g, "slider.knob", JXRect{int16_t(kx - 4), int16_t(mid - 10), 21, 21});
}

int32_t JXSlider::kind() const { return JXKindSlider; }

int32_t JXSlider::knobX(int16_t trackW) const {
    int32_t travel = int32_t(trackW) - knobW_;
    // A track narrower than the knob leaves no travel, and the knob stays at 0.
    if (travel < 0) travel = 0;
    // 64-bit: range × travel passes 2^31 for ranges in the millions.
    const int64_t range = int64_t(maxVal_) - minVal_;
    return range > 0 ? int32_t((int64_t(value_) - minVal_) * travel / range) : 0;
}

void JXSlider::setRange(int32_t lo, int32_t hi) {
    // An empty range becomes one unit wide; at the top of int32_t it ends at lo.
    if (hi <= lo && lo == INT32_MAX) --lo;
    minVal_ = lo;
    maxVal_ = hi > lo ? hi : lo + 1;
    clampValue();
}

void JXSlider::setValue(int32_t v) {
    value_ = v;
    clampValue();
}

int32_t JXSlider::valueForX(int16_t lx, int16_t trackW) const {
    const int32_t span = int32_t(trackW) - knobW_;
    if (span < 1) return minVal_;
    // Taking off half the knob's width puts its centre under the pointer; the limits below hold
    // presses near the ends to the minimum and maximum.
    int32_t off = int32_t(lx) - knobW_ / 2;
    if (off < 0) off = 0;
    if (off > span) off = span;
    const int64_t range = int64_t(maxVal_) - minVal_;
    // Adding span / 2 rounds to nearest. With a 112 pixel track, a 12 pixel knob and range 0 to
    // 10, lx 51 gives off 45 and (450 + 50) / 100 = 5, while lx 50 gives 490 / 100 = 4. The 64-bit
    // range widens the product too.
    return int32_t(minVal_ + (off * range + span / 2) / span);
}
