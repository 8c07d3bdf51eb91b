#include "toolkit/text/JXTextLayout.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXTextLayout, Object)

char gTLScratch[JX_TL_SCRATCH];

namespace {
constexpr int32_t kMaxPiece = JX_TL_SCRATCH - 1;
constexpr int32_t kHeadlessByteWidth = 8;

bool isContinuation(char b) { return (uint8_t(b) & 0xC0) == 0x80; }

// The first character boundary after byte i, at most end.
int32_t nextBoundary(const char* text, int32_t i, int32_t end) {
    ++i;
    while (i < end && isContinuation(text[i])) ++i;
    return i;
}

// The longest piece of at most n bytes from start that ends on a character
// boundary; when even the first character is longer, that whole character
// (bounded by end).
int32_t pieceLength(const char* text, int32_t start, int32_t n, int32_t end) {
    int32_t k = n;
    while (k > 0 && start + k < end && isContinuation(text[start + k])) --k;
    return k > 0 ? k : nextBoundary(text, start, end) - start;
}

// Copies a piece into the scratch buffer, capped and cut back to a whole
// character when it is longer than the buffer; answers the bytes copied.
int32_t toScratch(const char* text, int32_t start, int32_t n) {
    if (n > kMaxPiece) {
        // Cut back to a whole character; bytes that are not UTF-8 are cut anywhere.
        const int32_t k = pieceLength(text, start, kMaxPiece, start + n);
        n = k <= kMaxPiece ? k : kMaxPiece;
    }
    std::memcpy(gTLScratch, text + start, size_t(n));
    gTLScratch[n] = 0;
    return n;
}

// The last character boundary in (lo, i], lo being one; the first after lo
// (at most end) when there is none.
int32_t boundaryAfter(const char* text, int32_t lo, int32_t i, int32_t end) {
    while (i > lo && isContinuation(text[i])) --i;
    return i > lo ? i : nextBoundary(text, lo, end);
}

// The most whole characters from start that fit in width. A text grows no
// narrower as it grows longer, so the answer is found by doubling and then
// halving the span: a few measurements per piece rather than one per
// character, which is what makes cutting a very long word affordable.
template <class Measure>
int32_t fitWith(const char* text, int32_t start, int32_t end, int32_t width, Measure measure) {
    int32_t fit = 0;  // bytes known to fit, on a boundary
    if (start < end) {
        int32_t bad = -1;  // bytes known not to fit, on a boundary; -1 none yet
        for (int32_t step = 16;; step *= 2) {
            int32_t probe = std::min(end, start + fit + step);
            if (probe < end) probe = boundaryAfter(text, start + fit, probe, end);
            if (measure(start, probe) > width) {
                bad = probe - start;
                break;
            }
            fit = probe - start;
            if (probe >= end) break;
        }
        while (bad > 0) {
            // Halve [fit, bad) on a character boundary strictly between them.
            const int32_t next = boundaryAfter(text, start + fit, start + fit + (bad - fit) / 2, end);
            if (next >= start + bad) break;
            if (measure(start, next) > width) bad = next - start;
            else fit = next - start;
        }
    }
    // Nothing fits: one whole character anyway, so wrapping always advances.
    if (fit == 0 && start < end) fit = nextBoundary(text, start, end) - start;
    return fit == 0 ? 1 : fit;
}

// Where the word from i ends: the next space or line feed, or end. The space
// is looked for first so that a line feed far away is never searched for.
int32_t wordEnd(const char* text, int32_t i, int32_t end) {
    const void* sp = std::memchr(text + i, ' ', size_t(end - i));
    const int32_t bound = sp ? int32_t(static_cast<const char*>(sp) - text) : end;
    const void* lf = std::memchr(text + i, '\n', size_t(bound - i));
    return lf ? int32_t(static_cast<const char*>(lf) - text) : bound;
}

struct NeverStop {
    bool operator()(int32_t) const { return false; }
};

// The shared word wrap from byte `from`: spaces never start or end a line; a
// word wider than the width is cut into pieces that fit. Every line start is
// a fresh start (wrapping from it alone gives the same lines after it), which
// is what lets an edited text be wrapped again only until its lines meet the
// old ones: stop(start) is asked at each line start after `from` and ends the
// wrap there, that line not included.
template <class Measure, class Stop = NeverStop>
Ref<Array> wrapWith(const char* text, int32_t end, int32_t width, Measure measure, int32_t from = 0,
                    Stop stop = Stop()) {
    Ref<Array> lines = make<Array>();
    int32_t i = from, lineStart = -1, lineEnd = -1;
    auto starts = [&](int32_t at) { return at > from && stop(at); };
    while (i < end) {
        const char b = text[i];
        if (b == '\n') {
            if (lineStart >= 0) {
                lines->add(Range::make(lineStart, lineEnd - lineStart));
            } else {
                if (starts(i)) return lines;
                lines->add(Range::make(i, 0));
            }
            lineStart = -1;
            ++i;
        } else if (b == ' ') {
            ++i;
        } else {
            const int32_t j = wordEnd(text, i, end);
            if (lineStart < 0 || measure(lineStart, j) > width) {
                if (lineStart >= 0) lines->add(Range::make(lineStart, lineEnd - lineStart));
                lineStart = i;
                if (starts(lineStart)) return lines;
                while (measure(lineStart, j) > width) {
                    const int32_t f = fitWith(text, lineStart, j, width, measure);
                    if (lineStart + f >= j) break;
                    lines->add(Range::make(lineStart, f));
                    lineStart += f;
                    if (starts(lineStart)) return lines;
                }
            }
            lineEnd = j;
            i = j;
        }
    }
    if (lineStart >= 0) lines->add(Range::make(lineStart, lineEnd - lineStart));
    return lines;
}

// Places one line; justified lines are cut into their words.
template <class Measure>
Ref<Array> placeWith(const char* text, const Range* ln, int32_t measure, int32_t align, bool isLast,
                     Measure width) {
    Ref<Array> out = make<Array>();
    const int32_t start = ln->location, end = ln->location + ln->length;
    const int32_t free = measure - width(start, end);
    const int32_t slack = std::max(free, 0);
    if (align == JX_ALIGN_CENTER) {
        out->add(JXTextRun::at(start, ln->length, slack / 2));
        return out;
    }
    if (align == JX_ALIGN_RIGHT) {
        out->add(JXTextRun::at(start, ln->length, slack));
        return out;
    }
    if (align != JX_ALIGN_JUSTIFY || isLast || free < 1) {
        out->add(JXTextRun::at(start, ln->length, 0));
        return out;
    }
    int32_t gaps = 0;
    for (int32_t k = start; k < end; ++k) {
        if (text[k] == ' ' && k > start && text[k - 1] != ' ') {
            int32_t q = k;
            while (q < end && text[q] == ' ') ++q;
            if (q < end) ++gaps;
        }
    }
    if (gaps == 0) {
        out->add(JXTextRun::at(start, ln->length, 0));
        return out;
    }
    const int32_t extra = slack / gaps, remainder = slack % gaps;
    int32_t x = 0, g = 0, k = start;
    while (k < end && text[k] == ' ') ++k;
    while (k < end) {
        int32_t w = k;
        while (w < end && text[w] != ' ') ++w;
        out->add(JXTextRun::at(k, w - k, x));
        x += width(k, w);
        int32_t s = w;
        while (s < end && text[s] == ' ') ++s;
        if (s < end) {
            x += width(w, s) + extra + (g < remainder ? 1 : 0);
            ++g;
        }
        k = s;
    }
    return out;
}
}  // namespace

