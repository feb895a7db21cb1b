// The three fits of a sample that is not normal (lognormal, Weibull, Box-Cox) with their
// indices, A^2 and the suggestion, for 1100 values: under 5 ms asked.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "stats/nonnormal.h"

// 1100 right-skewed values, Weibull of shape 1.5 by the inverse of its distribution at
// evenly spaced points, shuffled by a fixed stride so that the order is not sorted.
static std::vector<double>
skewed_values()
{
    const int n = 1100;
    std::vector<double> x(n);
    for (int i = 0; i < n; i++) {
        int j = (i * 397) % n; // 397 is prime to 1100
        double p = (j + 0.5) / n;
        x[i] = 0.02 * std::pow(-std::log1p(-p), 1.0 / 1.5);
    }
    return x;
}

static void
BM_NonnormalFitsAt1100(benchmark::State &state)
{
    const std::vector<double> x = skewed_values();
    const NnLimits limits = {1, 0.001, 1, 0.08, 1, 0.02};
    NonnormalFigures f;
    for (auto _ : state) {
        if (nonnormal_fit(x, &limits, &f) != 0) state.SkipWithError("no memory");
        benchmark::DoNotOptimize(f);
    }
    state.counters["lambda"] = f.boxcox.lambda;
    state.counters["shape"] = f.weibull.shape;
}
BENCHMARK(BM_NonnormalFitsAt1100)->Unit(benchmark::kMillisecond);
