/*
 * Tests the full map grid page: headings, reading typed cells back into the map, the live cursor,
 * the correction bar, layout, colours, the simulated-map box and the display tick. Most helpers
 * are plain functions checked with given numbers. The MapState tests run on the fixture's shared
 * state, where live block values go in and map bytes, requests or page calls come out. Grid
 * coordinates start at 1 for data because row 0 and column 0 hold the headings, while live row and
 * column values start at 0.
 */
#include "pages/map/full_matrix.h"

#include "link/map_data.h"
#include "map_state.h"
#include "shell/display_tick.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

namespace {

const QLocale Point = QLocale::c();
const QLocale Comma(QLocale::German, QLocale::Germany);

// An injection time byte counts 0.128 ms and an engine speed byte 6.4 rpm. Byte 13 gives 1.664 ms,
// shown as 1.7, and 83.2 rpm, shown as 83. A whole number is shown without decimals, so 125 reads
// 16 and not 16.0.
TEST(MatrixHeadings, RoundHalvesToEvenInTheLocalesForm)
{
    struct Case {
        quint8 byte;
        const char* injTime;
        const char* injTimeComma;
        const char* rpm;
    };
    // 10: 1.28 ms, 83.2; 0; 125: 16 ms, 800; 255: 32.64 ms, 1632 (no group separator).
    for (const Case& c : {Case {10, "1.3", "1,3", "64"}, Case {0, "0", "0", "0"}, Case {125, "16", "16", "800"},
                          Case {255, "32.6", "32,6", "1632"}, Case {13, "1.7", "1,7", "83"}}) {
        EXPECT_EQ(InjTimeHeading(c.byte, Point), QLatin1String(c.injTime)) << c.byte;
        EXPECT_EQ(InjTimeHeading(c.byte, Comma), QLatin1String(c.injTimeComma)) << c.byte;
        EXPECT_EQ(RpmHeading(c.byte, Point), QLatin1String(c.rpm)) << c.byte;
    }
    EXPECT_EQ(InjTimeHeading(2, Point), QStringLiteral("0.3"));
}

// Axis entry n goes to heading n + 1, so rpm[23] lands in column 24. The corner cell belongs to
// neither axis and stays empty.
TEST(MatrixHeadings, FillRowZeroAndColumnZero)
{
    GridModel grid(MatrixGridRows, MatrixGridCols);
    QByteArray rpm(RpmAxisLength, '\0');
    QByteArray inj(InjTimeAxisLength, '\0');
    rpm[23] = char(13);
    inj[0] = char(10);
    CaricaAssiInMatrice(grid, rpm, inj, Point);
    EXPECT_EQ(grid.TextMatrix(0, 24), QStringLiteral("83"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("1.3"));
    EXPECT_EQ(grid.TextMatrix(0, 0), QString());
}

// Typed text is cut to a whole number, not rounded, so 12.9 gives 12. Text that is no number gives
// 0, and the rest is limited to 0 to 255. One call rewrites the whole map from the grid, which is
// why an untouched cell is checked afterwards.
TEST_F(MapState, GridToMapSettlesEveryCell)
{
    struct Case {
        const char* text;
        quint8 byte;
    };
    for (const Case& c : {Case {"", 0}, Case {"abc", 0}, Case {"12.9", 12}, Case {"12,5", 12}, Case {"-20", 0},
                          Case {"256", 255}, Case {"1e300", 255}, Case {" 7 ", 7}, Case {"nan", 0}}) {
        grid.setTextMatrix(5, 6, QString::fromLatin1(c.text));
        CaricaGrigliaInMatrice(grid, state.map.FuelMap, 1, Comma);
        EXPECT_EQ(mapCell(5, 6), c.byte) << c.text;
    }
    EXPECT_EQ(mapCell(23, 24), 22 + 23); // the other bytes rewritten unchanged
    EXPECT_EQ(grid.TextMatrix(23, 24), QStringLiteral("45"));
}

// A step clamps the live values to rows 0 to 22 and columns 0 to 23 and returns a move only if the
// resulting cell is new. The move also names the cell being left, so that the old picture can be
// taken away.
TEST(MatrixCursor, ClampsToTheGridAndMovesOnlyOnAChange)
{
    GridModel grid(MatrixGridRows, MatrixGridCols);
    grid.setFixed(1, 1);
    grid.setSelection(3, 4, 5, 6);
    MatrixCursor cursor;
    const auto move = stepMatrixCursor(cursor, -4, 30);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->toRow, 0);
    EXPECT_EQ(move->toColumn, 23);
    moveCursorPicture(grid, *move);
    // Cell (0, 23) of the map is grid cell (1, 24), one further on each side because of the
    // headings.
    EXPECT_TRUE(grid.cellPicture(1, 24));
    // Drawing the cursor must not disturb the range the user has selected.
    EXPECT_EQ(selectedRange(grid), (GridRange {3, 4, 5, 6}));
    // The same live values: the remembered ones are clamped, the cell is the same.
    EXPECT_FALSE(stepMatrixCursor(cursor, -4, 30));
    EXPECT_FALSE(stepMatrixCursor(cursor, -4, 30));

    const auto next = stepMatrixCursor(cursor, 40, 5);
    ASSERT_TRUE(next);
    EXPECT_EQ((std::pair {next->toRow, next->toColumn}), (std::pair {22, 5}));
    moveCursorPicture(grid, *next);
    EXPECT_FALSE(grid.cellPicture(1, 24));
    EXPECT_TRUE(grid.cellPicture(23, 6));
}

// Each step goes a quarter of the way to the new sample, rounded: (3 * -1 + 4000) / 4 gives 999,
// then (3 * 999 + 4000) / 4 gives 1749. A value of -1 means that fuel has no sample yet, and the
// result stays 0 until both have one.
TEST(CorrectionBar, SmoothsEachFuelAndComparesThem)
{
    CorrectionBarFilter filter;
    for (qint32 expected : {999, 1749, 2312, 2734}) {
        EXPECT_EQ(stepCorrectionBar(filter, true, false, 4000), 0);
        EXPECT_EQ(filter.InjTimeOnPetrol, expected);
        EXPECT_EQ(filter.InjTimeOnGas, -1);
    }
    stepCorrectionBar(filter, true, true, 4400);
    EXPECT_EQ(filter.InjTimeOnGas, 1099);

    filter = {4000, 4400};
    EXPECT_EQ(stepCorrectionBar(filter, true, true, 4400), 13); // 400 / 4000 * 128 = 12.8

    filter = {500, 0};
    EXPECT_EQ(stepCorrectionBar(filter, true, false, 500), -500); // no divisor: the difference

    // With the key off both averages go back to -1, so the next run starts without old samples.
    EXPECT_EQ(stepCorrectionBar(filter, false, true, 4400), 0);
    EXPECT_EQ(filter.InjTimeOnPetrol, -1);
    EXPECT_EQ(filter.InjTimeOnGas, -1);
}

// Parameter 15 is the sample that gets averaged, and a nonzero 7 only decides that it counts for
// gas: (3 * -1 + 4400) / 4 gives 1099, while the petrol average is left at 4000. Parameter 37 is
// the key.
TEST_F(MapState, CorrectionBarReadsTheLiveBlocks)
{
    CorrectionBarFilter filter {4000, -1};
    value(EcuBlockIndex::LiveData, 37) = 1;
    value(EcuBlockIndex::LiveData, 15) = 4400;
    value(EcuBlockIndex::LiveData, 7) = 1; // gas injection time: on gas
    stepCorrectionBar(filter, state);
    EXPECT_EQ(filter.InjTimeOnGas, 1099);
    EXPECT_EQ(filter.InjTimeOnPetrol, 4000);
    value(EcuBlockIndex::LiveData, 37) = 0;
    stepCorrectionBar(filter, state);
    EXPECT_EQ(filter.InjTimeOnPetrol, -1);
}

// The scale covers 40 units, so a height of 4000 gives 100 per unit. Positive values grow
// downwards from the middle, 13 giving 1300, and negative ones upwards.
TEST(CorrectionBar, ShapeAndScale)
{
    const CorrectionBarShape down = correctionBarShape(4000, 2000, 13);
    EXPECT_DOUBLE_EQ(down.top, 2000);
    EXPECT_DOUBLE_EQ(down.height, 1300);
    const CorrectionBarShape up = correctionBarShape(4000, 2000, -5);
    EXPECT_DOUBLE_EQ(up.height, 495); // 500 / 15 = 33.3 -> 33 steps of 15
    EXPECT_DOUBLE_EQ(up.top, 2000 - 495 + 15);

    const CorrectionBarScale scale = LayoutCorrectionBar(4000);
    EXPECT_EQ(scale.labelText, (std::array<QString, 5> {"-20", "-10", "0", "+10", "+20"}));
    // The two outermost labels lie on the frame's edges and are hidden.
    EXPECT_EQ(scale.labelVisible, (std::array<bool, 5> {false, true, true, true, false}));
    EXPECT_EQ(scale.labelCentre, (std::array<int, 5> {0, 1000, 2000, 3000, 4000}));
    EXPECT_EQ(scale.lineY, (std::array<int, 7> {500, 1000, 2000, 3000, 2500, 1500, 3500}));
}

// The 25 columns share the width, so 5000 more makes each one 200 wider, and 360 is the smallest
// width. The font steps up just above 405, 450 and 570. Both row heights fit (height - 345) / 24:
// 6000 / 24 = 250.
TEST(MatrixLayout, ColumnsRowsAndFont)
{
    for (auto [width, column] : {std::pair {10000, 386}, {1000, 360}, {15000, 586}})
        EXPECT_EQ(matrixColumnWidth(width), column) << width;
    for (auto [column, points] : {std::pair {571, 14}, {570, 12}, {451, 12}, {450, 10}, {406, 10}, {405, 8}})
        EXPECT_EQ(matrixGridFontPoints(column), points) << column;
    EXPECT_EQ(matrixRowHeight(6345), 250);
    EXPECT_EQ(matrixRowHeight(357), 0); // 0.5 -> 0
}

// Earlier cell colours and the selection are both dropped: cell (3, 3) turns black on white, the
// selection goes to (1, 1), and redrawing is on at the end.
TEST(MatrixPlainColours, HeadingsInTheButtonFaceAndTheCurrentCellAtTheCorner)
{
    GridModel grid(MatrixGridRows, MatrixGridCols);
    grid.setFixed(1, 1);
    grid.setSelection(5, 5, 7, 7);
    grid.setCellColors(3, 3, Rgb::Red, Rgb::Green);
    ColoraMatriceVuota(grid);
    EXPECT_EQ(grid.cellBackColor(0, 4), ButtonFace);
    EXPECT_EQ(grid.cellBackColor(4, 0), ButtonFace);
    EXPECT_EQ(grid.cellBackColor(3, 3), Rgb::White);
    EXPECT_EQ(grid.cellForeColor(3, 3), Rgb::Black);
    EXPECT_EQ(selectedRange(grid), (GridRange {1, 1, 1, 1}));
    EXPECT_TRUE(grid.redraw());
}

// Without a waiting click the call returns what the box should show, taken from bit 0x08 of the
// flags byte. With one it returns nothing. The mark outlives a busy link and is cleared once the
// request is posted, so a click is neither lost nor sent twice.
TEST_F(MapState, SimBoxFollowsTheDescriptorAndAWaitingClickPostsOnce)
{
    state.map.MapDescriptor[MapDescriptorFlagsByte] = char(0x08);
    bool marked = false;
    EXPECT_EQ(serveSimulatedMapBox(state, marked, false, state.link.Connected), std::optional<bool>(true));

    marked = true;
    state.link.PendingRequest = 11;
    EXPECT_EQ(serveSimulatedMapBox(state, marked, false, state.link.Connected), std::nullopt);
    EXPECT_TRUE(marked);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(state.map.MapDescriptorEdit[MapDescriptorFlagsByte], 0); // nothing staged yet

    state.link.PendingRequest = 0;
    EXPECT_EQ(serveSimulatedMapBox(state, marked, false, state.link.Connected), std::nullopt);
    EXPECT_FALSE(marked);
    EXPECT_EQ(state.link.PendingRequest, 58);
    EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptorEdit[MapDescriptorFlagsByte]), 0x00);
}

} // namespace

