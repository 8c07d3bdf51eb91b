#include "toolkit/controls/JXPopUpButton.h"

#include <cstring>

#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXPopUpItem, Object)
JX_DEFINE_CLASS(JXPopUpButton, JXControl)

// ---- JXPopUpItem ------------------------------------------------------------------------------

Ref<String> JXPopUpItem::description() const {
    const uint16_t f[] = {uint16_t(tag_)};
    return String::_classDescribe("JXPopUpItem", f, 1, 1);
}

// ---- JXPopUpButton ----------------------------------------------------------------------------

Ref<String> JXPopUpButton::description() const {
    const uint16_t f[] = {uint16_t(selected_)};
    return String::_classDescribe("JXPopUpButton", f, 1, 1);
}

void JXPopUpButton::mouseDown(JXEvent*) {
    if (!_enabledWithSuperviews() || !gDriver) return;
    Ref<JXPopUpButton> self(this);
    const JXRect af = absoluteFrame();
    const int32_t r = gDriver->runPopupMenu(this, af.x, int16_t(af.y + af.h));
    if (r < 0 || r >= count()) return;
    selectItem(r);
    setNeedsDisplay();
    fire();
}

bool JXPopUpButton::streq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

void JXPopUpButton::addItem(const char* title, int32_t tag) {
    Ref<JXPopUpItem> it = make<JXPopUpItem>();
    it->setTitle(title);
    it->setTag(tag);
    items_->add(it);
    if (selected_ < 0) selected_ = 0;
}

void JXPopUpButton::applyNativeSelection(int32_t i) { selectItem(i); }

void JXPopUpButton::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

int32_t JXPopUpButton::count() const { return int32_t(items_->count()); }

void JXPopUpButton::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    JXControlTheme::drawSlice(g, "popup", JXRect{0, 0, b.w, b.h});
    g->drawText(selectedTitle(), 8, int16_t((b.h - 12) / 2), 1, 0);
}

Ref<JXPopUpItem> JXPopUpButton::itemAt(int32_t i) const {
    if (i < 0 || i >= count()) return nullptr;
    Ref<Object> o = items_->get(uint32_t(i));
    return Ref<JXPopUpItem>(jxCast<JXPopUpItem>(o.get()));
}

int32_t JXPopUpButton::kind() const { return JXKindPopup; }

void JXPopUpButton::removeAllItems() {
    items_->removeAll();
    selected_ = -1;
}

void JXPopUpButton::selectByTag(int32_t tag) {
    for (int32_t i = 0; i < count(); ++i)
        if (tagAt(i) == tag) return selectItem(i);
}

void JXPopUpButton::selectByTitle(const char* title) {
    for (int32_t i = 0; i < count(); ++i)
        if (streq(titleAt(i), title)) return selectItem(i);
}

void JXPopUpButton::selectItem(int32_t i) {
    if (i >= 0 && i < count()) selected_ = i;
}

int32_t JXPopUpButton::selectedTag() const {
    if (selected_ < 0 || selected_ >= count()) return -1;
    return tagAt(selected_);
}

const char* JXPopUpButton::selectedTitle() const {
    if (selected_ < 0 || selected_ >= count()) return "";
    const char* t = titleAt(selected_);
    return t ? t : "";
}

int32_t JXPopUpButton::tagAt(int32_t i) const {
    Ref<JXPopUpItem> it = itemAt(i);
    return it ? it->tag() : -1;
}

const char* JXPopUpButton::titleAt(int32_t i) const {
    Ref<JXPopUpItem> it = itemAt(i);
    if (!it) return "";
    return it->title();  // the item, held by the list, keeps the text alive
}

void JXPopUpButton::dealloc() {
    items_ = nullptr;
    JXControl::dealloc();
}
