/*
 * Checks how adaptive cells are locked, selected, shifted and read back as corrections. Lock flags
 * pass between a packed form with one bit a cell and an array holding -1 or 0 for a cell, and a
 * grid selection supplies the cells to lock or shift. Descriptor changes are staged in a second
 * copy that starts from the last read image.
 */
#include "pages/adaptive/adaptive_map.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/correction_line.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/blank_blocks.h"

#include <gtest/gtest.h>

namespace {

GridModel adaptiveGrid()
{
    GridModel g(AdaptiveRows + 1, AdaptiveColumns + 1);
    g.setFixed(1, 1);
    return g;
}

TEST(AdaptiveLockBits, UnpackedAndPackedBackAlike)
{
    // The cell is byte * 8 + bit, lowest bit first: byte 29 with 0x01 is cell 29 * 8 = 232.
    const struct {
        int byte;
        quint8 bits;
        int cell;
    } cases[] {{0, 0x01, 0}, {0, 0x80, 7}, {1, 0x01, 8}, {29, 0x01, 232}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        QByteArray text(30, '\0');
        text[c.byte] = char(c.bits);
        CellLockFlags locks {};
        // The last argument gives the direction: -1 unpacks the text into flags, 0 packs the flags
        // into the text.
        ConvertLockBits(text, locks, -1);
        for (int cell = 0; cell < AdaptiveCells; ++cell)
            ASSERT_EQ(locks[cell], cell == c.cell ? -1 : 0) << cell;
        // Packing into an empty array has to grow it to 30 bytes, which hold 240 cells at 8 a
        // byte.
        QByteArray packed;
        ConvertLockBits(packed, locks, 0);
        EXPECT_EQ(packed, text);
    }
    CellLockFlags all;
    all.fill(-1);
    // Bytes past the first 30 hold no lock bits and must survive the packing.
    QByteArray longer = QByteArray(30, '\0') + "tail";
    ConvertLockBits(longer, all, 0);
    EXPECT_EQ(longer, QByteArray(30, char(0xFF)) + "tail");
    // A short text sets only what it covers.
    QByteArray shortText(1, char(0x02));
    ConvertLockBits(shortText, all, -1);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], -1);
    EXPECT_EQ(all[8], -1);
}

TEST(AdaptiveSelection, ReadOrderedLockedAndShifted)
{
    GridModel g = adaptiveGrid();
    // The selection runs from the bottom right to the top left, yet the result has the lower row
    // and column first: rows 1..3, columns 1..4.
    g.setSelection(3, 4, 1, 1);
    GridSelection s;
    TransferGridSelection(g, s, -1);
    EXPECT_EQ(s, (GridSelection {1, 3, 1, 4}));

    CellLockFlags locks {};
    GridSelection saved;
    g.setSelection(1, 1, 1, 1);
    SetSelectionLocks(g, -1, locks, saved);
    EXPECT_EQ(std::count(locks.begin(), locks.end(), -1), 1);
    EXPECT_EQ(locks[0], -1);
    ShowLockMarks(locks, g, saved);
    EXPECT_TRUE(g.cellPicture(1, 1));
    EXPECT_FALSE(g.cellPicture(1, 2));
    EXPECT_TRUE(g.redraw());

    g.setTextMatrix(1, 1, "127");
    g.setTextMatrix(1, 2, "-128");
    g.setTextMatrix(1, 3, "5");
    g.setSelection(1, 1, 1, 3);
    // The limits hold cell by cell: 127 stays while 5 becomes 6. -128 goes to -127 here and comes
    // back with the next shift.
    ShiftSelection(g, 1, -128, 127);
    EXPECT_EQ(g.TextMatrix(1, 1), "127");
    EXPECT_EQ(g.TextMatrix(1, 3), "6");
    ShiftSelection(g, -1, -128, 127);
    EXPECT_EQ(g.TextMatrix(1, 2), "-128");
}

class AdaptiveCorrection : public ::testing::Test, protected TestProgram {
protected:
    AdaptiveCorrection()
    {
        state.link.EcuBlocks = sizedBlocks(90);
    }
    qint32& live(int index) { return state.link.EcuBlocks[1].Values[index]; }

};

TEST_F(AdaptiveCorrection, SignedByteAtTheWorkingCellAndCell0WithTheKeyOff)
{
    state.tables.AdaptiveResultMap = QByteArray(AdaptiveCells, '\0');
    state.tables.AdaptiveResultMap[0] = char(0xFF);
    EXPECT_EQ(GetCurrentAdaptiveCorrection(state), -1); // key off: cell 0
    for (auto [byte, value] : {std::pair {0x7F, 127}, {0x80, -128}, {0xFF, -1}}) {
        state.tables.AdaptiveResultMap[0] = char(byte);
        EXPECT_EQ(AdaptiveMapCorrection(state).GetCurrentAdaptiveCorrection(), value);
    }
    // Without a result map there is no byte to read, and the correction is 0.
    state.tables.AdaptiveResultMap.clear();
    EXPECT_EQ(GetCurrentAdaptiveCorrection(state), 0);
}

TEST(AdaptiveDescriptor, StagedFromTheLastReadImage)
{
    MapData map;
    map.MapDescriptor[12] = 9;
    map.MapDescriptorEdit[3] = 7; // an earlier staged change is overwritten
    // The edit copy is refreshed from MapDescriptor before byte 13 is set: byte 12 arrives as 9,
    // and byte 3 goes from 7 back to 0.
    StageMapDescriptorByte(map, 13, 255);
    EXPECT_EQ(quint8(map.MapDescriptorEdit[13]), 255);
    EXPECT_EQ(map.MapDescriptorEdit[12], 9);
    EXPECT_EQ(map.MapDescriptorEdit[3], 0);
}

} // namespace
