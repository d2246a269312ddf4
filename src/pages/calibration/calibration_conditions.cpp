/*
 * Holds the calibration back until the engine runs on petrol, is warm enough, and the injector
 * type and calibration type have been chosen. ConditionsWait::run takes these steps in a fixed
 * order; each polls the ECU blocks and leaves with true, or with false and a result code. Cancel,
 * OK and the chosen type arrive through state.calibration, which is changed from outside while the
 * steps poll. The steps set no time limit of their own, so a condition that is not met keeps the
 * wait going until it is cancelled or a check fails.
 */
#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_settings_file.h"
#include "pages/calibration/calibration_steps.h"

#include "link/ecu_procedures.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "base/rgb_color.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

namespace {

using namespace CalibrationResults;
using namespace EcuBlockIndex;

constexpr int EngineOffEntry = 3;
constexpr int TooColdEntry = 6;
constexpr int InjectorTypeEntry = 9;
constexpr int WaitingEntry = 18;
constexpr int CalibrationTypeEntry = 52;
constexpr int PendingChangeoverEntry = 16; // counted from the dictionary's start

constexpr double ShortWaitUs = 50000.0;
constexpr double PassWaitUs = 100000.0;
constexpr double ToggleSettleUs = 2000000.0;

constexpr RgbColor ActiveColor {199, 213, 250};
constexpr RgbColor InactiveColor {221, 221, 221};
constexpr RgbColor BlinkColor {151, 165, 202};

// Must differ from the real types 0, 1 and 2, since 0 is a valid choice.
constexpr qint32 NotChosen = 255;

// Serves one run and keeps references into the context, so the context and its FrmAutoTuning page
// must exist for as long as it does.
class ConditionsWait {
public:
    explicit ConditionsWait(CoreContext& state)
        : state_(state)
        , cal_(state.calibration)
        , page_(*state.forms.FrmAutoTuning)
    {
    }

    qint32 run()
    {
        qint32 result = Done;
        // The || chain stops at the first step that returns false, and that step has already put
        // its code in result. Later steps rely on earlier ones, such as the settings loaded by
        // waitForEngine.
        if (!waitForEngine(result) || !waitForPetrol(result) || !checkPetrolRun(result)
            || !waitForTemperature(result) || !waitForInjectorType(result) || !waitForCalibrationType(result)) {
            // Also needed on failure, since the run may end in the middle of a choice with the
            // type buttons showing.
            putChoiceBack();
            return result;
        }
        putChoiceBack();
        return Done;
    }

private:
    void wait(double us) { WaitMicroseconds(us, state_.clock); }
    void message(const QString& text) { page_.SetLblCalMsg(text); }
    qint32 live(int index) const { return blockValue(state_, LiveData, index); }
    bool keyOn() const { return live(37) & 1; }
    bool running() const { return keyOn() && live(32) >= cal_.Settings.RpmMinimi; }

    bool liveRead(qint32& result)
    {
        // Both blocks are refreshed together, because the steps judge speed and key from LiveData
        // and fuel from Settings.
        if (readCalibrationBlock(state_, LiveData) && readCalibrationBlock(state_, Settings))
            return true;
        result = LinkFailure;
        return false;
    }
    bool cancelled(qint32& result)
    {
        if (!cal_.AutoCalCancel)
            return false;
        result = Cancelled;
        return true;
    }
    // From a good check the 12th bad one in a row ends the phase.
    bool speedHolds(qint32& result)
    {
        const qint32 rpm = live(32);
        // A speed of 0 counts as bad even when RpmMinimi is 0.
        if (rpm != 0 && rpm >= cal_.Settings.RpmMinimi) {
            cal_.CalibrationStallCount = 10;
            return true;
        }
        // Eleven bad passes take the count from 10 down to -1 and are tolerated; the next one
        // finds it below 0 and fails. One good pass in between starts again at 10.
        if (cal_.CalibrationStallCount < 0) {
            result = EngineSpeed;
            return false;
        }
        --cal_.CalibrationStallCount;
        return true;
    }
    // The checks of every pass from the fifth step on.
    bool enginePass(qint32& result)
    {
        if (!liveRead(result))
            return false;
        // Key off ends the phase at once, while a low speed is given several passes to recover.
        if (!keyOn()) {
            result = IgnitionKey;
            return false;
        }
        if (!speedHolds(result))
            return false;
        // This pause also sets how long a stall is tolerated: eleven passes of 100 ms are at least
        // 1.1 seconds.
        wait(PassWaitUs);
        return true;
    }
    void blinkShape()
    {
        shapeLit_ = !shapeLit_;
        page_.SetShape1BorderColor(shapeLit_ ? BlinkColor : ActiveColor);
    }

