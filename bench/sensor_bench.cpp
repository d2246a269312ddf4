// The sensor page against the 100 ms display tick: the live level display
// that runs ten times a second, and the page's entry, whose pressure-sensor
// check reads the preset file each time.
#include "page_bench_state.h"
#include "ratio_reporter.h"

#include "shell/page_entry/page_preparation_steps.h"
#include "shell/shell_window.h"
#include "ui/changeover/frm_vepsensori.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Nanoseconds, the default unit of benchmarks registered without Unit(), as both here are.
constexpr double TickNs = 100e6;

// Answers the shell's calls by doing nothing, so the time of BM_PageEntry holds no real window
// work done through it.
struct QuietWindow final : ShellWindow {
    TwipsSize outerSize() const override { return {}; }
    void showForm(ShellForm) override {}
    void hideForm(ShellForm) override {}
    void bringToFront(ShellForm) override {}
    void moveForm(ShellForm, const TwipsRect&) override {}
    TwipsRect formRect(ShellForm) const override { return {}; }
    void setFormEnabled(ShellForm, bool) override {}
    void centerOverWindow(ShellForm) override {}
    void unloadForm(ShellForm) override {}
    void setDisplayTickEnabled(bool) override {}
    void applyFontToWindow() override {}
};

// The base class is built first and destroyed last, so the state outlives the page that was given
// it. The 100 values a block cover the highest index this bench uses, 41.
struct Page : PageBenchState {
    Page() : PageBenchState(100)
    {
        loadConfigLines();
        writeDefaultPreset("[INFO]\r\nx\r\n[BLK_3]\r\n0000\r\n");
        state.startup.config.SensorDiscrepancyMode = 1;
        state.session.SessionState = 2;
        state.shell.AccessLevel = 4420;
        TypeRecord level;
        level.Name = QStringLiteral("level");
        level.Values[7] = 1;
        state.startup.config.SecondGasLevelSensorTypes = {level};
        QList<qint32>& b3 = state.link.EcuBlocks[3].Values;
        b3[25] = 1;
        // Values 28 to 31 become 200, 400, 600 and 800, all inside the 0 to 1023 that BM_LiveLevel
        // feeds in.
        for (int k = 0; k < 4; ++k)
            b3[28 + k] = 200 * (k + 1);
        page = std::make_unique<FRM_VEPSensori>(state);
    }
    QuietWindow window;
    std::unique_ptr<FRM_VEPSensori> page;
};

Page* page = nullptr;

void BM_LiveLevel(benchmark::State& s)
{
    int k = 0;
    for (auto _ : s) {
        // Steps of 37 modulo 1024 change the level on every pass: 37, 74, up to 999 at k = 27,
        // then 12 at k = 28.
        page->state.link.EcuBlocks[1].Values[41] = (++k * 37) % 1024;
        page->page->CaricaLivelliAttuale();
    }
}
BENCHMARK(BM_LiveLevel);

void BM_PageEntry(benchmark::State& s)
{
    for (auto _ : s)
        PrepareSensorPage(page->state, page->window);
}
BENCHMARK(BM_PageEntry);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    // Built after QApplication, which widgets need. The pointer is set before the benchmarks run,
    // because they reach the page only through it.
    Page shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A time of 10,000 ns prints as 0.01000%; a benchmark that did not run prints as 0.
    std::printf("sensor page live level / 100 ms display tick: %.5f%%\n",
                100.0 * reporter.timeOf("BM_LiveLevel") / TickNs);
    std::printf("sensor page entry with its preset read / 100 ms display tick: %.3f%%\n",
                100.0 * reporter.timeOf("BM_PageEntry") / TickNs);
    benchmark::Shutdown();
    return 0;
}
