// Map: model-based edits against an insertion-ordered list (order, count,
// capacity steps, reference counts), tombstone churn in a table that never
// grows, the edge rows of lookup, and lifetime of keys, values and the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Map.h"

namespace {

// Every instance hashes alike; two are equal when their ids are.
struct Colliding : Object {
    explicit Colliding(int i) : id(i) {}
    int id;
    uint32_t hash() const override { return 0x5EED; }
    bool equals(const Object* o) const override {
        auto* c = dynamic_cast<const Colliding*>(o);
        return c && c->id == id;
    }
};

// A String of another C++ type: equal to Strings with the same bytes.
struct TaggedString : String {};

// Counts how often the slots are read through the accessor.
struct CountingMap : Map {
    mutable int reads = 0;
    Object* _readKey(uint32_t s) const override {
        ++reads;
        return Map::_readKey(s);
    }
};

bool sameKey(const Object* a, const Object* b) {
    if (a == b) return true;
    auto* c = dynamic_cast<const Colliding*>(a);
    auto* d = dynamic_cast<const Colliding*>(b);
    if (c || d) return c && d && c->id == d->id;
    auto* s = jxCast<const String>(a);
    auto* t = jxCast<const String>(b);
    return s && t && s->equals(t);
}

// Insertion-ordered entries with a linear search: trivially right.
struct Model {
    struct Entry {
        Object* key;
        Object* value;
    };
    std::vector<Entry> entries;
    uint32_t cap = 0;

    Entry* find(const Object* key) {
        for (Entry& e : entries)
            if (sameKey(key, e.key)) return &e;
        return nullptr;
    }
    void set(Object* key, Object* value) {
        if (!cap) cap = 16;
        if ((entries.size() + 1) * 4 > cap * 3) cap *= 2;
        if (Entry* e = find(key)) *e = {key, value};  // the new key object is stored
        else entries.push_back({key, value});
    }
    void remove(const Object* key) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (sameKey(key, entries[i].key)) {
                entries.erase(entries.begin() + i);
                return;
            }
    }
};

std::vector<Object*> slotsOf(const Array* a) {
    std::vector<Object*> v;
    for (uint32_t i = 0; i < a->count(); ++i) v.push_back(a->_readSlot(i));
    return v;
}

uint32_t emptySlots(const Map* m) {
    uint32_t n = 0;
    for (uint32_t s = 0; s < m->capacity(); ++s) n += m->_readKey(s) == nullptr;
    return n;
}

// Order, count and capacity always; lookups of every key of the pool only when
// `sweep` is set (the touched key is always looked up).
void expectMatches(const Map* m, Model& model, const std::vector<Ref<Object>>& keys, bool sweep,
                   const Object* touched, const std::string& where) {
    ASSERT_EQ(m->count(), model.entries.size()) << where;
    ASSERT_EQ(m->enumLength(), model.entries.size()) << where;
    ASSERT_EQ(m->capacity(), model.cap) << where;
    std::vector<Object*> wantKeys, wantValues;
    for (auto& e : model.entries) {
        wantKeys.push_back(e.key);
        wantValues.push_back(e.value);
    }
    ASSERT_EQ(slotsOf(m->allKeys()), wantKeys) << where;
    ASSERT_EQ(slotsOf(m->allValues()), wantValues) << where;
    for (uint32_t i = 0; i <= model.entries.size(); ++i)
        ASSERT_EQ(m->enumAt(i).get(), i < wantKeys.size() ? wantKeys[i] : nullptr) << where;
    std::vector<const Object*> probe{touched};
    if (sweep)
        for (const Ref<Object>& k : keys) probe.push_back(k.get());
    for (const Object* k : probe) {
        Model::Entry* e = model.find(k);
        ASSERT_EQ(m->containsKey(k), e != nullptr) << where;
        ASSERT_EQ(m->get(k).get(), e ? e->value : nullptr) << where;
        ASSERT_EQ(m->contains(k), e && e->value) << where;
    }
}

// Keys: distinct Strings, Strings equal to other keys by content, plain
// objects that match only themselves, and with `odd` set, keys that all share
// one hash (pairs of them equal) and a String of another type.
std::vector<Ref<Object>> keyPool(int strings, int twins, int objects, bool odd = false) {
    std::vector<Ref<Object>> keys;
    for (int i = 0; i < strings; ++i) keys.push_back(String::withFormat("key%d", i));
    for (int i = 0; i < twins; ++i) keys.push_back(String::withFormat("key%d", i));
    for (int i = 0; i < objects; ++i) keys.push_back(make<Object>());
    if (odd) {
        for (int i = 0; i < 6; ++i) keys.push_back(make<Colliding>(i % 3));
        Ref<TaggedString> tagged = make<TaggedString>();
        tagged->appendCString("key1");
        keys.push_back(tagged);
    }
    return keys;
}

