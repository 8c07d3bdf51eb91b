#include "toolkit/text/JXTextView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Number.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXPasteboard.h"
#include "toolkit/text/JXTextLayout.h"
#include "toolkit/text/JXTextViewInner.h"

using namespace jxtv;

// JXTextView's native mirror: packed runs, pushes to and pulls from the driver's text view.
//
// Sections: native mirror.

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

void JXTextView::nativeDetach() {
    // The model already holds every edit (each one was pulled as it came), so
    // it simply stays the text from here on.
    nativeWin = -1;
    nativeNode = -1;
    typingRun = false;
    ownStepNext_ = false;
}

void JXTextView::nativeEditOfItsOwn() { ownStepNext_ = true; }

void JXTextView::nativeEditOver() { ownStepNext_ = false; }

// Only a run of typed keys is one undo step. The native view reports each
// change after the fact, so a paste, a cut or a drop is told apart by the
// driver beforehand (nativeEditOfItsOwn) or, where the change is known, by
// its size: a key puts in or takes out one character at a time.
void JXTextView::nativeDidChange() {
    if (nativeUndoes()) {
        if (!pullChange()) pull();
        fireChange();
        return;
    }
    bool own = ownStepNext_;
    ownStepNext_ = false;
    bool stepTaken = false;
    // Before the model changes: the snapshot holds the text before the change.
    auto step = [&](int32_t in, int32_t out) {
        if (in > 1 || (in == 0 && out > 1)) own = true;
        // A key typed over a selection starts a run of its own.
        if (own || (in == 1 && out > 0) || !typingRun) {
            snapshot();
            typingRun = true;
        }
        stepTaken = true;
    };
    if (!pullChange(step)) {
        // The driver cannot say what changed: the text is read whole and
        // compared with the model. The step it belongs to is known only
        // after: the change is noted into it below.
        Ref<AttributedString> before = model;
        pullNotes_ = false;
        pull();
        pullNotes_ = true;
        Ref<AttributedString> after = model;
        // A report of a change that changed nothing (a cut of nothing, an
        // empty paste) is no edit: no step, no notice.
        if (after->equals(before)) {
            // The text stays the one the open step follows, whose later
            // changes it notes.
            model = before;
            ownStepNext_ = false;
            return;
        }
        int32_t in = -1, out = -1;
        changedCounts(before, after, &in, &out);
        model = before;  // the step, if one starts, restores the text before
        if (!stepTaken) step(in, out);
        if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteSwap(before, after);
        model = after;
        // What the change left selected is what the next change replaces.
        selectedRange();
    }
    if (own) typingRun = false;
    fireChange();
}

// Characters a change from `before` to `after` put in and took out, found by
// their common start and end. Where the two could be cut in more than one
// way (a key typed over a selection starting with that very character), the
// selection the change replaced, when one was known, decides.
void JXTextView::changedCounts(const AttributedString* before, const AttributedString* after, int32_t* in,
                               int32_t* out) const {
    const char* o = before->_text()->cString();
    const char* n = after->_text()->cString();
    const int32_t lo = before->length(), ln = after->length();
    int32_t maxP = std::min(lo, ln), maxQ = std::min(lo, ln);
    if (selLen > 0 && selStart >= 0 && int64_t(selStart) + selLen <= lo) {
        maxP = std::min(maxP, selStart);
        maxQ = std::min(maxQ, lo - selStart - selLen);
    }
    int32_t p = 0;
    while (p < maxP && o[p] == n[p]) ++p;
    int32_t q = 0;
    while (q < std::min(maxQ, std::min(lo, ln) - p) && o[lo - 1 - q] == n[ln - 1 - q]) ++q;
    auto chars = [](const char* t, int32_t from, int32_t to) {
        int32_t c = 0;
        for (int32_t k = from; k < to; ++k) c += !isContinuationByte(uint8_t(t[k]));
        return c;
    };
    *in = chars(n, p, ln - q);
    *out = chars(o, p, lo - q);
}

bool JXTextView::pullChange(const std::function<void(int32_t, int32_t)>& beforeApply) {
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
    Ref<AttributedString> piece = readNative(start, inserted);
    if (!piece) return false;
    if (beforeApply) {
        auto count = [](const char* p, int32_t n) {
            int32_t c = 0;
            for (int32_t k = 0; k < n; ++k) c += !isContinuationByte(uint8_t(p[k]));
            return c;
        };
        beforeApply(count(piece->_text()->cString(), inserted), count(t + start, removed));
    }
    replaceModel(start, removed, piece);
    return true;
}

