#pragma once

#include <QByteArray>
#include <QtGlobal>

struct CoreContext;

// The offline steps of a request against the local block images: the patch
// lists applied and their reply images rebuilt, the prepared frames turned
// into reply images, the descriptor edit taken over, and the page refreshes.
// The session tick runs it before block 3's staged copy is refreshed and
// does the steps every request shares (the configuration-file loads, the
// live block, the mailbox). A patch list that does not fit its block
// changes nothing and shows the request's failure box.
void ApplyOfflineRequest(CoreContext& state, qint32 request);

// A prepared write frame as the reply image of a read: its data bytes (the
// frame without lead, second, length and command bytes and checksum) after
// 42 01, the given length byte, the read command and status 0, then the XOR.
QByteArray convertWriteFrameToReply(const QByteArray& frame, quint8 lengthByte, quint8 command);

// The map page of the descriptor offline: page 2 (correction line) when byte
// 15 has bit 0x04, else page 19 with bit 0x08, else page 12.
qint32 offlineDescriptorMapPage(const CoreContext& state);
