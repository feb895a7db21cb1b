#pragma once
// Further figures of a process and of a sample, beside the three indices: parts per
// million outside the limits, lower confidence bounds on Cp, Cpk and Cpm, the true
// confidence of the Cpm bound, moments, the median and a test of normality.
#include <cstdint>
#include <span>

#include "stats/indices.h"

// Why a figure is missing; FIGURE_OK when it is there. figures_why says it in words.
constexpr int FIGURE_OK = 0;
constexpr int FIGURE_TOO_FEW = 1;       // too few values
constexpr int FIGURE_SIGMA_ZERO = 2;    // sigma is 0
constexpr int FIGURE_OUT_OF_REACH = 3;  // the mean is too far off target to evaluate
constexpr int FIGURE_TOO_LARGE = 4;     // the values overflow the arithmetic
constexpr int FIGURE_NO_BOUND = 5;      // no bound under test yet
constexpr int FIGURE_ONE_VALUE = 6;     // n < 2: no spread to measure
constexpr int FIGURE_NO_UPPER = 7;      // no upper limit
constexpr int FIGURE_NO_LOWER = 8;      // no lower limit
constexpr int FIGURE_NO_LIMITS = 9;     // neither limit
constexpr int FIGURE_NO_TARGET = 10;    // no target
constexpr int FIGURE_TARGET_ABOVE = 11; // the target lies above the only limit, the upper
constexpr int FIGURE_TARGET_BELOW = 12; // the target lies below the only limit, the lower

// The words for a status, "too few values" and the like; "" for FIGURE_OK.
const char *figures_why(int status);

// Expected parts per million outside the limits for a normal process.
struct PpmFigures {
    int status;                 // FIGURE_OK, or FIGURE_SIGMA_ZERO
    double below, above, total; // 1e6 Phi((LSL - m) / s), 1e6 (1 - Phi((USL - m) / s)), sum
};

// The worksheet's further figures, for its inputs as it holds them.
struct SheetFigures {
    Process process;       // the inputs after the worksheet's repairs
    Indices indices;       // Cp, Cpk, Cpm of the repaired inputs
    double alpha;          // clamped into [0.01, 0.5]
    PpmFigures ppm;        // expected outside the limits, mean and sigma the process's
    double cp_lower;       // Cp sqrt(chi2(alpha; n - 1) / n), exact for a normal sample of n
    double cpk_lower;      // Bissell's approximate bound, never below 0
    double cpm_lower;      // the worksheet's own approximate bound ("Approx. Lower Bound")
    int confidence_status; // FIGURE_OK or FIGURE_OUT_OF_REACH
    double confidence;     // P(cpm bound of a sample of n <= the true Cpm)
    double tested;         // the bound under test b, NaN for none
    int tail_status;       // FIGURE_OK, FIGURE_OUT_OF_REACH or FIGURE_NO_BOUND
    double tail_below;     // P(Cpm estimate of a sample of n < b)
};

// The figures of the worksheet's inputs (repaired on a copy, as the worksheet repairs
// them), its alpha (clamped on a copy) and the bound under test (NaN: none yet).
void figures_sheet(const Process *inputs, double alpha, double tested, SheetFigures *out);

// The p-value below which the normality verdict says "doubtful".
constexpr double FIGURES_NORMAL_DOUBT = 0.05;

// A sample's further figures against the limits in force.
struct SampleFigures {
    int n;
    double mean;
    double sd_n;                    // divisor n
    int sd_n1_status;               // FIGURE_TOO_FEW for one value
    double sd_n1;                   // divisor n - 1
    double median;                  // middle value, or the mean of the two middle ones
    int shape_status;               // of skewness and kurtosis
    double skewness;                // g1 = m3 / m2^1.5, central moments with divisor n
    double kurtosis;                // g2 = m4 / m2^2 - 3
    int ad_status;                  // FIGURE_TOO_FEW below 8 values
    double ad_a2, ad_a2_star, ad_p; // Anderson-Darling A^2, adjusted A*^2, p-value
    int lsl_status, usl_status;     // FIGURE_OK, or FIGURE_NO_LOWER / _UPPER: infinite limit
    int below_count, above_count;   // observed below LSL and above USL
    double below_ppm, above_ppm;    // the same in parts per million of n
    PpmFigures ppm;                 // expected, normal with mean and sd_n
};

// The figures of the values (at least one) against lsl and usl (usl below lsl counts as
// lsl, as on the worksheet; -inf and +inf stand for a missing limit). Returns 0, or -1
// leaving *out alone when there is no value or no memory for the sorted copy.
int figures_sample(std::span<const double> values, double lsl, double usl, SampleFigures *out);

// Expected ppm outside [lsl, usl] for a normal process of mean m and deviation s.
void figures_ppm(double lsl, double usl, double m, double s, PpmFigures *out);
// The p-value of an adjusted Anderson-Darling A*^2, mean and deviation estimated.
double figures_ad_p(double a2_star);
// The lower alpha point of chi-square with k >= 1 degrees of freedom, to full double
// accuracy (Boost.Math's inverse incomplete gamma function); NaN for an infinite k.
double figures_chi2_lower(double k, double alpha);
