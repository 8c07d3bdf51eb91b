// Byte data growth against std::vector, and the cost of a log line that the
// global minimum drops (which must stay allocation-free).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "foundation/Data.h"
#include "foundation/Log.h"
#include "foundation/String.h"

// Both sides run under glibc's default heap settings, as a user's program
// does: a buffer past the mmap threshold (128 KiB at first) comes from mmap,
// and whatever the kernel's page faults cost a side is part of its time. The
// page faults per iteration are reported beside the time, so a row shows
// which side paid them.
static long minorFaults() {
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The page faults per iteration, in the JSON beside the time.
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
