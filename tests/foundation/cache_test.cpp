#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>

#include "foundation/Cache.h"
#include "foundation/String.h"

namespace {

// Counts live values to catch leaks and entries kept alive by their links.
struct Value : Object {
    static inline int live = 0;
    int id;
    explicit Value(int i) : id(i) { ++live; }
    ~Value() override { --live; }
};

int idOf(const Ref<Object>& o) { return o ? static_cast<Value*>(o.get())->id : -1; }

// Keys from the most to the least recently used, walking the list both ways.
std::string order(const Cache* c) {
    std::string fwd, back;
    for (CacheEntry* e = c->_head(); e; e = e->next) fwd += jxCStr(e->key);
    for (CacheEntry* e = c->_tail(); e; e = e->prev) back.insert(0, jxCStr(e->key));
    return fwd == back ? fwd : "broken list: " + fwd + " / " + back;
}

TEST(Cache, EvictsTheLeastRecentlyUsed) {
    Ref<Cache> c = make<Cache>();
    c->setCapacity(2);
    c->set("a", make<Value>(1));
    c->set("b", make<Value>(2));
    EXPECT_EQ(idOf(c->get("a")), 1);
    c->set("c", make<Value>(3));
    EXPECT_FALSE(c->contains("b"));
    EXPECT_EQ(order(c), "ca");
    // contains does not save an entry from eviction.
    EXPECT_TRUE(c->contains("a"));
    c->set("d", make<Value>(4));
    EXPECT_FALSE(c->contains("a"));
    EXPECT_EQ(order(c), "dc");
    // Setting an existing key in a full cache evicts nothing and makes it the most recent.
    c->set("c", make<Value>(33));
    EXPECT_EQ(order(c), "cd");
    EXPECT_EQ(idOf(c->get("c")), 33);
    EXPECT_EQ(c->count(), 2u);
}

TEST(Cache, CapacityNeverBelowOne) {
    for (int32_t n : {0, -5}) {
        Ref<Cache> c = make<Cache>();
        EXPECT_STREQ(jxCStr(c->description()), "<Cache>(16)");
        c->set("x", nullptr);
        c->set("y", make<Value>(1));
        c->setCapacity(n);
        EXPECT_EQ(c->capacity(), 1);
        EXPECT_EQ(order(c), "y");
        EXPECT_STREQ(jxCStr(c->description()), "<Cache>(1)");
    }
}

TEST(Cache, NullValuesAndKeys) {
    Ref<Cache> c = make<Cache>();
    c->set("n", nullptr);
    EXPECT_TRUE(c->contains("n"));
    EXPECT_EQ(c->get("n").get(), nullptr);
    c->set(nullptr, make<Value>(1));
    EXPECT_EQ(c->count(), 1u);
    EXPECT_FALSE(c->contains(nullptr));
    EXPECT_EQ(c->get(nullptr).get(), nullptr);
    c->remove(nullptr);
    c->remove("missing");
    c->removeAll();
    EXPECT_EQ(c->count(), 0u);
    EXPECT_EQ(c->capacity(), 16);
    EXPECT_EQ(order(c), "");
}

TEST(Cache, RandomOperationsMatchARecencyList) {
    Value::live = 0;
    std::mt19937 rng(5);
    {
        Ref<Cache> c = make<Cache>();
        c->setCapacity(8);
        std::list<std::pair<std::string, int>> model;  // most recent first
        auto find = [&](const std::string& k) {
            return std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == k; });
        };
        for (int step = 0; step < 6000; ++step) {
            std::string key(1, char('a' + rng() % 14));
            int op = int(rng() % 10);
            auto it = find(key);
            if (op < 4) {
                c->set(key.c_str(), make<Value>(step));
                if (it != model.end()) model.erase(it);
                model.emplace_front(key, step);
                while (int(model.size()) > c->capacity()) model.pop_back();
            } else if (op < 7) {
                int got = idOf(c->get(key.c_str()));
                ASSERT_EQ(got, it == model.end() ? -1 : it->second);
                if (it != model.end()) model.splice(model.begin(), model, it);
            } else if (op < 8) {
                ASSERT_EQ(c->contains(key.c_str()), it != model.end());
            } else if (op < 9) {
                c->remove(key.c_str());
                if (it != model.end()) model.erase(it);
            } else {
                int32_t cap = int32_t(rng() % 12) - 1;
                c->setCapacity(cap);
                while (int(model.size()) > (cap < 1 ? 1 : cap)) model.pop_back();
            }
            std::string expected;
            for (auto& e : model) expected += e.first;
            ASSERT_EQ(order(c), expected);
            ASSERT_EQ(c->count(), model.size());
        }
    }
    EXPECT_EQ(Value::live, 0);  // the cache and its entries were all freed
}

}  // namespace
