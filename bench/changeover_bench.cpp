// One refresh of the changeover page (page 17) on the sample blocks and the
// sample configuration against the 50 ms session tick, which may call it
// after every request. The sample presets are offered and the ECU carries an
// id none of them holds, so every refresh reads each preset file once.
#include "ratio_reporter.h"
#include "editions/edition.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "config/presets.h"
#include "program/program_state.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Sets up a program state from the installed dictionary, presets and configuration, builds the
// changeover page on it and times its refresh. Page holds the state and the widget together; main
// creates it once, hands it over through the global pointer and turns the measured time into a
// share of the tick. Nothing changes between passes, so each refresh starts from the same block
// values.
constexpr double TickNs = 50e6;

struct Page {
    Page()
    {
        // Must come first: the field types it loads give the length of each value list, and the
        // indexed writes below need those lists already sized.
        LoadMessageDictionary(QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/SetObd.ini"), state.link, clock, prompts);
        for (EcuBlock& b : state.link.EcuBlocks)
            b.Values = QList<qint32>(b.FieldTypes.size(), 0);
        QList<qint32>& b3 = state.link.EcuBlocks[3].Values;
        b3[0] = 4;
        b3[1] = 4;
        b3[3] = 7500;
        b3[33] = 0x04;
        b3[2] = 35;
        b3[37] = 1638375;
        state.link.EcuBlocks[5].Values[6] = 8;
        // Fills eight pairs: the even fields run from -20 (k = 0) to 50 (k = 7) in steps of 10,
        // and each odd field holds 5000.
        for (int k = 0; k < 8; ++k) {
            state.link.EcuBlocks[6].Values[2 * k] = -20 + 10 * k;
            state.link.EcuBlocks[6].Values[2 * k + 1] = 5000;
        }
        state.link.EcuBlocks[15].Values[47] = 99;
        StartupPaths& paths = state.startup.paths;
        paths.LanguageFolder = QStringLiteral(TORVIN_SOURCE_DIR "/install/lng");
        paths.PresetSuffix = QStringLiteral(".xmx");
        LoadPresetList(paths.LanguageFolder, paths.PresetSuffix, state.link, state.startup.config);
        QFile config(QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/ConfigScObd.ini"));
        if (config.open(QIODevice::ReadOnly))
            state.startup.config.ConfigLines = QString::fromLatin1(config.readAll()).split(QStringLiteral("\r\n"));
        page = std::make_unique<FRM_VEPCommutazione>(state);
        // Taken once the page is built from the loaded preset list; main prints it as the number
        // of presets read.
        presetsOffered = page->combo(ChangeoverCombo::ConfSistema)->count();
    }
    int presetsOffered = 0;
    FakeClock clock;
    SilentPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
    // Declared after state, so the widget is destroyed before the state it was built on.
    std::unique_ptr<FRM_VEPCommutazione> page;
};

Page* page = nullptr;


void BM_ChangeoverRefresh(benchmark::State& s)
{
    for (auto _ : s)
        page->page->AggiornaSelezioni();
}
BENCHMARK(BM_ChangeoverRefresh);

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
    // Times are in nanoseconds, like TickNs: a refresh of 500000 ns would print as 1.000%.
    std::printf("changeover page refresh, %d presets read / 50 ms session tick: %.3f%%\n", shared.presetsOffered,
                100.0 * reporter.timeOf("BM_ChangeoverRefresh") / TickNs);
    benchmark::Shutdown();
    return 0;
}
