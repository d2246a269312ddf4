/*
 * Pins down how numbers are cut and padded for display, and how a value is held within limits.
 */
#include "base/number_format.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(NumberFormat, FormatFixedPointCases)
{
    struct Case {
        double value;
        int decimals;
        int minimum;
        const char* text;
    };
    // Surplus digits are rounded down towards minus infinity, not to the nearest: -0.15 with one
    // decimal scales to -1.5, goes down to -2 and prints as "-0,2", while 123.456 gives "00123,4".
    const Case cases[] = {
        {3.14159, 2, 1, "3,14"},
        {0.05, 3, 2, "00,050"},
        {-1.5, 0, 1, "-2"},
        {-0.15, 1, 1, "-0,2"},
        {0, 0, 1, "0"},
        {0, 2, 0, "0,00"},   // minimum below 1 counts as 1
        {12.5, -3, 1, "12"}, // decimals below 0 count as 0
        {123.456, 1, 5, "00123,4"},
        {-0.001, 0, 1, "-1"},
        {1e20, 0, 1, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixedPoint(c.value, c.decimals, c.minimum, ","), c.text) << c.value << " " << c.decimals;
    EXPECT_EQ(FormatFixedPoint(2.5, 1, 1, "."), "2.5");
    EXPECT_EQ(FormatFixedPoint(std::nan(""), 1, 1, "."), "");
    EXPECT_EQ(FormatFixedPoint(std::numeric_limits<double>::infinity(), 1, 1, "."), "");
    // Ten to the power of 400 is beyond the range of a double, so this gives empty text like the
    // infinite value above.
    EXPECT_EQ(FormatFixedPoint(1.0, 400, 1, "."), "");
}

TEST(NumberFormat, FormatThousandthsCutsAndNeverCarries)
{
    struct Case {
        std::int32_t value;
        int decimals;
        const char* text;
    };
    // The value counts thousandths and is cut towards zero, so 1999 with two decimals is "1,99".
    // The smallest 32-bit value is included because its positive counterpart does not fit the
    // type.
    const Case cases[] = {
        {1234, 2, "1,23"},
        {-5, 3, "-0,005"},
        {999, 0, "0"},
        {1999, 2, "1,99"},
        {0, 3, "0,000"},
        {1234567, 3, "1234,567"},
        {1234, 5, "1,234"}, // above 3 counts as 3
        {1234, -1, "1"},
        {std::numeric_limits<std::int32_t>::min(), 3, "-2147483,648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatThousandths(c.value, c.decimals, ","), c.text) << c.value << " " << c.decimals;
}

TEST(NumberFormat, ClampToRangeCases)
{
    struct Case {
        std::int32_t value, low, high, result;
    };
    const Case cases[] = {
        {5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2}, {0, 0, 3, 0}, {3, 0, 3, 3},
        // low above high: below low gives low, anything else high
        {1, 5, 2, 5}, {5, 5, 2, 2}, {9, 5, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampToRange(c.value, c.low, c.high), c.result) << c.value << " " << c.low << " " << c.high;
}
