#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// "To the nearest whole number": halves go to the even neighbour.
inline double roundHalfEven(double v) { return std::nearbyint(v); }

// Rounded to a 32-bit whole number, halves to even; saturates outside the range.
inline std::int32_t roundHalfEvenToInt(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        return std::isnan(r) ? 0 : std::numeric_limits<std::int32_t>::min();
    if (r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Whole-number division truncates towards zero; a zero divisor gives 0
// instead of undefined behaviour.
inline std::int64_t truncDiv(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : a / b; }
