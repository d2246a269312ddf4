#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class SimEcu;
class QSerialPort;

// Where the link server sends ECU frames: the simulated ECU, or a device.
class EcuPort {
public:
    virtual ~EcuPort() = default;
    // Sends one request frame and returns the ECU's reply frame, or nothing
    // when the ECU stays silent for timeoutMs.
    virtual std::optional<QByteArray> exchange(const QByteArray& frame, int timeoutMs) = 0;
};

// How long `bytes` take on a serial line at `baud`; nothing at baud 0.
std::chrono::nanoseconds wireTime(qsizetype bytes, int baud);

// The simulated ECU in this process, with a simulated wire: a reply leaves
// once the request, the ECU's work and the reply would have passed on the
// line.
class SimEcuPort final : public EcuPort {
public:
    SimEcuPort(SimEcu& ecu, int wireBaud, int latencyMs);
    std::optional<QByteArray> exchange(const QByteArray& frame, int timeoutMs) override;

private:
    SimEcu& ecu_;
    int wireBaud_;
    int latencyMs_;
    QElapsedTimer clock_;
};

// A serial device (or a pseudo-terminal) carrying the frames unchanged.
class SerialEcuPort final : public EcuPort {
public:
    ~SerialEcuPort() override;
    // Nothing, with the reason, when the device cannot be opened.
    static std::unique_ptr<SerialEcuPort> open(const QString& device, QString* error);
    std::optional<QByteArray> exchange(const QByteArray& frame, int timeoutMs) override;

private:
    SerialEcuPort() = default;
    std::unique_ptr<QSerialPort> port_;
};
