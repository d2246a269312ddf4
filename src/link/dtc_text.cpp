/*
 * Turns two-byte trouble codes into five-character text and back. Both directions use DtcLetters,
 * where a letter's place is its two-bit value, so reordering it would change every code.
 */
#include "link/dtc_text.h"

namespace {

constexpr char DtcLetters[] = {'P', 'C', 'B', 'U'};
constexpr int DtcTextLength = 5;

QChar hexDigit(int nibble) { return QLatin1Char("0123456789ABCDEF"[nibble & 0x0F]); }

int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

QString FormatDtcCode(quint8 highByte, quint8 lowByte)
{
    QString text;
    text += QLatin1Char(DtcLetters[(highByte >> 6) & 0x03]);
    text += QLatin1Char(char('0' + ((highByte >> 4) & 0x03)));
    // hexDigit masks its argument to the low four bits, so the whole byte can be passed: 0x01 and
    // 0x71 give P0171.
    text += hexDigit(highByte);
    text += hexDigit(lowByte >> 4);
    text += hexDigit(lowByte);
    return text;
}

bool ParseDtcText(const QString& text, qint32& code)
{
    code = 0;
    const QString upper = text.toUpper();
    // Measured after upper-casing, which can lengthen a text.
    if (upper.size() != DtcTextLength)
        return false;
    qint32 result = -1;
    for (int letter = 0; letter < 4; ++letter) {
        if (upper[0] == QLatin1Char(DtcLetters[letter]))
            result = letter << 14;
    }
    if (result < 0)
        return false;
    const QChar digit = upper[1];
    if (digit < QLatin1Char('0') || digit > QLatin1Char('3'))
        return false;
    result |= (digit.unicode() - '0') << 12;
    for (int i = 2; i < DtcTextLength; ++i) {
        const int nibble = hexValue(upper[i]);
        if (nibble < 0)
            return false;
        // Shifts of 8, 4 and 0 for the three digits; U0100 becomes 0xC100.
        result |= nibble << (4 * (DtcTextLength - 1 - i));
    }
    code = result;
    return true;
}
