#include "stats/subgroup.h"
#include "stats/subgroup_price.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// ==== The constants ====

// d2, d3 and c4 by mpmath 1.2.1 at 30 digits (tools/subgroup_ref.py: nested quadrature of
// the range's distribution, c4 from the gamma function), cut to 17 digits.
namespace {
struct ConstCase {
    int n;
    double d2, d3, c4;
};
// The printed tables of the quality-control literature (d2, d3 to 3 decimals, c4 to 4),
// as every textbook's appendix of control-chart factors has them.
struct TableCase {
    int n;
    double d2, d3, c4;
};
} // namespace

static constexpr ConstCase exact_cases[] = {
    {2, 1.1283791670955125739, 0.85250246642742172998, 0.79788456080286535588},
    {3, 1.6925687506432688608, 0.8883680040452042894, 0.88622692545275801365},
    {4, 2.0587507460079282641, 0.87980820282498331168, 0.92131773192356127804},
    {5, 2.3259289472810392255, 0.86408194109950407462, 0.93998560298662518841},
    {6, 2.5344127212229425953, 0.84803968611749529679, 0.95153286194814459442},
    {7, 2.7043567512138087985, 0.8332053356222936605, 0.95936878869983295795},
    {8, 2.8472006120905555062, 0.81983148979194395906, 0.96503045614737191443},
    {10, 3.0775054616703457121, 0.7970506735194112452, 0.97265927412158824336},
    {15, 3.4718268898820748673, 0.75621142972794392175, 0.98231617716265056333},
    {25, 3.9306292195071131615, 0.70844076588865502762, 0.98964037558570308389},
    {50, 4.4981472587797006288, 0.65214258842995855711, 0.99491130466973282448},
};

static constexpr TableCase table_cases[] = {
    {2, 1.128, 0.853, 0.7979},  {3, 1.693, 0.888, 0.8862},  {4, 2.059, 0.880, 0.9213},
    {5, 2.326, 0.864, 0.9400},  {6, 2.534, 0.848, 0.9515},  {7, 2.704, 0.833, 0.9594},
    {8, 2.847, 0.820, 0.9650},  {9, 2.970, 0.808, 0.9693},  {10, 3.078, 0.797, 0.9727},
    {15, 3.472, 0.756, 0.9823}, {20, 3.735, 0.729, 0.9869}, {25, 3.931, 0.708, 0.9896},
};

TEST(SubgroupConstants, AgainstThirtyDigitQuadrature)
{
    for (const ConstCase &c : exact_cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        EXPECT_NEAR(subgroup_d2(c.n), c.d2, 1e-14 * c.d2);
        EXPECT_NEAR(subgroup_d3(c.n), c.d3, 1e-13 * c.d3);
        EXPECT_NEAR(subgroup_c4(c.n), c.c4, 4e-16 * 4);
    }
    // Far beyond --subgroup's sizes, where a column's subgroups may go.
    EXPECT_NEAR(subgroup_d2(100), 5.015187272883368745, 1e-14 * 5);
    EXPECT_NEAR(subgroup_d2(1000), 6.4828715382668817228, 1e-14 * 6.5);
    EXPECT_NEAR(subgroup_c4(1000), 0.99974978110151320321, 1e-15);
    // Closed forms at n = 2: d2 = 2 / sqrt(pi), d3 = sqrt(2 - 4 / pi), c4 = sqrt(2 / pi).
    EXPECT_NEAR(subgroup_d2(2), 2.0 / std::sqrt(M_PI), 4e-16);
    EXPECT_NEAR(subgroup_d3(2), std::sqrt(2.0 - 4.0 / M_PI), 1e-15);
    EXPECT_NEAR(subgroup_c4(2), std::sqrt(2.0 / M_PI), 4e-16);
    // Far beyond any subgroup, for the pooled estimator's c4(d + 1) (mpmath, as above).
    EXPECT_NEAR(subgroup_c4(1e6 + 1.0), 0.99999975000003125004, 1e-15);
    EXPECT_TRUE(std::isnan(subgroup_d2(1)));
    EXPECT_TRUE(std::isnan(subgroup_d3(0)));
    EXPECT_TRUE(std::isnan(subgroup_c4(1.0)));
}

