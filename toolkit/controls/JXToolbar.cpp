/*
 * Holds a list of entries, lays them out from left to right, draws them and turns clicks into a
 * selected index. drawRect runs layout first, which writes each entry's position and visibility;
 * itemAtLocalX later reads those same fields to resolve a press. A press handled here sets the
 * selection before fire(), so the action can already read it, whereas a native click arrives by
 * tag through applyNativeItemClick. Adding or clearing entries does not request a redraw.
 */
#include "toolkit/controls/JXToolbar.h"

#include "toolkit/core/JXGraphics.h"
#include "toolkit/drawing/JXIcon.h"

JX_DEFINE_CLASS(JXToolbarItem, Object)
JX_DEFINE_CLASS(JXToolbar, JXControl)

// ---- JXToolbarItem ----------------------------------------------------------------------------

Ref<String> JXToolbarItem::description() const {
    const uint16_t f[] = {uint16_t(type), uint16_t(tag), uint16_t(natWidth),
                          uint16_t(x),    uint16_t(w),   uint16_t(visible)};
    return String::_classDescribe("JXToolbarItem", f, 6, 0x1F);
}

void JXToolbarItem::dealloc() {
    image = nullptr;
    Object::dealloc();
}

// ---- JXToolbar --------------------------------------------------------------------------------

Ref<String> JXToolbar::description() const {
    // Each value is cut to its low 16 bits, so a selection of -1 goes in as 65535.
    const uint16_t f[] = {uint16_t(inset_), uint16_t(spacing_), uint16_t(fixedSpaceWidth_),
                          uint16_t(selectedIndex_), uint16_t(overflowCount_)};
    return String::_classDescribe("JXToolbar", f, 5, 0x1F);
}

void JXToolbar::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews() || !e) return;
    // Keeps the toolbar alive until fire() returns, even if the action releases it.
    Ref<JXToolbar> self(this);
    const JXRect r = absoluteFrame();
    const int32_t i = itemAtLocalX(int16_t(e->x - r.x));
    if (i < 0) return;
    selectedIndex_ = i;
    setNeedsDisplay();
    fire();
}

void JXToolbar::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (isAttached()) t->setPeerOf(index(), this);
}

void JXToolbar::drawRect(JXGraphics* g, JXRect) {
    const JXRect r = bounds();
    // Laying out on every draw picks up entries added or removed since the last one and brings the
    // overflow count up to date.
    layout(r.w);
    g->fillRect(JXRect{0, 0, r.w, r.h}, 8);
    const int16_t textY = int16_t((r.h - 12) / 2);
    // From 40 pixels up the icon sits above a centred label; below that it sits to the left of the
    // label.
    const bool tall = r.h >= 40;
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXToolbarItem> e = itemAt(i);
        if (!e || !e->visible) continue;
        if (e->type == JXTB_SEP) {
            g->fillRect(JXRect{e->x, 4, 1, int16_t(r.h - 8)}, 9);
            continue;
        }
        if (e->type != JXTB_ITEM) continue;
        g->fillRect(JXRect{e->x, 2, e->w, int16_t(r.h - 4)}, i == selectedIndex_ ? JX_PEN_SELECT : 0);
        // Four one-pixel fills frame the item. The background covers r.h - 4 rows starting at row
        // 2, so its last row, where the bottom edge goes, is r.h - 3.
        g->fillRect(JXRect{e->x, 2, e->w, 1}, 9);
        g->fillRect(JXRect{e->x, int16_t(r.h - 3), e->w, 1}, 9);
        g->fillRect(JXRect{e->x, 2, 1, int16_t(r.h - 4)}, 9);
        g->fillRect(JXRect{int16_t(e->x + e->w - 1), 2, 1, int16_t(r.h - 4)}, 9);
        const bool hasIcon = e->image || JXIcon::indexOf(e->icon) >= 0;
        // The width is estimated at 6 pixels for each byte, so a character stored in several bytes
        // counts more than once.
        const int32_t textW = tbSlen(e->label) * 6;
        const int32_t iconX = tall ? e->x + (e->w - 16) / 2 : e->x + 6;
        const int32_t iconY = tall ? 6 : (r.h - 16) / 2;
        // An image takes precedence over a built-in icon, and the whole of it is mapped onto the
        // same 16 by 16 square.
        if (e->image)
            e->image->drawIn(g, JXRect{0, 0, int16_t(e->image->width()), int16_t(e->image->height())},
                             JXRect{int16_t(iconX), int16_t(iconY), 16, 16}, 255);
        else if (hasIcon)
            JXIcon::draw(g, e->icon, iconX, iconY, 1);
        int32_t tx = 0, ty = textY;
        if (tall) {
            tx = e->x + (e->w - textW) / 2;
            // A label wider than its item starts 2 pixels inside the left edge instead of running
            // out over the entry before it: 10 bytes make 60 pixels, which in a 48 pixel item
            // would start at -6.
            if (tx < e->x + 2) tx = e->x + 2;
            if (hasIcon) ty = r.h - 16;
        } else {
            // With an icon, 26 is the 6 pixel margin, the 16 pixel icon and a gap of 4.
            tx = e->x + (hasIcon ? 26 : 6);
        }
        g->drawText(e->label, int16_t(tx), int16_t(ty), 1, 0);
    }
}

int32_t JXToolbar::kind() const { return JXKindToolbar; }

void JXToolbar::append(int32_t type, int16_t width) {
    Ref<JXToolbarItem> it = make<JXToolbarItem>();
    it->type = type;
    it->natWidth = width;
    items_->add(it);
}

