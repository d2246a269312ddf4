#pragma once

#include "link/block_codec.h"
#include "link/ecu_block.h"

#include <QByteArray>

struct LinkContext;

// The block at index, or nullptr when the block table has no such block.
EcuBlock* sessionBlock(LinkContext& state, int index);

// The decode context of the program state.
BlockDecodeContext sessionDecodeContext(LinkContext& state);

// Stores the reply as the block's LastReply and decodes it.
void storeAndDecode(LinkContext& state, int blockIndex, const QByteArray& reply);

// The bytes a reply needs to hold every field of the block's field list.
int replyLengthForFields(const EcuBlock& block);

// Reads one block with its request frame. The reply counts only when the
// transaction returned 0, the link server says the ECU answered, the reply
// carries the command the request sent and holds every field of the block;
// checksums are not verified. 0 and the reply, or a non-zero result and an
// empty reply.
int readBlockReply(LinkContext& state, int blockIndex, QByteArray& reply);
