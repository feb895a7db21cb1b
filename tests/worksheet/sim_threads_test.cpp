// The worksheet's simulation on several threads: the progress display, the counts and
// a key that stops the run are exactly those of the one-thread run.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "state/run_state.h"
#include "stats/simulate.h"
#include "tests/fake_platform.h"
#include "tests/worksheet/sim_start.h"
#include "worksheet/compute.h"
#include "worksheet/sheet.h"

namespace {
// The counters at each progress refresh.
struct Shown {
    int16_t reps, below;
    double fraction;
};
} // namespace
static std::vector<Shown> shown;
static int16_t key_at; // the refresh at which a key arrives; 0: none

static void
record_and_type()
{
    shown.push_back({ws.sim_reps, ws.sim_below, ws.sim_fraction});
    if (ws.sim_reps == key_at) {
        fake_type('x');
        fake_type('y');
    }
}

// A worksheet run from the start-up defaults with seed -1 and a fresh generator.
static void
worksheet_run_on(int threads, int16_t key_reps)
{
    sim_start_fresh(record_and_type);
    shown.clear();
    key_at = key_reps;
    simulate_set_threads(threads);
    simulate_cpm_bound();
    simulate_set_threads(1);
    simulate_set_seed_source(nullptr);
    simulate_set_progress_hook(nullptr);
}

// A key typed at the refresh after `key` replications (none for 0) stops the run there,
// with the counts of that point, every waiting key swallowed, and the generator where
// the one-thread run leaves it; with no key, 48 of 10000 fall below the bound.
TEST(SimulateRunThreads, ProgressAndKeysAsOnOneThread)
{
    static constexpr int16_t key_points[] = {0, 10, 500, 9990, 10000};
    for (int16_t key : key_points) {
        worksheet_run_on(1, key);
        std::vector<Shown> want = shown;
        DeviateState want_g = sim_deviates;
        for (int threads : {2, 7, 15}) {
            SCOPED_TRACE(testing::Message() << "key at " << key << ", " << threads << " threads");
            worksheet_run_on(threads, key);
            ASSERT_EQ(shown.size(), want.size());
            for (size_t i = 0; i < want.size(); i++) {
                ASSERT_EQ(shown[i].reps, want[i].reps) << "refresh " << i;
                ASSERT_EQ(shown[i].below, want[i].below) << "refresh " << i;
                ASSERT_EQ(shown[i].fraction, want[i].fraction) << "refresh " << i;
            }
            EXPECT_EQ(ws.sim_reps, key != 0 ? key : 10000);
            if (key == 0) {
                EXPECT_EQ(ws.sim_below, 48);
            }
            // The last refresh ends the run before the keyboard is looked at.
            EXPECT_EQ(fake_keys_left(), key == 10000 ? 2 : 0);
            EXPECT_EQ(sim_deviates.uniform_state1, want_g.uniform_state1);
            EXPECT_EQ(sim_deviates.uniform_state2, want_g.uniform_state2);
            EXPECT_EQ(sim_deviates.normal_spare_ready, want_g.normal_spare_ready);
            EXPECT_EQ(sim_deviates.normal_spare, want_g.normal_spare);
        }
    }
}