// Each key and value the map holds owns one count; `outside` are the others.
void expectCounts(const std::vector<Ref<Object>>& pool, const Model& model, int outside,
                  const std::string& where) {
    for (const Ref<Object>& p : pool) {
        int held = 0;
        for (auto& e : model.entries) held += (e.key == p.get()) + (e.value == p.get());
        ASSERT_EQ(p->retainCount(), outside + held) << where;
    }
}

TEST(MapModel, RandomEditsMatchAnOrderedListWithCapacityAndCounts) {
    std::vector<Ref<Object>> keys = keyPool(40, 10, 10, true);
    std::vector<Ref<Object>> values;
    for (int i = 0; i < 6; ++i) values.push_back(make<Object>());
    std::vector<Ref<Object>> pool = keys;
    pool.insert(pool.end(), values.begin(), values.end());

    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        uint32_t initial = seed % 4 == 0 ? 40 : seed % 4 == 1 ? 0 : 17;
        // The last seeds run a subclass, whose slots are read through the accessors.
        Ref<CountingMap> sub = seed > 6 ? make<CountingMap>() : nullptr;
        Ref<Map> m = sub ? Ref<Map>(sub) : seed % 2 ? Map::withCapacity(initial) : make<Map>();
        if (sub && seed % 2) m->_growTo(initial);
        Model model;
        if (seed % 2) model.cap = initial <= 16 ? 16 : initial <= 32 ? 32 : 64;
        for (int step = 0; step < 2500; ++step) {
            Object* k = keys[rng() % keys.size()].get();
            int op = static_cast<int>(rng() % 10);
            if (op < 5) {
                Object* v = rng() % 5 ? values[rng() % values.size()].get() : nullptr;
                m->set(k, v);
                model.set(k, v);
            } else if (op < 9) {
                m->remove(k);
                model.remove(k);
            } else if (rng() % 20 == 0) {
                m->removeAll();
                model.entries.clear();
            } else {
                Ref<Object> c = m->copy();
                auto* copy = jxCast<Map>(c.get());
                ASSERT_TRUE(copy);
                ASSERT_EQ(slotsOf(copy->allKeys()), slotsOf(m->allKeys()));
                ASSERT_EQ(slotsOf(copy->allValues()), slotsOf(m->allValues()));
                uint32_t want = 16;
                while (want < model.entries.size()) want *= 2;
                if ((model.entries.size()) * 4 > want * 3) want *= 2;  // the last set grew it
                ASSERT_EQ(copy->capacity(), want);
            }
            std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ASSERT_NO_FATAL_FAILURE(expectMatches(m, model, keys, step % 8 == 0, k, where));
            ASSERT_NO_FATAL_FAILURE(expectCounts(pool, model, 2, where));
        }
        if (sub) {
            EXPECT_GT(sub->reads, 2500);
        }
        m = nullptr;
        sub = nullptr;
        for (const Ref<Object>& p : pool) EXPECT_EQ(p->retainCount(), 2);
    }
}

TEST(MapModel, TombstoneChurnInATableThatNeverGrows) {
    // At most 12 live keys keep a 16-slot table from growing, while a stream of
    // fresh keys leaves tombstones: lookups must probe past them, insertions
    // reuse the first one on their path, and once they pass an eighth of the
    // table it is rebuilt in place, so a miss always ends at an empty slot
    // soon (they once piled up until every miss walked the whole table).
    std::vector<Ref<Object>> keys = keyPool(64, 16, 8, true);
    Ref<Object> value = make<Object>();
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Ref<Map> m = make<Map>();
        Model model;
        uint32_t fewestFree = 16;  // empty slots plus live ones: 16 less the tombstones
        for (int step = 0; step < 4000; ++step) {
            Object* k = keys[rng() % keys.size()].get();
            bool insert = model.entries.size() < 12 && (model.entries.size() < 6 || rng() % 2);
            if (insert) {
                m->set(k, value);
                model.set(k, value);
            } else {
                // Remove a live key most of the time, an absent one sometimes.
                Object* victim = rng() % 4 && !model.entries.empty()
                                     ? model.entries[rng() % model.entries.size()].key
                                     : k;
                m->remove(victim);
                model.remove(victim);
            }
            if (m->capacity()) fewestFree = std::min(fewestFree, emptySlots(m) + m->count());
            std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ASSERT_NO_FATAL_FAILURE(expectMatches(m, model, keys, step % 8 == 0, k, where));
        }
        EXPECT_EQ(m->capacity(), 16u);
        EXPECT_GE(fewestFree, 16u - 2u) << "seed " << seed;
        // Growth clears the tombstones and keeps the order.
        std::vector<Object*> before = slotsOf(m->allKeys());
        m->_resize(64);
        EXPECT_EQ(emptySlots(m), 64 - m->count());
        EXPECT_EQ(slotsOf(m->allKeys()), before);
    }
}

