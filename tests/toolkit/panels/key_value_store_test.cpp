// Settings store over the test driver's in-memory settings: value encodings,
// the resolution order domain -> standard -> registered, caching and
// invalidation, name rules, long values, and work before a driver is installed.
//
// The standard store and the domain stores live for the whole process, so
// every test uses keys and domains of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/panels/JXKeyValueStore.h"

namespace {

std::string text(const Ref<String>& s) { return s ? std::string(s->cString(), s->byteLength()) : "(null)"; }

class KeyValueStore : public ::testing::Test {
protected:
    void SetUp() override {
        driver = JXTestDriver::install();
        JXKeyValueStore::standard()->invalidate();
    }
    void TearDown() override { gDriver = nullptr; }

    // What the backend holds for (domain, key), or "(none)".
    std::string stored(const char* domain, const char* key) const {
        auto it = driver->settings.find(std::string(domain) + '\x1F' + key);
        return it == driver->settings.end() ? "(none)" : it->second;
    }
    void putStored(const char* domain, const char* key, const std::string& value) {
        driver->settings[std::string(domain) + '\x1F' + key] = value;
    }
    int gets(const char* key) const {
        int n = 0;
        for (const auto& c : driver->log) n += c.op == JXOpSettingGet && c.text == key;
        return n;
    }

    Ref<JXTestDriver> driver;
};

// ---- encodings ----------------------------------------------------------------------------------

TEST_F(KeyValueStore, TypedWritesAndTheirStoredText) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    EXPECT_TRUE(s->setInt("enc.neg", -42));
    EXPECT_EQ(stored("", "enc.neg"), "-42");
    EXPECT_EQ(text(s->stringFor("enc.neg")), "-42");
    EXPECT_EQ(s->intFor("enc.neg"), -42);
    EXPECT_TRUE(s->boolFor("enc.neg"));

    EXPECT_TRUE(s->setInt("enc.min", INT32_MIN));
    EXPECT_EQ(stored("", "enc.min"), "-2147483648");
    EXPECT_TRUE(s->setBool("enc.on", true));
    EXPECT_TRUE(s->setBool("enc.off", false));
    EXPECT_EQ(stored("", "enc.on"), "1");
    EXPECT_EQ(stored("", "enc.off"), "0");

    s->invalidate();
    EXPECT_TRUE(s->boolFor("enc.on"));
    EXPECT_EQ(s->intFor("enc.on"), 1);
    EXPECT_FALSE(s->boolFor("enc.off"));
    EXPECT_EQ(s->intFor("enc.min"), INT32_MIN);
}

TEST_F(KeyValueStore, TextValuesDecodeByFirstByteAndLeadingDigits) {
    const struct {
        const char* value;
        bool asBool;
        int32_t asInt;
    } rows[] = {
        {"yes", true, 0},  {" 12px", false, 12}, {"Yes", true, 0},   {"true", true, 0},  {"T", true, 0},
        {"on", false, 0},  {"0", false, 0},      {"false", false, 0}, {"no", false, 0},  {"off", false, 0},
        {"2", false, 2},   {"", false, 0},       {"1", true, 1},     {"\t-7", false, -7}, {"+5x", false, 5},
    };
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        // Set through the store and fetched fresh from the backend: the same.
        ASSERT_TRUE(s->setString("dec.set", r.value));
        EXPECT_EQ(s->boolFor("dec.set"), r.asBool);
        EXPECT_EQ(s->intFor("dec.set"), r.asInt);
        EXPECT_EQ(text(s->stringFor("dec.set")), r.value);
        putStored("", "dec.fresh", r.value);
        s->invalidate();
        EXPECT_EQ(s->boolFor("dec.fresh"), r.asBool);
        EXPECT_EQ(s->intFor("dec.fresh"), r.asInt);
    }
}

TEST_F(KeyValueStore, TypedNumbersAndFetchedTextsDecideBoolsApart) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    putStored("", "seven.fresh", "7");
    EXPECT_EQ(s->intFor("seven.fresh"), 7);
    EXPECT_FALSE(s->boolFor("seven.fresh"));
    s->setInt("seven.typed", 7);
    EXPECT_TRUE(s->boolFor("seven.typed"));
}

