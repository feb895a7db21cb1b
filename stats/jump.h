#pragma once
// Jump-ahead for the deviate generator: puts a generator record where a given number of
// draws would leave it, in a few dozen multiplications, so that a simulation can start
// its blocks of replications anywhere in the sequence.
#include <cstdint>

#include "stats/deviate.h"

// a^k mod m for m < 2^32.
uint64_t jump_power_mod(uint64_t a, uint64_t k, uint64_t m);
// Both congruential states of a seeded generator as after k more uniforms.
void jump_uniforms(DeviateState *g, uint64_t k);
// The generator and the seed word exactly as after d more normal deviates drawn with
// this seed word, spare deviate included.
void jump_normals(DeviateState *g, int16_t *seed, uint64_t d);
