/*
 * Turns configuration lines into drop-down items and finds the item that stands for a stored
 * value. Number parsing goes through listItemNumber, so the searches and the scaling agree on
 * which texts count as numbers. A search returns a position in the list it was given, or -1, so
 * the position holds only while that list stays unchanged. Nothing is kept between calls.
 */
#include "pages/changeover/list_selection.h"

#include "base/numbers.h"

#include <QLocale>

#include <cmath>
#include <limits>

std::optional<double> listItemNumber(const QString& text, const QString& decimalSeparator)
{
    QString t = text.trimmed();
    if (!decimalSeparator.isEmpty() && decimalSeparator != QStringLiteral("."))
        t.replace(decimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint32> listItemWholeNumber(const QString& text, const QString& decimalSeparator)
{
    const std::optional<double> v = listItemNumber(text, decimalSeparator);
    if (!v)
        return std::nullopt;
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is checked before
    // the cast because converting a double outside 32 bits is undefined.
    const double r = roundHalfEven(*v);
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(r);
}

QStringList splitListLine(const QString& line) { return line.split(QLatin1Char('|')); }

QStringList listWithOffItem(const QString& offText, const QString& line)
{
    return splitListLine(offText + QLatin1Char('|') + line);
}

QString listNumberText(double value, const QString& decimalSeparator)
{
    QString t = QString::number(value, 'g', 15);
    if (decimalSeparator != QStringLiteral("."))
        t.replace(QLatin1Char('.'), decimalSeparator);
    return t;
}

QStringList scaledListItems(const QString& line, double divisor, const QString& decimalSeparator)
{
    QStringList out;
    for (const QString& piece : splitListLine(line)) {
        const std::optional<double> v = listItemNumber(piece, decimalSeparator);
        // With divisor 1000 and a comma separator, "1500|off" becomes "1,5" and "off". A zero
        // divisor leaves the pieces as they are.
        out << (v && divisor != 0.0 ? listNumberText(*v / divisor, decimalSeparator) : piece);
    }
    return out;
}

namespace {

template <typename Test>
int firstItem(const QStringList& items, const QString& sep, int from, Test test)
{
    for (int i = std::max(from, 0); i < items.size(); ++i) {
        const std::optional<double> v = listItemNumber(items[i], sep);
        if (v && test(*v))
            return i;
    }
    return -1;
}

}

int firstItemAtLeast(const QStringList& items, double value, const QString& sep, double scale, int from)
{
    return firstItem(items, sep, from, [&](double v) { return v * scale >= value; });
}

int firstItemEqual(const QStringList& items, double value, const QString& sep, double scale, int from)
{
    return firstItem(items, sep, from, [&](double v) { return v * scale == value; });
}

// For items 10, 20, 30 a value of 25 gives position 1, and a value of 5 gives -1.
int lastItemNotAbove(const QStringList& items, qint32 value, const QString& sep)
{
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const std::optional<qint32> v = listItemWholeNumber(items[i], sep);
        if (v && *v <= value)
            return i;
    }
    return -1;
}

int lastIndexWithCode(const QList<qint32>& codes, qint32 code)
{
    for (qsizetype k = codes.size() - 1; k >= 0; --k)
        if (codes[k] == code)
            return int(k);
    return -1;
}

ListKeyScan scanListKeys(const QStringList& lines, const QList<ListKey>& keys)
{
    ListKeyScan scan;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const ListKey& k : keys) {
            if (!k.active || lines[i] != k.key)
                continue;
            if (i + 1 >= lines.size()) {
                ++scan.errors;
                break;
            }
            const QStringList items = k.items ? k.items(lines[i + 1]) : splitListLine(lines[i + 1]);
            for (int list : k.lists)
                scan.lists[list] = items;
            // Only the key loop ends here; the value line is itself compared with the keys on the
            // next pass.
            break;
        }
    }
    return scan;
}
