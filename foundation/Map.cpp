// Map implementation.
//
// Sections: helpers · creation · raw slots · lookup · editing · reading ·
// teardown.
#include "foundation/Map.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Array.h"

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
inline void _map_slots_free(Object** pairs) { std::free(pairs); }
inline void _map_order_free(uint32_t* order) { std::free(order); }

Object** newPairs(uint32_t capacity) {
    return static_cast<Object**>(std::calloc(size_t(capacity) * 2, sizeof(Object*)));
}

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
Object* Map::_readKey(uint32_t s) const { return pairs_[2 * size_t(s)]; }
Object* Map::_readVal(uint32_t s) const { return pairs_[2 * size_t(s) + 1]; }
void Map::_writeKey(uint32_t s, Object* k) { pairs_[2 * size_t(s)] = k; }
void Map::_writeVal(uint32_t s, Object* v) { pairs_[2 * size_t(s) + 1] = v; }

void Map::_growTo(uint32_t n) {
    if (pairs_) return;  // only a table without buffers is sized this way
    uint32_t c = kMinCapacity;
    while (c < n && c < kMaxCapacity) c *= 2;
    pairs_ = newPairs(c);
    order_ = newOrder(c);
    capacity_ = c;
}

void Map::_resize(uint32_t n) {
    // Live entries move to their first empty slot in the new table, in
    // insertion order; tombstones are left behind, no counts change.
    Object** fresh = newPairs(n);
    uint32_t* freshOrder = newOrder(n);
    const uint32_t mask = n - 1;
    for (uint32_t j = 0; j < count_; ++j) {
        uint32_t from = order_[j];
        Object* k = _readKey(from);
        uint32_t s = k->hash() & mask;
        while (fresh[2 * size_t(s)]) s = (s + 1) & mask;
        fresh[2 * size_t(s)] = k;
        fresh[2 * size_t(s) + 1] = _readVal(from);
        freshOrder[j] = s;
    }
    _map_slots_free(pairs_);
    _map_order_free(order_);
    pairs_ = fresh;
    order_ = freshOrder;
    capacity_ = n;
}

// ---- lookup ---------------------------------------------------------------------------------
uint32_t Map::_findSlot(const Object* key) const {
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
    uint32_t s = _findSlot(key);
    if (s == kNotFound) return;
    _map_arc_retain(key);
    _map_arc_retain(value);
    Object* oldKey = _readKey(s);
    if (isLive(oldKey)) {
        Object* oldVal = _readVal(s);
        _writeKey(s, key);
        _writeVal(s, value);
        _map_arc_release(oldKey);
        _map_arc_release(oldVal);
        return;
    }
    _writeKey(s, key);
    _writeVal(s, value);
    order_[count_] = s;
    ++count_;
}

void Map::remove(const Object* key) {
    if (!count_ || !key) return;
    Ref<const Map> keep(this);
    uint32_t s = _findSlot(key);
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
    _map_arc_release(k);
    _map_arc_release(v);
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
    uint32_t s = _findSlot(key);
    if (s == kNotFound || !isLive(_readKey(s))) return nullptr;
    return Ref<Object>(_readVal(s));
}

bool Map::containsKey(const Object* key) const {
    if (!count_) return false;
    uint32_t s = _findSlot(key);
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
    _map_slots_free(pairs_);
    _map_order_free(order_);
    pairs_ = nullptr;
    order_ = nullptr;
    capacity_ = 0;
    Object::dealloc();
}
