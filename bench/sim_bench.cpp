// Full simulation runs of 10000 replications, one thread beside many: the one-draw-at-
// a-time loop, then the block engine on 1, 2, 4, 8 threads and on every online core.
// Per-core efficiency at T threads is (loop time / T-thread time) / T.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "stats/parallel.h"

static int
no_stop(int16_t, int16_t, int, void *)
{
    return 0;
}

// The start-up process with the bound from it: mean 50, sigma 2, limits 44 and 56.
static SimPlan
startup_plan(int n)
{
    return SimPlan{50.0, 2.0, 50.0, 12.0, 1.0462, n};
}

static void
BM_SimBlocks(benchmark::State &state)
{
    SimPlan plan = startup_plan(static_cast<int>(state.range(0)));
    int threads = static_cast<int>(state.range(1));
    if (threads == 0) threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    DeviateState g{};
    int16_t reps = 0, below = 0;
    for (auto _ : state) {
        int16_t seed = -1;
        parallel_simulate(&plan, 10000, threads, &seed, &g, no_stop, nullptr, &reps, &below);
        benchmark::DoNotOptimize(below);
    }
    state.counters["threads"] = threads;
    state.counters["below"] = below;
}
// threads 0: every online core.
BENCHMARK(BM_SimBlocks)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{10, 999}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
