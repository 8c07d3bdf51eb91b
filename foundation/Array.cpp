// Array implementation.
//
// Sections: element helpers · creation · raw slots · reading · editing ·
// queries · sorting · teardown.
#include "foundation/Array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

JX_DEFINE_CLASS(Array, Object, {Protocol::Copying, JX_OP_COPY},
                {Protocol::Enumerable, JX_OP_ENUMERABLE_ALL})

// ---- element helpers -----------------------------------------------------------------
namespace {

inline void _array_arc_retain(const Object* o) { jxRetain(o); }
inline void _array_arc_release(const Object* o) { jxRelease(o); }
inline void _array_slots_free(Object** slots) { std::free(slots); }

}  // namespace

int8_t _array_natural_cmp(Object* a, Object* b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    return jxCompare(a, b);
}

bool _array_elem_equals(const Object* a, const Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->equals(b);
}

// ---- creation --------------------------------------------------------------------------
Ref<Array> Array::withCapacity(uint32_t n) {
    Ref<Array> a = make<Array>();
    a->reserveExactly(n);
    return a;
}

Ref<Array> Array::with(Object* a) {
    Ref<Array> r = withCapacity(1);
    r->add(a);
    return r;
}

Ref<Array> Array::with(Object* a, Object* b) {
    Ref<Array> r = withCapacity(2);
    r->add(a);
    r->add(b);
    return r;
}

Ref<Array> Array::with(Object* a, Object* b, Object* c) {
    Ref<Array> r = withCapacity(3);
    r->add(a);
    r->add(b);
    r->add(c);
    return r;
}

Ref<Array> Array::with(Object* a, Object* b, Object* c, Object* d) {
    Ref<Array> r = withCapacity(4);
    r->add(a);
    r->add(b);
    r->add(c);
    r->add(d);
    return r;
}

Ref<Array> Array::withArray(const Array* other) {
    Ref<Array> r = make<Array>();
    r->addAll(other);
    return r;
}

Ref<Object> Array::copy() const { return withArray(this); }

Ref<Array> Array::adding(Object* x) const {
    Ref<Array> r = withCapacity(count_ + 1);
    for (uint32_t i = 0; i < count_; ++i) r->add(_readSlot(i));
    r->add(x);
    return r;
}

Ref<Array> Array::subarray(uint32_t start, uint32_t len) const {
    Ref<Array> r = make<Array>();
    if (start >= count_) return r;
    uint32_t n = count_ - start;
    if (len < n) n = len;
    for (uint32_t k = 0; k < n; ++k) r->add(_readSlot(start + k));
    return r;
}

Ref<Array> Array::reversed() const {
    Ref<Array> r = withCapacity(count_);
    for (uint32_t i = count_; i > 0; --i) r->add(_readSlot(i - 1));
    return r;
}

Ref<String> Array::description() const {
    const uint16_t fields[2] = {static_cast<uint16_t>(count_), static_cast<uint16_t>(capacity_)};
    return String::_classDescribe("Array", fields, 2, 0);
}

// ---- raw slots ---------------------------------------------------------------------------
// A failed allocation leaves the array as it was; the adding operations then
// add nothing, as they do for a place out of range.
void Array::reserveExactly(uint32_t n) {
    if (n <= capacity_) return;
    auto* fresh = static_cast<Object**>(std::malloc(sizeof(Object*) * n));
    if (!fresh) return;
    if (count_) std::memcpy(fresh, slots_, sizeof(Object*) * count_);
    _array_slots_free(slots_);
    slots_ = fresh;
    capacity_ = n;
}

void Array::_grow() { reserveExactly(capacity_ == 0 ? 8 : capacity_ * 2); }

Object* Array::_readSlot(uint32_t i) const { return slots_[i]; }
void Array::_writeSlot(uint32_t i, Object* x) { slots_[i] = x; }

