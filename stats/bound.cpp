#include "stats/bound.h"

#include <cmath>

#include "stats/quantile.h"

// Above this many effective degrees of freedom the normal approximation of the factor
// takes over from the chi-square point.
static constexpr double NORMAL_DOF = 100.0;

// Cpm x sqrt(c / nu), c the lower alpha point of chi-square with the effective degrees
// of freedom nu = n (1 + d^2)^2 / (1 + 2 d^2), d the off-target distance in sigmas; for
// nu > 100, Cpm x (1 - z(1 - alpha) / sqrt(2 nu)). The chi-square point has the relative
// accuracy of inv_gammp (1e-6 for nu up to 100) and z that of normal_quantile (4.5e-4).
void
capability_bound(const Process *p, double cpm, double *alpha, Bound *out)
{
    if (*alpha < 0.01)
        *alpha = 0.01;
    else if (*alpha > 0.5)
        *alpha = 0.5;
    const double a = *alpha;

    double d = (p->mean - p->target) / p->sigma;
    double d2 = d * d;
    out->off_target_sq = d2;
    double nu = (d2 + 1.0) * (d2 + 1.0) / (2.0 * d2 + 1.0) * p->n;
    // A mean some 1e154 sigmas off target overflows this to inf / inf. nu grows without
    // bound there, so take it as infinite (normal branch, factor 1) rather than hand a NaN
    // shape to the chi-square search.
    if (std::isnan(nu)) nu = HUGE_VAL;
    out->eff_dof = nu;
    out->bound = capability_bound_factor(nu, a, &out->chi2_value) * cpm;
}

// sqrt(c / nu) up to nu = 100, 1 - z(1 - alpha) / sqrt(2 nu) above, with the accuracies
// of capability_bound.
double
capability_bound_factor(double nu, double alpha, double *chi2_out)
{
    if (std::isnan(nu)) nu = HUGE_VAL;
    // Stored for every nu, also where the factor below does not use it.
    if (chi2_out != nullptr) *chi2_out = 2.0 * inv_gammp(alpha, 0.5 * nu);
    if (nu > NORMAL_DOF) return 1.0 - normal_quantile(1.0 - alpha) / std::sqrt(2.0 * nu);
    double chi2 = chi2_out != nullptr ? *chi2_out : 2.0 * inv_gammp(alpha, 0.5 * nu);
    return std::sqrt(chi2 / nu);
}
