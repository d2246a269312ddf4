/*
 * Turns a key step or an entered amount into new cell text for a compensation grid. Both paths
 * read the cell, compute in the table's own unit (thousandths where it has them), clamp to the
 * allowed range and write back through compCellText(). Row 0 is the axis and row 1 the
 * percentages; column 0 is not editable. Just the axis row is subject to the neighbour rule.
 */
#include "pages/compensation/compensation_editing.h"

#include "base/numbers.h"

#include <algorithm>

namespace {

constexpr qint32 PercentMin = -100;
constexpr qint32 PercentMax = 100;
constexpr qint32 PercentStep = 1;
constexpr qint32 PercentShiftStep = 10;

bool editable(const FlexGrid& grid, int row, int column)
{
    return row >= 0 && row <= 1 && column >= 1 && column < grid.Cols();
}

double scaleOf(CompTable table) { return compTableInfo(table).thousandths ? 1000.0 : 1.0; }

} // namespace

int compStepDirection(int virtualKey)
{
    if (virtualKey == 187 || virtualKey == 107)
        return 1;
    if (virtualKey == 189 || virtualKey == 109)
        return -1;
    return 0;
}

qint32 compCellValue(CompTable table, int row, const QString& text, const QString& sep)
{
    const double shown = compCellNumber(text, sep);
    // In a thousandths table an axis cell showing 1.5 becomes 1500, while a percent cell showing
    // 12 stays 12.
    return roundHalfEvenToInt(row == 0 ? shown * scaleOf(table) : shown);
}

QString compCellText(CompTable table, int row, double value, bool entered, const QString& sep)
{
    const CompTableInfo& info = compTableInfo(table);
    // A stepped percent value arrives unscaled and is printed whole; an entered one in a
    // thousandths table arrives times 1000 and is divided below.
    if (!info.thousandths || (row != 0 && !entered))
        return QString::number(roundHalfEvenToInt(value));
    return compNumberText(value / 1000.0, info.axisDecimals, sep);
}

double compNeighbourRule(CompTable table, const FlexGrid& grid, int k, double v, bool entered, const QString& sep)
{
    const CompTableInfo& info = compTableInfo(table);
    const int last = grid.Cols() - 1;
    const bool smag = table == CompTable::Acceleration;
    // The acceleration table differs: its last column is held by no neighbour, and its first
    // column is held by the right one on a step but not on an entry.
    const bool right = smag && entered ? (k > 1 && k < last) : k < last;
    const bool left = smag ? (k > 1 && k < last) : k > 1;
    const auto neighbour = [&](int col) { return compCellNumber(grid.TextMatrix(0, col), sep) * scaleOf(table); };
    // Runs before the left test, which sees the value as possibly lowered here, so the left
    // neighbour has the last word.
    if (right && neighbour(k + 1) <= v)
        v = neighbour(k + 1) - info.gap;
    if (left && neighbour(k - 1) >= v)
        v = neighbour(k - 1) + info.gap;
    return v;
}

bool compStepCell(CompTable table, FlexGrid& grid, int row, int column, int direction, bool shiftOnly,
                  const QString& sep, int neighbourColumn)
{
    if (!editable(grid, row, column) || direction == 0)
        return false;
    const CompTableInfo& info = compTableInfo(table);
    const bool axis = row == 0;
    const qint32 step = axis ? (shiftOnly ? info.shiftStep : info.step) : (shiftOnly ? PercentShiftStep : PercentStep);
    const qint32 low = axis ? info.axisMin : PercentMin;
    const qint32 high = axis ? info.axisMax : PercentMax;
    // Summed in 64 bits so that a cell near the integer limit cannot overflow before the clamp.
    const qint64 stepped = static_cast<qint64>(compCellValue(table, row, grid.TextMatrix(row, column), sep))
                           + static_cast<qint64>(direction) * step;
    double v = static_cast<double>(std::clamp<qint64>(stepped, low, high));
    if (axis && neighbourColumn >= 1)
        v = compNeighbourRule(table, grid, neighbourColumn, v, false, sep);
    grid.setTextMatrix(row, column, compCellText(table, row, v, false, sep));
    return true;
}

bool compEnterCell(CompTable table, FlexGrid& grid, int row, int column, qint32 mode, float amount,
                   const QString& sep)
{
    if (!editable(grid, row, column) || mode < 1 || mode > 3)
        return false;
    const CompTableInfo& info = compTableInfo(table);
    const float scale = static_cast<float>(scaleOf(table));
    // Scaled in both rows, unlike compCellValue(). Adding 0.2 to 1.5 in a thousandths table gives
    // 1500 + 200 = 1700; mode 2 with amount 10 turns 200 into 220.
    const float c = static_cast<float>(compCellNumber(grid.TextMatrix(row, column), sep)) * scale;
    float v = 0;
    if (mode == 1)
        v = c + amount * scale;
    else if (mode == 2)
        v = c * (1.0f + amount / 100.0f);
    else
        v = amount * scale;
    double value = v;
    if (row != 0) {
        // The bounds carry the same scale as the value, so a thousandths table clamps percentages
        // at -100000 and 100000.
        value = std::clamp(value, PercentMin * static_cast<double>(scale), PercentMax * static_cast<double>(scale));
    } else {
        value = std::clamp(value, static_cast<double>(info.axisMin), static_cast<double>(info.axisMax));
        value = compNeighbourRule(table, grid, column, value, true, sep);
    }
    grid.setTextMatrix(row, column, compCellText(table, row, value, true, sep));
    return true;
}
