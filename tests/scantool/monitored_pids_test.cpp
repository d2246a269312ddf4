/*
 * Tests the monitored-PID logic of the scan tool on plain data, without an ECU. The block's
 * parameters 0 to 15 are the monitoring slots and 20 to 51 the bitmap of supported PIDs.
 * MarkSupportedPids carries both into the PID table; AssignMonitoredSlots goes the other way,
 * rebuilding the slots from the table and listing one patch per slot. Toggling a PID ends in that
 * same rebuild, and the grid functions turn the table into rows.
 */
#include "pages/scantool/monitored_pids.h"

#include "link/ecu_block.h"

#include <gtest/gtest.h>

namespace {

EcuBlock monitorBlock(std::initializer_list<int> supportedPids, std::initializer_list<std::pair<int, int>> slotPids = {})
{
    EcuBlock block;
    block.Values = QList<qint32>(62, 0);
    // PIDs count from 1 and fill each byte from the top bit. PID 0D gives 12 / 8 = 1 and 12 % 8 =
    // 4, which is parameter 21, bit 3. PID 0 has no bit and must not be passed in.
    for (int pid : supportedPids)
        block.Values[20 + (pid - 1) / 8] |= 1 << (7 - (pid - 1) % 8);
    for (const auto& [slot, pid] : slotPids)
        block.Values[slot] = pid;
    return block;
}

PidTable tableOf(std::initializer_list<int> pids)
{
    PidTable table;
    for (int pid : pids) {
        PidEntry e;
        e.Pid = static_cast<quint8>(pid);
        // There is a single name per entry, so asking for a later name column finds nothing.
        e.Names = {QStringLiteral("pid %1").arg(pid)};
        table.append(e);
    }
    // Entries with the same PID form a group. The marks are computed once the table is complete,
    // because they depend on the other entries.
    ComputeGroupMarks(table);
    return table;
}

TEST(MarkSupportedPids, BitmapBitsMostSignificantFirst)
{
    struct Case {
        int pid;
        int parameter;
        int bit;
    } cases[] {{0x01, 20, 7}, {0x20, 23, 0}, {0xFF, 51, 1}, {0x0D, 21, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        EcuBlock block = monitorBlock({});
        // The bit is set from literal numbers and not through monitorBlock, so an error in that
        // helper's formula cannot hide the same error in the tested code. PID FF gives 254 / 8 =
        // 31 and 254 % 8 = 6: parameter 51, bit 1.
        block.Values[c.parameter] = 1 << c.bit;
        // The second entry is a neighbour that must stay unsupported. It is PID 2 when PID 1 is
        // the one being tested.
        PidTable table = tableOf({c.pid, c.pid == 1 ? 2 : 1});
        MarkSupportedPids(block, table);
        EXPECT_TRUE(table[0].Supported);
        EXPECT_FALSE(table[1].Supported);
    }
    EcuBlock all = monitorBlock({});
    for (int p = 20; p < 52; ++p)
        all.Values[p] = 0xFF;
    PidTable zero = tableOf({0});
    MarkSupportedPids(all, zero);
    EXPECT_FALSE(zero[0].Supported);
}

TEST(MarkSupportedPids, SlotsDecideMonitoringForAWholeGroup)
{
    // Slot 11 still holds PID 05, but the bitmap no longer offers it. Support is the stronger
    // condition, so that entry ends without a slot.
    const EcuBlock block = monitorBlock({0x0C, 0x0D}, {{9, 0x0C}, {10, 0x0D}, {11, 0x05}});
    PidTable table = tableOf({0x0C, 0x0D, 0x0C, 0x05});
    table[1].Monitored = true;
    MarkSupportedPids(block, table);
    EXPECT_TRUE(table[0].Monitored && table[2].Monitored);
    EXPECT_EQ(table[0].Slot, 9);
    EXPECT_EQ(table[2].Slot, 9);
    EXPECT_EQ(table[1].Slot, 10);
    EXPECT_FALSE(table[3].Monitored) << "no longer supported although its slot still holds it";
    EXPECT_EQ(table[3].Slot, -1);
}

TEST(MarkSupportedPids, AShortBlockReadsZeroWhereShort)
{
    EcuBlock block;
    // The one value present is slot 0, and it even holds the PID. The bitmap lies beyond the end
    // of the list and counts as zero.
    block.Values = {0x0C};
    PidTable table = tableOf({0x0C});
    MarkSupportedPids(block, table);
    EXPECT_FALSE(table[0].Supported);
}

TEST(AssignMonitoredSlots, FreePidsTakeSlotsFromEightAndPidOneGoesToSlotSeven)
{
    // Slots 3 and 15 hold leftovers that the rebuild has to clear.
    EcuBlock block = monitorBlock({0x05, 0x0C, 0x0D, 0x10}, {{3, 8}, {15, 0x44}});
    PidTable table = tableOf({0x05, 0x0C, 0x0D, 0x10});
    for (int i = 0; i < 3; ++i)
        table[i].Monitored = true;
    for (PidEntry& e : table)
        e.Supported = true;
    QList<ParamPatch> patches;
    AssignMonitoredSlots(block, table, patches);
    QList<qint32> slotPids = block.Values.mid(0, 16);
    QList<qint32> expected(16, 0);
    expected[8] = 0x05;
    expected[9] = 0x0C;
    expected[10] = 0x0D;
    EXPECT_EQ(slotPids, expected);
    ASSERT_EQ(patches.size(), 16);
    // A patch gives the value first and then the parameter. With no fixed PID placed, the patch
    // for slot 7 carries 1, while the block's own copy above keeps 0 there.
    EXPECT_EQ(patches[7], (ParamPatch {1, 7, 0}));
    EXPECT_EQ(patches[8], (ParamPatch {0x05, 8, 0}));
    EXPECT_EQ(patches[15], (ParamPatch {0, 15, 0}));
    EXPECT_EQ(table[3].Slot, -1);
}

TEST(AssignMonitoredSlots, FixedPidsKeepTheirSlotsAndTheFirstEightFreePidsWin)
{
    EcuBlock block = monitorBlock({});
    // 0x15 and 0x03 go to their fixed slots. Of the rest, 0A to 10 take slots 8 to 14, the
    // repeated 0A shares slot 8, 11 takes slot 15, and 12 finds no room and loses its monitoring.
    PidTable table = tableOf({0x15, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x0A, 0x11, 0x12});
    for (PidEntry& e : table)
        e.Monitored = e.Supported = true;
    QList<ParamPatch> patches;
    AssignMonitoredSlots(block, table, patches);
    EXPECT_EQ(table[0].Slot, 5);
    EXPECT_EQ(table[1].Slot, 0);
    EXPECT_EQ(table[9].Slot, table[2].Slot) << "one slot for one PID";
    EXPECT_EQ(table[10].Slot, 15);
    EXPECT_FALSE(table[11].Monitored);
    EXPECT_EQ(patches[7], (ParamPatch {0, 7, 0})) << "a fixed PID was placed";
    EXPECT_EQ(block.Values[5], 0x15);
}

// Each case builds the starting selection, toggles entry 0 and compares outcome and state. PID 15
// can be switched like a free one but sits in slot 5, and it is still refused when the eight free
// slots are full. PID 04 cannot be switched off at all.
TEST(TogglePid, RulesOfTheSelection)
{
    const auto eightTaken = [] {
        EcuBlock block = monitorBlock({0x05, 0x0D, 0x15, 0x04, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27});
        return block;
    };
    struct Case {
        const char* what;
        int slotsTaken; // free slotPids filled by other PIDs
        int pid;
        bool supported;
        bool monitored;
        PidToggle outcome;
        bool monitoredAfter;
    } cases[] {
        {"switch on", 0, 0x0D, true, false, PidToggle::SwitchedOn, true},
        {"switch off", 0, 0x0D, true, true, PidToggle::SwitchedOff, false},
        {"ninth free PID", 8, 0x0D, true, false, PidToggle::NoFreeSlot, false},
        {"0x15 off", 0, 0x15, true, true, PidToggle::SwitchedOff, false},
        {"0x15 on", 0, 0x15, true, false, PidToggle::SwitchedOn, true},
        {"0x15 with the free slotPids taken", 8, 0x15, true, false, PidToggle::NoFreeSlot, false},
        {"fixed", 0, 0x04, true, true, PidToggle::FixedRefused, true},
        {"unsupported", 0, 0x0D, false, false, PidToggle::Unchanged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EcuBlock block = eightTaken();
        PidTable table = tableOf({c.pid, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27});
        table[0].Supported = c.supported;
        table[0].Monitored = c.monitored;
        for (int i = 1; i <= c.slotsTaken; ++i)
            table[i].Monitored = table[i].Supported = true;
        QList<ParamPatch> patches;
        // The slots are filled from the table first, so the toggle starts from a block that agrees
        // with the selection.
        AssignMonitoredSlots(block, table, patches);
        table[0].Monitored = c.monitored; // as the user saw it before the toggle
        EXPECT_EQ(ToggleMonitoredPid(block, table, 0, patches), c.outcome);
        EXPECT_EQ(table[0].Monitored, c.monitoredAfter);
        EXPECT_EQ(patches.size(), 16) << "the slotPids are rebuilt in every case";
        if (c.pid == 0x15 && c.monitoredAfter) {
            EXPECT_EQ(table[0].Slot, 5);
        }
    }
    EcuBlock block = eightTaken();
    PidTable table = tableOf({0x0D});
    QList<ParamPatch> patches;
    // -1 stands for no row chosen. Nothing is switched, yet the patches are still produced.
    EXPECT_EQ(ToggleMonitoredPid(block, table, -1, patches), PidToggle::Unchanged);
    EXPECT_EQ(patches.size(), 16);
}

TEST(PidGrids, SelectionViewGroupsAndPictures)
{
    // PID 01 appears twice to form a group, and PID 0 is the one entry that is not supported.
    PidTable table = tableOf({0x0C, 0x01, 0x0D, 0x01, 0x00, 0x04});
    for (PidEntry& e : table)
        e.Supported = e.Pid != 0;
    table[0].Monitored = true;
    table[0].Slot = 8;
    table[5].Monitored = true;
    table[5].Slot = 6;
    ScanGrid grid;
    // The cursor starts on a different row from rowSel, so the check at the end shows that the
    // fill brings the two together.
    grid.row = 3;
    grid.rowSel = 2;
    FillPidGrid(grid, table, PidGridView::Selection, 0, {"PID", "Name"});
    ASSERT_EQ(grid.rowCount(), 6);
    // The last column has no width. It carries the table index, which is needed because rows and
    // entries drift apart when an entry is left out.
    EXPECT_EQ(grid.columnPermille, (QList<int> {100, 750, 100, 0}));
    EXPECT_EQ(grid.rows[0].cells, (QStringList {"PID", "Name", "", ""}));
    EXPECT_EQ(grid.rows[1].cells, (QStringList {"12 ", " pid 12", "", "0"}));
    EXPECT_EQ(grid.rows[1].markPicture, ScanPicture::On);
    // The group is shown by its first row, with its second entry kept as a hidden row further
    // down. PID 01 is fixed and not monitored, hence FixedOff.
    EXPECT_EQ(grid.rows[2].groupPicture, ScanPicture::GroupClosed);
    EXPECT_EQ(grid.rows[2].markPicture, ScanPicture::FixedOff);
    EXPECT_TRUE(grid.rows[4].hidden);
    EXPECT_EQ(grid.rows[4].markPicture, ScanPicture::None);
    EXPECT_EQ(grid.rows[5].markPicture, ScanPicture::FixedOn);
    EXPECT_EQ(grid.text(5, 3), "5") << "the table index, PID 0 left out";
    EXPECT_EQ(grid.row, 2);
    EXPECT_EQ(grid.rowSel, 2);
    EXPECT_EQ(grid.colSel, 2);
}

TEST(PidGrids, MonitoredAndSupportedViews)
{
    PidTable table = tableOf({0x0C, 0x0D, 0x0D});
    for (PidEntry& e : table)
        e.Supported = true;
    table[1].Monitored = table[2].Monitored = true;
    table[1].Slot = table[2].Slot = 9;
    ScanGrid grid;
    FillPidGrid(grid, table, PidGridView::Monitored, 3, {"PID", "Name"});
    // The header and the two entries of PID 0D make three rows. The unmonitored 0C is left out.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.columnPermille, (QList<int> {100, 600, 260, 0}));
    EXPECT_EQ(grid.text(1, 1), "") << "no name in column 3";
    EXPECT_TRUE(grid.rows[2].hidden);
    // The same grid is filled again, so the four rows also show that the earlier ones were
    // replaced.
    FillPidGrid(grid, table, PidGridView::Supported, 0, {"PID", "Name"});
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.columnPermille, (QList<int> {100, 600, 300, 0}));
    for (int r = 1; r < 4; ++r) {
        EXPECT_FALSE(grid.rows[r].hidden);
        EXPECT_EQ(grid.rows[r].groupPicture, ScanPicture::None);
    }
    EXPECT_EQ(PidIndexOfRow(grid, 3, table.size()), 2);
    // Row 0 is the header and row 9 lies past the end; neither belongs to a PID.
    EXPECT_EQ(PidIndexOfRow(grid, 0, table.size()), -1);
    EXPECT_EQ(PidIndexOfRow(grid, 9, table.size()), -1);
}

} // namespace
