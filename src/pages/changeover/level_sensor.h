#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"
#include "startup/config_data.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The level sensor of the sensor page without widgets: which threshold each
// row shows, the calibration from the live reading, the band and reserve
// lamps and the slowing time of the level filter.

inline constexpr int LevelRows = 4;
inline constexpr int LevelTypeParameter = 25;
inline constexpr int LevelFlagsParameter = 26;
inline constexpr int LowestThreshold = 28;
inline constexpr int HighestThreshold = 31;
inline constexpr qint32 InvertedLevelFlag = 0x20;

// A raw 10-bit reading in volts (raw x 5 / 1024): two decimals and " (v)"
// for a threshold, three decimals for a live reading.
QString thresholdVoltsText(qint32 raw, const QString& decimalSeparator);
QString liveVoltsText(qint32 raw, const QString& decimalSeparator);

// A type record's level data: the code (block 3 value 25), the flags (26)
// and the six parameters (27 to 32).
qint32 levelTypeCode(const TypeRecord& type);
qint32 levelTypeFlags(const TypeRecord& type);
qint32 levelTypeParameter(const TypeRecord& type, int k); // k = 1..6
bool isInvertedLevelType(const TypeRecord& type);

// The ECU's list: the second table for hardware generations 1 and 2.
const QList<TypeRecord>& levelTypesOfEcu(const ConfigData& config, qint32 hardwareGeneration);
// The current type's position in a list; nothing when block 3 value 25 is
// in none of its entries (or the block holds no such value).
std::optional<int> currentLevelType(const QList<TypeRecord>& types, const EcuBlock& block3);

// The block-3 value a row shows: rows from the top, the reserve at the bottom.
int thresholdParameterOfRow(int row, bool inverted);

struct ThresholdLoad {
    bool inverted = false;
    std::array<qint32, LevelRows> bars {}; // by row
};
// What the threshold load shows; nothing when the current type is unknown.
std::optional<ThresholdLoad> loadThresholds(const QList<TypeRecord>& types, const EcuBlock& block3);

struct ThresholdMove {
    qint32 value = 0;     // where the moved bar stays
    qint32 parameter = 0; // the block-3 value it writes
};
// A moved bar stops at its neighbours, so values 28 to 31 stay ascending.
ThresholdMove moveThreshold(const std::array<qint32, LevelRows>& bars, int row, bool inverted);

// The six records of parameters 27 to 32 after an empty (reading below
// threshold 31) or a full (reading above threshold 28) calibration; out of
// range the current parameters go back unchanged.
QList<ParamPatch> calibrateEmpty(const EcuBlock& block3, qint32 reading);
QList<ParamPatch> calibrateFull(const EcuBlock& block3, qint32 reading);

// The eight records of a type pick and the six of its defaults.
QList<ParamPatch> levelTypePatches(const TypeRecord& type);
QList<ParamPatch> levelDefaultPatches(const TypeRecord& type);

struct LevelLamps {
    std::array<bool, LevelRows> green {}; // by row
    bool reserveLit = false;
};
// The band lamps of a reading, by the orientation block 3 value 26 holds.
LevelLamps levelLamps(const EcuBlock& block3, qint32 reading);

struct LiveLevelTexts {
    QString unfiltered;
    bool filteredShown = false;
    QString filtered;
};
// The live readings of block 1: the filtered one only at the full access
// level, and "- - -" while status bit 0 of value 37 is clear.
LiveLevelTexts liveLevelTexts(const EcuBlock& block1, qint32 accessLevel, const QString& decimalSeparator);

// The slowing time's block-12 code: (time / 5) - 1, never below 0; and the
// time a code stands for.
qint32 slowingTimeCode(qint32 seconds);
qint32 slowingTimeOfCode(qint32 code);
