// Costs of the statistics: one normal deviate, the chi-square search at its costliest,
// and full simulation runs beside the bare deviates they draw. The n = 999 run should
// cost at most 1.05 x the 10000 x 999 deviates alone.
#include <benchmark/benchmark.h>

#include "state/run_state.h"
#include "stats/deviate.h"
#include "stats/quantile.h"
#include "tests/fake_platform.h"
#include "worksheet/compute.h"
#include "worksheet/sheet.h"

static void
BM_NormalDeviate(benchmark::State &state)
{
    DeviateState g{};
    int16_t seed = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(normal_deviate(&g, &seed));
}
BENCHMARK(BM_NormalDeviate);

// As many deviates as a full run at n = 999 draws, with nothing else around them.
static void
BM_NormalDeviates10000x999(benchmark::State &state)
{
    DeviateState g{};
    int16_t seed = -1;
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < 10000 * 999; i++)
            sum += normal_deviate(&g, &seed);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_NormalDeviates10000x999)->Unit(benchmark::kMillisecond);

// The longest upward searches from 0.05: p = 0.01 at a = 50 (148 gammp calls), the
// costliest point the bound's factor needs, and p just under 0.05 at a = 100 (nu = 200),
// the costliest of all: the bound still computes and stores that point.
static void
BM_InvGammpCostliest(benchmark::State &state)
{
    double p = state.range(0) / 10000.0;
    double a = static_cast<double>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(inv_gammp(p, a));
    }
}
BENCHMARK(BM_InvGammpCostliest)->ArgNames({"p_e4", "a"})->Args({100, 50})->Args({499, 100});

// A full run of 10000 replications: start-up inputs with the given n, no key waiting,
// the no-op progress hook, the headless screen.
static void
BM_SimulateFullRun(benchmark::State &state)
{
    fake_reset();
    run = RunState{};
    ws = WorksheetState{};
    run_state_defaults();
    run.sample_size = static_cast<int16_t>(state.range(0));
    compute_indices();
    compute_cpm_bound();
    for (auto _ : state) {
        run.sim_max_reps = 10000;
        simulate_cpm_bound();
        benchmark::DoNotOptimize(ws.sim_below);
    }
    state.counters["reps"] = ws.sim_reps;
}
BENCHMARK(BM_SimulateFullRun)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
