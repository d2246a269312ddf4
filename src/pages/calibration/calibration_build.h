#pragma once

#include <QString>
#include <QtGlobal>

struct CoreContext;

// Turns the idle offset (block 2 parameter 6) into the map the store writes:
// the correction map (descriptor byte 15 bit 0x04 clear) or the correction
// line (bit set). 0, 4 on a link failure, 9 when the run has no idle petrol
// time or the line preset is missing or holds no usable line.
qint32 BuildCalibrationResult(CoreContext& state);

// The map value at idle: ((offset + idle) x 128) / idle, raised by the
// first-calibration factor when asked, within 0..255. idle must be above 0.
qint32 idleMapValue(qint32 offset, qint32 idlePetrolTime, bool firstCalibration, qint32 factorPercent);

// The line preset beside a fuel preset: its extension (extensionLength
// characters) becomes "xzq" and "_RETTA" goes before the dot unless the name
// already holds it.
QString linePresetPath(const QString& presetPath, int extensionLength);

// Whether the ECU was calibrated before (low four bits of block 5 value 7 are 5).
bool ecuCalibratedBefore(const CoreContext& state);
