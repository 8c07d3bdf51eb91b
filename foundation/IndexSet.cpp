// IndexSet. Sections: construction · editing · queries · identity.
#include "foundation/IndexSet.h"

#include <algorithm>
#include <climits>

#include "foundation/String.h"

JX_DEFINE_CLASS(IndexSet, Object)

namespace {
template <class R>
int64_t endOf(const R& r) { return int64_t(r.location) + r.length; }
int32_t clampI32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
}  // namespace

// ---- storage -----------------------------------------------------------------------
IndexSet::Pos IndexSet::_locate(int32_t k) const {
    // The last block starting at or before k.
    size_t lo = 0, hi = blockStart_.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (blockStart_[mid] <= k) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return Pos{0, 0};
    return Pos{lo - 1, size_t(k - blockStart_[lo - 1])};
}

void IndexSet::_setSpan(int32_t k, Span s) {
    Pos p = _locate(k);
    std::vector<Span>& blk = blocks_[p.b];
    Span& t = blk[p.i];
    t.location = s.location, t.length = s.length;
    _sync(p);
    if (p.i + 1 == blk.size()) blockEnd_[p.b] = int32_t(endOf(s));
}

void IndexSet::_insertAt(int32_t k, Span s) {
    _insertAtPos(blocks_.empty() ? Pos{0, 0} : _locate(k), s);
}

void IndexSet::_insertAtPos(Pos p, Span s) {
    if (blocks_.empty()) {
        blocks_.push_back({s});
        blockStart_.push_back(0);
        blockEnd_.push_back(int32_t(endOf(s)));
        spans_ = 1;
        return;
    }
    if (p.b == blocks_.size()) p = Pos{p.b - 1, blocks_[p.b - 1].size()};  // after the last range
    std::vector<Span>& blk = blocks_[p.b];
    blk.insert(blk.begin() + ptrdiff_t(p.i), s);
    if (!shared_.empty()) shared_[p.b].insert(shared_[p.b].begin() + ptrdiff_t(p.i), nullptr);
    ++spans_;
    for (size_t b = p.b + 1; b < blockStart_.size(); ++b) ++blockStart_[b];
    blockEnd_[p.b] = int32_t(endOf(blk.back()));
    if (blk.size() > kBlockMax) {
        // Split in halves, so the next insertions here move little.
        const size_t half = blk.size() / 2;
        std::vector<Span> tail(blk.begin() + ptrdiff_t(half), blk.end());
        blk.resize(half);
        blockEnd_[p.b] = int32_t(endOf(blk.back()));
        const int32_t tailStart = blockStart_[p.b] + int32_t(half);
        const int32_t tailEnd = int32_t(endOf(tail.back()));
        blocks_.insert(blocks_.begin() + ptrdiff_t(p.b + 1), std::move(tail));
        blockStart_.insert(blockStart_.begin() + ptrdiff_t(p.b + 1), tailStart);
        blockEnd_.insert(blockEnd_.begin() + ptrdiff_t(p.b + 1), tailEnd);
        if (!shared_.empty()) {
            std::vector<Range*>& objs = shared_[p.b];
            std::vector<Range*> objTail(objs.begin() + ptrdiff_t(half), objs.end());
            objs.resize(half);
            shared_.insert(shared_.begin() + ptrdiff_t(p.b + 1), std::move(objTail));
        }
    }
}

void IndexSet::_eraseRange(int32_t k, int32_t j) {
    if (j <= k) return;
    Pos p = _locate(k);
    size_t b = p.b, i = p.i;
    int32_t n = j - k;
    spans_ -= n;
    while (n > 0) {
        std::vector<Span>& blk = blocks_[b];
        const size_t m = std::min(size_t(n), blk.size() - i);
        _dropShared(b, i, i + m);
        blk.erase(blk.begin() + ptrdiff_t(i), blk.begin() + ptrdiff_t(i + m));
        if (!shared_.empty()) {
            std::vector<Range*>& objs = shared_[b];
            objs.erase(objs.begin() + ptrdiff_t(i), objs.begin() + ptrdiff_t(i + m));
        }
        n -= int32_t(m);
        if (blk.empty()) {
            blocks_.erase(blocks_.begin() + ptrdiff_t(b));
            if (!shared_.empty()) shared_.erase(shared_.begin() + ptrdiff_t(b));
        } else {
            ++b;
        }
        i = 0;
    }
    // A block left small joins its neighbour, so removals cannot leave a
    // long list of tiny blocks behind.
    size_t first = p.b > 0 ? p.b - 1 : 0;
    for (size_t t = first; t + 1 < blocks_.size() && t <= p.b;) {
        if (blocks_[t].size() + blocks_[t + 1].size() <= kBlockMax / 2) {
            blocks_[t].insert(blocks_[t].end(), blocks_[t + 1].begin(), blocks_[t + 1].end());
            blocks_.erase(blocks_.begin() + ptrdiff_t(t + 1));
            if (!shared_.empty()) {
                shared_[t].insert(shared_[t].end(), shared_[t + 1].begin(), shared_[t + 1].end());
                shared_.erase(shared_.begin() + ptrdiff_t(t + 1));
            }
        } else {
            ++t;
        }
    }
    blockStart_.resize(blocks_.size());
    blockEnd_.resize(blocks_.size());
    _reindex(first);
}

