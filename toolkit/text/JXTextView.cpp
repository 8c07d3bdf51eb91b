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

// Sections: delegate · creation · text and selection · editing · styling · look ·
// undo · native mirror · self-drawn display · self-drawn input.

JX_DEFINE_CLASS(JXTextViewDelegate, Object)
JX_DEFINE_CLASS(JXTextView, JXView)
JX_DEFINE_CLASS(JXTextSnapshot, Object)

namespace {
constexpr int32_t kNoBest = 1000000;
constexpr int32_t kDefaultSelection = 0xB4CDF5;

bool isContinuationByte(uint8_t b) { return (b & 0xC0) == 0x80; }
Ref<String> S(const char* s) { return String::withCString(s); }

// The colour a run is drawn in, 0xRRGGBB: its own colour, else the colour of
// the pen it names (a markdown code span names one), else -1 for the view's
// ink. The native view is handed the same colour.
int32_t runColour(const Map* attrs, const JXTextStyle* st) {
    if (st->color >= 0) return st->color;
    static const Ref<String> kPen = S("pen");
    if (!attrs || !jxCast<Number>(attrs->get(kPen).get())) return -1;
    int32_t r = 0, g = 0, b = 0;
    jxPenRGB(st->pen, &r, &g, &b);
    return (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}
}  // namespace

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
void JXTextView::setText(const String* text) {
    Ref<AttributedString> as = AttributedString::withString(text);
    setAttributedText(as);
}

void JXTextView::setAttributedText(const AttributedString* as) {
    model = as ? as->copy() : AttributedString::withString(nullptr);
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
    const int32_t start = loc < 0 ? 0 : std::min(loc, n);
    const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + len, n));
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
    settleLayout(a);
    if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteReplace(model, a, removed, inserted);
    Range r(s, l);
    model->replaceWithAttributed(&r, piece);
    relayout(a, removed, inserted);
}

void JXTextView::insertText(const String* text) {
    Ref<Range> r = selectedRange();
    Ref<AttributedString> piece = AttributedString::withAttributes(text, attrsOf(typing));
    const int32_t c = piece->length();
    typingRun = false;
    if (isNative()) {
        if (!nativeUndoes()) snapshot();
        pushReplace(r->location, r->length, piece, 0);
        pull();
        selStart = std::min(r->location + c, length());
        selLen = 0;
        pushSelection();
        return;
    }
    snapshot();
    replaceModel(r->location, r->length, piece);
    selStart = r->location + c;
    selLen = 0;
    caret = anchor = selStart;
    fireChange();
}

