/*
 * Brings the outcome of a calibration run into the ECU, through two separate entry points.
 * ApplyEasyCompensation loads a MultiAir preset, sends it and then updates thresholds and the
 * enable bit. StoreCalibrationResults writes the fuel map, clears learned data, marks the ECU as
 * calibrated, writes the blocks back and waits for the user's confirmation if features were
 * switched on again. Both change decoded block values first and send them with a later write, so
 * the order of reads, changes and writes matters. A reported failure ends the sequence, and steps
 * already written are not taken back here.
 */
#include "pages/calibration/calibration_store.h"

#include "pages/calibration/calibration_settings_file.h"
#include "pages/calibration/calibration_steps.h"

#include "link/adaptive_tables.h"
#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/obd_tables.h"
#include "pages/compensation/multiair_section.h"
#include "session/session_download_step.h"
#include "base/hex.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/forms.h"

#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

using namespace CalibrationResults;
using namespace EcuBlockIndex;

constexpr int SohRpmParameter = 86;
constexpr int SohPressureParameter = 87;
constexpr int MultiAirFlagsParameter = 50;
constexpr qint32 MultiAirOnBit = 0x10;
constexpr int FuelFlagsParameter = 33;
constexpr qint32 CngBit = 0x20;
constexpr int CalibrationMarkValue = 7;
// The index of the value in the Settings block that holds the feature bits, not a mask.
constexpr int FeatureBits = 2;
constexpr double Block2SettleUs = 20000.0;
// The pause between two looks at the buttons' flags, 50 ms.
constexpr double ConfirmWaitUs = 50000.0;
constexpr int FeaturesOnEntry = 33;
constexpr int Bit10Entry = 34;
constexpr int AdaptiveMapEntry = 35;
constexpr int ObdEntry = 36;
constexpr int PressOkEntry = 37;
constexpr RgbColor EnabledColor {0xC7, 0xD5, 0xFA}; // &HFAD5C7
constexpr RgbColor DisabledColor {0xDD, 0xDD, 0xDD};

const QString VacuumListKey = QStringLiteral("[Vacuum Compensazione]");
const QString RpmListKey = QStringLiteral("[Rpm Compensazione]");

// False when the preset's line cannot stand for block 16.
bool loadMultiAirPreset(CoreContext& state)
{
    const CalibrationData& cal = state.calibration;
    // A reference, so the path chosen below stays in the startup paths after the call.
    QString& path = state.startup.paths.PressureCompPresetPath;
    // The fuel comes from the GasParameters block as last decoded; if that value is missing it
    // reads as 0 and the LPG file is taken.
    path = state.startup.paths.LanguageFolder
           + compensationPresetFile(blockValue(state, GasParameters, FuelFlagsParameter) & CngBit,
                                    state.session.LowPressureConfiguration);
    // The work map is stored column by column, so the column is multiplied by the number of rows.
    const qint32 idleValue = cal.CalibrationWorkMap[cal.OperatingPoint.Column * FuelMapRows + cal.OperatingPoint.Row];
    const QString line = ReadMultiAirSection(state, idleValue, path);
    // No line for this idle value is not a failure: block 16 keeps its present values, and those
    // are sent.
    if (line.isEmpty())
        return true;
    const EcuBlock* block = sessionBlock(state, MultiAirCompensation);
    const QByteArray reply = block ? presetBlockReply(*block, line) : QByteArray();
    if (reply.isEmpty())
        return false;
    storeAndDecode(state, MultiAirCompensation, reply);
    return true;
}

void sendMultiAirVector(CoreContext& state)
{
    FrmCompensaOps& page = *state.forms.FrmCompensa;
    RequestData& r = state.requests;
    // The page's grids are filled from the decoded values before AggiornaVettoridaTabelle builds
    // the frame from them; in the other order the frame would carry the grids' earlier content.
    page.AggiornaTabelledaVettori();
    // The vector as decoded; the page, when it is there, builds it from its grids.
    if (const EcuBlock* b = sessionBlock(state, MultiAirCompensation); b && !b->Values.isEmpty())
        r.CompensationFrames[CompensationEntry::MultiAir] =
            buildEcuRequest(CMD_WRITE_COM_MULTIAIR, EncodeBlockValues(*b));
    page.AggiornaVettoridaTabelle();
    r.CompensationSelector = CompensationEntry::MultiAir;
    SendCompensationFrames(state);
    // The selector is shared request state, so it is put back to -1 once the frames have been
    // sent.
    r.CompensationSelector = -1;
}

void setSohThresholds(CoreContext& state)
{
    const CalibrationOperatingPoint& p = state.calibration.OperatingPoint;
    const QStringList& lines = state.startup.config.ConfigLines;
    double found = 0;
    // The list is in mbar (the page shows it in bar).
    const QList<double> pressures = configListNumbers(lines, VacuumListKey);
    // With a list of 300, 500 and 700, a pressure of 520 selects 700. When no entry is higher, the
    // value read from the ECU stays. Only the decoded copy changes here; the caller writes the
    // block.
    if (firstThresholdAbove(pressures, p.Pressure, found))
        setBlockValue(state, ExtendedSettings, SohPressureParameter, roundHalfEvenToInt(found));
    if (firstThresholdAbove(configListNumbers(lines, RpmListKey), p.Rpm, found))
        setBlockValue(state, ExtendedSettings, SohRpmParameter, static_cast<qint32>(found));
}

