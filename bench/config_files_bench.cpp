// The online save of a configuration and its load back (request 18) against
// the real stand-in at a simulated wire speed, each printed as the ratio to
// its wire-time bound: bytes on the wire x 10 bits / baud, plus for the load
// the 250 ms it waits after clearing the errors. There is no pass or fail on
// time.

#include "timing_channel.h"

#include "config/config_load.h"
#include "config/config_save.h"
#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "session/session_download_step.h"
#include "startup/hex.h"
#include "startup/program_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kBaud = 115200;
constexpr std::int64_t kWindowUs = 1'500'000;
constexpr double kClearErrorsWaitS = 0.25;

// The program side connected to the stand-in, every block read once.
struct ConnectedSession {
    ConnectedSession()
    {
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString staged = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/bin/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            QFile::copy(staged + name, QDir(bin).filePath(name));
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[ecu]\nstart_image = none\ndelay_scale = 0.01\n[wire]\nbaud = " + QByteArray::number(kBaud) + "\n");
        ini.close();
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        ok = LoadMessageDictionary(QDir(bin).filePath(QStringLiteral("SetObd.ini")), state->link, clock, prompts).ok;
        state->startup.paths.MessageDictionaryPath = QDir(bin).filePath(QStringLiteral("SetObd.ini"));
        state->shell.AccessLevel = AccessLevelFull;
        StartLinkServer(*state, bin);
        auto timing = std::make_unique<TimingChannel>(std::move(state->link.server.channel));
        channel = timing.get();
        state->link.server.channel = std::move(timing);
        SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), kWindowUs);
        ok = ok && SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), kWindowUs) == LINK_RESULT_OK
             && state->link.server.LinkStatus == 1;
        for (int b = 0; ok && b < state->link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            if (readBlockReply(*state, b, reply) == LINK_RESULT_OK)
                storeAndDecode(*state, b, reply);
        }
        QByteArray& id = state->link.EcuBlocks[0].LastReply;
        id = id.mid(5, id.size() - 6);
        path = dir.filePath(QStringLiteral("bench.cmx"));
    }
    ~ConnectedSession() { SendLinkCommand(*state, LINK_QUIT, {}, kWindowUs); }

    double secondsOfLast() const { return double(channel->lastReadNs - channel->firstWriteNs) / 1e9; }
    double wireBoundOfLast() const { return double(channel->wireBytes) * 10.0 / kBaud; }

    QTemporaryDir dir;
    QString bin;
    QString path;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    std::unique_ptr<ProgramState> state;
    TimingChannel* channel = nullptr;
    bool ok = false;
};

ConnectedSession* g_session = nullptr;
double g_saveRatio = 0.0;
double g_loadRatio = 0.0;

void BM_OnlineSave(benchmark::State& s)
{
    if (!g_session->ok) {
        s.SkipWithError("the stand-in did not answer");
        return;
    }
    double sum = 0.0;
    double bound = 0.0;
    for (auto _ : s) {
        g_session->channel->reset();
        if (!SaveEcuToConfigurationFile(*g_session->state, g_session->path)) {
            s.SkipWithError("the save failed");
            return;
        }
        s.SetIterationTime(g_session->secondsOfLast());
        sum += g_session->secondsOfLast();
        bound += g_session->wireBoundOfLast();
    }
    s.counters["wire_bytes"] = double(g_session->channel->wireBytes);
    g_saveRatio = bound > 0.0 ? sum / bound : 0.0;
}
BENCHMARK(BM_OnlineSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WholeLoad(benchmark::State& s)
{
    if (!g_session->ok || !QFile::exists(g_session->path)) {
        s.SkipWithError("no saved configuration to load");
        return;
    }
    double sum = 0.0;
    double bound = 0.0;
    for (auto _ : s) {
        g_session->channel->reset();
        g_session->state->link.PendingRequest = LoadWholeRequest;
        const bool loaded = LoadConfigurationFileToEcu(*g_session->state, g_session->path, false);
        g_session->state->link.PendingRequest = 0;
        if (!loaded) {
            s.SkipWithError("the load failed");
            return;
        }
        s.SetIterationTime(g_session->secondsOfLast());
        sum += g_session->secondsOfLast();
        bound += g_session->wireBoundOfLast() + kClearErrorsWaitS;
    }
    s.counters["wire_bytes"] = double(g_session->channel->wireBytes);
    g_loadRatio = bound > 0.0 ? sum / bound : 0.0;
}
BENCHMARK(BM_WholeLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ConnectedSession session;
    g_session = &session;
    benchmark::RunSpecifiedBenchmarks();
    if (g_saveRatio > 0.0)
        std::printf("online configuration save at %d baud / wire-time bound: %.2fx\n", kBaud, g_saveRatio);
    if (g_loadRatio > 0.0)
        std::printf("configuration load (request 18) at %d baud / (wire-time bound + 250 ms wait): %.2fx\n", kBaud,
                    g_loadRatio);
    benchmark::Shutdown();
    return 0;
}