int32_t JXTextLayout::slen(const char* s) { return s ? int32_t(std::strlen(s)) : 0; }

// ---- plain text ---------------------------------------------------------------------
int32_t JXTextLayout::spanWidth(const char* text, int32_t start, int32_t end, int32_t size) {
    int32_t n = end - start;
    if (n <= 0 || !text) return 0;
    n = toScratch(text, start, n);
    if (!gDriver) return n * kHeadlessByteWidth;
    return gDriver->textWidth(gTLScratch, size);
}

int32_t JXTextLayout::charsThatFit(const char* text, int32_t start, int32_t end, int32_t size, int32_t width) {
    if (!text) return 1;
    return fitWith(text, start, end, width,
                   [&](int32_t a, int32_t b) { return spanWidth(text, a, b, size); });
}

Ref<Array> JXTextLayout::wrapFont(const char* text, int32_t width, int32_t size) {
    if (!text) return make<Array>();
    return wrapWith(text, slen(text), width, [&](int32_t a, int32_t b) { return spanWidth(text, a, b, size); });
}

Ref<Array> JXTextLayout::wrap(const char* text, int32_t width, int32_t charWidth) {
    Ref<Array> lines = make<Array>();
    if (!text) return lines;
    const int32_t end = slen(text);
    const int32_t capacity = std::max(charWidth > 0 ? width / charWidth : end, 1);
    int32_t i = 0, lineStart = -1, lineEnd = -1;
    // Pieces of a word longer than the capacity, each ending on a character
    // boundary; answers where the remainder starts.
    auto cut = [&](int32_t s, int32_t j) {
        while (j - s > capacity) {
            const int32_t n = pieceLength(text, s, capacity, j);
            if (n >= j - s) break;  // one character wider than the capacity
            lines->add(Range::make(s, n));
            s += n;
        }
        return s;
    };
    while (i < end) {
        const char b = text[i];
        if (b == '\n') {
            if (lineStart >= 0) lines->add(Range::make(lineStart, lineEnd - lineStart));
            else lines->add(Range::make(i, 0));
            lineStart = -1;
            ++i;
        } else if (b == ' ') {
            ++i;
        } else {
            int32_t j = i;
            while (j < end && text[j] != ' ' && text[j] != '\n') ++j;
            if (lineStart >= 0 && j - lineStart > capacity) {
                lines->add(Range::make(lineStart, lineEnd - lineStart));
                lineStart = -1;
            }
            if (lineStart < 0) lineStart = cut(i, j);
            lineEnd = j;
            i = j;
        }
    }
    if (lineStart >= 0) lines->add(Range::make(lineStart, lineEnd - lineStart));
    return lines;
}

