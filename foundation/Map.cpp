// Map implementation.
//
// Sections: helpers · creation · raw slots · lookup · editing · reading ·
// teardown.
#include "foundation/Map.h"

#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "foundation/Array.h"
#include "foundation/Set.h"

JX_DEFINE_CLASS(Map, Object, {Protocol::Copying, JX_OP_COPY},
                {Protocol::Enumerable, JX_OP_ENUMERABLE_ALL})

// ---- helpers ---------------------------------------------------------------------------
namespace {

constexpr uint32_t kNotFound = 0xFFFFFFFFu;
constexpr uint32_t kMinCapacity = 16;
constexpr uint32_t kMaxCapacity = 0x80000000u;

inline Object* tombstone() { return reinterpret_cast<Object*>(uintptr_t(1)); }
// A key word that holds a key (not empty, not a tombstone).
inline bool isLive(const Object* k) { return reinterpret_cast<uintptr_t>(k) > 1; }

// Null and the two markers are passed over by the object runtime itself.
inline void _map_arc_retain(const Object* o) { jxRetain(o); }
inline void _map_arc_release(const Object* o) { jxRelease(o); }
inline void _map_slots_free(void* slots) { std::free(slots); }
inline void _map_order_free(uint32_t* order) { std::free(order); }

uint32_t* newOrder(uint32_t capacity) {
    return static_cast<uint32_t*>(std::malloc(size_t(capacity) * sizeof(uint32_t)));
}

// The load rule: only live entries count, tombstones do not.
inline bool mustGrow(uint32_t count, uint32_t capacity) {
    return uint64_t(count + 1) * 4 > uint64_t(capacity) * 3 && capacity < kMaxCapacity;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------
Ref<Map> Map::withCapacity(uint32_t n) {
    Ref<Map> m = make<Map>();
    m->_growTo(n);
    return m;
}

Ref<Object> Map::copy() const {
    Ref<Map> m = make<Map>();
    m->_growTo(count_);
    // Same insertion order; the tombstones stay behind.
    for (uint32_t j = 0; j < count_; ++j) m->set(_readKey(order_[j]), _readVal(order_[j]));
    return m;
}

Ref<String> Map::description() const {
    const uint16_t fields[2] = {static_cast<uint16_t>(count_), static_cast<uint16_t>(capacity_)};
    return String::_classDescribe("Map", fields, 2, 0);
}

// ---- raw slots ----------------------------------------------------------------------------
Object* Map::_readKey(uint32_t s) const { return slots_[s].key; }
Object* Map::_readVal(uint32_t s) const { return slots_[s].value; }
void Map::_writeKey(uint32_t s, Object* k) { slots_[s].key = k; }
void Map::_writeVal(uint32_t s, Object* v) { slots_[s].value = v; }

void Map::_growTo(uint32_t n) {
    if (slots_) return;  // only a table without buffers is sized this way
    uint32_t c = kMinCapacity;
    while (c < n && c < kMaxCapacity) c *= 2;
    slots_ = static_cast<Slot*>(std::calloc(c, sizeof(Slot)));
    order_ = newOrder(c);
    capacity_ = c;
}

void Map::_resize(uint32_t n) {
    // Live entries move to their first empty slot in the new table, in
    // insertion order; tombstones are left behind, no counts change. Each
    // key is hashed again, as a fresh insertion would be. A hash that throws
    // takes the new buffers with it and leaves the table as it was.
    struct Fresh {
        Slot* slots;
        uint32_t* order;
        ~Fresh() {
            _map_slots_free(slots);
            _map_order_free(order);
        }
    } fresh{static_cast<Slot*>(std::calloc(n, sizeof(Slot))), newOrder(n)};
    const uint32_t mask = n - 1;
    for (uint32_t j = 0; j < count_; ++j) {
        uint32_t from = order_[j];
        Object* k = _readKey(from);
        uint32_t h = k->hash();
        uint32_t s = h & mask;
        while (fresh.slots[s].key) s = (s + 1) & mask;
        fresh.slots[s] = {k, _readVal(from), h};
        fresh.order[j] = s;
    }
    std::swap(slots_, fresh.slots);
    std::swap(order_, fresh.order);  // the old buffers go with fresh
    capacity_ = n;
    tombstones_ = 0;
}

// ---- lookup ---------------------------------------------------------------------------------
// A Map that is exactly a Map (not a subclass) reads its slots directly and
// compares the stored hashes first: keys whose hashes differ cannot be equal,
// so equals runs only for the keys that may match. Plain String keys, the
// common case, need no protecting reference around the stored key, since
// String's equals runs no outside code. A subclass takes the general path
// through the virtual accessors it may override.
namespace {

inline bool isPlainString(const Object* o) { return typeid(*o) == typeid(String); }

}  // namespace

bool Map::isPlainMap() const { return typeid(*this) == typeid(Map); }

uint32_t Map::lookup(const Object* key) const {
    if (!isPlainMap()) return _findSlot(key);
    return key ? findSlotPlain(key, key->hash()) : kNotFound;
}

uint32_t Map::_findSlot(const Object* key) const {
    if (!isPlainMap()) return findSlotVirtual(key);
    return key ? findSlotPlain(key, key->hash()) : kNotFound;
}

uint32_t Map::findSlotPlain(const Object* key, uint32_t h) const {
    if (!capacity_) return kNotFound;
    const uint32_t mask = capacity_ - 1;
    uint32_t tomb = kNotFound;
    if (isPlainString(key)) {
        const String* text = static_cast<const String*>(key);
        const uint32_t len = text->byteLength();
        const Slot* slots = slots_;
        for (uint32_t i = 0; i <= mask; ++i) {
            uint32_t s = ((h & mask) + i) & mask;
            const Slot& slot = slots[s];
            if (!slot.key) return tomb != kNotFound ? tomb : s;
            if (slot.key == tombstone()) {
                if (tomb == kNotFound) tomb = s;
                continue;
            }
            if (slot.hash != h) continue;
            if (isPlainString(slot.key)) {
                auto* stored = static_cast<const String*>(slot.key);
                if (stored->byteLength() == len && text->equals(stored)) return s;
            } else if (text->String::equals(static_cast<const Object*>(slot.key))) {
                return s;
            }
        }
        return tomb;
    }
    for (uint32_t i = 0; i <= mask && i < capacity_; ++i) {
        // equals may change the table: read it afresh on every step
        uint32_t s = ((h & mask) + i) & mask;
        Object* k = slots_[s].key;
        if (!k) return tomb != kNotFound ? tomb : s;
        if (k == tombstone()) {
            if (tomb == kNotFound) tomb = s;
            continue;
        }
        if (slots_[s].hash != h) continue;
        Ref<Object> keep(k);  // equals may drop the last other reference to k
        if (key->equals(k)) return s;
    }
    return tomb;
}

uint32_t Map::findSlotVirtual(const Object* key) const {
    if (!key) return kNotFound;
    const uint32_t h = key->hash();  // first, also on an empty table
    if (!capacity_) return kNotFound;
    const uint32_t mask = capacity_ - 1;
    uint32_t tomb = kNotFound;
    for (uint32_t i = 0; i < capacity_; ++i) {
        uint32_t s = ((h & mask) + i) & mask;
        Object* k = _readKey(s);
        if (!k) return tomb != kNotFound ? tomb : s;
        if (k == tombstone()) {
            if (tomb == kNotFound) tomb = s;
            continue;
        }
        Ref<Object> keep(k);  // equals may drop the last other reference to k
        if (key->equals(k)) return s;
    }
    return tomb;
}

// ---- editing ---------------------------------------------------------------------------------
// Every edit leaves the table consistent before it releases anything, so a
// dealloc started by a release finds the map in its new state.
void Map::set(Object* key, Object* value) {
    if (!key) return;
    Ref<const Map> keep(this);  // a key's hash or equals may drop the last outside reference
    if (!capacity_) _growTo(kMinCapacity);
    if (mustGrow(count_, capacity_)) _resize(capacity_ * 2);
    const bool plain = isPlainMap();
    uint32_t h = 0;
    uint32_t s;
    if (plain) {
        h = key->hash();
        s = findSlotPlain(key, h);
    } else {
        s = _findSlot(key);
    }
    if (s == kNotFound) return;
    _map_arc_retain(key);
    _map_arc_retain(value);
    Object* oldKey = _readKey(s);
    Object* oldVal = isLive(oldKey) ? _readVal(s) : nullptr;
    if (oldKey == tombstone()) --tombstones_;
    _writeKey(s, key);
    _writeVal(s, value);
    if (plain) slots_[s].hash = h;
    if (isLive(oldKey)) {
        // The entry keeps its place in the order.
        _map_arc_release(oldKey);
        _map_arc_release(oldVal);
        return;
    }
    order_[count_] = s;
    ++count_;
}

void Map::remove(const Object* key) {
    if (!count_ || !key) return;
    Ref<const Map> keep(this);
    uint32_t s = lookup(key);
    if (s == kNotFound) return;
    Object* k = _readKey(s);
    if (!isLive(k)) return;
    Object* v = _readVal(s);
    _writeKey(s, tombstone());
    _writeVal(s, nullptr);
    for (uint32_t j = 0; j < count_; ++j) {
        if (order_[j] != s) continue;
        std::memmove(order_ + j, order_ + j + 1, sizeof(uint32_t) * (count_ - j - 1));
        break;
    }
    --count_;
    // The entry is out of the table: its key and value are let go however
    // the rebuild ends, a key's hash that throws included.
    struct Release {
        Object* k;
        Object* v;
        ~Release() {
            _map_arc_release(k);
            _map_arc_release(v);
        }
    } release{k, v};
    // Rebuilt at the same size: same order, same answers, short probes again.
    if (jxhash::mustRebuild(++tombstones_, capacity_)) _resize(capacity_);
}

void Map::removeAll() {
    if (!capacity_) return;
    Ref<const Map> keep(this);
    count_ = 0;
    // Live slots become empty, not tombstones; tombstones stay as they are.
    for (uint32_t s = 0; s < capacity_; ++s) {
        Object* k = _readKey(s);
        if (!isLive(k)) continue;
        Object* v = _readVal(s);
        _writeKey(s, nullptr);
        _writeVal(s, nullptr);
        _map_arc_release(k);
        _map_arc_release(v);
    }
}

// ---- reading ---------------------------------------------------------------------------------
uint32_t Map::count() const { return count_; }
uint32_t Map::enumLength() const { return count_; }
bool Map::isEmpty() const { return count_ == 0; }

Ref<Object> Map::get(const Object* key) const {
    if (!count_) return nullptr;
    if (isPlainMap()) {
        if (!key) return nullptr;
        uint32_t s = findSlotPlain(key, key->hash());
        if (s == kNotFound || !isLive(slots_[s].key)) return nullptr;
        return Ref<Object>(slots_[s].value);
    }
    uint32_t s = _findSlot(key);
    if (s == kNotFound || !isLive(_readKey(s))) return nullptr;
    return Ref<Object>(_readVal(s));
}

bool Map::containsKey(const Object* key) const {
    if (!count_) return false;
    uint32_t s = lookup(key);
    return s != kNotFound && isLive(_readKey(s));
}

bool Map::contains(const Object* key) const {
    Ref<const Map> keep(this);
    return get(key) != nullptr;
}

Ref<Object> Map::getOrDefault(const Object* key, Object* fallback) const {
    return containsKey(key) ? get(key) : Ref<Object>(fallback);
}

Ref<Object> Map::enumAt(uint32_t i) const {
    return i < count_ ? Ref<Object>(_readKey(order_[i])) : nullptr;
}

Ref<Array> Map::allKeys() const {
    Ref<Array> a = Array::withCapacity(count_);
    for (uint32_t j = 0; j < count_; ++j) a->add(_readKey(order_[j]));
    return a;
}

Ref<Array> Map::allValues() const {
    Ref<Array> a = Array::withCapacity(count_);
    for (uint32_t j = 0; j < count_; ++j) a->add(_readVal(order_[j]));
    return a;
}

// ---- teardown ----------------------------------------------------------------------------------
void Map::dealloc() {
    uint32_t cap = capacity_;
    count_ = 0;
    for (uint32_t s = 0; s < cap; ++s) {
        Object* k = _readKey(s);
        if (!isLive(k)) continue;
        _map_arc_release(k);
        _map_arc_release(_readVal(s));
    }
    _map_slots_free(slots_);
    _map_order_free(order_);
    slots_ = nullptr;
    order_ = nullptr;
    capacity_ = 0;
    Object::dealloc();
}
