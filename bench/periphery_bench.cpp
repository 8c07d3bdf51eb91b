// Set, BinaryHeap and IndexSet against the standard containers an application
// would otherwise reach for.
#include <benchmark/benchmark.h>

#include <queue>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/BinaryHeap.h"
#include "foundation/IndexSet.h"
#include "foundation/Set.h"
#include "foundation/String.h"

namespace {

// The seed is fixed, so two calls with the same n return the same strings in the same order. That
// is what gives both set benchmarks identical keys. Draws are not checked for repeats, so a set
// may end up holding fewer than n keys.
std::vector<std::string> words(size_t n) {
    std::vector<std::string> w;
    std::mt19937 rng(1);
    for (size_t i = 0; i < n; ++i) w.push_back("key-" + std::to_string(rng()));
    return w;
}

void SetAddContains_Jaxtor(benchmark::State& state) {
    auto w = words(size_t(state.range(0)));
    std::vector<Ref<String>> keys;
    // Keys are built before timing starts, and the same objects serve both add and contains, so
    // string creation stays out of the figures.
    for (auto& s : w) keys.push_back(String::withCString(s.c_str()));
    for (auto _ : state) {
        Ref<Set> s = make<Set>();
        for (auto& k : keys) s->add(k);
        size_t hits = 0;
        // Each call adds 0 or 1. Passing the sum to DoNotOptimize keeps the lookups from being
        // discarded as unused.
        for (auto& k : keys) hits += s->contains(k);
        benchmark::DoNotOptimize(hits);
    }
    // Each key counts twice, once for add and once for contains: 1000 keys give 2000 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void SetAddContains_StdUnorderedSet(benchmark::State& state) {
    auto w = words(size_t(state.range(0)));
    for (auto _ : state) {
        std::unordered_set<std::string> s;
        // Inserting an lvalue copies the text of each new key into the set, so that copy is part
        // of the timed work.
        for (auto& k : w) s.insert(k);
        size_t hits = 0;
        for (auto& k : w) hits += s.count(k);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void HeapPushPop_Jaxtor(benchmark::State& state) {
    // Must match the seed and draw order of the std::priority_queue version, so that both heaps
    // receive the same priorities.
    std::mt19937 rng(2);
    std::vector<Ref<Object>> objs;
    std::vector<int32_t> pri;
    for (int64_t i = 0; i < state.range(0); ++i) {
        objs.push_back(make<Object>());
        pri.push_back(int32_t(rng() % 100000));
    }
    for (auto _ : state) {
        Ref<BinaryHeap> h = make<BinaryHeap>();
        for (size_t i = 0; i < objs.size(); ++i) h->insert(objs[i], pri[i]);
        while (!h->isEmpty()) benchmark::DoNotOptimize(h->removeMinimum());
    }
    // One item is an insert together with its removal, so there is no factor of 2 here.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void HeapPushPop_StdPriorityQueue(benchmark::State& state) {
    std::mt19937 rng(2);
    std::vector<Ref<Object>> objs;
    std::vector<int32_t> pri;
    for (int64_t i = 0; i < state.range(0); ++i) {
        objs.push_back(make<Object>());
        pri.push_back(int32_t(rng() % 100000));
    }
    using Entry = std::pair<int32_t, Ref<Object>>;
    // std::priority_queue keeps the greatest element on top, so the comparison is reversed to pop
    // the smallest first: 5, 2, 9 leave as 2, 5, 9. Only priorities are compared, so the order
    // among ties is unspecified.
    auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    for (auto _ : state) {
        std::priority_queue<Entry, std::vector<Entry>, decltype(later)> q(later);
        for (size_t i = 0; i < objs.size(); ++i) q.emplace(pri[i], objs[i]);
        while (!q.empty()) {
            // pop() returns nothing and destroys the top entry, so the pointer has to be read
            // first.
            benchmark::DoNotOptimize(q.top().second.get());
            q.pop();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A selection being built: runs of neighbouring indexes with gaps.
void IndexSetAddQuery_Jaxtor(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<int32_t> idx;
    // Draws n values from 0 to 4n - 1, unsorted and with possible repeats: n = 1000 gives indexes
    // 0 to 3999.
    for (int64_t i = 0; i < state.range(0); ++i) idx.push_back(int32_t(rng() % (state.range(0) * 4)));
    for (auto _ : state) {
        Ref<IndexSet> s = make<IndexSet>();
        for (int32_t i : idx) s->addIndex(i);
        int64_t hits = 0;
        // Asking for the next index mixes hits and misses: with 5, 6 and 9 stored, the queries 6,
        // 7 and 10 score one hit.
        for (int32_t i : idx) hits += s->containsIndex(i + 1);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

void IndexSetAddQuery_StdSet(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<int32_t> idx;
    for (int64_t i = 0; i < state.range(0); ++i) idx.push_back(int32_t(rng() % (state.range(0) * 4)));
    for (auto _ : state) {
        std::set<int32_t> s;
        for (int32_t i : idx) s.insert(i);
        int64_t hits = 0;
        for (int32_t i : idx) hits += s.count(i + 1);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}

}  // namespace

BENCHMARK(SetAddContains_Jaxtor)->Arg(1000)->Arg(100000);
BENCHMARK(SetAddContains_StdUnorderedSet)->Arg(1000)->Arg(100000);
BENCHMARK(HeapPushPop_Jaxtor)->Arg(1000)->Arg(100000);
BENCHMARK(HeapPushPop_StdPriorityQueue)->Arg(1000)->Arg(100000);
// Sizes must stay the same within a pair, or the two times no longer compare.
BENCHMARK(IndexSetAddQuery_Jaxtor)->Arg(1000)->Arg(20000);
BENCHMARK(IndexSetAddQuery_StdSet)->Arg(1000)->Arg(20000);
