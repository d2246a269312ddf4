#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct CoreContext;

// Phase 6 of the calibration run: back to idle, settling, the idle loop that
// trims the gas-time offset until the petrol time on gas meets
// IdlePetrolTime, the installer's confirmation, then the building of the
// correction map or line and the store. A CalibrationResult code.
qint32 CalibrateIdle(CoreContext& state);

// One correction of the idle loop: the step share of the difference,
// rounded, limited to the largest correction with its sign kept; in
// correction-line mode it never takes the offset below 0.
qint32 idleCorrection(qint32 measured, qint32 reference, qint32 stepPercent, qint32 maxCorrection, qint32 offset,
                      bool lineMode);

// The engine-speed watchdog of one pass (CalibrationStallCount): after a
// pass at speed eleven slow passes go on, the twelfth answers false.
bool idleSpeedWatchdog(CoreContext& state);

// The gas-time limit (position 6) and base offset (position 8) of the chosen
// injector type; none / 0 without a valid type.
bool injectorGasTimeLimit(const CoreContext& state, qint32& limit);
qint32 injectorBaseOffset(const CoreContext& state);
