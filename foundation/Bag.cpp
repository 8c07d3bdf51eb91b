// Bag. Sections: table · members · description and teardown.
#include "foundation/Bag.h"

#include <cstdlib>
#include <utility>

#include "foundation/Set.h"
#include "foundation/String.h"

JX_DEFINE_CLASS(Bag, Object, {Protocol::Enumerable, JX_OP_ENUMERABLE_ALL})

using namespace jxhash;

namespace {
// Counts add with wrapping, as 32-bit arithmetic does, never with undefined overflow.
int32_t addWrap(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
}  // namespace

// ---- table ------------------------------------------------------------------------
void Bag::_growTo(uint32_t n) {
    capacity_ = capacityFor(n);
    slots_ = static_cast<Object**>(std::calloc(capacity_, sizeof(Object*)));
    counts_ = static_cast<int32_t*>(std::calloc(capacity_, sizeof(int32_t)));
    order_ = static_cast<uint32_t*>(std::calloc(capacity_, sizeof(uint32_t)));
}

void Bag::_resize(uint32_t n) {
    // A member's hash that throws takes the new buffers with it and leaves
    // the table as it was.
    struct Fresh {
        Object** slots;
        int32_t* counts;
        uint32_t* order;
        ~Fresh() {
            std::free(slots);
            std::free(counts);
            std::free(order);
        }
    } fresh{static_cast<Object**>(std::calloc(n, sizeof(Object*))),
            static_cast<int32_t*>(std::calloc(n, sizeof(int32_t))),
            static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)))};
    for (uint32_t j = 0; j < uniqueCount_; ++j) {
        uint32_t old = order_[j];
        uint32_t s = firstEmpty(fresh.slots, n, slots_[old]->hash());
        fresh.slots[s] = slots_[old];
        fresh.counts[s] = counts_[old];
        fresh.order[j] = s;
    }
    std::swap(slots_, fresh.slots);
    std::swap(counts_, fresh.counts);
    std::swap(order_, fresh.order);  // the old buffers go with fresh
    capacity_ = n;
    tombstones_ = 0;
}

uint32_t Bag::_findSlot(const Object* x) const { return findSlot(slots_, capacity_, x); }

uint32_t Bag::_slotOf(const Object* x) const {
    if (!uniqueCount_ || !x) return kNotFound;
    uint32_t s = _findSlot(x);
    return s != kNotFound && isLive(slots_[s]) ? s : kNotFound;
}

void Bag::_drop(uint32_t s) {
    Object* k = slots_[s];
    slots_[s] = tombstone();
    counts_[s] = 0;
    orderRemove(order_, uniqueCount_, s);
    --uniqueCount_;
    // The member is out of the table: it is let go however the rebuild ends.
    struct Release {
        Object* k;
        ~Release() { k->release(); }
    } release{k};
    if (mustRebuild(++tombstones_, capacity_)) _resize(capacity_);
}

// ---- members ----------------------------------------------------------------------
void Bag::addTimes(Object* x, int32_t n) {
    if (n < 1 || !x) return;
    Ref<Bag> keep(this);
    if (!capacity_) _growTo(16);
    if (mustGrow(uniqueCount_, capacity_)) _resize(capacity_ * 2);
    uint32_t s = _findSlot(x);
    if (s == kNotFound) return;
    if (isLive(slots_[s])) {
        counts_[s] = addWrap(counts_[s], n);
    } else {
        if (slots_[s] == tombstone()) --tombstones_;
        x->retain();
        slots_[s] = x;
        counts_[s] = n;
        order_[uniqueCount_++] = s;
    }
    totalCount_ = addWrap(totalCount_, n);
}

void Bag::remove(const Object* x) {
    Ref<Bag> keep(this);
    uint32_t s = _slotOf(x);
    if (s == kNotFound) return;
    totalCount_ = addWrap(totalCount_, -1);
    counts_[s] = addWrap(counts_[s], -1);
    if (counts_[s] <= 0) _drop(s);
}

void Bag::removeAllOf(const Object* x) {
    Ref<Bag> keep(this);
    uint32_t s = _slotOf(x);
    if (s == kNotFound) return;
    totalCount_ = int32_t(uint32_t(totalCount_) - uint32_t(counts_[s]));
    _drop(s);
}

void Bag::removeAll() {
    if (!capacity_) return;
    Ref<Bag> keep(this);
    uint32_t n = uniqueCount_;
    uniqueCount_ = 0;
    totalCount_ = 0;
    Object** live = static_cast<Object**>(std::malloc(sizeof(Object*) * (n ? n : 1)));
    for (uint32_t j = 0; j < n; ++j) live[j] = slots_[order_[j]];
    for (uint32_t s = 0; s < capacity_; ++s) {
        slots_[s] = nullptr;
        counts_[s] = 0;
    }
    tombstones_ = 0;
    // Released only once the table is consistent again.
    for (uint32_t j = 0; j < n; ++j) live[j]->release();
    std::free(live);
}

int32_t Bag::countFor(const Object* x) const {
    uint32_t s = _slotOf(x);
    return s == kNotFound ? 0 : counts_[s];
}

Ref<Object> Bag::memberAt(uint32_t i) const { return i < uniqueCount_ ? Ref<Object>(slots_[order_[i]]) : nullptr; }

int32_t Bag::countAt(uint32_t i) const { return i < uniqueCount_ ? counts_[order_[i]] : 0; }

// ---- description and teardown -------------------------------------------------------------
Ref<String> Bag::description() const {
    const uint16_t fields[3] = {uint16_t(uniqueCount_), uint16_t(capacity_), uint16_t(totalCount_)};
    return String::_classDescribe("Bag", fields, 3, 0x4);
}

void Bag::dealloc() {
    for (uint32_t s = 0; s < capacity_; ++s) {
        Object* k = slots_[s];
        slots_[s] = nullptr;
        if (isLive(k)) k->release();
    }
    std::free(slots_);
    std::free(counts_);
    std::free(order_);
    slots_ = nullptr;
    counts_ = nullptr;
    order_ = nullptr;
    uniqueCount_ = capacity_ = 0;
    totalCount_ = 0;
    Object::dealloc();
}
