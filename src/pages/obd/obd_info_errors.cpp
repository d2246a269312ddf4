/*
 * Reads two OBD blocks from the ECU, one request a call: the error block is decoded aside and then
 * kept or dropped, while the PID block goes straight to storeAndDecode.
 */
#include "pages/obd/obd_info_errors.h"

#include "link/block_codec.h"
#include "link/link_client.h"
#include "session/session_download_step.h"
#include "config/core_context.h"

namespace {

constexpr int InfoErrorFlags = 0;
constexpr qint32 InfoErrorTakeOver = 0x08;

} // namespace

bool LeggiOBDInfoError(CoreContext& state)
{
    EcuBlock* block = sessionBlock(state, EcuBlockIndex::ObdInfoErrors);
    if (!block)
        return false;
    QByteArray reply;
    if (readBlockReply(state, EcuBlockIndex::ObdInfoErrors, reply) != LINK_RESULT_OK)
        return false;
    // Decoding fills a copy, so a parameter without bit 0x08, such as 0x05, leaves the session's
    // block untouched.
    EcuBlock copy = *block;
    copy.LastReply = reply;
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, copy, context);
    if (blockValueOr(copy, InfoErrorFlags) & InfoErrorTakeOver)
        *block = copy;
    return true;
}

bool ReadBlock18(CoreContext& state)
{
    QByteArray reply;
    if (readBlockReply(state, EcuBlockIndex::ObdPidValues, reply) != LINK_RESULT_OK)
        return false;
    storeAndDecode(state, EcuBlockIndex::ObdPidValues, reply);
    return true;
}
