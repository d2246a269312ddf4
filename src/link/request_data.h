#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

// Entries of CompensationFrames, numbered as the pages number them.
namespace CompensationEntry {
inline constexpr int All = 0; // CompensationSelector: every entry
inline constexpr int GasTemperature = 1;
inline constexpr int ReducerTemperature = 2;
inline constexpr int Pressure = 3;
inline constexpr int LeanOut = 4;
inline constexpr int MultiAir = 5;
}

// CylinderSetupMode values.
namespace CylinderSetupModes {
inline constexpr quint8 Idle = 0;
inline constexpr quint8 OneInjector = 1;
inline constexpr quint8 CylinderCount = 2;
}

// The saved block-15 values one ECU is owed back.
struct OwedBlock15Restore {
    EcuIdentity ecu;
    QList<ParamPatch> patches;
    bool operator==(const OwedBlock15Restore&) const = default;
};

// The adaptation an ECU had on before the adaptivity question's Yes switched
// it off (4 the OBD adaptation, 32 the MAP adaptation), until it is on again.
struct OwedAdaptivityRestore {
    EcuIdentity ecu;
    qint32 kind = 0;
    bool operator==(const OwedAdaptivityRestore&) const = default;
};

// A write of an ECU's identity whose answer was lost: the ECU may be the one
// it was or the one it was being made.
struct UnconfirmedEcuRewrite {
    EcuIdentity before;
    EcuIdentity after;
    bool operator==(const UnconfirmedEcuRewrite&) const = default;
};

// What the pages stage for the request executor before they post a request,
// and what the executor leaves for them.
class RequestServices;

struct RequestData {
    RequestData() = default;
    RequestData(const RequestData&) = delete;
    RequestData& operator=(const RequestData&) = delete;

    // One list per writable block; a good write leaves the empty list. Block
    // 17's list is the installer log's (InstallerLogData).
    QList<ParamPatch> Block2Patches = emptyPatchList();
    QList<ParamPatch> Block3Patches = emptyPatchList();
    QList<ParamPatch> Block11Patches = emptyPatchList();
    QList<ParamPatch> Block12Patches = emptyPatchList();
    QList<ParamPatch> Block14Patches = emptyPatchList();
    QList<ParamPatch> Block15Patches = emptyPatchList();
    QList<ParamPatch> Block19Patches = emptyPatchList();
    QList<ParamPatch> Block20Patches = emptyPatchList();

    // The ECU's reply to the last guided test or sequence acquisition; the
    // diagnosis wizard reads and empties it.
    QByteArray DiagnosisReplyText;
    // The whole reply frame of the last ECU procedure.
    QByteArray ProcedureReply;
    // The code of the second half of a chain whose first half has run in the
    // ECU (23 -> 11, 20 -> 1, 56 -> 54, 86 -> 7) while it waits in the
    // mailbox, else 0. Whatever serves or drops that request lowers it.
    qint32 WaitingChainEnd = 0;
    // The file request 8 writes; emptied after the request.
    QString ConfigFileToSave;

    // The step-by-step set-up of request 13: mode 1 one injector (index
    // 0..7), mode 2 a new cylinder count (index = the count); kind 0 or 3
    // while pending, -1 after it.
    quint8 CylinderSetupMode = CylinderSetupModes::Idle;
    quint8 CylinderSetupIndex = 0;
    qint16 CylinderSetupKind = 0;

    // Complete write frames the pages prepare: block 5 (request 19), block 6
    // (request 14) and the five compensation vectors (index 1..5, see
    // CompensationEntry; index 0 is not used).
    QByteArray ProductionDataFrame;
    QByteArray ChangeoverDelayFrame;
    std::array<QByteArray, 6> CompensationFrames {};
    // Which compensation entry requests 15 and 16 send: 0 all, else 1..5.
    qint32 CompensationSelector = CompensationEntry::All;

    // 4 when the OBD adaptation is the one the edit check asks about, 32 for
    // the MAP adaptation; the adaptivity dialog reads it.
    qint32 ActiveAdaptivityKind = 0;
    // True while the edit check waits for the adaptivity dialog, so an edit
    // made meanwhile neither opens the dialog again nor posts twice.
    bool AdaptivityCheckRunning = false;
    // The adaptivity dialog's request 27 that the mailbox refused, posted
    // again by the display tick: AdaptivityPost::None, Clear or Restore.
    quint8 AdaptivityPostWaiting = 0;
    // The connection the adaptivity question was asked of: its answer and
    // the reminder's restore are made from it.
    ConnectedEcu AdaptivityAskedOf;
    // The adaptations switched off by the question, each owed to its ECU:
    // the reminder's restore puts one on again, and once the reminder is gone
    // the first idle tick with that ECU connected does.
    QList<OwedAdaptivityRestore> AdaptivityRestoresOwed;
    bool AdaptivityRestoreDue = false;

    // Block-15 writes run against the ECU, good or failed (a failed one may
    // still have changed it), so a page can tell whether its own write may
    // have reached the ECU or changed only the local image.
    quint32 Block15EcuWrites = 0;
    // The block-15 restores ECUs may still lack, one for each ECU: its
    // set-up had reached that ECU, the restore itself not yet (the link was
    // down, the write failed, or another ECU is connected). Posted again
    // after the next download of that ECU, and of no other; dropped by the
    // write that brings it to its ECU.
    QList<OwedBlock15Restore> Block15RestoresOwed;
    bool Block15RestoreDue = false;
    // The ECU an open guided test's set-up was posted to: the one its
    // restore belongs to.
    EcuIdentity GuidedTestSetupEcu;
    // The ECUs written since their last installer-log record, while
    // EcuWrittenSincePageChange is up: each record belongs in the log of
    // its own ECU.
    QList<EcuIdentity> InstallerLogRecordsOwed;

    // The ECUs in which a fuel switch raised the change flag (block 2
    // parameter 2 bit 0) and did not lower it again, the link lost between.
    // The flag there is the program's own, and the next switch on that ECU
    // lowers it.
    QList<EcuIdentity> FuelChangeFlagsLeftIn;
    // The ECUs whose automatic calibration is still to be recorded in their
    // installer log: the next record of each is of the calibration type. A
    // run that gave the ECU its settings back takes its ECU off.
    QList<EcuIdentity> CalibrationPendingRecord;
    // The identity writes whose outcome the next download of either ECU
    // tells; what is owed stays with the old identity until then.
    QList<UnconfirmedEcuRewrite> UnconfirmedEcuRewrites;

    // Where the areas without a form plug their operations in: the program
    // state's own, or a test's.
    RequestServices* Services = nullptr;
};
