#pragma once
// F3's S key: the sample in consecutive subgroups of run.subgroup_size for F2 and F3, its
// X-bar chart with R (sizes up to 8) or S, the within figures of the pooled estimator, and
// the price's plan of its chosen tests.
#include <cstdint>
#include <span>

#include "stats/chart_price.h"
#include "stats/study.h"
#include "stats/subgroup.h"
#include "stats/subgroup_price.h"

constexpr int SUBGROUP_MOST = 50; // the largest size S takes, as --subgroup does

struct SubgroupView {
    Subgroups groups;
    SubgroupWithin within; // pooled
    SubgroupChart chart;   // chart.chart the X-bar chart, one point per subgroup
    SubgroupPrice price;   // what the price's count reads (tests and known set by the plan)
};

// The subgroup size in force: run.subgroup_size when it is 2 or more, else 0.
int subgroup_view_size();
// The view of values in subgroups of size (2 or more). Returns 0, or -1 without memory
// (nothing held).
int subgroup_view_make(std::span<const double> values, int size, SubgroupView *out);
void subgroup_view_free(SubgroupView *v);
// The within figures of f (the study of the same values) made the subgroups'.
void subgroup_view_within(const SubgroupView *v, const StudyLimits *limits, StudyFigures *f);
// The price of tests on the view's chart: the plan (n the values) and the chart's count.
void subgroup_view_plan(SubgroupView *v, uint16_t tests, PricePlan *plan, PriceChart *chart);
