#include "support/test_pictures.h"
#include "support/stand_in_window.h"

#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "link/ecu_frame.h"
#include "pages/obd/obd_block_io.h"
#include "pages/scantool/scan_tool_window.h"
#include "pages/settings/language_change.h"
#include "link/session_data.h"
#include "ui/scantool/frm_tester.h"
#include "forms/frm_tester_ops.h"
#include "forms/forms.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int CanProtocol = 6;
constexpr int KLineProtocol = 3;

class ScanToolWithStandIn : public StandInWindowTest {
protected:
    // Online, with OBD on and the car's unit found on that protocol, as after
    // a protocol search.
    void startWithObd(int protocol = CanProtocol, const QByteArray& settings = {}, qint16 language = 0)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), settings));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        // Each write below starts from a free mailbox and is waited out before the next patch list
        // is set, so the block-2 write cannot meet a pending block-12 one.
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        // Through the executor, as the OBD page's own writes go.
        state->requests.Block12Patches = {ParamPatch {protocol, 1, 0}};
        ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_WRITE_BLK12, false, state->link.Connected));
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        // As in the patch above, the value comes first and the field second: 0x04 goes to field 2,
        // as the protocol went to field 1.
        state->requests.Block2Patches = {ParamPatch {0x04, 2, 0x04}};
        ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_WRITE_BLK2, false, state->link.Connected));
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        // Reads the program's own copy of the block: 6 for CAN or 3 for K-line must stand in field
        // 1 before the window opens.
        ASSERT_EQ(blockValueOr(state->link.EcuBlocks[EcuBlockIndex::ObdData], 1), protocol);
        // Changed before Show, so the window opens in the chosen language; 0 leaves the language
        // as it is.
        if (language != 0)
            RunLanguageChange(*state, language, LanguageChangeOrigin::LanguageBar);
        state->forms.FrmTester->Show(); // as the OBD page's scan-tool button does
        tester = dynamic_cast<FrmTester*>(state->forms.FrmTester);
        ASSERT_NE(tester, nullptr);
        // The window may need time after Show before it takes a service; the enabled freeze button
        // is the sign that it does.
        ASSERT_TRUE(StandIn::waitFor([&] { return tester->button(FrmTester::CmdFreeze)->isEnabled(); }, 20000));
    }

    // Finds the visible row whose first column holds the PID in decimal with a trailing blank:
    // 0x0D is looked for as "13 ". Row 0 is passed over, so a hit is above 0, and -1 means the PID
    // is absent or its row hidden.
    int rowOfPid(int pid) const
    {
        const ScanGrid& g = tester->scanGrid();
        for (int r = 1; r < g.rowCount(); ++r)
            if (g.text(r, 0) == QString::number(pid) + QLatin1Char(' ') && !g.rows[r].hidden)
                return r;
        return -1;
    }
    void toggle(int pid)
    {
        const int row = rowOfPid(pid);
        ASSERT_GT(row, 0) << pid;
        QTableWidget* grid = tester->gridWidget();
        // visualItemRect answers in viewport coordinates, so the cell must be scrolled into view
        // before a click at its centre can land on it.
        grid->scrollToItem(grid->item(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->item(row, 1)).center());
        // Space acts on the current row; had the click landed elsewhere, another PID would be
        // toggled.
        ASSERT_EQ(grid->currentRow(), row);
        // Refused with a beep while a request is pending.
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        QTest::keyClick(grid, Qt::Key_Space);
    }
    // Searches slots 8 to 15 only, so a PID that stands in slots 0 to 7 gives false.
    bool slotHolds(int pid) const
    {
        const EcuBlock& b = state->link.EcuBlocks[EcuBlockIndex::ObdSettings3];
        for (int s = 8; s < 16; ++s)
            if (blockValueOr(b, s) == pid)
                return true;
        return false;
    }
    // Clicks a service button and waits for the executor to give the window back.
    void runService(FrmTester::Button button)
    {
        ASSERT_TRUE(StandIn::waitFor([&] { return tester->button(button)->isEnabled(); }, 20000));
        tester->button(button)->click();
        // A service is under way as long as one of these marks is set. The lambda reads them
        // afresh at each call, which lets the wait below follow them.
        const auto marked = [&] {
            const ScanMarks& m = tester->marks();
            return m.freeze || m.errors || m.hide || m.vin || m.clearMil != 0;
        };
        // click runs the button's handler before it returns, so the mark must be up by now.
        // Without this check the wait below could pass at once for a service that never started.
        ASSERT_TRUE(marked());
        // Taken by the dispatcher, run by the executor, the window given back.
        ASSERT_TRUE(StandIn::waitFor([&] { return !marked() && state->link.PendingRequest == 0 && tester->isEnabled(); },
                                     60000));
    }
    // Gathers one column from the visible rows, top to bottom. Row 0 is left out, so the expected
    // lists hold only the rows beneath it.
    QStringList column(int c) const
    {
        QStringList out;
        const ScanGrid& g = tester->scanGrid();
        for (int r = 1; r < g.rowCount(); ++r)
            if (!g.rows[r].hidden)
                out << g.text(r, c);
        return out;
    }
    void picture(const QString& name)
    {
        QImage shot(tester->size(), QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before the window is painted over
        // it.
        shot.fill(Qt::white);
        tester->render(&shot);
        EXPECT_TRUE(savePicture(shot, "scantool", name));
    }

    // Null until startWithObd has run. It points to the form kept in state->forms, so the fixture
    // does not delete it.
    FrmTester* tester = nullptr;
};

