#include "toolkit/controls/JXButton.h"

#include <cstring>

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXButton, JXControl)
JX_DEFINE_CLASS(JXLabel, JXControl)

namespace {
// Width of s in the default face; 8 pixels a byte without a driver.
int32_t titleWidth(const char* s) {
    if (!s) return 0;
    if (!gDriver) return int32_t(std::strlen(s)) * 8;
    return gDriver->textWidth(s, 0);
}

// x of a title of width tw in a box w wide, by alignment (justify reads as left).
int32_t alignedX(int32_t align, int32_t w, int32_t tw, int32_t inset) {
    if (align == JX_ALIGN_CENTER) return (w - tw) / 2;
    if (align == JX_ALIGN_RIGHT) return w - inset - tw;
    return inset;
}
}  // namespace

// ---- JXButton --------------------------------------------------------------------------------

void JXButton::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    t->setSpecOf(index(), const_cast<char*>(title()));
    t->setPeerOf(index(), this);
    t->setSelectableOf(index(), true);
}

int32_t JXButton::kind() const { return JXKindButton; }

bool JXButton::acceptsFirstResponder() {
    return _enabledWithSuperviews() && isAttached() && gDriver &&
           gDriver->controlTakesFocus(owner()->objects(), index());
}

void JXButton::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    JXControlTheme::drawSlice(g, "button", JXRect{0, 0, b.w, b.h});
    // A push button centres its title whatever the alignment, as native ones do.
    const int32_t x = alignedX(JX_ALIGN_CENTER, b.w, titleWidth(title()), 0);
    // Grey, not the light grey of disabled text elsewhere: that is the face's own colour.
    g->drawText(title(), int16_t(x), int16_t((b.h - 12) / 2), _enabledWithSuperviews() ? 1 : 9, 0);
}

// ---- JXLabel ---------------------------------------------------------------------------------

void JXLabel::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    t->setSpecOf(index(), const_cast<char*>(title()));
    t->setPeerOf(index(), this);
}

int32_t JXLabel::kind() const { return JXKindLabel; }

void JXLabel::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int32_t x = alignedX(alignment(), b.w, titleWidth(title()), 0);
    g->drawText(title(), int16_t(x), int16_t((b.h - 12) / 2), _enabledWithSuperviews() ? 1 : 8, 0);
}

void JXLabel::setText(const char* s) {
    // Unlike setTitle, whatever the kind: a subclass reporting another kind
    // still keeps its node's text current.
    JXControl::setTitle(s);
    if (isAttached() && kind() != JXKindLabel && kind() != JXKindButton && kind() != JXKindCheckbox &&
        kind() != JXKindRadio) {
        owner()->setSpecOf(index(), const_cast<char*>(title()));
        setNeedsDisplay();
    }
}
