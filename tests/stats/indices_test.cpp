/*
 * Runs capability_indices over a table of processes and checks both things it writes: the repaired
 * inputs, left in the Process passed in, and the indices. Each row holds the inputs, then the
 * values expected after the call, so a repair and its effect on the indices are checked together.
 */
#include "stats/indices.h"

#include <gtest/gtest.h>

namespace {
struct IndexCase {
    const char *name;
    double lsl, usl, target, mean, sigma;
    int16_t n;
    // After the call:
    double want_usl, want_sigma;
    int16_t want_n;
    double tolerance, cp, cpk, cpm;
};
} // namespace

// Row two: cp = 100 / (6 * 10) = 1.66667, cpk = (100 - 60) / (3 * 10) = 1.33333, cpm = 100 / (6 *
// sqrt(10^2 + (60 - 50)^2)) = 1.17851. With the mean outside the limits cpk stops at 0, while cpm
// stays positive.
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

TEST(Indices, ValuesAndRepairs)
{
    for (const IndexCase &c : index_cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, since the call overwrites usl, sigma and n.
        Process p = {c.lsl, c.usl, c.target, c.mean, c.sigma, c.n};
        Indices ix;
        capability_indices(&p, &ix);
        EXPECT_EQ(p.lsl, c.lsl);
        EXPECT_EQ(p.usl, c.want_usl);
        EXPECT_EQ(p.sigma, c.want_sigma);
        EXPECT_EQ(p.n, c.want_n);
        EXPECT_EQ(p.mean, c.mean);
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(ix.tolerance, c.tolerance);
        // Half a unit in the fifth decimal, the precision of entries such as 1.66667.
        EXPECT_NEAR(ix.cp, c.cp, 5e-6);
        EXPECT_NEAR(ix.cpk, c.cpk, 5e-6);
        EXPECT_NEAR(ix.cpm, c.cpm, 5e-6);
    }
}