// ---- reading ---------------------------------------------------------------------------------
uint32_t Array::count() const { return count_; }
uint32_t Array::length() const { return count_; }
uint32_t Array::enumLength() const { return count_; }
uint32_t Array::capacity() const { return capacity_; }
bool Array::isEmpty() const { return count_ == 0; }

Ref<Object> Array::get(uint32_t i) const {
    // Slots at and above count hold nothing the array owns.
    return i < count_ ? Ref<Object>(_readSlot(i)) : nullptr;
}

Ref<Object> Array::enumAt(uint32_t i) const { return get(i); }
Ref<Object> Array::first() const { return count_ ? get(0) : nullptr; }
Ref<Object> Array::last() const { return count_ ? get(count_ - 1) : nullptr; }

uint32_t Array::indexOf(const Object* x) const {
    for (uint32_t i = 0; i < count_; ++i)
        if (_readSlot(i) == x) return i;
    return notFound();
}

bool Array::contains(const Object* x) const { return indexOf(x) != notFound(); }

uint32_t Array::indexOfEqual(const Object* x) const {
    if (!x) return notFound();
    // The count is read on every step: an equals with side effects cannot
    // lead the loop past the live slots.
    for (uint32_t i = 0; i < count_; ++i) {
        Object* e = _readSlot(i);
        if (e && x->equals(e)) return i;
    }
    return notFound();
}

bool Array::containsEqual(const Object* x) const { return indexOfEqual(x) != notFound(); }

bool Array::isEqualToArray(const Array* other) const {
    if (other == this) return true;
    if (!other || other->count_ != count_) return false;
    for (uint32_t i = 0; i < count_ && i < other->count_; ++i)
        if (!_array_elem_equals(_readSlot(i), other->_readSlot(i))) return false;
    return true;
}

// ---- editing -----------------------------------------------------------------------------------
// Removals first bring the array into its new state and release afterwards, so
// a dealloc that runs from the release never meets a slot it is leaving.
void Array::add(Object* x) {
    if (count_ >= capacity_) _grow();
    if (count_ >= capacity_) return;  // the buffer could not grow
    _array_arc_retain(x);
    _writeSlot(count_, x);
    ++count_;
}

void Array::set(uint32_t i, Object* x) {
    if (i >= count_) return;
    _array_arc_retain(x);
    Object* old = _readSlot(i);
    _writeSlot(i, x);
    _array_arc_release(old);
}

void Array::replaceAt(uint32_t i, Object* x) { set(i, x); }

void Array::insert(uint32_t i, Object* x) {
    if (i > count_) return;
    if (count_ >= capacity_) _grow();
    if (count_ >= capacity_) return;
    std::memmove(slots_ + i + 1, slots_ + i, sizeof(Object*) * (count_ - i));
    _array_arc_retain(x);
    _writeSlot(i, x);
    ++count_;
}

void Array::removeAt(uint32_t i) {
    if (i >= count_) return;
    Object* old = _readSlot(i);
    std::memmove(slots_ + i, slots_ + i + 1, sizeof(Object*) * (count_ - i - 1));
    --count_;
    _array_arc_release(old);
}

void Array::removeFirst() {
    if (count_) removeAt(0);
}

void Array::removeLast() {
    if (!count_) return;
    --count_;
    _array_arc_release(_readSlot(count_));
}

void Array::removeAll() {
    uint32_t n = count_;
    count_ = 0;
    for (uint32_t i = 0; i < n; ++i) _array_arc_release(_readSlot(i));
}

void Array::removeRange(uint32_t start, uint32_t len) {
    if (start >= count_) return;
    if (len > count_ - start) len = count_ - start;
    if (len == 0) return;
    // Move the doomed elements behind the survivors, shrink, then release them.
    std::rotate(slots_ + start, slots_ + start + len, slots_ + count_);
    uint32_t n = count_;
    count_ -= len;
    for (uint32_t i = count_; i < n; ++i) _array_arc_release(_readSlot(i));
}

