#pragma once
// Clock seed, uniform deviates in (0, 1] from two combined congruential generators, and
// Box-Muller normal deviates. The caller owns the 16-bit seed word.
#include <cstdint>

int16_t time_seed();
float uniform_deviate(int16_t *seed);
double normal_deviate(int16_t *seed);
