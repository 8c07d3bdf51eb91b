#include "toolkit/views/JXSplitView.h"

#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXSplitDivider, JXView)
JX_DEFINE_CLASS(JXSplitView, JXView)

// ---- JXSplitDivider ---------------------------------------------------------------------------

void JXSplitDivider::mouseDown(JXEvent*) {
    if (Ref<JXSplitView> s = split_.get()) s->beginDragDivider();
}

void JXSplitDivider::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    Ref<JXSplitView> s = split_.get();
    if (s && s->isVertical()) g->fillRect(JXRect{0, int16_t(b.h / 2), b.w, 1}, 9);
    else g->fillRect(JXRect{int16_t(b.w / 2), 0, 1, b.h}, 9);
}

int32_t JXSplitDivider::kind() const { return JXKindView; }

// ---- JXSplitView ------------------------------------------------------------------------------

Ref<String> JXSplitView::description() const {
    const uint16_t f[] = {uint16_t(vertical_), uint16_t(holdLast_), uint16_t(dividerPos_)};
    return String::_classDescribe("JXSplitView", f, 3, 0x4);
}

void JXSplitView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    const JXRect one{0, 0, 1, 1};
    pane0_ = make<JXView>();
    addSubview(pane0_, one);
    pane1_ = make<JXView>();
    addSubview(pane1_, one);
    divider_ = make<JXSplitDivider>();
    divider_->setSplit(this);
    addSubview(divider_, one);
    layoutPanes();
}

int32_t JXSplitView::kind() const { return JXKindView; }

void JXSplitView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    // The clamps work on the position last asked for, not on the clamped one,
    // so a split view shrunk to nothing and grown again gets its layout back.
    if (holdLast_) wantPos_ += vertical_ ? newH - oldH : newW - oldW;
    int32_t p = wantPos_;
    if (holdLast_ && p < JX_SPLIT_MIN) p = JX_SPLIT_MIN;
    // The upper clamp comes last: below 80 pixels it wins over the minimum,
    // but the divider never leaves the view.
    const int32_t extent = vertical_ ? newH : newW;
    const int32_t limit = extent - JX_SPLIT_MIN;
    if (p > limit) p = limit;
    if (p < 0) p = 0;
    dividerPos_ = int16_t(p);
    layoutPanes();
}

void JXSplitView::beginDragDivider() {
    Ref<JXSplitView> self(this);
    const JXRect af = absoluteFrame();
    const int32_t o = vertical_ ? af.y : af.x;
    const JXRect f = frame();
    const int32_t limit = (vertical_ ? f.h : f.w) - JX_SPLIT_MIN;
    int32_t x = 0, y = 0;
    while (gDriver && gDriver->trackDragStep(&x, &y) != 0) {
        const int32_t g = (vertical_ ? y : x) - o;
        int32_t q = g >= JX_SPLIT_MIN ? g : JX_SPLIT_MIN;
        if (q > limit) q = limit;
        setDividerPos(int16_t(q));
        if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
    }
}

void JXSplitView::layoutPanes() {
    if (!pane0_ || !pane1_ || !divider_) return;
    JXViewTree* t = owner();
    if (!t) return;
    const JXRect f = frame();
    const int32_t W = f.w, H = f.h, p = dividerPos_;
    const int32_t half = JX_SPLIT_DIVIDER / 2;
    const JXRect old0 = pane0_->frame(), old1 = pane1_->frame();
    JXRect n0, n1, nd;
    if (vertical_) {
        n0 = JXRect{0, 0, int16_t(W), int16_t(p)};
        n1 = JXRect{0, int16_t(p), int16_t(W), int16_t(H - p)};
        nd = JXRect{0, int16_t(p - half), int16_t(W), JX_SPLIT_DIVIDER};
    } else {
        n0 = JXRect{0, 0, int16_t(p), int16_t(H)};
        n1 = JXRect{int16_t(p), 0, int16_t(W - p), int16_t(H)};
        nd = JXRect{int16_t(p - half), 0, JX_SPLIT_DIVIDER, int16_t(H)};
    }
    t->setFrameOf(pane0_->index(), n0);
    t->setFrameOf(pane1_->index(), n1);
    t->setFrameOf(divider_->index(), nd);
    Ref<JXView> p0 = pane0_, p1 = pane1_;  // a content's resizing may replace the panes
    p0->resizeSubviews(old0.w, old0.h, n0.w, n0.h);
    p1->resizeSubviews(old1.w, old1.h, n1.w, n1.h);
}

void JXSplitView::setDividerPos(int16_t p) {
    dividerPos_ = p;
    wantPos_ = p;
    layoutPanes();
    setNeedsDisplay();
}

void JXSplitView::setVertical(bool v) {
    vertical_ = v;
    if (!divider_) return;
    layoutPanes();
    setNeedsDisplay();
}

void JXSplitView::dealloc() {
    pane0_ = nullptr;
    pane1_ = nullptr;
    divider_ = nullptr;
    JXView::dealloc();
}
