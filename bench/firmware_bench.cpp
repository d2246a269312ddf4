// The write stage of the firmware update (every non-blank 128-byte block of
// the HW5 image, after the boot entry and the erase) against the real
// stand-in at a simulated wire speed, printed as the ratio to its wire-time
// bound: bytes on the wire x 10 bits / baud. There is no pass or fail on time.

#include "timing_channel.h"

#include "config/firmware_image.h"
#include "config/firmware_update.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "program/program_state.h"
#include "startup/startup_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kBaud = 115200;
// In microseconds, so 1.5 s; used both for the direct link commands and as the pipe timeout.
constexpr std::int64_t kWindowUs = 1'500'000;

// The program side connected to a stand-in ECU with older firmware, the
// program's HW5 image loaded.
struct FlashSession {
    FlashSession()
    {
        bin = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString staged = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/bin/");
        for (const QString& name : QDir(staged).entryList(QDir::Files))
            QFile::copy(staged + name, QDir(bin).filePath(name));
        // The copied settings file is removed and written anew, so nothing from the staged one,
        // its permissions included, carries over. It is closed before the server starts, which
        // puts the text on disk.
        QFile::remove(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[ecu]\nstart_image = none\nidentity = S5old\ndelay_scale = 0.01\n[wire]\nbaud = "
                      + QByteArray::number(kBaud) + "\n");
        ini.close();
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        ok = LoadMessageDictionary(QDir(bin).filePath(QStringLiteral("SetObd.ini")), state->link, clock, prompts).ok;
        const StartupPaths paths = BuildStartupPaths(edition, bin);
        // The image and flash region paths must be in place before the image is loaded below.
        state->startup.paths.FirmwareImagePaths = paths.FirmwareImagePaths;
        state->startup.paths.FlashRegionPath = paths.FlashRegionPath;
        state->startup.paths.FlashRegionHw5Path = paths.FlashRegionHw5Path;
        state->session.HardwareGeneration = HardwareGenerations::Hw5;
        ok = ok && !IsUnusableImageId(LoadFirmwareImage(*state, HardwareGenerations::Hw5));
        StartLinkServer(*state, bin);
        // The timing channel takes over the channel that the server start left in the state, then
        // takes its place there. The state owns it from then on; the raw pointer is just for
        // reading the counts and must not be deleted.
        auto timing = std::make_unique<TimingChannel>(std::move(state->link.server.channel));
        channel = timing.get();
        state->link.server.channel = std::move(timing);
        SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), kWindowUs);
        ok = ok && SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), kWindowUs) == LINK_RESULT_OK
             && state->link.server.LinkStatus == 1;
        // Set before the boot command, because exchangeEcuFrame takes no window of its own.
        state->link.PipeTimeout = kWindowUs;
        ok = ok && exchangeEcuFrame(*state, CMD_ENTER_BOOT, {}) == LINK_RESULT_OK;
    }
    // The quit command goes out while the state and its channel still exist, since members are
    // destroyed after this body has run.
    ~FlashSession() { SendLinkCommand(*state, LINK_QUIT, {}, kWindowUs); }

    bool erase() { return exchangeEcuFrame(*state, CMD_ERASE_FLASH, {}) == LINK_RESULT_OK; }
    double secondsOfLast() const { return double(channel->lastReadNs - channel->firstWriteNs) / 1e9; }
    double wireBoundOfLast() const { return double(channel->wireBytes) * 10.0 / kBaud; }

    // Declared first and so destroyed last: the temporary folder outlives the state that uses its
    // files.
    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    std::unique_ptr<ProgramState> state;
    TimingChannel* channel = nullptr;
    bool ok = false;
};

FlashSession* g_session = nullptr;
double g_ratio = 0.0;

void BM_FlashWriteStage(benchmark::State& s)
{
    if (!g_session->ok) {
        s.SkipWithError("the stand-in did not enter its boot loader");
        return;
    }
    double sum = 0.0;
    double bound = 0.0;
    for (auto _ : s) {
        // Each pass erases again, so it does not write over the blocks of the previous one. The
        // channel is reset afterwards, which leaves the erase out of both the time and the byte
        // count.
        if (!g_session->erase()) {
            s.SkipWithError("the erase failed");
            return;
        }
        g_session->channel->reset();
        // The callback is empty, so the value it is handed is ignored and no work of the caller
        // adds to the write time.
        if (!WriteFirmwareBlocks(*g_session->state, [](std::int64_t) {})) {
            s.SkipWithError("a block was not acknowledged");
            return;
        }
        s.SetIterationTime(g_session->secondsOfLast());
        sum += g_session->secondsOfLast();
        bound += g_session->wireBoundOfLast();
    }
    s.counters["frames"] = double(g_session->channel->frames);
    s.counters["wire_bytes"] = double(g_session->channel->wireBytes);
    // Total time over total bound, not a mean of ratios: passes of 1.1, 1.2 and 1.3 s against
    // bounds of 1 s each give 3.6 / 3.0 = 1.2.
    g_ratio = bound > 0.0 ? sum / bound : 0.0;
}
BENCHMARK(BM_FlashWriteStage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built before the benchmarks run and kept until main returns, so all passes share one boot
    // entry and the quit command is sent at the very end.
    FlashSession session;
    g_session = &session;
    benchmark::RunSpecifiedBenchmarks();
    if (g_ratio > 0.0)
        std::printf("firmware write stage at %d baud / wire-time bound: %.2fx\n", kBaud, g_ratio);
    benchmark::Shutdown();
    return 0;
}
