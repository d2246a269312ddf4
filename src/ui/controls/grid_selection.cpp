/*
 * Turns a rectangular block of grid cells into tab-separated text, either with its headings or as
 * bare cells. Both callback versions order the two corners first, so a selection may run in any
 * direction. The table version finds the corners from the current cell and the selected ranges,
 * then hands a cell reader to the callback version.
 */
#include "ui/controls/grid_selection.h"

#include <QStringList>
#include <QTableWidget>

#include <algorithm>

namespace {
const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
}

QString GridSelectionToText(const GridCellText& cellText, int row, int column, int rowSel, int columnSel)
{
    const int firstRow = std::min(row, rowSel);
    const int lastRow = std::max(row, rowSel);
    const int firstColumn = std::min(column, columnSel);
    const int lastColumn = std::max(column, columnSel);

    QString text = kTab;
    for (int c = firstColumn; c <= lastColumn; ++c)
        text += cellText(0, c) + (c == lastColumn ? kLineEnd : kTab);
    for (int r = firstRow; r <= lastRow; ++r) {
        text += cellText(r, 0) + kTab;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            // Rows 1 to 2 of column 1 give TAB H1 CRLF, R1 TAB A CRLF, R2 TAB B TAB.
            const bool lastOfLine = c == lastColumn && r != lastRow;
            text += cellText(r, c) + (lastOfLine ? kLineEnd : kTab);
        }
    }
    return text;
}

QString GridCellsToText(const GridCellText& cellText, int row, int column, int rowSel, int columnSel)
{
    QStringList lines;
    for (int r = std::min(row, rowSel); r <= std::max(row, rowSel); ++r) {
        QStringList cells;
        for (int c = std::min(column, columnSel); c <= std::max(column, columnSel); ++c)
            cells << cellText(r, c);
        lines << cells.join(kTab);
    }
    return lines.join(kLineEnd);
}

QString GridSelectionToText(const QTableWidget& grid)
{
    const int row = grid.currentRow();
    const int column = grid.currentColumn();
    // Qt reports -1 when there is no current cell; the result is then empty.
    if (row < 0 || column < 0)
        return QString();
    int rowSel = row;
    int columnSel = column;
    for (const QTableWidgetSelectionRange& range : grid.selectedRanges()) {
        if (row >= range.topRow() && row <= range.bottomRow() && column >= range.leftColumn()
            && column <= range.rightColumn()) {
            // The far corner from the current cell.
            rowSel = row == range.topRow() ? range.bottomRow() : range.topRow();
            // With the current cell at column 5 of a range 2 to 5 the far column is 2; at column 2
            // it is 5.
            columnSel = column == range.leftColumn() ? range.rightColumn() : range.leftColumn();
            break;
        }
    }
    const GridCellText cellText = [&grid](int r, int c) {
        const QTableWidgetItem* item = grid.item(r, c);
        // A table cell that was never given an item is null and counts as empty text, keeping the
        // columns aligned.
        return item != nullptr ? item->text() : QString();
    };
    return GridSelectionToText(cellText, row, column, rowSel, columnSel);
}