void JXTextView::typeText(const String* text) {
    if (!typingRun) {
        snapshot();
        typingRun = true;
    }
    Ref<AttributedString> piece = AttributedString::withAttributes(text, attrsOf(typing));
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
    snapshot();
    typingRun = false;
    Ref<AttributedString> nothing = AttributedString::withString(nullptr);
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

void JXTextView::restyle(const char* name, Object* value, int32_t s, int32_t l) {
    Ref<String> key = S(name);
    typingRun = false;
    Ref<Number> keep(jxCast<Number>(value));  // the caller's temporary lives through the edit
    if (isNative()) {
        pull();
        if (!nativeUndoes()) snapshot();
        Range sub(s, l);
        Ref<AttributedString> piece = model->substring(&sub);
        Range all(0, l);
        if (value) piece->setAttribute(key, value, &all);
        else piece->removeAttribute(key, &all);
        pushReplace(s, l, piece, 1);
        pull();
        fireChange();
        return;
    }
    snapshot();
    Range r(s, l);
    int32_t a = 0, e = 0;
    if (model->_clip(&r, &a, &e)) {
        settleLayout(a);
        if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteReplace(model, a, e - a, e - a);
    }
    if (value) model->setAttribute(key, value, &r);
    else model->removeAttribute(key, &r);
    relayout(s, l, l);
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
    // The self-drawn view makes every change itself, so its newest step need
    // not copy the text: it keeps what each change replaces as it happens.
    Ref<JXTextSnapshot> before = isNative() ? JXTextSnapshot::of(model) : JXTextSnapshot::tracking(model);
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
    if (isNative()) {
        Range r(at, len);
        Ref<AttributedString> next = model->copy();
        next->replaceWithAttributed(&r, piece);
        model = next;
    } else {
        replaceModel(at, len, piece);
    }
    selStart = caret = anchor = newLen - q;
    selLen = 0;
    typingRun = false;
    if (isNative()) {
        pushAll();
        pushSelection();
    }
    fireChange();
}

void JXTextView::undo() {
    typingRun = false;
    if (nativeUndoes()) {
        nativeUndo(0);
        pull();
        fireChange();
    } else {
        undoer->undo();
    }
}

void JXTextView::redo() {
    typingRun = false;
    if (nativeUndoes()) {
        nativeUndo(1);
        pull();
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

// ---- native mirror --------------------------------------------------------------------------
int32_t JXTextView::packColour(int32_t rgb) { return rgb < 0 ? 0 : (rgb & 0xFFFFFF) | 0x1000000; }

int32_t JXTextView::flagsOf(const JXTextStyle* st) {
    return (st->bold ? JX_TV_BOLD : 0) | (st->italic ? JX_TV_ITALIC : 0) | (st->underline ? JX_TV_UNDERLINE : 0) |
           (st->monospace ? JX_TV_MONO : 0) | ((st->alignment & 3) << 4);
}

int32_t JXTextView::colourOf(const JXTextStyle* st) { return packColour(st->color); }

Ref<JXTextStyle> JXTextView::styleOfRun(int32_t flags, int32_t colour, int32_t size) {
    Ref<JXTextStyle> st = make<JXTextStyle>();
    st->bold = (flags & JX_TV_BOLD) != 0;
    st->italic = (flags & JX_TV_ITALIC) != 0;
    st->underline = (flags & JX_TV_UNDERLINE) != 0;
    st->monospace = (flags & JX_TV_MONO) != 0;
    st->alignment = (flags >> 4) & 3;
    st->color = (colour & 0x1000000) ? (colour & 0xFFFFFF) : -1;
    st->size = int16_t(size);
    return st;
}

int32_t* JXTextView::packRuns(const AttributedString* as, int32_t* n) const {
    const uint32_t count = as ? as->runCount() : 0;
    int32_t* runs = static_cast<int32_t*>(std::calloc(size_t(count) + 1, 5 * sizeof(int32_t)));
    if (n) *n = runs ? int32_t(count) : 0;
    if (!runs) return nullptr;
    for (uint32_t k = 0; k < count; ++k) {
        const AttrRun* r = as->_runAt(k);
        Ref<JXTextStyle> st = JXTextStyle::of(r->attributes);
        int32_t* o = runs + 5 * k;
        o[0] = r->location;
        o[1] = r->length;
        o[2] = flagsOf(st);
        o[3] = packColour(runColour(r->attributes, st));
        o[4] = st->size;
    }
    return runs;
}

void JXTextView::nativeAttach(int32_t handle, int32_t node) {
    // The native view changes the text from now on without telling an open
    // step: it ends here, as a difference against the text as it is.
    if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->shrinkAgainst(model);
    nativeWin = handle;
    nativeNode = node;
    pushLook();
    pushAll();
    pushSelection();
    pushTyping();
}

void JXTextView::nativeDidChange() {
    if (!nativeUndoes() && !typingRun) {
        snapshot();
        typingRun = true;
    }
    if (!pullChange()) pull();
    fireChange();
}

bool JXTextView::pullChange() {
    if (!isNative() || !gDriver) return false;
    int32_t start = 0, removed = 0, inserted = 0, total = 0;
    if (!gDriver->textViewTakeChange(nativeWin, nativeNode, &start, &removed, &inserted, &total)) return false;
    const int64_t n = length();
    if (start < 0 || removed < 0 || inserted < 0 || int64_t(start) + removed > n ||
        n - removed + inserted != int64_t(total))
        return false;
    // The cut must fall between characters of the model's text.
    const char* t = model->_text()->cString();
    const int32_t end = start + removed;
    if ((start < n && isContinuationByte(uint8_t(t[start]))) || (end < n && isContinuationByte(uint8_t(t[end]))))
        return false;
    constexpr int32_t kFewRuns = 16;
    int32_t few[5 * kFewRuns];
    std::string bytes(size_t(inserted) + 1, '\0');
    int32_t got = gDriver->textViewReadRange(nativeWin, nativeNode, start, inserted, bytes.data(), inserted + 1,
                                             few, kFewRuns);
    const int32_t* runs = few;
    std::vector<int32_t> many;
    if (got > kFewRuns) {
        many.assign(size_t(got) * 5, 0);
        const int32_t again = gDriver->textViewReadRange(nativeWin, nativeNode, start, inserted, bytes.data(),
                                                         inserted + 1, many.data(), got);
        if (again != got) return false;
        runs = many.data();
    }
    if (got < 0 || (inserted > 0 && got == 0)) return false;
    Ref<AttributedString> piece = AttributedString::withString(String::withBytes(bytes.data(), uint32_t(inserted)));
    if (piece->length() != inserted) return false;
    Ref<Array> tiled = make<Array>();
    for (int32_t k = 0; k < got; ++k) {
        const int32_t* r = runs + 5 * k;
        tiled->add(AttributedString::_run(r[0], r[1], attrsOf(styleOfRun(r[2], r[3], r[4]))));
    }
    if (inserted > 0 && !piece->_adoptTiledRuns(tiled)) return false;
    replaceModel(start, removed, piece);
    return true;
}

void JXTextView::nativeDidSelect() {
    Ref<Range> r = selectedRange();
    typing = styleBefore(r->location);
    typingRun = false;
    fireSelection();
}

void JXTextView::pushAll() {
    if (!isNative() || !jxDriverProvides(JXOpTextViewSetAll)) return;
    int32_t n = 0;
    int32_t* runs = packRuns(model, &n);
    gDriver->textViewSetAll(nativeWin, nativeNode, model->_text()->cString(), length(), runs, n);
    std::free(runs);
}

void JXTextView::pushReplace(int32_t s, int32_t l, const AttributedString* piece, int32_t attrsOnly) {
    if (!isNative() || !jxDriverProvides(JXOpTextViewReplace) || !piece) return;
    int32_t n = 0;
    int32_t* runs = packRuns(piece, &n);
    gDriver->textViewReplace(nativeWin, nativeNode, s, l, piece->_text()->cString(), piece->length(), runs, n,
                             attrsOnly);
    std::free(runs);
}

void JXTextView::pushSelection() {
    if (!isNative() || !jxDriverProvides(JXOpTextViewSetSelection)) return;
    gDriver->textViewSetSelection(nativeWin, nativeNode, selStart, selLen);
}

void JXTextView::pushTyping() {
    if (!isNative() || !jxDriverProvides(JXOpTextViewSetTyping)) return;
    gDriver->textViewSetTyping(nativeWin, nativeNode, flagsOf(typing), colourOf(typing), typing->size);
}

void JXTextView::pushLook() {
    if (!isNative() || !jxDriverProvides(JXOpTextViewSetLook)) return;
    gDriver->textViewSetLook(nativeWin, nativeNode, packColour(background), packColour(ink), packColour(caretColor),
                             packColour(selectionColor), baseSize, baseMono ? 1 : 0);
}

void JXTextView::focus() {
    if (isNative() && jxDriverProvides(JXOpTextViewFocus)) gDriver->textViewFocus(nativeWin, nativeNode);
}

void JXTextView::pull() {
    if (!isNative() || !jxDriverProvides(JXOpTextViewSize) || !jxDriverProvides(JXOpTextViewRead)) return;
    int32_t nbytes = 0, nruns = 0;
    gDriver->textViewSize(nativeWin, nativeNode, &nbytes, &nruns);
    if (nbytes < 0 || nruns < 0 || nbytes > 0x7FFFFFFE || nruns > 0x7FFFFFFE / 5 - 1) return;
    char* text = static_cast<char*>(std::malloc(size_t(nbytes) + 1));
    int32_t* runs = static_cast<int32_t*>(std::calloc(size_t(nruns) + 1, 5 * sizeof(int32_t)));
    if (!text || !runs) {
        std::free(text);
        std::free(runs);
        return;
    }
    text[0] = 0;
    int32_t got = gDriver->textViewRead(nativeWin, nativeNode, text, nbytes + 1, runs, nruns);
    // Never trust the driver past the buffers it was given.
    text[nbytes] = 0;
    got = std::clamp(got, 0, nruns);
    Ref<AttributedString> next = AttributedString::withString(String::withCString(text));
    // Runs that tile the text (what drivers send) are taken in one pass; any
    // others are laid over plain text one by one.
    Ref<Array> tiled = make<Array>();
    for (int32_t k = 0; k < got; ++k) {
        const int32_t* r = runs + 5 * k;
        tiled->add(AttributedString::_run(r[0], r[1], attrsOf(styleOfRun(r[2], r[3], r[4]))));
    }
    if (!next->_adoptTiledRuns(tiled)) {
        for (int32_t k = 0; k < got; ++k) {
            const int32_t* r = runs + 5 * k;
            Ref<Map> attrs = attrsOf(styleOfRun(r[2], r[3], r[4]));
            Range at(r[0], r[1]);
            if (attrs->count() > 0) next->setAttributes(attrs, &at);
        }
    }
    std::free(text);
    std::free(runs);
    model = next;
}

// ---- self-drawn display ---------------------------------------------------------------------
int32_t JXTextView::size0() const { return baseSize > 0 ? baseSize : JX_TV_SIZE; }

int32_t JXTextView::part(int32_t rgb, int32_t dflt, int32_t shift) { return ((rgb < 0 ? dflt : rgb) >> shift) & 0xFF; }

// The wrapped lines as they stand: made whole when the model, its length, the
// width or the size changed behind the kept ones; the lines past tailAt_
// (when it is not -1) are not yet checked against the text.
Ref<Array> JXTextView::laidLines() {
    const int32_t wrap = int16_t(std::max(bounds().w - 8, 8));
    if (laid_ && laidModel_ == model && laidLength_ == length() && laidWidth_ == wrap && laidSize_ == size0())
        return laid_;
    laid_ = JXTextLayout::wrapAttr(model, wrap, size0());
    laidModel_ = model;
    laidLength_ = length();
    laidWidth_ = wrap;
    laidSize_ = size0();
    tailAt_ = -1;
    tops_.assign(1, 0);
    for (uint32_t k = 0; k < laid_->count(); ++k)
        tops_.push_back(tops_.back() + lineHeightOf(static_cast<Range*>(laid_->_readSlot(k))));
    return laid_;
}

Ref<Array> JXTextView::drawnLines() { return laidThrough(INT32_MAX, INT32_MAX); }

// The lines, checked at least through the line of byte pos and down to y.
Ref<Array> JXTextView::laidThrough(int32_t pos, int32_t y) {
    Ref<Array> lines = laidLines();
    while (tailAt_ >= 0 && (pos >= tailAt_ || tops_[tailLine_] <= y))
        rewrap(tailLine_, tailAt_, tailAt_, 0, pos, y);
    return lines;
}

// Every line start of a wrap is a fresh start: wrapping from it alone gives
// the same lines after it. An edit can change only the lines from the one
// ahead of its own line (a word reaching into the edit only ever grows or
// shrinks past a line it already overflowed), so the view wraps from there
// and stops at the first line start past the edit where an old line started
// too: from there on the old lines hold, moved by the change in length.
// When an edit moves the breaks of every line after it, the wrap stops once
// the lines reach below what the view shows (tailAt_); the old lines after
// that are checked when the view scrolls to them or drawnLines is asked.
namespace {
struct Resync {
    const Array* lines;  // the old lines: before `from` valid, after it moved by -delta
    uint32_t from;       // old lines before this one are never matched
    int32_t editEnd;     // where the edit ends in the new text
    int32_t delta;       // the change in length
    int32_t pos;         // never stop for the budget before this byte...
    int32_t budget;      // ...nor before this many lines
    int32_t seen = 0;    // line starts after the first
    uint32_t match = 0;  // the old line matched
    bool matched = false;
    int32_t stoppedAt = -1;  // where the budget stopped the wrap
};

bool resyncAt(void* context, int32_t start) {
    auto* r = static_cast<Resync*>(context);
    ++r->seen;
    if (start < r->editEnd) return false;
    const int32_t old = start - r->delta;
    uint32_t lo = r->from, hi = r->lines->count();
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (static_cast<Range*>(r->lines->_readSlot(mid))->location < old) lo = mid + 1;
        else hi = mid;
    }
    r->match = lo;
    if (lo < r->lines->count() && static_cast<Range*>(r->lines->_readSlot(lo))->location == old) {
        r->matched = true;
        return true;
    }
    if (start > r->pos && r->seen > r->budget) {
        r->stoppedAt = start;  // old lines from `match` on start past it
        return true;
    }
    return false;
}
}  // namespace

void JXTextView::rewrap(uint32_t k0, int32_t from, int32_t editEnd, int32_t delta, int32_t pos, int32_t y) {
    const uint32_t n = laid_->count();
    const int32_t minHeight = size0() + 5;
    const int64_t budget = y >= INT32_MAX - minHeight ? INT32_MAX : (int64_t(y) - tops_[k0]) / minHeight + 2;
    Resync sync{laid_.get(), k0, editEnd, delta, pos, int32_t(std::clamp<int64_t>(budget, 1, INT32_MAX))};
    sync.match = n;
    Ref<Array> fresh = JXTextLayout::wrapAttrUntil(model, from, laidWidth_, laidSize_, resyncAt, &sync);
    const uint32_t k1 = std::max(sync.matched || sync.stoppedAt >= 0 ? sync.match : n, k0);
    for (uint32_t k = k1; k < n; ++k) static_cast<Range*>(laid_->_readSlot(k))->location += delta;
    std::vector<int32_t> freshTops;
    freshTops.reserve(fresh->count());
    int32_t top = tops_[k0];
    for (uint32_t k = 0; k < fresh->count(); ++k) {
        freshTops.push_back(top);
        top += lineHeightOf(static_cast<Range*>(fresh->_readSlot(k)));
    }
    const int32_t shift = top - tops_[k1];
    laid_->replaceRange(k0, k1 - k0, fresh);
    tops_.erase(tops_.begin() + k0, tops_.begin() + k1);
    tops_.insert(tops_.begin() + k0, freshTops.begin(), freshTops.end());
    if (shift != 0)
        for (size_t k = k0 + freshTops.size(); k < tops_.size(); ++k) tops_[k] += shift;
    // The unchecked lines: those past an earlier stop, unless the new lines
    // met one of them, and those past this stop.
    const uint32_t kept = k0 + fresh->count();
    if (sync.stoppedAt >= 0) {
        tailAt_ = sync.stoppedAt;
        tailLine_ = kept;
    } else if (tailAt_ >= 0) {
        if (sync.matched && k1 < tailLine_) {
            tailLine_ = tailLine_ - (k1 - k0) + fresh->count();
            tailAt_ += delta;
        } else {
            tailAt_ = -1;  // met an unchecked line, which holds from there on, or wrapped to the end
        }
    }
    laidLength_ = length();
}

// Bytes [s, s + removed) of the text laid out became [s, s + inserted).
void JXTextView::relayout(int32_t s, int32_t removed, int32_t inserted) {
    const int32_t delta = inserted - removed;
    if (!laid_ || laidModel_ != model || laidLength_ + delta != length()) {
        laid_ = nullptr;
        return;
    }
    const uint32_t n = laid_->count();
    const uint32_t edited = s > 0 && n > 0 ? uint32_t(lineOf(laid_, s - 1)) : 0;
    const uint32_t k0 = edited > 0 ? edited - 1 : 0;
    const int32_t from = k0 > 0 ? static_cast<Range*>(laid_->_readSlot(k0))->location : 0;
    // Down to the bottom of what the view shows, the caret kept in view.
    const int32_t shown = std::max<int32_t>(bounds().h, 0);
    rewrap(k0, from, s + inserted, delta, s + inserted, std::max(scrollY, tops_[edited] + 1) + shown);
}

// An edit starting at s is about to change the model: the lines around it
// must be checked ones, so an unchecked tail it reaches is checked first.
void JXTextView::settleLayout(int32_t s) {
    if (!laid_ || laidModel_ != model || laidLength_ != length() || tailAt_ < 0) return;
    if (s + 1 >= tailAt_) (void)drawnLines();
}

int32_t JXTextView::lineHeightOf(const Range* ln) {
    int32_t h = size0();
    const int32_t end = ln->location + ln->length;
    for (int32_t i = ln->location; i < end;) {
        h = std::max<int32_t>(h, JXTextStyle::at(model, i)->size);
        i = JXTextLayout::styleEnd(model, i, end);
    }
    return h + 5;
}

int32_t JXTextView::lineOf(const Array* lines, int32_t i) {
    const uint32_t n = lines ? lines->count() : 0;
    if (n == 0) return 0;
    // The line before the first one (after line 0) that starts past i.
    uint32_t lo = 1, hi = n;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (static_cast<Range*>(lines->_readSlot(mid))->location > i) hi = mid;
        else lo = mid + 1;
    }
    return int32_t(lo - 1);
}

int32_t JXTextView::xIn(const Range* ln, int32_t i, int32_t measure) {
    const int32_t w = JXTextLayout::spanWidthAttr(model, ln->location, ln->location + ln->length, size0());
    int32_t align = 0;
    if (length() > 0) align = JXTextStyle::at(model, std::min(ln->location, length() - 1))->alignment;
    int32_t offset = 0;
    if (align == JX_ALIGN_RIGHT) offset = measure - w;
    else if (align == JX_ALIGN_CENTER) offset = (measure - w) / 2;
    if (offset < 0) offset = 0;
    return JX_TV_PAD + offset + JXTextLayout::spanWidthAttr(model, ln->location, i, size0());
}

namespace {
Range* lineAt(const Array* lines, uint32_t k) { return static_cast<Range*>(lines->_readSlot(k)); }
}  // namespace

int32_t JXTextView::indexAt(int32_t px, int32_t py) {
    Ref<Array> lines = drawnLines();
    const uint32_t n = lines->count();
    if (n == 0) return length();
    const int32_t measure = bounds().w - 8;
    int32_t y = JX_TV_PAD - scrollY;
    uint32_t chosen = n - 1;
    for (uint32_t k = 0; k < n; ++k) {
        y += lineHeightOf(lineAt(lines, k));
        if (py < y) {
            chosen = k;
            break;
        }
    }
    const Range* ln = lineAt(lines, chosen);
    int32_t best = ln->location, bestD = kNoBest;
    for (int32_t m = ln->location; m <= ln->location + ln->length;) {
        const int32_t d = std::abs(xIn(ln, m, measure) - px);
        if (d < bestD) {
            bestD = d;
            best = m;
        }
        if (m >= length()) break;
        m = nextChar(m);
    }
    return best;
}

int32_t JXTextView::nextChar(int32_t i) const {
    const char* t = model->_text()->cString();
    int32_t j = i + 1;
    while (j < length() && isContinuationByte(uint8_t(t[j]))) ++j;
    return std::min(j, length());
}

int32_t JXTextView::prevChar(int32_t i) const {
    const char* t = model->_text()->cString();
    int32_t j = std::min(i, length()) - 1;
    while (j > 0 && isContinuationByte(uint8_t(t[j]))) --j;
    return std::max(j, 0);
}

void JXTextView::moveTo(int32_t i, bool extend) {
    const int32_t f = std::clamp(i, 0, length());
    if (!extend) anchor = f;
    anchor = std::clamp(anchor, 0, length());
    selStart = std::min(f, anchor);
    selLen = std::abs(f - anchor);
    caret = f;
    typing = styleBefore(selStart);
    typingRun = false;
    scrollToCaret();
    if (isAttached()) setNeedsDisplay();
    fireSelection();
}

void JXTextView::scrollToCaret() {
    Ref<Array> lines = laidThrough(caret, -1);
    const int32_t c = lineOf(lines, caret);
    int32_t top = 0, h = size0() + 5;
    if (lines->count() > 0 && lines.get() == laid_.get() && size_t(c) + 1 < tops_.size()) {
        top = tops_[c];
        h = tops_[size_t(c) + 1] - top;
    } else if (lines->count() > 0) {
        for (int32_t k = 0; k < c; ++k) top += lineHeightOf(lineAt(lines, uint32_t(k)));
        h = lineHeightOf(lineAt(lines, uint32_t(c)));
    }
    if (top < scrollY) {
        scrollY = top;
    } else {
        const int32_t visible = bounds().h - 8;
        if (scrollY + visible < top + h) scrollY = std::max(top + h - visible, 0);
    }
}

void JXTextView::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    g->fillRectRGB(b, part(background, 0xFFFFFF, 16), part(background, 0xFFFFFF, 8), part(background, 0xFFFFFF, 0));
    const int16_t x0 = b.x, y0 = b.y, x1 = int16_t(b.x + b.w - 1), y1 = int16_t(b.y + b.h - 1);
    g->drawLine(x0, y0, x1, y0, 9);
    g->drawLine(x0, y1, x1, y1, 9);
    g->drawLine(x0, y0, x0, y1, 9);
    g->drawLine(x1, y0, x1, y1, 9);

    Ref<Array> lines = laidThrough(caret, scrollY + b.h);
    const int32_t measure = b.w - 8;
    const uint32_t caretLine = uint32_t(lineOf(lines, caret));
    const char* t = model->_text()->cString();
    int32_t y = JX_TV_PAD - scrollY;
    uint32_t first = 0;
    if (lines.get() == laid_.get() && tops_.size() == size_t(lines->count()) + 1) {
        // Straight to the first line whose bottom shows.
        const auto it = std::lower_bound(tops_.begin() + 1, tops_.end(), scrollY - JX_TV_PAD);
        first = uint32_t(it - tops_.begin() - 1);
        y += tops_[first];
    }
    for (uint32_t k = first; k < lines->count(); ++k) {
        const Range* ln = lineAt(lines, k);
        const int32_t lh = lineHeightOf(ln);
        if (y + lh < 0) {
            y += lh;
            continue;
        }
        if (y > b.h) break;
        const int32_t ls = ln->location, le = ln->location + ln->length;
        const int32_t s0 = std::max(selStart, ls), s1 = std::min(selStart + selLen, le);
        if (selLen > 0 && s1 > s0) {
            const int32_t a = xIn(ln, s0, measure), z = xIn(ln, s1, measure);
            g->fillRectRGB(JXRect{int16_t(a), int16_t(y), int16_t(z - a), int16_t(lh)},
                           part(selectionColor, kDefaultSelection, 16), part(selectionColor, kDefaultSelection, 8),
                           part(selectionColor, kDefaultSelection, 0));
        }
        for (int32_t idx = ls; idx < le;) {
            const int32_t runEnd = JXTextLayout::styleEnd(model, idx, le);
            const Map* attrs = model->_runAttributesRef(model->_runIndexAt(idx));
            Ref<JXTextStyle> st = JXTextStyle::of(attrs);
            std::string piece(t + idx, size_t(runEnd - idx));
            std::replace(piece.begin(), piece.end(), '\n', ' ');
            const int32_t own = runColour(attrs, st);
            const int32_t colour = own >= 0 ? own : (ink >= 0 ? ink : 0);
            const int32_t size = st->size > 0 ? st->size : size0();
            const int32_t x = xIn(ln, idx, measure);
            g->drawTextFontRGBA(piece.c_str(), int16_t(x), int16_t(y + lh - size - 3),
                                (st->monospace || baseMono) ? "monospace" : "", size, st->bold ? 700 : 400,
                                st->italic, part(colour, 0, 16), part(colour, 0, 8), part(colour, 0, 0), 255);
            if (st->underline) {
                const int32_t xe = xIn(ln, runEnd, measure);
                g->fillRectRGB(JXRect{int16_t(x), int16_t(y + lh - 3), int16_t(xe - x), 1}, part(colour, 0, 16),
                               part(colour, 0, 8), part(colour, 0, 0));
            }
            idx = runEnd;
        }
        if (selLen == 0 && caretLine == k) {
            const int32_t c = caretColor >= 0 ? caretColor : (ink >= 0 ? ink : 0);
            g->fillRectRGB(JXRect{int16_t(xIn(ln, caret, measure)), int16_t(y + 1), 1, int16_t(lh - 2)},
                           part(c, 0, 16), part(c, 0, 8), part(c, 0, 0));
        }
        y += lh;
    }
}