// ---- resolution ---------------------------------------------------------------------------------------

TEST_F(KeyValueStore, ResolutionOrderDomainThenStandardThenRegistered) {
    Ref<JXKeyValueStore> dom = JXKeyValueStore::forDomain("Res.App");
    ASSERT_TRUE(dom);
    EXPECT_STREQ(dom->domainName(), "Res.App");
    dom->registerString("res.k", "default");
    JXKeyValueStore::standard()->registerString("res.only-std-default", "std-default");

    EXPECT_EQ(text(dom->stringFor("res.k")), "default");
    // The standard store's stored value comes before the domain's default.
    putStored("", "res.k", "shared");
    EXPECT_EQ(text(dom->stringFor("res.k")), "shared");
    EXPECT_FALSE(dom->hasKey("res.k"));  // found only through the standard store
    // The domain's own value, never cached as a miss, wins as soon as it exists.
    putStored("Res.App", "res.k", "own");
    EXPECT_EQ(text(dom->stringFor("res.k")), "own");
    EXPECT_TRUE(dom->hasKey("res.k"));

    // The standard store's registered defaults play no part for a domain.
    EXPECT_EQ(text(dom->stringFor("res.only-std-default")), "(null)");
    EXPECT_EQ(text(JXKeyValueStore::standard()->stringFor("res.only-std-default")), "std-default");

    // Removing falls back to the standard store, then to the default.
    EXPECT_TRUE(dom->removeKey("res.k"));
    EXPECT_EQ(stored("Res.App", "res.k"), "(none)");
    EXPECT_EQ(text(dom->stringFor("res.k")), "shared");
    EXPECT_TRUE(JXKeyValueStore::standard()->removeKey("res.k"));
    EXPECT_EQ(text(dom->stringFor("res.k")), "default");
}

TEST_F(KeyValueStore, MissesAreAskedAgainAndHitsAreCached) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    s->registerInt("miss.k", 5);
    EXPECT_EQ(s->intFor("miss.k"), 5);
    EXPECT_EQ(s->intFor("miss.k"), 5);
    EXPECT_EQ(gets("miss.k"), 2);

    putStored("", "hit.k", "9");
    EXPECT_EQ(s->intFor("hit.k"), 9);
    EXPECT_EQ(s->intFor("hit.k"), 9);
    EXPECT_EQ(gets("hit.k"), 1);

    // A domain store asks its own domain again for a value it finds only in
    // the standard store, which answers from its cache.
    Ref<JXKeyValueStore> dom = JXKeyValueStore::forDomain("Miss.App");
    EXPECT_EQ(dom->intFor("hit.k"), 9);
    EXPECT_EQ(dom->intFor("hit.k"), 9);
    EXPECT_EQ(gets("hit.k"), 3);
}

TEST_F(KeyValueStore, InvalidateSeesChangesMadeByOthers) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    s->setString("inv.k", "mine");
    putStored("", "inv.k", "theirs");
    EXPECT_EQ(text(s->stringFor("inv.k")), "mine");
    s->registerString("inv.def", "d");
    s->invalidate();
    EXPECT_EQ(text(s->stringFor("inv.k")), "theirs");
    EXPECT_EQ(text(s->stringFor("inv.def")), "d");  // defaults stay
}

TEST_F(KeyValueStore, RegisteredDefaultsKeepTheOtherHalf) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    s->registerInt("reg.i", 5);
    EXPECT_EQ(s->intFor("reg.i"), 5);
    EXPECT_TRUE(s->boolFor("reg.i"));
    EXPECT_EQ(text(s->stringFor("reg.i")), "");
    EXPECT_FALSE(s->hasKey("reg.i"));

    s->registerString("reg.s", "12");
    EXPECT_EQ(s->intFor("reg.s"), 0);
    s->registerInt("reg.s", 3);  // the text stays, the type and number change
    EXPECT_EQ(text(s->stringFor("reg.s")), "12");
    EXPECT_EQ(s->intFor("reg.s"), 3);
    s->registerBool("reg.s", false);
    EXPECT_FALSE(s->boolFor("reg.s"));

    // Nothing anywhere: null, 0, false.
    EXPECT_EQ(text(s->stringFor("reg.none")), "(null)");
    EXPECT_EQ(s->intFor("reg.none"), 0);
    EXPECT_FALSE(s->boolFor("reg.none"));
    EXPECT_FALSE(s->hasKey("reg.none"));
}

