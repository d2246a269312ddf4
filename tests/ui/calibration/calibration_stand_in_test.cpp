// A calibration started from page 5 of the real main window, against the
// stand-in link server and its simulated ECU. The run sits inside one session
// tick, so the installer's clicks come from a timer that fires in its waits.
#include "calibration/calibration_steps.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "session/session_data.h"
#include "startup/program_state.h"
#include "support/stand_in_window.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/controls/lv_button.h"
#include "ui/shell/frm_vepmenutop2.h"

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

} // namespace