TEST_F(ScanToolWithStandIn, OpensOnTheSelectionWithTheHiddenFieldsFromBlock19AndRefusesToCloseWhileBusy)
{
    ASSERT_NO_FATAL_FAILURE(startWithObd());
    EXPECT_EQ(tester->scanView(), ScanViewId::Selection);
    // The colour #ffff80 marks the button of the view in use: the selection button has it and the
    // value button does not.
    EXPECT_TRUE(tester->button(FrmTester::CmdSelPid)->styleSheet().contains("#ffff80"));
    EXPECT_FALSE(tester->button(FrmTester::CmdvalPid)->styleSheet().contains("#ffff80"));
    // ScanToolOpen is -1 while the window is open and 0 after it has closed, as the end of this
    // test checks.
    EXPECT_EQ(state->session.ScanToolOpen, -1);
    const EcuBlock& block19 = state->link.EcuBlocks[EcuBlockIndex::ObdSettings3];
    // The window may fill its fields after Show, so the target text is awaited. The priority text
    // has no wait of its own and must be there by then.
    ASSERT_TRUE(StandIn::waitFor([&] { return tester->targetField()->text() == TargetFieldText(block19); }, 2000));
    EXPECT_EQ(tester->priorityField()->text(), PriorityFieldText(block19));

    // Disabling the window by hand gives the busy state without a real service, which could finish
    // before close is tried.
    tester->SetEnabled(false);
    tester->close();
    EXPECT_TRUE(tester->isVisible()) << "no closing while a service runs";
    tester->SetEnabled(true);
    tester->close();
    EXPECT_FALSE(tester->isVisible());
    EXPECT_EQ(state->session.ScanToolOpen, 0);
}

TEST_F(ScanToolWithStandIn, InGermanThePidNamesKeepTheirUmlauts)
{
    ASSERT_NO_FATAL_FAILURE(startWithObd(CanProtocol, {}, 1));
    tester->button(FrmTester::CmdvalPid)->click();
    ASSERT_TRUE(StandIn::waitFor([&] { return rowOfPid(0x05) > 0; }, 20000));
    EXPECT_EQ(tester->scanGrid().text(rowOfPid(0x05), 1).trimmed(), QStringLiteral(u"K\u00fchlmitteltemperatur"));
    picture(QStringLiteral("frm_tester_pid_view_de"));
}

TEST_F(ScanToolWithStandIn, MonitorsPidsAndRunsTheServicesOfTheSimulatedCar)
{
    ASSERT_NO_FATAL_FAILURE(startWithObd());
    // The simulated ECU polls 0x05 and 0x0C in slots 8 and 9.
    ASSERT_TRUE(slotHolds(0x0C));
    // The PID must be in no slot yet, or the wait after the toggle could be met by the state the
    // test started from.
    ASSERT_FALSE(slotHolds(0x0D));
    toggle(0x0D);
    // Both PIDs are asked for, since adding one must not push out the other. The pending request
    // is part of the condition, so the test goes on only after the write has ended.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->link.PendingRequest == 0 && slotHolds(0x0C) && slotHolds(0x0D); },
                                 20000));
    EXPECT_TRUE(prompts.shown.isEmpty());

    tester->button(FrmTester::CmdvalPid)->click();
    // The row is looked up again at each try because the view changes with the click, and the test
    // for a row above 0 comes first so that text is not asked for row -1.
    ASSERT_TRUE(StandIn::waitFor([&] { return rowOfPid(0x0C) > 0 && tester->scanGrid().text(rowOfPid(0x0C), 2) == "800 rpm"; },
                                 20000));
    ASSERT_TRUE(StandIn::waitFor([&] { return tester->button(FrmTester::CmdFreeze)->isEnabled(); }, 20000));
    picture(QStringLiteral("frm_tester_pid_view"));

    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdFreeze));
    EXPECT_EQ(tester->scanGrid().text(rowOfPid(0x05), 2), "90 C");

    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdError));
    EXPECT_EQ(column(0), (QStringList {"P0171 System too lean (bank 1)",
                                       "P0300 Random/multiple cylinder misfire detected"}));
    // The lists are compared whole: the codes of the service before must be gone from the grid,
    // leaving P0420 alone.
    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdHide));
    EXPECT_EQ(column(0), QStringList {"P0420 Catalyst system efficiency below threshold (bank 1)"});

    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdVin));
    // Only the presence of the three values is asked here; the K-line test compares the whole
    // column, count rows included.
    const QStringList values = column(1);
    EXPECT_TRUE(values.contains("TSTVIN0SIM0000001"));
    EXPECT_TRUE(values.contains("SIMCAL0000000001"));
    EXPECT_TRUE(values.contains("1A2B3C4D"));
    picture(QStringLiteral("frm_tester_vin_view"));

    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdClearMil));
    EXPECT_EQ(tester->messageBox()->text(), tester->tables().text(19));
    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdError));
    // With the codes cleared, the view still has one row, holding a single blank, rather than
    // none.
    EXPECT_EQ(column(0), QStringList {" "});

    // Makes the simulated car refuse service 09, the OBD service for vehicle information that the
    // VIN button uses.
    ASSERT_TRUE(program.standIn.writeControl("car_fault = 09:00:negative\n"));
    // The stand-in reads its control file on its own time: ask until it has.
    bool refused = false;
    // Each round runs the service to its end before the grid is read, and the first refusal text
    // in row 0 ends the loop; 20 rounds without one fail the test.
    for (int attempt = 0; attempt < 20 && !refused; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdVin));
        refused = tester->scanGrid().text(0, 0) == tester->tables().text(13);
    }
    EXPECT_TRUE(refused);
    ASSERT_TRUE(program.standIn.writeControl("car_fault = off\n"));
}

