/*
 * Measures the average petrol injection time, first at idle and then at a raised engine speed, and
 * leaves the two values in CalibrationData. Both phases describe their timing in a SamplingPlan
 * and share one loop, which reads the ECU, checks the engine, lets a first wait pass and then
 * averages samples. The sum is built directly in the result field, so that field is a valid
 * average only after the phase returns Done. The idle phase has to run first, because the
 * high-speed phase shows its result or copies it.
 */
#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_steps.h"

#include "link/operating_point.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

namespace {

using namespace CalibrationResults;

constexpr int LiveSpeed = 32;
constexpr int IdleSamplingEntry = 20;
constexpr int IdleWaitingEntry = 19;
constexpr int SecondsLeftEntry = 8;
constexpr int RaiseSpeedEntry = 22;
constexpr int HighSpeedEntry = 23;
constexpr int HoldSpeedEntry = 24;
constexpr int HoldSpeedTailEntry = 51;
constexpr double PendingWaitUs = 10000.0;

struct SamplingPlan {
    bool highRpm;
    // Refers to the field in CalibrationData: the running sum during sampling, the rounded mean at
    // the end. After a cancel or a failure it can hold a partial sum.
    qint32& result;
    double firstWaitMs;
    double spacingMs;
    qint32 samples; // the phase ends once more than this were taken
};

// The speed the installer is asked for in phase 4.
qint32 shownHighSpeed(const CalibrationSettings& s) { return s.RpmMassimo + s.DeltaVisualizzazioneRPMMax; }

QString pendingMessage(CoreContext& state, const SamplingPlan& plan, double secondsLeft)
{
    const QString head = plan.highRpm
                             ? tuneText(state, HighSpeedEntry) + QLatin1Char(' ')
                                   + QString::number(shownHighSpeed(state.calibration.Settings))
                             : tuneText(state, IdleWaitingEntry);
    // Half seconds round to the even number: 2.5 shows 2 and 3.5 shows 4.
    return head + QStringLiteral("\r\n\r\n") + tuneText(state, SecondsLeftEntry) + QLatin1Char(' ')
           + QString::number(roundHalfEvenToInt(secondsLeft));
}

QString samplingMessage(CoreContext& state, const SamplingPlan& plan)
{
    if (!plan.highRpm)
        return tuneText(state, SecondsLeftEntry) + QStringLiteral("\r\n\r\n") + tuneText(state, IdleSamplingEntry);
    const QString n = QString::number(shownHighSpeed(state.calibration.Settings));
    return tuneText(state, HighSpeedEntry) + QLatin1Char(' ') + n + QStringLiteral("\r\n\r\n")
           + tuneText(state, HoldSpeedEntry) + QLatin1Char(' ') + n + QLatin1Char(' ')
           + tuneText(state, HoldSpeedTailEntry);
}

// Key, speed and requested fuel, in that order; 0 when all hold.
qint32 engineCondition(CoreContext& state)
{
    if (!keyIsOn(state))
        return IgnitionKey;
    if (engineSpeedTooLow(state, state.calibration.Settings.RpmMinimi))
        return EngineSpeed;
    if (blockValue(state, EcuBlockIndex::Settings, 0) == 3)
        return WrongFuel;
    return Done;
}

qint32 samplePetrolTime(CoreContext& state, SamplingPlan& plan)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    qint32 count = 0;
    plan.result = 0;
    // The clock counts microseconds and the settings milliseconds: a first wait of 5000 ms puts
    // the deadline 5,000,000 ahead.
    double deadline = GetMicrosecondClock(state.clock) + plan.firstWaitMs * 1000.0;
    while (!cal.AutoCalCancel) {
        // Read again in each pass, because the speed, the fuel test and the logged value 6 come
        // from these session blocks.
        if (!readCalibrationBlock(state, EcuBlockIndex::LiveData)
            || !readCalibrationBlock(state, EcuBlockIndex::Settings))
            return LinkFailure;
        // Relies on Done being 0; any other code ends the phase at once.
        if (const qint32 condition = engineCondition(state))
            return condition;
        const qint32 rpm = blockValue(state, EcuBlockIndex::LiveData, LiveSpeed);
        const double now = GetMicrosecondClock(state.clock);
        // A speed below the limit throws away all samples and starts the first wait again, so the
        // average covers one unbroken stretch. The limit is lower than the speed shown when the
        // display offset is positive: with 3000 and 200 the installer is asked for 3200, but 3000
        // is accepted.
        if (plan.highRpm && rpm < cal.Settings.RpmMassimo) {
            plan.result = 0;
            count = 0;
            deadline = now + plan.firstWaitMs * 1000.0;
            page.SetLblCalMsg(tuneText(state, RaiseSpeedEntry) + QLatin1Char(' ')
                              + QString::number(shownHighSpeed(cal.Settings)));
            page.LampeggioInTaratura(false);
            continue;
        }
        double wait = PendingWaitUs;
        // The deadline is not moved after a sample, so once it has passed each further pass takes
        // one, spaced by spacingMs plus the time of the exchanges.
        if (now > deadline) {
            const qint32 sample = GetAverageInjectionTime(state);
            plan.result += sample;
            ++count;
            page.LampeggioInTaratura(true);
            page.VisualizzaTempiCampionamentoBenzina(sample, true);
            page.SetLblCalMsg(samplingMessage(state, plan));
            writeCalibrationLog(state, calibrationSampleLine(state, count, sample, rpm,
                                                             blockValue(state, EcuBlockIndex::Settings, 6)));
            wait = plan.spacingMs * 1000.0;
        } else {
            page.LampeggioInTaratura(false);
            page.SetLblCalMsg(pendingMessage(state, plan, (deadline - now) / 1'000'000.0));
        }
        WaitMicroseconds(wait, state.clock);
        // With samples at 2 the phase ends after the third: 1000, 1001 and 1003 add up to 3004,
        // and 3004 / 3 rounds to 1001. The test follows the wait, so the last sample is also
        // followed by its spacing.
        if (count > plan.samples) {
            plan.result = roundHalfEvenToInt(static_cast<double>(plan.result) / count);
            return Done;
        }
    }
    return Cancelled;
}

} // namespace

