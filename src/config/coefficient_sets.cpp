/*
 * Scans a coefficient file for nine bracketed keys, in whatever order they stand, and parses the
 * line or lines after each into one record. The key decides the shape of its value: text, a single
 * number, a row of numbers or a map. Parsing works on a local record that is handed over last, so
 * a file rejected halfway leaves the caller's record as it was. The folder loader runs this over
 * the listed files and passes over those that fail.
 */
#include "config/coefficient_sets.h"

#include "config/config_lines.h"
#include "base/line_reader.h"
#include "base/text_file.h"

#include <QDir>

#include <map>
#include <optional>

namespace {

constexpr int MapRows = 23;
constexpr int MapColumns = 24;
constexpr int LineValues = 9;

const QStringList CoefficientKeys = {
    QStringLiteral("[note]"),        QStringLiteral("[id]"),      QStringLiteral("[div_fact]"),
    QStringLiteral("[x_max_retta]"), QStringLiteral("[x_min_retta]"), QStringLiteral("[m_mappa]"),
    QStringLiteral("[q_mappa]"),     QStringLiteral("[m_retta]"), QStringLiteral("[q_retta]"),
};

// The first n comma-separated whole numbers of a line (further items ignored).
template <std::size_t N>
bool readNumberRow(const QString& line, std::array<qint32, N>& row)
{
    const QStringList items = line.split(QLatin1Char(','));
    if (items.size() < static_cast<qsizetype>(N))
        return false;
    // N is deduced from the target array, 24 for a map row, so 23 items fail. A bad item stops
    // midway with the earlier ones already written, so the target should be a scratch record.
    for (std::size_t k = 0; k < N; ++k) {
        const auto v = parseWholeNumber(items[static_cast<qsizetype>(k)]);
        if (!v)
            return false;
        row[k] = *v;
    }
    return true;
}

bool readMap(const QStringList& lines, qsizetype keyIndex, std::array<std::array<qint32, MapColumns>, MapRows>& map)
{
    // The rows stand directly below the key: row 0 at keyIndex + 1, row 22 at keyIndex + 23. A
    // blank line between them fails the map.
    for (int r = 0; r < MapRows; ++r) {
        const qsizetype at = keyIndex + 1 + r;
        if (at >= lines.size() || !readNumberRow(lines[at], map[r]))
            return false;
    }
    return true;
}

bool readNumber(const QStringList& lines, qsizetype keyIndex, qint32& value)
{
    if (keyIndex + 1 >= lines.size())
        return false;
    const auto v = parseWholeNumber(lines[keyIndex + 1]);
    if (!v)
        return false;
    value = *v;
    return true;
}

bool readValues(const QStringList& lines, qsizetype i, CoefficientSet& s)
{
    const QString& key = lines[i];
    if (key == QLatin1String("[note]")) {
        if (i + 1 >= lines.size())
            return false;
        s.Note = lines[i + 1];
        return true;
    }
    if (key == QLatin1String("[id]"))
        return readNumber(lines, i, s.Id);
    if (key == QLatin1String("[div_fact]"))
        return readNumber(lines, i, s.DivFactor);
    if (key == QLatin1String("[x_max_retta]"))
        return readNumber(lines, i, s.XMaxLine);
    if (key == QLatin1String("[x_min_retta]"))
        return readNumber(lines, i, s.XMinLine);
    if (key == QLatin1String("[m_mappa]"))
        return readMap(lines, i, s.MMap);
    if (key == QLatin1String("[q_mappa]"))
        return readMap(lines, i, s.QMap);
    // Just "[m_retta]" and "[q_retta]" get here, because the caller passes nothing but lines found
    // in CoefficientKeys.
    if (i + 1 >= lines.size())
        return false;
    return readNumberRow(lines[i + 1], key == QLatin1String("[m_retta]") ? s.MLine : s.QLine);
}

} // namespace

bool ReadCoefficientFile(const QString& path, CoefficientSet& set)
{
    const std::optional<QByteArray> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    const QStringList lines = SplitFileLines(DecodeAnsiText(*bytes));

    CoefficientSet read;
    std::map<QString, int> counts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!CoefficientKeys.contains(lines[i]))
            continue;
        // The loop does not skip value lines, so a note whose text equals a key counts as that key
        // too.
        ++counts[lines[i]];
        if (!readValues(lines, i, read))
            return false;
    }
    // Looking up a missing key inserts a count of 0, so absent and repeated keys fail the same
    // test.
    for (const QString& key : CoefficientKeys)
        if (counts[key] != 1)
            return false;
    set = read;
    return true;
}

QStringList listFolderFiles(const QString& folder, const QStringList& nameFilters)
{
    QDir dir(folder);
    return dir.entryList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

bool LoadCoefficientSets(const QString& folder, QList<CoefficientSet>& sets)
{
    // The empty record holds index 0 until the first valid file overwrites it; later ones are
    // appended.
    sets = {CoefficientSet {}};
    bool any = false;
    for (const QString& name : listFolderFiles(folder)) {
        if (name.right(4).compare(QLatin1String(".coe"), Qt::CaseInsensitive) != 0)
            continue;
        CoefficientSet set;
        if (!ReadCoefficientFile(QDir(folder).filePath(name), set))
            continue;
        if (!any)
            sets[0] = set;
        else
            sets.append(set);
        any = true;
    }
    return any;
}
