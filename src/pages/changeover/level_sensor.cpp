/*
 * Handles the gas level sensor: its type, its thresholds in block 3, and the lamps and voltages
 * shown for live readings. The type tables supply codes, flags and default parameters, which
 * become patches for block 3; the calibration functions build patches of the same kind from a
 * reading. An inverted sensor reverses the order of thresholds over the rows and the direction of
 * comparison, so loading, moving and lamps each take that flag into account. The functions return
 * values or patches and write nothing themselves.
 */
#include "pages/changeover/level_sensor.h"

#include "pages/dashboard/number_text.h"
#include "link/session_data.h"
#include "base/numbers.h"
#include "config/type_tables.h"

#include <algorithm>

namespace {

constexpr int FirstLevelParameter = 27;
constexpr int LevelParameterCount = 6;
constexpr int FilteredReading = 40;
constexpr int UnfilteredReading = 41;
constexpr int StatusValue = 37;
constexpr qint32 FullAccess = 4420;

// A raw value of 512 gives 2.5 V, and 1024 would be the full 5 V.
double volts(qint32 raw) { return double(raw) * 5.0 / 1024.0; }

qint32 value(const EcuBlock& block, int index) { return blockValueOr(block, index); }

// The records follow parameter order, so records[k] belongs to parameter 27 + k. The calibrations
// below rely on that when they overwrite by position.
QList<ParamPatch> currentParameters(const EcuBlock& block3)
{
    QList<ParamPatch> records;
    for (int k = 0; k < LevelParameterCount; ++k)
        records.append({value(block3, FirstLevelParameter + k), FirstLevelParameter + k, 0});
    return records;
}

// Halves go to the even number: a span of 10 gives 2, a span of 102 gives 26.
qint32 quarterStep(qint64 span) { return roundHalfEvenToInt(double(span) / 4.0); }

} // namespace

QString thresholdVoltsText(qint32 raw, const QString& sep)
{
    return NumberText(roundToDecimals(volts(raw), 2), sep) + QStringLiteral(" (v)");
}

QString liveVoltsText(qint32 raw, const QString& sep) { return NumberText(roundToDecimals(volts(raw), 3), sep); }

qint32 levelTypeCode(const TypeRecord& type) { return type.Values[7]; }
qint32 levelTypeFlags(const TypeRecord& type) { return type.Values[8]; }
qint32 levelTypeParameter(const TypeRecord& type, int k) { return k >= 1 && k <= 6 ? type.Values[k] : 0; }
bool isInvertedLevelType(const TypeRecord& type) { return (levelTypeFlags(type) & InvertedLevelFlag) != 0; }

const QList<TypeRecord>& levelTypesOfEcu(const ConfigData& config, qint32 hardwareGeneration)
{
    const bool second = hardwareGeneration == HardwareGenerations::Hw5 || hardwareGeneration == HardwareGenerations::P48;
    return second ? config.SecondGasLevelSensorTypes : config.GasLevelSensorTypes;
}

std::optional<int> currentLevelType(const QList<TypeRecord>& types, const EcuBlock& block3)
{
    if (!hasBlockValue(block3, LevelTypeParameter))
        return std::nullopt;
    // The block stores a type code, while callers need the position in the list; an unknown code
    // yields nothing.
    const int k = FindTypeIndex(types, block3.Values[LevelTypeParameter]);
    if (k < 0)
        return std::nullopt;
    return k;
}

int thresholdParameterOfRow(int row, bool inverted)
{
    // Row 0 holds the highest threshold parameter on a normal sensor and the lowest on an inverted
    // one.
    return inverted ? LowestThreshold + row : HighestThreshold - row;
}

std::optional<ThresholdLoad> loadThresholds(const QList<TypeRecord>& types, const EcuBlock& block3)
{
    const std::optional<int> type = currentLevelType(types, block3);
    if (!type)
        return std::nullopt;
    ThresholdLoad load;
    load.inverted = isInvertedLevelType(types[*type]);
    for (int row = 0; row < LevelRows; ++row)
        load.bars[row] = value(block3, thresholdParameterOfRow(row, load.inverted));
    return load;
}

