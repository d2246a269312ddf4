/*
 * Turns times and live values into bar, gauge and label contents, steps the lamp, gathers the
 * page's captions and handles the start click. Most functions here only compute from their
 * arguments; CmdCalStartClick is the one that acts on the session and the forms. It checks for
 * refusals first, may then ask for a change in the ECU, and lets startRun reset the run's data and
 * lock the controls. The calibration itself does not run here: startRun only raises
 * AutoCalStartRequested.
 */
#include "pages/calibration/calibration_page.h"

#include "pages/calibration/calibration_steps.h"

#include "lang/cls_lingue.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "session/session_tick.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/forms.h"

#include <algorithm>

namespace {

constexpr RgbColor ActiveColor {199, 213, 250};
constexpr RgbColor InactiveColor {221, 221, 221};
constexpr double LampToggleUs = 250000.0;
constexpr double PatchSettleUs = 500000.0;
constexpr int AdvancedSequenceEntry = 47;

void startRun(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    state.session.AutoCalStartRequested = 1;
    // A cancel left from an earlier run would end the new one at its first check, as the phases
    // return Cancelled while this is set.
    cal.AutoCalCancel = false;
    cal.AutoCalPhase = 0;
    cal.IdlePetrolTime = 0;
    cal.Settings.RpmMinimi = 200;
    cal.FirstCalibrationFactor = 110;
    page.SetCmdCalStartEnabled(false);
    page.SetCmdCalStartBackColor(InactiveColor);
    page.SetCmdCalCancelEnabled(true);
    page.SetCmdCalCancelBackColor(ActiveColor);
    cal.Settings.TempTaratura = 50;
    page.SetSLD_UgelliValue(0);
    page.SetSLD_UgelliText(QStringLiteral("---"));
    // These controls stay locked when the click returns, because the run goes on after it.
    state.forms.ParamTopBar->SetEnabled(false);
    state.forms.FRM_VEPMenuTop2->SetEnabled(false);
    state.forms.FrmCommutatore->SetEnabled(false);
    page.LampeggioInTaratura(true);
    page.SetSLD_UgelliVisible(true);
}

} // namespace

int petrolBarValue(qint32 microseconds)
{
    // Rounding is half to even: 7450 gives 74 and 7550 gives 76. A time of 12000 fills the bar at
    // 100.
    return std::clamp(roundHalfEvenToInt(microseconds / 100.0), 0, 100);
}

std::optional<int> gasBarValue(qint32 microseconds)
{
    const int v = roundHalfEvenToInt(microseconds / 100.0);
    // The range is tested after rounding, so -40 still gives 0 and 10040 still gives 100, while
    // 12000 gives no value.
    if (v < 0 || v > 100)
        return std::nullopt;
    return v;
}

QString samplingLabelText(const QString& caption, qint32 microseconds, QChar decimalSeparator)
{
    // The three fixed decimals guarantee a point in the text, which stops the trimming of zeros:
    // 2500 becomes 2.5, 3000 becomes 3 and 0 becomes 0.
    QString number = QString::number(std::round(microseconds) / 1000.0, 'f', 3);
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    // The separator is replaced last because the trimming above looks for a point.
    number.replace(QLatin1Char('.'), decimalSeparator);
    return caption + QLatin1Char(' ') + number;
}

RgbColor petrolBarColor(bool active) { return active ? RgbColor {255, 0, 0} : RgbColor {192, 0, 0}; }

RgbColor gasBarColor(bool active) { return active ? RgbColor {0, 255, 255} : RgbColor {0, 192, 192}; }

void lampStep(LampState& lamp, bool spento, double nowUs, double& nextToggleUs)
{
    lamp.visible = !spento;
    // While hidden, the fill and the toggle time stay as they are, so a lamp shown again after a
    // long pause flips at once.
    if (spento || nowUs <= nextToggleUs)
        return;
    lamp.filled = !lamp.filled;
    // The next change counts from now and not from the missed time, so a late call flips the lamp
    // once and does not catch up.
    nextToggleUs = nowUs + LampToggleUs;
}

