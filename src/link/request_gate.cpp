#include "link/request_gate.h"

bool PostRequest(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy)
{
    if (link.PendingRequest != 0)
        return false;
    link.PendingRequest = requestCode;
    link.PendingRequestFrom = link.Connected;
    if (showBusy)
        busyBanner.StartTimer1();
    return true;
}

bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage)
{
    if (link.PendingRequest != 0)
        return false;
    if (stage)
        stage();
    return PostRequest(link, busyBanner, requestCode, showBusy);
}

bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage, const ConnectedEcu& madeFrom)
{
    if (!stageAndPost(link, busyBanner, requestCode, showBusy, stage))
        return false;
    link.PendingRequestFrom = madeFrom;
    return true;
}

bool withdrawRequest(LinkData& link, qint32 requestCode)
{
    if (link.PendingRequest != requestCode)
        return false;
    link.PendingRequest = 0;
    return true;
}
