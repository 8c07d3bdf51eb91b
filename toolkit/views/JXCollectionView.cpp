/*
 * Lays items out in a grid of equal cells, finds the item under a point, keeps a set of selected
 * indexes and draws the cells a dirty rectangle touches. Adding items or changing sizes only
 * stores values; layout() turns them into item rectangles, a column count and a content height.
 * Those results are shared by hit testing and drawing. Drawing compares a key of the layout's
 * inputs and lays out again when one differs, while hit testing relies on the last layout.
 */
#include "toolkit/views/JXCollectionView.h"

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXCollectionItem, Object)
JX_DEFINE_CLASS(JXCollectionView, JXControl)

// ---- JXCollectionItem -----------------------------------------------------------------------------
Ref<String> JXCollectionItem::description() const {
    const uint16_t f[] = {uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h)};
    return String::_classDescribe("JXCollectionItem", f, 4, 0xF);
}

void JXCollectionItem::dealloc() {
    obj = nullptr;
    label = nullptr;
    Object::dealloc();
}

// ---- JXCollectionView: items and selection ----------------------------------------------------------
Ref<String> JXCollectionView::description() const {
    const uint16_t f[] = {uint16_t(itemW_), uint16_t(itemH_),     uint16_t(hGap_),          uint16_t(vGap_),
                          uint16_t(inset_), uint16_t(layoutCols_), uint16_t(contentHeight_)};
    return String::_classDescribe("JXCollectionView", f, 7, 0x7F);
}

void JXCollectionView::dealloc() {
    items_ = nullptr;
    selected_ = nullptr;
    JXControl::dealloc();
}

int32_t JXCollectionView::kind() const { return JXKindView; }

// No range check here: callers make sure that 0 <= i < count(). The pointer is borrowed from the
// array.
JXCollectionItem* JXCollectionView::item(int32_t i) const {
    return static_cast<JXCollectionItem*>(items_->get(uint32_t(i)).get());
}

void JXCollectionView::addItem(Object* obj, const char* label) {
    Ref<JXCollectionItem> it = make<JXCollectionItem>();
    it->obj = obj;
    it->label = String::withCString(label ? label : "");
    items_->add(it);
}

void JXCollectionView::clear() {
    items_->removeAll();
    selected_->removeAllIndexes();
    // Without this reset, refilling with as many items as before would match the old key, and the
    // new items would never be placed.
    laidOut_ = LayoutKey{};
}

int32_t JXCollectionView::count() const { return int32_t(items_->count()); }

Ref<JXCollectionItem> JXCollectionView::itemAt(int32_t i) const {
    if (i < 0 || i >= count()) return nullptr;
    return Ref<JXCollectionItem>(item(i));
}

int32_t JXCollectionView::firstSelected() const { return selected_->isEmpty() ? -1 : selected_->firstIndex(); }

// Neither checks the index nor asks for a redraw; mouseDown() does both around the call.
void JXCollectionView::selectItem(int32_t i) {
    selected_->removeAllIndexes();
    selected_->addIndex(i);
}

void JXCollectionView::toggleSelection(int32_t i) {
    if (selected_->containsIndex(i)) selected_->removeIndex(i);
    else selected_->addIndex(i);
}

void JXCollectionView::setItemSize(int16_t w, int16_t h) {
    itemW_ = w;
    itemH_ = h;
}

void JXCollectionView::setSpacing(int16_t h, int16_t v) {
    hGap_ = h;
    vGap_ = v;
}

// ---- layout and hit test ------------------------------------------------------------------------------
int32_t JXCollectionView::columnsFor(int16_t width) const {
    const int32_t step = itemW_ + hGap_;
    if (step <= 0) return 1;
    // n columns need only n - 1 gaps, so one gap is added to the width before dividing. With width
    // 320, inset 10, items 70 wide and gap 10: 310 / 80 gives 3 columns.
    const int32_t c = (width + hGap_ - 2 * inset_) / step;
    return c <= 0 ? 1 : c;
}

void JXCollectionView::layout(int16_t width) {
    const int32_t n = count();
    layoutCols_ = columnsFor(width);
    laidOut_ = LayoutKey{width, n, itemW_, itemH_, hGap_, vGap_, inset_};
    if (n == 0) {
        contentHeight_ = 0;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        JXCollectionItem* it = item(i);
        const int32_t row = i / layoutCols_, col = i % layoutCols_;
        it->x = int16_t(inset_ + col * (itemW_ + hGap_));
        it->y = int16_t(inset_ + row * (itemH_ + vGap_));
        it->w = itemW_;
        it->h = itemH_;
    }
    // Rows are rounded up and the gap below the last one is taken off. Seven items in 3 columns,
    // 50 high with gap 10 and inset 10: 20 + 3 * 60 - 10 = 190.
    contentHeight_ = 2 * inset_ + (n + layoutCols_ - 1) / layoutCols_ * (itemH_ + vGap_) - vGap_;
}

// Measuring moves the items: they stay placed for this width until the next layout, which
// drawRect() runs if its own width differs.
int32_t JXCollectionView::contentHeightFor(int16_t width) {
    layout(width);
    return contentHeight_;
}