void Array::insertAll(uint32_t i, const Array* other) {
    if (!other || other->count_ == 0) return;
    uint32_t pos = i < count_ ? i : count_;
    Ref<Array> self;
    if (other == this) {
        self = withArray(this);
        other = self.get();
    }
    for (uint32_t k = 0; k < other->count_; ++k) insert(pos + k, other->_readSlot(k));
}

void Array::addAll(const Array* other) {
    if (!other) return;
    uint32_t n = other->count_;  // adding an array to itself appends one copy
    for (uint32_t k = 0; k < n && k < other->count_; ++k) add(other->_readSlot(k));
}

void Array::replaceRange(uint32_t i, uint32_t len, const Array* other) {
    uint32_t pos = i < count_ ? i : count_;
    Ref<const Array> keep(other);  // other may live only inside the removed range
    if (other == this) {
        keep = Ref<const Array>(withArray(this));
        other = keep.get();
    }
    removeRange(pos, len);
    if (other) insertAll(pos, other);
}

void Array::setTo(const Array* other) {
    if (other == this) return;
    Ref<const Array> keep(other);  // in case other lives only inside this array
    removeAll();
    addAll(other);
}

bool Array::remove(const Object* x) {
    uint32_t i = indexOf(x);
    if (i == notFound()) return false;
    removeAt(i);
    return true;
}

bool Array::removeEqual(const Object* x) {
    uint32_t i = indexOfEqual(x);
    if (i == notFound()) return false;
    removeAt(i);
    return true;
}

void Array::swapAt(uint32_t i, uint32_t j) {
    if (i >= count_ || j >= count_ || i == j) return;
    Object* t = _readSlot(i);
    _writeSlot(i, _readSlot(j));
    _writeSlot(j, t);
}

void Array::reverse() {
    if (count_ < 2) return;
    for (uint32_t k = 0; k < count_ - 1 - k; ++k) swapAt(k, count_ - 1 - k);
}

// ---- queries ---------------------------------------------------------------------------------
// Each query takes every element through get (retained for the call) and
// reads the count again before each step.
void Array::forEach(const Action& fn) const {
    if (!fn.isLive()) return;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        fn(e.get());
    }
}

Ref<Array> Array::filtered(const Predicate& pred) const {
    Ref<Array> r = make<Array>();
    if (!pred.isLive()) return r;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        if (pred(e.get())) r->add(e.get());
    }
    return r;
}

Ref<Array> Array::mapped(const Mapping& fn) const {
    Ref<Array> r = withCapacity(count_);
    if (!fn.isLive()) return r;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        Ref<Object> m = fn(e.get());
        if (m) r->add(m.get());
    }
    return r;
}

uint32_t Array::indexWhere(const Predicate& pred) const {
    if (!pred.isLive()) return notFound();
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        if (pred(e.get())) return i;
    }
    return notFound();
}

Ref<Object> Array::firstWhere(const Predicate& pred) const {
    if (!pred.isLive()) return nullptr;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        if (pred(e.get())) return e;
    }
    return nullptr;
}

uint32_t Array::countWhere(const Predicate& pred) const {
    if (!pred.isLive()) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        if (pred(e.get())) ++n;
    }
    return n;
}

bool Array::anySatisfy(const Predicate& pred) const { return indexWhere(pred) != notFound(); }

bool Array::allSatisfy(const Predicate& pred) const {
    if (!pred.isLive()) return false;
    for (uint32_t i = 0; i < count_; ++i) {
        Ref<Object> e = get(i);
        if (!pred(e.get())) return false;
    }
    return true;
}

