#include "stats/sort_values.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

// Long samples go by the radix sort of the bits: against std::sort on samples with
// negatives, infinities, subnormals and values that differ only in their lowest bits,
// beside a short one that std::sort takes itself.
TEST(SortValues, AsStdSort)
{
    const double specials[] = {-INFINITY, INFINITY, -1e308, 1e308, 5e-324, -5e-324,
                               2.2250738585072014e-308, -1.0, 1.0, 0.5};
    for (int n : {10, 4096, 100003}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        std::vector<double> v(n);
        for (int i = 0; i < n; i++) {
            int j = static_cast<int>((static_cast<long>(i) * 7919) % n);
            v[i] = i % 97 == 0 ? specials[(i / 97) % 10]
                               : (j % 3 == 0 ? -1.0 : 1.0) * std::ldexp(1.0 + j * 1e-15, j % 200 - 100);
        }
        std::vector<double> want = v, tmp(n);
        std::sort(want.begin(), want.end());
        sort_values(v.data(), n, tmp.data());
        EXPECT_EQ(v, want);
    }
}
