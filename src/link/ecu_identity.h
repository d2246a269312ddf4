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

// Which ECU the program is connected to and which generation of that ECU's
// values it holds. No ECU while a search runs, offline and before the first
// connection; each completed download sets the ECU it read and a generation
// no earlier values had.
struct ConnectedEcu {
    EcuIdentity ecu;
    quint32 generation = 0;

    bool operator==(const ConnectedEcu&) const = default;
};

EcuIdentity ecuIdentityOf(const QList<EcuBlock>& blocks);

// The identity with the serial of the production data given.
EcuIdentity withSerialOf(EcuIdentity identity, const EcuBlock& productionData);

// False for an identity never taken or taken before the ECU was read.
bool isEcuOf(const EcuIdentity& identity, const QList<EcuBlock>& blocks);
// False while no ECU is connected.
bool isEcuOf(const EcuIdentity& identity, const ConnectedEcu& connected);

// What a view drawn from `shown` was drawn from once the program's own write
// gave the connected ECU a new identity (`before` -> `now`) in the same
// connection: `now` when it was that ECU's, else `shown` as it was.
ConnectedEcu afterRewrite(const ConnectedEcu& shown, const EcuIdentity& before, const ConnectedEcu& now);
