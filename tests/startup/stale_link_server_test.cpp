/*
 * Checks how a link server that is already running is found and ended, with real child processes
 * as the subject. The fixture copies the system's sleep program to two places, and the tests start
 * one or both copies before calling FindOwnProcessesOf or StopStaleLinkServer. The outcome is read
 * from the state of each QProcess and from the readings of a fake clock taken before and after the
 * call. IsLinkServerRunning is tested without processes, on a small folder laid out like Linux's
 * /proc.
 */
#include "startup/stale_link_server.h"

#include "editions/edition.h"
#include "base/clock.h"
#include "startup/startup_paths.h"
#include "base/system_info.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Copies of a harmless long-running program under the stand-in's name: one in
// this install's program folder, one in another install.
class StaleLinkServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (sleep.isEmpty())
            GTEST_SKIP() << "no sleep program";
        paths = BuildStartupPaths(edition, dir.filePath(QStringLiteral("install/bin")));
        ours = installCopy(sleep, paths.LinkServerPath);
        // Both copies bear the file name Nostrel, so only the full path tells them apart; a match
        // by name alone would end this one too.
        other = installCopy(sleep, dir.filePath(QStringLiteral("other/bin/Nostrel")));
    }
    void TearDown() override
    {
        // Runs after a skipped or failed SetUp as well; kill() and waitForFinished() do nothing on
        // a QProcess that was never started.
        for (QProcess* p : {&oursProcess, &otherProcess}) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    static QString installCopy(const QString& from, const QString& to)
    {
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(from, to);
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return to;
    }
    static void start(QProcess& p, const QString& program)
    {
        // Thirty seconds outlast the waits of a test, yet a copy that is left behind still ends by
        // itself.
        p.start(program, {QStringLiteral("30")});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    QTemporaryDir dir;
    Edition edition = makeFirstEdition();
    StartupPaths paths;
    QString ours;
    QString other;
    QProcess oursProcess;
    QProcess otherProcess;
    WindowsVersionRecord system {2, QStringLiteral("Linux"), {}, {}, {}};
    FakeClock clock;
};

TEST_F(StaleLinkServerTest, EndsOnlyThisInstallsStandInAndPauses)
{
    start(oursProcess, ours);
    start(otherProcess, other);
    ASSERT_EQ(FindOwnProcessesOf(paths.LinkServerPath), QList<qint64> {oursProcess.processId()});

    const double before = clock.microseconds();
    StopStaleLinkServer(paths, system, clock);
    EXPECT_GE(clock.microseconds() - before, 5'000'000.0);
    // The pause may already have run the events that tell QProcess of the end.
    EXPECT_TRUE(oursProcess.state() == QProcess::NotRunning || oursProcess.waitForFinished(5000));
    // CrashExit means the process was ended by a signal; a sleep that ran out by itself would give
    // NormalExit.
    EXPECT_EQ(oursProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(otherProcess.state(), QProcess::Running);
}

TEST_F(StaleLinkServerTest, NoStaleProcessMeansNoPause)
{
    start(otherProcess, other);
    const double before = clock.microseconds();
    StopStaleLinkServer(paths, system, clock);
    // The readings must be exactly equal: any pause, however short, would have moved the clock.
    EXPECT_EQ(clock.microseconds(), before);
    EXPECT_EQ(clock.pumpCount(), 0);
    EXPECT_EQ(otherProcess.state(), QProcess::Running);
}

TEST_F(StaleLinkServerTest, RebuiltExecutableStillCounts)
{
    start(oursProcess, ours);
    // The build replaced the file while the old process ran.
    QFile::remove(ours);
    // On Linux the path reported for a process whose file was removed gets " (deleted)" appended,
    // so a plain comparison with LinkServerPath would miss it although a new file stands there.
    QFile::copy(other, ours);
    EXPECT_EQ(FindOwnProcessesOf(paths.LinkServerPath), QList<qint64> {oursProcess.processId()});
}

TEST(IsLinkServerRunning, LooksForTheProgramNameInAnyCase)
{
    QTemporaryDir proc;
    const Edition edition = makeFirstEdition();
    const WindowsVersionRecord linux {2, QStringLiteral("Linux"), {}, {}, {}};
    QDir(proc.path()).mkpath(QStringLiteral("17"));
    // WriteOnly truncates, so each call replaces the former name of process 17. The line end is
    // there because the kernel's comm files end with one.
    auto writeComm = [&](const QByteArray& name) {
        QFile f(proc.filePath(QStringLiteral("17/comm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name + "\n");
    };
    writeComm("bash");
    EXPECT_FALSE(IsLinkServerRunning(edition, linux, proc.path()));
    writeComm("NOSTREL");
    EXPECT_TRUE(IsLinkServerRunning(edition, linux, proc.path()));
    // The second edition's server is called Vestrel, so a running NOSTREL doesn't count for it.
    EXPECT_FALSE(IsLinkServerRunning(makeSecondEdition(), linux, proc.path()));
    EXPECT_FALSE(IsLinkServerRunning(edition, linux, proc.filePath(QStringLiteral("missing"))));
    const WindowsVersionRecord old {1, QStringLiteral("Windows 98"), {}, {}, {}};
    // With 1 as the record's first value the answer is true although there is no process folder to
    // read; with 2 the same missing folder gave false.
    EXPECT_TRUE(IsLinkServerRunning(edition, old, proc.filePath(QStringLiteral("missing"))));
}

} // namespace