// The exact constants round to the printed ones, and differ from them in the fourth or fifth
// digit (so a program using the tables shows other figures).
TEST(SubgroupConstants, RoundToThePrintedTables)
{
    for (const TableCase &c : table_cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        EXPECT_NEAR(subgroup_d2(c.n), c.d2, 0.0005 + 1e-12);
        EXPECT_NEAR(subgroup_d3(c.n), c.d3, 0.0005 + 1e-12);
        EXPECT_NEAR(subgroup_c4(c.n), c.c4, 0.00005 + 1e-12);
    }
}

// ==== The piston rings ====

// Inside diameters of forged piston rings (mm), 25 subgroups of 5, the standard textbook
// data set of the X-bar and R chart (the trial samples of the piston-ring example in the
// quality-control textbooks). The figures the tests want are those the issue publishes for
// it with exact constants: R chart centre 0.02276, UCL 0.048126; S chart centre
// 0.009240037, UCL 0.01930242; X-bar limits 73.98805 and 74.0143. Subgroup 21 reads 73.988
// and 74.009 here, as in the version of the table those figures come from (some printings
// have 73.982 and 74.015, whose R-bar is 0.02324: the grand mean 74.00118 is the same).
static const double piston[125] = {
    74.030, 74.002, 74.019, 73.992, 74.008, 73.995, 73.992, 74.001, 74.011, 74.004,
    73.988, 74.024, 74.021, 74.005, 74.002, 74.002, 73.996, 73.993, 74.015, 74.009,
    73.992, 74.007, 74.015, 73.989, 74.014, 74.009, 73.994, 73.997, 73.985, 73.993,
    73.995, 74.006, 73.994, 74.000, 74.005, 73.985, 74.003, 73.993, 74.015, 73.988,
    74.008, 73.995, 74.009, 74.005, 74.004, 73.998, 74.000, 73.990, 74.007, 73.995,
    73.994, 73.998, 73.994, 73.995, 73.990, 74.004, 74.000, 74.007, 74.000, 73.996,
    73.983, 74.002, 73.998, 73.997, 74.012, 74.006, 73.967, 73.994, 74.000, 73.984,
    74.012, 74.014, 73.998, 73.999, 74.007, 74.000, 73.984, 74.005, 73.998, 73.996,
    73.994, 74.012, 73.986, 74.005, 74.007, 74.006, 74.010, 74.018, 74.003, 74.000,
    73.984, 74.002, 74.003, 74.005, 73.997, 74.000, 74.010, 74.013, 74.020, 74.003,
    73.988, 74.001, 74.009, 74.005, 73.996, 74.004, 73.999, 73.990, 74.006, 74.009,
    74.010, 73.989, 73.990, 74.009, 74.014, 74.015, 74.008, 73.993, 74.000, 74.010,
    73.982, 73.984, 73.995, 74.017, 74.013,
};

