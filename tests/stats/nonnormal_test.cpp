#include "stats/nonnormal.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/refusal.h"
#include "tests/stats/example_sample.h"

namespace {
struct LognormalWant {
    double meanlog, sdlog, a2, p, pp, ppk, below, above;
};
struct WeibullWant {
    double shape, scale, a2, pp, ppk, below, above;
};
struct BoxCoxWant {
    double lambda, a2, p, mean, sigma_within, sigma_overall, lsl, usl, target, cp, cpk, pp, ppk,
        below, above;
};
struct Want {
    const char *name;
    double normal_p;
    LognormalWant lognormal;
    WeibullWant weibull;
    BoxCoxWant boxcox;
};
struct Sample {
    std::vector<double> x;
    NnLimits limits;
    int suggested;
};
} // namespace

// The samples, their limits (LSL, USL, target where given) and the model suggested: the
// normal one where its p >= 0.05, else the least A^2 of the table below among the fits
// their own tests accept (none where none is).
static const Sample samples[] = {
    // skewed: flatness-like, only an upper limit
    {{0.012, 0.031, 0.008, 0.019, 0.044, 0.015, 0.022, 0.009, 0.027, 0.061,
      0.017, 0.013, 0.035, 0.021, 0.010, 0.025, 0.018, 0.052, 0.014, 0.029},
     {0, 0.0, 1, 0.08, 0, 0.0},
     NN_SUGGEST_BOXCOX},
    // heavy-tailed: two far outliers
    {{1.2, 0.8, 1.1, 0.9, 1.0, 1.3, 0.7, 1.05, 9.5, 0.95, 1.15, 0.85, 25.0, 1.0, 0.92, 1.08},
     {1, 0.5, 1, 5.0, 1, 1.0},
     NN_SUGGEST_BOXCOX},
    // nearly normal: the example file; its lambda runs to the lower edge
    {shift1, {1, 49.0, 1, 51.0, 1, 50.0}, NN_SUGGEST_NORMAL},
    // tiny: n = 8
    {{3.1, 2.7, 3.4, 2.9, 3.8, 3.0, 2.5, 3.3}, {1, 2.0, 1, 4.0, 1, 3.0}, NN_SUGGEST_NORMAL},
    // wide: two decades, a long right tail; every fit's own test rejects it (Box-Cox's p
    // 0.0056)
    {{1.0, 1.0, 1.01, 1.02, 1.05, 1.1, 1.5, 3.0, 10.0, 60.0},
     {1, 0.9, 1, 100.0, 0, 0.0},
     NN_SUGGEST_NONE},
    // left-skewed, bounded above: lambda at the upper edge, so Box-Cox is not suggested
    {{2.0, 1.99, 1.98, 1.97, 1.95, 1.9, 1.8, 1.5, 1.0, 1.96, 1.94, 1.985},
     {1, 1.2, 1, 2.05, 1, 1.9},
     NN_SUGGEST_NONE},
    // stairs: the shell's skewed file, a fresh run's limits; no fit's test accepts it
    {{1, 1, 1, 1, 1, 2, 2, 3, 5, 30}, {1, 0.0, 1, 100.0, 1, 50.0}, NN_SUGGEST_NONE},
    // limits outside the fitted support: LSL below 0, USL far out; ppm 0, indices finite
    {{5.2, 3.1, 7.8, 4.4, 6.1, 2.9, 9.5, 3.8, 5.5, 4.9, 12.1, 3.3},
     {1, -1.0, 1, 1e9, 0, 0.0},
     NN_SUGGEST_NORMAL},
};

