#include "link/link_channel.h"

#include "base/clock.h"

#include <QProcess>

namespace {
// How long the end of the run waits for the link server to go by itself once
// its standard input is closed.
constexpr int kQuitGraceMs = 1000;
// Bounds the draining of a link server that never stops talking.
constexpr int kMaxDrainRounds = 64;
} // namespace

ProcessLinkChannel::ProcessLinkChannel() : process_(std::make_unique<QProcess>())
{
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setReadChannel(QProcess::StandardOutput);
}

ProcessLinkChannel::~ProcessLinkChannel()
{
    if (!isRunning())
        return;
    process_->closeWriteChannel();
    if (!process_->waitForFinished(kQuitGraceMs)) {
        process_->kill();
        process_->waitForFinished(kQuitGraceMs);
    }
}

bool ProcessLinkChannel::start(const QString& programPath, QString& error)
{
    process_->setProgram(programPath);
    process_->setArguments({});
    process_->start(QIODevice::ReadWrite);
    if (process_->waitForStarted()) {
        error.clear();
        return true;
    }
    error = process_->errorString();
    return false;
}

bool ProcessLinkChannel::isRunning() const { return process_->state() == QProcess::Running; }

bool ProcessLinkChannel::write(const QByteArray& bytes, QString& error)
{
    // A link server that failed to start or has ended is noticed only by the
    // silence that follows, as with a pipe nobody reads: the transaction then
    // times out and the session closes the program.
    if (!isRunning())
        return true;
    if (process_->write(bytes) != bytes.size()) {
        error = process_->errorString();
        return false;
    }
    // Push the record into the pipe now instead of at the next event.
    process_->waitForBytesWritten(0);
    return true;
}

qint64 ProcessLinkChannel::bytesAvailable() { return process_->bytesAvailable(); }

QByteArray ProcessLinkChannel::readAll() { return process_->readAllStandardOutput(); }

void ProcessLinkChannel::discardPending()
{
    // Bytes still in the system pipe reach QProcess's buffer only when it
    // looks, so look (without waiting) before dropping them.
    for (int round = 0; round < kMaxDrainRounds && isRunning() && process_->waitForReadyRead(0); ++round) {
    }
    process_->readAllStandardOutput();
}

void ProcessLinkChannel::waitForBytes(Clock& clock, int maxWaitMs)
{
    if (process_->bytesAvailable() > 0)
        return;
    // The pipe's notifier is an event, so the pump returns as soon as the
    // reply arrives.
    clock.pumpEvents(maxWaitMs);
}
