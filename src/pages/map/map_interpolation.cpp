/*
 * Converts between the map and a 12 x 12 grid of texts that holds every second row and column.
 * Loading divides the even map cells by the factor and writes them as text. Rebuilding reads the
 * texts into a work matrix of wider integers, fills the gaps in a fixed order of passes, and only
 * then clamps and writes the bytes. The order matters, since later passes read what earlier ones
 * computed.
 */
#include "pages/map/map_interpolation.h"

#include "link/map_data.h"
#include "base/user_prompts.h"

#include <QLocale>

#include <cmath>
#include <optional>

// Halving and sums are single precision, rounded halves to even; this file
// is built without fused multiply-adds.

namespace {

// Lies outside the 16-bit range that cellValue lets through, so no real value can be mistaken for
// a gap.
constexpr qint32 NotComputed = 65535;
constexpr qint32 EmptyCellValue = 128;

using WorkMatrix = std::array<std::array<qint32, FuelMapColumns>, FuelMapRows>; // [row][column]

qint32 roundSingle(float v)
{
    return static_cast<qint32>(std::nearbyint(v));
}

// a + R((b - a) / 2): the grid pages' midpoint, halves towards the even step.
qint32 midpointFrom(qint32 a, qint32 b)
{
    // Rounding the half step and not the sum makes the result depend on direction: from 100 to 101
    // it gives 100, from 101 to 100 it gives 101.
    return a + roundSingle(float(b - a) / 2.0f);
}

std::optional<qint32> cellValue(const QString& text, quint8 factor)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return EmptyCellValue;
    bool ok = false;
    const double number = QLocale::system().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    // Rounds down, not to nearest: with factor 2, 72.5 gives 145 and 72.7 also gives 145.
    const double scaled = std::floor(number * factor);
    if (scaled < -32768.0 || scaled > 32767.0)
        return std::nullopt;
    return static_cast<qint32>(scaled);
}

}

QString smallGridText(quint8 value, quint8 factor)
{
    const double v = factor == 0 ? double(value) : double(value) / factor;
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 12);
}

void CaricaMatriceInGriglia(SmallGridTexts& grid, const QByteArray& map, quint8 factor)
{
    for (int r = 0; r < SmallGridSize; ++r) {
        for (int c = 0; c < SmallGridSize; ++c) {
            const int n = fuelMapIndex(2 * r, 2 * c);
            // Cells beyond the end of a short map keep the text they had.
            if (n < map.size())
                grid[r][c] = smallGridText(static_cast<quint8>(map[n]), factor);
        }
    }
}

QString CaricaMatriceInTextEasy(const QByteArray& map, quint8 factor)
{
    return map.isEmpty() ? QString() : smallGridText(static_cast<quint8>(map[0]), factor);
}

bool CaricaGrigliaInMatrice(const SmallGridTexts& grid, QByteArray& map, quint8 factor, UserPrompts& prompts,
                            const QString& title)
{
    WorkMatrix cell;
    for (auto& row : cell)
        row.fill(NotComputed);
    for (int r = 0; r < SmallGridSize; ++r) {
        for (int c = 0; c < SmallGridSize; ++c) {
            const std::optional<qint32> v = cellValue(grid[r][c], factor);
            if (!v) {
                // The map has not been touched yet, and the first bad text ends the work, so there
                // is one box at most.
                prompts.showMessage(title, QString::fromLatin1(SmallGridErrorText), UserPrompts::Icon::Critical,
                                    UserPrompts::Buttons::Ok);
                return false;
            }
            cell[2 * r][2 * c] = *v;
        }
    }
    // Odd rows 1 to 19 of the even columns, halfway between two grid cells. Row 21 is left for the
    // third pass.
    for (int p = 0; p <= 22; p += 2) {
        for (int t = 1; t <= 19; t += 2)
            cell[t][p] = midpointFrom(cell[t - 1][p], cell[t + 1][p]);
    }
    // Odd columns of the even rows, which come straight from the grid.
    for (int t = 0; t <= 22; t += 2) {
        for (int p = 1; p <= 21; p += 2)
            cell[t][p] = midpointFrom(cell[t][p - 1], cell[t][p + 1]);
    }
    // Fills what is still open: row 21 in the even columns, and the odd rows of the odd columns.
    // Here the sum is halved, so 101 above 100 gives 100, where midpointFrom would give 101.
    for (int p = 0; p <= 22; ++p) {
        for (int t = 1; t <= 21; ++t) {
            if (cell[t][p] == NotComputed)
                cell[t][p] = roundSingle(float(cell[t - 1][p] + cell[t + 1][p]) / 2.0f);
        }
    }
    // The grid ends at column 22, so the last map column repeats it.
    for (int t = 0; t < FuelMapRows; ++t)
        cell[t][23] = cell[t][22];
    if (map.size() < FuelMapLength)
        map.resize(FuelMapLength, '\0');
    for (int t = 0; t < FuelMapRows; ++t) {
        // Clamped only now, so interpolation sees the full values: 300 beside 200 gives 250
        // between them, while the 300 itself is stored as 255.
        for (int p = 0; p < FuelMapColumns; ++p)
            map[fuelMapIndex(t, p)] = static_cast<char>(std::clamp(cell[t][p], 0, 255));
    }
    return true;
}
