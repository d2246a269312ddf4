#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

struct CoreContext;

// The easy type's compensation step: the MultiAir preset for the idle map
// value into block 16 and the ECU, the SOH thresholds of block 15 from the
// operating point, block 3 value 50 bit 0x10. 0 or 4.
qint32 ApplyEasyCompensation(CoreContext& state);

// Writes the built map, clears the learned data and the errors, marks the ECU
// calibrated, switches the features phase 2 cleared on again, writes blocks
// 15 and 2 and waits for the installer's last confirmation when features were
// switched on again. 0, 1 (cancelled at the confirmation) or 4.
qint32 StoreCalibrationResults(CoreContext& state);

// The compensation preset file for the fuel and the pressure kind.
QString compensationPresetFile(bool cng, bool lowPressure);

// The first threshold strictly above the value; false when none is.
bool firstThresholdAbove(const QList<double>& thresholds, double value, double& found);

// The numbers of the "|" list that follows the last line equal to key;
// pieces that are no number are skipped.
QList<double> configListNumbers(const QStringList& lines, const QString& key);

// Block 5 value 7 with the calibrated mark; block 2 value 2 with the change
// bits cleared and the features phase 2 cleared set again.
qint32 calibratedMark(qint32 value);
qint32 restoredFeatureBits(qint32 value, bool obd, bool adaptiveMap, bool bit10);
