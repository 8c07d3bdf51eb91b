// IndexSet. Sections: construction · editing · queries · identity.
#include "foundation/IndexSet.h"

#include <climits>

#include "foundation/String.h"

JX_DEFINE_CLASS(IndexSet, Object)

namespace {
template <class R>
int64_t endOf(const R& r) { return int64_t(r.location) + r.length; }
int32_t clampI32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
}  // namespace

// ---- construction ------------------------------------------------------------------
Ref<IndexSet> IndexSet::withIndex(int32_t i) {
    Ref<IndexSet> s = make<IndexSet>();
    s->addIndex(i);
    return s;
}

Ref<IndexSet> IndexSet::withRange(const Range* r) {
    Ref<IndexSet> s = make<IndexSet>();
    s->addRange(r);
    return s;
}

Ref<IndexSet> IndexSet::copy() const {
    Ref<IndexSet> s = make<IndexSet>();
    s->ranges_.reserve(ranges_.size());
    s->ranges_ = ranges_;
    return s;
}

// ---- editing -----------------------------------------------------------------------
void IndexSet::addRange(const Range* r) {
    if (r) _add(r->location, r->length);
}

void IndexSet::addIndexes(const IndexSet* other) {
    if (!other || other == this) return;
    for (const Span& r : other->ranges_) _add64(r.location, r.length);
}

void IndexSet::removeRange(const Range* r) {
    if (r) _remove(r->location, r->length);
}

void IndexSet::removeIndexes(const IndexSet* other) {
    if (!other) return;
    if (other == this) { removeAllIndexes(); return; }
    for (const Span& r : other->ranges_) _remove(r.location, r.length);
}

void IndexSet::_add64(int64_t start, int64_t len) {
    if (len < 1) return;
    int64_t stop = start + len;
    if (start < 0) start = 0;
    if (stop > INT32_MAX) stop = INT32_MAX;
    if (stop <= start) return;
    // The first range that overlaps or touches the new one on the left.
    size_t k = start > 0 ? size_t(_firstEndingAfter(int32_t(start - 1))) : 0;
    // Swallow every range that overlaps or touches it on the right: the first
    // one becomes the merged range, the others go in one erase.
    size_t j = k;
    while (j < ranges_.size() && ranges_[j].location <= stop) {
        const Span& r = ranges_[j];
        if (endOf(r) > stop) stop = endOf(r);
        if (r.location < start) start = r.location;
        ++j;
    }
    if (j == k) {
        ranges_.insert(ranges_.begin() + ptrdiff_t(k), Span{int32_t(start), int32_t(stop - start)});
        return;
    }
    ranges_[k].location = int32_t(start);
    ranges_[k].length = int32_t(stop - start);
    ranges_.erase(ranges_.begin() + ptrdiff_t(k + 1), ranges_.begin() + ptrdiff_t(j));
}

void IndexSet::_remove(int32_t start32, int32_t len) {
    if (len < 1) return;
    const int64_t start = start32;
    const int64_t d = start + len;
    size_t k = size_t(_firstEndingAfter(start32));
    while (k < ranges_.size()) {
        Span& r = ranges_[k];
        const int64_t loc = r.location, e = endOf(r);
        if (loc >= d) break;
        if (loc < start && d < e) {  // the removal lies strictly inside r
            r.length = int32_t(start - loc);
            ranges_.insert(ranges_.begin() + ptrdiff_t(k + 1), Span{int32_t(d), int32_t(e - d)});
            break;
        }
        if (loc < start) {  // r reaches into the removal from the left
            r.length = int32_t(start - loc);
            ++k;
        } else if (d < e) {  // r begins inside the removal and reaches beyond it
            r.location = int32_t(d);
            r.length = int32_t(e - d);
            break;
        } else {
            ranges_.erase(ranges_.begin() + ptrdiff_t(k));
        }
    }
}

void IndexSet::shiftIndexes(int32_t start32, int32_t delta32) {
    if (delta32 == 0) return;
    const int64_t start = start32, delta = delta32;
    if (delta < 0) _remove(clampI32(start + delta), clampI32(-delta));
    std::vector<Span> old;
    old.swap(ranges_);
    // Every piece goes back through _add, so pieces that come to touch merge
    // and pieces shifted below 0 are clipped or dropped.
    for (const Span& r : old) {
        const int64_t loc = r.location, e = endOf(r);
        if (e <= start) {
            _add64(loc, r.length);
        } else if (loc < start) {
            _add64(loc, start - loc);
            _add64(start + delta, e - start);
        } else {
            _add64(loc + delta, r.length);
        }
    }
}

