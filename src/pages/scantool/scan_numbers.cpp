/*
 * Reads whole texts as numbers, either hexadecimal after "&H" or decimal, and returns nothing when
 * a text does not parse.
 */
#include "pages/scantool/scan_numbers.h"

#include <cmath>

namespace {

std::optional<qint64> parseHexPrefixed(const QString& trimmed)
{
    if (!trimmed.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString digits = trimmed.mid(2);
    // Eight digits make at most 32 bits and are read as unsigned: "&HFFFFFFFF" is 4294967295, not
    // -1.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    // toLongLong would accept a sign after the prefix, so it is refused here.
    if (!ok || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> parseScanInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (const auto hex = parseHexPrefixed(trimmed))
        return hex;
    // A decimal number of up to eighteen characters cannot overflow a qint64.
    if (trimmed.isEmpty() || trimmed.size() > 18)
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> parseScanNumber(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (const auto hex = parseHexPrefixed(trimmed))
        return static_cast<double>(*hex);
    if (trimmed.isEmpty())
        return std::nullopt;
    // A group separator would turn "0.25" into 25 in a comma locale.
    QLocale strict = locale;
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    QLocale plain = QLocale::c();
    plain.setNumberOptions(plain.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // The given locale is tried first and the C locale second, so in a comma locale both "0,25"
    // and "0.25" give 0.25.
    double value = strict.toDouble(trimmed, &ok);
    if (!ok)
        value = plain.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
