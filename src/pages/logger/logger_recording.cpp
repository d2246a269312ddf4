#include "pages/logger/logger_recording.h"

#include "pages/logger/logger_samples.h"
#include "base/date_text.h"
#include "base/hex.h"
#include "base/numbers.h"

#include <QFile>

namespace {

double clockMs(Clock& clock)
{
    return roundHalfEven(clock.microseconds() / 1000.0);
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
    auto file = std::make_unique<QFile>(tracePath);
    // Unbuffered: a write the disk refuses fails at once, and no part of it
    // waits in a buffer to be written after the samples cut off.
    const QByteArray header = traceHeaderLines(qint64(start), now, lastLiveReply);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        || file->write(header) != header.size())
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
