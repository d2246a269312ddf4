// One block read through SendLinkCommand against the real stand-in, beside
// a raw pipe round trip of the same request bytes to an echo process. The
// ratio of the two is printed at the end; there is no pass or fail on time.

#include "ratio_reporter.h"
#include "stand_in_bench.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>


namespace {

QByteArray blockReadFrame()
{
    return QByteArray::fromHex("4102030E4E"); // block 3
}

// The program side talking to the stand-in.
struct StandInLink : BenchStandIn {
    StandInLink() : BenchStandIn("[ecu]\nstart_image = none\n")
    {
        start();
        openPort();
        setMode(2);
    }
};

void BM_SendLinkCommandBlockRead(benchmark::State& s)
{
    StandInLink link;
    const QByteArray frame = blockReadFrame();
    for (auto _ : s) {
        QByteArray raw;
        const int result = SendLinkCommand(*link.state, LINK_SEND_FRAME, frame, kStandInWindowUs, raw);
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
    benchRawRoundTrips(s, blockReadFrame());
}
BENCHMARK(BM_RawPipeRoundTrip)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarksWithRatio(argc, argv, "BM_SendLinkCommandBlockRead", "BM_RawPipeRoundTrip",
                                  "SendLinkCommand block read / raw pipe round trip: %.2fx (target under 2x)\n");
}
