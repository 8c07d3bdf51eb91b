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
    // Bring the block numbers up to date as far as the block holding k.
    const size_t nb = blocks_.size();
    size_t v = startsKnown_;
    int32_t next = v > 0 ? blockStart_[v - 1] + int32_t(blocks_[v - 1].size()) : 0;
    while (v < nb && next <= k) {
        blockStart_[v] = next;
        next += int32_t(blocks_[v].size());
        ++v;
    }
    startsKnown_ = v;
    // The last block starting at or before k.
    size_t lo = 0, hi = v;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (blockStart_[mid] <= k) lo = mid + 1;
        else hi = mid;
    }
    if (lo == 0) return Pos{0, 0};
    return Pos{lo - 1, size_t(k - blockStart_[lo - 1])};
}

int32_t IndexSet::_number(Pos p) const {
    if (p.b >= blocks_.size()) return spans_;
    if (p.b >= startsKnown_) _locate(spans_);  // numbers every block
    return blockStart_[p.b] + int32_t(p.i);
}

void IndexSet::_put(Pos p, Span s) {
    std::vector<Span>& blk = blocks_[p.b];
    blk[p.i] = s;
    _sync(p);
    if (p.i + 1 == blk.size()) blockEnd_[p.b] = int32_t(endOf(s));
}

void IndexSet::_insertBlock(size_t b, std::vector<Span> spans, std::vector<Range*> objs) {
    blockEnd_.insert(b, int32_t(endOf(spans.back())));
    blocks_.insert(b, std::move(spans));
    blockStart_.insert(b, 0);
    if (!shared_.empty()) shared_.insert(b, std::move(objs));
    startsKnown_ = std::min(startsKnown_, b);
}

void IndexSet::_eraseBlock(size_t b) {
    blocks_.erase(b);
    blockEnd_.erase(b);
    blockStart_.erase(b);
    if (!shared_.empty()) shared_.erase(b);
    startsKnown_ = std::min(startsKnown_, b);
}

void IndexSet::_insertAtPos(Pos p, Span s) {
    if (blocks_.empty()) {
        _insertBlock(0, {s}, {});
        spans_ = 1;
        return;
    }
    if (p.b == blocks_.size()) p = Pos{p.b - 1, blocks_[p.b - 1].size()};  // after the last range
    std::vector<Span>& blk = blocks_[p.b];
    blk.insert(blk.begin() + ptrdiff_t(p.i), s);
    if (!shared_.empty() && !shared_[p.b].empty())
        shared_[p.b].insert(shared_[p.b].begin() + ptrdiff_t(p.i), nullptr);
    ++spans_;
    startsKnown_ = std::min(startsKnown_, p.b + 1);
    blockEnd_[p.b] = int32_t(endOf(blk.back()));
    if (blk.size() > kBlockMax) {
        // Split in halves, so the next insertions here move little.
        const size_t half = blk.size() / 2;
        std::vector<Span> tail(blk.begin() + ptrdiff_t(half), blk.end());
        blk.resize(half);
        blockEnd_[p.b] = int32_t(endOf(blk.back()));
        std::vector<Range*> objTail;
        if (!shared_.empty() && !shared_[p.b].empty()) {
            std::vector<Range*>& objs = shared_[p.b];
            objTail.assign(objs.begin() + ptrdiff_t(half), objs.end());
            objs.resize(half);
        }
        _insertBlock(p.b + 1, std::move(tail), std::move(objTail));
    }
}

