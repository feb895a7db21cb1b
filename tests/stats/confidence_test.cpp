#include "stats/confidence.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stats/bound.h"

// ==== The bound's confidence by simulation ====
// Samples drawn one by one (small n: every value, so that the independence of mean and
// spread is put to the test too) or as their two parts (larger n: the mean from the
// normal, n s^2 / sigma^2 from the chi-square), each bounded the worksheet's way: its
// mean and divisor-n deviation repaired and put through the indices and nu of the bound.
// The factor comes from a table over log nu, fine enough (4096 steps up to nu = 100)
// that interpolating it moves no bound by more than 1e-7; above 100 it is exact.

static constexpr long SIM_SAMPLES = 1000000;
static constexpr int TABLE = 4096;

namespace {
struct FactorTable {
    double lo, step; // log nu of the first entry, and between entries
    std::vector<double> f;
    double alpha;
};
} // namespace

static FactorTable
factor_table(int n, double alpha)
{
    FactorTable t;
    t.alpha = alpha;
    t.lo = std::log(static_cast<double>(n));
    t.step = (std::log(100.0) - t.lo) / TABLE;
    for (int j = 0; j <= TABLE; j++)
        t.f.push_back(capability_bound_factor(std::exp(t.lo + j * t.step), alpha, nullptr));
    return t;
}

static double
factor(const FactorTable *t, double nu)
{
    if (nu > 100.0 || t->step <= 0.0) return capability_bound_factor(nu, t->alpha, nullptr);
    double u = (std::log(nu) - t->lo) / t->step;
    int j = static_cast<int>(u);
    if (j >= TABLE) return t->f[TABLE];
    return t->f[j] + (u - j) * (t->f[j + 1] - t->f[j]);
}

// The share of simulated samples whose bound lies at or below the process's Cpm.
static double
simulated_confidence(int n, double mean, double alpha, unsigned seed)
{
    const double lsl = 0.0, usl = 100.0, target = 50.0, sigma = 10.0;
    Process truth = {lsl, usl, target, mean, sigma, static_cast<int16_t>(n)};
    Indices tix;
    capability_indices(&truth, &tix);
    FactorTable table = factor_table(n, alpha);
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::chi_squared_distribution<double> chi2(n - 1.0);
    long held = 0;
    for (long r = 0; r < SIM_SAMPLES; r++) {
        double xbar, s;
        if (n <= 10) {
            double x[10], sum = 0.0, ss = 0.0;
            for (int i = 0; i < n; i++)
                sum += x[i] = mean + sigma * normal(gen);
            xbar = sum / n;
            for (int i = 0; i < n; i++)
                ss += (x[i] - xbar) * (x[i] - xbar);
            s = std::sqrt(ss / n);
        } else {
            xbar = mean + sigma * normal(gen) / std::sqrt(static_cast<double>(n));
            s = sigma * std::sqrt(chi2(gen) / n);
        }
        Process p = {lsl, usl, target, xbar, s, static_cast<int16_t>(n)};
        Indices ix;
        capability_indices(&p, &ix);
        double d = (p.mean - p.target) / p.sigma, d2 = d * d;
        double nu = (d2 + 1.0) * (d2 + 1.0) / (2.0 * d2 + 1.0) * p.n;
        if (factor(&table, nu) * ix.cpm <= tix.cpm) held++;
    }
    return static_cast<double>(held) / SIM_SAMPLES;
}

static double
integrated(int n, double mean, double alpha)
{
    Process p = {0.0, 100.0, 50.0, mean, 10.0, static_cast<int16_t>(n)};
    Indices ix;
    capability_indices(&p, &ix);
    double conf = -1.0;
    EXPECT_EQ(confidence_of_bound(&p, ix.tolerance, alpha, &conf), 0);
    return conf;
}

namespace {
struct SimCase {
    int n;
    double mean; // target 50, sigma 10: 50 on target, 60 one sigma off, 80 three
    double alpha;
};
} // namespace

// Within 4.5 binomial standard deviations of the simulation, plus the 1e-4 asked of the
// integration: on target and one sigma off at every alpha, and the extra cases given.
static void
expect_as_simulated(std::initializer_list<int> sizes, std::initializer_list<SimCase> extra)
{
    std::vector<SimCase> cases;
    for (int n : sizes)
        for (double mean : {50.0, 60.0})
            for (double alpha : {0.01, 0.05, 0.5})
                cases.push_back({n, mean, alpha});
    cases.insert(cases.end(), extra);
    unsigned seed = 1000u;
    for (const SimCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n = " << c.n << ", mean " << c.mean << ", alpha " << c.alpha);
        double conf = integrated(c.n, c.mean, c.alpha);
        double sim = simulated_confidence(c.n, c.mean, c.alpha, seed++);
        double sd = std::sqrt(conf * (1.0 - conf) / SIM_SAMPLES);
        EXPECT_NEAR(conf, sim, 4.5 * sd + 1e-4);
    }
}

// Samples of 2 to 10: the chi-square branch; three sigmas off target nu passes 100.
TEST(ConfidenceOfBound, SmallSamplesAsSimulated)
{
    expect_as_simulated({2, 5, 10}, {{2, 80, 0.5}, {5, 80, 0.05}, {10, 80, 0.01}});
}

// 30 to 999: at 30 and 60 off target both branches (nu lies near 100), from 100 on the
// normal one alone.
TEST(ConfidenceOfBound, LargeSamplesAsSimulated)
{
    expect_as_simulated({30, 100, 999}, {{30, 80, 0.01}, {60, 60, 0.05}, {999, 80, 0.05}});
}

// On target the chi-square branch is all but exact: 1 - alpha within 1e-3 at n = 30 and
// 99. At n = 100 every sample off the target by any amount has nu above 100 and takes
// the normal factor: a simulation puts it near 0.9486 for alpha 0.05.
TEST(ConfidenceOfBound, OnTarget)
{
    for (int n : {30, 99})
        for (double alpha : {0.01, 0.05, 0.5}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", alpha " << alpha);
            EXPECT_NEAR(integrated(n, 50.0, alpha), 1.0 - alpha, 1e-3);
        }
    double at100 = integrated(100, 50.0, 0.05);
    EXPECT_NEAR(at100, 0.9486, 2e-4);
    EXPECT_NEAR(at100, simulated_confidence(100, 50.0, 0.05, 7u), 4.5 * 2.2e-4 + 1e-4);
}

TEST(ConfidenceOfBound, RefusesWhatItCannotEvaluate)
{
    const struct {
        const char *name;
        Process p;
        double tolerance;
    } cases[] = {
        {"mean not finite", {0, 100, 50, NAN, 10, 10}, 100},
        {"sigma 0", {0, 100, 50, 50, 0, 10}, 100},
        {"n below 2", {0, 100, 50, 50, 10, 1}, 100},
        {"far off target", {0, 100, 50, 1e13, 10, 10}, 100},
        {"tolerance infinite", {0, 100, 50, 50, 10, 10}, INFINITY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double conf = -5.0;
        EXPECT_EQ(confidence_of_bound(&c.p, c.tolerance, 0.05, &conf), -1);
        EXPECT_EQ(conf, -5.0);
    }
    // No tolerance: bound and Cpm are both 0, and 0 <= 0 always holds.
    Process p = {50, 50, 50, 50, 10, 10};
    double conf = -5.0;
    EXPECT_EQ(confidence_of_bound(&p, 0.0, 0.05, &conf), 0);
    EXPECT_EQ(conf, 1.0);
}
