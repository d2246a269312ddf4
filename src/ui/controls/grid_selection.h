#pragma once

#include <QString>

#include <functional>

class QTableWidget;

// A grid's cell texts by row and column; row 0 holds the column headings and
// column 0 the row headings.
using GridCellText = std::function<QString(int row, int column)>;

// The block between the current cell and the selection end (either corner
// first) as text: a TAB, the column headings; then each row's heading and
// cells. Cells are followed by TAB, each line's last one by CR LF, except the
// very last cell, which is followed by a TAB.
QString GridSelectionToText(const GridCellText& cellText, int row, int column, int rowSel, int columnSel);

// The cells of that block alone, as a paste takes them back: cells separated
// by TAB, rows by CR LF.
QString GridCellsToText(const GridCellText& cellText, int row, int column, int rowSel, int columnSel);

// The same for a table whose row 0 and column 0 are its heading cells; the
// block is the selected range holding the current cell, or that cell alone.
QString GridSelectionToText(const QTableWidget& grid);