    bool waitForEngine(qint32& result)
    {
        cal_.UgelliDisplayBase = 0;
        showPhaseProgress(state_);
        message(tuneText(state_, WaitingEntry));
        cal_.CalibrationBackup.clear();
        // An earlier interrupted run's restore has nothing left to restore.
        state_.session.AutoCalInterrupted = 0.0;
        // running() needs RpmMinimi before the fuel kind is known, so the settings are loaded here
        // with false and again in checkPetrolRun with the kind found.
        LoadCalibrationSettings(state_, state_.startup.paths.CalibrationSettingsPath, false);
        for (;;) {
            wait(ShortWaitUs);
            if (!liveRead(result))
                return false;
            if (!running()) {
                // Requested fuel is 3 while value 1 is still 0: the changeover is pending, and the
                // step waits for it to end before waitForPetrol toggles the switch.
                message(tuneText(state_, EngineOffEntry));
            } else if (blockValue(state_, Settings, 0) == 3 && blockValue(state_, Settings, 1) == 0) {
                showPhaseProgress(state_);
                message(dictionaryText(state_, PendingChangeoverEntry));
                page_.LampeggioInTaratura(false);
            } else {
                return true;
            }
            wait(ShortWaitUs);
            if (cancelled(result))
                return false;
        }
    }

    bool waitForPetrol(qint32& result)
    {
        showPhaseProgress(state_);
        message(tuneText(state_, WaitingEntry));
        page_.LampeggioInTaratura(true);
        for (;;) {
            wait(ShortWaitUs);
            // The first pass uses the block that waitForEngine read last. After a toggle and its
            // two-second pause the block is read again, so a request still at 3 is toggled once
            // more on the next pass.
            if (blockValue(state_, Settings, 0) == 3) {
                if (!ToggleSwitchState(state_)) {
                    result = LinkFailure;
                    return false;
                }
                wait(ToggleSettleUs);
            }
            wait(ShortWaitUs);
            if (cancelled(result) || !liveRead(result))
                return false;
            if (!running())
                message(tuneText(state_, EngineOffEntry));
            else if (blockValue(state_, Settings, 1) != 3)
                return true;
        }
    }

    bool checkPetrolRun(qint32& result)
    {
        // Stays -1 if the check below fails, so the fuel kind then reads as unknown.
        cal_.CalibrationFuelCng = -1;
        message(QString());
        if (cancelled(result) || !enginePass(result))
            return false;
        // Gives 0 or 0x20, not 0 or 1, hence the comparison with 0 below. enginePass does not
        // refresh this block, so the value is from an earlier read.
        cal_.CalibrationFuelCng = blockValue(state_, GasParameters, 33) & 0x20;
        LoadCalibrationSettings(state_, state_.startup.paths.CalibrationSettingsPath, cal_.CalibrationFuelCng != 0);
        return true;
    }

    bool waitForTemperature(qint32& result)
    {
        for (;;) {
            wait(ShortWaitUs);
            if (cancelled(result) || !liveRead(result))
                return false;
            const qint32 lowest = cal_.Settings.TempTaratura;
            // A stopped engine does not end this step; it changes the message and the wait goes
            // on. With a limit of 60, an engine at 55 shows "(< 60)".
            if (running() && live(42) >= lowest)
                return true;
            if (running())
                message(tuneText(state_, TooColdEntry) + QStringLiteral(" (< ") + QString::number(lowest)
                        + QStringLiteral(")"));
            else
                message(tuneText(state_, EngineOffEntry));
        }
    }

