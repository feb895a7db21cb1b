#include "report/chart_text.h"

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
