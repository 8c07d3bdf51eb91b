#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXControlTheme.h"

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXComboItem, Object)
JX_DEFINE_CLASS(JXComboBox, JXControl)

bool JXComboBox::hasPrefixCI(const char* s, const char* prefix) {
    if (!prefix || !*prefix) return true;
    if (!s) return false;
    for (size_t i = 0;; ++i) {
        if (prefix[i] == 0) return true;
        if (s[i] == 0) return false;
        if (lower(uint8_t(s[i])) != lower(uint8_t(prefix[i]))) return false;
    }
}

void JXComboBox::dealloc() {
    items_ = nullptr;
    textVal_ = nullptr;
    JXControl::dealloc();
}

int32_t JXComboBox::kind() const { return JXKindView; }

void JXComboBox::mouseDown(JXEvent*) {
    if (!_enabledWithSuperviews()) return;
    Ref<JXComboBox> self(this);  // the action may release the box
    setNeedsDisplay();
    fire();
}

void JXComboBox::drawRect(JXGraphics* g, JXRect) {
    const JXRect r = bounds();
    JXControlTheme::drawFieldBox(g, r);
    g->drawText(text(), 4, int16_t((r.h - 12) / 2), 1, 0);
    // The arrow button is drawn last, over any text running into it.
    const int16_t bx = int16_t(r.w - 16);
    g->fillRect(JXRect{bx, 1, 15, int16_t(r.h - 2)}, 8);
    const int16_t my = int16_t(r.h / 2);
    g->fillTriangle(int16_t(bx + 7), int16_t(my + 3), int16_t(bx + 3), int16_t(my - 2), int16_t(bx + 11),
                    int16_t(my - 2), 1);
}

void JXComboBox::acceptCompletion() {
    const int32_t i = completionIndex();
    if (i >= 0) setText(itemAt(i));
}

void JXComboBox::addItem(const char* s) {
    Ref<JXComboItem> item = make<JXComboItem>();
    item->s = String::withCString(s ? s : "");
    items_->add(item);
}

const char* JXComboBox::completion() const {
    const int32_t i = completionIndex();
    return i >= 0 ? itemAt(i) : text();
}

int32_t JXComboBox::completionIndex() const {
    const char* t = text();
    if (!t || !*t) return -1;
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i)
        if (hasPrefixCI(itemAt(i), t)) return i;
    return -1;
}

int32_t JXComboBox::count() const { return int32_t(items_->count()); }

const char* JXComboBox::itemAt(int32_t i) const {
    if (i < 0 || i >= count()) return "";
    return static_cast<JXComboItem*>(items_->get(uint32_t(i)).get())->text();
}

int32_t JXComboBox::matchCount() const {
    const char* t = text();
    const int32_t n = count();
    if (!t || !*t) return n;
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
        if (hasPrefixCI(itemAt(i), t)) ++m;
    return m;
}

void JXComboBox::removeAllItems() { items_->removeAll(); }

void JXComboBox::selectItem(int32_t i) {
    if (i >= 0 && i < count()) setText(itemAt(i));
}

void JXComboBox::setText(const char* s) {
    // Copy first: s may be this box's own text or an item's.
    textVal_ = String::withCString(s ? s : "");
}
