#pragma once

#include "pages/calibration/calibration_settings.h"
#include "link/ecu_block.h"
#include "link/ecu_identity.h"

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <array>
#include <functional>

struct CoreContext;

qint32 WaitCalibrationConditions(CoreContext& state);
// Phase 6; the default of its slot.
qint32 CalibrateIdle(CoreContext& state);

// Where the engine idled while the map was built: map column and row, mean
// manifold pressure and mean speed, each plus its SOH setting.
struct CalibrationOperatingPoint {
    qint32 Column = 0;
    qint32 Row = 0;
    qint32 Pressure = 0;
    qint32 Rpm = 0;
};

// What the run saves before it changes the ECU: blocks 2, 3, 5, 9 and 15 as
// read, the map descriptor, and the map with both axis vectors, so a failed
// run can put the map back under the descriptor it belongs to; block 16 only
// when the run sends it (the easy type on an ECU that holds it).
struct CalibrationBackupData {
    EcuBlock Block2;
    EcuBlock Block3;
    EcuBlock Block5;
    EcuBlock Block9;
    EcuBlock Block15;
    EcuBlock Block16; // no request frame when the run leaves block 16 alone
    QByteArray MapDescriptor;     // the 16 bytes of the descriptor reply
    QByteArray FuelMap;           // 552 bytes
    QByteArray RpmAxisVector;     // 128 bytes
    QByteArray InjTimeAxisVector; // 180 bytes
    // The ECU these belong to, as the connection read it.
    EcuIdentity Ecu;

    // Every part must be there before anything is written back.
    bool complete() const
    {
        return !Block2.RequestFrame.isEmpty() && !Block3.RequestFrame.isEmpty() && !Block5.RequestFrame.isEmpty()
               && !Block9.RequestFrame.isEmpty() && !Block15.RequestFrame.isEmpty() && !MapDescriptor.isEmpty()
               && !FuelMap.isEmpty() && !RpmAxisVector.isEmpty() && !InjTimeAxisVector.isEmpty();
    }
    void clear() { *this = CalibrationBackupData {}; }
};

// A phase of the run: returns a CalibrationResult code.
using CalibrationPhase = std::function<qint32(CoreContext&)>;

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
inline constexpr qint32 NoUsableIdleResult = 9; // no idle petrol time or no usable line preset
}

// The run state of the automatic calibration, shared by every phase. The
// installer-log mark (CalibrationPendingRecord) and the interrupted-run mark
// (AutoCalInterrupted) live with the requests and the session.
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
    qint32 IdlePressureAverage = 0; // running sum during a cycle, then its mean
    // Samples in it; 0 again with each correction, so a loop that ends on a
    // correction leaves no mean.
    qint32 IdlePressureCount = 0;

    // The map the build works on, unlimited, in fuel-map order.
    std::array<qint32, 552> CalibrationWorkMap {};
    CalibrationOperatingPoint OperatingPoint;

    CalibrationSettings Settings;
    // Block 3 value 33 bit 0x20 as phase 1 found it; -1 until then.
    qint32 CalibrationFuelCng = 0;
    // Clock time (microseconds) at which the page's lamp changes next.
    double CalibrationLampNextToggle = 0.0;

    // Phase 1 (waiting for the engine and the installer's choices) and
    // phase 6 (idle calibration and storing).
    CalibrationPhase WaitCalibrationConditions = ::WaitCalibrationConditions;
    CalibrationPhase CalibrateIdle = ::CalibrateIdle;
};