// ---- stores and names ---------------------------------------------------------------------------------

TEST_F(KeyValueStore, OneStorePerDomainName) {
    Ref<JXKeyValueStore> standard = JXKeyValueStore::standard();
    EXPECT_EQ(JXKeyValueStore::forDomain(nullptr).get(), standard.get());
    EXPECT_EQ(JXKeyValueStore::forDomain("").get(), standard.get());
    EXPECT_EQ(JXKeyValueStore::standard().get(), standard.get());
    EXPECT_STREQ(standard->domainName(), "");

    Ref<JXKeyValueStore> a = JXKeyValueStore::forDomain("Same.Name");
    EXPECT_EQ(JXKeyValueStore::forDomain("Same.Name").get(), a.get());
    EXPECT_NE(JXKeyValueStore::forDomain("same.name").get(), a.get());

    // A store made directly uses the shared domain but is not the standard store.
    Ref<JXKeyValueStore> plain = make<JXKeyValueStore>();
    EXPECT_NE(plain.get(), standard.get());
    plain->setString("plain.k", "v");
    EXPECT_EQ(stored("", "plain.k"), "v");
    EXPECT_EQ(Object::newInstanceOfClass(String::withCString("JXKeyValueStore"))->isKindOf<JXKeyValueStore>(), true);
}

TEST_F(KeyValueStore, TemporaryKeyAndDomainTextsAreCopied) {
    {
        // Longer than any short-string buffer, so the texts live on the heap
        // and the longer texts assigned below move them.
        std::string domain = "Temporary.Domain.Name", key = "temporary.key.name";
        Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain(domain.c_str());
        s->setString(key.c_str(), "kept");
        s->registerInt(key.c_str(), 4);
        domain.assign(std::string(200, 'X'));
        key.assign(std::string(200, 'Y'));
    }
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Temporary.Domain.Name");
    EXPECT_STREQ(s->domainName(), "Temporary.Domain.Name");
    EXPECT_TRUE(s->hasKey("temporary.key.name"));
    EXPECT_EQ(text(s->stringFor("temporary.key.name")), "kept");
    EXPECT_EQ(stored("Temporary.Domain.Name", "temporary.key.name"), "kept");
    driver->settings.clear();
    s->invalidate();
    EXPECT_EQ(s->intFor("temporary.key.name"), 4);  // the registered key survived too
}

