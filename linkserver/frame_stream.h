#pragma once

#include <QByteArray>

#include <optional>

// Takes one whole ECU frame (first byte, second byte, N, ..., N+2 bytes in
// all) from the front of a byte stream buffer. Bytes before a frame start
// are dropped and counted in *dropped. Nothing is taken while the frame is
// still incomplete.
std::optional<QByteArray> takeEcuFrame(QByteArray& buffer, quint8 firstByte, quint8 secondByte,
                                       int* dropped = nullptr);

class SimEcu;

// The simulated ECU on the far end of a byte stream (a serial line or a
// pseudo-terminal): request frames in, reply frames out, the same ECU code
// as port 0.
class EcuStreamServer {
public:
    explicit EcuStreamServer(SimEcu& ecu) : ecu_(ecu) {}
    // The reply bytes for whatever whole requests the bytes complete.
    QByteArray feed(const QByteArray& bytes, qint64 nowMs);

private:
    SimEcu& ecu_;
    QByteArray pending_;
};