int32_t JXCollectionView::itemAtPoint(int16_t px, int16_t py) const {
    if (px < inset_ || py < inset_) return -1;
    const int32_t stepX = itemW_ + hGap_, stepY = itemH_ + vGap_;
    // Zero or negative steps leave no grid to divide by.
    if (stepX <= 0 || stepY <= 0 || layoutCols_ <= 0) return -1;
    const int32_t col = (px - inset_) / stepX;
    // Past the last column, the index computed below would belong to an item of a later row.
    if (col >= layoutCols_) return -1;
    const int32_t row = (py - inset_) / stepY;
    const int64_t i = col + int64_t(layoutCols_) * row;
    if (i < 0 || i >= count()) return -1;
    const JXCollectionItem* it = item(int32_t(i));
    // A grid step includes the gap after the item, so a point in the gap still yields an index and
    // is turned down here.
    if (px >= it->x && px < it->x + it->w && py >= it->y && py < it->y + it->h) return int32_t(i);
    return -1;
}

// ---- clicks and drawing ------------------------------------------------------------------------------
void JXCollectionView::mouseDown(JXEvent* e) {
    if (!_enabledWithSuperviews()) return;
    Ref<JXCollectionView> self(this);  // the action may release the view
    const JXRect af = absoluteFrame();
    const int32_t i = itemAtPoint(int16_t(e->x - af.x), int16_t(e->y - af.y));
    // A click on no item clears the selection but does not fire the action.
    if (i < 0) {
        deselectAll();
        setNeedsDisplay();
        return;
    }
    if (e->modifiers & JX_MOD_SHIFT) toggleSelection(i);
    else selectItem(i);
    setNeedsDisplay();
    // Fired last, so the action sees the new selection.
    fire();
}

void JXCollectionView::drawItem(JXGraphics* g, int32_t i) {
    const JXCollectionItem* it = item(i);
    const int16_t x = it->x, y = it->y, w = it->w, h = it->h;
    if (isSelected(i)) g->fillRect(JXRect{x, y, w, h}, JX_PEN_SELECT);
    // The box leaves 8 at either side and 16 at the bottom, where the label goes: a 70 by 60 cell
    // gets a 54 by 44 box.
    const int16_t tx = int16_t(x + 8), ty = y, tw = int16_t(w - 16), th = int16_t(h - 16);
    g->fillRect(JXRect{tx, ty, tw, th}, 0);
    g->fillRect(JXRect{tx, ty, tw, 1}, 9);
    g->fillRect(JXRect{tx, int16_t(ty + th - 1), tw, 1}, 9);
    g->fillRect(JXRect{tx, ty, 1, th}, 9);
    g->fillRect(JXRect{int16_t(tx + tw - 1), ty, 1, th}, 9);
    g->drawText(it->labelText(), x, int16_t(y + h - 12), 1, 0);
    ++lastPainted_;
}

void JXCollectionView::drawRect(JXGraphics* g, JXRect dirty) {
    const int16_t width = bounds().w;
    const int32_t n = count();
    if (!(laidOut_ == LayoutKey{width, n, itemW_, itemH_, hGap_, vGap_, inset_})) layout(width);
    lastPainted_ = 0;
    if (n == 0 || dirty.w <= 0 || dirty.h <= 0) return;
    // A label is drawn from the cell's left edge and is not clipped, so a
    // cell's ink may run past its right edge: rows are chosen exactly, and
    // every cell of a chosen row that starts left of the dirty rectangle's
    // right edge is drawn.
    const int32_t stepY = itemH_ + vGap_;
    // All rows are the fallback when the row step or item height is not positive and rows cannot
    // be found by division.
    int32_t rowFirst = 0, rowLast = (n - 1) / layoutCols_;
    if (stepY > 0 && itemH_ > 0) {
        const int32_t top = dirty.y - inset_, bottom = dirty.y + dirty.h - inset_;  // bottom exclusive
        rowFirst = top <= 0 ? 0 : top / stepY;
        // The last row whose top lies above the bottom edge.
        if (bottom <= 0) return;
        // Bottom is exclusive, hence the 1. With inset 10 and step 60, a dirty rectangle from 75
        // to 135 gives top 65 and bottom 125, so rows 1 to 2.
        const int32_t last = (bottom - 1) / stepY;
        if (last < rowLast) rowLast = last;
    }
    const int32_t right = dirty.x + dirty.w;
    for (int32_t row = rowFirst; row <= rowLast; ++row) {
        for (int32_t col = 0; col < layoutCols_; ++col) {
            const int64_t i = int64_t(row) * layoutCols_ + col;
            if (i >= n) return;
            const JXCollectionItem* it = item(int32_t(i));
            if (it->x >= right) break;
            // The first chosen row may reach the dirty rectangle only with the gap below it, which
            // needs no drawing.
            if (it->y + it->h <= dirty.y || it->y >= dirty.y + dirty.h) continue;
            drawItem(g, int32_t(i));
        }
    }
}