static double
mean_of(std::span<const double> v)
{
    double s = 0.0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

// The study of v in consecutive subgroups of size by one estimator, charted as kind.
namespace {
struct Grouped {
    Subgroups g;
    SubgroupStats s;
    SubgroupWithin w;
    SubgroupChart c;
};
} // namespace

static void
group(std::span<const double> v, int size, int method, int kind, Grouped *out)
{
    ASSERT_EQ(subgroup_consecutive(static_cast<int>(v.size()), size, &out->g), 0);
    ASSERT_EQ(subgroup_stats(v, &out->g, &out->s), 0);
    subgroup_within(&out->s, &out->g, method, &out->w);
    ASSERT_EQ(subgroup_chart(&out->s, &out->g, mean_of(v), out->w.status, out->w.sigma, kind,
                             &out->c),
              0);
}

static void
ungroup(Grouped *x)
{
    subgroup_chart_free(&x->c);
    subgroup_stats_free(&x->s);
    subgroup_free(&x->g);
}

TEST(SubgroupChart, PistonRingsAsPublished)
{
    Grouped r, s;
    group(piston, 5, SUBGROUP_RBAR, SUBGROUP_CHART_R, &r);
    EXPECT_NEAR(r.w.r_bar, 0.02276, 5e-15);
    EXPECT_NEAR(r.c.chart.mr_bar, 0.02276, 5e-6);  // R chart centre d2 sigma = R-bar
    EXPECT_NEAR(r.c.chart.mr_ucl, 0.048126, 5e-7); // (d2 + 3 d3) sigma
    EXPECT_EQ(r.c.limits[0].spread_lcl, 0.0);
    EXPECT_NEAR(r.c.chart.center, 74.00118, 5e-6);
    EXPECT_NEAR(r.c.chart.lcl, 73.98805, 5e-6);
    EXPECT_NEAR(r.c.chart.ucl, 74.0143, 5e-5);
    EXPECT_EQ(r.c.chart.kind, CHART_KIND_XBAR_R);
    EXPECT_EQ(r.c.chart.status, FIGURE_OK);
    EXPECT_EQ(r.c.chart.fired_count, 0); // the trial samples are in control

    group(piston, 5, SUBGROUP_SBAR, SUBGROUP_CHART_S, &s);
    EXPECT_NEAR(s.w.s_bar, 0.009240037, 5e-10);
    EXPECT_NEAR(s.c.chart.mr_bar, 0.009240037, 5e-10); // c4 sigma = S-bar
    EXPECT_NEAR(s.c.chart.mr_ucl, 0.01930242, 5e-9);
    EXPECT_EQ(std::string(chart_name(&s.c.chart, CHART_MR)), "S");
    ungroup(&r);
    ungroup(&s);
}

// ==== The estimators with unequal sizes ====

// Subgroups of 4, 3, 5, 1 and 2 values; the reference figures from the definitions by
// tools/subgroup_ref.py (mpmath constants, plain Python sums).
static const double unequal[] = {10.2, 9.8, 10.5, 10.1, 9.7,  10.4, 10.0, 10.3,
                                 9.9,  10.6, 10.2, 9.6, 10.8, 10.1, 9.5};
static const int unequal_starts[] = {0, 4, 7, 12, 13};

TEST(SubgroupWithin, UnequalSizesAgainstReference)
{
    Subgroups g;
    ASSERT_EQ(subgroup_from_starts(unequal_starts, 5, 15, &g), 0);
    EXPECT_EQ(g.count, 5);
    EXPECT_EQ(g.distinct, 5);
    EXPECT_EQ(g.ones, 1);
    SubgroupStats s;
    ASSERT_EQ(subgroup_stats(unequal, &g, &s), 0);
    const struct {
        int method;
        double sigma, nu;
    } cases[] = {
        {SUBGROUP_POOLED, 0.36460910804387151119, 10.0},
        {SUBGROUP_RBAR, 0.40930763836370403463, 0.9 * 4 * 2.5},
        {SUBGROUP_SBAR, 0.38873756011332809494, 0.94 * 4 * 2.5}, // n-bar 3.5 rounds to 4: f 0.94
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method);
        SubgroupWithin w;
        subgroup_within(&s, &g, c.method, &w);
        EXPECT_EQ(w.status, FIGURE_OK);
        EXPECT_NEAR(w.sigma, c.sigma, 1e-13 * c.sigma);
        EXPECT_NEAR(w.nu, c.nu, 1e-12);
        EXPECT_NEAR(w.pooled, 0.35562152165844331344, 1e-13 * 0.35562152165844331344);
    }
    subgroup_stats_free(&s);
    subgroup_free(&g);
}

// Equal sizes: the weighted forms reduce to R-bar / d2(n) and S-bar / c4(n).
TEST(SubgroupWithin, EqualSizesReduceToTheBars)
{
    Grouped r, s;
    group(piston, 5, SUBGROUP_RBAR, SUBGROUP_CHART_R, &r);
    group(piston, 5, SUBGROUP_SBAR, SUBGROUP_CHART_S, &s);
    EXPECT_NEAR(r.w.sigma, r.w.r_bar / subgroup_d2(5), 1e-17);
    EXPECT_NEAR(s.w.sigma, s.w.s_bar / subgroup_c4(5), 1e-17);
    EXPECT_DOUBLE_EQ(r.w.nu, 0.9 * 25 * 4);
    EXPECT_DOUBLE_EQ(s.w.nu, 0.95 * 25 * 4);
    ungroup(&r);
    ungroup(&s);
}

