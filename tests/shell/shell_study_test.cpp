#include "shell/shell_study.h"

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/mem.h"
#include "report/chart_text.h"
#include "report/study_text.h"
#include "shell/shell_conclude.h"

namespace {
struct LimitCase {
    const char *name;
    int with_lsl, with_usl, with_target;
    double lsl, usl, target;
    StudyLimits want;
    int want_midpoint, want_one_sided, want_asked;
};
} // namespace

// The limits of the command line: the start-up 0, 100 and 50 only with no limit at all;
// two limits without a target take their midpoint; one limit is a one-sided
// specification, with a target only when one is given.
static const LimitCase limit_cases[] = {
    {"nothing given", 0, 0, 0, 0, 0, 0, {1, 0, 1, 100, 1, 50}, 0, 0, 0},
    {"a target alone", 0, 0, 1, 0, 0, 7, {1, 0, 1, 100, 1, 7}, 0, 0, 1},
    {"two limits", 1, 1, 0, 49, 51, 0, {1, 49, 1, 51, 1, 50}, 1, 0, 1},
    {"two limits and a target", 1, 1, 1, 49, 51, 49.5, {1, 49, 1, 51, 1, 49.5}, 0, 0, 1},
    {"inverted: raised, then halved", 1, 1, 0, 60, 40, 0, {1, 60, 1, 60, 1, 60}, 1, 0, 1},
    {"the widest limits",
     1,
     1,
     0,
     -1e308,
     1.5e308,
     0,
     {1, -1e308, 1, 1.5e308, 1, 0.25e308},
     1,
     0,
     1},
    {"upper alone", 0, 1, 0, 0, 51, 0, {0, 0, 1, 51, 0, 0}, 0, 1, 1},
    {"lower alone with a target", 1, 0, 1, 49, 0, 52, {1, 49, 0, 0, 1, 52}, 0, 1, 1},
};

// The options with these limits given, the rest as a bare --report has them.
static CliOptions
options(int with_lsl, int with_usl, int with_target, double lsl, double usl, double target)
{
    CliOptions opt{};
    opt.with_lsl = with_lsl;
    opt.with_usl = with_usl;
    opt.with_target = with_target;
    opt.lsl = lsl;
    opt.usl = usl;
    opt.target = target;
    return opt;
}

TEST(ShellStudy, LimitsOfTheCommandLine)
{
    for (const LimitCase &c : limit_cases) {
        SCOPED_TRACE(c.name);
        CliOptions opt = options(c.with_lsl, c.with_usl, c.with_target, c.lsl, c.usl, c.target);
        ShellStudy st;
        shell_study_limits(&opt, &st);
        const StudyLimits &l = st.limits;
        EXPECT_EQ(l.has_lsl, c.want.has_lsl);
        EXPECT_EQ(l.has_usl, c.want.has_usl);
        EXPECT_EQ(l.has_target, c.want.has_target);
        if (l.has_lsl) {
            EXPECT_EQ(l.lsl, c.want.lsl);
        }
        if (l.has_usl) {
            EXPECT_EQ(l.usl, c.want.usl);
        }
        if (l.has_target) {
            EXPECT_DOUBLE_EQ(l.target, c.want.target);
        }
        EXPECT_EQ(st.target_is_midpoint, c.want_midpoint);
        EXPECT_EQ(st.one_sided, c.want_one_sided);
        EXPECT_EQ(st.asked, c.want_asked);
        shell_study_free(&st);
    }
}

static void
collect(const char *line, void *ctx)
{
    static_cast<std::vector<std::string> *>(ctx)->push_back(line);
}