void IndexSet::_dropShared(size_t b, size_t from, size_t to) {
    if (shared_.empty()) return;
    for (size_t i = from; i < to; ++i) {
        if (Range* o = shared_[b][i]) o->release();
        shared_[b][i] = nullptr;
    }
}

IndexSet::~IndexSet() { removeAllIndexes(); }

void IndexSet::_reindex(size_t from) {
    int32_t start = from > 0 ? blockStart_[from - 1] + int32_t(blocks_[from - 1].size()) : 0;
    for (size_t b = from; b < blocks_.size(); ++b) {
        blockStart_[b] = start;
        start += int32_t(blocks_[b].size());
        blockEnd_[b] = int32_t(endOf(blocks_[b].back()));
    }
}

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
    s->blocks_ = blocks_;  // the copy hands out objects of its own
    s->blockStart_ = blockStart_;
    s->blockEnd_ = blockEnd_;
    s->spans_ = spans_;
    return s;
}

// ---- editing -----------------------------------------------------------------------
void IndexSet::addRange(const Range* r) {
    if (r) _add(r->location, r->length);
}

void IndexSet::addIndexes(const IndexSet* other) {
    if (!other || other == this) return;
    other->_each([&](const Span& r) { _add64(r.location, r.length); });
}

void IndexSet::removeRange(const Range* r) {
    if (r) _remove(r->location, r->length);
}

void IndexSet::removeIndexes(const IndexSet* other) {
    if (!other) return;
    if (other == this) { removeAllIndexes(); return; }
    other->_each([&](const Span& r) { _remove(r.location, r.length); });
}

void IndexSet::_add64(int64_t start, int64_t len) {
    if (len < 1) return;
    int64_t stop = start + len;
    if (start < 0) start = 0;
    if (stop > INT32_MAX) stop = INT32_MAX;
    if (stop <= start) return;
    // The first range that overlaps or touches the new one on the left.
    const Pos p = start > 0 ? _find(int32_t(start - 1)) : Pos{0, 0};
    // Most insertions touch at most that one range: settle them in its block.
    if (p.b >= blocks_.size() || blocks_[p.b][p.i].location > stop) {
        _insertAtPos(p, Span{int32_t(start), int32_t(stop - start)});
        return;
    }
    {
        std::vector<Span>& blk = blocks_[p.b];
        Span& r = blk[p.i];
        const int64_t mergedStart = std::min<int64_t>(start, r.location);
        const int64_t mergedStop = std::max<int64_t>(stop, endOf(r));
        const bool lastInBlock = p.i + 1 == blk.size();
        const Span* next = !lastInBlock ? &blk[p.i + 1] : p.b + 1 < blocks_.size() ? &blocks_[p.b + 1].front() : nullptr;
        if (!next || next->location > mergedStop) {
            r.location = int32_t(mergedStart);
            r.length = int32_t(mergedStop - mergedStart);
            _sync(p);
            if (lastInBlock) blockEnd_[p.b] = int32_t(mergedStop);
            return;
        }
    }
    int32_t k = blockStart_[p.b] + int32_t(p.i);
    // Swallow every range that overlaps or touches it on the right: the first
    // one becomes the merged range, the others go in one erase.
    int32_t j = k;
    while (j < spans_) {
        const Span& r = _span(j);
        if (r.location > stop) break;
        if (endOf(r) > stop) stop = endOf(r);
        if (r.location < start) start = r.location;
        ++j;
    }
    const Span merged{int32_t(start), int32_t(stop - start)};
    if (j == k) {
        _insertAt(k, merged);
        return;
    }
    _setSpan(k, merged);
    _eraseRange(k + 1, j);
}

void IndexSet::_remove(int32_t start32, int32_t len) {
    if (len < 1) return;
    const int64_t start = start32;
    const int64_t d = start + len;
    int32_t k = _firstEndingAfter(start32);
    if (k < spans_) {
        const Span r = _span(k);
        const int64_t loc = r.location, e = endOf(r);
        if (loc < start) {
            if (d < e) {  // the removal lies strictly inside r
                _setSpan(k, Span{r.location, int32_t(start - loc)});
                _insertAt(k + 1, Span{int32_t(d), int32_t(e - d)});
                return;
            }
            _setSpan(k, Span{r.location, int32_t(start - loc)});  // r reaches in from the left
            ++k;
        }
    }
    // Ranges that lie wholly inside the removal go in one erase.
    const int32_t j = d >= INT32_MAX ? spans_ : _firstEndingAfter(int32_t(d));
    _eraseRange(k, j);
    if (k < spans_) {  // a range that begins inside the removal and reaches beyond it
        const Span r = _span(k);
        if (r.location < d) _setSpan(k, Span{int32_t(d), int32_t(endOf(r) - d)});
    }
}

