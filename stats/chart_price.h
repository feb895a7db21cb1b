#pragma once
// The price of a chosen set of tests for special causes at the sample's n: how often
// stable normal samples drawn with the program's own generator fail them, how often they
// show as many flagged points as the data, and how often a step in the mean is caught.
// Resumable in steps, so that a screen can show progress and keep answering keys.
#include <cmath>
#include <cstdint>
#include <span>

#include "stats/chart.h"

struct PricePlan {
    int n;          // observations, at least 2 (1 with known limits)
    uint16_t tests; // chosen set, a mask of the chart's flag bits
    int known; // 1: centre 0 and sigma 1 given (historical): limits from them; 0: from each sample
    int seen;  // k: points the data's chosen tests flagged (a point counts once)
    // The data's furthest point from the centre line in sigma_w (Chart.far); NaN: none,
    // and no p_far. Each stable sample's own furthest point is measured the same way.
    double far = NAN;
};

// Another chart than the individuals' (the subgroups'): its count of the points the chosen
// tests flag in a stable sample v of n, with scratch doubles of the thread's own
// (stop_first as chart_flag_chosen's), and where the power's shift starts. Each replication
// calls count on its fresh sample with shift 0, then on the same sample with its points
// from shift_from raised by shift in all, the scratch as the last call left it: figures
// that the shift leaves alone (ranges, deviations) may be kept from the first call. On the
// fresh call far_out (or nullptr) gets the furthest point from the centre line in that
// point's own sigma, as the data's Chart.far is measured.
struct PriceChart {
    int (*count)(const double *v, int n, const PriceChart *chart, double *scratch,
                 int stop_first, double shift, double *far_out);
    const void *ctx; // what count reads
    int scratch;     // doubles count needs per thread
    int shift_from;  // first point the power's shift raises; 0 for n / 2
};

constexpr int PRICE_SHIFTS = 5; // 0.5, 1, 1.5, 2, 3 sigma on points n/2+1..n
constexpr double PRICE_SHIFT[PRICE_SHIFTS] = {0.5, 1.0, 1.5, 2.0, 3.0};
constexpr int PRICE_REPLICATIONS = 20000; // up to PRICE_DIRECT_MAX observations
constexpr int PRICE_DIRECT_MAX = 10000;   // longer samples get fewer replications (below)
constexpr int PRICE_NORMAL_MIN = 100000;  // longer samples get p from a normal K (below)
constexpr int PRICE_BLOCK_REPS = 50;      // replications per block, the unit of work and order
// The generator's seed word for every price: replication r draws deviates r n .. r n + n - 1
// of the sequence this seed starts, so a price depends only on n, the set, known and seen.
constexpr int16_t PRICE_SEED = -2027;

struct ChartPrice {
    int status; // FIGURE_OK or the reason (figures_why): FIGURE_TOO_FEW
    int replications;
    double false_alarm;         // P(at least one point flagged by a chosen test)
    double p;                   // P(K >= seen), K the points flagged in a stable sample
    double shift[PRICE_SHIFTS]; // 0.5 1 1.5 2 3 (sigma, on points n/2+1..n)
    double power[PRICE_SHIFTS]; // P(at least one flag) with that shift
    double se;                  // standard error of false_alarm: sqrt(f (1 - f) / replications)
    double p_se;                // standard error of p, the same way
    double far;                 // the plan's far: the data's furthest point in its sigma
    double p_far; // P(a stable sample's furthest point lies at least far out); NaN where
                  // far is NaN or no test that measures it is chosen (chart_far_chosen)
    const char *method;         // PRICE_DIRECT or PRICE_NORMAL_K (static text)
};
// How p was found. Up to PRICE_DIRECT_MAX values every figure is the share of the
// replications; longer samples get fewer replications (about 2e8 deviates in all, at
// least 30: 2000 at 10^5 values, 200 at 10^6). Above PRICE_NORMAL_MIN values, where the
// share of so few replications is coarse, and when their K averages 25 or more, p =
// P(K >= seen) comes from a normal K with the replications' mean and sd
// (continuity-corrected, se by the delta method).
constexpr char PRICE_DIRECT[] = "simulation";
constexpr char PRICE_NORMAL_K[] = "simulation; p from a normal approximation of K";