// ---- self-drawn input -----------------------------------------------------------------------
bool JXTextView::acceptsFirstResponder() { return !isNative(); }

void JXTextView::scrollWheel(JXEvent* e) {
    if (isNative() || !e) return;
    scrollY = std::max(scrollY - e->a * (size0() + 5) * 3, 0);
    if (isAttached()) setNeedsDisplay();
}

void JXTextView::mouseDown(JXEvent* e) {
    if (isNative() || !e) return;
    const JXRect f = absoluteFrame();
    moveTo(indexAt(e->x - f.x, e->y - f.y), false);
}

void JXTextView::mouseDragged(JXEvent* e) {
    if (isNative() || !e) return;
    const JXRect f = absoluteFrame();
    moveTo(indexAt(e->x - f.x, e->y - f.y), true);
}

void JXTextView::verticalMove(bool up, bool shift) {
    Ref<Array> lines = drawnLines();
    const int32_t n = int32_t(lines->count());
    if (n == 0) {
        moveTo(up ? 0 : length(), shift);
        return;
    }
    const int32_t measure = bounds().w - 8;
    const int32_t c = lineOf(lines, caret);
    const int32_t x = xIn(lineAt(lines, uint32_t(c)), caret, measure);
    const int32_t t = up ? c - 1 : c + 1;
    if (t < 0) return moveTo(0, shift);
    if (t >= n) return moveTo(length(), shift);
    const Range* ln = lineAt(lines, uint32_t(t));
    int32_t best = ln->location, bestD = kNoBest;
    for (int32_t m = ln->location; m <= ln->location + ln->length;) {
        const int32_t d = std::abs(xIn(ln, m, measure) - x);
        if (d < bestD) {
            bestD = d;
            best = m;
        }
        if (m >= length()) break;
        m = nextChar(m);
    }
    moveTo(best, shift);
}

