#pragma once
// Capability of a sample that is not normal: a lognormal and a two-parameter Weibull fit
// with indices by the percentile method, and a Box-Cox transformation to normal with the
// normal figures of the transformed values; each fit's Anderson-Darling A^2, and which
// model describes the sample best.
#include <span>

#include "stats/study.h"

// Why a fit or a figure is missing; NN_OK when it is there. nonnormal_why says it in words.
constexpr int NN_OK = 0;
constexpr int NN_TOO_FEW = 1;              // fewer than NONNORMAL_MIN_N values
constexpr int NN_NOT_POSITIVE = 2;         // a value at or below 0
constexpr int NN_ALL_EQUAL = 3;            // no scatter to fit
constexpr int NN_NO_LSL = 4;               // no lower limit
constexpr int NN_NO_USL = 5;               // no upper limit
constexpr int NN_LSL_NOT_POSITIVE = 6;     // a lower limit at or below 0 has no Box-Cox image
constexpr int NN_USL_NOT_POSITIVE = 7;     // an upper limit at or below 0 has no Box-Cox image
constexpr int NN_NO_TARGET = 8;            // no target
constexpr int NN_SIGMA_ZERO = 9;           // the transformed values do not scatter
constexpr int NN_TOO_LARGE = 10;           // the values overflow the arithmetic
constexpr int NN_NO_LIMIT = 11;            // neither limit
constexpr int NN_TARGET_NOT_POSITIVE = 12; // a target at or below 0 has no Box-Cox image
constexpr int NN_REJECTED = 13;            // the fit's own test rejects it at 5 %
constexpr int NN_AT_EDGE = 14;             // Box-Cox's lambda at an end of the range searched
constexpr int NN_NOTHING_BELOW = 15;       // an LSL of 0 the model puts nothing below

// The words for a status, "values at or below 0: no fit" and the like; "" for NN_OK.
const char *nonnormal_why(int status);

constexpr int NONNORMAL_MIN_N = 8;           // as for the normality test
constexpr double NONNORMAL_P_LOW = 0.00135;  // the percentile method's lower point
constexpr double NONNORMAL_P_HIGH = 0.99865; // and its upper one (+-3 sigma of a normal)
constexpr double BOXCOX_LAMBDA_MIN = -5.0, BOXCOX_LAMBDA_MAX = 5.0; // lambda searched here
constexpr double NONNORMAL_ACCEPT_P = 0.05; // a fit whose own test gives less is not accepted
// The Weibull fit's test with shape and scale estimated: A^2 (1 + 0.2 / sqrt n) against
// its 5 % point 0.757, from the published table for the extreme-value distribution with
// both parameters estimated (ln x of a Weibull sample is extreme-value).
constexpr double WEIBULL_AD_CRITICAL = 0.757;

// The specification as the fits take it, the study's: either side may be missing.
using NnLimits = StudyLimits;

// Indices from a fitted distribution F by the percentile method, quantiles X_p of F:
// Pp = (USL - LSL)/(X_high - X_low), PPL = (X_0.5 - LSL)/(X_0.5 - X_low),
// PPU = (USL - X_0.5)/(X_high - X_0.5), Ppk the lesser that exists.
struct NnPercentile {
    double x_low, x_median, x_high; // X_0.00135, X_0.5, X_0.99865
    int lower_status, upper_status; // NN_OK, or NN_NO_LSL / NN_NO_USL
    double pp;                      // only with both limits
    double ppl, ppu, ppk;           // ppl, ppu where their limit is; ppk with either
    double ppm_below, ppm_above;    // 1e6 F(LSL) (0 for LSL <= 0), 1e6 (1 - F(USL))
    double ppm_total;               // the sides that exist, added
};

// ln x normal: mu and sigma the mean and the divisor-(n - 1) deviation of ln x.
struct NnLognormal {
    int status; // NN_OK, NN_TOO_FEW, NN_NOT_POSITIVE, NN_ALL_EQUAL, NN_TOO_LARGE
    double meanlog, sdlog;
    double a2;         // Anderson-Darling A^2 against the fitted lognormal, unadjusted
    double p;          // normality p-value of ln x, the program's test (adjusted A*^2)
    int accept_status; // NN_OK: accepted (p >= 0.05); else NN_REJECTED or the status
    NnPercentile idx;
};

// F(x) = 1 - exp(-(x / scale)^shape), both by maximum likelihood.
struct NnWeibull {
    int status; // as for NnLognormal
    double shape, scale;
    double a2;          // A^2 against the fitted Weibull, unadjusted
    double a2_modified; // A^2 (1 + 0.2 / sqrt n), the statistic the 5 % point is for
    int accept_status;  // NN_OK: a2_modified < WEIBULL_AD_CRITICAL; else NN_REJECTED or status
    int iterations;     // of the shape's root search
    NnPercentile idx;
};

