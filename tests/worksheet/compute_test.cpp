#include "worksheet/compute.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "state/run_state.h"
#include "tests/fake_platform.h"
#include "tests/worksheet/sim_start.h"
#include "worksheet/sheet.h"
#include "tui/scr.h"

class Compute : public testing::Test {
  protected:
    void SetUp() override
    {
        run = RunState{};
        ws = WorksheetState{};
        run_state_defaults();
        fake_reset();
    }
    void TearDown() override
    {
        if (run.report_file != nullptr) std::fclose(run.report_file);
        run.report_file = nullptr;
    }
};

namespace {
struct RepairCase {
    const char *name;
    double lsl, usl, sigma;
    int16_t n;
    double want_usl, want_sigma;
    int16_t want_n;
    double tolerance, cpm;
};
} // namespace

static constexpr RepairCase repair_cases[] = {
    {"start-up defaults", 0, 100, 10, 10, 100, 10, 10, 100, 1.66667},
    {"inverted limits: USL moves to LSL", 20, 10, 10, 10, 20, 10, 10, 0, 0},
    {"sigma 0 and n 1", 0, 100, 0, 1, 100, 10, 2, 100, 1.66667},
};

// The repairs reach the run state, with the indices; the bound is withdrawn.
TEST_F(Compute, IndicesRepairTheRunState)
{
    for (const RepairCase &c : repair_cases) {
        SCOPED_TRACE(c.name);
        run.spec_lower = c.lsl;
        run.spec_upper = c.usl;
        run.proc_sigma = c.sigma;
        run.sample_size = c.n;
        run.bound_valid = 1;
        compute_indices();
        EXPECT_EQ(run.spec_lower, c.lsl);
        EXPECT_EQ(run.spec_upper, c.want_usl);
        EXPECT_EQ(run.proc_sigma, c.want_sigma);
        EXPECT_EQ(run.sample_size, c.want_n);
        EXPECT_EQ(run.proc_mean, 50.0);
        EXPECT_EQ(run.tolerance, c.tolerance);
        EXPECT_NEAR(run.cpm_index, c.cpm, 5e-6);
        EXPECT_NEAR(run.cp_index, c.tolerance / (6 * c.want_sigma), 5e-6);
        EXPECT_EQ(run.bound_valid, 0);
    }
}

// The two bound displays go blank at once (attributes kept, neighbours untouched), and
// keys typed ahead during the edit are gone.
TEST_F(Compute, BlanksBoundDisplaysAndDropsTypeAhead)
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

// The bound's terms reach the run state with the clamped alpha, and the bound becomes the
// value the simulation tests.
TEST_F(Compute, BoundClampsAlphaAndOffersTheBound)
{
    static constexpr double alphas[][2] = {{0.05, 0.05}, {0.001, 0.01}, {0.9, 0.5}};
    for (const auto &a : alphas) {
        SCOPED_TRACE(testing::Message() << "alpha " << a[0]);
        run.alpha = a[0];
        run.sim_bound = -1.0;
        compute_indices();
        compute_cpm_bound();
        EXPECT_EQ(run.alpha, a[1]);
        EXPECT_EQ(run.eff_dof, 10.0);
        EXPECT_EQ(run.off_target_sq, 0.0);
        EXPECT_NEAR(run.cpm_bound, run.cpm_index * std::sqrt(run.chi2_value / 10.0), 1e-15);
        EXPECT_EQ(run.sim_bound, run.cpm_bound);
    }
}

static const char STARS[] =
    "\n**********************************************************************\n\n";

namespace {
struct BoundReportCase {
    const char *name;
    double target, mean;
    int16_t n;
    double alpha;
    const char *want; // the section, less its line of stars
};
} // namespace

