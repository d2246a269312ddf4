// The strategy page's two ticks against the 100 ms display tick: the lamp
// update that runs ten times a second, and a whole refresh, which reads the
// default preset file each time; and the injector pop-up's live times, which
// page 3 shows on every display tick.
#include "editions/edition.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_vepgestione.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr double TickNs = 100e6;

struct Page {
    Page()
    {
        state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
        for (EcuBlock& b : state.link.EcuBlocks)
            b.Values = QList<qint32>(80, 0);
        QFile config(QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/ConfigScObd.ini"));
        if (config.open(QIODevice::ReadOnly))
            state.startup.config.ConfigLines = QString::fromLatin1(config.readAll()).split(QStringLiteral("\r\n"));
        const QString preset = dir.filePath(QStringLiteral("default.xmx"));
        QFile file(preset);
        if (file.open(QIODevice::WriteOnly))
            file.write("[INFO]\r\nx\r\n[BLK_5]\r\n42011431000A05FF0000\r\n");
        file.close();
        state.startup.config.DefaultLpgPresetPath = preset;
        state.map.MapDescriptor[15] = char(0x82);
        page = std::make_unique<FRM_VEPGestione>(state);
    }
    QTemporaryDir dir;
    FakeClock clock;
    SilentPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    std::unique_ptr<FRM_VEPGestione> page;
};

Page* page = nullptr;
double lampNs = 0, refreshNs = 0, injectorTimesNs = 0;

void BM_Lamps(benchmark::State& s)
{
    int k = 0;
    for (auto _ : s) {
        page->state.link.EcuBlocks[1].Values[44] = (++k & 1) ? 0x40 : 0;
        page->page->AggiornaStatoEcu_FrmParam();
    }
}
BENCHMARK(BM_Lamps);

void BM_Refresh(benchmark::State& s)
{
    for (auto _ : s)
        page->page->AggiornaSelezioni();
}
BENCHMARK(BM_Refresh);

// Eight rows of live times and trims, each pass painted.
void BM_InjectorTimes(benchmark::State& s)
{
    ProgramState& state = page->state;
    state.link.EcuBlocks[3].Values[1] = 8;
    for (int i = 0; i < 8; ++i)
        state.link.EcuBlocks[3].Values[16 - i] = 3;
    FrmInjSetPopUp popUp(state);
    popUp.AggiornaSelezioni(true);
    popUp.show();
    QApplication::processEvents();
    int k = 0;
    for (auto _ : s) {
        ++k;
        for (int i = 0; i < 16; ++i)
            state.link.EcuBlocks[1].Values[i] = 2000 + (k * 37 + i * 101) % 3000;
        popUp.AggiornaTempiInj();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_InjectorTimes);

struct Reporter : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const double ns = r.GetAdjustedRealTime();
            if (r.benchmark_name() == "BM_Lamps")
                lampNs = ns;
            if (r.benchmark_name() == "BM_Refresh")
                refreshNs = ns;
            if (r.benchmark_name() == "BM_InjectorTimes")
                injectorTimesNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Page shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("strategy lamps / 100 ms display tick: %.5f%%\n", 100.0 * lampNs / TickNs);
    std::printf("strategy page refresh / 100 ms display tick: %.3f%%\n", 100.0 * refreshNs / TickNs);
    std::printf("injector pop-up live times / 100 ms display tick: %.3f%%\n", 100.0 * injectorTimesNs / TickNs);
    benchmark::Shutdown();
    return 0;
}