// From tools/nonnormal_ref.py (mpmath at 40 digits: Weibull root by findroot, Box-Cox
// maximum by a golden section to 1e-20; scipy's weibull_min.fit and boxcox_normmax agree
// to their own tolerances). NAN: the figure is absent (its limit is missing).
static const Want wants[] = {
    {"skewed",
     0.03241106693,
     {-3.882882543, 0.5717073603, 0.1063556448, 0.9930499853, NAN, 0.6330792898, NAN, 8801.584091},
     {1.839785855, 0.02732769301, 0.3686638746, NAN, 1.069303648, NAN, 735.4720692},
     {-0.1660137453, 0.08956229962, 0.9973673962, -5.501742558, 1.456254996, 1.084487095, NAN,
      -3.137723209, NAN, NAN, 0.5411184522, NAN, 0.7266167138, NAN, 14634.28587}},
    {"heavy",
     2.341292974e-11,
     {0.3308314955, 0.9675187698, 3.060970853, 4.309315476e-8, 0.1779466749, 0.1504989651,
      144946.7314, 93162.12294},
     {0.7716197264, 2.419347247, 3.319632933, 0.1609758953, 0.1321504729, 256394.363, 173611.6009},
     {-1.513887405, 0.5760000549, 0.1140803815, 0.05158448384, 0.3570321083, 0.2887200729,
      -1.225840881, 0.6027754965, 0.0, 0.8536190142, 0.5146045224, 1.055587834, 0.6363614961,
      4.834582283, 28125.59672}},
    {"normal",
     0.9989571992,
     {3.912554553, 0.004864534858, 0.07315962927, 0.9992296269, 1.369696949, 1.323626308,
      10.11529858, 37.23298745},
     {206.8214433, 50.14932688, 0.9295764327, 0.9819977047, 0.7127607799, 8235.96501,
      8.301286101e-9},
     {-5.0, 0.05475165482, 0.999799389, 0.1999999994, 2.152806805e-11, 1.549747389e-11,
      0.1999999993, 0.1999999994, 0.1999999994, 0.9937330521, 0.9107335966, 1.38042838, 1.265131013,
      3.608651584, 73.70486897}},
    {"tiny",
     0.9719990586,
     {1.119620826, 0.1329151738, 0.1092388837, 0.9872960236, 0.7972862399, 0.6237661627,
      666.8793524, 22409.78992},
     {8.458910802, 3.261028567, 0.2026597679, 0.7741943074, 0.6890281749, 15867.06481, 3595.905199},
     {-0.2324337104, 0.1088496312, 0.9875505544, 0.9844091081, 0.1459364484, 0.1024151818,
      0.6401920871, 1.185122169, 0.9695589531, 0.6223371975, 0.4584485532, 0.8867989951,
      0.6532659752, 388.3096884, 25009.7069}},
    {"wide",
     4.285492989e-7,
     {0.8074860354, 1.371476297, 1.431075389, 0.000487118655, 0.7221755404, 0.6085612771,
      252835.2848, 2811.014749},
     {0.6139765627, 4.687227492, 1.553607931, 0.9761701145, 0.651223634, 304455.795, 1434.756995},
     {-0.9847079288, 1.037185484, 0.005623410745, 0.3081554769, 0.09825753123, 0.4010472256,
      -0.1110200789, 1.004633309, NAN, 1.892396735, 1.422030286, 0.4636417345, 0.3484008274,
      147964.6982, 41224.66738}},
    {"left",
     1.637674185e-5,
     {0.5888832166, 0.2020086125, 2.249420292, 3.948703263e-6, 0.3663423698, 0.1652105229,
      22078.59116, 261615.8819},
     {11.9239654, 1.926083192, 1.949585144, 0.7392263055, 0.4686884697, 3539.39789, 122061.4485},
     {5.0, 1.351475301, 0.0009255120668, 4.649647863, 1.026915198, 2.012676451, 0.297664,
      7.041012562, 4.752198, 1.094434506, 0.7762292041, 0.5584064079, 0.3960505257, 15298.03557,
      117386.8486}},
    {"stairs",
     1.141353263e-6,
     {0.7495541944, 1.090768033, 1.003768633, 0.006922575814, 1.794588852, 1.039414503, 0.0,
      204.0637922},
     {0.7702681093, 3.794125523, 1.27454602, 2.271275654, 1.000303123, 0.0, 3.997573067},
     {-0.8443681544, 0.8125448334, 0.02276316542, 0.3762671831, 0.1100564378, 0.4307906769, NAN,
      1.160066399, 1.140775159, NAN, 2.373931145, NAN, 0.606481104, NAN, 34421.91198}},
    {"outside",
     0.1001522512,
     {1.646349384, 0.448689561, 0.2151576728, 0.8012937119, 53811558.59, 1.612402893, 0.0, 0.0},
     {2.276796695, 6.486459628, 0.4328695689, 68920842.55, 1.262543834, 0.0, 0.0},
     {-0.5871240984, 0.1554005726, 0.9374003153, 1.035326978, 0.2377908134, 0.1658232248, NAN,
      1.703208579, NAN, NAN, 0.9362312919, NAN, 1.342557417, NAN, 28.16589747}},
};

// Within rel of want; NAN wanted means absent (NAN in the record).
static void
expect_near(const char *what, double got, double want, double rel)
{
    SCOPED_TRACE(what);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
        return;
    }
    EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-12);
}

