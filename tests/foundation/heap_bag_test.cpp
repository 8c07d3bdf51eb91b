#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "foundation/Bag.h"
#include "foundation/BinaryHeap.h"
#include "foundation/String.h"
#include "support/CollidingKey.h"
#include "support/TestText.h"

namespace {


using Key = CollidingKey;

// ---- BinaryHeap ---------------------------------------------------------------------------
TEST(BinaryHeap, RemovesInPriorityOrder) {
    Ref<BinaryHeap> h = make<BinaryHeap>();
    const int32_t pri[] = {5, 3, 8, 3, -1};
    std::vector<Ref<Object>> objs;
    for (int32_t p : pri) {
        objs.push_back(make<Object>());
        h->insert(objs.back(), p);
    }
    h->insert(nullptr, -100);  // never inserted
    EXPECT_EQ(h->count(), 5u);
    EXPECT_EQ(h->minimum().get(), objs[4].get());
    std::vector<int32_t> seen;
    while (!h->isEmpty()) {
        int32_t p = h->minimumPriority();
        Ref<Object> o = h->removeMinimum();
        seen.push_back(p);
        size_t i = std::find(objs.begin(), objs.end(), o) - objs.begin();
        ASSERT_LT(i, objs.size());
        EXPECT_EQ(pri[i], p);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 3, 3, 5, 8}));
    EXPECT_EQ(h->minimumPriority(), 0);
    EXPECT_EQ(h->removeMinimum().get(), nullptr);
    EXPECT_EQ(h->minimum().get(), nullptr);
}

TEST(BinaryHeap, GrowsFromSixteenToThirtyTwo) {
    Ref<BinaryHeap> h = make<BinaryHeap>();
    EXPECT_EQ(describe(h), "<BinaryHeap>(0, 0)");
    for (int i = 0; i < 16; ++i) h->insert(make<Object>(), i);
    EXPECT_EQ(describe(h), "<BinaryHeap>(16, 16)");
    h->insert(make<Object>(), 99);
    EXPECT_EQ(describe(h), "<BinaryHeap>(17, 32)");
    h->removeAll();
    EXPECT_EQ(describe(h), "<BinaryHeap>(0, 32)");
}

TEST(BinaryHeap, RandomOperationsMatchASortedModel) {
    Key::live = 0;
    std::mt19937 rng(7);
    {
        Ref<BinaryHeap> h = make<BinaryHeap>();
        std::multimap<int32_t, Object*> model;
        for (int step = 0; step < 5000; ++step) {
            int op = int(rng() % 10);
            if (op < 5) {
                int32_t p = int32_t(rng() % 41) - 20;
                Ref<Key> k = make<Key>(step);
                h->insert(k, p);
                model.emplace(p, k.get());
            } else if (op < 9) {
                Ref<Object> o = h->removeMinimum();
                if (model.empty()) { ASSERT_EQ(o.get(), nullptr); continue; }
                auto [lo, hi] = model.equal_range(model.begin()->first);
                auto it = std::find_if(lo, hi, [&](auto& e) { return e.second == o.get(); });
                ASSERT_NE(it, hi) << "removed an object that is not among the smallest";
                model.erase(it);
            } else if (rng() % 20 == 0) {
                h->removeAll();
                model.clear();
            }
            ASSERT_EQ(h->count(), model.size());
            ASSERT_EQ(h->minimumPriority(), model.empty() ? 0 : model.begin()->first);
            for (uint32_t i = 1; i < h->count(); ++i) ASSERT_LE(h->_pri((i - 1) / 2), h->_pri(i));
        }
    }
    EXPECT_EQ(Key::live, 0);  // every reference the heap held was given back
}

// ---- Bag -------------------------------------------------------------------------------------
TEST(Bag, CountsOccurrences) {
    Ref<Bag> b = make<Bag>();
    Ref<String> x = String::withCString("x");
    b->addTimes(x, 0);
    b->addTimes(x, -3);
    b->add(nullptr);
    EXPECT_EQ(describe(b), "<Bag>(0, 0, 0)");
    EXPECT_FALSE(b->contains(nullptr));
    b->addTimes(x, 3);
    b->remove(String::withCString("x"));  // matches by content
    EXPECT_EQ(b->countFor(x), 2);
    EXPECT_EQ(b->totalCount(), 2);
    b->remove(x);
    b->remove(x);
    EXPECT_EQ(b->uniqueCount(), 0u);
    EXPECT_EQ(b->totalCount(), 0);
    EXPECT_EQ(b->countFor(x), 0);
    EXPECT_EQ(describe(b), "<Bag>(0, 16, 0)");
}

TEST(Bag, MembersFollowFirstInsertionOrder) {
    Ref<Bag> b = make<Bag>();
    Ref<String> a = String::withCString("a"), c = String::withCString("c"), d = String::withCString("d");
    b->add(a);
    b->addTimes(c, 4);
    b->add(d);
    b->add(a);
    b->removeAllOf(a);  // dropped ...
    b->add(a);          // ... and re-added at the end
    std::string order;
    for (uint32_t i = 0; i < b->uniqueCount(); ++i)
        order += std::string(jxCStr(static_cast<String*>(b->memberAt(i).get()))) + std::to_string(b->countAt(i));
    EXPECT_EQ(order, "c4d1a1");
    EXPECT_EQ(b->memberAt(3).get(), nullptr);
    EXPECT_EQ(b->countAt(3), 0);
    EXPECT_EQ(b->totalCount(), 6);
}

TEST(Bag, RandomOperationsMatchACountingModel) {
    Key::live = 0;
    std::mt19937 rng(99);
    {
        Ref<Bag> b = make<Bag>();
        std::vector<std::pair<int, int>> model;  // (id, count) in first-insertion order
        auto find = [&](int id) {
            return std::find_if(model.begin(), model.end(), [&](auto& e) { return e.first == id; });
        };
        for (int step = 0; step < 6000; ++step) {
            int id = int(rng() % 60), op = int(rng() % 12);
            Ref<Key> k = make<Key>(id);  // a fresh but equal key every time
            auto it = find(id);
            if (op < 5) {
                int n = int(rng() % 4);
                b->addTimes(k, n);
                if (n >= 1) {
                    if (it == model.end()) model.push_back({id, n});
                    else it->second += n;
                }
            } else if (op < 9) {
                b->remove(k);
                if (it != model.end() && --it->second <= 0) model.erase(it);
            } else if (op < 11) {
                b->removeAllOf(k);
                if (it != model.end()) model.erase(it);
            } else if (rng() % 30 == 0) {
                b->removeAll();
                model.clear();
            }
            ASSERT_EQ(b->uniqueCount(), model.size());
            int total = 0;
            for (size_t i = 0; i < model.size(); ++i) {
                total += model[i].second;
                ASSERT_EQ(static_cast<Key*>(b->memberAt(uint32_t(i)).get())->id, model[i].first);
                ASSERT_EQ(b->countAt(uint32_t(i)), model[i].second);
            }
            ASSERT_EQ(b->totalCount(), total);
            auto now = find(id);
            ASSERT_EQ(b->countFor(k), now == model.end() ? 0 : now->second);
            ASSERT_LE(uint64_t(b->uniqueCount() + 1) * 4, uint64_t(b->capacity()) * 3 + 4);
        }
    }
    EXPECT_EQ(Key::live, 0);
}

}  // namespace
