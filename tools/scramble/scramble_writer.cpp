/*
 * Encodes text line by line into reversed digit groups and decodes such files again. Both
 * directions share the constants of ScrambledForm and a first line that holds the marker word.
 */
#include "scramble_writer.h"

#include "base/scrambled_form.h"
#include "base/text_file.h"

#include <algorithm>

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
}

std::optional<QString> ScrambleWriter::encodeLine(const QString& plain)
{
    QString digits;
    digits.reserve(plain.size() * ScrambledForm::DigitsPerCharacter);
    for (QChar c : plain) {
        if (c.unicode() > ScrambledForm::HighestCode)
            return std::nullopt;
        // Taken modulo directly: std::uniform_int_distribution differs
        // between standard libraries, the raw generator does not.
        const int remainder = static_cast<int>(remainders_() % ScrambledForm::Divisor);
        const int group = c.unicode() * ScrambledForm::Divisor + remainder;
        digits.append(QStringLiteral("%1").arg(group, ScrambledForm::DigitsPerCharacter, 10, QLatin1Char('0')));
    }
    // Reverses the whole line, not each group, so the last character's digits come first.
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::optional<QByteArray> ScrambleWriter::encodeFile(const QByteArray& plainContent)
{
    QStringList stored;
    // Encoded first, so it uses up the generator's first numbers; the same seed and content on a
    // new writer repeat the output. The marker's characters must not exceed HighestCode, as the
    // result is used unchecked.
    const std::optional<QString> header = encodeLine(ScrambledForm::MarkerWord);
    stored.append(*header);
    for (const QString& line : SplitFileLines(QString::fromLatin1(plainContent))) {
        const std::optional<QString> encoded = encodeLine(line);
        if (!encoded)
            return std::nullopt;
        stored.append(*encoded);
    }
    return stored.join(kLineBreak).toLatin1();
}

std::optional<QByteArray> decodeScrambledFile(const QByteArray& scrambledContent)
{
    const QStringList stored = SplitFileLines(QString::fromLatin1(scrambledContent));
    // A first line that cannot be decoded also differs from the marker and is refused.
    if (stored.isEmpty() || ScrambledForm::decodeLine(stored.first()) != ScrambledForm::MarkerWord)
        return std::nullopt;
    QStringList plain;
    // Starts at 1 to leave out the marker; one bad line rejects the whole file.
    for (qsizetype i = 1; i < stored.size(); ++i) {
        const std::optional<QString> line = ScrambledForm::decodeLine(stored.at(i));
        if (!line)
            return std::nullopt;
        plain.append(*line);
    }
    return plain.join(kLineBreak).toLatin1();
}
