// The lambda page's refresh from the blocks plus its live view, as the page
// selection and the 100 ms display tick run them, against that tick. There
// is no pass or fail on time.

#include "page_bench_state.h"
#include "ratio_reporter.h"

#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The 100 ms tick in nanoseconds. The benchmark below sets no unit, so its time is in nanoseconds
// too and the two divide directly: 1,000,000 ns prints as 1.0000%.
constexpr double TickNs = 100e6;

// Fills the state first, so the page's constructor and first show already find it complete. The
// page is a member here and the state belongs to the base, so the page is destroyed first.
struct Page : PageBenchState {
    Page() : PageBenchState(90)
    {
        // Values 0 to 11 become 800, 1200 and so on to 5200, values 12 to 15 become 300 to 900;
        // the benchmark writes only from 16 on.
        QList<qint32>& emulation = state.link.EcuBlocks[EcuBlockIndex::LambdaEmulation].Values;
        for (int c = 0; c < 12; ++c)
            emulation[c] = 800 + 400 * c;
        for (int r = 0; r < 4; ++r)
            emulation[12 + r] = 300 + 200 * r;
        state.link.EcuBlocks[EcuBlockIndex::Settings].Values[2] = 0x10;
        state.link.FilteredLive.Values = QList<qint32>(90, 0);
        state.shell.AccessLevel = AccessLevelFull;
        state.startup.config.ConfigLines = {"[Ritardo attivazione Emulaz s]", "0|0.5|1|2|5", "[Filtro lambda]",
                                            "1|2|3|4|6|8"};
        page = std::make_unique<FRM_VEPLambda>(state);
        page->ApplicaGatePagina(AccessLevelFull, true);
        page->show();
    }
    std::unique_ptr<FRM_VEPLambda> page;
};

// A BENCHMARK function receives nothing but the benchmark state, so main must set this pointer
// before the run starts.
Page* g_page = nullptr;

void BM_RefreshAndLiveView(benchmark::State& s)
{
    int k = 0;
    QList<qint32>& live = g_page->state.link.EcuBlocks[EcuBlockIndex::LiveData].Values;
    QList<qint32>& cells = g_page->state.link.EcuBlocks[EcuBlockIndex::LambdaEmulation].Values;
    for (auto _ : s) {
        ++k;
        // The index walks 16 to 63. A cell met again 48 passes later gets a different value, since
        // k and k + 48 differ modulo 256.
        cells[16 + k % 48] = k % 256;
        live[32] = 800 + (k * 37) % 5000;
        live[48] = 300 + (k * 13) % 700;
        g_page->state.link.FilteredLive.Values[38] = k % 1000;
        g_page->page->AggiornaSelezioni();
        g_page->page->AggiornaVisualizzazioniLambda();
    }
}
BENCHMARK(BM_RefreshAndLiveView);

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
    std::printf("lambda page refresh plus live view / 100 ms display tick: %.4f%%\n",
                100.0 * reporter.timeOf("BM_RefreshAndLiveView") / TickNs);
    benchmark::Shutdown();
    return 0;
}
