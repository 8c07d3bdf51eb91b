// Array sort against std::sort over the same objects and comparator, and Map
// insert/lookup against std::unordered_map with the same string keys.
//
// Sections: data · Array sort · Map insert · Map lookup.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Map.h"

namespace {

// ---- data -------------------------------------------------------------------------------
enum Shape { Random = 0, FewKeys = 1, Sorted = 2 };

std::vector<std::string> texts(size_t n, Shape shape, uint32_t seed = 42) {
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t x = shape == FewKeys ? rng() % 16 : rng();
        v.push_back("item-" + std::to_string(x));
    }
    if (shape == Sorted) std::sort(v.begin(), v.end());
    return v;
}

std::vector<Ref<String>> strings(const std::vector<std::string>& t) {
    std::vector<Ref<String>> v;
    v.reserve(t.size());
    for (const std::string& s : t) v.push_back(String::withBytes(s.data(), uint32_t(s.size())));
    return v;
}

int8_t byText(Object* a, Object* b) { return static_cast<String*>(a)->compare(static_cast<String*>(b)); }

// ---- Array sort -----------------------------------------------------------------------------
void BM_ArraySortUsing(benchmark::State& st) {
    auto objs = strings(texts(size_t(st.range(0)), Shape(st.range(1))));
    Ref<Array> src = make<Array>();
    for (auto& s : objs) src->add(s);
    Ref<Array> a = Array::withCapacity(src->count());
    Array::Comparator cmp(&byText);
    for (auto _ : st) {
        st.PauseTiming();
        a->setTo(src);
        st.ResumeTiming();
        a->sortUsing(cmp);
        benchmark::DoNotOptimize(a->_readSlot(0));
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_StdSort(benchmark::State& st) {
    auto objs = strings(texts(size_t(st.range(0)), Shape(st.range(1))));
    std::vector<Object*> src;
    for (auto& s : objs) src.push_back(s.get());
    std::vector<Object*> v;
    for (auto _ : st) {
        st.PauseTiming();
        v = src;
        st.ResumeTiming();
        std::sort(v.begin(), v.end(), [](Object* a, Object* b) { return byText(a, b) < 0; });
        benchmark::DoNotOptimize(v[0]);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void sortArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 100000})
        for (int shape : {Random, FewKeys, Sorted}) b->Args({n, shape});
}
BENCHMARK(BM_ArraySortUsing)->Apply(sortArgs);
BENCHMARK(BM_StdSort)->Apply(sortArgs);

// ---- Map insert ------------------------------------------------------------------------------
void BM_MapInsert(benchmark::State& st) {
    auto keys = strings(texts(size_t(st.range(0)), Random));
    Ref<Object> value = make<Object>();
    for (auto _ : st) {
        Ref<Map> m = make<Map>();
        for (auto& k : keys) m->set(k, value);
        benchmark::DoNotOptimize(m->count());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_UnorderedMapInsert(benchmark::State& st) {
    auto keys = texts(size_t(st.range(0)), Random);
    Ref<Object> value = make<Object>();
    for (auto _ : st) {
        std::unordered_map<std::string, Ref<Object>> m;
        for (auto& k : keys) m.emplace(k, value);
        benchmark::DoNotOptimize(m.size());
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

BENCHMARK(BM_MapInsert)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_UnorderedMapInsert)->Arg(100)->Arg(10000)->Arg(1000000);

// ---- Map lookup ------------------------------------------------------------------------------
// Lookups use other string objects with the same text, in shuffled order,
// half of them present and half absent.
std::vector<std::string> lookupTexts(const std::vector<std::string>& present) {
    std::vector<std::string> v = present;
    auto absent = texts(present.size(), Random, 7);
    for (auto& s : absent) s += "-absent";
    v.insert(v.end(), absent.begin(), absent.end());
    std::shuffle(v.begin(), v.end(), std::mt19937(3));
    return v;
}

void BM_MapLookup(benchmark::State& st) {
    auto t = texts(size_t(st.range(0)), Random);
    auto keys = strings(t);
    auto probes = strings(lookupTexts(t));
    Ref<Object> value = make<Object>();
    Ref<Map> m = make<Map>();
    for (auto& k : keys) m->set(k, value);
    size_t i = 0, hits = 0;
    for (auto _ : st) {
        hits += m->get(probes[i]) != nullptr;
        if (++i == probes.size()) i = 0;
    }
    benchmark::DoNotOptimize(hits);
    st.SetItemsProcessed(st.iterations());
}

// Looks the probes up in turn in a std::unordered_map, with the same result as
// Map::get: a retained value or null.
template <class M, class Probes>
void timeUnorderedLookups(benchmark::State& st, const M& m, const Probes& probes) {
    size_t i = 0, hits = 0;
    for (auto _ : st) {
        auto it = m.find(probes[i]);
        Ref<Object> v = it != m.end() ? it->second : nullptr;
        hits += v != nullptr;
        if (++i == probes.size()) i = 0;
    }
    benchmark::DoNotOptimize(hits);
    st.SetItemsProcessed(st.iterations());
}

void BM_UnorderedMapLookup(benchmark::State& st) {
    auto t = texts(size_t(st.range(0)), Random);
    auto probes = lookupTexts(t);
    Ref<Object> value = make<Object>();
    std::unordered_map<std::string, Ref<Object>> m;
    for (auto& k : t) m.emplace(k, value);
    timeUnorderedLookups(st, m, probes);
}

// std::unordered_map over the very String objects, hashed and compared as Map
// does it.
struct StringHash {
    size_t operator()(const Ref<String>& s) const { return s->hash(); }
};
struct StringEq {
    bool operator()(const Ref<String>& a, const Ref<String>& b) const { return a->equals(b.get()); }
};

void BM_UnorderedMapStringObjectLookup(benchmark::State& st) {
    auto t = texts(size_t(st.range(0)), Random);
    auto keys = strings(t);
    auto probes = strings(lookupTexts(t));
    Ref<Object> value = make<Object>();
    std::unordered_map<Ref<String>, Ref<Object>, StringHash, StringEq> m;
    for (auto& k : keys) m.emplace(k, value);
    timeUnorderedLookups(st, m, probes);
}

BENCHMARK(BM_MapLookup)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_UnorderedMapLookup)->Arg(100)->Arg(10000)->Arg(1000000);
BENCHMARK(BM_UnorderedMapStringObjectLookup)->Arg(100)->Arg(10000)->Arg(1000000);

}  // namespace
