// A full simulation run at the start-up figures (10000 replications of n = 10), once with
// the worksheet's progress display drawing into the headless screen and once with the
// no-op hook: the display must cost next to nothing beside the replications.
#include <benchmark/benchmark.h>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "worksheet/compute.h"
#include "worksheet/display.h"
#include "worksheet/sheet.h"

static int16_t
fixed_seed()
{
    return -1;
}

static void
prepare_run(SimProgressHook hook)
{
    fake_reset();
    run = RunState{};
    ws = WorksheetState{};
    run_state_defaults();
    compute_indices();
    run.bound_valid = 1;
    compute_cpm_bound();
    simulate_set_seed_source(fixed_seed);
    simulate_set_progress_hook(hook);
}

static void
run_simulations(benchmark::State &state)
{
    for (auto _ : state) {
        simulate_cpm_bound();
        benchmark::DoNotOptimize(ws.sim_fraction);
    }
    if (ws.sim_reps != 10000) state.SkipWithError("the run did not do 10000 replications");
    simulate_set_progress_hook(nullptr);
    simulate_set_seed_source(nullptr);
}

static void
BM_SimulationNoProgressDisplay(benchmark::State &state)
{
    prepare_run(nullptr);
    run_simulations(state);
}
BENCHMARK(BM_SimulationNoProgressDisplay)->Unit(benchmark::kMillisecond);

static void
BM_SimulationWorksheetProgress(benchmark::State &state)
{
    prepare_run(worksheet_show_sim);
    run_simulations(state);
}
BENCHMARK(BM_SimulationWorksheetProgress)->Unit(benchmark::kMillisecond);
