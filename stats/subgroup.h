#pragma once
// A sample taken as subgroups: the exact constants of the range and the deviation of a
// normal subgroup (d2, d3, c4), each subgroup's mean, range and deviation, the within
// sigma by the pooled, R-bar and S-bar estimators with their degrees of freedom, and the
// X-bar chart with its R or S chart, whose limits step with each subgroup's size.
#include <cstdint>
#include <span>

#include "stats/chart.h"
#include "stats/figures.h"

constexpr int SUBGROUP_POOLED = 0; // Sp / c4(d + 1), d = sum (n_i - 1)
constexpr int SUBGROUP_RBAR = 1;   // sum f_i R_i / d2(n_i) / sum f_i, f_i = d2^2 / d3^2
constexpr int SUBGROUP_SBAR = 2;   // sum h_i s_i / c4(n_i) / sum h_i, h_i = c4^2 / (1 - c4^2)

constexpr int SUBGROUP_CHART_R = 0; // X-bar with the ranges
constexpr int SUBGROUP_CHART_S = 1; // X-bar with the deviations
// The most common size up to which the ranges are charted unless asked otherwise.
constexpr int SUBGROUP_R_UP_TO = 8;

// E(R) / sigma, SD(R) / sigma and E(s) / sigma of a normal subgroup of n (n >= 2).
double subgroup_d2(int n);
double subgroup_d3(int n);
double subgroup_c4(double n); // also for the pooled estimator's d + 1, beyond any size

// One size the subgroups have, with its constants.
struct SubgroupSize {
    int n;            // values in each such subgroup
    int count;        // subgroups of that size
    double d2, d3, c4; // exact constants of n; 0 for n = 1
};

// How the values fall into subgroups, in the order taken.
struct Subgroups {
    int count;           // subgroups, at least 1
    int total;           // values N
    const int *start;    // count + 1 entries: subgroup g is values start[g] .. start[g+1]-1
    int distinct;        // entries of sizes
    const SubgroupSize *sizes; // ascending by n
    int modal;           // index into sizes of the most common size (the larger on a tie)
    int ones;            // subgroups of one value: left out of the within sigma
    void *block;         // what subgroup_free gives back; nullptr when nothing is held
};

// Consecutive subgroups of size values (size >= 1) over total values (>= 1), the last one
// shorter when size does not divide total. Returns 0, or -1 with *out zeroed when there is
// no memory.
int subgroup_consecutive(int total, int size, Subgroups *out);
// Subgroups starting at starts[0] = 0 < starts[1] < ... < starts[count - 1] < total.
// Returns 0, or -1 with *out zeroed for no memory or starts not so.
int subgroup_from_starts(const int *starts, int count, int total, Subgroups *out);
// Safe on a zeroed or already freed record.
void subgroup_free(Subgroups *g);
// The size of subgroup g.
int subgroup_size(const Subgroups *g, int i);
// The entry of sizes for size n, or nullptr.
const SubgroupSize *subgroup_size_entry(const Subgroups *g, int n);

// Each subgroup's figures: mean, range (max - min) and deviation (divisor n_i - 1, 0 for
// one value). Arrays of g->count entries, in one block.
struct SubgroupStats {
    double *mean, *range, *sd;
    void *block;
};
// Returns 0, or -1 with *out zeroed without memory. Values must be finite.
int subgroup_stats(std::span<const double> values, const Subgroups *g, SubgroupStats *out);
void subgroup_stats_free(SubgroupStats *s);
// The same figures into arrays of the caller's (g->count entries each).
void subgroup_stats_into(std::span<const double> values, const Subgroups *g, double *mean_out,
                         double *range_out, double *sd_out);

// The within sigma of subgroups by one estimator, with the degrees of freedom its
// intervals take.
struct SubgroupWithin {
    int status;    // FIGURE_OK, FIGURE_TOO_FEW (every subgroup of one value) or
                   // FIGURE_TOO_LARGE (overflow)
    int method;    // SUBGROUP_POOLED, _RBAR or _SBAR
    double sigma;  // the estimate, 0 when every subgroup holds equal values
    double pooled; // Sp = sqrt(sum (n_i - 1) s_i^2 / d), before c4(d + 1)
    double r_bar;  // mean range of the subgroups of two or more
    double s_bar;  // mean deviation of the subgroups of two or more
    double nu;     // pooled: d; rbar: 0.9 k (n-bar - 1); sbar: f k (n-bar - 1); k and n-bar
                   // of the subgroups of two or more
};
void subgroup_within(const SubgroupStats *s, const Subgroups *g, int method, SubgroupWithin *out);
// f of the S-bar estimator's degrees of freedom for a mean size n_bar (rounded to whole).
double subgroup_sbar_f(double n_bar);

// The limits of one size on the X-bar chart and the R or S chart.
struct SubgroupLimits {
    int n;
    double xbar_lcl, xbar_ucl;              // center -+ 3 sigma / sqrt(n)
    double spread_center, spread_lcl, spread_ucl; // R: d2 sigma, floor(d2 - 3 d3) sigma,
                                                  // (d2 + 3 d3) sigma; S: c4 and c4 -+ 3
                                                  // sqrt(1 - c4^2), floor 0; NaN for n = 1
};

// How far a subgroup's range (kind SUBGROUP_CHART_R) or deviation s lies from its centre
// line for size z (2 or more) and sigma, in its own sigma: |s - d2 sigma| / (d3 sigma), or
// |s - c4 sigma| / (sqrt(1 - c4^2) sigma). The data's chart and the price measure it alike.
double subgroup_spread_out(const SubgroupSize *z, double sigma, int kind, double s);

// The X-bar chart and its R or S chart. The Chart record holds it as it holds the
// individuals chart, one point per subgroup: n the subgroups, center the grand mean,
// ucl and lcl and mr_bar, mr_ucl those of the most common size, mr[g] the subgroup's
// range or deviation (NaN for one value), flags[g] the tests on the means with zones
// from sigma / sqrt(n_g), CHART_MR_BIT where the range or deviation lies beyond its
// limits; fired lists the subgroups' numbers from 0 (chart CHART_MR: the R or S chart).
struct SubgroupChart {
    Chart chart;
    int kind;                      // SUBGROUP_CHART_R or _S
    const double *means;           // chart.n subgroup means, inside block
    const SubgroupLimits *limits;  // one per entry of Subgroups.sizes, the same order
    void *block;                   // besides chart's own
};
// The charts of the subgroup figures with within sigma sigma (sigma_status FIGURE_OK, or
// the reason there is none: then no limits and no tests). Returns 0, or -1 with *out
// zeroed without memory. Call subgroup_chart_free.
int subgroup_chart(const SubgroupStats *s, const Subgroups *g, double grand_mean,
                   int sigma_status, double sigma, int kind, SubgroupChart *out);
void subgroup_chart_free(SubgroupChart *c);