int32_t JXTextLayout::lineCount(const char* text, int32_t width, int32_t charWidth) {
    return int32_t(wrap(text, width, charWidth)->count());
}

Ref<Array> JXTextLayout::layoutLine(const char* text, const Range* ln, int32_t measure, int32_t size, int32_t align,
                                    bool isLast) {
    if (!text || !ln || ln->length <= 0) return make<Array>();
    return placeWith(text, ln, measure, align, isLast,
                     [&](int32_t a, int32_t b) { return spanWidth(text, a, b, size); });
}

bool JXTextLayout::isParagraphEnd(const char* text, const Array* lines, uint16_t i) {
    if (!lines || uint16_t(i + 1) >= lines->count()) return true;
    if (!text) return true;
    Ref<Object> o = lines->get(i);
    const Range* r = static_cast<const Range*>(o.get());
    int32_t k = r->location + r->length;
    while (text[k] == ' ') ++k;
    return text[k] == '\n' || text[k] == 0;
}

// ---- attributed text ----------------------------------------------------------------
int32_t JXTextLayout::styleEnd(const AttributedString* as, int32_t i, int32_t end) {
    Ref<JXTextStyle> base = JXTextStyle::at(as, i);
    int32_t q = i;
    while (q < end) {
        Ref<Range> r = as->runRangeAt(q);
        const int32_t runEnd = r->length > 0 ? r->location + r->length : end;
        q = std::min(end, runEnd);
        if (q >= end) break;
        if (!JXTextStyle::at(as, q)->sameAs(base)) break;
    }
    return q > i ? q : i + 1;
}

int32_t JXTextLayout::spanWidthAttr(const AttributedString* as, int32_t start, int32_t end, int32_t baseSize) {
    return spanWidthAttrUpTo(as, start, end, baseSize, INT32_MAX);
}

