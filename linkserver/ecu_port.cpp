#include "ecu_port.h"

#include "frame_stream.h"
#include "sim_ecu.h"

#include <QSerialPort>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

// How late a sleep may end on a busy machine; the last stretch before a
// deadline is waited out awake instead.
constexpr std::chrono::microseconds kWakeEarly {200};

void waitUntil(SteadyClock::time_point deadline)
{
    if (SteadyClock::now() + kWakeEarly < deadline)
        std::this_thread::sleep_until(deadline - kWakeEarly);
    while (SteadyClock::now() < deadline)
        std::this_thread::yield();
}

// Once a reply has begun, the rest of it may take this long.
constexpr int kFrameCompletionMs = 500;

} // namespace

std::chrono::nanoseconds wireTime(qsizetype bytes, int baud)
{
    // A start bit, 8 data bits, a stop bit.
    constexpr std::int64_t kBitsPerByte = 10;
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    if (baud <= 0)
        return {};
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * kBitsPerByte * kNsPerSecond / baud);
}

SimEcuPort::SimEcuPort(SimEcu& ecu, int wireBaud, int latencyMs)
    : ecu_(ecu), wireBaud_(wireBaud), latencyMs_(latencyMs)
{
    clock_.start();
}

std::optional<QByteArray> SimEcuPort::exchange(const QByteArray& frame, int timeoutMs)
{
    // Timed from the request's arrival, so that the simulation's own work
    // is not added to the line's time.
    const SteadyClock::time_point start = SteadyClock::now();
    const SimAnswer a = ecu_.handle(frame, clock_.elapsed());
    const SteadyClock::time_point requestSent = start + wireTime(frame.size(), wireBaud_);
    const int until = a.delayMs + latencyMs_;
    if (!a.answered || until > timeoutMs) {
        waitUntil(requestSent + std::chrono::milliseconds(std::max(0, timeoutMs)));
        return std::nullopt;
    }
    waitUntil(requestSent + std::chrono::milliseconds(until) + wireTime(a.frame.size(), wireBaud_));
    // The engine keeps running while the ECU works on a slow request.
    if (a.delayMs > 0)
        ecu_.advanceTo(clock_.elapsed());
    return a.frame;
}

SerialEcuPort::~SerialEcuPort() = default;

std::unique_ptr<SerialEcuPort> SerialEcuPort::open(const QString& device, QString* error)
{
    std::unique_ptr<SerialEcuPort> p(new SerialEcuPort);
    p->port_ = std::make_unique<QSerialPort>();
    p->port_->setPortName(device);
    p->port_->setBaudRate(QSerialPort::Baud19200);
    p->port_->setDataBits(QSerialPort::Data8);
    p->port_->setParity(QSerialPort::NoParity);
    p->port_->setStopBits(QSerialPort::OneStop);
    p->port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!p->port_->open(QIODevice::ReadWrite)) {
        if (error)
            *error = p->port_->errorString();
        return nullptr;
    }
    return p;
}

std::optional<QByteArray> SerialEcuPort::exchange(const QByteArray& frame, int timeoutMs)
{
    // A late reply to an earlier frame must not answer this one.
    port_->clear(QSerialPort::Input);
    port_->readAll();
    if (port_->write(frame) != frame.size())
        return std::nullopt;
    port_->waitForBytesWritten(std::max(100, timeoutMs));
    QElapsedTimer t;
    t.start();
    QByteArray buffer;
    qint64 deadline = std::max(0, timeoutMs);
    while (true) {
        if (auto reply = takeEcuFrame(buffer, 0x42, 0x01))
            return reply;
        const qint64 left = deadline - t.elapsed();
        if (left <= 0)
            return std::nullopt;
        if (port_->bytesAvailable() > 0 || port_->waitForReadyRead(static_cast<int>(left))) {
            const bool first = buffer.isEmpty();
            buffer.append(port_->readAll());
            if (first && !buffer.isEmpty())
                deadline = t.elapsed() + kFrameCompletionMs;
        }
        if (port_->error() == QSerialPort::ResourceError)
            return std::nullopt;
    }
}
