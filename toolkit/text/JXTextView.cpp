#include "toolkit/text/JXTextView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXPasteboard.h"
#include "toolkit/text/JXTextLayout.h"
#include "toolkit/text/JXTextViewInner.h"

using namespace jxtv;

// The text view's model: creation, text and selection, editing, styling, look,
// undo and notification. Its other parts: JXTextViewNative.cpp (the native
// mirror), JXTextViewDisplay.cpp (self-drawn display and input),
// JXTextViewUndo.cpp (undo snapshots).
//
// Sections: delegate · creation · text and selection · editing · styling · look ·
// undo · notification.

JX_DEFINE_CLASS(JXTextViewDelegate, Object)
JX_DEFINE_CLASS(JXTextView, JXView)
JX_DEFINE_CLASS(JXTextSnapshot, Object)

// ---- delegate -------------------------------------------------------------------------------
void JXTextViewDelegate::textDidChange(JXTextView*) {}
void JXTextViewDelegate::selectionDidChange(JXTextView*) {}

// ---- creation -------------------------------------------------------------------------------
JXTextView::JXTextView()
    : model(AttributedString::withString(S("").get())), undoer(make<UndoManager>()), typing(make<JXTextStyle>()) {}

void JXTextView::dealloc() {
    laid_ = nullptr;
    laidModel_ = nullptr;
    model = nullptr;
    undoer = nullptr;
    typing = nullptr;
    delegate = nullptr;
    JXView::dealloc();
}

Ref<String> JXTextView::description() const {
    const uint16_t f[14] = {uint16_t(selStart), uint16_t(selLen), uint16_t(nativeWin), uint16_t(nativeNode),
                            uint16_t(typingRun), uint16_t(caret), uint16_t(anchor), uint16_t(scrollY),
                            uint16_t(background), uint16_t(ink), uint16_t(caretColor), uint16_t(selectionColor),
                            uint16_t(baseSize), uint16_t(baseMono)};
    // Signed: selStart, selLen, nativeWin, nativeNode, caret, anchor, scrollY.
    return String::_classDescribe("JXTextView", f, 14, 0xEF);
}

int32_t JXTextView::kind() const {
    return jxDriverProvides(JXOpTextViewSetAll) ? JXKindTextView : JXKindView;
}

void JXTextView::attachTo(JXViewTree* t, JXRect frame) {
    JXView::attachTo(t, frame);
    if (owner()) owner()->setPeerOf(index(), this);
}

bool JXTextView::isNative() const { return nativeWin >= 0; }

// ---- text and selection ---------------------------------------------------------------------
namespace {
// Text as the view holds it: every sequence that is not UTF-8 and every zero
// byte become U+FFFD, as each build's native view and the drawing show them,
// so the positions the view answers and accepts count in what it shows.
bool needsRepair(const String* s) {
    return s && (!s->isValidUtf8() || std::memchr(s->cString(), 0, s->byteLength()));
}

Ref<String> heldString(const String* s) {
    if (!needsRepair(s)) return Ref<String>(const_cast<String*>(s));
    return s->sanitizedUtf8(true, nullptr);
}

// A copy of as as the view holds it, each run over the characters its bytes became.
Ref<AttributedString> heldCopy(const AttributedString* as) {
    if (!as) return AttributedString::withString(nullptr);
    const String* t = as->_text();
    if (!needsRepair(t)) return as->copy();
    std::vector<int32_t> map(size_t(t->byteLength()) + 1);
    Ref<AttributedString> out = AttributedString::withString(t->sanitizedUtf8(true, map.data()));
    Ref<Array> tiled = make<Array>();
    for (uint32_t k = 0; k < as->runCount(); ++k) {
        const AttrRun* r = as->_runAt(k);
        const int32_t a = map[size_t(r->location)], e = map[size_t(r->location) + size_t(r->length)];
        if (e > a) tiled->add(AttributedString::_run(a, e - a, r->attributes));
    }
    out->_adoptTiledRuns(tiled);
    return out;
}
}  // namespace

