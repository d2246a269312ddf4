#pragma once

#include "link/link_data.h"

#include <QtGlobal>

// Puts a request into the mailbox as a page posts it: made from the ECU and
// the values the program holds now.
inline void postAsAPage(LinkData& link, qint32 code)
{
    link.PendingRequest = code;
    link.PendingRequestFrom = link.Connected;
}
