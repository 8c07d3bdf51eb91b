// JXComboBox: a self-drawn text box with a list of suggestions and a drop-down
// arrow. The application sets the text; the box completes it against its
// items by case-insensitive prefix, and a click redraws it and fires.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

// One suggestion of a combo box.
class JX_API JXComboItem : public Object {
    JX_CLASS(JXComboItem, Object)
public:
    JXComboItem() = default;
    const char* text() const { return s->cString(); }

    Ref<String> s = make<String>();
};

class JX_API JXComboBox : public JXControl {
    JX_CLASS(JXComboBox, JXControl)
public:
    JXComboBox() = default;

    // 'A'..'Z' to 'a'..'z'; every other byte, UTF-8 ones included, unchanged.
    static uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
    // Whether s begins with prefix ignoring ASCII case; an empty prefix
    // matches everything, a null s nothing.
    static bool hasPrefixCI(const char* s, const char* prefix);

    void mouseDown(JXEvent* e) override;
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    // ---- operations (slot order) ----
    // Replaces the text by the first matching item's own text; nothing without a match.
    virtual void acceptCompletion();
    // The box keeps its own copy of the text; no redraw.
    virtual void addItem(const char* s);
    // The first item that begins with the text, or the text itself.
    virtual const char* completion() const;
    // Index of the first item that begins with the text; -1 for an empty text.
    virtual int32_t completionIndex() const;
    virtual int32_t count() const;
    // Item i's text; "" outside 0..count()-1.
    virtual const char* itemAt(int32_t i) const;
    // Items beginning with the text; all of them for an empty text.
    virtual int32_t matchCount() const;
    // Removes the items; the text stays.
    virtual void removeAllItems();
    // Takes item i's text; an index outside the items changes nothing.
    virtual void selectItem(int32_t i);
    // Keeps its own copy (null is taken as ""); no redraw.
    virtual void setText(const char* s);
    virtual const char* text() const { return textVal_->cString(); }

protected:
    void dealloc() override;

private:
    Ref<Array> items_ = make<Array>();
    Ref<String> textVal_ = make<String>();
};