void JXTextView::setText(const String* text) {
    Ref<AttributedString> as = AttributedString::withString(text);
    setAttributedText(as);
}

void JXTextView::setAttributedText(const AttributedString* as) {
    model = heldCopy(as);
    // Room to type into: growing a long text by its first keystroke would
    // copy all of it then.
    model->_reserveBytes(model->length() + std::min(model->length() / 8, 1 << 20) + 256);
    selStart = selLen = caret = anchor = 0;
    undoer->removeAllActions();
    // A new text starts a new history: the next keystroke snapshots the loaded
    // text, and the view shows the new text from its top.
    typingRun = false;
    scrollY = 0;
    if (isNative()) {
        pushAll();
        pushSelection();
    }
    if (isAttached()) setNeedsDisplay();
}

Ref<AttributedString> JXTextView::attributedText() const { return model->copy(); }
Ref<String> JXTextView::text() const { return model->text(); }
int32_t JXTextView::length() const { return model->length(); }

Ref<Range> JXTextView::selectedRange() {
    if (isNative() && jxDriverProvides(JXOpTextViewSelection)) {
        int32_t s = selStart, l = selLen;
        gDriver->textViewSelection(nativeWin, nativeNode, &s, &l);
        // The native view and the model can disagree for a moment (before the
        // next pull): keep the selection inside the model.
        const int32_t n = length();
        selStart = std::clamp(s, 0, n);
        selLen = std::clamp(l, 0, n - selStart);
    }
    return Range::make(selStart, selLen);
}

void JXTextView::setSelectedRange(const Range* r) {
    const int32_t n = length();
    const int32_t loc = r ? r->location : 0, len = r ? r->length : 0;
    int32_t start = loc < 0 ? 0 : std::min(loc, n);
    int32_t end = int32_t(std::min<int64_t>(int64_t(start) + std::max(len, 0), n));
    wholeCharacters(model, &start, &end);
    selStart = start;
    selLen = end < start ? 0 : end - start;
    caret = start + selLen;
    anchor = start;
    typing = styleBefore(start);
    typingRun = false;
    if (isNative()) pushSelection();
    fireSelection();
}

Ref<JXTextStyle> JXTextView::selectionStyle() {
    Ref<Range> r = selectedRange();
    if (r->length > 0) return JXTextStyle::at(model, r->location);
    return typing;
}

Ref<JXTextStyle> JXTextView::styleBefore(int32_t i) {
    if (length() == 0) return typing;
    return JXTextStyle::at(model, i <= 0 ? 0 : i - 1);
}

int32_t JXTextView::paragraphStart(int32_t i) const {
    const char* t = model->_text()->cString();
    int32_t j = std::clamp(i, 0, length());
    while (j > 0 && t[j - 1] != '\n') --j;
    return j;
}

int32_t JXTextView::paragraphEnd(int32_t i) const {
    const char* t = model->_text()->cString();
    int32_t j = std::clamp(i, 0, length());
    while (j < length() && t[j] != '\n') ++j;
    return j;
}

// ---- editing --------------------------------------------------------------------------------
void JXTextView::replaceModel(int32_t s, int32_t l, const AttributedString* piece) {
    const int32_t before = length();
    const int32_t a = std::clamp(s, 0, before);
    const int32_t removed = std::clamp(l, 0, before - a), inserted = piece ? piece->length() : 0;
    settleLayout(a, removed);
    const bool held = laidHolds();
    if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteReplace(model, a, removed, inserted);
    Range r(s, l);
    model->replaceWithAttributed(&r, piece);
    relayout(a, removed, inserted, held);
}

void JXTextView::insertText(const String* text) {
    Ref<Range> r = selectedRange();
    Ref<AttributedString> piece = AttributedString::withAttributes(heldString(text), attrsOf(typing));
    const int32_t c = piece->length();
    if (c == 0 && r->length == 0) return;  // nothing changes: the delegate hears nothing
    typingRun = false;
    if (isNative()) {
        replaceNative(r->location, r->length, piece, r->location + c);
        return;
    }
    snapshot();
    replaceModel(r->location, r->length, piece);
    selStart = r->location + c;
    selLen = 0;
    caret = anchor = selStart;
    fireChange();
}

