#pragma once

#include "link/link_data.h"
#include "forms/frm_update_ops.h"

#include <functional>

// Posts a request code into the one-slot mailbox. Refused (false, nothing
// changes) while another request is pending; when taken it carries the ECU
// and the generation of the values it was made from (madeFrom: what the view
// the installer acted on showed, or what a mark noted when he made it), and
// when showBusy is set the busy banner starts blinking.
bool PostRequest(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                 const ConnectedEcu& madeFrom);

// For requests that carry staged data (a patch list, a frame): the data are
// staged only when the mailbox is free, so a refused post never leaves them
// changed under a running request. Returns whether the request was taken.
bool stageAndPost(LinkData& link, FrmUpdateOps& busyBanner, qint32 requestCode, bool showBusy,
                  const std::function<void()>& stage, const ConnectedEcu& madeFrom);

// Takes back a request the caller posted that nothing has served yet: the
// mailbox is free again. False (nothing changes) when it holds another code.
bool withdrawRequest(LinkData& link, qint32 requestCode);
