/*
 * Finds, ends and detects link server processes through the process folders under /proc.
 * StopStaleLinkServer takes its candidates from FindOwnProcessesOf, checks each executable once
 * more before the kill, and then waits. IsLinkServerRunning is the looser test, as it compares
 * program names and not paths.
 */
#include "startup/stale_link_server.h"

#include "editions/edition.h"
#include "startup/startup_paths.h"
#include "base/system_info.h"
#include "base/waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr double kPauseAfterStopUs = 5'000'000.0;

// Resolves symbolic links so that two spellings of one file compare equal. The canonical path is
// empty when the file does not exist, and the cleaned absolute path then stands in.
QString comparablePath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The executable of a process; a binary replaced since it started reads
// "<path> (deleted)".
QString processExecutable(const QString& processFolder)
{
    QString exe = QFileInfo(processFolder + QStringLiteral("/exe")).symLinkTarget();
    const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return exe;
}

} // namespace

QList<qint64> FindOwnProcessesOf(const QString& exePath, const QString& procRoot)
{
    const QString wanted = comparablePath(exePath);
    const qint64 self = QCoreApplication::applicationPid();
    const uint user = static_cast<uint>(::getuid());
    const QDir proc(procRoot);
    QList<qint64> found;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // Folders of /proc that are not process ids fail the conversion, and the calling process
        // is left out so that it can't end itself.
        if (!numeric || pid <= 0 || pid == self)
            continue;
        const QString folder = proc.filePath(entry);
        if (QFileInfo(folder).ownerId() != user)
            continue;
        const QString exe = processExecutable(folder);
        // The link target is empty when it can't be read, and such a process is not counted as a
        // match.
        if (!exe.isEmpty() && QDir::cleanPath(exe) == wanted)
            found.append(pid);
    }
    return found;
}

void StopStaleLinkServer(const StartupPaths& paths, const WindowsVersionRecord& system, Clock& clock)
{
    const bool oldSystem = IsOldWindowsName(system.Name);
    const QList<qint64> stale = FindOwnProcessesOf(paths.LinkServerPath);
    const QString wanted = comparablePath(paths.LinkServerPath);
    // The result of the kill is not looked at, so a process that has already gone doesn't stop the
    // loop.
    for (qint64 pid : stale) {
        // Looked at again right before, so an id that was reused meanwhile is left alone.
        if (QDir::cleanPath(processExecutable(QStringLiteral("/proc/%1").arg(pid))) == wanted)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    // On old systems the pause came without looking first.
    const qsizetype pauses = oldSystem ? std::max<qsizetype>(1, stale.size()) : stale.size();
    // Three ended processes give three pauses of 5 s, 15 s together. An old system pauses at least
    // once, even when nothing was found.
    for (qsizetype i = 0; i < pauses; ++i)
        WaitMicroseconds(kPauseAfterStopUs, clock);
}

bool IsLinkServerRunning(const Edition& edition, const WindowsVersionRecord& system, const QString& procRoot)
{
    // Old systems count as running without a look at the process list.
    if (IsOldWindowsName(system.Name))
        return true;
    for (const QString& name : GetProcessNames(procRoot)) {
        if (name.compare(edition.linkServerProgram, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
