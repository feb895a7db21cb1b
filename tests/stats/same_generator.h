#pragma once
// Two generator records alike in every field: a jumped or block-run generator against
// the one that drew every deviate one at a time.
#include <gtest/gtest.h>

#include "stats/deviate.h"

inline void
expect_same_generator(const DeviateState &got, const DeviateState &want)
{
    EXPECT_EQ(got.uniform_seeded, want.uniform_seeded);
    EXPECT_EQ(got.uniform_state1, want.uniform_state1);
    EXPECT_EQ(got.uniform_state2, want.uniform_state2);
    EXPECT_EQ(got.normal_spare_ready, want.normal_spare_ready);
    EXPECT_EQ(got.normal_spare, want.normal_spare); // kept even when not waiting
}
