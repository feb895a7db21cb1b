#include "stats/cpm_tail.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

// The process as the worksheet hands it over (the limits are not read).
static int
tail_below(int n, double mean, double target, double sigma, double tol, double b, double *p_out)
{
    Process p = {0.0, tol, target, mean, sigma, static_cast<int16_t>(n)};
    return cpm_tail_below(&p, tol, b, p_out);
}

// ==== An independent evaluation ====
// The non-central chi-square tail as its Poisson mixture of central tails,
//   P(chi'^2(n, lambda) > x) = sum_k e^(-lambda/2) (lambda/2)^k / k! * Q_{n+2k}(x),
// with the central tails by the recurrence Q_{m+2} = Q_m + e^(-x/2) (x/2)^(m/2) / Gamma(m/2+1)
// from Q_0 = 0 or Q_1 = erfc(sqrt(x/2)). Every term is positive, so small tails keep
// their relative accuracy; the sum stops once the Poisson weights past their mode are
// negligible.
static double
series_upper_tail(int n, double lambda, double x)
{
    const double hx = 0.5 * x, lhx = std::log(hx);
    auto step = [&](int m) { return std::exp(-hx + 0.5 * m * lhx - std::lgamma(0.5 * m + 1.0)); };
    int m = n % 2;
    double q = m == 1 ? std::erfc(std::sqrt(hx)) : 0.0;
    for (; m < n; m += 2)
        q += step(m);
    if (lambda == 0.0) return q;
    const double hl = 0.5 * lambda, lhl = std::log(hl);
    double sum = 0.0;
    for (int k = 0;; k++, m += 2) {
        double w = std::exp(-hl + k * lhl - std::lgamma(k + 1.0));
        sum += w * q;
        if (k > hl && w < 1e-18) break;
        q += step(m);
    }
    return sum;
}

// The inputs of cpm_tail_below as the chi-square it stands for.
static double
series_below(int n, double mean, double target, double sigma, double tol, double b)
{
    double d = (mean - target) / sigma;
    double r = tol / (6.0 * b * sigma);
    return series_upper_tail(n, n * d * d, n * r * r);
}

namespace {
struct TailCase {
    int n;
    double mean, target, sigma, tol, bound;
};
} // namespace

// The worksheet's defaults and their computed bounds, off-target processes, and samples
// from 2 to the worksheet's largest, tails from far out to near one half.
static constexpr TailCase tail_cases[] = {
    {10, 50.0, 50.0, 10.0, 100.0, 1.0462},   // start-up defaults, the bound at alpha 0.05
    {100, 50.0, 50.0, 10.0, 100.0, 1.4713},  // n = 100 on target, its computed bound
    {2, 50.0, 50.0, 10.0, 100.0, 0.37747},   // the smallest sample
    {10, 60.0, 50.0, 10.0, 100.0, 0.79822},  // one sigma off target
    {10, 60.0, 50.0, 10.0, 100.0, 1.1785},   // the bound at the true Cpm: near the middle
    {1, 53.0, 50.0, 1.0, 12.0, 0.5},         // one observation, three sigmas off
    {50, 40.0, 50.0, 5.0, 60.0, 0.3},        // lambda 200
    {999, 55.0, 50.0, 10.0, 100.0, 1.4},     // the largest sample, half a sigma off
    {999, 150.0, 50.0, 10.0, 100.0, 0.1645}, // lambda 99900
    {37, 0.0, 0.0, 1.0, 6.0, 0.9},           // odd n on target
    {10, 50.0, 50.0, 10.0, 100.0, 10.0},     // a bound far above: nearly every estimate
};

TEST(CpmTail, AgreesWithThePoissonMixture)
{
    for (const TailCase &c : tail_cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << " mean " << c.mean << " bound " << c.bound);
        double p = -1.0;
        ASSERT_EQ(tail_below(c.n, c.mean, c.target, c.sigma, c.tol, c.bound, &p), 0);
        double want = series_below(c.n, c.mean, c.target, c.sigma, c.tol, c.bound);
        EXPECT_NEAR(p, want, 1e-9 * want + 1e-15);
    }
}

