#include "stats/indices.h"

#include <gtest/gtest.h>

#include "app/run_state.h"
#include "tests/fake_platform.h"
#include "tui/scr.h"

class Indices : public testing::Test {
  protected:
    void SetUp() override
    {
        run = RunState{};
        run_state_defaults();
        fake_reset();
    }
};

struct IndexCase {
    const char *name;
    double lsl, usl, target, mean, sigma;
    int16_t n;
    // After the call:
    double want_usl, want_sigma;
    int16_t want_n;
    double tolerance, cp, cpk, cpm;
};
static constexpr IndexCase index_cases[] = {
    {"start-up defaults", 0, 100, 50, 50, 10, 10, 100, 10, 10, 100, 1.66667, 1.66667, 1.66667},
    {"mean off target", 0, 100, 50, 60, 10, 10, 100, 10, 10, 100, 1.66667, 1.33333, 1.17851},
    {"inverted limits: USL moves to LSL", 20, 10, 50, 50, 10, 10, 20, 10, 10, 0, 0, 0, 0},
    {"mean below LSL", 0, 100, 50, -5, 10, 10, 100, 10, 10, 100, 1.66667, 0, 0.29814},
    {"mean above USL", 0, 100, 50, 130, 10, 10, 100, 10, 10, 100, 1.66667, 0, 0.206725},
    {"mean on LSL", 0, 100, 50, 0, 10, 10, 100, 10, 10, 100, 1.66667, 0, 0.32686},
    {"mean on USL", 0, 100, 50, 100, 10, 10, 100, 10, 10, 100, 1.66667, 0, 0.32686},
    {"sigma 0 becomes 10", 0, 100, 50, 50, 0, 10, 100, 10, 10, 100, 1.66667, 1.66667, 1.66667},
    {"negative sigma becomes 10", 0, 100, 50, 40, -2, 10, 100, 10, 10, 100, 1.66667, 1.33333,
     1.17851},
    {"n 1 becomes 2", 0, 100, 50, 50, 10, 1, 100, 10, 2, 100, 1.66667, 1.66667, 1.66667},
    {"n 0 becomes 2", 0, 100, 50, 50, 10, 0, 100, 10, 2, 100, 1.66667, 1.66667, 1.66667},
    {"negative n becomes 2", 0, 100, 50, 50, 10, -7, 100, 10, 2, 100, 1.66667, 1.66667, 1.66667},
    {"narrow, off-centre", 10, 16, 12, 12.5, 0.5, 30, 16, 0.5, 30, 6, 2, 1.66667, 1.41421},
};

TEST_F(Indices, ValuesAndRepairs)
{
    for (const IndexCase &c : index_cases) {
        SCOPED_TRACE(c.name);
        run.spec_lower = c.lsl;
        run.spec_upper = c.usl;
        run.target = c.target;
        run.proc_mean = c.mean;
        run.proc_sigma = c.sigma;
        run.sample_size = c.n;
        run.bound_valid = 1;
        compute_indices();
        EXPECT_EQ(run.spec_lower, c.lsl);
        EXPECT_EQ(run.spec_upper, c.want_usl);
        EXPECT_EQ(run.proc_sigma, c.want_sigma);
        EXPECT_EQ(run.sample_size, c.want_n);
        EXPECT_EQ(run.proc_mean, c.mean);
        EXPECT_EQ(run.tolerance, c.tolerance);
        EXPECT_NEAR(run.cp_index, c.cp, 5e-6);
        EXPECT_NEAR(run.cpk_index, c.cpk, 5e-6);
        EXPECT_NEAR(run.cpm_index, c.cpm, 5e-6);
        EXPECT_EQ(run.bound_valid, 0);
    }
}

// The two bound displays go blank at once (attributes kept, neighbours untouched), and
// keys typed ahead during the edit are gone.
TEST_F(Indices, BlanksBoundDisplaysAndDropsTypeAhead)
{
    scr_puts_at("[1.0462]", 14, 1, 14, 63);
    scr_puts_at("[1.0461967]", 14, 4, 19, 3);
    fake_type('a');
    fake_type(0x4800);
    fake_type('\r');
    compute_indices();

    EXPECT_EQ(fake_row_text(14, 63, 8), "[      ]");
    EXPECT_EQ(fake_row_text(19, 3, 11), "[        7]");
    uint16_t attr14 = fake_cell(14, 63) & 0xFF00;
    uint16_t attr19 = fake_cell(19, 3) & 0xFF00;
    for (int col = 64; col < 70; col++)
        EXPECT_EQ(fake_cell(14, col) & 0xFF00, attr14) << "row 14, col " << col;
    for (int col = 4; col < 12; col++)
        EXPECT_EQ(fake_cell(19, col) & 0xFF00, attr19) << "row 19, col " << col;
    EXPECT_EQ(fake_keys_left(), 0);
}
