#include "stats/bound.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/run_state.h"
#include "stats/indices.h"
#include "tests/fake_platform.h"

class Bound : public testing::Test {
  protected:
    void SetUp() override
    {
        run = RunState{};
        run_state_defaults();
        fake_reset();
    }
    void TearDown() override
    {
        if (run.report_file != nullptr) std::fclose(run.report_file);
        run.report_file = nullptr;
    }
};

struct BoundCase {
    const char *name;
    double mean;
    int16_t n;
    double alpha;
    // After the call:
    double want_alpha, d2, nu;
    double chi2, chi2_tol;
    double factor; // bound / Cpm, to 5 decimals
    double bound, bound_tol;
};
// Target 50, sigma 10, limits 0 and 100 throughout; the figures carry the digits they
// are known to.
static constexpr BoundCase bound_cases[] = {
    {"start-up defaults", 50, 10, 0.05, 0.05, 0, 10, 3.9403, 5e-5, 0.62772, 1.0462, 5e-5},
    {"mean 60", 60, 10, 0.05, 0.05, 1, 13.3333, 6.1168, 5e-5, 0.67732, 0.79822, 5e-6},
    {"n 2: closed-form chi-square", 50, 2, 0.05, 0.05, 0, 2, 0.10259, 5e-6, 0.22648, 0.37747, 5e-6},
    {"n 50", 50, 50, 0.05, 0.05, 0, 50, 34.764, 5e-4, 0.83384, 1.3897, 5e-5},
    {"n 100: nu 100 still chi-square", 50, 100, 0.05, 0.05, 0, 100, 77.929, 5e-4, 0.88278, 1.4713,
     5e-5},
    // Normal branch: 1 - 1.6452114 / sqrt(2 nu); the chi-square point is stored anyway.
    {"n 101: normal branch", 50, 101, 0.05, 0.05, 0, 101, 78.813, 5e-3, 0.88424, 1.47374, 5e-5},
    {"n 150", 50, 150, 0.05, 0.05, 0, 150, 122.692, 5e-3, 0.90501, 1.5084, 5e-5},
    {"alpha 0.001 clamped to 0.01", 50, 10, 0.001, 0.01, 0, 10, 2.5582, 5e-4, 0.50579, 0.84298,
     5e-6},
    {"alpha 0.9 clamped to 0.5", 50, 10, 0.9, 0.5, 0, 10, 9.3418, 5e-4, 0.96653, 1.6109, 5e-5},
};

TEST_F(Bound, Values)
{
    for (const BoundCase &c : bound_cases) {
        SCOPED_TRACE(c.name);
        run = RunState{};
        run_state_defaults();
        run.proc_mean = c.mean;
        run.sample_size = c.n;
        run.alpha = c.alpha;
        compute_indices();
        run.sim_bound = -1.0;
        compute_cpm_bound();
        EXPECT_EQ(run.alpha, c.want_alpha);
        EXPECT_NEAR(run.off_target_sq, c.d2, 1e-12);
        EXPECT_NEAR(run.eff_dof, c.nu, 5e-5);
        EXPECT_NEAR(run.chi2_value, c.chi2, c.chi2_tol);
        EXPECT_NEAR(run.cpm_bound / run.cpm_index, c.factor, 5e-6);
        EXPECT_NEAR(run.cpm_bound, c.bound, c.bound_tol);
        EXPECT_EQ(run.sim_bound, run.cpm_bound);
    }
}

struct FarCase {
    const char *name;
    double lsl, usl, target, mean, sigma;
};
// Off-target distances where nu = n (1 + d2)^2 / (1 + 2 d2) overflows to inf / inf. The
// first two come from a sample of equal huge values (sigma repaired to 10); the last keeps
// Cpm finite, so the bound shows the factor.
static constexpr FarCase far_cases[] = {
    {"2 d2 overflows", 0, 100, 50, 1e155, 10},
    {"d2 overflows", 0, 100, 50, -1e200, 10},
    {"tiny sigma, Cpm finite", -1, 1, 0, 1e-145, 1e-300},
};

// nu is taken as infinite: the normal branch with factor 1, and no search that would end
// the program on a NaN shape.
TEST_F(Bound, FarOffTargetTakesInfiniteDegreesOfFreedom)
{
    for (const FarCase &c : far_cases) {
        SCOPED_TRACE(c.name);
        run = RunState{};
        run_state_defaults();
        run.spec_lower = c.lsl;
        run.spec_upper = c.usl;
        run.target = c.target;
        run.proc_mean = c.mean;
        run.proc_sigma = c.sigma;
        compute_indices();
        compute_cpm_bound();
        EXPECT_EQ(run.eff_dof, HUGE_VAL);
        EXPECT_EQ(run.chi2_value, HUGE_VAL);
        EXPECT_EQ(run.cpm_bound, run.cpm_index);
        EXPECT_EQ(run.sim_bound, run.cpm_bound);
    }
    EXPECT_GT(run.cpm_bound, 1e144);
}

static const char STARS[] =
    "\n**********************************************************************\n\n";

struct ReportCase {
    const char *name;
    double target, mean;
    int16_t n;
    double alpha;
    const char *want; // the section, less its line of stars
};
static const ReportCase report_cases[] = {
    {"start-up defaults", 50, 50, 10, 0.05,
     "\n\nCapability Indices and Bounds for..."
     "\nProcess Target Value =        50."
     "\nProcess Mean Value   =        50."
     "\nProcess Std.Deviation=        10."
     "\nProcess Tolerance (USL-LSL) will be       100."
     "\nNumber Observations  =   10."
     "\nAlpha Signific.Level = 0.05"
     "\nAmerican   Cp Index  =  1.67."
     "\nAmerican   Cpk Index =  1.67."
     "\nTaguchi's  Cpm Index =  1.67."
     "\nLow.Confidence Bound =  1.05."},
    // Three-digit exponents, the clamped alpha, a mean hugging the lower limit (Cpk 0.00)
    // and the normal branch: 1.6666667 x (1 - 2.3263479 / sqrt 300).
    {"tiny target, clamped alpha", 2e-05, 2e-05, 150, 0.001,
     "\n\nCapability Indices and Bounds for..."
     "\nProcess Target Value =    2e-005."
     "\nProcess Mean Value   =    2e-005."
     "\nProcess Std.Deviation=        10."
     "\nProcess Tolerance (USL-LSL) will be       100."
     "\nNumber Observations  =  150."
     "\nAlpha Signific.Level = 0.01"
     "\nAmerican   Cp Index  =  1.67."
     "\nAmerican   Cpk Index =  0.00."
     "\nTaguchi's  Cpm Index =  1.67."
     "\nLow.Confidence Bound =  1.44."},
};

// Each call appends its own section, flushed to the file before the call returns.
TEST_F(Bound, ReportSectionIsExactAndRepeats)
{
    for (const ReportCase &c : report_cases) {
        SCOPED_TRACE(c.name);
        run = RunState{};
        run_state_defaults();
        run.target = c.target;
        run.proc_mean = c.mean;
        run.sample_size = c.n;
        run.alpha = c.alpha;
        run.report_file = std::tmpfile();
        ASSERT_NE(run.report_file, nullptr);
        compute_indices();
        compute_cpm_bound();
        compute_cpm_bound();
        std::string section = std::string(c.want) + STARS;
        EXPECT_EQ(fake_read_stream(run.report_file), section + section);
        std::fclose(run.report_file);
        run.report_file = nullptr;
    }
}
