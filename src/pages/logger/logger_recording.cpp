#include "pages/logger/logger_recording.h"

#include "pages/logger/logger_samples.h"
#include "base/date_text.h"
#include "base/hex.h"
#include "base/numbers.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

double clockMs(Clock& clock)
{
    return roundHalfEven(clock.microseconds() / 1000.0);
}

// The new recording, its header written, in the place of the earlier one.
// The header goes to a file beside it first: a disk that refuses it leaves
// the earlier recording whole, and it may not have been saved yet.
std::unique_ptr<QFile> startedTraceFile(const QString& tracePath, const QByteArray& header)
{
    const QString newPath = tracePath + QStringLiteral(".new");
    auto file = std::make_unique<QFile>(newPath);
    // Unbuffered: a write the disk refuses fails at once, and no part of it
    // waits in a buffer to be written after the samples cut off.
    const bool written = file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        && file->write(header) == header.size();
    // rename() replaces the earlier recording in one step; the open file
    // goes on under the recording's name.
    if (written && std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(tracePath).constData()) == 0)
        return file;
    const int cause = errno;
    file->close();
    QFile::remove(newPath);
    errno = cause;
    return nullptr;
}

} // namespace

QByteArray traceHeaderLines(qint64 startMs, const QDateTime& now, const QByteArray& lastLiveReply)
{
    QByteArray out = "0 TimerApi_uSec " + QByteArray::number(startMs) + " Now " + GeneralDateTimeText(now).toUtf8() + "\r\n";
    out += "CMD_READ_MEM1\r\n";
    out += "0 T 4102032161\r\n";
    out += "0 R " + BytesToHex(lastLiveReply).toLatin1() + "\r\n";
    return out;
}

bool startLoggerRecording(LoggerData& logger, LoggerPageData& page, const QString& tracePath, Clock& clock, const QDateTime& now,
                          const QByteArray& lastLiveReply)
{
    const double start = clockMs(clock);
    auto file = startedTraceFile(tracePath, traceHeaderLines(qint64(start), now, lastLiveReply));
    if (!file)
        return false;
    logger.LoggerFile = std::move(file);
    logger.LoggerRecordSpan.start = start;
    resetLoggerRings(logger);
    page.trace = TraceArrays {};
    LoggerViewState& view = page.view;
    view.DrawnSampleX = {0};
    view.DrawnSampleRing = {0};
    view.DrawnSampleCount = 0;
    view.LivePlotX = view.LivePlotClearedTo = view.TraceViewLeft;
    view.TimeZoom = 100;
    logger.LoggerState = LoggerRecording;
    return true;
}

void stopLoggerRecording(LoggerData& logger, Clock& clock)
{
    logger.LoggerState = LoggerStopped;
    logger.LoggerRecordSpan.end = clockMs(clock);
    if (logger.LoggerFile)
        logger.LoggerFile->close();
    logger.LoggerFile.reset();
}
