// The adaptive map page's share of the 100 ms display tick when its grid is
// refilled and recoloured (the result map changes at every tick), and a
// worst-case software adaptation (every cell a pivot far from its
// neighbours, largest step 1), each as a ratio to the tick. There is no pass
// or fail on time.

#include "page_bench_state.h"
#include "ratio_reporter.h"
#include "pages/adaptive/map_adaptation.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "forms/shell_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr double TickNs = 100e6;

struct Page : PageBenchState {
    Page() : PageBenchState(90)
    {
        state.link.EcuBlocks[1].Values[37] = 1;
        state.shell.AccessLevel = AccessLevelFull;
        state.tables.AdaptivePetrolSamples = QByteArray(AdaptiveTableLength, char(100));
        state.tables.AdaptiveGasSamples = QByteArray(AdaptiveTableLength, char(110));
        state.tables.AdaptiveResultMap = QByteArray(AdaptiveTableLength, '\0');
        page = std::make_unique<FRM_VEPMap>(state);
        page->resize(800, 500);
    }
    std::unique_ptr<FRM_VEPMap> page;
};

Page* g_page = nullptr;



void BM_RefillAndRecolour(benchmark::State& s)
{
    int k = 0;
    for (auto _ : s) {
        // A new result map at every tick: the grid refills and recolours.
        ++k;
        g_page->state.tables.AdaptiveResultMap[k % AdaptiveTableLength] = char(k);
        g_page->state.link.PendingRequest = 1; // nothing served, no read posted
        g_page->page->GestioneMAP();
    }
}
BENCHMARK(BM_RefillAndRecolour);

void BM_WorstCaseAdaptation(benchmark::State& s)
{
    AdaptiveSamples samples;
    samples.petrol = QByteArray(AdaptiveTableLength, char(1));
    samples.gas = QByteArray(AdaptiveTableLength, char(1));
    samples.result = QByteArray(AdaptiveTableLength, '\0');
    for (int c = 0; c < AdaptiveTableLength; ++c) {
        samples.gas[c] = char((c + c / AdaptiveColumns) % 2 ? 255 : 1);
        samples.result[c] = char((c % 2) ? 127 : -128);
    }
    GridModel grid(AdaptiveRows + 1, AdaptiveColumns + 1);
    grid.setFixed(1, 1);
    for (auto _ : s)
        AdaptMapInSoftware(grid, samples, 1, 0, 0);
}
BENCHMARK(BM_WorstCaseAdaptation);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    Page shared;
    g_page = &shared;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("adaptive map page tick with grid refill and recolouring / 100 ms display tick: %.4f%%\n",
                100.0 * reporter.timeOf("BM_RefillAndRecolour") / TickNs);
    std::printf("worst-case software adaptation of the map / 100 ms display tick: %.4f%%\n",
                100.0 * reporter.timeOf("BM_WorstCaseAdaptation") / TickNs);
    benchmark::Shutdown();
    return 0;
}
