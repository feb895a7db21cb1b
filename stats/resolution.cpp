#include "stats/resolution.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/mem.h"
#include "stats/sort_values.h"

static constexpr double STEP_TOLERANCE = 1e-3; // of a step: decimal readings in binary
static constexpr int MIN_N = 8;                // as the normality test and the fits

// Whether every distinct value d[i] lies within STEP_TOLERANCE steps of d[0] + k step.
static bool
all_multiples(const double *d, int count, double step)
{
    for (int i = 1; i < count; i++) {
        double r = (d[i] - d[0]) / step;
        if (!(std::fabs(r - std::round(r)) <= STEP_TOLERANCE)) return false;
    }
    return true;
}

// Method: sort, count the distinct values, take the least gap g between neighbours and
// try g / k for k = 1..10 as the step that every gap is a whole multiple of (within 1e-3
// of a step, as readings of decimals in binary are). Cost: n log n for the sort, at most
// 10 passes over the distinct values. Finite values; a step found among values of random
// digits is unlikely past a few distinct values, and none is then reported.
int
resolution_of(std::span<const double> values, double sigma, Resolution *out)
{
    const int n = static_cast<int>(values.size());
    double *d = static_cast<double *>(mem_malloc(sizeof(double) * (2 * values.size() + 1)));
    if (d == nullptr) return -1;
    for (int i = 0; i < n; i++)
        d[i] = values[i];
    sort_values(d, n, d + n);
    int count = 0;
    for (int i = 0; i < n; i++)
        if (count == 0 || d[i] != d[count - 1]) d[count++] = d[i];
    Resolution r = {};
    r.n = n;
    r.distinct = count;
    r.sigma = sigma;
    double gap = INFINITY;
    for (int i = 1; i < count; i++)
        gap = std::fmin(gap, d[i] - d[i - 1]);
    for (int k = 1; count > 1 && std::isfinite(gap) && k <= RESOLUTION_MAX_DIVISOR; k++) {
        if (!all_multiples(d, count, gap / k)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", gap / k);
        r.has_step = 1;
        r.step = std::strtod(text, nullptr);
        break;
    }
    mem_free(d);
    if (n >= MIN_N && count > 1) {
        r.few = count * RESOLUTION_DISTINCT_PART < n;
        r.coarse = r.has_step && r.step > RESOLUTION_SIGMA_PART * sigma;
        r.rounded = r.few || r.coarse;
    }
    *out = r;
    return 0;
}
