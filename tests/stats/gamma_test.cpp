#include "stats/gamma.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include "stats/numerr.h"

namespace {
struct GammpCase {
    double a, x;
    double want;
    double tol;
};
} // namespace

// Values to the digits they are quoted with; x = a + 1 already takes the continued fraction.
static constexpr GammpCase gammp_cases[] = {
    {1.0, 0.0, 0.0, 0.0},       // x = 0: series branch, no terms
    {37.5, 0.0, 0.0, 0.0},      // for any shape
    {1.0, 1.0, 0.63212, 5e-6},  // 1 - e^-1
    {1.0, 2.0, 0.86466, 5e-6},  // 1 - e^-2
    {5.0, 1.97, 0.04999, 5e-6}, // chi-square, 10 degrees of freedom, at 3.94
    {100.0, 100.0, 0.5133, 5e-5},
};

TEST(Gamma, GammpValues)
{
    for (const GammpCase &c : gammp_cases) {
        SCOPED_TRACE(testing::Message() << "gammp(" << c.a << ", " << c.x << ")");
        EXPECT_NEAR(gammp(c.a, c.x), c.want, c.tol);
    }
}

// Both branches over the shapes the chi-square search uses, against Boost's P(a, x).
TEST(Gamma, GammpAgreesWithBoostOverSearchRange)
{
    for (double a = 1.0; a <= 50.0; a += 0.5) {
        for (double f = 0.05; f <= 3.0; f += 0.05) {
            double x = a * f;
            double want = boost::math::gamma_p(a, x);
            double got = gammp(a, x);
            if (std::fabs(got - want) > 1e-6 * want)
                ADD_FAILURE() << "gammp(" << a << ", " << x << ") = " << got << ", want " << want;
        }
    }
}

TEST(Gamma, LogGamma)
{
    EXPECT_NEAR(log_gamma(0.5), 0.5723649, 5e-8); // ln sqrt(pi)
    EXPECT_NEAR(log_gamma(5.0), 3.1780538, 5e-8); // ln 24
    for (double x = 0.5; x <= 100.0; x += 0.125) {
        SCOPED_TRACE(testing::Message() << "x = " << x);
        EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-9);
    }
}

// The gln output is written before x is looked at, also on the quick x = 0 path.
TEST(Gamma, SeriesAndFractionHandBackLogGamma)
{
    double p = -1.0, gln = 0.0;
    gser(&p, 5.0, 0.0, &gln);
    EXPECT_EQ(p, 0.0);
    EXPECT_NEAR(gln, 3.1780538, 5e-8);
    double q = -1.0;
    gln = 0.0;
    gcf(&q, 1.0, 2.0, &gln);
    EXPECT_NEAR(q, std::exp(-2.0), 5e-7);
    EXPECT_NEAR(gln, 0.0, 1e-10);
}

static void
gammp_zero_shape(double *out)
{
    *out = gammp(0.0, 1.0);
}
static void
gammp_negative_x(double *out)
{
    *out = gammp(1.0, -1.0);
}
static void
gser_negative_x(double *out)
{
    double gln;
    gser(out, 1.0, -1.0, &gln);
}
// Huge shapes with x near a: both evaluators need far more than ITMAX terms.
static void
gser_no_convergence(double *out)
{
    double gln;
    gser(out, 10000.0, 10000.0, &gln);
}
static void
gcf_no_convergence(double *out)
{
    double gln;
    gcf(out, 10000.0, 10001.0, &gln);
}

namespace {
struct FailureCase {
    void (*call)(double *out);
    const char *message;
};
} // namespace

static const FailureCase failure_cases[] = {
    {gammp_zero_shape, "Invalid arguments in routine GAMMP"},
    {gammp_negative_x, "Invalid arguments in routine GAMMP"},
    {gser_negative_x, "x less than 0 in routine GSER"},
    {gser_no_convergence, "a too large, ITMAX too small in routine GSER"},
    {gcf_no_convergence, "a too large, ITMAX too small in routine GCF"},
};

static std::vector<std::string> reported;

static void
record_failure(const char *msg)
{
    reported.push_back(msg);
}

// Each failure reaches the error hook once, with its message, and the result is NaN.
// With the default hook the same calls report nothing and still give NaN.
TEST(Gamma, FailuresGoToTheErrorHook)
{
    for (const FailureCase &c : failure_cases) {
        SCOPED_TRACE(c.message);
        reported.clear();
        numerr_set_hook(record_failure);
        double out = 0.0;
        c.call(&out);
        numerr_set_hook(nullptr);
        EXPECT_TRUE(std::isnan(out));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], c.message);

        out = 0.0;
        c.call(&out);
        EXPECT_TRUE(std::isnan(out));
        EXPECT_EQ(reported.size(), 1u);
    }
}
