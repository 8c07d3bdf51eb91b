#include "toolkit/text/JXTextField.h"

#include <cstring>

#include "toolkit/core/JXGraphics.h"

JX_DEFINE_CLASS(JXTextField, JXControl)

Ref<String> JXTextField::description() const {
    const uint16_t f[] = {uint16_t(kCapacity), uint16_t(caret_), uint16_t(secure_)};
    return String::_classDescribe("JXTextField", f, 3, 1 << 1);
}

bool JXTextField::acceptsFirstResponder() { return _enabledWithSuperviews(); }

bool JXTextField::becomeFirstResponder() {
    focused_ = true;
    if (isAttached()) {
        owner()->editText(index(), 0, &caret_, JXEditBegin);
        setNeedsDisplay();
    }
    return true;
}

bool JXTextField::resignFirstResponder() {
    focused_ = false;
    if (isAttached()) {
        owner()->editText(index(), 0, &caret_, JXEditEnd);
        setNeedsDisplay();
    }
    return true;
}

void JXTextField::keyDown(JXEvent* e) {
    Ref<JXTextField> self(this);
    const int32_t ch = e->key & JX_KEY_ASCII;
    // A set callback takes Return and Enter even when its target has died.
    if (takesReturn() && (ch == 13 || ch == 10)) {
        fieldDidSubmit();
        return;
    }
    if (isAttached() && owner()->editText(index(), e->key, &caret_, JXEditKey) != 0) {
        setNeedsDisplay();
        fieldDidChange();  // reports only a real change: a refused key may still be taken
        return;
    }
    JXControl::keyDown(e);
}

void JXTextField::attachTo(JXViewTree* t, JXRect frame) {
    // Attaching again gives the field a new node: the old editor goes first.
    freeEditor();
    JXView::attachTo(t, frame);
    if (!isAttached() || !gDriver) return;
    editor_ = gDriver->fieldEditorNew(buf_, kCapacity);
    editorDriver_ = editor_ ? gDriver : nullptr;
    t->setSpecOf(index(), editor_);
    t->setPeerOf(index(), this);
    t->setEditableOf(index(), true);
    if (editor_ && place_) editorDriver_->fieldEditorSetPlaceholder(editor_, place_->cString());
    if (editor_ && secure_) editorDriver_->fieldEditorSetSecure(editor_, 1);
}

void JXTextField::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    g->fillRect(JXRect{0, 0, b.w, b.h}, 0);
    g->drawRect(JXRect{0, 0, b.w, b.h}, 1, _enabledWithSuperviews() ? 9 : 8);
    const int16_t ty = int16_t((b.h - 12) / 2);
    // What is shown: the text, or one bullet per character of a secure text
    // (never the text itself); `shownCaret` is the caret's offset in it.
    char shown[3 * kCapacity + 1];
    int32_t n = 0, shownCaret = 0;
    for (int32_t i = 0; i < kCapacity && buf_[i]; ++i) {
        if (i == caret_) shownCaret = n;
        if (!secure_) {
            shown[n++] = buf_[i];
        } else if ((uint8_t(buf_[i]) & 0xC0) != 0x80) {
            std::memcpy(shown + n, "\xE2\x80\xA2", 3);
            n += 3;
        }
    }
    if (caret_ >= int32_t(strnlen(buf_, kCapacity))) shownCaret = n;
    shown[n] = 0;
    if (n == 0 && place_) g->drawText(place_->cString(), 4, ty, 9, 0);
    else if (n > 0) g->drawText(shown, 4, ty, _enabledWithSuperviews() ? 1 : 8, 0);
    if (!focused_) return;
    shown[shownCaret] = 0;
    const int32_t cx = 4 + (!gDriver ? 8 * shownCaret : gDriver->textWidth(shown, 0));
    g->drawLine(int16_t(cx), int16_t(ty - 1), int16_t(cx), int16_t(ty + 13), 1);
}

int32_t JXTextField::kind() const { return JXKindField; }

void JXTextField::fieldDidChange() {
    Ref<JXTextField> self(this);
    if (std::memcmp(buf_, reported_, kCapacity) == 0) return;
    std::memcpy(reported_, buf_, kCapacity);
    jxTapTextChanged(isAttached() ? index() : 0, buf_, secure_);
    if (onChange_.isLive()) onChange_(this);
}

void JXTextField::fieldDidSubmit() {
    Ref<JXTextField> self(this);
    if (onSubmit_.isLive()) onSubmit_(this);
}

void JXTextField::setPlaceholder(const char* s) {
    place_ = s ? String::withCString(s) : nullptr;
    if (editor_) editorDriver_->fieldEditorSetPlaceholder(editor_, s);
    if (isAttached()) setNeedsDisplay();  // a native field takes it on the next pass
}

void JXTextField::setSecure(bool on) {
    secure_ = on;
    if (editor_) editorDriver_->fieldEditorSetSecure(editor_, on ? 1 : 0);
}

void JXTextField::setText(const char* s) {
    size_t n = 0;
    if (s) {
        n = strnlen(s, kCapacity - 1);
        // Cut short of a character whose bytes would not all fit: back to its
        // lead byte, at most three bytes away. A longer run of continuation
        // bytes is no character, and is cut where the room ends.
        if (s[n] != 0) {
            size_t m = n;
            while (m > 0 && n - m < 3 && (uint8_t(s[m]) & 0xC0) == 0x80) --m;
            if ((uint8_t(s[m]) & 0xC0) != 0x80) n = m;
        }
        std::memmove(buf_, s, n);
    }
    std::memset(buf_ + n, 0, kCapacity - n);
    std::memcpy(reported_, buf_, kCapacity);
    caret_ = int32_t(n);
    if (isAttached()) setNeedsDisplay();
}

void JXTextField::setValidation(const char* v) {
    if (editor_) editorDriver_->fieldEditorSetValid(editor_, v);
}

void JXTextField::freeEditor() {
    if (!editor_) return;
    // The node must not keep pointing at a freed editor.
    if (isAttached()) owner()->setSpecOf(index(), nullptr);
    editorDriver_->fieldEditorFree(editor_);
    editor_ = nullptr;
    editorDriver_ = nullptr;
}

void JXTextField::dealloc() {
    freeEditor();
    onChange_ = nullptr;
    onSubmit_ = nullptr;
    place_ = nullptr;
    JXControl::dealloc();
}
