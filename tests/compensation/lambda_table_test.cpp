// The emulation table's layout, keys, dialog arithmetic and patch lists,
// the level boxes' rules and the live cell.
#include "pages/compensation/lambda_settings.h"
#include "pages/compensation/lambda_table.h"

#include <gtest/gtest.h>

namespace {

constexpr int Other = 2; // a probe type position without limits of its own

// A grid is its columns or rows plus 30 twips: 12 * 795 + 30 = 9570 wide, 4 * 385 + 30 = 1570
// high, and 1200 + 30 = 1230 for the pressure column. The row height equals a sixth of the frame's
// 2310, and the grids start a ninth of it, 256.67, below its top.
TEST(EmulationGrids, PlacedFromTheTitleAtDesignSize)
{
    const EmulationGridPlaces g = PlaceEmulationGrids({60, 120, 10950, 2310});
    EXPECT_EQ(g.axisColumnWidth, 1200);
    EXPECT_EQ(g.columnWidth, 795);
    EXPECT_EQ(g.rpm.width, 9570);
    EXPECT_EQ(g.cells.width, 9570);
    EXPECT_EQ(g.rowHeight, 385);
    EXPECT_EQ(g.rpm.height, 415);
    EXPECT_EQ(g.cells.height, 1570);
    EXPECT_EQ(g.pressure.height, 1570);
    EXPECT_NEAR(g.rpm.top - 120, 256.67, 0.01);
    EXPECT_EQ(g.pressure.left, 90);
    EXPECT_EQ(g.cells.left, 90 + 1230);
    EXPECT_EQ(g.cells.top, g.rpm.top + 415);
    // The title fills the corner left of the rpm row and above the pressure column, so it has the
    // width of the one and the height of the other.
    EXPECT_EQ(g.title, (TwipsRect {90, g.rpm.top, 1230, 415}));
}

TEST(EmulationCells, KeyStepsInVolts)
{
    QString cell = "0";
    QStringList shown;
    // Each result is fed back as the next cell, so a shortened text must still read back as its
    // own count. 0.03 * 51 = 1.53 reads as 2, and the step to 3 shows 3 / 51 = 0.0588 as 0.05.
    // Otherwise repeated key presses would get stuck.
    for (int i = 0; i < 5; ++i)
        shown << (cell = stepEmulationCell(cell, +1, false, false, Other, "."));
    EXPECT_EQ(shown, QStringList({"0.02", "0.03", "0.05", "0.07", "0.09"}));

    // With shift one key press makes five steps, so 0 goes to 0.09, as in the loop above. The
    // limits depend on the type: 0.8 to 1.6 V for type 4, at most 1 V for type 1, and 0 to 4.99 V
    // for the others tried here.
    const struct {
        const char* cell;
        int direction;
        bool shift;
        int type;
        const char* result;
    } cases[] = {
        {"0", +1, true, Other, "0.09"}, {"0", -1, false, Other, "0"},   {"4.99", +1, false, Other, "4.99"},
        {"0.8", -1, false, 4, "0.8"},   {"1.6", +1, false, 4, "1.6"},   {"1", +1, false, 1, "1"},
        {"", +1, false, Other, ""},     {"x", -1, true, Other, "x"}, // no number: left as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepEmulationCell(c.cell, c.direction, c.shift, false, c.type, "."), QString::fromLatin1(c.result))
            << c.cell << " " << c.direction;
    EXPECT_EQ(stepEmulationCell("0,02", +1, false, false, Other, ","), QStringLiteral("0,03"));
}

// In offsets a shifted step is 10 instead of 5. The ends are -127 and 128, which are the counts 0
// and 255 after adding 127.
TEST(EmulationCells, KeyStepsInOffsets)
{
    const struct {
        const char* cell;
        int direction;
        bool shift;
        const char* result;
    } cases[] = {{"127", +1, false, "128"}, {"128", +1, false, "128"}, {"-127", -1, false, "-127"},
                 {"120", +1, true, "128"},  {"0", -1, true, "-10"}, {"", +1, false, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(stepEmulationCell(c.cell, c.direction, c.shift, true, 5, "."), QString::fromLatin1(c.result))
            << c.cell;
}

TEST(EmulationCells, DialogResults)
{
    // Mode 1 adds the amount, mode 2 adds it as a percentage, mode 3 sets it and mode 0 changes
    // nothing. 1 V plus 10 percent is 1.1, and 1.1 * 51 = 56.1 is stored as 56, which reads 1.09.
    // Offsets stop at 127 here, one below the key steps' 128, so 125 + 10 is stored as 127 + 127 =
    // 254.
    const struct {
        const char* cell;
        float amount;
        qint32 mode;
        bool offsets;
        int type;
        const char* result;
        qint32 stored;
    } cases[] = {
        {"1", 10, 2, false, Other, "1.09", 56},  {"0.45", 0.5f, 1, false, Other, "0.94", 48},
        {"0", 7, 3, false, Other, "4.99", 255},  {"1", -0.5f, 3, false, 1, "0", 0},
        {"0", 2, 3, false, 1, "1", 51},          {"0", 127, 3, true, 5, "127", 254},
        {"125", 10, 1, true, 5, "127", 254},     {"3", 0, 0, true, 5, "3", 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " mode " << c.mode << " " << c.amount);
        GridModel cells(EmulTableRows, EmulTableColumns);
        cells.setTextMatrix(0, 0, c.cell);
        ApplyEnteredValueToCells(cells, c.amount, c.mode, c.offsets, c.type, ".");
        EXPECT_EQ(cells.TextMatrix(0, 0), QString::fromLatin1(c.result));
        EXPECT_EQ(emulationTablePatches(cells, c.offsets, ".").first(), (ParamPatch {c.stored, 16, 0}));
    }
    // A cell that is no number is left as it is, whatever the mode.
    for (const qint32 mode : {1, 2, 3}) {
        GridModel cells(EmulTableRows, EmulTableColumns);
        ApplyEnteredValueToCells(cells, 1, mode, false, Other, ".");
        EXPECT_EQ(cells.TextMatrix(0, 0), QString()) << mode;
    }
}

TEST(EmulationCells, SelectionStepsEveryCellAndTheListHoldsTheWholeTable)
{
    GridModel cells(EmulTableRows, EmulTableColumns);
    for (int r = 0; r < EmulTableRows; ++r)
        for (int c = 0; c < EmulTableColumns; ++c)
            cells.setTextMatrix(r, c, "0");
    // The arguments are first row, first column, last row, last column, with both ends included.
    cells.setSelection(1, 2, 1, 4); // three cells of row 1
    stepEmulationCells(cells, +1, false, false, Other, ".");
    const QList<ParamPatch> list = emulationTablePatches(cells, false, ".");
    ASSERT_EQ(list.size(), 48);
    for (int c = 0; c < EmulTableColumns; ++c)
        for (int r = 0; r < EmulTableRows; ++r) {
            // The list runs down each column before it moves to the next: row 1 of column 2 is
            // parameter 16 + 2 * 4 + 1 = 25. All 48 cells are listed although only three changed.
            const ParamPatch& p = list[c * EmulTableRows + r];
            EXPECT_EQ(p.index, 16 + c * 4 + r);
            EXPECT_EQ(p.value, r == 1 && c >= 2 && c <= 4 ? 1 : 0) << r << "," << c;
        }
}

// A hold starts from the selected axis point and moves its own value on each next(), stopping at
// the neighbouring points. The first point can go down to 0 and the last up to 6000 rpm or 5000 on
// the pressure axis.
TEST(EmulationAxes, HeldBetweenTheNeighbours)
{
    GridModel rpm(1, EmulTableColumns);
    for (int c = 0; c < EmulTableColumns; ++c)
        rpm.setTextMatrix(0, c, QString::number(800 + 400 * c));
    rpm.setSelection(0, 1, 0, 1);
    AxisHold hold = rpmAxisHold(rpm, true);
    // Column 1 holds 1200 and its right neighbour 1600, so the second step has nowhere left to go.
    EXPECT_EQ(hold.next(+1), 1600);
    EXPECT_EQ(hold.next(+1), 1600);

    rpm.setSelection(0, 0, 0, 0);
    hold = rpmAxisHold(rpm, false);
    for (int i = 0; i < 9; ++i)
        hold.next(-1);
    EXPECT_EQ(hold.value, 0);

    rpm.setSelection(0, 11, 0, 11);
    hold = rpmAxisHold(rpm, true);
    EXPECT_EQ(hold.next(+1), 6000);
    EXPECT_EQ(hold.next(+1), 6000);

    // A neighbour that is no number: the end of the axis.
    rpm.setTextMatrix(0, 6, "x");
    rpm.setSelection(0, 5, 0, 5);
    hold = rpmAxisHold(rpm, true);
    for (int i = 0; i < 9; ++i)
        hold.next(+1);
    EXPECT_EQ(hold.value, 6000);

    GridModel bar(EmulTableRows, 1);
    for (int r = 0; r < EmulTableRows; ++r)
        bar.setTextMatrix(r, 0, QString::number(300 + 200 * r));
    bar.setSelection(3, 0, 3, 0);
    hold = pressureAxisHold(bar, true);
    for (int i = 0; i < 60; ++i)
        hold.next(+1);
    EXPECT_EQ(hold.value, 5000);
    bar.setSelection(1, 0, 1, 0);
    hold = pressureAxisHold(bar, false);
    EXPECT_EQ(hold.next(-1), 490);
    // The hold never wrote to the grid: row 1 still goes out as 500 although next() had reached
    // 490. The caller has to put the value into the cell before it builds the patches.
    const QList<ParamPatch> axis = pressureAxisPatches(bar);
    EXPECT_EQ(axis, QList<ParamPatch>({{300, 12, 0}, {500, 13, 0}, {700, 14, 0}, {900, 15, 0}}));
    EXPECT_EQ(rpmAxisPatches(rpm).size(), 12);
    // Column 6 still holds the text x, which goes out as 0.
    EXPECT_EQ(rpmAxisPatches(rpm)[6], (ParamPatch {0, 6, 0}));
}

TEST(LambdaLevels, ValidationCouplingAndCounts)
{
    // Only a point or a comma is exchanged for the other. With any other separator, as in the
    // third case, the text stays as typed.
    EXPECT_EQ(normaliseLevelSeparator("0,45", "."), QStringLiteral("0.45"));
    EXPECT_EQ(normaliseLevelSeparator("0.45", ","), QStringLiteral("0,45"));
    EXPECT_EQ(normaliseLevelSeparator("0.45", "'"), QStringLiteral("0.45"));

    // Typed text passes three stages: limited to the type's range and rounded to two decimals,
    // turned into a count, and shown again from that count. 0.455 becomes 0.46, 0.46 * 51 = 23.46
    // is stored as 23, and 23 reads 0.45. Halves go to the even digit, so 2.345 becomes 2.34.
    const struct {
        const char* typed;
        int type;
        const char* validated;
        // No value means that the level does not fit a byte. The type 5 box accepts up to 255, but
        // 255 * 51 is far beyond 255.
        std::optional<qint32> count;
        const char* shown;
    } cases[] = {
        {"0.455", Other, "0.46", 23, "0.45"}, {"7", Other, "5", 255, "4.99"},   {"2.345", Other, "2.34", 119, "2.33"},
        {"0.005", Other, "0", 0, "0"},        {"1.5", 1, "1", 51, "1"},          {"1.234", 4, "1.23", 63, "1.23"},
        {"-3", Other, "0", 0, "0"},           {"300", 5, "255", std::nullopt, ""}, // beyond the byte: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> text = validatedLevelText(c.typed, c.type, ".");
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, QString::fromLatin1(c.validated));
        EXPECT_EQ(levelCount(*text, "."), c.count);
        if (c.count) {
            EXPECT_EQ(lambdaVoltsText(*c.count, "."), QString::fromLatin1(c.shown));
        }
    }
    // Text that is no number gives no result, unlike a number out of range, which is moved to the
    // limit.
    EXPECT_FALSE(validatedLevelText("", Other, "."));
    EXPECT_FALSE(validatedLevelText("abc", Other, "."));

    // A high level under its low level takes the low one, and the reverse.
    EXPECT_EQ(coupledLevelText("0.2", "0.4", true, "."), QStringLiteral("0.4"));
    // The coupled text is not what the box ends up showing: 0.4 * 51 = 20.4 is stored as 20, and
    // 20 / 51 = 0.392 reads 0.39.
    EXPECT_EQ(levelCount("0.4", "."), 20);
    EXPECT_EQ(lambdaVoltsText(20, "."), QStringLiteral("0.39"));
    EXPECT_EQ(coupledLevelText("0.9", "0.8", false, "."), QStringLiteral("0.8"));
    EXPECT_EQ(levelCount("0.8", "."), 41);
    // A high level already above its low level is left alone.
    EXPECT_EQ(coupledLevelText("0.5", "0.4", true, "."), QStringLiteral("0.5"));
}

// The marker stands on the last axis point that is not above the live value: 1000 rpm stays on 800
// until 1200 is reached. Values below the first point use the first cell and values beyond the
// last use the last.
TEST(LambdaLive, MarkerCell)
{
    QList<QString> rpm;
    for (int c = 0; c < EmulTableColumns; ++c)
        rpm << QString::number(800 + 400 * c); // 800 .. 5200
    const struct {
        qint32 value;
        int column;
    } cases[] = {{1000, 0}, {1200, 1}, {0, 0}, {9000, 11}, {5200, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(liveAxisIndex(rpm, c.value, "."), c.column) << c.value;
    const QList<QString> bar {"200", "400", "600", "800"};
    EXPECT_EQ(liveAxisIndex(bar, 100, "."), 0);
    EXPECT_EQ(liveAxisIndex(bar, 650, "."), 2);
    EXPECT_EQ(liveAxisIndex(bar, 800, "."), 3);
    // Empty axis texts act like 0, so each point is at or below 100 and the marker ends on the
    // last one.
    EXPECT_EQ(liveAxisIndex({"", "", "", ""}, 100, "."), 3);
}

} // namespace