void JXToolbar::addFlexibleSpace() { append(JXTB_FLEX, 0); }

void JXToolbar::addItem(const char* ident, const char* label, int32_t tag, int16_t width) {
    Ref<JXToolbarItem> it = make<JXToolbarItem>();
    it->ident = ident ? ident : "";
    it->label = label ? label : "";
    it->tag = tag;
    it->natWidth = width;
    items_->add(it);
}

void JXToolbar::addSeparator() { append(JXTB_SEP, 2); }

void JXToolbar::addSpace() { append(JXTB_SPACE, fixedSpaceWidth_); }

void JXToolbar::applyNativeItemClick(int32_t tag) {
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXToolbarItem> it = itemAt(i);
        if (it && it->tag == tag) {
            selectedIndex_ = i;
            return;
        }
    }
}

void JXToolbar::clearSelection() {
    // Nothing changes when there is no selection, so no redraw is requested.
    if (selectedIndex_ == -1) return;
    selectedIndex_ = -1;
    setNeedsDisplay();
}

void JXToolbar::clear() {
    items_->removeAll();
    // A kept index would make a later entry at the same position appear selected without a click.
    selectedIndex_ = -1;
}

int32_t JXToolbar::count() const { return int32_t(items_->count()); }

Ref<JXToolbarItem> JXToolbar::itemAt(int32_t i) const {
    if (i < 0 || i >= int32_t(items_->count())) return nullptr;
    Ref<Object> o = items_->get(uint32_t(i));
    return Ref<JXToolbarItem>(jxCast<JXToolbarItem>(o.get()));
}

int32_t JXToolbar::itemAtLocalX(int16_t lx) const {
    for (int32_t i = 0; i < count(); ++i) {
        Ref<JXToolbarItem> it = itemAt(i);
        // The visibility test matters because layout leaves the old x and w on a hidden entry,
        // which could still cover lx.
        if (it && it->visible && it->type == JXTB_ITEM && it->x <= lx && lx < it->x + it->w) return i;
    }
    return -1;
}

void JXToolbar::layout(int16_t width) {
    const int32_t n = count();
    // Reset ahead of the early return, so an emptied toolbar reports no overflow after its next
    // layout.
    overflowCount_ = 0;
    if (n <= 0) return;
    int32_t flexCount = 0, fixedTotal = 0;
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXToolbarItem> it = itemAt(i);
        if (!it) continue;
        if (it->type == JXTB_FLEX) ++flexCount;
        else fixedTotal += it->natWidth;
    }
    // There is one gap between neighbouring entries, and flexible spaces count as entries here.
    const int32_t spacingTotal = int32_t(spacing_) * (n - 1);
    int32_t flexW = 0;
    if (flexCount > 0) {
        // For a width of 300 with items of 48 on either side of one flexible space, inset 8 and
        // spacing 6, free is 300 - 16 - 96 - 12 = 176. The entries then start at 8, 62 and 244,
        // and the last ends at 292, the inset from the right edge. Several flexible spaces share
        // free equally, and the remainder of the division stays unused at the right.
        const int32_t free = int32_t(width) - 2 * inset_ - fixedTotal - spacingTotal;
        flexW = (free > 0 ? free : 0) / flexCount;
    }
    int32_t px = inset_;
    for (int32_t i = 0; i < n; ++i) {
        Ref<JXToolbarItem> it = itemAt(i);
        if (!it) continue;
        const int32_t iw = it->type == JXTB_FLEX ? flexW : it->natWidth;
        // A hidden entry does not advance px, so a narrower one after it may still fit. At width
        // 100 the limit is 92: a 48 pixel item takes 8 to 56, a second would reach 110 and is
        // hidden, and a separator of 2 still goes in at 62.
        if (flexCount == 0 && px + iw > int32_t(width) - inset_) {
            it->visible = false;
            ++overflowCount_;
            continue;
        }
        it->visible = true;
        it->x = int16_t(px);
        it->w = int16_t(iw);
        px += iw + spacing_;
    }
}

const char* JXToolbar::nativeItemIcon(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    return it ? it->icon : "";
}

const char* JXToolbar::nativeItemIdent(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    return it ? it->ident : "";
}

Ref<JXImage> JXToolbar::nativeItemImage(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    return it ? it->image : nullptr;
}

const char* JXToolbar::nativeItemLabel(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    return it ? it->label : "";
}

int32_t JXToolbar::nativeItemTag(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    // An item may itself carry the tag -1, so only comparing i with count() tells the two cases
    // apart.
    return it ? it->tag : -1;
}

int32_t JXToolbar::nativeItemType(int32_t i) const {
    Ref<JXToolbarItem> it = itemAt(i);
    return it ? it->type : -1;
}

void JXToolbar::setItemIcon(int32_t tag, const char* name) {
    for (int32_t i = 0; i < count(); ++i)
        if (Ref<JXToolbarItem> it = itemAt(i); it && it->tag == tag) it->icon = name ? name : "";
    setNeedsDisplay();
}

// A null image returns the item to its built-in icon, if it has one, because drawRect looks at the
// image first.
void JXToolbar::setItemImage(int32_t tag, JXImage* img) {
    for (int32_t i = 0; i < count(); ++i)
        if (Ref<JXToolbarItem> it = itemAt(i); it && it->tag == tag) it->image = img;
    setNeedsDisplay();
}

int32_t JXToolbar::tbSlen(const char* s) {
    int32_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

void JXToolbar::dealloc() {
    // count() and itemAt() read through items_ without a null test, so neither may be called after
    // this.
    items_ = nullptr;
    JXControl::dealloc();
}
