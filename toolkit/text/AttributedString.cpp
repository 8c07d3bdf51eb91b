#include "toolkit/text/AttributedString.h"

#include <algorithm>

JX_DEFINE_CLASS_NAMED(AttrRun, "_AttrRun", Object)
JX_DEFINE_CLASS(AttributedString, Object)

// ---- run record -------------------------------------------------------------------
Ref<String> AttrRun::description() const {
    const uint16_t fields[2] = {uint16_t(location), uint16_t(length)};
    return String::_classDescribe("_AttrRun", fields, 2, 0x3);
}

void AttrRun::dealloc() {
    attributes = nullptr;
    Object::dealloc();
}

namespace {
Ref<Map> copyMap(const Map* m) {
    if (!m) return make<Map>();
    Ref<Object> c = m->copy();
    return Ref<Map>(static_cast<Map*>(c.get()));
}
}  // namespace

// ---- creation ---------------------------------------------------------------------
AttributedString::AttributedString() : text_(make<String>()) {}

// ---- run list ---------------------------------------------------------------------
void AttributedString::RunList::moveGapTo(uint32_t k) {
    if (k < start_) {
        std::move_backward(buf_.begin() + k, buf_.begin() + start_, buf_.begin() + start_ + gap_);
    } else if (k > start_) {
        std::move(buf_.begin() + start_ + gap_, buf_.begin() + k + gap_, buf_.begin() + start_);
    }
    start_ = k;
}

void AttributedString::RunList::reserve(uint32_t n) {
    if (n <= buf_.size()) return;
    moveGapTo(count());  // the gap at the end: growing it appends slots
    const uint32_t more = n - uint32_t(buf_.size());
    buf_.resize(n);
    gap_ += more;
}

void AttributedString::RunList::insert(uint32_t k, Ref<AttrRun> r) {
    if (gap_ == 0) reserve(std::max<uint32_t>(16, uint32_t(buf_.size()) * 2));
    moveGapTo(k);
    buf_[start_++] = std::move(r);
    --gap_;
}

void AttributedString::RunList::removeRange(uint32_t k, uint32_t n) {
    moveGapTo(k);
    for (uint32_t j = 0; j < n; ++j) buf_[start_ + gap_ + j] = nullptr;
    gap_ += n;
}

void AttributedString::RunList::clear() {
    buf_.clear();
    start_ = gap_ = 0;
}

Ref<AttributedString> AttributedString::withString(const String* s) {
    Ref<AttributedString> as = make<AttributedString>();
    as->text_ = s ? String::withBytes(s->cString(), s->byteLength()) : make<String>();
    as->_resetRuns();
    return as;
}

Ref<AttributedString> AttributedString::withAttributes(const String* s, const Map* attrs) {
    Ref<AttributedString> as = withString(s);
    if (attrs) {
        Range all(0, as->length());
        as->addAttributes(attrs, &all);
    }
    return as;
}

Ref<AttrRun> AttributedString::_run(int32_t location, int32_t length, Map* attrs) {
    Ref<AttrRun> r = make<AttrRun>();
    r->location = location;
    r->length = length;
    r->attributes = attrs;
    return r;
}

void AttributedString::dealloc() {
    text_ = nullptr;
    runs_.clear();
    memo_.clear();
    memoAttrs_ = nullptr;
    memoRemove_ = nullptr;
    Object::dealloc();
}

Ref<String> AttributedString::description() const { return text(); }

bool AttributedString::equals(const Object* o) const {
    const AttributedString* other = jxCast<const AttributedString>(o);
    if (!other) return false;
    if (!text_->equals(other->text_.get()) || runCount() != other->runCount()) return false;
    for (uint32_t k = 0; k < runCount(); ++k) {
        const AttrRun* a = _raw(k);
        const AttrRun* b = other->_raw(k);
        if (_locOf(k) != other->_locOf(k) || a->length != b->length || !_same(a->attributes, b->attributes))
            return false;
    }
    return true;
}

uint32_t AttributedString::hash() const { return text_->hash(); }

// ---- internals --------------------------------------------------------------------
bool AttributedString::_same(const Map* m1, const Map* m2) {
    if (m1 == m2) return true;  // runs share their maps
    if (!m1 || !m2) return false;
    if (m1->count() != m2->count()) return false;
    for (uint32_t i = 0; i < m1->count(); ++i) {
        Ref<Object> key = m1->enumAt(i);
        Ref<Object> v1 = m1->get(key);
        Ref<Object> v2 = m2->get(key);
        if (!v2) return false;
        if (v1.get() != v2.get() && (!v1 || !v1->equals(v2))) return false;
    }
    return true;
}

