// The store at the end of a calibration run (map with read-back, table
// resets, calibrated mark, blocks 15 and 2, error clearing) against the real
// stand-in at a simulated wire speed, printed as the ratio to its wire-time
// bound (bytes on the wire x 10 bits / baud, plus the store's one fixed
// 20 ms pause). There is no pass or fail on time.

#include "stand_in_bench.h"

#include "pages/calibration/calibration_data.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/calibration_store.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kBaud = 115200;
constexpr double kFixedPauseS = 0.020;

struct StoreSession {
    StoreSession() : standIn("[ecu]\nstart_image = none\n[wire]\nbaud = " + QByteArray::number(kBaud) + "\n")
    {
        ok = standIn.loadDictionary();
        standIn.start();
        channel = standIn.timeRequests();
        ProgramState& state = *standIn.state;
        SendLinkCommand(state, LINK_RESET, linkZeroByteText(), kStandInWindowUs);
        ok = ok && SendLinkCommand(state, LINK_OPEN_PORT, linkOpenPortText(0), kStandInWindowUs) == LINK_RESULT_OK;
        // ok does not change inside this loop, so testing it skips the reads altogether when the
        // dictionary or the port failed. The descriptor is read after the blocks, and an empty one
        // also clears ok.
        for (int b = 0; ok && b < state.link.EcuBlocks.size(); ++b)
            readCalibrationBlock(state, b);
        state.map.MapDescriptor = readCalibrationDescriptor(state);
        ok = ok && !state.map.MapDescriptor.isEmpty();
        state.map.MapDescriptorUndo = state.map.MapDescriptor;
        // 140 does not fit a signed char, hence the cast; the byte stored is 0x8C whichever sign
        // char has.
        state.map.FuelMap = QByteArray(FuelMapLength, static_cast<char>(140));
    }

    BenchStandIn standIn;
    TimingChannel* channel = nullptr;
    bool ok = false;
};

// Stays at 0 when a pass fails, because the benchmark returns before setting it; main then prints
// no figure.
double g_ratio = 0.0;
int g_frames = 0;
double g_excessUsPerFrame = 0.0;

void BM_CalibrationStoreSimulatedWire(benchmark::State& s)
{
    StoreSession session;
    if (!session.ok) {
        s.SkipWithError("the stand-in did not answer");
        return;
    }
    double sum = 0.0;
    double excessS = 0.0;
    int framesRun = 0;
    for (auto _ : s) {
        session.channel->reset();
        if (StoreCalibrationResults(*session.standIn.state) != CalibrationResults::Done) {
            s.SkipWithError("the store failed");
            return;
        }
        const double seconds = double(session.channel->lastReadNs - session.channel->firstWriteNs) / 1e9;
        s.SetIterationTime(seconds);
        // At 115200 baud and 10 bits a byte the wire carries 11520 bytes a second. For example,
        // 1152 bytes give 0.1 s, and with the pause the bound is 0.12 s.
        const double bound = double(session.channel->wireBytes) * 10.0 / kBaud + kFixedPauseS;
        sum += seconds / bound;
        excessS += seconds - bound;
        framesRun += session.channel->frames;
    }
    // The mean of the per-pass ratios, so each pass weighs the same. The frame count below is that
    // of the last pass, since the channel is reset before each one.
    g_ratio = sum / double(s.iterations());
    g_frames = session.channel->frames;
    g_excessUsPerFrame = framesRun > 0 ? excessS * 1e6 / framesRun : 0.0;
    s.counters["frames"] = session.channel->frames;
    s.counters["wire_bytes"] = double(session.channel->wireBytes);
}
BENCHMARK(BM_CalibrationStoreSimulatedWire)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_ratio > 0.0)
        std::printf("calibration store at %d baud / (wire-time bound + 20 ms pause): %.2fx (%d frames, %.0f us a frame "
                    "over the bound)\n",
                    kBaud, g_ratio, g_frames, g_excessUsPerFrame);
    benchmark::Shutdown();
    return 0;
}
