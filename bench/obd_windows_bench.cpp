// The OBD tool windows (offscreen) on the display tick: one viewer refresh
// with a changed learned table, plus one mini-window refresh in bars mode.
// The figure is printed as a share of the 100 ms display tick; there is no
// pass or fail on time.

#include "ratio_reporter.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"
#include "ui/obd/frm_mappetta.h"
#include "ui/obd/frm_obd_mobile.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kDisplayTickSeconds = 0.1;

struct Windows {
    Windows() : state(edition, clock, prompts), viewer(state, &main), mini(state, &main)
    {
        state.link.EcuBlocks.resize(EcuBlockCount);
        state.link.EcuBlocks[EcuBlockIndex::GasParameters].Values.resize(60);
        state.link.EcuBlocks[EcuBlockIndex::GasParameters].Values[49] = 20;
        state.startup.values.ObdMobileBarsMode = true;
        viewer.Show();
        mini.Show();
    }
    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    QWidget main;
    FrmMappetta viewer;
    Frm_OBD_Mobile mini;
};

void displayTick(benchmark::State& s, Windows& w)
{
    QByteArray table(127, '\0');
    int step = 0;
    for (auto _ : s) {
        ++step;
        w.state.link.PendingRequest = 0;
        table[6 + step % 120] = char(step);
        w.state.tables.ObdResultMap = table;
        w.viewer.AggiornaVariabiliMappettaSatellite();
        w.mini.AggiornaOBDMobile();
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
    Windows windows;
    benchmark::RegisterBenchmark("BM_ObdWindowsDisplayTick", displayTick, std::ref(windows))
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double micros = reporter.timeOf("BM_ObdWindowsDisplayTick");
    std::printf("OBD viewer and mini-window bars, refresh / 100 ms display tick: %.4f\n",
                micros > 0.0 ? micros / 1e6 / kDisplayTickSeconds : -1.0);
    benchmark::Shutdown();
    return 0;
}