TEST(SubgroupWithin, SbarFactorTable)
{
    const struct {
        double n_bar, f;
    } cases[] = {{2, 0.88},  {3, 0.92},  {4, 0.94},    {5, 0.95},  {6, 0.96},  {7, 0.96},
                 {8, 0.97},  {9, 0.97},  {10, 0.98},   {17, 0.98}, {18, 0.99}, {64, 0.99},
                 {65, 1.0},  {500, 1.0}, {4.49, 0.94}, {4.5, 0.95}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "n-bar " << c.n_bar);
        EXPECT_EQ(subgroup_sbar_f(c.n_bar), c.f);
    }
}

// ==== Edge cases ====

TEST(Subgroups, EdgeCases)
{
    // N not dividing the count: 12 values by 5 are 5, 5 and 2; the most common size is 5.
    Subgroups g;
    ASSERT_EQ(subgroup_consecutive(12, 5, &g), 0);
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(subgroup_size(&g, 2), 2);
    EXPECT_EQ(g.distinct, 2);
    EXPECT_EQ(g.sizes[g.modal].n, 5);
    EXPECT_EQ(g.ones, 0);
    subgroup_free(&g);
    subgroup_free(&g); // twice is safe

    // A last subgroup of one value is left out of the within sigma: the same estimate as
    // without it, on every estimator.
    const double v[11] = {1, 3, 2, 6, 4, 5, 5, 9, 7, 8, 40};
    for (int method : {SUBGROUP_POOLED, SUBGROUP_RBAR, SUBGROUP_SBAR}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        Grouped with, without;
        group(std::span<const double>(v, 11), 5, method, SUBGROUP_CHART_R, &with);
        group(std::span<const double>(v, 10), 5, method, SUBGROUP_CHART_R, &without);
        EXPECT_EQ(with.g.ones, 1);
        EXPECT_EQ(with.w.sigma, without.w.sigma);
        EXPECT_EQ(with.w.nu, without.w.nu);
        // Its mean is still a point of the X-bar chart, against limits of n = 1: 40 lies
        // beyond them; its range is none.
        EXPECT_TRUE(std::isnan(with.c.chart.mr[2]));
        EXPECT_EQ(with.c.chart.flags[2] & 1u, 1u);
        ungroup(&with);
        ungroup(&without);
    }

    // All subgroups of one value: no within sigma, no limits.
    Grouped ones;
    group(std::span<const double>(v, 11), 1, SUBGROUP_POOLED, SUBGROUP_CHART_R, &ones);
    EXPECT_EQ(ones.g.ones, 11);
    EXPECT_EQ(ones.w.status, FIGURE_TOO_FEW);
    EXPECT_EQ(ones.c.chart.status, FIGURE_TOO_FEW);
    EXPECT_TRUE(std::isnan(ones.c.chart.ucl));
    EXPECT_EQ(ones.c.chart.fired_count, 0);
    ungroup(&ones);

    // Equal values inside a subgroup: its range and deviation are 0 and still count (its
    // n - 1 degrees of freedom are in d).
    const double flat[8] = {5, 5, 5, 5, 1, 2, 3, 4};
    Grouped f;
    group(flat, 4, SUBGROUP_POOLED, SUBGROUP_CHART_R, &f);
    EXPECT_EQ(f.s.range[0], 0.0);
    EXPECT_EQ(f.s.sd[0], 0.0);
    EXPECT_DOUBLE_EQ(f.w.nu, 6.0);
    EXPECT_NEAR(f.w.pooled, std::sqrt((0.0 + 3 * (5.0 / 3)) / 6.0), 1e-15);
    ungroup(&f);

    // Every subgroup of equal values: sigma 0, limits on the centre, no test.
    const double steps[6] = {5, 5, 5, 7, 7, 7};
    Grouped z;
    group(steps, 3, SUBGROUP_RBAR, SUBGROUP_CHART_R, &z);
    EXPECT_EQ(z.w.status, FIGURE_OK);
    EXPECT_EQ(z.w.sigma, 0.0);
    EXPECT_EQ(z.c.chart.status, FIGURE_SIGMA_ZERO);
    EXPECT_EQ(z.c.chart.fired_count, 0);
    ungroup(&z);
    // The same with decimals whose sum rounds (0.1 + 0.1 + 0.1 is not 0.3): each subgroup's
    // mean is its value and its deviation 0, not 1e-17 and a Cp of 10^15.
    const double tenths[9] = {0.1, 0.1, 0.1, 0.7, 0.7, 0.7, 0.3, 0.3, 0.3};
    for (int method : {SUBGROUP_POOLED, SUBGROUP_RBAR, SUBGROUP_SBAR}) {
        SCOPED_TRACE(testing::Message() << "method " << method);
        group(tenths, 3, method, SUBGROUP_CHART_S, &z);
        EXPECT_EQ(z.s.mean[0], 0.1);
        EXPECT_EQ(z.s.mean[1], 0.7);
        EXPECT_EQ(z.s.sd[0], 0.0);
        EXPECT_EQ(z.w.sigma, 0.0);
        EXPECT_EQ(z.c.chart.status, FIGURE_SIGMA_ZERO);
        ungroup(&z);
    }

    // Starts that are not ascending, or do not begin at 0, are refused.
    const int bad[3] = {0, 4, 4};
    EXPECT_EQ(subgroup_from_starts(bad, 3, 10, &g), -1);
    const int late[2] = {1, 4};
    EXPECT_EQ(subgroup_from_starts(late, 2, 10, &g), -1);
}

