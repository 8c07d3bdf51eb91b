#include "toolkit/views/JXTabView.h"

#include <algorithm>

JX_DEFINE_CLASS(JXTab, Object)
JX_DEFINE_CLASS(JXTabView, JXView)

// ---- JXTab ------------------------------------------------------------------------------------

void JXTab::dealloc() {
    content = nullptr;
    Object::dealloc();
}

// ---- JXTabView --------------------------------------------------------------------------------

Ref<String> JXTabView::description() const {
    const uint16_t f[] = {uint16_t(selected_), uint16_t(stripH_)};
    return String::_classDescribe("JXTabView", f, 2, 0x3);
}

void JXTabView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (!isAttached()) return;
    strip_ = make<JXSegmentedControl>();
    for (int32_t i = 0; i < count(); ++i) strip_->addSegment(labelAt(i), i);
    strip_->setAction(JXControl::Action(this, &JXTabView::onStrip));
    addSubview(strip_, JXRect{0, 0, frame.w, stripH_});
    for (int32_t i = 0; i < count(); ++i) mount(tabAt(i));
    strip_->applyNativeSelection(selected_);
    relayout();
}

int32_t JXTabView::kind() const { return JXKindView; }

void JXTabView::resizeSubviews(int32_t oldW, int32_t oldH, int32_t newW, int32_t newH) {
    JXView::resizeSubviews(oldW, oldH, newW, newH);
    relayout();
}

void JXTabView::addTab(const char* label, JXView* content) {
    Ref<JXTab> tab = make<JXTab>();
    tab->label = label ? label : "";
    tab->content = content;
    tabs_->add(tab);
    if (!isAttached()) return;  // attachTo catches up
    if (strip_) {
        strip_->addSegment(tab->label, count() - 1);
        strip_->applyNativeSelection(selected_);
    }
    mount(tab);
    relayout();
}

Ref<JXView> JXTabView::contentAt(int32_t i) const {
    Ref<JXTab> t = tabAt(i);
    return t ? t->content : nullptr;
}

int32_t JXTabView::count() const { return int32_t(tabs_->count()); }

const char* JXTabView::labelAt(int32_t i) const {
    Ref<JXTab> t = tabAt(i);
    return t ? t->label : "";
}

void JXTabView::layoutTabs() {
    for (int32_t i = 0; i < count(); ++i)
        if (Ref<JXView> c = contentAt(i)) c->setHidden(i != selected_);
}

void JXTabView::mount(JXTab* t) {
    if (!t || !t->content || t->content->superview() == this) return;
    const JXRect b = bounds();
    addSubview(t->content, JXRect{0, stripH_, b.w, int16_t(b.h - stripH_)});
}

void JXTabView::onStrip(JXControl*) {
    if (!strip_) return;
    Ref<JXTabView> self(this);
    selectTab(strip_->selectedSegment());
    layoutTabs();
    setNeedsDisplay();
}

void JXTabView::relayout() {
    Ref<JXTabView> self(this);  // a content's layout code may drop the last other reference
    const JXRect b = bounds();
    if (strip_) strip_->setFrame(JXRect{0, 0, b.w, stripH_});
    const JXRect to{0, stripH_, b.w, int16_t(b.h - stripH_)};
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXView> c = contentAt(i);
        if (!c) continue;
        const JXRect was = c->frame();
        c->setFrame(to);
        // A content's own subviews follow their masks, as any view's do when
        // its size changes; hidden contents too, so a tab shown later fits.
        if (was.w != to.w || was.h != to.h)
            c->resizeSubviews(std::max<int32_t>(was.w, 0), std::max<int32_t>(was.h, 0), std::max<int32_t>(to.w, 0),
                              std::max<int32_t>(to.h, 0));
    }
    layoutTabs();
}

void JXTabView::selectTab(int32_t i) {
    if (i < 0 || i >= count()) return;
    selected_ = i;
    if (!isAttached()) return;  // attachTo shows it
    // The strip highlights the tab that shows: the program's choice is no
    // user action, so the strip's action does not fire.
    if (strip_ && strip_->selectedSegment() != i) strip_->applyNativeSelection(i);
    layoutTabs();
    setNeedsDisplay();
}

Ref<JXView> JXTabView::selectedContent() const { return count() > 0 ? contentAt(selected_) : nullptr; }

const char* JXTabView::selectedLabel() const { return count() > 0 ? labelAt(selected_) : ""; }

Ref<JXTab> JXTabView::tabAt(int32_t i) const {
    if (i < 0 || i >= int32_t(tabs_->count())) return nullptr;
    Ref<Object> o = tabs_->get(uint32_t(i));
    return Ref<JXTab>(jxCast<JXTab>(o.get()));
}

void JXTabView::dealloc() {
    tabs_ = nullptr;
    strip_ = nullptr;
    JXView::dealloc();
}
