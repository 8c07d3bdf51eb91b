// Sections: process-wide state · JXKVEntry · names and lookups · stores ·
// backend access · resolution and reads · writes and defaults.
#include "toolkit/panels/JXKeyValueStore.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/Log.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/core/JXStr.h"
#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXKVEntry, Object)
JX_DEFINE_CLASS(JXKeyValueStore, Object)

// ---- process-wide state ---------------------------------------------------------------------------
namespace {
constexpr int32_t kFetchBufferSize = 1024;
// Shared by every first fetch; longer values are fetched again into a buffer
// that fits them.
char gJXKVBuf[kFetchBufferSize];
// A backend cuts a value that does not fit, some at a character boundary (up
// to three bytes short of a full buffer): a value this close to filling the
// buffer may have been cut and is fetched again into a larger one.
constexpr size_t kLongestCharacter = 4;
// Both live for the whole process and are never released.
JXKeyValueStore* gJXStandardDefaults = nullptr;
Array* gJXDomainStores = nullptr;

// Where settings are kept: the installed driver, else (before the
// application exists, or after it is gone) an instance of this build's driver
// that is never booted: its settings operations reach the same files without
// the window system. Null only in a build that carries no driver.
JXViewDriver* backend() {
    if (gDriver) return gDriver.get();
    static JXViewDriver* const unbooted = [] {
        Ref<JXViewDriver> d = JXPlatform::driver();
        if (d) d->retain();  // kept for the life of the process
        return d.get();
    }();
    return unbooted;
}

Ref<ByteBuffer> kvText(const char* s) {
    if (!s) s = "";
    return ByteBuffer::withBytes(s, uint32_t(std::strlen(s)));
}

bool validKey(const char* key, const char* what) {
    if (JXKeyValueStore::isValidKey(key)) return true;
    Log::warning("Settings: %s refused: not a key the settings file can hold (empty, a line break or "
                 "control character, '=', '[' or ']', a leading '#' or ';', spaces at either end, or not UTF-8)",
                 what);
    return false;
}

bool hasControl(const char* s) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return true;
    return false;
}

// Device names that Windows reserves whatever the extension.
bool reservedDeviceName(const char* s) {
    size_t n = std::strcspn(s, ".");
    while (n > 0 && s[n - 1] == ' ') --n;
    char up[5] = {};
    if (n < 3 || n > 4) return false;
    for (size_t i = 0; i < n; ++i) up[i] = char(s[i] >= 'a' && s[i] <= 'z' ? s[i] - 32 : s[i]);
    if (n == 3) return !std::strcmp(up, "CON") || !std::strcmp(up, "PRN") || !std::strcmp(up, "AUX") ||
                       !std::strcmp(up, "NUL");
    return (!std::strncmp(up, "COM", 3) || !std::strncmp(up, "LPT", 3)) && up[3] >= '1' && up[3] <= '9';
}

bool firstByteTrue(const char* s) {
    const char c = s ? s[0] : 0;
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}
}  // namespace

// ---- JXKVEntry --------------------------------------------------------------------------------------
void JXKVEntry::setKey(const char* k) { key_ = kvText(k); }
void JXKVEntry::setStr(const char* s) { str_ = kvText(s); }

void JXKVEntry::dealloc() {
    key_ = nullptr;
    str_ = nullptr;
    Object::dealloc();
}

Ref<String> JXKVEntry::description() const {
    const uint16_t f[2] = {uint16_t(type), uint16_t(num)};
    return String::_classDescribe("JXKVEntry", f, 2, 0x03);
}

// ---- names and lookups ------------------------------------------------------------------------------
// The one place that decides which names every driver's backend is given.
// A domain names a file (or a section) in the settings folder: anything that
// could change the path or that some file system cannot hold is refused. A key
// is a line of a key file or INI section: what would be misread there is
// refused. Spaces and letters beyond ASCII are ordinary names.
constexpr size_t kDomainMaxBytes = 200;  // with ".conf", well inside NAME_MAX

