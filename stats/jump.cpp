#include "stats/jump.h"

// Why the jump is exact. Each generator is x := a x mod m, multiplication in the ring of
// integers mod m, so k steps give x a^k mod m; a^k mod m comes from square and multiply
// on residues below m < 2^31, whose products stay below 2^62 and are exact in 64 bits.
// Box-Muller takes exactly two uniforms per pair of deviates and rejects none, so deviate
// d belongs to pair d / 2 and that pair starts after 2 (d / 2) uniforms; an odd d is the
// cosine of its pair, which is left waiting by drawing that pair's sine for real.
uint64_t
jump_power_mod(uint64_t a, uint64_t k, uint64_t m)
{
    uint64_t result = 1 % m;
    uint64_t base = a % m;
    while (k > 0) {
        if (k & 1) result = result * base % m;
        base = base * base % m;
        k >>= 1;
    }
    return result;
}

void
jump_uniforms(DeviateState *g, uint64_t k)
{
    const uint64_t m1 = DEVIATE_M1, m2 = DEVIATE_M2;
    uint64_t s1 = static_cast<uint64_t>(g->uniform_state1);
    uint64_t s2 = static_cast<uint64_t>(g->uniform_state2);
    g->uniform_state1 = static_cast<int32_t>(jump_power_mod(DEVIATE_A1, k, m1) * s1 % m1);
    g->uniform_state2 = static_cast<int32_t>(jump_power_mod(DEVIATE_A2, k, m2) * s2 % m2);
}

void
jump_normals(DeviateState *g, int16_t *seed, uint64_t d)
{
    if (d == 0) return;
    // A waiting spare is the first deviate and needs no uniform, so no seeding either.
    if (g->normal_spare_ready == 1) {
        g->normal_spare_ready = 0;
        if (--d == 0) return;
    }
    uniform_seed(g, seed);
    uint64_t pairs = d / 2;
    if (d % 2 == 1) {
        // The last deviate is the sine of pair d / 2; its cosine is left waiting.
        jump_uniforms(g, 2 * pairs);
        normal_deviate(g, seed);
    } else {
        // Pair d / 2 - 1 was taken whole; its cosine stays in the record, not waiting.
        jump_uniforms(g, 2 * (pairs - 1));
        normal_deviate(g, seed);
        g->normal_spare_ready = 0;
    }
}
