#pragma once
// The deviate generator run in batches on a generator record of the caller's: uniforms
// first, then Box-Muller over them, then the replications of a simulation block. Every
// value is bit for bit what the one-call-at-a-time generator and simulation loop give.
#include <cstdint>

#include "stats/deviate.h"

// What one replication needs; the inputs are already repaired.
struct SimPlan {
    double mean, sigma; // the process drawn from
    double target;
    double tolerance; // USL - LSL
    double bound;     // a replication counts when its Cpm estimate is strictly below
    int n;            // observations per replication, 2 to 32767
};

// count normal deviates into out[0..count-1], as count calls of the one-at-a-time
// generator would give them from a state seeded by uniform_seed, leaving the state as
// they would.
void batch_normals(DeviateState *g, double *out, int count);
// The replications of dev[0 .. reps * n - 1], n deviates each in order; returns how many
// have their Cpm estimate strictly below the bound.
int batch_count_below(const SimPlan *plan, const double *dev, int reps);
