#include "report/more_figures.h"
#include "report/study_text.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fmt.h"
#include "base/mem.h"
#include "report/interval_text.h"
#include "report/point_name.h"
#include "tests/fake_platform.h"
#include "tui/help_box.h"

namespace {
struct Pair {
    std::string name, value;
};
} // namespace

static void
collect(const char *name, const char *value, void *ctx)
{
    static_cast<std::vector<Pair> *>(ctx)->push_back({name, value});
}

static const double viscosity[20] = {34.05, 34.40, 33.59, 35.96, 34.70, 33.51, 33.79,
                                     34.04, 34.52, 33.75, 33.27, 33.71, 34.03, 34.58,
                                     34.02, 33.97, 34.05, 34.04, 33.73, 34.05};

static std::string
value_of(const std::vector<Pair> &pairs, const char *name)
{
    for (const Pair &p : pairs)
        if (p.name == name) return p.value;
    return "<absent>";
}

// Every figure of every kind of sample fits one line of the F2 box beside its name, and
// no name repeats one of the sample's own figures, which --details prints in the same list.
TEST(StudyText, FiguresFitTheBoxAndNamesAreTheirOwn)
{
    const double one[1] = {5};
    const double huge[3] = {-1.7e308, 1.7e308, 0};
    const double equal[3] = {2, 2, 2};
    const struct {
        const char *name;
        std::span<const double> v;
        StudyLimits limits;
    } cases[] = {
        {"two-sided", std::span<const double>(viscosity, 20), {1, 32, 1, 36, 1, 34}},
        {"upper only", std::span<const double>(viscosity, 20), {0, 0, 1, 35, 1, 37}},
        {"lower only", std::span<const double>(viscosity, 20), {1, 1e-300, 0, 0, 0, 0}},
        {"one value", std::span<const double>(one, 1), {1, 0, 1, 9, 1, 4}},
        {"huge", std::span<const double>(huge, 3), {1, -1e308, 1, 1e308, 1, 0}},
        {"equal", std::span<const double>(equal, 3), {1, -1e-300, 1, 1e300, 0, 0}},
    };
    SampleFigures sample;
    ASSERT_EQ(figures_sample(std::span<const double>(viscosity, 20), 32, 36, &sample), 0);
    std::vector<Pair> sample_pairs;
    more_figures_sample(&sample, collect, &sample_pairs);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StudyFigures f;
        ASSERT_EQ(study_figures(c.v, &c.limits, &f), 0);
        std::vector<Pair> pairs;
        study_text_figures(&f, collect, &pairs);
        EXPECT_EQ(pairs.size(), 21u);
        for (size_t i = 0; i < pairs.size(); i++) {
            const Pair &p = pairs[i];
            // The box: two blanks, "name:", a blank, the value.
            EXPECT_LE(2 + p.name.size() + 2 + p.value.size(), size_t(HELP_BOX_MAX_WIDTH))
                << p.name << ": " << p.value;
            EXPECT_FALSE(p.value.empty()) << p.name;
            for (size_t j = 0; j < i; j++)
                EXPECT_NE(pairs[j].name, p.name);
            for (const Pair &s : sample_pairs)
                EXPECT_NE(s.name, p.name);
        }
    }
}

// The values as the report prints them, and each missing figure's reason in its place.
TEST(StudyText, ValuesAndReasons)
{
    StudyLimits upper = {0, 0, 1, 35, 0, 0};
    StudyFigures f;
    ASSERT_EQ(study_figures(std::span<const double>(viscosity, 20), &upper, &f), 0);
    std::vector<Pair> pairs;
    study_text_figures(&f, collect, &pairs);
    const struct {
        const char *name, *value;
    } want[] = {
        {"Within sigma, MR-bar / 1.128", "0.5076521"},
        {"Mean moving range MR-bar", "0.5726316"},
        {"Overall sigma, divisor n - 1", "0.5694466"},
        {"Cp", "no lower limit"},
        {"CPU", "0.5988"},
        {"Cpk", "0.5988"},
        {"Pp", "no lower limit"},
        {"Ppk", "0.5339"},
        {"Cpm", "no target"},
        {"Within expected below LSL, ppm", "no lower limit"},
        {"Within expected above USL, ppm", "3.621e+004"}, // three-digit exponent
        {"Overall expected outside, ppm", "5.463e+004"},
        {"Observed below LSL", "no lower limit"},
        {"Observed above USL", "1 (50000 ppm)"},
        {"Observed outside", "1 (50000 ppm)"},
    };
    for (const auto &w : want)
        EXPECT_EQ(value_of(pairs, w.name), w.value) << w.name;
}

