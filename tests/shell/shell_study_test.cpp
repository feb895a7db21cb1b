#include "shell/shell_study.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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
