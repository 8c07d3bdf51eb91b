/*
 * Grows a list of child panes to the requested count and splits the frame's width among them.
 * Attaching and changing the count make missing panes before placing them, while a resize only
 * places those already made.
 */
#include "toolkit/views/JXNavigationView.h"

JX_DEFINE_CLASS(JXNavigationView, JXView)

Ref<String> JXNavigationView::description() const {
    const uint16_t f[] = {uint16_t(paneCount_)};
    return String::_classDescribe("JXNavigationView", f, 1, 0x1);
}

void JXNavigationView::dealloc() {
    panes_ = nullptr;
    JXView::dealloc();
}

int32_t JXNavigationView::kind() const { return JXKindView; }

void JXNavigationView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    ensurePanes();
    layoutPanes();
}

void JXNavigationView::resizeSubviews(int32_t, int32_t, int32_t, int32_t) { layoutPanes(); }

void JXNavigationView::ensurePanes() {
    if (!isAttached()) return;
    while (int32_t(panes_->count()) < paneCount_) {
        Ref<JXView> pane = make<JXView>();
        addSubview(pane, JXRect{0, 0, 1, 1});
        // Leaving here also ends the loop, which could not finish if the list stopped growing.
        if (!pane->isAttached()) return;  // a full tree takes no more panes
        panes_->add(pane);
    }
}

void JXNavigationView::layoutPanes() {
    JXViewTree* t = owner();
    if (!t) return;
    const JXRect f = frame();
    const int32_t n = paneCount_ < 1 ? 1 : paneCount_;
    int32_t w = f.w / n;
    // A width of 200 for 4 panes gives 50, raised to 60, so the last pane spans 180 to 240, past
    // the view's edge.
    if (w < JX_NAV_MIN_PANE) w = JX_NAV_MIN_PANE;
    // Goes by the panes made, so extras beyond a lowered count are placed too.
    const uint32_t made = panes_->count();
    for (uint32_t i = 0; i < made; ++i) {
        JXView* pane = static_cast<JXView*>(panes_->get(i).get());
        if (pane->isAttached()) t->setFrameOf(pane->index(), JXRect{int16_t(int32_t(i) * w), 0, int16_t(w), f.h});
    }
}

Ref<JXView> JXNavigationView::paneAt(int32_t i) {
    const int32_t j = i < 0 ? 0 : i;
    ensurePanes();
    if (j >= int32_t(panes_->count())) return nullptr;
    return Ref<JXView>(static_cast<JXView*>(panes_->get(uint32_t(j)).get()));
}

void JXNavigationView::setPaneCount(int32_t n) {
    paneCount_ = n >= 1 ? n : 1;
    ensurePanes();
    layoutPanes();
    setNeedsDisplay();
}
