#pragma once

#include "link/ecu_block.h"
#include "logger/logger_data.h"
#include "startup/clock.h"
#include "startup/forms.h"

#include <QByteArray>

// Which decoded reply a logger sample comes from.
enum class LoggerSampleKind { LiveData, ObdData };

// Fresh, empty rings of LoggerRingSlots records for a new recording, the
// index at slot 0 and not ready.
void resetLoggerRings(LoggerData& logger);

// The three trace lines one sample appends to "Logger.tmp", each ended by
// CR LF; t is the sample time in ms since the start of the recording.
QByteArray traceSampleLines(LoggerSampleKind kind, qint64 t, const QByteArray& reply);

// Takes one sample at the ring index: copies of the live and OBD records
// (either may be missing, then its slot is left alone) with the sample
// time, the OBD fuel trims in percent, the trace lines of the decoded reply,
// the index advance, and the live plot when the logger page is shown.
void recordLoggerSample(LoggerSampleKind kind, const EcuBlock* live, const EcuBlock* obd, LoggerData& logger,
                        Clock& clock, Forms& forms, qint32 currentPage);

// The logger page's number.
inline constexpr qint32 LoggerPage = 1;
