/*
 * Keeps a grid's cells, heading sizes and selection in memory and converts a selection to and from
 * an ordered rectangle. Size, headings and selection depend on each other in that order, so
 * setSize calls setFixed, which calls setSelection, and each clamps against what was set before.
 */
#include "pages/map/flex_grid.h"

#include <algorithm>

GridRange selectedRange(const FlexGrid& grid)
{
    // The opposite corner may lie above or left of the current cell. selectRange makes the top
    // left cell current, so a backward selection does not keep its direction.
    return {std::min(grid.Row(), grid.RowSel()), std::min(grid.Col(), grid.ColSel()),
            std::max(grid.Row(), grid.RowSel()), std::max(grid.Col(), grid.ColSel())};
}

void selectRange(FlexGrid& grid, const GridRange& range)
{
    grid.setSelection(range.top, range.left, range.bottom, range.right);
}

void GridModel::setSize(int rows, int cols)
{
    rows_ = std::max(rows, 0);
    cols_ = std::max(cols, 0);
    cells_ = QList<Cell>(qsizetype(rows_) * cols_);
    // Shrinking also shrinks the headings: one heading row in a grid cut to one row becomes 0, and
    // growing the grid again does not restore it.
    setFixed(fixedRows_, fixedCols_);
}

void GridModel::setFixed(int rows, int cols)
{
    // Leaves at least one movable row unless the grid is empty.
    fixedRows_ = std::clamp(rows, 0, std::max(rows_ - 1, 0));
    fixedCols_ = std::clamp(cols, 0, std::max(cols_ - 1, 0));
    setSelection(row_, col_, rowSel_, colSel_);
}

QString GridModel::TextMatrix(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c ? c->text : QString();
}

void GridModel::setTextMatrix(int row, int col, const QString& text)
{
    if (Cell* c = cell(row, col))
        c->text = text;
}

void GridModel::setSelection(int row, int col, int rowSel, int colSel)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; an empty grid thus selects 0, which is no cell.
    const auto rowIn = [this](int r) { return std::clamp(r, fixedRows_, std::max(rows_ - 1, fixedRows_)); };
    const auto colIn = [this](int c) { return std::clamp(c, fixedCols_, std::max(cols_ - 1, fixedCols_)); };
    row_ = rowIn(row);
    col_ = colIn(col);
    rowSel_ = rowIn(rowSel);
    colSel_ = colIn(colSel);
}

RgbColor GridModel::cellForeColor(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c ? c->fore : Rgb::Black;
}

RgbColor GridModel::cellBackColor(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c ? c->back : Rgb::White;
}

void GridModel::setCellColors(int row, int col, RgbColor fore, RgbColor back)
{
    if (Cell* c = cell(row, col)) {
        c->fore = fore;
        c->back = back;
    }
}

bool GridModel::cellPicture(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c && c->picture;
}

void GridModel::setCellPicture(int row, int col, bool shown)
{
    if (Cell* c = cell(row, col))
        c->picture = shown;
}

double GridModel::cellFontSize(int row, int col) const
{
    const Cell* c = cell(row, col);
    return c ? c->fontSize : 0;
}

void GridModel::setCellFontSize(int row, int col, double points)
{
    if (Cell* c = cell(row, col))
        c->fontSize = std::max(points, 0.0);
}
