#pragma once

#include <QString>

#include <array>

struct CoreContext;

// The automatic calibration, run whole inside one session tick in state 7:
// the log, phases 1 to 6, the map read-back, the write-back of the saved
// configuration after a failure, the result message and the end state. It
// returns with SessionState 2.
void RunAutoCalibration(CoreContext& state);

// The run's write-back: the installer-log mark is dropped, the engine gets
// 750 ms, then the saved configuration goes back (blocks 2, 3, 9, 15, the
// descriptor, the axis vectors and the map) and is read again, every
// exchange checked. False at the first failure; what was written stays.
bool writeBackCalibrationBackup(CoreContext& state);

// After a reconnection: the same write-back when the whole backup is there,
// then link mode 0. A failure leaves the interrupted-run mark, so the next
// connection tries again.
void RestoreInterruptedCalibration(CoreContext& state);

// Moves the older logs one generation on (3 to 4, 2 to 3, 1 to 2, current
// to 1), each only when its source exists. Paths: current, then 1 to 4.
void rotateCalibrationLogs(const std::array<QString, 5>& paths);
