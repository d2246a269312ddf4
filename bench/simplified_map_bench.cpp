// The simplified map page (offscreen) on the display tick: AggiornaXY,
// GestioneRichieste (a release mark served every other tick), the live point
// and bars, and the recolouring of the reached area each time it grows. The
// figure is printed as a share of the 100 ms display tick; there is no pass
// or fail on time.

#include "map_page_bench.h"

#include "ui/controls/lv_button.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace {

using Page = MapBenchPage<FRM_VEPCarburazione>;

void displayTick(benchmark::State& s, Page& p)
{
    p.live(37) = 1;
    int step = 0;
    for (auto _ : s) {
        ++step;
        p.state.link.PendingRequest = 0;
        p.live(50) = step % 24;
        p.live(51) = (step * 5) % 23;
        p.live(15) = 3000 + (step % 2) * 800;
        p.live(7) = step % 2;
        if (step % 2 == 0)
            p.page->CMD_Up_Rilascio->click();
        p.page->AggiornaXY();
        p.page->GestioneRichieste();
        p.page->VisualizzaPuntoMatrice(p.live(51), p.live(50));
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
    Page page(19, [](ProgramState& state) { state.link.EcuBlocks[16].Values.resize(32); });
    benchmark::RegisterBenchmark("BM_SimplifiedDisplayTick", displayTick, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("simplified map page, display tick / 100 ms display tick: %.4f\n",
                displayTickShare(reporter, "BM_SimplifiedDisplayTick"));
    benchmark::Shutdown();
    return 0;
}