// Below this p the verdict sends the reader to look for special causes.
constexpr double PRICE_ALPHA = 0.05;
// Below this p_far too: a point further out than stable samples show, however few
// points are flagged (one gross error). Kept small, as it adds to the count's alarms.
constexpr double PRICE_FAR_ALPHA = 0.01;
// 1 when the verdict on seen points says to look for special causes: seen > 0 and the
// price (or nullptr) has p < PRICE_ALPHA or p_far < PRICE_FAR_ALPHA; 0 otherwise, also
// without a price.
int chart_price_alarm(const ChartPrice *price, int seen);
// 1 when the far rule alone makes the alarm: seen > 0, p_far < PRICE_FAR_ALPHA and
// p >= PRICE_ALPHA (the verdict then speaks of the furthest point); 0 otherwise.
int chart_price_far_alarm(const ChartPrice *price, int seen);

// A price under way. The caller owns the record (zero it or not: begin sets every field);
// chart_price_end gives back what begin took.
struct PriceRun {
    PricePlan plan;
    int replications; // planned, a multiple of PRICE_BLOCK_REPS
    int blocks;       // replications / PRICE_BLOCK_REPS
    int done;         // blocks 0 .. done - 1 have their counts in
    int64_t *counts;  // per block, in block order: replications with a flag, with K >= seen,
                      // with a flag at each shift, the sum of K and of K squared, with a
                      // point at least far out; nullptr when nothing is held
    double *scratch;  // n doubles for the calling thread's samples
    int normal_k;     // 1: p from the normal approximation of K where K is large enough
    PriceChart other; // all zero for the individuals chart
    double *fars;     // per replication in order, its sample's furthest point in sigma (as
                      // Chart.far); nullptr unless test 1 is chosen (or, on another chart,
                      // CHART_MR_BIT)
};

// Sets up a run of plan. Returns 0, or -1 when there is no memory (nothing is then held).
int chart_price_begin(const PricePlan *plan, PriceRun *run);
// As chart_price_begin with replications (a positive multiple of PRICE_BLOCK_REPS, or
// any count above PRICE_DIRECT_MAX values) and the method chosen: normal_k 1 for p from
// the normal approximation of K. What the tests compare the long samples' method with.
int chart_price_begin_with(const PricePlan *plan, int replications, int normal_k, PriceRun *run);
// Works out at least one block and about budget replications in all (budget <= 0: all
// that are left), on threads threads (the calling one included). Returns 1 when the run
// is complete, else 0. The figures never depend on threads or budget.
int chart_price_step(PriceRun *run, int threads, int budget);
// As chart_price_step, for a screen that answers keys: with a pool waiter (stats/pool.h)
// the calling thread sleeps while its helpers work the step, and returns 0 as soon as a
// key is waiting. The blocks they took by then count once they are done: at the next
// step or at chart_price_end, which wait for them.
int chart_price_step_or_key(PriceRun *run, int threads, int budget);
// Share of the blocks done, 0 to 1.
double chart_price_progress(const PriceRun *run);
// The figures of the blocks done so far (all of them once step returned 1).
void chart_price_result(const PriceRun *run, ChartPrice *out);
// P(a stable sample's furthest point lies at least far out) from the blocks done; NaN
// where the run does not measure it (far_out's tests not chosen) or has none done.
double chart_price_p_far(const PriceRun *run, double far);
// Gives back what begin took; safe to call twice.
void chart_price_end(PriceRun *run);
// chart_price_begin for the chart other counts.
int chart_price_begin_other(const PricePlan *plan, const PriceChart *other, PriceRun *run);
// chart_price of the chart other counts.
int chart_price_other(const PricePlan *plan, const PriceChart *other, int threads,
                      ChartPrice *out);
// begin, step to the end and result in one call. Returns 0, or -1 with no memory.
int chart_price(const PricePlan *plan, int threads, ChartPrice *out);
