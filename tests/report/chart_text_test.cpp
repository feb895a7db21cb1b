#include "report/chart_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A chart whose tests fired as listed, built by hand: the words do not depend on how.
// The points stay in the caller's lists, which must outlive the chart.
namespace {
struct Fired {
    int test, chart;
    std::vector<int> points;
};
struct Built {
    Chart chart;
    std::vector<uint16_t> flags;
};
} // namespace

static void
build(const std::vector<Fired> &fired, int n, int status, Built *out)
{
    out->chart = Chart{};
    out->chart.status = status;
    out->chart.n = n;
    out->flags.assign(n, 0);
    out->chart.flags = status == FIGURE_OK ? out->flags.data() : nullptr;
    for (const Fired &f : fired) {
        ChartFired &cf = out->chart.fired[out->chart.fired_count++];
        cf = ChartFired{f.test, f.chart, static_cast<int>(f.points.size()), f.points.data()};
        for (int p : f.points)
            out->flags[p] |= f.chart == CHART_MR ? CHART_MR_BIT : 1u << (f.test - 1);
    }
}

TEST(ChartText, TheTestsThatFired)
{
    const std::vector<Fired> shift = {{1, CHART_I, {2, 3, 22, 23}}};
    const std::vector<Fired> three = {
        {1, CHART_I, {3}}, {5, CHART_I, {3, 8}}, {1, CHART_MR, {3, 4}}};
    std::vector<Fired> many = {{1, CHART_I, {}}, {2, CHART_I, {}}};
    for (int i = 0; i < 32035; i++)
        many[0].points.push_back(i);
    for (int i = 0; i < 41; i++)
        many[1].points.push_back(100 + i);
    std::string first40 = "Test 1:";
    for (int i = 0; i < 40; i++)
        first40.append(" ").append(std::to_string(i));
    std::string capped = first40 + " and 31,995 more; Test 2:";
    for (int i = 0; i < 40; i++)
        capped.append(" ").append(std::to_string(100 + i));
    capped += " and 1 more";
    const struct {
        const char *name;
        const std::vector<Fired> *fired;
        int status;
        uint16_t tests;
        int cap;
        size_t size;
        const char *text;
    } cases[] = {
        {"none", nullptr, FIGURE_OK, CHART_SET_ALL, 0, 200, "no chosen test failed"},
        {"all equal", nullptr, FIGURE_SIGMA_ZERO, CHART_SET_ALL, 0, 200, "no chosen test failed"},
        {"one test", &shift, FIGURE_OK, CHART_SET_DEFAULT, 0, 200, "Test 1: 2 3 22 23"},
        // The tests of the individuals in order, then the moving ranges.
        {"both charts", &three, FIGURE_OK, CHART_SET_ALL, 0, 200,
         "Test 1: 3; Test 5: 3 8; MR test 1: 3 4"},
        // Only the chosen tests are listed; none of them fired is said so.
        {"chosen", &three, FIGURE_OK, CHART_SET_ZONES, 0, 200, "Test 1: 3; Test 5: 3 8"},
        {"chosen none", &three, FIGURE_OK, 0x0040, 0, 200, "no chosen test failed"},
        // Cut after the last number with room for the mark; exactly enough needs none.
        {"cut", &three, FIGURE_OK, CHART_SET_ALL, 0, 25, "Test 1: 3; Test 5: 3 ..."},
        {"just fits", &three, FIGURE_OK, CHART_SET_ALL, 0, 39,
         "Test 1: 3; Test 5: 3 8; MR test 1: 3 4"},
        {"one short", &three, FIGURE_OK, CHART_SET_ALL, 0, 38, "Test 1: 3; Test 5: 3 8 ..."},
        {"too few", nullptr, FIGURE_TOO_FEW, CHART_SET_ALL, 0, 200, "no chosen test failed"},
        // 40 numbers a test, then how many more, with the thousands marked; 41 is one more.
        {"capped", &many, FIGURE_OK, 0x0003, 40, 2000, capped.c_str()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        static const std::vector<Fired> nothing;
        build(c.fired != nullptr ? *c.fired : nothing, 40000, c.status, &b);
        std::vector<char> buf(c.size, '#');
        chart_text_fired(&b.chart, c.tests, c.cap, buf.data(), buf.size());
        EXPECT_STREQ(buf.data(), c.text);
    }
}

TEST(ChartText, SetNames)
{
    // The MR bit is test 1 on the second chart: the moving ranges, or under subgroups' means
    // their ranges or deviations.
    const struct {
        uint16_t tests;
        const char *spread;
        const char *name;
    } cases[] = {
        {CHART_SET_DEFAULT, "MR", "test 1"},
        {0x0011, "MR", "tests 1 and 5"},
        {CHART_SET_ZONES, "MR", "tests 1, 2, 5 and 6"},
        {CHART_SET_EIGHT, "MR", "tests 1 to 8"},
        {CHART_SET_ALL, "MR", "tests 1 to 8 and MR"},
        {CHART_SET_ALL, "R", "tests 1 to 8 and R"},
        {0x0001 | CHART_MR_BIT, "S", "tests 1 and S"},
        {0x00B7, "MR", "tests 1 to 3, 5, 6 and 8"}, // a run of three or more as "a to b"
        {CHART_MR_BIT, "MR", "the MR test"},
        {CHART_MR_BIT, "S", "the S test"},
        {0, "R", "no test"},
    };
    for (const auto &c : cases) {
        char buf[64];
        chart_text_set_name(c.tests, c.spread, buf, sizeof buf);
        EXPECT_STREQ(buf, c.name) << std::hex << c.tests;
    }
    // The screen's T key steps through the four sets and round; any other set starts over.
    uint16_t set = CHART_SET_DEFAULT;
    for (uint16_t want : {CHART_SET_ZONES, CHART_SET_EIGHT, CHART_SET_ALL, CHART_SET_DEFAULT}) {
        set = chart_set_next(set);
        EXPECT_EQ(set, want);
    }
    EXPECT_EQ(chart_set_next(0x0011), CHART_SET_DEFAULT);
}

// Two digits of a percentage; below 1 %, one significant digit; above 99 %, one digit of
// what is left; 0 and 1 as they are.
TEST(ChartText, Percent)
{
    const struct {
        double share;
        const char *text;
    } cases[] = {
        {0.23688, "24"}, {0.31, "31"},       {0.044, "4.4"},   {0.0996, "10"},
        {0.0101, "1.0"}, {0.002, "0.2"},     {0.00096, "0.1"}, {0.00005, "0.005"},
        {0.997, "99.7"}, {0.99985, "99.98"}, {0.9951, "99.5"}, {0.993, "99.3"},
        {0.0, "0"},      {1.0, "100"},       {0.5, "50"},      {0.00954, "1.0"},
    };
    for (const auto &c : cases) {
        char buf[32];
        chart_text_percent(c.share, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.share;
    }
}

// The verdict's three forms, word for word as the study names them, at n = 100, and the
// fourth where only the furthest point makes the alarm.
TEST(ChartText, Verdicts)
{
    std::vector<Fired> three = {{1, CHART_I, {10, 40, 70}}};
    std::vector<Fired> one = {{1, CHART_I, {42}}};
    std::vector<Fired> twelve = {{1, CHART_I, {5, 6, 7, 8, 9, 10}},
                                 {5, CHART_I, {9, 10, 20, 21, 22, 23, 30, 31}},
                                 {2, CHART_I, {50, 51, 52}}};
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = PRICE_REPLICATIONS;
    price.method = PRICE_DIRECT;
    const struct {
        const std::vector<Fired> *fired;
        uint16_t tests;
        double false_alarm, p;
        const char *verdict;
        double p_far = NAN, far = NAN; // NaN: no far rule
    } cases[] = {
        {nullptr, CHART_SET_DEFAULT, 0.23, 1.0,
         "no chosen test failed (test 1); a stable process of 100 values fails it in 23 % of "
         "studies"},
        {&three, CHART_SET_DEFAULT, 0.23, 0.31,
         "3 points fail test 1; a stable process of 100 values shows as many in 31 % of studies: "
         "no evidence against stability"},
        // Six flagged by test 1, eight by test 5, two of them by both: twelve points; test 2
        // not chosen.
        {&twelve, 0x0011, 0.4, 0.002,
         "12 points fail tests 1 and 5; a stable process of 100 values shows as many in 0.2 % of "
         "studies: look for special causes before trusting the indices"},
        // p exactly at 0.05 is no evidence yet.
        {&three, CHART_SET_DEFAULT, 0.23, 0.05,
         "3 points fail test 1; a stable process of 100 values shows as many in 5.0 % of studies: "
         "no evidence against stability"},
        {nullptr, CHART_SET_ALL, 0.85, 1.0,
         "no chosen test failed (tests 1 to 8 and MR); a stable process of 100 values fails one "
         "of them in 85 % of studies"},
        // One gross error: few points, but further out than stable samples put any.
        {&one, CHART_SET_DEFAULT, 0.23, 0.23,
         "1 point fails test 1, 10.3 sigma from the centre line; a stable process of 100 values "
         "shows a point that far in none of 20,000 studies: look for special causes before "
         "trusting the indices",
         0.0, 10.26},
        {&three, CHART_SET_DEFAULT, 0.23, 0.31,
         "3 points fail test 1, the furthest 5.6 sigma from the centre line; a stable process "
         "of 100 values shows a point that far in 0.4 % of studies: look for special causes "
         "before trusting the indices",
         0.004, 5.6},
        // p_far exactly at 0.01 is not far enough; where the count decides, its words stand.
        {&one, CHART_SET_DEFAULT, 0.23, 0.23,
         "1 point fails test 1; a stable process of 100 values shows as many in 23 % of "
         "studies: no evidence against stability",
         0.01, 4.1},
        {&twelve, 0x0011, 0.4, 0.002,
         "12 points fail tests 1 and 5; a stable process of 100 values shows as many in 0.2 % of "
         "studies: look for special causes before trusting the indices",
         0.0, 12.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verdict);
        Built b;
        static const std::vector<Fired> nothing;
        build(c.fired != nullptr ? *c.fired : nothing, 100, FIGURE_OK, &b);
        price.false_alarm = c.false_alarm;
        price.p = c.p;
        price.p_far = c.p_far;
        price.far = c.far;
        char buf[256];
        chart_text_verdict(&b.chart, c.tests, &price, buf, sizeof buf);
        EXPECT_STREQ(buf, c.verdict);
    }
    // A million values: the thousands marked.
    Built b;
    build(three, 1000000, FIGURE_OK, &b);
    price.p = 0.5;
    price.p_far = NAN;
    char buf[256];
    chart_text_verdict(&b.chart, CHART_SET_DEFAULT, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "3 points fail test 1; a stable process of 1,000,000 values shows as many in "
                      "50 % of studies: no evidence against stability");
}

// The price in one line: every replication alike gives a binomial se of 0, said as a bound;
// the long samples' method after the replications.
TEST(ChartText, PriceLine)
{
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = 200;
    price.false_alarm = 1.0;
    price.se = 0.0;
    price.method = PRICE_NORMAL_K;
    for (int j = 0; j < PRICE_SHIFTS; j++) {
        price.shift[j] = PRICE_SHIFT[j];
        price.power[j] = 1.0;
    }
    char buf[256];
    chart_text_price(&price, buf, sizeof buf);
    EXPECT_STREQ(buf,
                 "false alarm 100 % (se below 0.5 %); power at a shift of 0.5 1 1.5 2 3 sigma: "
                 "100 % 100 % 100 % 100 % 100 %; simulation, 200 replications; p from a "
                 "normal approximation of K");
    price.status = FIGURE_TOO_FEW;
    chart_text_price(&price, buf, sizeof buf);
    EXPECT_STREQ(buf, "no price: too few values");
}

// What no replication showed is said as such, not as "0 %"; a normal K's far tail as a
// bound; counts of points grouped by thousands like the rest.
TEST(ChartText, VerdictsAtTheEdges)
{
    std::vector<Fired> many = {{1, CHART_I, {}}};
    for (int i = 0; i < 2730; i++)
        many[0].points.push_back(i * 3);
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = PRICE_REPLICATIONS;
    price.method = PRICE_DIRECT;
    char buf[256];
    Built b;
    build(many, 10000, FIGURE_OK, &b);
    price.p = 0.0;
    chart_text_verdict(&b.chart, CHART_SET_DEFAULT, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "2,730 points fail test 1; a stable process of 10,000 values shows as many "
                      "in none of 20,000 studies: look for special causes before trusting the "
                      "indices");
    price.p = 3e-12;
    chart_text_verdict(&b.chart, CHART_SET_DEFAULT, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "2,730 points fail test 1; a stable process of 10,000 values shows as many "
                      "in less than 0.001 % of studies: look for special causes before trusting "
                      "the indices");
    Built none;
    build({}, 10, FIGURE_OK, &none);
    price.false_alarm = 0.0; // test 7 needs 15 points in a row: 10 never fail it
    chart_text_verdict(&none.chart, 0x0040, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "no chosen test failed (test 7); a stable process of 10 values fails it in "
                      "none of 20,000 studies");
    // One point (known limits; one subgroup) is one value, not "1 values".
    Built single;
    build({}, 1, FIGURE_OK, &single);
    chart_text_verdict(&single.chart, CHART_SET_DEFAULT, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "no chosen test failed (test 1); a stable process of 1 value fails it in "
                      "none of 20,000 studies");
    single.chart.kind = CHART_KIND_XBAR_R;
    chart_text_verdict(&single.chart, CHART_SET_DEFAULT, &price, buf, sizeof buf);
    EXPECT_STREQ(buf, "no chosen test failed (test 1); a stable process of 1 subgroup fails it in "
                      "none of 20,000 studies");
}

// The note that the price is that of normal data: only where the normality test rejects
// the data and there is a price.
TEST(ChartText, PriceNote)
{
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = PRICE_REPLICATIONS;
    char buf[200];
    chart_text_price_note(&price, 6.6e-5, buf, sizeof buf);
    EXPECT_STREQ(buf, "the price is that of normal data, which the normality test rejects here "
                      "(p = 6.6e-005): the verdict may be far off");
    for (double p : {0.05, 0.4, static_cast<double>(NAN)}) {
        chart_text_price_note(&price, p, buf, sizeof buf);
        EXPECT_STREQ(buf, "") << p;
    }
    chart_text_price_note(nullptr, 1e-9, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}
