// Cache: a least-recently-used cache of objects keyed by C strings. A Map from
// key Strings to entries, plus a doubly linked recency list; when more entries
// are held than the capacity allows, the least recently used go first.
#pragma once

#include <cstdint>

#include "foundation/Object.h"

class Map;

// One cached entry; every field is a strong reference, so the cache breaks the
// two-way links whenever it takes an entry out.
class JX_API CacheEntry : public Object {
    JX_CLASS(CacheEntry, Object)
public:
    CacheEntry() = default;

    Ref<String> key;
    Ref<Object> value;
    Ref<CacheEntry> prev;  // towards the most recently used end
    Ref<CacheEntry> next;  // towards the least recently used end

protected:
    void dealloc() override;
};

class JX_API Cache : public Object {
    JX_CLASS(Cache, Object)
public:
    Cache();

    Ref<String> description() const override;

    // A null key is never stored and never found.
    void set(const char* key, Object* value);
    Ref<Object> get(const char* key);  // makes the entry the most recently used
    bool contains(const char* key) const;  // leaves recency alone
    void remove(const char* key);
    void removeAll();
    uint32_t count() const;
    int32_t capacity() const { return capacity_; }
    void setCapacity(int32_t n);  // at least 1

    // ---- internals ----
    void _pushFirst(CacheEntry* e);
    void _unlink(CacheEntry* e);
    void _evictToFit();
    Ref<CacheEntry> _entryFor(const char* key) const;
    CacheEntry* _head() const { return head_; }
    CacheEntry* _tail() const { return tail_; }

protected:
    void dealloc() override;

private:
    Ref<Map> map_;
    Ref<CacheEntry> head_;
    Ref<CacheEntry> tail_;
    int32_t capacity_ = 16;
};
