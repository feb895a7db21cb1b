#include "stats/deviate.h"

#include <cstdint>

#include <gtest/gtest.h>

// The spare deviate and the seeded flag outlive any seed word, so each test starts
// from the generator state of a fresh process.
class Deviate : public testing::Test {
  protected:
    DeviateState g{};
};

// The combined values iy of the first five draws from states 1, 1, as single floats.
static constexpr int32_t first_iy[] = {2147482884, 2092764894, 1390461064, 715295839, 79337801};
static constexpr float first_uniforms[] = {0.99999964f, 0.97451961f, 0.64748389f, 0.33308560f,
                                           0.036944542f};

static void
expect_first_five(DeviateState *g, int16_t *seed)
{
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        float u = uniform_deviate(g, seed);
        EXPECT_EQ(u, static_cast<float>(first_iy[i] * 4.656613e-10));
        EXPECT_FLOAT_EQ(u, first_uniforms[i]);
    }
}

namespace {
struct SeedCase {
    int16_t seed;
    const char *why;
};
} // namespace

// Every one of these seeds both states with 1.
static constexpr SeedCase seeds_of_one[] = {
    {-1, "negative: restart with |seed|"},
    {-32768, "16-bit |seed| stays negative, so 1"},
    {0, "first call ever, seed below 1"},
    {1, "first call ever, non-negative seed"},
};

TEST_F(Deviate, SeedsThatStartFromOne)
{
    for (const SeedCase &c : seeds_of_one) {
        SCOPED_TRACE(c.why);
        g = DeviateState{};
        int16_t seed = c.seed;
        expect_first_five(&g, &seed);
        EXPECT_EQ(seed, 1);
    }
}

// A non-negative word on the very first call still seeds (with that word); later
// non-negative words leave the sequence running and the word as it is.
TEST_F(Deviate, NonNegativeSeedWord)
{
    int16_t seed = 5;
    float first = uniform_deviate(&g, &seed);
    EXPECT_EQ(seed, 1);
    int16_t again = -5;
    EXPECT_EQ(uniform_deviate(&g, &again), first);

    g = DeviateState{};
    seed = -1;
    uniform_deviate(&g, &seed);
    int16_t other = 7;
    EXPECT_FLOAT_EQ(uniform_deviate(&g, &other), first_uniforms[1]);
    EXPECT_EQ(other, 7);
}

// Deep into the sequence the states use the whole 31-bit range; every draw stays in
// (0, 1], and 1.0 itself is reachable only through the largest iy.
TEST_F(Deviate, UniformStaysInRange)
{
    int16_t seed = -12345;
    for (int i = 0; i < 200000; i++) {
        float u = uniform_deviate(&g, &seed);
        ASSERT_GT(u, 0.0f) << "draw " << i;
        ASSERT_LE(u, 1.0f) << "draw " << i;
    }
}

namespace {
struct DeepCase {
    int16_t seed;
    int draw; // 1 for the first draw after seeding
    int32_t iy;
};
} // namespace

// Combined values far into the sequence, from an independent big-integer computation of
// the two recurrences; the products there need the full 64 bits before the reduction.
static constexpr DeepCase deep_cases[] = {
    {-1, 1000000, 721517789},
    {-32767, 2, 178037289},
    {-32767, 1000000, 326027260},
};

TEST_F(Deviate, DeepInTheSequence)
{
    for (const DeepCase &c : deep_cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", draw " << c.draw);
        int16_t seed = c.seed;
        float u = 0.0f;
        for (int i = 0; i < c.draw; i++)
            u = uniform_deviate(&g, &seed);
        EXPECT_EQ(u, static_cast<float>(c.iy * 4.656613e-10));
    }
}

TEST_F(Deviate, NormalPairAndSpareAcrossReseed)
{
    int16_t seed = -1;
    EXPECT_NEAR(normal_deviate(&g, &seed), -0.00013482, 5e-9); // sine of the first pair
    // A re-seed restarts the uniforms but the waiting cosine deviate still comes first.
    seed = -1;
    EXPECT_NEAR(normal_deviate(&g, &seed), 0.00083491, 5e-9);
    EXPECT_EQ(seed, -1); // the spare took no uniform, so nothing was seeded
    EXPECT_NEAR(normal_deviate(&g, &seed), -0.00013482, 5e-9);
    EXPECT_EQ(seed, 1);
}

namespace {
struct ClockCase {
    long long seconds;
    int16_t want;
};
} // namespace

static constexpr ClockCase clock_cases[] = {
    {0x5678, -22136},  {0x0, -13},       {0xFFFF, -1},
    {0x8000, -32768},  {0x7FFF, -32767}, {0x1234'5678LL, -22136}, // high bits ignored
    {0x7'0000LL, -13},
};

TEST_F(Deviate, TimeSeed)
{
    for (const ClockCase &c : clock_cases) {
        SCOPED_TRACE(testing::Message() << "clock 0x" << std::hex << c.seconds);
        EXPECT_EQ(time_seed_from(c.seconds), c.want);
    }
    EXPECT_LT(time_seed(), 0);
}

// Each state is a generator of its own: draws from another, seeded otherwise, in between
// leave its sequence and its spare as they would be alone.
TEST_F(Deviate, StatesAreIndependent)
{
    DeviateState other{};
    int16_t seed = -1, other_seed = -777;
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(testing::Message() << "draw " << i);
        normal_deviate(&other, &other_seed);
        EXPECT_EQ(uniform_deviate(&g, &seed), static_cast<float>(first_iy[i] * 4.656613e-10));
    }
    g = DeviateState{};
    seed = -1;
    EXPECT_NEAR(normal_deviate(&g, &seed), -0.00013482, 5e-9);
    normal_deviate(&other, &other_seed);
    EXPECT_NEAR(normal_deviate(&g, &seed), 0.00083491, 5e-9);
}
