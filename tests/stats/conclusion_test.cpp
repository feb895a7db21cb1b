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
    int leads;          // a fit's figures lead the headline
    int normal_leads;   // the normal figures lead (not rejected, or nothing accepted)
    int none;           // normal rejected and no fit accepted
    int own_rejects;    // the true family's own test rejects it (lognormal, Weibull)
    int rounded;        // the rounding note is given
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
