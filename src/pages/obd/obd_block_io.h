#pragma once

#include "link/ecu_block.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

struct CoreContext;

// The block exchanges of the OBD search and set-up. A read counts only when
// the ECU itself answered that read with every field of the block; a write
// only when the ECU acknowledged it. Anything else is a link failure, so no
// later step works on a stale or short image.

// Reads the block into EcuBlocks (its LastReply and values).
bool readObdBlock(CoreContext& state, int block);
// Sends the image's values with the write command.
bool writeObdBlock(CoreContext& state, const EcuBlock& image, quint8 writeCommand);
// Reads the block, writes a changed copy and reads it back. A failed write
// leaves EcuBlocks as the ECU last sent it.
bool changeObdBlock(CoreContext& state, int block, quint8 writeCommand, const std::function<void(EcuBlock&)>& change);

// One OBD exchange (command 0x0B) through the ECU: false when the link or the
// ECU failed (no answer from the ECU, or not an answer to 0x0B). The reply
// frame is read from byte 0; its length is the caller's to judge.
bool exchangeObdRequest(CoreContext& state, const QByteArray& data, QByteArray& reply);

// A byte of a reply, 0 beyond its end.
quint8 replyByte(const QByteArray& reply, int index);
// Bytes 6 and 7 both 0xFF: the car's bus or unit did not answer.
bool carDidNotAnswer(const QByteArray& reply);

// Sets a parameter the block has; a parameter beyond its field list is left out.
void setObdBlockValue(EcuBlock& block, int index, qint32 value);

// True once the link has timed out since the watch was made: the program is
// closing, and no further command goes out.
class LinkTimeOutWatch {
public:
    explicit LinkTimeOutWatch(const CoreContext& state);
    bool timedOut() const;

private:
    const CoreContext& state_;
    bool alreadyClosing_;
};