// ==== The X-bar chart's limits and tests ====

// Sizes 5, 5, 2, 5: the limits step with the size, the R chart's centre is d2(n) sigma.
TEST(SubgroupChart, LimitsStepWithTheSize)
{
    const double v[17] = {10, 11, 9, 10, 10, 12, 9, 11, 10, 8, 10, 14, 10, 9, 11, 10, 10};
    const int starts[4] = {0, 5, 10, 12};
    Subgroups g;
    ASSERT_EQ(subgroup_from_starts(starts, 4, 17, &g), 0);
    SubgroupStats s;
    ASSERT_EQ(subgroup_stats(v, &g, &s), 0);
    SubgroupWithin w;
    subgroup_within(&s, &g, SUBGROUP_POOLED, &w);
    SubgroupChart c;
    const double m = mean_of(v);
    ASSERT_EQ(subgroup_chart(&s, &g, m, w.status, w.sigma, SUBGROUP_CHART_R, &c), 0);
    ASSERT_EQ(g.distinct, 2);
    const SubgroupLimits *two = &c.limits[0], *five = &c.limits[1];
    EXPECT_EQ(two->n, 2);
    EXPECT_NEAR(two->xbar_ucl - m, 3 * w.sigma / std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(five->xbar_ucl - m, 3 * w.sigma / std::sqrt(5.0), 1e-14);
    EXPECT_NEAR(two->spread_center, subgroup_d2(2) * w.sigma, 1e-14);
    EXPECT_NEAR(two->spread_ucl, (subgroup_d2(2) + 3 * subgroup_d3(2)) * w.sigma, 1e-14);
    EXPECT_EQ(c.chart.ucl, five->xbar_ucl); // the chart's own limits: the most common size
    EXPECT_EQ(std::string(chart_name(&c.chart, CHART_I)), "X-bar");
    subgroup_chart_free(&c);
    subgroup_stats_free(&s);
    subgroup_free(&g);
}

// The per-point form of the tests flags exactly what the one-sigma form flags when every
// point's sigma is the same: random walks, shifts and trends of many seeds, all eight tests.
TEST(SubgroupChart, PerPointTestsMatchTheOneSigmaForm)
{
    std::mt19937_64 gen(29);
    std::normal_distribution<double> z(0.0, 1.0);
    int flagged = 0;
    for (int rep = 0; rep < 300; rep++) {
        const int n = 20 + rep % 60;
        std::vector<double> v(n), each(n, 0.8 + 0.01 * (rep % 7));
        double drift = 0.0;
        for (int i = 0; i < n; i++) {
            if (rep % 3 == 1 && i == n / 2) drift = 1.5;           // a step
            if (rep % 3 == 2) drift += 0.05;                        // a trend
            v[i] = drift + z(gen) * (rep % 5 == 0 ? 0.3 : 1.0); // some hug the centre
        }
        std::vector<uint16_t> one(n), per(n);
        chart_flag_tests(v, 0.1, each[0], one.data());
        chart_flag_tests_each(v, 0.1, each.data(), per.data());
        for (int i = 0; i < n; i++)
            flagged += one[i] != 0;
        ASSERT_EQ(one, per) << "replication " << rep;
    }
    EXPECT_GT(flagged, 500); // the patterns did fire tests
}

// With sizes that differ, each mean is judged against its own zones: the same distance
// from the centre is beyond 3 sigma / sqrt(n) of a subgroup of 9, within that of 1.
TEST(SubgroupChart, EachMeanAgainstItsOwnLimits)
{
    const double v[3] = {0.0, 1.2, 1.2};
    const double sigma[3] = {1.0, 1.0 / 3.0, 1.0};
    uint16_t flags[3];
    chart_flag_tests_each(v, 0.0, sigma, flags);
    EXPECT_EQ(flags[1] & 1u, 1u);
    EXPECT_EQ(flags[2] & 1u, 0u);
}

// ==== The price's count ====

// A stable sample's count for the price is the data chart's own: the subgroups whose flags
// hold a chosen test, for every estimator, chart and set, sizes equal or not; with known
// limits, the chart of centre 0 and sigma 1.
TEST(SubgroupPrice, CountIsTheChartsOwn)
{
    std::mt19937_64 gen(2029);
    std::normal_distribution<double> z(0.0, 1.0);
    const int starts[6] = {0, 5, 10, 13, 18, 23};
    const uint16_t sets[3] = {0x0001, 0x0033, 0x00FF | CHART_MR_BIT};
    for (int rep = 0; rep < 120; rep++) {
        const int total = 40 + rep % 17;
        std::vector<double> v(total);
        for (double &x : v)
            x = z(gen) + (rep % 4 == 0 ? 0.04 * (&x - v.data()) : 0.0);
        Subgroups g;
        if (rep % 2 == 0)
            ASSERT_EQ(subgroup_consecutive(total, 2 + rep % 7, &g), 0);
        else
            ASSERT_EQ(subgroup_from_starts(starts, 6, total, &g), 0);
        const int method = rep % 3, kind = rep % 5 == 0 ? SUBGROUP_CHART_S : SUBGROUP_CHART_R;
        const int known = rep % 6 == 5;
        SubgroupStats s;
        ASSERT_EQ(subgroup_stats(v, &g, &s), 0);
        SubgroupWithin w;
        subgroup_within(&s, &g, method, &w);
        SubgroupChart c;
        ASSERT_EQ(subgroup_chart(&s, &g, known ? 0.0 : mean_of(v), FIGURE_OK,
                                 known ? 1.0 : w.sigma, kind, &c),
                  0);
        std::vector<double> scratch;
        for (uint16_t tests : sets) {
            SubgroupPrice p = {&g, method, kind, tests, known};
            scratch.assign(static_cast<size_t>(subgroup_price_scratch(&p)), 0.0);
            int want = 0;
            for (int i = 0; i < g.count; i++)
                want += (c.chart.flags[i] & tests) != 0;
            ASSERT_EQ(subgroup_price_count(v.data(), &p, scratch.data(), 0, 0.0, nullptr), want)
                << "replication " << rep << ", set " << tests;
            ASSERT_EQ(subgroup_price_count(v.data(), &p, scratch.data(), 1, 0.0, nullptr), want > 0);
            // The same sample raised from the shift's start: the kept figures moved give
            // the count a fresh look at the raised sample gives.
            std::vector<double> raised = v, fresh(scratch.size());
            for (size_t i = static_cast<size_t>(subgroup_price_shift_from(&p)); i < raised.size(); i++)
                raised[i] += 1.3;
            ASSERT_EQ(subgroup_price_count(raised.data(), &p, scratch.data(), 0, 1.3, nullptr),
                      subgroup_price_count(raised.data(), &p, fresh.data(), 0, 0.0, nullptr))
                << "replication " << rep << ", set " << tests << ", shifted";
        }
        subgroup_chart_free(&c);
        subgroup_stats_free(&s);
        subgroup_free(&g);
    }
}

// With known limits the subgroup means, standardized by sigma / sqrt(n_i), are independent
// standard normals: the price of 25 subgroups of 5 (and of 100 of 3) is the published exact
// false-alarm probability of 25 (100) individuals, 0.06535 for test 1 (0.60107 for tests 1,
// 2, 5 and 6), within 3 standard errors. The same figures on 1 and 3 threads.
TEST(SubgroupPrice, KnownLimitsAsPublishedAndOnAnyThreads)
{
    const struct {
        int groups, size;
        uint16_t tests;
        double want;
    } cases[] = {{25, 5, CHART_SET_DEFAULT, 0.06535}, {100, 3, CHART_SET_ZONES, 0.60107}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " subgroups of " << c.size);
        Subgroups g;
        ASSERT_EQ(subgroup_consecutive(c.groups * c.size, c.size, &g), 0);
        SubgroupPrice p = {&g, SUBGROUP_POOLED, SUBGROUP_CHART_R, c.tests, 1};
        PricePlan plan;
        PriceChart chart;
        subgroup_price_plan(&p, 1, NAN, &plan, &chart);
        ChartPrice one, three;
        ASSERT_EQ(chart_price_other(&plan, &chart, 1, &one), 0);
        ASSERT_EQ(chart_price_other(&plan, &chart, 3, &three), 0);
        EXPECT_EQ(one.replications, PRICE_REPLICATIONS);
        EXPECT_NEAR(one.false_alarm, c.want, 3 * one.se);
        EXPECT_EQ(one.false_alarm, three.false_alarm);
        EXPECT_EQ(one.power[2], three.power[2]);
        EXPECT_GT(one.power[4], one.power[0]); // a larger shift is caught more often
        subgroup_free(&g);
    }
}