// ---- sorting -----------------------------------------------------------------------------------
namespace {

// Ranges at least this long are first checked for being in order already.
constexpr uint32_t kRunCheckMin = 32;

enum class Run { Mixed, Ascending, StrictlyDescending };

// Whether slots lo..hi are already ascending (every neighbour pair compares
// <= 0) or strictly descending (every pair compares > 0 one way and <= 0 the
// other). The partition leaves an ascending range exactly as it is (every
// element goes left of the last one), and reverses a strictly descending one;
// either way the outcome is the one the partition steps would produce,
// without their quadratic cost. Both conclusions carry from neighbours to
// every pair for comparators that order consistently. The slots are read
// through the array's own pointer on every step.
Run classifyRun(Object** const& s, uint32_t lo, uint32_t hi, const Array::Comparator& cmp) {
    int8_t c = cmp(s[lo], s[lo + 1]);
    if (c <= 0) {
        for (uint32_t i = lo + 1; i < hi; ++i)
            if (cmp(s[i], s[i + 1]) > 0) return Run::Mixed;
        return Run::Ascending;
    }
    for (uint32_t i = lo; i < hi; ++i) {
        if (i > lo && cmp(s[i], s[i + 1]) <= 0) return Run::Mixed;
        if (cmp(s[i + 1], s[i]) > 0) return Run::Mixed;
    }
    return Run::StrictlyDescending;
}

// A sequence of element numbers as an implicit treap: split after k
// elements, join two sequences, and find where an element stands, each in
// O(log n) expected. Priorities come from a fixed generator, so the shape
// does not depend on the elements.
class SortSequence {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit SortSequence(uint32_t n) : left_(n, kNone), right_(n, kNone), up_(n, kNone), size_(n, 1), prio_(n) {
        uint64_t x = 0x9E3779B97F4A7C15ull ^ n;
        for (uint32_t& p : prio_) {  // splitmix64
            x += 0x9E3779B97F4A7C15ull;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            p = uint32_t(z ^ (z >> 31));
        }
    }

    uint32_t size(uint32_t t) const { return t == kNone ? 0 : size_[t]; }

    // Splits t into its first k elements and the rest.
    void split(uint32_t t, uint32_t k, uint32_t& a, uint32_t& b) {
        splitAt(t, k, a, b);
        if (a != kNone) up_[a] = kNone;
        if (b != kNone) up_[b] = kNone;
    }

    uint32_t join(uint32_t a, uint32_t b) {
        uint32_t t = joinOf(a, b);
        if (t != kNone) up_[t] = kNone;
        return t;
    }

    // Where element x stands in the sequence whose root it hangs under.
    uint32_t indexOf(uint32_t x) const {
        uint32_t i = size(left_[x]);
        for (uint32_t p = up_[x]; p != kNone; x = p, p = up_[p])
            if (right_[p] == x) i += size(left_[p]) + 1;
        return i;
    }

    // Writes the elements of t in order to out.
    void list(uint32_t t, uint32_t* out) const {
        std::vector<uint32_t> stack;
        while (t != kNone || !stack.empty()) {
            while (t != kNone) {
                stack.push_back(t);
                t = left_[t];
            }
            t = stack.back();
            stack.pop_back();
            *out++ = t;
            t = right_[t];
        }
    }

    // The sequence t with its first k elements moved to its end.
    uint32_t rotate(uint32_t t, uint32_t k) {
        uint32_t n = size(t);
        if (n == 0 || k % n == 0) return t;
        uint32_t a, b;
        split(t, k % n, a, b);
        return join(b, a);
    }

private:
    void pull(uint32_t t) { size_[t] = 1 + size(left_[t]) + size(right_[t]); }

    void splitAt(uint32_t t, uint32_t k, uint32_t& a, uint32_t& b) {
        if (t == kNone) {
            a = b = kNone;
            return;
        }
        uint32_t x, y;
        if (size(left_[t]) < k) {
            splitAt(right_[t], k - size(left_[t]) - 1, x, y);
            right_[t] = x;
            if (x != kNone) up_[x] = t;
            pull(t);
            a = t;
            b = y;
        } else {
            splitAt(left_[t], k, x, y);
            left_[t] = y;
            if (y != kNone) up_[y] = t;
            pull(t);
            a = x;
            b = t;
        }
    }

