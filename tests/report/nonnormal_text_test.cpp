#include "report/nonnormal_text.h"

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
                                               "Ppk", "ppm outside"}));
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