void IndexSet::_eraseSpans(Pos p, int32_t n) {
    if (n <= 0) return;
    size_t b = p.b, i = p.i;
    if (i == blocks_[b].size()) ++b, i = 0;
    const size_t from = b;
    spans_ -= n;
    while (n > 0) {
        std::vector<Span>& blk = blocks_[b];
        const size_t m = std::min(size_t(n), blk.size() - i);
        _dropShared(b, i, i + m);
        blk.erase(blk.begin() + ptrdiff_t(i), blk.begin() + ptrdiff_t(i + m));
        if (!shared_.empty() && !shared_[b].empty()) {
            std::vector<Range*>& objs = shared_[b];
            objs.erase(objs.begin() + ptrdiff_t(i), objs.begin() + ptrdiff_t(i + m));
        }
        n -= int32_t(m);
        if (blk.empty()) {
            _eraseBlock(b);
        } else {
            blockEnd_[b] = int32_t(endOf(blk.back()));
            ++b;
        }
        i = 0;
    }
    startsKnown_ = std::min(startsKnown_, from);
    // A block left small joins its neighbour, so removals cannot leave a
    // long list of tiny blocks behind.
    for (size_t t = from > 0 ? from - 1 : 0; t + 1 < blocks_.size() && t <= from;) {
        if (blocks_[t].size() + blocks_[t + 1].size() <= kBlockMax / 2) {
            std::vector<Span>& into = blocks_[t];
            const size_t had = into.size();
            into.insert(into.end(), blocks_[t + 1].begin(), blocks_[t + 1].end());
            blockEnd_[t] = blockEnd_[t + 1];
            if (!shared_.empty() && (!shared_[t].empty() || !shared_[t + 1].empty())) {
                std::vector<Range*>& objs = shared_[t];
                objs.resize(had, nullptr);
                if (shared_[t + 1].empty()) objs.resize(into.size(), nullptr);
                else objs.insert(objs.end(), shared_[t + 1].begin(), shared_[t + 1].end());
            }
            _eraseBlock(t + 1);
        } else {
            ++t;
        }
    }
}

void IndexSet::_dropShared(size_t b, size_t from, size_t to) {
    if (shared_.empty() || shared_[b].empty()) return;
    for (size_t i = from; i < to; ++i) {
        if (Range* o = shared_[b][i]) {
            o->release();
            --live_;
        }
        shared_[b][i] = nullptr;
    }
}

void IndexSet::_pullShared() {
    for (size_t b = 0; b < shared_.size(); ++b) {
        std::vector<Range*>& objs = shared_[b];
        if (objs.empty()) continue;
        std::vector<Span>& blk = blocks_[b];
        bool kept = false;
        for (size_t i = 0; i < objs.size(); ++i) {
            Range* o = objs[i];
            if (!o) continue;
            blk[i] = Span{o->location, o->length};
            if (o->retainCount() == 1) {
                o->release();
                objs[i] = nullptr;
                --live_;
            } else {
                kept = true;
            }
        }
        blockEnd_[b] = int32_t(endOf(blk.back()));
        if (!kept) objs.clear();
    }
    if (live_ == 0) shared_.clear();
}

IndexSet::~IndexSet() { removeAllIndexes(); }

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
    _pull();
    Ref<IndexSet> s = make<IndexSet>();
    s->blocks_ = blocks_;  // the copy hands out objects of its own
    s->blockStart_ = blockStart_;
    s->startsKnown_ = startsKnown_;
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
    other->_pull();
    other->_each([&](const Span& r) { _add64(r.location, r.length); });
}

void IndexSet::removeRange(const Range* r) {
    if (r) _remove(r->location, r->length);
}

void IndexSet::removeIndexes(const IndexSet* other) {
    if (!other) return;
    if (other == this) { removeAllIndexes(); return; }
    other->_pull();
    other->_each([&](const Span& r) { _remove(r.location, r.length); });
}

void IndexSet::_add64(int64_t start, int64_t len) {
    if (len < 1) return;
    _pull();
    int64_t stop = start + len;
    if (start < 0) start = 0;
    if (stop > INT32_MAX) stop = INT32_MAX;
    if (stop <= start) return;
    // The first range that overlaps or touches the new one on the left.
    const Pos p = start > 0 ? _find(int32_t(start - 1)) : Pos{0, 0};
    if (p.b >= blocks_.size() || _span(p).location > stop) {
        _insertAtPos(p, Span{int32_t(start), int32_t(stop - start)});
        return;
    }
    // That range becomes the merged one; every later range that overlaps or
    // touches it goes, in one erase.
    const Span& r = _span(p);
    start = std::min<int64_t>(start, r.location);
    stop = std::max<int64_t>(stop, endOf(r));
    int32_t swallowed = 0;
    for (Pos q = _next(p); q.b < blocks_.size() && _span(q).location <= stop; q = _next(q)) {
        stop = std::max<int64_t>(stop, endOf(_span(q)));
        ++swallowed;
    }
    _put(p, Span{int32_t(start), int32_t(stop - start)});
    _eraseSpans(_next(p), swallowed);
}