void JXTextView::keyDown(JXEvent* e) {
    if (!e) return;
    if (isNative()) return JXResponder::keyDown(e);
    const int32_t ch = e->key & JX_KEY_ASCII, code = (e->key >> 8) & 0xFF;
    const bool shift = (e->modifiers & JX_MOD_SHIFT) != 0, ctrl = (e->modifiers & JX_MOD_CTRL) != 0;
    const int32_t l = (ch >= 1 && ch <= 26) ? ch + 0x60 : (ch >= 'A' && ch <= 'Z') ? ch + 0x20 : ch;
    if (ctrl && (l == 'z' || l == 'y')) {
        if (l == 'y' || shift) redo();
        else undo();
    } else if (ctrl && l == 'a') {
        anchor = 0;
        moveTo(length(), true);
    } else if (ctrl && (l == 'c' || l == 'x')) {
        if (selLen > 0) {
            // The whole selection, however long: the pasteboard keeps its own copy.
            Range r(selStart, selLen);
            Ref<String> plain = model->substring(&r)->text();
            JXPasteboard::general()->writeText(plain->cString());
            if (l == 'x') removeRange(selStart, selStart + selLen);
        }
    } else if (ctrl && l == 'v') {
        const char* t = JXPasteboard::general()->text();
        if (t && *t) {
            Ref<String> pasted = S(t);
            typingRun = false;
            typeText(pasted);
            typingRun = false;
        }
    } else if (code == 0x4B || code == 0x73) {
        moveTo(selLen > 0 && !shift ? selStart : prevChar(caret), shift);
    } else if (code == 0x4D || code == 0x74) {
        moveTo(selLen > 0 && !shift ? selStart + selLen : nextChar(caret), shift);
    } else if (code == 0x48 || code == 0x50) {
        verticalMove(code == 0x48, shift);
    } else if (code == 0x47 || code == 0x4F) {
        Ref<Array> lines = drawnLines();
        if (lines->count() == 0) {
            moveTo(code == 0x47 ? 0 : length(), shift);
        } else {
            const Range* ln = lineAt(lines, uint32_t(lineOf(lines, caret)));
            moveTo(code == 0x47 ? ln->location : ln->location + ln->length, shift);
        }
    } else if (ch == 8) {
        if (selLen > 0) removeRange(selStart, selStart + selLen);
        else if (caret > 0) removeRange(prevChar(caret), caret);
    } else if (ch == 127 || code == 0x53) {
        if (selLen > 0) removeRange(selStart, selStart + selLen);
        else if (caret < length()) removeRange(caret, nextChar(caret));
    } else if (ch == 13 || ch == 10) {
        typeText(S("\n"));
    } else if (ch >= 32 && ch <= 126 && !ctrl) {
        const char one[2] = {char(ch), 0};
        typeText(S(one));
    } else {
        JXResponder::keyDown(e);
    }
}

