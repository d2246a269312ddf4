// A calibration started from page 5 of the real main window, against the
// stand-in link server and its simulated ECU. The run sits inside one session
// tick, so the installer's clicks come from a timer that fires in its waits.
#include "pages/calibration/calibration_steps.h"
#include "calibration/fast_calibration_settings.h"
#include "access/access_levels.h"
#include "access/access_passwords.h"
#include "editions/edition.h"
#include "forms/page_ids.h"
#include "lang/cls_lingue.h"
#include "link/correction_line.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "link/session_data.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/test_pictures.h"
#include "support/full_level_login.h"
#include "support/stand_in_window.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_retta.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepmenutopex.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace EcuBlockIndex;

constexpr int MapButton = 2; // the parameters bar's map pages

bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

// Fixture that brings the whole program online against the simulated ECU and opens the calibration
// page. A test calls start, hands its clicks to operate, and only then presses the start button,
// because the run blocks inside a session tick and the timer is the one way to act during it. The
// test body then pumps events with waitFor until the session is online again.
class CalibrationOnStandIn : public StandInWindowTest {
protected:
    // The engine text is appended to the [engine] section, so its keys extend that section until
    // it opens another, as the refused command test does. The assertions only leave this method,
    // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void start(const QByteArray& engine)
    {
        // The starting engine is warm and idling, which is what the first calibration phase waits
        // for.
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 850\r\n"
                                                                 "reducer_temp = 70\r\n" + engine));
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2))->BUT_Menu_Click(2);
        page = static_cast<FrmAutoTuning*>(window->form(ShellForm::FrmAutoTuning));
        // The static_cast checks nothing, so this only guards against a form that was never made,
        // not one of another type.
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
        // Stopped and disconnected before the base takes the program down, so that no step can run
        // against a page that is going away.
        installer.stop();
        installer.disconnect();
        StandInWindowTest::TearDown();
    }

    void confirmALineRun(const std::function<void(qint32 phase)>& beforeConfirming = {});
    // The engine each phase of a line run wants, and the line type chosen
    // when asked; the phase now.
    qint32 steerTheEngine(qint32& lastPhase)
    {
        const qint32 phase = state->calibration.AutoCalPhase;
        // The speed is written only when the phase changes, not on every tick. Phase 4 gets 2600
        // rpm and phase 6 goes back to idle at 850; the other phases keep the speed they find.
        if (phase != lastPhase && (phase == 4 || phase == 6))
            program.standIn.writeControl(phase == 4 ? "rpm = 2600\n" : "rpm = 850\n");
        lastPhase = phase;
        if (page->cmd_retta->isVisible())
            page->cmd_retta->click();
        // Appends a message only if it differs from the last one kept for this phase, so A, A, B,
        // A is stored as A, B, A. For a phase without messages the index is -1, for which
        // QList::value returns an empty string, so an empty label is not recorded.
        if (shownMessages.value(phase).value(shownMessages.value(phase).size() - 1) != page->LblCalMsg->text())
            shownMessages[phase].append(page->LblCalMsg->text());
        // This is the phase read on entry, even if the click above has moved the run on since.
        return phase;
    }
    // What the message line showed in each phase, in order.
    QHash<qint32, QStringList> shownMessages;
    bool runEnded() const;

    // The leading :: is needed because this member hides the free function of the same name.
    void logInAtTheFullLevel() { ::logInAtTheFullLevel(program); }

    FrmAutoTuning* page = nullptr;
    QTimer installer;
};

