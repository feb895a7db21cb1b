#pragma once
// The individuals and moving-range chart of a sample in entry order: its centre lines
// and limits from the within sigma of the moving ranges, and the eight tests for special
// causes on the individuals, the first one on the moving ranges.
#include <cstdint>
#include <span>

#include "stats/figures.h"

// d2 for moving ranges of span 2, and D4 = 1 + 3 d3 / d2 for the same span, to the
// three decimals the quality literature publishes them with.
constexpr double CHART_D2 = 1.128;
constexpr double CHART_D4 = 3.267;

constexpr int CHART_I = 0;     // the individuals chart
constexpr int CHART_MR = 1;    // the moving-range chart
constexpr int CHART_TESTS = 8; // tests on the individuals, numbered 1 to 8

// An observation's flags: bit k - 1 when test k on the individuals flags it, CHART_MR_BIT
// when its moving range (the one it ends) lies above the range's upper limit.
constexpr uint16_t CHART_MR_BIT = 1u << CHART_TESTS;

// Which pair of charts a Chart record holds.
constexpr int CHART_KIND_IMR = 0;    // individuals and moving ranges (chart_compute)
constexpr int CHART_KIND_XBAR_R = 1; // subgroup means and ranges (stats/subgroup.h)
constexpr int CHART_KIND_XBAR_S = 2; // subgroup means and deviations

// One test that fired: which, on which chart, and every observation it flagged.
struct ChartFired {
    int test;          // 1 to 8 (the moving ranges have test 1 only)
    int chart;         // CHART_I or CHART_MR
    int count;         // observations flagged, at least 1
    const int *points; // their numbers from 0, ascending; inside the Chart's own block
};

struct Chart {
    int status;            // FIGURE_OK, FIGURE_TOO_FEW (n < 2), FIGURE_SIGMA_ZERO (all equal)
                           // or FIGURE_TOO_LARGE (a range or a limit overflows)
    int n;                 // observations
    double center;         // I chart: the mean, sum / n
    double sigma_w;        // within sigma, mr_bar / CHART_D2
    double ucl, lcl;       // center +- 3 sigma_w; center itself when sigma_w is 0
    double mr_bar;         // mean of the n - 1 moving ranges |x_i - x_(i-1)|
    double mr_ucl;         // CHART_D4 mr_bar; the lower limit is 0
    const double *mr;      // n entries, mr[i] = |x_i - x_(i-1)|, mr[0] = 0; nullptr unless OK
                           // or SIGMA_ZERO
    const uint16_t *flags; // n entries as above; nullptr where mr is
    int kind;              // CHART_KIND_IMR, or a subgroup chart's (points are subgroups)
    int fired_count;       // entries of fired in use
    ChartFired fired[CHART_TESTS + 1]; // I tests 1 to 8 that fired, then MR test 1
    void *block;                       // what chart_free gives back; nullptr when nothing is held
};

// The chart of the values. Returns 0 with the figures that exist and status saying why
// the others do not: TOO_FEW has no limits and holds nothing, SIGMA_ZERO has every limit
// on the centre and no test fires, TOO_LARGE has the mean only (the rest NaN, mr and
// flags nullptr). Returns -1 with *out zeroed and nothing held when there is no memory
// for its arrays. Call chart_free when done.
int chart_compute(std::span<const double> values, Chart *out);
// Gives back what chart_compute holds; safe on a zeroed or already freed Chart.
void chart_free(Chart *c);

// The tests for special causes on individuals against centre line center and sigma
// sigma (> 0): flags_out[i] gets bit k - 1 for every test k that observation i
// completes. The other bits of flags_out are cleared.
void chart_flag_tests(std::span<const double> values, double center, double sigma,
                      uint16_t *flags_out);
// The same tests with a sigma of its own for each point, sigma[i] > 0 (the X-bar chart's
// sigma / sqrt(n_i)): the flags chart_flag_tests gives where every sigma[i] is its sigma.
void chart_flag_tests_each(std::span<const double> values, double center, const double *sigma,
                           uint16_t *flags_out);
// c->fired from c->flags (c->n entries): each test that flagged a point, its points listed
// in points, room for (CHART_TESTS + 1) c->n of them.
void chart_list_fired(Chart *c, int *points);
// The name of the chart of points (CHART_I) or of spread (CHART_MR) of c's kind: "I" and
// "MR", "X-bar" and "R" or "S".
const char *chart_name(const Chart *c, int which);
// The lowest test number of the individuals among flags, 0 for none.
int chart_first_test(uint16_t flags);