namespace {

// Counts the calls that the display tick makes to the page and does nothing else.
class TickedMatrix final : public FrmMatrixOps {
public:
    void AggiornaCursMappa() override { ++cursorTicks; }
    void VisualizzaPuntoMatrice(qint32 row, qint32 column) override { points.append({row, column}); }
    int cursorTicks = 0;
    QList<std::pair<qint32, qint32>> points;
};

// Page 8 alone does not reach the matrix, so the first tick counts nothing. Once the pop-up holds
// the id 12, ticks on page 8 and on page 12 both update it. Live parameter 51 supplies the row and
// 50 the column.
TEST_F(MapState, DisplayTickKeepsThePageLiveBeneathTheCompensationTablesItOpened)
{
    TickedMatrix matrix;
    state.forms.FrmMatrix = &matrix;
    value(EcuBlockIndex::LiveData, 51) = 7;
    value(EcuBlockIndex::LiveData, 50) = 3;
    state.shell.CurrentPage = 8;
    Timer2_Timer(state);
    EXPECT_EQ(matrix.cursorTicks, 0);
    // The page's tables key leaves its id with the pop-up, which has no form yet.
    state.forms.FrmCompensa->SetParito(12);
    Timer2_Timer(state);
    state.shell.CurrentPage = 12;
    Timer2_Timer(state);
    EXPECT_EQ(matrix.cursorTicks, 2);
    EXPECT_EQ(matrix.points, (QList<std::pair<qint32, qint32>> {{7, 3}, {7, 3}}));
}

} // namespace