bool clearErrors(CoreContext& state) { return writeEcuFrame(state, CMD_CLEAR_ERRORS, {}) == LINK_RESULT_OK; }

bool clearLearnedData(CoreContext& state)
{
    const bool extended = state.session.SecondGenHw5Firmware;
    const bool first = state.edition.isFirst();
    EcuTablesData& t = state.tables;
    // Each step runs only if the ones before it succeeded, and a step that does not apply to this
    // edition or firmware counts as a success. Samples go first, then the result maps, then the
    // histograms. With neither condition met, only the errors are cleared.
    return (!first || ResetObdGasSamples(state) == LINK_RESULT_OK)
           && (!extended || ResetAdaptiveGasSamples(state) == LINK_RESULT_OK)
           && (!first || ResetObdResultMap(state) == LINK_RESULT_OK)
           && (!extended || TransferAdaptiveResultMap(state, t.AdaptiveResultMap, -1, -1) == LINK_RESULT_OK)
           && (!first || ResetObdHistogram(state) == LINK_RESULT_OK)
           && (!extended || ResetAdaptiveHistogram(state) == LINK_RESULT_OK) && clearErrors(state);
}

// The mean idle gas pressure of the last cycle; none when the idle loop
// ended on a correction, which starts the mean again.
std::optional<qint32> measuredIdlePressure(const CalibrationData& cal)
{
    if (cal.IdlePressureCount <= 0)
        return std::nullopt;
    return cal.IdlePressureAverage;
}

// Preparation switched the pressure compensation off for the run; it comes
// back from the preset, its breakpoints shifted onto the idle gas pressure.
bool recentrePressureCompensation(CoreContext& state)
{
    const CalibrationData& cal = state.calibration;
    // Any setting other than 1 leaves the compensation untouched and lets the sequence go on.
    if (cal.Settings.DisabilitaCentraggioCompensazione != 1)
        return true;
    if (!CenterPressureCompensation(state, measuredIdlePressure(cal), state.link.EcuBlocks[PressureCompensation]))
        return false;
    // The block is read back so that the decoded values are those the ECU now holds.
    return writeCalibrationBlock(state, PressureCompensation, CMD_WRITE_COM_PRESS)
           && readCalibrationBlock(state, PressureCompensation);
}

bool writeBlocks(CoreContext& state)
{
    const CalibrationData& cal = state.calibration;
    // Sends the calibration mark, which the caller must have set in the decoded copy before this
    // call.
    if (!writeCalibrationBlock(state, ProductionData, CMD_WRITE_BLK5))
        return false;
    // Settings is read again so that the bits are changed on the ECU's present value and the write
    // carries no stale ones.
    if (!readCalibrationBlock(state, Settings))
        return false;
    setBlockValue(state, Settings, FeatureBits,
                  restoredFeatureBits(blockValue(state, Settings, FeatureBits), cal.PrepClearedObd == 1,
                                      cal.PrepClearedAdaptiveMap == 1, cal.PrepClearedBit10 == 1));
    if (!writeCalibrationBlock(state, ExtendedSettings, CMD_WRITE_BLK15)
        || !writeCalibrationBlock(state, Settings, CMD_WRITE_BLK2))
        return false;
    // Gives the ECU 20 ms after the Settings write before the same block is read back.
    WaitMicroseconds(Block2SettleUs, state.clock);
    return readCalibrationBlock(state, Settings) && clearErrors(state) && recentrePressureCompensation(state);
}

void setOkButton(CoreContext& state, bool enabled)
{
    state.forms.FrmAutoTuning->SetCmdCalOkEnabled(enabled);
    state.forms.FrmAutoTuning->SetCmdCalOkBackColor(enabled ? EnabledColor : DisabledColor);
}

qint32 confirmFeaturesOn(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    FrmAutoTuningOps& page = *state.forms.FrmAutoTuning;
    // Nothing had been switched off for the run, so there is nothing to confirm.
    if (cal.PrepClearedObd != 1 && cal.PrepClearedBit10 != 1 && cal.PrepClearedAdaptiveMap != 1)
        return Done;
    const QString br = QStringLiteral("\r\n");
    QString text = tuneText(state, FeaturesOnEntry);
    if (cal.PrepClearedBit10 == 1)
        text += br + tuneText(state, Bit10Entry);
    if (cal.PrepClearedAdaptiveMap == 1)
        text += br + tuneText(state, AdaptiveMapEntry);
    if (cal.PrepClearedObd == 1)
        text += br + tuneText(state, ObdEntry);
    page.SetLblCalMsg(text + br + tuneText(state, PressOkEntry) + QLatin1Char(' ') + page.CmdCalOkCaption());
    setOkButton(state, true);
    page.SetCmdCalCancelEnabled(false);
    page.SetCmdCalCancelBackColor(DisabledColor);
    // Cleared just before the loop, so an earlier press of the button cannot count as the
    // confirmation.
    cal.AutoCalOkPressed = false;
    // The loop has no time limit and changes neither flag itself; they must change while it waits.
    // Cancel is tested first and wins when both are set. The features are already back on in the
    // ECU by now, so Cancelled does not undo them.
    while (!cal.AutoCalCancel) {
        if (cal.AutoCalOkPressed) {
            setOkButton(state, false);
            return Done;
        }
        WaitMicroseconds(ConfirmWaitUs, state.clock);
    }
    setOkButton(state, false);
    return Cancelled;
}

} // namespace

