// An online session left idle: after the connection and full download the
// session tick runs every 50 ms for 30 seconds (TORVIN_IDLE_SECONDS to
// change it), polling the live block as the main window's timer does.
// Printed: the CPU share of the program and of the stand-in over that time,
// and the program's peak resident memory. No pass or fail on time.

#include "link/link_client.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "startup/dev_lister.h"
#include "program/program_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTickMs = 50;

class NoSerialDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override { return {}; }
};

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

int idleSeconds()
{
    const char* text = std::getenv("TORVIN_IDLE_SECONDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 30;
}

struct IdleFigures {
    double seconds = 0.0;
    double programCpuShare = 0.0;
    double standInCpuShare = -1.0;
    double peakMiB = 0.0;
    int ticks = 0;
};
IdleFigures g_idle;

// A private install tree with the staged stand-in, its dictionary and the
// default preset, as the program finds them.
struct OnlineSession {
    OnlineSession()
    {
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("bin"));
        root.mkpath(QStringLiteral("lng"));
        bin = root.filePath(QStringLiteral("bin"));
        const QString stage = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            QFile::copy(stage + QStringLiteral("bin/") + name, QDir(bin).filePath(name));
        const QString preset = root.filePath(QStringLiteral("lng/06 LPG_STL14.xmx"));
        QFile::copy(stage + QStringLiteral("lng/06 LPG_STL14.xmx"), preset);

        state = std::make_unique<ProgramState>(edition, clock, prompts);
        const QString dictionary = QDir(bin).filePath(QStringLiteral("SetObd.ini"));
        ok = LoadMessageDictionary(dictionary, state->link, clock, prompts).ok;
        state->startup.paths.MessageDictionaryPath = dictionary;
        state->startup.paths.PortComPath = QDir(bin).filePath(QStringLiteral("PortCom.ini"));
        state->startup.config.DefaultLpgPresetPath = preset;
        state->session.SerialDevices = &devices;
        state->session.OfflineDefaultsPending = 1;
        StartLinkServer(*state, bin);
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ok = ok && state->session.SessionState == SessionStates::Online;
    }

    void quit()
    {
        if (state->session.ExitRequested == 0)
            SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);
        // Ends the child process and waits for it, so its CPU time is counted.
        state->link.server.channel.reset();
    }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    SilentPrompts prompts;
    NoSerialDevices devices;
    std::unique_ptr<ProgramState> state;
    bool ok = false;
};

void BM_IdleOnlineSession(benchmark::State& s)
{
    for (auto _ : s) {
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        OnlineSession session;
        if (!session.ok) {
            s.SkipWithError("the session did not get online");
            return;
        }
        QTimer tick;
        tick.setInterval(kTickMs);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            Timer1_Timer(*session.state);
            ++g_idle.ticks;
        });
        QEventLoop loop;
        QTimer::singleShot(idleSeconds() * 1000, &loop, &QEventLoop::quit);

        QElapsedTimer wall;
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        wall.start();
        tick.start();
        loop.exec();
        tick.stop();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        const bool stayedOnline = session.state->session.SessionState == SessionStates::Online;
        session.quit();

        // The stand-in's whole life, connection included: an upper bound of
        // its idle share.
        g_idle.standInCpuShare = (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / elapsed;
        g_idle.seconds = elapsed;
        g_idle.programCpuShare = cpu / elapsed;
        g_idle.peakMiB = peakResidentMiB();
        s.SetIterationTime(elapsed);
        if (!stayedOnline) {
            s.SkipWithError("the session left the online state");
            return;
        }
    }
    s.counters["program_cpu_pct"] = 100.0 * g_idle.programCpuShare;
    s.counters["standin_cpu_pct"] = 100.0 * g_idle.standInCpuShare;
    s.counters["peak_rss_mib"] = g_idle.peakMiB;
    s.counters["ticks"] = g_idle.ticks;
}
BENCHMARK(BM_IdleOnlineSession)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_idle.seconds > 0.0) {
        std::printf("idle online session, %.0f s, %d ticks: program CPU %.2f%% of one core, stand-in CPU %.2f%%\n",
                    g_idle.seconds, g_idle.ticks, 100.0 * g_idle.programCpuShare, 100.0 * g_idle.standInCpuShare);
        std::printf("idle online session peak resident memory: %.1f MiB\n", g_idle.peakMiB);
    }
    benchmark::Shutdown();
    return 0;
}
