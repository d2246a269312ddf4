// The online save of a configuration and its load back (request 18) against
// the real stand-in at a simulated wire speed, each printed as the ratio to
// its wire-time bound: bytes on the wire x 10 bits / baud, plus for the load
// the 250 ms it waits after clearing the errors. There is no pass or fail on
// time.

#include "stand_in_bench.h"

#include "config/config_load.h"
#include "config/config_save.h"
#include "session/session_download_step.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kBaud = 115200;
constexpr double kClearErrorsWaitS = 0.25;

// The program side connected to the stand-in, every block read once.
struct ConnectedSession : BenchStandIn {
    ConnectedSession()
        : BenchStandIn("[ecu]\nstart_image = none\ndelay_scale = 0.01\n[wire]\nbaud = " + QByteArray::number(kBaud) + "\n")
    {
        ok = loadDictionary();
        state->startup.paths.MessageDictionaryPath = dictionary();
        state->shell.AccessLevel = AccessLevelFull;
        start();
        channel = timeRequests();
        ok = ok && openPort();
        for (int b = 0; ok && b < state->link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            if (readBlockReply(*state, b, reply) == LINK_RESULT_OK)
                storeAndDecode(*state, b, reply);
        }
        QByteArray& id = state->link.EcuBlocks[0].LastReply;
        id = id.mid(5, id.size() - 6);
        path = dir.filePath(QStringLiteral("bench.cmx"));
    }

    double secondsOfLast() const { return double(channel->lastReadNs - channel->firstWriteNs) / 1e9; }
    double wireBoundOfLast() const { return double(channel->wireBytes) * 10.0 / kBaud; }

    QString path;
    TimingChannel* channel = nullptr;
    bool ok = false;
};

ConnectedSession* g_session = nullptr;
// A transfer's time over its bound, and how much over it each frame came.
struct Figure {
    double ratio = 0.0;
    int frames = 0;
    double excessUsPerFrame = 0.0;
};

Figure g_save;
Figure g_load;

// Times each run of `once` from its first frame to its last reply; the
// ratio of the times to the wire-time bounds (each plus `waitS`) goes to
// `figure`. A failed run ends the benchmark with `failure`.
void timeAgainstWireBound(benchmark::State& s, const std::function<bool()>& once, double waitS, const char* failure,
                          Figure& figure)
{
    double sum = 0.0;
    double bound = 0.0;
    int framesRun = 0;
    for (auto _ : s) {
        g_session->channel->reset();
        if (!once()) {
            s.SkipWithError(failure);
            return;
        }
        s.SetIterationTime(g_session->secondsOfLast());
        sum += g_session->secondsOfLast();
        bound += g_session->wireBoundOfLast() + waitS;
        framesRun += g_session->channel->frames;
    }
    s.counters["frames"] = g_session->channel->frames;
    s.counters["wire_bytes"] = double(g_session->channel->wireBytes);
    figure.ratio = bound > 0.0 ? sum / bound : 0.0;
    figure.frames = g_session->channel->frames;
    figure.excessUsPerFrame = framesRun > 0 ? (sum - bound) * 1e6 / framesRun : 0.0;
}

void BM_OnlineSave(benchmark::State& s)
{
    if (!g_session->ok) {
        s.SkipWithError("the stand-in did not answer");
        return;
    }
    timeAgainstWireBound(
        s, [] { return SaveEcuToConfigurationFile(*g_session->state, g_session->path) == EcuSaveResult::Saved; }, 0.0,
        "the save failed", g_save);
}
BENCHMARK(BM_OnlineSave)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WholeLoad(benchmark::State& s)
{
    if (!g_session->ok || !QFile::exists(g_session->path)) {
        s.SkipWithError("no saved configuration to load");
        return;
    }
    const auto load = [] {
        g_session->state->link.PendingRequest = LoadWholeRequest;
        const bool loaded = LoadConfigurationFileToEcu(*g_session->state, g_session->path, false);
        g_session->state->link.PendingRequest = 0;
        return loaded;
    };
    timeAgainstWireBound(s, load, kClearErrorsWaitS, "the load failed", g_load);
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
    if (g_save.ratio > 0.0)
        std::printf("online configuration save at %d baud / wire-time bound: %.2fx (%d frames, %.0f us a frame over "
                    "the bound)\n",
                    kBaud, g_save.ratio, g_save.frames, g_save.excessUsPerFrame);
    if (g_load.ratio > 0.0)
        std::printf("configuration load (request 18) at %d baud / (wire-time bound + 250 ms wait): %.2fx (%d frames, "
                    "%.0f us a frame over the bound)\n",
                    kBaud, g_load.ratio, g_load.frames, g_load.excessUsPerFrame);
    benchmark::Shutdown();
    return 0;
}
