#include "stats/interval.h"
#include "stats/subgroup.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

static StudyFigure
ok(double v)
{
    return StudyFigure{FIGURE_OK, v};
}

// A published 75-value study at 90 % with LSL 4, T 5, USL 6: Cp 0.508962 (0.439538,
// 0.576922) and Cpk 0.411920 (0.327599, 0.496241), nu = 74 (the figures, from the
// field's most-used package). The formulas reproduce both from the indices alone, to the
// printed digits.
TEST(Interval, PublishedSeventyFiveValueStudy)
{
    StudyInterval cp, cpk;
    StudyFigure c = ok(0.508962), k = ok(0.411920);
    interval_chi2(&c, 74.0, 0.90, &cp);
    interval_normal(&k, 75, 74.0, 0.90, &cpk);
    EXPECT_EQ(cp.status, FIGURE_OK);
    EXPECT_NEAR(cp.lower, 0.439538, 5e-7);
    EXPECT_NEAR(cp.upper, 0.576922, 5e-7);
    EXPECT_NEAR(cpk.lower, 0.327599, 5e-7);
    EXPECT_NEAR(cpk.upper, 0.496241, 5e-7);
    EXPECT_EQ(cp.nu, 74.0);
    EXPECT_STREQ(cp.method, INTERVAL_CHI2);
    EXPECT_STREQ(cpk.method, INTERVAL_NORMAL);
}

// Against scipy 1.10.1 (tools/subgroup_ref.py: chi2.ppf, norm.ppf): a non-whole nu (the
// R-bar and S-bar estimators have such), a one-sided index, Boyles' nu, and a nu of 10^6.
TEST(Interval, AgainstScipy)
{
    StudyInterval x;
    StudyFigure cp = ok(1.5);
    interval_chi2(&cp, 8.1, 0.95, &x);
    EXPECT_NEAR(x.lower, 0.78713652669744194, 1e-13);
    EXPECT_NEAR(x.upper, 2.2164015590629478, 1e-13);
    StudyFigure cpu = ok(1.2);
    interval_normal(&cpu, 20, 19.0, 0.95, &x);
    EXPECT_NEAR(x.lower, 0.7914507263588233, 1e-13);
    EXPECT_NEAR(x.upper, 1.6085492736411766, 1e-13);
    EXPECT_NEAR(interval_boyles_nu(30, 10.4, 10.0, 0.5), 35.389473684210536, 1e-12);
    StudyFigure cpm = ok(0.9);
    interval_cpm(&cpm, 30, 10.4, 10.0, 0.5, 0.95, &x);
    EXPECT_NEAR(x.lower, 0.69109990940717225, 1e-13);
    EXPECT_NEAR(x.upper, 1.1084835324171076, 1e-13);
    EXPECT_STREQ(x.method, INTERVAL_BOYLES);
    StudyFigure big = ok(1.33);
    interval_chi2(&big, 999999.0, 0.95, &x);
    EXPECT_NEAR(x.lower, 1.3281567297196484, 1e-13);
    EXPECT_NEAR(x.upper, 1.3318432351374883, 1e-13);
}

// The study's intervals: a one-sided study has those of its side only, each missing one
// carries its index's reason; no degrees of freedom, no interval; level 0, none at all.
TEST(Interval, StudyAndItsMissingSides)
{
    const double v[6] = {10.1, 9.8, 10.4, 10.0, 9.7, 10.2};
    StudyLimits upper = {0, 0.0, 1, 11.0, 1, 10.0};
    StudyFigures f;
    ASSERT_EQ(study_figures(v, &upper, &f), 0);
    StudyCis ci;
    interval_study(&f, 5.0, upper.has_target, upper.target, 0.95, &ci);
    EXPECT_EQ(ci.within.cp.status, FIGURE_NO_LOWER);
    EXPECT_EQ(ci.within.cpl.status, FIGURE_NO_LOWER);
    EXPECT_EQ(ci.overall.cp.status, FIGURE_NO_LOWER);
    ASSERT_EQ(ci.within.cpu.status, FIGURE_OK);
    EXPECT_EQ(ci.within.cpk.lower, ci.within.cpu.lower); // Cpk is CPU
    EXPECT_EQ(ci.overall.cpk.upper, ci.overall.cpu.upper);
    EXPECT_EQ(ci.overall.cpu.nu, 5.0); // n - 1
    ASSERT_EQ(ci.cpm.status, FIGURE_OK);
    EXPECT_LT(ci.cpm.lower, f.cpm.value);
    EXPECT_GT(ci.cpm.upper, f.cpm.value);

    StudyInterval x;
    StudyFigure c = ok(1.0);
    interval_chi2(&c, 0.0, 0.95, &x);
    EXPECT_EQ(x.status, FIGURE_TOO_FEW);
    StudyFigure huge = ok(1e200); // its square overflows: no interval, not an infinite one
    interval_normal(&huge, 40, 39.0, 0.95, &x);
    EXPECT_EQ(x.status, FIGURE_TOO_LARGE);
    interval_study(&f, 5.0, 1, 10.0, 0.0, &ci);
    EXPECT_EQ(ci.level, 0.0);
    EXPECT_EQ(ci.within.cpu.method, nullptr); // nothing computed
}

// The intervals as estimators: on stable normal samples whose true Cp and Cpk are known
// (mean 0, sigma 1, limits -+3: both 1), 25 subgroups of 5, how often the interval holds the
// truth, for each estimator of the within sigma and its nu. The chi-square interval is exact
// for the pooled sigma and near the level for R-bar and S-bar with their nu; the normal
// approximation for Cpk near it too. 1000 samples: 3 standard errors of 95 % are 2.1 %.
TEST(Interval, CoverageOnStableSamples)
{
    std::mt19937_64 gen(1977);
    std::normal_distribution<double> z(0.0, 1.0);
    const int reps = 1000, k = 25, n = 5;
    const StudyLimits limits = {1, -3.0, 1, 3.0, 1, 0.0};
    int held_cp[3] = {}, held_cpk[3] = {};
    std::vector<double> v(k * n);
    Subgroups g;
    ASSERT_EQ(subgroup_consecutive(k * n, n, &g), 0);
    for (int r = 0; r < reps; r++) {
        for (double &x : v)
            x = z(gen);
        SubgroupStats s;
        ASSERT_EQ(subgroup_stats(v, &g, &s), 0);
        StudyFigures f;
        ASSERT_EQ(study_figures(v, &limits, &f), 0);
        for (int method = 0; method < 3; method++) {
            SubgroupWithin w;
            subgroup_within(&s, &g, method, &w);
            StudySigma sig;
            study_sigma(f.mean, w.status, w.sigma, &limits, &sig);
            StudyIntervals ci;
            interval_sigma(&sig, k * n, w.nu, 0.95, &ci);
            held_cp[method] += ci.cp.lower <= 1.0 && 1.0 <= ci.cp.upper;
            held_cpk[method] += ci.cpk.lower <= 1.0 && 1.0 <= ci.cpk.upper;
        }
        subgroup_stats_free(&s);
    }
    subgroup_free(&g);
    const double se = std::sqrt(0.95 * 0.05 / reps);
    for (int method = 0; method < 3; method++) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        EXPECT_NEAR(held_cp[method] / static_cast<double>(reps), 0.95, 3 * se);
        EXPECT_NEAR(held_cpk[method] / static_cast<double>(reps), 0.95, 3 * se);
    }
}