// ---- edge rows ---------------------------------------------------------------------------

TEST(MapEdge, CapacityIsAPowerOfTwoOfAtLeastSixteen) {
    const struct {
        uint32_t asked, expected;
    } rows[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {1000, 1024}};
    for (auto r : rows) EXPECT_EQ(Map::withCapacity(r.asked)->capacity(), r.expected) << r.asked;
    EXPECT_EQ(make<Map>()->capacity(), 0u);
}

TEST(MapEdge, TheThirteenthEntryOrAReplacementAtTwelveGrowsTheTable) {
    std::vector<Ref<Object>> keys = keyPool(13, 0, 0);
    for (bool replace : {false, true}) {
        Ref<Map> m = make<Map>();
        for (int i = 0; i < 12; ++i) m->set(keys[i], keys[i]);
        EXPECT_EQ(m->capacity(), 16u);
        m->set(replace ? keys[3].get() : keys[12].get(), nullptr);
        EXPECT_EQ(m->capacity(), 32u);
        EXPECT_EQ(m->count(), replace ? 12u : 13u);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(m->enumAt(i).get(), keys[i].get());
            EXPECT_EQ(m->get(keys[i]).get(), i == 3 && replace ? nullptr : keys[i].get());
        }
    }
}

TEST(MapEdge, ReplacingKeepsThePlaceAndReinsertingMovesToTheEnd) {
    Ref<String> a = String::withCString("a"), b = String::withCString("b"), c = String::withCString("c");
    Ref<String> a2 = String::withCString("a");
    Ref<Object> v1 = make<Object>(), v2 = make<Object>();
    Ref<Map> m = make<Map>();
    m->set(a, v1);
    m->set(b, v1);
    m->set(c, v1);
    m->set(a2, v2);  // equal by content: replaces, and the new key object is kept
    EXPECT_EQ(slotsOf(m->allKeys()), (std::vector<Object*>{a2.get(), b.get(), c.get()}));
    EXPECT_EQ(m->get(a).get(), v2.get());
    EXPECT_EQ(a->retainCount(), 1);
    m->remove(a);
    m->set(a, v1);
    EXPECT_EQ(slotsOf(m->allKeys()), (std::vector<Object*>{b.get(), c.get(), a.get()}));
    EXPECT_EQ(slotsOf(m->allValues()), (std::vector<Object*>{v1.get(), v1.get(), v1.get()}));
}

TEST(MapEdge, ContentKeysAndIdentityKeys) {
    Ref<Object> o = make<Object>(), other = make<Object>(), v = make<Object>();
    Ref<Map> m = make<Map>();
    m->set(String::withCString("name"), v);
    m->set(o, v);
    EXPECT_EQ(m->get(String::withCString("name")).get(), v.get());
    EXPECT_EQ(m->get(String::withCString("Name")).get(), nullptr);
    EXPECT_EQ(m->get(o).get(), v.get());
    EXPECT_EQ(m->get(other).get(), nullptr);
    EXPECT_EQ(m->get(nullptr).get(), nullptr);
    m->set(nullptr, v);  // a null key is ignored
    EXPECT_EQ(m->count(), 2u);
    m->remove(nullptr);
    EXPECT_EQ(m->count(), 2u);
}

TEST(MapEdge, NullValuesArePresentButNotContained) {
    Ref<Object> k = make<Object>(), d = make<Object>(), absent = make<Object>();
    Ref<Map> m = make<Map>();
    EXPECT_EQ(m->getOrDefault(k, d).get(), d.get());
    EXPECT_FALSE(m->containsKey(k));
    m->set(k, nullptr);
    EXPECT_TRUE(m->containsKey(k));
    EXPECT_FALSE(m->contains(k));
    EXPECT_EQ(m->get(k).get(), nullptr);
    EXPECT_EQ(m->getOrDefault(k, d).get(), nullptr);
    EXPECT_EQ(m->getOrDefault(absent, d).get(), d.get());
    EXPECT_EQ(m->count(), 1u);
    EXPECT_EQ(m->enumAt(1).get(), nullptr);
    EXPECT_EQ(m->enumAt(0).get(), k.get());  // keys, not values
}

