#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

struct CoreContext;

// Offline, edits change the local block images instead of the ECU.

// Applies the patch list to the block's values by the standard rule (block 20
// too: its pages send only records on which both rules agree), then refreshes
// the open page. A list with a record that names no field or leaves a value
// its field cannot hold changes nothing and refreshes nothing: false.
bool ApplyPatchList(CoreContext& state, int block, const QList<ParamPatch>& patches);

// The block's reply image as the ECU would send it for a read: 42 01, the
// length, the read command, status 0, the encoded values, the XOR. Empty
// when the values do not fit one frame.
QByteArray BuildReplyFrame(const EcuBlock& block, quint8 command);

// Blocks 12 (values 18..25) and 19 (values 0..7) hold the same PID slots:
// request 87 copies block 19's into block 12, any other code the other way,
// and the copied-into block's reply image is rebuilt. True when that image
// changed.
bool SyncObdBlocksOffline(CoreContext& state, qint32 request);
