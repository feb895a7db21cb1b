// The F2 box on the worksheet at its largest sample, n = 999: the figures (the bound's
// confidence by integration included) with the box drawn, shown and closed on the
// headless screen. It must be ready within 50 ms. Beside it the integration alone, on
// and off target, and at n = 10, where the chi-square search runs at every angle.
#include <benchmark/benchmark.h>

#include "app/figures_box.h"
#include "app/help.h"
#include "base/keys.h"
#include "state/run_state.h"
#include "stats/confidence.h"
#include "tests/fake_platform.h"
#include "tui/kbd.h"
#include "worksheet/sheet.h"

static void
BM_WorksheetF2BoxAt999(benchmark::State &state)
{
    fake_reset();
    run = RunState{};
    ws = WorksheetState{};
    run_state_defaults();
    run.sample_size = 999;
    run.proc_mean = 55.0; // off target: nu differs from n
    run.sim_bound = 1.4;
    figures_box_install();
    help_at(HELP_WORKSHEET);
    int16_t after = 'y';
    for (auto _ : state) {
        // F2, then the key that closes the box; kbd_get returns the key after both.
        fake_type(key_code_fn(2));
        fake_type(key_code_for_char('x'));
        fake_type(key_code_for_char('y'));
        int16_t key = kbd_get(0);
        if (key != 'y') after = key;
    }
    if (after != 'y') state.SkipWithError("F2 did not open the box");
    help_at(HELP_NONE);
    kbd_set_fkey_hook(2, nullptr);
}
BENCHMARK(BM_WorksheetF2BoxAt999)->Unit(benchmark::kMillisecond);

static void
confidence_at(benchmark::State &state, int n, double mean)
{
    Process p = {0.0, 100.0, 50.0, mean, 10.0, static_cast<int16_t>(n)};
    for (auto _ : state) {
        double conf = 0.0;
        confidence_of_bound(&p, 100.0, 0.05, &conf);
        benchmark::DoNotOptimize(conf);
    }
}

static void
BM_ConfidenceOnTarget999(benchmark::State &state)
{
    confidence_at(state, 999, 50.0);
}
BENCHMARK(BM_ConfidenceOnTarget999)->Unit(benchmark::kMillisecond);

static void
BM_ConfidenceOffTarget999(benchmark::State &state)
{
    confidence_at(state, 999, 60.0);
}
BENCHMARK(BM_ConfidenceOffTarget999)->Unit(benchmark::kMillisecond);

static void
BM_ConfidenceOffTarget10(benchmark::State &state)
{
    confidence_at(state, 10, 60.0);
}
BENCHMARK(BM_ConfidenceOffTarget10)->Unit(benchmark::kMillisecond);