// y = (x^lambda - 1) / lambda (ln x at 0), lambda maximising the profile likelihood;
// the limits and the target transformed alike; then the normal figures of y. An LSL of 0
// is -1/lambda for lambda > 0, the image of x = 0; for lambda <= 0 the model puts nothing
// below it (lower_status NN_NOTHING_BELOW, ppm_below 0).
struct NnBoxCox {
    int status;            // as for NnLognormal
    double lambda;         // in [BOXCOX_LAMBDA_MIN, BOXCOX_LAMBDA_MAX], to 1e-6
    double lambda_rounded; // the nearest multiple of 0.5
    int lambda_at_edge;    // 1 when the maximum lies at an end of the range searched
    int lsl_status, usl_status, target_status; // NN_OK, or why the image is missing
    double lsl, usl, target;                   // the images, where they exist
    double mean;                               // of y
    double sigma_within;                       // mean moving range of y (order entered) / 1.128
    double sigma_overall;                      // deviation of y, divisor n - 1
    double a2;                      // A^2 of y against the normal with mean and sigma_overall
    double p;                       // the program's normality p-value of y
    int accept_status;              // NN_OK: p >= 0.05 and lambda inside the range; else
                                    // NN_REJECTED, NN_AT_EDGE (p >= 0.05 at an end) or status
    int lower_status, upper_status; // NN_OK or why the side's indices are missing
    double cp, cpl, cpu, cpk;       // with sigma_within
    double pp, ppl, ppu, ppk;       // with sigma_overall
    double ppm_below, ppm_above, ppm_total; // normal on y, mean and sigma_overall
};

// Which model the suggestion names.
constexpr int NN_SUGGEST_NONE = 0; // no model: the sample is not normal and no fit is accepted
constexpr int NN_SUGGEST_NORMAL = 1;
constexpr int NN_SUGGEST_LOGNORMAL = 2;
constexpr int NN_SUGGEST_WEIBULL = 3;
constexpr int NN_SUGGEST_BOXCOX = 4;

struct NonnormalFigures {
    int n;
    int normal_status; // NN_OK, NN_TOO_FEW, NN_ALL_EQUAL or NN_TOO_LARGE
    double normal_a2;  // A^2 of x against the normal, mean and divisor-(n - 1) deviation
    double normal_p;   // the program's normality p-value of x
    double normal_ppk; // overall Ppk of x, divisor n - 1 (NaN without a limit)
    NnLognormal lognormal;
    NnWeibull weibull;
    NnBoxCox boxcox;
    int suggested;            // NN_SUGGEST_*
    double suggested_a2;      // A^2 of the model named (the normal's for NN_SUGGEST_NORMAL)
    int suggested_ppk_status; // NN_OK, NN_NO_LIMIT, or why Box-Cox has no side
    double suggested_ppk;     // its Ppk
    int unstable;             // set by the caller: the chart says to look for special causes
};

// What leads a capability report: the suggested fit's figures when the normal model is
// rejected (p < 0.05) and a fit is accepted, else the normal model's (leads 0).
struct NnHeadline {
    int leads;                      // 1: the fit named by model leads, 0: the normal figures do
    int model;                      // NN_SUGGEST_*, as suggested
    int normal_rejected;            // 1: the normality test of x gives p < 0.05
    double normal_p;                // that p (NaN without a test)
    int lower_status, upper_status; // the fit's sides: NN_OK or why missing
    double ppl, ppu, ppk;           // the fit's, where its sides are (NaN otherwise)
    double ppm_below, ppm_above, ppm_total; // the fit's expected, 0 for a missing side
};
void nonnormal_headline(const NonnormalFigures *f, NnHeadline *out);

// All three fits of the values (in the order entered) against *limits, and the
// suggestion: the normal model when its p >= 0.05, otherwise of the fits accepted (each
// by its own test at 5 %; Box-Cox not at an end of its range) the one with the least
// A^2, none when none is. Values all equal get no fit (NN_ALL_EQUAL).
// Returns 0, or -1 leaving *out alone when there is no memory for the sorted copy.
int nonnormal_fit(std::span<const double> values, const NnLimits *limits, NonnormalFigures *out);
// The same on `threads` threads, the calling one and the worker pool's: the very same
// figures for any thread count, the long sums going in fixed blocks added in order.
int nonnormal_fit_threads(std::span<const double> values, const NnLimits *limits, int threads,
                          NonnormalFigures *out);

// The Weibull likelihood equation's left side 1/k + mean(ln x) - sum(x^k ln x)/sum(x^k),
// decreasing in k; its root is the ML shape. For values > 0, k > 0.
double nonnormal_weibull_score(std::span<const double> values, double k);
// The Box-Cox profile log-likelihood -(n/2) ln(sigma_hat^2(lambda)) + (lambda - 1) sum ln x,
// sigma_hat^2 with divisor n. For values > 0.
double nonnormal_boxcox_loglik(std::span<const double> values, double lambda);
// y = (x^lambda - 1) / lambda, ln x at lambda = 0; x > 0.
double nonnormal_boxcox(double x, double lambda);
