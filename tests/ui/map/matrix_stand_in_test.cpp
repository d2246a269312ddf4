#include "link/link_client.h"
#include "link/link_records.h"
#include "link/map_data.h"
#include "session/session_tick.h"
#include "program/program_state.h"
#include "support/test_pictures.h"
#include "support/stand_in.h"
#include "ui/controls/lv_button.h"
#include "ui/map/correction_bar_picture.h"
#include "ui/map/frm_matrix.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The full map page driven by the session tick against the real stand-in,
// with the display tick's calls into the page.
class MatrixWithStandIn : public StandInTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startStandIn({.settings = "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\nrpm_ramp = 20000\r\n"}));
        page = std::make_unique<FrmMatrix>(*state);
        page->resize(1000, 560);
        page->show();
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        state->shell.CurrentPage = 12;
        page->CaricaAssiInMatrice(state->map.RpmAxis, state->map.InjTimeAxis);
        page->CambiaTipoGriglia(12);
    }

    // Session ticks with the page's display-tick calls until the condition holds.
    // The bound is time, not a count of ticks: the simulated engine moves in
    // real time, and a tick takes only as long as its exchange on the wire.
    bool runUntil(const std::function<bool()>& done)
    {
        for (QDeadlineTimer bound(10000); !bound.hasExpired();) {
            Timer1_Timer(*state);
            page->AggiornaCursMappa();
            page->VisualizzaPuntoMatrice(0, 0);
            if (done())
                return true;
            clock.pumpEvents(50);
        }
        return false;
    }

    quint8 mapByte(int r, int c) const
    {
        return static_cast<quint8>(state->map.FuelMap[fuelMapIndex(r - 1, c - 1)]);
    }
    bool gridShowsTheMap() const
    {
        for (int r = 1; r <= FuelMapRows; ++r)
            for (int c = 1; c <= FuelMapColumns; ++c)
                if (page->grid().TextMatrix(r, c) != QString::number(mapByte(r, c)))
                    return false;
        return true;
    }
    // The live cell carries the cursor.
    bool cursorOnLiveCell() const
    {
        const auto& live = state->link.EcuBlocks[EcuBlockIndex::LiveData].Values;
        const int row = std::clamp(live[51], 0, 22);
        const int col = std::clamp(live[50], 0, 23);
        return page->grid().cellPicture(row + 1, col + 1);
    }

    std::unique_ptr<FrmMatrix> page;
};

TEST_F(MatrixWithStandIn, EditReachesTheSimulatedEcuAndTheCursorFollowsTheEngine)
{
    EXPECT_TRUE(gridShowsTheMap());
    EXPECT_NE(state->map.FuelMap, QByteArray(FuelMapLength, '\0'));
    EXPECT_FALSE(page->grid().TextMatrix(0, 24).isEmpty());

    // Up on one cell: request 11, and the byte read back from the ECU is the new one.
    page->grid().setSelection(5, 6, 5, 6);
    const quint8 before = mapByte(5, 6);
    ASSERT_LT(before, 255);
    page->CmdUp->click();
    EXPECT_EQ(state->link.PendingRequest, 11);
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
    EXPECT_EQ(mapByte(5, 6), before + 1);
    EXPECT_EQ(static_cast<quint8>(state->map.LastEcuMap[fuelMapIndex(4, 5)]), before + 1);
    EXPECT_EQ(page->grid().TextMatrix(5, 6), QString::number(before + 1));
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_TRUE(page->CmdUndo->isEnabled());
    EXPECT_TRUE(prompts.shown.isEmpty());

    ASSERT_TRUE(standIn.writeControl("rpm = 3000\r\nload = 600\r\n"));
    ASSERT_TRUE(runUntil([&] {
        return state->link.EcuBlocks[EcuBlockIndex::LiveData].Values[50] >= 3 && cursorOnLiveCell();
    }));
    page->grid().setSelection(5, 6, 5, 6);
    QImage shot(page->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    page->render(&shot);
    EXPECT_TRUE(savePicture(shot, "map", "full_matrix_page_online"));

    // Offline the same edit changes the map and the keys come back.
    state->session.LinkLost = 1;
    ASSERT_TRUE(runUntil([&] { return state->session.SessionState == SessionStates::Offline; }));
    const quint8 offlineBefore = mapByte(5, 6);
    page->CmdUp->click();
    EXPECT_EQ(mapByte(5, 6), offlineBefore + 1);
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
    EXPECT_EQ(mapByte(5, 6), offlineBefore + 1);
    EXPECT_TRUE(page->CmdUp->isEnabled());
    EXPECT_TRUE(page->GrdInj->isEnabled());
}

} // namespace
