/*
 * Draws a bound Progress as a track with either an indeterminate slice or a partial bar on top.
 * Each draw asks isIndeterminate first, and only a known fraction goes on through
 * nativeFractionMille and filledWidth to a pixel width.
 */
#include "toolkit/controls/JXProgressBar.h"

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXProgressBar, JXControl)

Ref<String> JXProgressBar::description() const {
    const uint16_t f[] = {uint16_t(pipPhase_)};
    return String::_classDescribe("JXProgressBar", f, 1, 1);
}

void JXProgressBar::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    // Registration follows the base call and depends on its outcome: a view that was not attached
    // must not be set as a peer.
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXProgressBar::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    JXControlTheme::drawSlice(g, "progress", JXRect{0, 0, b.w, b.h});
    if (isIndeterminate()) {
        JXControlTheme::drawSlice(g, "progress.indeterminate", JXRect{0, 0, b.w, b.h});
        return;
    }
    // A sliver of 2 pixels or less is left out.
    const int16_t fw = int16_t(filledWidth(b.w));
    if (fw > 2) JXControlTheme::drawSlice(g, "progress.bar", JXRect{0, 0, fw, b.h});
}

int32_t JXProgressBar::filledWidth(int16_t trackW) const {
    // Multiplying first keeps the precision; the division then drops the remainder: 333 per mille
    // of 200 pixels is 66600 / 1000 = 66.
    return nativeFractionMille() * int32_t(trackW) / 1000;
}

bool JXProgressBar::isIndeterminate() const { return !progress_ || progress_->isIndeterminate(); }

int32_t JXProgressBar::kind() const { return JXKindProgress; }

int32_t JXProgressBar::nativeFractionMille() const {
    return progress_ ? int32_t(progress_->fractionPerMille()) : 0;
}

void JXProgressBar::dealloc() {
    progress_ = nullptr;
    JXControl::dealloc();
}
