#pragma once
// Clock seed, uniform deviates in (0, 1] from two combined congruential generators, and
// Box-Muller normal deviates. The caller owns the generator state and the 16-bit seed word.
#include <cstdint>

// Generator state; all zero (value-initialised) is the state of a fresh process:
// unseeded, no spare waiting.
struct DeviateState {
    int16_t uniform_seeded;     // 0 until the first seeding, then 1
    int32_t uniform_state1;     // in [1, M1 - 1] once seeded
    int32_t uniform_state2;     // in [1, M2 - 1] once seeded
    int16_t normal_spare_ready; // 1 while normal_spare waits for the next call
    double normal_spare;        // cosine deviate of the last Box-Muller pair
};

int16_t time_seed();
// The seed time_seed derives from a clock reading in seconds: its low 16 bits as a
// negative int16 (-13 when they are 0).
int16_t time_seed_from(long long seconds);
float uniform_deviate(DeviateState *g, int16_t *seed);
double normal_deviate(DeviateState *g, int16_t *seed);
