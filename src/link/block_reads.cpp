/*
 * Fetches ECU blocks over the link and decodes them into the session's table. readBlockReply sends
 * a block's request frame and hands out the reply only when it carries the request's command byte
 * and is long enough for the block's fields. storeAndDecode keeps a reply as the block's LastReply
 * and decodes it with the settings from the startup configuration.
 */
#include "link/block_reads.h"

#include "link/link_client.h"
#include "base/hex.h"
#include "link/link_context.h"

#include <algorithm>

namespace {

constexpr int ReplyCommandByte = 3;
constexpr int RequestCommandByte = 3;

// The last reply byte the decoder reads for a field at 1-based position P;
// a long field is read from P + 1 to P + 4.
int lastFieldByte(const QString& type, int position)
{
    if (type == QLatin1String("UW") || type == QLatin1String("SW"))
        return position + 1;
    if (type == QLatin1String("SL"))
        return position + 4;
    return position;
}

} // namespace

EcuBlock* sessionBlock(LinkContext& state, int index)
{
    if (index < 0 || index >= state.link.EcuBlocks.size())
        return nullptr;
    return &state.link.EcuBlocks[index];
}

BlockDecodeContext sessionDecodeContext(LinkContext& state)
{
    LiveDecodeSettings settings;
    settings.InjectionTimeOffset = state.startup.config.InjectionTimeOffset;
    settings.LambdaSmoothing = state.startup.config.LambdaSmoothing;
    settings.PressureSmoothing = state.startup.config.PressureSmoothing;
    // Holds references to state.link and the recorder, so it must not outlive them, and
    // liveSamples must be set beforehand.
    return BlockDecodeContext {state.link, *state.liveSamples, settings};
}

void storeAndDecode(LinkContext& state, int blockIndex, const QByteArray& reply)
{
    EcuBlock* block = sessionBlock(state, blockIndex);
    if (!block)
        return;
    block->LastReply = reply;
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, *block, context);
}

int replyLengthForFields(const EcuBlock& block)
{
    int needed = 0;
    for (qsizetype i = 0; i < block.FieldPositions.size(); ++i) {
        const QString type = i < block.FieldTypes.size() ? block.FieldTypes[i] : QString();
        // The largest need counts, whatever the order of positions: UW at 20 needs 21 bytes, SL at
        // 20 needs 24.
        needed = std::max(needed, lastFieldByte(type, block.FieldPositions[i]));
    }
    return needed;
}

int readBlockReply(LinkContext& state, int blockIndex, QByteArray& reply)
{
    reply.clear();
    const EcuBlock* block = sessionBlock(state, blockIndex);
    if (!block)
        return LINK_RESULT_FAILED;
    const QByteArray request = HexToBytes(block->RequestFrame);
    QByteArray raw;
    const int result = SendLinkCommand(state, LINK_SEND_FRAME, request, state.link.PipeTimeout, raw);
    if (result != LINK_RESULT_OK)
        return result;
    const LinkServerState& link = state.link.server;
    const QByteArray& payload = link.LinkReplyPayload;
    // The sizes are tested first, so a short request or payload fails instead of being indexed
    // past its end.
    const bool commandMatches = request.size() > RequestCommandByte && payload.size() > ReplyCommandByte
                                && payload[ReplyCommandByte] == request[RequestCommandByte];
    // The caller's reply was emptied on entry and stays empty when this test fails.
    if (link.LinkStatus != 1 || !commandMatches || payload.size() < replyLengthForFields(*block))
        return LINK_RESULT_FAILED;
    reply = payload;
    return LINK_RESULT_OK;
}
