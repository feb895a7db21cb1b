/*
 * Turns a sample into a SubgroupView and answers from it. subgroup_view_make groups the values,
 * estimates sigma within the groups and charts their means with it; subgroup_view_within and
 * subgroup_view_plan then read that result, so they need a make that returned 0. The view holds
 * its groups and chart until subgroup_view_free.
 */
#include "app/subgroup_view.h"

#include <cstring>

#include "state/run_state.h"

int
subgroup_view_size()
{
    return run.subgroup_size >= 2 ? run.subgroup_size : 0;
}

int
subgroup_view_make(std::span<const double> values, int size, SubgroupView *out)
{
    std::memset(out, 0, sizeof *out);
    if (subgroup_consecutive(static_cast<int>(values.size()), size, &out->groups) != 0) return -1;
    SubgroupStats stats;
    if (subgroup_stats(values, &out->groups, &stats) != 0) {
        subgroup_free(&out->groups);
        return -1;
    }
    subgroup_within(&stats, &out->groups, SUBGROUP_POOLED, &out->within);
    double sum = 0.0;
    for (double x : values)
        sum += x;
    // By the header's limit of 8, size 8 gives R and size 9 gives S; the price below gets the same
    // kind.
    const int kind = size <= SUBGROUP_R_UP_TO ? SUBGROUP_CHART_R : SUBGROUP_CHART_S;
    const int rc = subgroup_chart(&stats, &out->groups, sum / static_cast<double>(values.size()),
                                  out->within.status, out->within.sigma, kind, &out->chart);
    // Freed before rc is looked at, so success and failure both release it.
    subgroup_stats_free(&stats);
    if (rc != 0) {
        subgroup_free(&out->groups);
        return -1;
    }
    // The price points at this view's own groups: a copy of the struct would still point into the
    // original.
    out->price = SubgroupPrice{&out->groups, SUBGROUP_POOLED, kind, 0, 0};
    return 0;
}

void
subgroup_view_free(SubgroupView *v)
{
    subgroup_chart_free(&v->chart);
    subgroup_free(&v->groups);
}

void
subgroup_view_within(const SubgroupView *v, const StudyLimits *limits, StudyFigures *f)
{
    study_sigma(f->mean, v->within.status, v->within.sigma, limits, &f->within);
    f->within_name = "Within sigma, pooled Sp / c4(d + 1)";
}

void
subgroup_view_plan(SubgroupView *v, uint16_t tests, PricePlan *plan, PriceChart *chart)
{
    v->price.tests = tests;
    v->price.known = 0;
    subgroup_price_plan(&v->price, chart_count_chosen(&v->chart.chart, tests),
                        chart_far_chosen(&v->chart.chart, tests, nullptr, nullptr), plan, chart);
}
