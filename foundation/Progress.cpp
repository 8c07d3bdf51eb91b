#include "foundation/Progress.h"

JX_DEFINE_CLASS(Progress, Object)
JX_DEFINE_CLASS_NAMED(ProgressChild, "_ProgressChild", Object)

Ref<Progress> Progress::withTotal(int64_t total) {
    Ref<Progress> p = make<Progress>();
    p->total_ = total;
    return p;
}

void Progress::addChild(Progress* child, int64_t pendingUnitCount) {
    if (!child) return;
    Ref<ProgressChild> entry = make<ProgressChild>();
    entry->child = child;
    entry->pendingUnitCount = pendingUnitCount;
    children_->add(entry);
    if (cancelled_) child->cancel();
}

Ref<Progress> Progress::makeChild(int64_t total, int64_t pendingUnitCount) {
    Ref<Progress> child = withTotal(total);
    addChild(child, pendingUnitCount);
    return child;
}

void Progress::cancel() {
    cancelled_ = true;
    for (uint32_t i = 0, n = children_->count(); i < n; ++i)
        static_cast<ProgressChild*>(children_->_readSlot(i))->child->cancel();
}

double Progress::fractionCompleted() const {
    if (total_ <= 0) return 0;
    double a = double(completed_);
    for (uint32_t i = 0, n = children_->count(); i < n; ++i) {
        auto* c = static_cast<ProgressChild*>(children_->_readSlot(i));
        a += double(c->pendingUnitCount) * c->child->fractionCompleted();
    }
    a /= double(total_);
    return a < 0 ? 0 : a > 1 ? 1 : a;
}

uint32_t Progress::fractionPerMille() const {
    double m = 1000.0 * fractionCompleted();
    // Only a NaN can fall outside the u32 range here.
    return m >= 0 && m < 4294967296.0 ? uint32_t(m) : 0;
}

bool Progress::isFinished() const { return total_ > 0 && fractionCompleted() >= 1; }

Ref<String> Progress::description() const {
    const uint16_t f[] = {uint16_t(total_), uint16_t(completed_), uint16_t(cancelled_)};
    return String::_classDescribe("Progress", f, 3, 0b011);
}

void Progress::dealloc() { children_ = nullptr; }

Ref<String> ProgressChild::description() const {
    const uint16_t f[] = {uint16_t(pendingUnitCount)};
    return String::_classDescribe("_ProgressChild", f, 1, 1);
}
