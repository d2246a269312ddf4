// The simplified map page (offscreen) on the display tick: AggiornaXY,
// GestioneRichieste (a release mark served every other tick), the live point
// and bars, and the recolouring of the reached area each time it grows. The
// figure is printed as a share of the 100 ms display tick; there is no pass
// or fail on time.

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/map/frm_vepcarburazione.h"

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
        state.link.EcuBlocks[16].Values.resize(32);
        for (int k = 0; k < FuelMapLength; ++k)
            state.map.FuelMap[k] = char((k * 7) % 200);
        page = std::make_unique<FRM_VEPCarburazione>(state);
        page->resize(1280, 720);
        page->CambiaTipoGriglia(19);
        page->show();
        QApplication::processEvents();
    }
    qint32& live(int i) { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[i]; }

    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    std::unique_ptr<FRM_VEPCarburazione> page;
};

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
    Page page;
    benchmark::RegisterBenchmark("BM_SimplifiedDisplayTick", displayTick, std::ref(page))
        ->Unit(benchmark::kMicrosecond);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto it = reporter.seconds.find("BM_SimplifiedDisplayTick");
    std::printf("simplified map page, display tick / display tick period: %.4f\n",
                it == reporter.seconds.end() ? -1.0 : it->second / DisplayTickSeconds);
    benchmark::Shutdown();
    return 0;
}
