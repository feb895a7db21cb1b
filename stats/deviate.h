#pragma once
// Clock seed, uniform deviates in (0, 1] from two combined congruential generators, and
// Box-Muller normal deviates. The caller owns the 16-bit seed word.
#include <cstdint>

int16_t time_seed();
// The seed time_seed derives from a clock reading in seconds: its low 16 bits as a
// negative int16 (-13 when they are 0).
int16_t time_seed_from(long long seconds);
float uniform_deviate(int16_t *seed);
double normal_deviate(int16_t *seed);
// Test aid: zeroes the generator state (unseeded, no spare deviate waiting), as at
// start-up. A negative seed alone does not drop a waiting spare.
void deviate_reset();
