/*
 * Turns a finished idle calibration into the data to be stored, as a full correction map or as a
 * correction line. BuildCalibrationResult refuses a run without an idle petrol time, then lets the
 * descriptor's correction-line bit choose between buildLine and buildMap. Both work from the gas
 * offset in block Settings and the idle petrol time in state.calibration, and leave their result
 * in state.map; the line path also changes offset values in the blocks. Failures come back as
 * result codes, which the caller must check before storing.
 */
#include "pages/calibration/calibration_build.h"

#include "pages/calibration/calibration_idle.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/calibration_store.h"

#include "config/config_sections.h"
#include "config/map_file_readers.h"
#include "link/ecu_procedures.h"
#include "link/correction_line.h"
#include "base/numbers.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "pages/calibration/calibration_data.h"
#include "base/waits.h"
#include "forms/frm_retta_ops.h"
#include "forms/forms.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using namespace CalibrationResults;
using namespace EcuBlockIndex;

constexpr int GasOffset = 6;
constexpr int CalibrationMarkValue = 7;
constexpr qint32 CalibratedMark = 5;
constexpr int ConfigurationId = 47;
constexpr int DeadTimeParameter = 0;
constexpr int OperatingPointReads = 5;
constexpr double OperatingPointWaitUs = 200000.0;
constexpr int LiveSpeed = 32;
constexpr int LiveManifold = 48;
constexpr int LiveColumn = 50;
constexpr int LiveRow = 51;
constexpr int LastColumn = FuelMapColumns - 1;
constexpr int LastRow = FuelMapRows - 1;
constexpr int EasyType = 2;
const QString LinePresetBlock = QStringLiteral("[BLK_6]");

QString presetPath(const CoreContext& state)
{
    return GetPresetFilePath(state.startup.config, state.link, state.startup.paths.LanguageFolder,
                             state.startup.paths.PresetSuffix);
}

qint32 readOperatingPoint(CoreContext& state)
{
    // Five reads, each after a 200 ms wait, give a mean over at least one second. The integer
    // division drops the fraction: columns 10, 10, 11, 11 and 11 give 53 / 5 = 10. A failed read
    // returns before OperatingPoint is touched.
    qint64 column = 0, row = 0, pressure = 0, rpm = 0;
    for (int i = 0; i < OperatingPointReads; ++i) {
        WaitMicroseconds(OperatingPointWaitUs, state.clock);
        if (!readCalibrationBlock(state, LiveData))
            return LinkFailure;
        column += blockValue(state, LiveData, LiveColumn);
        row += blockValue(state, LiveData, LiveRow);
        pressure += blockValue(state, LiveData, LiveManifold);
        rpm += blockValue(state, LiveData, LiveSpeed);
    }
    CalibrationOperatingPoint& p = state.calibration.OperatingPoint;
    const CalibrationSettings& s = state.calibration.Settings;
    // The live point may lie off the map; the map's own edge holds it.
    p.Column = std::clamp<qint32>(static_cast<qint32>(column / OperatingPointReads), 0, LastColumn);
    p.Row = std::clamp<qint32>(static_cast<qint32>(row / OperatingPointReads), 0, LastRow);
    p.Pressure = static_cast<qint32>(pressure / OperatingPointReads) + s.MediaPressSohOffset;
    p.Rpm = static_cast<qint32>(rpm / OperatingPointReads) + s.MediaRpmSohOffset;
    return Done;
}

const CoefficientSet* coefficientSetFor(const CoreContext& state)
{
    // The result points into the configuration's list and holds while that list is unchanged.
    // Without a matching set it is null, and buildMap applies no coefficients.
    const qint32 id = blockValue(state, ExtendedSettings, ConfigurationId);
    for (const CoefficientSet& set : state.startup.config.CoefficientSets) {
        if (set.Id == id)
            return &set;
    }
    return nullptr;
}

// The map is laid out column by column, so one column further is FuelMapRows cells on.
int operatingCell(const CalibrationOperatingPoint& p) { return p.Column * FuelMapRows + p.Row; }

