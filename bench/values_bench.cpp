// Byte data growth against std::vector, and the cost of a log line that the
// global minimum drops (which must stay allocation-free).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <vector>

#include "foundation/Data.h"
#include "foundation/Log.h"
#include "foundation/String.h"

// glibc's defaults would have each iteration's 100-128 KiB buffer come from
// mmap, or the heap's top trimmed after its free and faulted in again by the
// next iteration: both sides would then time the kernel's page faults rather
// than appending. Held for the whole program, so every benchmark here starts
// from a heap that keeps what it was given.
[[maybe_unused]] static const bool heapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

static long minorFaults() {
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The page faults per iteration, in the JSON beside the time: near 0 when the
// heap kept its pages, as it should here.
static void countFaults(benchmark::State& state, long before) {
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - before), benchmark::Counter::kAvgIterations);
}

static void DataAppendByte(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        Ref<Data> d = make<Data>();
        for (int i = 0; i < n; ++i) d->appendByte(uint8_t(i));
        benchmark::DoNotOptimize(d->bytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(DataAppendByte)->Arg(1 << 16);

static void VectorPushBack(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int i = 0; i < n; ++i) v.push_back(uint8_t(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(VectorPushBack)->Arg(1 << 16);

static void DataAppendChunks(benchmark::State& state) {
    uint8_t chunk[100] = {};
    const long faults = minorFaults();
    for (auto _ : state) {
        Ref<Data> d = make<Data>();
        for (int i = 0; i < 1000; ++i) d->appendBytes(chunk, sizeof chunk);
        benchmark::DoNotOptimize(d->bytes());
    }
    countFaults(state, faults);
    state.SetBytesProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(DataAppendChunks);

static void VectorInsertChunks(benchmark::State& state) {
    uint8_t chunk[100] = {};
    const long faults = minorFaults();
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int i = 0; i < 1000; ++i) v.insert(v.end(), chunk, chunk + sizeof chunk);
        benchmark::DoNotOptimize(v.data());
    }
    countFaults(state, faults);
    state.SetBytesProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(VectorInsertChunks);

static void LogDroppedDebugLine(benchmark::State& state) {
    Log::setMinLevel(1);
    for (auto _ : state) Log::debug("value %d of %s", 42, "x");
}
BENCHMARK(LogDroppedDebugLine);
