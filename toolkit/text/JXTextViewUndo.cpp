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

// JXTextView's undo snapshots: the difference an edit makes, kept instead of the whole text.
//
// Sections: undo snapshots.

// ---- undo snapshots ---------------------------------------------------------------------------
namespace {
// A check that a text is the one a difference was taken against: its length
// and the bytes where the difference applies, with a margin either side, eight
// bytes a step. Only those bytes are read, so ending a step costs the same at
// any length of text (a program inserting key by key makes a step each); a
// change made elsewhere behind the view's back, keeping the length, stays
// through the undo rather than being refused.
constexpr int32_t kUndoCheckMargin = 256;
uint64_t gUndoBytesChecked = 0;

uint64_t textHash(const AttributedString* as, int32_t from, int32_t to) {
    const char* p = as->_text()->cString();
    const int32_t n = as->length();
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    gUndoBytesChecked += uint64_t(to - from);
    uint64_t h = 1469598103934665603ull ^ uint64_t(n) ^ (uint64_t(uint32_t(from)) << 32);
    int32_t i = from;
    for (; i + 8 <= to; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < to; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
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

void JXTextSnapshot::noteSwap(const AttributedString* current, const AttributedString* next) {
    if (!tracked_ || current != tracked_ || !next) return;
    const int32_t lc = current->length(), ln = next->length();
    int32_t p = commonStart(current, next, std::min(lc, ln));
    int32_t q = commonEnd(current, next, std::min(lc, ln) - p);
    // Cut between characters, so every piece stays whole UTF-8.
    while (p > 0 && continuation(current, p)) --p;
    while (q > 0 && continuation(current, lc - q)) --q;
    if (p + q < lc || p + q < ln) noteReplace(current, p, lc - p - q, ln - p - q);
    tracked_ = next;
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
    } else if (n != baseLen_ || textHash(current, checkFrom_, checkTo_) != baseHash_) {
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
        keepCheckOf(base, prefix_, suffix_);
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
    keepCheckOf(base, p, q);
    whole_ = nullptr;
}

void JXTextSnapshot::keepCheckOf(const AttributedString* base, int32_t prefix, int32_t suffix) {
    const int32_t n = base ? base->length() : 0;
    checkFrom_ = std::max(0, prefix - kUndoCheckMargin);
    checkTo_ = std::clamp(n - suffix + kUndoCheckMargin, checkFrom_, n);
    baseHash_ = base ? textHash(base, checkFrom_, checkTo_) : 0;
}

uint64_t JXTextSnapshot::_bytesChecked() { return gUndoBytesChecked; }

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
