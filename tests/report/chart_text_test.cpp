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
    const struct {
        const char *name;
        const std::vector<Fired> *fired;
        int status;
        size_t size;
        const char *text;
    } cases[] = {
        {"none", nullptr, FIGURE_OK, 200, "no test for special causes failed"},
        {"all equal", nullptr, FIGURE_SIGMA_ZERO, 200, "no test for special causes failed"},
        {"one test", &shift, FIGURE_OK, 200, "Test 1: 2 3 22 23"},
        // The tests of the individuals in order, then the moving ranges.
        {"both charts", &three, FIGURE_OK, 200, "Test 1: 3; Test 5: 3 8; MR test 1: 3 4"},
        // Cut after the last number with room for the mark; exactly enough needs none.
        {"cut", &three, FIGURE_OK, 25, "Test 1: 3; Test 5: 3 ..."},
        {"just fits", &three, FIGURE_OK, 39, "Test 1: 3; Test 5: 3 8; MR test 1: 3 4"},
        {"one short", &three, FIGURE_OK, 38, "Test 1: 3; Test 5: 3 8 ..."},
        {"too few", nullptr, FIGURE_TOO_FEW, 200, "no test for special causes failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        static const std::vector<Fired> nothing;
        build(c.fired != nullptr ? *c.fired : nothing, 30, c.status, &b);
        std::vector<char> buf(c.size, '#');
        chart_text_fired(&b.chart, buf.data(), buf.size());
        EXPECT_STREQ(buf.data(), c.text);
    }
}
