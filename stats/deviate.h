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

// L'Ecuyer's two multiplicative generators x := a x mod m; their difference has a period
// near 2.3e18. The block engine and the jump-ahead step the same recurrences, so every
// deviate depends on these exact values.
constexpr int64_t DEVIATE_M1 = 2147483563, DEVIATE_A1 = 40014;
constexpr int64_t DEVIATE_M2 = 2147483399, DEVIATE_A2 = 40692;
constexpr int32_t DEVIATE_WRAP = 2147483562;    // M1 - 1, added to a difference below 1
constexpr double DEVIATE_SCALE = 4.656613e-10;  // about 1 / M1; the largest iy gives 1.0f
constexpr double DEVIATE_TWO_PI = 6.2831853072; // the Box-Muller angle's 2 pi

int16_t time_seed();
// The seed time_seed derives from a clock reading in seconds: its low 16 bits as a
// negative int16 (-13 when they are 0).
int16_t time_seed_from(long long seconds);
// The seeding a draw with this seed word does first: a negative word, or a generator
// never seeded, restarts both states from |seed| (at least 1) and sets the word to 1.
void uniform_seed(DeviateState *g, int16_t *seed);
float uniform_deviate(DeviateState *g, int16_t *seed);
double normal_deviate(DeviateState *g, int16_t *seed);
