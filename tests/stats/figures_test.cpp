#include "stats/figures.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/mem.h"
#include "stats/bound.h"
#include "tests/stats/example_sample.h"

// Every expected value below was computed with mpmath 1.3.0 at 30 digits, from the
// definitions and not from this code: ppm as 1e6 ncdf((LSL - m) / s) and 1e6 (1 -
// ncdf((USL - m) / s)); the chi-square point by findroot on gammainc(k/2, 0, x/2,
// regularized=True) = alpha; z(p) as sqrt(2) erfinv(2p - 1); moments, median and A^2
// summed term by term over the sorted values in mpf; A*^2 and p by the adjustment and
// the four quadratics of D'Agostino and Stephens evaluated in mpf.

static void
expect_rel(double got, double want, double rel)
{
    EXPECT_NEAR(got, want, std::fabs(want) * rel + 1e-300) << "want " << want;
}

namespace {
struct SheetCase {
    const char *name;
    Process in;
    double alpha;
    double below, above, total; // expected ppm
    double cp_lower, cpk_lower;
};
} // namespace

static const SheetCase sheet_cases[] = {
    {"defaults",
     {0, 100, 50, 50, 10, 10},
     0.05,
     0.2866515719,
     0.2866515719,
     0.5733031438,
     0.9610631906,
     0.9976496774},
    {"off target, alpha 0.01",
     {0, 100, 50, 60, 10, 30},
     0.01,
     0.000986587645,
     31.67124183,
     31.67222842,
     1.148930847,
     0.9021421053},
    // alpha 0.001 is brought to 0.01 first: the same figures.
    {"alpha below its range",
     {0, 100, 50, 60, 10, 30},
     0.001,
     0.000986587645,
     31.67124183,
     31.67222842,
     1.148930847,
     0.9021421053},
    {"n = 5, alpha 0.5",
     {10, 14, 12, 12.5, 0.8, 5},
     0.5,
     889.0252991,
     30396.36177,
     31285.38706,
     0.6827938907,
     0.625},
    // Bissell's bound would be negative: it stops at 0.
    {"mean above USL",
     {0, 100, 50, 110, 10, 10},
     0.05,
     1.910659574e-22,
     841344.7461,
     841344.7461,
     0.9610631906,
     0.0},
    // USL below LSL is raised to it: no tolerance, every part outside.
    {"inverted limits",
     {20, 10, 15, 15, 1, 10},
     0.05,
     999999.7133,
     0.2866515719,
     1000000.0,
     0.0,
     0.0},
    {"n = 999",
     {-5, 5, 0, 0, 1, 999},
     0.05,
     0.2866515719,
     0.2866515719,
     0.5733031438,
     1.604329708,
     1.602900323},
};

TEST(FiguresSheet, PpmAndBoundsAgainstIndependentValues)
{
    for (const SheetCase &c : sheet_cases) {
        SCOPED_TRACE(c.name);
        SheetFigures f;
        figures_sheet(&c.in, c.alpha, 1.0, &f);
        ASSERT_EQ(f.ppm.status, FIGURE_OK);
        expect_rel(f.ppm.below, c.below, 1e-8);
        expect_rel(f.ppm.above, c.above, 1e-8);
        expect_rel(f.ppm.total, c.total, 1e-8);
        expect_rel(f.cp_lower, c.cp_lower, 1e-8);
        expect_rel(f.cpk_lower, c.cpk_lower, 1e-8);
        // The Cpm bound is the worksheet's own number, computed the worksheet's way.
        Process p = c.in;
        Indices ix;
        capability_indices(&p, &ix);
        double a = c.alpha;
        Bound b;
        capability_bound(&p, ix.cpm, &a, &b);
        EXPECT_EQ(f.cpm_lower, b.bound);
        EXPECT_EQ(f.alpha, a);
        EXPECT_EQ(f.process.usl, p.usl);
    }
}

// The worksheet's own figures for its defaults: "Approx. Lower Bound" 1.0462, and the
// exact chance of an estimate below 1.046 (the field's three decimals) that F1 shows.
TEST(FiguresSheet, DefaultsCarryTheWorksheetsBoundAndExactTail)
{
    Process in = {0, 100, 50, 50, 10, 10};
    SheetFigures f;
    figures_sheet(&in, 0.05, 1.046, &f);
    EXPECT_NEAR(f.cpm_lower, 1.0462, 5e-5);
    ASSERT_EQ(f.tail_status, FIGURE_OK);
    EXPECT_NEAR(f.tail_below, 0.004656, 5e-7);
    ASSERT_EQ(f.confidence_status, FIGURE_OK);
    // The on-target chi-square bound is close to exact: about 1 - alpha.
    EXPECT_NEAR(f.confidence, 0.95, 0.005);
}

