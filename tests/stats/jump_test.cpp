#include "stats/jump.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "stats/batch.h"
#include "stats/deviate.h"

// Both moduli are prime, so a^(m-1) = 1 (Fermat) and a^k a^j = a^(k+j): identities that
// a wrong square-and-multiply or an overflowing product breaks.
TEST(Jump, PowerModIdentities)
{
    struct Gen {
        uint64_t a, m;
    };
    static constexpr Gen gens[] = {{40014, 2147483563}, {40692, 2147483399}};
    static constexpr uint64_t ks[] = {0, 1, 2, 3, 1000, 9990000, 4294967295ull,
                                      (1ull << 62) + 12345};
    for (const Gen &gen : gens) {
        SCOPED_TRACE(testing::Message() << "m = " << gen.m);
        EXPECT_EQ(jump_power_mod(gen.a, gen.m - 1, gen.m), 1u);
        uint64_t step = 1;
        for (int k = 0; k < 50; k++) {
            ASSERT_EQ(jump_power_mod(gen.a, k, gen.m), step) << "k = " << k;
            step = step * gen.a % gen.m;
        }
        for (uint64_t k : ks)
            for (uint64_t j : ks)
                ASSERT_EQ(jump_power_mod(gen.a, k, gen.m) * jump_power_mod(gen.a, j, gen.m) %
                              gen.m,
                          jump_power_mod(gen.a, (k + j) % (gen.m - 1), gen.m))
                    << "k = " << k << ", j = " << j;
    }
}

struct JumpCase {
    int16_t seed;
    int before;      // deviates drawn with first_seed before the jump (an odd count leaves a spare)
    int16_t first_seed;
    uint64_t skip;   // deviates jumped over
};
static constexpr JumpCase jump_cases[] = {
    {-1, 0, 0, 0},     {-1, 0, 0, 1},       {-1, 0, 0, 2},          {-1, 0, 0, 3},
    {-1, 0, 0, 998},   {-1, 0, 0, 999},     {-32768, 0, 0, 12345},  {-7, 0, 0, 9990001},
    {5, 0, 0, 41},     // non-negative first word: seeds with 5
    {-3, 1, -7, 0},    // a spare from before the re-seed comes first
    {-3, 1, -7, 1},    {-3, 1, -7, 2},      {-3, 3, -7, 5000},      {-3, 2, -7, 5001},
    {1, 5, -9, 77},    // non-negative word after seeding: the sequence runs on
};

// Jumping d deviates leaves the generator exactly where d calls of normal_deviate leave
// it: the next deviates agree bit for bit, spare and re-seeding included.
TEST(Jump, NormalsMatchOneAtATimeDraws)
{
    for (const JumpCase &c : jump_cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.before
                                        << " before, skip " << c.skip);
        deviate_reset();
        DeviateState g{};
        int16_t first = c.first_seed;
        for (int i = 0; i < c.before; i++)
            normal_deviate(&first);
        int16_t first_mine = c.first_seed;
        jump_normals(&g, &first_mine, static_cast<uint64_t>(c.before));
        EXPECT_EQ(first_mine, first);

        int16_t seed = c.seed;
        for (uint64_t i = 0; i < c.skip; i++)
            normal_deviate(&seed);
        int16_t seed_mine = c.seed;
        jump_normals(&g, &seed_mine, c.skip);
        EXPECT_EQ(seed_mine, seed);

        double mine[7];
        batch_seed(&g, &seed_mine); // the batch kernel draws from a seeded generator
        batch_normals(&g, mine, 7);
        for (int i = 0; i < 7; i++)
            ASSERT_EQ(mine[i], normal_deviate(&seed)) << "deviate " << i << " after the jump";
    }
}

// Uniform by uniform, jumping k then drawing equals drawing k + 1.
TEST(Jump, UniformsMatchOneAtATimeDraws)
{
    static constexpr uint64_t ks[] = {0, 1, 2, 17, 100000};
    for (uint64_t k : ks) {
        SCOPED_TRACE(testing::Message() << "k = " << k);
        deviate_reset();
        int16_t seed = -4321;
        DeviateState g{};
        int16_t seed_mine = seed;
        batch_seed(&g, &seed_mine);
        for (uint64_t i = 0; i < k; i++)
            uniform_deviate(&seed);
        jump_uniforms(&g, k);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(batch_uniform(&g), uniform_deviate(&seed));
    }
}
