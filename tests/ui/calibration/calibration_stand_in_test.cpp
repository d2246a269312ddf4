// A calibration started from page 5 of the real main window, against the
// stand-in link server and its simulated ECU. The run sits inside one session
// tick, so the installer's clicks come from a timer that fires in its waits.
#include "calibration/calibration_steps.h"
#include "calibration/fast_calibration_settings.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "session/session_data.h"
#include "startup/program_state.h"
#include "support/stand_in_window.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/controls/lv_button.h"
#include "ui/shell/frm_vepmenutop2.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace EcuBlockIndex;

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

class CalibrationOnStandIn : public StandInWindowTest {
protected:
    void start(const QByteArray& engine)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 850\r\n"
                                                                 "reducer_temp = 70\r\n" + engine));
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2))->BUT_Menu_Click(2);
        page = static_cast<FrmAutoTuning*>(window->form(ShellForm::FrmAutoTuning));
        ASSERT_NE(page, nullptr);
    }
    // The installer's hand while the run waits.
    void operate(const std::function<void()>& step)
    {
        installer.setInterval(50);
        QObject::connect(&installer, &QTimer::timeout, step);
        installer.start();
    }

    // The installer's steps hold references to the test body's locals.
    void TearDown() override
    {
        installer.stop();
        installer.disconnect();
        StandInWindowTest::TearDown();
    }

    FrmAutoTuning* page = nullptr;
    QTimer installer;
};

TEST_F(CalibrationOnStandIn, PetrolWithTheSwitchAtGasAsksForTheBlock15BitFirst)
{
    ASSERT_NO_FATAL_FAILURE(start("fuel_never_follows = 1\r\n"));
    ASSERT_TRUE(PostRequest(state->link, state->forms, 12, false)); // the switch to gas
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && blockValue(*state, Settings, 0) == 3; },
                        20000));
    ASSERT_EQ(blockValue(*state, Settings, 1), 0);
    ASSERT_EQ(blockValue(*state, ExtendedSettings, 5) & 0x10, 0);

    const QString pending = state->language.LanguageDictionary.currentText(16);
    bool noticeShown = false;
    operate([&] {
        if (page->LblCalMsg->text() == pending) {
            noticeShown = true;
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    // Request 54 ran in the start's wait and read block 15 back.
    EXPECT_EQ(blockValue(*state, ExtendedSettings, 5) & 0x10, 0x10);
    ASSERT_TRUE(waitFor([&] { return noticeShown && state->session.SessionState == SessionStates::Online; }, 60000));
    EXPECT_TRUE(page->CmdCalStart->isEnabled());
}

TEST_F(CalibrationOnStandIn, AWarmIdlingEngineOnPetrolPassesTheFirstPhase)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    bool passed = false;
    operate([&] {
        if (page->CmdCalOk->isEnabled())
            page->CmdCalOk->click();
        if (page->cmd_retta->isVisible())
            page->cmd_retta->click();
        if (state->calibration.AutoCalPhase >= 2 && !passed) {
            passed = true;
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    EXPECT_EQ(state->session.AutoCalStartRequested, 1);
    ASSERT_TRUE(waitFor([&] { return passed && state->session.SessionState == SessionStates::Online; }, 90000));
    EXPECT_EQ(state->calibration.CalibrationType, 0);
    EXPECT_GE(state->calibration.SelectedInjectorType, 0);
    EXPECT_EQ(state->link.server.LinkMode, 0);
}

TEST_F(CalibrationOnStandIn, ARunStartedFromThePageReachesTheInjectorPhase)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    // The page's own first phase, then settings that keep the later phases short.
    state->calibration.WaitCalibrationConditions = [](ProgramState& s) {
        const qint32 result = WaitCalibrationConditions(s);
        s.calibration.Settings = fastCalibrationSettings();
        return result;
    };
    bool raised = false;
    bool pictured = false;
    operate([&] {
        const qint32 phase = state->calibration.AutoCalPhase;
        if (page->CmdCalOk->isEnabled() && phase < 2)
            page->CmdCalOk->click();
        if (page->cmd_retta->isVisible())
            page->cmd_retta->click();
        if (phase == 4 && !raised)
            raised = program.standIn.writeControl("rpm = 2600\n");
        if (phase == 5 && !pictured) {
            pictured = window->grab().toImage().save(QDir::current().filePath(QStringLiteral("calibration_injector_phase.png")));
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    ASSERT_TRUE(waitFor([&] { return pictured && state->session.SessionState == SessionStates::Online; }, 120000));
    EXPECT_TRUE(raised);
    EXPECT_EQ(state->link.server.LinkMode, 0);
}

TEST_F(CalibrationOnStandIn, ARunStartedFromThePageIsConfirmedAndStored)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    state->calibration.WaitCalibrationConditions = [](ProgramState& s) {
        const qint32 result = WaitCalibrationConditions(s);
        s.calibration.Settings = fastCalibrationSettings();
        return result;
    };
    qint32 lastPhase = 0;
    bool pictured = false;
    operate([&] {
        const qint32 phase = state->calibration.AutoCalPhase;
        if (phase != lastPhase && (phase == 4 || phase == 6))
            program.standIn.writeControl(phase == 4 ? "rpm = 2600\n" : "rpm = 850\n");
        lastPhase = phase;
        if (page->cmd_retta->isVisible())
            page->cmd_retta->click();
        if (!page->CmdCalOk->isEnabled())
            return;
        if (phase == 6 && !pictured)
            pictured = window->grab().toImage().save(QDir::current().filePath(QStringLiteral("calibration_confirmation.png")));
        page->CmdCalOk->click();
    });
    page->CmdCalStart->click();
    ASSERT_TRUE(waitFor(
        [&] { return pictured && state->session.SessionState == SessionStates::Online && page->CmdCalStart->isEnabled(); },
        180000));
    EXPECT_EQ(blockValue(*state, ProductionData, 7) & 0x0F, 5); // marked as calibrated
    EXPECT_EQ(state->link.server.LinkMode, 0);
}

} // namespace