// ---- undo snapshots ---------------------------------------------------------------------------
namespace {
// A check that a text is the one a difference was taken against: eight bytes
// a step, since every finished undo step hashes the whole text once.
uint64_t textHash(const AttributedString* as) {
    const char* p = as->_text()->cString();
    const int32_t n = as->length();
    uint64_t h = 1469598103934665603ull ^ uint64_t(n);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
    return h;
}

bool continuation(const AttributedString* as, int32_t i) {
    return i > 0 && i < as->length() && (uint8_t(as->_text()->cString()[i]) & 0xC0) == 0x80;
}

// The longest start of a and b equal in bytes and attributes, at most n bytes.
int32_t commonStart(const AttributedString* a, const AttributedString* b, int32_t n) {
    const char* ta = a->_text()->cString();
    const char* tb = b->_text()->cString();
    int32_t p = 0;
    while (p < n && ta[p] == tb[p]) ++p;
    uint32_t ka = 0, kb = 0;
    for (int32_t pos = 0; pos < p;) {
        while (ka + 1 < a->runCount() && a->_runAt(ka)->location + a->_runAt(ka)->length <= pos) ++ka;
        while (kb + 1 < b->runCount() && b->_runAt(kb)->location + b->_runAt(kb)->length <= pos) ++kb;
        const AttrRun* ra = a->_runAt(ka);
        const AttrRun* rb = b->_runAt(kb);
        if (!AttributedString::_same(ra->attributes, rb->attributes)) return pos;
        pos = std::min(ra->location + ra->length, rb->location + rb->length);
    }
    return p;
}

// The longest end of a and b equal in bytes and attributes, at most n bytes.
int32_t commonEnd(const AttributedString* a, const AttributedString* b, int32_t n) {
    const char* ta = a->_text()->cString();
    const char* tb = b->_text()->cString();
    const int32_t la = a->length(), lb = b->length();
    int32_t q = 0;
    while (q < n && ta[la - 1 - q] == tb[lb - 1 - q]) ++q;
    if (a->runCount() == 0 || b->runCount() == 0) return q;
    uint32_t ka = a->runCount() - 1, kb = b->runCount() - 1;
    for (int32_t off = 0; off < q;) {
        while (ka > 0 && a->_runAt(ka)->location > la - 1 - off) --ka;
        while (kb > 0 && b->_runAt(kb)->location > lb - 1 - off) --kb;
        const AttrRun* ra = a->_runAt(ka);
        const AttrRun* rb = b->_runAt(kb);
        if (!AttributedString::_same(ra->attributes, rb->attributes)) return off;
        off = std::min(la - ra->location, lb - rb->location);
    }
    return q;
}
}  // namespace