bool JXKeyValueStore::isValidDomain(const char* name) {
    if (!name || !*name || *name == '.') return false;  // hidden files, "." and ".."
    if (std::strlen(name) > kDomainMaxBytes) return false;
    if (std::strpbrk(name, "/\\<>:\"|?*[]")) return false;
    const size_t n = std::strlen(name);
    if (name[0] == ' ' || name[n - 1] == ' ') return false;  // Windows drops the spaces at the end
    return !hasControl(name) && JXStr::isUtf8(name) &&
           !reservedDeviceName(name);
}

bool JXKeyValueStore::isValidKey(const char* name) {
    if (!name || !*name) return false;
    const size_t n = std::strlen(name);
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (blank(name[0]) || blank(name[n - 1])) return false;  // trimmed on reading
    if (name[0] == '#' || name[0] == ';') return false;       // a comment line
    if (std::strpbrk(name, "=[]")) return false;
    return !hasControl(name) && JXStr::isUtf8(name);
}

bool JXKeyValueStore::streq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

JXKVEntry* JXKeyValueStore::find(const Array* list, const char* key) {
    if (!list) return nullptr;
    const uint32_t n = list->count();
    for (uint32_t i = 0; i < n; ++i) {
        // The list keeps the entry alive once the temporary reference goes.
        JXKVEntry* e = static_cast<JXKVEntry*>(list->get(i).get());
        if (streq(e->key(), key)) return e;
    }
    return nullptr;
}

// ---- the cache's index ----------------------------------------------------------------------------------
// Key -> position of its first entry in `entries`, for the list it was built
// on at the length it had then. The store's own changes keep it current; a
// list replaced, or changed in length, from outside rebuilds it; a position
// whose entry no longer has the key is found out and rebuilds it too.
struct JXKeyValueStore::CacheIndex {
    const Array* list = nullptr;
    uint32_t count = 0;
    std::unordered_map<std::string, uint32_t> at;

    void rebuild(const Array* l) {
        list = l;
        count = l ? l->count() : 0;
        at.clear();
        at.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            at.emplace(static_cast<JXKVEntry*>(l->get(i).get())->key(), i);  // the first one stays
    }
    bool current(const Array* l) const { return list == l && count == (l ? l->count() : 0); }
};

JXKVEntry* JXKeyValueStore::cached(const char* key, uint32_t* at) {
    if (!key || !entries) return nullptr;
    if (!index_) index_ = new CacheIndex;
    if (!index_->current(entries.get())) index_->rebuild(entries.get());
    for (int pass = 0; pass < 2; ++pass) {
        const auto it = index_->at.find(key);
        if (it == index_->at.end()) return nullptr;
        // The list keeps the entry alive once the temporary reference goes.
        JXKVEntry* e = static_cast<JXKVEntry*>(entries->get(it->second).get());
        if (e && streq(e->key(), key)) {
            if (at) *at = it->second;
            return e;
        }
        index_->rebuild(entries.get());
    }
    return nullptr;
}

void JXKeyValueStore::appendCached(JXKVEntry* e) {
    const bool wasCurrent = index_ && index_->current(entries.get());
    entries->add(e);
    if (!wasCurrent) return;  // rebuilt at the next look-up
    index_->at.emplace(e->key(), entries->count() - 1);
    index_->count = entries->count();
}

// ---- stores -------------------------------------------------------------------------------------------
JXKeyValueStore::JXKeyValueStore() : entries(make<Array>()), registered(make<Array>()) {}

void JXKeyValueStore::dealloc() {
    entries = nullptr;
    registered = nullptr;
    domain_ = nullptr;
    delete index_;
    index_ = nullptr;
    Object::dealloc();
}

Ref<JXKeyValueStore> JXKeyValueStore::standard() {
    if (!gJXStandardDefaults) gJXStandardDefaults = make<JXKeyValueStore>().detach();
    return Ref<JXKeyValueStore>(gJXStandardDefaults);
}