// Names users write are kept; only what could change the settings file's
// path, or be misread inside the file, is refused.
TEST_F(KeyValueStore, OrdinaryNamesRoundTripAndUnsafeOnesAreRefused) {
    struct Case {
        const char* name;
        bool domainOk, keyOk;
    } cases[] = {
        {"My App", true, true},
        {"caf\xc3\xa9", true, true},
        {"Window Size", true, true},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true, true},  // 日本語
        {"com.example.App", true, true},
        {"a..b", true, true},
        {"trailing.", true, true},
        {"a;b", true, true},
        {"a#b", true, true},
        {"k=v", true, false},
        {"../x", false, true},
        {"a/b", false, true},
        {"a\\b", false, true},
        {".hidden", false, true},
        {"..", false, true},
        {"a:b", false, true},
        {"NUL", false, true},
        {"com1.log", false, true},
        {"[grp]", false, false},
        {"x]", false, false},
        {"a\nb", false, false},
        {"a\rb", false, false},
        {"a\tb", false, false},
        {"#comment", true, false},
        {";comment", true, false},
        {" lead", false, false},
        {"trail ", false, false},
        {"bad\xff\xfeutf8", false, false},
        {"\xc0\xafoverlong", false, false},
        {"\xed\xa0\x80surrogate", false, false},
        {"", false, false},
    };
    Ref<JXKeyValueStore> standard = JXKeyValueStore::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JXKeyValueStore::isValidDomain(c.name), c.domainOk);
        EXPECT_EQ(JXKeyValueStore::isValidKey(c.name), c.keyOk);

        // As a key of the shared domain.
        const size_t before = driver->log.size();
        const std::map<std::string, std::string> storedBefore = driver->settings;
        EXPECT_EQ(standard->setString(c.name, "v"), c.keyOk);
        EXPECT_EQ(standard->setInt(c.name, 1), c.keyOk);
        EXPECT_EQ(standard->setBool(c.name, true), c.keyOk);
        EXPECT_EQ(standard->registerString(c.name, "d"), c.keyOk);
        if (c.keyOk) {
            EXPECT_EQ(stored("", c.name), "1");
            standard->invalidate();
            EXPECT_EQ(text(standard->stringFor(c.name)), "1");  // fetched back
            EXPECT_TRUE(standard->removeKey(c.name));
            EXPECT_EQ(stored("", c.name), "(none)");
        } else {
            EXPECT_FALSE(standard->removeKey(c.name));
            EXPECT_EQ(text(standard->stringFor(c.name)), "(null)");
            EXPECT_FALSE(standard->hasKey(c.name));
            // Nothing reached the backend and nothing else changed.
            EXPECT_EQ(driver->log.size(), before);
            EXPECT_EQ(driver->settings, storedBefore);
        }

        // As a domain: always a store, one per name; a refused one never
        // reaches the backend but keeps its registered defaults.
        if (!*c.name) continue;
        Ref<JXKeyValueStore> dom = JXKeyValueStore::forDomain(c.name);
        ASSERT_TRUE(dom);
        EXPECT_EQ(JXKeyValueStore::forDomain(c.name).get(), dom.get());
        EXPECT_STREQ(dom->domainName(), c.name);
        const size_t domBefore = driver->log.size();
        const std::map<std::string, std::string> domStored = driver->settings;
        EXPECT_EQ(dom->setString("domain.k", "in domain"), c.domainOk);
        EXPECT_TRUE(dom->registerInt("domain.default", 9));
        EXPECT_EQ(dom->intFor("domain.default"), 9);
        if (c.domainOk) {
            EXPECT_EQ(stored(c.name, "domain.k"), "in domain");
            dom->invalidate();
            EXPECT_EQ(text(dom->stringFor("domain.k")), "in domain");
            EXPECT_TRUE(dom->removeKey("domain.k"));
        } else {
            EXPECT_EQ(text(dom->stringFor("domain.k")), "(null)");
            EXPECT_FALSE(dom->removeKey("domain.k"));
            EXPECT_EQ(driver->log.size(), domBefore);
            EXPECT_EQ(driver->settings, domStored);
        }
    }
    EXPECT_FALSE(standard->setString(nullptr, "v"));
    EXPECT_EQ(standard->intFor(nullptr), 0);
}