// The furthest point: the data's chart measures its means in sigma / sqrt(n_i) and its
// ranges in d3 sigma, the price each stable sample's the same way, and the share of samples
// as far out is p_far. At 3 sigma that is the false alarm of test 1 on the means, or of the
// R test (whose lower limit is 0 at n = 5); with neither chosen there is no p_far.
TEST(SubgroupPrice, FurthestMeanAsTheChartMeasuresIt)
{
    const std::vector<double> v(piston, piston + std::size(piston));
    Grouped x;
    group(v, 5, SUBGROUP_POOLED, SUBGROUP_CHART_R, &x);
    const Chart *c = &x.c.chart;
    double want = 0.0;
    int at = -1;
    for (int i = 0; i < x.g.count; i++) {
        const double d = std::fabs(x.c.means[i] - c->center) * std::sqrt(5.0) / x.w.sigma;
        if (d > want) want = d, at = i;
    }
    EXPECT_NEAR(c->far, want, 1e-12);
    EXPECT_EQ(c->far_point, at);
    SubgroupPrice p = {&x.g, SUBGROUP_POOLED, SUBGROUP_CHART_R, CHART_SET_DEFAULT, 0};
    std::vector<double> scratch(static_cast<size_t>(subgroup_price_scratch(&p)));
    double far = -1.0;
    subgroup_price_count(v.data(), &p, scratch.data(), 1, 0.0, &far);
    EXPECT_NEAR(far, c->far, 1e-12); // the price's own measure of the data, the chart's
    PricePlan plan;
    PriceChart chart;
    subgroup_price_plan(&p, 1, 3.0, &plan, &chart);
    ChartPrice out;
    ASSERT_EQ(chart_price_other(&plan, &chart, 4, &out), 0);
    EXPECT_NEAR(out.p_far, out.false_alarm, 1.5 / out.replications);
    int point = -1, on = -1;
    EXPECT_EQ(chart_far_chosen(c, CHART_SET_DEFAULT, &point, &on), c->far);
    EXPECT_EQ(on, CHART_I);
    p.tests = CHART_MR_BIT;
    EXPECT_EQ(chart_far_chosen(c, p.tests, &point, &on), c->far_spread);
    EXPECT_EQ(on, CHART_MR);
    EXPECT_EQ(point, c->far_spread_point);
    subgroup_price_count(v.data(), &p, scratch.data(), 1, 0.0, &far);
    EXPECT_NEAR(far, c->far_spread, 1e-12);
    subgroup_price_plan(&p, 1, 3.0, &plan, &chart);
    ASSERT_EQ(chart_price_other(&plan, &chart, 4, &out), 0);
    EXPECT_NEAR(out.p_far, out.false_alarm, 1.5 / out.replications);
    p.tests = 0x0002; // test 2 alone: no point is measured
    EXPECT_TRUE(std::isnan(chart_far_chosen(c, p.tests, nullptr, nullptr)));
    subgroup_price_plan(&p, 1, 3.0, &plan, &chart);
    ASSERT_EQ(chart_price_other(&plan, &chart, 4, &out), 0);
    EXPECT_TRUE(std::isnan(out.p_far));
    ungroup(&x);
}

