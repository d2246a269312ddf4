#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Number texts of the scan-tool files. Blanks around the digits are allowed.

// A whole number written in decimal or with the "&H" hexadecimal prefix.
std::optional<qint64> parseScanInteger(const QString& text);
// A decimal number in the user's locale (the C form is accepted too) or an
// "&H" hexadecimal whole number.
std::optional<double> parseScanNumber(const QString& text, const QLocale& locale);
