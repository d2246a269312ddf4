#include "link/map_data.h"
#include "session/session_tick.h"
#include "support/stand_in.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/map/frm_vepcarburazione.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The simplified map page driven by the session tick against the real
// stand-in, with the display tick's calls into the page.
class SimplifiedWithStandIn : public StandInTest {
protected:
    void SetUp() override
    {
        startStandIn({.settings = "[engine]\r\nkey = 0\r\nengine = 0\r\n"});
        page = std::make_unique<FRM_VEPCarburazione>(*state);
        page->resize(900, 520);
        page->show();
        state->session.ConnectRequested = 1;
        ASSERT_TRUE(standIn.tickUntil([&] { return state->session.SessionState == SessionStates::Online; }));
        state->shell.CurrentPage = 19;
        state->startup.paths.ProgramFolder = folder.path();
        page->CaricaAssiInMatrice(state->map.RpmAxis, state->map.InjTimeAxis);
        page->CambiaTipoGriglia(19);
    }

    // The bound is time, not a count of ticks: the simulated engine moves in
    // real time, and a tick takes only as long as its exchange on the wire.
    bool runUntilIdle()
    {
        for (QDeadlineTimer bound(10000); !bound.hasExpired();) {
            Timer1_Timer(*state);
            page->GestioneRichieste();
            page->VisualizzaPuntoMatrice(0, 0);
            if (state->link.PendingRequest == 0)
                return true;
            clock.pumpEvents(20);
        }
        return false;
    }

    QTemporaryDir folder;
    std::unique_ptr<FRM_VEPCarburazione> page;
};

} // namespace

TEST_F(SimplifiedWithStandIn, UpWritesTheInterpolatedMapToTheEcu)
{
    page->grid().setSelection(3, 3, 3, 3);
    page->CmdUp->click();
    const QByteArray written = state->map.FuelMap;
    EXPECT_EQ(state->link.PendingRequest, 11);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(state->map.LastEcuMap, written);
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(SimplifiedWithStandIn, AxesDialogWritesTheVectorsThenTheMap)
{
    state->shell.AccessLevel = 4420;
    FrmChangeAxis dialog(*state, page.get());
    QByteArray axis = state->map.RpmAxis;
    dialog.grid().setTextMatrix(24, AxisRpmColumn, "7680"); // point 120
    ASSERT_TRUE(dialog.accept_());
    EXPECT_EQ(state->link.PendingRequest, 23);
    const QByteArray vectors = state->map.RpmAxisVector;
    const QByteArray map = state->map.FuelMap;
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(quint8(state->map.RpmAxis[23]), 120); // rebuilt from the vectors read back
    EXPECT_EQ(state->map.RpmAxisVector, vectors);
    EXPECT_EQ(state->map.LastEcuMap, map);
    EXPECT_NE(state->map.RpmAxis, axis);
}

TEST_F(SimplifiedWithStandIn, ReleaseButtonChangesBlock16InTheEcu)
{
    page->SetEasyFace(true);
    const qint32 before = state->link.EcuBlocks[EcuBlockIndex::MultiAirCompensation].Values.value(1);
    page->CMD_Up_Rilascio->click();
    page->GestioneRichieste();
    EXPECT_EQ(state->link.PendingRequest, 15);
    ASSERT_TRUE(runUntilIdle());
    // Block 16 as the ECU stored and sent it back.
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::MultiAirCompensation].Values.value(1), before + 1);
    EXPECT_EQ(page->TXT_ValRilascio->text(), QString::number(before + 1));
}