TuneGaugeValues tuneGaugeValues(qint32 rpm, qint32 temperature, qint32 pressureMbar)
{
    TuneGaugeValues v;
    v.rpmNeedle = rpm / 100.0;
    v.rpmDigital = rpm;
    v.temperatureNeedle = temperature;
    v.temperatureDigital = temperature;
    // The needle works in whole tenths of a bar, the digital value in bar: 1234 mbar gives 12 and
    // 1.23. The rpm needle is in hundreds and is not rounded, so 3250 gives 32.5.
    v.pressureNeedle = roundHalfEven(pressureMbar / 100.0);
    v.pressureDigital = roundHalfEven(pressureMbar / 10.0) / 100.0;
    return v;
}

int preselectedInjectorEntry(const QList<qint32>& entryIds, qint32 ecuType, int current)
{
    const qsizetype i = entryIds.indexOf(ecuType);
    return i >= 0 ? static_cast<int>(i) : current;
}

CalibrationStart CmdCalStartClick(CoreContext& state, const ConnectedEcu& madeFrom)
{
    using namespace EcuBlockIndex;
    // Both refusals come before any change, so a refused click leaves the run's data and the
    // controls as they were.
    if (state.session.SessionState == SessionStates::Offline)
        return CalibrationStart::Ignored;
    if (state.forms.FrmSeqInj->SonoAnticipato(state)) {
        state.prompts.showMessage(sessionCaption(state, false), tuneText(state, AdvancedSequenceEntry),
                                  UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        return CalibrationStart::AdvancedSequence;
    }
    if (blockValue(state, Settings, 1) == 0 && blockValue(state, Settings, 0) == 3) {
        // The start goes on whether the request was taken or not.
        stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK15, true,
                     [&state] { state.requests.Block15Patches = {ParamPatch {16, 5, 16}}; }, madeFrom);
        // The pause comes before startRun, so the run is not requested until the ECU has had half
        // a second to take the patch.
        WaitMicroseconds(PatchSettleUs, state.clock);
    }
    startRun(state);
    return CalibrationStart::Started;
}

namespace {

// A marker's position, or the index past the last entry (empty texts).
int markerOrPastEnd(const ClsLingue& dictionary, const QString& marker)
{
    const int k = dictionary.findEntry(marker, 0);
    // Using -1 itself would make an added 19 point at entry 18, a text of some other section.
    return k >= 0 ? k : dictionary.UboundVoci() + 1;
}

} // namespace

AutoTuningTexts autoTuningTexts(const ClsLingue& d, int& offset)
{
    const int found = d.findEntry(QStringLiteral("[Frm_AutoTuning]"), 0);
    // offset is both input and output: a found marker updates it for the caller, a missing one
    // leaves the earlier position in use. The other two markers are looked up on each call and
    // have no such memory.
    if (found >= 0)
        offset = found;
    const int m = offset;
    const int n = markerOrPastEnd(d, QStringLiteral("[Frm_Config]"));
    const int g = markerOrPastEnd(d, QStringLiteral("[Frm_Generale]"));
    AutoTuningTexts t;
    t.CmdCalCancel = d.currentText(m + 38);
    t.CmdCalOk = d.currentText(m + 39);
    t.CmdCalStart = d.currentText(m + 40);
    t.LAB_STATUS = d.currentText(m + 41);
    t.LblTaraTbenz = d.currentText(m + 42);
    t.LblTaraTGas = d.currentText(m + 43);
    t.SLD_UgelliTitle = d.currentText(m + 44);
    t.StartPrompt = d.currentText(m + 4);
    t.SLD_UgelliLeft = d.currentText(m + 49);
    t.SLD_UgelliRight = d.currentText(m + 50);
    t.cmd_retta = d.currentText(m + 60);
    t.cmd_mappa = d.currentText(m + 61);
    t.cmd_Easy = d.currentText(m + 62);
    // The injector caption and the gauge captions belong to other sections, so they count from
    // those markers; adding entries before them inside a section shifts these numbers.
    t.LBL_Iniettore = d.currentText(n + 19);
    t.TK_TRID_Dida1 = d.currentText(g + 34);
    t.TK_TRID_Dida2 = d.currentText(g + 35);
    t.TK_Press_Dida1 = d.currentText(g + 36);
    t.TK_Press_Dida2 = d.currentText(g + 37);
    t.TK_RPM_Dida1 = d.currentText(g + 38);
    t.TK_RPM_Dida2 = d.currentText(g + 39);
    return t;
}

QString startPromptText(const QString& prompt, const QString& startCaption)
{
    // The blank is added here, so a prompt that already ends in one would show two.
    return prompt + QStringLiteral(" <") + startCaption + QStringLiteral(">");
}