Ref<AttributedString> JXTextView::readNative(int32_t start, int32_t len) {
    constexpr int32_t kFewRuns = 16;
    int32_t few[5 * kFewRuns];
    std::string bytes(size_t(len) + 1, '\0');
    int32_t got = gDriver->textViewReadRange(nativeWin, nativeNode, start, len, bytes.data(), len + 1, few, kFewRuns);
    const int32_t* runs = few;
    std::vector<int32_t> many;
    if (got > kFewRuns) {
        many.assign(size_t(got) * 5, 0);
        const int32_t again =
            gDriver->textViewReadRange(nativeWin, nativeNode, start, len, bytes.data(), len + 1, many.data(), got);
        if (again != got) return Ref<AttributedString>();
        runs = many.data();
    }
    if (got < 0 || (len > 0 && got == 0)) return Ref<AttributedString>();
    Ref<AttributedString> piece = AttributedString::withString(String::withBytes(bytes.data(), uint32_t(len)));
    if (piece->length() != len) return Ref<AttributedString>();
    Ref<Array> tiled = make<Array>();
    for (int32_t k = 0; k < got; ++k) {
        const int32_t* r = runs + 5 * k;
        tiled->add(AttributedString::_run(r[0], r[1], attrsOf(styleOfRun(r[2], r[3], r[4]))));
    }
    if (len > 0 && !piece->_adoptTiledRuns(tiled)) return Ref<AttributedString>();
    return piece;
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

void JXTextView::editNative(int32_t s, int32_t l, const AttributedString* piece, bool attrsOnly) {
    pushReplace(s, l, piece, attrsOnly ? 1 : 0);
    if (!pullEdit(s, l, piece)) pull();
}

bool JXTextView::pullEdit(int32_t s, int32_t removed, const AttributedString* piece) {
    if (!isNative() || !piece || !jxDriverProvides(JXOpTextViewReadRange)) return false;
    const int32_t n = length();
    if (s < 0 || removed < 0 || int64_t(s) + removed > n) return false;
    if (pullEditInLine(s, removed, piece)) return true;
    // The whole paragraphs around the edit: an alignment holds for a whole
    // paragraph, which the native view may have restyled with it.
    const int32_t from = paragraphStart(s);
    int32_t to = paragraphEnd(s + removed);
    if (to < n) ++to;
    const int32_t inserted = piece->length();
    const int64_t want64 = int64_t(to - from) - removed + inserted;
    if (want64 > 0x7FFFFFFE) return false;
    const int32_t want = int32_t(want64);
    const char* t = model->_text()->cString();
    std::string expect;
    expect.reserve(size_t(want));
    expect.append(t + from, size_t(s - from));
    expect.append(piece->_text()->cString(), size_t(inserted));
    expect.append(t + s + removed, size_t(to - s - removed));
    Ref<AttributedString> back = readNative(from, want);
    // The native view took the text otherwise (it mends bytes it cannot
    // show): the model reads it whole.
    if (!back || std::memcmp(back->_text()->cString(), expect.data(), size_t(want)) != 0) return false;
    // Where the paragraphs read back as they were around the edit, only the
    // edit itself changes the model (and its undo step keeps only that).
    const int32_t head = s - from, tail = to - s - removed;
    Range before(from, head), after(s + removed, tail), backHead(0, head), backTail(head + inserted, tail);
    if (model->substring(&before)->equals(back->substring(&backHead)) &&
        model->substring(&after)->equals(back->substring(&backTail))) {
        Range mid(head, inserted);
        replaceModel(s, removed, back->substring(&mid));
    } else {
        replaceModel(from, to - from, back);
    }
    return true;
}

// An edit inside one paragraph (it joins none; it may split it) whose piece
// the native view holds with the alignment its paragraph has around it: the
// native view had nothing to restyle beyond the piece (the paragraphs it
// splits off keep that alignment), which alone is read back.
bool JXTextView::pullEditInLine(int32_t s, int32_t removed, const AttributedString* piece) {
    const int32_t n = length(), inserted = piece->length();
    const char* t = model->_text()->cString();
    const char* p = piece->_text()->cString();
    if (inserted == 0 || std::memchr(t + s, '\n', size_t(removed))) return false;
    // The paragraph's alignment on either side of the edit, as the model has it.
    const bool head = s > 0 && t[s - 1] != '\n', tail = s + removed < n;
    if (!head && !tail) return false;
    auto alignAt = [&](int32_t at) { return flagsOf(JXTextStyle::of(model->attributesAt(at))) & 0x30; };
    const int32_t align = head ? alignAt(s - 1) : alignAt(s + removed);
    if (head && tail && alignAt(s + removed) != align) return false;
    Ref<AttributedString> back = readNative(s, inserted);
    if (!back || std::memcmp(back->_text()->cString(), p, size_t(inserted)) != 0) return false;
    for (uint32_t k = 0; k < back->runCount(); ++k)
        if ((flagsOf(JXTextStyle::of(back->_runAt(k)->attributes)) & 0x30) != align) return false;
    replaceModel(s, removed, back);
    return true;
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
    // The open undo step keeps what this changes, not a copy of the text.
    if (pullNotes_)
        if (Ref<JXTextSnapshot> open = lastSnapshot.strong()) open->noteSwap(model, next);
    model = next;
}
