#include "stats/cpm_tail.h"

#include <cerrno>
#include <cmath>

#include <boost/math/distributions/non_central_chi_squared.hpp>

#include "stats/quiet_policy.h"

namespace {
using NonCentralChi2 =
    boost::math::non_central_chi_squared_distribution<double, quiet_policy::Policy>;
} // namespace

// P(Cpm_hat < b) = P(chi'^2(n, n d^2) > n (tol / (6 b sigma))^2), d = (mean - T) / sigma:
// with divisor n, (xbar - T)^2 + s^2 is the mean of the (x_i - T)^2, so n times it over
// sigma^2 is non-central chi-square with n degrees of freedom and non-centrality n d^2.
// Method: Boost.Math's complemented non-central chi-square distribution function.
// Domain: n >= 1, sigma > 0, tolerance >= 0, finite inputs, n d^2 up to
// CPM_TAIL_MAX_NONCENTRALITY; elsewhere -1. A bound of 0 or less gives 0 (an estimate is
// never negative); a tolerance of 0 makes every estimate 0, below any positive bound.
// Accuracy: about 1e-12 absolute (Boost's series), far below the four digits shown.
int
cpm_tail_below(const Process *p, double tolerance, double bound, double *p_out)
{
    const int n = p->n;
    const double mean = p->mean, target = p->target, sigma = p->sigma;
    if (n < 1) return -1;
    if (!std::isfinite(mean) || !std::isfinite(target) || !std::isfinite(sigma) ||
        !std::isfinite(tolerance) || std::isnan(bound))
        return -1;
    if (!(sigma > 0.0) || tolerance < 0.0) return -1;
    if (bound <= 0.0) {
        *p_out = 0.0;
        return 0;
    }
    double d = (mean - target) / sigma;
    double lambda = n * d * d;
    if (!(lambda <= CPM_TAIL_MAX_NONCENTRALITY)) return -1; // also catches an overflow to inf

    // x may overflow to infinity for a tiny bound: no estimate lies below it then.
    double r = tolerance / (6.0 * bound * sigma);
    double x = n * r * r;
    if (x == 0.0) { // Boost answers -0 here when lambda > 0
        *p_out = 1.0;
        return 0;
    }
    if (!std::isfinite(x)) {
        *p_out = 0.0;
        return 0;
    }
    // Boost reports underflows in errno even for good answers; a later failed write that
    // sets no errno of its own must not be told as a range error.
    int saved_errno = errno;
    double q = boost::math::cdf(boost::math::complement(NonCentralChi2(n, lambda), x));
    errno = saved_errno;
    if (std::isnan(q)) return -1;
    *p_out = q < 0.0 ? 0.0 : q > 1.0 ? 1.0 : q;
    return 0;
}
