#include "stats/study.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

// The expected figures were computed with mpmath 1.3.0 at 30 digits from the definitions,
// not from this code: MR-bar as the mean of |x_i - x_(i-1)|, sigma_w = MR-bar / 1.128, s
// with divisor n - 1, the indices by their formulas, ppm as 1e6 ncdf((LSL - m) / s) and
// 1e6 (1 - ncdf((USL - m) / s)), sigma_T from sum (x - T)^2 / n term by term. The
// viscosity readings' centre 34.088 and within sigma 0.5076521 (limits 32.56504 and
// 35.61096) are also the textbook's.

static const double viscosity[20] = {34.05, 34.40, 33.59, 35.96, 34.70, 33.51, 33.79,
                                     34.04, 34.52, 33.75, 33.27, 33.71, 34.03, 34.58,
                                     34.02, 33.97, 34.05, 34.04, 33.73, 34.05};
static const double small4[4] = {1, 3, 2, 6};
static const double one[1] = {7.5};
static const double equal[5] = {5, 5, 5, 5, 5};

namespace {
struct Want {
    int status;
    double value; // read when status is FIGURE_OK
};
struct StudyCase {
    const char *name;
    const double *v;
    int n;
    StudyLimits limits;
    double mean;
    Want mr_bar, within, overall;
    Want cp, cpl, cpu, cpk, pp, ppl, ppu, ppk, cpm;
    Want w_below, w_above, w_total, o_below, o_above, o_total;
    Want obs_below, obs_above, obs_total;
};
} // namespace

static constexpr Want
ok(double v)
{
    return Want{FIGURE_OK, v};
}
static constexpr Want
no(int status)
{
    return Want{status, 0.0};
}

static constexpr int LO = FIGURE_NO_LOWER, HI = FIGURE_NO_UPPER, ONE = FIGURE_ONE_VALUE,
                     ZERO = FIGURE_SIGMA_ZERO;