TEST(FiguresSheet, ProcessesOutOfReachSaySo)
{
    // 1e12 sigmas off target: neither the integration nor the tail can be evaluated.
    Process in = {0, 100, 50, 1e13, 10, 10};
    SheetFigures f;
    figures_sheet(&in, 0.05, 1.0, &f);
    EXPECT_EQ(f.confidence_status, FIGURE_OUT_OF_REACH);
    EXPECT_EQ(f.tail_status, FIGURE_OUT_OF_REACH);
    EXPECT_STREQ(figures_why(f.confidence_status), "mean too far off target");
    // sigma 0 is repaired to 10 before anything is computed.
    in = {0, 100, 50, 50, 0, 10};
    figures_sheet(&in, 0.05, 1.0, &f);
    EXPECT_EQ(f.process.sigma, 10.0);
    EXPECT_EQ(f.ppm.status, FIGURE_OK);
}

namespace {
struct SampleCase {
    const char *name;
    std::vector<double> v;
    double lsl, usl;
    double mean, sd_n, sd_n1, median;
    double g1, g2;
    int ad_piece; // 0 when n < 8
    double a2, a2_star, p;
    int below, above;
    double exp_below, exp_above; // ppm
};
} // namespace

static const SampleCase sample_cases[] = {
    {"SHIFT1, tight limits (A*^2 below 0.2)", shift1, 49.6, 50.4, 50.0271666667, 0.241426950074,
     0.243464344424, 50.015, 0.189771884536, -0.390532552971, 1, 0.0776228291895, 0.0786416288227,
     0.998957199232, 2, 4, 38418.47001, 61258.99256},
    {"uniform 1 to 20 (0.2 to 0.34)",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     0,
     21,
     10.5,
     5.76628129734,
     5.9160797831,
     10.5,
     0.0,
     -1.20601503759,
     2,
     0.220737841656,
     0.230257161078,
     0.806355061328,
     0,
     0,
     34308.67796,
     34308.67796},
    {"right tail (0.34 to 0.6)",
     {1, 2, 3, 3, 3, 3, 4, 4, 5, 6.8},
     0,
     10,
     3.48,
     1.52105226735,
     1.60332986833,
     3.0,
     0.609536535571,
     0.172486125698,
     3,
     0.410850956861,
     0.450908925155,
     0.274633082996,
     0,
     0,
     11071.96911,
     9.075256267},
    {"skewed (above 0.6)",
     {1, 1, 1, 1, 1, 2, 2, 3, 5, 30},
     0,
     10,
     4.7,
     8.52115015711,
     8.98208092692,
     1.5,
     2.56929494493,
     4.79116866334,
     4,
     2.41112986213,
     2.64621502369,
     1.14135326304e-6,
     0,
     1,
     290621.9315,
     266976.9298},
    {"two humps",
     {1, 1.1, 1.2, 1.3, 1.4, 9, 9.1, 9.2, 9.3, 9.4},
     0,
     10,
     5.2,
     4.00249921924,
     4.21900462195,
     5.2,
     0.0,
     -1.99501138558,
     4,
     1.47314951824,
     1.61678159626,
     0.000375262020633,
     0,
     0,
     96939.66458,
     115215.2388},
    // Odd n with a tie at the middle; too few for the test.
    {"odd, ties",
     {3, 1, 2, 2, 10},
     0,
     5,
     3.6,
     3.26190128606,
     3.64691650576,
     2.0,
     1.36089272944,
     0.0680366329357,
     0,
     0,
     0,
     0,
     0,
     1,
     134872.3204,
     333889.7374},
    {"even",
     {4, 1, 3, 2},
     1.5,
     3.5,
     2.5,
     1.11803398875,
     1.29099444874,
     2.5,
     0.0,
     -1.36,
     0,
     0,
     0,
     0,
     1,
     1,
     185546.6848,
     185546.6848},
};