// One line per reason, the keys in the order of the JSON; a group null as a whole for
// one reason is named once.
TEST(ShellStudy, NullsSaidOncePerReason)
{
    const double values[5] = {3, 4, 3, 5, 4};
    const double one[1] = {3};
    const double equal[3] = {3, 3, 3};
    const struct {
        const char *name;
        std::span<const double> v;
        CliOptions opt;
        std::vector<std::string> want;
    } cases[] = {
        {"two limits: nothing null",
         std::span<const double>(values, 5),
         options(1, 1, 0, 0, 9, 0),
         {}},
        {"upper alone, a target beyond it",
         std::span<const double>(values, 5),
         options(0, 1, 1, 0, 9, 10),
         {"within.cp, within.cpl, within.ppm.below, overall.pp, overall.ppl, "
          "overall.ppm.below: no lower limit",
          "overall.cpm: target above the upper limit"}},
        {"lower alone",
         std::span<const double>(values, 5),
         options(1, 0, 0, 1, 0, 0),
         {"within.cp, within.cpu, within.ppm.above, overall.pp, overall.ppu, "
          "overall.ppm.above: no upper limit",
          "overall.cpm: no target"}},
        {"one value",
         std::span<const double>(one, 1),
         CliOptions{},
         {"within, overall, chart.ucl, chart.lcl, chart.mr_center, chart.mr_ucl, chart.tests: "
          "n < 2"}},
        // All equal: the sigmas exist (0), the indices and ppm do not; Cpm does (off
        // target); the chart has its lines on the centre and no test.
        {"all equal",
         std::span<const double>(equal, 3),
         CliOptions{},
         {"within.cp, within.cpl, within.cpu, within.cpk, within.ppm.below, within.ppm.above, "
          "within.ppm.total, overall.pp, overall.ppl, overall.ppu, overall.ppk, "
          "overall.ppm.below, overall.ppm.above, overall.ppm.total: sigma is 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShellStudy st;
        shell_study_limits(&c.opt, &st);
        ASSERT_EQ(shell_study_compute(c.v, &st), 0);
        std::vector<std::string> lines;
        shell_study_nulls(&st, collect, &lines);
        EXPECT_EQ(lines, c.want);
        shell_study_free(&st);
    }
}

// ==== The verdict, tested as an estimator ====

// The study of values as the shell makes it with the chosen tests: the chart, the count and
// the price; the verdict's words into *verdict_out.
static void
verdict_of(const std::vector<double> &values, uint16_t tests, std::string *verdict_out,
           ChartPrice *price_out)
{
    CliOptions opt = {};
    opt.with_lsl = opt.with_usl = 1;
    opt.lsl = -10;
    opt.usl = 10;
    opt.tests = tests;
    ShellStudy st;
    shell_study_limits(&opt, &st);
    ASSERT_EQ(shell_study_compute(values, &st), 0);
    char verdict[256];
    chart_text_verdict(&st.chart, tests, &st.price, verdict, sizeof verdict);
    *verdict_out = verdict;
    if (price_out != nullptr) *price_out = st.price;
    shell_study_free(&st);
}

static constexpr char LOOK[] = "look for special causes";

// Stable samples of 100 with all eight tests: "look for special causes" at most 5 % of the
// time (p is a p-value: P(p < 0.05) <= 0.05 under stability), against 72 % of them that
// some test flags; a step of 2 sigma in the second half is found most of the time.
TEST(ShellStudyVerdict, RateOfAlarmsOnStableAndShiftedSamples)
{
    std::mt19937_64 rng(2027);
    std::normal_distribution<double> normal(0.0, 1.0);
    static constexpr int SAMPLES = 300;
    int alarms[2] = {0, 0}, flagged = 0;
    // p depends on the count only: one price per count seen, as the program would find it.
    std::map<int, double> p_of;
    for (int shifted = 0; shifted < 2; shifted++)
        for (int k = 0; k < SAMPLES; k++) {
            std::vector<double> v(100);
            for (int i = 0; i < 100; i++)
                v[i] = normal(rng) + (shifted && i >= 50 ? 2.0 : 0.0);
            Chart c;
            ASSERT_EQ(chart_compute(v, &c), 0);
            const int seen = chart_count_chosen(&c, CHART_SET_EIGHT);
            chart_free(&c);
            if (!shifted && seen > 0) flagged++;
            if (p_of.count(seen) == 0) {
                const PricePlan plan = {100, CHART_SET_EIGHT, 0, seen};
                ChartPrice price;
                ASSERT_EQ(chart_price(&plan, 8, &price), 0);
                p_of[seen] = price.p;
            }
            if (p_of[seen] < 0.05) alarms[shifted]++;
        }
    const double stable_rate = static_cast<double>(alarms[0]) / SAMPLES;
    EXPECT_LE(stable_rate, 0.05 + 3 * std::sqrt(0.05 * 0.95 / SAMPLES));
    EXPECT_GT(static_cast<double>(flagged) / SAMPLES, 0.6); // what the old verdict called unstable
    EXPECT_GT(static_cast<double>(alarms[1]) / SAMPLES, 0.8);

    // The words follow p: one sample of each kind through the shell's own study.
    std::string verdict;
    std::vector<double> calm(100), step(100);
    for (int i = 0; i < 100; i++) {
        calm[i] = normal(rng);
        step[i] = normal(rng) + (i >= 50 ? 3.0 : 0.0);
    }
    verdict_of(step, CHART_SET_EIGHT, &verdict, nullptr);
    EXPECT_NE(verdict.find(LOOK), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("a stable process of 100 values shows as many in"), std::string::npos);
}

// The price of stable samples of n for the chosen tests, as the program finds it for any
// data: p by the count seen (one price per count), p_far from one run's furthest points.
namespace {
struct Prices {
    int n;
    uint16_t tests;
    PriceRun far_run;
    std::map<int, double> p_of;
};
} // namespace

static void
prices_begin(int n, uint16_t tests, Prices *out)
{
    out->n = n;
    out->tests = tests;
    const PricePlan plan = {n, tests, 0, 1, 0.0};
    ASSERT_EQ(chart_price_begin(&plan, &out->far_run), 0);
    while (chart_price_step(&out->far_run, 8, 0) == 0)
        ;
}

// Whether the verdict on v says to look for special causes, as chart_price_alarm decides.
static bool
look_of(const std::vector<double> &v, Prices *pr)
{
    Chart c;
    EXPECT_EQ(chart_compute(v, &c), 0);
    const int seen = chart_count_chosen(&c, pr->tests);
    if (pr->p_of.count(seen) == 0) {
        const PricePlan plan = {pr->n, pr->tests, 0, seen};
        ChartPrice price;
        EXPECT_EQ(chart_price(&plan, 8, &price), 0);
        pr->p_of[seen] = price.p;
    }
    ChartPrice price = {};
    price.status = FIGURE_OK;
    price.replications = pr->far_run.replications;
    price.p = pr->p_of[seen];
    price.far = c.far;
    price.p_far = chart_price_p_far(&pr->far_run, c.far);
    chart_free(&c);
    return chart_price_alarm(&price, seen) == 1;
}

// The verdict with the furthest point, as an estimator: on stable normal samples of 25,
// 100 and 1100 "look for special causes" stays within 5 % + 3 se for test 1 alone and for
// all eight (the far rule adds at most its 1 % to the count's alarms); one value planted
// at +6 or +10 sigma among 100 is found nearly always, though test 1 flags it alone.
TEST(ShellStudyVerdict, GrossErrorsFoundStableSamplesLeftAlone)
{
    static constexpr int SAMPLES = 300;
    const double bound = 0.05 + 3 * std::sqrt(0.05 * 0.95 / SAMPLES);
    std::mt19937_64 rng(1027);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int n : {25, 100, 1100})
        for (uint16_t tests : {CHART_SET_DEFAULT, CHART_SET_EIGHT}) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", tests 0x" << std::hex << tests);
            Prices pr;
            prices_begin(n, tests, &pr);
            int looks = 0, gross[2] = {0, 0};
            std::vector<double> v(n);
            for (int k = 0; k < SAMPLES; k++) {
                for (double &x : v)
                    x = normal(rng);
                looks += look_of(v, &pr);
                if (n != 100) continue;
                const int at = static_cast<int>(rng() % n);
                for (int g = 0; g < 2; g++) {
                    v[at] = g == 0 ? 6.0 : 10.0;
                    gross[g] += look_of(v, &pr);
                }
            }
            chart_price_end(&pr.far_run);
            EXPECT_LE(static_cast<double>(looks) / SAMPLES, bound);
            if (n == 100) {
                EXPECT_GE(gross[0], SAMPLES * 95 / 100) << "+6 sigma";
                EXPECT_GE(gross[1], SAMPLES * 99 / 100) << "+10 sigma";
            }
        }

    // The words: one gross error through the shell's own study.
    std::vector<double> v(100);
    for (double &x : v)
        x = normal(rng);
    v[37] = 10.0;
    std::string verdict;
    verdict_of(v, CHART_SET_DEFAULT, &verdict, nullptr);
    EXPECT_EQ(verdict.rfind("1 point fails test 1, ", 0), 0u) << verdict;
    EXPECT_NE(verdict.find(" sigma from the centre line; a stable process of 100 values shows a "
                           "point that far in none of 20,000 studies: look for special causes"),
              std::string::npos)
        << verdict;
}

