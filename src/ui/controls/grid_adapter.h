#pragma once

#include "pages/map/flex_grid.h"

#include "ui/controls/text_fit.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>

#include <memory>

class FitMemory;
class QTableWidget;
class QTableWidgetItem;

// The flex grid on a QTableWidget: row and column headings are ordinary
// cells of the table (its own headers are hidden), the selection is one
// rectangle, and every cell text is fitted to its cell by the text-fitting
// rule while the grid keeps the full text.
class GridAdapter final : public FlexGrid {
public:
    explicit GridAdapter(QTableWidget* table);

    QTableWidget* table() const { return table_; }
    void setPicture(const QPixmap& picture);
    // The font of every cell, and the size of every column and row (pixels).
    void setGridFont(const QFont& font);
    void setCellSizes(int columnWidth, int rowHeight);
    // Fits every text again, after the font or the cell sizes changed.
    void refitTexts();

    int Rows() const override;
    int Cols() const override;
    void setSize(int rows, int cols) override;
    int FixedRows() const override { return fixedRows_; }
    int FixedCols() const override { return fixedCols_; }
    void setFixed(int rows, int cols) override;

    QString TextMatrix(int row, int col) const override;
    void setTextMatrix(int row, int col, const QString& text) override;

    int Row() const override;
    int Col() const override;
    int RowSel() const override;
    int ColSel() const override;
    void setSelection(int row, int col, int rowSel, int colSel) override;

    RgbColor cellForeColor(int row, int col) const override;
    RgbColor cellBackColor(int row, int col) const override;
    void setCellColors(int row, int col, RgbColor fore, RgbColor back) override;

    bool cellPicture(int row, int col) const override;
    void setCellPicture(int row, int col, bool shown) override;

    double cellFontSize(int row, int col) const override;
    void setCellFontSize(int row, int col, double points) override;

    // A picture of its own, centred in the cell; a null picture removes it.
    void setCellImage(int row, int col, const QPixmap& image);
    QPixmap cellImage(int row, int col) const;

    void setRedraw(bool on) override;
    bool redraw() const { return redraw_; }

private:
    QTableWidgetItem* item(int row, int col) const;
    void fit(QTableWidgetItem* item, int row, int col) const;
    FittedText fittedText(const QFont& font, const QString& text, const QSize& box) const;
    QFont cellFont(const QTableWidgetItem* item) const;
    void markFixedCells();
    void cellChanging();

    QTableWidget* table_;
    QPixmap picture_;
    QFont font_;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    bool redraw_ = true;
    int changesWhileOff_ = 0;

    // Shared with the cells, which fit their texts when first asked for them.
    std::shared_ptr<FitMemory> fits_;
};