// A program's edit of a native view is made in the native text, which the
// model then reads back where it changed, so the two never disagree; the
// caret goes to `caretAt` and the delegate hears of it as of any edit.
void JXTextView::replaceNative(int32_t s, int32_t l, const AttributedString* piece, int32_t caretAt) {
    if (!nativeUndoes()) snapshot();
    const int32_t before = length();
    editNative(s, l, piece, false);
    // The caret goes after the piece as the native text holds it, should the
    // native view have spelled it in more or fewer bytes than were sent.
    if (piece && piece->length() > 0) caretAt = s + (length() - (before - l));
    selStart = std::clamp(caretAt, 0, length());
    selLen = 0;
    pushSelection();
    fireChange();
}

void JXTextView::typeText(const String* text) {
    // Keys reach a native view's own widget: text typed here is the
    // program's, put into the native text at its selection.
    if (isNative()) return insertText(text);
    if ((!text || text->byteLength() == 0) && selLen == 0) return;  // nothing changes
    if (!typingRun) {
        snapshot();
        typingRun = true;
    }
    Ref<AttributedString> piece = AttributedString::withAttributes(heldString(text), attrsOf(typing));
    replaceModel(selStart, selLen, piece);
    selStart += piece->length();
    selLen = 0;
    caret = anchor = selStart;
    scrollToCaret();
    fireChange();
}

void JXTextView::removeRange(int32_t s, int32_t e) {
    s = std::clamp(s, 0, length());
    e = std::clamp(e, 0, length());
    if (s >= e) return;
    wholeCharacters(model, &s, &e);
    typingRun = false;
    Ref<AttributedString> nothing = AttributedString::withString(nullptr);
    if (isNative()) {
        replaceNative(s, e - s, nothing, s);
        return;
    }
    snapshot();
    replaceModel(s, e - s, nothing);
    selStart = s;
    selLen = 0;
    caret = anchor = s;
    typing = styleBefore(s);
    scrollToCaret();
    fireChange();
}

// ---- styling --------------------------------------------------------------------------------
bool JXTextView::hasFlag(const JXTextStyle* st, int32_t flag) const {
    if (flag == JX_TV_BOLD) return st->bold;
    if (flag == JX_TV_ITALIC) return st->italic;
    return st->underline;
}

void JXTextView::setFlag(JXTextStyle* st, int32_t flag, bool v) {
    if (flag == JX_TV_BOLD) st->bold = v;
    else if (flag == JX_TV_ITALIC) st->italic = v;
    else st->underline = v;
}

void JXTextView::toggleBold() { toggle("bold", JX_TV_BOLD); }
void JXTextView::toggleItalic() { toggle("italic", JX_TV_ITALIC); }
void JXTextView::toggleUnderline() { toggle("underline", JX_TV_UNDERLINE); }

void JXTextView::toggle(const char* name, int32_t flag) {
    Ref<Range> r = selectedRange();
    if (r->length > 0) {
        bool all = true;
        for (int32_t i = r->location; i < r->location + r->length; ++i) {
            if (!hasFlag(JXTextStyle::at(model, i), flag)) {
                all = false;
                break;
            }
        }
        setFlag(typing, flag, !all);
        restyle(name, all ? nullptr : Number::withBool(true).get(), r->location, r->length);
        return;
    }
    setFlag(typing, flag, !hasFlag(typing, flag));
    pushTyping();
}

void JXTextView::setColor(int32_t rgb) {
    Ref<Range> r = selectedRange();
    typing->color = rgb;
    if (r->length > 0) restyle("color", rgb >= 0 ? Number::withI32(rgb).get() : nullptr, r->location, r->length);
    else pushTyping();
}

void JXTextView::setFontSize(int32_t size) {
    Ref<Range> r = selectedRange();
    typing->size = int16_t(size);
    if (r->length > 0) restyle("size", size > 0 ? Number::withI16(int16_t(size)).get() : nullptr, r->location, r->length);
    else pushTyping();
}

