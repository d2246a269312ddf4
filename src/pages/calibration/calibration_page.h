#pragma once

#include "base/rgb_color.h"
#include "link/ecu_identity.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct CoreContext;

// The rules of the calibration page, apart from its widgets.

// The petrol sampling bar: t / 100 rounded, held within 0..100.
int petrolBarValue(qint32 microseconds);
// The gas sampling bar: t / 100 rounded; none outside 0..100 (the bar stays).
std::optional<int> gasBarValue(qint32 microseconds);
// A sampling label: the caption, a blank and t / 1000 rounded to 3 decimals.
QString samplingLabelText(const QString& caption, qint32 microseconds, QChar decimalSeparator);
RgbColor petrolBarColor(bool active);
RgbColor gasBarColor(bool active);

// The lamp of a running calibration.
struct LampState {
    bool visible = false;
    bool filled = false;
};
// Shown while lit is asked; its fill changes when the clock has passed
// nextToggle, which then moves 250 ms on. spento hides it and nothing more.
void lampStep(LampState& lamp, bool spento, double nowUs, double& nextToggleUs);

// The gauges from live block 1.
struct TuneGaugeValues {
    double rpmNeedle = 0;
    qint32 rpmDigital = 0;
    double temperatureNeedle = 0;
    qint32 temperatureDigital = 0;
    double pressureNeedle = 0;
    double pressureDigital = 0; // bar, 2 decimals
};
TuneGaugeValues tuneGaugeValues(qint32 rpm, qint32 temperature, qint32 pressureMbar);

// The list position PresettaLaFinestra selects: the first entry whose
// identifier is the ECU's injector type, else the current one.
int preselectedInjectorEntry(const QList<qint32>& entryIds, qint32 ecuType, int current);

// What a click on the start button does.
enum class CalibrationStart { Ignored, AdvancedSequence, Started };
// Offline nothing; an advanced injection sequence: the refusal box; else the
// run's flags and defaults, the page's running look, the bars and the switch
// panel locked, and AutoCalStartRequested raised. Key on petrol with the
// switch at gas first asks for block 15 value 5 bit 0x10, made from the
// values of `madeFrom`, and waits 500 ms.
CalibrationStart CmdCalStartClick(CoreContext& state, const ConnectedEcu& madeFrom);

class ClsLingue;

// The captions CaricaLingua sets, in the current language. offset is the
// page's marker position, kept when "[Frm_AutoTuning]" is missing.
struct AutoTuningTexts {
    QString CmdCalCancel, CmdCalOk, CmdCalStart, LAB_STATUS;
    QString LblTaraTbenz, LblTaraTGas, SLD_UgelliTitle, SLD_UgelliLeft, SLD_UgelliRight;
    QString StartPrompt; // before the start button's caption
    QString LBL_Iniettore;
    QString cmd_retta, cmd_mappa, cmd_Easy; // the calibration types
    QString TK_TRID_Dida1, TK_TRID_Dida2, TK_Press_Dida1, TK_Press_Dida2, TK_RPM_Dida1, TK_RPM_Dida2;
};
AutoTuningTexts autoTuningTexts(const ClsLingue& dictionary, int& offset);
// Entry M + 4, " <", the caption, ">".
QString startPromptText(const QString& prompt, const QString& startCaption);
