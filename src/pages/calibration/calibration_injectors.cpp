/*
 * Trims the gas-time offset until the petrol time measured on gas meets HighRpmPetrolTime, which
 * has to be known beforehand. CalibrateInjectors sets the cylinder states, switches to gas and
 * runs calibrateCylinder, which repeats injectorPass to collect samples and endOfCycle to average
 * and correct them. The steps share the block copies in CoreContext, so blocks are read again
 * before they are changed and written. cal.MeasuredPetrolTime is a running sum during a cycle and
 * the average at its end. All cylinders share one offset, so each starts from what the one before
 * it left.
 */
#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/cylinder_check.h"

#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/map_data.h"
#include "link/operating_point.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace CalibrationResults;
using namespace EcuBlockIndex;

constexpr int LiveSpeed = 32;
constexpr int LivePressure = 33;
constexpr int CylinderCount = 1;
constexpr int GasOffset = 6;
constexpr int MaxCylinders = 8;
constexpr int SecondsLeftEntry = 8;
constexpr int HoldSpeedEntry = 24;
constexpr int SwitchingToGasEntry = 25;
constexpr int CalibratingEntry = 26;
constexpr int CylinderEntry = 27;
constexpr int HoldSpeedTailEntry = 51;
constexpr double GasPollWaitUs = 400000.0;
constexpr double PendingWaitUs = 10000.0;

// The states lie in falling order: cylinder 1 is value 16, cylinder 8 is value 9.
int injectorStateIndex(int cylinder) { return 17 - cylinder; }

bool allCylindersAtOnce(const CoreContext& state) { return state.calibration.Settings.AttivaTuttiICil != 0; }

bool prepareInjectorStates(CoreContext& state)
{
    if (!readCalibrationBlock(state, GasParameters))
        return false;
    const qint32 cylinders = blockValue(state, GasParameters, CylinderCount);
    // All eight states are written, so none from an earlier run stays on. With 4 cylinders taken
    // one at a time, value 16 becomes 1 and values 9 to 15 become 0; all at once, values 13 to 16
    // become 1.
    for (int c = 1; c <= MaxCylinders; ++c) {
        const bool enabled = c == 1 || (allCylindersAtOnce(state) && cylinders >= c);
        setBlockValue(state, GasParameters, injectorStateIndex(c), enabled ? 1 : 0);
    }
    // Reading back leaves the local copy with what the ECU holds, and CalibrateInjectors later
    // takes the cylinder count from that copy.
    return writeCalibrationBlock(state, GasParameters, CMD_WRITE_BLK3) && readCalibrationBlock(state, GasParameters);
}

// Asks for gas with the starting offset until the ECU runs on gas.
qint32 switchToGas(CoreContext& state, qint32 startingOffset)
{
    CalibrationData& cal = state.calibration;
    // There is no limit on the attempts: the loop ends on gas, on cancel or on a link failure.
    // Cancel is looked at once per round, so it can take the three waits of 0.4 s plus the link
    // time to act.
    for (;;) {
        state.forms.FrmAutoTuning->SetLblCalMsg(tuneText(state, SwitchingToGasEntry));
        if (cal.AutoCalCancel)
            return Cancelled;
        if (!readCalibrationBlock(state, Settings))
            return LinkFailure;
        setBlockValue(state, Settings, 0, 3);
        // The bit is merged into the value just read, so the other bits keep their state.
        setBlockValue(state, Settings, 2, blockValue(state, Settings, 2) | 0x02);
        setBlockValue(state, Settings, GasOffset, startingOffset);
        if (!writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2))
            return LinkFailure;
        // Only the last of the three reads decides, which gives the ECU at least 1.2 s before the
        // request is repeated.
        for (int i = 0; i < 3; ++i) {
            WaitMicroseconds(GasPollWaitUs, state.clock);
            if (!readCalibrationBlock(state, Settings))
                return LinkFailure;
        }
        if (blockValue(state, Settings, 1) == 3)
            return Done;
    }
}

