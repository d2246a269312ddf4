#pragma once

#include "link/ecu_block.h"
#include "link/ecu_identity.h"
#include "link/link_server_state.h"

#include <QByteArray>
#include <QList>

// Program-wide data of the ECU link: block table, request mailbox, timings.
struct LinkData {
    LinkServerState server;

    // One record per "[MSG]" entry of the message dictionary, in file order.
    QList<EcuBlock> EcuBlocks;
    // The one-slot request mailbox: 0 = nothing pending.
    qint32 PendingRequest = 0;
    // The ECU and the generation of its values the pending request was made
    // from, taken when it was posted; the executor runs it only while they
    // are still the connected ones.
    ConnectedEcu PendingRequestFrom;
    ConnectedEcu Connected;

    // Link settings of the message dictionary, 0 until it is read.
    qint32 PipeTimeout = 0;     // microseconds, window of every link transaction
    qint32 StoreWaitTime = 0;   // microseconds
    qint32 StoreWaitFactor = 0;
    qint32 PortTypeSetting = 0; // 0, 1 or 2

    // Accepted identities and the answers of an ECU without application
    // firmware, each with its hardware generation; entry 0 is empty when the
    // dictionary lists none.
    QList<QByteArray> FirmwareIdList;
    QList<qint32> FirmwareKinds;
    QList<QByteArray> FaultVersionList;
    QList<qint32> FaultVersionKinds;

    // Live-data block with smoothed pressure and lambda values, for displays.
    EcuBlock FilteredLive;
    // Rpm conversion factor from block 3 (ComputeRpmFactor).
    float RpmFactor = 15'000'000.0f;
};