// A price as the engine would give it, with the two figures the verdict reads.
static ChartPrice
price_of(double false_alarm, double p)
{
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = PRICE_REPLICATIONS;
    price.false_alarm = false_alarm;
    price.p = p;
    price.se = 0.003;
    for (int j = 0; j < PRICE_SHIFTS; j++) {
        price.shift[j] = PRICE_SHIFT[j];
        price.power[j] = 0.2 * (j + 1);
    }
    price.method = PRICE_DIRECT;
    price.far = price.p_far = NAN; // no far rule unless a test sets it
    return price;
}

// The chosen set and the limits named, only the chosen tests that fired listed with their
// observation numbers, then the verdict and the price.
TEST(StudyText, TestsAndVerdict)
{
    // Viscosity: 35.96 (observation 3) lies above the upper limit 35.61096, and so does
    // its moving range 2.37 above 3.267 x 0.5726316 = 1.870787.
    Chart c;
    ASSERT_EQ(chart_compute(std::span<const double>(viscosity, 20), &c), 0);
    const ChartPrice often = price_of(0.85, 0.31);
    std::vector<Pair> pairs;
    study_text_tests(&c, CHART_SET_ALL, &often, collect, &pairs);
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs[0].name, "Tests chosen");
    EXPECT_EQ(pairs[0].value, "tests 1 to 8 and MR");
    EXPECT_EQ(pairs[1].name, "Chart limits from");
    EXPECT_EQ(pairs[1].value, "the data: mean, MR-bar / 1.128");
    EXPECT_EQ(pairs[2].name, "I chart, test 1");
    EXPECT_EQ(pairs[2].value, "3");
    EXPECT_EQ(pairs[3].name, "MR chart, test 1");
    EXPECT_EQ(pairs[3].value, "3");
    EXPECT_EQ(pairs[4].name, "Verdict");
    // One point, flagged by two tests, counts once.
    EXPECT_EQ(pairs[4].value, "1 point fails tests 1 to 8 and MR; a stable process of 20 values "
                              "shows as many in 31 % of studies: no evidence against stability");
    EXPECT_EQ(pairs[5].name, "Price of the tests");
    EXPECT_EQ(pairs[5].value, "false alarm 85 % (se 0.3 %); power at a shift of 0.5 1 1.5 2 3 "
                              "sigma: 20 % 40 % 60 % 80 % 100 %; simulation, 20,000 replications");

    // With the furthest point's price: its own line, the point named as the chart's are.
    ChartPrice far = often;
    far.far = c.far;
    far.p_far = 0.5;
    pairs.clear();
    study_text_tests(&c, CHART_SET_ALL, &far, collect, &pairs);
    ASSERT_EQ(pairs.size(), 7u);
    EXPECT_EQ(pairs[6].name, "Furthest point");
    // (35.96 - 34.088) / (0.5726316 / 1.128) = 3.69 sigma_w.
    EXPECT_EQ(pairs[6].value, "3.7 sigma from the centre line (point 3); a stable process of 20 "
                              "values shows a point that far in 50 % of studies");

    // The moving ranges' test not chosen: not listed, not counted.
    const ChartPrice rare = price_of(0.05, 0.012);
    pairs.clear();
    study_text_tests(&c, CHART_SET_DEFAULT, &rare, collect, &pairs);
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[2].name, "I chart, test 1");
    EXPECT_EQ(pairs[3].value, "1 point fails test 1; a stable process of 20 values shows as many "
                              "in 1.2 % of studies: look for special causes before trusting the "
                              "indices");
    chart_free(&c);

    // Mean 4.1, MR-bar 36 / 9 = 4: limits 4.1 +- 10.64, nothing beyond any zone that a
    // test counts; 0 1 2 3 4 5 6 rise from number 3, so test 3 flags numbers 8 and 9, the
    // 6th and 7th rising point. Two points, plural; test 3 not chosen: none failed.
    const double rising[10] = {10, 0, 10, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(chart_compute(std::span<const double>(rising, 10), &c), 0);
    pairs.clear();
    study_text_tests(&c, CHART_SET_EIGHT, &often, collect, &pairs);
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[2].name, "I chart, test 3");
    EXPECT_EQ(pairs[2].value, "8 9");
    EXPECT_EQ(pairs[3].value, "2 points fail tests 1 to 8; a stable process of 10 values shows as "
                              "many in 31 % of studies: no evidence against stability");
    pairs.clear();
    study_text_tests(&c, CHART_SET_ZONES, &rare, collect, &pairs);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[2].value, "no chosen test failed (tests 1, 2, 5 and 6); a stable process of "
                              "10 values fails one of them in 5.0 % of studies");
    chart_free(&c);

    // No price (not computed): the verdict says what the chart shows, without the price line.
    const double one[1] = {4};
    ASSERT_EQ(chart_compute(std::span<const double>(one, 1), &c), 0);
    pairs.clear();
    study_text_tests(&c, CHART_SET_DEFAULT, nullptr, collect, &pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].value, "no tests for special causes: n < 2");
    chart_free(&c);
}