    uint32_t joinOf(uint32_t a, uint32_t b) {
        if (a == kNone) return b;
        if (b == kNone) return a;
        if (prio_[a] > prio_[b]) {
            right_[a] = joinOf(right_[a], b);
            up_[right_[a]] = a;
            pull(a);
            return a;
        }
        left_[b] = joinOf(a, left_[b]);
        up_[left_[b]] = b;
        pull(b);
        return b;
    }

    std::vector<uint32_t> left_, right_, up_, size_, prio_;
};

// Sorts slots lo..hi in O(m log m) comparisons whatever the comparator does,
// and for a comparator that orders consistently gives the order the
// partition steps give.
//
// A merge sort finds each element's rank (its key, as the comparator sees
// it; neighbours that compare 0 share one). Without shared ranks that sorted
// order is the only one any sort can give. With them, the partition steps are
// replayed on the ranks, with no further comparator calls: the elements of a
// range that go left of a pivot are those ranked at most its rank, a known
// stretch of the sorted order, and a step costs only as much as the smaller
// side, because the range is a treap cut at that side's elements.
// What a step does: the left side keeps its order; the right side waits as a
// queue that every left element (and at the end the pivot) reached while it
// is not empty turns by one, front to back.
void sortByRanks(Object** const& slots, uint32_t lo, uint32_t hi, const Array::Comparator& cmp) {
    const uint32_t m = hi - lo + 1;
    std::vector<Object*> obj(m);
    for (uint32_t i = 0; i < m; ++i) obj[i] = slots[lo + i];

    // Bottom-up merge sort of element numbers; every read is bounded, so an
    // inconsistent comparator only gives an odd order.
    std::vector<uint32_t> order(m), spare(m);
    for (uint32_t i = 0; i < m; ++i) order[i] = i;
    for (uint32_t width = 1; width < m; width *= 2) {
        for (uint32_t a = 0; a < m; a += 2 * width) {
            uint32_t mid = std::min(m, a + width), end = std::min(m, a + 2 * width);
            uint32_t i = a, j = mid, k = a;
            while (i < mid && j < end) spare[k++] = cmp(obj[order[i]], obj[order[j]]) <= 0 ? order[i++] : order[j++];
            while (i < mid) spare[k++] = order[i++];
            while (j < end) spare[k++] = order[j++];
        }
        order.swap(spare);
        if (width > m / 2) break;
    }

    // rankAt[i]: the rank of the i-th in sorted order; tiesTo[i]: how many
    // neighbour pairs up to i share a rank.
    std::vector<uint32_t> rankAt(m), tiesTo(m);
    rankAt[0] = 0;
    tiesTo[0] = 0;
    for (uint32_t i = 1; i < m; ++i) {
        bool tie = cmp(obj[order[i - 1]], obj[order[i]]) == 0;
        rankAt[i] = rankAt[i - 1] + (tie ? 0 : 1);
        tiesTo[i] = tiesTo[i - 1] + (tie ? 1 : 0);
    }
    std::vector<uint32_t> out(m);
    if (tiesTo[m - 1] == 0) {
        out = order;
    } else {
        std::vector<uint32_t> rankOf(m), where(m);  // by element number
        for (uint32_t i = 0; i < m; ++i) {
            rankOf[order[i]] = rankAt[i];
            where[order[i]] = i;
        }
        SortSequence seq(m);
        uint32_t whole = SortSequence::kNone;
        for (uint32_t i = 0; i < m; ++i) whole = seq.join(whole, i);

        // A pending range: its sequence and the stretch s..e of the sorted
        // order holding its elements, which is also where they end up.
        struct Pending {
            uint32_t root, s, e;
        };
        std::vector<Pending> todo{{whole, 0, m}};
        std::vector<uint32_t> at;
        while (!todo.empty()) {
            Pending r = todo.back();
            todo.pop_back();
            const uint32_t s = r.s, e = r.e;
            if (e - s == 0) continue;
            if (e - s == 1 || rankAt[s] == rankAt[e - 1]) {  // all equal: the steps move nothing
                seq.list(r.root, &out[s]);
                continue;
            }
            if (tiesTo[e - 1] == tiesTo[s]) {  // no ties: sorted order is the only one
                for (uint32_t i = s; i < e; ++i) out[i] = order[i];
                continue;
            }
            uint32_t rest, pivot;
            seq.split(r.root, e - s - 1, rest, pivot);
            const uint32_t p = rankOf[pivot];
            const uint32_t t = uint32_t(std::upper_bound(rankAt.begin() + s, rankAt.begin() + e, p) - rankAt.begin());
            // The pivot takes the last place of its rank, so the left side is
            // the stretch s..t-1 and the right side t..e.
            const uint32_t q = where[pivot], last = order[t - 1];
            std::swap(order[q], order[t - 1]);
            where[last] = q;
            where[pivot] = t - 1;
            out[t - 1] = pivot;

            const bool smallIsLeft = t - 1 - s <= e - t;
            const uint32_t from = smallIsLeft ? s : t, to = smallIsLeft ? t - 1 : e;
            at.clear();
            for (uint32_t i = from; i < to; ++i) at.push_back(seq.indexOf(order[i]));
            std::sort(at.begin(), at.end());

            uint32_t leftSeq = SortSequence::kNone, queue = SortSequence::kNone;
            auto take = [&](uint32_t piece, bool goesLeft) {
                if (goesLeft) {
                    uint32_t c = seq.size(piece);
                    leftSeq = seq.join(leftSeq, piece);
                    queue = seq.rotate(queue, c);
                } else {
                    queue = seq.join(queue, piece);
                }
            };
            uint32_t done = 0;
            for (size_t i = 0; i < at.size();) {
                uint32_t begin = at[i], end = begin + 1;
                for (++i; i < at.size() && at[i] == end; ++i) ++end;
                uint32_t piece;
                if (begin > done) {
                    seq.split(rest, begin - done, piece, rest);
                    take(piece, !smallIsLeft);
                }
                seq.split(rest, end - begin, piece, rest);
                take(piece, smallIsLeft);
                done = end;
            }
            if (rest != SortSequence::kNone) take(rest, !smallIsLeft);
            queue = seq.rotate(queue, 1);  // the pivot's own exchange
            todo.push_back({leftSeq, s, t - 1});
            todo.push_back({queue, t, e});
        }
    }
    for (uint32_t i = 0; i < m; ++i) slots[lo + i] = obj[out[i]];
}

// A partition whose smaller side holds less than an eighth of the range is
// unbalanced; a range whose steps meet more of those than log2 of its length
// is finished by sortByRanks, so the work stays O(n log n) for every
// comparator and input.
bool unbalanced(uint32_t small, uint32_t range) { return small < range / 8; }

uint32_t unbalancedAllowance(uint32_t n) {
    uint32_t lg = 0;
    while (n >>= 1) ++lg;
    return lg + 1;
}

// Lomuto partition around the last element: "less or equal" goes left. The
// smaller side is sorted by a nested call and the larger by the loop, so the
// nesting depth stays below log2(count) whatever the input; the sides are
// disjoint, so the resulting order is the same either way.
void sortSteps(Object** const& s, uint32_t lo, uint32_t hi, const Array::Comparator& cmp, uint32_t allowance) {
    while (lo < hi) {
        if (allowance == 0) {
            sortByRanks(s, lo, hi, cmp);
            return;
        }
        if (hi - lo + 1 >= kRunCheckMin) {
            Run run = classifyRun(s, lo, hi, cmp);
            if (run == Run::Ascending) return;
            if (run == Run::StrictlyDescending) {
                for (uint32_t a = lo, b = hi; a < b; ++a, --b) std::swap(s[a], s[b]);
                return;
            }
        }
        Object* pivot = s[hi];
        uint32_t j = lo;
        for (uint32_t i = lo; i < hi; ++i) {
            if (cmp(s[i], pivot) <= 0) {
                std::swap(s[j], s[i]);
                ++j;
            }
        }
        std::swap(s[j], s[hi]);
        if (unbalanced(std::min(j - lo, hi - j), hi - lo + 1)) --allowance;
        if (j - lo < hi - j) {
            if (j > lo) sortSteps(s, lo, j - 1, cmp, allowance);
            lo = j + 1;
        } else {
            if (j < hi) sortSteps(s, j + 1, hi, cmp, allowance);
            if (j == lo) return;
            hi = j - 1;
        }
    }
}

}  // namespace

