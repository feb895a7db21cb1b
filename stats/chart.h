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
// A chosen set of tests is a mask of those flag bits: only its tests are listed, drawn,
// counted and judged, though the chart computes them all. The four sets the screen steps
// through, in order; the first is the default.
constexpr uint16_t CHART_SET_DEFAULT = 0x0001;                     // test 1
constexpr uint16_t CHART_SET_ZONES = 0x0033;                       // tests 1, 2, 5, 6
constexpr uint16_t CHART_SET_EIGHT = 0x00FF;                       // tests 1 to 8
constexpr uint16_t CHART_SET_ALL = CHART_SET_EIGHT | CHART_MR_BIT; // 1 to 8 and the MR test
constexpr uint16_t CHART_SET_CYCLE[4] = {CHART_SET_DEFAULT, CHART_SET_ZONES, CHART_SET_EIGHT,
                                         CHART_SET_ALL};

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
    double mr_bar;         // mean of the n - 1 moving ranges |x_i - x_(i-1)|; CHART_D2 sigma
                           // when historical
    double mr_ucl;         // CHART_D4 mr_bar; the lower limit is 0
    int historical;        // 1: centre and sigma given (chart_compute_known), not the data's
    double far;            // the furthest point's |x - center| / sigma_w; NaN unless OK
    int far_point;         // its number from 0 (the first of equals); -1 unless OK
    // A subgroups' chart: the furthest range or deviation from its centre line in its own
    // sigma (R: d3 sigma, S: sqrt(1 - c4^2) sigma) and its subgroup; NaN and -1 elsewhere.
    double far_spread;
    int far_spread_point;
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
// The chart with centre line mean and within sigma sigma (> 0, finite) given, as known
// from the process's history: limits mean +- 3 sigma, MR centre CHART_D2 sigma, MR limit
// CHART_D4 CHART_D2 sigma. Statuses and memory as chart_compute; n = 1 gets its flags too.
int chart_compute_known(std::span<const double> values, double mean, double sigma, Chart *out);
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
// chart_flag_chosen with each point's own sigma, the set's tests on the points only (its
// CHART_MR_BIT ignored: the caller's second chart is its own).
int chart_flag_chosen_each(std::span<const double> values, double center, const double *sigma,
                           uint16_t tests, int stop_first, uint16_t *flags_out);
// c->fired from c->flags (c->n entries): each test that flagged a point, its points listed
// in points, room for (CHART_TESTS + 1) c->n of them.
void chart_list_fired(Chart *c, int *points);
// The name of the chart of points (CHART_I) or of spread (CHART_MR) of c's kind: "I" and
// "MR", "X-bar" and "R" or "S".
const char *chart_name(const Chart *c, int which);
// The tests of the set (with CHART_MR_BIT, the moving ranges above mr_ucl) as
// chart_flag_tests judges them: flags_out[i] (or nullptr) gets observation i's flags of
// the set. Returns the observations flagged; with stop_first set it stops at the first
// and returns 1 (flags_out then holds only the points before it).
int chart_flag_chosen(std::span<const double> values, double center, double sigma, double mr_ucl,
                      uint16_t tests, int stop_first, uint16_t *flags_out);
// The lowest test number of the individuals among flags, 0 for none.
int chart_first_test(uint16_t flags);

// The data's furthest point for the far rule of the tests chosen: of the points test 1 looks
// at (I or X-bar chart, where test 1 is chosen) and of a subgroups' ranges or deviations
// (where CHART_MR_BIT is), each in its own chart's sigma; NaN when neither is chosen or
// there is none. *point_out (or nullptr) gets its number from 0, *chart_out CHART_I or
// CHART_MR. The individuals' MR chart is never measured.
double chart_far_chosen(const Chart *c, uint16_t tests, int *point_out, int *chart_out);
// The flag bit of a test that fired: bit test - 1, or CHART_MR_BIT.
uint16_t chart_fired_bit(const ChartFired *f);
// Observations flagged by at least one test of the set (a point flagged by several counts
// once); 0 for a chart without flags.
int chart_count_chosen(const Chart *c, uint16_t tests);
// The entries of c->fired whose test is in the set, in the chart's order, copied into
// out (room for CHART_TESTS + 1); returns how many.
int chart_fired_chosen(const Chart *c, uint16_t tests, ChartFired *out);
// The set after tests in CHART_SET_CYCLE (the T key's step); a set not in it goes to the
// first.
uint16_t chart_set_next(uint16_t tests);
