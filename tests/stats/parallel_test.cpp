#include "stats/parallel.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stats/deviate.h"

namespace {
struct Tick {
    int16_t reps, below;
    int last;
};
// What a run showed: every tick, and where a tick asks to stop (0: never).
struct Seen {
    std::vector<Tick> ticks;
    int stop_at;
};
} // namespace

static bool
same_tick(const Tick &a, const Tick &b)
{
    return a.reps == b.reps && a.below == b.below && a.last == b.last;
}

static int
record_tick(int16_t reps, int16_t below, int last, void *ctx)
{
    Seen *seen = static_cast<Seen *>(ctx);
    seen->ticks.push_back({reps, below, last});
    return reps == seen->stop_at ? 1 : 0;
}

// The one-draw-at-a-time loop on the process-wide generator: the reference every count
// of the block engine must equal.
static void
reference_run(const SimPlan *p, int16_t total, int16_t *seed, Seen *seen)
{
    const double dn = p->n;
    int16_t reps = 0, below = 0;
    for (;;) {
        reps++;
        double sum = 0.0, ssq = 0.0;
        for (int i = 0; i < p->n; i++) {
            double x = normal_deviate(seed) * p->sigma + p->mean;
            sum += x;
            ssq += (x - p->target) * (x - p->target);
        }
        double xbar = sum / dn;
        double off = xbar - p->target;
        double ss = ssq - dn * (off * off);
        double s = ss > 0.0 ? std::sqrt(ss / dn) : 1e-06;
        double cpm = p->tolerance / std::sqrt(off * off + s * s) * (1.0 / 6.0);
        if (p->bound > cpm) below++;
        if (reps % 10 != 0) continue;
        if (record_tick(reps, below, reps >= total ? 1 : 0, seen) != 0 || reps >= total) break;
    }
}

namespace {
struct RunCase {
    const char *name;
    int n;
    int16_t seed;
    double mean, sigma, bound;
    int16_t reps;
    int before; // deviates drawn before the run; an odd count leaves a spare waiting
};
} // namespace
// Target 50 and tolerance 12 throughout (the start-up process: Cpm 1 at mean 50, sigma 2).
static const RunCase run_cases[] = {
    {"start-up, n = 10", 10, -1, 50, 2, 1.0462, 10000, 0},
    {"n = 2", 2, -5, 50, 2, 1.0, 32760, 0},
    {"n = 999", 999, -1234, 50.5, 2, 0.95, 2000, 0},
    {"odd n", 37, -32768, 49, 1.5, 1.2, 5000, 0},
    {"odd n, spare waiting", 101, -77, 50, 2, 0.98, 3000, 1},
    {"even n, spare waiting", 64, 3, 50, 2, 0.98, 3000, 3},
    {"none below", 25, -2, 50, 2, 0.0, 4000, 0},
    {"all below", 25, -2, 50, 2, 1e9, 4000, 0},
    {"limit not a block multiple", 333, -9, 51, 3, 0.6, 1230, 0},
};
static constexpr int thread_counts[] = {1, 2, 3, 7, 16};

static SimPlan
plan_of(const RunCase &c)
{
    return SimPlan{c.mean, c.sigma, 50.0, 12.0, c.bound, c.n};
}

// Runs c with the reference and with the block engine on `threads`, both from a fresh
// generator after c.before deviates, the second run continuing the first's generator
// with seed2 when asked; checks every tick, the counts and the generator after each.
static void
expect_same_runs(const RunCase &c, int threads, int stop_at, bool second_run)
{
    SimPlan plan = plan_of(c);
    deviate_reset();
    DeviateState g{};
    int16_t pre_ref = -11, pre_mine = -11;
    for (int i = 0; i < c.before; i++)
        normal_deviate(&pre_ref);
    jump_normals(&g, &pre_mine, static_cast<uint64_t>(c.before));

    int16_t seed_ref = c.seed, seed_mine = c.seed;
    for (int pass = 0; pass < (second_run ? 2 : 1); pass++) {
        SCOPED_TRACE(testing::Message() << "run " << pass + 1);
        Seen ref{{}, stop_at}, mine{{}, stop_at};
        reference_run(&plan, c.reps, &seed_ref, &ref);
        int16_t reps = -1, below = -1;
        parallel_simulate(&plan, c.reps, threads, &seed_mine, &g, record_tick, &mine, &reps,
                          &below);
        ASSERT_EQ(mine.ticks.size(), ref.ticks.size());
        for (size_t i = 0; i < ref.ticks.size(); i++)
            ASSERT_TRUE(same_tick(mine.ticks[i], ref.ticks[i])) << "tick " << i;
        EXPECT_EQ(reps, ref.ticks.back().reps);
        EXPECT_EQ(below, ref.ticks.back().below);
        EXPECT_EQ(seed_mine, seed_ref);
        // The second run continues with a non-negative word, so no re-seed hides a
        // generator left in the wrong place.
        seed_ref = seed_mine = 1;
    }
    double next[5];
    batch_normals(&g, next, 5);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(next[i], normal_deviate(&seed_ref)) << "deviate " << i << " after the runs";
}

TEST(Parallel, SameCountsAndGeneratorAsTheLoop)
{
    for (const RunCase &c : run_cases)
        for (int threads : thread_counts) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            expect_same_runs(c, threads, 0, false);
        }
}

// Random processes from a fixed seed: any n from 2 to 999, any seed word.
TEST(Parallel, RandomCasesMatchTheLoop)
{
    std::mt19937 rng(20261223);
    for (int k = 0; k < 12; k++) {
        RunCase c{"random", std::uniform_int_distribution<int>(2, 999)(rng),
                  static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(rng)),
                  std::uniform_real_distribution<double>(45, 55)(rng),
                  std::uniform_real_distribution<double>(0.5, 4)(rng),
                  std::uniform_real_distribution<double>(0.2, 1.5)(rng),
                  static_cast<int16_t>(std::uniform_int_distribution<int>(100, 200)(rng) * 10),
                  std::uniform_int_distribution<int>(0, 3)(rng)};
        int threads = thread_counts[std::uniform_int_distribution<int>(0, 4)(rng)];
        SCOPED_TRACE(testing::Message() << "n " << c.n << ", seed " << c.seed << ", mean "
                                        << c.mean << ", sigma " << c.sigma << ", bound "
                                        << c.bound << ", reps " << c.reps << ", before "
                                        << c.before << ", " << threads << " threads");
        expect_same_runs(c, threads, 0, false);
    }
}

// Two runs in a row, the second drawing on from the first, equal two loop runs in a row.
TEST(Parallel, SecondRunContinuesTheGenerator)
{
    for (const RunCase &c : run_cases)
        for (int threads : {1, 7}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            expect_same_runs(c, threads, 0, true);
        }
}

// A stop at any multiple of 10 (the first, mid-block, a block's end, the last) gives the
// loop's counts there, and the generator as the loop left it: work past it is dropped.
TEST(Parallel, StopAtAMultipleOfTen)
{
    const RunCase &odd = run_cases[3]; // n = 37: blocks of 550 replications
    static constexpr int stops[] = {10, 20, 550, 560, 2750, 4990, 5000};
    for (int stop : stops)
        for (int threads : thread_counts) {
            SCOPED_TRACE(testing::Message() << "stop at " << stop << ", " << threads
                                            << " threads");
            expect_same_runs(odd, threads, stop, true);
        }
}
