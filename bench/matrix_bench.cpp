// The full map page (offscreen) on the display tick: one refresh of the live
// part (the cursor moves to another cell, the correction bar changes) and one
// full reload of the grid from the map, each with the repaint it causes. The
// figures are printed as shares of the 100 ms display tick; there is no pass
// or fail on time.

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "ui/map/frm_matrix.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr double DisplayTickSeconds = 0.1;

struct Page {
    Page() : state(edition, clock, prompts)
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            resizeBlockFields(block, 100);
            state.link.EcuBlocks.append(block);
        }
        for (int k = 0; k < FuelMapLength; ++k)
            state.map.FuelMap[k] = char((k * 7) % 200);
        page = std::make_unique<FrmMatrix>(state);
        page->resize(1280, 720);
        page->CambiaTipoGriglia(12);
        page->show();
        QApplication::processEvents();
    }
    qint32& live(int i) { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[i]; }

    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    std::unique_ptr<FrmMatrix> page;
};

void displayTickRefresh(benchmark::State& s, Page& p)
{
    p.live(37) = 1;
    int step = 0;
    for (auto _ : s) {
        ++step;
        p.live(50) = step % 24;
        p.live(51) = (step * 5) % 23;
        p.live(15) = 3000 + (step % 2) * 800;
        p.live(7) = step % 2; // alternately on gas and on petrol
        p.page->AggiornaCursMappa();
        p.page->VisualizzaPuntoMatrice(p.live(51), p.live(50));
        QApplication::processEvents();
    }
}

void fullGridReload(benchmark::State& s, Page& p)
{
    QByteArray maps[2] = {p.state.map.FuelMap, p.state.map.FuelMap};
    for (char& byte : maps[1])
        byte = char(255 - static_cast<quint8>(byte));
    int step = 0;
    for (auto _ : s) {
        p.page->CaricaMatriceInGriglia(maps[++step % 2], 1);
        QApplication::processEvents();
    }
}

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e6; // reported in microseconds
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The page lives inside the application, and goes before it.
    Page page;
    benchmark::RegisterBenchmark("BM_DisplayTickRefresh", displayTickRefresh, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FullGridReload", fullGridReload, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto share = [&](const char* name) {
        const auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? -1.0 : it->second / DisplayTickSeconds;
    };
    std::printf("full map page, live refresh / display tick: %.4f\n", share("BM_DisplayTickRefresh"));
    std::printf("full map page, grid reload / display tick: %.4f\n", share("BM_FullGridReload"));
    benchmark::Shutdown();
    return 0;
}
