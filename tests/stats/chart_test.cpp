#include "stats/chart.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/mem.h"
#include "tests/refusal.h"

// The observations that test (1 to 8) flags among flags[0..n-1].
static std::vector<int>
flagged(const uint16_t *flags, int n, int test)
{
    std::vector<int> got;
    for (int i = 0; i < n; i++)
        if (flags[i] & (1u << (test - 1))) got.push_back(i);
    return got;
}

static std::vector<double>
repeat(double x, int count)
{
    return std::vector<double>(count, x);
}

// x, -x, x, ... count values: every step changes direction, the sides alternate.
static std::vector<double>
zigzag(double x, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; i++)
        v.push_back(i % 2 == 0 ? x : -x);
    return v;
}

static std::vector<double>
join(std::vector<double> a, const std::vector<double> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {
// One pattern against centre line 0 and sigma 1, where every zone is exact: the points
// that one test flags. Each pattern that fires has a twin a point short that does not.
struct TestCase {
    const char *name;
    int test;
    std::vector<double> values;
    std::vector<int> want;
};
} // namespace

static const std::vector<TestCase> &
test_cases()
{
    static const std::vector<TestCase> cases = {
        // 1: beyond 3 sigma, strictly.
        {"1 above", 1, {0.5, 3.5, 0.5}, {1}},
        {"1 below", 1, {-3.01, 0.0}, {0}},
        {"1 on the upper limit", 1, {0.5, 3.0, -3.0}, {}},
        // 2: nine in a row on one side; the centre line breaks the run.
        {"2 nine above", 2, repeat(0.5, 9), {8}},
        {"2 eight above", 2, repeat(0.5, 8), {}},
        {"2 every completing point", 2, repeat(-0.5, 11), {8, 9, 10}},
        {"2 broken on the centre line", 2, join(join(repeat(0.5, 4), {0.0}), repeat(0.5, 8)), {}},
        {"2 counted again after the centre line",
         2,
         join(join(repeat(0.5, 4), {0.0}), repeat(0.5, 9)),
         {13}},
        {"2 both sides are not one run", 2, join(repeat(0.5, 5), repeat(-0.5, 5)), {}},
        // 3: six in a row, each strictly above (below) the one before.
        {"3 six rising", 3, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7}, {5, 6}},
        {"3 five rising", 3, {0.1, 0.2, 0.3, 0.4, 0.5}, {}},
        {"3 six falling across the centre", 3, {0.3, 0.2, 0.1, 0.0, -0.1, -0.2}, {5}},
        {"3 equal neighbours break it", 3, {0.1, 0.2, 0.3, 0.3, 0.4, 0.5, 0.6, 0.7}, {}},
        {"3 and start it again", 3, {0.1, 0.2, 0.3, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}, {8}},
        // 4: fourteen in a row alternating up and down.
        {"4 fourteen, up first", 4, zigzag(-0.1, 14), {13}},
        {"4 fourteen, down first", 4, zigzag(0.1, 15), {13, 14}},
        {"4 thirteen", 4, zigzag(0.1, 13), {}},
        {"4 equal neighbours break it", 4, join(join(zigzag(0.1, 7), {0.1}), zigzag(-0.1, 7)), {}},
        {"4 two rises in a row break it",
         4,
         join(join(zigzag(0.1, 7), {0.2}), zigzag(-0.1, 7)),
         {}},
        // 5: two of three beyond 2 sigma on one side, the flagged one beyond itself.
        {"5 two of three above", 5, {0.0, 2.5, 0.0, 2.5}, {3}},
        {"5 two in a row below, at the start", 5, {-2.5, -2.5, 0.0}, {1}},
        {"5 the third not beyond itself", 5, {2.5, 2.5, 0.5}, {1}},
        {"5 three apart", 5, {2.5, 0.0, 0.0, 2.5}, {}},
        {"5 opposite sides", 5, {2.5, -2.5, 0.0, -0.5}, {}},
        {"5 the other side between", 5, {2.5, -2.5, 2.5}, {2}},
        {"5 on 2 sigma", 5, {2.0, 2.5, 2.0, -2.0, -2.5}, {}},
        // 6: four of five beyond 1 sigma on one side, the flagged one beyond itself.
        {"6 four of five above", 6, {1.5, 1.5, 1.0, 1.5, 1.5, 0.5}, {4}},
        {"6 three of four", 6, {1.5, 1.5, 1.0, 1.5}, {}},
        {"6 three of five", 6, {1.5, 1.5, 0.0, 0.0, 1.5, 1.5}, {}},
        {"6 four in a row below", 6, {-1.5, -1.5, -1.5, -1.5, -1.0}, {3}},
        {"6 on 1 sigma", 6, {1.5, 1.5, 1.0, 1.0, 1.5, -1.0, -1.5, -1.5, -1.5}, {}},
        // 7: fifteen in a row within 1 sigma, strictly; the centre line is within.
        {"7 fifteen", 7, zigzag(0.5, 16), {14, 15}},
        {"7 fourteen", 7, zigzag(0.5, 14), {}},
        {"7 on the centre line", 7, repeat(0.0, 15), {14}},
        {"7 one on 1 sigma breaks it", 7, join(join(repeat(0.5, 7), {1.0}), repeat(-0.5, 14)), {}},
        // 8: eight in a row beyond 1 sigma, either side.
        {"8 eight", 8, zigzag(1.5, 8), {7}},
        {"8 seven", 8, zigzag(1.5, 7), {}},
        {"8 one on 1 sigma breaks it", 8, join(join(zigzag(1.5, 4), {-1.0}), zigzag(1.5, 7)), {}},
        {"8 all below", 8, repeat(-1.01, 9), {7, 8}},
    };
    return cases;
}