// clang-format off
static const StudyCase study_cases[] = {
    {"viscosity, 32 to 36, target 34",
     viscosity, 20, {1, 32, 1, 36, 1, 34}, 34.088,
     ok(0.57263157894736842), ok(0.50765210899589399), ok(0.56944663813584019),
     ok(1.3132352941176471), ok(1.3710176470588235), ok(1.2554529411764706),
     ok(1.2554529411764706), ok(1.1707271972824166), ok(1.2222391939628429),
     ok(1.1192152006019903), ok(1.1192152006019903), ok(1.1863222561306411),
     ok(19.523039819775), ok(82.822839598255471), ok(102.34587941803047),
     ok(122.84193916080243), ok(393.04664992891209), ok(515.88858908971452),
     ok(0), ok(0), ok(0)},
    // Only an upper limit: Cp and Pp absent, Cpk is CPU, Cpm wants a target.
    {"viscosity, upper limit 35 only",
     viscosity, 20, {0, 0, 1, 35, 0, 0}, 34.088,
     ok(0.57263157894736842), ok(0.50765210899589399), ok(0.56944663813584019),
     no(LO), no(LO), ok(0.59883529411764706), ok(0.59883529411764706),
     no(LO), no(LO), ok(0.53385160196078196), ok(0.53385160196078196), no(FIGURE_NO_TARGET),
     no(LO), ok(36207.049014014598), ok(36207.049014014598),
     no(LO), ok(54627.045738821774), ok(54627.045738821774),
     no(LO), ok(50000), ok(50000)},
    // Only a lower limit, with a target: Cpm = (T - LSL) / (3 sigma_T).
    {"viscosity, lower limit 33 only, target 34.5",
     viscosity, 20, {1, 33, 0, 0, 1, 34.5}, 34.088,
     ok(0.57263157894736842), ok(0.50765210899589399), ok(0.56944663813584019),
     no(HI), ok(0.7144), no(HI), ok(0.7144),
     no(HI), ok(0.63687559532163462), no(HI), ok(0.63687559532163462), ok(0.72334741141839497),
     ok(16048.521147753956), no(HI), ok(16048.521147753956),
     ok(28026.279789656778), no(HI), ok(28026.279789656778),
     ok(0), no(HI), ok(0)},
    // The mean beyond the only limit: the indices go negative, as practitioners read them.
    {"viscosity, upper limit 33.5 below the mean, target 33",
     viscosity, 20, {0, 0, 1, 33.5, 1, 33}, 34.088,
     ok(0.57263157894736842), ok(0.50765210899589399), ok(0.56944663813584019),
     no(LO), no(LO), ok(-0.38609117647058824), ok(-0.38609117647058824),
     no(LO), no(LO), ok(-0.34419379600103047), ok(-0.34419379600103047), ok(0.1364562550564314),
     no(LO), ok(876623.7849384503), ok(876623.7849384503),
     no(LO), ok(849100.07907223735), ok(849100.07907223735),
     no(LO), ok(950000), ok(950000)},
    // A target above the only (upper) limit gives no Cpm.
    {"viscosity, upper limit 36, target 37",
     viscosity, 20, {0, 0, 1, 36, 1, 37}, 34.088,
     ok(0.57263157894736842), ok(0.50765210899589399), ok(0.56944663813584019),
     no(LO), no(LO), ok(1.2554529411764706), ok(1.2554529411764706),
     no(LO), no(LO), ok(1.1192152006019903), ok(1.1192152006019903), no(FIGURE_TARGET_ABOVE),
     no(LO), ok(82.822839598255471), ok(82.822839598255471),
     no(LO), ok(393.04664992891209), ok(393.04664992891209),
     no(LO), ok(0), ok(0)},
    {"four values, 0 to 5, target 2.5: one observed above",
     small4, 4, {1, 0, 1, 5, 1, 2.5}, 3.0,
     ok(2.3333333333333333), ok(2.0685579196217494), ok(2.1602468994692867),
     ok(0.40285714285714286), ok(0.48342857142857143), ok(0.32228571428571429),
     ok(0.32228571428571429), ok(0.38575837490522978), ok(0.46291004988627573),
     ok(0.30860669992418382), ok(0.30860669992418382), ok(0.43033148291193521),
     ok(73489.430556365179), ok(166807.72684614351), ok(240297.15740250869),
     ok(82457.411276650671), ok(177269.73988675067), ok(259727.15116340134),
     ok(0), ok(250000), ok(250000)},
    // One value: its mean and what was observed, nothing that needs a spread.
    {"n = 1",
     one, 1, {1, 0, 1, 5, 1, 2.5}, 7.5,
     no(ONE), no(ONE), no(ONE),
     no(ONE), no(ONE), no(ONE), no(ONE), no(ONE), no(ONE), no(ONE), no(ONE), no(ONE),
     no(ONE), no(ONE), no(ONE), no(ONE), no(ONE), no(ONE),
     ok(0), ok(1e6), ok(1e6)},
    // All equal: both sigmas are 0, which is a figure; the indices are not. Cpm's
    // sigma_T is the distance to the target, 1.
    {"all equal, 4 to 6, target 6",
     equal, 5, {1, 4, 1, 6, 1, 6}, 5.0,
     ok(0), ok(0), ok(0),
     no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO), ok(1.0 / 3),
     no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO), no(ZERO),
     ok(0), ok(0), ok(0)},
    // All equal on the target: sigma_T is 0 too.
    {"all equal on target 5, lower limit 4",
     equal, 5, {1, 4, 0, 0, 1, 5}, 5.0,
     ok(0), ok(0), ok(0),
     no(HI), no(ZERO), no(HI), no(ZERO), no(HI), no(ZERO), no(HI), no(ZERO), no(ZERO),
     no(ZERO), no(HI), no(ZERO), no(ZERO), no(HI), no(ZERO),
     ok(0), no(HI), ok(0)},
    // No limit at all: sigmas only.
    {"no limits",
     small4, 4, {0, 0, 0, 0, 1, 2}, 3.0,
     ok(2.3333333333333333), ok(2.0685579196217494), ok(2.1602468994692867),
     no(FIGURE_NO_LIMITS), no(LO), no(HI), no(FIGURE_NO_LIMITS), no(FIGURE_NO_LIMITS), no(LO),
     no(HI), no(FIGURE_NO_LIMITS), no(FIGURE_NO_LIMITS),
     no(LO), no(HI), no(FIGURE_NO_LIMITS), no(LO), no(HI), no(FIGURE_NO_LIMITS),
     no(LO), no(HI), no(FIGURE_NO_LIMITS)},
    // An upper limit below the lower one counts as the lower, as on the worksheet: no
    // tolerance, Cp 0; every value but 2 lies outside [2, 2]; and Cpm is 0.
    {"inverted limits 2 and 1",
     small4, 4, {1, 2, 1, 1, 1, 2}, 3.0,
     ok(2.3333333333333333), ok(2.0685579196217494), ok(2.1602468994692867),
     ok(0), ok(1.0 / (3 * 2.0685579196217494)), ok(-1.0 / (3 * 2.0685579196217494)),
     ok(-1.0 / (3 * 2.0685579196217494)), ok(0), ok(1.0 / (3 * 2.1602468994692867)),
     ok(-1.0 / (3 * 2.1602468994692867)), ok(-1.0 / (3 * 2.1602468994692867)), ok(0),
     ok(314395.73271935789), ok(685604.26728064211), ok(1e6),
     ok(321714.42178181026), ok(678285.57821818974), ok(1e6),
     ok(250000), ok(500000), ok(750000)},
};
// clang-format on

