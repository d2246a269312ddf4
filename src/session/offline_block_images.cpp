/*
 * Keeps block images current when no ECU answers: edits change a block's decoded values, and its
 * reply image is then encoded again from them. Values must therefore be final before
 * BuildReplyFrame runs. The PID slot copy follows the same order.
 */
#include "session/offline_block_images.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "forms/page_refresh.h"
#include "session/block_writers.h"
#include "session/request_codes.h"
#include "session/session_download_step.h"
#include "config/core_context.h"

namespace {

constexpr int PidSlots = 8;
constexpr int Block12FirstSlot = 18;
constexpr quint8 ReadBlock19Command = 0x92;
} // namespace

// Does not rebuild LastReply itself; blockStep does that after a successful call.
bool ApplyPatchList(CoreContext& state, int block, const QList<ParamPatch>& patches)
{
    EcuBlock* target = sessionBlock(state, block);
    if (!target || !applyPatchesChecked(*target, patches, PatchRule::Standard))
        return false;
    RefreshOpenPage(state, PageRefresh::OfflineBlockPatched);
    return true;
}

QByteArray BuildReplyFrame(const EcuBlock& block, quint8 command)
{
    const QByteArray body = QByteArray(1, '\0') + EncodeBlockValues(block);
    return BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, command, body);
}

bool SyncObdBlocksOffline(CoreContext& state, qint32 request)
{
    EcuBlock* obdData = sessionBlock(state, EcuBlockIndex::ObdData);
    EcuBlock* obdSettings = sessionBlock(state, EcuBlockIndex::ObdSettings3);
    if (!obdData || !obdSettings)
        return false;
    const bool fromBlock19 = request == REQ_WRITE_BLK19;
    EcuBlock& target = fromBlock19 ? *obdData : *obdSettings;
    const EcuBlock& source = fromBlock19 ? *obdSettings : *obdData;
    // Request 87 copies slot 2 from value 2 of block 19 to value 20 of block 12; other codes copy
    // value 20 back to value 2.
    const int sourceFirst = fromBlock19 ? 0 : Block12FirstSlot;
    const int targetFirst = fromBlock19 ? Block12FirstSlot : 0;
    for (int i = 0; i < PidSlots; ++i) {
        // A slot one of the blocks lacks is skipped.
        if (hasBlockValue(source, sourceFirst + i) && hasBlockValue(target, targetFirst + i))
            target.Values[targetFirst + i] = source.Values[sourceFirst + i];
    }
    // Images are compared, not values, so an outdated image gives true even when every slot
    // already matched.
    const QByteArray before = target.LastReply;
    target.LastReply = BuildReplyFrame(target, fromBlock19 ? CMD_READ_OBD_DATA : ReadBlock19Command);
    return target.LastReply != before;
}