qint32 SampleIdle(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    page.VisualizzaTempiCampionamentoBenzina(0, false);
    page.VisualizzaTempiCampionamentoGas(0, false);
    page.SetFrmStatoTaraVisible(true);
    showUgelli(state, cal.IdlePetrolTime, cal.IdlePetrolTime);
    // The false turns off the speed limit, so idle samples depend only on the engine conditions.
    SamplingPlan plan {false, cal.IdlePetrolTime, cal.Settings.AttesaMinimoMs, cal.Settings.FreqCampioniMinimoMs,
                       sampleCountSetting(cal.Settings.NumCampioniMinimo)};
    showPhaseProgress(state);
    writeCalibrationLog(state, QStringLiteral("Campiona minimo"));
    writeCalibrationLog(state, QStringLiteral("TimerApi_uSecAuxSampleAuxTBenzTBenzMinTBenzMaxTGasCilAuxRpmCorr"));
    return samplePetrolTime(state, plan);
}

qint32 SampleHighRpm(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    // A limit of 0 means there is no high-speed sampling. The idle time stands in for it, and Done
    // lets the run go on to the next phase.
    if (cal.Settings.RpmMassimo == 0) {
        writeCalibrationLog(state, QStringLiteral("Campiona massimo =  Campiona minimo"));
        cal.HighRpmPetrolTime = cal.IdlePetrolTime;
        return Done;
    }
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    page.VisualizzaTempiCampionamentoBenzina(cal.IdlePetrolTime, false);
    page.VisualizzaTempiCampionamentoGas(0, false);
    SamplingPlan plan {true, cal.HighRpmPetrolTime, cal.Settings.AttesaMassimoMs, cal.Settings.FreqCampioniMassimoMs,
                       sampleCountSetting(cal.Settings.NumCampioniMassimo)};
    showPhaseProgress(state);
    writeCalibrationLog(state, QStringLiteral("Campiona massimo"));
    return samplePetrolTime(state, plan);
}