Ref<JXKeyValueStore> JXKeyValueStore::forDomain(const char* domain) {
    if (!domain || !*domain) return standard();
    if (!gJXDomainStores) gJXDomainStores = make<Array>().detach();
    const uint32_t n = gJXDomainStores->count();
    for (uint32_t i = 0; i < n; ++i) {
        JXKeyValueStore* s = static_cast<JXKeyValueStore*>(gJXDomainStores->get(i).get());
        if (streq(s->domainName(), domain)) return Ref<JXKeyValueStore>(s);
    }
    Ref<JXKeyValueStore> s = make<JXKeyValueStore>();
    s->domain_ = kvText(domain);
    // A refused name still gets its one store, so the warning comes once: it
    // keeps registered defaults but never reaches the backend.
    if (!isValidDomain(domain)) {
        s->refused_ = true;
        Log::warning("Settings: domain refused: a name with '/', '\\', a leading '.', a control character, "
                     "one of <>:\"|?*[], spaces at either end, a device name, more than 200 bytes, or not "
                     "UTF-8; its settings are neither read nor written");
    }
    gJXDomainStores->add(s.get());
    return s;
}

const char* JXKeyValueStore::domainName() const { return domain_ ? domain_->cString() : ""; }

// ---- backend access -------------------------------------------------------------------------------------
Ref<JXKVEntry> JXKeyValueStore::cacheFetched(const char* key) {
    JXViewDriver* d = backend();
    if (!d || refused_ || !isValidKey(key)) return nullptr;
    char* buf = gJXKVBuf;
    int32_t cap = kFetchBufferSize;
    std::unique_ptr<char[]> larger;
    for (;;) {
        buf[0] = 0;
        if (!d->settingGet(domainName(), key, buf, cap)) return nullptr;
        const size_t len = strnlen(buf, size_t(cap));
        if (len + kLongestCharacter < size_t(cap)) break;
        if (cap > JX_KV_VALUE_LIMIT) {
            Log::warning("Settings: stored value too long to read (limit %d bytes)", JX_KV_VALUE_LIMIT - 1);
            return nullptr;
        }
        // The last size leaves room past the longest allowed value, so it
        // never looks cut.
        cap = cap < JX_KV_VALUE_LIMIT ? cap * 2 : JX_KV_VALUE_LIMIT + int32_t(kLongestCharacter);
        larger.reset(new char[size_t(cap)]);
        buf = larger.get();
    }
    Ref<JXKVEntry> e = make<JXKVEntry>();
    e->setKey(key);
    e->type = JXKV_STRING;
    e->setStr(buf);
    e->num = JXStr::toInt(buf);
    appendCached(e.get());
    return e;
}

bool JXKeyValueStore::store(const char* key, const char* value) {
    if (refused_) return false;
    JXViewDriver* d = backend();
    return d && d->settingSet(domainName(), key, value);
}

// ---- resolution and reads ---------------------------------------------------------------------------------
Ref<JXKVEntry> JXKeyValueStore::resolve(const char* key) {
    if (!isValidKey(key)) return nullptr;
    if (refused_) return Ref<JXKVEntry>(find(registered, key));
    if (JXKVEntry* e = cached(key)) return Ref<JXKVEntry>(e);
    if (Ref<JXKVEntry> e = cacheFetched(key)) return e;
    if (domain_) {
        Ref<JXKeyValueStore> shared = standard();
        if (JXKVEntry* e = shared->cached(key)) return Ref<JXKVEntry>(e);
        if (Ref<JXKVEntry> e = shared->cacheFetched(key)) return e;
    }
    return Ref<JXKVEntry>(find(registered, key));
}

Ref<String> JXKeyValueStore::stringFor(const char* key) {
    Ref<JXKVEntry> e = resolve(key);
    return e ? String::withCString(e->str()) : nullptr;
}

int32_t JXKeyValueStore::intFor(const char* key) {
    Ref<JXKVEntry> e = resolve(key);
    return e ? e->num : 0;
}

bool JXKeyValueStore::boolFor(const char* key) {
    Ref<JXKVEntry> e = resolve(key);
    if (!e) return false;
    // Typed values use their number; fetched texts their first byte.
    if (e->type == JXKV_INT || e->type == JXKV_BOOL) return e->num != 0;
    return firstByteTrue(e->str());
}

