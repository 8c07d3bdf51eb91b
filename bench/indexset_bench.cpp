// IndexSet edits in the orders a selection sees them, beside std::set<int>
// doing the same edits: many separate indexes removed front first and back
// first, and inserted front first. Sizes are 8 times apart, so a cost per
// index that grows with the size shows at once. The table rows deselect
// separate selected rows of a 10-million-row table one by one, as
// Control-clicks do, top first and bottom first (through the in-memory test
// driver: no display needed).
//
// Run interleaved and repeated, e.g.
//   bench_indexset --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <set>
#include <vector>

#include "foundation/IndexSet.h"
#include "support/JXTestDriver.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/views/JXTableView.h"

namespace {

enum Order { FrontFirst, BackFirst };

// Indexes 0, 2, 4, ...: every one a range of its own.
std::vector<int32_t> separate(int64_t n, Order order) {
    std::vector<int32_t> v;
    v.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) v.push_back(int32_t(2 * (order == FrontFirst ? i : n - 1 - i)));
    return v;
}

void IndexSetRemove(benchmark::State& state, Order order) {
    const std::vector<int32_t> fill = separate(state.range(0), BackFirst);
    const std::vector<int32_t> gone = separate(state.range(0), order);
    for (auto _ : state) {
        state.PauseTiming();
        Ref<IndexSet> s = make<IndexSet>();
        for (auto it = fill.rbegin(); it != fill.rend(); ++it) s->addIndex(*it);
        state.ResumeTiming();
        for (int32_t i : gone) s->removeIndex(i);
        benchmark::DoNotOptimize(s->rangeCount());
        state.PauseTiming();
        s = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdSetRemove(benchmark::State& state, Order order) {
    const std::vector<int32_t> fill = separate(state.range(0), BackFirst);
    const std::vector<int32_t> gone = separate(state.range(0), order);
    for (auto _ : state) {
        state.PauseTiming();
        auto* s = new std::set<int32_t>(fill.rbegin(), fill.rend());
        state.ResumeTiming();
        for (int32_t i : gone) s->erase(i);
        benchmark::DoNotOptimize(s->size());
        state.PauseTiming();
        delete s;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void IndexSetInsertFrontFirst(benchmark::State& state) {
    const std::vector<int32_t> add = separate(state.range(0), BackFirst);
    for (auto _ : state) {
        Ref<IndexSet> s = make<IndexSet>();
        for (int32_t i : add) s->addIndex(i);
        benchmark::DoNotOptimize(s->rangeCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdSetInsertFrontFirst(benchmark::State& state) {
    const std::vector<int32_t> add = separate(state.range(0), BackFirst);
    for (auto _ : state) {
        std::set<int32_t> s;
        for (int32_t i : add) s.insert(i);
        benchmark::DoNotOptimize(s.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---- a table's selection -------------------------------------------------------------------
struct Rows : Object, JXTableDataSource {
    int32_t numberOfRows(JXTableView*) override { return 10000000; }
    const char* valueForCell(JXTableView*, int32_t, int32_t) override { return "row"; }
};

// N separate rows selected (every 20th), then each Control-clicked off.
void TableDeselect(benchmark::State& state, Order order) {
    Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Gtk);
    driver->nativeScrolling = false;
    driver->nativeTables = false;
    Ref<Rows> rows = make<Rows>();
    Ref<JXWindow> window = make<JXWindow>();
    Ref<JXView> root = make<JXView>();
    window->open("Table", JXRect{0, 0, 640, 480}, root);
    Ref<JXTableView> table = make<JXTableView>();
    root->addSubview(table, JXRect{0, 0, 600, 440});
    table->addColumn("Name", 200);
    table->setAllowsMultipleSelection(true);
    table->setDataSource(rows);
    table->reloadData();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t i = 0; i < n; ++i) table->setRowSelected(int32_t(20 * i), true);
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) table->toggleRow(int32_t(20 * (order == FrontFirst ? i : n - 1 - i)));
        benchmark::DoNotOptimize(table->selectedRowList(nullptr, 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
    window->close();
    gDriver = nullptr;
}

}  // namespace

BENCHMARK_CAPTURE(IndexSetRemove, FrontFirst, FrontFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StdSetRemove, FrontFirst, FrontFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IndexSetRemove, BackFirst, BackFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StdSetRemove, BackFirst, BackFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexSetInsertFrontFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(StdSetInsertFrontFirst)->Arg(15625)->Arg(125000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TableDeselect, TopFirst, FrontFirst)->Arg(62500)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(TableDeselect, BottomFirst, BackFirst)->Arg(62500)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
