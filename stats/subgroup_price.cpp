#include "stats/subgroup_price.h"

#include <cmath>

// The scratch: a head of the first call's figures, then mean, range, the spread's flags,
// each point's sigma and the shifted means (k each), then the flags (four to a double).
// sigma, centre, 1 when they exist, the spread's flagged count, its furthest in its sigma
static constexpr int HEAD = 5;

long
subgroup_price_scratch(const SubgroupPrice *p)
{
    return HEAD + 5L * p->groups->count + p->groups->count / 4 + 1;
}

// PriceChart's count: its ctx is the SubgroupPrice.
static int
plan_count(const double *v, int n, const PriceChart *chart, double *scratch, int stop_first,
           double shift, double *far_out)
{
    return subgroup_price_count(v, static_cast<const SubgroupPrice *>(chart->ctx), scratch,
                                stop_first, shift, far_out);
}

void
subgroup_price_plan(const SubgroupPrice *p, int seen, double far, PricePlan *plan_out,
                    PriceChart *chart_out)
{
    *plan_out = PricePlan{p->groups->total, p->tests, p->known, seen, far};
    *chart_out = PriceChart{plan_count, p, static_cast<int>(subgroup_price_scratch(p)),
                            subgroup_price_shift_from(p)};
}

int
subgroup_price_shift_from(const SubgroupPrice *p)
{
    return p->groups->start[p->groups->count / 2];
}

// The first call of a replication: the subgroups' figures, the limits and the spread's
// flags into the scratch, as subgroup_chart computes them from the data (the same sums in
// the same order, the same constants). Returns false when the sample has no within sigma.
static bool
fresh_figures(const double *v, const SubgroupPrice *p, double *scratch)
{
    const Subgroups *g = p->groups;
    const int k = g->count;
    double *head = scratch, *mean = head + HEAD, *range = mean + k, *sd = range + k;
    double *each = sd + k;
    subgroup_stats_into(std::span<const double>(v, g->total), g, mean, range, sd);
    double center = 0.0, sigma = 1.0;
    head[2] = 0.0;
    if (!p->known) {
        SubgroupStats stats = {mean, range, sd, nullptr};
        SubgroupWithin w;
        subgroup_within(&stats, g, p->method, &w);
        if (w.status != FIGURE_OK || !(w.sigma > 0.0)) return false;
        sigma = w.sigma;
        double sum = 0.0;
        for (int i = 0; i < g->total; i++)
            sum += v[i];
        center = sum / g->total;
    }
    const bool spread_test = (p->tests & CHART_MR_BIT) != 0;
    int last_size = -1, spread_flags = 0;
    double lcl = 0.0, ucl = 0.0, point_sigma = 0.0, spread_far = 0.0;
    const SubgroupSize *z = nullptr;
    for (int i = 0; i < k; i++) {
        const int n = g->start[i + 1] - g->start[i];
        if (n != last_size) {
            last_size = n;
            point_sigma = sigma / std::sqrt(static_cast<double>(n));
            z = subgroup_size_entry(g, n);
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
        const bool beyond = n >= 2 && spread_test && (s > ucl || s < lcl);
        if (n >= 2 && spread_test)
            spread_far = std::fmax(spread_far, subgroup_spread_out(z, sigma, p->kind, s));
        sd[i] = beyond ? 1.0 : 0.0; // the deviation is no longer needed: its flag
        spread_flags += beyond;
    }
    head[0] = sigma;
    head[1] = center;
    head[2] = 1.0;
    head[3] = spread_flags;
    head[4] = spread_far;
    return true;
}

// Method: the first call of a replication computes the figures (fresh_figures); a shifted
// call keeps its sigma, ranges, deviations and the spread's flags, which a shift of a
// subgroup's every value leaves alone, and moves the shifted subgroups' means and the
// centre by the shift. Only the chosen tests run; with stop_first, done at the first
// subgroup flagged (the spread's flags looked at first, as they cost nothing more).
int
subgroup_price_count(const double *v, const SubgroupPrice *p, double *scratch, int stop_first,
                     double shift, double *far_out)
{
    const Subgroups *g = p->groups;
    const int k = g->count;
    double *head = scratch, *mean = head + HEAD, *spread = mean + 2 * k, *each = mean + 3 * k;
    double *moved = mean + 4 * k;
    uint16_t *flags = reinterpret_cast<uint16_t *>(mean + 5 * k);
    if (shift == 0.0) {
        if (!fresh_figures(v, p, scratch)) return 0;
        if (far_out != nullptr) {
            double far = head[4]; // 0 unless the spread's test is chosen
            if (p->tests & 1u)
                for (int i = 0; i < k; i++)
                    far = std::fmax(far, std::fabs(mean[i] - head[1]) / each[i]);
            *far_out = far;
        }
    } else if (head[2] == 0.0) {
        return 0; // the fresh sample had no within sigma: nor has it shifted
    }
    const int spread_flags = static_cast<int>(head[3]);
    if (stop_first && spread_flags > 0) return 1;
    const uint16_t on_means = p->tests & ~CHART_MR_BIT;
    if (on_means == 0) return spread_flags;
    const double *points = mean;
    double center = head[1];
    if (shift != 0.0) {
        const int from = subgroup_price_shift_from(p), first = k / 2;
        for (int i = 0; i < k; i++)
            moved[i] = i < first ? mean[i] : mean[i] + shift;
        if (!p->known) center += shift * (g->total - from) / g->total;
        points = moved;
    }
    const int flagged = chart_flag_chosen_each(std::span<const double>(points, k), center, each,
                                               on_means, stop_first, flags);
    if (stop_first || spread_flags == 0) return flagged;
    int count = 0;
    for (int i = 0; i < k; i++)
        count += flags[i] != 0 || spread[i] != 0.0;
    return count;
}
