// The simulation on several threads against the one-draw-at-a-time loop (one thread):
// every tick, the final counts and the generator left behind must be the same.
#include "stats/parallel.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stats/bound.h"
#include "stats/simulate.h"
#include "tests/stats/fake_waiter.h"
#include "tests/stats/same_generator.h"

namespace {
// What a run showed: every tick, and where a tick asks to stop (0: never).
struct Seen {
    std::vector<SimCounts> ticks;
    std::vector<int> last;
    int stop_at;
};
} // namespace

static int
record_tick(const SimCounts *counts, int last, void *ctx)
{
    Seen *seen = static_cast<Seen *>(ctx);
    seen->ticks.push_back(*counts);
    seen->last.push_back(last);
    return counts->reps == seen->stop_at ? 1 : 0;
}

namespace {
struct RunCase {
    const char *name;
    int16_t n;
    int16_t seed;
    double mean, sigma, bound;
    int16_t max_reps;
    int before; // deviates drawn before the run; an odd count leaves a spare waiting
};
} // namespace

// Limits 44 and 56 and target 50 throughout: the tolerance is 12.
static const RunCase run_cases[] = {
    {"n = 10, Cpm 1", 10, -1, 50, 2, 1.0462, 10000, 0},
    {"n = 2", 2, -5, 50, 2, 1.0, 32760, 0},
    {"n = 999", 999, -1234, 50.5, 2, 0.95, 2000, 0},
    {"odd n, seed -32768", 37, -32768, 49, 1.5, 1.2, 5000, 0},
    {"odd n, spare waiting", 101, -77, 50, 2, 0.98, 3000, 1},
    {"even n, spare waiting", 64, 3, 50, 2, 0.98, 3000, 3},
    {"bound no replication passes", 25, -2, 50, 2, 0.0, 4000, 0},
    {"bound every replication passes", 25, -2, 50, 2, 1e9, 4000, 0},
    {"limit not a multiple of 10", 333, -9, 51, 3, 0.6, 1235, 0},
    {"short run on the calling thread", 3, -9, 50, 2, 1.0, 1000, 0},
    {"n = 1100, the largest sample", 1100, -21, 50, 2, 1.0, 200, 1},
    {"n = 32767, one replication per batch", 32767, -21, 50.2, 2, 1.0, 20, 0},
};
static constexpr int thread_counts[] = {2, 3, 7, 16};

// One run of c on `threads` (1: the loop), continuing the generator *g and seed word.
static void
run_on(const RunCase &c, int threads, int16_t *seed, DeviateState *g, Seen *seen, SimCounts *out)
{
    Process p = {44, 56, 50, c.mean, c.sigma, c.n};
    simulate_set_threads(threads);
    capability_simulate(&p, 12.0, c.bound, c.max_reps, seed, g, record_tick, seen, out);
    simulate_set_threads(1);
}

// c on the loop and on `threads`, each from a fresh generator after c.before deviates
// drawn with seed -11, then `runs` runs in a row, each continuing the last one's
// generator (the second with a non-negative word, so no re-seed hides a misplaced state).
static void
expect_same_runs(const RunCase &c, int threads, int stop_at, int runs)
{
    DeviateState ref{}, mine{};
    int16_t pre_ref = -11, pre_mine = -11;
    for (int i = 0; i < c.before; i++) {
        normal_deviate(&ref, &pre_ref);
        normal_deviate(&mine, &pre_mine);
    }
    int16_t seed_ref = c.seed, seed_mine = c.seed;
    for (int pass = 0; pass < runs; pass++) {
        SCOPED_TRACE(testing::Message() << "run " << pass + 1);
        Seen seen_ref{{}, {}, stop_at}, seen_mine{{}, {}, stop_at};
        SimCounts out_ref{}, out_mine{};
        run_on(c, 1, &seed_ref, &ref, &seen_ref, &out_ref);
        run_on(c, threads, &seed_mine, &mine, &seen_mine, &out_mine);
        ASSERT_EQ(seen_mine.ticks.size(), seen_ref.ticks.size());
        for (size_t i = 0; i < seen_ref.ticks.size(); i++) {
            ASSERT_EQ(seen_mine.ticks[i].reps, seen_ref.ticks[i].reps) << "tick " << i;
            ASSERT_EQ(seen_mine.ticks[i].below, seen_ref.ticks[i].below) << "tick " << i;
            ASSERT_EQ(seen_mine.ticks[i].fraction, seen_ref.ticks[i].fraction) << "tick " << i;
            ASSERT_EQ(seen_mine.last[i], seen_ref.last[i]) << "tick " << i;
        }
        EXPECT_EQ(out_mine.reps, out_ref.reps);
        EXPECT_EQ(out_mine.below, out_ref.below);
        EXPECT_EQ(out_mine.fraction, out_ref.fraction);
        EXPECT_EQ(seed_mine, seed_ref);
        expect_same_generator(mine, ref);
        seed_ref = seed_mine = 1;
    }
}

TEST(SimulateThreads, SameCountsAndGeneratorAsTheLoop)
{
    for (const RunCase &c : run_cases)
        for (int threads : thread_counts) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            expect_same_runs(c, threads, 0, 1);
        }
}

static int
pick(std::mt19937 *rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(*rng);
}

static double
real(std::mt19937 *rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(*rng);
}

