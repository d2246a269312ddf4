#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct CoreContext;
struct EcuBlock;
struct CalibrationBackupData;

// The pieces every phase of the calibration run shares: dictionary texts,
// the progress display, checked block exchanges, the log and the
// injector-correction indicator.

// Dictionary entries the phases name by absolute position.
inline constexpr int CalibrationStepEntry = 44;

// Entry OffsetLinguaTune + n of the current language.
QString tuneText(CoreContext& state, int n);
// Entry k of the current language.
QString dictionaryText(CoreContext& state, int entry);

// The step label: entry 44, a blank, 100 / 7 x AutoCalPhase rounded, " %";
// the progress bar at AutoCalPhase.
void showPhaseProgress(CoreContext& state);
QString phaseProgressText(CoreContext& state, qint32 phase);

// Block value as last decoded, 0 when the block or value is missing.
qint32 blockValue(const CoreContext& state, int block, int index);
// Sets a decoded value; nothing when the block or value is missing.
void setBlockValue(CoreContext& state, int block, int index, qint32 value);

// Reads the block with its request frame and decodes the reply. False (the
// block's values unchanged) when the ECU did not answer the request as it
// should: no answer, another command, too short for the block's fields.
bool readCalibrationBlock(CoreContext& state, int block);
// Writes the block's values with the command; false when the exchange
// failed. The reply is not decoded.
bool writeCalibrationBlock(CoreContext& state, int block, quint8 command);
// Writes a saved copy of a block with the command.
bool writeSavedBlock(CoreContext& state, const EcuBlock& saved, quint8 command);

// Notes the connected ECU in the backup: its identification reply and the
// serial fields of its production data (block 5 values 0 to 5).
void noteBackupEcu(const CoreContext& state, CalibrationBackupData& backup);
// Whether the connected ECU is the one noted in the backup; false when none
// was noted.
bool isBackupEcu(const CoreContext& state, const CalibrationBackupData& backup);

// Reads the map descriptor: the 16 data bytes of the reply, or an empty
// array when the exchange failed or the reply is shorter.
QByteArray readCalibrationDescriptor(CoreContext& state);

// Appends one line (CR LF) to the open calibration log; nothing without one.
void writeCalibrationLog(CoreContext& state, const QString& line);
// The eight "#" fields of a sample or correction line.
// The petrol times come from the run state as they stand.
QString calibrationSampleLine(CoreContext& state, qint32 count, qint32 sample, qint32 rpm, qint32 offset);

// The indicator text for an offset: for the correction line the offset in
// milliseconds to one decimal and " (ms)   "; for the maps "---" while the
// guard time is below 1 or the reference time is not above 0, else
// (offset / reference + 1) x 128 within 0..255.
QString ugelliText(qint32 calibrationType, qint32 offset, qint32 guardTime, qint32 referenceTime,
                   const QString& decimalSeparator);
// Shows the text and moves the indicator to -(UgelliDisplayBase + offset)
// when it stands elsewhere.
void showUgelli(CoreContext& state, qint32 guardTime, qint32 referenceTime);

// A sample-count setting below 0 counts as 0, so a phase never averages over
// no samples.
qint32 sampleCountSetting(qint32 value);

// Whether the key is on (block 1 value 37 bit 0) and the engine speed
// (value 32) above 0 and at least the lowest speed.
bool keyIsOn(const CoreContext& state);
bool engineSpeedTooLow(const CoreContext& state, qint32 rpmMinimi);

// Byte i of the array, 0 past its end.
inline quint8 byteAt(const QByteArray& bytes, int i)
{
    return i >= 0 && i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0;
}

// Clock in milliseconds, rounded; the time column of the log lines.
qint32 logTimeMs(CoreContext& state);
