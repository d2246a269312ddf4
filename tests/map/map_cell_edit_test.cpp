/*
 * Checks the edits of the full-size map grid: the new text of a cell, stepping a selection,
 * applying an entered number, undo and paste. A successful edit changes the map bytes and posts
 * the write by setting PendingRequest to 11. The grid text may hold a fraction or a value beyond a
 * byte, while the map byte is rounded and limited to 0..255. Nothing here serves the posted
 * request, so a test that edits twice clears PendingRequest by hand. Grid rows and columns count
 * from 1 because of the headings, map indices from 0.
 */
#include "pages/map/map_cell_edit.h"

#include "link/map_data.h"
#include "map_state.h"

#include <gtest/gtest.h>

namespace {

// A fixed locale keeps the decimal point in texts such as "10.1", whatever the machine's own
// settings are.
const QLocale Point = QLocale::c();

// The new text is neither limited to 0..255 nor forced to a whole number in the add and absolute
// modes. Text that is no number counts as 0, so "x" plus 2 gives "2". Percent results are rounded
// with halves to even, and a result equal to the old value is moved by one, downwards for a
// negative percentage and upwards otherwise, even for 0 percent. The unknown mode 4 leaves the
// text as it was.
TEST(FreeCell, AddPercentAndAbsolute)
{
    struct Case {
        const char* before;
        qint32 mode;
        float value;
        const char* after;
    };
    for (const Case& c : {
             Case {"10", FreeCellAdd, 1, "11"},
             Case {"255", FreeCellAdd, 1, "256"},
             Case {"0", FreeCellAdd, 1, "1"},
             Case {"10", FreeCellAdd, -30, "-20"},
             Case {"10", FreeCellAdd, 0.1f, "10.1"},
             Case {"x", FreeCellAdd, 2, "2"},
             Case {"20", FreeCellPercent, 1, "21"}, // 20.2 rounds back to 20: moved by one
             Case {"20", FreeCellPercent, -1, "19"},
             Case {"20", FreeCellPercent, 0, "21"},
             Case {"15", FreeCellPercent, 50, "22"}, // 22.5 to even
             Case {"100", FreeCellPercent, 10, "110"},
             Case {"7", FreeCellAbsolute, 12.5f, "12.5"},
             Case {"7", 4, 12, "7"},
         }) {
        EXPECT_EQ(freeCellText(QString::fromLatin1(c.before), c.mode, c.value, 1, Point), QLatin1String(c.after))
            << c.before << " mode " << c.mode << " by " << c.value;
    }
}

// The step starts from the grid text, not from the map byte: cell (1, 1) shows 10 over a map value
// of 0 and becomes 11 in both places. The text 255 becomes 256 in the grid, but the map byte stops
// at 255.
TEST_F(MapState, StepUpOnAFreeSelectionPostsTheClampedMap)
{
    grid.setTextMatrix(1, 1, QStringLiteral("10"));
    grid.setTextMatrix(1, 2, QStringLiteral("255"));
    grid.setTextMatrix(1, 3, QStringLiteral("0"));
    // The selection runs backwards, from column 3 to column 1, so the edit has to put the corners
    // in order to reach the three cells.
    select(1, 3, 1, 1);
    ASSERT_TRUE(editGateOpen(state));
    EXPECT_EQ(stepEdit(state, grid, 1, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("11"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("256"));
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral("1"));
    EXPECT_EQ(mapCell(1, 1), 11);
    EXPECT_EQ(mapCell(1, 2), 255);
    EXPECT_EQ(mapCell(1, 3), 1);
    EXPECT_EQ(mapCell(2, 2), 2); // outside the selection
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(state.map.FuelMapUndoValid, 1);
    // The snapshot is taken from the map bytes. Map cell (0, 1) held 0 + 1 = 1, although the grid
    // text above it read 255.
    EXPECT_EQ(static_cast<quint8>(state.map.FuelMapUndo[fuelMapIndex(0, 1)]), 1); // the map before the edit
    EXPECT_FALSE(editGateOpen(state)); // the write is pending
}

// The range is passed in explicitly, so the edit must not read the current selection. Cell (9, 9)
// keeps its loaded 8 + 8 = 16, while 12.5 is stored as 12 in the map because halves go to even.
TEST_F(MapState, EnteredValuesGoToTheCellsSelectedBeforeTheDialog)
{
    select(4, 4, 4, 4);
    const GridRange before = selectedRange(grid);
    select(9, 9, 9, 9); // the dialog's wait let the selection move
    EXPECT_EQ(applyEnteredValue(state, grid, before, FreeCellAbsolute, 12.5f, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(grid.TextMatrix(4, 4), QStringLiteral("12.5"));
    EXPECT_EQ(mapCell(4, 4), 12);
    EXPECT_EQ(mapCell(9, 9), 16);

    // The first edit left its request pending, and a second one would come back as Busy.
    state.link.PendingRequest = 0;
    grid.setTextMatrix(2, 2, QStringLiteral("10"));
    EXPECT_EQ(applyEnteredValue(state, grid, {2, 2, 2, 2}, FreeCellAdd, -30, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("-20"));
    EXPECT_EQ(mapCell(2, 2), 0);
}

// A busy link refuses the entry before the map changes. The grid is filled from the map again, so
// the unsaved 99 gives way to the map's 2 + 2 = 4, and the running request 27 is not overwritten.
TEST_F(MapState, EnteredValueWhileARequestRunsKeepsTheMapAndReloadsTheGrid)
{
    state.link.PendingRequest = 27;
    const QByteArray map = state.map.FuelMap;
    grid.setTextMatrix(3, 3, QStringLiteral("99"));
    EXPECT_EQ(applyEnteredValue(state, grid, {3, 3, 3, 3}, FreeCellAdd, 5, state.link.Connected), EditOutcome::Busy);
    EXPECT_EQ(state.map.FuelMap, map);
    EXPECT_EQ(grid.TextMatrix(3, 3), QStringLiteral("4"));
    EXPECT_EQ(state.link.PendingRequest, 27);
}

// Undo swaps the map with its copy instead of just restoring it, so a second undo works as a redo.
// Descriptor byte 2 travels along: it is 10 at the snapshot and 12 afterwards, and each undo
// exchanges the two.
TEST_F(MapState, UndoTwiceGivesTheEditedMapBackAndPostsEachTime)
{
    state.map.MapDescriptor[2] = char(10);
    select(1, 1, 1, 1);
    stepEdit(state, grid, 1, state.link.Connected);
    const QByteArray edited = state.map.FuelMap;
    state.map.MapDescriptor[2] = char(12);
    state.link.PendingRequest = 0;

    ASSERT_EQ(undoEdit(state, grid, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(mapCell(1, 1), 0);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("0"));
    EXPECT_EQ(state.map.MapDescriptor[2], 10);
    state.link.PendingRequest = 0;

    ASSERT_EQ(undoEdit(state, grid, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(state.map.FuelMap, edited);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("1"));
    EXPECT_EQ(state.map.MapDescriptor[2], 12);
}

// Tabs separate columns and CR LF separates rows, counted from the given start cell. The limits 24
// and 25 include the heading row and column, so the last cell is (23, 24). From (22, 24), the 300
// and the -7 would land in column 25 and are dropped.
TEST(PasteParse, SkipsWhatIsNoNumberOrOutsideAndStopsAtAnOverflow)
{
    const PasteParse corner = ParsePasteText(QStringLiteral("5\t300\r\nabc\t-7"), 22, 24, 24, 25, Point);
    EXPECT_EQ(corner.cells, (QList<PastedCell> {{22, 24, 5}}));
    EXPECT_FALSE(corner.overflow);

    // An empty item still uses up a column, which is why 2.5 lands in column 2. Halves go to even
    // (2.5 to 2, 3.5 to 4), and 300 and -4 are limited to 255 and 0.
    const PasteParse block = ParsePasteText(QStringLiteral("\t2.5\t3.5\r\n300\t-4\t\r\n"), 1, 1, 24, 25, Point);
    EXPECT_EQ(block.cells, (QList<PastedCell> {{1, 2, 2}, {1, 3, 4}, {2, 1, 255}, {2, 2, 0}}));

    // The overflowing item ends the parse: the 7 before it is kept, the 8 after it is never
    // reached.
    const PasteParse huge = ParsePasteText(QStringLiteral("7\t1E20\t8"), 1, 1, 24, 25, Point);
    EXPECT_EQ(huge.cells, (QList<PastedCell> {{1, 1, 7}}));
    EXPECT_TRUE(huge.overflow);

    // A lone LF stays inside its item, control characters make no number.
    const PasteParse odd = ParsePasteText(QStringLiteral("5\n6\t\x01\t9\x7f\t4"), 1, 1, 24, 25, Point);
    EXPECT_EQ(odd.cells, (QList<PastedCell> {{1, 4, 4}}));
    EXPECT_TRUE(ParsePasteText(QString(), 1, 1, 24, 25, Point).cells.isEmpty());
    // Far outside the grid an overflowing item does not stop anything.
    EXPECT_FALSE(ParsePasteText(QStringLiteral("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t1E20"), 1, 1,
                                24, 25, Point)
                     .overflow);
}

TEST_F(MapState, PasteChangesOneCellAtTheCornerAndAnOverflowPostsNothing)
{
    select(22, 24, 22, 24);
    EXPECT_EQ(pasteIntoGrid(state, grid, QStringLiteral("5\t300\r\nabc\t-7"), state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(mapCell(22, 24), 5);
    // "abc" leaves this cell at its loaded value of 22 + 23 = 45.
    EXPECT_EQ(mapCell(23, 24), 45);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(state.map.FuelMapUndoValid, 0); // paste takes no snapshot

    state.link.PendingRequest = 0;
    const QByteArray map = state.map.FuelMap;
    select(1, 1, 1, 1);
    EXPECT_EQ(pasteIntoGrid(state, grid, QStringLiteral("1E20"), state.link.Connected), EditOutcome::Stopped);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.map.FuelMap, map);

    // A paste onto a busy link changes neither the map nor the shown text.
    state.link.PendingRequest = 27;
    EXPECT_EQ(pasteIntoGrid(state, grid, QStringLiteral("9"), state.link.Connected), EditOutcome::Busy);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("0"));
    EXPECT_EQ(state.map.FuelMap, map);
}

// Paste doesn't recognise headings. With the start at (1, 1), the leading tab puts 83 into (1, 2),
// and the second line puts 1.3, rounded to 1, into (2, 1) and 7 into (2, 2).
TEST_F(MapState, CopyThenPasteWritesTheHeadingsAsCells)
{
    // The copied text's headings are numbers too and land in the cells.
    select(1, 1, 1, 1);
    EXPECT_EQ(pasteIntoGrid(state, grid, QStringLiteral("\t83\t\r\n1.3\t7\t"), state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(mapCell(1, 2), 83);
    EXPECT_EQ(mapCell(2, 1), 1);
    EXPECT_EQ(mapCell(2, 2), 7);
}

// Descriptor bytes from 4 on belong to neither the snapshot nor the swap. Byte 5, changed to 9
// after the snapshot, therefore stays 9, while byte 0 goes back to 1 and its 9 moves into the undo
// copy.
TEST(UndoCopy, SnapshotAndSwapCoverTheMapAndDescriptorBytes0To3)
{
    MapData map;
    map.FuelMap[0] = char(5);
    map.MapDescriptor = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    AggiornaUndo(map);
    EXPECT_EQ(map.FuelMapUndoValid, 1);
    EXPECT_EQ(map.MapDescriptorUndo.left(4), QByteArray::fromHex("01020304"));
    EXPECT_EQ(map.MapDescriptorUndo.mid(4), QByteArray(12, '\0'));
    map.FuelMap[0] = char(6);
    map.MapDescriptor[0] = char(9);
    map.MapDescriptor[5] = char(9);
    swapWithUndo(map);
    EXPECT_EQ(map.FuelMap[0], 5);
    EXPECT_EQ(map.FuelMapUndo[0], 6);
    EXPECT_EQ(map.MapDescriptor.left(6), QByteArray::fromHex("010203040509"));
    EXPECT_EQ(map.MapDescriptorUndo[0], 9);

}

} // namespace