namespace {
// Sums the widths of the style pieces of [e, end) onto sum, stopping once it
// passes limit. A piece that ends before `end` ends at a change of style, so
// it is the same piece for any longer span from the same start: *fullEnd and
// *fullSum (when given) follow the last such piece, for a caller that
// measures ever longer spans from one start.
int32_t sumPieces(const AttributedString* as, int32_t e, int32_t end, int32_t baseSize, int32_t limit, int32_t sum,
                  int32_t* fullEnd, int32_t* fullSum) {
    const char* text = as->_text()->cString();
    end = std::min(end, as->length());
    for (e = std::max(e, 0); e < end;) {
        Ref<JXTextStyle> style = JXTextStyle::at(as, e);
        const int32_t d = JXTextLayout::styleEnd(as, e, end);
        const int32_t len = toScratch(text, e, d - e);
        if (!gDriver) sum += len * kHeadlessByteWidth;
        else sum += gDriver->textWidthStyled(gTLScratch, "", style->size >= 1 ? style->size : baseSize,
                                             style->bold, style->italic);
        e = d;
        if (fullEnd && d < end) {
            *fullEnd = d;
            *fullSum = sum;
        }
        if (sum > limit) break;  // the caller asks only whether it fits
    }
    return sum;
}

// The wrap's measure: the line from one start grows word by word, so the
// pieces already measured whole are kept and only the rest is measured.
struct LineMeasure {
    const AttributedString* as;
    int32_t baseSize, limit;
    int32_t start = -1, fullEnd = 0, fullSum = 0;
    int32_t operator()(int32_t a, int32_t b) {
        if (a != start || b < fullEnd) {
            start = a;
            fullEnd = a;
            fullSum = 0;
        }
        return sumPieces(as, fullEnd, b, baseSize, limit, fullSum, &fullEnd, &fullSum);
    }
};
}  // namespace

int32_t JXTextLayout::spanWidthAttrUpTo(const AttributedString* as, int32_t start, int32_t end, int32_t baseSize,
                                        int32_t limit) {
    if (!as) return 0;
    return sumPieces(as, start, end, baseSize, limit, 0, nullptr, nullptr);
}

Ref<Array> JXTextLayout::wrapAttr(const AttributedString* as, int32_t width, int32_t baseSize) {
    if (!as) return make<Array>();
    return wrapWith(as->_text()->cString(), as->length(), width, LineMeasure{as, baseSize, width});
}

Ref<Array> JXTextLayout::wrapAttrUntil(const AttributedString* as, int32_t from, int32_t width, int32_t baseSize,
                                       bool (*stop)(void* context, int32_t start), void* context) {
    if (!as) return make<Array>();
    from = std::clamp(from, 0, as->length());
    auto measure = LineMeasure{as, baseSize, width};
    auto until = [&](int32_t at) { return stop && stop(context, at); };
    return wrapWith(as->_text()->cString(), as->length(), width, measure, from, until);
}

Ref<Array> JXTextLayout::wrapAttrSpan(const AttributedString* as, int32_t from, int32_t to, int32_t width,
                                     int32_t baseSize) {
    if (!as) return make<Array>();
    from = std::clamp(from, 0, as->length());
    to = std::clamp(to, from, as->length());
    Ref<Array> lines = wrapWith(as->_text()->cString() + from, to - from, width, [&](int32_t a, int32_t b) {
        return spanWidthAttrUpTo(as, a + from, b + from, baseSize, width);
    });
    for (uint32_t k = 0; k < lines->count(); ++k) static_cast<Range*>(lines->_readSlot(k))->location += from;
    return lines;
}

Ref<Array> JXTextLayout::layoutLineWidth(const AttributedString* as, const Range* ln, int32_t measure,
                                         int32_t baseSize, int32_t align, bool isLast) {
    if (!as || !ln) return make<Array>();
    return placeWith(as->_text()->cString(), ln, measure, align, isLast,
                     [&](int32_t a, int32_t b) { return spanWidthAttr(as, a, b, baseSize); });
}

Ref<Array> JXTextLayout::layoutLineAttr(const AttributedString* as, const Range* ln, int32_t measure,
                                        int32_t baseSize, int32_t align, bool isLast) {
    Ref<Array> out = make<Array>();
    if (!as || !ln || ln->length <= 0) return out;
    Ref<Array> pieces = layoutLineWidth(as, ln, measure, baseSize, align, isLast);
    for (uint32_t k = 0; k < pieces->count(); ++k) {
        Ref<Object> o = pieces->get(k);
        const JXTextRun* piece = static_cast<const JXTextRun*>(o.get());
        int32_t x = piece->x;
        const int32_t q = piece->location + piece->length;
        for (int32_t f = piece->location; f < q;) {
            Ref<JXTextStyle> style = JXTextStyle::at(as, f);
            const int32_t m = styleEnd(as, f, q);
            out->add(JXTextRun::styled(f, m - f, x, style));
            x += spanWidthAttr(as, f, m, baseSize);
            f = m;
        }
    }
    return out;
}