// Brings the next cylinder in: enabled, then switching.
bool addCylinder(CoreContext& state, int cylinder)
{
    // Each value needs its own write, as the ECU has to receive 1 before 2. The block is read
    // again in between, so the second write starts from current values.
    for (qint32 value : {1, 2}) {
        if (!readCalibrationBlock(state, GasParameters))
            return false;
        setBlockValue(state, GasParameters, injectorStateIndex(cylinder), value);
        if (!writeCalibrationBlock(state, GasParameters, CMD_WRITE_BLK3))
            return false;
    }
    return readCalibrationBlock(state, GasParameters);
}

bool pressureInsideCompensation(const CoreContext& state)
{
    const EcuBlock* b9 = state.link.EcuBlocks.size() > PressureCompensation
                             ? &state.link.EcuBlocks[PressureCompensation]
                             : nullptr;
    // A last-but-one value of 0 or less means there is no range to check, and so does a missing or
    // too short block. The size test comes first because it keeps the index from going below 0.
    if (!b9 || b9->Values.size() < 2 || b9->Values[b9->Values.size() - 2] <= 0)
        return true;
    const qint32 pressure = blockValue(state, LiveData, LivePressure);
    // Values 0 and 28 are the ends of the range, and a pressure equal to either is still inside.
    return blockValueOr(*b9, 0) <= pressure && pressure <= blockValueOr(*b9, 28);
}

QString samplingText(CoreContext& state, int cylinder)
{
    const CalibrationSettings& s = state.calibration.Settings;
    QString text = tuneText(state, CalibratingEntry) + QStringLiteral("\r\n\r\n");
    if (allCylindersAtOnce(state))
        return text + tuneText(state, HoldSpeedEntry) + QLatin1Char(' ')
               + QString::number(s.RpmMassimo + s.DeltaVisualizzazioneRPMMax) + QLatin1Char(' ')
               + tuneText(state, HoldSpeedTailEntry);
    return text + tuneText(state, CylinderEntry) + QLatin1Char(' ') + QString::number(cylinder);
}

QString pendingText(CoreContext& state, double secondsLeft)
{
    return tuneText(state, CalibratingEntry) + QStringLiteral("\r\n\r\n") + tuneText(state, SecondsLeftEntry)
           + QLatin1Char(' ') + QString::number(roundHalfEvenToInt(secondsLeft));
}

qint32 passCondition(CoreContext& state)
{
    // The order decides which code is reported when several conditions fail at once: with the key
    // off and the engine stopped, the result is IgnitionKey, not EngineSpeed.
    if (!keyIsOn(state))
        return IgnitionKey;
    if (engineSpeedTooLow(state, state.calibration.Settings.RpmMinimi))
        return EngineSpeed;
    if (blockValue(state, Settings, 0) == 0)
        return WrongFuel;
    return Done;
}

// Where one cylinder's calibration stands.
struct CylinderProgress {
    int cylinder = 0;
    qint32 cycles = 0;      // finished cycles that did not end the cylinder
    qint32 inTolerance = 0; // consecutive cycles in tolerance
    qint32 samples = 0;     // in the current cycle
    qint32 sample = 0;      // the last one
    qint32 rpm = 0;         // of the current pass
    // Clock time in microseconds up to which passes only wait and take no sample.
    double deadline = 0.0;
};

// A phase result, or this while the cylinder goes on.
constexpr qint32 GoOn = -1;

