#pragma once

#include <QList>
#include <QString>

class Clock;
struct Edition;
struct StartupPaths;
struct WindowsVersionRecord;

// Process ids of the current user's processes whose executable is the file
// at exePath (a rebuilt, deleted file counts as the same path), without the
// calling process.
QList<qint64> FindOwnProcessesOf(const QString& exePath, const QString& procRoot = QStringLiteral("/proc"));

// Ends a link server left running by an earlier start: only this install's
// own stand-in, only processes of this user, each by its id; the start then
// pauses 5 s per process ended (events keep running). Errors end it quietly.
void StopStaleLinkServer(const StartupPaths& paths, const WindowsVersionRecord& system, Clock& clock);

// True when the process list holds the link server program's name (any
// case); true on old systems, false when the list cannot be read.
bool IsLinkServerRunning(const Edition& edition, const WindowsVersionRecord& system,
                         const QString& procRoot = QStringLiteral("/proc"));