void IndexSet::_remove(int32_t start32, int32_t len) {
    if (len < 1) return;
    _pull();
    const int64_t start = start32;
    const int64_t d = start + len;
    Pos p = _find(start32);
    if (p.b < blocks_.size()) {
        const Span r = _span(p);
        const int64_t loc = r.location, e = endOf(r);
        if (loc < start) {
            _put(p, Span{r.location, int32_t(start - loc)});  // r reaches in from the left
            if (d < e) {  // the removal lies strictly inside r
                _insertAtPos(Pos{p.b, p.i + 1}, Span{int32_t(d), int32_t(e - d)});
                return;
            }
            p = _next(p);
        }
    }
    // Ranges that lie wholly inside the removal go in one erase; a range that
    // begins inside it and reaches beyond keeps its part past the removal.
    int32_t inside = 0;
    Pos q = p;
    while (q.b < blocks_.size() && endOf(_span(q)) <= d) {
        ++inside;
        q = _next(q);
    }
    if (q.b < blocks_.size() && _span(q).location < d) {
        const Span r = _span(q);
        _put(q, Span{int32_t(d), int32_t(endOf(r) - d)});
    }
    if (p.b < blocks_.size()) _eraseSpans(p, inside);
}

void IndexSet::removeAllIndexes() {
    for (size_t b = 0; b < shared_.size(); ++b) _dropShared(b, 0, shared_[b].size());
    shared_.clear();
    live_ = 0;
    blocks_.clear();
    blockStart_.clear();
    blockEnd_.clear();
    startsKnown_ = 0;
    spans_ = 0;
}

void IndexSet::shiftIndexes(int32_t start32, int32_t delta32) {
    if (delta32 == 0) return;
    _pull();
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
    _pull();
    return _number(_find(x));
}

bool IndexSet::containsRange(const Range* r) const {
    if (!r || r->length <= 0) return true;
    _pull();
    Pos p = _find(r->location);
    if (p.b == blocks_.size()) return false;
    const Span& s = blocks_[p.b][p.i];
    return s.location <= r->location && endOf(s) >= endOf(*r);
}

bool IndexSet::containsIndexes(const IndexSet* other) const {
    if (!other) return true;
    other->_pull();
    bool all = true;
    other->_each([&](const Span& r) {
        Range one(r.location, r.length);
        if (all && !containsRange(&one)) all = false;
    });
    return all;
}

bool IndexSet::intersectsRange(const Range* r) const {
    if (!r || r->length <= 0) return false;
    _pull();
    Pos p = _find(r->location);
    return p.b < blocks_.size() && blocks_[p.b][p.i].location < endOf(*r);
}

int32_t IndexSet::count() const {
    _pull();
    int64_t n = 0;
    _each([&](const Span& r) { n += r.length; });
    return clampI32(n);
}

Ref<Range> IndexSet::_at(int32_t k) const {
    // The object is storage the set owns, made lazily: handing it out is not a change of the set.
    if (shared_.empty())
        for (size_t b = 0; b < blocks_.size(); ++b) shared_.push_back({});
    const Pos p = _locate(k);
    const Span& s = blocks_[p.b][p.i];
    std::vector<Range*>& objs = shared_[p.b];
    if (objs.empty()) objs.resize(blocks_[p.b].size(), nullptr);
    Range*& o = objs[p.i];
    if (!o) {
        o = new Range(s.location, s.length);
        ++live_;
    }
    return Ref<Range>(o);
}

Ref<Range> IndexSet::rangeAt(int32_t k) const {
    _pull();
    const Span& s = _span(_locate(k));
    return Range::make(s.location, s.length);
}

int32_t IndexSet::firstIndex() const {
    _pull();
    return blocks_.empty() ? -1 : blocks_.front().front().location;
}

int32_t IndexSet::lastIndex() const {
    _pull();
    return blocks_.empty() ? -1 : int32_t(endOf(blocks_.back().back()) - 1);
}

int32_t IndexSet::indexGreaterThanOrEqualTo(int32_t i) const {
    _pull();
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
    _pull();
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
    if (!o) return false;
    _pull();
    o->_pull();
    if (o->spans_ != spans_) return false;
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
    _pull();
    uint32_t h = uint32_t(spans_);
    _each([&](const Span& r) { h = h * 31u + Range(r.location, r.length).hash(); });
    return h;
}

Ref<String> IndexSet::description() const {
    _pull();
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
