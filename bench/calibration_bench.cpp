// One pass of the injector phase's loop (block 1 and block 2 read and
// decoded, the indicator and the mean petrol time worked out) against the
// real stand-in, beside two raw pipe round trips of a block-read record to
// an echo process; and the calibration page's live display (offscreen)
// against the 100 ms display tick. The ratios are printed at the end; there
// is no pass or fail on time.

#include "ratio_reporter.h"
#include "stand_in_bench.h"

#include "pages/calibration/calibration_steps.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/operating_point.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/calibration/frm_autotuning.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>


namespace {

// The program side, with the sample dictionary, talking to the stand-in.
struct StandInSession : BenchStandIn {
    StandInSession() : BenchStandIn("[ecu]\nstart_image = none\n")
    {
        loaded = loadDictionary();
        start();
        openPort();
        setMode(2);
        state->calibration.CalibrationType = 1;
        state->calibration.IdlePetrolTime = 2800;
        state->calibration.HighRpmPetrolTime = 3200;
    }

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

// The page's display tick: the three gauges from new live values, each pass
// painted, as the display timer does it every 100 ms on page 5.
void BM_TuneDisplayRefresh(benchmark::State& s)
{
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state {edition, clock, prompts};
    for (int b = 0; b < EcuBlockCount; ++b) {
        EcuBlock block;
        resizeBlockFields(block, 80);
        state.link.EcuBlocks.append(block);
    }
    FrmAutoTuning page(state);
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    QList<qint32>& live = state.link.EcuBlocks[EcuBlockIndex::LiveData].Values;
    int step = 0;
    for (auto _ : s) {
        ++step;
        live[32] = 800 + (step % 40) * 100;
        live[42] = 40 + step % 50;
        live[33] = 900 + (step % 30) * 10;
        page.VisualizzaDatiTune();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TuneDisplayRefresh)->UseRealTime()->MinTime(1.0);

void BM_TwoRawPipeRoundTrips(benchmark::State& s)
{
    benchRawRoundTrips(s, QByteArray::fromHex("4102030C4F"), 2);
}
BENCHMARK(BM_TwoRawPipeRoundTrips)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.ratio("BM_InjectorPhasePass", "BM_TwoRawPipeRoundTrips");
    if (pass > 0.0)
        std::printf("Injector-phase pass (two block reads) / two raw pipe round trips: %.2fx\n", pass);
    // The times are in the benchmarks' unit, nanoseconds.
    const double waiting = reporter.timeOf("BM_WaitingStagePass");
    const double raw = reporter.timeOf("BM_TwoRawPipeRoundTrips");
    if (waiting > 0.0 && raw > 0.0)
        std::printf("Waiting-stage pass / (100 ms of waits + two raw pipe round trips): %.3fx\n",
                    waiting / (100e6 + raw));
    const double display = reporter.timeOf("BM_TuneDisplayRefresh");
    if (display > 0.0)
        std::printf("Calibration page display refresh / 100 ms display tick: %.4f%%\n", 100.0 * display / 100e6);
    benchmark::Shutdown();
    return 0;
}
