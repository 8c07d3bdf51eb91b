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

JXSplitView::JXSplitView() {
    pane0_ = make<JXView>();
    pane1_ = make<JXView>();
    divider_ = make<JXSplitDivider>();
    divider_->setSplit(this);
    // Not attached yet: kept as subviews that attach with the split view.
    const JXRect none{0, 0, 0, 0};
    addSubview(pane0_, none);
    addSubview(pane1_, none);
    addSubview(divider_, none);
}

Ref<String> JXSplitView::description() const {
    const uint16_t f[] = {uint16_t(vertical_), uint16_t(holdLast_), uint16_t(dividerPos_)};
    return String::_classDescribe("JXSplitView", f, 3, 0x4);
}

void JXSplitView::attachTo(JXViewTree* t, JXRect frame) {
    // Panes and divider waiting for a tree attach with the split view now
    // (with whatever they already hold), so they can be laid out at once. A
    // split view attached before (moved to another place) leaves its old ones
    // behind and starts again with fresh ones, as when it was first shown.
    const bool waiting[3] = {!pane0_->isAttached(), !pane1_->isAttached(), !divider_->isAttached()};
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    attachPendingSubviews();
    Ref<JXView>* parts[] = {&pane0_, &pane1_};
    for (int k = 0; k < 2; ++k) {
        if (waiting[k]) continue;
        Ref<JXView>& part = *parts[k];
        const uint32_t at = subviews()->indexOf(part.get());
        if (at != Array::notFound()) subviews()->removeAt(at);
        part = make<JXView>();
        addSubview(part, JXRect{0, 0, 0, 0});
        laid_[k] = JXSize{};
    }
    if (!waiting[2]) {
        const uint32_t at = subviews()->indexOf(divider_.get());
        if (at != Array::notFound()) subviews()->removeAt(at);
        divider_ = make<JXSplitDivider>();
        divider_->setSplit(this);
        addSubview(divider_, JXRect{0, 0, 0, 0});
    }
    // A pane narrower than its contents clips their drawing.
    collapsed_[0] = collapsed_[1] = false;
    for (JXView* pane : {pane0_.get(), pane1_.get()})
        if (pane->isAttached()) t->setClipsOf(pane->index(), true);
    layoutPanes();
}

int32_t JXSplitView::kind() const { return JXKindView; }

Ref<JXView> JXSplitView::firstPane() const {
    // Unattached, nothing tells the split view that its frame changed (a
    // superview that is not attached either keeps it waiting): lay out now.
    if (!isAttached()) const_cast<JXSplitView*>(this)->layoutPanes();
    return pane0_;
}

Ref<JXView> JXSplitView::secondPane() const {
    if (!isAttached()) const_cast<JXSplitView*>(this)->layoutPanes();
    return pane1_;
}

void JXSplitView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    // The clamps work on the position last asked for, not on the fitted one,
    // so a split view shrunk to nothing and grown again gets its layout back.
    if (holdLast_) wantPos_ += vertical_ ? newH - oldH : newW - oldW;
    layoutPanes();
}

int32_t JXSplitView::fitted(int32_t want, int32_t extent) const {
    // With no extent (not sized yet, or collapsed) nothing fits: the position
    // stays as asked, and the panes are empty.
    if (extent < 1) return want;
    const int32_t half = JX_SPLIT_DIVIDER / 2;
    int32_t p = want;
    if (holdLast_ && p < JX_SPLIT_MIN) p = JX_SPLIT_MIN;
    // The upper clamp comes after the minimum: below 80 pixels it wins.
    if (p > extent - JX_SPLIT_MIN) p = extent - JX_SPLIT_MIN;
    // Neither pane is ever negative, and the divider stays in the view.
    if (p < half) p = half;
    if (p > extent - half) p = extent - half;
    if (p < 0) p = 0;
    return p;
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
    Ref<JXSplitView> self(this);
    const JXRect f = frame();
    const int32_t W = f.w > 0 ? f.w : 0, H = f.h > 0 ? f.h : 0;
    const int32_t S = vertical_ ? H : W;
    const int32_t p = fitted(wantPos_, S);
    dividerPos_ = int16_t(p);
    const int32_t half = JX_SPLIT_DIVIDER / 2;
    auto within = [S](int32_t v) { return v < 0 ? 0 : (v > S ? S : v); };
    // The panes leave the divider's band to it: a native widget in a pane
    // would otherwise cover part of the band, hiding it and taking its presses.
    const int32_t end0 = within(p - half), start1 = within(p + half);
    JXRect n0, n1, nd;
    if (vertical_) {
        n0 = JXRect{0, 0, int16_t(W), int16_t(end0)};
        n1 = JXRect{0, int16_t(start1), int16_t(W), int16_t(S - start1)};
        nd = JXRect{0, int16_t(p - half), int16_t(W), JX_SPLIT_DIVIDER};
    } else {
        n0 = JXRect{0, 0, int16_t(end0), int16_t(H)};
        n1 = JXRect{int16_t(start1), 0, int16_t(S - start1), int16_t(H)};
        nd = JXRect{int16_t(p - half), 0, JX_SPLIT_DIVIDER, int16_t(H)};
    }
    Ref<JXView> p0 = pane0_, p1 = pane1_;  // a content's resizing may replace the panes
    if (JXViewTree* t = owner()) {
        t->setFrameOf(p0->index(), n0);
        t->setFrameOf(p1->index(), n1);
        t->setFrameOf(divider_->index(), nd);
    } else {
        p0->setFrame(n0);
        p1->setFrame(n1);
        divider_->setFrame(nd);
    }
    layoutPane(p0, n0, 0);
    layoutPane(p1, n1, 1);
    if (!owner()) return;
    // A pane collapsed to nothing shows none of its contents (a native field
    // in it would show whole over the other pane), and they take no click and
    // no key: the focus moves on from them.
    Ref<JXView> ps[2] = {p0, p1};
    const JXRect ns[2] = {n0, n1};
    for (int k = 0; k < 2; ++k) {
        const bool none = ns[k].w <= 0 || ns[k].h <= 0;
        if (none == collapsed_[k] || ps[k] != (k == 0 ? pane0_ : pane1_)) continue;
        collapsed_[k] = none;
        ps[k]->setHidden(none);
    }
}

void JXSplitView::layoutPane(JXView* pane, JXRect n, int which) {
    // Contents are laid out for at least the minimum pane extent each way: a
    // pane squeezed below it clips them instead of squashing them to nothing,
    // which would lose their margins for good.
    const JXSize target{int16_t(n.w > JX_SPLIT_MIN ? n.w : JX_SPLIT_MIN),
                        int16_t(n.h > JX_SPLIT_MIN ? n.h : JX_SPLIT_MIN)};
    JXSize& was = laid_[which];
    if (was.w == 0) {
        // The pane's first real size: contents keep the frames they were
        // given (for this size, or for none when the split had no size yet).
        if (n.w > 0 && n.h > 0) was = target;
        return;
    }
    if (was.w == target.w && was.h == target.h) return;
    const JXSize old = was;
    was = target;
    pane->resizeSubviews(old.w, old.h, target.w, target.h);
}

void JXSplitView::setDividerPos(int16_t p) {
    wantPos_ = p;
    layoutPanes();
    setNeedsDisplay();
}

void JXSplitView::setVertical(bool v) {
    vertical_ = v;
    layoutPanes();
    setNeedsDisplay();
}

void JXSplitView::dealloc() {
    pane0_ = nullptr;
    pane1_ = nullptr;
    divider_ = nullptr;
    JXView::dealloc();
}
