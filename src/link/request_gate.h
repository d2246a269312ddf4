#pragma once

#include "link/link_data.h"
#include "forms/frm_update_ops.h"

#include <functional>

// Posts a request code into the one-slot mailbox. Refused (false, nothing
// changes) while another request is pending; when taken it carries the
// connected ECU and the generation of its values (LinkData::PendingRequestFrom),
// and when showBusy is set the busy banner starts blinking.
bool PostRequest(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy);

// For requests that carry staged data (a patch list, a frame): the data are
// staged only when the mailbox is free, so a refused post never leaves them
// changed under a running request. Returns whether the request was taken.
bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage);
// The same for a request made from values held earlier than the connected
// ones: it carries the ECU and the generation it was made from.
bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage, const ConnectedEcu& madeFrom);

// Takes back a request the caller posted that nothing has served yet: the
// mailbox is free again. False (nothing changes) when it holds another code.
bool withdrawRequest(LinkData& link, qint32 requestCode);
