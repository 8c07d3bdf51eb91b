// Map, Set and Bag when a key's own hash throws while the table is rebuilt
// (growing on an insertion, or rebuilt at the same size after removals): the
// exception reaches the caller, nothing the table held or made is lost, and
// the table reads as it did, but for an entry whose removal had been done.
#include <gtest/gtest.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Bag.h"
#include "foundation/Map.h"
#include "foundation/Set.h"

namespace {

// Equal by identity; its hash throws once armed.
struct Touchy : Object {
    explicit Touchy(uint32_t h) : h_(h) {}
    mutable bool armed = false;
    uint32_t hash() const override {
        if (armed) throw std::runtime_error("hash");
        return h_;
    }
    uint32_t h_;
};

// One container behind the same few calls.
struct Table {
    const char* name;
    std::function<Ref<Object>()> make;
    std::function<void(Object*, Object*, Object*)> add;  // table, key, value (a Map's)
    std::function<void(Object*, Object*)> remove;
    std::function<bool(Object*, Object*)> has;
    std::function<uint32_t(Object*)> count;
    std::function<Ref<Object>(Object*, uint32_t)> at;  // in insertion order
};

const Table kTables[] = {
    {"Map", [] { return Ref<Object>(make<Map>()); },
     [](Object* t, Object* k, Object* v) { static_cast<Map*>(t)->set(k, v); },
     [](Object* t, Object* k) { static_cast<Map*>(t)->remove(k); },
     [](Object* t, Object* k) { return static_cast<Map*>(t)->containsKey(k); },
     [](Object* t) { return static_cast<Map*>(t)->count(); },
     [](Object* t, uint32_t i) { return static_cast<Map*>(t)->enumAt(i); }},
    {"Set", [] { return Ref<Object>(make<Set>()); },
     [](Object* t, Object* k, Object*) { static_cast<Set*>(t)->add(k); },
     [](Object* t, Object* k) { static_cast<Set*>(t)->remove(k); },
     [](Object* t, Object* k) { return static_cast<Set*>(t)->contains(k); },
     [](Object* t) { return static_cast<Set*>(t)->count(); },
     [](Object* t, uint32_t i) { return static_cast<Set*>(t)->enumAt(i); }},
    {"Bag", [] { return Ref<Object>(make<Bag>()); },
     [](Object* t, Object* k, Object*) { static_cast<Bag*>(t)->add(k); },
     [](Object* t, Object* k) { static_cast<Bag*>(t)->remove(k); },
     [](Object* t, Object* k) { return static_cast<Bag*>(t)->contains(k); },
     [](Object* t) { return static_cast<Bag*>(t)->uniqueCount(); },
     [](Object* t, uint32_t i) { return static_cast<Bag*>(t)->memberAt(i); }},
};

TEST(HashCallbacks, AHashThatThrowsDuringARebuildLosesAndLeaksNothing) {
    struct Case {
        const char* what;
        bool growing;  // else: a removal that rebuilds the table at its size
    } cases[] = {{"an insertion that grows the table", true}, {"a removal that rebuilds it", false}};
    for (const Table& t : kTables) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.what);
            Ref<Object> table = t.make();
            // Twelve entries fill 16 slots as far as they go; the first is the touchy one.
            std::vector<Ref<Touchy>> keys;
            for (uint32_t i = 0; i < 12; ++i) keys.push_back(make<Touchy>(i * 5));
            Weak<Object> goneKey, goneValue;
            {
                Ref<Object> value = make<Object>();
                goneValue = value.get();
                for (auto& k : keys) t.add(table, k, value);
            }
            std::vector<Object*> expected;
            for (auto& k : keys) expected.push_back(k.get());
            bool threw = false;
            keys[0]->armed = true;
            if (c.growing) {
                Ref<Touchy> extra = make<Touchy>(99);
                try {
                    t.add(table, extra, extra);
                } catch (const std::runtime_error&) {
                    threw = true;
                }
                keys[0]->armed = false;
                EXPECT_FALSE(t.has(table, extra)) << "the entry that did not fit stays out";
                goneKey = extra.get();
            } else {
                // Two removals leave tombstones; the third rebuilds.
                keys[0]->armed = false;
                for (int i = 1; i <= 2; ++i) t.remove(table, keys[size_t(i)]);
                keys[0]->armed = true;
                try {
                    t.remove(table, keys[3]);
                } catch (const std::runtime_error&) {
                    threw = true;
                }
                keys[0]->armed = false;
                EXPECT_FALSE(t.has(table, keys[3])) << "the removal that was done stays done";
                goneKey = keys[3].get();
                expected.erase(expected.begin() + 1, expected.begin() + 4);
            }
            ASSERT_TRUE(threw) << "the table was not rebuilt";
            ASSERT_EQ(t.count(table), expected.size());
            for (uint32_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(t.at(table, i).get(), expected[i]) << "entry " << i;
                EXPECT_TRUE(t.has(table, expected[i])) << "entry " << i;
            }
            // Still a working table: it grows and rebuilds now.
            for (uint32_t i = 0; i < 8; ++i) t.add(table, make<Touchy>(100 + i), nullptr);
            EXPECT_EQ(t.count(table), expected.size() + 8);
            keys.clear();
            table = nullptr;
            EXPECT_FALSE(goneKey) << "the key the call was given is let go";
            EXPECT_FALSE(goneValue) << "the values are let go";
        }
    }
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a table the rebuild made was lost";
#endif
#endif
}

}  // namespace
