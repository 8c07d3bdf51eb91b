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

// JXTextView drawn by the toolkit: wrapping, drawing, hit testing, and mouse and key input.
//
// Sections: self-drawn display · self-drawn input.

// ---- self-drawn display ---------------------------------------------------------------------
int32_t JXTextView::size0() const { return baseSize > 0 ? baseSize : JX_TV_SIZE; }

int32_t JXTextView::part(int32_t rgb, int32_t dflt, int32_t shift) { return ((rgb < 0 ? dflt : rgb) >> shift) & 0xFF; }

int32_t JXTextView::wrapWidth() const { return int16_t(std::max(bounds().w - 8, 8)); }

bool JXTextView::laidHolds() const {
    return laid_ && model && laidModel_ == model && laidChanges_ == model->_changes() && laidWidth_ == wrapWidth() &&
           laidSize_ == size0();
}

namespace {
// A text up to this long is wrapped whole when it is laid out afresh; a
// longer one is wrapped from its start through about kHeadBytes (which also
// gives the estimate of the height of the rest), the rest where it is needed.
constexpr int32_t kWholeBytes = 64 * 1024;
constexpr int32_t kHeadBytes = 8 * 1024;

struct Head {
    const char* text;
    int32_t stoppedAt = -1;
};

// Whether the line that starts at byte s begins a paragraph.
bool beginsParagraph(const char* t, int32_t s) {
    int32_t j = s;
    while (j > 0 && t[j - 1] == ' ') --j;
    return j == 0 || t[j - 1] == '\n';
}

bool headDone(void* context, int32_t start) {
    auto* h = static_cast<Head*>(context);
    if (start < kHeadBytes || !beginsParagraph(h->text, start)) return false;
    h->stoppedAt = start;
    return true;
}

bool reached(void* context, int32_t start) { return start >= *static_cast<const int32_t*>(context); }
}  // namespace

// The wrapped lines as they stand: made afresh when the model, its text or
// styles, the width or the size changed behind the kept ones; the lines past
// tailAt_ (when it is not -1) are not yet checked against the text, and a
// long text's paragraphs not yet needed stand as gaps.
Ref<Array> JXTextView::laidLines() {
    if (laidHolds()) return laid_;
    const int32_t wrap = wrapWidth();
    Head head{model->_text()->cString()};
    if (length() <= kWholeBytes) laid_ = JXTextLayout::wrapAttr(model, wrap, size0());
    else laid_ = JXTextLayout::wrapAttrUntil(model, 0, wrap, size0(), headDone, &head);
    laidModel_ = model;
    laidChanges_ = model->_changes();
    laidWidth_ = wrap;
    laidSize_ = size0();
    tailAt_ = -1;
    tops_.assign(1, 0);
    for (uint32_t k = 0; k < laid_->count(); ++k)
        tops_.push_back(tops_.back() + lineHeightOf(static_cast<Range*>(laid_->_readSlot(k))));
    if (head.stoppedAt > 0) {
        // The rest as high as the head's lines are for their bytes.
        const int64_t rest = int64_t(length() - head.stoppedAt) * tops_.back() / head.stoppedAt;
        laid_->add(Range::make(head.stoppedAt, kGapLength));
        tops_.push_back(int32_t(std::min<int64_t>(tops_.back() + std::max<int64_t>(rest, size0() + 5), INT32_MAX / 2)));
    }
    return laid_;
}

// Every line, none left as a gap.
Ref<Array> JXTextView::drawnLines() {
    Ref<Array> lines = laidThrough(INT32_MAX, INT32_MAX);
    for (uint32_t k = 0; k < laid_->count(); ++k)
        if (isGap(k)) fillGap(k, static_cast<Range*>(laid_->_readSlot(k))->location, gapEnd(k));
    return lines;
}

Ref<Array> JXTextView::laidThrough(int32_t pos, int32_t y, int32_t y0) {
    Ref<Array> lines = laidLines();
    const int32_t minHeight = size0() + 5;
    for (;;) {
        while (tailAt_ >= 0 && (pos >= tailAt_ || tops_[tailLine_] <= y))
            rewrap(tailLine_, tailAt_, tailAt_, 0, pos, y);
        if (pos >= 0 && fillParagraphAt(std::min(pos, length()))) continue;
        if (y0 > y) break;
        // The first gap that shows between y0 and y: its part from about y0
        // down, a paragraph at least, enough paragraphs to reach y.
        const auto from = std::lower_bound(tops_.begin() + 1, tops_.end(), y0);
        uint32_t g = uint32_t(from - tops_.begin() - 1);
        while (g < laid_->count() && tops_[g] <= y && !isGap(g)) ++g;
        if (g >= laid_->count() || tops_[g] > y) break;
        const int32_t a = static_cast<Range*>(laid_->_readSlot(g))->location, b = gapEnd(g);
        const int32_t top = tops_[g], h = tops_[g + 1] - top;
        int32_t p0 = a;
        if (top < y0 && h > 0) p0 = paragraphLineBefore(std::min(b - 1, a + int32_t(int64_t(y0 - top) * (b - a) / h)), a);
        int32_t p1 = p0;
        for (int64_t need = (int64_t(y) - std::max(top, y0)) / minHeight + 2; need > 0 && p1 < b; --need)
            p1 = paragraphLineAfter(p1, b);
        fillGap(g, p0, p1);
    }
    return lines;
}

