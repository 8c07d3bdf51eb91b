// Map: a hash map from object keys to object values that remembers the order
// in which keys were first inserted. Keys match through Hashable (content for
// String, Number and Data, identity for other objects); keys and values are
// held strongly, and values may be null.
//
// The table: open addressing with linear probing over a power-of-two number of
// slots (16 at first, doubled whenever the next entry would fill more than
// three quarters), tombstones for removed entries, and an order list of the
// live slots in insertion order. Each slot also keeps its key's hash, so a
// probe that meets another key rarely has to look at it.
//
// Sections: creation · raw slots · operations · state.
#pragma once

#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"

class Array;

class JX_API Map : public Object, public Copying, public Enumerable {
    JX_CLASS(Map, Object)
public:
    // ---- creation ----
    Map() = default;
    // A map with room for n entries: the smallest power of two >= 16 and >= n.
    static Ref<Map> withCapacity(uint32_t n);

    Ref<String> description() const override;

    // ---- raw slots: no reference counting ----
    // A slot's key word is null when empty, the marker 1 for a removed entry,
    // else the key. _findSlot answers the slot holding a key equal to `key`,
    // else the slot where it belongs, else 0xFFFFFFFF.
    virtual uint32_t _findSlot(const Object* key) const;
    virtual void _growTo(uint32_t n);
    virtual Object* _readKey(uint32_t s) const;
    virtual Object* _readVal(uint32_t s) const;
    virtual void _resize(uint32_t n);
    virtual void _writeKey(uint32_t s, Object* k);
    virtual void _writeVal(uint32_t s, Object* v);

    // ---- operations, in slot order ----
    // Keys in insertion order, and their values in the same order.
    virtual Ref<Array> allKeys() const;
    virtual Ref<Array> allValues() const;
    // Whether the key maps to a non-null value.
    virtual bool contains(const Object* key) const;
    // Whether the key is present, whatever its value.
    virtual bool containsKey(const Object* key) const;
    Ref<Object> copy() const override;
    virtual uint32_t count() const;
    // The i-th key in insertion order; null when i >= count.
    Ref<Object> enumAt(uint32_t i) const override;
    uint32_t enumLength() const override;
    virtual Ref<Object> get(const Object* key) const;
    virtual Ref<Object> getOrDefault(const Object* key, Object* fallback) const;
    virtual bool isEmpty() const;
    virtual void remove(const Object* key);
    // Empties the map; the capacity stays.
    virtual void removeAll();
    // Inserts or replaces; a replaced key keeps its place in the order. A null
    // key is ignored.
    virtual void set(Object* key, Object* value);

    // Number of slots (0 before the first insertion), as the description shows.
    uint32_t capacity() const { return capacity_; }

protected:
    void dealloc() override;

private:
    struct Slot {
        Object* key;    // null: empty; the marker 1: removed; else a strong reference
        Object* value;  // strong reference or null; null in empty and removed slots
        uint32_t hash;  // the key's hash when it was stored
    };

    // A Map that is not a subclass reaches its slots without virtual calls;
    // a subclass goes through the virtual accessors it may override.
    bool isPlainMap() const;
    uint32_t lookup(const Object* key) const;
    uint32_t findSlotPlain(const Object* key, uint32_t hash) const;
    uint32_t findSlotVirtual(const Object* key) const;

    Slot* slots_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    uint32_t* order_ = nullptr;   // order_[0 .. count_-1]: live slots, oldest first
    uint32_t tombstones_ = 0;     // removed-entry markers in the table
};