// Stable files of 10^6 values: p above 0.05 for most seeds, so no alarm; the price comes
// from fewer replications and says so; the text lists 40 numbers of test 1 and how many more.
TEST(ShellStudyVerdict, StableMillionValues)
{
    std::normal_distribution<double> normal(50.0, 2.0);
    std::vector<double> v(1000000);
    int calm = 0;
    static constexpr int SEEDS = 4;
    for (int seed = 0; seed < SEEDS; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937_64 rng(seed);
        for (double &x : v)
            x = normal(rng);
        std::string verdict;
        ChartPrice price;
        verdict_of(v, CHART_SET_DEFAULT, &verdict, &price);
        EXPECT_STREQ(price.method, PRICE_NORMAL_K);
        EXPECT_EQ(price.replications, 200);
        EXPECT_EQ(price.false_alarm, 1.0);
        if (verdict.find("no evidence against stability") != std::string::npos) calm++;
    }
    EXPECT_GE(calm, SEEDS - 1);

    CliOptions opt = {};
    opt.with_usl = 1;
    opt.usl = 60;
    opt.tests = CHART_SET_DEFAULT;
    ShellStudy st;
    shell_study_limits(&opt, &st);
    ASSERT_EQ(shell_study_compute(v, &st), 0);
    std::vector<std::string> lines;
    study_text_tests(
        &st.chart, st.tests, &st.price,
        [](const char *name, const char *value, void *ctx) {
            static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(name) + " = " +
                                                                    value);
        },
        &lines);
    shell_study_free(&st);
    ASSERT_GE(lines.size(), 3u);
    const std::string &list = lines[2];
    EXPECT_EQ(list.rfind("I chart, test 1 = ", 0), 0u) << list;
    EXPECT_LT(list.size(), 400u);
    EXPECT_NE(list.find(" more"), std::string::npos) << list;
}

