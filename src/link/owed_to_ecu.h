#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"
#include "link/request_data.h"

#include <QList>

// What the program owes an ECU (a block-15 restore, an installer-log record,
// the lowering of the fuel switch's change flag) is kept by that ECU's
// identity until that ECU gets it; another ECU connected meanwhile neither
// gets it nor takes its place. What is owed is asked of the connected ECU,
// never of the images, which a search leaves with the lost ECU's values.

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

// The program's own block-5 write gave the ECU a new serial: what is owed to
// it under the old one follows it.
void followRewrittenEcu(RequestData& requests, const EcuIdentity& before, const EcuIdentity& after);