// A side's ppm: NAN wanted means that side is absent and counts 0 in the total.
static void
expect_ppm(const char *what, int status, double got, double want, double rel)
{
    SCOPED_TRACE(what);
    if (std::isnan(want)) {
        EXPECT_NE(status, NN_OK);
        EXPECT_EQ(got, 0.0);
        return;
    }
    EXPECT_EQ(status, NN_OK);
    expect_near(what, got, want, rel);
}

TEST(Nonnormal, FitsAgainstIndependentValues)
{
    static_assert(std::size(samples) == std::size(wants));
    for (size_t c = 0; c < std::size(samples); c++) {
        const Sample &s = samples[c];
        const Want &w = wants[c];
        SCOPED_TRACE(w.name);
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(s.x, &s.limits, &f), 0);
        ASSERT_EQ(f.normal_status, NN_OK);
        expect_near("normal p", f.normal_p, w.normal_p, 1e-6);

        const NnLognormal &ln = f.lognormal;
        const double rel = 1e-6;
        ASSERT_EQ(ln.status, NN_OK);
        expect_near("meanlog", ln.meanlog, w.lognormal.meanlog, rel);
        expect_near("sdlog", ln.sdlog, w.lognormal.sdlog, rel);
        expect_near("lognormal A^2", ln.a2, w.lognormal.a2, rel);
        expect_near("lognormal p", ln.p, w.lognormal.p, rel);
        expect_near("lognormal Pp", ln.idx.pp, w.lognormal.pp, rel);
        expect_near("lognormal Ppk", ln.idx.ppk, w.lognormal.ppk, rel);
        expect_ppm("lognormal below", ln.idx.lower_status, ln.idx.ppm_below, w.lognormal.below,
                   rel);
        expect_ppm("lognormal above", ln.idx.upper_status, ln.idx.ppm_above, w.lognormal.above,
                   rel);

        const NnWeibull &wb = f.weibull;
        ASSERT_EQ(wb.status, NN_OK);
        expect_near("shape", wb.shape, w.weibull.shape, 1e-8);
        expect_near("scale", wb.scale, w.weibull.scale, 1e-8);
        expect_near("Weibull A^2", wb.a2, w.weibull.a2, rel);
        expect_near("Weibull Pp", wb.idx.pp, w.weibull.pp, rel);
        expect_near("Weibull Ppk", wb.idx.ppk, w.weibull.ppk, rel);
        expect_ppm("Weibull below", wb.idx.lower_status, wb.idx.ppm_below, w.weibull.below, rel);
        expect_ppm("Weibull above", wb.idx.upper_status, wb.idx.ppm_above, w.weibull.above, rel);

        // lambda to 1e-6 moves the figures of y by about as much.
        const NnBoxCox &bc = f.boxcox;
        const double brel = 1e-5;
        ASSERT_EQ(bc.status, NN_OK);
        EXPECT_NEAR(bc.lambda, w.boxcox.lambda, 1e-6);
        EXPECT_EQ(bc.lambda_rounded, std::round(2.0 * w.boxcox.lambda) / 2.0);
        EXPECT_EQ(bc.lambda_at_edge, std::fabs(w.boxcox.lambda) == 5.0);
        expect_near("Box-Cox A^2", bc.a2, w.boxcox.a2, brel);
        expect_near("Box-Cox p", bc.p, w.boxcox.p, brel);
        expect_near("mean of y", bc.mean, w.boxcox.mean, brel);
        expect_near("within sigma of y", bc.sigma_within, w.boxcox.sigma_within, brel);
        expect_near("overall sigma of y", bc.sigma_overall, w.boxcox.sigma_overall, brel);
        expect_near("LSL of y", bc.lsl, w.boxcox.lsl, brel);
        expect_near("USL of y", bc.usl, w.boxcox.usl, brel);
        expect_near("target of y", bc.target, w.boxcox.target, brel);
        expect_near("Box-Cox Cp", bc.cp, w.boxcox.cp, brel);
        expect_near("Box-Cox Cpk", bc.cpk, w.boxcox.cpk, brel);
        expect_near("Box-Cox Pp", bc.pp, w.boxcox.pp, brel);
        expect_near("Box-Cox Ppk", bc.ppk, w.boxcox.ppk, brel);
        expect_ppm("Box-Cox below", bc.lower_status, bc.ppm_below, w.boxcox.below, brel);
        expect_ppm("Box-Cox above", bc.upper_status, bc.ppm_above, w.boxcox.above, brel);

        EXPECT_EQ(f.suggested, s.suggested);
    }
}