// Each allocation of the study refused in turn: the study says it has no memory, or stands
// with its chart and without the price, whose verdict then gives the count alone.
TEST(ShellStudyVerdict, RefusedAllocations)
{
    std::vector<double> v(200);
    for (int i = 0; i < 200; i++)
        v[i] = i == 50 ? 9.0 : std::sin(i * 0.7);
    static int countdown;
    int without_price = 0;
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " refused");
        CliOptions opt = {};
        opt.with_usl = 1;
        opt.usl = 20;
        ShellStudy st;
        shell_study_limits(&opt, &st);
        countdown = k;
        mem_set_refuse_hook([](size_t) { return countdown-- == 0; });
        const int rc = shell_study_compute(v, &st);
        mem_set_refuse_hook(nullptr);
        if (rc == 0 && st.chart.status == FIGURE_OK) {
            char verdict[256];
            chart_text_verdict(&st.chart, st.tests, &st.price, verdict, sizeof verdict);
            if (st.price.status != FIGURE_OK) {
                without_price++;
                EXPECT_STREQ(verdict, "1 point fails test 1");
            } else {
                // The point at 9 lies further out than any stable sample's.
                EXPECT_EQ(std::string(verdict).rfind("1 point fails test 1, 19.2 sigma from the "
                                                     "centre line; a stable process",
                                                     0),
                          0u)
                    << verdict;
            }
        }
        shell_study_free(&st);
    }
    EXPECT_GT(without_price, 0);
}

// The suggestion's "make the process stable first" and the verdict's "look for special
// causes" are one conclusion: on stable, shifted and skewed samples, for each set of tests,
// they agree.
TEST(ShellStudyVerdict, SuggestionFollowsTheVerdict)
{
    std::mt19937_64 rng(28);
    std::normal_distribution<double> normal(0.0, 1.0);
    int alarms = 0, calm = 0;
    for (int k = 0; k < 24; k++) {
        std::vector<double> v(80);
        for (int i = 0; i < 80; i++) {
            const double z = normal(rng);
            v[i] = k % 3 == 0   ? 10.0 + z
                   : k % 3 == 1 ? 10.0 + z + (i >= 40 ? 1.5 : 0.0)
                                : std::exp(0.8 * z);
        }
        for (uint16_t tests : CHART_SET_CYCLE) {
            SCOPED_TRACE(testing::Message() << "sample " << k << ", tests 0x" << std::hex << tests);
            CliOptions opt = {};
            opt.with_usl = 1;
            opt.usl = 30;
            opt.tests = tests;
            ShellStudy st;
            shell_study_limits(&opt, &st);
            ASSERT_EQ(shell_study_compute(v, &st), 0);
            ShellConclusion *c = new ShellConclusion;
            ASSERT_EQ(shell_conclude(v, &opt, &st, 2, c), 0);
            char verdict[256];
            chart_text_verdict(&st.chart, tests, &st.price, verdict, sizeof verdict);
            const bool look = std::string(verdict).find(LOOK) != std::string::npos;
            EXPECT_EQ(c->fits.unstable != 0, look) << verdict;
            (look ? alarms : calm)++;
            delete c;
            shell_study_free(&st);
        }
    }
    EXPECT_GT(alarms, 0);
    EXPECT_GT(calm, 0);
}