// The verdict on subgroups as an estimator (chart_price_alarm, the count's p or the far
// rule): 20 stable subgroups of 5 "look for special causes" within 5 % + 3 se, for test 1
// and for all eight with R. One value planted at +10 sigma, which the count alone (one
// subgroup flagged: p about the false alarm) nearly always misses: with R chosen its range
// is found in nearly every sample; with test 1 alone only its mean can be, which the
// outlier's own share of the pooled sigma holds to about 3 sigma / sqrt(5) out.
TEST(SubgroupPrice, GrossErrorFoundStableSubgroupsLeftAlone)
{
    static constexpr int SAMPLES = 300, GROUPS = 20, SIZE = 5, N = GROUPS * SIZE;
    const double bound = 0.05 + 3 * std::sqrt(0.05 * 0.95 / SAMPLES);
    std::mt19937_64 rng(3027);
    std::normal_distribution<double> normal(0.0, 1.0);
    Subgroups g;
    ASSERT_EQ(subgroup_consecutive(N, SIZE, &g), 0);
    for (uint16_t tests : {CHART_SET_DEFAULT, CHART_SET_ALL}) {
        SCOPED_TRACE(testing::Message() << "tests 0x" << std::hex << tests);
        SubgroupPrice p = {&g, SUBGROUP_POOLED, SUBGROUP_CHART_R, tests, 0};
        PricePlan plan;
        PriceChart chart;
        // One run answers p_far for any far; p by the count seen, one price per count.
        subgroup_price_plan(&p, 1, 0.0, &plan, &chart);
        PriceRun far_run;
        ASSERT_EQ(chart_price_begin_other(&plan, &chart, &far_run), 0);
        while (chart_price_step(&far_run, 8, 0) == 0)
            ;
        std::map<int, double> p_of;
        const auto look = [&](const std::vector<double> &v, bool far_rule) {
            Grouped x;
            group(v, SIZE, SUBGROUP_POOLED, SUBGROUP_CHART_R, &x);
            const int seen = chart_count_chosen(&x.c.chart, tests);
            if (p_of.count(seen) == 0) {
                PricePlan counted;
                subgroup_price_plan(&p, seen, NAN, &counted, &chart);
                ChartPrice price;
                EXPECT_EQ(chart_price_other(&counted, &chart, 8, &price), 0);
                p_of[seen] = price.p;
            }
            ChartPrice price = {};
            price.status = FIGURE_OK;
            price.replications = far_run.replications;
            price.p = p_of[seen];
            price.p_far =
                far_rule ? chart_price_p_far(&far_run,
                                             chart_far_chosen(&x.c.chart, tests, nullptr, nullptr))
                         : NAN;
            ungroup(&x);
            return chart_price_alarm(&price, seen) == 1;
        };
        int looks = 0, gross = 0, gross_by_count = 0;
        std::vector<double> v(N);
        for (int k = 0; k < SAMPLES; k++) {
            for (double &x : v)
                x = normal(rng);
            looks += look(v, true);
            v[rng() % N] = 10.0;
            gross += look(v, true);
            gross_by_count += look(v, false);
        }
        chart_price_end(&far_run);
        EXPECT_LE(static_cast<double>(looks) / SAMPLES, bound);
        EXPECT_GE(gross, SAMPLES * (tests & CHART_MR_BIT ? 95 : 15) / 100);
        EXPECT_LT(gross_by_count, SAMPLES * 20 / 100); // the miss the far rule mends
        std::printf("  stable look %d / %d, +10 sigma found %d (by the count alone %d)\n", looks,
                    SAMPLES, gross, gross_by_count);
    }
    subgroup_free(&g);
}