QString compensationPresetFile(bool cng, bool lowPressure)
{
    if (cng)
        return lowPressure ? QStringLiteral("KandrexCompLowPrCng.ini") : QStringLiteral("KandrexCompPressCng.ini");
    return lowPressure ? QStringLiteral("KandrexCompLowPrLpg.ini") : QStringLiteral("KandrexCompPressLpg.ini");
}

bool firstThresholdAbove(const QList<double>& thresholds, double value, double& found)
{
    for (double t : thresholds) {
        // Takes the first match in list order, which is the nearest threshold only in an ascending
        // list. An equal entry is passed over, and found keeps its value when nothing matches.
        if (t > value) {
            found = t;
            return true;
        }
    }
    return false;
}

QList<double> configListNumbers(const QStringList& lines, const QString& key)
{
    QList<double> numbers;
    // Searches from the end, so the last of several equal keys counts. It starts at the last line
    // but one because the numbers stand on the line after the key; with fewer than two lines the
    // loop does not run.
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {
        if (lines[i] != key)
            continue;
        for (const QString& piece : lines[i + 1].split(QLatin1Char('|'))) {
            bool ok = false;
            const double v = QLocale::c().toDouble(piece.trimmed(), &ok);
            // Pieces that are no number are left out: "300|x|500" gives 300 and 500.
            if (ok)
                numbers.append(v);
        }
        break;
    }
    return numbers;
}

// Replaces the low four bits by 5 and keeps the rest: 0x3A becomes 0x35.
qint32 calibratedMark(qint32 value) { return (value & ~0x0F) | 0x05; }

qint32 restoredFeatureBits(qint32 value, bool obd, bool adaptiveMap, bool bit10)
{
    // Bits 0 and 1 are cleared in every case, while the three feature bits are only ever set. 0x43
    // with obd and bit10 gives 0x40, then 0x44, then 0x54.
    value &= ~0x03;
    if (adaptiveMap)
        value |= 0x08;
    if (obd)
        value |= 0x04;
    if (bit10)
        value |= 0x10;
    return value;
}

qint32 ApplyEasyCompensation(CoreContext& state)
{
    if (!loadMultiAirPreset(state))
        return LinkFailure;
    sendMultiAirVector(state);
    // Must come before setSohThresholds, because a read replaces the decoded values and would wipe
    // out the new thresholds.
    if (!readCalibrationBlock(state, ExtendedSettings))
        return LinkFailure;
    setSohThresholds(state);
    if (!writeCalibrationBlock(state, ExtendedSettings, CMD_WRITE_BLK15) || !readCalibrationBlock(state, GasParameters))
        return LinkFailure;
    // The bit is added to the freshly read value so that the other flags in it go back unchanged.
    setBlockValue(state, GasParameters, MultiAirFlagsParameter,
                  blockValue(state, GasParameters, MultiAirFlagsParameter) | MultiAirOnBit);
    return writeCalibrationBlock(state, GasParameters, CMD_WRITE_BLK3) ? Done : LinkFailure;
}

qint32 StoreCalibrationResults(CoreContext& state)
{
    MapData& map = state.map;
    // Stored or not, the map the copy was taken from is no longer the ECU's.
    InvalidateFuelMapUndo(map);
    if (!WriteFuelMap(state, map.FuelMap, map.MapDescriptor, map.MapDescriptorUndo, 1))
        return LinkFailure;
    // An empty descriptor reads as 0 here and takes the other branch. With the flag set, the
    // correction line is unpacked from the written map; otherwise the undo copy is renewed from
    // its first FuelMapLength bytes.
    if (byteAt(map.MapDescriptor, MapDescriptorFlagsByte) & MapFlagCorrectionLine)
        map.UnpackCorrectionLineFromMap(map.FuelMap, map.CorrectionLineTable);
    else
        map.FuelMapUndo = map.FuelMap.left(FuelMapLength);
    if (!clearLearnedData(state))
        return LinkFailure;
    // Set only once the map is written and the learned data cleared, so a failure before this
    // point leaves the mark as it was.
    setBlockValue(state, ProductionData, CalibrationMarkValue,
                  calibratedMark(blockValue(state, ProductionData, CalibrationMarkValue)));
    if (!writeBlocks(state))
        return LinkFailure;
    return confirmFeaturesOn(state);
}
