#pragma once
// A capability study of individual observations in the order taken: the short-term
// ("within") sigma of the moving ranges and the overall standard deviation, the indices
// of each against limits that may be one-sided, Cpm, and expected and observed ppm.
#include <span>

#include "stats/figures.h"

constexpr double STUDY_D2 = 1.128; // d2 of a moving range of span 2, as the tables give it

// The specification as the study takes it: either limit may be missing, and so may the
// target. The values of a missing one are not read.
struct StudyLimits {
    int has_lsl;
    double lsl;
    int has_usl;
    double usl; // below lsl (both given) counts as lsl, as on the worksheet
    int has_target;
    double target;
};

// One figure, or why it cannot exist (figures_why says it in words).
struct StudyFigure {
    int status; // FIGURE_OK or the reason
    double value;
};

// The figures of one sigma: the four indices and the expected ppm of a normal process
// with the sample's mean and that sigma. A missing limit's side is absent.
struct StudySigma {
    StudyFigure sigma;                // within: MR-bar / 1.128; overall: divisor n - 1
    StudyFigure cp, cpl, cpu, cpk;    // overall: Pp, PPL, PPU, Ppk; never clipped at 0
    StudyFigure ppm_below, ppm_above; // 1e6 Phi((LSL - m) / s), 1e6 Phi((m - USL) / s)
    StudyFigure ppm_total;            // sum of the sides that exist
};

struct StudyFigures {
    int n;                        // values, at least 1
    double mean;                  // finite for finite values
    StudyFigure mr_bar;           // mean of the n - 1 moving ranges |x_i - x_(i-1)|
    StudySigma within, overall;   // short-term and overall
    const char *within_name;      // how within.sigma was estimated, as the report names it
    StudyFigure cpm;              // overall; see study_figures for its two forms
    int below_count, above_count; // observed strictly below LSL, strictly above USL
    StudyFigure observed_below;   // 1e6 below_count / n
    StudyFigure observed_above;   // 1e6 above_count / n
    StudyFigure observed_total;   // sum of the sides that exist
};

// The study of the values (at least one) against the limits. Cpm: with both limits the
// program's (USL - LSL) / (6 sqrt((mean - T)^2 + sd_n^2)), sd_n with divisor n; with one
// limit (USL - T) / (3 sigma_T) or (T - LSL) / (3 sigma_T), sigma_T^2 = sum (x - T)^2 / n,
// none when T lies beyond that limit. Both forms need a target. Returns 0, or -1 leaving
// *out alone when there is no value.
int study_figures(std::span<const double> values, const StudyLimits *limits, StudyFigures *out);

// The four indices and the expected ppm of mean and sigma (sigma_status FIGURE_OK or the
// reason sigma is missing) against the limits, into *out (its sigma included).
void study_sigma(double mean, int sigma_status, double sigma, const StudyLimits *limits,
                 StudySigma *out);

// The n - 1 moving ranges |x_i - x_(i-1)| of the n values into mr_out[0..n-2]; mr_out[i-1]
// belongs to observation i. Nothing is written for fewer than two values.
void study_moving_ranges(std::span<const double> values, double *mr_out);