bool JXKeyValueStore::hasKey(const char* key) {
    resolve(key);
    return cached(key) != nullptr;
}

void JXKeyValueStore::invalidate() { entries = make<Array>(); }

// ---- writes and defaults ------------------------------------------------------------------------------------
JXKVEntry* JXKeyValueStore::upsert(const char* key) {
    if (JXKVEntry* e = cached(key)) return e;
    Ref<JXKVEntry> e = make<JXKVEntry>();
    e->setKey(key);
    appendCached(e.get());
    return e.get();  // the cache holds it
}

JXKVEntry* JXKeyValueStore::upsertRegistered(const char* key) {
    if (JXKVEntry* e = find(registered, key)) return e;
    Ref<JXKVEntry> e = make<JXKVEntry>();
    e->setKey(key);
    registered->add(e.get());
    return e.get();
}

bool JXKeyValueStore::setString(const char* key, const char* value) {
    if (!validKey(key, "setString")) return false;
    if (!value) value = "";
    // Refused rather than kept whole here and cut by the backend.
    if (std::strlen(value) >= size_t(JX_KV_VALUE_LIMIT)) {
        Log::warning("Settings: setString refused: value longer than %d bytes", JX_KV_VALUE_LIMIT - 1);
        return false;
    }
    // The backend first: a value it did not keep is reported and not cached,
    // so this run reads what the next run will.
    if (!store(key, value)) return false;
    JXKVEntry* e = upsert(key);
    e->type = JXKV_STRING;
    e->setStr(value);
    e->num = JXStr::toInt(value);
    return true;
}

bool JXKeyValueStore::setInt(const char* key, int32_t value) {
    if (!validKey(key, "setInt")) return false;
    char* text = JXStr::fromInt(value);
    const bool kept = store(key, text);
    if (kept) {
        JXKVEntry* e = upsert(key);
        e->type = JXKV_INT;
        e->setStr(text);
        e->num = value;
    }
    std::free(text);
    return kept;
}

bool JXKeyValueStore::setBool(const char* key, bool value) {
    if (!validKey(key, "setBool")) return false;
    const char* text = value ? "1" : "0";
    if (!store(key, text)) return false;
    JXKVEntry* e = upsert(key);
    e->type = JXKV_BOOL;
    e->setStr(text);
    e->num = value ? 1 : 0;
    return true;
}

bool JXKeyValueStore::removeKey(const char* key) {
    if (!validKey(key, "removeKey") || refused_) return false;
    // The backend first: a key it could not remove (a full disk) stays, so
    // the answer and this run's reads agree with what the next run reads.
    JXViewDriver* d = backend();
    if (d && !d->settingRemove(domainName(), key)) return false;
    // Every entry with the key goes: the backend no longer holds it, so a
    // second entry (added to the public list from outside) must not answer
    // for it, nor stay in the list while the look-ups miss it.
    uint32_t at = 0;
    if (cached(key, &at)) {
        for (uint32_t i = entries->count(); i-- > at;) {
            auto* e = jxCast<JXKVEntry>(entries->_readSlot(i));
            if (e && streq(e->key(), key)) entries->removeAt(i);
        }
        index_->rebuild(entries.get());
    }
    return true;
}

bool JXKeyValueStore::registerString(const char* key, const char* value) {
    if (!validKey(key, "registerString")) return false;
    JXKVEntry* e = upsertRegistered(key);
    e->type = JXKV_STRING;
    e->setStr(value);
    return true;
}

bool JXKeyValueStore::registerInt(const char* key, int32_t value) {
    if (!validKey(key, "registerInt")) return false;
    JXKVEntry* e = upsertRegistered(key);
    e->type = JXKV_INT;
    e->num = value;
    return true;
}

bool JXKeyValueStore::registerBool(const char* key, bool value) {
    if (!validKey(key, "registerBool")) return false;
    JXKVEntry* e = upsertRegistered(key);
    e->type = JXKV_BOOL;
    e->num = value ? 1 : 0;
    return true;
}
