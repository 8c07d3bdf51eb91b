// IndexSet: a set of non-negative integers kept as a sorted list of disjoint,
// non-touching ranges, so every set of indexes has exactly one stored form.
// The list is cut into blocks of at most 64 ranges, so an insertion
// moves one block's ranges rather than the whole tail, and the list of
// blocks moves its shorter side, so edits at the front cost what edits at
// the back do. Queries binary-search
// the blocks' last ends, then one block; shiftIndexes keeps a selection in
// step with insertions and deletions in a list.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/Range.h"

class JX_API IndexSet : public Object {
    JX_CLASS(IndexSet, Object)
public:
    IndexSet() = default;
    ~IndexSet() override;

    static Ref<IndexSet> withIndex(int32_t i);
    static Ref<IndexSet> withRange(const Range* r);
    static constexpr int32_t notFound() { return -1; }

    Ref<String> description() const override;
    bool equals(const Object* other) const override;
    uint32_t hash() const override;

    // ---- editing ----
    void addIndex(int32_t i) { _add(i, 1); }
    void addRange(const Range* r);
    void addIndexes(const IndexSet* other);
    void removeIndex(int32_t i) { _remove(i, 1); }
    void removeRange(const Range* r);
    void removeIndexes(const IndexSet* other);
    void removeAllIndexes();
    // Moves every index >= start by delta; a negative delta first deletes the
    // indexes start + delta .. start - 1.
    void shiftIndexes(int32_t start, int32_t delta);

    // ---- queries ----
    bool containsIndex(int32_t i) const {
        _pull();
        const Pos p = _find(i);
        return p.b < blocks_.size() && i >= blocks_[p.b][p.i].location;
    }
    bool containsRange(const Range* r) const;
    bool containsIndexes(const IndexSet* other) const;
    bool intersectsRange(const Range* r) const;
    int32_t count() const;
    bool isEmpty() const { return spans_ == 0; }
    int32_t rangeCount() const { return spans_; }
    Ref<Range> rangeAt(int32_t k) const;  // a copy; k below rangeCount
    int32_t firstIndex() const;
    int32_t lastIndex() const;
    int32_t indexGreaterThan(int32_t i) const;
    int32_t indexGreaterThanOrEqualTo(int32_t i) const;
    int32_t indexLessThan(int32_t i) const;
    int32_t indexLessThanOrEqualTo(int32_t i) const;
    Ref<IndexSet> copy() const;

    // ---- internals ----
    // The stored range k itself, not a copy: the same object on every call
    // while anyone holds it and the range is stored. The set's edits change
    // it in place, and what is written into it is the set's range from the
    // set's next operation on. Made on first use, so queries never pay for
    // it; the set writes itself while handed-out objects live, so it is not
    // for readers on several threads then.
    Ref<Range> _at(int32_t k) const;
    // The first stored range whose end is greater than x (rangeCount if none).
    int32_t _firstEndingAfter(int32_t x) const;
    void _add(int32_t start, int32_t len) { _add64(start, len); }
    void _remove(int32_t start, int32_t len);

private:
    // A vector that inserts and erases by moving the shorter side, so edits
    // at either end cost the same, and little: the list of blocks is edited
    // at the front as cheaply as at the back.
    template <class T>
    class Ends {
    public:
        size_t size() const { return n_; }
        bool empty() const { return n_ == 0; }
        T& operator[](size_t i) { return buf_[h_ + i]; }
        const T& operator[](size_t i) const { return buf_[h_ + i]; }
        T* data() { return buf_.data() + h_; }
        const T* data() const { return buf_.data() + h_; }
        T& back() { return buf_[h_ + n_ - 1]; }
        const T& back() const { return buf_[h_ + n_ - 1]; }
        const T& front() const { return buf_[h_]; }
        void clear() { buf_.clear(), h_ = 0, n_ = 0; }
        void push_back(T v) { insert(n_, std::move(v)); }
        void insert(size_t i, T v) {
            if (i < n_ / 2) {
                if (h_ == 0) regrow();
                for (size_t k = 0; k < i; ++k) buf_[h_ - 1 + k] = std::move(buf_[h_ + k]);
                --h_;
            } else {
                if (h_ + n_ == buf_.size()) regrow();
                for (size_t k = n_; k > i; --k) buf_[h_ + k] = std::move(buf_[h_ + k - 1]);
            }
            buf_[h_ + i] = std::move(v);
            ++n_;
        }
        void erase(size_t i) {
            if (i < n_ / 2) {
                for (size_t k = i; k > 0; --k) buf_[h_ + k] = std::move(buf_[h_ + k - 1]);
                buf_[h_] = T();
                ++h_;
            } else {
                for (size_t k = i; k + 1 < n_; ++k) buf_[h_ + k] = std::move(buf_[h_ + k + 1]);
                buf_[h_ + n_ - 1] = T();
            }
            --n_;
        }

