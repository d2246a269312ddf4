/*
 * A PendingRequest of 0 means the slot is free, and both posting paths test it before changing
 * anything, so a second request is refused, not queued.
 */
#include "link/request_gate.h"

bool PostRequest(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                 const ConnectedEcu& madeFrom)
{
    if (link.PendingRequest != 0)
        return false;
    link.PendingRequest = requestCode;
    link.PendingRequestFrom = madeFrom;
    if (showBusy)
        busyBanner.StartTimer1();
    return true;
}

bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage, const ConnectedEcu& madeFrom)
{
    if (link.PendingRequest != 0)
        return false;
    // Staging runs before the code is set; a stage callback that posted a request itself would
    // make the PostRequest below refuse.
    if (stage)
        stage();
    return PostRequest(link, busyBanner, requestCode, showBusy, madeFrom);
}

bool withdrawRequest(LinkData& link, qint32 requestCode)
{
    if (link.PendingRequest != requestCode)
        return false;
    link.PendingRequest = 0;
    return true;
}