// One pass: the live blocks and the conditions, then a sample once the
// deadline has passed, then the wait.
qint32 injectorPass(CoreContext& state, CylinderProgress& p)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    if (cal.AutoCalCancel)
        return Cancelled;
    // Both blocks are fresh in every pass: passCondition judges them, and correctOffset later adds
    // its correction to the offset read here.
    if (!readCalibrationBlock(state, LiveData) || !readCalibrationBlock(state, Settings))
        return LinkFailure;
    showUgelli(state, cal.IdlePetrolTime, cal.HighRpmPetrolTime);
    if (const qint32 condition = passCondition(state))
        return condition;
    p.rpm = blockValue(state, LiveData, LiveSpeed);
    const double now = GetMicrosecondClock(state.clock);
    double wait = PendingWaitUs;
    page.LampeggioInTaratura(true);
    if (now > p.deadline) {
        p.sample = GetAverageInjectionTime(state);
        // This adds to the sum that endOfCycle divides by p.samples, so the two must change
        // together.
        cal.MeasuredPetrolTime += p.sample;
        ++p.samples;
        page.VisualizzaTempiCampionamentoGas(p.sample, true);
        page.SetLblCalMsg(samplingText(state, p.cylinder));
        writeCalibrationLog(state, calibrationSampleLine(state, p.samples, p.sample, p.rpm,
                                                         blockValue(state, Settings, GasOffset)));
        // The setting is in milliseconds and the wait in microseconds. It spaces the samples,
        // while a pending pass waits only 10 ms so that the countdown and cancel stay responsive.
        wait = cal.Settings.FreqCampioniCorrInjMs * 1000.0;
    } else {
        page.SetLblCalMsg(pendingText(state, (p.deadline - now) / 1'000'000.0));
    }
    WaitMicroseconds(wait, state.clock);
    return GoOn;
}

// Corrects the offset after a cycle out of tolerance and writes it.
qint32 correctOffset(CoreContext& state, CylinderProgress& p)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = cal.Settings;
    // p.cycles counts the cycles finished before this one, including those in tolerance. With a
    // limit of 10, the cycles numbered 1 to 11 may still correct, and the twelfth gives
    // NoConvergence if it is out of tolerance.
    if (p.cycles > s.MaxCicliNonInTolleranzaInj)
        return NoConvergence;
    // Cycles in tolerance must follow each other, so one outside starts the count again.
    p.inTolerance = 0;
    const qint32 offset = blockValue(state, Settings, GasOffset);
    const bool lineMode = (byteAt(state.map.MapDescriptor, MapDescriptorFlagsByte) & MapFlagCorrectionLine) != 0;
    qint32 correction = injectorCorrection(cal.MeasuredPetrolTime, cal.HighRpmPetrolTime, s.StepDiCorrezioneInjPct,
                                           s.MassimaCorrezioneInjUs, offset, lineMode);
    bool ok = true;
    CheckCylinderInjectionTimes(state, correction, ok);
    // A refused correction is no failure: the cylinder ends with this cycle.
    if (!ok)
        p.inTolerance = s.CicliInTolleranzaInj;
    // The write also takes place after a refusal; only the return below ends the cylinder.
    setBlockValue(state, Settings, GasOffset, offset + correction);
    if (!writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2))
        return LinkFailure;
    writeCalibrationLog(state, calibrationSampleLine(state, p.samples, p.sample, p.rpm, offset + correction));
    // The count was set to 0 above, so with a setting over 0 it matches only after a refusal.
    return p.inTolerance == s.CicliInTolleranzaInj ? Done : GoOn;
}

// The cycle's average against the reference: Done when the cylinder is
// done, a failure, or GoOn with the next cycle started.
qint32 endOfCycle(CoreContext& state, CylinderProgress& p)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = cal.Settings;
    // The settling time of the next cycle runs from here, so the time spent writing a correction
    // is part of it.
    p.deadline = GetMicrosecondClock(state.clock) + s.AttesaCorrInjMs * 1000.0;
    // From here to the reset at the end the field holds the average, which correctOffset relies
    // on.
    cal.MeasuredPetrolTime = roundHalfEvenToInt(static_cast<double>(cal.MeasuredPetrolTime) / p.samples);
    state.forms.FrmAutoTuning->VisualizzaTempiCampionamentoGas(cal.MeasuredPetrolTime, false);
    if (!pressureInsideCompensation(state))
        return PressureOutOfRange;
    // The tolerance is a share of the cycle's average, not of the reference.
    const double difference = std::abs(static_cast<double>(cal.MeasuredPetrolTime) - cal.HighRpmPetrolTime);
    // With an average of 4000 and 5 percent the difference may be 200: a reference of 3850 is in
    // tolerance, one of 3750 is not.
    if (difference <= s.TolleranzaInCorrezioneInjPct / 100.0 * cal.MeasuredPetrolTime) {
        if (++p.inTolerance >= s.CicliInTolleranzaInj)
            return Done;
    } else if (const qint32 result = correctOffset(state, p); result != GoOn) {
        return result;
    }
    ++p.cycles;
    // Sum and count restart together; a leftover sum would raise the next average.
    cal.MeasuredPetrolTime = 0;
    p.samples = 0;
    return GoOn;
}

