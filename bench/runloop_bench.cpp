// Posting work to a RunLoop and draining it, against the queue an application
// would otherwise write: a std::mutex, a std::deque of std::function and a
// std::condition_variable. Also the cost of one EventQueue wake and wait.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "foundation/EventQueue.h"
#include "foundation/RunLoop.h"

namespace {

void BM_RunLoopPostThenRunPending(benchmark::State& state) {
    Ref<RunLoop> loop = make<RunLoop>();
    const int64_t batch = state.range(0);
    int64_t counter = 0;
    Ref<RunLoop::Work> w = makeBlock<void()>([&counter] { ++counter; });
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) loop->post(w);
        benchmark::DoNotOptimize(loop->runPending());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RunLoopPostThenRunPending)->Arg(1)->Arg(64)->Arg(1024);

// The same with two blocks posted in turn, so no post follows its own block:
// each queued post holds its own reference.
void BM_RunLoopPostAlternatingThenRunPending(benchmark::State& state) {
    Ref<RunLoop> loop = make<RunLoop>();
    const int64_t batch = state.range(0);
    int64_t counter = 0;
    Ref<RunLoop::Work> w[2] = {makeBlock<void()>([&counter] { ++counter; }),
                               makeBlock<void()>([&counter] { counter += 2; })};
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) loop->post(w[i & 1]);
        benchmark::DoNotOptimize(loop->runPending());
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RunLoopPostAlternatingThenRunPending)->Arg(1)->Arg(64)->Arg(1024);

void BM_StdQueuePostThenDrain(benchmark::State& state) {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> q;
    const int64_t batch = state.range(0);
    int64_t counter = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) {
            {
                std::lock_guard<std::mutex> g(m);
                q.emplace_back([&counter] { ++counter; });
            }
            cv.notify_one();
        }
        std::deque<std::function<void()>> taken;
        {
            std::lock_guard<std::mutex> g(m);
            taken.swap(q);
        }
        for (auto& f : taken) f();
        benchmark::DoNotOptimize(counter);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_StdQueuePostThenDrain)->Arg(1)->Arg(64)->Arg(1024);

void BM_EventQueueWakeThenWait(benchmark::State& state) {
    Ref<EventQueue> q = EventQueue::make();
    if (!q) {
        state.SkipWithError("no event queue");
        return;
    }
    for (auto _ : state) {
        q->wake();
        benchmark::DoNotOptimize(q->wait(0));
    }
}
BENCHMARK(BM_EventQueueWakeThenWait);

}  // namespace
