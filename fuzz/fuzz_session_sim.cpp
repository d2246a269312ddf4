// The installer's whole session on the real main window and the in-process
// simulated ECUs: the input's bytes choose his actions and the link's faults
// (session_sim_steps.h), and every step must hold the simulation's checks. A
// failing input prints its steps, shrunk, and stops the run.
#include "support/private_home.h"
#include "support/session_sim.h"
#include "support/session_sim_shrink.h"

#include "base/file_helpers.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Few enough that a run of the short fuzz budget still sees many inputs.
constexpr int MostSteps = 30;

// The run's figures, printed as the fuzzer ends.
struct Figures {
    QElapsedTimer clock;
    long sequences = 0;
    long steps = 0;
    Figures() { clock.start(); }
    ~Figures()
    {
        const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
        std::fprintf(stderr, "session simulation: %ld sequences, %ld steps in %.0f s, %.1f steps per second\n",
                     sequences, steps, seconds, steps / seconds);
    }
};
Figures& figures()
{
    static Figures kept;
    return kept;
}

} // namespace

// The system's font library keeps some lookups for good, allocated as new
// pages and sizes are first drawn: its own, not a leak of the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Never destroyed, as the other targets' application object.
    static PrivateHome* const home = new PrivateHome;
    (void)home;
    TakeFileSizeLimitAsWriteError();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const app = new QApplication(*argc, *argv);
    (void)app;
    static QObject* const inputRules = installInputRules(*app).release();
    (void)inputRules;
    useDesignFontSubstitutes();
    // One run before the inputs: what the fonts and styles keep for the
    // process's life is not taken for an input's leak.
    SessionSim().run({{SimStepKind::Ticks, 1}});
    figures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<SimStep> steps =
        chooseSimSteps(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), MostSteps);
    if (steps.isEmpty())
        return 0;
    const SimOutcome outcome = SessionSim().run(steps);
    ++figures().sequences;
    figures().steps += outcome.stepsRun;
    if (!outcome.failed())
        return 0;
    const QList<SimStep> shrunk = shrinkFailingSteps<SimStep>(
        steps.mid(0, outcome.failedStep + 1),
        [&](const QList<SimStep>& candidate) { return SessionSim().run(candidate).failedCheck == outcome.failedCheck; },
        60);
    std::fprintf(stderr, "%s\nshrunk to %d steps:\n%s\nas a list:\n%s\n", qPrintable(outcome.describe(steps)),
                 int(shrunk.size()), qPrintable(SessionSim().run(shrunk).describe(shrunk)),
                 qPrintable(simStepsAsCode(shrunk)));
    std::abort();
}
