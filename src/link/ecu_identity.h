#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Which ECU the block images were read from: its identification reply and
// the serial fields of its production data (lot serial, lot, week, year,
// client and SL). Two ECUs of one firmware differ in the serial.
struct EcuIdentity {
    QByteArray identification;
    QList<qint32> serial;

    bool operator==(const EcuIdentity&) const = default;
};

EcuIdentity ecuIdentityOf(const QList<EcuBlock>& blocks);

// The identity with the serial of the production data given.
EcuIdentity withSerialOf(EcuIdentity identity, const EcuBlock& productionData);

// False for an identity never taken or taken before the ECU was read.
bool isEcuOf(const EcuIdentity& identity, const QList<EcuBlock>& blocks);
