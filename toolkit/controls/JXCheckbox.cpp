#include "toolkit/controls/JXCheckbox.h"

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXCheckbox, JXControl)
JX_DEFINE_CLASS(JXRadioButton, JXControl)
JX_DEFINE_CLASS(JXRadioGroup, Object)

namespace {
// Top of the 21-pixel box centred in a control h pixels high, never above it.
int16_t boxTop(int32_t h) {
    const int32_t top = (h - 21) / 2;
    return int16_t(top < 0 ? 0 : top);
}
}  // namespace

// ---- JXCheckbox ------------------------------------------------------------------------------

Ref<String> JXCheckbox::description() const {
    const uint16_t f[] = {uint16_t(checked_)};
    return String::_classDescribe("JXCheckbox", f, 1, 0);
}

bool JXCheckbox::acceptsFirstResponder() { return _enabledWithSuperviews(); }

void JXCheckbox::mouseDown(JXEvent*) {
    if (!_enabledWithSuperviews()) return;
    checked_ = !checked_;
    setNeedsDisplay();
    fire();
}

void JXCheckbox::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    t->setSpecOf(index(), const_cast<char*>(title()));
    t->setPeerOf(index(), this);
}

void JXCheckbox::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int32_t pen = _enabledWithSuperviews() ? 1 : 8;
    JXControlTheme::drawSlice(g, checked_ ? "check.selected" : "check", JXRect{0, boxTop(b.h), 21, 21});
    g->drawText(title(), 24, int16_t((b.h - 12) / 2), pen, 0);
}

int32_t JXCheckbox::kind() const { return JXKindCheckbox; }

void JXCheckbox::setChecked(bool c) {
    checked_ = c;
    if (isAttached()) setNeedsDisplay();
}

// ---- JXRadioButton ---------------------------------------------------------------------------

Ref<String> JXRadioButton::description() const {
    const uint16_t f[] = {uint16_t(selected_)};
    return String::_classDescribe("JXRadioButton", f, 1, 0);
}

bool JXRadioButton::acceptsFirstResponder() { return _enabledWithSuperviews(); }

void JXRadioButton::mouseDown(JXEvent*) {
    if (!_enabledWithSuperviews()) return;
    Ref<JXRadioButton> self(this);
    if (Ref<JXRadioGroup> g = group_.get()) g->select(this);
    else setSelected(true);
    fire();
}

void JXRadioButton::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    t->setSpecOf(index(), const_cast<char*>(title()));
    t->setPeerOf(index(), this);
}

void JXRadioButton::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int32_t pen = _enabledWithSuperviews() ? 1 : 8;
    const int16_t top = boxTop(b.h);
    if (g->hasThemeArt()) {
        JXControlTheme::drawSlice(g, selected_ ? "radio.selected" : "radio", JXRect{0, top, 21, 21});
    } else {
        // Ring, face and (when on) the dot; the dot stays black when disabled.
        g->fillCircle(10, int16_t(top + 10), 8, 9);
        g->fillCircle(10, int16_t(top + 10), 7, 0);
        if (selected_) g->fillCircle(10, int16_t(top + 10), 4, 1);
    }
    g->drawText(title(), 24, int16_t((b.h - 12) / 2), pen, 0);
}

int32_t JXRadioButton::kind() const { return JXKindRadio; }

void JXRadioButton::setSelected(bool s) {
    selected_ = s;
    if (isAttached()) setNeedsDisplay();
}

void JXRadioButton::dealloc() {
    group_ = nullptr;
    JXControl::dealloc();
}

// ---- JXRadioGroup ----------------------------------------------------------------------------

void JXRadioGroup::add(JXRadioButton* b) {
    if (!b) return;
    buttons_->add(b);
    b->group_ = this;
}

void JXRadioGroup::select(JXRadioButton* chosen) {
    Ref<JXRadioGroup> self(this);
    for (uint32_t i = 0; i < buttons_->count(); ++i) {
        Ref<Object> o = buttons_->get(i);
        if (auto* b = jxCast<JXRadioButton>(o.get())) b->setSelected(b == chosen);
    }
}

Ref<JXRadioButton> JXRadioGroup::selected() const {
    for (uint32_t i = 0; i < buttons_->count(); ++i) {
        Ref<Object> o = buttons_->get(i);
        auto* b = jxCast<JXRadioButton>(o.get());
        if (b && b->isSelected()) return Ref<JXRadioButton>(b);
    }
    return nullptr;
}

void JXRadioGroup::dealloc() {
    buttons_ = nullptr;
    Object::dealloc();
}