void JXTextView::setAlignment(int32_t align) {
    typing->alignment = align;
    Ref<Range> r = selectedRange();
    const int32_t ps = paragraphStart(r->location);
    const int32_t pe = paragraphEnd(r->location + r->length);
    const int32_t h = pe < length() ? pe + 1 : pe;
    if (ps < h) restyle("alignment", align != 0 ? Number::withI32(align).get() : nullptr, ps, h - ps);
    else pushTyping();
}

// Whether every byte of [a, e) already has `value` under key (none has the
// key when value is null): restyling them would change nothing.
bool JXTextView::styleHolds(const String* key, const Object* value, int32_t a, int32_t e) const {
    if (a >= e) return true;
    for (uint32_t k = model->_runIndexAt(a); k < model->runCount(); ++k) {
        const AttrRun* run = model->_runAt(k);
        if (run->location >= e) break;
        Ref<Object> has = run->attributes ? run->attributes->get(key) : Ref<Object>();
        if (value ? !has || (has.get() != value && !has->equals(value)) : bool(has)) return false;
    }
    return true;
}

void JXTextView::restyle(const char* name, Object* value, int32_t s, int32_t l) {
    if (l > 0 && s >= 0 && s < length()) {
        int32_t e = int32_t(std::min<int64_t>(int64_t(s) + l, length()));
        wholeCharacters(model, &s, &e);
        l = e - s;
    }
    Ref<String> key = S(name);
    Ref<Number> keep(jxCast<Number>(value));  // the caller's temporary lives through the edit
    // A native view's model holds every change the user made (each one is
    // taken as it comes): it is read here as it stands, not again whole.
    Range r(s, l);
    int32_t a = 0, e = 0;
    // A restyle that changes nothing is no edit: no undo step, no notice,
    // and the typing run goes on.
    if (!model->_clip(&r, &a, &e) || styleHolds(key, value, a, e)) return;
    typingRun = false;
    if (isNative()) {
        if (!nativeUndoes()) snapshot();
        Range sub(s, l);
        Ref<AttributedString> piece = model->substring(&sub);
        Range all(0, l);
        if (value) piece->setAttribute(key, value, &all);
        else piece->removeAttribute(key, &all);
        editNative(s, l, piece, true);
        fireChange();
        return;
    }
    snapshot();
    settleLayout(a, e - a);
    const bool held = laidHolds();
    if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteReplace(model, a, e - a, e - a);
    if (value) model->setAttribute(key, value, &r);
    else model->removeAttribute(key, &r);
    relayout(a, e - a, e - a, held);
    fireChange();
}

Ref<Map> JXTextView::attrsOf(const JXTextStyle* st) const {
    Ref<Map> m = make<Map>();
    if (!st) return m;
    if (st->bold) m->set(S("bold"), Number::withBool(true));
    if (st->italic) m->set(S("italic"), Number::withBool(true));
    if (st->underline) m->set(S("underline"), Number::withBool(true));
    if (st->monospace) m->set(S("monospace"), Number::withBool(true));
    if (st->color >= 0) m->set(S("color"), Number::withI32(st->color));
    if (st->size > 0) m->set(S("size"), Number::withI16(st->size));
    if (st->alignment != 0) m->set(S("alignment"), Number::withI32(st->alignment));
    return m;
}

// ---- look -----------------------------------------------------------------------------------
void JXTextView::setBackgroundColor(int32_t rgb) { background = rgb; lookChanged(); }
void JXTextView::setInk(int32_t rgb) { ink = rgb; lookChanged(); }
void JXTextView::setCaretColor(int32_t rgb) { caretColor = rgb; lookChanged(); }
void JXTextView::setSelectionColor(int32_t rgb) { selectionColor = rgb; lookChanged(); }
void JXTextView::setDefaultFontSize(int32_t size) { baseSize = size; lookChanged(); }
void JXTextView::setMonospace(bool on) { baseMono = on; lookChanged(); }

