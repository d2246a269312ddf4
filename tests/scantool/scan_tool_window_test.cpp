/*
 * Tests the logic behind the scan tool window without opening it: which request goes out next,
 * which button groups are enabled, how live values reach the grid, and how two text fields become
 * parameter patches. The functions work on a list of ECU blocks that the tests fill by hand, at
 * the same field positions the code reads. One helper builds a set of blocks that passes the
 * readiness checks, and the tests then spoil single fields. The last test covers opening and
 * closing groups of repeated PIDs.
 */
#include "pages/scantool/scan_tool_window.h"

#include "link/ecu_block.h"
#include "pages/scantool/monitored_pids.h"
#include "pages/scantool/pid_decoding.h"
#include "session/request_codes.h"

#include <gtest/gtest.h>

namespace {

// These values together let both button groups be enabled. The cases below break one of them at a
// time, so a new readiness condition in the code needs its field set here too.
QList<EcuBlock> readyBlocks()
{
    QList<EcuBlock> blocks(EcuBlockCount);
    blocks[EcuBlockIndex::LiveData].Values = QList<qint32>(60, 0);
    blocks[EcuBlockIndex::LiveData].Values[37] = 0x01;
    blocks[EcuBlockIndex::Settings].Values = {0, 0, 0x04};
    blocks[EcuBlockIndex::ObdData].Values = {1, 6};
    blocks[EcuBlockIndex::ObdSettings3].Values = QList<qint32>(62, 0);
    blocks[EcuBlockIndex::ObdSettings3].Values[0] = 0x03;
    return blocks;
}

TEST(ScanDispatcher, MarksAreServedInTheirOrder)
{
    // All marks are set at once, so the order of the results is purely the dispatcher's priority.
    // Two different marks lead to a block 19 write, hence the repeated request. The loop ends only
    // because each served mark is cleared; a mark left standing would be returned again without
    // end.
    ScanMarks marks {true, true, true, true, true, 1, true};
    QList<qint32> served;
    while (const auto next = NextScanDispatch(marks)) {
        served << next->request;
        ClearScanMark(marks, next->mark);
    }
    EXPECT_EQ(served, (QList<qint32> {REQ_WRITE_BLK19, REQ_WRITE_BLK19, REQ_SCAN_FREEZE_FRAME, REQ_SCAN_STORED_DTCS,
                                      REQ_SCAN_PENDING_DTCS, REQ_SCAN_CLEAR_DTCS, REQ_SCAN_VEHICLE_INFO}));
    ScanMarks block2 {};
    // With clearMil at 2 the erase goes out as a block 2 write instead of the scan request, and
    // the window stays enabled.
    block2.clearMil = 2;
    const auto erase = NextScanDispatch(block2);
    ASSERT_TRUE(erase);
    EXPECT_EQ(erase->request, REQ_WRITE_BLK2);
    EXPECT_FALSE(erase->disablesWindow);
    EXPECT_FALSE(NextScanDispatch(ScanMarks {}));
}

// Each case starts from the group states in "before". When the unit is not ready both groups go
// off, but if the PID group is already off nothing is changed, so the other group keeps its state.
// With field 0 of the settings at 1, the PID group comes on and the other goes off.
TEST(ScanButtons, Enabling)
{
    struct Case {
        const char* what;
        std::function<void(QList<EcuBlock>&)> change;
        ScanButtonGroups before;
        ScanButtonGroups after;
    } cases[] {
        {"key off", [](QList<EcuBlock>& b) { b[EcuBlockIndex::LiveData].Values[37] = 0; }, {true, true}, {false, false}},
        {"OBD off", [](QList<EcuBlock>& b) { b[EcuBlockIndex::Settings].Values[2] = 0; }, {true, true}, {false, false}},
        {"protocol 11", [](QList<EcuBlock>& b) { b[EcuBlockIndex::ObdData].Values[1] = 11; }, {true, true}, {false, false}},
        {"no unit", [](QList<EcuBlock>& b) { b[EcuBlockIndex::ObdData].Values[0] = 0; }, {true, true}, {false, false}},
        {"not ready and PID already off", [](QList<EcuBlock>& b) { b[EcuBlockIndex::LiveData].Values[37] = 0; },
         {false, true}, {false, true}},
        {"ready", [](QList<EcuBlock>&) {}, {false, false}, {true, true}},
        {"switch on gas", [](QList<EcuBlock>& b) { b[EcuBlockIndex::Settings].Values[0] = 1; }, {false, true},
         {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because the change is made in place and would otherwise carry
        // over.
        QList<EcuBlock> blocks = readyBlocks();
        c.change(blocks);
        EXPECT_EQ(NextScanButtonGroups(blocks, c.before), c.after);
    }
}

TEST(ScanLiveValues, GateAndSlotData)
{
    QList<EcuBlock> blocks = readyBlocks();
    EXPECT_TRUE(LiveValuesShown(blocks, ScanViewId::Pid));
    EXPECT_FALSE(LiveValuesShown(blocks, ScanViewId::Selection));
    blocks[EcuBlockIndex::ObdSettings2].Values = {0, 11};
    EXPECT_TRUE(LiveValuesShown(blocks, ScanViewId::Pid)) << "block 14 holds no protocol code";
    blocks[EcuBlockIndex::ObdData].Values[1] = 11;
    EXPECT_FALSE(LiveValuesShown(blocks, ScanViewId::Pid));

    PidEntry rpm;
    rpm.Pid = 0x0C;
    rpm.Mask = "0xFFFF0000";
    rpm.Kind = PidKind::Integer;
    rpm.Scale = 0.25F;
    rpm.Unit = "0_rpm";
    rpm.Supported = rpm.Monitored = true;
    rpm.Slot = 9;
    const PidTable table {rpm};
    ScanGrid grid;
    // The grid has to be filled first, as the live values are written into rows that already
    // exist. Row 0 is the heading, so the single PID is in row 1.
    FillPidGrid(grid, table, PidGridView::Monitored, 0, {});
    EcuBlock block18;
    block18.Values = QList<qint32>(67, 0);
    // A slot's four values start at 4 * slot + 3, here 39 for slot 9, and the mask selects the
    // first two. Cut to their low 8 bits they are 0x0C and 0x80, together 0x0C80 or 3200, and the
    // scale of 0.25 makes that 800.
    block18.Values[4 * 9 + 3] = 0x10C;
    block18.Values[4 * 9 + 4] = 0x80;
    FillLiveValues(grid, table, block18, 0, QLocale::c());
    EXPECT_EQ(grid.text(1, 2), "800 rpm") << "the low 8 bits of each value";
    EcuBlock shortBlock;
    shortBlock.Values = QList<qint32>(10, 0xFF);
    FillLiveValues(grid, table, shortBlock, 0, QLocale::c());
    EXPECT_EQ(grid.text(1, 2), "0 rpm") << "a short block reads 0 where short";
}

TEST(ScanHiddenFields, TextsFromBlock19)
{
    EcuBlock block19;
    block19.Values = QList<qint32>(62, 0);
    EXPECT_EQ(TargetFieldText(block19), "0 0 0 0 0 0 0 0");
    // The priority text starts with field 16 and ends with field 61, so its six numbers do not
    // come from one consecutive run of fields.
    block19.Values[16] = -3;
    block19.Values[61] = 12;
    EXPECT_EQ(PriorityFieldText(block19), "-3 0 0 0 0 12");
}

// Numbers are checked against the type of their field, so the UB fields refuse 256 and -1. Words
// beyond the eighth target or the sixth priority are ignored. A double blank makes an empty word,
// which fails in its place even though eight numbers are present. When both texts are wrong, the
// target is the one reported.
TEST(ScanHiddenFields, Parsing)
{
    EcuBlock block19;
    block19.Values = QList<qint32>(62, 0);
    block19.FieldTypes = QStringList(62, QStringLiteral("UB"));
    struct Case {
        const char* target;
        const char* priority;
        HiddenFieldError error;
    } cases[] {
        {"1 2 3 4 5 6 7 8", "1 2 3 4 5 6", HiddenFieldError::None},
        {"1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7", HiddenFieldError::None},
        {"1 2 3 4 5 6 7", "1 2 3 4 5 6", HiddenFieldError::Target},
        {"1 2 3 4 5 6 7 8", "1 2 3 4 5", HiddenFieldError::Priority},
        {"1 2 3", "1 2", HiddenFieldError::Target},
        {"1 2 3 4  6 7 8 9", "1 2 3 4 5 6", HiddenFieldError::Target},
        {"1 2 3 4 x 6 7 8", "1 2 3 4 5 6", HiddenFieldError::Target},
        {"1 2 3 4 5 6 7 8", "1 2 3 4 5 256", HiddenFieldError::Priority},
        {"1 2 3 4 5 6 7 -1", "1 2 3 4 5 6", HiddenFieldError::Target},
        {"1 2 3 4 5 6 7 8", "1 2 3 4 5 6.5", HiddenFieldError::Priority},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The patch put in beforehand shows what happens to the list: on an error it is still
        // there alone, on success it is replaced, since 8 targets and 6 priorities make exactly
        // 14. Targets go to fields 52 to 59.
        QList<ParamPatch> patches {ParamPatch {9, 9, 9}};
        EXPECT_EQ(ParseHiddenFields(c.target, c.priority, block19, patches), c.error);
        if (c.error != HiddenFieldError::None) {
            EXPECT_EQ(patches.size(), 1) << "nothing staged";
            continue;
        }
        ASSERT_EQ(patches.size(), 14);
        EXPECT_EQ(patches[0], (ParamPatch {1, 52, 0}));
        EXPECT_EQ(patches[7], (ParamPatch {8, 59, 0}));
        EXPECT_EQ(patches[8], (ParamPatch {1, 16, 0}));
        EXPECT_EQ(patches[12], (ParamPatch {5, 60, 0}));
        EXPECT_EQ(patches[13], (ParamPatch {6, 61, 0}));
    }
}

TEST(ScanGroups, OpeningAndClosing)
{
    // The PIDs are 1, 5, 1, 1, so row 0 is a head with mark 1, rows 2 and 3 are its repeats with
    // mark 3, and row 1 has mark 0. Only a head can be toggled. That switches it between 1 and 2
    // and its repeats between 3 and 4, so a second toggle restores the first state.
    PidTable table(4);
    table[0].Pid = table[2].Pid = table[3].Pid = 1;
    table[1].Pid = 5;
    ComputeGroupMarks(table);
    EXPECT_FALSE(ToggleGroup(table, 2)) << "no head";
    EXPECT_FALSE(ToggleGroup(table, 1));
    ASSERT_TRUE(ToggleGroup(table, 0));
    EXPECT_EQ(table[0].GroupMark, 2);
    EXPECT_EQ(table[2].GroupMark, 4);
    EXPECT_EQ(table[3].GroupMark, 4);
    ASSERT_TRUE(ToggleGroup(table, 0));
    EXPECT_EQ(table[0].GroupMark, 1);
    EXPECT_EQ(table[3].GroupMark, 3);
}

} // namespace
