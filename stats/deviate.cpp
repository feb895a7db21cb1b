#include "stats/deviate.h"

#include <cmath>
#include <ctime>

int16_t
time_seed_from(long long seconds)
{
    // The conversion keeps the low 16 bits as two's complement.
    int16_t w = static_cast<int16_t>(static_cast<uint16_t>(seconds & 0xFFFF));
    if (w > 0) return static_cast<int16_t>(-w);
    if (w == 0) return -13;
    return w;
}

// A negative seed from the clock's seconds, so that each run starts a new sequence.
int16_t
time_seed()
{
    return time_seed_from(static_cast<long long>(std::time(nullptr)));
}

void
uniform_seed(DeviateState *g, int16_t *seed)
{
    if (*seed >= 0 && g->uniform_seeded != 0) return;
    // 16-bit absolute value: -32768 stays negative and so becomes 1 below.
    int16_t mag = *seed < 0 ? static_cast<int16_t>(-*seed) : *seed;
    int32_t s = mag;
    if (s < 1) s = 1;
    g->uniform_state1 = s;
    g->uniform_state2 = s;
    g->uniform_seeded = 1;
    *seed = 1;
}

// Uniform deviate in (0, 1], single precision: the difference of two multiplicative
// congruential generators (L'Ecuyer 1988, no shuffle table), seeded by uniform_seed.
float
uniform_deviate(DeviateState *g, int16_t *seed)
{
    uniform_seed(g, seed);
    // 64-bit products: exact, and no signed overflow.
    g->uniform_state1 = static_cast<int32_t>(DEVIATE_A1 * g->uniform_state1 % DEVIATE_M1);
    g->uniform_state2 = static_cast<int32_t>(DEVIATE_A2 * g->uniform_state2 % DEVIATE_M2);
    int32_t iy = g->uniform_state1 - g->uniform_state2;
    if (iy < 1) iy += DEVIATE_WRAP;
    return static_cast<float>(iy * DEVIATE_SCALE);
}

// Standard normal deviate by the Box-Muller transform: the first uniform of a pair
// sets the radius, the second the angle; the sine deviate is returned, the cosine one
// kept for the next call. A re-seed does not drop a waiting spare.
double
normal_deviate(DeviateState *g, int16_t *seed)
{
    if (g->normal_spare_ready == 1) {
        g->normal_spare_ready = 0;
        return g->normal_spare;
    }
    double radius = std::sqrt(-2.0 * std::log(static_cast<double>(uniform_deviate(g, seed))));
    double angle = uniform_deviate(g, seed) * DEVIATE_TWO_PI;
    g->normal_spare = std::cos(angle) * radius;
    g->normal_spare_ready = 1;
    return std::sin(angle) * radius;
}