Ref<JXTextSnapshot> JXTextSnapshot::of(const AttributedString* as) {
    Ref<JXTextSnapshot> s = make<JXTextSnapshot>();
    s->whole_ = as ? as->copy() : AttributedString::withString(nullptr);
    return s;
}

Ref<JXTextSnapshot> JXTextSnapshot::tracking(const AttributedString* as) {
    Ref<JXTextSnapshot> s = make<JXTextSnapshot>();
    s->tracked_ = as;
    s->middle_ = AttributedString::withString(nullptr);
    s->prefix_ = as ? as->length() : 0;
    return s;
}

void JXTextSnapshot::noteReplace(const AttributedString* current, int32_t at, int32_t removed, int32_t inserted) {
    (void)inserted;  // the suffix counts from the end, so it holds through the change
    if (!tracked_ || current != tracked_) return;
    const int32_t n = current->length();
    at = std::clamp(at, 0, n);
    const int32_t end = std::clamp(at + std::max(removed, 0), at, n);
    if (!changed_) {
        Range r(at, end - at);
        middle_ = current->substring(&r);
        prefix_ = at;
        suffix_ = n - end;
        changed_ = true;
        return;
    }
    // Widen the region that differs from the step's text to cover the
    // change, keeping the bytes it newly covers as they are now.
    const int32_t p0 = prefix_, e0 = n - suffix_;
    const int32_t p = std::min(p0, at), e = std::max(e0, end);
    if (p < p0 || e > e0) {
        Range head(p, p0 - p), tail(e0, e - e0);
        Ref<AttributedString> m = current->substring(&head);
        m->append(middle_);
        m->append(current->substring(&tail));
        middle_ = m;
    }
    prefix_ = p;
    suffix_ = n - e;
}

