#pragma once
// Monte-Carlo significance of a value as a lower bound on Cpm: normal subsamples of the
// process, their Cpm estimates, and the fraction of them that falls below the value.
#include <cstdint>

#include "stats/deviate.h"
#include "stats/indices.h"

struct SimCounts {
    int16_t reps;    // replications done
    int16_t below;   // replications whose Cpm estimate fell strictly below the bound
    double fraction; // below / reps
};

// Called every 10 replications, on the calling thread, in order (and again with the same
// counts when a key is waiting while the next ones are worked out, stats/parallel.h).
// last is 1 when the replication limit is reached. Returns non-zero to stop the run there.
using SimTick = int (*)(const SimCounts *counts, int last, void *ctx);

// Threads a run may use, the calling one included; 1 (the start-up value) keeps every run
// on the one-draw-at-a-time loop, the reference the blocks on more threads equal exactly.
void simulate_set_threads(int threads);
// The threads simulate_set_threads last allowed (1 at start-up), for other long
// computations of the program to use alike.
int simulate_threads();

// Replications of a normal subsample of p->n observations with p's mean and sigma
// (n >= 2 and sigma > 0, as capability_indices leaves them), each estimating Cpm about
// p->target with the given tolerance, until max_reps (already repaired to >= 1000; the
// 16-bit counter stops at 32760) or until tick asks to stop. tick may be nullptr.
// *seed is the generator's seed word (the caller puts time_seed() there; it reads 1
// after the first draw); g the generator state, which carries on from run to run.
void capability_simulate(const Process *p, double tolerance, double bound, int16_t max_reps,
                         int16_t *seed, DeviateState *g, SimTick tick, void *ctx,
                         SimCounts *out);
