/*
 * Moves the map's values to new axis points in two passes, rows first and columns second. Each
 * pass copies the lines whose axis value exists on both axes, then interpolates the remaining new
 * lines from the old neighbours, and reports those that fit neither way. The pass reads one array
 * and writes another, so the first result must be copied back before the second pass starts. The
 * same map and axes can also be written out as a text table.
 */
#include "pages/map/map_reinterpolation.h"

#include "base/file_helpers.h"
#include "link/map_data.h"
#include "base/user_prompts.h"

#include <QDir>

#include <array>
#include <cmath>
#include <vector>

// Single precision as the ECU tools computed it; built without fused
// multiply-adds.

namespace {

quint8 at(const QByteArray& bytes, int i)
{
    // Bytes missing from a short axis or map read as 0.
    return i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0;
}

// One pass along one axis. A line is a map row (injection time, `lines` 23,
// each of 24 cells) or a map column (rpm, 24 lines of 23 cells); cellIndex
// gives the map byte of cell `k` of line `line`.
template <typename CellIndex>
int remapPass(const QByteArray& oldAxis, const QByteArray& newAxis, int lines, int cells, CellIndex cellIndex,
              const QByteArray& map, QByteArray& buffer, UserPrompts& prompts, const QString& title)
{
    std::vector<bool> placed(lines, false);
    auto copyLine = [&](int from, int to) {
        for (int k = 0; k < cells; ++k)
            buffer[cellIndex(to, k)] = map[cellIndex(from, k)];
    };
    for (int i = 0; i < lines; ++i) {
        const quint8 value = at(oldAxis, i);
        // A zero counts as an axis point only in the first place; later zeros are passed over.
        if (value == 0 && i != 0)
            continue;
        for (int j = 0; j < lines; ++j) {
            // Each old line goes to the first free new line of the same value, so equal values are
            // paired in order and a placed line is not overwritten.
            if (!placed[j] && at(newAxis, j) == value) {
                copyLine(i, j);
                placed[j] = true;
                break;
            }
        }
    }
    const int last = lines - 1;
    auto interpolateLine = [&](int k0, int j, quint8 x) {
        for (int k = 0; k < cells; ++k)
            buffer[cellIndex(j, k)] = static_cast<char>(
                InterpolateByte(at(oldAxis, k0), at(oldAxis, k0 + 1), x, static_cast<quint8>(map[cellIndex(k0, k)]),
                                static_cast<quint8>(map[cellIndex(k0 + 1, k)])));
        placed[j] = true;
    };
    for (int j = 0; j < lines; ++j) {
        if (placed[j])
            continue;
        const quint8 x = at(newAxis, j);
        // Beyond the old end, the line through the last two old points is extended.
        if (x > at(oldAxis, last)) {
            interpolateLine(last - 1, j, x);
            continue;
        }
        for (int k = 0; k < last; ++k) {
            // Strictly between two old points: with old points 10 and 20, a new 15 takes the
            // middle of their cells. A point below the first old one, or a repeat of an old value
            // already used up, matches nothing and stays unplaced.
            if (at(oldAxis, k) < x && x < at(oldAxis, k + 1)) {
                interpolateLine(k, j, x);
                break;
            }
        }
    }
    int unplaced = 0;
    for (int j = 0; j < lines; ++j) {
        if (!placed[j]) {
            ++unplaced;
            prompts.showMessage(title, QString::fromLatin1(RemapRowErrorText), UserPrompts::Icon::Critical,
                                UserPrompts::Buttons::Ok);
        }
    }
    return unplaced;
}

void appendNumber(QByteArray& text, quint8 value)
{
    text += QByteArray::number(value).rightJustified(3, ' ');
}

}

quint8 InterpolateByte(quint8 x0, quint8 x1, quint8 x, quint8 y0, quint8 y1)
{
    if (x1 == x0)
        return y0;
    const float slope = float(int(y1) - int(y0)) / float(int(x1) - int(x0));
    // Also used beyond x1, hence the limits below: x0 200, x1 210, x 220 with y 100 and 200 gives
    // slope 10 and 300, kept at 255. A value of 100.5 rounds to 100.
    const float v = float(y0) + float(int(x) - int(x0)) * slope;
    const float r = std::nearbyint(v);
    return static_cast<quint8>(r < 0.0f ? 0.0f : (r > 255.0f ? 255.0f : r));
}

int RicalcolaMappa(const QByteArray& oldRpmAxis, const QByteArray& oldInjTimeAxis, const QByteArray& rpmAxis,
                   const QByteArray& injTimeAxis, QByteArray& fuelMap, UserPrompts& prompts, const QString& title)
{
    if (fuelMap.size() < FuelMapLength)
        fuelMap.resize(FuelMapLength, '\0');
    // Starts as zeros, so a row that finds no place ends up as zeros.
    QByteArray buffer(FuelMapLength, '\0');
    const auto rowCell = [](int row, int column) { return fuelMapIndex(row, column); };
    int unplaced = remapPass(oldInjTimeAxis, injTimeAxis, FuelMapRows, FuelMapColumns, rowCell, fuelMap, buffer,
                             prompts, title);
    // The column pass has to read the re-sampled rows. Bytes beyond the map length are left alone.
    fuelMap.replace(0, FuelMapLength, buffer);
    // Takes the column first, because here a line of the pass is a map column. A column that finds
    // no place keeps its cells from the row pass, as the buffer still holds them.
    const auto columnCell = [](int column, int row) { return fuelMapIndex(row, column); };
    unplaced += remapPass(oldRpmAxis, rpmAxis, FuelMapColumns, FuelMapRows, columnCell, fuelMap, buffer, prompts,
                          title);
    fuelMap.replace(0, FuelMapLength, buffer);
    return unplaced;
}

QByteArray axesDumpText(const QByteArray& injTimeAxis, const QByteArray& rpmAxis, const QByteArray& fuelMap)
{
    QByteArray text;
    for (int r = 0; r < FuelMapColumns; ++r) {
        // The heading starts with a bare TAB, which leaves the corner above the injection times
        // empty.
        text += '\t';
        appendNumber(text, at(rpmAxis, r));
    }
    text += "\r\n";
    for (int t = 0; t < FuelMapRows; ++t) {
        appendNumber(text, at(injTimeAxis, t));
        for (int r = 0; r < FuelMapColumns; ++r) {
            text += '\t';
            appendNumber(text, at(fuelMap, fuelMapIndex(t, r)));
        }
        text += "\r\n";
    }
    return text;
}

bool CreaFileDebug(const QByteArray& injTimeAxis, const QByteArray& rpmAxis, const QByteArray& fuelMap,
                   const QString& fileName, const QString& folder)
{
    return SaveFileBytes(QDir(folder).filePath(fileName), axesDumpText(injTimeAxis, rpmAxis, fuelMap));
}
