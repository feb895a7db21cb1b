// The price of the chosen tests: the one-pass count against the chart's own tests, the
// false-alarm probabilities against published exact values and an independent simulation,
// the same figures on any thread count and step budget, and the long samples' method
// against direct simulation.
#include "stats/chart_price.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/mem.h"
#include "tests/stats/fake_waiter.h"

// Values that make ties, equal neighbours and points exactly on a zone line common: the
// places where a strict comparison or a window's edge could go one way or the other.
static std::vector<double>
awkward_sample(std::mt19937_64 *rng, int n)
{
    std::uniform_int_distribution<int> kind(0, 3), level(-8, 8);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> v(n);
    for (int i = 0; i < n; i++)
        v[i] = kind(*rng) == 0 ? normal(*rng) : level(*rng) * 0.5; // zones at 0, +-1, +-2, +-3
    return v;
}

// The eight tests as their rules read, one window at a time, for the one-pass loop to be
// held against: each point is the last of the pattern it completes; tests 5 and 6 count the
// points beyond in the window of 3 or 5 that ends at it; the MR test a range above mr_ucl.
static std::vector<uint16_t>
reference_flags(const std::vector<double> &v, double c, double s, double mr_ucl)
{
    const int n = static_cast<int>(v.size());
    std::vector<uint16_t> flags(n, 0);
    // How many points in a row, ending at i, satisfy ok(j) (and ok2(j - 1, j) for pairs).
    auto run = [&](int i, auto ok) {
        int k = 0;
        while (i - k >= 0 && ok(i - k))
            k++;
        return k;
    };
    auto beyond = [&](int i, int w, double lo, double hi, bool up) {
        int k = 0;
        for (int j = std::max(0, i - w + 1); j <= i; j++)
            k += up ? v[j] > hi : v[j] < lo;
        return k;
    };
    for (int i = 0; i < n; i++) {
        const double x = v[i];
        uint16_t f = 0;
        if (x > c + 3 * s || x < c - 3 * s) f |= 0x01;
        if (run(i, [&](int j) { return v[j] > c; }) >= 9 ||
            run(i, [&](int j) { return v[j] < c; }) >= 9)
            f |= 0x02;
        // Steps: points after the first rising (falling) strictly from the one before.
        const int up = run(i, [&](int j) { return j > 0 && v[j] > v[j - 1]; });
        const int down = run(i, [&](int j) { return j > 0 && v[j] < v[j - 1]; });
        if (up + 1 >= 6 || down + 1 >= 6) f |= 0x04;
        // Alternating: every step non-zero and each of the opposite sign to the one before.
        int alt = i > 0 && v[i] != v[i - 1] ? 2 : 1;
        for (int j = i - 1; alt >= 2 && j > 0; j--) {
            const double a = v[j] - v[j - 1], b = v[j + 1] - v[j];
            if (a == 0 || (a > 0) == (b > 0)) break;
            alt++;
        }
        if (alt >= 14) f |= 0x08;
        if ((x > c + 2 * s && beyond(i, 3, c - 2 * s, c + 2 * s, true) >= 2) ||
            (x < c - 2 * s && beyond(i, 3, c - 2 * s, c + 2 * s, false) >= 2))
            f |= 0x10;
        if ((x > c + s && beyond(i, 5, c - s, c + s, true) >= 4) ||
            (x < c - s && beyond(i, 5, c - s, c + s, false) >= 4))
            f |= 0x20;
        if (run(i, [&](int j) { return v[j] > c - s && v[j] < c + s; }) >= 15) f |= 0x40;
        if (run(i, [&](int j) { return v[j] > c + s || v[j] < c - s; }) >= 8) f |= 0x80;
        if (i > 0 && std::fabs(x - v[i - 1]) > mr_ucl) f |= CHART_MR_BIT;
        flags[i] = f;
    }
    return flags;
}