// Random processes from a fixed seed: any n from 2 to 999, any seed word.
TEST(SimulateThreads, RandomCasesMatchTheLoop)
{
    std::mt19937 rng(20261223);
    for (int k = 0; k < 12; k++) {
        RunCase c{"random",
                  static_cast<int16_t>(pick(&rng, 2, 999)),
                  static_cast<int16_t>(pick(&rng, -32768, 32767)),
                  real(&rng, 45, 55),
                  real(&rng, 0.5, 4),
                  real(&rng, 0.2, 1.5),
                  static_cast<int16_t>(pick(&rng, 1000, 2000)),
                  pick(&rng, 0, 3)};
        int threads = thread_counts[pick(&rng, 0, 3)];
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << ", seed " << c.seed << ", mean " << c.mean << ", sigma "
                     << c.sigma << ", bound " << c.bound << ", limit " << c.max_reps << ", before "
                     << c.before << ", " << threads << " threads");
        expect_same_runs(c, threads, 0, 1);
    }
}

// Two runs in a row, the second drawing on from the first, equal two loop runs in a row.
TEST(SimulateThreads, SecondRunContinuesTheGenerator)
{
    for (const RunCase &c : run_cases)
        for (int threads : {2, 7}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            expect_same_runs(c, threads, 0, 2);
        }
}

// A stop at any multiple of 10 gives the loop's counts there, and the generator as the
// loop left it: work past it is dropped. n = 37 and 5000 replications make blocks of
// 540, 420, 180 and 80 replications on 2, 3, 7 and 16 threads; the stops fall on the
// first tick, on block ends and the ticks after them, mid-run and on the last tick.
TEST(SimulateThreads, StopAtAMultipleOfTen)
{
    const RunCase &odd = run_cases[3];
    static constexpr int stops[] = {10, 80, 90, 180, 420, 540, 550, 1080, 2750, 4990, 5000};
    for (int stop : stops)
        for (int threads : thread_counts) {
            SCOPED_TRACE(testing::Message() << "stop at " << stop << ", " << threads << " threads");
            expect_same_runs(odd, threads, stop, 2);
        }
}

// The start-up figures with seed -1 give 48 of 10000 below the computed bound, on any
// number of threads.
TEST(SimulateThreads, StartUpCountOnEveryThreadCount)
{
    Process p = {0, 100, 50, 50, 10, 10};
    Indices ix;
    capability_indices(&p, &ix);
    double alpha = 0.05;
    Bound b;
    capability_bound(&p, ix.cpm, &alpha, &b);
    for (int threads : {1, 2, 3, 7, 16}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        DeviateState g{};
        int16_t seed = -1;
        SimCounts out{};
        simulate_set_threads(threads);
        capability_simulate(&p, ix.tolerance, b.bound, 10000, &seed, &g, nullptr, nullptr, &out);
        simulate_set_threads(1);
        EXPECT_EQ(out.reps, 10000);
        EXPECT_EQ(out.below, 48);
    }
}

// The tick of a run whose keys come from the fake waiter: it takes a waiting key and
// stops the run there, as the worksheet's does.
static int
key_tick(const SimCounts *counts, int last, void *ctx)
{
    record_tick(counts, last, ctx);
    return !last && fake_key.exchange(0) != 0 ? 1 : 0;
}

// A calling thread that sleeps while its helpers work (the browser's threaded build)
// gives the loop's ticks and generator; a key typed while it sleeps has the tick asked
// again with the counts it gave last, and the run stops there with the loop's counts and
// generator at that point.
TEST(SimulateThreads, ASleepingCallerAndItsKeys)
{
    static constexpr int cases[] = {0, 2, 3, 4, 10};
    fake_waiter(0);
    for (int k : cases)
        for (int threads : {2, 7}) {
            SCOPED_TRACE(testing::Message() << run_cases[k].name << ", " << threads << " threads");
            expect_same_runs(run_cases[k], threads, 0, 1);
        }
    int again = 0; // ticks asked again with the same counts
    for (int every : {1, 3, 20})
        for (int k : cases) {
            const RunCase &c = run_cases[k];
            SCOPED_TRACE(testing::Message() << c.name << ", a key every " << every << " naps");
            fake_waiter(every);
            Process p = {44, 56, 50, c.mean, c.sigma, c.n};
            DeviateState g{};
            int16_t seed = c.seed;
            Seen seen{{}, {}, 0};
            SimCounts out{};
            simulate_set_threads(7);
            capability_simulate(&p, 12.0, c.bound, c.max_reps, &seed, &g, key_tick, &seen, &out);
            simulate_set_threads(1);
            fake_waiter(0);
            ASSERT_FALSE(seen.ticks.empty());
            for (size_t i = 1; i < seen.ticks.size(); i++) {
                const int step = seen.ticks[i].reps - seen.ticks[i - 1].reps;
                ASSERT_TRUE(step == 10 || (step == 0 && seen.ticks[i].below == seen.ticks[i - 1].below))
                    << "tick " << i;
                again += step == 0;
            }
            EXPECT_EQ(out.reps, seen.ticks.back().reps);
            DeviateState ref{};
            int16_t seed_ref = c.seed;
            Seen seen_ref{{}, {}, out.reps};
            SimCounts out_ref{};
            run_on(c, 1, &seed_ref, &ref, &seen_ref, &out_ref);
            EXPECT_EQ(out.reps, out_ref.reps);
            EXPECT_EQ(out.below, out_ref.below);
            EXPECT_EQ(seed, seed_ref);
            expect_same_generator(g, ref);
        }
    EXPECT_GT(again, 0);
    fake_waiter(-1);
}
