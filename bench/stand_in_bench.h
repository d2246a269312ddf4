#pragma once

// The program side of a bench talking to the staged stand-in in a private
// bin folder, and an echo process for the bare cost of a pipe round trip.

#include "timing_channel.h"

#include "editions/edition.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

constexpr std::int64_t kStandInWindowUs = 1'500'000;

// The stand-in and its dictionary with `settings` as its linkserver.ini. The
// stand-in starts with start() and is asked to quit when the object goes.
struct BenchStandIn {
    explicit BenchStandIn(const QByteArray& settings)
    {
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString staged = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/bin/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            QFile::copy(staged + name, QDir(bin).filePath(name));
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(settings);
        ini.close();
        state = std::make_unique<ProgramState>(edition, clock, prompts);
    }
    ~BenchStandIn()
    {
        if (started)
            SendLinkCommand(*state, LINK_QUIT, {}, kStandInWindowUs);
    }

    QString dictionary() const { return QDir(bin).filePath(QStringLiteral("SetObd.ini")); }
    bool loadDictionary() { return LoadMessageDictionary(dictionary(), state->link, clock, prompts).ok; }

    void start()
    {
        StartLinkServer(*state, bin);
        started = true;
    }

    // Every request from here on goes through a timing channel.
    TimingChannel* timeRequests()
    {
        auto timing = std::make_unique<TimingChannel>(std::move(state->link.server.channel));
        TimingChannel* channel = timing.get();
        state->link.server.channel = std::move(timing);
        return channel;
    }

    // The commands every session begins with; true when the port is open.
    bool openPort()
    {
        SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), kStandInWindowUs);
        return SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), kStandInWindowUs) == LINK_RESULT_OK
               && state->link.server.LinkStatus == 1;
    }
    void setMode(int mode) { SendLinkCommand(*state, LINK_SET_MODE, linkSetModeText(mode), kStandInWindowUs); }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    std::unique_ptr<ProgramState> state;
    bool started = false;
};

// A `cat` child echoing link records back.
class EchoPipe {
public:
    EchoPipe() { echo_.start(QStringLiteral("cat"), {}); }
    ~EchoPipe()
    {
        echo_.closeWriteChannel();
        echo_.waitForFinished(2000);
    }

    // False, with the benchmark skipped, when the child did not start.
    bool ready(benchmark::State& s)
    {
        if (echo_.waitForStarted(5000))
            return true;
        s.SkipWithError("no echo process");
        return false;
    }

    // The record sent and read back whole, or what came before a second of
    // silence.
    QByteArray roundTrip(const QByteArray& record)
    {
        echo_.write(record);
        QByteArray back;
        while (back.size() < record.size()) {
            if (echo_.bytesAvailable() == 0 && !echo_.waitForReadyRead(1000))
                break;
            back += echo_.readAllStandardOutput();
        }
        return back;
    }

private:
    QProcess echo_;
};

inline QByteArray sendFrameRecord(const QByteArray& frame)
{
    LinkRequest request;
    request.command = LINK_SEND_FRAME;
    request.text = frame;
    return encodeLinkRequest(request);
}

// Each iteration sends the frame's link record `trips` times through an echo
// process and reads it back; the mean wall time of an iteration comes back
// (0 when the echo process did not start and the benchmark was skipped).
inline double benchRawRoundTrips(benchmark::State& s, const QByteArray& frame, int trips = 1)
{
    EchoPipe echo;
    if (!echo.ready(s))
        return 0.0;
    const QByteArray record = sendFrameRecord(frame);
    QElapsedTimer timer;
    timer.start();
    qint64 rounds = 0;
    for (auto _ : s) {
        for (int trip = 0; trip < trips; ++trip) {
            QByteArray back = echo.roundTrip(record);
            benchmark::DoNotOptimize(back);
        }
        ++rounds;
    }
    return rounds > 0 ? double(timer.nsecsElapsed()) / 1e9 / double(rounds) : 0.0;
}
