/*
 * Picks version numbers, dates and name words out of firmware identifications, either as raw bytes
 * or as hex text. The byte getters share one bounds-checked reader, and the hex-text side builds
 * on a digit parser that yields no value on a non-digit, so a malformed date stays distinct from a
 * real one. Nothing here keeps state.
 */
#include "link/firmware_id.h"

#include "base/hex.h"

#include <QList>

namespace {

int byteAt(const QByteArray& id, int position)
{
    // A reader needs the text to be longer than the byte it reads.
    if (id.size() <= position)
        return 0;
    return static_cast<unsigned char>(id.at(position - 1));
}

// Splitting keeps empty parts, so two blanks in a row count as an empty word between them and
// shift the numbers of the words that follow.
QByteArray nameWord(const QByteArray& text, bool trim, int word)
{
    QByteArray t = text;
    if (trim) {
        // Eleven is the one trailing character plus the ten leading ones; exactly eleven leaves an
        // empty text.
        if (t.size() < 11)
            return {};
        t.chop(1);
        t.remove(0, 10);
    }
    const QList<QByteArray> words = t.split(' ');
    return word <= words.size() ? words.at(word - 1) : QByteArray();
}

std::optional<int> decimalDigits(const QString& text, int from, int count)
{
    // from counts from 1
    if (from < 1 || text.size() < from - 1 + count)
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(from - 1 + i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<int> dateNumber(const QString& text, bool frameForm)
{
    const int yearAt = frameForm ? 19 : 8;
    const int monthAt = frameForm ? 17 : 6;
    const int dayAt = frameForm ? 15 : 4;
    const auto year = decimalDigits(text, yearAt, 4);
    const auto month = decimalDigits(text, monthAt, 2);
    const auto day = decimalDigits(text, dayAt, 2);
    if (!year || !month || !day)
        return std::nullopt;
    // Year, month and day become one number that sorts by date: 15 March 2023 gives 20230315. Only
    // digits are checked, not calendar ranges.
    return (*year * 100 + *month) * 100 + *day;
}

} // namespace

QString FormatFirmwareVersion(const QByteArray& id)
{
    if (id.size() < 12)
        return QStringLiteral("00.00 - 00/00/0000");
    auto hex = [&](int i) { return BytesToHex(id.mid(i, 1)); };
    return hex(0) + QLatin1Char('.') + hex(1) + QStringLiteral(" - ") + hex(2) + QLatin1Char('/') + hex(3)
        + QLatin1Char('/') + hex(4) + hex(5);
}

int FirmwareIdMajor(const QByteArray& id) { return byteAt(id, 1); }
int FirmwareIdMinor(const QByteArray& id) { return byteAt(id, 2); }
int FirmwareIdDay(const QByteArray& id) { return byteAt(id, 3); }
int FirmwareIdMonth(const QByteArray& id) { return byteAt(id, 4); }

std::optional<int> FirmwareIdYear(const QByteArray& id)
{
    if (id.size() < 7)
        return 0;
    return decimalDigits(BytesToHex(id.mid(4, 2)), 1, 4);
}

QByteArray FirmwareNameThirdWord(const QByteArray& text, bool trim) { return nameWord(text, trim, 3); }
QByteArray FirmwareNameFourthWord(const QByteArray& text, bool trim) { return nameWord(text, trim, 4); }

std::optional<int> CompareFirmwareDates(const QString& text, const QString& reference)
{
    // Only the first text may come in either form; the reference is read at the frame positions
    // whatever it begins with.
    const auto own = dateNumber(text, text.startsWith(QLatin1String("4201")));
    const auto ref = dateNumber(reference, true);
    if (!own || !ref)
        return std::nullopt;
    if (*own > *ref)
        return 0;
    return *own < *ref ? 2 : 1;
}