TEST(MapEdge, RemoveAllKeepsTheCapacityAndTheMapUsable) {
    std::vector<Ref<Object>> keys = keyPool(20, 0, 0);
    Ref<Map> m = make<Map>();
    m->removeAll();
    EXPECT_EQ(m->capacity(), 0u);
    for (auto& k : keys) m->set(k, k);
    m->remove(keys[0]);  // leave a tombstone behind
    m->removeAll();
    EXPECT_EQ(m->count(), 0u);
    EXPECT_EQ(m->capacity(), 32u);
    EXPECT_TRUE(m->isEmpty());
    for (auto& k : keys) EXPECT_EQ(k->retainCount(), 1);
    m->set(keys[5], keys[6]);
    EXPECT_EQ(m->get(keys[5]).get(), keys[6].get());
    EXPECT_EQ(slotsOf(m->allKeys()), (std::vector<Object*>{keys[5].get()}));
}

TEST(MapEdge, CopySharesObjectsKeepsOrderAndDropsTombstones) {
    std::vector<Ref<Object>> keys = keyPool(21, 0, 0);
    Ref<Map> m = make<Map>();
    for (auto& k : keys) m->set(k, k);
    m->remove(keys[0]);
    Ref<Object> c = m->copy();
    Map* copy = jxCast<Map>(c.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->count(), 20u);
    EXPECT_EQ(copy->capacity(), 32u);
    EXPECT_EQ(slotsOf(copy->allKeys()), slotsOf(m->allKeys()));
    EXPECT_EQ(emptySlots(copy), 12u);
    EXPECT_EQ(keys[1]->retainCount(), 5);  // pool, and key and value in each map
    EXPECT_EQ(jxCast<Map>(jxCopy(make<Map>()).get())->capacity(), 16u);
}

// ---- lifetime ----------------------------------------------------------------------------

TEST(MapLifetime, KeysAndValuesAreReleasedOnRemovalReplacementAndTeardown) {
    Weak<Object> key, value, replaced;
    Ref<Map> m = make<Map>();
    {
        Ref<Object> k = make<Object>(), v = make<Object>(), r = make<Object>();
        key = k.get();
        value = v.get();
        replaced = r.get();
        m->set(k, r);
        m->set(k, v);
    }
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(key);
    EXPECT_TRUE(value);
    m = nullptr;
    EXPECT_FALSE(key);
    EXPECT_FALSE(value);

    Ref<Map> n = make<Map>();
    {
        Ref<Object> k = make<Object>();
        key = k.get();
        n->set(k, k);
    }
    n->remove(key.get());
    EXPECT_FALSE(key);
}

// A key whose hash or equals drops the last outside reference to the map it is
// being used with.
struct Saboteur : Object {
    mutable Ref<Map> victim;
    uint32_t hash() const override {
        victim = nullptr;
        return 7;
    }
};

TEST(MapLifetime, AKeyThatDropsTheMapDuringHashingCannotFreeItMidOperation) {
    using Op = void (*)(Map*, Object*);
    const struct {
        const char* what;
        Op op;
    } rows[] = {
        {"set", [](Map* m, Object* k) { m->set(k, k); }},
        {"remove", [](Map* m, Object* k) { m->remove(k); }},
        {"contains", [](Map* m, Object* k) { (void)m->contains(k); }},
    };
    for (auto& r : rows) {
        Ref<Saboteur> k = make<Saboteur>();
        Ref<Map> m = make<Map>();
        m->set(make<Object>(), nullptr);  // not empty, so remove and contains hash
        Weak<Map> alive = m.get();
        Map* raw = m.get();
        k->victim = std::move(m);
        r.op(raw, k);  // ASan reports a use after free if the map went early
        EXPECT_FALSE(alive) << r.what;
    }
}

TEST(MapClass, DescriptionCreationAndProtocols) {
    EXPECT_STREQ(jxCStr(make<Map>()->description()), "<Map>(0, 0)");
    Ref<Map> m = Map::withCapacity(17);
    m->set(m, nullptr);  // a map as its own key: identity
    EXPECT_STREQ(jxCStr(m->description()), "<Map>(1, 32)");
    EXPECT_TRUE(m->containsKey(m));
    m->remove(m);
    Ref<Object> made = Object::newInstanceOfClass(String::withCString("Map"));
    ASSERT_TRUE(jxCast<Map>(made.get()));
    EXPECT_TRUE(_wqc_obj_conforms(m, Protocol::Copying));
    EXPECT_TRUE(_wqc_obj_conforms(m, Protocol::Enumerable));
    EXPECT_EQ(jxCompare(m, m), 0);
}

}  // namespace
