#pragma once
// Approximate lower confidence bound on Cpm at a chosen significance level alpha.
#include "stats/indices.h"

struct Bound {
    double off_target_sq; // d^2, d the distance of the mean from target in sigmas
    double eff_dof;       // nu, effective degrees of freedom (HUGE_VAL when it overflows)
    double chi2_value;    // lower alpha point of chi-square with nu degrees of freedom
    double bound;         // the lower bound on Cpm
};

// Clamps *alpha into [0.01, 0.5] in place, then bounds cpm from the process's mean,
// target, sigma and n (sigma > 0 and n >= 2, as capability_indices leaves them).
void capability_bound(const Process *p, double cpm, double *alpha, Bound *out);

// The factor the bound puts on Cpm for nu effective degrees of freedom at a clamped
// alpha. The chi-square point goes to *chi2_out for every nu; with chi2_out nullptr it
// is computed only where the factor needs it (nu <= 100). A NaN nu counts as infinite.
double capability_bound_factor(double nu, double alpha, double *chi2_out);