bool JXTextSnapshot::changeFor(const AttributedString* current, int32_t* at, int32_t* len,
                               Ref<AttributedString>* piece) const {
    if (!current) return false;
    const int32_t n = current->length();
    if (whole_) {
        *at = 0;
        *len = n;
        *piece = whole_->copy();
        return true;
    }
    if (tracked_) {
        if (current != tracked_) return false;
        if (!changed_) {
            *at = n;
            *len = 0;
            *piece = AttributedString::withString(nullptr);
            return true;
        }
    } else if (n != baseLen_ || textHash(current) != baseHash_) {
        return false;
    }
    if (prefix_ + suffix_ > n) return false;
    *at = prefix_;
    *len = n - prefix_ - suffix_;
    *piece = middle_->copy();
    return true;
}

void JXTextSnapshot::shrinkAgainst(const AttributedString* base) {
    if (tracked_) {
        // The step ends: its difference stays against the text as it is now.
        if (!changed_ && base) {
            prefix_ = base->length();
            suffix_ = 0;
        }
        tracked_ = nullptr;
        baseLen_ = base ? base->length() : 0;
        baseHash_ = base ? textHash(base) : 0;
        return;
    }
    if (!whole_ || !base) return;
    const AttributedString* a = whole_;
    const int32_t la = a->length(), lb = base->length();
    int32_t p = commonStart(a, base, std::min(la, lb));
    int32_t q = commonEnd(a, base, std::min(la, lb) - p);
    // Cut between characters, so every piece stays whole UTF-8.
    while (p > 0 && continuation(a, p)) --p;
    while (q > 0 && continuation(a, la - q)) --q;
    Range mid(p, la - p - q);
    middle_ = a->substring(&mid);
    prefix_ = p;
    suffix_ = q;
    baseLen_ = lb;
    baseHash_ = textHash(base);
    whole_ = nullptr;
}

Ref<AttributedString> JXTextSnapshot::resolve(const AttributedString* current) const {
    if (whole_) return whole_->copy();
    int32_t at = 0, len = 0;
    Ref<AttributedString> piece;
    if (!changeFor(current, &at, &len, &piece)) return Ref<AttributedString>();
    Ref<AttributedString> out = current->copy();
    Range r(at, len);
    out->replaceWithAttributed(&r, piece);
    return out;
}

int32_t JXTextSnapshot::heldBytes() const { return whole_ ? whole_->length() : middle_ ? middle_->length() : 0; }
