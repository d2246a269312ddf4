/*
 * Adjusts the gas offset at idle until the injection time measured on gas matches the petrol
 * reference, then has the result confirmed, built and stored. CalibrateIdle waits for idle speed
 * and lets the engine settle before runIdleLoop starts its cycles: idlePass collects samples,
 * endCycle judges their mean, and correctOffset writes a new offset when the mean is out of
 * tolerance. Sums and means are kept in state.calibration, the loop's counters in IdleLoop.
 * Helpers return GoOn to continue; another code ends the phase or, with Done, its current stage.
 */
#include "pages/calibration/calibration_idle.h"

#include "pages/calibration/calibration_build.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/calibration_store.h"
#include "pages/calibration/cylinder_check.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/map_data.h"
#include "link/operating_point.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "base/rgb_color.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace CalibrationResults;
using namespace EcuBlockIndex;

constexpr int LiveSpeed = 32;
constexpr int LivePressure = 33;
constexpr int RequestedFuel = 0;
constexpr int GasOffset = 6;
constexpr qint32 FuelGas = 3;
constexpr qint32 FuelPetrol = 0;

constexpr int SecondsLeftEntry = 8;
constexpr int IdleLoopEntry = 19;
constexpr int SamplingEntry = 20;
constexpr int ReturnToIdleEntry = 28;
constexpr int GasTimeLimitEntry = 30;
constexpr int RefusedEntry = 31;
constexpr int IdleDoneEntry = 32;
constexpr int ConfirmEntry = 45;

constexpr double PendingWaitUs = 10000.0;
constexpr double ConfirmWaitUs = 50000.0;
constexpr int GasTimeLimitPosition = 6;
constexpr int BaseOffsetPosition = 8;

constexpr RgbColor EnabledColor {0xC7, 0xD5, 0xFA}; // &HFAD5C7
constexpr RgbColor DisabledColor {0xDD, 0xDD, 0xDD};

// A phase result, or this while the phase goes on.
constexpr qint32 GoOn = -1;

const CalibrationSettings& settings(const CoreContext& state) { return state.calibration.Settings; }
bool allCylinders(const CoreContext& state) { return settings(state).AttivaTuttiICil != 0; }
bool petrolWhileIdling(const CoreContext& state) { return settings(state).PassaABenzinaQuandoTariIlMinimo != 0; }
FrmAutoTuningOps& page(CoreContext& state) { return *state.forms.FrmAutoTuning; }
double now(CoreContext& state) { return GetMicrosecondClock(state.clock); }
QString twoBreaks() { return QStringLiteral("\r\n\r\n"); }

// With both fuel settings on, the requested fuel moves from one value to the
// other; with only "all cylinders" on block 2 is read and left alone.
qint32 switchRequestedFuel(CoreContext& state, qint32 from, qint32 to)
{
    if (!allCylinders(state))
        return GoOn;
    if (!readCalibrationBlock(state, Settings))
        return LinkFailure;
    // CalibrateIdle asks for gas to petrol and runIdleLoop for petrol to gas. If the request is
    // not at the expected starting value, nothing is written.
    if (!petrolWhileIdling(state) || blockValue(state, Settings, RequestedFuel) != from)
        return GoOn;
    setBlockValue(state, Settings, RequestedFuel, to);
    return writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2) ? GoOn : LinkFailure;
}

// Cancel, the two reads and the key: the head of every pass.
qint32 passHead(CoreContext& state)
{
    // Cancel is tested first, so a cancelled run ends before more link traffic.
    if (state.calibration.AutoCalCancel)
        return Cancelled;
    if (!readCalibrationBlock(state, LiveData) || !readCalibrationBlock(state, Settings))
        return LinkFailure;
    return keyIsOn(state) ? GoOn : IgnitionKey;
}

qint32 speedWatchdog(CoreContext& state)
{
    return idleSpeedWatchdog(state) ? GoOn : EngineSpeed;
}

qint32 secondsLeft(CoreContext& state, double deadline)
{
    // The clock counts microseconds. Halves round to the even number, so 2.5 seconds left shows as
    // 2.
    return roundHalfEvenToInt((deadline - now(state)) / 1e6);
}

