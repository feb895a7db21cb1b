#include "stats/subgroup_price.h"

#include <cmath>

long
subgroup_price_scratch(const SubgroupPrice *p)
{
    // mean, range, sd and each point's sigma, then the flags (four to a double).
    return 4L * p->groups->count + p->groups->count / 4 + 1;
}

// PriceChart's count: its ctx is the SubgroupPrice.
static int
plan_count(const double *v, int n, const PriceChart *chart, double *scratch, int stop_first)
{
    return subgroup_price_count(v, static_cast<const SubgroupPrice *>(chart->ctx), scratch);
}

void
subgroup_price_plan(const SubgroupPrice *p, int seen, PricePlan *plan_out, PriceChart *chart_out)
{
    *plan_out = PricePlan{p->groups->total, p->tests, p->known, seen};
    *chart_out = PriceChart{plan_count, p, static_cast<int>(subgroup_price_scratch(p)),
                            subgroup_price_shift_from(p)};
}

int
subgroup_price_shift_from(const SubgroupPrice *p)
{
    return p->groups->start[p->groups->count / 2];
}

// Method: as subgroup_chart computes the chart of the data (the same sums in the same
// order, the same constants), without its allocation; the spread test counts only where the
// chosen set holds it.
int
subgroup_price_count(const double *v, const SubgroupPrice *p, double *scratch)
{
    const Subgroups *g = p->groups;
    const int k = g->count;
    double *mean = scratch, *range = mean + k, *sd = range + k, *each = sd + k;
    uint16_t *flags = reinterpret_cast<uint16_t *>(each + k);
    subgroup_stats_into(std::span<const double>(v, g->total), g, mean, range, sd);
    double center = 0.0, sigma = 1.0;
    if (!p->known) {
        SubgroupStats stats = {mean, range, sd, nullptr};
        SubgroupWithin w;
        subgroup_within(&stats, g, p->method, &w);
        if (w.status != FIGURE_OK || !(w.sigma > 0.0)) return 0;
        sigma = w.sigma;
        double sum = 0.0;
        for (int i = 0; i < g->total; i++)
            sum += v[i];
        center = sum / g->total;
    }
    const bool spread_test = (p->tests & CHART_MR_BIT) != 0;
    int last_size = -1;
    double lcl = 0.0, ucl = 0.0, point_sigma = 0.0;
    for (int i = 0; i < k; i++) {
        const int n = g->start[i + 1] - g->start[i];
        if (n != last_size) {
            last_size = n;
            point_sigma = sigma / std::sqrt(static_cast<double>(n));
            const SubgroupSize *z = subgroup_size_entry(g, n);
            if (p->kind == SUBGROUP_CHART_R) {
                ucl = (z->d2 + 3.0 * z->d3) * sigma;
                lcl = std::fmax(0.0, (z->d2 - 3.0 * z->d3) * sigma);
            } else {
                const double b = 3.0 * std::sqrt(1.0 - z->c4 * z->c4);
                ucl = (z->c4 + b) * sigma;
                lcl = std::fmax(0.0, (z->c4 - b) * sigma);
            }
        }
        each[i] = point_sigma;
        const double s = p->kind == SUBGROUP_CHART_R ? range[i] : sd[i];
        sd[i] = n >= 2 && spread_test && (s > ucl || s < lcl) ? 1.0 : 0.0; // sd no longer needed
    }
    chart_flag_tests_each(std::span<const double>(mean, k), center, each, flags);
    int flagged = 0;
    for (int i = 0; i < k; i++)
        flagged += (flags[i] & p->tests) != 0 || sd[i] != 0.0;
    return flagged;
}
