/*
 * Holds the grid's cells and selection as plain data; new rows take their cell count from the
 * column widths, so those must be set before rows are added.
 */
#include "pages/scantool/scan_grid.h"

#include <algorithm>

QString ScanGrid::text(int r, int c) const
{
    if (r < 0 || r >= rowCount() || c < 0 || c >= rows[r].cells.size())
        return {};
    return rows[r].cells[c];
}

void ScanGrid::setText(int r, int c, const QString& value)
{
    if (r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
        return;
    rows[r].cells[c] = value;
}

void ScanGrid::setRowCount(int count)
{
    const int old = rowCount();
    rows.resize(std::max(count, 0));
    for (int r = old; r < rowCount(); ++r)
        rows[r].cells = QStringList(columnCount(), QString());
}

void ScanGrid::reset(const QList<int>& permille)
{
    columnPermille = permille;
    // Old rows have to go first, because setRowCount gives cells only to rows it adds.
    rows.clear();
    setRowCount(1);
    row = col = rowSel = colSel = 0;
}

void ScanGrid::selectRow(int r, int lastColumn)
{
    // The inner max keeps the clamp range valid for an empty grid.
    row = rowSel = std::clamp(r, 0, std::max(rowCount() - 1, 0));
    col = 0;
    colSel = lastColumn;
}
