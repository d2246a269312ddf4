#pragma once

#include <QString>

// The text of a number as the system's number-to-text conversion writes it:
// shortest decimal form, the given decimal separator, no thousands separator,
// no trailing zeros, "-" when negative.

// For values computed in double precision (up to 15 significant digits).
QString NumberText(double value, const QString& decimalSeparator);
// For values held as 32-bit reals (up to 7 significant digits), so 0.1f
// reads "0.1" and not its binary neighbour.
QString SingleText(float value, const QString& decimalSeparator);

// Rounded to the given decimals, halves to the even neighbour.
double roundToDecimals(double value, int decimals);