// Fills a flat map with the idle value, shapes it, then moves all of it so that the idle cell is
// back at that value. With b = 150 and the idle cell shaped to 140, shift is 10; a cell at 250
// becomes 260 and is stored as 255.
qint32 buildMap(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    const qint32 b = idleMapValue(blockValue(state, Settings, GasOffset), cal.IdlePetrolTime,
                                  !ecuCalibratedBefore(state), cal.FirstCalibrationFactor);
    CalibrationMap& work = cal.CalibrationWorkMap;
    work.fill(b);
    SendAxisVectorsFromFile(state, presetPath(state));
    if (const qint32 r = readOperatingPoint(state); r != Done)
        return r;
    const CoefficientSet* set = coefficientSetFor(state);
    if (set && cal.CalibrationType != EasyType)
        ApplyMapCoefficients(work, *set);
    if (cal.CalibrationType == EasyType) {
        if (const qint32 r = ApplyEasyCompensation(state); r != Done)
            return r;
    }
    // Taken before the loop, because the loop changes the idle cell itself. Clamping waits until
    // after the shift, so the shape is not cut too early.
    const qint32 shift = b - work[operatingCell(cal.OperatingPoint)];
    MapData& map = state.map;
    for (int i = 0; i < FuelMapLength; ++i) {
        work[i] += shift;
        map.FuelMap[i] = static_cast<char>(std::clamp(work[i], 0, 255));
        map.FuelMapUndo[i] = static_cast<char>(0xFF);
    }
    return Done;
}

// A preset without its map sections would give a line with no meaning.
bool linePresetComplete(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    QString line;
    for (int k = 0; k < 5; ++k) {
        if (!ReadLineAfterKey(path, QStringLiteral("[MAP_%1]").arg(k), line))
            return false;
    }
    return true;
}

// A correction's distance from 1.0 scaled by the ratio.
qint32 scaledCorrection(float correction, float ratio)
{
    // The distance is rounded before scaling and the product again, halves going to the even
    // number: a correction 5 below the default at ratio 0.5 gives 2.5 and ends 2 below it.
    const qint32 d = roundHalfEvenToInt(LineDefaultCorrection - correction);
    return LineDefaultCorrection - roundHalfEvenToInt(ratio * d);
}

void scaleLineCorrections(CorrectionLineModelData& model, const CorrectionLineTableArray& table, float ratio)
{
    for (int b = 0; b < CorrectionLinePointCount; ++b) {
        // The table also holds where its breakpoints lie: entry LinePositionEntry + b is the index
        // at which breakpoint b finds its correction. The clamp keeps that index inside the line.
        const int p = std::clamp(roundHalfEvenToInt(table[LinePositionEntry + b]), 0, LineLastIndex);
        model.points[b].correction = scaledCorrection(table[p], ratio);
    }
}

// The entries past the last breakpoint are the line too: scaled as the
// breakpoints are, the line goes on at its new last value rather than at the
// preset's. An entry of 0 already stands for the last value.
void scaleLineTail(CorrectionLineTableArray& table, float ratio)
{
    for (int i = LineLastIndex + 1; i <= LineTailEntryLast; ++i) {
        if (table[i] != 0.0f)
            table[i] = float(scaledCorrection(table[i], ratio));
    }
}