static void
expect_figure(const char *what, const StudyFigure &got, const Want &want)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.status, want.status) << figures_why(got.status);
    if (want.status == FIGURE_OK) {
        EXPECT_NEAR(got.value, want.value, std::fabs(want.value) * 1e-12 + 1e-12);
    }
}

TEST(StudyFigures, AgainstIndependentValues)
{
    for (const StudyCase &c : study_cases) {
        SCOPED_TRACE(c.name);
        StudyFigures f;
        ASSERT_EQ(study_figures(std::span<const double>(c.v, c.n), &c.limits, &f), 0);
        EXPECT_EQ(f.n, c.n);
        EXPECT_NEAR(f.mean, c.mean, 1e-12);
        expect_figure("MR-bar", f.mr_bar, c.mr_bar);
        expect_figure("within sigma", f.within.sigma, c.within);
        expect_figure("overall sigma", f.overall.sigma, c.overall);
        expect_figure("Cp", f.within.cp, c.cp);
        expect_figure("CPL", f.within.cpl, c.cpl);
        expect_figure("CPU", f.within.cpu, c.cpu);
        expect_figure("Cpk", f.within.cpk, c.cpk);
        expect_figure("Pp", f.overall.cp, c.pp);
        expect_figure("PPL", f.overall.cpl, c.ppl);
        expect_figure("PPU", f.overall.cpu, c.ppu);
        expect_figure("Ppk", f.overall.cpk, c.ppk);
        expect_figure("Cpm", f.cpm, c.cpm);
        expect_figure("within ppm below", f.within.ppm_below, c.w_below);
        expect_figure("within ppm above", f.within.ppm_above, c.w_above);
        expect_figure("within ppm total", f.within.ppm_total, c.w_total);
        expect_figure("overall ppm below", f.overall.ppm_below, c.o_below);
        expect_figure("overall ppm above", f.overall.ppm_above, c.o_above);
        expect_figure("overall ppm total", f.overall.ppm_total, c.o_total);
        expect_figure("observed below", f.observed_below, c.obs_below);
        expect_figure("observed above", f.observed_above, c.obs_above);
        expect_figure("observed total", f.observed_total, c.obs_total);
    }
}

TEST(StudyFigures, ViscosityChartLimits)
{
    StudyLimits none = {0, 0, 0, 0, 0, 0};
    StudyFigures f;
    ASSERT_EQ(study_figures(std::span<const double>(viscosity, 20), &none, &f), 0);
    ASSERT_EQ(f.within.sigma.status, FIGURE_OK);
    EXPECT_NEAR(f.mean - 3 * f.within.sigma.value, 32.56504, 5e-6);
    EXPECT_NEAR(f.mean + 3 * f.within.sigma.value, 35.61096, 5e-6);
}

TEST(StudyFigures, EmptySampleRefusedAndOutputKept)
{
    StudyLimits l = {1, 0, 1, 1, 0, 0};
    StudyFigures f;
    f.n = -7;
    EXPECT_EQ(study_figures(std::span<const double>(), &l, &f), -1);
    EXPECT_EQ(f.n, -7);
}

// Values at the ends of the double range: the sums of squares are scaled, the figures
// stay finite or say "values too large", never NaN.
TEST(StudyFigures, HugeValuesNeverNaN)
{
    const double huge[4] = {1e300, -1e300, 1.7e308, -1.7e308};
    StudyLimits l = {1, -1e308, 1, 1e308, 1, 0};
    StudyFigures f;
    ASSERT_EQ(study_figures(std::span<const double>(huge, 4), &l, &f), 0);
    EXPECT_TRUE(std::isfinite(f.mean));
    EXPECT_EQ(f.mr_bar.status, FIGURE_TOO_LARGE); // |1.7e308 - -1e300| overflows
    ASSERT_EQ(f.overall.sigma.status, FIGURE_OK);
    // s of the four by mpmath: 1.388044187577134e308.
    EXPECT_NEAR(f.overall.sigma.value, 1.388044187577134e308, 1e294);
    const StudyFigure *all[] = {&f.overall.cp,       &f.overall.cpl, &f.overall.cpu,
                                &f.overall.cpk,      &f.cpm,         &f.overall.ppm_below,
                                &f.overall.ppm_total};
    for (const StudyFigure *x : all) {
        if (x->status == FIGURE_OK) {
            EXPECT_TRUE(std::isfinite(x->value));
        }
    }
}

