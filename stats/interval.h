#pragma once
// Two-sided confidence intervals on the capability indices of a normal sample: chi-square
// for Cp, Pp and Cpm (Cpm on Boyles' degrees of freedom), the normal approximation for the
// one-sided indices and Cpk, Ppk. Each interval carries its nu and method in words, since
// programs differ in both.
#include "stats/study.h"

constexpr const char *INTERVAL_CHI2 = "chi-square";
constexpr const char *INTERVAL_NORMAL = "normal approximation";
constexpr const char *INTERVAL_BOYLES = "chi-square, Boyles' nu";

struct StudyInterval {
    int status;         // FIGURE_OK, the index's reason, or FIGURE_TOO_FEW (nu not above 0)
    double lower, upper;
    double nu;          // degrees of freedom of the sigma behind the index
    const char *method; // INTERVAL_CHI2, _NORMAL or _BOYLES
};

// The intervals of one sigma's four indices (Cp, CPL, CPU, Cpk or Pp, PPL, PPU, Ppk).
struct StudyIntervals {
    StudyInterval cp, cpl, cpu, cpk;
};

// C sqrt(chi2(alpha / 2; nu) / nu) .. C sqrt(chi2(1 - alpha / 2; nu) / nu), alpha = 1 - level.
void interval_chi2(const StudyFigure *index, double nu, double level, StudyInterval *out);
// C -+ z(1 - alpha / 2) sqrt(1 / (9 n) + C^2 / (2 nu)).
void interval_normal(const StudyFigure *index, int n, double nu, double level,
                     StudyInterval *out);
// The four of s, whose sigma has nu degrees of freedom, from a sample of n values.
void interval_sigma(const StudySigma *s, int n, double nu, double level, StudyIntervals *out);
// Boyles' nu = n (1 + a^2)^2 / (1 + 2 a^2), a = (mean - target) / s; and the Cpm interval on it.
double interval_boyles_nu(int n, double mean, double target, double s);
void interval_cpm(const StudyFigure *cpm, int n, double mean, double target, double s,
                  double level, StudyInterval *out);

// Every interval of a study: the within indices on the within sigma's nu, the overall ones
// on n - 1, Cpm on Boyles' nu (with the overall s).
struct StudyCis {
    double level;           // 0: none (then nothing else is set)
    StudyIntervals within;  // Cp, CPL, CPU, Cpk
    StudyIntervals overall; // Pp, PPL, PPU, Ppk
    StudyInterval cpm;
};
// The intervals of f at level (0: none), the within sigma's degrees of freedom nu_within,
// the target (read where has_target) for Cpm.
void interval_study(const StudyFigures *f, double nu_within, int has_target, double target,
                    double level, StudyCis *out);
