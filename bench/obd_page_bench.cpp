// The OBD page's per-tick refresh (its live OBD data and the three
// learned-correction charts) against the 100 ms display tick.
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "pages/obd/obd_page.h"
#include "ui/obd/frm_obd.h"
#include "ui/controls/input_rules.h"

#include "ratio_reporter.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The 100 ms tick in nanoseconds, the unit in which benchmarks registered without an explicit one
// report their time.
constexpr double TickNs = 100e6;

// One page serves both benchmarks. It is built after the blocks, configuration and result map are
// filled, and as the last member it is destroyed before the state it was given.
struct Page {
    Page()
    {
        state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
        for (EcuBlock& b : state.link.EcuBlocks)
            b.Values = QList<qint32>(90, 0);
        // If the file cannot be opened, the configuration lines stay as they were and the set-up
        // goes on. The text is split at CR LF pairs only.
        QFile config(QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/ConfigScObd.ini"));
        if (config.open(QIODevice::ReadOnly))
            state.startup.config.ConfigLines = QString::fromLatin1(config.readAll()).split(QStringLiteral("\r\n"));
        QList<qint32>& obd = state.link.EcuBlocks[12].Values;
        obd[0] = 1;
        obd[1] = 6;
        for (int slot = 18; slot <= 22; ++slot)
            obd[slot] = slot;
        state.link.EcuBlocks[2].Values[2] = 0x04;
        state.link.EcuBlocks[3].Values[49] = 30;
        state.link.EcuBlocks[3].Values[51] = 5;
        state.link.EcuBlocks[1].Values[37] = 0x09;
        state.tables.ObdResultMap = QByteArray(126, '\0');
        // The first six bytes stay zero. The other 120 get a repeating pattern between -20 and 20:
        // byte 6 is 42 % 41 - 20 = -19.
        for (int i = 6; i < 126; ++i)
            state.tables.ObdResultMap[i] = char((i * 7) % 41 - 20);
        page = std::make_unique<FrmObd>(state);
        page->show();
    }
    FakeClock clock;
    SilentPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    std::unique_ptr<FrmObd> page;
};

void BM_ObdPageTick(benchmark::State& s, Page& page)
{
    int k = 0;
    QList<qint32>& obd = page.state.link.EcuBlocks[12].Values;
    QList<qint32>& live = page.state.link.EcuBlocks[1].Values;
    for (auto _ : s) {
        ++k;
        obd[30] = 100 + k % 50;
        obd[32] = k % 40 - 20;
        // Value 48 takes 15 steps from 64 to 960 and value 32 takes 8 steps from 512 to 4096. As
        // 15 and 8 share no factor, the pair runs through all 120 combinations before it repeats.
        live[48] = 64 * (1 + k % 15);
        live[32] = 512 * (1 + k % 8);
        page.page->AggiornaVisualizzazione();
    }
}

// The advanced panel's refresh and lamps, with every remembered value
// forgotten so each run rewrites the controls.
void BM_ObdAdvancedTick(benchmark::State& s, Page& page)
{
    // Next-read times this far ahead are meant to keep timed reads out of the measurement. These
    // settings stay on the shared page, but the tick benchmark is registered first and has
    // normally finished by then.
    page.page->advancedState().NextTablesReadTime = 1e18;
    page.page->advancedState().NextInfoErrorsReadTime = 1e18;
    page.state.tables.FirmwareFeatures[1] = true;
    page.state.link.EcuBlocks[2].Values[1] = 3;
    page.state.link.EcuBlocks[20].Values[0] = 0x11;
    page.state.link.EcuBlocks[21].Values[0] = 0x07;
    page.state.link.EcuBlocks[21].Values[2] = 0x0133;
    page.state.link.EcuBlocks[21].Values[3] = 0x0420;
    int k = 0;
    for (auto _ : s) {
        // The reset sits inside the loop, so its own cost is part of the measured time.
        AzzeraRiferimenti(page.state.obd.ObdPage);
        page.state.link.EcuBlocks[21].Values[1] = k++ % 3;
        // Cleared on each pass, so a request left by one refresh cannot carry over into the next.
        page.state.link.PendingRequest = 0;
        page.page->AggiornaVisualizzazioni();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    // Declared after the application, so it is destroyed before it. The benchmarks get it through
    // std::ref, since its unique_ptr member makes it impossible to copy, and it has to live until
    // the run is over.
    Page page;
    benchmark::RegisterBenchmark("BM_ObdPageTick", BM_ObdPageTick, std::ref(page));
    benchmark::RegisterBenchmark("BM_ObdAdvancedTick", BM_ObdAdvancedTick, std::ref(page));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both times are in nanoseconds, as the tick is: 500,000 ns prints as 0.500%.
    std::printf("OBD page live data and charts / 100 ms display tick: %.3f%%\n",
                100.0 * reporter.timeOf("BM_ObdPageTick") / TickNs);
    std::printf("OBD advanced panel refresh and lamps / 100 ms display tick: %.3f%%\n",
                100.0 * reporter.timeOf("BM_ObdAdvancedTick") / TickNs);
    benchmark::Shutdown();
    return 0;
}
