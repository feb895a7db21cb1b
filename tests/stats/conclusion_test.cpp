// The conclusion tested like an estimator: samples drawn where the truth is known
// (normal, lognormal, Weibull, normal read coarsely), the rate at which the headline, the
// fits' acceptance or the rounding note is wrong, against its binomial error.
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stats/nonnormal.h"
#include "stats/resolution.h"

namespace {
constexpr int NORMAL = 0, LOGNORMAL = 1, WEIBULL = 2, ROUNDED = 3;
struct Truth {
    const char *name;
    int kind;
    int n;
    double shape; // sdlog, Weibull shape, or the rounding step in sigmas
};
struct Rates {
    int reps;
    int leads;        // a fit's figures lead the headline
    int normal_leads; // the normal figures lead (not rejected, or nothing accepted)
    int none;         // normal rejected and no fit accepted
    int own_rejects;  // the true family's own test rejects it (lognormal, Weibull)
    int rounded;      // the rounding note is given
};
} // namespace

static std::vector<double>
draw(const Truth &t, std::mt19937_64 *g)
{
    std::normal_distribution<double> z(0.0, 1.0);
    std::weibull_distribution<double> w(t.shape, 1.0);
    std::vector<double> x(static_cast<size_t>(t.n));
    for (double &v : x) {
        if (t.kind == LOGNORMAL)
            v = std::exp(t.shape * z(*g));
        else if (t.kind == WEIBULL)
            v = w(*g);
        else
            v = 10.0 + z(*g);
        if (t.kind == ROUNDED) v = t.shape * std::round(v / t.shape);
    }
    return x;
}

static Rates
measure(const Truth &t, int reps, unsigned seed)
{
    std::mt19937_64 g(seed);
    Rates r = {};
    const NnLimits limits = {0, 0.0, 1, 1e6, 0, 0.0}; // far above: only the models matter
    for (int k = 0; k < reps; k++) {
        std::vector<double> x = draw(t, &g);
        NonnormalFigures f;
        EXPECT_EQ(nonnormal_fit(x, &limits, &f), 0);
        NnHeadline h;
        nonnormal_headline(&f, &h);
        Resolution res;
        double m = 0, ss = 0;
        for (double v : x)
            m += v / t.n;
        for (double v : x)
            ss += (v - m) * (v - m);
        EXPECT_EQ(resolution_of(x, std::sqrt(ss / (t.n - 1)), &res), 0);
        r.reps++;
        r.leads += h.leads;
        r.normal_leads += !h.leads;
        r.none += h.normal_rejected && f.suggested == NN_SUGGEST_NONE;
        if (t.kind == LOGNORMAL) r.own_rejects += f.lognormal.accept_status != NN_OK;
        if (t.kind == WEIBULL) r.own_rejects += f.weibull.accept_status != NN_OK;
        r.rounded += res.rounded;
    }
    return r;
}

// The rate's binomial standard error at the rate p0 expected.
static double
se(double p0, int reps)
{
    return std::sqrt(p0 * (1.0 - p0) / reps);
}

// Normal data: a fit leads the headline only where the normality test errs (5 %) and a
// fit is then accepted; the note on rounding never comes for values of 15 digits.
// Lognormal and Weibull data strongly skewed: the normal model is rejected and a fit
// leads, the true family's own test rejecting it about 5 % of the time (the size of the
// test: for Weibull the 5 % point 0.757 of A^2 (1 + 0.2 / sqrt n), checked at n = 20 and
// 100). Normal data read to 0.5 sigma: the rounding note comes every time.
TEST(Conclusion, ErrorRatesOnSamplesOfKnownTruth)
{
    constexpr int REPS = 400;
    const Truth normal = {"normal, n 50", NORMAL, 50, 0.0};
    Rates r = measure(normal, REPS, 1);
    std::printf("%s: fit leads %d/%d, rounded %d\n", normal.name, r.leads, r.reps, r.rounded);
    EXPECT_LE(r.leads, REPS * (0.05 + 3.0 * se(0.05, REPS)));
    EXPECT_EQ(r.rounded, 0);

    const Truth skewed[] = {
        {"lognormal sdlog 0.8, n 100", LOGNORMAL, 100, 0.8},
        {"Weibull shape 1.2, n 100", WEIBULL, 100, 1.2},
    };
    for (const Truth &t : skewed) {
        SCOPED_TRACE(t.name);
        r = measure(t, REPS, 2);
        std::printf("%s: fit leads %d/%d, normal leads %d, none accepted %d, own test "
                    "rejects %d\n",
                    t.name, r.leads, r.reps, r.normal_leads, r.none, r.own_rejects);
        // Wrong: the normal figures lead skewed data. The normality test's power here is
        // nearly 1; what is left is the fits' own tests rejecting all of them.
        EXPECT_LE(r.normal_leads, REPS * (0.05 + 3.0 * se(0.05, REPS)));
        EXPECT_NEAR(r.own_rejects, REPS * 0.05, REPS * 3.0 * se(0.05, REPS));
    }
    const Truth small = {"Weibull shape 2, n 20", WEIBULL, 20, 2.0};
    r = measure(small, REPS, 3);
    std::printf("%s: own test rejects %d/%d\n", small.name, r.own_rejects, r.reps);
    EXPECT_NEAR(r.own_rejects, REPS * 0.05, REPS * 3.0 * se(0.05, REPS));

    const Truth coarse = {"normal read to 0.5 sigma, n 50", ROUNDED, 50, 0.5};
    r = measure(coarse, REPS, 4);
    std::printf("%s: rounded %d/%d, fit leads %d\n", coarse.name, r.rounded, r.reps, r.leads);
    EXPECT_EQ(r.rounded, REPS);
}