// Every point's chosen flags, the count and the first-flag answer of the one-pass loop
// (which the chart and the price share) as the rules give them, for every set of tests
// on random awkward samples, with the zones on the values' grid; and chart_flag_tests as
// the eight of them.
TEST(ChartFlagChosen, SameFlagsAsTheRules)
{
    std::mt19937_64 rng(27);
    for (int trial = 0; trial < 60; trial++) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const std::vector<double> v = awkward_sample(&rng, n);
        const double c = trial % 3 == 0 ? 0.0 : 0.5 * static_cast<int>(rng() % 3) - 0.5;
        const double s = trial % 2 == 0 ? 1.0 : 0.5 + 0.01 * static_cast<int>(rng() % 100);
        const double mr_ucl = 3.0 + 0.5 * static_cast<int>(rng() % 4);
        const std::vector<uint16_t> all = reference_flags(v, c, s, mr_ucl);
        std::vector<uint16_t> eight(n);
        chart_flag_tests(v, c, s, eight.data());
        for (int i = 0; i < n; i++)
            ASSERT_EQ(eight[i], all[i] & CHART_SET_EIGHT) << "trial " << trial << ", point " << i;
        for (int tests = 0; tests < 0x200; tests++) {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << ", tests 0x" << std::hex << tests);
            std::vector<uint16_t> mine(n, 0xFFFF);
            const int count =
                chart_flag_chosen(v, c, s, mr_ucl, static_cast<uint16_t>(tests), 0, mine.data());
            int want = 0;
            for (int i = 0; i < n; i++) {
                ASSERT_EQ(mine[i], all[i] & tests) << "point " << i;
                want += (all[i] & tests) != 0;
            }
            ASSERT_EQ(count, want);
            ASSERT_EQ(chart_flag_chosen(v, c, s, mr_ucl, static_cast<uint16_t>(tests), 1, nullptr),
                      want > 0 ? 1 : 0);
        }
    }
}

// The price of a plan on threads threads in steps of budget replications; reps 0 for the
// replications and method chart_price_begin picks, else normal_k says the method.
static ChartPrice
price_in_steps(const PricePlan *plan, int reps, int normal_k, int threads, int budget)
{
    PriceRun run;
    if (reps == 0)
        EXPECT_EQ(chart_price_begin(plan, &run), 0);
    else
        EXPECT_EQ(chart_price_begin_with(plan, reps, normal_k, &run), 0);
    double progress = 0.0;
    int steps = 0;
    while (chart_price_step(&run, threads, budget) == 0) {
        EXPECT_GT(chart_price_progress(&run), progress);
        progress = chart_price_progress(&run);
        steps++;
    }
    EXPECT_EQ(chart_price_progress(&run), 1.0);
    if (budget > 0 && budget < run.replications) {
        EXPECT_GT(steps, 0);
    }
    ChartPrice out;
    chart_price_result(&run, &out);
    chart_price_end(&run);
    chart_price_end(&run); // twice is safe
    return out;
}

static void
expect_same(const ChartPrice &a, const ChartPrice &b)
{
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.replications, b.replications);
    EXPECT_EQ(std::memcmp(&a.false_alarm, &b.false_alarm, sizeof a.false_alarm), 0);
    EXPECT_EQ(std::memcmp(&a.p, &b.p, sizeof a.p), 0);
    EXPECT_EQ(std::memcmp(a.power, b.power, sizeof a.power), 0);
    EXPECT_EQ(std::memcmp(&a.se, &b.se, sizeof a.se), 0);
    EXPECT_EQ(std::memcmp(&a.p_far, &b.p_far, sizeof a.p_far), 0);
    EXPECT_STREQ(a.method, b.method);
}

