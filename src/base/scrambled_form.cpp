/*
 * Turns a stored line back into plain text by reversing its digits, cutting them into groups and
 * dividing each group's number by the divisor. One bad group fails the whole line; an empty line
 * decodes to empty text.
 */
#include "base/scrambled_form.h"

#include <algorithm>

namespace ScrambledForm {

namespace {
std::optional<int> groupValue(QStringView group)
{
    int value = 0;
    for (QChar c : group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}
}

std::optional<QString> decodeLine(const QString& stored)
{
    QString digits = stored;
    std::reverse(digits.begin(), digits.end());
    QString plain;
    plain.reserve(digits.size() / DigitsPerCharacter + 1);
    // The last group is shorter when the digit count is not a multiple of four.
    for (qsizetype i = 0; i < digits.size(); i += DigitsPerCharacter) {
        const std::optional<int> value = groupValue(QStringView(digits).mid(i, DigitsPerCharacter));
        if (!value)
            return std::nullopt;
        // The remainder is dropped: 2405 to 2441 all give 65, the letter A.
        const int code = *value / Divisor;
        // Four digits reach 9999, which gives 270, so 256 to 270 must be refused.
        if (code > HighestCode)
            return std::nullopt;
        plain.append(QChar(code));
    }
    return plain;
}

} // namespace ScrambledForm
