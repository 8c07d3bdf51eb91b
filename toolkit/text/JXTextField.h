// JXTextField: the single-line text entry. It owns a fixed 128-byte buffer and
// leaves editing to the driver's field editor, which shows and edits the
// buffer in place (a native entry, or the driver's own drawing). Changes reach
// the application through onChange and onSubmit, and the event tap as
// text-changed events so that recorded sessions replay text entry.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/String.h"
#include "toolkit/core/JXControl.h"

class JX_API JXTextField : public JXControl {
    JX_CLASS(JXTextField, JXControl)
public:
    using Callback = Bound<void(JXTextField*)>;

    // Buffer size, terminator included.
    static constexpr int32_t kCapacity = 128;

    JXTextField() = default;

    Ref<String> description() const override;
    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    // Return and Enter submit when a submit callback is set; other keys go to
    // the editor, and what it does not take goes up the responder chain.
    // A field the toolkit draws edits as a native entry does: whole
    // characters, moves and Shift-selection, Ctrl+A; a Control chord types
    // nothing.
    void keyDown(JXEvent* e) override;
    // Places the caret where pressed, then as any control.
    void mouseDown(JXEvent* e) override;
    bool resignFirstResponder() override;
    void attachTo(JXViewTree* t, JXRect frame) override;
    // Reached only when the driver shows no native entry for the node.
    void drawRect(JXGraphics* g, JXRect dirty) override;
    int32_t kind() const override;

    int32_t caret() const { return caret_; }
    // The selection's other end (the caret's when nothing is selected).
    int32_t selectionAnchor() const { return anchor_; }
    int32_t capacity() const { return kCapacity; }
    const char* placeholder() const { return place_ ? place_->cString() : nullptr; }
    bool isSecure() const { return secure_; }
    void* editor() const { return editor_; }
    // Whether Return and Enter go to the submit callback: one is set (its
    // target alive or not). Otherwise they are the window's keys, for its
    // default button, also when a native entry reports them.
    bool takesReturn() const { return onSubmit_ != Callback(); }

    // ---- operations (slot order) ----
    // Reports the buffer's text when it differs from the text last reported or
    // set: to the event tap (without the text for a secure field), then to onChange.
    virtual void fieldDidChange();
    // Calls onSubmit with the field.
    virtual void fieldDidSubmit();
    virtual void setOnChange(const Callback& c) { onChange_ = c; }
    virtual void setOnSubmit(const Callback& c) { onSubmit_ = c; }
    virtual void setPlaceholder(const char* s);
    virtual void setSecure(bool on);
    // Copies at most 127 bytes of s, never cutting a UTF-8 character in two;
    // reports nothing. Null clears the field.
    virtual void setText(const char* s);
    // Hands the per-position template ('9' digit, 'A' upper-case letter or
    // space, 'a' letter) to the editor; without an editor it has no effect.
    virtual void setValidation(const char* v);
    // The live buffer: valid while the field lives, changing as the user edits.
    virtual const char* text() const { return buf_; }

protected:
    void dealloc() override;

private:
    void freeEditor();
    int32_t length() const;
    int32_t stepFrom(int32_t i, bool forward, bool word) const;
    void removeSelection();
    int32_t shownText(int32_t upTo, char* shown) const;
    int32_t textX(int32_t i) const;

    char buf_[kCapacity] = {};
    char reported_[kCapacity] = {};  // the text last reported or set
    int32_t caret_ = 0;
    int32_t anchor_ = 0;
    void* editor_ = nullptr;
    // The driver that made the editor frees it, even once another is installed.
    Ref<JXViewDriver> editorDriver_;
    Ref<String> place_;
    bool secure_ = false;
    bool focused_ = false;  // a self-drawn field shows its caret only while focused
    Callback onChange_;
    Callback onSubmit_;
};