// Bit for bit the same figures on 1, 3 and 15 threads, in one call or in small steps, and
// on a second run; the long samples' method (normal K) too.
TEST(ChartPriceThreads, SameFiguresAnyThreadsAnyBudget)
{
    const struct {
        PricePlan plan;
        int reps; // 0: as chart_price_begin takes them
    } cases[] = {
        {{100, CHART_SET_EIGHT, 0, 3, 3.1}, 0},
        {{1100, CHART_SET_DEFAULT, 0, 0, 3.9}, 0},
        {{60, CHART_SET_ALL, 1, 1, 2.8}, 0},
        {{12007, CHART_SET_ZONES, 0, 160, 4.4}, 300},
    };
    for (const auto &c : cases) {
        const PricePlan plan = c.plan;
        SCOPED_TRACE(testing::Message()
                     << "n " << plan.n << ", tests 0x" << std::hex << plan.tests);
        const ChartPrice once = price_in_steps(&plan, c.reps, 1, 1, 0);
        EXPECT_EQ(once.status, FIGURE_OK);
        EXPECT_GT(once.p_far, 0.0); // a far that some samples reach, others not
        EXPECT_LT(once.p_far, 1.0);
        const struct {
            int threads, budget;
        } ways[] = {{3, 0}, {15, 0}, {15, 777}, {3, 1}, {1, 5000}};
        for (const auto &w : ways) {
            SCOPED_TRACE(testing::Message() << w.threads << " threads, budget " << w.budget);
            expect_same(once, price_in_steps(&plan, c.reps, 1, w.threads, w.budget));
        }
        expect_same(once, price_in_steps(&plan, c.reps, 1, 15, 0));
        if (c.reps == 0) {
            ChartPrice again;
            ASSERT_EQ(chart_price(&plan, 15, &again), 0);
            expect_same(once, again);
        }
    }
}

// A calling thread that sleeps while its helpers work (the browser's threaded build): keys
// end its steps early, the blocks the helpers took count at the next step, and the figures
// are the same bit for bit; a run ended while its helpers work gives them up safely.
TEST(ChartPriceThreads, KeysEndTheStepsOfASleepingCaller)
{
    const PricePlan plan = {100, CHART_SET_EIGHT, 0, 3, 3.1};
    const ChartPrice want = price_in_steps(&plan, 0, 1, 1, 0);
    for (int threads : {2, 3, 15})
        for (int every : {1, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, a key every " << every << " naps");
            fake_waiter(every);
            PriceRun run;
            ASSERT_EQ(chart_price_begin(&plan, &run), 0);
            int keys = 0;
            while (chart_price_step_or_key(&run, threads, 2000) == 0)
                keys += fake_key.exchange(0);
            ChartPrice got;
            chart_price_result(&run, &got);
            chart_price_end(&run);
            expect_same(want, got);
            EXPECT_GT(keys, 0);
            ASSERT_EQ(chart_price_begin(&plan, &run), 0);
            while (chart_price_step_or_key(&run, threads, 0) == 0 && fake_key.load() == 0)
                ;
            chart_price_end(&run); // its helpers may be at work still
            fake_waiter(0);
            expect_same(want, price_in_steps(&plan, 0, 1, threads, 0));
        }
    fake_waiter(-1);
}

// With no memory for the run, begin refuses and holds nothing; with none for the helpers'
// scratch, the calling thread does the work, to the same figures.
TEST(ChartPriceThreads, WithoutMemory)
{
    const PricePlan plan = {200, CHART_SET_ZONES, 0, 2};
    ChartPrice want;
    ASSERT_EQ(chart_price(&plan, 1, &want), 0);
    const long live = mem_live_blocks();
    PriceRun run;
    for (int refuse = 0; refuse < 3; refuse++) { // counts, scratch, the furthest points
        static int allowed;
        allowed = refuse;
        mem_set_refuse_hook([](size_t) { return allowed-- <= 0; });
        EXPECT_EQ(chart_price_begin(&plan, &run), -1);
        mem_set_refuse_hook(nullptr);
        EXPECT_EQ(run.counts, nullptr);
        EXPECT_EQ(mem_live_blocks(), live);
    }
    ASSERT_EQ(chart_price_begin(&plan, &run), 0);
    mem_set_refuse_hook([](size_t) { return true; });
    while (chart_price_step(&run, 8, 2000) == 0)
        ;
    mem_set_refuse_hook(nullptr);
    ChartPrice got;
    chart_price_result(&run, &got);
    chart_price_end(&run);
    expect_same(want, got);
    EXPECT_EQ(mem_live_blocks(), live);
}

// Too few values for limits: no price, and nothing held.
TEST(ChartPrice, TooFew)
{
    const PricePlan plans[] = {{1, CHART_SET_DEFAULT, 0, 0}, {0, CHART_SET_DEFAULT, 1, 0}};
    for (const PricePlan &plan : plans) {
        ChartPrice out;
        ASSERT_EQ(chart_price(&plan, 4, &out), 0);
        EXPECT_EQ(out.status, FIGURE_TOO_FEW);
        EXPECT_EQ(out.replications, 0);
    }
    // One value against known limits is a chart, and has a price.
    const PricePlan one = {1, CHART_SET_DEFAULT, 1, 0};
    ChartPrice out;
    ASSERT_EQ(chart_price(&one, 4, &out), 0);
    EXPECT_EQ(out.status, FIGURE_OK);
    EXPECT_NEAR(out.false_alarm, 0.0027, 4 * out.se);
}

// Known centre and sigma: the exact false-alarm probabilities published for the
// individuals chart (Markov-chain computations of the run rules), within 3 se.
TEST(ChartPrice, KnownLimitsMatchTheExactValues)
{
    const struct {
        int n;
        uint16_t tests;
        double exact;
    } cases[] = {
        {100, CHART_SET_DEFAULT, 0.23688},
        {100, CHART_SET_ZONES, 0.60107},
        {25, CHART_SET_DEFAULT, 0.06535},
        {25, CHART_SET_ZONES, 0.18960},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << ", tests 0x" << std::hex << c.tests);
        const PricePlan plan = {c.n, c.tests, 1, 0};
        ChartPrice out;
        ASSERT_EQ(chart_price(&plan, 15, &out), 0);
        EXPECT_EQ(out.replications, PRICE_REPLICATIONS);
        EXPECT_STREQ(out.method, PRICE_DIRECT);
        const double se = std::sqrt(c.exact * (1 - c.exact) / out.replications);
        EXPECT_NEAR(out.false_alarm, c.exact, 3 * se);
        EXPECT_NEAR(out.se, se, 0.05 * se);
        EXPECT_EQ(out.p, 1.0); // K >= 0 always
    }
}

