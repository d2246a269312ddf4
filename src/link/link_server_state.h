#pragma once

#include "link/link_channel.h"

#include <QByteArray>

#include <memory>

// State of the link-server exchange: the fields of the last reply and the
// pipes to the link server, kept for the whole run.
struct LinkServerState {
    // Echoed in every request; each well-formed reply ORs its high nibble in
    // and nothing ever clears a bit.
    quint8 LinkFlags = 0;
    // Bytes 4, 6 and 7 of the last reply whose header was valid.
    quint8 LinkStatus = 0; // 1 = the ECU answered
    quint8 LinkMode = 0;
    quint8 LinkPort = 0;
    // Byte 3 of the last reply, -1 when its header was bad.
    int LinkReplyType = 0;
    // For LINK_SEND_FRAME: the ECU's whole reply frame.
    QByteArray LinkReplyPayload;

    // Set by StartLinkServer (tests install their own); empty until then.
    std::unique_ptr<LinkChannel> channel;
};
