// One pass of the injector phase's loop (block 1 and block 2 read and
// decoded, the indicator and the mean petrol time worked out) against the
// real stand-in, beside two raw pipe round trips of a block-read record to
// an echo process. The ratio is printed at the end; there is no pass or fail
// on time.

#include "calibration/calibration_steps.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "link/operating_point.h"
#include "startup/program_state.h"
#include "startup/waits.h"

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

// The program side, with the sample dictionary, talking to the stand-in in a
// private bin folder.
struct StandInSession {
    StandInSession()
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
        const QString dictionary = QDir(bin).filePath(QStringLiteral("SetObd.ini"));
        loaded = LoadMessageDictionary(dictionary, state->link, clock, prompts).ok;
        StartLinkServer(*state, bin);
        SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), kWindowUs);
        SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), kWindowUs);
        SendLinkCommand(*state, LINK_SET_MODE, linkSetModeText(2), kWindowUs);
        state->calibration.CalibrationType = 1;
        state->calibration.IdlePetrolTime = 2800;
        state->calibration.HighRpmPetrolTime = 3200;
    }
    ~StandInSession() { SendLinkCommand(*state, LINK_QUIT, {}, kWindowUs); }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    std::unique_ptr<ProgramState> state;
    bool loaded = false;
};

void BM_InjectorPhasePass(benchmark::State& s)
{
    StandInSession session;
    ProgramState& state = *session.state;
    if (!session.loaded) {
        s.SkipWithError("no message dictionary");
        return;
    }
    for (auto _ : s) {
        if (!readCalibrationBlock(state, EcuBlockIndex::LiveData)
            || !readCalibrationBlock(state, EcuBlockIndex::Settings)) {
            s.SkipWithError("the stand-in did not answer");
            break;
        }
        showUgelli(state, state.calibration.IdlePetrolTime, state.calibration.HighRpmPetrolTime);
        benchmark::DoNotOptimize(GetAverageInjectionTime(state));
    }
}
BENCHMARK(BM_InjectorPhasePass)->UseRealTime()->MinTime(1.0);

// One pass of a waiting stage of the first phase: the live read of blocks 1
// and 2 and the stage's 100 ms of waits, which keep the events running.
void BM_WaitingStagePass(benchmark::State& s)
{
    StandInSession session;
    ProgramState& state = *session.state;
    if (!session.loaded) {
        s.SkipWithError("no message dictionary");
        return;
    }
    for (auto _ : s) {
        WaitMicroseconds(50000, state.clock);
        if (!readCalibrationBlock(state, EcuBlockIndex::LiveData)
            || !readCalibrationBlock(state, EcuBlockIndex::Settings)) {
            s.SkipWithError("the stand-in did not answer");
            break;
        }
        WaitMicroseconds(50000, state.clock);
    }
}
BENCHMARK(BM_WaitingStagePass)->UseRealTime()->MinTime(2.0);

void BM_TwoRawPipeRoundTrips(benchmark::State& s)
{
    QProcess echo;
    echo.start(QStringLiteral("cat"), {});
    if (!echo.waitForStarted(5000)) {
        s.SkipWithError("no echo process");
        return;
    }
    LinkRequest r;
    r.command = LINK_SEND_FRAME;
    r.text = QByteArray::fromHex("4102030C4F");
    const QByteArray record = encodeLinkRequest(r);
    for (auto _ : s) {
        for (int trip = 0; trip < 2; ++trip) {
            echo.write(record);
            QByteArray back;
            while (back.size() < record.size()) {
                if (echo.bytesAvailable() == 0 && !echo.waitForReadyRead(1000))
                    break;
                back += echo.readAllStandardOutput();
            }
            benchmark::DoNotOptimize(back);
        }
    }
    echo.closeWriteChannel();
    echo.waitForFinished(2000);
}
BENCHMARK(BM_TwoRawPipeRoundTrips)->UseRealTime()->MinTime(1.0);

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
    const auto pass = reporter.times.find("BM_InjectorPhasePass/min_time:1.000/real_time");
    const auto raw = reporter.times.find("BM_TwoRawPipeRoundTrips/min_time:1.000/real_time");
    if (pass != reporter.times.end() && raw != reporter.times.end() && raw->second > 0.0)
        std::printf("Injector-phase pass (two block reads) / two raw pipe round trips: %.2fx\n",
                    pass->second / raw->second);
    // The times are in the benchmarks' unit, nanoseconds.
    const auto waiting = reporter.times.find("BM_WaitingStagePass/min_time:2.000/real_time");
    if (waiting != reporter.times.end() && raw != reporter.times.end())
        std::printf("Waiting-stage pass / (100 ms of waits + two raw pipe round trips): %.3fx\n",
                    waiting->second / (100e6 + raw->second));
    benchmark::Shutdown();
    return 0;
}
