#include "toolkit/text/JXTextField.h"

#include <algorithm>
#include <cstdlib>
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
        anchor_ = caret_;
        setNeedsDisplay();
    }
    return true;
}

bool JXTextField::resignFirstResponder() {
    focused_ = false;
    if (isAttached()) {
        owner()->editText(index(), 0, &caret_, JXEditEnd);
        anchor_ = caret_;
        setNeedsDisplay();
    }
    return true;
}

namespace {
bool fieldLeadByte(const char* s, int32_t i) { return (uint8_t(s[i]) & 0xC0) != 0x80; }
}  // namespace

int32_t JXTextField::length() const { return int32_t(strnlen(buf_, kCapacity)); }

// The next or previous character boundary from i (a word's with `word`:
// past the spaces, then past the word).
int32_t JXTextField::stepFrom(int32_t i, bool forward, bool word) const {
    const int32_t len = length();
    const auto one = [&](int32_t j) {
        if (forward) {
            if (j >= len) return len;
            for (++j; j < len && !fieldLeadByte(buf_, j);) ++j;
        } else {
            if (j <= 0) return 0;
            for (--j; j > 0 && !fieldLeadByte(buf_, j);) --j;
        }
        return j;
    };
    if (!word) return one(i);
    const auto spaceAt = [&](int32_t j) { return buf_[forward ? j : j - 1] == ' '; };
    const auto more = [&](int32_t j) { return forward ? j < len : j > 0; };
    while (more(i) && spaceAt(i)) i = one(i);
    while (more(i) && !spaceAt(i)) i = one(i);
    return i;
}

void JXTextField::removeSelection() {
    const int32_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_), len = length();
    if (to <= from || to > len) return;
    std::memmove(buf_ + from, buf_ + to, size_t(len - to));
    std::memset(buf_ + len - (to - from), 0, size_t(to - from));
    caret_ = anchor_ = from;
}

void JXTextField::keyDown(JXEvent* e) {
    Ref<JXTextField> self(this);
    const int32_t ch = e->key & JX_KEY_ASCII;
    // A set callback takes Return and Enter even when its target has died.
    if (takesReturn() && (ch == 13 || ch == 10)) {
        fieldDidSubmit();
        return;
    }
    if (!isAttached()) return JXControl::keyDown(e);
    bool shift = (e->modifiers & JX_MOD_SHIFT) != 0;
    const bool ctrl = (e->modifiers & JX_MOD_CTRL) != 0;
    const uint16_t code = (e->key & 0xFF00) ? e->key : 0;
    // Moves, and with Shift the selection they make.
    int32_t to = -1;
    if (code == JX_KEY_LEFT || code == JX_KEY_CTRL_LEFT || code == JX_KEY_RIGHT || code == JX_KEY_CTRL_RIGHT) {
        const bool forward = code == JX_KEY_RIGHT || code == JX_KEY_CTRL_RIGHT;
        const bool word = code == JX_KEY_CTRL_LEFT || code == JX_KEY_CTRL_RIGHT;
        if (anchor_ != caret_ && !shift && !word) to = forward ? std::max(anchor_, caret_) : std::min(anchor_, caret_);
        else to = stepFrom(caret_, forward, word);
    } else if (code == JX_KEY_HOME) {
        to = 0;
    } else if (code == JX_KEY_END) {
        to = length();
    } else if (ctrl && (ch == 1 || ch == 'a' || ch == 'A') && !shift) {
        anchor_ = 0;
        to = length();
        shift = true;
    }
    if (to >= 0) {
        caret_ = to;
        if (!shift) anchor_ = caret_;
        setNeedsDisplay();
        return;
    }
    // A chord with Control types nothing: it is a shortcut's, up the chain.
    // The text a key types is its `a`; an event of an older producer that
    // gives only `key` types its printable ASCII.
    const uint32_t typed = ctrl ? 0 : e->a > 0 ? uint32_t(e->a) : (code == 0 && ch >= 32 && ch <= 126) ? uint32_t(ch) : 0;
    const bool erase = !ctrl && ((code == 0 && ch == JX_KEY_BACKSPACE) || code == JX_KEY_DELETE);
    if (typed == 0 && !erase) return JXControl::keyDown(e);
    if (anchor_ != caret_) {
        // A selection goes first: an erase takes just it, a character replaces it.
        removeSelection();
        if (erase) {
            setNeedsDisplay();
            fieldDidChange();
            return;
        }
    }
    const int32_t answer = typed ? owner()->editText(index(), int32_t(typed), &caret_, JXEditChar)
                                 : owner()->editText(index(), e->key, &caret_, JXEditKey);
    anchor_ = caret_;
    if (answer != 0) {
        setNeedsDisplay();
        fieldDidChange();  // reports only a real change: a refused key may still be taken
        return;
    }
    fieldDidChange();  // the selection a refused key replaced is gone all the same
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

// A press on a field the toolkit draws puts the caret at the character
// boundary nearest to it, as a native entry does.
void JXTextField::mouseDown(JXEvent* e) {
    if (e && isAttached() && _enabledWithSuperviews()) {
        const int32_t x = e->x - absoluteFrame().x - 4, len = length();
        int32_t best = 0, bestD = x < 0 ? -x : x;
        for (int32_t i = stepFrom(0, true, false); i > 0 && i <= len; i = stepFrom(i, true, false)) {
            const int32_t d = std::abs(textX(i) - x);
            if (d < bestD) bestD = d, best = i;
            if (i == len) break;
        }
        caret_ = anchor_ = best;
        setNeedsDisplay();
    }
    JXControl::mouseDown(e);
}

// What the field shows of its first `upTo` bytes: the text, or one bullet per
// character of a secure text (never the text itself).
int32_t JXTextField::shownText(int32_t upTo, char* shown) const {
    int32_t n = 0;
    for (int32_t i = 0; i < upTo && i < kCapacity && buf_[i]; ++i) {
        if (!secure_) {
            shown[n++] = buf_[i];
        } else if (fieldLeadByte(buf_, i)) {
            std::memcpy(shown + n, "\xE2\x80\xA2", 3);
            n += 3;
        }
    }
    shown[n] = 0;
    return n;
}

// Where byte `i` of the text is shown, from the text's left edge.
int32_t JXTextField::textX(int32_t i) const {
    char shown[3 * kCapacity + 1];
    const int32_t n = shownText(i, shown);
    return !gDriver ? 8 * n : gDriver->textWidth(shown, 0);
}

void JXTextField::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    g->fillRect(JXRect{0, 0, b.w, b.h}, 0);
    g->drawRect(JXRect{0, 0, b.w, b.h}, 1, _enabledWithSuperviews() ? 9 : 8);
    const int16_t ty = int16_t((b.h - 12) / 2);
    char shown[3 * kCapacity + 1];
    const int32_t n = shownText(kCapacity, shown);
    if (focused_ && anchor_ != caret_) {
        const int32_t x0 = 4 + textX(std::min(anchor_, caret_)), x1 = 4 + textX(std::max(anchor_, caret_));
        g->fillRectRGB(JXRect{int16_t(x0), int16_t(ty - 1), int16_t(x1 - x0), 15}, 0xB4, 0xD5, 0xFE);
    }
    if (n == 0 && place_) g->drawText(place_->cString(), 4, ty, 9, 0);
    else if (n > 0) g->drawText(shown, 4, ty, _enabledWithSuperviews() ? 1 : 8, 0);
    if (!focused_) return;
    const int32_t cx = 4 + textX(std::min(caret_, length()));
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
    caret_ = anchor_ = int32_t(n);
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