TEST_F(CalibrationOnStandIn, PetrolWithTheSwitchAtGasAsksForTheBlock15BitFirst)
{
    ASSERT_NO_FATAL_FAILURE(start("fuel_never_follows = 1\r\n"));
    // The link holds one pending request at a time, so a new one is posted only once the mailbox
    // is free.
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 12, false, state->link.Connected)); // the switch to gas
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && blockValue(*state, Settings, 0) == 3; },
                        20000));
    // The switch stands at gas, but the simulated engine still runs on petrol because of
    // fuel_never_follows. The block 15 bit must be clear at this point, or finding it set later
    // would prove nothing.
    ASSERT_EQ(blockValue(*state, Settings, 1), 0);
    ASSERT_EQ(blockValue(*state, ExtendedSettings, 5) & 0x10, 0);

    const QString pending = state->language.LanguageDictionary.currentText(16);
    bool noticeShown = false;
    // Cancels as soon as the page shows text 16, since with this engine the awaited change of fuel
    // never comes.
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
        // Reaching phase 2 shows that the first phase let the engine through. The flag makes the
        // cancel a single click, although the step keeps running while the run winds down.
        if (state->calibration.AutoCalPhase >= 2 && !passed) {
            passed = true;
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    // The click only leaves a request; the run itself starts in a later session tick, during the
    // wait below.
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
    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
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
        // Keeps the result of the write, so a control write that fails is tried again on the next
        // tick.
        if (phase == 4 && !raised)
            raised = program.standIn.writeControl("rpm = 2600\n");
        // The run is cancelled only once the picture is saved, as the wait below depends on the
        // same flag.
        if (phase == 5 && !pictured) {
            pictured = savePicture(*window, "calibration", "calibration_injector_phase");
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    ASSERT_TRUE(waitFor([&] { return pictured && state->session.SessionState == SessionStates::Online; }, 120000));
    EXPECT_TRUE(raised);
    EXPECT_EQ(state->link.server.LinkMode, 0);
}

// A whole run of the line type: the speed each phase asks for and every
// confirmation; beforeConfirming sees each phase whose OK is enabled.
void CalibrationOnStandIn::confirmALineRun(const std::function<void(qint32 phase)>& beforeConfirming)
{
    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
        const qint32 result = WaitCalibrationConditions(s);
        s.calibration.Settings = fastCalibrationSettings();
        return result;
    };
    // lastPhase lives inside the lambda, which is mutable so that it can carry the value from one
    // tick to the next. It and beforeConfirming are captured by value because the timer goes on
    // calling the step after this method has returned.
    operate([this, beforeConfirming, lastPhase = qint32(0)]() mutable {
        const qint32 phase = steerTheEngine(lastPhase);
        if (!page->CmdCalOk->isEnabled())
            return;
        // Called before the click, while the page still shows what is about to be confirmed. The
        // default is an empty function, which must not be called.
        if (beforeConfirming)
            beforeConfirming(phase);
        page->CmdCalOk->click();
    });
    page->CmdCalStart->click();
}

// The same conditions can hold before a run gets going, so callers join this with a flag that is
// set during the run.
bool CalibrationOnStandIn::runEnded() const
{
    return state->session.SessionState == SessionStates::Online && page->CmdCalStart->isEnabled();
}

TEST_F(CalibrationOnStandIn, ARunStartedFromThePageIsConfirmedAndStored)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    bool pictured = false;
    confirmALineRun([&](qint32 phase) {
        if (phase == 6 && !pictured)
            pictured = savePicture(*window, "calibration", "calibration_confirmation");
    });
    ASSERT_TRUE(waitFor([&] { return pictured && runEnded(); }, 180000));
    EXPECT_EQ(blockValue(*state, ProductionData, 7) & 0x0F, 5); // marked as calibrated
    EXPECT_EQ(state->link.server.LinkMode, 0);

    // The idle phases speak only of the fuel the engine runs on: petrol while
    // its own times are sampled, gas while the gas is set at idle.
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    // The fuel names are found by their distance from the section's marker: petrol two entries
    // after it, gas three.
    const int strip = dictionary.findEntry(QStringLiteral("[Start_VEP_DASHBOARD]"), 0);
    const QString petrol = dictionary.currentText(strip + 2), gas = dictionary.currentText(strip + 3);
    // Every string contains the empty string, so a missing fuel name would make each check below
    // fail for the wrong reason.
    ASSERT_FALSE(petrol.isEmpty() || gas.isEmpty());
    for (const auto& [phase, otherFuel] : {std::pair {3, gas}, std::pair {6, petrol}}) {
        // Without this a phase that showed no message would pass unchecked.
        ASSERT_FALSE(shownMessages.value(phase).isEmpty()) << phase;
        for (const QString& message : shownMessages.value(phase))
            EXPECT_FALSE(message.contains(otherFuel, Qt::CaseInsensitive)) << phase << ": " << message.toStdString();
    }
}