// The furthest point's price. Known limits: a stable sample of n has no point d sigma out
// with probability (1 - 2 Q(d))^n exactly. Limits from each sample: a point further than
// 3 sigma_w is what test 1 flags, so p_far at 3 is test 1's false alarm (one replication
// of rounding either way allowed). Another chart, or test 1 not chosen: no p_far; the
// same run answers for any far.
TEST(ChartPrice, FurthestPointAgainstExactValues)
{
    const struct {
        int n, known;
        double far;
    } cases[] = {{25, 1, 3.0}, {25, 1, 3.5}, {100, 1, 3.5}, {100, 1, 4.0}, {1100, 1, 4.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << ", far " << c.far);
        const PricePlan plan = {c.n, CHART_SET_DEFAULT, c.known, 1, c.far};
        ChartPrice out;
        ASSERT_EQ(chart_price(&plan, 15, &out), 0);
        const double exact = 1.0 - std::pow(std::erf(c.far / std::sqrt(2.0)), c.n);
        const double se = std::sqrt(exact * (1 - exact) / out.replications);
        EXPECT_NEAR(out.p_far, exact, 3 * se);
        EXPECT_EQ(out.far, c.far);
    }
    for (int n : {25, 100, 1100}) {
        SCOPED_TRACE(testing::Message() << "limits from each sample, n " << n);
        PricePlan plan = {n, CHART_SET_DEFAULT, 0, 1, 3.0};
        PriceRun run;
        ASSERT_EQ(chart_price_begin(&plan, &run), 0);
        while (chart_price_step(&run, 15, 0) == 0)
            ;
        ChartPrice out;
        chart_price_result(&run, &out);
        EXPECT_NEAR(out.p_far, out.false_alarm, 1.5 / out.replications);
        // Further out, fewer samples reach: the run answers for any far.
        double last = 1.0;
        for (double far : {0.0, 2.0, 3.0, 3.5, 4.0, 5.0, 8.0}) {
            const double q = chart_price_p_far(&run, far);
            EXPECT_LE(q, last) << far;
            last = q;
        }
        EXPECT_EQ(chart_price_p_far(&run, 0.0), 1.0);
        EXPECT_EQ(chart_price_p_far(&run, 8.0), 0.0);
        chart_price_end(&run);
    }
    const PricePlan others[] = {{100, CHART_SET_ZONES & ~1u, 0, 1, 3.0},
                                {100, CHART_MR_BIT, 1, 1, 3.0},
                                {100, CHART_SET_DEFAULT, 0, 1}}; // far not given
    for (const PricePlan &plan : others) {
        ChartPrice out;
        ASSERT_EQ(chart_price(&plan, 15, &out), 0);
        EXPECT_TRUE(std::isnan(out.p_far)) << std::hex << plan.tests;
    }
}

