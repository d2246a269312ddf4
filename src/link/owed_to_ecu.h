#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"
#include "link/request_data.h"

#include <QList>

// What the program owes an ECU (a block-15 restore, an installer-log record
// and its calibration type, the lowering of the fuel switch's change flag)
// is kept by that ECU's identity until that ECU gets it; another ECU
// connected meanwhile neither gets it nor takes its place. What is owed is
// asked of the connected ECU, never of the images, which a search leaves
// with the lost ECU's values.

// The restore owed to the connected ECU; null when none is.
const QList<ParamPatch>* owedBlock15RestoreOf(const RequestData& requests, const ConnectedEcu& connected);

// Owes the ECU the restore. One it is owed already keeps its values: they
// are the ones from before the earlier set-up, which the later test saved
// in their place.
void oweBlock15Restore(RequestData& requests, const EcuIdentity& ecu, const QList<ParamPatch>& restore);

// A good write of the restore owed to the connected ECU settles it.
void settleBlock15Restore(RequestData& requests, const ConnectedEcu& connected, const QList<ParamPatch>& written);

void oweInstallerLogRecord(RequestData& requests, const EcuIdentity& ecu);

// True when a record was owed to the connected ECU, which is then no longer
// owed it.
bool takeInstallerLogRecord(RequestData& requests, const ConnectedEcu& connected);

void oweCalibrationRecord(RequestData& requests, const EcuIdentity& ecu);
bool calibrationRecordOwed(const RequestData& requests, const ConnectedEcu& connected);
// True when the connected ECU was owed it; no longer then.
bool takeCalibrationRecord(RequestData& requests, const ConnectedEcu& connected);

// The change flag a switch raised in the ECU, until it lowers it again.
void oweFuelChangeFlag(RequestData& requests, const EcuIdentity& ecu);
bool fuelChangeFlagOwedBy(const RequestData& requests, const ConnectedEcu& connected);
void settleFuelChangeFlag(RequestData& requests, const ConnectedEcu& connected);

// The adaptation the question's Yes switched off in the ECU.
void oweAdaptivityRestore(RequestData& requests, const EcuIdentity& ecu, qint32 kind);
// The adaptation bits owed to the connected ECU; 0 when none are.
qint32 owedAdaptivityRestoreOf(const RequestData& requests, const ConnectedEcu& connected);
// A good block-2 write of these records to the connected ECU: the bits it
// switched on are no longer owed.
void settleAdaptivityRestore(RequestData& requests, const ConnectedEcu& connected, const QList<ParamPatch>& written);

// The program's own write gave the ECU a new identity: what is owed to it
// under the old one follows it, joined with what the new one is owed already.
void followRewrittenEcu(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after);

// The answer to a write that would give the ECU a new identity was lost:
// what is owed stays with the old one until a download tells which it is.
void awaitEcuRewrite(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after);

// A download read the ECU's identity: a rewrite awaited from or to it is
// settled, what was owed following the ECU when it took the new identity.
void settleAwaitedRewrites(RequestData& requests, const EcuIdentity& identified);
