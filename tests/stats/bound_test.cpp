#include "stats/bound.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {
struct BoundCase {
    const char *name;
    double mean;
    int16_t n;
    double alpha;
    // After the call:
    double want_alpha, d2, nu;
    double chi2, chi2_tol;
    double factor; // bound / Cpm, to 5 decimals
    double bound, bound_tol;
};
} // namespace

// Target 50, sigma 10, limits 0 and 100 throughout; the figures carry the digits they
// are known to.
static constexpr BoundCase bound_cases[] = {
    {"start-up defaults", 50, 10, 0.05, 0.05, 0, 10, 3.9403, 5e-5, 0.62772, 1.0462, 5e-5},
    {"mean 60", 60, 10, 0.05, 0.05, 1, 13.3333, 6.1168, 5e-5, 0.67732, 0.79822, 5e-6},
    {"n 2: closed-form chi-square", 50, 2, 0.05, 0.05, 0, 2, 0.10259, 5e-6, 0.22648, 0.37747, 5e-6},
    {"n 50", 50, 50, 0.05, 0.05, 0, 50, 34.764, 5e-4, 0.83384, 1.3897, 5e-5},
    {"n 100: nu 100 still chi-square", 50, 100, 0.05, 0.05, 0, 100, 77.929, 5e-4, 0.88278, 1.4713,
     5e-5},
    // Normal branch: 1 - 1.6452114 / sqrt(2 nu); the chi-square point is stored anyway.
    {"n 101: normal branch", 50, 101, 0.05, 0.05, 0, 101, 78.813, 5e-3, 0.88424, 1.47374, 5e-5},
    {"n 150", 50, 150, 0.05, 0.05, 0, 150, 122.692, 5e-3, 0.90501, 1.5084, 5e-5},
    {"alpha 0.001 clamped to 0.01", 50, 10, 0.001, 0.01, 0, 10, 2.5582, 5e-4, 0.50579, 0.84298,
     5e-6},
    {"alpha 0.9 clamped to 0.5", 50, 10, 0.9, 0.5, 0, 10, 9.3418, 5e-4, 0.96653, 1.6109, 5e-5},
};

// Each case from limits 0 and 100, target 50 and sigma 10, with the indices the bound
// starts from.
TEST(Bound, Values)
{
    for (const BoundCase &c : bound_cases) {
        SCOPED_TRACE(c.name);
        Process p = {0, 100, 50, c.mean, 10, c.n};
        Indices ix;
        capability_indices(&p, &ix);
        double alpha = c.alpha;
        Bound b;
        capability_bound(&p, ix.cpm, &alpha, &b);
        EXPECT_EQ(alpha, c.want_alpha);
        EXPECT_NEAR(b.off_target_sq, c.d2, 1e-12);
        EXPECT_NEAR(b.eff_dof, c.nu, 5e-5);
        EXPECT_NEAR(b.chi2_value, c.chi2, c.chi2_tol);
        EXPECT_NEAR(b.bound / ix.cpm, c.factor, 5e-6);
        EXPECT_NEAR(b.bound, c.bound, c.bound_tol);
    }
}

namespace {
struct FarCase {
    const char *name;
    double lsl, usl, target, mean, sigma;
};
} // namespace

// Off-target distances where nu = n (1 + d2)^2 / (1 + 2 d2) overflows to inf / inf. The
// first two come from a sample of equal huge values (sigma repaired to 10); the last keeps
// Cpm finite, so the bound shows the factor.
static constexpr FarCase far_cases[] = {
    {"2 d2 overflows", 0, 100, 50, 1e155, 10},
    {"d2 overflows", 0, 100, 50, -1e200, 10},
    {"tiny sigma, Cpm finite", -1, 1, 0, 1e-145, 1e-300},
};

// nu is taken as infinite: the normal branch with factor 1, and no search on a NaN shape.
TEST(Bound, FarOffTargetTakesInfiniteDegreesOfFreedom)
{
    Bound b = {};
    for (const FarCase &c : far_cases) {
        SCOPED_TRACE(c.name);
        Process p = {c.lsl, c.usl, c.target, c.mean, c.sigma, 10};
        Indices ix;
        capability_indices(&p, &ix);
        double alpha = 0.05;
        capability_bound(&p, ix.cpm, &alpha, &b);
        EXPECT_EQ(b.eff_dof, HUGE_VAL);
        EXPECT_EQ(b.chi2_value, HUGE_VAL);
        EXPECT_EQ(b.bound, ix.cpm);
    }
    EXPECT_GT(b.bound, 1e144);
}
