// The error page's display tick with block 4 changing at every tick, against
// the 100 ms display tick: the state columns refilled, the periodic routine
// and the service figures.
#include "page_bench_state.h"
#include "ratio_reporter.h"
#include "editions/edition.h"
#include "lang/cls_lingue.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "ui/diagnosis/frm_error.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Drives a shown error page through repeated display ticks with fresh error states and reports the
// time as a share of the tick. Page loads the language dictionary before it creates the widget,
// and main shares that one object with the benchmark through the global pointer.
constexpr double TickNs = 100e6;

struct Page : PageBenchState {
    Page() : PageBenchState(80)
    {
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/dmx.diz"));
        const QString current = dir.filePath(QStringLiteral("dmx.con"));
        QFile file(current);
        if (file.open(QIODevice::WriteOnly))
            file.write("0\r\n");
        // Closing writes the buffered text to disk before the dictionary is given this path and
        // loaded.
        file.close();
        d.setPathAttualeLingua(current);
        d.LoadDizionario();
        page = std::make_unique<FrmError>(state);
        page->resize(800, 467);
        page->show();
    }
    std::unique_ptr<FrmError> page;
};

Page* page = nullptr;


void BM_ErrorPageTick(benchmark::State& s)
{
    int k = 0;
    EcuBlock& errors = page->state.link.EcuBlocks[EcuBlockIndex::ErrorList];
    for (auto _ : s) {
        ++k;
        // Each field steps through 0, 1 and 2 as k grows, so all 64 differ from the tick before:
        // field 0 is 1, then 2, then 0.
        for (int i = 0; i < 64; ++i)
            errors.Values[i] = (i + k) % 3;
        // The reply text changes along with the values, so successive ticks never carry the same
        // reply.
        errors.LastReply = QByteArray::number(k);
        // Cleared so that each tick starts with no request pending, whatever the previous one
        // posted.
        page->state.link.PendingRequest = 0;
        page->page->VisualizzaErrori();
        page->page->RichiediAggiornamentoErrori();
        page->page->AggiornaVisualizzazioni(false);
        // Runs inside the timed loop, so repaints queued by the calls above count towards the
        // tick.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ErrorPageTick);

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
    std::printf("error page tick, block 4 changing / 100 ms display tick: %.3f%%\n", 100.0 * reporter.timeOf("BM_ErrorPageTick") / TickNs);
    benchmark::Shutdown();
    return 0;
}