// The four small values and their limits scaled by a power of ten: the sigmas scale with
// them and the indices stay those of the unscaled table, also where the squares of the
// deviations underflow (1e-300) or overflow (1e300) a double.
TEST(StudyFigures, ScaledValuesKeepTheirFigures)
{
    const StudyLimits base = {1, 0, 1, 5, 1, 2.5};
    StudyFigures want;
    ASSERT_EQ(study_figures(std::span<const double>(small4, 4), &base, &want), 0);
    for (double scale : {1e-300, 1e-160, 1e-140, 1e160, 1e300}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        double v[4];
        for (int i = 0; i < 4; i++)
            v[i] = small4[i] * scale;
        const StudyLimits l = {1, 0, 1, 5 * scale, 1, 2.5 * scale};
        StudyFigures f;
        ASSERT_EQ(study_figures(std::span<const double>(v, 4), &l, &f), 0);
        ASSERT_EQ(f.overall.sigma.status, FIGURE_OK);
        ASSERT_EQ(f.within.sigma.status, FIGURE_OK);
        EXPECT_NEAR(f.overall.sigma.value / scale, want.overall.sigma.value, 1e-12);
        EXPECT_NEAR(f.within.sigma.value / scale, want.within.sigma.value, 1e-12);
        const StudyFigure *got[] = {&f.overall.cp, &f.overall.cpk, &f.within.cpk, &f.cpm,
                                    &f.overall.ppm_total};
        const StudyFigure *ref[] = {&want.overall.cp, &want.overall.cpk, &want.within.cpk,
                                    &want.cpm, &want.overall.ppm_total};
        for (int k = 0; k < 5; k++) {
            ASSERT_EQ(got[k]->status, FIGURE_OK) << k;
            EXPECT_NEAR(got[k]->value, ref[k]->value, 1e-9 * std::fabs(ref[k]->value)) << k;
        }
    }
}

TEST(StudyMovingRanges, LaterObservationCarriesTheRange)
{
    double mr[3] = {-1, -1, -1};
    study_moving_ranges(std::span<const double>(small4, 4), mr);
    EXPECT_EQ(mr[0], 2.0);
    EXPECT_EQ(mr[1], 1.0);
    EXPECT_EQ(mr[2], 4.0);
    double untouched = -1;
    study_moving_ranges(std::span<const double>(one, 1), &untouched);
    EXPECT_EQ(untouched, -1);
}

// The figures of given mean and sigma, as a transformed sample takes them.
TEST(StudySigma, ReasonsBeforeArithmetic)
{
    StudyLimits upper = {0, 0, 1, 10, 0, 0};
    StudySigma s;
    study_sigma(4.0, FIGURE_OK, 2.0, &upper, &s);
    EXPECT_EQ(s.cp.status, FIGURE_NO_LOWER);
    EXPECT_EQ(s.cpk.status, FIGURE_OK);
    EXPECT_DOUBLE_EQ(s.cpk.value, 1.0);
    study_sigma(4.0, FIGURE_ONE_VALUE, 0.0, &upper, &s);
    EXPECT_EQ(s.sigma.status, FIGURE_ONE_VALUE);
    EXPECT_EQ(s.cp.status, FIGURE_NO_LOWER); // the missing limit is said first
    EXPECT_EQ(s.cpu.status, FIGURE_ONE_VALUE);
    EXPECT_STREQ(figures_why(s.cpu.status), "n < 2");
    study_sigma(4.0, FIGURE_OK, 0.0, &upper, &s);
    EXPECT_STREQ(figures_why(s.cpk.status), "sigma is 0");
    EXPECT_STREQ(figures_why(s.ppm_below.status), "no lower limit");
    EXPECT_STREQ(figures_why(s.cp.status), "no lower limit");
    StudyLimits lower = {1, 0, 0, 0, 0, 0};
    study_sigma(4.0, FIGURE_OK, 2.0, &lower, &s);
    EXPECT_STREQ(figures_why(s.cpu.status), "no upper limit");
}