TEST(ChartFlagTests, EachTestAtItsPointAndNotAPointShort)
{
    for (const TestCase &c : test_cases()) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.values.size());
        std::vector<uint16_t> flags(n, 0xFFFF);
        chart_flag_tests(c.values, 0.0, 1.0, flags.data());
        EXPECT_EQ(flagged(flags.data(), n, c.test), c.want);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(flags[i] & CHART_MR_BIT, 0) << "observation " << i;
    }
}

TEST(ChartFlagTests, ZonesFromTheCentreLineGivenAndScaledBySigma)
{
    // The pattern "1 above" moved to centre 100 and stretched by sigma 2.
    const std::vector<double> v = {101.0, 107.5, 101.0, 93.99};
    uint16_t flags[4];
    chart_flag_tests(v, 100.0, 2.0, flags);
    EXPECT_EQ(flagged(flags, 4, 1), (std::vector<int>{1, 3}));
    chart_flag_tests(v, 100.0, 2.5, flags);
    EXPECT_EQ(flagged(flags, 4, 1), (std::vector<int>{}));
}

TEST(ChartFirstTest, LowestTestOfTheIndividuals)
{
    EXPECT_EQ(chart_first_test(0), 0);
    EXPECT_EQ(chart_first_test(CHART_MR_BIT), 0);
    EXPECT_EQ(chart_first_test((1u << 4) | (1u << 7)), 5);
    EXPECT_EQ(chart_first_test(0xFF), 1);
}

// The 20 viscosity readings of a textbook's individuals chart: its centre line, within
// sigma and limits as the book prints them. Read off by hand against those limits:
// 35.96 (observation 3) is the only point beyond them, its rise of 2.37 from 33.59 the
// only moving range above 3.267 MR-bar = 1.871, and no run is long enough for tests 2 to
// 8 (the longest within 1 sigma is the 9 from observation 11).
static const double viscosity[] = {34.05, 34.40, 33.59, 35.96, 34.70, 33.51, 33.79,
                                   34.04, 34.52, 33.75, 33.27, 33.71, 34.03, 34.58,
                                   34.02, 33.97, 34.05, 34.04, 33.73, 34.05};

TEST(ChartCompute, ViscosityReadings)
{
    Chart c;
    ASSERT_EQ(chart_compute(viscosity, &c), 0);
    EXPECT_EQ(c.status, FIGURE_OK);
    EXPECT_EQ(c.n, 20);
    EXPECT_NEAR(c.center, 34.088, 1e-12);
    EXPECT_NEAR(c.sigma_w, 0.5076521, 5e-8);
    EXPECT_NEAR(c.lcl, 32.56504, 5e-6);
    EXPECT_NEAR(c.ucl, 35.61096, 5e-6);
    EXPECT_NEAR(c.mr_bar, 0.5726316, 5e-8); // 10.88 / 19
    EXPECT_NEAR(c.mr_ucl, 3.267 * 10.88 / 19, 1e-12);
    EXPECT_NEAR(c.mr[3], 2.37, 1e-12);
    EXPECT_EQ(c.mr[0], 0.0);
    ASSERT_EQ(c.fired_count, 2);
    EXPECT_EQ(c.fired[0].test, 1);
    EXPECT_EQ(c.fired[0].chart, CHART_I);
    ASSERT_EQ(c.fired[0].count, 1);
    EXPECT_EQ(c.fired[0].points[0], 3);
    EXPECT_EQ(c.fired[1].test, 1);
    EXPECT_EQ(c.fired[1].chart, CHART_MR);
    ASSERT_EQ(c.fired[1].count, 1);
    EXPECT_EQ(c.fired[1].points[0], 3);
    EXPECT_EQ(c.flags[3], (1u << 0) | CHART_MR_BIT);
    chart_free(&c);
    EXPECT_EQ(c.block, nullptr);
    chart_free(&c); // twice is harmless
}

