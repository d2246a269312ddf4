#pragma once

#include <QString>

#include <cstdint>

// Fixed-point number texts with the program's decimal separator.

// The value cut down (toward minus infinity) to the given decimals, with at
// least the given integer digits (zero-padded). A minimum below 1 counts as
// 1, decimals below 0 as 0. "" for a value that is not finite.
QString FormatFixedPoint(double value, std::int32_t decimals, std::int32_t minimumIntegerDigits,
                         const QString& decimalSeparator);
// The value divided by 1000, with 0 to 3 decimals cut off (never rounded up).
QString FormatThousandths(std::int32_t value, std::int32_t decimals, const QString& decimalSeparator);
// low below low, else high above high, else the value.
std::int32_t ClampToRange(std::int32_t value, std::int32_t low, std::int32_t high);
