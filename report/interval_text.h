#pragma once
// The text of the subgroups and of the intervals as name/value pairs through a
// MoreFigureSink: the subgroups' sizes and the estimator, each size's limits on the X-bar
// and R or S chart, and each index's interval with its nu and method.
#include "report/more_figures.h"
#include "stats/interval.h"
#include "stats/subgroup.h"

// What the report says of the subgroups.
struct SubgroupShown {
    const Subgroups *groups;
    const SubgroupWithin *within;
    int kind;                     // SUBGROUP_CHART_R or _S
    const SubgroupLimits *limits; // one per size, or nullptr when the chart has none
    double center;                // the X-bar chart's: the mean of all values
};

// "Subgroups" ("25 of 5"; "20 of 5, 1 of 3"), the subgroups of one left out, R-bar, S-bar,
// the pooled Sp, the degrees of freedom, then each size's limits.
void interval_text_subgroups(const SubgroupShown *s, MoreFigureSink sink, void *ctx);
// The level as a percentage with the digits it needs: 0.95 "95", 0.995 "99.5",
// 0.9999999 "99.99999" (never rounded up to "100").
void interval_text_level(double level, char *buf, size_t size);
// "Cp, 95 % interval" = "1.455 to 1.951 (nu 90, chi-square)" for each index that has one.
void interval_text_study(const StudyCis *ci, MoreFigureSink sink, void *ctx);
