/*
 * Checks and unpacks request frames for the simulated ECU and builds its replies; acknowledgement
 * and refusal are both replies with a status byte and no data.
 */
#include "sim_frames.h"

#include "link/ecu_frame.h"

std::optional<SimRequest> parseSimRequest(const QByteArray& frame)
{
    if (frame.size() < 5 || static_cast<quint8>(frame[0]) != 0x41 || static_cast<quint8>(frame[1]) != 0x02)
        return std::nullopt;
    const int n = static_cast<quint8>(frame[2]);
    // N leaves out two bytes, so the shortest request, five bytes with no data, carries N = 3.
    if (n + 2 != frame.size() || ComputeXorChecksum(frame) != 0)
        return std::nullopt;
    SimRequest r;
    r.command = static_cast<quint8>(frame[3]);
    r.data = frame.mid(4, frame.size() - 5);
    return r;
}

QByteArray simReplyFrame(int command, quint8 status, const QByteArray& data)
{
    QByteArray body;
    body.append(static_cast<char>(status));
    body.append(data);
    return BuildEcuFrame(0x42, 0x01, static_cast<quint8>(command), body);
}

QByteArray simAck(int command)
{
    return simReplyFrame(command, 0x00);
}

QByteArray simRefusal(int command, int resultCode)
{
    return simReplyFrame(command, static_cast<quint8>(static_cast<qint8>(resultCode)));
}