// The alarm: p below PRICE_ALPHA (the count) or p_far below PRICE_FAR_ALPHA (the furthest
// point), only with a point flagged and a price; the far alarm where p_far alone decides.
TEST(ChartPrice, AlarmFromTheCountOrTheFurthestPoint)
{
    const struct {
        double p, p_far;
        int seen, alarm, far_alarm;
    } cases[] = {
        {0.30, 0.50, 1, 0, 0},  {0.049, 0.50, 1, 1, 0}, {0.05, 0.50, 2, 0, 0},
        {0.30, 0.009, 1, 1, 1}, {0.30, 0.01, 1, 0, 0},  {0.01, 0.0, 3, 1, 0},
        {0.30, NAN, 1, 0, 0},   {0.30, 0.0, 0, 0, 0},   {1.00, 0.0, 1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << ", p_far " << c.p_far << ", seen "
                                        << c.seen);
        ChartPrice price = {};
        price.status = FIGURE_OK;
        price.replications = PRICE_REPLICATIONS;
        price.p = c.p;
        price.p_far = c.p_far;
        EXPECT_EQ(chart_price_alarm(&price, c.seen), c.alarm);
        EXPECT_EQ(chart_price_far_alarm(&price, c.seen), c.far_alarm);
        price.replications = 0;
        EXPECT_EQ(chart_price_alarm(&price, c.seen), 0);
    }
    EXPECT_EQ(chart_price_alarm(nullptr, 3), 0);
}

// Limits from each sample: against tools/chart_price_ref.py, which draws with numpy's
// PCG64 and implements the tests on its own; 10^6 replications, so its se is a fifth of
// ours and both are counted. P(K >= 1), P(K >= 3) (p for 3 points seen) and the power at
// a shift of 1 sigma.
TEST(ChartPrice, SampleLimitsMatchAnIndependentSimulation)
{
    static constexpr struct {
        int n;
        uint16_t tests;
        double false_alarm, three, power1;
    } reference[] = {
        // /usr/bin/python3 tools/chart_price_ref.py 1000000 (numpy 1.24.2, PCG64 seed 20270104)
        {25, 0x001, 0.061228, 0.000148, 0.140464},  {25, 0x033, 0.143596, 0.012597, 0.413624},
        {25, 0x0FF, 0.202857, 0.027012, 0.451759},  {25, 0x1FF, 0.294733, 0.037716, 0.505654},
        {50, 0x001, 0.121847, 0.000411, 0.266475},  {50, 0x033, 0.307162, 0.044002, 0.731381},
        {50, 0x0FF, 0.430769, 0.101287, 0.773672},  {50, 0x1FF, 0.574693, 0.150579, 0.822249},
        {100, 0x001, 0.232352, 0.002754, 0.464398}, {100, 0x033, 0.552688, 0.138706, 0.944042},
        {100, 0x0FF, 0.715792, 0.295638, 0.961891}, {100, 0x1FF, 0.848612, 0.438972, 0.977019},
    };
    static constexpr double REF_REPS = 1e6;
    for (const auto &r : reference) {
        SCOPED_TRACE(testing::Message() << "n " << r.n << ", tests 0x" << std::hex << r.tests);
        const PricePlan plan = {r.n, r.tests, 0, 3};
        ChartPrice out;
        ASSERT_EQ(chart_price(&plan, 15, &out), 0);
        const double want[3] = {r.false_alarm, r.three, r.power1};
        const double got[3] = {out.false_alarm, out.p, out.power[1]};
        for (int k = 0; k < 3; k++) {
            const double q = want[k];
            const double se = std::sqrt(q * (1 - q) / out.replications + q * (1 - q) / REF_REPS);
            EXPECT_NEAR(got[k], want[k], 3 * se + 1e-9) << "figure " << k;
        }
    }
}