qint32 waitForIdle(CoreContext& state, double& deadline)
{
    const CalibrationSettings& s = settings(state);
    for (;;) {
        if (const qint32 r = passHead(state); r != GoOn)
            return r;
        page(state).LampeggioInTaratura(false);
        const QString text = tuneText(state, ReturnToIdleEntry);
        page(state).SetLblCalMsg(text);
        const qint32 rpm = blockValue(state, LiveData, LiveSpeed);
        // RpmMassimo at 0 switches this wait off: any speed is accepted and the deadline is the
        // present moment, so settle ends soon after its checks. Otherwise a speed of 950 under a
        // limit of 1000 with a wait of 5000 ms sets the deadline 5,000,000 microseconds ahead.
        if (rpm < s.RpmRitornoMinimo || s.RpmMassimo == 0) {
            const bool settleWait = s.RpmMassimo != 0 && rpm < s.RpmRitornoMinimo;
            deadline = now(state) + (settleWait ? s.AttesaRitornoMinimoMs * 1000.0 : 0.0);
            return GoOn;
        }
        page(state).SetLblCalMsg(text + QStringLiteral("\r\n") + QString::number(rpm) + QStringLiteral(" < ")
                                 + QString::number(s.RpmRitornoMinimo));
    }
}

// The checks stand before the deadline test, so they run at least once even when waitForIdle set
// no waiting time.
qint32 settle(CoreContext& state, double deadline)
{
    for (;;) {
        if (const qint32 r = passHead(state); r != GoOn)
            return r;
        if (const qint32 r = speedWatchdog(state); r != GoOn)
            return r;
        // Without the all-cylinders setting switchRequestedFuel changes nothing, so a petrol
        // request here would last through the loop. With it, the change to gas may still come in
        // runIdleLoop.
        if (blockValue(state, Settings, RequestedFuel) == FuelPetrol && !allCylinders(state))
            return WrongFuel;
        if (now(state) > deadline)
            return GoOn;
        page(state).LampeggioInTaratura(false);
        page(state).SetLblCalMsg(tuneText(state, ReturnToIdleEntry) + twoBreaks() + tuneText(state, SecondsLeftEntry)
                                 + QLatin1Char(' ') + QString::number(secondsLeft(state, deadline)));
        WaitMicroseconds(PendingWaitUs, state.clock);
    }
}

// Where the idle loop stands.
struct IdleLoop {
    qint32 tolerance = 0;         // T
    // -1 until the first tolerance has been met. endCycle uses this to choose the cycle limit and
    // to tell success from failure.
    qint32 previousTolerance = -1; // P
    qint32 outOfTolerance = 0;    // i
    qint32 inTolerance = 0;       // j
    qint32 samples = 0;           // k
    qint32 sample = 0;
    qint32 rpm = 0;
    double deadline = 0.0;
    // Once set it stays set: endCycle then ends the loop, and showIdleResult picks its text by it.
    bool refused = false;
};

// Resets the sums of one cycle. The tolerance, its counters and the deadline live on across
// cycles.
void clearCycle(CalibrationData& cal, IdleLoop& loop)
{
    cal.MeasuredPetrolTime = 0;
    loop.samples = 0;
    cal.IdlePressureAverage = 0;
    cal.IdlePressureCount = 0;
}

void showIdleUgelli(CoreContext& state)
{
    showUgelli(state, state.calibration.IdlePetrolTime, state.calibration.IdlePetrolTime);
}

