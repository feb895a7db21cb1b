// The price of the chosen tests: 20,000 stable samples at n = 100 and 1100, test 1 alone
// and all eight, on every core and on one thread side by side. At n = 1100 with all eight
// tests it must take at most 300 ms on all cores. Long samples: n = 10^6, test 1, 200
// replications, the shell's share of a 10^6-value report (all of it within 1.5 s).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "stats/chart_price.h"

static int
all_cores()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(n);
}

// Arguments: n, the set, threads (0: every core).
static void
BM_Price(benchmark::State &state)
{
    const int threads = state.range(2) == 0 ? all_cores() : static_cast<int>(state.range(2));
    const PricePlan plan = {static_cast<int>(state.range(0)), static_cast<uint16_t>(state.range(1)),
                            0, 0};
    ChartPrice price = {};
    for (auto _ : state) {
        if (chart_price(&plan, threads, &price) != 0) state.SkipWithError("no memory");
        benchmark::DoNotOptimize(&price);
    }
    state.counters["threads"] = threads;
    state.counters["false_alarm"] = price.false_alarm;
}
BENCHMARK(BM_Price)
    ->ArgNames({"n", "tests", "threads"})
    ->Args({100, CHART_SET_DEFAULT, 0})
    ->Args({100, CHART_SET_DEFAULT, 1})
    ->Args({100, CHART_SET_EIGHT, 0})
    ->Args({100, CHART_SET_EIGHT, 1})
    ->Args({1100, CHART_SET_DEFAULT, 0})
    ->Args({1100, CHART_SET_DEFAULT, 1})
    ->Args({1100, CHART_SET_EIGHT, 0})
    ->Args({1100, CHART_SET_EIGHT, 1})
    ->Args({1000000, CHART_SET_DEFAULT, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
