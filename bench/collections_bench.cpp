// Array sort against std::sort over the same objects and comparator, Map
// insert/lookup against std::unordered_map with the same string keys (also
// after heavy remove/insert churn), and String's in-place replacement against
// building a std::string.
//
// Sections: data · Array sort · Map insert · Map lookup · churn · replace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/Number.h"

namespace {

// ---- data -------------------------------------------------------------------------------
enum Shape { Random = 0, FewKeys = 1, Sorted = 2 };

// The fixed default seed gives each benchmark the same sequence of texts for a given n and shape,
// so the two sides of a comparison work on equal data. Texts are not guaranteed distinct even for
// Random, since they come from independent 32-bit draws.
std::vector<std::string> texts(size_t n, Shape shape, uint32_t seed = 42) {
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // FewKeys keeps only the remainder, so at most sixteen texts occur, item-0 to item-15, and
        // a large n is mostly ties.
        uint32_t x = shape == FewKeys ? rng() % 16 : rng();
        v.push_back("item-" + std::to_string(x));
    }
    // The order is that of the characters, not of the numbers: "item-10" comes before "item-9"
    // because '1' sorts before '9'.
    if (shape == Sorted) std::sort(v.begin(), v.end());
    return v;
}

// The returned vector holds the references. Callers that take raw pointers out of it, as
// BM_StdSort does, must keep it alive while they use them.
std::vector<Ref<String>> strings(const std::vector<std::string>& t) {
    std::vector<Ref<String>> v;
    v.reserve(t.size());
    for (const std::string& s : t) v.push_back(String::withBytes(s.data(), uint32_t(s.size())));
    return v;
}

// The casts are unchecked, so both objects must be Strings. Callers use only the sign of the
// result.
int8_t byText(Object* a, Object* b) { return static_cast<String*>(a)->compare(static_cast<String*>(b)); }

