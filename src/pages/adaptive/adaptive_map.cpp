/*
 * Holds the cell arithmetic of the adaptive map: reading table bytes, packing lock flags, and
 * moving selections and values between the tables and the page's grid. Tables count cells from 0
 * while grid cells start at 1 after the headings, so each crossing shifts by one. Locking goes
 * through SetSelectionLocks, which saves the selection that ShowLockMarks later puts back. Changes
 * stay in memory; nothing here posts a request.
 */
#include "pages/adaptive/adaptive_map.h"

#include "link/ecu_tables_data.h"
#include "link/map_data.h"
#include "link/operating_point.h"
#include "link/correction_line.h"
#include "config/core_context.h"

#include <algorithm>

qint32 signedTableByte(const QByteArray& table, int cell)
{
    const qint32 b = tableByte(table, cell);
    // Bytes from 128 up are negative, so 253 reads as -3.
    return b >= 128 ? b - 256 : b;
}

quint8 tableByte(const QByteArray& table, int cell)
{
    return cell >= 0 && cell < table.size() ? static_cast<quint8>(table[cell]) : 0;
}

void ConvertLockBits(QByteArray& lockText, CellLockFlags& locks, int direction)
{
    if (direction == -1) {
        const int bytes = std::min<int>(static_cast<int>(lockText.size()), AdaptiveLockBitsLength);
        // Cell 37 comes from bit 5 of byte 4. Flags beyond a short text keep their former values.
        for (int k = 0; k < bytes; ++k)
            for (int b = 0; b < 8; ++b)
                locks[8 * k + b] = (static_cast<quint8>(lockText[k]) >> b) & 1 ? -1 : 0;
        return;
    }
    QByteArray packed(AdaptiveLockBitsLength, '\0');
    for (int c = 0; c < AdaptiveCells; ++c)
        if (locks[c] == -1)
            packed[c / 8] = static_cast<char>(static_cast<quint8>(packed[c / 8]) | (1 << (c % 8)));
    // The packed bytes replace the first 30, so a shorter text grows to that length and a longer
    // one keeps its tail.
    lockText = packed + lockText.mid(AdaptiveLockBitsLength);
}

void TransferGridSelection(FlexGrid& grid, GridSelection& s, int direction, bool lightFocusRect)
{
    if (direction == -1) {
        // A selection dragged upwards or to the left has its end before its start, so both pairs
        // are put in order. The fields run rows first, then columns, unlike the arguments of
        // setSelection.
        s = {std::min(grid.Row(), grid.RowSel()), std::max(grid.Row(), grid.RowSel()),
             std::min(grid.Col(), grid.ColSel()), std::max(grid.Col(), grid.ColSel())};
        return;
    }
    if (lightFocusRect)
        grid.setSelection(s.firstRow, s.firstColumn, s.firstRow, s.firstColumn);
    else
        grid.setSelection(s.firstRow, s.firstColumn, s.lastRow, s.lastColumn);
}

void SetSelectionLocks(FlexGrid& grid, int lockFlag, CellLockFlags& locks, GridSelection& saved)
{
    // This overwrites any earlier saved selection; cells outside the new one keep their flags.
    TransferGridSelection(grid, saved, -1);
    for (int j = 0; j < AdaptiveRows; ++j)
        for (int k = 0; k < AdaptiveColumns; ++k)
            if (j + 1 >= saved.firstRow && j + 1 <= saved.lastRow && k + 1 >= saved.firstColumn
                && k + 1 <= saved.lastColumn)
                locks[j * AdaptiveColumns + k] = lockFlag == -1 ? -1 : 0;
}

void ShowLockMarks(const CellLockFlags& locks, FlexGrid& grid, const GridSelection& saved, bool lightFocusRect)
{
    grid.setRedraw(false);
    for (int c = 0; c < AdaptiveCells; ++c)
        grid.setCellPicture(c / AdaptiveColumns + 1, c % AdaptiveColumns + 1, locks[c] == -1);
    if (saved.saved()) {
        // TransferGridSelection takes a reference it may write to, so it gets a copy of the const
        // selection.
        GridSelection s = saved;
        TransferGridSelection(grid, s, 0, lightFocusRect);
    } else {
        grid.setSelection(AdaptiveRows, AdaptiveColumns, AdaptiveRows, AdaptiveColumns);
    }
    grid.setRedraw(true);
}

void ShiftSelection(FlexGrid& grid, int step, int lowest, int highest)
{
    GridSelection s;
    TransferGridSelection(grid, s, -1);
    for (int r = s.firstRow; r <= s.lastRow; ++r)
        for (int c = s.firstColumn; c <= s.lastColumn; ++c) {
            bool ok = false;
            const qint64 v = grid.TextMatrix(r, c).trimmed().toLongLong(&ok);
            if (!ok)
                continue; // the page never leaves such a cell; it stays as it is
            // At a limit the value stays put: 127 + 1 is written back as 127.
            grid.setTextMatrix(r, c, QString::number(std::clamp<qint64>(v + step, lowest, highest)));
        }
}

void StageMapDescriptorByte(MapData& map, int index, int value)
{
    // Starting again from the last-read image drops a byte staged by an earlier call. An index out
    // of range leaves a plain copy.
    map.MapDescriptorEdit = map.MapDescriptor;
    if (index >= 0 && index < map.MapDescriptorEdit.size())
        map.MapDescriptorEdit[index] = static_cast<char>(std::clamp(value, 0, 255));
}

qint32 GetCurrentAdaptiveCorrection(const CoreContext& state)
{
    // Row 3 and column 5 give cell 53, the same sum as WorkingCell in the page code.
    const int cell = GetOperatingPointRow(state) * AdaptiveColumns + AdaptiveMapRpmColumn(state);
    return signedTableByte(state.tables.AdaptiveResultMap, cell);
}