void JXTextView::lookChanged() {
    if (isNative()) {
        pushLook();
        pushAll();
        pushSelection();
    }
    if (isAttached()) setNeedsDisplay();
}

// ---- undo -----------------------------------------------------------------------------------
void JXTextView::snapshot() {
    // The step before this one ends here: the text now is what it restores onto.
    if (Ref<JXTextSnapshot> prev = lastSnapshot.strong()) prev->shrinkAgainst(model);
    // The newest step need not copy the text: it keeps what each change
    // replaces as it happens (the self-drawn view makes every change itself,
    // a native view's changes reach the model through replaceModel or pull).
    Ref<JXTextSnapshot> before = JXTextSnapshot::tracking(model);
    undoer->registerUndo(UndoManager::UndoMethod(this, &JXTextView::restoreSnapshot), before);
    lastSnapshot = before.get();
}

void JXTextView::restoreSnapshot(Object* arg) {
    auto* snap = jxCast<JXTextSnapshot>(arg);
    auto* whole = jxCast<AttributedString>(arg);
    if (!snap && !whole) return;
    // The restore as one change: bytes [at, at + len) of the model become piece.
    int32_t at = 0, len = model->length();
    Ref<AttributedString> piece(whole);
    if (snap && !snap->changeFor(model, &at, &len, &piece)) return;
    snapshot();
    const int32_t oldLen = model->length(), c = piece->length(), newLen = oldLen - len + c;
    const char* o = model->_text()->cString();
    const char* pc = piece->_text()->cString();
    // Bytes of the restored text, read through the change without building it.
    auto restored = [&](int32_t i) { return i < at ? o[i] : i < at + c ? pc[i - at] : o[i - c + len]; };
    // The common prefix and suffix of the two texts: nothing outside the
    // change differs, so only its neighbourhood is compared.
    int32_t p = at;
    while (p < std::min(oldLen, newLen) && o[p] == restored(p)) ++p;
    const int32_t cap = std::min(oldLen - p, newLen - p);
    int32_t q = std::min(oldLen - at - len, cap);
    if (q == oldLen - at - len)
        while (q < cap && o[oldLen - 1 - q] == restored(newLen - 1 - q)) ++q;
    if (isNative()) editNative(at, len, piece, false);
    else replaceModel(at, len, piece);
    selStart = caret = anchor = std::min(newLen - q, length());
    selLen = 0;
    typingRun = false;
    if (isNative()) pushSelection();
    fireChange();
}

void JXTextView::undo() {
    typingRun = false;
    if (nativeUndoes()) {
        nativeUndo(0);
        if (!pullChange()) pull();
        fireChange();
    } else {
        undoer->undo();
    }
}

void JXTextView::redo() {
    typingRun = false;
    if (nativeUndoes()) {
        nativeUndo(1);
        if (!pullChange()) pull();
        fireChange();
    } else {
        undoer->redo();
    }
}

bool JXTextView::canUndo() { return nativeUndoes() ? nativeUndo(2) != 0 : undoer->canUndo(); }
bool JXTextView::canRedo() { return nativeUndoes() ? nativeUndo(3) != 0 : undoer->canRedo(); }

bool JXTextView::nativeUndoes() { return isNative() && jxDriverProvides(JXOpTextViewUndo); }

int32_t JXTextView::nativeUndo(int32_t what) {
    if (!jxDriverProvides(JXOpTextViewUndo)) return 0;
    return gDriver->textViewUndo(nativeWin, nativeNode, what);
}

// ---- notification ---------------------------------------------------------------------------
void JXTextView::fireChange() {
    // A native text view paints itself; the window's canvas shows nothing of
    // it, so repainting the canvas would cost a whole-window paint per key.
    if (isAttached() && !isNative()) setNeedsDisplay();
    if (Ref<JXTextViewDelegate> d = delegate.strong()) d->textDidChange(this);
}

void JXTextView::fireSelection() {
    if (Ref<JXTextViewDelegate> d = delegate.strong()) d->selectionDidChange(this);
}
