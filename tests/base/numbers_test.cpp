/*
 * Checks rounding of halves to the even neighbour, with 1e12 held at the 32-bit maximum, and
 * division that truncates and gives 0 for a zero divisor.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

TEST(Numbers, HalvesRoundToEven)
{
    const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4, 2}, {2.6, 3}, {0.5, 0}};
    for (auto [in, out] : cases)
        EXPECT_EQ(roundHalfEvenToInt(in), out) << in;
    EXPECT_EQ(roundHalfEvenToInt(1e12), std::numeric_limits<std::int32_t>::max());
}

TEST(Numbers, DivisionTruncatesTowardsZero)
{
    EXPECT_EQ(truncDiv(7, 2), 3);
    EXPECT_EQ(truncDiv(-7, 2), -3);
    EXPECT_EQ(truncDiv(7, 0), 0);
}