// ---- queries -----------------------------------------------------------------------
int32_t IndexSet::_firstEndingAfter(int32_t x) const {
    uint32_t lo = 0, hi = uint32_t(ranges_.size());
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (x < endOf(ranges_[mid])) hi = mid;
        else lo = mid + 1;
    }
    return int32_t(lo);
}

bool IndexSet::containsIndex(int32_t i) const {
    int32_t k = _firstEndingAfter(i);
    return k < rangeCount() && i >= ranges_[size_t(k)].location;
}

bool IndexSet::containsRange(const Range* r) const {
    if (!r || r->length <= 0) return true;
    int32_t k = _firstEndingAfter(r->location);
    if (k >= rangeCount()) return false;
    const Span& s = ranges_[size_t(k)];
    return s.location <= r->location && endOf(s) >= endOf(*r);
}

bool IndexSet::containsIndexes(const IndexSet* other) const {
    if (!other) return true;
    for (const Span& r : other->ranges_) {
        Range one(r.location, r.length);
        if (!containsRange(&one)) return false;
    }
    return true;
}

bool IndexSet::intersectsRange(const Range* r) const {
    if (!r || r->length <= 0) return false;
    int32_t k = _firstEndingAfter(r->location);
    return k < rangeCount() && ranges_[size_t(k)].location < endOf(*r);
}

int32_t IndexSet::count() const {
    int64_t n = 0;
    for (const Span& r : ranges_) n += r.length;
    return clampI32(n);
}

Ref<Range> IndexSet::rangeAt(int32_t k) const {
    return _at(k);
}

int32_t IndexSet::firstIndex() const { return ranges_.empty() ? -1 : ranges_.front().location; }

int32_t IndexSet::lastIndex() const { return ranges_.empty() ? -1 : int32_t(endOf(ranges_.back()) - 1); }

int32_t IndexSet::indexGreaterThanOrEqualTo(int32_t i) const {
    int32_t k = _firstEndingAfter(i);
    if (k == rangeCount()) return -1;
    int32_t loc = ranges_[size_t(k)].location;
    return i > loc ? i : loc;
}

int32_t IndexSet::indexGreaterThan(int32_t i) const {
    return i == INT32_MAX ? -1 : indexGreaterThanOrEqualTo(i + 1);
}

int32_t IndexSet::indexLessThanOrEqualTo(int32_t i) const {
    if (i < 0) return -1;
    int32_t k = _firstEndingAfter(i);
    if (k < rangeCount() && i >= ranges_[size_t(k)].location) return i;
    if (k == 0) return -1;
    return int32_t(endOf(ranges_[size_t(k - 1)]) - 1);
}

int32_t IndexSet::indexLessThan(int32_t i) const { return i == INT32_MIN ? -1 : indexLessThanOrEqualTo(i - 1); }

// ---- identity ----------------------------------------------------------------------
bool IndexSet::equals(const Object* other) const {
    const IndexSet* o = jxCast<const IndexSet>(other);
    if (!o || o->ranges_.size() != ranges_.size()) return false;
    for (size_t k = 0; k < ranges_.size(); ++k)
        if (ranges_[k].location != o->ranges_[k].location || ranges_[k].length != o->ranges_[k].length) return false;
    return true;
}

uint32_t IndexSet::hash() const {
    uint32_t h = uint32_t(ranges_.size());
    for (const Span& r : ranges_) h = h * 31u + Range(r.location, r.length).hash();
    return h;
}

Ref<String> IndexSet::description() const {
    Ref<String> s = make<String>();
    s->appendByte('(');
    for (size_t k = 0; k < ranges_.size(); ++k) {
        if (k) s->appendCString(", ");
        const Span& r = ranges_[k];
        s->_appendI32(r.location);
        if (r.length != 1) {
            s->appendByte('-');
            s->_appendI32(int32_t(endOf(r) - 1));
        }
    }
    s->appendByte(')');
    return s;
}