// Above PRICE_NORMAL_MIN values the price takes fewer replications and p from a normal
// K: checked where direct simulation is still affordable, at 10^4 and 10^5 values, for
// seen counts around K's mean, within 3 combined standard errors.
TEST(ChartPrice, LongSamplesMethodMatchesDirectSimulation)
{
    const struct {
        int n;
        uint16_t tests;
        int direct_reps; // of the direct simulation it is checked against
        int seen[3];
    } cases[] = {
        {10000, CHART_SET_DEFAULT, 20000, {22, 27, 33}},
        {10000, CHART_SET_ZONES, 4000, {120, 135, 150}},
        {100000, CHART_SET_DEFAULT, 2000, {250, 270, 290}},
    };
    for (const auto &c : cases) {
        for (int seen : c.seen) {
            SCOPED_TRACE(testing::Message() << "n " << c.n << ", tests 0x" << std::hex << c.tests
                                            << std::dec << ", seen " << seen);
            const PricePlan plan = {c.n, c.tests, 0, seen};
            // The long samples' method, with as few replications as it takes at 10^6.
            const ChartPrice approx = price_in_steps(&plan, 200, 1, 15, 0);
            ASSERT_STREQ(approx.method, PRICE_NORMAL_K);
            const ChartPrice direct = price_in_steps(&plan, c.direct_reps, 0, 15, 0);
            ASSERT_STREQ(direct.method, PRICE_DIRECT);
            const double se = std::hypot(approx.p_se, direct.p_se);
            EXPECT_NEAR(approx.p, direct.p, 3 * se);
            EXPECT_GT(approx.p_se, 0.0);
        }
    }
    // What begin picks for long samples: fewer replications, and only past 10^5 values,
    // where the share of them is coarse, the normal K.
    const struct {
        int n, reps, normal_k;
    } picks[] = {{10000, 20000, 0}, {20000, 10000, 0}, {100000, 2000, 0}, {1000000, 200, 1}};
    for (const auto &k : picks) {
        const PricePlan plan = {k.n, CHART_SET_DEFAULT, 0, 2};
        PriceRun run;
        ASSERT_EQ(chart_price_begin(&plan, &run), 0);
        EXPECT_EQ(run.replications, k.reps) << k.n;
        EXPECT_EQ(run.normal_k, k.normal_k) << k.n;
        chart_price_end(&run);
    }
    // The one-call price (the shell's) and another chart's price pick the same method as
    // begin: at 2 10^4 values p is still the share, though K averages far above 25. A
    // count of 30 or 40 flags stands in for the chart.
    const PriceChart many = {[](const double *v, int, const PriceChart *, double *, int, double,
                                double *) { return v[0] > 0.0 ? 40 : 30; },
                             nullptr, 0, 0};
    const PricePlan plan = {20000, CHART_SET_DEFAULT, 0, 2};
    ChartPrice price;
    ASSERT_EQ(chart_price_other(&plan, &many, 6, &price), 0);
    EXPECT_EQ(price.replications, 10000);
    EXPECT_STREQ(price.method, PRICE_DIRECT);
    PriceRun run;
    ASSERT_EQ(chart_price_begin_other(&plan, &many, &run), 0);
    EXPECT_EQ(run.normal_k, 0);
    chart_price_end(&run);
}
