#include "stats/simulate.h"

#include <vector>

#include <gtest/gtest.h>

#include "stats/bound.h"

// Start-up figures: limits 0 and 100, target and mean 50, sigma 10, n 10.
static constexpr Process START_UP = {0, 100, 50, 50, 10, 10};
static constexpr double TOLERANCE = 100.0;

// The bound the start-up figures give at alpha 0.05.
static double
start_up_bound()
{
    Process p = START_UP;
    Indices ix;
    capability_indices(&p, &ix);
    double alpha = 0.05;
    Bound b;
    capability_bound(&p, ix.cpm, &alpha, &b);
    return b.bound;
}

namespace {
// What a tick saw, call by call; it asks to stop once stop_at replications are done.
struct TickLog {
    std::vector<SimCounts> seen;
    std::vector<int> last;
    int stop_at; // 0: never
};
} // namespace

static int
log_tick(const SimCounts *counts, int last, void *ctx)
{
    TickLog *log = static_cast<TickLog *>(ctx);
    log->seen.push_back(*counts);
    log->last.push_back(last);
    return log->stop_at != 0 && counts->reps >= log->stop_at;
}

namespace {
struct CountCase {
    const char *name;
    double bound; // < 0: the computed bound, unrounded
    int16_t max_reps;
    int16_t want_below;
    double want_fraction;
};
} // namespace

static constexpr CountCase count_cases[] = {
    {"computed bound, 1000", -1, 1000, 2, 0.002},
    {"computed bound, 10000", -1, 10000, 48, 0.0048},
    {"bound as the editor rounds it", 1.046, 10000, 47, 0.0047},
    {"bound 0: nothing below", 0, 1000, 0, 0.0},
};

// Seed -1 and a fresh generator, as a run right after start-up would see them but for
// the clock.
TEST(Simulate, CountsBelowTheBound)
{
    const double computed = start_up_bound();
    ASSERT_NEAR(computed, 1.0461967, 5e-8);
    for (const CountCase &c : count_cases) {
        SCOPED_TRACE(c.name);
        DeviateState g{};
        int16_t seed = -1;
        SimCounts out;
        capability_simulate(&START_UP, TOLERANCE, c.bound < 0 ? computed : c.bound, c.max_reps,
                            &seed, &g, nullptr, nullptr, &out);
        EXPECT_EQ(out.reps, c.max_reps);
        EXPECT_EQ(out.below, c.want_below);
        EXPECT_DOUBLE_EQ(out.fraction, c.want_fraction);
        EXPECT_EQ(seed, 1); // the seed word after the first draw
    }
}

// The tick comes every 10 replications with current counters, last only at the limit;
// the result is what the final tick saw.
TEST(Simulate, TickEveryTenReplications)
{
    DeviateState g{};
    int16_t seed = -1;
    TickLog log = {{}, {}, 0};
    SimCounts out;
    capability_simulate(&START_UP, TOLERANCE, start_up_bound(), 10000, &seed, &g, log_tick, &log,
                        &out);
    ASSERT_EQ(log.seen.size(), 1000u);
    for (size_t k = 0; k < log.seen.size(); k++) {
        const SimCounts &s = log.seen[k];
        ASSERT_EQ(s.reps, 10 * static_cast<int>(k + 1)) << "call " << k;
        ASSERT_EQ(s.fraction, static_cast<double>(s.below) / s.reps) << "call " << k;
        ASSERT_EQ(log.last[k], k + 1 == log.seen.size() ? 1 : 0) << "call " << k;
        if (k > 0) {
            ASSERT_GE(s.below, log.seen[k - 1].below) << "call " << k;
        }
    }
    EXPECT_EQ(out.reps, log.seen.back().reps);
    EXPECT_EQ(out.below, 48);
}

namespace {
struct LimitCase {
    int16_t max_reps;
    int stop_at; // the tick asks to stop here; 0: never
    int16_t want_reps;
    size_t want_ticks;
};
} // namespace

static constexpr LimitCase limit_cases[] = {
    {1000, 0, 1000, 100},
    {1005, 0, 1010, 101},     // looked at every 10 only, so overshot to the next multiple
    {32767, 0, 32760, 3276},  // the 16-bit counter stops at the last multiple of 10 it holds
    {10000, 10, 10, 1},       // stopped at the first tick
    {10000, 35, 40, 4},       // at the first tick from 35 on
    {1000, 1000, 1000, 100},  // a stop asked at the limit changes nothing
};

TEST(Simulate, ReplicationLimitAndStop)
{
    for (const LimitCase &c : limit_cases) {
        SCOPED_TRACE(testing::Message() << "max_reps " << c.max_reps << ", stop at " << c.stop_at);
        DeviateState g{};
        int16_t seed = -1;
        TickLog log = {{}, {}, c.stop_at};
        SimCounts out;
        capability_simulate(&START_UP, TOLERANCE, 1.0, c.max_reps, &seed, &g, log_tick, &log,
                            &out);
        EXPECT_EQ(out.reps, c.want_reps);
        EXPECT_EQ(log.seen.size(), c.want_ticks);
    }
}

// A mean far off target: the squared deviations overflow and the scatter comes out NaN,
// yet the run goes to its end with every estimate at 0, none below a bound of 0.
TEST(Simulate, FarOffTargetRunsToTheEnd)
{
    Process p = START_UP;
    p.mean = 1e155;
    DeviateState g{};
    int16_t seed = -1;
    SimCounts out;
    capability_simulate(&p, TOLERANCE, 0.0, 1000, &seed, &g, nullptr, nullptr, &out);
    EXPECT_EQ(out.reps, 1000);
    EXPECT_EQ(out.below, 0);
}

// The generator carries on from run to run through its state: a second run without a
// re-seed continues the sequence, so it counts differently from a fresh one.
TEST(Simulate, GeneratorStateCarriesOn)
{
    const double bound = start_up_bound();
    DeviateState g{};
    int16_t seed = -1;
    SimCounts first, second, fresh;
    capability_simulate(&START_UP, TOLERANCE, bound, 10000, &seed, &g, nullptr, nullptr, &first);
    capability_simulate(&START_UP, TOLERANCE, bound, 10000, &seed, &g, nullptr, nullptr, &second);
    DeviateState g2{};
    int16_t seed2 = -1;
    capability_simulate(&START_UP, TOLERANCE, bound, 10000, &seed2, &g2, nullptr, nullptr, &fresh);
    EXPECT_EQ(first.below, fresh.below);
    EXPECT_NE(second.below, first.below);
}
