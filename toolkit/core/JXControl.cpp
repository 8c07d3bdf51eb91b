#include "toolkit/core/JXControl.h"

JX_DEFINE_CLASS(JXControl, JXView)

Ref<String> JXControl::description() const {
    const uint16_t f[] = {uint16_t(align_)};
    return String::_classDescribe("JXControl", f, 1, 1);
}

void JXControl::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (t && isAttached()) t->setPeerOf(index(), this);
}

void JXControl::mouseDown(JXEvent*) {
    // A disabled control, or one inside a disabled view, swallows the press:
    // it is not passed on. Native controls report their clicks here too.
    if (_enabledWithSuperviews()) fire();
}

bool JXControl::becomeFirstResponder() { return focusNative(true); }
bool JXControl::resignFirstResponder() { return focusNative(false); }

void JXControl::fire() {
    if (action_.isLive()) action_(this);
}

void JXControl::setAlignment(int32_t a) {
    align_ = a;
    if (isAttached()) setNeedsDisplay();
}

void JXControl::setTitle(const char* s) {
    if (s != title_->cString()) title_->setCString(s ? s : "");
    if (!isAttached()) return;
    if (jxKindHasTitle(kind())) {
        owner()->setSpecOf(index(), const_cast<char*>(title_->cString()));
        setNeedsDisplay();
    }
}

void JXControl::dealloc() {
    action_ = nullptr;
    title_ = nullptr;
    JXView::dealloc();
}