// The root against a scan: the score changes sign within 1e-10 relative of the shape
// found, and a fine grid's sign change lies in the same cell.
TEST(Nonnormal, WeibullRootAgainstScan)
{
    for (const Sample &s : samples) {
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(s.x, &s.limits, &f), 0);
        const double k = f.weibull.shape;
        SCOPED_TRACE(testing::Message() << "shape " << k);
        EXPECT_GT(nonnormal_weibull_score(s.x, k * (1.0 - 1e-10)), 0.0);
        EXPECT_LT(nonnormal_weibull_score(s.x, k * (1.0 + 1e-10)), 0.0);
        // 20001 points over [k/2, 2k], evenly in ln k.
        double last = k / 2.0, root = NAN;
        for (int j = 1; j <= 20000 && std::isnan(root); j++) {
            double kj = k / 2.0 * std::exp(std::log(4.0) * j / 20000.0);
            if (nonnormal_weibull_score(s.x, last) > 0.0 && nonnormal_weibull_score(s.x, kj) <= 0.0)
                root = 0.5 * (last + kj);
            last = kj;
        }
        EXPECT_NEAR(root, k, k * 1e-4);
    }
}

// The maximum against a scan of [-5, 5] in steps of 1e-4: no grid point higher, and the
// best one within a step of lambda.
TEST(Nonnormal, BoxCoxMaximumAgainstScan)
{
    for (const Sample &s : samples) {
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(s.x, &s.limits, &f), 0);
        const double lambda = f.boxcox.lambda, top = nonnormal_boxcox_loglik(s.x, lambda);
        SCOPED_TRACE(testing::Message() << "lambda " << lambda);
        double best = -INFINITY, at = NAN;
        for (int j = 0; j <= 100000; j++) {
            double l = -5.0 + j * 1e-4, h = nonnormal_boxcox_loglik(s.x, l);
            if (h > best) {
                best = h;
                at = l;
            }
        }
        EXPECT_LE(best, top + 1e-9 * std::fabs(top));
        EXPECT_NEAR(at, lambda, 1e-4);
    }
}

// A value at or below 0, too few values, no scatter: no fit, each saying why; the normal
// model's figures stand where they can.
TEST(Nonnormal, NoFit)
{
    struct Case {
        std::vector<double> x;
        int want_status;
        const char *want_why;
        int want_normal;
    };
    const Case cases[] = {
        {{3.1, 2.7, 0.0, 2.9, 3.8, 3.0, 2.5, 3.3},
         NN_NOT_POSITIVE,
         "values at or below 0: no fit",
         NN_OK},
        {{3.1, 2.7, 3.4, -2.9, 3.8, 3.0, 2.5, 3.3, 2.2},
         NN_NOT_POSITIVE,
         "values at or below 0: no fit",
         NN_OK},
        {{3.1, 2.7, 3.4, 2.9, 3.8, 3.0, 2.5}, NN_TOO_FEW, "n < 8", NN_TOO_FEW},
        {{2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5, 2.5},
         NN_ALL_EQUAL,
         "all values equal: no fit",
         NN_ALL_EQUAL},
    };
    const NnLimits limits = {1, 2.0, 1, 4.0, 1, 3.0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want_why);
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(c.x, &limits, &f), 0);
        EXPECT_EQ(f.lognormal.status, c.want_status);
        EXPECT_EQ(f.weibull.status, c.want_status);
        EXPECT_EQ(f.boxcox.status, c.want_status);
        EXPECT_STREQ(nonnormal_why(c.want_status), c.want_why);
        EXPECT_EQ(f.normal_status, c.want_normal);
        if (f.normal_status == NN_OK)
            EXPECT_EQ(f.suggested, f.normal_p >= 0.05 ? NN_SUGGEST_NORMAL : NN_SUGGEST_NONE);
        else
            EXPECT_EQ(f.suggested, NN_SUGGEST_NONE);
    }
}