// ---- Array sort -----------------------------------------------------------------------------
// Times sortUsing of a fresh copy of src, the copy not counted.
void timeSortUsing(benchmark::State& st, Array* src, const Array::Comparator& cmp) {
    Ref<Array> a = Array::withCapacity(src->count());
    for (auto _ : st) {
        st.PauseTiming();
        // Refilling restores the unsorted order. Without it, every pass after the first would
        // measure sorting an already sorted array.
        a->setTo(src);
        st.ResumeTiming();
        a->sortUsing(cmp);
        // Reads slot 0, so src must hold at least one element; the smallest registered size is
        // 1000.
        benchmark::DoNotOptimize(a->_readSlot(0));
    }
    // Counts the benchmark's first argument as the items of one pass, so a caller has to pass its
    // element count there.
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_ArraySortUsing(benchmark::State& st) {
    auto objs = strings(texts(size_t(st.range(0)), Shape(st.range(1))));
    Ref<Array> src = make<Array>();
    for (auto& s : objs) src->add(s);
    timeSortUsing(st, src, Array::Comparator(&byText));
}

void BM_StdSort(benchmark::State& st) {
    auto objs = strings(texts(size_t(st.range(0)), Shape(st.range(1))));
    // Plain pointers borrowed from objs, so std::sort moves addresses without touching reference
    // counts. objs lives until the function returns.
    std::vector<Object*> src;
    for (auto& s : objs) src.push_back(s.get());
    std::vector<Object*> v;
    for (auto _ : st) {
        st.PauseTiming();
        v = src;
        st.ResumeTiming();
        // Testing for below zero turns the three-way answer into the strict ordering std::sort
        // requires: a tie gives 0, hence false in both directions.
        std::sort(v.begin(), v.end(), [](Object* a, Object* b) { return byText(a, b) < 0; });
        benchmark::DoNotOptimize(v[0]);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Registers six runs per benchmark, two sizes by three shapes. Args({1000, 1}) arrives as range(0)
// = 1000 and range(1) = 1, which is cast back to FewKeys.
void sortArgs(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 100000})
        for (int shape : {Random, FewKeys, Sorted}) b->Args({n, shape});
}
BENCHMARK(BM_ArraySortUsing)->Apply(sortArgs);
BENCHMARK(BM_StdSort)->Apply(sortArgs);

// ---- Array sort over repeated keys ---------------------------------------------------------
// What a table sorted by a yes/no (2 keys) or a small category column (10
// keys) does: 100,000 and 1,000,000 rows in random order, with a comparator
// that answers 0 for ties and with the common one that never does
// (a < b ? -1 : 1). The peer is std::stable_sort over the same objects with
// the same key reads, which a program would pick for a table's rows.
int rowKey(Object* o) { return static_cast<Number*>(o)->asI32(); }
// Reads the keys twice when a is not less than b, so a tie costs four reads where rowsLessOrAfter
// needs two.
int8_t rowsByKey(Object* a, Object* b) { return rowKey(a) < rowKey(b) ? -1 : rowKey(a) > rowKey(b) ? 1 : 0; }
// For equal keys this answers 1 whichever way round they are passed, so each row claims to belong
// after the other. A sort using it cannot recognise a tie from a single call.
int8_t rowsLessOrAfter(Object* a, Object* b) { return rowKey(a) < rowKey(b) ? -1 : 1; }

// Keys fall in 0 to keys - 1, and keys must be above zero because it is the divisor. The fixed
// seed gives both sorts the same rows.
std::vector<Ref<Number>> rows(size_t n, int keys) {
    std::mt19937 rng(7);
    std::vector<Ref<Number>> v;
    v.reserve(n);
    for (size_t i = 0; i < n; ++i) v.push_back(Number::withI32(int32_t(rng() % uint32_t(keys))));
    return v;
}

void BM_ArraySortRepeatedKeys(benchmark::State& st) {
    auto objs = rows(size_t(st.range(0)), int(st.range(1)));
    Ref<Array> src = Array::withCapacity(uint32_t(objs.size()));
    for (auto& r : objs) src->add(r.get());
    // A nonzero third argument picks the comparator that never answers 0.
    timeSortUsing(st, src, Array::Comparator(st.range(2) ? &rowsLessOrAfter : &rowsByKey));
}

void BM_StdStableSortRepeatedKeys(benchmark::State& st) {
    auto objs = rows(size_t(st.range(0)), int(st.range(1)));
    std::vector<Object*> src;
    for (auto& r : objs) src.push_back(r.get());
    std::vector<Object*> v;
    auto less = st.range(2) ? &rowsLessOrAfter : &rowsByKey;
    for (auto _ : st) {
        st.PauseTiming();
        v = src;
        st.ResumeTiming();
        // Both comparators give the same ordering here: a tie yields 0 from one and 1 from the
        // other, and neither is below zero. The third argument therefore changes only the number
        // of key reads, not the sorted result.
        std::stable_sort(v.begin(), v.end(), [less](Object* a, Object* b) { return less(a, b) < 0; });
        benchmark::DoNotOptimize(v[0]);
    }
    st.SetItemsProcessed(st.iterations() * st.range(0));
}

void repeatedKeyArgs(benchmark::internal::Benchmark* b) {
    // The names label range(0), range(1) and range(2) in that order, so they must stay in step
    // with the Args call below, which registers eight runs.
    b->ArgNames({"n", "keys", "never0"});
    for (int n : {100000, 1000000})
        for (int keys : {2, 10})
            for (int never0 : {0, 1}) b->Args({n, keys, never0});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ArraySortRepeatedKeys)->Apply(repeatedKeyArgs);
BENCHMARK(BM_StdStableSortRepeatedKeys)->Apply(repeatedKeyArgs);

// ---- Map insert ------------------------------------------------------------------------------
void BM_MapInsert(benchmark::State& st) {
    auto keys = strings(texts(size_t(st.range(0)), Random));
    Ref<Object> value = make<Object>();
    for (auto _ : st) {
        // The map is built and destroyed inside the timed loop, so the figure covers growth from
        // an empty map and the teardown as well as the inserts. The key strings are made
        // beforehand and are not counted.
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
        // Copies the key text into the map's node, and leaves the existing entry alone if a text
        // was drawn twice.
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
    // A different seed gives other numbers, but it is the suffix that guarantees a miss: present
    // keys end in a digit, so none can equal a text ending in "-absent".
    auto absent = texts(present.size(), Random, 7);
    for (auto& s : absent) s += "-absent";
    v.insert(v.end(), absent.begin(), absent.end());
    // The fixed shuffle seed gives the lookup benchmarks the same probe order for a given n.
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
    // The position carries over between iterations, so successive lookups walk the whole probe
    // list rather than repeating one key. With 100 keys there are 200 probes, and i runs from 0 to
    // 199 before wrapping.
    size_t i = 0, hits = 0;
    for (auto _ : st) {
        hits += m->get(probes[i]) != nullptr;
        if (++i == probes.size()) i = 0;
    }
    benchmark::DoNotOptimize(hits);
    // One iteration is one lookup, unlike the insert benchmarks, where one iteration handles n
    // items.
    st.SetItemsProcessed(st.iterations());
}

// Looks the probes up in turn in a std::unordered_map, with the same result as
// Map::get: a retained value or null.
template <class M, class Probes>
void timeUnorderedLookups(benchmark::State& st, const M& m, const Probes& probes) {
    // probes must not be empty: the first element is read before the wrap check.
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
    // Hash and equality must agree, so two Strings that are equal have to hash alike. Both
    // functors dereference their arguments, so null keys are not allowed.
    size_t operator()(const Ref<String>& s) const { return s->hash(); }
};
struct StringEq {
    // The probes are different objects from the stored keys, so comparing addresses would turn
    // every present key into a miss.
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

// ---- churn ----------------------------------------------------------------------------------
// A 50,000-entry map after N remove/insert pairs of fresh keys, then misses:
// removed-entry markers must not make a miss walk the table.
constexpr size_t kChurnEntries = 50000;

// Each pair swaps one random live key for a new one, so live keeps its length. live must not be
// empty, as its size is the divisor. The fixed seed puts both maps through the same sequence.
template <class Remove, class Insert>
void churn(size_t pairs, std::vector<std::string>& live, Remove remove, Insert insert) {
    std::mt19937 rng(11);
    for (size_t i = 0; i < pairs; ++i) {
        size_t victim = rng() % live.size();
        // Has to run before the slot is overwritten, because live[victim] is the only record of
        // which key to remove.
        remove(live[victim]);
        live[victim] = "churn-" + std::to_string(i);
        insert(live[victim]);
    }
}

void BM_MapMissAfterChurn(benchmark::State& st) {
    std::vector<std::string> live = texts(kChurnEntries, Random);
    Ref<Object> value = make<Object>();
    Ref<Map> m = make<Map>();
    for (auto& k : live) m->set(String::withCString(k.c_str()), value);
    // Runs before the timed loop, so only the misses are measured. With 200,000 pairs over 50,000
    // entries, each slot is replaced four times on average.
    churn(size_t(st.range(0)), live,
          [&](const std::string& k) { m->remove(String::withCString(k.c_str())); },
          [&](const std::string& k) { m->set(String::withCString(k.c_str()), value); });
    auto misses = texts(4096, Random, 99);
    // Live keys are "item-" or "churn-" followed by a number, so a text with this suffix cannot
    // match any of them.
    for (auto& k : misses) k += "-absent";
    auto probes = strings(misses);
    size_t i = 0, hits = 0;
    for (auto _ : st) {
        hits += m->get(probes[i]) != nullptr;
        if (++i == probes.size()) i = 0;
    }
    benchmark::DoNotOptimize(hits);
    st.SetItemsProcessed(st.iterations());
}

void BM_UnorderedMapMissAfterChurn(benchmark::State& st) {
    std::vector<std::string> live = texts(kChurnEntries, Random);
    Ref<Object> value = make<Object>();
    std::unordered_map<std::string, Ref<Object>> m;
    for (auto& k : live) m.emplace(k, value);
    churn(size_t(st.range(0)), live, [&](const std::string& k) { m.erase(k); },
          [&](const std::string& k) { m.emplace(k, value); });
    auto misses = texts(4096, Random, 99);
    for (auto& k : misses) k += "-absent";
    timeUnorderedLookups(st, m, misses);
}

// Zero pairs is the baseline: the same map size and probes without churn, against which the
// 200,000-pair run is read.
BENCHMARK(BM_MapMissAfterChurn)->Arg(0)->Arg(200000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UnorderedMapMissAfterChurn)->Arg(0)->Arg(200000)->Unit(benchmark::kNanosecond);

// ---- replace ----------------------------------------------------------------------------------
// 4 MB of text with one match every 64 bytes (65,536 matches), replaced by a
// longer text: in place with replaceOccurrences, and by building a std::string.
std::string replaceInput() {
    std::string block(63, 'x');
    block += ';';
    std::string text;
    // 64 << 16 is 4,194,304 bytes, exactly the 65,536 blocks of 64 bytes appended below, so the
    // text never has to regrow.
    text.reserve(size_t(64) << 16);
    for (int i = 0; i < (1 << 16); ++i) text += block;
    return text;
}

void BM_StringReplaceOccurrences(benchmark::State& st) {
    const std::string text = replaceInput();
    Ref<String> target = String::withCString(";"), repl = String::withCString(";\n");
    for (auto _ : st) {
        st.PauseTiming();
        // A new string is needed per iteration because the replacement alters it. The new text
        // still contains ';', so reusing s would match again and grow it by another 65,536 bytes
        // each time.
        Ref<String> s = String::withBytes(text.data(), uint32_t(text.size()));
        st.ResumeTiming();
        benchmark::DoNotOptimize(s->replaceOccurrences(target, repl));
    }
    // Throughput is counted on the input size, not the longer output; the std::string version does
    // the same, so the two rates compare directly.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

void BM_StdStringReplaceByBuilding(benchmark::State& st) {
    const std::string text = replaceInput();
    for (auto _ : st) {
        std::string out;
        // Each match adds one byte, 65,536 in all, and 1 << 17 reserves twice that, so appending
        // never reallocates.
        out.reserve(text.size() + (size_t(1) << 17));
        // c marks the first input byte not yet copied. The first match is at 63: bytes 0 to 62 are
        // copied, the replacement follows and c becomes 64; the next match is at 127.
        size_t c = 0;
        for (size_t p = text.find(';'); p != std::string::npos; p = text.find(';', c)) {
            out.append(text, c, p - c);
            out += ";\n";
            c = p + 1;
        }
        // Copies what follows the last match. This input ends in ';', so c equals the text's size,
        // which append accepts as a start position and adds nothing.
        out.append(text, c, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_StringReplaceOccurrences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdStringReplaceByBuilding)->Unit(benchmark::kMillisecond);

}  // namespace
