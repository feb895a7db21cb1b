// Full simulation runs of 10000 replications at n = 10 and n = 999, side by side: the
// one-draw-at-a-time loop (1 thread), the block engine on 2, 4 and 8 threads and on
// every online core, and the block engine alone on the calling thread (the batch kernel
// on one core). Each reports its speed-up over the loop at the same n, measured in the
// same process just before it, and that speed-up per thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

#include "stats/bound.h"
#include "stats/parallel.h"
#include "stats/simulate.h"

static double loop_seconds[1000]; // per run of the loop, by n; 0 until measured

// The start-up process (limits 0 and 100, target and mean 50, sigma 10) with the given
// n, and its lower bound on Cpm at alpha 0.05 as the bound under test.
static void
startup_process(int n, Process *p_out, double *tolerance_out, double *bound_out)
{
    *p_out = Process{0, 100, 50, 50, 10, static_cast<int16_t>(n)};
    Indices ix;
    capability_indices(p_out, &ix);
    double alpha = 0.05;
    Bound b;
    capability_bound(p_out, ix.cpm, &alpha, &b);
    *tolerance_out = ix.tolerance;
    *bound_out = b.bound;
}

static void
report_speed(benchmark::State &state, int n, int threads, double seconds_per_run)
{
    state.counters["threads"] = threads;
    if (loop_seconds[n] > 0.0) {
        double speedup = loop_seconds[n] / seconds_per_run;
        state.counters["x_loop"] = speedup;
        state.counters["x_per_thread"] = speedup / threads;
    }
}

// threads 0: every online core; 1: the one-draw loop.
static void
BM_SimulateRun(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    int threads = static_cast<int>(state.range(1));
    if (threads == 0) threads = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    Process p;
    double tolerance, bound;
    startup_process(n, &p, &tolerance, &bound);
    DeviateState g{};
    SimCounts out{};
    simulate_set_threads(threads);
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int16_t seed = -1;
        capability_simulate(&p, tolerance, bound, 10000, &seed, &g, nullptr, nullptr, &out);
        benchmark::DoNotOptimize(out.below);
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    simulate_set_threads(1);
    double per_run = spent.count() / static_cast<double>(state.iterations());
    if (threads == 1) loop_seconds[n] = per_run;
    report_speed(state, n, threads, per_run);
    state.counters["below"] = out.below;
}
BENCHMARK(BM_SimulateRun)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{10, 999}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The block engine kept on the calling thread: the batched uniforms and Box-Muller
// against the per-call loop.
static int
no_stop(int16_t, int16_t, int, void *)
{
    return 0;
}

static void
BM_SimulateBatchOneCore(benchmark::State &state)
{
    int n = static_cast<int>(state.range(0));
    Process p;
    double tolerance, bound;
    startup_process(n, &p, &tolerance, &bound);
    SimPlan plan = {p.mean, p.sigma, p.target, tolerance, bound, n};
    DeviateState g{};
    int16_t reps = 0, below = 0;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int16_t seed = -1;
        parallel_simulate(&plan, 10000, 1, &seed, &g, no_stop, nullptr, &reps, &below);
        benchmark::DoNotOptimize(below);
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    report_speed(state, n, 1, spent.count() / static_cast<double>(state.iterations()));
    state.counters["below"] = below;
}
BENCHMARK(BM_SimulateBatchOneCore)
    ->ArgNames({"n"})
    ->Arg(10)
    ->Arg(999)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