void idlePass(CoreContext& state, IdleLoop& loop)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = settings(state);
    const QString head = tuneText(state, IdleLoopEntry) + twoBreaks();
    double wait = PendingWaitUs;
    // Until the deadline passes this shows a countdown, so a new offset can take effect before it
    // is measured. After it, each pass takes one sample.
    if (now(state) > loop.deadline) {
        loop.sample = GetAverageInjectionTime(state);
        // A running sum during the cycle; endCycle turns it into the mean.
        cal.MeasuredPetrolTime += loop.sample;
        ++loop.samples;
        cal.IdlePressureAverage += blockValue(state, LiveData, LivePressure);
        ++cal.IdlePressureCount;
        page(state).VisualizzaTempiCampionamentoGas(loop.sample, true);
        page(state).SetLblCalMsg(head + tuneText(state, SamplingEntry));
        writeCalibrationLog(state, calibrationSampleLine(state, loop.samples, loop.sample, loop.rpm,
                                                         blockValue(state, Settings, GasOffset)));
        wait = s.FreqCampioniCorrMinimoMs * 1000.0;
    } else {
        page(state).SetLblCalMsg(head + tuneText(state, SecondsLeftEntry) + QLatin1Char(' ')
                                 + QString::number(secondsLeft(state, loop.deadline)));
    }
    WaitMicroseconds(wait, state.clock);
}

bool lineMode(const CoreContext& state)
{
    return (byteAt(state.map.MapDescriptor, MapDescriptorFlagsByte) & MapFlagCorrectionLine) != 0;
}

// A correction and its write; false on a link failure.
bool correctOffset(CoreContext& state, IdleLoop& loop)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = settings(state);
    const qint32 offset = blockValue(state, Settings, GasOffset);
    // The mean and offset go in as they are now; both change further down, so the correction has
    // to be worked out first.
    qint32 correction = idleCorrection(cal.MeasuredPetrolTime, cal.IdlePetrolTime, s.StepDiCorrezioneMinimoPct,
                                       s.MassimaCorrezioneMinimoUs, offset, lineMode(state));
    bool ok = true;
    CheckCylinderInjectionTimes(state, correction, ok);
    // A refusal is just noted here. The correction is still written, and endCycle then ends the
    // loop as done.
    if (!ok)
        loop.refused = true;
    setBlockValue(state, Settings, GasOffset, offset + correction);
    if (!writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2))
        return false;
    cal.MeasuredPetrolTime = 0;
    // Replaces the deadline set by endCycle, because a changed offset has its own waiting time.
    loop.deadline = now(state) + s.AttesaCorrInjMs * 1000.0;
    cal.IdlePressureAverage = 0;
    cal.IdlePressureCount = 0;
    // Sample number 0 sets a correction apart from the samples in the log, which count from 1.
    writeCalibrationLog(state, calibrationSampleLine(state, 0, loop.sample, loop.rpm, offset + correction));
    return true;
}

// The end of a cycle: GoOn for the next cycle, Done when the loop is done,
// or a failure.
qint32 endCycle(CoreContext& state, IdleLoop& loop)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = settings(state);
    loop.deadline = now(state) + s.AttesaCorrMinimoMs * 1000.0;
    // samples is at least 1 here, because runIdleLoop calls this only once the count has passed a
    // limit that is not negative.
    cal.MeasuredPetrolTime = roundHalfEvenToInt(static_cast<double>(cal.MeasuredPetrolTime) / loop.samples);
    const double pressureSum = cal.IdlePressureAverage;
    cal.IdlePressureAverage = cal.IdlePressureCount > 0 ? roundHalfEvenToInt(pressureSum / cal.IdlePressureCount) : 0;
    page(state).VisualizzaTempiCampionamentoGas(cal.MeasuredPetrolTime, false);
    const double measured = cal.MeasuredPetrolTime;
    // The band is a share of the measured mean, not of the reference. At 5 percent a mean of 4000
    // allows 200, so a reference of 3850 is within it and one of 3750 is not.
    if (loop.tolerance / 100.0 * measured >= std::abs(measured - cal.IdlePetrolTime)) {
        ++loop.inTolerance;
        if (loop.inTolerance < s.CicliInTolleranzaMinimo)
            return GoOn;
        if (loop.tolerance <= 1)
            return Done;
        // Enough good cycles in a row narrow the tolerance by one point, say from 3 to 2, and both
        // counters start again. At 1 or below the loop is done.
        loop.previousTolerance = loop.tolerance;
        --loop.tolerance;
        loop.inTolerance = 0;
        loop.outOfTolerance = 0;
        return GoOn;
    }
    // A bad cycle breaks the row of good ones, but a good cycle does not reset the bad count; that
    // happens when the tolerance narrows.
    loop.inTolerance = 0;
    ++loop.outOfTolerance;
    const qint32 limit = loop.previousTolerance == -1 ? s.MaxCicliNonInTolleranzaMinimo
                                                      : s.MaxCicliSottoTolleranzaNonInTolleranza;
    // Once a wider tolerance has been met, failing to reach the narrower one still counts as done.
    // Failing at the first tolerance is NoConvergence.
    if (loop.outOfTolerance > limit)
        return loop.previousTolerance != -1 ? Done : NoConvergence;
    if (!correctOffset(state, loop))
        return LinkFailure;
    return loop.refused ? Done : GoOn;
}

