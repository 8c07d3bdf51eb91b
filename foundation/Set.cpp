// Set. Sections: table · members · set algebra · description and teardown.
#include "foundation/Set.h"

#include <cstdlib>
#include <utility>

#include "foundation/Array.h"
#include "foundation/String.h"

JX_DEFINE_CLASS(Set, Object, {Protocol::Copying, JX_OP_COPY}, {Protocol::Enumerable, JX_OP_ENUMERABLE_ALL})

using namespace jxhash;

// ---- table ------------------------------------------------------------------------
void Set::_growTo(uint32_t n) {
    capacity_ = capacityFor(n);
    slots_ = static_cast<Object**>(std::calloc(capacity_, sizeof(Object*)));
    order_ = static_cast<uint32_t*>(std::calloc(capacity_, sizeof(uint32_t)));
}

void Set::_resize(uint32_t n) {
    // A member's hash that throws takes the new buffers with it and leaves
    // the table as it was.
    struct Fresh {
        Object** slots;
        uint32_t* order;
        ~Fresh() {
            std::free(slots);
            std::free(order);
        }
    } fresh{static_cast<Object**>(std::calloc(n, sizeof(Object*))),
            static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)))};
    for (uint32_t j = 0; j < count_; ++j) {
        Object* k = slots_[order_[j]];
        uint32_t s = firstEmpty(fresh.slots, n, k->hash());
        fresh.slots[s] = k;
        fresh.order[j] = s;
    }
    std::swap(slots_, fresh.slots);
    std::swap(order_, fresh.order);  // the old buffers go with fresh
    capacity_ = n;
    tombstones_ = 0;
}

uint32_t Set::_findSlot(const Object* key) const { return findSlot(slots_, capacity_, key); }

Ref<Set> Set::withCapacity(uint32_t n) {
    Ref<Set> s = make<Set>();
    s->_growTo(n);
    return s;
}

// ---- members ----------------------------------------------------------------------
void Set::add(Object* x) {
    if (!x) return;
    Ref<Set> keep(this);  // a hash or equals may drop the last outside reference
    if (!capacity_) _growTo(16);
    if (mustGrow(count_, capacity_)) _resize(capacity_ * 2);
    uint32_t s = _findSlot(x);
    if (s == kNotFound || isLive(slots_[s])) return;  // an equal member stays
    if (slots_[s] == tombstone()) --tombstones_;
    x->retain();
    slots_[s] = x;
    order_[count_++] = s;
}

bool Set::contains(const Object* x) const {
    if (!count_ || !x) return false;
    Ref<const Set> keep(this);
    uint32_t s = _findSlot(x);
    return s != kNotFound && isLive(slots_[s]);
}

void Set::remove(const Object* x) {
    if (!count_ || !x) return;
    Ref<Set> keep(this);
    uint32_t s = _findSlot(x);
    if (s == kNotFound || !isLive(slots_[s])) return;
    Object* k = slots_[s];
    slots_[s] = tombstone();
    orderRemove(order_, count_, s);
    --count_;
    // The member is out of the table: it is let go however the rebuild ends.
    struct Release {
        Object* k;
        ~Release() { k->release(); }
    } release{k};
    if (mustRebuild(++tombstones_, capacity_)) _resize(capacity_);
}

void Set::removeAll() {
    if (!capacity_) return;
    Ref<Set> keep(this);
    // Empty the table before releasing, so teardown code that looks at the set
    // sees it consistent.
    uint32_t n = count_;
    count_ = 0;
    for (uint32_t j = 0; j < n; ++j) {
        Object* k = slots_[order_[j]];
        slots_[order_[j]] = nullptr;
        k->release();
    }
    // Tombstones become empty too: nothing is live any more.
    for (uint32_t s = 0; s < capacity_; ++s) slots_[s] = nullptr;
    tombstones_ = 0;
}

Ref<Object> Set::enumAt(uint32_t i) const { return i < count_ ? Ref<Object>(slots_[order_[i]]) : nullptr; }

Ref<Array> Set::allObjects() const {
    Ref<Array> a = Array::withCapacity(count_);
    for (uint32_t j = 0; j < count_; ++j) a->add(slots_[order_[j]]);
    return a;
}

Ref<Set> Set::withArray(const Array* array) {
    Ref<Set> s = make<Set>();
    if (!array) return s;
    uint32_t n = array->enumLength();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> e = array->enumAt(i);
        if (e) s->add(e);
    }
    return s;
}

Ref<Set> Set::copySet() const { return withArray(allObjects()); }
Ref<Object> Set::copy() const { return copySet(); }

// ---- set algebra ---------------------------------------------------------------------
Ref<Set> Set::unionWith(const Set* other) const {
    Ref<Set> r = make<Set>();
    for (uint32_t j = 0; j < count_; ++j) r->add(slots_[order_[j]]);
    if (other)
        for (uint32_t j = 0; j < other->count_; ++j) r->add(other->slots_[other->order_[j]]);
    return r;
}

Ref<Set> Set::intersect(const Set* other) const {
    Ref<Set> r = make<Set>();
    if (!other) return r;
    for (uint32_t j = 0; j < count_; ++j)
        if (other->contains(slots_[order_[j]])) r->add(slots_[order_[j]]);
    return r;
}

Ref<Set> Set::subtract(const Set* other) const {
    Ref<Set> r = make<Set>();
    for (uint32_t j = 0; j < count_; ++j)
        if (!other || !other->contains(slots_[order_[j]])) r->add(slots_[order_[j]]);
    return r;
}

Ref<Set> Set::symmetricDifference(const Set* other) const {
    Ref<Set> r = subtract(other);
    if (other)
        for (uint32_t j = 0; j < other->count_; ++j)
            if (!contains(other->slots_[other->order_[j]])) r->add(other->slots_[other->order_[j]]);
    return r;
}

bool Set::isSubsetOf(const Set* other) const {
    if (!other) return count_ == 0;
    for (uint32_t j = 0; j < count_; ++j)
        if (!other->contains(slots_[order_[j]])) return false;
    return true;
}

bool Set::isSupersetOf(const Set* other) const { return !other || other->isSubsetOf(this); }

bool Set::intersects(const Set* other) const {
    if (!other) return false;
    for (uint32_t j = 0; j < count_; ++j)
        if (other->contains(slots_[order_[j]])) return true;
    return false;
}

bool Set::equalsSet(const Set* other) const {
    if (!other) return count_ == 0;
    return count_ == other->count_ && isSubsetOf(other);
}

// ---- description and teardown -----------------------------------------------------------
Ref<String> Set::description() const {
    const uint16_t fields[2] = {uint16_t(count_), uint16_t(capacity_)};
    return String::_classDescribe("Set", fields, 2, 0);
}

void Set::dealloc() {
    for (uint32_t s = 0; s < capacity_; ++s) {
        Object* k = slots_[s];
        slots_[s] = nullptr;
        if (isLive(k)) k->release();
    }
    std::free(slots_);
    std::free(order_);
    slots_ = nullptr;
    order_ = nullptr;
    count_ = capacity_ = 0;
    Object::dealloc();
}