static const BoundReportCase bound_report_cases[] = {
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
TEST_F(Compute, BoundReportSectionIsExactAndRepeats)
{
    for (const BoundReportCase &c : bound_report_cases) {
        SCOPED_TRACE(c.name);
        run = RunState{};
        ws = WorksheetState{};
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

// ==== The simulation ====

// What the progress hook saw: the counters at each call, and the report file's bytes
// at the first call (read without disturbing the stream's position).
static int16_t seen_reps[3400];
static int seen_calls;
static bool fraction_current;
static std::string report_at_first_call;

static void
record_progress()
{
    if (seen_calls < static_cast<int>(sizeof seen_reps / sizeof seen_reps[0]))
        seen_reps[seen_calls] = ws.sim_reps;
    if (ws.sim_fraction != static_cast<double>(ws.sim_below) / ws.sim_reps)
        fraction_current = false;
    if (seen_calls == 0 && run.report_file != nullptr) {
        char buf[4096];
        ssize_t got = pread(fileno(run.report_file), buf, sizeof buf, 0);
        report_at_first_call.assign(buf, got > 0 ? static_cast<size_t>(got) : 0);
    }
    seen_calls++;
}

// Runs from a fresh start-up state (sim_start_fresh), every progress call recorded.
class SimulateRun : public testing::Test {
  protected:
    void SetUp() override
    {
        sim_start_fresh(record_progress);
        seen_calls = 0;
        fraction_current = true;
        report_at_first_call.clear();
    }
    void TearDown() override
    {
        simulate_set_seed_source(nullptr);
        simulate_set_progress_hook(nullptr);
        if (run.report_file != nullptr) std::fclose(run.report_file);
        run.report_file = nullptr;
    }
};

// The progress display comes every 10 replications with current counters, and a full
// run at the start-up limit shows 10, 20, ..., 10000.
TEST_F(SimulateRun, ProgressEveryTenReplications)
{
    simulate_cpm_bound();
    ASSERT_EQ(seen_calls, 1000);
    for (int k = 0; k < seen_calls; k++)
        ASSERT_EQ(seen_reps[k], 10 * (k + 1)) << "call " << k;
    EXPECT_TRUE(fraction_current);
}

namespace {
struct LimitCase {
    int16_t max_reps;
    int16_t want_max, want_reps;
};
} // namespace

static constexpr LimitCase limit_cases[] = {
    {5, 1000, 1000}, // raised to 1000 and written back
    {-3, 1000, 1000},
    {1005, 1005, 1010}, // checked every 10 only, so overshot to the next multiple
    {32767, 32767, 32760},
};

TEST_F(SimulateRun, ReplicationLimit)
{
    for (const LimitCase &c : limit_cases) {
        SCOPED_TRACE(testing::Message() << "sim_max_reps " << c.max_reps);
        run.sim_max_reps = c.max_reps;
        simulate_cpm_bound();
        EXPECT_EQ(run.sim_max_reps, c.want_max);
        EXPECT_EQ(ws.sim_reps, c.want_reps);
    }
}

// A key stops the run at the next multiple of 10, and every waiting key is swallowed.
TEST_F(SimulateRun, KeyStopsTheRun)
{
    static constexpr int key_counts[] = {1, 3};
    for (int keys : key_counts) {
        SCOPED_TRACE(testing::Message() << keys << " keys waiting");
        fake_reset();
        for (int i = 0; i < keys; i++)
            fake_type('x');
        simulate_cpm_bound();
        EXPECT_EQ(ws.sim_reps, 10);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

// Bad inputs are repaired and the bound refreshed from the stored tolerance; the value
// under test is left as the user set it.
TEST_F(SimulateRun, RepairsAndRefreshesBound)
{
    run.proc_sigma = -1.0;
    run.sample_size = 0;
    run.alpha = 0.001;
    run.cpm_index = 0.0;
    run.cpm_bound = 0.0;
    run.sim_bound = 1.2;
    run.sim_max_reps = 1000;
    simulate_cpm_bound();
    EXPECT_EQ(run.proc_sigma, 10.0);
    EXPECT_EQ(run.sample_size, 2);
    EXPECT_EQ(run.alpha, 0.01);
    EXPECT_NEAR(run.cpm_index, 1.6666667, 5e-8);
    EXPECT_EQ(run.eff_dof, 2.0);
    EXPECT_NEAR(run.chi2_value, 0.020100672, 5e-10); // -2 ln 0.99
    EXPECT_NEAR(run.cpm_bound, 0.16708561, 5e-8);    // Cpm sqrt(chi2 / 2)
    EXPECT_EQ(run.sim_bound, 1.2);
}

// Inputs past 1e154 (whose squares overflow) or below 1e-154: Cpm, its bound and the
// simulation's count are those of the same process in a unit 2^660 times larger or
// smaller, bit for bit, since Cpm does not depend on the unit.
TEST_F(SimulateRun, FarFromOneTheFiguresAreThoseOfAnotherUnit)
{
    int16_t below[3] = {};
    double cpm[3] = {}, bound[3] = {};
    const int shift[3] = {0, 660, -660};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(shift[k]);
        sim_start_fresh(record_progress);
        run.spec_lower = std::ldexp(0.0, shift[k]);
        run.spec_upper = std::ldexp(100.0, shift[k]);
        run.tolerance = std::ldexp(100.0, shift[k]);
        run.target = std::ldexp(50.0, shift[k]);
        run.proc_mean = std::ldexp(56.0, shift[k]);
        run.proc_sigma = std::ldexp(10.0, shift[k]);
        run.sim_max_reps = 2000;
        simulate_cpm_bound();
        below[k] = ws.sim_below;
        cpm[k] = run.cpm_index;
        bound[k] = run.cpm_bound;
    }
    for (int k = 1; k < 3; k++) {
        EXPECT_EQ(cpm[k], cpm[0]);
        EXPECT_EQ(bound[k], bound[0]);
        EXPECT_EQ(below[k], below[0]);
    }
    EXPECT_NEAR(cpm[0], 100.0 / (6.0 * std::sqrt(36.0 + 100.0)), 1e-15);
}

static const char REPORT_HEAD[] = "\n\nNormal Theory Capability Bound Simulation..."
                                  "\nProcess Tolerance will be       100."
                                  "\nProcess Target Value will be        50."
                                  "\nProcess Mean will be        50."
                                  "\nProcess Standard Deviation will be        10."
                                  "\nSize of Normal Subsample will be   10."
                                  "\nRandom Number Seed  =     -1";

namespace {
struct ReportCase {
    const char *name;
    int keys;         // waiting before the run
    double bound;     // < 0: the computed bound
    const char *tail; // the result lines, less the stars
};
} // namespace

static const ReportCase report_cases[] = {
    {"full run", 0, -1,
     "\nNumber of Simulation Replications =  1000"
     "\nCpm Lower Bound =  1.046"
     "\nProportion <=0.002"
     "\nProportion >=0.998"},
    {"stopped by a key", 1, 12.5,
     "\nNumber of Simulation Replications =    10"
     "\nCpm Lower Bound = 12.500"
     "\nProportion <=1.000"
     "\nProportion >=0.000"},
};

// The header and the seed are on disk before the first replication's progress; the
// results follow when the run ends.
TEST_F(SimulateRun, ReportSection)
{
    const double computed = run.cpm_bound;
    for (const ReportCase &c : report_cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        sim_deviates = DeviateState{};
        seen_calls = 0;
        report_at_first_call.clear();
        for (int i = 0; i < c.keys; i++)
            fake_type(' ');
        run.sim_bound = c.bound < 0 ? computed : c.bound;
        run.sim_max_reps = 1000;
        run.report_file = std::tmpfile();
        ASSERT_NE(run.report_file, nullptr);
        simulate_cpm_bound();
        EXPECT_EQ(report_at_first_call, REPORT_HEAD);
        EXPECT_EQ(
            fake_read_stream(run.report_file),
            std::string(REPORT_HEAD) + c.tail +
                "\n**********************************************************************\n\n");
        std::fclose(run.report_file);
        run.report_file = nullptr;
    }
}