qint32 runIdleLoop(CoreContext& state, IdleLoop& loop)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = settings(state);
    page(state).LampeggioInTaratura(true);
    page(state).VisualizzaTempiCampionamentoBenzina(cal.IdlePetrolTime, false);
    writeCalibrationLog(state, QStringLiteral("Tara al minimo"));
    // Set from the settings at the start of the loop; from here on endCycle alone lowers it.
    loop.tolerance = s.TolleranzaInCorrezioneMinimoPct;
    loop.deadline = now(state) + s.AttesaCorrMinimoMs * 1000.0;
    clearCycle(cal, loop);
    if (const qint32 r = switchRequestedFuel(state, FuelPetrol, FuelGas); r != GoOn)
        return r;
    // A negative count means cycles of one sample, never a cycle of none.
    const qint32 lastSample = sampleCountSetting(s.NumCampioniCorrMinimo);
    for (;;) {
        if (const qint32 r = passHead(state); r != GoOn)
            return r;
        showIdleUgelli(state);
        if (const qint32 r = speedWatchdog(state); r != GoOn)
            return r;
        loop.rpm = blockValue(state, LiveData, LiveSpeed);
        idlePass(state, loop);
        // The cycle ends when the count exceeds lastSample: with 9, ten samples are taken; with 0,
        // one.
        if (loop.samples <= lastSample)
            continue;
        if (const qint32 r = endCycle(state, loop); r != GoOn)
            return r;
        // Reached only when another cycle follows. On Done the function has returned before this,
        // so the mean is still there for showIdleResult, unless a refused correction has already
        // zeroed it.
        clearCycle(cal, loop);
    }
}

void setOkButton(CoreContext& state, bool enabled)
{
    page(state).SetCmdCalOkEnabled(enabled);
    page(state).SetCmdCalOkBackColor(enabled ? EnabledColor : DisabledColor);
}

void showIdleResult(CoreContext& state, const IdleLoop& loop)
{
    CalibrationData& cal = state.calibration;
    page(state).VisualizzaTempiCampionamentoGas(cal.MeasuredPetrolTime, false);
    page(state).VisualizzaTempiCampionamentoBenzina(cal.IdlePetrolTime, false);
    showIdleUgelli(state);
    page(state).SetLblCalMsg(QString());
    QString text;
    qint32 limit = 0;
    // Offset plus measured time is compared with the injector's limit: 900 + 4200 = 5100 is over a
    // limit of 5000. This warning goes before the refusal text, and neither stops the run.
    if (injectorGasTimeLimit(state, limit) && blockValue(state, Settings, GasOffset) + cal.MeasuredPetrolTime > limit)
        text = tuneText(state, GasTimeLimitEntry) + twoBreaks();
    else if (loop.refused)
        text = tuneText(state, RefusedEntry) + twoBreaks();
    page(state).SetLblCalMsg(text + tuneText(state, IdleDoneEntry) + twoBreaks() + tuneText(state, ConfirmEntry)
                             + QStringLiteral(" <") + page(state).CmdCalOkCaption() + QStringLiteral(">"));
    page(state).SetLblCalStep(phaseProgressText(state, cal.AutoCalPhase + 1));
    page(state).SetPRG_AvanzamentoValue(page(state).PRG_AvanzamentoMax());
    setOkButton(state, true);
}

