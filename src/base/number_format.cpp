/*
 * Builds decimal texts from a string of whole-number digits: the value is brought to a whole
 * number, padded with zeros and cut where the separator goes. The sign goes on last, so it takes
 * no part in the padding or the cut.
 */
#include "base/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QString signedText(bool negative, const QString& digits) { return negative ? QLatin1Char('-') + digits : digits; }

QString withSeparator(const QString& digits, std::int32_t decimals, const QString& decimalSeparator)
{
    if (decimals <= 0)
        return digits;
    return digits.left(digits.size() - decimals) + decimalSeparator + digits.right(decimals);
}

} // namespace

QString FormatFixedPoint(double value, std::int32_t decimals, std::int32_t minimumIntegerDigits,
                         const QString& decimalSeparator)
{
    decimals = std::max<std::int32_t>(decimals, 0);
    minimumIntegerDigits = std::max<std::int32_t>(minimumIntegerDigits, 1);
    // With 2 decimals 1.239 becomes 123 and prints as 1.23, while -1.231 becomes -124 and prints
    // as -1.24.
    const double scaled = std::floor(value * std::pow(10.0, decimals));
    // Also catches a finite value that overflows when scaled.
    if (!std::isfinite(scaled))
        return QString();
    // Printed from the double itself, so values beyond 64 bits keep their digits.
    const QString digits = QString::number(std::fabs(scaled), 'f', 0)
                               .rightJustified(qsizetype(decimals) + minimumIntegerDigits, QLatin1Char('0'));
    // The padding leaves a digit before the separator: 0.057 with 2 decimals is "005" and prints
    // as 0.05.
    return signedText(scaled < 0, withSeparator(digits, decimals, decimalSeparator));
}

QString FormatThousandths(std::int32_t value, std::int32_t decimals, const QString& decimalSeparator)
{
    decimals = std::clamp<std::int32_t>(decimals, 0, 3);
    // Widened first because the lowest 32-bit value has no positive counterpart in 32 bits. Four
    // digits keep a leading zero: 45 becomes "0045", or 0.04 with 2 decimals.
    const QString digits = QString::number(std::llabs(static_cast<long long>(value))).rightJustified(4, QLatin1Char('0'));
    const QString integerPart = digits.left(digits.size() - 3);
    const QString fraction = digits.right(3).left(decimals);
    const QString text = decimals > 0 ? integerPart + decimalSeparator + fraction : integerPart;
    return signedText(value < 0, text);
}

std::int32_t ClampToRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
