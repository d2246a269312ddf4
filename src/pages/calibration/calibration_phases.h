#pragma once

#include <QtGlobal>

struct CoreContext;

// The phases of the calibration run between waiting for the conditions and
// the idle calibration. Each returns a CalibrationResult code.

// Phase 1: loads the settings, waits for a running engine on petrol, warm
// enough, then for the installer's injector type and calibration type.
// 0, 1 on cancel, 2 engine too slow, 3 key off, 4 at a failed read or toggle.
qint32 WaitCalibrationConditions(CoreContext& state);

// Phase 2: saves what the run changes (blocks 2, 3, 9, 15, the descriptor,
// the map and both axis vectors), then zeroes the injector trims, writes the
// chosen injector type and the map mode, acquires the injection sequence and
// switches the adaptive functions off. 0, or 4 at the first failed step.
qint32 SaveAndPrepareForCalibration(CoreContext& state);

// Phases 3 and 4: the mean petrol injection time at idle (IdlePetrolTime)
// and at raised speed (HighRpmPetrolTime).
qint32 SampleIdle(CoreContext& state);
qint32 SampleHighRpm(CoreContext& state);

// Phase 5: switches to gas and trims the gas-time offset (block 2 value 6)
// cylinder by cylinder until the petrol time on gas meets HighRpmPetrolTime.
qint32 CalibrateInjectors(CoreContext& state);

// The offset phase 5 starts from for the injector type (the larger of its
// base offset and its lowest gas time minus the high-rpm petrol time, never
// below 0); 0 without a valid type.
qint32 injectorStartingOffset(const CoreContext& state);

// One correction of phase 5: the step share of the difference, rounded,
// limited to the largest correction with its sign kept; in correction-line
// mode it never takes the offset below 0.
qint32 injectorCorrection(qint32 measured, qint32 reference, qint32 stepPercent, qint32 maxCorrection,
                          qint32 offset, bool lineMode);
