// Start-up of the program up to its main window shown (offscreen, the
// stand-in serving the simulated ECU) beside a bare Qt program that shows one
// window. Each run is a fresh process, timed from its start to the window
// shown; the ratio of the two is printed at the end. There is no pass or
// fail on time.

#include "ratio_reporter.h"

#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/shell/mdi_frm.h"
#include "ui/startup/frm_lingua.h"
#include "ui/startup/frm_prima.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const BareMode = "--bare-window";
const char* const ProgramMode = "--program-window";

// Tells the parent that the window is on screen; the parent's clock stops
// here, so the process's own exit is not timed.
void reportShown()
{
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
}

// Runs the event loop until the window is on screen, then ends the process.
int exitWhenShown(QApplication& app, QWidget& window)
{
    QTimer::singleShot(0, &window, [&] {
        if (window.isVisible()) {
            reportShown();
            app.quit();
        }
    });
    return app.exec();
}

int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.showMaximized();
    return exitWhenShown(app, window);
}

// What the program's own main does, in the install tree at `bin`, until the
// main window's load has shown it; then the window closes as the session
// tick would close it, which also quits the link server.
int programWindow(int argc, char** argv, const QString& bin)
{
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    const Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    ProgramState state(edition, clock, prompts);
    FrmPrima splash(edition, state.startup.WindowsVersionInfo);
    FrmLingua chooser(state);
    MDIFrm mainWindow(state);
    state.forms.FrmPrima = &splash;
    state.forms.FrmLingua = &chooser;
    state.forms.MDIFrm = &mainWindow;

    StartEnvironment environment;
    environment.programFolder = bin;
    environment.ownFileName = edition.programName;
    environment.systemFont = [](QString& name, quint8& charset) {
        name = QStringLiteral("DejaVu Sans");
        charset = 0;
        return true;
    };
    if (!Main(state, environment))
        return 1;
    QCoreApplication::processEvents();
    const bool shown = mainWindow.isVisible();
    if (shown)
        reportShown();
    mainWindow.Unload();
    return shown ? 0 : 2;
}

// The staged first-edition tree without the program, once per bench run.
QString installCopy()
{
    static QTemporaryDir dir;
    static bool copied = false;
    if (!copied) {
        const QString stage = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD");
        QDirIterator it(stage, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(stage).relativeFilePath(file);
            if (relative == QStringLiteral("bin/TorvinOBD"))
                continue;
            const QString target = QDir(dir.path()).filePath(relative);
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
        copied = true;
    }
    return QDir(dir.path()).filePath(QStringLiteral("bin"));
}

// Seconds from the start of a child process to its window shown; negative
// when the window never showed.
double timeToShown(const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray out;
    while (!out.contains("shown\n") && child.waitForReadyRead(120000))
        out += child.readAllStandardOutput();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const bool finished = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
    return out.contains("shown\n") && finished ? seconds : -1.0;
}

void timeChild(benchmark::State& s, const QStringList& arguments, const char* failure)
{
    for (auto _ : s) {
        const double seconds = timeToShown(arguments);
        if (seconds < 0.0) {
            s.SkipWithError(failure);
            break;
        }
        s.SetIterationTime(seconds);
    }
}

void BM_BareQtWindowShown(benchmark::State& s)
{
    timeChild(s, {QString::fromLatin1(BareMode)}, "the bare window did not show");
}
BENCHMARK(BM_BareQtWindowShown)->UseManualTime()->Iterations(5);

void BM_MainWindowShown(benchmark::State& s)
{
    timeChild(s, {QString::fromLatin1(ProgramMode), installCopy()}, "the main window did not show");
}
BENCHMARK(BM_MainWindowShown)->UseManualTime()->Iterations(5);

}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], BareMode) == 0)
        return bareWindow(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], ProgramMode) == 0)
        return programWindow(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    return runBenchmarksWithRatio(argc, argv, "BM_MainWindowShown", "BM_BareQtWindowShown",
                                  "start-up, fresh process to the main window shown / fresh process to a bare Qt window shown: %.2fx\n");
}
