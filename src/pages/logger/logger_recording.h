#pragma once

#include "pages/logger/logger_data.h"
#include "pages/logger/logger_view.h"
#include "base/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Header lines 1 to 4 of a recording started at startMs: the start record
// carries the last block-1 reply decoded before the start ("" for none).
QByteArray traceHeaderLines(qint64 startMs, const QDateTime& now, const QByteArray& lastLiveReply);

// Starts a recording into "Logger.tmp": the file replaced with the header,
// rings, trace arrays and sweep emptied, TimeZoom 100, LoggerState 1. When
// the new file cannot be created or takes no header nothing changes (the
// earlier recording stays whole, errno tells why) and false is returned.
bool startLoggerRecording(LoggerData& logger, LoggerPageData& page, const QString& tracePath, Clock& clock, const QDateTime& now,
                          const QByteArray& lastLiveReply);

// LoggerState 2, the span's end, the file closed (also when none is open).
void stopLoggerRecording(LoggerData& logger, Clock& clock);