// The comparator may edit the array (remove, add or replace elements), which
// would free what the steps still compare and move slots under them. So the
// steps sort the elements taken out of the array, buffer and references
// with them: meanwhile the array reads as empty, and whatever the comparator
// adds to it is kept behind the sorted elements afterwards. Taking the buffer
// costs nothing, where a reference per element would slow every sort.
// The elements go back however the steps end: a comparator that throws
// leaves them all in the array (in the order reached), not lost with it.
void Array::_qsort(uint32_t lo, uint32_t hi, const Comparator& cmp) {
    if (lo >= hi || hi >= count_) return;
    Ref<Array> keep(this);  // the comparator may drop the array's last owner
    struct Restore {
        Array* a;
        Object** taken;
        uint32_t n, cap;
        ~Restore() {
            Object** added = a->slots_;
            const uint32_t addedCount = a->count_;
            a->slots_ = taken;
            a->count_ = n;
            a->capacity_ = cap;
            // add is virtual: an override that throws here, maybe during an
            // unwind, must not end the program; the rest are released.
            uint32_t i = 0;
            try {
                for (; i < addedCount; ++i) {
                    a->add(added[i]);
                    _array_arc_release(added[i]);
                }
            } catch (...) {
                for (; i < addedCount; ++i) _array_arc_release(added[i]);
            }
            _array_slots_free(added);
        }
    } restore{this, slots_, count_, capacity_};
    slots_ = nullptr;
    count_ = capacity_ = 0;
    sortSteps(restore.taken, lo, hi, cmp, unbalancedAllowance(hi - lo + 1));
}