    // The lowest index of the injector types with the selected identifier.
    qint32 chosenInjectorType()
    {
        const std::optional<qint32> id = page_.CmbTipoInjSelectedTypeId();
        if (!id)
            return -1;
        const QList<TypeRecord>& types = state_.startup.config.InjectorTypes;
        for (qint32 i = 0; i < types.size(); ++i) {
            if (types[i].Values[1] == *id)
                return i;
        }
        return -1;
    }

    bool waitForInjectorType(qint32& result)
    {
        cal_.SelectedInjectorType = -1;
        page_.SetCmdCalOkEnabled(true);
        page_.SetCmdCalOkBackColor(ActiveColor);
        // Drops an earlier press, so that the one counted is made during this step.
        cal_.AutoCalOkPressed = false;
        page_.SetCmbTipoInjEnabled(true);
        message(tuneText(state_, InjectorTypeEntry) + QStringLiteral(" <") + page_.CmdCalOkCaption()
                + QStringLiteral(">"));
        for (;;) {
            blinkShape();
            if (cancelled(result))
                return false;
            if (cal_.AutoCalOkPressed) {
                cal_.AutoCalOkPressed = false;
                // OK without a usable selection gives -1 again, and the loop goes on waiting for
                // another press.
                cal_.SelectedInjectorType = chosenInjectorType();
            }
            // Runs after the choice is taken, so even a valid choice passes on only with the link,
            // key and speed in order.
            if (!enginePass(result))
                return false;
            if (cal_.SelectedInjectorType >= 0)
                return true;
        }
    }

    bool easyOffered() const
    {
        // The easy type needs generation 0, 1 or 2 and both block bits clear; a negative
        // generation rules it out too.
        const qint32 generation = state_.session.HardwareGeneration;
        return generation >= 0 && generation <= 2 && !(blockValue(state_, ExtendedSettings, 5) & 0x08)
               && !(blockValue(state_, GasParameters, 33) & 0x40);
    }

    bool waitForCalibrationType(qint32& result)
    {
        cal_.CalibrationType = NotChosen;
        page_.SetCmdCalOkEnabled(false);
        page_.SetCmdCalOkBackColor(ActiveColor);
        cal_.AutoCalOkPressed = false;
        page_.SetCmbTipoInjVisible(false);
        page_.SetLBL_IniettoreVisible(false);
        page_.SetCmd_mappaVisible(true);
        page_.SetCmd_rettaVisible(true);
        page_.SetCmd_EasyVisible(easyOffered());
        message(tuneText(state_, CalibrationTypeEntry));
        for (;;) {
            blinkShape();
            if (cancelled(result) || !enginePass(result))
                return false;
            if (cal_.CalibrationType != NotChosen)
                return true;
        }
    }

    // Undoes what the two choice steps did to the page. It sets fixed states rather than saved
    // ones, so it can run even if neither step was reached.
    void putChoiceBack()
    {
        page_.SetCmbTipoInjEnabled(false);
        page_.SetCmdCalOkEnabled(false);
        page_.SetCmdCalOkBackColor(InactiveColor);
        page_.SetCmbTipoInjVisible(true);
        page_.SetLBL_IniettoreVisible(true);
        page_.SetCmd_rettaVisible(false);
        page_.SetCmd_mappaVisible(false);
        page_.SetCmd_EasyVisible(false);
        page_.SetShape1BorderColor(ActiveColor);
    }

    CoreContext& state_;
    CalibrationData& cal_;
    FrmAutoTuningOps& page_;
    bool shapeLit_ = false;
};

} // namespace

qint32 WaitCalibrationConditions(CoreContext& state)
{
    // The idle phase's watchdog uses the same counter, so a count left by an earlier run must not
    // shorten the tolerance here.
    state.calibration.CalibrationStallCount = 10;
    return ConditionsWait(state).run();
}