// The figures quoted beside the simulation for the defaults and for n = 100.
TEST(CpmTail, DefaultsAndLargeSampleFigures)
{
    double p = 0.0;
    ASSERT_EQ(tail_below(10, 50.0, 50.0, 10.0, 100.0, 1.0462, &p), 0);
    EXPECT_NEAR(p, 0.0047, 0.00005);
    ASSERT_EQ(tail_below(100, 50.0, 50.0, 10.0, 100.0, 1.4713, &p), 0);
    EXPECT_NEAR(p, 0.0297, 0.00005);
}

namespace {
struct EdgeCase {
    const char *what;
    int n;
    double mean, sigma, tol, bound;
    int want_rc;
    double want_p; // -9 where the output must be left alone
};
} // namespace

static const EdgeCase edge_cases[] = {
    {"bound zero", 10, 50.0, 10.0, 100.0, 0.0, 0, 0.0},
    {"bound negative", 10, 50.0, 10.0, 100.0, -1.0, 0, 0.0},
    {"bound so small x overflows", 10, 50.0, 10.0, 100.0, 1e-300, 0, 0.0},
    {"tolerance zero: every estimate is 0", 10, 60.0, 10.0, 0.0, 0.5, 0, 1.0},
    {"bound far above every estimate", 999, 50.0, 10.0, 100.0, 1e300, 0, 1.0},
    {"no observations", 0, 50.0, 10.0, 100.0, 1.0, -1, -9.0},
    {"sigma zero", 10, 50.0, 0.0, 100.0, 1.0, -1, -9.0},
    {"sigma negative", 10, 50.0, -1.0, 100.0, 1.0, -1, -9.0},
    {"tolerance negative", 10, 50.0, 10.0, -1.0, 1.0, -1, -9.0},
    {"bound not a number", 10, 50.0, 10.0, 100.0, NAN, -1, -9.0},
    {"mean infinite", 10, INFINITY, 10.0, 100.0, 1.0, -1, -9.0},
    {"mean so far off that d^2 overflows", 10, 1e300, 1e-300, 100.0, 1.0, -1, -9.0},
    {"non-centrality past the limit", 999, 50.0 + 1.1e4, 10.0, 100.0, 1.0, -1, -9.0},
};

TEST(CpmTail, EdgesAnswerOrRefuse)
{
    for (const EdgeCase &c : edge_cases) {
        SCOPED_TRACE(c.what);
        double p = -9.0;
        EXPECT_EQ(tail_below(c.n, c.mean, 50.0, c.sigma, c.tol, c.bound, &p), c.want_rc);
        EXPECT_EQ(p, c.want_p);
    }
}

// At the largest non-centrality the answer still comes, and matches the normal limit of
// the distribution (mean n + lambda, variance 2 (n + 2 lambda)) to its skewness.
TEST(CpmTail, LargestNonCentralityStillAnswers)
{
    const int n = 999;
    const double d = std::sqrt(0.999 * CPM_TAIL_MAX_NONCENTRALITY / n); // just inside
    const double lambda = n * d * d;
    const double sd = std::sqrt(2.0 * (n + 2.0 * lambda));
    for (double z : {-2.0, 0.0, 1.0, 2.5}) {
        SCOPED_TRACE(testing::Message() << "z " << z);
        double x = n + lambda + z * sd;
        double bound = 100.0 / (6.0 * 10.0 * std::sqrt(x / n)); // tol 100, sigma 10
        double p = -1.0;
        ASSERT_EQ(tail_below(n, 50.0 + d * 10.0, 50.0, 10.0, 100.0, bound, &p), 0);
        EXPECT_NEAR(p, 0.5 * std::erfc(z / std::sqrt(2.0)), 1e-3);
    }
}
