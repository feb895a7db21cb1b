/*
 * Checks that seed_wanted takes only whole negative numbers down to -32768, the int16_t minimum,
 * so -32769 and "-5x" are refused.
 */
#include "app/seed.h"

#include <gtest/gtest.h>

TEST(Seed, FromTheVariable)
{
    struct Case {
        const char *value;
        int taken;
        int16_t seed;
    };
    static constexpr Case cases[] = {
        {nullptr, 0, 0}, {"", 0, 0},         {"-1", 1, -1},         {"-32768", 1, -32768},
        {"-29000", 1, -29000}, {"0", 0, 0},  {"7", 0, 0},           {"-32769", 0, 0},
        {"-5x", 0, 0},   {"x", 0, 0},        {"-99999999999999999999", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        // Refused cases expect 0 here, so a partial parse that stored -5 from "-5x" would fail.
        int16_t seed = 0;
        EXPECT_EQ(seed_wanted(c.value, &seed), c.taken);
        EXPECT_EQ(seed, c.seed);
    }
}
