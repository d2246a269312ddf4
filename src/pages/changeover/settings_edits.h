#pragma once

#include "link/ecu_block.h"
#include "link/ecu_identity.h"
#include "link/param_patch.h"

#include <QList>
#include <QtGlobal>

#include <functional>

class FrmUpdateOps;
struct LinkData;
struct RequestData;

// The records one settings write puts on one block (2, 3, 12, 15 or 20).
struct BlockPatches {
    int block = -1;
    QList<ParamPatch> patches;
    bool operator==(const BlockPatches&) const = default;
};

// The request that writes one block's records alone; 0 for a block no
// settings page writes.
qint32 blockWriteRequest(int block);

// Whether each plain record fits its field of the block (bit records do);
// nothing fits a block that is not there.
bool patchesFit(const EcuBlock* block, const QList<ParamPatch>& patches);

// What the settings pages (strategy, changeover, sensors) share from a pick
// to the mailbox: a pick the page's own refresh makes posts nothing; one
// the mailbox turns away (a request is pending, the page change's log record
// among them) is refused, so the page never keeps a value the ECU did not
// get; a write stages its records only when the mailbox takes its request,
// so a refused one changes nothing under a running request.
class SettingsEdits {
public:
    // busyBanner: the registry's slot of the busy banner, read at each post
    // (the banner's form registers after the settings pages). refreshing:
    // the page's own flag of its refresh, which tests and the page read.
    // refuse: the page's refusal, a beep and the ECU's values shown again.
    SettingsEdits(LinkData& link, FrmUpdateOps* const& busyBanner, RequestData& requests, bool& refreshing,
                  std::function<void()> refuse);

    // Shows the ECU's values again; a refresh inside another one (a request
    // served while a box is open) leaves the flag to the outer one.
    void refresh(const std::function<void()>& show);
    bool refreshing() const { return refreshing_; }
    // A pick the page does not act on; one made while a request is pending
    // is refused.
    bool blocked();
    // Refuses the edit when its request was not taken; returns `taken`.
    bool refusedUnless(bool taken);

    // Stages the records on their blocks' lists, then what else the request
    // carries, and posts the request, made from the values of `madeFrom`,
    // with the busy banner; false, and the edit refused, when the mailbox
    // turns it away.
    bool post(qint32 request, const QList<BlockPatches>& writes, const ConnectedEcu& madeFrom,
              const std::function<void()>& stageMore = {});

private:
    void stage(const BlockPatches& write);

    LinkData& link_;
    FrmUpdateOps* const& busyBanner_;
    RequestData& requests_;
    bool& refreshing_;
    std::function<void()> refuse_;
};