bool JXTextView::isGap(uint32_t k) const {
    return k < laid_->count() && static_cast<Range*>(laid_->_readSlot(k))->length == kGapLength;
}

int32_t JXTextView::gapEnd(uint32_t k) const {
    return k + 1 < laid_->count() ? static_cast<Range*>(laid_->_readSlot(k + 1))->location : length();
}

// Where the first line of the paragraph starting at byte p starts: past its
// leading spaces.
int32_t JXTextView::paragraphLineStart(int32_t p) const {
    const char* t = model->_text()->cString();
    while (p < length() && t[p] == ' ') ++p;
    return p;
}

// The last start of a paragraph's first line in [from, x]; from is one.
int32_t JXTextView::paragraphLineBefore(int32_t x, int32_t from) const {
    const char* t = model->_text()->cString();
    for (int32_t j = std::min(x, length()) - 1; j >= from; --j) {
        if (t[j] != '\n') continue;
        const int32_t ls = paragraphLineStart(j + 1);
        if (ls <= x) return ls;
    }
    return from;
}

// The first start of a paragraph's first line after x, or `to` if sooner.
int32_t JXTextView::paragraphLineAfter(int32_t x, int32_t to) const {
    if (x >= to) return to;
    const char* t = model->_text()->cString();
    const void* nl = std::memchr(t + x, '\n', size_t(to - x));
    if (!nl) return to;
    return std::min(paragraphLineStart(int32_t(static_cast<const char*>(nl) - t) + 1), to);
}

// Wraps bytes [p0, p1) of gap g, each a paragraph's first line start in it
// (p0 < p1). What is left of the gap on either side keeps an estimate: the
// part before keeps its share of the gap's height, and the part that meets
// the gap's end (or start) takes what the wrapped lines left, so lines past
// the gap move only when the estimate was short.
void JXTextView::fillGap(uint32_t g, int32_t p0, int32_t p1) {
    const int32_t a = static_cast<Range*>(laid_->_readSlot(g))->location, b = gapEnd(g);
    const int32_t top = tops_[g], h = tops_[g + 1] - top, minHeight = size0() + 5;
    int32_t end = p1;
    Ref<Array> fresh = JXTextLayout::wrapAttrUntil(model, p0, laidWidth_, laidSize_, reached, &end);
    int32_t wrapped = 0;
    std::vector<int32_t> heights;
    heights.reserve(fresh->count() + 2);
    for (uint32_t k = 0; k < fresh->count(); ++k) wrapped += lineHeightOf(static_cast<Range*>(fresh->_readSlot(k)));
    const bool before = p0 > a, after = p1 < b;
    int32_t hBefore = 0, hAfter = 0;
    if (before) hBefore = std::max(after ? int32_t(int64_t(h) * (p0 - a) / (b - a)) : h - wrapped, minHeight);
    if (after) hAfter = std::max(h - hBefore - wrapped, minHeight);
    Ref<Array> pieces = make<Array>();
    if (before) {
        pieces->add(Range::make(a, kGapLength));
        heights.push_back(hBefore);
    }
    for (uint32_t k = 0; k < fresh->count(); ++k) {
        pieces->add(fresh->get(k));
        heights.push_back(lineHeightOf(static_cast<Range*>(fresh->_readSlot(k))));
    }
    if (after) {
        pieces->add(Range::make(p1, kGapLength));
        heights.push_back(hAfter);
    }
    const int32_t shift = hBefore + wrapped + hAfter - h;
    laid_->replaceRange(g, 1, pieces);
    std::vector<int32_t> pieceTops;
    pieceTops.reserve(heights.size());
    for (int32_t y = top; int32_t hk : heights) {
        pieceTops.push_back(y);
        y += hk;
    }
    tops_.erase(tops_.begin() + g);
    tops_.insert(tops_.begin() + g, pieceTops.begin(), pieceTops.end());
    if (shift != 0)
        for (size_t k = g + pieceTops.size(); k < tops_.size(); ++k) tops_[k] += shift;
    if (tailAt_ >= 0 && g < tailLine_) tailLine_ += uint32_t(pieces->count()) - 1;
}

bool JXTextView::fillParagraphAt(int32_t x) {
    const uint32_t g = uint32_t(lineOf(laid_, x));
    if (!isGap(g)) return false;
    const int32_t a = static_cast<Range*>(laid_->_readSlot(g))->location, b = gapEnd(g);
    const int32_t p0 = paragraphLineBefore(std::min(x, b - 1), a);
    fillGap(g, p0, paragraphLineAfter(std::max(p0, x), b));
    return true;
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
    laidChanges_ = model->_changes();
}

