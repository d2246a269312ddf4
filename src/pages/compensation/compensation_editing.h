#pragma once

#include "pages/compensation/compensation_tables.h"

// Cell editing of the compensation grids: the plus and minus steps, the
// value entry and the neighbour rule that keeps the axis increasing.

// +1 for the plus keys (main 187, keypad 107), -1 for the minus keys (189,
// 109), 0 for any other key.
int compStepDirection(int virtualKey);

// The cell as the step routines read it: whole percent or degrees, bar and
// ms in thousandths.
qint32 compCellValue(CompTable table, int row, const QString& text, const QString& decimalSeparator);
// A value (in the thousandths of the table where it has them) as cell text;
// `entered` gives percent cells of the thousandths tables the axis decimals.
QString compCellText(CompTable table, int row, double value, bool entered, const QString& decimalSeparator);

// The axis value of column k held between its neighbours (row 0 of the
// grid); never clamped again.
double compNeighbourRule(CompTable table, const FlexGrid& grid, int column, double value, bool entered,
                         const QString& decimalSeparator);

// One step of the cell (row, column) up or down: the large step only when the
// shift state is exactly Shift. An axis cell keeps the neighbour rule at
// neighbourColumn, the highlighted one (-1: no rule). False when the cell is
// not editable.
bool compStepCell(CompTable table, FlexGrid& grid, int row, int column, int direction, bool shiftOnly,
                  const QString& decimalSeparator, int neighbourColumn);

// The value-entry dialog's result applied to a cell: mode 1 add, 2 percent,
// 3 absolute (0 changes nothing). False when nothing changed.
bool compEnterCell(CompTable table, FlexGrid& grid, int row, int column, qint32 mode, float amount,
                   const QString& decimalSeparator);