// ---- the pending move ----
int32_t AttributedString::_locOf(uint32_t k) const {
    return _raw(k)->location + (k >= runs_.count() - pendTail_ ? pendShift_ : 0);
}

void AttributedString::_settle() const { _settleBefore(runs_.count()); }

// Runs before index k hold their real locations afterwards.
void AttributedString::_settleBefore(uint32_t k) const {
    const uint32_t n = runs_.count();
    k = std::min(k, n);
    for (uint32_t j = n - pendTail_; j < k; ++j) _raw(j)->location += pendShift_;
    if (n - pendTail_ < k) pendTail_ = n - k;
    if (pendTail_ == 0) pendShift_ = 0;
}

// Runs from index k on move by delta; those between k and the debt's start
// join it, so typing in one place moves nothing.
void AttributedString::_moveFrom(uint32_t k, int32_t delta) {
    const uint32_t n = runs_.count();
    _settleBefore(k);
    if (k >= n || delta == 0) return;
    if (pendTail_ == 0) {
        pendShift_ = 0;
    } else {
        for (uint32_t j = k; j < n - pendTail_; ++j) _raw(j)->location -= pendShift_;
    }
    pendTail_ = n - k;
    pendShift_ += delta;
}

uint32_t AttributedString::_runIndexAt(int32_t i) const {
    uint32_t lo = 0, hi = runCount();
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (int64_t(i) < int64_t(_locOf(mid)) + _raw(mid)->length) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

bool AttributedString::_clip(const Range* range, int32_t* start, int32_t* end) const {
    if (!range) return false;
    // 64-bit sums: a range near the top of the i32 span must not wrap round.
    const int64_t s = std::max<int64_t>(range->location, 0);
    const int64_t e = std::min<int64_t>(length(), int64_t(range->location) + range->length);
    if (s >= e) return false;
    *start = int32_t(s);
    *end = int32_t(e);
    return true;
}

void AttributedString::_splitAt(int32_t i) {
    if (i <= 0 || i >= length()) return;
    const uint32_t k = _runIndexAt(i);
    _settleBefore(k + 1);
    AttrRun* r = _raw(k);
    if (r->location == i) return;
    const int32_t end = r->location + r->length;
    r->length = i - r->location;
    runs_.insert(k + 1, _run(i, end - i, r->attributes));  // the halves share the map
}

// Equal neighbours can only meet among runs lo - 1 .. hi after an edit of
// runs lo .. hi: merge there alone, compacting in one pass, so an edit costs
// what it touches rather than the whole run list.
void AttributedString::_mergeAround(uint32_t lo, uint32_t hi) {
    _settle();
    const uint32_t n = runCount();
    if (n < 2) return;
    const uint32_t first = std::max<uint32_t>(lo, 1), last = std::min(hi, n - 1);
    if (first > last) return;
    uint32_t w = first - 1;  // the last run kept
    for (uint32_t r = first; r <= last; ++r) {
        AttrRun* keep = _runAt(w);
        AttrRun* cur = _runAt(r);
        if (_same(keep->attributes, cur->attributes)) {
            keep->length += cur->length;
        } else if (++w != r) {
            runs_.set(w, cur);
        }
    }
    if (last > w) runs_.removeRange(w + 1, last - w);
}

void AttributedString::_merge() { _mergeAround(0, runCount()); }

bool AttributedString::_adoptTiledRuns(Array* runs) {
    if (!runs) return false;
    int64_t pos = 0;
    for (uint32_t k = 0; k < runs->count(); ++k) {
        auto* r = jxCast<AttrRun>(runs->_readSlot(k));
        if (!r || r->location != pos || r->length <= 0 || !r->attributes) return false;
        pos += r->length;
    }
    if (pos != length()) return false;
    ++changes_;
    runs_.clear();
    runs_.reserve(runs->count());
    for (uint32_t k = 0; k < runs->count(); ++k) runs_.add(static_cast<AttrRun*>(runs->_readSlot(k)));
    pendTail_ = 0;
    pendShift_ = 0;
    _merge();
    return true;
}

void AttributedString::_resetRuns() {
    ++changes_;
    runs_.clear();
    pendTail_ = 0;
    pendShift_ = 0;
    if (length() > 0) runs_.add(_run(0, length(), make<Map>()));
}

// Run maps are never changed in place: runs share them (a split gives both
// halves one map, a copy shares its source's), so a run whose attributes
// change gets a new map. The maps made for the last change are kept with what
// made them: a find-and-style-all gives every match the same attributes over
// the same plain map, so all its runs share one map instead of one each.
Ref<Map> AttributedString::_changedMap(Map* from, const Map* attrs, const String* removeKey) {
    for (const auto& [was, now] : memo_) {
        if (was.get() == from) return now;
    }
    Ref<Map> m = copyMap(from);
    if (removeKey && !(attrs && attrs->contains(removeKey))) m->remove(removeKey);
    if (attrs) {
        for (uint32_t j = 0; j < attrs->count(); ++j) {
            Ref<Object> key = attrs->enumAt(j);
            m->set(key, attrs->get(key));
        }
    }
    // Nothing changed: the run keeps the map it shares.
    if (_same(m, from)) m = from;
    if (memo_.size() >= kMemoMaps) memo_.clear();
    memo_.emplace_back(from, m);
    return m;
}

void AttributedString::_apply(const Map* attrs, const String* removeKey, const Range* range) {
    int32_t start, end;
    if (!_clip(range, &start, &end)) return;
    ++changes_;
    _settle();
    _splitAt(start);
    _splitAt(end);
    // The memo answers only for the change it was made for.
    const bool sameChange = _same(memoAttrs_, attrs) &&
                            (memoRemove_.get() == removeKey || (memoRemove_ && removeKey && memoRemove_->equals(removeKey)));
    if (!sameChange) {
        memo_.clear();
        memoAttrs_ = attrs ? copyMap(attrs) : nullptr;
        memoRemove_ = removeKey ? String::withBytes(removeKey->cString(), removeKey->byteLength()) : nullptr;
    }
    const uint32_t k0 = _runIndexAt(start);
    uint32_t k = k0;
    for (; k < runCount() && _runAt(k)->location < end; ++k) {
        AttrRun* r = _runAt(k);
        r->attributes = _changedMap(r->attributes, attrs, removeKey);
    }
    _mergeAround(k0, k);
}

// Edits in place: only the runs the range touches are cut, replaced and
// merged at the two seams; the runs after it move by the change in length,
// lazily (the pending move). A keystroke in a long styled text thus copies
// no run maps, rebuilds no run list and touches no run after it.
void AttributedString::_splice(int32_t a, int32_t b, const AttributedString* other) {
    if (other == this) {
        // The piece is read while this text changes: take it apart first.
        Ref<AttributedString> self = copy();
        return _splice(a, b, self);
    }
    const int32_t c = other ? other->length() : 0;
    const int32_t delta = c - (b - a);
    ++changes_;
    // The runs the cut and its seams touch hold their real locations: the
    // pending move starts after them, and runs are added or removed only
    // before it.
    _settleBefore(_runIndexAt(b) + 2);
    _splitAt(a);
    _splitAt(b);
    // The runs inside [a, b) go; those from b on move.
    const uint32_t ka = _runIndexAt(a);
    uint32_t kb = ka;
    while (kb < runCount() && _raw(kb)->location < b) ++kb;
    if (kb > ka) runs_.removeRange(ka, kb - ka);
    _moveFrom(ka, delta);
    text_->_splice(uint32_t(a), uint32_t(b - a), other ? other->text_->cString() : "", uint32_t(c));
    uint32_t m = 0;
    if (other && c > 0) {
        for (uint32_t k = 0; k < other->runCount(); ++k, ++m) {
            const AttrRun* r = other->_runAt(k);
            runs_.insert(ka + m, _run(r->location + a, r->length, r->attributes));
        }
    }
    // Equal neighbours can only meet at the seams: after the piece, then before it.
    auto mergeAt = [this](uint32_t k) {
        if (k == 0 || k >= runCount()) return;
        AttrRun* prev = _raw(k - 1);
        AttrRun* cur = _raw(k);
        if (!_same(prev->attributes, cur->attributes)) return;
        prev->length += cur->length;
        // Only lengths change: a run leaving the pending move shortens it.
        if (k >= runCount() - pendTail_ && --pendTail_ == 0) pendShift_ = 0;
        runs_.removeAt(k);
    };
    mergeAt(ka + m);
    mergeAt(ka);
}

// ---- operations -------------------------------------------------------------------
void AttributedString::addAttributes(const Map* attrs, const Range* range) {
    if (attrs) _apply(attrs, nullptr, range);
}

void AttributedString::append(const AttributedString* other) {
    Range r(length(), 0);
    replaceWithAttributed(&r, other);
}

void AttributedString::appendString(const String* s) {
    Range r(length(), 0);
    replace(&r, s);
}

Ref<Object> AttributedString::attribute(const String* key, int32_t i) const {
    if (!key || i < 0 || i >= length()) return nullptr;
    return _raw(_runIndexAt(i))->attributes->get(key);
}

Ref<Map> AttributedString::attributesAt(int32_t i) const {
    if (i < 0 || i >= length()) return make<Map>();
    return copyMap(_raw(_runIndexAt(i))->attributes);
}

Ref<AttributedString> AttributedString::copy() const {
    Range all(0, length());
    return substring(&all);
}

int32_t AttributedString::length() const { return int32_t(text_->byteLength()); }

void AttributedString::removeAttribute(const String* key, const Range* range) {
    setAttribute(key, nullptr, range);
}

void AttributedString::replace(const Range* range, const String* s) {
    Ref<AttributedString> n = withString(s);
    const int32_t len = length();
    const int32_t a = range ? int32_t(std::clamp<int64_t>(range->location, 0, len)) : len;
    const int32_t b = range ? int32_t(std::min<int64_t>(len, int64_t(range->location) + range->length)) : a;
    const int32_t e = std::max(a, b);
    const int32_t p = a < e ? a : (a > 0 ? a - 1 : 0);
    Range all(0, n->length());
    n->setAttributes(attributesAt(p), &all);
    _splice(a, e, n);
}

void AttributedString::replaceWithAttributed(const Range* range, const AttributedString* other) {
    if (!range) return;
    const int32_t len = length();
    const int32_t a = int32_t(std::clamp<int64_t>(range->location, 0, len));
    const int32_t b = int32_t(std::min<int64_t>(len, int64_t(range->location) + range->length));
    _splice(a, std::max(a, b), other);
}

Ref<Map> AttributedString::runAttributes(uint32_t k) const {
    if (k >= runCount()) return make<Map>();
    return copyMap(_raw(k)->attributes);
}

uint32_t AttributedString::runCount() const { return runs_.count(); }

Ref<Range> AttributedString::runRange(uint32_t k) const {
    if (k >= runCount()) return Range::make(length(), 0);
    return Range::make(_locOf(k), _raw(k)->length);
}

Ref<Range> AttributedString::runRangeAt(int32_t i) const {
    if (i < 0 || i >= length()) return Range::make(i, 0);
    const uint32_t k = _runIndexAt(i);
    return Range::make(_locOf(k), _raw(k)->length);
}

void AttributedString::setAttribute(const String* key, Object* value, const Range* range) {
    if (!key) return;
    Ref<Map> m = make<Map>();
    if (value) m->set(const_cast<String*>(key), value);
    _apply(m, key, range);
}

void AttributedString::setAttributes(const Map* attrs, const Range* range) {
    int32_t start, end;
    if (!_clip(range, &start, &end)) return;
    ++changes_;
    _settle();
    _splitAt(start);
    _splitAt(end);
    const uint32_t k0 = _runIndexAt(start);
    uint32_t k = k0;
    Ref<Map> shared = copyMap(attrs);  // one map for all the runs it covers
    for (; k < runCount() && _runAt(k)->location < end; ++k) _runAt(k)->attributes = shared;
    _mergeAround(k0, k);
}

Ref<AttributedString> AttributedString::substring(const Range* range) const {
    Ref<AttributedString> out = make<AttributedString>();
    int32_t start, end;
    if (!_clip(range, &start, &end)) return out;
    out->text_ = text_->substringBytes(uint32_t(start), uint32_t(end - start));
    for (uint32_t k = _runIndexAt(start); k < runCount() && _locOf(k) < end; ++k) {
        const AttrRun* r = _raw(k);
        const int32_t loc = _locOf(k);
        const int32_t lo = std::max(start, loc);
        const int32_t hi = std::min(loc + r->length, end);
        out->runs_.add(_run(lo - start, hi - lo, r->attributes));
    }
    return out;
}

Ref<String> AttributedString::text() const { return String::withBytes(text_->cString(), text_->byteLength()); }