ThresholdMove moveThreshold(const std::array<qint32, LevelRows>& bars, int row, bool inverted)
{
    row = std::clamp(row, 0, LevelRows - 1);
    qint32 v = bars[row];
    // Values may not rise from one row to the next on a normal sensor, nor fall on an inverted
    // one. With neighbours at 800 above and 400 below, a normal bar dragged to 900 returns 800.
    // The moved bar gives way; its neighbours stay.
    if (!inverted) {
        if (row > 0 && v > bars[row - 1])
            v = bars[row - 1];
        if (row < LevelRows - 1 && v < bars[row + 1])
            v = bars[row + 1];
    } else {
        if (row > 0 && v < bars[row - 1])
            v = bars[row - 1];
        if (row < LevelRows - 1 && v > bars[row + 1])
            v = bars[row + 1];
    }
    return {v, thresholdParameterOfRow(row, inverted)};
}

QList<ParamPatch> calibrateEmpty(const EcuBlock& block3, qint32 reading)
{
    QList<ParamPatch> records = currentParameters(block3);
    const qint32 top = value(block3, HighestThreshold);
    // With a reading of 100 and a top of 500 the step is 100, so parameters 28 to 30 become 200,
    // 300 and 400. A reading at or above the top returns the current values unchanged.
    if (reading < top) {
        const qint32 u = quarterStep(qint64(top) - reading);
        for (int k = 1; k <= 3; ++k)
            records[k].value = qint32(std::clamp<qint64>(qint64(reading) + qint64(k) * u, INT32_MIN, INT32_MAX));
    }
    return records;
}

QList<ParamPatch> calibrateFull(const EcuBlock& block3, qint32 reading)
{
    QList<ParamPatch> records = currentParameters(block3);
    const qint32 bottom = value(block3, LowestThreshold);
    // The mirror case moves parameters 29 to 31: a bottom of 100 and a reading of 500 give 200,
    // 300 and 400. A reading at or below the bottom changes nothing.
    if (bottom < reading) {
        const qint32 u = quarterStep(qint64(reading) - bottom);
        for (int k = 1; k <= 3; ++k)
            records[k + 1].value = qint32(std::clamp<qint64>(qint64(bottom) + qint64(k) * u, INT32_MIN, INT32_MAX));
    }
    return records;
}

QList<ParamPatch> levelDefaultPatches(const TypeRecord& type)
{
    QList<ParamPatch> records;
    for (int k = 1; k <= LevelParameterCount; ++k)
        records.append({levelTypeParameter(type, k), LevelFlagsParameter + k, 0});
    return records;
}

QList<ParamPatch> levelTypePatches(const TypeRecord& type)
{
    QList<ParamPatch> records {{levelTypeCode(type), LevelTypeParameter, 0},
                               {levelTypeFlags(type), LevelFlagsParameter, 0}};
    records.append(levelDefaultPatches(type));
    return records;
}

LevelLamps levelLamps(const EcuBlock& block3, qint32 reading)
{
    LevelLamps lamps;
    // The direction comes from the flags stored in block 3, not from the type table that
    // loadThresholds consults.
    const bool inverted = (value(block3, LevelFlagsParameter) & InvertedLevelFlag) != 0;
    for (int i = 0; i < LevelRows; ++i) {
        // Lamps fill from the bottom row upwards, so i = 0 is the last row. The comparisons are
        // strict: a reading equal to its threshold leaves the lamp off.
        const int row = LevelRows - 1 - i;
        if (!inverted)
            lamps.green[row] = value(block3, LowestThreshold + i) < reading;
        else
            lamps.green[row] = reading < value(block3, HighestThreshold - i);
    }
    // This is the exact opposite of the bottom row's lamp, so one of the two is always lit.
    lamps.reserveLit = inverted ? !(reading < value(block3, HighestThreshold))
                                : !(value(block3, LowestThreshold) < reading);
    return lamps;
}

LiveLevelTexts liveLevelTexts(const EcuBlock& block1, qint32 accessLevel, const QString& sep)
{
    LiveLevelTexts t;
    t.unfiltered = liveVoltsText(value(block1, UnfilteredReading), sep);
    // The match is exact, so a level above 4420 does not show the filtered reading either.
    t.filteredShown = accessLevel == FullAccess;
    if (t.filteredShown)
        t.filtered = (value(block1, StatusValue) & 0x01) ? liveVoltsText(value(block1, FilteredReading), sep)
                                                          : QStringLiteral("- - -");
    return t;
}

qint32 slowingTimeCode(qint32 seconds)
{
    // Codes count five-second steps from zero: 5 gives 0, 10 gives 1, and 12 also gives 1. Times
    // below 5 share code 0, which slowingTimeOfCode turns back into 5.
    const qint32 n = seconds / 5;
    return n > 0 ? n - 1 : n;
}

qint32 slowingTimeOfCode(qint32 code) { return qint32(std::clamp<qint64>(5LL * code + 5, INT32_MIN, INT32_MAX)); }
