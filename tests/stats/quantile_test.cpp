#include "stats/quantile.h"

#include <cmath>

#include <boost/math/distributions/chi_squared.hpp>
#include <gtest/gtest.h>

struct NormalCase {
    double p;
    double want;
};
// Figures of the rational approximation itself (within 4.5e-4 of the true quantiles);
// no finite answer at 0 and 1, and 0.5 is exact.
static constexpr NormalCase normal_cases[] = {
    {0.5, 0.0},       {0.0, 0.0},        {1.0, 0.0},      {-0.25, 0.0},     {1.25, 0.0},
    {0.975, 1.96039}, {0.001, -3.09052}, {0.95, 1.64521}, {0.05, -1.64521},
};

TEST(Quantile, NormalQuantile)
{
    for (const NormalCase &c : normal_cases) {
        SCOPED_TRACE(testing::Message() << "p = " << c.p);
        EXPECT_NEAR(normal_quantile(c.p), c.want, 5e-6);
    }
}

struct InvCase {
    double p, a;
    double want;
    double tol;
};
static constexpr InvCase inv_cases[] = {
    {0.05, 5.0, 1.97015, 5e-6},      // start value above the root: downward stepping
    {0.01, 5.0, 1.27911, 5e-6},      // below 0.05: upward from 0
    {0.05, 50.0, 38.9647, 5e-5},     // chi-square 77.929 with 100 degrees of freedom
    {0.01, 50.0, 35.0324, 5e-5},     // the costliest search
    {0.5, 5.0, 4.67091, 5e-6},       // the median
    {0.99, 5.0, 11.6046, 5e-5},      // doubling from 16, then downward
    {0.95, 5.0, 9.15352, 5e-5},      // 0.95 itself takes the start-value path
    {0.05, 1.0, 0.051293294, 5e-10}, // closed form -ln(1 - p)
    // Above a = 100 the normal-theory start value comes back unrefined:
    // 150 (1 + 1.6452114 / sqrt 300)^2.
    {0.05, 150.0, 179.84926, 5e-5},
};

TEST(Quantile, InvGammpValues)
{
    for (const InvCase &c : inv_cases) {
        SCOPED_TRACE(testing::Message() << "inv_gammp(" << c.p << ", " << c.a << ")");
        EXPECT_NEAR(inv_gammp(c.p, c.a), c.want, c.tol);
    }
}

// Every chi-square point the bound can ask for: effective degrees of freedom from 2 to
// 100 (not only whole ones) and alpha from 0.01 to 0.5, against Boost's exact quantile.
TEST(Quantile, ChiSquarePointAgreesWithBoost)
{
    for (int k = 0; k <= 392; k++) {
        double nu = 2.0 + 0.25 * k;
        for (int j = 1; j <= 50; j++) {
            double alpha = 0.01 * j;
            double want = boost::math::quantile(boost::math::chi_squared(nu), alpha);
            double got = 2.0 * inv_gammp(alpha, 0.5 * nu);
            if (std::fabs(got - want) > 1e-6 * want)
                ADD_FAILURE() << "nu " << nu << ", alpha " << alpha << ": " << got << ", want "
                              << want;
        }
    }
}
