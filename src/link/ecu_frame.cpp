/*
 * Builds ECU frames and their XOR checksum; data longer than EcuFrameMaxData gives an empty frame,
 * which callers must check for.
 */
#include "link/ecu_frame.h"

QByteArray BuildEcuFrame(quint8 firstByte, quint8 secondByte, quint8 command, const QByteArray& data)
{
    if (data.size() > EcuFrameMaxData)
        return {};
    QByteArray frame;
    frame.reserve(data.size() + 5);
    frame.append(static_cast<char>(firstByte));
    frame.append(static_cast<char>(secondByte));
    // Two less than the whole frame: two data bytes give 5 in a frame of 7.
    frame.append(static_cast<char>(data.size() + 3));
    frame.append(static_cast<char>(command));
    frame.append(data);
    frame.append(static_cast<char>(ComputeXorChecksum(frame)));
    return frame;
}

quint8 ComputeXorChecksum(const QByteArray& bytes)
{
    quint8 x = 0;
    for (const char b : bytes)
        x ^= static_cast<quint8>(b);
    return x;
}