// A value the backend does not keep (a full disk, a text it refuses), or a
// key it could not remove, is reported as a failure, and the cache keeps what
// the backend holds.
TEST_F(KeyValueStore, AWriteTheBackendRefusesFailsAndLeavesTheCache) {
    struct Case {
        const char* what;
        std::function<bool(JXKeyValueStore*)> write;
    } cases[] = {
        {"setString", [](JXKeyValueStore* s) { return s->setString("fail.k", "new"); }},
        {"setInt", [](JXKeyValueStore* s) { return s->setInt("fail.k", 77); }},
        {"setBool", [](JXKeyValueStore* s) { return s->setBool("fail.k", false); }},
        // "Forget my password" on a full disk: the key stays, and says so.
        {"removeKey", [](JXKeyValueStore* s) { return s->removeKey("fail.k"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Fail.App");
        driver->settingSetFails = false;
        ASSERT_TRUE(s->setString("fail.k", "1 old"));
        driver->settingSetFails = true;
        EXPECT_FALSE(c.write(s.get()));
        EXPECT_EQ(text(s->stringFor("fail.k")), "1 old");
        EXPECT_EQ(s->intFor("fail.k"), 1);
        EXPECT_TRUE(s->boolFor("fail.k"));
        EXPECT_EQ(stored("Fail.App", "fail.k"), "1 old");
        // A key never written before is not cached either.
        EXPECT_FALSE(s->setString("fail.fresh", "x"));
        EXPECT_FALSE(s->hasKey("fail.fresh"));
        driver->settingSetFails = false;
    }
}

// ---- long values --------------------------------------------------------------------------------------

TEST_F(KeyValueStore, LongValuesSurviveAReload) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Long.Values");
    for (size_t len : {1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 5000u, 300000u}) {
        SCOPED_TRACE(len);
        std::string value(len, 'v');
        value[len - 1] = 'E';  // the end must come back too
        ASSERT_TRUE(s->setString("long.k", value.c_str()));
        EXPECT_EQ(text(s->stringFor("long.k")), value);
        s->invalidate();
        EXPECT_EQ(text(s->stringFor("long.k")), value);
    }
}

// A backend that cuts a value too long for the buffer at a character
// boundary, as the Windows and macOS drivers do: the cut value is up to three
// bytes short of a full buffer.
class CharacterCuttingDriver : public JXTestDriver {
public:
    bool settingGet(const char* domain, const char* key, char* out, int32_t cap) override {
        std::vector<char> whole(size_t(JX_KV_VALUE_LIMIT) + 8);
        if (!JXTestDriver::settingGet(domain, key, whole.data(), int32_t(whole.size()))) {
            if (out && cap > 0) out[0] = 0;
            return false;
        }
        size_t n = std::min(std::strlen(whole.data()), size_t(cap - 1));
        while (n > 0 && (static_cast<unsigned char>(whole[n]) & 0xC0) == 0x80) --n;
        std::memcpy(out, whole.data(), n);
        out[n] = 0;
        return true;
    }
};

// A long value of text beyond ASCII comes back whole after a restart, also
// when a character straddles the end of the first read's buffer.
TEST(KeyValueStoreCut, ValuesCutAtACharacterBoundaryAreReadWhole) {
    Ref<CharacterCuttingDriver> driver = make<CharacterCuttingDriver>();
    gDriver = driver;
    std::string ri;  // 日 (U+65E5), three bytes
    for (int i = 0; i < 400; ++i) ri += "\xE6\x97\xA5";
    const std::string values[] = {
        "Note:" + ri,                                             // 1,205 bytes, 日 across byte 1023
        std::string(1022, 'a') + "\xC3\xA9",                      // é across byte 1023
        std::string(1021, 'a') + "\xF0\x9F\x98\x80",              // 😀 across byte 1023
        std::string(1019, 'a') + "\xF0\x9F\x98\x80",              // fills the first buffer exactly
        std::string(2045, 'b') + "\xE6\x97\xA5",                  // across byte 2047
        std::string(size_t(JX_KV_VALUE_LIMIT) - 4, 'c') + "\xE6\x97\xA5",  // the longest value
    };
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Cut.Values");
    for (const std::string& v : values) {
        SCOPED_TRACE(v.size());
        ASSERT_TRUE(s->setString("cut.k", v.c_str()));
        s->invalidate();
        EXPECT_EQ(text(s->stringFor("cut.k")), v);
    }
    gDriver = nullptr;
}

// The cache finds a key through an index; every change to the list (the
// store's own, and one made to the public list) is seen, the first entry
// of a key wins, and the operations still reach each other through the
// overridable ones.
TEST_F(KeyValueStore, CacheLookupsFollowEveryChangeToTheList) {
    Ref<JXKeyValueStore> s = make<JXKeyValueStore>();
    char key[32];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(key, sizeof key, "idx.%d", i);
        ASSERT_TRUE(s->setInt(key, i));
    }
    ASSERT_TRUE(s->removeKey("idx.10"));
    ASSERT_TRUE(s->removeKey("idx.0"));
    ASSERT_TRUE(s->setInt("idx.10", 1010));  // back at the end
    for (int i : {1, 9, 11, 150, 299}) {
        std::snprintf(key, sizeof key, "idx.%d", i);
        EXPECT_EQ(s->intFor(key), i) << key;
    }
    EXPECT_EQ(s->intFor("idx.10"), 1010);
    EXPECT_FALSE(s->hasKey("idx.0"));

    // The list replaced from outside, with a key twice: the first one wins.
    Ref<Array> list = make<Array>();
    for (int n : {7, 8}) {
        Ref<JXKVEntry> e = make<JXKVEntry>();
        e->setKey("outside");
        e->type = JXKV_INT;
        e->num = n;
        list->add(e.get());
    }
    s->entries = list;
    EXPECT_EQ(s->intFor("outside"), 7);
    EXPECT_TRUE(s->hasKey("outside"));
    const int getsBefore = gets("idx.150");
    EXPECT_EQ(s->intFor("idx.150"), 150);  // no longer cached: fetched again
    EXPECT_EQ(gets("idx.150"), getsBefore + 1);
    // An entry added to the public list, and one renamed in place.
    Ref<JXKVEntry> added = make<JXKVEntry>();
    added->setKey("added");
    added->type = JXKV_INT;
    added->num = 3;
    s->entries->add(added.get());
    EXPECT_EQ(s->intFor("added"), 3);
    static_cast<JXKVEntry*>(s->entries->get(0).get())->setKey("renamed");
    EXPECT_EQ(s->intFor("outside"), 8);
    EXPECT_EQ(s->intFor("renamed"), 7);

    // A store whose upsert is overridden still gets it called by the setters.
    class Counting : public JXKeyValueStore {
    public:
        int upserts = 0;
        JXKVEntry* upsert(const char* k) override {
            ++upserts;
            return JXKeyValueStore::upsert(k);
        }
    };
    Ref<Counting> counting = make<Counting>();
    ASSERT_TRUE(counting->setString("idx.counted", "1"));
    ASSERT_TRUE(counting->setString("idx.counted", "2"));
    EXPECT_EQ(counting->upserts, 2);
    EXPECT_EQ(text(counting->stringFor("idx.counted")), "2");
}

// The public list is the model: after every change (the store's own, or an
// entry added to the list from outside, possibly a key it already holds) a
// key's answer is the first entry the list holds for it, and a removed key
// leaves no entry behind that the backend no longer holds.
TEST_F(KeyValueStore, TheCacheAgreesWithTheListAfterEveryChange) {
    Ref<JXKeyValueStore> s = make<JXKeyValueStore>();
    const char* keys[] = {"k", "dup", "other", "late"};
    std::mt19937 rng(4);
    for (int step = 0; step < 2000; ++step) {
        const char* k = keys[rng() % 4];
        const std::string value = "v" + std::to_string(step);
        switch (rng() % 4) {
            case 0: ASSERT_TRUE(s->setString(k, value.c_str())); break;
            case 1: ASSERT_TRUE(s->removeKey(k)); break;
            default: {  // an outside addition, at the end or in front
                Ref<JXKVEntry> e = make<JXKVEntry>();
                e->setKey(k);
                e->setStr(value.c_str());
                if (rng() % 2) s->entries->add(e.get());
                else s->entries->insert(0, e.get());
                break;
            }
        }
        for (const char* q : keys) {
            JXKVEntry* first = JXKeyValueStore::find(s->entries, q);
            ASSERT_EQ(s->hasKey(q), first != nullptr) << "step " << step << ", key " << q;
            ASSERT_EQ(text(s->stringFor(q)), first ? first->str() : "(null)") << "step " << step << ", key " << q;
        }
    }
    // The case as found: a key twice, removed once, leaves nothing.
    Ref<JXKeyValueStore> t = make<JXKeyValueStore>();
    ASSERT_TRUE(t->setString("k", "first"));
    Ref<JXKVEntry> second = make<JXKVEntry>();
    second->setKey("k");
    second->setStr("second");
    t->entries->add(second.get());
    ASSERT_TRUE(t->removeKey("k"));
    EXPECT_EQ(JXKeyValueStore::find(t->entries, "k"), nullptr);
    EXPECT_EQ(t->entries->count(), 0u);
    EXPECT_FALSE(t->hasKey("k"));
}

TEST_F(KeyValueStore, ValuesPastTheLimitAreRefusedWhole) {
    Ref<JXKeyValueStore> s = JXKeyValueStore::standard();
    s->setString("limit.k", "before");
    const std::string tooLong(size_t(JX_KV_VALUE_LIMIT), 'x');
    EXPECT_FALSE(s->setString("limit.k", tooLong.c_str()));
    EXPECT_EQ(stored("", "limit.k"), "before");
    EXPECT_EQ(text(s->stringFor("limit.k")), "before");

    const std::string longest(size_t(JX_KV_VALUE_LIMIT) - 1, 'y');
    EXPECT_TRUE(s->setString("limit.k", longest.c_str()));
    s->invalidate();
    EXPECT_EQ(text(s->stringFor("limit.k")).size(), longest.size());

    // A stored value too long to read whole reads as missing, not cut.
    putStored("", "limit.k", tooLong);
    s->invalidate();
    s->registerString("limit.k", "default");
    EXPECT_EQ(text(s->stringFor("limit.k")), "default");
}

// ---- without a driver and with long lists --------------------------------------------------------------

// Before the application installs its driver (preferences loaded first in
// main) the store reads and writes what this build's driver keeps: a value
// set then is there for the driver the application installs later, and a
// value the driver holds is read then.
TEST_F(KeyValueStore, WithoutADriverTheStoreUsesThisBuildsSettings) {
    const std::string folder = testing::TempDir() + "jx-kv-early-" + std::to_string(std::random_device{}());
#ifndef _WIN32
    setenv("JX_GTK_SETTINGS_DIR", folder.c_str(), 1);  // the Linux build's files go here
#endif
    gDriver = nullptr;
    Ref<JXKeyValueStore> s = JXKeyValueStore::forDomain("Early.Store");
    s->registerString("early.k", "default");
    ASSERT_TRUE(s->setInt("early.k", 11));
    EXPECT_EQ(s->intFor("early.k"), 11);
    EXPECT_TRUE(driver->log.empty()) << "the test driver is not installed";

    Ref<JXViewDriver> platform = JXPlatform::driver();
    ASSERT_TRUE(platform) << "this build carries a driver";
    char out[64] = {};
    ASSERT_TRUE(platform->settingGet("Early.Store", "early.k", out, sizeof out)) << "the value reached the build's store";
    EXPECT_STREQ(out, "11");
    ASSERT_TRUE(platform->settingSet("Early.Store", "early.other", "from the driver"));
    EXPECT_EQ(text(s->stringFor("early.other")), "from the driver");

    EXPECT_TRUE(s->removeKey("early.k"));
    EXPECT_FALSE(platform->settingGet("Early.Store", "early.k", out, sizeof out));
    EXPECT_EQ(text(s->stringFor("early.k")), "default");
    EXPECT_TRUE(s->removeKey("early.other"));
#ifndef _WIN32
    unsetenv("JX_GTK_SETTINGS_DIR");
#endif
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(KeyValueStore, SearchesReachPastSixtyFiveThousandEntries) {
    Ref<Array> list = make<Array>();
    char key[16];
    for (int i = 0; i < 65540; ++i) {
        Ref<JXKVEntry> e = make<JXKVEntry>();
        std::snprintf(key, sizeof key, "k%d", i);
        e->setKey(key);
        e->num = i;
        list->add(e.get());
    }
    for (int i : {0, 65535, 65536, 65539}) {
        std::snprintf(key, sizeof key, "k%d", i);
        JXKVEntry* e = JXKeyValueStore::find(list, key);
        ASSERT_NE(e, nullptr) << key;
        EXPECT_EQ(e->num, i);
    }
    EXPECT_EQ(JXKeyValueStore::find(list, "k65540"), nullptr);
}

}  // namespace