void Array::sortUsing(const Comparator& cmp) {
    if (!cmp.isLive() || count_ < 2) return;
    _qsort(0, count_ - 1, cmp);
}

bool Array::sort() {
    if (count_ < 2) return true;
    Object* head = _readSlot(0);
    if (!head || !jxProvides(head, Protocol::Comparable, JX_OP_COMPARE)) return false;
    sortUsing(Comparator(&_array_natural_cmp));
    return true;
}

Ref<Array> Array::sorted() const {
    Ref<Array> r = withCapacity(count_);
    for (uint32_t i = 0; i < count_; ++i) r->add(_readSlot(i));
    r->sort();
    return r;
}

Ref<Array> Array::sortedUsing(const Comparator& cmp) const {
    Ref<Array> r = withCapacity(count_);
    for (uint32_t i = 0; i < count_; ++i) r->add(_readSlot(i));
    r->sortUsing(cmp);
    return r;
}

bool Array::isSortedUsing(const Comparator& cmp) const {
    if (!cmp.isLive()) return false;
    for (uint32_t i = 1; i < count_; ++i)
        if (cmp(_readSlot(i - 1), _readSlot(i)) > 0) return false;
    return true;
}

// ---- teardown -------------------------------------------------------------------------------------
void Array::dealloc() {
    uint32_t n = count_;
    count_ = 0;
    for (uint32_t i = 0; i < n; ++i) _array_arc_release(_readSlot(i));
    _array_slots_free(slots_);
    slots_ = nullptr;
    capacity_ = 0;
    Object::dealloc();
}
