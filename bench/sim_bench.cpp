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

// Per run of the loop, by n and thousands of replications; 0 until measured.
static double loop_seconds[1000][11];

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
report_speed(benchmark::State &state, int n, int reps, int threads, double seconds_per_run)
{
    state.counters["threads"] = threads;
    double loop = loop_seconds[n][reps / 1000];
    if (loop > 0.0) {
        double speedup = loop / seconds_per_run;
        state.counters["x_loop"] = speedup;
        state.counters["x_per_thread"] = speedup / threads;
    }
}

// A run of reps replications at n on `threads` (0: every online core; 1: the loop).
static void
simulate_runs(benchmark::State &state, int n, int reps, int threads)
{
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
        capability_simulate(&p, tolerance, bound, static_cast<int16_t>(reps), &seed, &g, nullptr,
                            nullptr, &out);
        benchmark::DoNotOptimize(out.below);
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    simulate_set_threads(1);
    double per_run = spent.count() / static_cast<double>(state.iterations());
    if (threads == 1) loop_seconds[n][reps / 1000] = per_run;
    report_speed(state, n, reps, threads, per_run);
    state.counters["below"] = out.below;
}

static void
BM_SimulateRun(benchmark::State &state)
{
    simulate_runs(state, static_cast<int>(state.range(0)), 10000, static_cast<int>(state.range(1)));
}
// Each n on the loop first (the figure the others are set against), then on more threads.
static void
full_run_args(benchmark::internal::Benchmark *b)
{
    for (int n : {10, 999})
        for (int threads : {1, 2, 4, 8, 0})
            b->Args({n, threads});
}
BENCHMARK(BM_SimulateRun)
    ->ArgNames({"n", "threads"})
    ->Apply(full_run_args)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Short runs around the size below which a run stays on the calling thread (20000
// deviates): none may be slower on every core than on the loop.
static void
BM_SimulateShortRun(benchmark::State &state)
{
    simulate_runs(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
}
static void
short_run_args(benchmark::internal::Benchmark *b)
{
    for (int n : {2, 4, 10})
        for (int reps : {1000, 5000})
            for (int threads : {1, 0})
                b->Args({n, reps, threads});
}
BENCHMARK(BM_SimulateShortRun)
    ->ArgNames({"n", "reps", "threads"})
    ->Apply(short_run_args)
    ->Unit(benchmark::kMicrosecond)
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
    report_speed(state, n, 10000, 1, spent.count() / static_cast<double>(state.iterations()));
    state.counters["below"] = below;
}
BENCHMARK(BM_SimulateBatchOneCore)
    ->ArgNames({"n"})
    ->Arg(10)
    ->Arg(999)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
