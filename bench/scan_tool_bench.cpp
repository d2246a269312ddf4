// The scan tool: the PID view's live values for 16 monitored rows against the
// 100 ms display tick (offscreen), and one freeze-frame run on the stand-in
// against its fixed waits plus one raw pipe round trip a frame. There is no
// pass or fail on time.

#include "ratio_reporter.h"
#include "stand_in_bench.h"

#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "pages/obd/obd_block_io.h"
#include "pages/scantool/obd_services.h"
#include "ui/scantool/frm_tester.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Microseconds, because the reporter keeps each time in its benchmark's own unit and the
// live-value benchmark is registered in microseconds. The two must change together.
constexpr double kDisplayTickUs = 100'000.0;
constexpr int kMonitored[16] = {0x03, 0x06, 0x07, 0x08, 0x09, 0x15, 0x04, 0x01,
                                0x05, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11};

// The window on the shipped dictionaries, in the PID view, with 16 slots.
struct LiveWindow {
    LiveWindow() : state(edition, clock, prompts)
    {
        QDir(root.path()).mkpath(QStringLiteral("lng"));
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        for (const char* name : {"PIDs$01$02.ini", "DTC_DESC.ini", "INFO_DESC.OBD"})
            QFile::copy(QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/lng/") + QLatin1String(name),
                        root.filePath(QStringLiteral("lng/")) + QLatin1String(name));
        state.startup.paths.RootFolder = root.path();
        QList<EcuBlock>& b = state.link.EcuBlocks;
        b.resize(EcuBlockCount);
        b[EcuBlockIndex::LiveData].Values = QList<qint32>(60, 0);
        b[EcuBlockIndex::LiveData].Values[37] = 1;
        b[EcuBlockIndex::Settings].Values = {0, 0, 0x04};
        b[EcuBlockIndex::ObdData].Values = {1, 6};
        // All 62 values start at 0xFF and the loop overwrites the first 16 with kMonitored, so
        // values 16 to 61 keep 0xFF.
        b[EcuBlockIndex::ObdSettings3].Values = QList<qint32>(62, 0xFF);
        for (int s = 0; s < 16; ++s)
            b[EcuBlockIndex::ObdSettings3].Values[s] = kMonitored[s];
        // Sized for what liveValues writes: a stride of four from index 3, so slot 15 starts at 3
        // + 4 * 15 = 63 and its four values end at 66, the last of the 67.
        b[EcuBlockIndex::ObdPidValues].Values = QList<qint32>(67, 0);
        window = std::make_unique<FrmTester>(state, &main);
        window->Show();
        window->SelectScanView(2);
    }
    QTemporaryDir root;
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    QWidget main;
    // Declared last so that it is destroyed first, while the state and the main widget it was
    // built with still exist.
    std::unique_ptr<FrmTester> window;
};

// Each pass changes one value and refreshes the view: step 1 writes index 7, step 15 index 63, and
// step 16 wraps to index 3. Events are processed inside the timed loop, so queued repaints count
// towards the figure.
void liveValues(benchmark::State& s, LiveWindow& w)
{
    int step = 0;
    QList<qint32>& values = w.state.link.EcuBlocks[EcuBlockIndex::ObdPidValues].Values;
    for (auto _ : s) {
        ++step;
        values[3 + 4 * (step % 16)] = step & 0xFF;
        w.window->AggiornaRealTime();
        QApplication::processEvents();
    }
    s.counters["rows"] = w.window->scanGrid().rowCount() - 1;
}

// Discards texts and colours so that the freeze-frame run is timed without drawing them; only the
// grid is a real object.
class SilentView final : public ScanServiceView {
public:
    void setMessageText(const QString&) override {}
    void setPlateText(const QString&) override {}
    void setBoxesShown(bool) override {}
    quint32 messageBackColor() const override { return 0; }
    void setMessageBackColor(quint32) override {}
    ScanGrid& grid() override { return grid_; }

private:
    ScanGrid grid_;
};

int g_freezeFrames = 0;

// A set-up failure skips the benchmark and leaves g_freezeFrames as it was. The timing channel
// must come after start(), since it wraps the channel the link holds at that moment; the two block
// reads are done before it.
void freezeFrameRun(benchmark::State& s)
{
    BenchStandIn standIn("[ecu]\nstart_image = none\n");
    if (!standIn.loadDictionary()) {
        s.SkipWithError("dictionary");
        return;
    }
    standIn.start();
    if (!standIn.openPort() || !readObdBlock(*standIn.state, EcuBlockIndex::ObdData)
        || !readObdBlock(*standIn.state, EcuBlockIndex::ObdSettings3)) {
        s.SkipWithError("stand-in");
        return;
    }
    standIn.state->link.StoreWaitTime = 100'000;
    standIn.state->link.StoreWaitFactor = 10;
    standIn.state->link.PipeTimeout = static_cast<qint32>(kStandInWindowUs);
    ScanToolTables tables;
    SilentView view;
    TimingChannel* timing = standIn.timeRequests();
    for (auto _ : s) {
        // Cleared on each pass so that frames is the count of a single run, not the sum of all
        // passes.
        timing->reset();
        ReadFreezeFrame(*standIn.state, tables, view);
        g_freezeFrames = timing->frames;
    }
}

double g_rawTripUs = 0.0;

void rawRoundTrip(benchmark::State& s)
{
    // The helper returns seconds an iteration, or 0 when the echo process did not start; the bound
    // in main is in microseconds.
    g_rawTripUs = benchRawRoundTrips(s, buildEcuRequest(CMD_OBD_REQUEST, QByteArray::fromHex("020C00000007E8")))
        * 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this must come first; a value the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    LiveWindow window;
    // std::ref because registration copies its arguments and LiveWindow cannot be copied.
    benchmark::RegisterBenchmark("BM_ScanToolLiveValues", liveValues, std::ref(window))->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ScanToolFreezeFrame", freezeFrameRun)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ScanToolRawRoundTrip", rawRoundTrip)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double liveUs = reporter.timeOf("BM_ScanToolLiveValues");
    std::printf("scan tool live values, 16 rows / 100 ms display tick: %.4f\n",
                liveUs > 0.0 ? liveUs / kDisplayTickUs : -1.0);
    const double freezeUs = reporter.timeOf("BM_ScanToolFreezeFrame") * 1000.0;
    // The run waits 100 ms once and 25 ms after each frame but PID 2's.
    const int frames = g_freezeFrames;
    // With 9 frames and a raw trip of 50 us: 100,000 + 25,000 * 8 + 450 = 300,450 us. The max
    // keeps a count of zero from subtracting a wait.
    const double boundUs = 100'000.0 + 25'000.0 * std::max(frames - 1, 0) + g_rawTripUs * frames;
    std::printf("scan tool freeze frame, %d frames / fixed waits plus one raw round trip a frame: %.3fx\n", frames,
                freezeUs > 0.0 && boundUs > 0.0 ? freezeUs / boundUs : -1.0);
    benchmark::Shutdown();
    return 0;
}