// Bytes [s, s + removed) of the text laid out became [s, s + inserted).
void JXTextView::relayout(int32_t s, int32_t removed, int32_t inserted, bool held) {
    const int32_t delta = inserted - removed;
    if (!held || !laid_ || laidModel_ != model) {
        laid_ = nullptr;
        return;
    }
    const uint32_t n = laid_->count();
    const uint32_t edited = s > 0 && n > 0 ? uint32_t(lineOf(laid_, s - 1)) : 0;
    // A gap before the edited line ends a paragraph: the wrap starts afresh
    // at the edited line.
    const uint32_t k0 = edited > 0 && !isGap(edited - 1) ? edited - 1 : edited;
    const int32_t from = k0 > 0 ? static_cast<Range*>(laid_->_readSlot(k0))->location : 0;
    // Down to the bottom of what the view shows, the caret kept in view.
    const int32_t shown = std::max<int32_t>(bounds().h, 0);
    rewrap(k0, from, s + inserted, delta, s + inserted, std::max(scrollY, tops_[edited] + 1) + shown);
}

// An edit of [s, s + removed) is about to change the model: the lines around
// it must be checked, wrapped ones, so an unchecked tail it reaches is checked
// first, and the paragraphs where it starts and ends are wrapped (a gap inside
// it goes with the text it removes).
void JXTextView::settleLayout(int32_t s, int32_t removed) {
    if (!laidHolds()) return;
    const int32_t e = std::min(s + removed, length());
    (void)laidThrough(std::min(e + 1, length()), -1);
    if (s > 0) fillParagraphAt(s - 1);
    fillParagraphAt(s);
    fillParagraphAt(e);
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
    // The line whose bottom is the first below the point, or the last.
    const int32_t at = int32_t(std::clamp<int64_t>(int64_t(py) + scrollY - JX_TV_PAD, INT32_MIN, INT32_MAX - 1));
    Ref<Array> lines = laidThrough(-1, at, at);
    if (lines->count() == 0) return length();
    if (isGap(lines->count() - 1) && at >= tops_.back()) fillParagraphAt(length());
    const uint32_t n = lines->count();
    const auto below = std::upper_bound(tops_.begin() + 1, tops_.end(), at);
    const uint32_t chosen = std::min(uint32_t(below - tops_.begin() - 1), n - 1);
    const int32_t measure = bounds().w - 8;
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
    // A place inside a character is the start of that character.
    int32_t f = std::clamp(i, 0, length()), fe = f;
    wholeCharacters(model, &f, &fe);
    // The user may have moved the native selection since the view last set
    // it: the selection then extends from the start of the user's.
    if (extend && isNative()) {
        Ref<Range> r = selectedRange();
        if (anchor != r->location && anchor != r->location + r->length) anchor = r->location;
    }
    if (!extend) anchor = f;
    anchor = std::clamp(anchor, 0, length());
    int32_t ae = anchor;
    wholeCharacters(model, &anchor, &ae);
    selStart = std::min(f, anchor);
    selLen = std::abs(f - anchor);
    caret = f;
    typing = styleBefore(selStart);
    typingRun = false;
    if (isNative()) {
        // The native view shows the selection, and scrolls to it, itself.
        pushSelection();
    } else {
        scrollToCaret();
        if (isAttached()) setNeedsDisplay();
    }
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

    Ref<Array> lines = laidThrough(caret, scrollY + b.h, scrollY - JX_TV_PAD);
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
        if (ln->length == kGapLength) {  // wrapped when it shows: only ever past the view's edges here
            y += tops_[k + 1] - tops_[k];
            continue;
        }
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
bool JXTextView::acceptsFirstResponder() { return true; }

bool JXTextView::becomeFirstResponder() { return focusNative(true); }
bool JXTextView::resignFirstResponder() { return focusNative(false); }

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
    Ref<Array> lines = laidThrough(caret, -1);
    if (lines->count() == 0) {
        moveTo(up ? 0 : length(), shift);
        return;
    }
    // The line the caret goes to is wrapped too.
    const int32_t here = lineOf(lines, caret);
    if (up && here > 0 && isGap(uint32_t(here - 1))) fillParagraphAt(lineAt(lines, uint32_t(here))->location - 1);
    if (!up && isGap(uint32_t(here + 1))) fillParagraphAt(lineAt(lines, uint32_t(here + 1))->location);
    const int32_t n = int32_t(lines->count());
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
        Ref<Array> lines = laidThrough(caret, -1);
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
    } else if (ch == 9 && !shift && !ctrl) {
        typeText(S("\t"));
    } else if (const uint32_t typed = ctrl                 ? 0
                                      : e->a >= 32          ? uint32_t(e->a)
                                      : code == 0 && ch >= 32 && ch <= 126 ? uint32_t(ch)  // an older producer's key
                                                                            : 0) {
        typeText(String::withChar(typed));
    } else {
        JXResponder::keyDown(e);
    }
}
