/*
 * Checks how a thread count is chosen: a setting from 1 to 256 is used as it stands, and anything
 * else falls back to the online count, itself held to 1 to 256.
 */
#include "app/threads.h"

#include <gtest/gtest.h>

TEST(Threads, FromTheVariableOrTheCores)
{
    struct Case {
        const char *value;
        long online;
        int want;
    };
    // A setting out of range is dropped, not clamped: 257 with 15 online gives 15.
    static constexpr Case cases[] = {
        {nullptr, 15, 15},
        {"", 15, 15},
        {"1", 15, 1},
        {"4", 15, 4},
        {"64", 2, 64},
        {"256", 15, 256},
        {"257", 15, 15},
        {"0", 15, 15},
        {"-3", 15, 15},
        {"4x", 15, 15},
        {"x", 8, 8},
        {" 4", 15, 4}, // strtol skips leading blanks
        {"99999999999999999999", 15, 15},
        {nullptr, -1, 1}, // sysconf failed
        {nullptr, 1000, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value != nullptr ? c.value : "(unset)") << ", "
                                        << c.online << " online");
        EXPECT_EQ(threads_wanted(c.value, c.online), c.want);
    }
}
