// Start-up of the program up to its main window shown (offscreen, the
// stand-in serving the simulated ECU) beside a bare Qt program that shows one
// window. Each run is a fresh process; the ratio of the two is printed at the
// end. There is no pass or fail on time.

#include "editions/edition.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "startup/start_routine.h"
#include "ui/shell/mdi_frm.h"
#include "ui/startup/frm_lingua.h"
#include "ui/startup/frm_prima.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

const char* const BareMode = "--bare-window";
const char* const ProgramMode = "--program-window";

// Runs the event loop until the window is on screen, then ends the process.
int exitWhenShown(QApplication& app, QWidget& window)
{
    QTimer::singleShot(0, &window, [&] {
        if (window.isVisible())
            app.quit();
    });
    return app.exec();
}

int bareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    const int result = mainWindow.isVisible() ? 0 : 2;
    mainWindow.Unload();
    return result;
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

bool runChild(const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), arguments);
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void BM_BareQtWindowShown(benchmark::State& s)
{
    for (auto _ : s) {
        if (!runChild({QString::fromLatin1(BareMode)})) {
            s.SkipWithError("the bare window did not show");
            break;
        }
    }
}
BENCHMARK(BM_BareQtWindowShown)->UseRealTime()->Iterations(5);

void BM_MainWindowShown(benchmark::State& s)
{
    const QString bin = installCopy();
    for (auto _ : s) {
        if (!runChild({QString::fromLatin1(ProgramMode), bin})) {
            s.SkipWithError("the main window did not show");
            break;
        }
    }
}
BENCHMARK(BM_MainWindowShown)->UseRealTime()->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

double timeOf(const RatioReporter& reporter, const std::string& prefix)
{
    for (const auto& [name, time] : reporter.times)
        if (name.rfind(prefix, 0) == 0)
            return time;
    return 0.0;
}

}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], BareMode) == 0)
        return bareWindow(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], ProgramMode) == 0)
        return programWindow(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double program = timeOf(reporter, "BM_MainWindowShown");
    const double bare = timeOf(reporter, "BM_BareQtWindowShown");
    if (program > 0.0 && bare > 0.0)
        std::printf("start-up to the main window / bare Qt window: %.2fx (target under 3x)\n", program / bare);
    benchmark::Shutdown();
    return 0;
}
