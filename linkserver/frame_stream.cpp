/*
 * Cuts whole ECU frames out of a byte stream that may arrive in pieces and lets the simulated ECU
 * answer each request, keeping the unfinished tail for the next feed.
 */
#include "frame_stream.h"

#include "sim_ecu.h"

std::optional<QByteArray> takeEcuFrame(QByteArray& buffer, quint8 first, quint8 second, int* dropped)
{
    int skip = 0;
    while (skip < buffer.size()) {
        // A lone first byte at the end is kept, as its second byte may still come.
        if (static_cast<quint8>(buffer[skip]) == first
            && (skip + 1 >= buffer.size() || static_cast<quint8>(buffer[skip + 1]) == second))
            break;
        ++skip;
    }
    if (skip > 0) {
        buffer.remove(0, skip);
        if (dropped)
            *dropped += skip;
    }
    if (buffer.size() < 3)
        return std::nullopt;
    // N counts itself and what follows: 41 02 03 21 61 has N = 3 and 5 bytes.
    const int total = static_cast<quint8>(buffer[2]) + 2;
    if (total < 5) {
        // No frame is that short: the start byte was noise.
        buffer.remove(0, 1);
        if (dropped)
            *dropped += 1;
        return takeEcuFrame(buffer, first, second, dropped);
    }
    if (buffer.size() < total)
        return std::nullopt;
    QByteArray frame = buffer.left(total);
    buffer.remove(0, total);
    return frame;
}

QByteArray EcuStreamServer::feed(const QByteArray& bytes, qint64 nowMs)
{
    pending_.append(bytes);
    QByteArray out;
    while (auto frame = takeEcuFrame(pending_, 0x41, 0x02)) {
        const SimAnswer a = ecu_.handle(*frame, nowMs);
        if (a.answered)
            out.append(a.frame);
    }
    return out;
}
