// The strategy page's two ticks against the 100 ms display tick: the lamp
// update that runs ten times a second, and a whole refresh, which reads the
// default preset file each time; and the injector pop-up's live times, which
// page 3 shows on every display tick.
#include "page_bench_state.h"
#include "ratio_reporter.h"

#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_vepgestione.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr double TickNs = 100e6;

struct Page : PageBenchState {
    Page() : PageBenchState(80)
    {
        loadConfigLines();
        writeDefaultPreset("[INFO]\r\nx\r\n[BLK_5]\r\n42011431000A05FF0000\r\n");
        state.map.MapDescriptor[15] = char(0x82);
        page = std::make_unique<FRM_VEPGestione>(state);
    }
    std::unique_ptr<FRM_VEPGestione> page;
};

Page* page = nullptr;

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    Page shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("strategy lamps / 100 ms display tick: %.5f%%\n", 100.0 * reporter.timeOf("BM_Lamps") / TickNs);
    std::printf("strategy page refresh / 100 ms display tick: %.3f%%\n",
                100.0 * reporter.timeOf("BM_Refresh") / TickNs);
    std::printf("injector pop-up live times / 100 ms display tick: %.3f%%\n",
                100.0 * reporter.timeOf("BM_InjectorTimes") / TickNs);
    benchmark::Shutdown();
    return 0;
}
