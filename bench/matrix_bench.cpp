// The full map page (offscreen) on the display tick: one refresh of the live
// part (the cursor moves to another cell, the correction bar changes) and one
// full reload of the grid from the map, each with the repaint it causes. The
// figures are printed as shares of the 100 ms display tick; there is no pass
// or fail on time.

#include "map_page_bench.h"

#include "ui/map/frm_matrix.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

using Page = MapBenchPage<FrmMatrix>;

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    // The page lives inside the application, and goes before it.
    Page page(12);
    benchmark::RegisterBenchmark("BM_DisplayTickRefresh", displayTickRefresh, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FullGridReload", fullGridReload, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("full map page, live refresh / 100 ms display tick: %.4f\n",
                displayTickShare(reporter, "BM_DisplayTickRefresh"));
    std::printf("full map page, grid reload / 100 ms display tick: %.4f\n", displayTickShare(reporter, "BM_FullGridReload"));
    benchmark::Shutdown();
    return 0;
}
