// One block read through SendLinkCommand against the real stand-in, beside
// a raw pipe round trip of the same request bytes to an echo process. The
// ratio of the two is printed at the end; there is no pass or fail on time.

#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "startup/hex.h"
#include "startup/program_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t kWindowUs = 1'500'000;

QByteArray blockReadFrame()
{
    return QByteArray::fromHex("4102030E4E"); // block 3
}

// The program side talking to the stand-in in a private bin folder.
struct StandInLink {
    StandInLink()
    {
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString staged = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/bin/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            QFile::copy(staged + name, QDir(bin).filePath(name));
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[ecu]\nstart_image = none\n");
        ini.close();
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        StartLinkServer(*state, bin);
        SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), kWindowUs);
        SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), kWindowUs);
        SendLinkCommand(*state, LINK_SET_MODE, linkSetModeText(2), kWindowUs);
    }
    ~StandInLink() { SendLinkCommand(*state, LINK_QUIT, {}, kWindowUs); }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    std::unique_ptr<ProgramState> state;
};

void BM_SendLinkCommandBlockRead(benchmark::State& s)
{
    StandInLink link;
    const QByteArray frame = blockReadFrame();
    for (auto _ : s) {
        QByteArray raw;
        const int result = SendLinkCommand(*link.state, LINK_SEND_FRAME, frame, kWindowUs, raw);
        if (result != LINK_RESULT_OK || link.state->link.server.LinkStatus != 1) {
            s.SkipWithError("the stand-in did not answer");
            break;
        }
        benchmark::DoNotOptimize(raw);
    }
}
BENCHMARK(BM_SendLinkCommandBlockRead)->UseRealTime()->MinTime(1.0);

void BM_RawPipeRoundTrip(benchmark::State& s)
{
    QProcess echo;
    echo.start(QStringLiteral("cat"), {});
    if (!echo.waitForStarted(5000)) {
        s.SkipWithError("no echo process");
        return;
    }
    LinkRequest r;
    r.command = LINK_SEND_FRAME;
    r.text = blockReadFrame();
    const QByteArray record = encodeLinkRequest(r);
    for (auto _ : s) {
        echo.write(record);
        QByteArray back;
        while (back.size() < record.size()) {
            if (echo.bytesAvailable() == 0 && !echo.waitForReadyRead(1000))
                break;
            back += echo.readAllStandardOutput();
        }
        benchmark::DoNotOptimize(back);
    }
    echo.closeWriteChannel();
    echo.waitForFinished(2000);
}
BENCHMARK(BM_RawPipeRoundTrip)->UseRealTime()->MinTime(1.0);

// Keeps the times of the runs so the ratio can be printed after them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto link = reporter.times.find("BM_SendLinkCommandBlockRead/min_time:1.000/real_time");
    const auto raw = reporter.times.find("BM_RawPipeRoundTrip/min_time:1.000/real_time");
    if (link != reporter.times.end() && raw != reporter.times.end() && raw->second > 0.0)
        std::printf("SendLinkCommand block read / raw pipe round trip: %.2fx (target under 2x)\n",
                    link->second / raw->second);
    benchmark::Shutdown();
    return 0;
}