TEST_F(ScanToolWithStandIn, RunsTheServicesOfTheSimulatedKLineCar)
{
    // Both sides must agree: the settings text makes the simulated car a K-line one, and protocol
    // 3 goes into block 12.
    ASSERT_NO_FATAL_FAILURE(startWithObd(KLineProtocol, "[ecu]\ncar = kline\n"));
    tester->button(FrmTester::CmdvalPid)->click();
    ASSERT_TRUE(StandIn::waitFor([&] { return rowOfPid(0x0C) > 0 && tester->scanGrid().text(rowOfPid(0x0C), 2) == "800 rpm"; },
                                 20000));

    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdFreeze));
    EXPECT_EQ(tester->scanGrid().text(rowOfPid(0x05), 2), "90 C");
    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdError));
    EXPECT_EQ(column(0), (QStringList {"P0171 System too lean (bank 1)",
                                       "P0300 Random/multiple cylinder misfire detected"}));
    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdHide));
    EXPECT_EQ(column(0), QStringList {"P0420 Catalyst system efficiency below threshold (bank 1)"});
    // K-line answers carry their message counts and numbered frames.
    ASSERT_NO_FATAL_FAILURE(runService(FrmTester::CmdVin));
    // A K-line message carries four data bytes, which gives the counts: 17 VIN characters need 5
    // messages, 16 calibration characters need 4, and the four bytes shown as 1A2B3C4D need 1.
    EXPECT_EQ(column(1), (QStringList {"5", "TSTVIN0SIM0000001", "4", "SIMCAL0000000001", "1", "1A2B3C4D"}));
}

} // namespace

namespace {

TEST_F(ScanToolWithStandIn, OfflineTheSelectionChangesTheLocalImagesAndAServiceLeavesTheWindowUsable)
{
    ASSERT_NO_FATAL_FAILURE(startWithObd());
    // Set by hand after a real start, so the blocks already hold the ECU's values and the
    // selection has something to change.
    state->session.SessionState = SessionStates::Offline;
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    toggle(0x0D);
    // The grid mark stays up until the changed selection has been dealt with; the local blocks are
    // compared only after it and any request are gone.
    ASSERT_TRUE(StandIn::waitFor([&] { return !tester->marks().grid && state->link.PendingRequest == 0; }, 20000));
    EXPECT_TRUE(slotHolds(0x0D));
    const EcuBlock& block12 = state->link.EcuBlocks[EcuBlockIndex::ObdData];
    const EcuBlock& block19 = state->link.EcuBlocks[EcuBlockIndex::ObdSettings3];
    // Fields 18 to 25 of block 12 repeat fields 0 to 7 of block 19: for k = 3, field 21 must equal
    // field 3.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(blockValueOr(block12, 18 + k), blockValueOr(block19, k)) << k;

    // A freeze-frame request posted before the change to offline is dropped
    // by the executor, and the window must not stay disabled.
    tester->SetEnabled(false);
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_SCAN_FREEZE_FRAME, false, state->link.Connected));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->link.PendingRequest == 0 && tester->isEnabled(); }, 20000));
    tester->close();
    EXPECT_FALSE(tester->isVisible());
}

} // namespace
