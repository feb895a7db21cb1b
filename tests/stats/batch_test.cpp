#include "stats/batch.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

// A batch of normals equals as many calls of normal_deviate, whatever the batch length
// (around the kernel's pass of 256 pairs, odd or even) and with or without a spare
// waiting; and the batches join up, so the state after one is right for the next.
TEST(Batch, NormalsMatchOneAtATimeDraws)
{
    static constexpr int lengths[] = {1, 0, 2, 3, 511, 512, 513, 514, 1025, 9990};
    for (int spare_first : {0, 1}) {
        DeviateState ref{}, mine{};
        int16_t seed = -29, seed_mine = -29;
        uniform_seed(&mine, &seed_mine);
        if (spare_first) {
            normal_deviate(&ref, &seed);
            double first = 0.0;
            batch_normals(&mine, &first, 1);
        }
        for (int len : lengths) {
            SCOPED_TRACE(testing::Message()
                         << "batch of " << len << ", spare first " << spare_first);
            std::vector<double> out(len + 1);
            batch_normals(&mine, out.data(), len);
            for (int i = 0; i < len; i++)
                ASSERT_EQ(out[i], normal_deviate(&ref, &seed)) << "deviate " << i;
            EXPECT_EQ(mine.uniform_state1, ref.uniform_state1);
            EXPECT_EQ(mine.uniform_state2, ref.uniform_state2);
            EXPECT_EQ(mine.normal_spare_ready, ref.normal_spare_ready);
            EXPECT_EQ(mine.normal_spare, ref.normal_spare);
        }
    }
}

// The seeding rule: a negative word or an unseeded generator restarts from |seed|, at
// least 1, -32768 counting as 1; otherwise nothing changes.
TEST(Batch, SeedRule)
{
    struct SeedCase {
        int16_t seeded, seed;
        int32_t want_state;
        int16_t want_seed;
    };
    static constexpr SeedCase cases[] = {
        {0, -1, 1, 1}, {0, -32768, 1, 1}, {0, 0, 1, 1},    {0, 5, 5, 1},
        {1, -9, 9, 1}, {1, 0, 77, 0},     {1, 12, 77, 12},
    };
    for (const SeedCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "seeded " << c.seeded << ", seed " << c.seed);
        DeviateState g{c.seeded, 77, 77, 0, 0.0};
        int16_t seed = c.seed;
        uniform_seed(&g, &seed);
        EXPECT_EQ(g.uniform_state1, c.want_state);
        EXPECT_EQ(g.uniform_state2, c.want_state);
        EXPECT_EQ(g.uniform_seeded, 1);
        EXPECT_EQ(seed, c.want_seed);
    }
}
