// The logic's per-frame core: one timer pass over a handful of live commands (it should allocate
// nothing), a broadcast to four handlers, and the discovery of the module's managers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "logic/core/event_manager.h"
#include "logic/core/logic_context.h"
#include "logic/core/time_manager.h"
#include "logic/startup/class_table.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// The replaced global allocator counts allocations; GCC takes the free() below for a mismatch
// with the new-expressions it sees, which it is not: both ends are replaced here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void BM_TimerPass(benchmark::State& state) {
    Hotfix::LogicContext context;  // this run's managers and broadcaster
    pelumo::FrameLoop loop(0.02);
    loop.run_frame();
    Hotfix::Manager::TimeManager tm;
    int calls = 0;
    for (int i = 0; i < state.range(0); ++i) {
        switch (i % 4) {
            case 0:
                tm.AddDelayAction(1e9, [&] { ++calls; });
                break;
            case 1:
                tm.AddLoopStepAction(
                    1, 1e9, [&] { ++calls; }, nullptr);
                break;
            case 2:
                tm.AddHoldAction([] { return false; }, 1e9, nullptr);
                break;
            default:
                tm.AddFrameCountAction(1 << 30, nullptr);
                break;
        }
    }
    const long long before = g_allocations.load();
    long long passes = 0;
    for (auto _ : state) {
        tm.Update();
        ++passes;
    }
    state.counters["allocs_per_pass"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(passes);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_TimerPass)->Arg(8)->Arg(64);

struct Sink {
    long long sum = 0;
    void On(int v) { sum += v; }
};

void BM_Broadcast(benchmark::State& state) {
    Hotfix::LogicContext context;  // this run's managers and broadcaster
    Sink sinks[4];
    for (auto& s : sinks) EventManager::AddListener<int>(9001, Callback<int>(&s, &Sink::On));
    for (auto _ : state) EventManager::Broadcast<int>(9001, 1);
    for (auto& s : sinks) EventManager::RemoveListener<int>(9001, Callback<int>(&s, &Sink::On));
    benchmark::DoNotOptimize(sinks[0].sum);
}
BENCHMARK(BM_Broadcast);

void BM_DiscoverManagers(benchmark::State& state) {
    Hotfix::LogicContext context;  // this run's managers and broadcaster
    pelumo::Log::set_stderr(false);
    for (auto _ : state) {
        auto found = Hotfix::DiscoverManagers(Hotfix::ModuleClasses());
        benchmark::DoNotOptimize(found);
    }
    pelumo::Log::set_stderr(true);
}
BENCHMARK(BM_DiscoverManagers);

}  // namespace