// One-sided and unmappable limits: the missing side's figures absent with their reason.
TEST(Nonnormal, SidesAndImages)
{
    struct Case {
        NnLimits limits;
        int lower, upper;                  // the percentile fits' side statuses
        int bc_lower, bc_upper, bc_target; // Box-Cox's
    };
    const Case cases[] = {
        {{1, 2.0, 0, 0.0, 0, 0.0}, NN_OK, NN_NO_USL, NN_OK, NN_NO_USL, NN_NO_TARGET},
        {{0, 0.0, 1, 4.0, 1, 3.0}, NN_NO_LSL, NN_OK, NN_NO_LSL, NN_OK, NN_OK},
        // LSL 0 with lambda <= 0: the model puts nothing below it
        {{1, 0.0, 1, 4.0, 1, -1.0}, NN_OK, NN_OK, NN_NOTHING_BELOW, NN_OK, NN_TARGET_NOT_POSITIVE},
        {{1, -3.0, 1, -1.0, 0, 0.0},
         NN_OK,
         NN_OK,
         NN_LSL_NOT_POSITIVE,
         NN_USL_NOT_POSITIVE,
         NN_NO_TARGET},
    };
    const std::vector<double> x = {3.1, 2.7, 3.4, 2.9, 3.8, 3.0, 2.5, 3.3};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.limits.lsl << " " << c.limits.usl);
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(x, &c.limits, &f), 0);
        for (const NnPercentile *idx : {&f.lognormal.idx, &f.weibull.idx}) {
            EXPECT_EQ(idx->lower_status, c.lower);
            EXPECT_EQ(idx->upper_status, c.upper);
            EXPECT_EQ(std::isnan(idx->pp), c.lower != NN_OK || c.upper != NN_OK);
            EXPECT_EQ(std::isnan(idx->ppl), c.lower != NN_OK);
            EXPECT_EQ(std::isnan(idx->ppu), c.upper != NN_OK);
            EXPECT_DOUBLE_EQ(idx->ppm_total, idx->ppm_below + idx->ppm_above);
        }
        // A limit at or below 0: nothing of a positive model lies below it (lognormal,
        // Weibull), everything lies above it.
        if (c.limits.has_lsl && c.limits.lsl <= 0.0) {
            EXPECT_EQ(f.weibull.idx.ppm_below, 0.0);
        }
        if (c.limits.has_usl && c.limits.usl <= 0.0) {
            EXPECT_EQ(f.lognormal.idx.ppm_above, 1e6);
        }
        const NnBoxCox &b = f.boxcox;
        EXPECT_EQ(b.lower_status, c.bc_lower);
        EXPECT_EQ(b.upper_status, c.bc_upper);
        EXPECT_EQ(b.target_status, c.bc_target);
        EXPECT_EQ(std::isnan(b.cp), c.bc_lower != NN_OK || c.bc_upper != NN_OK);
        EXPECT_EQ(std::isnan(b.cpk), c.bc_lower != NN_OK && c.bc_upper != NN_OK);
        EXPECT_DOUBLE_EQ(b.ppm_total, b.ppm_below + b.ppm_above);
    }
}

TEST(Nonnormal, NoMemoryLeavesTheRecord)
{
    const NnLimits limits = {1, 49.0, 1, 51.0, 1, 50.0};
    NonnormalFigures f = {};
    f.n = -7;
    refuse_nth(1);
    EXPECT_EQ(nonnormal_fit(shift1, &limits, &f), -1);
    refuse_none();
    EXPECT_EQ(f.n, -7);
}

// A sample of many blocks, fitted on 1, 3 and 8 threads: the very same figures, as the
// browser's single thread must give them.
TEST(Nonnormal, FiguresDoNotDependOnTheThreadCount)
{
    std::vector<double> x(200001);
    for (size_t i = 0; i < x.size(); i++) {
        size_t j = (i * 7919) % x.size(); // 7919 is prime to 200001: a shuffled order
        double p = (j + 0.5) / x.size();
        x[i] = 50.0 + 0.35 * std::pow(-std::log1p(-p), 1.0 / 1.5);
    }
    const NnLimits limits = {1, 49.0, 1, 56.0, 1, 51.0};
    NonnormalFigures one;
    ASSERT_EQ(nonnormal_fit_threads(x, &limits, 1, &one), 0);
    ASSERT_EQ(one.boxcox.status, NN_OK);
    ASSERT_EQ(one.weibull.status, NN_OK);
    for (int threads : {3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit_threads(x, &limits, threads, &f), 0);
        EXPECT_EQ(f.weibull.shape, one.weibull.shape);
        EXPECT_EQ(f.weibull.scale, one.weibull.scale);
        EXPECT_EQ(f.weibull.iterations, one.weibull.iterations);
        EXPECT_EQ(f.weibull.idx.ppk, one.weibull.idx.ppk);
        EXPECT_EQ(f.boxcox.lambda, one.boxcox.lambda);
        EXPECT_EQ(f.boxcox.ppk, one.boxcox.ppk);
        EXPECT_EQ(f.boxcox.a2, one.boxcox.a2);
        EXPECT_EQ(f.suggested, one.suggested);
    }
}