// Scales the preset's line to the measured offset, then lowers the offset by what the line adds at
// idle. The preset is checked first, so a missing one returns before the map or a block value
// changes.
qint32 buildLine(CoreContext& state)
{
    CalibrationData& cal = state.calibration;
    MapData& map = state.map;
    const QString path = linePresetPath(presetPath(state), state.edition.presetExtension.size());
    if (!linePresetComplete(path))
        return NoUsableIdleResult;
    // A first calibration raises the offset itself: 1000 at 110 percent becomes 1100. On the map
    // path idleMapValue applies the factor to the map value instead.
    if (!ecuCalibratedBefore(state)) {
        const qint32 raised = blockValue(state, Settings, GasOffset) * cal.FirstCalibrationFactor;
        setBlockValue(state, Settings, GasOffset, roundHalfEvenToInt(raised / 100.0));
    }
    ReadMapFromFile(state, path, map.FuelMap, map.CorrectionLineTable);
    CalcolaPuntiDaTabellaCorrezioni(state);
    qint32 presetOffset = 0, presetDeadTime = 0;
    ReadFileBlockParameter(state.link, ExtendedSettings, path, LinePresetBlock, LineOffsetParameter, presetOffset);
    ReadFileBlockParameter(state.link, ExtendedSettings, path, LinePresetBlock, DeadTimeParameter, presetDeadTime);
    const qint32 divisor = presetOffset + presetDeadTime != 0 ? presetOffset + presetDeadTime : 1;

    const qint32 offset = blockValue(state, Settings, GasOffset);
    const qint32 base = injectorBaseOffset(state);
    setBlockValue(state, ExtendedSettings, DeadTimeParameter, base);
    // The dead time takes the injector's base offset and the line offset the rest: 900 with a base
    // of 600 leaves 300. A base at or above the offset leaves 0.
    setBlockValue(state, ExtendedSettings, LineOffsetParameter, base < offset ? offset - base : 0);

    // An offset of 1200, if within LineMaxOffset, against a preset total of 1000 gives 1.2: the
    // corrections move a fifth further from the default.
    const float ratio = static_cast<float>(std::clamp(offset, 0, LineMaxOffset)) / static_cast<float>(divisor);
    CorrectionLineModelData& model = map.CorrectionLineModel;
    CorrectionLineTableArray& table = map.CorrectionLineTable;
    scaleLineCorrections(model, table, ratio);
    scaleLineTail(table, ratio);
    QList<ParamPatch> patches;
    model.offset = blockValue(state, ExtendedSettings, LineOffsetParameter);
    // Breakpoints the preset does not hold apart make no line.
    if (!BuildCorrectionLineTable(table, model, patches))
        return NoUsableIdleResult;
    // The line itself adds gas at idle; the offset takes that back.
    const qint32 idle = cal.IdlePetrolTime;
    // One table step covers 128 microseconds, so an idle time of 3200 falls on entry 25. If that
    // entry is 136, 3200 becomes 3400: added is 200, and an offset of 300 drops to 100.
    const int i = std::clamp(roundHalfEvenToInt(idle / 128.0), 0, LineLastIndex);
    const float added = static_cast<float>(table[i] * idle / 128.0 - idle);
    model.offset = roundHalfEvenToInt(model.offset - added);
    // Built a second time because the model's offset has changed since the first build.
    if (!BuildCorrectionLineTable(table, model, patches))
        return NoUsableIdleResult;
    setBlockValue(state, ExtendedSettings, LineOffsetParameter, model.offset);

    CalcolaPuntiDaTabellaCorrezioni(state);
    state.forms.FrmRetta->PlottaMatricePuntiMod(true);
    state.forms.FrmRetta->AggiornaStatoPuntoMod();
    map.MapDescriptor[MapDescriptorFlagsByte] =
        static_cast<char>(byteAt(map.MapDescriptor, MapDescriptorFlagsByte) | MapFlagCorrectionLine);
    PackCorrectionLineIntoMap(map.FuelMap, table);
    return Done;
}

} // namespace

bool ecuCalibratedBefore(const CoreContext& state)
{
    return (blockValue(state, ProductionData, CalibrationMarkValue) & 0x0F) == CalibratedMark;
}

qint32 idleMapValue(qint32 offset, qint32 idlePetrolTime, bool firstCalibration, qint32 factorPercent)
{
    // Offset 0 gives 128. Offset 800 at an idle time of 3200 gives 4000 x 128 / 3200 = 160, which
    // a first calibration at 110 percent makes 176. The clamp follows the factor, so a raised
    // value still ends at 255 or below.
    qint32 b = roundHalfEvenToInt(static_cast<double>((offset + idlePetrolTime) * 128) / idlePetrolTime);
    if (firstCalibration)
        b = roundHalfEvenToInt(static_cast<double>(b * factorPercent) / 100.0);
    return std::clamp(b, 0, 255);
}

QString linePresetPath(const QString& presetPath, int extensionLength)
{
    // With extensionLength 3, a/b.fmt becomes a/b.xzq and then a/b_RETTA.xzq. Four characters from
    // the end is the dot, which extensionLength must therefore not include.
    QString path = presetPath.left(presetPath.size() - extensionLength) + QStringLiteral("xzq");
    if (!path.contains(QStringLiteral("_RETTA")))
        path.insert(path.size() - 4, QStringLiteral("_RETTA"));
    return path;
}

qint32 BuildCalibrationResult(CoreContext& state)
{
    // Without an idle petrol time neither the map value nor the idle index
    // has a meaning.
    if (state.calibration.IdlePetrolTime <= 0)
        return NoUsableIdleResult;
    if (byteAt(state.map.MapDescriptor, MapDescriptorFlagsByte) & MapFlagCorrectionLine)
        return buildLine(state);
    return buildMap(state);
}
