#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "pages/settings/production_data.h"
#include "session/session_tick.h"
#include "startup/dev_lister.h"
#include "program/program_state.h"
#include "support/test_pictures.h"
#include "support/recording_prompts.h"
#include "support/ecu_read_back.h"
#include "support/stand_in.h"
#include "ui/controls/slide_indicatore.h"
#include "ui/controls/tachyonizer.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/dashboard/frm_vepdashboard.h"
#include "ui/dashboard/frm_vepmain.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepmain_ops.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The three live forms in one window, driven by the session tick against the
// real stand-in and its simulated engine, as the display tick drives them.
class DashboardWithStandIn : public StandInTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startStandIn({.settings = "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\nrpm_ramp = 20000\r\n"
                                                         "changeover_delay_ms = 300\r\n"}));
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);

        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        home = new FRM_VEPMain(*state, window.get());
        home->setGeometry(0, 0, 800, 467);
        strip = new FRM_VEPDashBoard(*state, window.get());
        strip->setGeometry(96, 480, 704, 110);
        panel = new FrmCommutatore(*state, window.get());
        panel->move(0, 480);
        window->show();
        home->AggiornaScalaSonda();
        // The connection came before the forms: the panel draws the switch as
        // the display tick does, before any click is made from it.
        panel->VisualizzaStatoCommutatore();
    }

    // Session ticks with the display tick's refreshes until the condition
    // holds; false when it never did within the bound. The bound is time, not
    // a count of ticks: the simulated engine moves in real time, and a tick
    // takes only as long as its exchange on the wire.
    bool runUntil(const std::function<bool()>& done)
    {
        for (QDeadlineTimer bound(10000); !bound.hasExpired();) {
            Timer1_Timer(*state);
            state->forms.FRM_VEPMain->VisualizzazioneBarreTempoInj();
            state->forms.FRM_VEPMain->AggiornaStatoEcu();
            state->forms.FRM_VEPMain->AggiornaParametriObd();
            state->forms.FRM_VEPMain->AggiornaCorrezioniVarie();
            state->forms.FRM_VEPDashBoard->VisulizzaBarraVariabili();
            state->forms.FrmCommutatore->VisualizzaStatoCommutatore();
            if (done())
                return true;
            clock.pumpEvents(50);
        }
        return false;
    }

    void clickSwitch()
    {
        const QPointF at = panel->pictureRect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(panel, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(panel, &release);
    }

    qint32 fuelInUse() const { return state->link.EcuBlocks[EcuBlockIndex::Settings].Values[1]; }

    std::unique_ptr<QWidget> window;
    FRM_VEPMain* home = nullptr;
    FRM_VEPDashBoard* strip = nullptr;
    FrmCommutatore* panel = nullptr;
};

TEST_F(DashboardWithStandIn, GaugesFollowTheEngineAndTheSwitchChangesTheFuel)
{
    ASSERT_TRUE(runUntil([&] { return home->TK_RPM->TK_ValCha() == QStringLiteral("800"); }));
    EXPECT_FLOAT_EQ(home->TK_RPM->TK_ValOre(), 8);
    EXPECT_GT(home->PRG_Ben[0]->value(), 0);
    EXPECT_EQ(home->PRG_Gas[0]->value(), 0);
    EXPECT_EQ(strip->LABDXL[4]->text(), QStringLiteral("800"));
    const TwipPoint centre = home->TK_RPM->model().centre();
    EXPECT_LT(home->TK_RPM->model().needleEnd().x, centre.x); // left of the top at 800 rpm

    ASSERT_TRUE(standIn.writeControl("rpm = 3000\r\nload = 600\r\n"));
    // Half the dial: the needle comes to stand straight up (the engine model
    // ramps, so wait for it rather than for the first reading past 2950).
    ASSERT_TRUE(runUntil([&] {
        return home->TK_RPM->TK_ValOre() >= 29.5f
            && std::abs(home->TK_RPM->model().needleEnd().x - centre.x) <= 30;
    }));
    EXPECT_LT(home->TK_RPM->model().needleEnd().y, centre.y);

    ASSERT_EQ(fuelInUse(), 0);
    clickSwitch();
    EXPECT_EQ(state->link.PendingRequest, 12);
    ASSERT_TRUE(runUntil([&] { return fuelInUse() == 3 && home->PRG_Gas[0]->value() > 0; }));
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_NE(strip->LABDXL[0]->text(), QStringLiteral(" - - ")); // the gas time shows

    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "dashboard", "home_page_online"));
}

// The ECU goes silent right after the switch's first block-2 write, which
// raised the change flag; once it answers again the next switch lowers it,
// also after the installer's own production-data write has given that ECU
// a new week (the panel's send, request 19).
TEST_F(DashboardWithStandIn, AChangeFlagLeftByASwitchTheLinkCutIsLoweredByTheNextSwitch)
{
    constexpr int ChangeFlags = 2; // block 2; bit 0: the tool's change
    constexpr int Week = 2;        // block 5
    RecordingLinkChannel& sent = standIn.requests();
    for (const bool productionDataWritten : {false, true}) {
        SCOPED_TRACE(productionDataWritten ? "with a production-data write between" : "plain");
        const qsizetype mark = sent.requests.size();
        const qsizetype boxes = prompts.shown.size();
        const qint32 fuelBefore = ecuBlockValues(*state, EcuBlockIndex::Settings)[1];
        bool silenced = false;
        QTimer afterTheFlag;
        afterTheFlag.setInterval(10);
        QObject::connect(&afterTheFlag, &QTimer::timeout, [&] {
            if (!silenced && sent.framesWithCommand(CMD_WRITE_BLK2, mark) == 1)
                silenced = standIn.writeControl("silent_after_frames = 0\r\n");
        });
        afterTheFlag.start();
        clickSwitch();
        ASSERT_EQ(state->link.PendingRequest, 12);
        Timer1_Timer(*state);
        afterTheFlag.stop();
        ASSERT_TRUE(silenced);
        EXPECT_EQ(prompts.shown.size(), boxes + 1);
        ASSERT_TRUE(standIn.writeControl("silent_after_frames = -1\r\n"));
        ASSERT_TRUE(runUntil([&] { return state->session.SessionState == SessionStates::Online; }));
        ASSERT_EQ(ecuBlockValues(*state, EcuBlockIndex::Settings)[ChangeFlags] & 1, 1);

        if (productionDataWritten) {
            const qint32 week = state->link.EcuBlocks[EcuBlockIndex::ProductionData].Values[Week] % 50 + 1;
            ASSERT_EQ(SendProductionValue(state->link, *state->forms.FrmUpdate, state->requests.ProductionDataFrame,
                                          Week, QString::number(week), state->startup.DecimalSeparator,
                                          state->link.Connected),
                      ProductionSend::Sent);
            ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
            ASSERT_EQ(ecuBlockValues(*state, EcuBlockIndex::ProductionData)[Week], week);
        }

        clickSwitch();
        ASSERT_EQ(state->link.PendingRequest, 12);
        ASSERT_TRUE(runUntil([&] { return state->link.PendingRequest == 0; }));
        const QList<qint32> settings = ecuBlockValues(*state, EcuBlockIndex::Settings);
        EXPECT_EQ(settings[ChangeFlags] & 1, 0);
        EXPECT_NE(settings[1], fuelBefore) << "the other fuel";
        EXPECT_EQ(prompts.shown.size(), boxes + 1);
    }
}

} // namespace
