// The correction-line page offscreen: a plain redraw after one repeat step
// (model step, placements, table, repaint of the plot) against the shortest
// repeat step of 0.0108 s, and the live marker update with its repaint
// against the 100 ms display tick. There is no pass or fail on time.
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/correction_line.h"
#include "pages/map/line_page.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "ui/map/frm_retta.h"
#include "ui/map/line_plot_widget.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The state is constructed from the edition, clock and prompts, so these are declared before it.
// The page comes last and is therefore destroyed first, while the state it was given still exists.
struct Page {
    Page() : edition(makeFirstEdition()), state(edition, clock, prompts)
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            resizeBlockFields(block, 100);
            state.link.EcuBlocks.append(block);
        }
        state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[37] = 1;
        state.link.EcuBlocks[EcuBlockIndex::Settings].Values[1] = 3;
        page = std::make_unique<FrmRetta>(state);
        page->show();
        // Lets the show events and any pending first paint run here, so that they do not fall into
        // the first timed pass.
        QCoreApplication::processEvents();
    }
    Edition edition;
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    std::unique_ptr<FrmRetta> page;
};

// Made on first use, gone before the application object.
std::unique_ptr<Page> thePage;
// Both benchmarks share this one page, and what one leaves in the model or the blocks is still
// there for the next. It cannot be a plain static object, because a widget needs the application
// to exist first.
Page& page()
{
    if (!thePage)
        thePage = std::make_unique<Page>();
    return *thePage;
}

// Wall time since the timer's start divided by the passes, so call it directly after the loop: 2 s
// over 1000 passes gives 0.002. Without passes it returns 0.0.
double meanSeconds(benchmark::State& s, const QElapsedTimer& timer)
{
    return s.iterations() ? timer.nsecsElapsed() / 1e9 / double(s.iterations()) : 0.0;
}

// Each call of a benchmark function overwrites its figure, so the last run's mean remains. A value
// of 0.0 tells main that there is nothing to print.
double redrawSeconds = 0.0;
double liveSeconds = 0.0;

void BM_PlainRedrawAfterARepeatStep(benchmark::State& s)
{
    Page& p = page();
    p.page->selectPoint(4);
    int direction = 1;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : s) {
        CorrectionLineModelData& model = p.state.map.CorrectionLineModel;
        // The direction flips at 200 or more and at 60 or less: going up, a correction of 200
        // makes the next step Down.
        if (model.points[4].correction >= 200 || model.points[4].correction <= 60)
            direction = -direction;
        applyLineStep(direction > 0 ? LineButton::Up : LineButton::Down, 4, model);
        p.page->PlottaMatricePuntiMod(false);
        p.page->AggiornaStatoPuntoMod();
        p.page->DrawAlphaReferenceLine();
        // repaint() paints at once, where update() would only queue the paint and leave its cost
        // outside the measurement.
        p.page->repaint();
    }
    redrawSeconds = meanSeconds(s, timer);
}
BENCHMARK(BM_PlainRedrawAfterARepeatStep)->Unit(benchmark::kMicrosecond);

void BM_LiveMarkerTick(benchmark::State& s)
{
    Page& p = page();
    int k = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : s) {
        // Value 15 runs from 2000 to 16850 and value 7 from 3000 to 22800 in 100 passes, then both
        // start over, so every pass brings new live values.
        p.state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[15] = 2000 + (k % 100) * 150;
        p.state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[7] = 3000 + (k % 100) * 200;
        ++k;
        p.page->VisualizzaPuntoInjTimeMod();
        p.page->FrmMod->repaint();
    }
    liveSeconds = meanSeconds(s, timer);
}
BENCHMARK(BM_LiveMarkerTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (redrawSeconds > 0.0)
        std::printf("line page: plain redraw after a repeat step / shortest repeat step 10.8 ms: %.1f%%\n",
                    100.0 * redrawSeconds / 0.0108);
    if (liveSeconds > 0.0)
        std::printf("line page: live marker update / 100 ms display tick: %.2f%%\n", 100.0 * liveSeconds / 0.1);
    std::fflush(stdout);
    // As a static object the page would otherwise outlive main's local QApplication, and widgets
    // have to be gone before it.
    thePage.reset();
    benchmark::Shutdown();
    return 0;
}
