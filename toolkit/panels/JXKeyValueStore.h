// JXKeyValueStore: typed settings (text, integer, boolean) kept between runs
// through the driver's settings operations, by domain and key. The standard
// store serves the shared domain; one store per named domain serves that
// domain and falls back to the standard one. Each store caches what it set or
// read and keeps registered defaults. Before a driver is installed (before
// the application exists) the store reaches the same files through this
// build's driver, unbooted; a build without a driver keeps nothing.
//
// Stored form: every value is text; integers as decimal text, booleans as
// "1" and "0". Backends use domains as file names and keys as key-file or INI
// keys, so names that would change the path or be misread there are refused
// (isValidDomain, isValidKey); spaces and non-ASCII letters are fine. A
// setter answers false, and caches nothing, when the backend did not keep
// the value.
//
// Sections: JXKVEntry · JXKeyValueStore.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Object.h"
#include "foundation/String.h"

enum : int32_t { JXKV_STRING = 0, JXKV_INT = 1, JXKV_BOOL = 2 };

// Values this long or longer are refused: 1 MiB with the terminator.
constexpr int32_t JX_KV_VALUE_LIMIT = 1 << 20;

// ---- JXKVEntry ------------------------------------------------------------------------------------
// One cached or registered value. Key and text are the entry's own copies.
class JX_API JXKVEntry : public Object {
    JX_CLASS(JXKVEntry, Object)
public:
    JXKVEntry() = default;

    Ref<String> description() const override;

    const char* key() const { return key_ ? key_->cString() : ""; }
    const char* str() const { return str_ ? str_->cString() : ""; }
    void setKey(const char* k);  // copies; null becomes ""
    void setStr(const char* s);  // copies; null becomes ""

    int32_t type = JXKV_STRING;
    int32_t num = 0;  // the value as a number; booleans 1 or 0

protected:
    void dealloc() override;

private:
    Ref<ByteBuffer> key_;
    Ref<ByteBuffer> str_;
};

// ---- JXKeyValueStore --------------------------------------------------------------------------------
class JX_API JXKeyValueStore : public Object {
    JX_CLASS(JXKeyValueStore, Object)
public:
    // Empty lists, no domain: reads and writes the shared domain without
    // being the standard store.
    JXKeyValueStore();

    // The one standard store, kept for the life of the process.
    static Ref<JXKeyValueStore> standard();
    // Null or "": the standard store. Otherwise the one store of that domain
    // (case-sensitive), made on first use. A refused domain (isValidDomain)
    // gives a store that never reaches the backend: its setters answer false
    // and it reads only its registered defaults; the refusal is logged once.
    static Ref<JXKeyValueStore> forDomain(const char* domain);
    // A domain is refused when empty or null, when it starts with '.', holds
    // '/', '\\', a control character or one of <>:"|?*[], has a space at
    // either end, is a Windows device name (CON, NUL, COM1...), is longer
    // than 200 bytes, or is not UTF-8.
    static bool isValidDomain(const char* name);
    // A key is refused when empty or null, when it holds a line break or
    // other control character, '=', '[' or ']', starts with '#' or ';', has a
    // space or tab at either end, or is not UTF-8.
    static bool isValidKey(const char* name);
    // Two nulls are equal, a null and a text are not.
    static bool streq(const char* a, const char* b);
    // The first entry of list whose key is key (borrowed from the list), or null.
    static JXKVEntry* find(const Array* list, const char* key);

    // ---- operations (slot order) ----
    virtual bool boolFor(const char* key);
    // Asks the backend for the key in this store's domain and caches a hit.
    virtual Ref<JXKVEntry> cacheFetched(const char* key);
    // The domain, or "" for the shared domain.
    virtual const char* domainName() const;
    // Whether this store's own cache holds the key after resolving it.
    virtual bool hasKey(const char* key);
    virtual int32_t intFor(const char* key);
    // Drops the cache (defaults stay): the next reads ask the backend again.
    virtual void invalidate();
    // Registration and the setters refuse invalid keys (false); the setters
    // also refuse texts of JX_KV_VALUE_LIMIT bytes or more, and answer false
    // with the cache unchanged when the backend fails to keep the value.
    virtual bool registerBool(const char* key, bool value);
    virtual bool registerInt(const char* key, int32_t value);
    virtual bool registerString(const char* key, const char* value);
    // Removes the key from the backend, then every entry with the key from
    // the cache (a key the list holds twice leaves no survivor that the
    // backend no longer has); false (the cache unchanged) when the backend
    // could not remove it. A key that was
    // not stored is removed: nothing stays.
    virtual bool removeKey(const char* key);
    // Own cache, own domain, then (domain stores) the standard store's cache
    // and domain, then own registered defaults; null when nothing has it.
    virtual Ref<JXKVEntry> resolve(const char* key);
    virtual bool setBool(const char* key, bool value);
    virtual bool setInt(const char* key, int32_t value);
    virtual bool setString(const char* key, const char* value);
    // Writes through the driver (or, before one is installed, this build's
    // driver unbooted); false when the backend did not keep it.
    virtual bool store(const char* key, const char* value);
    // A copy of the resolved text, or null.
    virtual Ref<String> stringFor(const char* key);
    virtual JXKVEntry* upsert(const char* key);
    virtual JXKVEntry* upsertRegistered(const char* key);

    // The cache, in the order values entered it. The store finds a key in it
    // through an index of its own that follows the list's changes made by the
    // store's operations, and a list set here or changed in length.
    Ref<Array> entries;
    Ref<Array> registered;  // registered defaults, in first-registration order

protected:
    void dealloc() override;

private:
    struct CacheIndex;
    // The first cache entry with the key (borrowed), or null; its position in *at.
    JXKVEntry* cached(const char* key, uint32_t* at = nullptr);
    void appendCached(JXKVEntry* e);

    Ref<ByteBuffer> domain_;  // own copy; null for the shared domain
    bool refused_ = false;    // a domain name no backend is given
    CacheIndex* index_ = nullptr;
};
