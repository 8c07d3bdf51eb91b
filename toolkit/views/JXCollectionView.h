// JXCollectionView: a self-drawn grid of equal tiles, each with a label under
// it, laid out row by row in as many columns as fit the width, with a multiple
// selection of item indexes. It does not scroll by itself: contentHeightFor
// tells a container how tall it must be. A paint draws only the cells the
// dirty rectangle touches, so a screen of a long collection costs the same as
// a short one.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/IndexSet.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

class JX_API JXCollectionItem : public Object {
    JX_CLASS(JXCollectionItem, Object)
public:
    JXCollectionItem() = default;
    Ref<String> description() const override;
    const char* labelText() const { return label->cString(); }

    Ref<Object> obj;                     // the application's object, may be null
    Ref<String> label = make<String>();  // the item's own copy
    int16_t x = 0, y = 0, w = 0, h = 0;  // cell, set by layout

protected:
    void dealloc() override;
};

class JX_API JXCollectionView : public JXControl {
    JX_CLASS(JXCollectionView, JXControl)
public:
    JXCollectionView() = default;

    Ref<String> description() const override;
    // Selects (Shift: toggles) the item under the press and fires; a press
    // beside every item clears the selection without firing.
    void mouseDown(JXEvent* e) override;
    // Lays out for the current width when anything changed, then draws the
    // cells that meet dirty; the background is left alone.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    // The item keeps obj and its own copy of the label; no layout, no redraw.
    virtual void addItem(Object* obj, const char* label);
    virtual void addToSelection(int32_t i) { selected_->addIndex(i); }
    // Removes every item and the selection.
    virtual void clear();
    virtual int32_t columnsFor(int16_t width) const;
    virtual int32_t contentHeightFor(int16_t width);
    virtual int32_t count() const;
    virtual void deselectAll() { selected_->removeAllIndexes(); }
    virtual int32_t firstSelected() const;
    virtual bool isSelected(int32_t i) const { return selected_->containsIndex(i); }
    // Item i, or null outside 0..count()-1.
    virtual Ref<JXCollectionItem> itemAt(int32_t i) const;
    // The item whose cell holds the point (view coordinates) by the last
    // layout, else -1 (gaps, outside the grid, a grid with no extent).
    virtual int32_t itemAtPoint(int16_t px, int16_t py) const;
    virtual void layout(int16_t width);
    virtual void selectItem(int32_t i);
    virtual int32_t selectionCount() const { return selected_->count(); }
    virtual void setInset(int16_t v) { inset_ = v; }
    virtual void setItemSize(int16_t w, int16_t h);
    virtual void setSpacing(int16_t h, int16_t v);
    virtual void toggleSelection(int32_t i);

    int16_t itemWidth() const { return itemW_; }
    int16_t itemHeight() const { return itemH_; }
    int16_t hGap() const { return hGap_; }
    int16_t vGap() const { return vGap_; }
    int16_t inset() const { return inset_; }
    int32_t layoutCols() const { return layoutCols_; }
    int32_t contentHeight() const { return contentHeight_; }
    // Items drawn by the last paint (for measuring what a paint costs).
    int32_t lastPaintedItems() const { return lastPainted_; }

protected:
    void dealloc() override;

private:
    JXCollectionItem* item(int32_t i) const;
    void drawItem(JXGraphics* g, int32_t i);

    Ref<Array> items_ = make<Array>();
    Ref<IndexSet> selected_ = make<IndexSet>();
    int16_t itemW_ = 64;
    int16_t itemH_ = 64;
    int16_t hGap_ = 16;
    int16_t vGap_ = 16;
    int16_t inset_ = 12;
    int32_t layoutCols_ = 1;
    int32_t contentHeight_ = 0;
    // What the cells were last laid out for; a paint with the same inputs
    // reuses them instead of walking every item again.
    struct LayoutKey {
        int32_t width = -1, n = -1;
        int16_t itemW = 0, itemH = 0, hGap = 0, vGap = 0, inset = 0;
        bool operator==(const LayoutKey&) const = default;
    } laidOut_;
    int32_t lastPainted_ = 0;
};
