// Cache. Sections: entries · recency list · operations.
#include "foundation/Cache.h"

#include "foundation/Map.h"
#include "foundation/String.h"

JX_DEFINE_CLASS_NAMED(CacheEntry, "_CacheEntry", Object)
JX_DEFINE_CLASS(Cache, Object)

// ---- entries ---------------------------------------------------------------------
void CacheEntry::dealloc() {
    key = nullptr;
    value = nullptr;
    prev = nullptr;
    next = nullptr;
    Object::dealloc();
}

Cache::Cache() : map_(make<Map>()) {}

Ref<CacheEntry> Cache::_entryFor(const char* key) const {
    if (!key || map_->count() == 0) return nullptr;
    Ref<Object> found = map_->get(String::withCString(key));
    return jxCast<CacheEntry>(found.get());  // anything else counts as missing
}

// ---- recency list ------------------------------------------------------------------
void Cache::_pushFirst(CacheEntry* e) {
    e->prev = nullptr;
    e->next = head_;
    if (head_) head_->prev = e;
    head_ = e;
    if (!tail_) tail_ = e;
}

void Cache::_unlink(CacheEntry* e) {
    Ref<CacheEntry> keep(e);  // the neighbours' links may hold the last references
    if (e->prev) e->prev->next = e->next;
    else head_ = e->next;
    if (e->next) e->next->prev = e->prev;
    else tail_ = e->prev;
    e->prev = nullptr;
    e->next = nullptr;
}

void Cache::_evictToFit() {
    while (int64_t(map_->count()) > int64_t(capacity_)) {
        Ref<CacheEntry> t = tail_;
        if (!t) return;
        _unlink(t);
        map_->remove(t->key);
    }
}

// ---- operations ----------------------------------------------------------------------
void Cache::set(const char* key, Object* value) {
    if (!key) return;
    if (Ref<CacheEntry> e = _entryFor(key)) {
        e->value = value;
        _unlink(e);
        _pushFirst(e);
        return;
    }
    Ref<CacheEntry> e = make<CacheEntry>();
    e->key = String::withCString(key);
    e->value = value;
    map_->set(e->key, e);
    _pushFirst(e);
    _evictToFit();
}

Ref<Object> Cache::get(const char* key) {
    Ref<CacheEntry> e = _entryFor(key);
    if (!e) return nullptr;
    _unlink(e);
    _pushFirst(e);
    return e->value;
}

bool Cache::contains(const char* key) const { return _entryFor(key) != nullptr; }

void Cache::remove(const char* key) {
    Ref<CacheEntry> e = _entryFor(key);
    if (!e) return;
    _unlink(e);
    map_->remove(e->key);
}

void Cache::removeAll() {
    while (Ref<CacheEntry> t = tail_) _unlink(t);
    map_->removeAll();
}

uint32_t Cache::count() const { return map_->count(); }

void Cache::setCapacity(int32_t n) {
    capacity_ = n <= 0 ? 1 : n;
    _evictToFit();
}

Ref<String> Cache::description() const {
    const uint16_t fields[1] = {uint16_t(capacity_)};
    return String::_classDescribe("Cache", fields, 1, 0x1);
}

void Cache::dealloc() {
    // Break every two-way link, or the entries would keep each other alive.
    if (map_) removeAll();
    map_ = nullptr;
    head_ = nullptr;
    tail_ = nullptr;
    Object::dealloc();
}
