#pragma once

#include "base/rgb_color.h"
#include "forms/forms.h"

#include <QList>
#include <QString>

// What the pages do with a grid, as the flex grid of the design offers it:
// cell texts, a current cell (Row, Col) and the opposite corner of the
// selection (RowSel, ColSel), fixed heading rows and columns, cell colours,
// one picture per cell and redraw off/on. The headless GridModel serves page
// logic and tests; the widget adapter stands behind it on the forms.
class FlexGrid {
public:
    virtual ~FlexGrid() = default;

    virtual int Rows() const = 0;
    virtual int Cols() const = 0;
    // Clears every cell.
    virtual void setSize(int rows, int cols) = 0;
    virtual int FixedRows() const = 0;
    virtual int FixedCols() const = 0;
    virtual void setFixed(int rows, int cols) = 0;

    // Out-of-range cells read as "" and ignore writes.
    virtual QString TextMatrix(int row, int col) const = 0;
    virtual void setTextMatrix(int row, int col, const QString& text) = 0;

    virtual int Row() const = 0;
    virtual int Col() const = 0;
    virtual int RowSel() const = 0;
    virtual int ColSel() const = 0;
    // The current cell and the selection's opposite corner; clamped to the
    // movable cells.
    virtual void setSelection(int row, int col, int rowSel, int colSel) = 0;

    virtual RgbColor cellForeColor(int row, int col) const = 0;
    virtual RgbColor cellBackColor(int row, int col) const = 0;
    virtual void setCellColors(int row, int col, RgbColor fore, RgbColor back) = 0;

    // Whether the grid's picture (one per grid, such as a cursor) is in a cell.
    virtual bool cellPicture(int row, int col) const = 0;
    virtual void setCellPicture(int row, int col, bool shown) = 0;

    // A cell's own font size in points; 0 gives it the grid's font again.
    virtual double cellFontSize(int row, int col) const = 0;
    virtual void setCellFontSize(int row, int col, double points) = 0;

    // Off while many cells change; on again redraws once.
    virtual void setRedraw(bool on) = 0;
};

// The selected rectangle, both ends included.
struct GridRange {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    constexpr bool operator==(const GridRange&) const = default;
};
GridRange selectedRange(const FlexGrid& grid);
void selectRange(FlexGrid& grid, const GridRange& range);

// The headless grid.
class GridModel final : public FlexGrid {
public:
    GridModel(int rows = 0, int cols = 0) { GridModel::setSize(rows, cols); }

    int Rows() const override { return rows_; }
    int Cols() const override { return cols_; }
    void setSize(int rows, int cols) override;
    int FixedRows() const override { return fixedRows_; }
    int FixedCols() const override { return fixedCols_; }
    void setFixed(int rows, int cols) override;

    QString TextMatrix(int row, int col) const override;
    void setTextMatrix(int row, int col, const QString& text) override;

    int Row() const override { return row_; }
    int Col() const override { return col_; }
    int RowSel() const override { return rowSel_; }
    int ColSel() const override { return colSel_; }
    void setSelection(int row, int col, int rowSel, int colSel) override;

    RgbColor cellForeColor(int row, int col) const override;
    RgbColor cellBackColor(int row, int col) const override;
    void setCellColors(int row, int col, RgbColor fore, RgbColor back) override;

    bool cellPicture(int row, int col) const override;
    void setCellPicture(int row, int col, bool shown) override;

    double cellFontSize(int row, int col) const override;
    void setCellFontSize(int row, int col, double points) override;

    void setRedraw(bool on) override { redraw_ = on; }
    bool redraw() const { return redraw_; }

private:
    struct Cell {
        QString text;
        RgbColor fore = Rgb::Black;
        RgbColor back = Rgb::White;
        bool picture = false;
        double fontSize = 0;
    };
    bool inside(int row, int col) const { return row >= 0 && col >= 0 && row < rows_ && col < cols_; }
    const Cell* cell(int row, int col) const { return inside(row, col) ? &cells_[row * cols_ + col] : nullptr; }
    Cell* cell(int row, int col) { return inside(row, col) ? &cells_[row * cols_ + col] : nullptr; }

    int rows_ = 0;
    int cols_ = 0;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int row_ = 0;
    int col_ = 0;
    int rowSel_ = 0;
    int colSel_ = 0;
    bool redraw_ = true;
    QList<Cell> cells_;
};
