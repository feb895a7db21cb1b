// How close the bound's arithmetic comes to exact quantiles (Boost.Math as the oracle):
//   1. the chi-square point 2 inv_gammp(alpha, nu/2) against the exact lower alpha point;
//   2. for nu > 100, the normal factor 1 - z/sqrt(2 nu) against the exact sqrt(chi2/nu);
//   3. the bound's model itself: the estimate's sum of squares is sigma^2 times a
//      non-central chi-square (n degrees of freedom, non-centrality n d^2), which the
//      bound replaces by a scaled central chi-square with nu degrees of freedom; the
//      factor it gives against the factor from the exact non-central quantile.
// Prints the largest relative errors over the grid the worksheet can reach; the README
// quotes them.
#include <algorithm>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <cmath>
#include <cstdio>

#include "stats/bound.h"
#include "stats/quantile.h"

static const double alphas[] = {0.01, 0.025, 0.05, 0.1, 0.2, 0.3, 0.4, 0.5};

int
main()
{
    // 1. The chi-square search, nu from 2 to 100 (the range where the factor uses it).
    double worst = 0.0, worst_nu = 0.0, worst_a = 0.0;
    for (double nu = 2.0; nu <= 100.0; nu += 0.25) {
        for (double a : alphas) {
            double ours = 2.0 * inv_gammp(a, 0.5 * nu);
            double exact = boost::math::quantile(boost::math::chi_squared(nu), a);
            double rel = std::fabs(ours - exact) / exact;
            if (rel > worst) {
                worst = rel;
                worst_nu = nu;
                worst_a = a;
            }
        }
    }
    std::printf("chi-square point, nu 2..100: largest relative error %.2e (nu %g, alpha %g)\n",
                worst, worst_nu, worst_a);

    // 2. The normal branch against the exact factor, nu from just above 100 to 10000.
    worst = 0.0;
    for (double nu = 100.25; nu <= 10000.0; nu *= 1.01) {
        for (double a : alphas) {
            double ours = 1.0 - normal_quantile(1.0 - a) / std::sqrt(2.0 * nu);
            double exact = std::sqrt(boost::math::quantile(boost::math::chi_squared(nu), a) / nu);
            double rel = std::fabs(ours - exact) / exact;
            if (rel > worst) {
                worst = rel;
                worst_nu = nu;
                worst_a = a;
            }
        }
    }
    std::printf("normal factor, nu 100..10000: largest relative error %.2e (nu %.4g, alpha %g)\n",
                worst, worst_nu, worst_a);

    // 3. The effective degrees of freedom against the non-central chi-square.
    std::printf("bound factor from nu against the exact non-central quantile:\n");
    std::printf("   n     d  alpha   approx    exact  rel.error\n");
    static const int ns[] = {5, 10, 30, 100};
    static const double ds[] = {0.0, 0.5, 1.0, 2.0};
    for (int n : ns) {
        for (double d : ds) {
            for (double a : {0.01, 0.05, 0.1}) {
                Process p = {0.0, 100.0, 50.0, 50.0 + d * 10.0, 10.0, static_cast<int16_t>(n)};
                Bound b;
                double alpha = a;
                capability_bound(&p, 1.0, &alpha, &b); // cpm 1: the bound is the factor
                double lambda = n * d * d;
                double q =
                    lambda > 0.0
                        ? boost::math::quantile(boost::math::non_central_chi_squared(n, lambda), a)
                        : boost::math::quantile(boost::math::chi_squared(n), a);
                double exact = std::sqrt(q / (n * (1.0 + d * d)));
                std::printf("%4d %5.1f %6.2f %8.5f %8.5f %+10.2e\n", n, d, a, b.bound, exact,
                            (b.bound - exact) / exact);
            }
        }
    }
    return 0;
}
