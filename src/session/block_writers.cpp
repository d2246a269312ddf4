/*
 * Writes queued parameter patches to blocks of the ECU. Each Write function passes a WriterSpec to
 * runBlockWriter, which finds the block's patch list, switches the link mode and lets
 * writeAndReadBack read the block, patch a copy, send it and read the block again. The patches
 * stay queued until the write, the read-backs and the return to the saved mode have all succeeded.
 * The stored block receives patched values only once the ECU has taken them or reported them
 * itself.
 */
#include "session/block_writers.h"

#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "forms/page_refresh.h"
#include "session/session_download_step.h"
#include "base/numbers.h"
#include "config/core_context.h"

#include <cmath>
#include <limits>

namespace {

struct WriterSpec {
    int block;
    quint8 writeCommand;
    PatchRule rule;
    // The block that shares the PID slots, read when the list touched them.
    int mirrorBlock = -1;
    qint32 mirrorFirst = 0;
    qint32 mirrorLast = -1;
};

// Both ranges hold eight slots, since blocks 12 and 19 share them: a write to one range leaves the
// stored copy of the other block out of date.
constexpr int PidSlotsInBlock12First = 18;
constexpr int PidSlotsInBlock12Last = 25;
constexpr int PidSlotsInBlock19First = 0;
constexpr int PidSlotsInBlock19Last = 7;

bool readAndStore(CoreContext& state, int block)
{
    QByteArray reply;
    if (readBlockReply(state, block, reply) != LINK_RESULT_OK)
        return false;
    storeAndDecode(state, block, reply);
    return true;
}

// The failure step after a failed restore sends the saved mode once more
// (nothing goes out after a link time-out).
void restoreAgain(CoreContext& state, quint8 savedMode)
{
    SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(savedMode), state.link.PipeTimeout);
}

// Starts from a fresh read, so that parameters without a patch go back to the ECU as it holds them
// now. After the send, success needs both the ECU's acceptance and the read-backs.
bool writeAndReadBack(CoreContext& state, const WriterSpec& spec, QList<ParamPatch>& patches)
{
    EcuBlock* block = sessionBlock(state, spec.block);
    if (!block)
        return false;
    QByteArray reply;
    if (readBlockReply(state, spec.block, reply) != LINK_RESULT_OK)
        return false;
    // The first read refreshes the values only; LastReply stays the last real read.
    BlockDecodeContext context = sessionDecodeContext(state);
    DecodeBlockReply(reply, *block, context);
    // The patches go into a copy; the stored block keeps the values just read until the outcome is
    // known.
    EcuBlock patched = *block;
    if (!applyPatchesChecked(patched, patches, spec.rule))
        return false;
    const EcuFrameWrite sent = writeEcuFrameTelling(state, spec.writeCommand, EncodeBlockValues(patched));
    // Refused, the ECU keeps the values just read. Unanswered, it may have
    // taken them or not: it is asked again.
    if (sent == EcuFrameWrite::Refused)
        return false;
    const bool readBack = readAndStore(state, spec.block);
    if (!readBack) {
        // The ECU said it took the write: it holds the patched values.
        if (sent == EcuFrameWrite::Taken)
            block->Values = patched.Values;
        return false;
    }
    // An unanswered write may have reached the shared slots too.
    const bool mirrored = spec.mirrorBlock < 0 || !patchesTouch(patches, spec.mirrorFirst, spec.mirrorLast)
        || readAndStore(state, spec.mirrorBlock);
    // An unanswered write counts as failed even when the block could be read back, so its patches
    // stay queued.
    return sent == EcuFrameWrite::Taken && mirrored;
}

bool runBlockWriter(CoreContext& state, const WriterSpec& spec)
{
    QList<ParamPatch>* patches = blockPatchList(state, spec.block);
    if (!patches)
        return false;
    // Taken before the switch, because restoreAgain needs the mode that was set before it.
    const quint8 savedMode = state.link.server.LinkMode;
    LinkModeSwitch mode(state);
    const bool written = mode.enter() == LINK_RESULT_OK && writeAndReadBack(state, spec, *patches);
    // A failed write may still have changed what the block holds.
    if (spec.block == EcuBlockIndex::GasParameters) {
        const QList<EcuBlock>& blocks = state.link.EcuBlocks;
        state.link.RpmFactor = ComputeRpmFactor(tableValueOr(blocks, spec.block, 1), tableValueOr(blocks, spec.block, 0));
    }
    if (!written)
        return false; // the switch gives the saved mode back
    if (mode.restore() != LINK_RESULT_OK) {
        restoreAgain(state, savedMode);
        return false;
    }
    *patches = emptyPatchList();
    return true;
}

} // namespace

