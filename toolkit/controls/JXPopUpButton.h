// JXPopUpButton and JXPopUpItem: a button showing one chosen item out of a
// list of titled, tagged items. The choice is -1 exactly while the list is
// empty; the first item added is chosen.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

// One entry of the list. The item keeps its own copy of the title (null stays null).
class JX_API JXPopUpItem : public Object {
    JX_CLASS(JXPopUpItem, Object)
public:
    JXPopUpItem() = default;

    Ref<String> description() const override;

    const char* title() const { return title_ ? title_->cString() : nullptr; }
    int32_t tag() const { return tag_; }
    void setTitle(const char* s) { title_ = s ? String::withCString(s) : nullptr; }
    void setTag(int32_t t) { tag_ = t; }

private:
    Ref<String> title_ = make<String>();
    int32_t tag_ = 0;
};

class JX_API JXPopUpButton : public JXControl {
    JX_CLASS(JXPopUpButton, JXControl)
public:
    JXPopUpButton() = default;

    Ref<String> description() const override;
    // Runs the item list below the button through the driver; a choice within
    // the list selects it, redraws and fires.
    void mouseDown(JXEvent* e) override;

    // Equal byte for byte (case matters); a null matches only a null.
    static bool streq(const char* a, const char* b);

    // ---- operations (slot order) ----
    // Appends an item; the first item of an empty list becomes the choice.
    virtual void addItem(const char* title, int32_t tag);
    // Selects i when it is an item's index; the driver fires afterwards.
    virtual void applyNativeSelection(int32_t i);
    void attachTo(JXViewTree* t, JXRect frame) override;
    virtual int32_t count() const;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    // Item i as a new reference; null outside [0, count).
    virtual Ref<JXPopUpItem> itemAt(int32_t i) const;
    int32_t kind() const override;
    virtual int32_t nativeItemCount() const { return count(); }
    virtual const char* nativeItemTitle(int32_t i) const { return titleAt(i); }
    // The chosen index, -1 for none.
    virtual int32_t nativeSelected() const { return selected_; }
    virtual void removeAllItems();
    virtual void selectByTag(int32_t tag);
    virtual void selectByTitle(const char* title);
    // Out-of-range indices (-1 included) change nothing.
    virtual void selectItem(int32_t i);
    virtual int32_t selectedIndex() const { return selected_; }
    // -1 when nothing is chosen.
    virtual int32_t selectedTag() const;
    // "" when nothing is chosen.
    virtual const char* selectedTitle() const;
    // -1 outside [0, count).
    virtual int32_t tagAt(int32_t i) const;
    // "" outside [0, count).
    virtual const char* titleAt(int32_t i) const;

protected:
    void dealloc() override;

private:
    Ref<Array> items_ = make<Array>();
    int32_t selected_ = -1;
};
