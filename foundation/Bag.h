// Bag: a counted multiset. Each distinct member carries a positive occurrence
// count; members are kept in first-insertion order and hashed by the same
// scheme as Set. Null is accepted everywhere and ignored.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class JX_API Bag : public Object, public Enumerable {
    JX_CLASS(Bag, Object)
public:
    Bag() = default;

    Ref<String> description() const override;

    void add(Object* x) { addTimes(x, 1); }
    void addTimes(Object* x, int32_t n);  // nothing when n < 1
    void remove(const Object* x);         // one occurrence
    void removeAllOf(const Object* x);
    void removeAll();
    int32_t countFor(const Object* x) const;
    bool contains(const Object* x) const { return _slotOf(x) != 0xFFFFFFFFu; }
    int32_t totalCount() const { return totalCount_; }
    uint32_t uniqueCount() const { return uniqueCount_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t enumLength() const override { return uniqueCount_; }
    Ref<Object> enumAt(uint32_t i) const override { return memberAt(i); }
    Ref<Object> memberAt(uint32_t i) const;  // first-insertion order
    int32_t countAt(uint32_t i) const;

    // ---- internals ----
    Object* _key(uint32_t s) const { return slots_[s]; }
    void _setKey(uint32_t s, Object* k) { slots_[s] = k; }
    int32_t _cnt(uint32_t s) const { return counts_[s]; }
    void _setCnt(uint32_t s, int32_t c) { counts_[s] = c; }
    uint32_t _findSlot(const Object* x) const;
    uint32_t _slotOf(const Object* x) const;  // a live member's slot, else not found
    void _growTo(uint32_t n);
    void _resize(uint32_t n);
    void _drop(uint32_t s);

protected:
    void dealloc() override;

private:
    Object** slots_ = nullptr;
    int32_t* counts_ = nullptr;
    uint32_t* order_ = nullptr;
    uint32_t uniqueCount_ = 0;
    uint32_t capacity_ = 0;
    int32_t totalCount_ = 0;
    uint32_t tombstones_ = 0;
};
