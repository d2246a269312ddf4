#include "link/request_gate.h"

bool PostRequest(LinkData& link, Forms& forms, qint32 requestCode, bool showBusy)
{
    if (link.PendingRequest != 0)
        return false;
    link.PendingRequest = requestCode;
    if (showBusy)
        forms.FrmUpdate->StartTimer1();
    return true;
}

bool stageAndPost(LinkData& link, Forms& forms, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage)
{
    if (link.PendingRequest != 0)
        return false;
    if (stage)
        stage();
    return PostRequest(link, forms, requestCode, showBusy);
}
