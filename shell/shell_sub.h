#pragma once
// The subgroups and the intervals of the shell's capability study: the subgroups the
// options ask for, their within sigma in place of the moving ranges', the X-bar chart in
// place of the individuals chart, and the two-sided intervals on every index.
#include <span>

#include "stats/chart_price.h"
#include "stats/interval.h"
#include "stats/subgroup.h"
#include "stats/subgroup_price.h"

struct CliOptions;
struct StudyFigures;
struct StudyLimits;
struct Chart;

struct ShellSub {
    int on;           // 1: subgroups asked for
    int size;         // consecutive subgroups of size; 0 with starts
    const int *starts; // subgroups by a column: where each starts (the caller's), or nullptr
    int start_count;
    int method;       // SUBGROUP_POOLED, _RBAR or _SBAR
    int chart_asked;  // 'r', 's' or 0 (by the most common size)
    double level;     // the intervals' level, 0 for none
    int known;        // 1: the chart's centre and sigma given (--mean, --sigma)
    double known_mean, known_sigma;
    Subgroups groups; // after shell_sub_compute
    SubgroupWithin within;
    int kind;                     // SUBGROUP_CHART_R or _S
    const double *means;          // the subgroup means, inside the chart's block
    const SubgroupLimits *limits; // one per size of groups.sizes, inside the chart's block
    double within_nu;             // the within sigma's degrees of freedom (N - 1 for MR)
    StudyCis ci;                  // level 0 when none
    SubgroupPrice price;          // what the price's plan reads, after shell_sub_price_plan
};

// What the options ask for into *out (nothing computed yet).
void shell_sub_options(const CliOptions *opt, ShellSub *out);
// With subgroups: the within figures of *f replaced by the subgroups' and the X-bar chart
// into *chart (which the caller frees with chart_free); without, *chart is left as it is.
// Then the intervals of f. Returns 0, or -1 without memory (told by the caller).
int shell_sub_compute(std::span<const double> values, const StudyLimits *limits, ShellSub *sub,
                      StudyFigures *f, Chart *chart);
void shell_sub_free(ShellSub *sub);
// The price of the set tests with the chart's limits known or not, into *out: with
// subgroups the subgroups' (seen their count in the data), else the individuals' plan's.
// Returns 0, or -1 without memory.
int shell_sub_price(ShellSub *sub, const PricePlan *plan, int threads, ChartPrice *out);
// What the subgroups leave out or cut short, one line each ("the last subgroup holds 3
// values, the others 5"), after shell_sub_compute.
using ShellSubLine = void (*)(const char *line, void *ctx);
void shell_sub_notes(const ShellSub *sub, ShellSubLine line, void *ctx);
// "pooled", "rbar", "sbar" or "mr".
const char *shell_sub_method_name(const ShellSub *sub);