void IndexSet::removeAllIndexes() {
    for (size_t b = 0; b < shared_.size(); ++b) _dropShared(b, 0, shared_[b].size());
    shared_.clear();
    blocks_.clear();
    blockStart_.clear();
    blockEnd_.clear();
    spans_ = 0;
}

void IndexSet::shiftIndexes(int32_t start32, int32_t delta32) {
    if (delta32 == 0) return;
    const int64_t start = start32, delta = delta32;
    if (delta < 0) _remove(clampI32(start + delta), clampI32(-delta));
    std::vector<Span> old;
    old.reserve(size_t(spans_));
    _each([&](const Span& r) { old.push_back(r); });
    removeAllIndexes();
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
    Pos p = _find(x);
    return p.b == blocks_.size() ? spans_ : blockStart_[p.b] + int32_t(p.i);
}

bool IndexSet::containsRange(const Range* r) const {
    if (!r || r->length <= 0) return true;
    Pos p = _find(r->location);
    if (p.b == blocks_.size()) return false;
    const Span& s = blocks_[p.b][p.i];
    return s.location <= r->location && endOf(s) >= endOf(*r);
}

bool IndexSet::containsIndexes(const IndexSet* other) const {
    if (!other) return true;
    bool all = true;
    other->_each([&](const Span& r) {
        Range one(r.location, r.length);
        if (all && !containsRange(&one)) all = false;
    });
    return all;
}

bool IndexSet::intersectsRange(const Range* r) const {
    if (!r || r->length <= 0) return false;
    Pos p = _find(r->location);
    return p.b < blocks_.size() && blocks_[p.b][p.i].location < endOf(*r);
}

int32_t IndexSet::count() const {
    int64_t n = 0;
    _each([&](const Span& r) { n += r.length; });
    return clampI32(n);
}

Ref<Range> IndexSet::_at(int32_t k) const {
    // The object is storage the set owns, made lazily: handing it out is not a change of the set.
    if (shared_.empty()) {
        shared_.reserve(blocks_.size());
        for (const auto& blk : blocks_) shared_.emplace_back(blk.size(), nullptr);
    }
    const Pos p = _locate(k);
    const Span& s = blocks_[p.b][p.i];
    Range*& o = shared_[p.b][p.i];
    if (!o) o = new Range(s.location, s.length);
    return Ref<Range>(o);
}

Ref<Range> IndexSet::rangeAt(int32_t k) const {
    const Span& s = _span(k);
    return Range::make(s.location, s.length);
}

int32_t IndexSet::firstIndex() const { return blocks_.empty() ? -1 : blocks_.front().front().location; }

int32_t IndexSet::lastIndex() const { return blocks_.empty() ? -1 : int32_t(endOf(blocks_.back().back()) - 1); }

int32_t IndexSet::indexGreaterThanOrEqualTo(int32_t i) const {
    Pos p = _find(i);
    if (p.b == blocks_.size()) return -1;
    int32_t loc = blocks_[p.b][p.i].location;
    return i > loc ? i : loc;
}

int32_t IndexSet::indexGreaterThan(int32_t i) const {
    return i == INT32_MAX ? -1 : indexGreaterThanOrEqualTo(i + 1);
}

int32_t IndexSet::indexLessThanOrEqualTo(int32_t i) const {
    if (i < 0) return -1;
    Pos p = _find(i);
    if (p.b < blocks_.size() && i >= blocks_[p.b][p.i].location) return i;
    // The range before p, which ends at or before i.
    if (p.i > 0) return int32_t(endOf(blocks_[p.b][p.i - 1]) - 1);
    if (p.b == 0) return -1;
    return int32_t(endOf(blocks_[p.b - 1].back()) - 1);
}

int32_t IndexSet::indexLessThan(int32_t i) const { return i == INT32_MIN ? -1 : indexLessThanOrEqualTo(i - 1); }

// ---- identity ----------------------------------------------------------------------
bool IndexSet::equals(const Object* other) const {
    const IndexSet* o = jxCast<const IndexSet>(other);
    if (!o || o->spans_ != spans_) return false;
    // The stored form is canonical, but the two may be cut into blocks differently.
    size_t ob = 0, oi = 0;
    bool same = true;
    _each([&](const Span& r) {
        if (!same) return;
        const Span& q = o->blocks_[ob][oi];
        if (r.location != q.location || r.length != q.length) same = false;
        if (++oi == o->blocks_[ob].size()) { ++ob; oi = 0; }
    });
    return same;
}

uint32_t IndexSet::hash() const {
    uint32_t h = uint32_t(spans_);
    _each([&](const Span& r) { h = h * 31u + Range(r.location, r.length).hash(); });
    return h;
}

Ref<String> IndexSet::description() const {
    Ref<String> s = make<String>();
    s->appendByte('(');
    bool first = true;
    _each([&](const Span& r) {
        if (!first) s->appendCString(", ");
        first = false;
        s->_appendI32(r.location);
        if (r.length != 1) {
            s->appendByte('-');
            s->_appendI32(int32_t(endOf(r) - 1));
        }
    });
    s->appendByte(')');
    return s;
}