TEST(FiguresSample, AgainstIndependentValues)
{
    for (const SampleCase &c : sample_cases) {
        SCOPED_TRACE(c.name);
        SampleFigures f;
        ASSERT_EQ(figures_sample(c.v, c.lsl, c.usl, &f), 0);
        EXPECT_EQ(f.n, static_cast<int>(c.v.size()));
        expect_rel(f.mean, c.mean, 1e-10);
        expect_rel(f.sd_n, c.sd_n, 1e-10);
        expect_rel(f.sd_n1, c.sd_n1, 1e-10);
        EXPECT_DOUBLE_EQ(f.median, c.median);
        ASSERT_EQ(f.shape_status, FIGURE_OK);
        EXPECT_NEAR(f.skewness, c.g1, 1e-9 * (1 + std::fabs(c.g1)));
        EXPECT_NEAR(f.kurtosis, c.g2, 1e-9 * (1 + std::fabs(c.g2)));
        if (c.ad_piece == 0) {
            EXPECT_EQ(f.ad_status, FIGURE_TOO_FEW);
        } else {
            ASSERT_EQ(f.ad_status, FIGURE_OK);
            expect_rel(f.ad_a2, c.a2, 1e-9);
            expect_rel(f.ad_a2_star, c.a2_star, 1e-9);
            expect_rel(f.ad_p, c.p, 1e-8);
        }
        EXPECT_EQ(f.below_count, c.below);
        EXPECT_EQ(f.above_count, c.above);
        expect_rel(f.below_ppm, 1e6 * c.below / c.v.size(), 1e-12);
        expect_rel(f.above_ppm, 1e6 * c.above / c.v.size(), 1e-12);
        ASSERT_EQ(f.ppm.status, FIGURE_OK);
        expect_rel(f.ppm.below, c.exp_below, 1e-8);
        expect_rel(f.ppm.above, c.exp_above, 1e-8);
    }
}

// The p-value on both sides of each join of its four pieces, each from its own quadratic
// (mpmath as above, a join belonging to the piece above it); it never leaves [0, 1], and
// far out it stays at its least.
TEST(FiguresSample, AndersonDarlingPValuePieces)
{
    const struct {
        double a2_star, p;
    } cases[] = {
        {0.0, 0.9999985384},     {0.19999, 0.8843649887}, {0.2, 0.8842497007},
        {0.33999, 0.5015306558}, {0.34, 0.4982327209},    {0.59999, 0.1168995044},
        {0.6, 0.1194324905},     {1.0, 0.01231792205},    {10.0, 3.764978805e-24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "A*^2 = " << c.a2_star);
        expect_rel(figures_ad_p(c.a2_star), c.p, 1e-8);
    }
    for (double a : {150.0, 153.5, 200.0, 1e6, 1e300}) {
        double p = figures_ad_p(a);
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, figures_ad_p(150.0) * 1.0000001) << "A*^2 = " << a;
    }
}

TEST(FiguresSample, MissingFiguresSayWhy)
{
    SampleFigures f;
    const std::vector<double> one = {7.5};
    ASSERT_EQ(figures_sample(one, 0, 10, &f), 0);
    EXPECT_EQ(f.sd_n1_status, FIGURE_TOO_FEW);
    EXPECT_EQ(f.shape_status, FIGURE_TOO_FEW);
    EXPECT_EQ(f.ad_status, FIGURE_TOO_FEW);
    EXPECT_EQ(f.ppm.status, FIGURE_SIGMA_ZERO);
    EXPECT_EQ(f.median, 7.5);
    EXPECT_STREQ(figures_why(FIGURE_TOO_FEW), "too few values");

    const std::vector<double> equal(12, 4.0);
    ASSERT_EQ(figures_sample(equal, 0, 10, &f), 0);
    EXPECT_EQ(f.sd_n1_status, FIGURE_OK);
    EXPECT_EQ(f.shape_status, FIGURE_SIGMA_ZERO);
    EXPECT_EQ(f.ad_status, FIGURE_SIGMA_ZERO);
    EXPECT_EQ(f.ppm.status, FIGURE_SIGMA_ZERO);
    EXPECT_STREQ(figures_why(FIGURE_SIGMA_ZERO), "sigma is 0");

    // Values whose powers would overflow are scaled first: every figure is there.
    const std::vector<double> huge = {-1e300, 1e300, 0, 1, 2, 3, 4, 5};
    ASSERT_EQ(figures_sample(huge, 0, 10, &f), 0);
    EXPECT_EQ(f.shape_status, FIGURE_OK);
    EXPECT_EQ(f.ad_status, FIGURE_OK);
    EXPECT_EQ(f.ppm.status, FIGURE_OK);
    // Deviations that overflow a double: a reason, no NaN.
    const std::vector<double> beyond = {-1.7e308, 1.7e308, 1.7e308, 1.7e308,
                                        1.7e308,  1.7e308, 1.7e308, 1.7e308};
    ASSERT_EQ(figures_sample(beyond, 0, 10, &f), 0);
    EXPECT_EQ(f.shape_status, FIGURE_TOO_LARGE);
    EXPECT_EQ(f.ad_status, FIGURE_TOO_LARGE);

    // No value, or no memory for the ordered copy: refused, *out untouched.
    f.n = -7;
    EXPECT_EQ(figures_sample(std::vector<double>{}, 0, 10, &f), -1);
    mem_set_refuse_hook([](size_t) { return true; });
    EXPECT_EQ(figures_sample(one, 0, 10, &f), -1);
    mem_set_refuse_hook(nullptr);
    EXPECT_EQ(f.n, -7);
}
