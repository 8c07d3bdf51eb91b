// Array: the growable, ordered vector of object references that most classes
// keep their lists in. Elements are held strongly, null elements are allowed,
// the buffer grows by doubling (8, 16, 32, ...) and never shrinks. Out-of-range
// edits do nothing.
//
// Sections: callback types · creation · raw slots · reading · editing ·
// queries · sorting · state.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/Object.h"
#include "foundation/String.h"

class JX_API Array : public Object, public Copying, public Enumerable {
    JX_CLASS(Array, Object)
public:
    // ---- callback types (passed as arguments, used only during the call) ----
    using Comparator = Bound<int8_t(Object*, Object*)>;  // -1, 0 or 1
    using Predicate = Bound<bool(Object*)>;
    using Mapping = Bound<Ref<Object>(Object*)>;        // a new reference or null
    using Action = Bound<void(Object*)>;

    // ---- creation ----
    Array() = default;
    static Ref<Array> withCapacity(uint32_t n);
    static Ref<Array> with(Object* a);
    static Ref<Array> with(Object* a, Object* b);
    static Ref<Array> with(Object* a, Object* b, Object* c);
    static Ref<Array> with(Object* a, Object* b, Object* c, Object* d);
    static Ref<Array> withArray(const Array* other);
    static constexpr uint32_t notFound() { return 0xFFFFFFFFu; }

    Ref<String> description() const override;

    // ---- raw slots: no reference counting, no range test ----
    // _grow doubles the buffer (8 when there is none).
    virtual void _grow();
    virtual void _qsort(uint32_t lo, uint32_t hi, const Comparator& cmp);
    virtual Object* _readSlot(uint32_t i) const;
    virtual void _writeSlot(uint32_t i, Object* x);
    // Appends x taking over the reference the caller owns (add retains its
    // own): for filling a fresh array with fresh objects.
    void _addAdopting(Object* x) {
        if (count_ >= capacity_) _grow();
        if (count_ >= capacity_) {  // the buffer could not grow: the reference is dropped, not leaked
            jxRelease(x);
            return;
        }
        slots_[count_++] = x;
    }

    // ---- operations, in slot order ----
    virtual void add(Object* x);
    virtual void addAll(const Array* other);
    virtual Ref<Array> adding(Object* x) const;
    virtual bool allSatisfy(const Predicate& pred) const;
    virtual bool anySatisfy(const Predicate& pred) const;
    virtual uint32_t capacity() const;
    virtual bool contains(const Object* x) const;
    virtual bool containsEqual(const Object* x) const;
    Ref<Object> copy() const override;
    virtual uint32_t count() const;
    virtual uint32_t countWhere(const Predicate& pred) const;
    Ref<Object> enumAt(uint32_t i) const override;
    uint32_t enumLength() const override;
    virtual Ref<Array> filtered(const Predicate& pred) const;
    virtual Ref<Object> first() const;
    virtual Ref<Object> firstWhere(const Predicate& pred) const;
    virtual void forEach(const Action& fn) const;
    // The element at i, retained. Callers keep i < count; beyond it the
    // answer is null.
    virtual Ref<Object> get(uint32_t i) const;
    virtual uint32_t indexOf(const Object* x) const;
    virtual uint32_t indexOfEqual(const Object* x) const;
    virtual uint32_t indexWhere(const Predicate& pred) const;
    virtual void insert(uint32_t i, Object* x);
    virtual void insertAll(uint32_t i, const Array* other);
    virtual bool isEmpty() const;
    virtual bool isEqualToArray(const Array* other) const;
    virtual bool isSortedUsing(const Comparator& cmp) const;
    virtual Ref<Object> last() const;
    virtual uint32_t length() const;
    virtual Ref<Array> mapped(const Mapping& fn) const;
    virtual bool remove(const Object* x);
    virtual void removeAll();
    virtual void removeAt(uint32_t i);
    virtual bool removeEqual(const Object* x);
    virtual void removeFirst();
    virtual void removeLast();
    virtual void removeRange(uint32_t start, uint32_t len);
    virtual void replaceAt(uint32_t i, Object* x);
    virtual void replaceRange(uint32_t i, uint32_t len, const Array* other);
    virtual void reverse();
    virtual Ref<Array> reversed() const;
    virtual void set(uint32_t i, Object* x);
    virtual void setTo(const Array* other);
    // Natural order: nulls first, then ascending Comparable compare. False,
    // with nothing changed, when the first element is null or has no compare.
    virtual bool sort();
    // Quicksort around the last element, "less or equal" going left: for a
    // comparator that orders consistently (answers 0 exactly for equal keys)
    // tied elements land where those partition steps put them. Any comparator,
    // consistent or not, costs O(n log n) comparisons and leaves a permutation
    // of the elements. A comparator that never answers 0 (a < b ? -1 : 1)
    // gives ascending keys, but the order of elements it calls greater (or
    // less) both ways is not promised.
    virtual void sortUsing(const Comparator& cmp);
    virtual Ref<Array> sorted() const;
    virtual Ref<Array> sortedUsing(const Comparator& cmp) const;
    virtual Ref<Array> subarray(uint32_t start, uint32_t len) const;
    virtual void swapAt(uint32_t i, uint32_t j);

protected:
    void dealloc() override;

private:
    void reserveExactly(uint32_t n);

    Object** slots_ = nullptr;  // capacity_ slots; 0 .. count_-1 are live
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
};

// Natural order of two elements: both null 0, a null -1, b null 1, else a's
// Comparable compare (0 when a's class provides none).
JX_API int8_t _array_natural_cmp(Object* a, Object* b);
// Equality of two elements: same reference (two nulls included), else a's equals.
JX_API bool _array_elem_equals(const Object* a, const Object* b);