qint32 calibrateCylinder(CoreContext& state, int cylinder)
{
    CalibrationData& cal = state.calibration;
    const CalibrationSettings& s = cal.Settings;
    // A cycle takes one sample more than the setting.
    const qint32 samplesPerCycle = sampleCountSetting(s.NumCampioniCorrInj);
    CylinderProgress p;
    p.cylinder = cylinder;
    // The first cycle waits PrimaAttesaMs on top of the usual settling time; later deadlines, set
    // by endOfCycle, leave it out.
    p.deadline = GetMicrosecondClock(state.clock) + (s.PrimaAttesaMs + s.AttesaCorrInjMs) * 1000.0;
    cal.MeasuredPetrolTime = 0;
    writeCalibrationLog(state, QStringLiteral("Cilindro n. ") + QString::number(cylinder));
    for (;;) {
        if (const qint32 result = injectorPass(state, p); result != GoOn)
            return result;
        if (p.samples <= samplesPerCycle)
            continue;
        if (const qint32 result = endOfCycle(state, p); result != GoOn)
            return result;
    }
}

} // namespace

qint32 injectorStartingOffset(const CoreContext& state)
{
    const QList<TypeRecord>& types = state.startup.config.InjectorTypes;
    const qint32 index = state.calibration.SelectedInjectorType;
    if (index < 0 || index >= types.size())
        return 0;
    const qint32 base = types[index].Values[8];
    const qint32 lowest = types[index].Values[5];
    // With a base of 500, a lowest gas time of 3000 and a petrol time of 2200 the result is 800;
    // with a petrol time of 4000 the difference is negative and the base of 500 stands.
    return std::max({base, lowest - state.calibration.HighRpmPetrolTime, 0});
}

qint32 injectorCorrection(qint32 measured, qint32 reference, qint32 stepPercent, qint32 maxCorrection,
                          qint32 offset, bool lineMode)
{
    // A petrol time above the reference gives a positive correction and so raises the offset. With
    // a step of 50 percent, 4000 against 3700 gives 150, which a largest correction of 100 then
    // cuts to 100.
    qint32 correction = roundHalfEvenToInt(stepPercent / 100.0 * (static_cast<double>(measured) - reference));
    if (std::abs(correction) > maxCorrection)
        correction = correction < 0 ? -maxCorrection : maxCorrection;
    // An offset of 40 with a correction of -100 gets -40 instead and lands exactly on 0.
    if (lineMode && offset + correction < 0)
        correction = -offset;
    return correction;
}

qint32 CalibrateInjectors(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    showPhaseProgress(state);
    state.forms.FrmAutoTuning->VisualizzaTempiCampionamentoBenzina(cal.HighRpmPetrolTime, false);
    state.forms.FrmAutoTuning->VisualizzaTempiCampionamentoGas(0, false);
    if (!prepareInjectorStates(state))
        return LinkFailure;
    writeCalibrationLog(state, QStringLiteral("Tara iniettori"));
    const qint32 startingOffset = injectorStartingOffset(state);
    cal.UgelliDisplayBase = -startingOffset;
    // Done is 0, so any other code ends the phase here and goes to the caller unchanged.
    if (const qint32 result = switchToGas(state, startingOffset))
        return result;

    const qint32 cylinders = blockValue(state, GasParameters, CylinderCount);
    // All at once, the start is already the last cylinder, so a single calibrateCylinder call
    // covers them all. Otherwise 4 cylinders take four calls, each with one more cylinder on gas.
    int cylinder = allCylindersAtOnce(state) ? cylinders : 1;
    for (;;) {
        if (const qint32 result = calibrateCylinder(state, cylinder))
            return result;
        if (cylinder >= cylinders)
            return Done;
        // The next cylinder has to be switched in before its samples start, and the earlier ones
        // stay in.
        if (!addCylinder(state, cylinder + 1))
            return LinkFailure;
        ++cylinder;
    }
}