// The resolution: the step every value is a whole multiple of, and when it is coarse.
TEST(Resolution, StepsAndNotes)
{
    const struct {
        const char *what;
        std::vector<double> x;
        double sigma;
        int distinct, has_step;
        double step;
        int rounded;
    } cases[] = {
        {"six readings to 0.01 in 12",
         {24.98, 24.99, 25.0, 25.01, 25.02, 25.03, 25.0, 25.01, 24.99, 25.0, 25.02, 25.01},
         0.014,
         6,
         1,
         0.01,
         1},
        // Gaps of 0.02 and 0.03: the step is their common 0.01, not the least gap.
        {"gaps 0.02 and 0.03",
         {1.00, 1.02, 1.05, 1.07, 1.10, 1.12, 1.15, 1.17},
         0.06,
         8,
         1,
         0.01,
         0},
        {"read to 0.0001, sigma 0.0144",
         {0.0123, 0.0004, 0.0311, 0.0187, 0.0092, 0.0573, 0.0058, 0.0225, 0.0149, 0.0101},
         0.0144,
         10,
         1,
         0.0001,
         0},
        {"random digits",
         {0.7071067811865476, 1.4142135623730951, 2.718281828459045, 3.141592653589793,
          1.618033988749895, 0.5772156649015329, 1.2020569031595942, 2.5029078750958928},
         0.9,
         8,
         0,
         0.0,
         0},
        {"all equal", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 0.0, 1, 0, 0.0, 0},
        {"seven values", {1, 2, 1, 2, 1, 2, 1}, 0.5, 2, 1, 1.0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Resolution r;
        ASSERT_EQ(resolution_of(c.x, c.sigma, &r), 0);
        EXPECT_EQ(r.distinct, c.distinct);
        EXPECT_EQ(r.has_step, c.has_step);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.rounded, c.rounded);
    }
}

// An LSL of 0 under Box-Cox: for lambda > 0 its image is -1/lambda, and the ppm below it
// the normal tail of y there; for lambda <= 0 the model puts nothing below it.
TEST(Conclusion, BoxCoxImageOfAnLslOfZero)
{
    const std::vector<double> skewed = {0.012, 0.031, 0.008, 0.019, 0.044, 0.015, 0.022,
                                        0.009, 0.027, 0.061, 0.017, 0.013, 0.035, 0.021,
                                        0.010, 0.025, 0.018, 0.052, 0.014, 0.029};
    const std::vector<double> right = {0.5, 1.1, 0.8, 2.4, 1.5, 0.9, 3.1, 1.2,  0.7,  1.8,
                                       1.3, 2.0, 1.0, 0.6, 1.6, 2.7, 1.4, 0.95, 1.15, 2.2};
    const NnLimits limits = {1, 0.0, 1, 100.0, 0, 0.0};
    int signs = 0; // bit 0: a lambda above 0 seen, bit 1: one at or below
    for (const std::vector<double> *x : {&skewed, &right}) {
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(*x, &limits, &f), 0);
        const NnBoxCox &b = f.boxcox;
        ASSERT_EQ(b.status, NN_OK);
        SCOPED_TRACE(b.lambda);
        signs |= b.lambda > 0.0 ? 1 : 2;
        if (b.lambda > 0.0) {
            EXPECT_EQ(b.lsl_status, NN_OK);
            EXPECT_DOUBLE_EQ(b.lsl, -1.0 / b.lambda);
            const double z = (b.lsl - b.mean) / b.sigma_overall;
            EXPECT_NEAR(b.ppm_below, 1e6 * 0.5 * std::erfc(-z / std::sqrt(2.0)),
                        1e-9 * 1e6 + 1e-6 * b.ppm_below);
            EXPECT_NEAR(b.ppl, (b.mean - b.lsl) / (3.0 * b.sigma_overall), 1e-9);
        } else {
            EXPECT_EQ(b.lsl_status, NN_NOTHING_BELOW);
            EXPECT_EQ(b.ppm_below, 0.0);
            EXPECT_TRUE(std::isnan(b.ppl));
            EXPECT_EQ(b.ppk, b.ppu);
        }
    }
    EXPECT_EQ(signs, 3);
}
