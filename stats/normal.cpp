#include "stats/normal.h"

#include <cerrno>
#include <cmath>

#include <boost/math/special_functions/erf.hpp>

#include "stats/quiet_policy.h"

// Method: Phi(z) = erfc(-z / sqrt 2) / 2. Domain: any z. Accuracy: relative, about
// (1 + z^2) 1e-16: the rounding of z / sqrt 2 grows by 2 (z / sqrt 2)^2 in the lower
// tail of erfc, so 3e-14 at z = -30, 5e-13 at -37 (Phi ~ 1e-300); 0 below about -38.5.
double
normal_cdf(double z)
{
    return 0.5 * std::erfc(-z * M_SQRT1_2);
}

// Method: ln of normal_cdf above z = -37; below, where Phi underflows, the first terms of
// its asymptotic series -z^2/2 - ln(-z sqrt(2 pi)) + ln(1 - 1/z^2 + 3/z^4). Domain: any
// z. Accuracy: that of normal_cdf above -37, 1e-8 relative below.
double
normal_log_cdf(double z)
{
    if (z > -37.0) return std::log(normal_cdf(z));
    double r = 1.0 / (z * z);
    return -0.5 * z * z - std::log(-z) - 0.5 * std::log(2.0 * M_PI) + std::log1p(-r + 3.0 * r * r);
}

// Method: z(p) = -sqrt 2 erfc^-1(2p) by Boost.Math, errno kept as it was. Domain:
// 0 < p < 1. Accuracy: full double accuracy. Outside: -inf at 0, +inf at 1 (the quiet
// policy's answer, nothing reported).
double
normal_quantile_exact(double p)
{
    int saved = errno;
    double z = -M_SQRT2 * boost::math::erfc_inv(2.0 * p, quiet_policy::Policy());
    errno = saved;
    return z;
}

// Method: A^2 = -n - (1/n) sum (2i - 1) (ln Phi(z_i) + ln Phi(-z_(n+1-i))), i from 1,
// z_i = (x_i - m) / s of the ordered values, ln Phi by normal_log_cdf, so that a value
// far in a tail adds a finite term. Domain: n >= 1, s > 0 and finite. Accuracy: that of
// the sum, about n x 1e-16 relative.
double
normal_ad_a2(const double *sorted, int n, double m, double s)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        double lo = (sorted[i] - m) / s, hi = (sorted[n - 1 - i] - m) / s;
        sum += (2.0 * i + 1.0) * (normal_log_cdf(lo) + normal_log_cdf(-hi));
    }
    return -n - sum / n;
}

// Method: A*^2 = A^2 (1 + 0.75 / n + 2.25 / n^2), D'Agostino and Stephens' factor for a
// normal whose mean and deviation are estimated. Domain: n >= 1. Accuracy: a few ulps.
double
normal_ad_star(double a2, int n)
{
    double dn = n;
    return a2 * (1.0 + 0.75 / dn + 2.25 / (dn * dn));
}
