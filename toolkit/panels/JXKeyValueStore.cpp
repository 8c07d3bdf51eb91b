// Sections: process-wide state · JXKVEntry · names and lookups · stores ·
// backend access · resolution and reads · writes and defaults.
#include "toolkit/panels/JXKeyValueStore.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/Log.h"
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
// Both live for the whole process and are never released.
JXKeyValueStore* gJXStandardDefaults = nullptr;
Array* gJXDomainStores = nullptr;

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

// ---- stores -------------------------------------------------------------------------------------------
JXKeyValueStore::JXKeyValueStore() : entries(make<Array>()), registered(make<Array>()) {}

void JXKeyValueStore::dealloc() {
    entries = nullptr;
    registered = nullptr;
    domain_ = nullptr;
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
    if (!gDriver || refused_ || !isValidKey(key)) return nullptr;
    char* buf = gJXKVBuf;
    int32_t cap = kFetchBufferSize;
    std::unique_ptr<char[]> larger;
    for (;;) {
        buf[0] = 0;
        if (!gDriver->settingGet(domainName(), key, buf, cap)) return nullptr;
        const size_t len = strnlen(buf, size_t(cap));
        // A backend cuts what does not fit; a full buffer may hold a cut value.
        if (len + 1 < size_t(cap)) break;
        if (cap > JX_KV_VALUE_LIMIT) {
            Log::warning("Settings: stored value too long to read (limit %d bytes)", JX_KV_VALUE_LIMIT - 1);
            return nullptr;
        }
        // The last size leaves one spare byte, so the longest allowed value
        // does not fill it.
        cap = cap < JX_KV_VALUE_LIMIT ? cap * 2 : JX_KV_VALUE_LIMIT + 1;
        larger.reset(new char[size_t(cap)]);
        buf = larger.get();
    }
    Ref<JXKVEntry> e = make<JXKVEntry>();
    e->setKey(key);
    e->type = JXKV_STRING;
    e->setStr(buf);
    e->num = JXStr::toInt(buf);
    entries->add(e.get());
    return e;
}

bool JXKeyValueStore::store(const char* key, const char* value) {
    if (refused_) return false;
    return !gDriver || gDriver->settingSet(domainName(), key, value);
}

// ---- resolution and reads ---------------------------------------------------------------------------------
Ref<JXKVEntry> JXKeyValueStore::resolve(const char* key) {
    if (!isValidKey(key)) return nullptr;
    if (refused_) return Ref<JXKVEntry>(find(registered, key));
    if (JXKVEntry* e = find(entries, key)) return Ref<JXKVEntry>(e);
    if (Ref<JXKVEntry> e = cacheFetched(key)) return e;
    if (domain_) {
        Ref<JXKeyValueStore> shared = standard();
        if (JXKVEntry* e = find(shared->entries, key)) return Ref<JXKVEntry>(e);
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
    return find(entries, key) != nullptr;
}

void JXKeyValueStore::invalidate() { entries = make<Array>(); }

// ---- writes and defaults ------------------------------------------------------------------------------------
JXKVEntry* JXKeyValueStore::upsert(const char* key) {
    if (JXKVEntry* e = find(entries, key)) return e;
    Ref<JXKVEntry> e = make<JXKVEntry>();
    e->setKey(key);
    entries->add(e.get());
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
    if (gDriver && !gDriver->settingRemove(domainName(), key)) return false;
    const uint32_t n = entries->count();
    for (uint32_t i = 0; i < n; ++i) {
        if (streq(static_cast<JXKVEntry*>(entries->get(i).get())->key(), key)) {
            entries->removeAt(i);
            break;
        }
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