    private:
        // Room at both ends, so a run of insertions at either end moves little.
        void regrow() {
            const size_t cap = n_ < 8 ? 16 : 2 * n_;
            std::vector<T> next(cap);
            const size_t h = (cap - n_) / 2;
            for (size_t k = 0; k < n_; ++k) next[h + k] = std::move(buf_[h_ + k]);
            buf_.swap(next);
            h_ = h;
        }
        std::vector<T> buf_;
        size_t h_ = 0, n_ = 0;
    };

    // Insertion in 64-bit arithmetic, so shifted and clipped pieces near the
    // ends of the i32 span cannot overflow; indexes are kept in 0 .. 2^31-2.
    void _add64(int64_t start, int64_t len);

    // Plain pairs in blocks: queries search contiguous memory and an insertion
    // moves at most one block's pairs.
    struct Span {
        int32_t location, length;
    };
    // A stored range by block and place in it; b == blocks_.size() is the end.
    struct Pos {
        size_t b, i;
    };
    // Small enough that an insertion moves little and a block's search is short.
    static constexpr size_t kBlockMax = 64;

    // The first range whose end is greater than x. Inline: every query and
    // insertion starts here, and callers across the library boundary save
    // the call.
    Pos _find(int32_t x) const {
        // The block: branch-free, as which block a lookup lands in is hard to
        // predict. The range in it: a plain binary search, which wins when
        // lookups follow a pattern.
        const size_t nb = blockEnd_.size();
        if (nb == 0 || x >= blockEnd_[nb - 1]) return Pos{nb, 0};
        const int32_t* e = blockEnd_.data();
        for (size_t len = nb; len > 1;) {
            const size_t half = len / 2;
            e = e[half - 1] <= x ? e + half : e;
            len -= half;
        }
        const size_t lo = size_t(e - blockEnd_.data());
        const Span* s = blocks_[lo].data();
        uint32_t a = 0, z = uint32_t(blocks_[lo].size());
        while (a < z) {
            const uint32_t mid = a + (z - a) / 2;
            if (x < _end(s[mid])) z = mid;
            else a = mid + 1;
        }
        return Pos{lo, a};
    }
    // A stored range's end: never above INT32_MAX, as indexes stop at 2^31-2.
    static int32_t _end(const Span& s) { return int32_t(uint32_t(s.location) + uint32_t(s.length)); }
    Pos _locate(int32_t k) const;  // range k; k == rangeCount gives the end of the last block
    int32_t _number(Pos p) const;  // the inverse of _locate
    // The range after p, or the end; p must name a stored range.
    Pos _next(Pos p) const {
        return p.i + 1 < blocks_[p.b].size() ? Pos{p.b, p.i + 1} : Pos{p.b + 1, 0};
    }
    const Span& _span(Pos p) const { return blocks_[p.b][p.i]; }
    void _put(Pos p, Span s);
    void _insertAtPos(Pos p, Span s);
    void _eraseSpans(Pos p, int32_t n);  // n ranges from p on
    void _insertBlock(size_t b, std::vector<Span> spans, std::vector<Range*> objs);
    void _eraseBlock(size_t b);
    // Keeps the object _at handed out for the range at p, if any, equal to it.
    void _sync(Pos p) {
        if (shared_.empty() || shared_[p.b].empty()) return;
        if (Range* o = shared_[p.b][p.i]) {
            const Span& s = blocks_[p.b][p.i];
            o->location = s.location, o->length = s.length;
        }
    }
    // Takes in what was written into handed-out objects, and lets go of those
    // nobody else holds any more (they cannot be written again).
    void _pull() const {
        if (!shared_.empty()) const_cast<IndexSet*>(this)->_pullShared();
    }
    void _pullShared();
    void _dropShared(size_t b, size_t from, size_t to);  // releases block b's objects from .. to - 1
    template <class F>
    void _each(F&& f) const {
        for (size_t b = 0; b < blocks_.size(); ++b)
            for (const Span& r : blocks_[b]) f(r);
    }

    Ends<std::vector<Span>> blocks_;  // never holds an empty block
    Ends<int32_t> blockEnd_;          // end of the last range of each block
    // Number of the first range of each block, right for the first
    // startsKnown_ blocks only: an edit near the front would otherwise
    // renumber every later block. Brought up to date when a number is asked.
    mutable Ends<int32_t> blockStart_;
    mutable size_t startsKnown_ = 0;
    int32_t spans_ = 0;
    // The objects _at handed out, beside the pairs rather than in them, so
    // the pairs stay small: empty while there are none, else shaped like
    // blocks_, with an empty list for a block without any (null where no
    // object was asked for). The set holds one reference to each.
    mutable Ends<std::vector<Range*>> shared_;
    mutable int32_t live_ = 0;  // objects in shared_
};