TEST_F(CalibrationOnStandIn, AnEcuThatRefusesToClearItsLearnedDataFailsTheStoreAndGetsItsBackupBack)
{
    ASSERT_NO_FATAL_FAILURE(start("[ecu_faults]\r\nrefused_commands = 1E\r\n"));
    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
        const qint32 result = WaitCalibrationConditions(s);
        s.calibration.Settings = fastCalibrationSettings();
        return result;
    };
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    // Blanks the parameters that change by themselves while the program runs, so that before and
    // after can be compared. The list is taken by value and the caller's copy stays whole.
    const auto withoutCounters = [](QList<qint32> block2) {
        for (int counter : {1, 3, 4, 7, 10, 11}) // fuel in use and the running counters
            block2[counter] = 0;
        return block2;
    };
    // The backup the run must put back, read from the ECU itself before anything is started.
    const QList<qint32> block2 = withoutCounters(ecuBlockValues(*state, Settings));
    const QList<qint32> block3 = ecuBlockValues(*state, GasParameters);
    const QList<qint32> block5 = ecuBlockValues(*state, ProductionData);
    const QList<qint32> block9 = ecuBlockValues(*state, PressureCompensation);
    const QList<qint32> block15 = ecuBlockValues(*state, ExtendedSettings);
    const QByteArray descriptor = state->map.MapDescriptor;
    const QByteArray map = state->map.FuelMap;

    const QString linkFailure = tuneText(*state, 12);
    ASSERT_FALSE(linkFailure.isEmpty());
    qint32 lastPhase = 0;
    bool failureShown = false;
    operate([&] {
        steerTheEngine(lastPhase);
        if (page->CmdCalOk->isEnabled())
            page->CmdCalOk->click();
        // The message only has to begin with the link failure text, as more may follow it. Cancel
        // is pressed once, when the page offers it.
        if (!failureShown && page->LblCalMsg->text().startsWith(linkFailure) && page->CmdCalCancel->isEnabled()) {
            failureShown = true;
            page->CmdCalCancel->click();
        }
    });
    page->CmdCalStart->click();
    ASSERT_TRUE(waitFor(
        [&] {
            // lastPhase is 6 only after the run has come as far as storing, so the idle state
            // before the start cannot end the wait.
            return lastPhase == 6 && state->session.SessionState == SessionStates::Online
                   && page->CmdCalStart->isEnabled();
        },
        180000));

    EXPECT_TRUE(failureShown);
    // 0 means that no restore is outstanding. The silent ECU test below sees -1 here while the
    // write-back is still waiting for the reconnection.
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0) << "the backup went back at once";
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    EXPECT_EQ(withoutCounters(ecuBlockValues(*state, Settings)), block2);
    EXPECT_EQ(ecuBlockValues(*state, GasParameters), block3);
    EXPECT_EQ(ecuBlockValues(*state, ProductionData)[7], block5[7]) << "not marked as calibrated";
    EXPECT_EQ(ecuBlockValues(*state, PressureCompensation), block9);
    EXPECT_EQ(ecuBlockValues(*state, ExtendedSettings), block15);
    EXPECT_EQ(state->map.MapDescriptor, descriptor);
    EXPECT_EQ(state->map.FuelMap, map);
}

// No segment reaches past the last breakpoint: the map the switch makes from
// a calibrated line must still give the line's gas at the petrol times
// beyond it, never the floor value 1.
TEST_F(CalibrationOnStandIn, AfterALineRunTheSwitchToTheMapKeepsTheLinesGasAtLongPetrolTimes)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    bool confirmedTheResult = false;
    confirmALineRun([&](qint32 phase) { confirmedTheResult = confirmedTheResult || phase == 6; });
    ASSERT_TRUE(waitFor([&] { return confirmedTheResult && runEnded(); }, 180000));
    // The run is over, and a step left running could still press buttons on the calibration page
    // during what follows.
    installer.stop();
    ASSERT_EQ(blockValue(*state, ProductionData, 7) & 0x0F, 5); // stored as calibrated

    // The switch asks for the key off and the full level.
    ASSERT_TRUE(program.standIn.writeControl("key = 0\nengine = 0\n"));
    ASSERT_TRUE(waitFor([&] { return !ignitionKeyOn(*state); }, 20000));
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel());
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    window->SelezioneScheda(Pages::StartMenu);
    static_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar))->BUT_Menu_Click(MapButton);
    ASSERT_EQ(state->shell.CurrentPage, Pages::CorrectionLine);
    auto* line = dynamic_cast<FrmRetta*>(state->forms.FrmRetta);
    ASSERT_NE(line, nullptr);

    // The line the run left in the ECU.
    CorrectionLineTableArray ecuLine {};
    UnpackCorrectionLineFromMap(ecuFuelMap(*state), ecuLine);
    // With a last value of 1 or less the expected gas could not be told from the floor value.
    ASSERT_GT(ecuLine[LineLastIndex], 1.0f);
    const qint32 offset = ecuBlockValues(*state, ExtendedSettings)[LineOffsetParameter];
    // Past the last breakpoint an entry of 0 stands for the line's last value.
    const auto lineAt = [&](int index) { return ecuLine[index] != 0.0f ? ecuLine[index] : ecuLine[LineLastIndex]; };

    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    QTest::mouseClick(line->CmdSwitch2Mappa, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    ASSERT_EQ(state->shell.CurrentPage, Pages::SimplifiedMap);

    const QByteArray map = ecuFuelMap(*state);
    ASSERT_EQ(map.size(), FuelMapLength);
    int longRows = 0;
    for (int r = 0; r < FuelMapRows; ++r) {
        // The axis byte is read as unsigned; as a signed char an index of 200 would become -56 and
        // the row would be skipped as short.
        const int index = static_cast<quint8>(state->map.InjTimeAxis[r]);
        if (index <= LineLastIndex)
            continue;
        ++longRows;
        const float t = float(index * 128);
        // With no offset the entry equals the line's value. For index 100, a line value of 160 and
        // an offset of 500, t is 12800, the gas time is 16000 + 500, and 16500 * 128 / 12800 gives
        // 165.
        const int expected = int(std::nearbyint((t * lineAt(index) / 128.0f + float(offset)) * 128.0f / t));
        ASSERT_GT(expected, 1) << "row " << r;
        for (int c = 0; c < FuelMapColumns; ++c)
            EXPECT_EQ(static_cast<quint8>(map[fuelMapIndex(r, c)]), expected) << "row " << r << " column " << c;
    }
    // An axis without long petrol times would skip every row and check nothing.
    EXPECT_GT(longRows, 0);
}

