#include "report/nonnormal_text.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/stats/example_sample.h"

static const std::vector<double> skewed = {0.012, 0.031, 0.008, 0.019, 0.044, 0.015, 0.022,
                                           0.009, 0.027, 0.061, 0.017, 0.013, 0.035, 0.021,
                                           0.010, 0.025, 0.018, 0.052, 0.014, 0.029};

// The suggestion in words: the normal model, the fit of least A^2 (A^2 and Ppk as
// tools/nonnormal_ref.py gives them, SHIFT1's normal Ppk (51 - 50.02717) / (3 x 0.2434643)),
// no model (its p 2.436e-6 by the same script's normal()), and a model without a Ppk.
TEST(NonnormalText, Suggestion)
{
    const struct {
        const char *what;
        std::vector<double> x;
        NnLimits limits;
        const char *want;
    } cases[] = {
        {"SHIFT1",
         shift1,
         {1, 49.0, 1, 51.0, 1, 50.0},
         "the normal model describes these data (p = 1.00); its Ppk is 1.33"},
        {"skewed, upper limit",
         skewed,
         {0, 0.0, 1, 0.08, 0, 0.0},
         "the Box-Cox fit describes these data best (A^2 0.09); its Ppk is 0.73"},
        {"skewed, no limit",
         skewed,
         {0, 0.0, 0, 0.0, 0, 0.0},
         "the Box-Cox fit describes these data best (A^2 0.09); it has no Ppk (no limit)"},
        {"a 0, not normal",
         {0, 1, 1, 1, 1, 2, 2, 3, 5, 30},
         {1, 0.0, 1, 100.0, 1, 50.0},
         "none: a normal process is doubtful (p = 2.4e-006) and values at or below 0: no fit"},
        {"seven values",
         {3.1, 2.7, 3.4, 2.9, 3.8, 3.0, 2.5},
         {1, 2.0, 1, 4.0, 1, 3.0},
         "none: n < 8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(c.x, &c.limits, &f), 0);
        char line[256];
        nonnormal_text_suggestion(&f, line, sizeof line);
        EXPECT_STREQ(line, c.want);
    }
}

// What the suggestion says beyond the best fit: no fit accepted, Box-Cox stopped at an
// end of its range, and a process to make stable first; the headline's lines with them.
TEST(NonnormalText, AcceptanceStabilityAndHeadline)
{
    const std::vector<double> stairs = {1, 1, 1, 1, 1, 2, 2, 3, 5, 30};
    const std::vector<double> left = {2.0, 1.99, 1.98, 1.97, 1.95, 1.9,
                                      1.8, 1.5,  1.0,  1.96, 1.94, 1.985};
    const NnLimits stairs_limits = {1, 0.0, 1, 100.0, 1, 50.0};
    const NnLimits left_limits = {1, 1.2, 1, 2.05, 1, 1.9};
    const NnLimits usl = {0, 0.0, 1, 0.08, 0, 0.0};
    const struct {
        const char *what;
        const std::vector<double> *x;
        const NnLimits *limits;
        int unstable;
        const char *want;
    } cases[] = {
        {"none accepted", &stairs, &stairs_limits, 0,
         "none of the fits describes these data; look for mixtures, outliers or a gauge's "
         "resolution"},
        {"Box-Cox at its edge", &left, &left_limits, 0,
         "none of the fits describes these data; look for mixtures, outliers or a gauge's "
         "resolution; Box-Cox stops at the end of its range (lambda 5) and is not suggested"},
        {"unstable", &skewed, &usl, 1,
         "make the process stable first: the chart shows special causes; then the Box-Cox fit "
         "describes these data best (A^2 0.09); its Ppk is 0.73"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NonnormalFigures f;
        ASSERT_EQ(nonnormal_fit(*c.x, c.limits, &f), 0);
        f.unstable = c.unstable;
        char line[512];
        nonnormal_text_suggestion(&f, line, sizeof line);
        EXPECT_STREQ(line, c.want);
    }

    // The headline of the skewed sample: Box-Cox's figures, its side only, then the rest.
    NonnormalFigures f;
    ASSERT_EQ(nonnormal_fit(skewed, &usl, &f), 0);
    std::vector<std::string> lines;
    nonnormal_text_headline(
        &f, nullptr,
        [](const char *name, const char *value, void *ctx) {
            static_cast<std::vector<std::string> *>(ctx)->push_back(std::string(name) + " = " +
                                                                    value);
        },
        &lines);
    char p[24];
    std::snprintf(p, sizeof p, "%.2g", f.normal_p);
    ASSERT_LT(f.normal_p, 0.05);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "Leading model = the Box-Cox fit, which its own test accepts", "Box-Cox PPU = 0.7266",
            "Box-Cox Ppk = 0.7266", "Box-Cox expected above USL, ppm = 1.463e+004",
            "Box-Cox expected outside, ppm = 1.463e+004",
            "Suggestion = the Box-Cox fit describes these data best (A^2 0.09); its "
            "Ppk is 0.73",
            "Normal figures below = normal model rejected (p = " + std::string(p) + ")"}));
}

namespace {
struct Cells {
    std::vector<std::string> row;
    std::vector<std::string> value[NN_TEXT_FITS];
};
} // namespace

static void
take(const char *row, int fit, const char *value, void *ctx)
{
    Cells *c = static_cast<Cells *>(ctx);
    if (fit == 0) c->row.push_back(row);
    c->value[fit].push_back(value);
}

// The page's cells: every row has its three, in order; a missing side and a missing fit
// say so in their few words.
TEST(NonnormalText, CellsOfThePage)
{
    NonnormalFigures f;
    const NnLimits upper = {0, 0.0, 1, 0.08, 0, 0.0};
    ASSERT_EQ(nonnormal_fit(skewed, &upper, &f), 0);
    Cells c;
    nonnormal_text_cells(&f, take, &c);
    EXPECT_EQ(c.row, (std::vector<std::string>{"Parameters", "", "A^2", "p, normal ln x / y", "Pp",
                                               "Ppk", "ppm outside", "Own test at 5 %"}));
    for (int k = 0; k < NN_TEXT_FITS; k++)
        ASSERT_EQ(c.value[k].size(), c.row.size());
    EXPECT_EQ(c.value[0][0], "mu -3.883");
    EXPECT_EQ(c.value[1][1], "scale 0.02733");
    EXPECT_EQ(c.value[2][0], "lambda -0.166");
    EXPECT_EQ(c.value[2][1], "nearest 0.5: -0.0");
    EXPECT_EQ(c.value[1][3], "-");
    for (int k = 0; k < NN_TEXT_FITS; k++)
        EXPECT_EQ(c.value[k][4], "no LSL");
    EXPECT_EQ(c.value[1][6], "735.5");
    // The skewed sample's lognormal p is 0.99, Weibull's A^2 (1 + 0.2/sqrt 20) 0.385.
    for (int k = 0; k < NN_TEXT_FITS; k++)
        EXPECT_EQ(c.value[k][7], "accepted");

    std::vector<double> zero = skewed;
    zero[3] = 0.0;
    ASSERT_EQ(nonnormal_fit(zero, &upper, &f), 0);
    Cells none;
    nonnormal_text_cells(&f, take, &none);
    for (int k = 0; k < NN_TEXT_FITS; k++) {
        EXPECT_EQ(none.value[k][0], "no fit");
        EXPECT_EQ(none.value[k][6], "");
    }
}
