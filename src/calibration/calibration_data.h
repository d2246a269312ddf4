#pragma once

#include "calibration/calibration_settings.h"
#include "link/ecu_block.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <functional>

struct ProgramState;

qint32 WaitCalibrationConditions(ProgramState& state);

// What the run saves before it changes the ECU: blocks 2, 3, 9 and 15 as
// read, the map descriptor, and the map with both axis vectors, so a failed
// run can put the map back under the descriptor it belongs to.
struct CalibrationBackupData {
    EcuBlock Block2;
    EcuBlock Block3;
    EcuBlock Block9;
    EcuBlock Block15;
    QByteArray MapDescriptor;     // the 16 bytes of the descriptor reply
    QByteArray FuelMap;           // 552 bytes
    QByteArray RpmAxisVector;     // 128 bytes
    QByteArray InjTimeAxisVector; // 180 bytes

    // Every part must be there before anything is written back.
    bool complete() const
    {
        return !Block2.RequestFrame.isEmpty() && !Block3.RequestFrame.isEmpty() && !Block9.RequestFrame.isEmpty()
               && !Block15.RequestFrame.isEmpty() && !MapDescriptor.isEmpty() && !FuelMap.isEmpty()
               && !RpmAxisVector.isEmpty() && !InjTimeAxisVector.isEmpty();
    }
    void clear() { *this = CalibrationBackupData {}; }
};

// A phase of the run: returns a CalibrationResult code.
using CalibrationPhase = std::function<qint32(ProgramState&)>;

// Results of a phase and of the run.
namespace CalibrationResults {
inline constexpr qint32 Done = 0;
inline constexpr qint32 Cancelled = 1;
inline constexpr qint32 EngineSpeed = 2;
inline constexpr qint32 IgnitionKey = 3;
inline constexpr qint32 LinkFailure = 4;
inline constexpr qint32 NoConvergence = 5;
inline constexpr qint32 WrongFuel = 6;
inline constexpr qint32 PressureOutOfRange = 8;
}

// The run state of the automatic calibration, shared by every phase. The
// installer-log mark (CalibrationPendingRecord) and the interrupted-run mark
// (AutoCalInterrupted) live with the start values and the session.
struct CalibrationData {
    CalibrationData() = default;
    CalibrationData(const CalibrationData&) = delete;
    CalibrationData& operator=(const CalibrationData&) = delete;

    qint32 AutoCalPhase = 0; // 1..6 while a phase runs
    bool AutoCalCancel = false;
    bool AutoCalOkPressed = false;
    // 0 correction line, 1 full map, 2 simplified map; 255 while not chosen.
    qint32 CalibrationType = 0;

    // "StatoTun.Txt", open while a run is under way.
    QFile CalibrationLog;
    CalibrationBackupData CalibrationBackup;

    qint32 SelectedInjectorType = -1; // index into InjectorTypes
    qint32 PrepClearedObd = 0;
    qint32 PrepClearedAdaptiveMap = 0;
    qint32 PrepClearedBit10 = 0;

    qint32 IdlePetrolTime = 0;     // microseconds
    qint32 HighRpmPetrolTime = 0;  // microseconds
    qint32 MeasuredPetrolTime = 0; // microseconds
    qint32 UgelliDisplayBase = 0;  // microseconds
    qint32 FirstCalibrationFactor = 110; // percent
    qint32 CalibrationStallCount = 10;

    CalibrationSettings Settings;
    // Block 3 value 33 bit 0x20 as phase 1 found it; -1 until then.
    qint32 CalibrationFuelCng = 0;
    // Clock time (microseconds) at which the page's lamp changes next.
    double CalibrationLampNextToggle = 0.0;

    // Phase 1 (waiting for the engine and the installer's choices) and
    // phase 6 (idle calibration and storing). Until phase 6 is built it
    // answers "cancelled", so a run that reaches it writes its backup back.
    CalibrationPhase WaitCalibrationConditions = ::WaitCalibrationConditions;
    CalibrationPhase CalibrateIdle = [](ProgramState&) { return CalibrationResults::Cancelled; };
};
