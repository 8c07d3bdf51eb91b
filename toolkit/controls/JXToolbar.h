// JXToolbar and JXToolbarItem: a horizontal bar of clickable items (label,
// optional built-in icon or image) with fixed spaces, flexible spaces and
// separators. A click selects the item and fires the toolbar's action, which
// reads selection() and the item's tag.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXImage.h"

constexpr int32_t JXTB_ITEM = 0;   // clickable item
constexpr int32_t JXTB_SPACE = 1;  // fixed space
constexpr int32_t JXTB_FLEX = 2;   // flexible space
constexpr int32_t JXTB_SEP = 3;    // separator

// One entry. The three strings are borrowed: the caller keeps them alive as
// long as the toolbar uses them.
class JX_API JXToolbarItem : public Object {
    JX_CLASS(JXToolbarItem, Object)
public:
    JXToolbarItem() = default;

    Ref<String> description() const override;

    int32_t type = JXTB_ITEM;
    const char* ident = "";
    const char* label = "";
    const char* icon = "";
    Ref<JXImage> image;
    int32_t tag = 0;
    int16_t natWidth = 48;
    // Written by the toolbar's layout; visible false means it overflowed.
    int16_t x = 0;
    int16_t w = 0;
    bool visible = true;

protected:
    void dealloc() override;
};

class JX_API JXToolbar : public JXControl {
    JX_CLASS(JXToolbar, JXControl)
public:
    JXToolbar() = default;

    Ref<String> description() const override;
    // Selects, redraws and fires for the item under the press, by the geometry
    // of the last layout.
    void mouseDown(JXEvent* e) override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    virtual void addFlexibleSpace();
    // natWidth = width as given; null strings are taken as "".
    virtual void addItem(const char* ident, const char* label, int32_t tag, int16_t width);
    virtual void addSeparator();
    // A fixed space as wide as fixedSpaceWidth is now.
    virtual void addSpace();
    // The driver's report of a click on a native item: selects the first
    // entry with that tag; neither redraws nor fires.
    virtual void applyNativeItemClick(int32_t tag);
    // Removes every entry and the selection; the overflow count stays until
    // the next layout.
    virtual void clear();
    virtual int32_t count() const;
    // Entry i as a new reference; null outside [0, count).
    virtual Ref<JXToolbarItem> itemAt(int32_t i) const;
    // The visible clickable item under lx (toolbar coordinates), or -1.
    virtual int32_t itemAtLocalX(int16_t lx) const;
    // Places the entries across width; without a flexible space, entries that
    // do not fit are hidden.
    virtual void layout(int16_t width);
    virtual int32_t nativeItemCount() const { return count(); }
    // "" outside [0, count).
    virtual const char* nativeItemIcon(int32_t i) const;
    virtual const char* nativeItemIdent(int32_t i) const;
    // Null outside [0, count) or without an image.
    virtual Ref<JXImage> nativeItemImage(int32_t i) const;
    virtual const char* nativeItemLabel(int32_t i) const;
    // -1 outside [0, count).
    virtual int32_t nativeItemTag(int32_t i) const;
    virtual int32_t nativeItemType(int32_t i) const;
    virtual int32_t overflow() const { return overflowCount_; }
    virtual int32_t selection() const { return selectedIndex_; }
    // On every item with that tag; redraws even when none matched.
    virtual void setItemIcon(int32_t tag, const char* name);
    virtual void setItemImage(int32_t tag, JXImage* img);

    // An item stays selected after its click by design (the last command
    // chosen); an application that wants none shown calls this, in its action
    // for instance. Redraws; fires nothing.
    void clearSelection();

    // Bytes before the terminating zero; 0 for null.
    static int32_t tbSlen(const char* s);

    int16_t inset() const { return inset_; }
    int16_t spacing() const { return spacing_; }
    int16_t fixedSpaceWidth() const { return fixedSpaceWidth_; }

protected:
    void dealloc() override;

private:
    void append(int32_t type, int16_t width);

    Ref<Array> items_ = make<Array>();
    int16_t inset_ = 8;
    int16_t spacing_ = 6;
    int16_t fixedSpaceWidth_ = 16;
    int32_t selectedIndex_ = -1;
    int32_t overflowCount_ = 0;
};
