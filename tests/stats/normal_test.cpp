#include "stats/normal.h"

#include <cmath>

#include <gtest/gtest.h>

// Expected values from mpmath at 50 digits (400 for the quantile of 1e-300): ncdf,
// log(ncdf), sqrt(2) erfinv(2p - 1), and A^2 summed term by term from log(ncdf).

// Phi's relative tolerance at z: the rounding of z / sqrt 2 grows by about z^2 in erfc.
static double
cdf_rel(double z)
{
    return 4e-16 * (1.0 + z * z);
}

struct CdfCase {
    double z;
    double cdf, log_cdf;
    double rel; // of ln Phi: the asymptotic series below -37 is good to 1e-8
};
static constexpr CdfCase cdf_cases[] = {
    {-50.0, 0.0, -1254.8313611394199, 1e-8}, // Phi underflows: only ln Phi is there
    {-38.0, 0.0, -726.55721601882013, 1e-8},
    {-36.9, NAN, -685.33288316535061, 1e-14}, // just above the switch: ln of erfc
    {-30.0, 4.9067139271481871e-198, NAN, 1e-14},
    {-5.0, 2.8665157187919391e-7, -15.064998393988726, 1e-14},
    {-1.0, 0.15865525393145705, NAN, 1e-14},
    {0.0, 0.5, -0.69314718055994531, 1e-14},
    {1.5, 0.93319279873114193, NAN, 1e-14},
    {3.0, NAN, -0.0013508099647481938, 1e-12},
};

TEST(Normal, CdfAndLogCdfInBothTails)
{
    for (const CdfCase &c : cdf_cases) {
        SCOPED_TRACE(testing::Message() << "z = " << c.z);
        if (c.cdf == 0.0) {
            EXPECT_LT(normal_cdf(c.z), 1e-300);
        } else if (!std::isnan(c.cdf)) {
            EXPECT_NEAR(normal_cdf(c.z), c.cdf, cdf_rel(c.z) * c.cdf);
        }
        if (!std::isnan(c.log_cdf)) {
            EXPECT_NEAR(normal_log_cdf(c.z), c.log_cdf, c.rel * std::fabs(c.log_cdf));
        }
    }
}

TEST(Normal, QuantileAgainstFixedValuesAndPhi)
{
    const struct {
        double p, z;
    } cases[] = {
        {1e-300, -37.047096299361199}, {1e-10, -6.3613409024040562},
        {0.025, -1.9599639845400542},  {0.5, 0.0},
        {0.975, 1.9599639845400542},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "p = " << c.p);
        const double z = normal_quantile_exact(c.p);
        EXPECT_NEAR(z, c.z, 1e-14 * std::fabs(c.z) + 1e-300);
        EXPECT_NEAR(normal_cdf(z), c.p, cdf_rel(z) * c.p); // and back
    }
}

TEST(Normal, AndersonDarlingAndItsAdjustment)
{
    // Eight ascending values against N(10, 0.6^2).
    const double plain[] = {9.1, 9.5, 9.8, 10.0, 10.2, 10.3, 10.9, 11.4};
    EXPECT_NEAR(normal_ad_a2(plain, 8, 10.0, 0.6), 0.43304682694059393, 1e-14);
    // One value 40 deviations below: its ln Phi comes from the series, and A^2 stays finite.
    const double far[] = {-14.0, 9.8, 9.9, 9.95, 10.0, 10.05, 10.1, 10.2};
    EXPECT_NEAR(normal_ad_a2(far, 8, 10.0, 0.6), 101.3308152126217, 1e-8 * 101.3);
    EXPECT_EQ(normal_ad_star(0.5, 8), 0.564453125); // 0.5 (1 + 0.75/8 + 2.25/64), exact
}
