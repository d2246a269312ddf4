/*
 * Turns the data bytes of a PID into the text shown for one dictionary entry. PidRawValue lays the
 * bytes out, the entry's mask cuts a raw number out of them, and the entry's kind picks the last
 * step: scale, offset and rounding for numbers, or the text of the first matching state for bit
 * fields. Trouble codes skip the mask and read two raw bytes directly. No state is kept between
 * calls, and an index without an entry or a number without a matching state gives empty text.
 */
#include "pages/scantool/pid_decoding.h"

#include "link/dtc_text.h"
#include "pages/scantool/scan_numbers.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bytes past the end of short data count as 0, so a number can still be formed.
quint8 rawByte(const QByteArray& raw, qsizetype position)
{
    return position < raw.size() ? static_cast<quint8>(raw[position]) : 0;
}

quint8 maskByte(const QString& mask, int byteIndex)
{
    // Skips a two-character prefix, then takes two digits per byte: byte 1 of "&HFFF0" is "F0". A
    // mask that ends early gives 0, which marks the byte as unused.
    const QString digits = mask.mid(2 + 2 * byteIndex, 2);
    if (digits.size() != 2)
        return 0;
    // toUInt alone would also accept a sign, as in "+5".
    const auto isHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    if (!isHex(digits[0]) || !isHex(digits[1]))
        return 0;
    return static_cast<quint8>(digits.toUInt(nullptr, 16));
}

// Digits shown after the separator: the characters between the first ","
// and the first "_" of the format text.
int decimalExponent(const QString& unit)
{
    const qsizetype comma = unit.indexOf(QLatin1Char(','));
    const qsizetype underscore = unit.indexOf(QLatin1Char('_'));
    // A "_" before the "," shows no decimals rather than dropping digits.
    if (comma < 0 || underscore <= comma)
        return 0;
    // "0,00_V" has its comma at 1 and its underscore at 4, which gives 2 decimals. The cap of 300
    // keeps the power of ten in numberText finite.
    return static_cast<int>(std::min<qsizetype>(underscore - comma - 1, 300));
}

QString numberText(double scaled, int exponent, const QLocale& locale)
{
    const double factor = std::pow(10.0, exponent);
    const double n = roundHalfEven(scaled * factor);
    // The 32-bit limit applies after the shift by the power of ten, so with two decimals the
    // largest value shown is 21474836.47.
    if (!std::isfinite(n) || !std::isfinite(n / factor) || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return {};
    const int decimals = std::clamp(exponent, 0, 30);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(n / factor, 'f', decimals);
    const QString separator = plain.decimalPoint();
    // Zeros are cut only behind a decimal separator: 12.50 becomes 12.5 and 12.00 becomes 12,
    // while 100 keeps its zeros.
    if (decimals > 0 && text.contains(separator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    // A value such as -0.4 shown without decimals rounds to negative zero.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

bool conditionHolds(const QString& condition, quint64 rawNumber)
{
    // Tokens count by position: 1 must be "&", 2 is the mask, 4 the operator and 5 the number
    // compared; 0 and 3 are not looked at. For "x & 12 ) == 4" and raw number 6, 6 & 12 is 4, so
    // the condition holds. A doubled blank adds an empty token and shifts the positions.
    const QStringList tokens = condition.split(QLatin1Char(' '));
    if (tokens.size() > 1 && tokens[1] != QLatin1String("&"))
        return false;
    // An empty condition ends here and holds for every number, so MatchingPidState never gets to
    // the states behind it.
    if (tokens.size() < 3)
        return true;
    const auto mask = parseScanInteger(tokens[2]);
    if (!mask)
        return false;
    const qint64 masked = static_cast<qint64>(rawNumber & static_cast<quint64>(*mask));
    if (tokens.size() < 5)
        return true;
    const bool equal = tokens[4] == QLatin1String("==");
    if (!equal && tokens[4] != QLatin1String("<>"))
        return false;
    if (tokens.size() < 6)
        return true;
    const auto compared = parseScanNumber(tokens[5], QLocale::c());
    if (!compared)
        return true;
    const bool same = *compared == static_cast<double>(masked);
    return equal ? same : !same;
}

} // namespace

QByteArray PidRawValue(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // A and B go to positions 2 and 3, which is where the 1-based start 3 in DecodePidValue finds
    // a trouble code.
    QByteArray raw(4, '\0');
    raw[0] = static_cast<char>(c);
    raw[1] = static_cast<char>(d);
    raw[2] = static_cast<char>(a);
    raw[3] = static_cast<char>(b);
    return raw;
}

quint64 PidRawNumber(const QString& mask, const QByteArray& raw)
{
    // Mask bytes run from A to D; this maps each to its place in the raw order.
    static constexpr qsizetype positionOf[4] = {2, 3, 0, 1};
    quint64 number = 0;
    for (int i = 0; i < 4; ++i) {
        const quint8 m = maskByte(mask, i);
        // An unused byte is left out without multiplying by 256. With A = 0x1A and B = 0xF8, a
        // mask of FF FF 00 00 gives 26 * 256 + 248 = 6904, and 00 0F 00 00 gives 8.
        if (m == 0)
            continue;
        const quint8 data = rawByte(raw, positionOf[i]);
        number = number * 256U + (static_cast<quint8>(data & m) >> LowestSetBit(m));
    }
    return number;
}

qsizetype MatchingPidState(const QList<PidState>& states, quint64 rawNumber)
{
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (conditionHolds(states[i].Condition, rawNumber))
            return i;
    }
    return -1;
}

QString FormatPidDtcText(const QByteArray& raw, qsizetype start)
{
    if (start < 1 || start + 1 > raw.size())
        return {};
    return FormatDtcCode(static_cast<quint8>(raw[start - 1]), static_cast<quint8>(raw[start]));
}

QString DecodePidValue(const PidTable& table, qsizetype index, const QByteArray& raw, qint32 languageColumn,
                       const QLocale& locale)
{
    if (index < 0 || index >= table.size())
        return {};
    const PidEntry& entry = table[index];
    if (entry.Kind == PidKind::TroubleCode)
        return FormatPidDtcText(raw, 3);
    const quint64 number = PidRawNumber(entry.Mask, raw);
    if (entry.Kind == PidKind::Integer || entry.Kind == PidKind::Single) {
        // Both numeric kinds are computed alike: raw 100 with scale 1 and offset -40 gives 60.
        const double scaled = static_cast<double>(entry.Scale) * static_cast<double>(number)
            + static_cast<double>(entry.Offset);
        return numberText(scaled, decimalExponent(entry.Unit), locale);
    }
    const qsizetype state = MatchingPidState(entry.States, number);
    // A state may have fewer texts than the dictionary has languages, so the column is checked
    // against the state's own list.
    if (state < 0 || languageColumn < 0 || languageColumn >= entry.States[state].Texts.size())
        return {};
    return entry.States[state].Texts[languageColumn];
}

QString PidUnitText(const PidTable& table, qsizetype index)
{
    if (index < 0 || index >= table.size())
        return {};
    const QString& unit = table[index].Unit;
    const qsizetype underscore = unit.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return {};
    // The unit ends at a second "_": "0,0_km_h" gives "km".
    const QString text = unit.mid(underscore + 1).section(QLatin1Char('_'), 0, 0);
    return text == QLatin1String("#") ? QStringLiteral(" ") : text;
}

QString PidDisplayText(const PidTable& table, qsizetype index, const QByteArray& raw, qint32 languageColumn,
                       const QLocale& locale)
{
    return DecodePidValue(table, index, raw, languageColumn, locale) + QLatin1Char(' ') + PidUnitText(table, index);
}