// A mask below 1 replaces the whole value. The standard rule takes the patch value as on or off: 5
// with mask 2 becomes 7 for value 1, and 5 with mask 4 becomes 1 for value 0. Block20 replaces the
// masked field: 0x35 with mask 0x0F and value 0x02 gives 0x32, so the value must already lie
// inside the mask.
qint32 patchedValue(qint32 current, const ParamPatch& patch, PatchRule rule)
{
    if (patch.mask < 1)
        return patch.value;
    if (rule == PatchRule::Block20)
        return (current & ~patch.mask) | patch.value;
    return patch.value != 0 ? (current | patch.mask) : (current & ~patch.mask);
}

// Applies the whole list or nothing: values change in a copy that is stored only at the end. A
// patch with a negative index is skipped; an index past the last value refuses the list.
bool applyPatchesChecked(EcuBlock& block, const QList<ParamPatch>& patches, PatchRule rule)
{
    QList<qint32> values = block.Values;
    for (const ParamPatch& patch : patches) {
        if (patch.index < 0)
            continue;
        if (patch.index >= values.size())
            return false;
        values[patch.index] = patchedValue(values[patch.index], patch, rule);
    }
    // Checked after all patches are in, because several may change bits of one parameter and only
    // its final value has to fit the field.
    for (const ParamPatch& patch : patches) {
        if (patch.index >= 0 && !fieldHoldsValue(block, patch.index, values[patch.index]))
            return false;
    }
    block.Values = values;
    return true;
}

bool patchesTouch(const QList<ParamPatch>& patches, qint32 first, qint32 last)
{
    for (const ParamPatch& patch : patches) {
        if (patch.index >= 0 && patch.index >= first && patch.index <= last)
            return true;
    }
    return false;
}

// Gives the list itself, not a copy, so that runBlockWriter can empty it after a success. A block
// without a list gives null, which ends the write before the link mode is touched.
QList<ParamPatch>* blockPatchList(CoreContext& state, int block)
{
    RequestData& r = state.requests;
    switch (block) {
    case EcuBlockIndex::Settings:
        return &r.Block2Patches;
    case EcuBlockIndex::GasParameters:
        return &r.Block3Patches;
    case EcuBlockIndex::LambdaEmulation:
        return &r.Block11Patches;
    case EcuBlockIndex::ObdData:
        return &r.Block12Patches;
    case EcuBlockIndex::ObdSettings2:
        return &r.Block14Patches;
    case EcuBlockIndex::ExtendedSettings:
        return &r.Block15Patches;
    case EcuBlockIndex::InstallerLog:
        return &state.installerLog.Block17Patches;
    case EcuBlockIndex::ObdSettings3:
        return &r.Block19Patches;
    case EcuBlockIndex::ObdErrors:
        return &r.Block20Patches;
    default:
        return nullptr;
    }
}

bool WriteBlock2(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::Settings, CMD_WRITE_BLK2, PatchRule::Standard});
}

bool WriteBlock3(CoreContext& state)
{
    if (!runBlockWriter(state, {EcuBlockIndex::GasParameters, CMD_WRITE_BLK3, PatchRule::Standard}))
        return false;
    RefreshOpenPage(state, PageRefresh::Block3Written);
    return true;
}

// A patch to any of parameters 18 to 25 makes block 19 be read again too: index 20 does, index 17
// does not.
bool WriteBlock12(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::ObdData, CMD_WRITE_OBD_DATA, PatchRule::Standard,
                                  EcuBlockIndex::ObdSettings3, PidSlotsInBlock12First, PidSlotsInBlock12Last});
}

bool WriteBlock14(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::ObdSettings2, CMD_WRITE_BLK14, PatchRule::Standard});
}

bool WriteBlock15(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::ExtendedSettings, CMD_WRITE_BLK15, PatchRule::Standard});
}

bool WriteBlock17(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::InstallerLog, CMD_WRITE_BLK17, PatchRule::Standard});
}

bool WriteBlock19(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::ObdSettings3, CMD_WRITE_BLK19, PatchRule::Standard,
                                  EcuBlockIndex::ObdData, PidSlotsInBlock19First, PidSlotsInBlock19Last});
}

// Its masked patches carry a field's new bits instead of on or off, hence the separate rule.
bool WriteBlock20(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::ObdErrors, CMD_WRITE_BLK20, PatchRule::Block20});
}

bool WriteEmulationBlock(CoreContext& state)
{
    return runBlockWriter(state, {EcuBlockIndex::LambdaEmulation, CMD_WRITE_EMULA, PatchRule::Standard});
}
