// The full download of a connection against the real stand-in, timed from
// the first block read to the last reply (the identification pause and the
// banner blink are left out). With a simulated wire speed it is printed as
// the ratio to the wire-time bound (bytes on the wire x 10 bits / baud);
// without one as the ratio to the number of frames x one raw pipe round
// trip. There is no pass or fail on time.

#include "stand_in_bench.h"

#include "session/full_download.h"
#include "base/hex.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kBaud = 115200;

// The program side, identified with the stand-in's simulated ECU.
struct IdentifiedSession : BenchStandIn {
    explicit IdentifiedSession(int baud)
        : BenchStandIn("[ecu]\nstart_image = none\n[wire]\nbaud = " + QByteArray::number(baud) + "\n")
    {
        ok = loadDictionary();
        state->startup.paths.MessageDictionaryPath = dictionary();
        start();
        channel = timeRequests();
        ok = ok && openPort();
        QByteArray raw;
        ok = ok && SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[0].RequestFrame),
                                   kStandInWindowUs, raw) == LINK_RESULT_OK;
        const QByteArray reply = state->link.server.LinkReplyPayload;
        state->link.EcuBlocks[0].LastReply = reply.mid(5, reply.size() - 6);
    }

    TimingChannel* channel = nullptr;
    bool ok = false;
};

double g_wireRatio = 0.0;
double g_wireExcessUsPerFrame = 0.0;
int g_wireFrames = 0;
double g_frameRatio = 0.0;
double g_downloadSecondsNoWire = 0.0;
int g_framesNoWire = 0;

// Runs downloads and reports the time from the first read to the last reply.
void runDownloads(benchmark::State& s, IdentifiedSession& session, double& ratioOut, double boundPerByteS,
                  bool perFrame)
{
    if (!session.ok) {
        s.SkipWithError("the stand-in did not answer");
        return;
    }
    int framesRun = 0;
    double sum = 0.0;
    double bound = 0.0;
    for (auto _ : s) {
        session.channel->reset();
        session.state->session.SessionState = SessionStates::Connecting;
        if (RunFullDownload(*session.state) != DownloadOutcome::Complete) {
            s.SkipWithError("the download did not complete");
            return;
        }
        const double seconds = double(session.channel->lastReadNs - session.channel->firstWriteNs) / 1e9;
        s.SetIterationTime(seconds);
        sum += seconds;
        framesRun += session.channel->frames;
        bound += perFrame ? 0.0 : double(session.channel->wireBytes) * boundPerByteS;
        if (perFrame) {
            g_framesNoWire = session.channel->frames;
            g_downloadSecondsNoWire = seconds;
        }
    }
    s.counters["frames"] = session.channel->frames;
    s.counters["wire_bytes"] = double(session.channel->wireBytes);
    if (!perFrame && bound > 0.0) {
        ratioOut = sum / bound;
        g_wireFrames = session.channel->frames;
        g_wireExcessUsPerFrame = (sum - bound) * 1e6 / framesRun;
    }
    if (perFrame)
        g_downloadSecondsNoWire = sum / double(s.iterations());
}

void BM_FullDownloadSimulatedWire(benchmark::State& s)
{
    IdentifiedSession session(kBaud);
    runDownloads(s, session, g_wireRatio, 10.0 / kBaud, false);
}
BENCHMARK(BM_FullDownloadSimulatedWire)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FullDownloadNoWire(benchmark::State& s)
{
    IdentifiedSession session(0);
    runDownloads(s, session, g_frameRatio, 0.0, true);
}
BENCHMARK(BM_FullDownloadNoWire)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

double g_rawRoundTripS = 0.0;

void BM_RawPipeRoundTrip(benchmark::State& s)
{
    g_rawRoundTripS = benchRawRoundTrips(s, QByteArray::fromHex("4102030E4E"));
}
BENCHMARK(BM_RawPipeRoundTrip)->UseRealTime()->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_wireRatio > 0.0)
        std::printf("full download at %d baud / wire-time bound (bytes on the wire x 10 bits / baud): %.2fx (%d frames, %.0f us a frame over the bound)\n",
                    kBaud, g_wireRatio, g_wireFrames, g_wireExcessUsPerFrame);
    if (g_framesNoWire > 0 && g_rawRoundTripS > 0.0)
        std::printf("full download without wire / (%d frames x raw pipe round trip): %.2fx\n", g_framesNoWire,
                    g_downloadSecondsNoWire / (g_framesNoWire * g_rawRoundTripS));
    benchmark::Shutdown();
    return 0;
}
