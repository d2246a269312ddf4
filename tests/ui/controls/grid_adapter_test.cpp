// The grid adapter's cell fonts on a real table widget.
#include "ui/controls/grid_adapter.h"

#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class GridAdapterFonts : public ::testing::Test {
protected:
    GridAdapterFonts()
    {
        QFont font = table.font();
        font.setPointSizeF(10);
        grid.setGridFont(font);
        grid.setSize(3, 3);
        grid.setCellSizes(80, 30);
    }
    double shownPoints(int row, int col) const { return table.item(row, col)->font().pointSizeF(); }

    QTableWidget table;
    GridAdapter grid {&table};
};

TEST_F(GridAdapterFonts, ACellsOwnSizeIsShownAndKeptThroughChanges)
{
    grid.setTextMatrix(0, 1, "768");
    grid.setTextMatrix(1, 1, "5");
    grid.setCellFontSize(0, 1, 8);
    EXPECT_EQ(grid.cellFontSize(0, 1), 8);
    EXPECT_DOUBLE_EQ(shownPoints(0, 1), 8);
    EXPECT_DOUBLE_EQ(shownPoints(1, 1), 10) << "other cells keep the grid's font";
    EXPECT_EQ(grid.cellFontSize(1, 1), 0);

    // A new text, new cell sizes and a new grid font are fitted at the cell's size.
    grid.setTextMatrix(0, 1, "1024");
    EXPECT_DOUBLE_EQ(shownPoints(0, 1), 8);
    grid.setCellSizes(90, 32);
    QFont bigger = table.font();
    bigger.setPointSizeF(14);
    grid.setGridFont(bigger);
    EXPECT_DOUBLE_EQ(shownPoints(0, 1), 8);
    EXPECT_DOUBLE_EQ(shownPoints(1, 1), 14);
    EXPECT_EQ(grid.TextMatrix(0, 1), "1024");

    grid.setCellFontSize(0, 1, 0);
    EXPECT_DOUBLE_EQ(shownPoints(0, 1), 14) << "0 gives the grid's font back";

    // A text put on the cell itself shows at the font fitted last.
    grid.setTextMatrix(1, 1, "123456789012345");
    const double fitted = shownPoints(1, 1);
    EXPECT_LT(fitted, 14);
    table.item(1, 1)->setText(QStringLiteral("7"));
    EXPECT_EQ(table.item(1, 1)->text(), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(shownPoints(1, 1), fitted);
}

TEST_F(GridAdapterFonts, CellsOutsideTheGridAreIgnored)
{
    grid.setCellFontSize(3, 0, 7);
    grid.setCellFontSize(-1, 0, 7);
    EXPECT_EQ(grid.cellFontSize(3, 0), 0);
    EXPECT_EQ(grid.cellFontSize(-1, 0), 0);
}

} // namespace
