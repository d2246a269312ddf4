/*
 * Checks the edits of the small grid, which shows the map cells with even row and column. A step,
 * an entry or a paste there sets those map cells, and a step also recalculates the cells between
 * them. The result is posted as request 11, as with the full-size grid. The tests compare map
 * bytes by their index from 0 and clear PendingRequest between two edits.
 */
#include "pages/map/simplified_edit.h"

#include "link/map_data.h"
#include "map_state.h"

#include <gtest/gtest.h>

namespace {

// The base class fills the map with r + c before this constructor loads the small grid from it.
class SmallEdit : public MapState {
protected:
    SmallEdit() : small(SmallGridRows, SmallGridCols)
    {
        small.setFixed(1, 1);
        loadSmallGrid(small, state.map.FuelMap);
    }
    quint8 map(int row, int column) const { return quint8(state.map.FuelMap[fuelMapIndex(row, column)]); }
    void fill(quint8 v) { state.map.FuelMap.fill(char(v)); }
    GridModel small;
};

} // namespace

TEST_F(SmallEdit, GridShowsEveryOtherMapCell)
{
    EXPECT_EQ(small.TextMatrix(1, 1), "0");
    EXPECT_EQ(small.TextMatrix(2, 3), QString::number(2 + 4));
    EXPECT_EQ(small.TextMatrix(12, 12), QString::number(22 + 22));
}

// Map cell (2, 2) goes from 4 to 14. Its neighbours become midpoints towards the unchanged even
// cells: (2, 3) = (14 + 6) / 2 = 10 and (1, 2) = (14 + 2) / 2 = 8.
TEST_F(SmallEdit, UpOnOneCellInterpolatesTheNeighbours)
{
    small.setSelection(2, 2, 2, 2); // map (2, 2)
    EXPECT_EQ(smallStepEdit(state, small, 10, true, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(state.link.PendingRequest, 11);
    EXPECT_EQ(map(2, 2), 14);
    EXPECT_EQ(map(2, 3), (14 + 6) / 2);
    EXPECT_EQ(map(1, 2), (14 + 2) / 2);
    EXPECT_EQ(map(4, 4), 8);
    EXPECT_EQ(state.map.FuelMapUndoValid, 1);
}

TEST_F(SmallEdit, EasyUpMovesTheWholeMapAndClamps)
{
    fill(250);
    // The fixture loaded the grid from the earlier map, so it has to be loaded again to show 250.
    loadSmallGrid(small, state.map.FuelMap);
    EXPECT_EQ(smallEasyEdit(state, small, 10, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(state.map.FuelMap, QByteArray(FuelMapLength, char(255)));
}

// A pending request makes steps and undo end as Dropped, while an entered value ends as Busy in
// the same state.
TEST_F(SmallEdit, GateStopsUpAndUndo)
{
    state.link.PendingRequest = 17;
    const QByteArray before = state.map.FuelMap;
    small.setSelection(1, 1, 3, 3);
    EXPECT_EQ(smallStepEdit(state, small, 1, true, state.link.Connected), EditOutcome::Dropped);
    EXPECT_EQ(smallUndo(state, small, state.link.Connected), EditOutcome::Dropped);
    EXPECT_EQ(state.map.FuelMap, before);
    EXPECT_EQ(small.TextMatrix(1, 1), "0");
}

// Unlike the undo of the full-size grid, this one leaves the descriptor at 7 although its undo
// copy was set to 9. A second call swaps the edited map back in.
TEST_F(SmallEdit, UndoSwapsTheMapButNoDescriptorBytes)
{
    state.map.MapDescriptor = QByteArray(MapDescriptorLength, char(7));
    state.map.MapDescriptorUndo = QByteArray(MapDescriptorLength, char(9));
    const QByteArray before = state.map.FuelMap;
    small.setSelection(1, 1, 12, 12);
    smallStepEdit(state, small, -1, false, state.link.Connected);
    state.link.PendingRequest = 0;
    EXPECT_EQ(smallUndo(state, small, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(state.map.FuelMap, before);
    EXPECT_EQ(state.map.MapDescriptor, QByteArray(MapDescriptorLength, char(7)));
    state.link.PendingRequest = 0;
    smallUndo(state, small, state.link.Connected);
    EXPECT_NE(state.map.FuelMap, before); // redo
}

// Skipped items still take their column: 77 is the fifth item, so it lands in small column 5,
// which is map column 8. At the last cell (12, 12) just the first of the four nines fits.
TEST_F(SmallEdit, PasteSkipsBadItemsAndStaysInsideTheGrid)
{
    small.setSelection(1, 1, 1, 1);
    EXPECT_EQ(smallPaste(state, small, "300\t-5\tx\t\t77\r\n", state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(map(0, 0), 255);
    EXPECT_EQ(map(0, 2), 0);
    EXPECT_EQ(map(0, 4), 4); // skipped
    EXPECT_EQ(map(0, 8), 77);
    state.link.PendingRequest = 0;
    small.setSelection(12, 12, 12, 12);
    EXPECT_EQ(smallPaste(state, small, "9\t9\r\n9\t9", state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(map(22, 22), 9);
    EXPECT_EQ(small.TextMatrix(12, 12), "9");
}

TEST_F(SmallEdit, EnteredValueWaitsForAFreeMailbox)
{
    state.link.PendingRequest = 11;
    const GridRange cell {1, 1, 1, 1};
    EXPECT_EQ(smallEnteredValue(state, small, cell, FreeCellAbsolute, 50, state.link.Connected), EditOutcome::Busy);
    EXPECT_EQ(map(0, 0), 0);
    state.link.PendingRequest = 0;
    EXPECT_EQ(smallEnteredValue(state, small, cell, FreeCellAbsolute, 300, state.link.Connected), EditOutcome::Posted);
    EXPECT_EQ(map(0, 0), 255);
    // The full-size grid may show 256 over a byte of 255; here the text follows the limited map
    // value.
    EXPECT_EQ(small.TextMatrix(1, 1), "255"); // shown clamped
}
