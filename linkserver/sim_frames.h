#pragma once

#include <QByteArray>

#include <optional>

// ECU request and reply frames as the simulated ECU sees them.

struct SimRequest {
    int command = 0;
    QByteArray data; // the bytes between the command byte and the checksum
};

// 41 02 N cmd data X with N = total - 2 and a correct XOR; anything else is
// not a request the ECU answers.
std::optional<SimRequest> parseSimRequest(const QByteArray& frame);

// 42 01 N cmd status data X.
QByteArray simReplyFrame(int command, quint8 status, const QByteArray& data = {});
// The plain acknowledgement 42 01 04 cmd 00 X.
QByteArray simAck(int command);
// A refusal with a signed result code, e.g. -1: 42 01 04 cmd FF X.
QByteArray simRefusal(int command, int resultCode = -1);
