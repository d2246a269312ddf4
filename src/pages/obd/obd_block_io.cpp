/*
 * Exchanges blocks and OBD requests with the ECU and reduces each result to true or false. A
 * change runs as read, edit of a copy, write and read back, and stops at the first failure. The
 * time-out watch judges the link's flag against its state when the watch was made.
 */
#include "pages/obd/obd_block_io.h"

#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "session/session_download_step.h"
#include "config/core_context.h"

namespace {

// 42 01 N 0B: enough to tell the reply answers an OBD request.
constexpr int ObdReplyHeadLength = 4;

} // namespace

bool readObdBlock(CoreContext& state, int block)
{
    QByteArray reply;
    if (readBlockReply(state, block, reply) != LINK_RESULT_OK)
        return false;
    storeAndDecode(state, block, reply);
    return true;
}

bool writeObdBlock(CoreContext& state, const EcuBlock& image, quint8 writeCommand)
{
    return writeEcuFrame(state, writeCommand, EncodeBlockValues(image)) == LINK_RESULT_OK;
}

bool changeObdBlock(CoreContext& state, int block, quint8 writeCommand, const std::function<void(EcuBlock&)>& change)
{
    if (!readObdBlock(state, block))
        return false;
    EcuBlock changed = state.link.EcuBlocks[block];
    change(changed);
    // False does not prove that the ECU kept its old values: the write may have been acknowledged
    // and only the read back failed.
    return writeObdBlock(state, changed, writeCommand) && readObdBlock(state, block);
}

bool exchangeObdRequest(CoreContext& state, const QByteArray& data, QByteArray& reply)
{
    return exchangeEcuFrame(state, CMD_OBD_REQUEST, data, ObdReplyHeadLength, reply) == LINK_RESULT_OK;
}

quint8 replyByte(const QByteArray& reply, int index)
{
    return index >= 0 && index < reply.size() ? static_cast<quint8>(reply[index]) : 0;
}

// A reply shorter than 8 bytes yields 0 for byte 7, so it never counts as a silent car.
bool carDidNotAnswer(const QByteArray& reply) { return replyByte(reply, 6) == 0xFF && replyByte(reply, 7) == 0xFF; }

void setObdBlockValue(EcuBlock& block, int index, qint32 value)
{
    if (hasBlockValue(block, index))
        block.Values[index] = value;
}

namespace {

bool closingAfterTimeOut(const CoreContext& state) { return state.session.LinkTimedOut != 0; }

} // namespace

// When the time-out flag is already set here, timedOut() stays false for the whole life of this
// watch.
LinkTimeOutWatch::LinkTimeOutWatch(const CoreContext& state) : state_(state), alreadyClosing_(closingAfterTimeOut(state))
{
}

bool LinkTimeOutWatch::timedOut() const { return !alreadyClosing_ && closingAfterTimeOut(state_); }
