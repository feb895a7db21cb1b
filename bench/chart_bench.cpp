// F3's control chart of a full sample, 1100 values: the chart's arithmetic and its eight
// tests, then the first page drawn on the headless screen. It must be ready within 10 ms.
// Beside it the arithmetic alone, and every one of the 19 pages drawn in turn; and F3
// opened until the price of all eight tests is filled in, on one thread and on all cores
// (at most 300 ms there).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unistd.h>
#include <vector>

#include "app/chart_screen.h"
#include "app/help.h"
#include "base/keys.h"
#include "state/run_state.h"
#include "stats/chart.h"
#include "stats/chart_price.h"
#include "stats/simulate.h"
#include "tests/fake_platform.h"

// Near-normal values around 50 (a sum of four uniforms from a fixed LCG), with a shift
// and an outlier, so that several tests fire and the listing has work to do.
static std::vector<double>
sample_1100()
{
    std::vector<double> v;
    uint32_t s = 12345;
    for (int i = 0; i < OBS_MAX; i++) {
        double sum = 0.0;
        for (int k = 0; k < 4; k++) {
            s = s * 1664525u + 1013904223u;
            sum += s / 4294967296.0;
        }
        v.push_back(50.0 + (sum - 2.0) * 0.6 + (i >= 700 && i < 760 ? 0.8 : 0.0));
    }
    v[300] = 53.0;
    return v;
}

static void
BM_ChartComputeAndDraw1100(benchmark::State &state)
{
    fake_reset();
    const std::vector<double> v = sample_1100();
    int fired = 0;
    for (auto _ : state) {
        Chart c;
        if (chart_compute(v, &c) != 0) state.SkipWithError("no memory");
        chart_screen_draw(&c, v, 0, CHART_SET_ALL, nullptr);
        fired = c.fired_count;
        chart_free(&c);
        benchmark::DoNotOptimize(plat_screen[0]);
    }
    state.counters["tests_fired"] = fired;
}
BENCHMARK(BM_ChartComputeAndDraw1100)->Unit(benchmark::kMicrosecond);

static void
BM_ChartCompute1100(benchmark::State &state)
{
    const std::vector<double> v = sample_1100();
    for (auto _ : state) {
        Chart c;
        chart_compute(v, &c);
        benchmark::DoNotOptimize(c.fired_count);
        chart_free(&c);
    }
}
BENCHMARK(BM_ChartCompute1100)->Unit(benchmark::kMicrosecond);

static void
BM_ChartEveryPage1100(benchmark::State &state)
{
    fake_reset();
    const std::vector<double> v = sample_1100();
    Chart c;
    chart_compute(v, &c);
    const int pages = chart_screen_pages(static_cast<int>(v.size()));
    for (auto _ : state) {
        for (int page = 0; page < pages; page++)
            chart_screen_draw(&c, v, page, CHART_SET_ALL, nullptr);
        benchmark::DoNotOptimize(plat_screen[0]);
    }
    chart_free(&c);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ChartEveryPage1100)->Unit(benchmark::kMicrosecond);

// The price's last step types Esc, which closes the chart once its price is drawn.
static void
close_when_priced(double progress)
{
    if (progress >= 1.0) fake_type(KEY_CODE_ESC);
}

static void
BM_ChartOpenToPrice1100(benchmark::State &state)
{
    fake_reset();
    const std::vector<double> v = sample_1100();
    const int threads = state.range(0) == 0 ? static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))
                                            : static_cast<int>(state.range(0));
    simulate_set_threads(threads);
    run.chart_tests = CHART_SET_EIGHT;
    help_at(HELP_STATISTICS);
    chart_screen_set_step_hook(close_when_priced);
    for (auto _ : state) {
        chart_screen_forget_prices();
        if (chart_screen_show(v) != 0) state.SkipWithError("no memory");
    }
    chart_screen_set_step_hook(nullptr);
    simulate_set_threads(1);
    run.chart_tests = 0;
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ChartOpenToPrice1100)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Beside it the same price in one call, without the screen: what the steps between keys
// cost.
static void
BM_ChartPriceAtOnce1100(benchmark::State &state)
{
    const std::vector<double> v = sample_1100();
    const int threads = state.range(0) == 0 ? static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN))
                                            : static_cast<int>(state.range(0));
    Chart c;
    chart_compute(v, &c);
    PricePlan plan = {c.n, CHART_SET_EIGHT, 0, chart_count_chosen(&c, CHART_SET_EIGHT)};
    for (auto _ : state) {
        ChartPrice price;
        if (chart_price(&plan, threads, &price) != 0) state.SkipWithError("no memory");
        benchmark::DoNotOptimize(price.false_alarm);
    }
    chart_free(&c);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_ChartPriceAtOnce1100)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
