#pragma once
// The Monte-Carlo replications in blocks, on the calling thread and the worker pool,
// with every count exactly as the one-draw-at-a-time loop gives it: each block jumps its
// own generator copy to its first deviate, and the counts go out in order.
#include <cstdint>

#include "stats/batch.h"
#include "stats/jump.h"

// Called on the calling thread at every multiple of 10 replications, in order, with the
// counts up to there; last is 1 at the final multiple. Non-zero stops the run there. With
// a pool waiter (stats/pool.h) it is also called again with the same counts when a key
// is waiting while the next ones are being worked out.
using ParallelTick = int (*)(int16_t reps, int16_t below, int last, void *ctx);

// Runs total_reps replications of plan (a multiple of 10, at most 32760; n from 2 to
// 32767), with the generator g and seed word seed as the one-at-a-time loop would draw
// them, until done or a tick stops. threads counts the calling thread; runs too small to gain from more
// stay on the calling thread. Leaves g and *seed exactly as the loop would, and the
// replications done and their count below the bound in *reps_out and *below_out.
void parallel_simulate(const SimPlan *plan, int16_t total_reps, int threads, int16_t *seed,
                       DeviateState *g, ParallelTick tick, void *ctx, int16_t *reps_out,
                       int16_t *below_out);
