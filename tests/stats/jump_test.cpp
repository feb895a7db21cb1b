#include "stats/jump.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "tests/stats/same_generator.h"

// Both moduli are prime, so a^(m-1) = 1 (Fermat) and a^k a^j = a^(k+j): identities that
// a wrong square-and-multiply or an overflowing product breaks.
TEST(Jump, PowerModIdentities)
{
    struct Gen {
        uint64_t a, m;
    };
    static constexpr Gen gens[] = {{40014, 2147483563}, {40692, 2147483399}};
    static constexpr uint64_t ks[] = {
        0, 1, 2, 3, 1000, 9990000, 4294967295ull, (1ull << 62) + 12345};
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
                ASSERT_EQ(jump_power_mod(gen.a, k, gen.m) * jump_power_mod(gen.a, j, gen.m) % gen.m,
                          jump_power_mod(gen.a, (k + j) % (gen.m - 1), gen.m))
                    << "k = " << k << ", j = " << j;
    }
}

struct JumpCase {
    int16_t seed;
    int before; // deviates drawn with seed -7 first (an odd count leaves a spare)
    uint64_t skip;
};
static constexpr JumpCase jump_cases[] =
    {
        {-1, 0, 0},         {-1, 0, 1},       {-1, 0, 2},
        {-1, 0, 3},         {-1, 0, 998},     {-1, 0, 999},
        {-32768, 0, 12345}, {-7, 0, 9990001}, {5, 0, 41}, // non-negative first word: seeds with 5
        {-3, 1, 0}, // a spare from before the re-seed comes first
        {-3, 1, 1},         {-3, 1, 2},       {-3, 3, 5000},
        {-3, 2, 5001},      {1, 5, 77}, // non-negative word after seeding: the sequence runs on
};

// Jumping d deviates leaves the generator and the seed word exactly where d calls of
// normal_deviate leave them, spare and re-seeding included.
TEST(Jump, NormalsMatchOneAtATimeDraws)
{
    for (const JumpCase &c : jump_cases) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << c.seed << ", " << c.before << " before, skip " << c.skip);
        DeviateState ref{}, mine{};
        int16_t first_ref = -7, first_mine = -7;
        for (int i = 0; i < c.before; i++)
            normal_deviate(&ref, &first_ref);
        jump_normals(&mine, &first_mine, static_cast<uint64_t>(c.before));
        EXPECT_EQ(first_mine, first_ref);

        int16_t seed_ref = c.seed, seed_mine = c.seed;
        for (uint64_t i = 0; i < c.skip; i++)
            normal_deviate(&ref, &seed_ref);
        jump_normals(&mine, &seed_mine, c.skip);
        EXPECT_EQ(seed_mine, seed_ref);
        expect_same_generator(mine, ref);
    }
}

// Uniform by uniform: jumping k then drawing equals drawing k + 1.
TEST(Jump, UniformsMatchOneAtATimeDraws)
{
    static constexpr uint64_t ks[] = {0, 1, 2, 17, 100000};
    for (uint64_t k : ks) {
        SCOPED_TRACE(testing::Message() << "k = " << k);
        DeviateState ref{}, mine{};
        int16_t seed_ref = -4321, seed_mine = -4321;
        uniform_seed(&mine, &seed_mine);
        for (uint64_t i = 0; i < k; i++)
            uniform_deviate(&ref, &seed_ref);
        jump_uniforms(&mine, k);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(uniform_deviate(&mine, &seed_mine), uniform_deviate(&ref, &seed_ref));
    }
}