// A list of more than CHART_TEXT_CAP points ends with how many more there are.
TEST(StudyText, LongListCapped)
{
    std::vector<double> v(5000);
    for (int i = 0; i < 5000; i++)
        v[i] = i % 2 == 0 ? 0.0 : 1.0; // alternating: test 4 flags every point from the 14th
    Chart c;
    ASSERT_EQ(chart_compute(v, &c), 0);
    std::vector<Pair> pairs;
    study_text_tests(&c, 0x0008, nullptr, collect, &pairs);
    ASSERT_EQ(pairs.size(), 4u);
    std::string want;
    for (int i = 13; i < 53; i++)
        want.append(i == 13 ? "" : " ").append(std::to_string(i));
    EXPECT_EQ(pairs[2].value, want + " and 4,947 more");
    // Named by the installed namer, as the shell names rows from 1 or by their labels.
    point_name_set_hook([](int index, char *buf, size_t size) {
        fmt_snprintf(buf, size, "part-%05d", index + 1);
    });
    pairs.clear();
    study_text_tests(&c, 0x0008, nullptr, collect, &pairs);
    point_name_set_hook(nullptr);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[2].value.rfind("part-00014 part-00015 ", 0), 0u) << pairs[2].value;
    EXPECT_NE(pairs[2].value.find(" part-00053 and 4,947 more"), std::string::npos);
    chart_free(&c);
}

// The shell's section: heading, the limits (the target's origin said), the figures and
// the tests as "name = value" lines, an empty line at the end.
TEST(StudyText, CapabilitySection)
{
    StudyLimits two = {1, 32, 1, 36, 1, 34};
    StudyFigures f;
    ASSERT_EQ(study_figures(std::span<const double>(viscosity, 20), &two, &f), 0);
    Chart c;
    ASSERT_EQ(chart_compute(std::span<const double>(viscosity, 20), &c), 0);
    FILE *out = std::tmpfile();
    const ChartPrice price = price_of(0.23, 0.31);
    StudyShown shown = {&two, 1, nullptr, nullptr, nullptr, CHART_SET_DEFAULT, &price, nullptr, nullptr};
    ASSERT_EQ(report_study(out, &shown, &f, &c), 0);
    std::string text = fake_read_stream(out);
    std::fclose(out);
    const char *head = "Capability...\n"
                       "Number of values n = 20\n"
                       "Mean = 34.088\n"
                       "LSL = 32\n"
                       "USL = 36\n"
                       "Target = 34, midway between the limits\n"
                       "Mean moving range MR-bar = 0.5726316\n"
                       "Within sigma, MR-bar / 1.128 = 0.5076521\n"
                       "Cp = 1.313\n"
                       "CPL = 1.371\n"
                       "CPU = 1.255\n"
                       "Cpk = 1.255\n";
    EXPECT_EQ(text.compare(0, std::strlen(head), head), 0) << text;
    EXPECT_NE(text.find("\nCpm = 1.186\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nI chart, test 1 = 3\n"), std::string::npos) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");

    StudyLimits lower = {1, 33, 0, 0, 0, 0};
    shown = {&lower, 0, nullptr, nullptr, nullptr, CHART_SET_DEFAULT, &price, nullptr, nullptr};
    out = std::tmpfile();
    ASSERT_EQ(report_study(out, &shown, &f, &c), 0);
    text = fake_read_stream(out);
    std::fclose(out);
    chart_free(&c);
    EXPECT_NE(text.find("\nLSL = 33\nUSL = none\nTarget = none\n"), std::string::npos) << text;
}

// Subgroups of many sizes: the sizes that fit are listed, the most common first, and the
// cut is marked rather than the list looking whole.
TEST(StudyText, ManySubgroupSizesMarkTheCut)
{
    std::vector<int> starts;
    int total = 0;
    for (int n = 1; n <= 40; n++) { // one subgroup of each size 1 to 40, two of 40
        starts.push_back(total);
        total += n;
    }
    starts.push_back(total);
    total += 40;
    Subgroups g;
    ASSERT_EQ(subgroup_from_starts(starts.data(), static_cast<int>(starts.size()), total, &g), 0);
    SubgroupWithin w = {FIGURE_TOO_FEW, SUBGROUP_POOLED, NAN, NAN, NAN, NAN, NAN};
    const SubgroupShown shown = {&g, &w, SUBGROUP_CHART_S, nullptr, 0.0};
    std::vector<Pair> got;
    interval_text_subgroups(&shown, collect, &got);
    subgroup_free(&g);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].name, "Subgroups");
    EXPECT_EQ(got[0].value.rfind("2 of 40, 1 of 1, 1 of 2, ", 0), 0u) << got[0].value;
    EXPECT_EQ(got[0].value.substr(got[0].value.size() - 5), ", ...") << got[0].value;
}
