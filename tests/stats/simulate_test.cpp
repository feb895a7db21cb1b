#include "stats/simulate.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/run_state.h"
#include "stats/bound.h"
#include "stats/deviate.h"
#include "stats/indices.h"
#include "tests/fake_platform.h"

static int16_t
seed_minus_one()
{
    return -1;
}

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
        seen_reps[seen_calls] = run.sim_reps;
    if (run.sim_fraction != static_cast<double>(run.sim_below) / run.sim_reps)
        fraction_current = false;
    if (seen_calls == 0 && run.report_file != nullptr) {
        char buf[4096];
        ssize_t got = pread(fileno(run.report_file), buf, sizeof buf, 0);
        report_at_first_call.assign(buf, got > 0 ? static_cast<size_t>(got) : 0);
    }
    seen_calls++;
}

// Start-up defaults with the bound computed from them, a fixed seed of -1 and a fresh
// generator, as a run right after start-up would see them but for the clock.
class Simulate : public testing::Test {
  protected:
    void SetUp() override
    {
        run = RunState{};
        run_state_defaults();
        fake_reset();
        deviate_reset();
        compute_indices();
        compute_cpm_bound();
        simulate_set_seed_source(seed_minus_one);
        simulate_set_progress_hook(record_progress);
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

struct CountCase {
    const char *name;
    double bound; // < 0: the computed bound, unrounded
    int16_t max_reps;
    int16_t want_below;
    double want_fraction;
};
static constexpr CountCase count_cases[] = {
    {"computed bound, 1000", -1, 1000, 2, 0.002},
    {"computed bound, 10000", -1, 10000, 48, 0.0048},
    {"bound as the editor rounds it", 1.046, 10000, 47, 0.0047},
    {"bound 0: nothing below", 0, 1000, 0, 0.0},
};

TEST_F(Simulate, CountsBelowTheBound)
{
    const double computed = run.cpm_bound;
    ASSERT_NEAR(computed, 1.0461967, 5e-8);
    for (const CountCase &c : count_cases) {
        SCOPED_TRACE(c.name);
        deviate_reset();
        seen_calls = 0;
        run.sim_bound = c.bound < 0 ? computed : c.bound;
        run.sim_max_reps = c.max_reps;
        simulate_cpm_bound();
        EXPECT_EQ(run.sim_reps, c.max_reps);
        EXPECT_EQ(run.sim_below, c.want_below);
        EXPECT_DOUBLE_EQ(run.sim_fraction, c.want_fraction);
        EXPECT_EQ(run.sim_seed, 1); // the seed word after the first draw
    }
}

// The progress display comes every 10 replications with current counters, and a full
// run at the start-up limit shows 10, 20, ..., 10000.
TEST_F(Simulate, ProgressEveryTenReplications)
{
    simulate_cpm_bound();
    ASSERT_EQ(seen_calls, 1000);
    for (int k = 0; k < seen_calls; k++)
        ASSERT_EQ(seen_reps[k], 10 * (k + 1)) << "call " << k;
    EXPECT_TRUE(fraction_current);
}

struct LimitCase {
    int16_t max_reps;
    int16_t want_max, want_reps;
};
static constexpr LimitCase limit_cases[] = {
    {5, 1000, 1000}, // raised to 1000 and written back
    {-3, 1000, 1000},
    {1005, 1005, 1010},    // checked every 10 only, so overshot to the next multiple
    {32767, 32767, 32760}, // the 16-bit counter stops at the last multiple of 10 it holds
};

TEST_F(Simulate, ReplicationLimit)
{
    for (const LimitCase &c : limit_cases) {
        SCOPED_TRACE(testing::Message() << "sim_max_reps " << c.max_reps);
        run.sim_max_reps = c.max_reps;
        simulate_cpm_bound();
        EXPECT_EQ(run.sim_max_reps, c.want_max);
        EXPECT_EQ(run.sim_reps, c.want_reps);
    }
}

// A key stops the run at the next multiple of 10, and every waiting key is swallowed.
TEST_F(Simulate, KeyStopsTheRun)
{
    static constexpr int key_counts[] = {1, 3};
    for (int keys : key_counts) {
        SCOPED_TRACE(testing::Message() << keys << " keys waiting");
        fake_reset();
        for (int i = 0; i < keys; i++)
            fake_type('x');
        simulate_cpm_bound();
        EXPECT_EQ(run.sim_reps, 10);
        EXPECT_EQ(fake_keys_left(), 0);
    }
}

// Bad inputs are repaired and the bound refreshed from the stored tolerance; the value
// under test is left as the user set it.
TEST_F(Simulate, RepairsAndRefreshesBound)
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

// A sample of equal huge values: the squared deviations overflow and the scatter comes out
// NaN, yet the run goes to its end with every estimate at 0, none below a bound of 0.
TEST_F(Simulate, FarOffTargetRunsToTheEnd)
{
    run.proc_mean = 1e155;
    compute_indices();
    compute_cpm_bound();
    run.sim_max_reps = 1000;
    simulate_cpm_bound();
    EXPECT_EQ(run.sim_bound, 0.0);
    EXPECT_EQ(run.sim_reps, 1000);
    EXPECT_EQ(run.sim_below, 0);
}

static const char REPORT_HEAD[] = "\n\nNormal Theory Capability Bound Simulation..."
                                  "\nProcess Tolerance will be       100."
                                  "\nProcess Target Value will be        50."
                                  "\nProcess Mean will be        50."
                                  "\nProcess Standard Deviation will be        10."
                                  "\nSize of Normal Subsample will be   10."
                                  "\nRandom Number Seed  =     -1";

struct ReportCase {
    const char *name;
    int keys;         // waiting before the run
    double bound;     // < 0: the computed bound
    const char *tail; // the result lines, less the stars
};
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
TEST_F(Simulate, ReportSection)
{
    const double computed = run.cpm_bound;
    for (const ReportCase &c : report_cases) {
        SCOPED_TRACE(c.name);
        fake_reset();
        deviate_reset();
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
