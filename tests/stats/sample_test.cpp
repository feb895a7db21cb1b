#include "stats/sample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct SummaryCase {
    const char *name;
    std::vector<double> values;
    double want_min, want_max, want_mean, want_sd;
    std::vector<int> nonempty; // classes holding one value or more
};
} // namespace

TEST(SampleSummary, FiguresAndClasses)
{
    std::vector<double> many;
    for (int i = 0; i < 1100; i++)
        many.push_back(i % 2 == 0 ? 10.0 : 20.0);
    const SummaryCase cases[] = {
        {"1 to 5", {1, 2, 3, 4, 5}, 1, 5, 3.0, std::sqrt(2.0), {0, 5, 10, 15, 19}},
        {"descending", {5, 4, 3, 2, 1}, 1, 5, 3.0, std::sqrt(2.0), {0, 5, 10, 15, 19}},
        {"0 and 10", {0, 10}, 0, 10, 5.0, 5.0, {0, 19}},
        {"one value", {7.25}, 7.25, 7.25, 7.25, 0.0, {0}},
        {"equal values", {4, 4, 4}, 4, 4, 4.0, 0.0, {0}},
        {"1100 values", many, 10, 20, 15.0, 5.0, {0, 19}},
        {"negative", {-3, -1}, -3, -1, -2.0, 1.0, {0, 19}},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.name);
        SampleSummary s;
        ASSERT_EQ(sample_summarise(c.values, &s), 0);
        EXPECT_EQ(s.n, static_cast<int>(c.values.size()));
        EXPECT_EQ(s.min, c.want_min);
        EXPECT_EQ(s.max, c.want_max);
        EXPECT_NEAR(s.mean, c.want_mean, 1e-12);
        EXPECT_NEAR(s.sd, c.want_sd, 1e-12);
        EXPECT_EQ(s.spread, c.want_min < c.want_max ? 1 : 0);
        int total = 0, largest = 0;
        for (int k = 0; k < HIST_CLASSES; k++) {
            bool in = std::find(c.nonempty.begin(), c.nonempty.end(), k) != c.nonempty.end();
            EXPECT_EQ(s.hist_counts[k] > 0, in) << "class " << k;
            total += s.hist_counts[k];
            largest = std::max(largest, static_cast<int>(s.hist_counts[k]));
        }
        EXPECT_EQ(total, s.n);
        EXPECT_EQ(s.largest, largest);
    }
}

// Limits are min + k range / 20, the maximum falls in the top class; with no spread every
// limit is the common value.
TEST(SampleSummary, ClassLimits)
{
    SampleSummary s;
    const double spread[] = {0, 10};
    ASSERT_EQ(sample_summarise(spread, &s), 0);
    EXPECT_EQ(s.hist_low[0], 0.0);
    EXPECT_EQ(s.hist_low[10], 5.0);
    EXPECT_EQ(s.hist_low[19], 9.5);
    EXPECT_EQ(s.hist_counts[0], 1);
    EXPECT_EQ(s.hist_counts[19], 1);

    const double equal[] = {4, 4};
    ASSERT_EQ(sample_summarise(equal, &s), 0);
    for (int k = 0; k < HIST_CLASSES; k++)
        EXPECT_EQ(s.hist_low[k], 4.0) << k;
    EXPECT_EQ(s.hist_counts[0], 2);
}

// Values at both ends of the doubles: the sum, the range and the squared deviations all
// overflow, yet every figure comes out finite.
TEST(SampleSummary, ExtremeValuesGiveFiniteFigures)
{
    SampleSummary s;
    const double extreme[] = {1e308, -1e308, 1e308, -1e308};
    ASSERT_EQ(sample_summarise(extreme, &s), 0);
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_NEAR(s.sd, 1e308, 1e294);
    EXPECT_EQ(s.hist_counts[0], 2);
    EXPECT_EQ(s.hist_counts[19], 2);
    for (int k = 0; k < HIST_CLASSES; k++)
        EXPECT_TRUE(std::isfinite(s.hist_low[k])) << k;

    const double same_sign[] = {1.7e308, 1.7e308, 1.6e308};
    ASSERT_EQ(sample_summarise(same_sign, &s), 0);
    EXPECT_NEAR(s.mean, 1.7e308 / 3 * 2 + 1.6e308 / 3, 1e294);
    EXPECT_NEAR(s.sd, std::sqrt(2.0) / 3 * 1e307, 1e293); // sqrt(2/9) x 1e307

    // Deviations whose squares underflow to 0 still scatter: {1, 3} x 1e-300 has sd 1e-300.
    const double tiny[] = {1e-300, 3e-300, 1e-300, 3e-300};
    ASSERT_EQ(sample_summarise(tiny, &s), 0);
    EXPECT_NEAR(s.mean, 2e-300, 1e-314);
    EXPECT_NEAR(s.sd, 1e-300, 1e-314);
}

namespace {
struct CountsCase {
    const char *name;
    std::vector<double> values;
    std::array<int, HIST_CLASSES> want; // class 0 first, counted in exact decimals
};
} // namespace

// The observations of the documentation's example batch file.
static std::vector<double>
example_shift()
{
    std::vector<double> v;
    FILE *f = std::fopen(ZORVIK_SOURCE_DIR "/docs/examples/SHIFT1.DAT", "r");
    if (f == nullptr) return v;
    char line[100];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char *end;
        double x = std::strtod(line, &end);
        if (end != line) v.push_back(x);
    }
    std::fclose(f);
    return v;
}

// A value on a class's lower limit counts in that class, though its quotient comes out a
// little under the class number (12.2, 49.73, 49.62); a value a millionth of a class
// below a limit stays below it.
TEST(SampleSummary, ValueOnLowerLimitCountsInThatClass)
{
    std::vector<double> shift = example_shift();
    ASSERT_EQ(shift.size(), 60u);
    const CountsCase cases[] = {
        {"1 to 5", {1, 2, 3, 4, 5}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"seven parts", {12.5, 13.1, 11.8, 12.9, 12.2, 13.4, 12}, {1, 0, 1, 0, 0, 1, 0, 0, 1, 0,
                                                                   0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"example batch file", shift, {1, 1, 2, 2, 4, 3, 5, 5, 6, 5, 5, 4, 5, 2, 3, 2, 2, 1, 1, 1}},
        {"just below a limit", {0, 4.999999, 20}, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"top limit and maximum", {0, 19, 20}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const CountsCase &c : cases) {
        SCOPED_TRACE(c.name);
        SampleSummary s;
        ASSERT_EQ(sample_summarise(c.values, &s), 0);
        for (int k = 0; k < HIST_CLASSES; k++)
            EXPECT_EQ(s.hist_counts[k], c.want[k]) << "class " << k;
    }
    // The limit shown for the class that now holds 12.2.
    SampleSummary s;
    ASSERT_EQ(sample_summarise(cases[1].values, &s), 0);
    EXPECT_NEAR(s.hist_low[5], 12.2, 1e-12);
}

TEST(SampleSummary, EmptySampleIsRefused)
{
    SampleSummary s;
    s.n = -99;
    EXPECT_EQ(sample_summarise(std::span<const double>(), &s), -1);
    EXPECT_EQ(s.n, -99);
}
