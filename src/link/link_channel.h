#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Clock;
class QProcess;

// The byte stream to the link server: its standard input one way, its
// standard output the other. The link client reads and writes only through
// this, so tests can put scripted replies behind it.
class LinkChannel {
public:
    virtual ~LinkChannel() = default;

    // Hands the whole record over at once; false, with a description, when it
    // could not be written.
    virtual bool write(const QByteArray& bytes, QString& error) = 0;
    // Bytes that have arrived and not been read yet.
    virtual qint64 bytesAvailable() = 0;
    virtual QByteArray readAll() = 0;
    // Drops every byte that has arrived, including bytes already on their way.
    virtual void discardPending() = 0;
    // Keeps events running through the clock until bytes are there, for at
    // most maxWaitMs; returns at once when bytes are already waiting.
    virtual void waitForBytes(Clock& clock, int maxWaitMs) = 0;
};

// The link server as a child process, started without a shell, its standard
// error left on ours.
class ProcessLinkChannel final : public LinkChannel {
public:
    ProcessLinkChannel();
    ~ProcessLinkChannel() override;
    ProcessLinkChannel(const ProcessLinkChannel&) = delete;
    ProcessLinkChannel& operator=(const ProcessLinkChannel&) = delete;

    // Starts the program with no arguments; false, with the reason, when it
    // could not be started.
    bool start(const QString& programPath, QString& error);
    bool isRunning() const;

    bool write(const QByteArray& bytes, QString& error) override;
    qint64 bytesAvailable() override;
    QByteArray readAll() override;
    void discardPending() override;
    void waitForBytes(Clock& clock, int maxWaitMs) override;

private:
    std::unique_ptr<QProcess> process_;
};
