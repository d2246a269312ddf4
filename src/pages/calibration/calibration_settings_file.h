#pragma once

#include "pages/calibration/calibration_settings.h"
#include "link/ecu_block.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CoreContext;
class Clock;
class UserPrompts;
struct LinkData;

// The calibration settings file: "key=LPG value=CNG value" lines, plain or
// scrambled. The two SOH offsets take their defaults at every read; every
// other field changes only when a line holds its key exactly (case and
// blanks count). A line whose value is no number or does not fit its field,
// or that has no CNG value on a CNG read, is skipped.
void LoadCalibrationSettings(const QString& path, bool UseCng, CalibrationSettings& settings, Clock& clock,
                             UserPrompts& prompts);
// The same on the program's settings.
void LoadCalibrationSettings(CoreContext& state, const QString& path, bool UseCng);

// The lines of an already read file applied to the settings.
void applyCalibrationSettingLines(const QStringList& lines, bool UseCng, CalibrationSettings& settings);

// A number as a data file writes it: "." or "," as decimal separator, blanks
// around it allowed, whatever the user's locale. Empty for anything else.
std::optional<double> parseDataFileNumber(const QString& text);

// The bytes of a preset line that can stand for the block's reply: its
// length byte matches the line, its command is the block's and it holds
// every field of the block. Empty for anything else (no hex, a cut line,
// another block's line), so no field keeps the live block's value.
QByteArray presetBlockReply(const EcuBlock& block, const QString& line);

// Replaces the block's last reply and values by the line after "[COM_PRESS]"
// in the configuration file; nothing when the file or the section is
// missing. False, and the block untouched, when the line is unusable.
bool LoadDefaultPressureCompensation(const QString& path, EcuBlock& block, const LinkData& link);

// Moves the pressure axis of the compensation values (axis point of column k
// at 2k, its correction in % at 2k + 1, the enable flag and the centre column
// last) so that the middle between the first 0 % column (6 when none) and
// the one before it lies at the mean pressure; points below 0 become 0.
// False and nothing changed when the table has fewer than 32 values or
// column 0 is the first with 0 %.
bool centerPressureAxis(QList<qint32>& values, qint32 meanPressure);

// Reloads block 9 from the preset for the current fuel, then centres it on the
// mean pressure when there is one; without one the preset's table stays as it
// is. False, and nothing changed, when the preset's line is unusable.
bool CenterPressureCompensation(CoreContext& state, std::optional<qint32> meanPressure, EcuBlock& table);