TEST_F(CalibrationOnStandIn, AnEcuSilentMidRunIsPutBackByTheReconnection)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
        const qint32 result = WaitCalibrationConditions(s);
        s.calibration.Settings = fastCalibrationSettings();
        return result;
    };
    // Returns a copy, so the lists kept below do not change when the run and the reconnection
    // refresh the blocks.
    const auto values = [&](int b) { return state->link.EcuBlocks[b].Values; };
    const auto withoutCounters = [](QList<qint32> block2) {
        for (int counter : {1, 3, 4, 7, 10, 11}) // fuel in use and the running counters
            block2[counter] = 0;
        return block2;
    };
    const QList<qint32> block2 = withoutCounters(values(Settings));
    const QList<qint32> block3 = values(GasParameters);
    const QList<qint32> block9 = values(PressureCompensation);
    const QList<qint32> block15 = values(ExtendedSettings);
    const QByteArray descriptor = state->map.MapDescriptor;
    const QByteArray map = state->map.FuelMap;
    const QByteArray rpmAxis = state->map.RpmAxisVector;
    const QByteArray timeAxis = state->map.InjTimeAxisVector;

    bool raised = false;
    bool silenced = false;
    bool onGasWhenSilenced = false;
    bool answersAgain = false;
    double interruptedAtReconnection = 0.0;
    operate([&] {
        const qint32 phase = state->calibration.AutoCalPhase;
        if (page->CmdCalOk->isEnabled() && phase < 2)
            page->CmdCalOk->click();
        if (page->cmd_retta->isVisible())
            page->cmd_retta->click();
        if (phase == 4 && !raised)
            raised = program.standIn.writeControl("rpm = 2600\n");
        // The ECU goes silent only once block 2 shows the switch at gas, so the restore has a
        // changed setting to put back as well.
        if (phase == 5 && !silenced && blockValue(*state, Settings, 0) == 3) {
            onGasWhenSilenced = true;
            silenced = program.standIn.writeControl("silent_after_frames = 0\n");
        }
        // The run reports the lost link and waits for the installer's cancel.
        if (silenced && state->link.server.LinkStatus != 1 && page->CmdCalCancel->isEnabled())
            page->CmdCalCancel->click();
        // The flag is read while the link is still connecting, before the ECU is allowed to
        // answer, because a completed restore sets it back to 0. The control text then ends the
        // silence and returns the engine to idle.
        if (silenced && !answersAgain && state->session.SessionState == SessionStates::Connecting) {
            interruptedAtReconnection = state->session.AutoCalInterrupted;
            answersAgain = program.standIn.writeControl("silent_after_frames = -1\nrpm = 850\n");
        }
    });
    page->CmdCalStart->click();
    // Waits for the second connection, not just for the end of the run: answersAgain is set only
    // during the reconnection, and no connect request may be left open.
    ASSERT_TRUE(waitFor(
        [&] {
            return answersAgain && state->session.SessionState == SessionStates::Online
                   && state->session.ConnectRequested == 0 && page->CmdCalStart->isEnabled();
        },
        180000));

    EXPECT_TRUE(onGasWhenSilenced);
    EXPECT_EQ(interruptedAtReconnection, -1.0); // the run left the write-back to the reconnection
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state->link.server.LinkMode, 0);
    // The restore's own re-reads of what the ECU now holds.
    EXPECT_EQ(withoutCounters(values(Settings)), block2);
    EXPECT_EQ(values(GasParameters), block3);
    EXPECT_EQ(values(PressureCompensation), block9);
    EXPECT_EQ(values(ExtendedSettings), block15);
    EXPECT_EQ(state->map.MapDescriptor, descriptor);
    EXPECT_EQ(state->map.FuelMap, map);
    EXPECT_EQ(state->map.RpmAxisVector, rpmAxis);
    EXPECT_EQ(state->map.InjTimeAxisVector, timeAxis);
}

} // namespace
