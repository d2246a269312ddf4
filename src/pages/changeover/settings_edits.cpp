/*
 * Takes a settings page's edit to the request mailbox and turns it away when the mailbox does not
 * accept it. post() hands stageAndPost() a callback that fills the per-block record lists in the
 * shared request data. Each refusal runs through refusedUnless(), which calls the page's refuse
 * callback and passes the outcome on. The refresh flag belongs to the page and is held by
 * reference, so it must outlive this object.
 */
#include "pages/changeover/settings_edits.h"

#include "link/link_data.h"
#include "link/request_gate.h"
#include "session/block_writers.h"
#include "session/request_codes.h"
#include "link/request_data.h"

qint32 blockWriteRequest(int block)
{
    switch (block) {
    case EcuBlockIndex::Settings: return REQ_WRITE_BLK2;
    case EcuBlockIndex::GasParameters: return REQ_WRITE_BLK3;
    case EcuBlockIndex::ObdData: return REQ_WRITE_BLK12;
    case EcuBlockIndex::ExtendedSettings: return REQ_WRITE_BLK15;
    case EcuBlockIndex::ObdErrors: return REQ_WRITE_BLK20;
    default: return 0;
    }
}

bool patchesFit(const EcuBlock* block, const QList<ParamPatch>& patches)
{
    // Tested first because the loop dereferences the block; an empty record list fits any block
    // that is present.
    if (!block)
        return false;
    for (const ParamPatch& p : patches) {
        if (p.mask < 1 && !fieldHoldsValue(*block, p.index, p.value))
            return false;
    }
    return true;
}

SettingsEdits::SettingsEdits(LinkData& link, FrmUpdateOps* const& busyBanner, RequestData& requests,
                             bool& refreshing, std::function<void()> refuse)
    : link_(link), busyBanner_(busyBanner), requests_(requests), refreshing_(refreshing), refuse_(std::move(refuse))
{
}

void SettingsEdits::refresh(const std::function<void()>& show)
{
    // Restoring the earlier value instead of writing false keeps the flag set when an inner
    // refresh ends before the outer one.
    const bool outer = refreshing_;
    refreshing_ = true;
    show();
    refreshing_ = outer;
}

bool SettingsEdits::blocked()
{
    // Comes before the mailbox test so that a pick caused by a refresh is dropped silently;
    // refusing it would show the values again from inside that refresh.
    if (refreshing_)
        return true;
    return !refusedUnless(link_.PendingRequest == 0);
}

bool SettingsEdits::refusedUnless(bool taken)
{
    if (!taken && refuse_)
        refuse_();
    return taken;
}

bool SettingsEdits::post(qint32 request, const QList<BlockPatches>& writes, const ConnectedEcu& madeFrom,
                         const std::function<void()>& stageMore)
{
    // The banner slot is dereferenced here, so it must be filled before the first post. stageMore
    // runs after the records and therefore sees the lists already set.
    return refusedUnless(stageAndPost(link_, *busyBanner_, request, true, [&] {
        for (const BlockPatches& write : writes)
            stage(write);
        if (stageMore)
            stageMore();
    }, madeFrom));
}

void SettingsEdits::stage(const BlockPatches& write)
{
    // Each case replaces the block's whole list, so two entries for one block in the same post
    // leave just the later one's records.
    switch (write.block) {
    case EcuBlockIndex::Settings: requests_.Block2Patches = write.patches; break;
    case EcuBlockIndex::GasParameters: requests_.Block3Patches = write.patches; break;
    case EcuBlockIndex::ObdData: requests_.Block12Patches = write.patches; break;
    case EcuBlockIndex::ExtendedSettings: requests_.Block15Patches = write.patches; break;
    case EcuBlockIndex::ObdErrors: requests_.Block20Patches = write.patches; break;
    default: break;
    }
}
