// Set: an insertion-ordered hash set of objects. Members match by their
// Hashable hash and equals (content for String, Number, Data; identity for
// the rest). Shares the hashing scheme of Map: power-of-two table of at least
// 16 slots, linear probing, tombstones, growth at three quarters, and an order
// list of slot indexes.
//
// Sections: Set · the hashing scheme shared with Bag.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Array;

class JX_API Set : public Object, public Copying, public Enumerable {
    JX_CLASS(Set, Object)
public:
    Set() = default;

    static Ref<Set> withCapacity(uint32_t n);
    // The non-null elements of the array in order, duplicates collapsed to the first.
    static Ref<Set> withArray(const Array* array);

    Ref<String> description() const override;

    // ---- members (a null member is never stored and never found) ----
    void add(Object* x);
    bool contains(const Object* x) const;
    void remove(const Object* x);
    void removeAll();
    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    uint32_t capacity() const { return capacity_; }
    uint32_t enumLength() const override { return count_; }
    Ref<Object> enumAt(uint32_t i) const override;
    Ref<Array> allObjects() const;
    Ref<Object> copy() const override;

    // ---- set algebra: new sets, in self's order, then other's ----
    Ref<Set> unionWith(const Set* other) const;
    Ref<Set> intersect(const Set* other) const;
    Ref<Set> subtract(const Set* other) const;
    Ref<Set> symmetricDifference(const Set* other) const;
    bool isSubsetOf(const Set* other) const;
    bool isSupersetOf(const Set* other) const;
    bool intersects(const Set* other) const;
    bool isDisjointFrom(const Set* other) const { return !intersects(other); }
    bool equalsSet(const Set* other) const;

    // ---- internals ----
    uint32_t _findSlot(const Object* key) const;
    void _growTo(uint32_t n);
    void _resize(uint32_t n);
    Object* _readKey(uint32_t s) const { return slots_[s]; }
    void _writeKey(uint32_t s, Object* k) { slots_[s] = k; }

protected:
    void dealloc() override;

private:
    Ref<Set> copySet() const;

    Object** slots_ = nullptr;  // 0 empty, 1 tombstone, else a strong reference
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t* order_ = nullptr;  // slot indexes of the members in insertion order
    uint32_t tombstones_ = 0;
};

// ---- the hashing scheme shared with Bag -------------------------------------------
namespace jxhash {

constexpr uint32_t kNotFound = 0xFFFFFFFFu;
inline Object* tombstone() { return reinterpret_cast<Object*>(uintptr_t(1)); }
inline bool isLive(const Object* k) { return jxIsObjectAddress(k); }

// Capacity for n entries: 16, doubled while below n.
inline uint32_t capacityFor(uint32_t n) {
    uint32_t c = 16;
    while (c < n && c < 0x80000000u) c *= 2;
    return c;
}

// Whether an insertion must first double the table: only live entries count.
inline bool mustGrow(uint32_t count, uint32_t capacity) {
    return uint64_t(count + 1) * 4 > uint64_t(capacity) * 3;
}

// Whether the removed-entry markers have piled up enough to rebuild the table
// in place. Growth alone never clears them when removals and insertions
// balance, and a miss then walks every slot; an eighth keeps probes short
// while each rebuild is paid for by as many removals.
inline bool mustRebuild(uint32_t tombstones, uint32_t capacity) {
    return uint64_t(tombstones) * 8 > uint64_t(capacity);
}

// The slot holding a key equal to `key`, else the slot where it belongs (the
// first tombstone on its probe path, else the empty slot that ends it), else
// kNotFound. The hash is taken first, also when the table is empty.
inline uint32_t findSlot(Object* const* keys, uint32_t capacity, const Object* key) {
    const uint32_t h = key->hash();
    if (!capacity) return kNotFound;
    const uint32_t mask = capacity - 1;
    uint32_t tomb = kNotFound;
    for (uint32_t i = 0; i < capacity; ++i) {
        uint32_t s = ((h & mask) + i) & mask;
        Object* k = keys[s];
        if (!k) return tomb != kNotFound ? tomb : s;
        if (k == tombstone()) {
            if (tomb == kNotFound) tomb = s;
            continue;
        }
        Ref<Object> keep(k);  // equals may drop the last other reference
        if (key->equals(k)) return s;
    }
    return tomb;
}

// The first empty slot on the key's probe path in a table without tombstones.
inline uint32_t firstEmpty(Object* const* keys, uint32_t capacity, uint32_t h) {
    const uint32_t mask = capacity - 1;
    for (uint32_t i = 0;; ++i) {
        uint32_t s = ((h & mask) + i) & mask;
        if (!keys[s]) return s;
    }
}

// Removes slot s from order[0 .. count-1], later entries moving down.
inline void orderRemove(uint32_t* order, uint32_t count, uint32_t s) {
    for (uint32_t j = 0; j < count; ++j) {
        if (order[j] != s) continue;
        for (uint32_t m = j + 1; m < count; ++m) order[m - 1] = order[m];
        return;
    }
}

}  // namespace jxhash
