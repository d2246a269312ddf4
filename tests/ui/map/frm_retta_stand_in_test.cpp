/*
 * Drives the correction line page against a simulated ECU, so that an edit is followed from the
 * button to the bytes the ECU holds afterwards. Setup connects, reads the map, derives the line
 * from it and shows the page; the tests then click buttons and call the page's tick and the
 * session tick by hand. The page posts a request in the link's PendingRequest, and the session
 * tick carries it out and sets the field back to 0. Both work on one program state, so leaving out
 * the session tick stops a test between the two.
 */
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/correction_line.h"
#include "session/request_codes.h"
#include "session/session_tick.h"
#include "shell/page_entry/page_preparation_steps.h"
#include "program/program_state.h"
#include "support/stand_in.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_retta.h"
#include "support/recording_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Sends one half of a click straight to the button. A press lists the left button as down and a
// release lists none, which is how Qt describes the two.
void click(QAbstractButton& button, QEvent::Type type)
{
    const QPointF at = button.rect().center();
    QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
}

// The line page online against the real stand-in, the session tick running
// its requests.
class LinePageWithStandIn : public StandInTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = "[engine]\r\nkey = 0\r\nengine = 0\r\n"}));
        // One session tick has to be enough to connect: the state is asserted to be Online
        // straight after it, before the map is read.
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        state->forms.MDIFrm = &pages;
        page = std::make_unique<FrmRetta>(*state);
        // The stand-in holds an ordinary map: the line comes from its table.
        ReadCorrectionLineModel(*state);
        // Turns the table just read into the model's points, so it has to follow the read and come
        // before the next call, which works on those points.
        CalcolaPuntiDaTabellaCorrezioni(*state);
        ControllaScavalcamentoPunti(state->map.CorrectionLineModel);
        // Shown as the page switch shows it.
        page->show();
        PrepareCorrectionLinePage(*state);
    }

    void TearDown() override
    {
        // The page goes first, while the program state and the recorded window it works with still
        // exist.
        page.reset();
        if (state)
            state->forms.MDIFrm = &idle;
        StandInTest::TearDown();
    }

    // The page's timer and the session tick until the condition holds.
    // The bound is time, not a count of ticks: the simulated engine moves in
    // real time, and a tick takes only as long as its exchange on the wire.
    bool runUntil(const std::function<bool()>& done, bool sessionTicks = true)
    {
        // With sessionTicks false a posted request stays pending, so the caller can see it before
        // it is served. A condition not met within ten seconds gives false instead of a hang.
        for (QDeadlineTimer bound(10000); !bound.hasExpired();) {
            page->Timer1_Timer();
            if (sessionTicks)
                Timer1_Timer(*state);
            if (done())
                return true;
            clock.pumpEvents(50);
        }
        return false;
    }

    // Reads the map back over the link and not from the program state, so the tests compare what
    // the ECU holds. A failed read fails the test but does not stop it.
    QByteArray ecuMap()
    {
        QByteArray map;
        QByteArray descriptor;
        EXPECT_EQ(ReadFuelMap(*state, map, descriptor), LINK_RESULT_OK);
        return map;
    }

    RecordingWindow pages;
    MDIFrmOps idle;
    std::unique_ptr<FrmRetta> page;
};

TEST_F(LinePageWithStandIn, ARaisedPointReachesTheEcuAsPackedMapBytesAndTheOffset)
{
    CorrectionLineModelData& model = state->map.CorrectionLineModel;
    page->selectPoint(4);
    const qint32 raised = model.points[4].correction + 1;
    click(*page->CmdUp, QEvent::MouseButtonPress);
    click(*page->CmdUp, QEvent::MouseButtonRelease);
    click(*page->CmdOffsetUp, QEvent::MouseButtonPress);
    click(*page->CmdOffsetUp, QEvent::MouseButtonRelease);
    const qint32 offset = model.offset;
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == REQ_WRITE_CORRECTION_LINE; }, false));
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
    EXPECT_TRUE(page->FRM_RetCtrl->isEnabled());
    EXPECT_TRUE(prompts.shown.isEmpty());

    const QByteArray map = ecuMap();
    ASSERT_EQ(map.size(), FuelMapLength);
    const int at = model.points[4].position;
    // Entries lie two bytes apart, so the value for position p is byte 2 * p. The cast matters
    // because char may be signed, and a value above 127 would then compare as negative.
    EXPECT_EQ(static_cast<quint8>(map[2 * at]), raised);
    EXPECT_EQ(static_cast<quint8>(map[2 * (LinePositionEntry + 4)]), at);
    EXPECT_EQ(map.left(LineMapBytes), state->map.FuelMap.left(LineMapBytes));
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::ExtendedSettings].Values[LineOffsetParameter], offset);
    EXPECT_EQ(model.points[4].correction, raised); // the model as the packed bytes hold it
}

TEST_F(LinePageWithStandIn, TheSwitchToTheMapWithTheKeyOffWritesAnOrdinaryMap)
{
    // Set by hand so that the check after the switch can show the flag being cleared.
    state->map.MapDescriptor[MapDescriptorFlagsByte] = char(MapFlagCorrectionLine);
    page->CmdSwitch2Mappa_Click();
    ASSERT_EQ(state->link.PendingRequest, REQ_WRITE_FUEL_MAP_BLK15);
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
    const quint8 flags = static_cast<quint8>(state->map.MapDescriptor[MapDescriptorFlagsByte]);
    EXPECT_TRUE(flags & MapFlagSimplifiedMap);
    EXPECT_FALSE(flags & MapFlagCorrectionLine);
    const QByteArray map = ecuMap();
    for (int r = 0; r < FuelMapRows; ++r) {
        // Column 0 is the reference for its row, hence the start at 1.
        for (int c = 1; c < FuelMapColumns; ++c)
            ASSERT_EQ(map[fuelMapIndex(r, c)], map[fuelMapIndex(r, 0)]) << r << " " << c;
    }
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::ExtendedSettings].Values[LineOffsetParameter], 0);
    EXPECT_TRUE(pages.pages.contains(19));
}

TEST_F(LinePageWithStandIn, OfflineTheEditChangesTheLocalMapAndDescriptor)
{
    state->session.SessionState = SessionStates::Offline;
    state->map.MapDescriptor[MapDescriptorFlagsByte] = 0;
    page->selectPoint(2);
    click(*page->CmdDown, QEvent::MouseButtonPress);
    click(*page->CmdDown, QEvent::MouseButtonRelease);
    // Copied after the click, so the difference found below comes from the ticks that follow and
    // not from the button itself.
    const QByteArray before = state->map.FuelMap;
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == REQ_WRITE_CORRECTION_LINE; }, false));
    ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
    EXPECT_NE(state->map.FuelMap, before);
    const int at = state->map.CorrectionLineModel.points[2].position;
    EXPECT_EQ(static_cast<quint8>(state->map.FuelMap[2 * at]), state->map.CorrectionLineModel.points[2].correction);
    EXPECT_TRUE(static_cast<quint8>(state->map.MapDescriptor[MapDescriptorFlagsByte]) & MapFlagCorrectionLine);
}

} // namespace
