#pragma once
// One stable sample's count for the price of the chosen tests on the X-bar chart of
// subgroups: the subgroups the chosen tests flag, with limits from the sample itself (the
// grand mean, the within sigma by the chosen estimator, per-size limits) as the data's chart
// takes them, or from centre 0 and sigma 1 when they are known.
#include <cstdint>

#include "stats/chart_price.h"
#include "stats/subgroup.h"

struct SubgroupPrice {
    const Subgroups *groups; // the data's sizes, in order
    int method;              // SUBGROUP_POOLED, _RBAR or _SBAR
    int kind;                // SUBGROUP_CHART_R or _S
    uint16_t tests;          // the chosen set; CHART_MR_BIT is test 1 on the R or S chart
    int known;               // 1: centre 0, sigma 1
};

// Doubles of scratch subgroup_price_count needs.
long subgroup_price_scratch(const SubgroupPrice *p);
// The subgroups of the values v (groups->total of them) that a chosen test flags (each
// counted once); 0 when the sample's within sigma is 0 or missing. With stop_first, 1 as
// soon as one is (0 for none). shift 0: a fresh sample; else the sample of the last call
// (on this scratch) with its values from the shift's start raised by shift (PriceChart).
// far_out (or nullptr) gets a fresh sample's furthest point as chart_far_chosen measures the
// data's: its means in sigma / sqrt(n_i) where test 1 is chosen, its ranges or deviations
// by subgroup_spread_out where CHART_MR_BIT is; 0 without a within sigma.
int subgroup_price_count(const double *v, const SubgroupPrice *p, double *scratch,
                         int stop_first, double shift, double *far_out);
// The first value of the subgroup that starts the shifted half of the power: start[k / 2].
int subgroup_price_shift_from(const SubgroupPrice *p);
// The price's plan of the subgroups p (which must outlive the price): n, the set and known
// from p, seen the data's count, far the data's furthest point (chart_far_chosen; NaN: no
// p_far);
// and its chart: the count, scratch and shift of p.
void subgroup_price_plan(const SubgroupPrice *p, int seen, double far, PricePlan *plan_out,
                         PriceChart *chart_out);