// 0 and 0.5 in turn nine times, then 10: mean 1.2, MR-bar 14 / 9 = 1.55556, sigma_w
// 1.37904, UCL 5.33712 and MR UCL 5.082. By hand: the 10 lies beyond
// both (test 1 on both charts, its range carrying the later observation's number); the
// nine before it are all below the centre (test 2 at observation 8) and within 1 sigma
// of it, and their ten alternations are short of fourteen. The listing keeps the order
// I 1 to 8, then MR.
TEST(ChartCompute, TestsFiredListing)
{
    std::vector<double> v = {0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 10};
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    EXPECT_NEAR(c.center, 1.2, 1e-15);
    EXPECT_NEAR(c.ucl, 1.2 + 14.0 / 3 / 1.128, 1e-12);
    EXPECT_NEAR(c.mr_ucl, 3.267 * 14 / 9, 1e-12);
    struct Want {
        int test, chart;
        std::vector<int> points;
    };
    const Want want[] = {{1, CHART_I, {9}}, {2, CHART_I, {8}}, {1, CHART_MR, {9}}};
    ASSERT_EQ(c.fired_count, 3);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.fired[k].test, want[k].test);
        EXPECT_EQ(c.fired[k].chart, want[k].chart);
        EXPECT_EQ(std::vector<int>(c.fired[k].points, c.fired[k].points + c.fired[k].count),
                  want[k].points);
    }
    chart_free(&c);
}

TEST(ChartCompute, RangesUnderTheirLimitFireNothing)
{
    // Every moving range 1, so MR-bar 1 and no range above 3.267; the points alternate
    // within 1 sigma (0.887) of the centre 0.5 but are only 10, short of every run.
    std::vector<double> v = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    EXPECT_EQ(c.fired_count, 0);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(c.flags[i], 0) << i;
    chart_free(&c);
}

namespace {
struct StatusCase {
    const char *name;
    std::vector<double> values;
    int status;
    double center, ucl, mr_ucl; // NaN where the figure does not exist
    bool arrays;                // mr and flags given
};
} // namespace

TEST(ChartCompute, FiguresThatCannotExistSayWhy)
{
    // 0.1 three times: the mean by sum / n is 0.10000000000000002, which would put every
    // point above the centre; the centre is the common value instead.
    const StatusCase cases[] = {
        {"no value", {}, FIGURE_TOO_FEW, NAN, NAN, NAN, false},
        {"one value", {5.0}, FIGURE_TOO_FEW, 5.0, NAN, NAN, false},
        {"all equal", repeat(0.1, 12), FIGURE_SIGMA_ZERO, 0.1, 0.1, 0.0, true},
        {"a range overflows", {1e308, -1e308, 0.0}, FIGURE_TOO_LARGE, 0.0, NAN, NAN, false},
        {"the limits overflow",
         {1.7e308, 0.0, 1.7e308},
         FIGURE_TOO_LARGE,
         1.7e308 / 3 * 2,
         NAN,
         NAN,
         false},
    };
    const long before = mem_live_blocks();
    for (const StatusCase &sc : cases) {
        SCOPED_TRACE(sc.name);
        Chart c;
        ASSERT_EQ(chart_compute(sc.values, &c), 0);
        EXPECT_EQ(c.status, sc.status);
        EXPECT_STRNE(figures_why(c.status), "");
        auto same = [](double got, double want) {
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << got;
            } else {
                EXPECT_NEAR(got, want, std::fabs(want) * 1e-15);
            }
        };
        same(c.center, sc.center);
        same(c.ucl, sc.ucl);
        same(c.mr_ucl, sc.mr_ucl);
        EXPECT_EQ(c.fired_count, 0);
        EXPECT_EQ(c.mr != nullptr, sc.arrays);
        EXPECT_EQ(c.flags != nullptr, sc.arrays);
        for (size_t i = 0; sc.arrays && i < sc.values.size(); i++)
            EXPECT_EQ(c.flags[i], 0);
        chart_free(&c);
    }
    EXPECT_EQ(mem_live_blocks(), before);
}

TEST(ChartCompute, NoMemoryRefusesAndHoldsNothing)
{
    const long before = mem_live_blocks();
    refuse_nth(1);
    Chart c;
    c.status = 77;
    EXPECT_EQ(chart_compute(viscosity, &c), -1);
    refuse_none();
    EXPECT_TRUE(refusal_made);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.n, 0);
    EXPECT_EQ(c.fired_count, 0);
    EXPECT_EQ(c.block, nullptr);
    EXPECT_EQ(mem_live_blocks(), before);
    chart_free(&c);
}