qint32 waitForConfirmation(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    // A press left from an earlier step must not confirm a result that has just appeared.
    cal.AutoCalOkPressed = false;
    for (;;) {
        // Tested before OK, so cancel wins if both are set.
        if (cal.AutoCalCancel) {
            setOkButton(state, false);
            return Cancelled;
        }
        if (cal.AutoCalOkPressed)
            break;
        // The values are not used here; the read makes a lost link end the wait.
        if (!readCalibrationBlock(state, LiveData))
            return LinkFailure;
        WaitMicroseconds(ConfirmWaitUs, state.clock);
    }
    setOkButton(state, false);
    return Done;
}

const TypeRecord* selectedInjectorType(const CoreContext& state)
{
    const qint32 k = state.calibration.SelectedInjectorType;
    const auto& types = state.startup.config.InjectorTypes;
    // Null for -1 or an index past the list, so callers must test it. Otherwise it points into the
    // configuration's list.
    return k >= 0 && k < types.size() ? &types[k] : nullptr;
}

} // namespace

qint32 idleCorrection(qint32 measured, qint32 reference, qint32 stepPercent, qint32 maxCorrection, qint32 offset,
                      bool lineMode)
{
    // Positive when the mean on gas is above the reference. Measured 4000, reference 3600 and a
    // step of 50 percent give 200; a maximum of 150 cuts that to 150.
    qint32 correction = roundHalfEvenToInt(stepPercent / 100.0 * (measured - reference));
    if (std::abs(correction) > maxCorrection)
        correction = correction < 0 ? -maxCorrection : maxCorrection;
    // A line offset must not go below 0. Offset 100 with a correction of -150 takes -100 instead
    // and ends at 0; in map mode it may go to -50.
    if (lineMode && offset + correction < 0)
        correction = -offset;
    return correction;
}

bool idleSpeedWatchdog(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    if (!engineSpeedTooLow(state, settings(state).RpmMinimi)) {
        cal.CalibrationStallCount = 10;
        return true;
    }
    // The count goes from 10 to -1 over eleven low readings in a row, and the twelfth reports the
    // stall. One reading that is not too low starts it again.
    if (cal.CalibrationStallCount < 0)
        return false;
    --cal.CalibrationStallCount;
    return true;
}

bool injectorGasTimeLimit(const CoreContext& state, qint32& limit)
{
    const TypeRecord* type = selectedInjectorType(state);
    // limit is left as it was when this returns false, so it may be used only after true.
    if (!type)
        return false;
    limit = type->Values[GasTimeLimitPosition];
    return true;
}

qint32 injectorBaseOffset(const CoreContext& state)
{
    const TypeRecord* type = selectedInjectorType(state);
    // Without a selected type the base is 0, and buildLine then puts the whole offset into the
    // line offset.
    return type ? type->Values[BaseOffsetPosition] : 0;
}

qint32 CalibrateIdle(CoreContext& state)
{
    showPhaseProgress(state);
    page(state).VisualizzaTempiCampionamentoGas(0, false);
    page(state).VisualizzaTempiCampionamentoBenzina(0, false);
    if (const qint32 r = switchRequestedFuel(state, FuelGas, FuelPetrol); r != GoOn)
        return r;
    double deadline = 0.0;
    if (const qint32 r = waitForIdle(state, deadline); r != GoOn)
        return r;
    // Must follow waitForIdle, which sets the deadline, and precede the loop, so that sampling
    // starts from a settled idle.
    if (const qint32 r = settle(state, deadline); r != GoOn)
        return r;
    IdleLoop loop;
    if (const qint32 r = runIdleLoop(state, loop); r != Done)
        return r;
    showIdleResult(state, loop);
    // Building starts only after OK; a cancel up to here returns without touching the map or
    // storing a result.
    if (const qint32 r = waitForConfirmation(state); r != Done)
        return r;
    // A failed build returns here, so StoreCalibrationResults is not called with a partly built
    // map or line.
    if (const qint32 r = BuildCalibrationResult(state); r != Done)
        return r;
    return StoreCalibrationResults(state);
}
