#include "stats/simulate.h"

#include <cmath>

#include "stats/parallel.h"

// The replication counter is 16 bits: a run stops here at the latest, so a limit near
// 32767 cannot wrap the counter into an endless run.
static constexpr int16_t REPS_CEILING = 32760;
static constexpr int REFRESH_EVERY = 10; // replications between ticks

static int sim_threads = 1; // threads a run may use; 1 runs the loop below

void
simulate_set_threads(int threads)
{
    sim_threads = threads < 1 ? 1 : threads;
}

int
simulate_threads()
{
    return sim_threads;
}

namespace {
// Passes the block engine's counts on to the caller's tick as the loop would give them.
struct TickRelay {
    SimTick tick; // or nullptr
    void *ctx;
    SimCounts *out;
};
} // namespace

static int
relay_tick(int16_t reps, int16_t below, int last, void *ctx)
{
    TickRelay *relay = static_cast<TickRelay *>(ctx);
    relay->out->reps = reps;
    relay->out->below = below;
    relay->out->fraction = static_cast<double>(below) / reps;
    return relay->tick != nullptr ? relay->tick(relay->out, last, relay->ctx) : 0;
}

// Counts the replications whose Cpm estimate from the subsample mean xbar and the
// divisor-n deviation s about it, tolerance / (6 sqrt((xbar - T)^2 + s^2)), falls
// strictly below bound.
void
capability_simulate(const Process *p, double tolerance, double bound, int16_t max_reps,
                    int16_t *seed, DeviateState *g, SimTick tick, void *ctx, SimCounts *out)
{
    *out = SimCounts{};
    // The loop's inputs do not change during a run; locals keep them in registers
    // across the calls of normal_deviate.
    const int n = p->n;
    const double dn = n;
    const double mean = p->mean;
    const double sigma = p->sigma;
    const double target = p->target;
    const int16_t limit = max_reps < REPS_CEILING ? max_reps : REPS_CEILING;
    if (sim_threads > 1) {
        // The loop stops at the first multiple of 10 at or past the limit.
        int16_t total =
            limit <= REFRESH_EVERY
                ? REFRESH_EVERY
                : static_cast<int16_t>((limit + REFRESH_EVERY - 1) / REFRESH_EVERY * REFRESH_EVERY);
        SimPlan plan = {mean, sigma, target, tolerance, bound, n};
        TickRelay relay = {tick, ctx, out};
        int16_t reps = 0, below = 0;
        parallel_simulate(&plan, total, sim_threads, seed, g, relay_tick, &relay, &reps, &below);
        return;
    }
    int16_t reps = 0;
    int16_t below = 0;
    for (;;) {
        reps++;
        double sum = 0.0;
        double ssq = 0.0;
        for (int i = 0; i < n; i++) {
            double x = normal_deviate(g, seed) * sigma + mean;
            sum += x;
            ssq += (x - target) * (x - target);
        }
        if (bound > capability_cpm_estimate(tolerance, target, dn, sum, ssq)) below++;
        if (reps % REFRESH_EVERY != 0) continue;

        out->reps = reps;
        out->below = below;
        out->fraction = static_cast<double>(below) / reps;
        int last = reps >= limit;
        int stop = tick != nullptr ? tick(out, last, ctx) : 0;
        if (last || stop) break;
    }
}
