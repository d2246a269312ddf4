#pragma once

#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "pages/logger/logger_data.h"
#include "base/clock.h"
#include "forms/forms.h"

#include <QByteArray>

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

// The decoder's samples go into the logger while LoggerState is
// LoggerRecording; the live plot follows when the logger page is shown.
class LoggerSampleRecorder final : public LiveSampleRecorder {
public:
    LoggerSampleRecorder(LoggerData& logger, Clock& clock, Forms& forms, const qint32& currentPage)
        : logger_(logger), clock_(clock), forms_(forms), currentPage_(currentPage)
    {
    }
    void recordSample(LoggerSampleKind kind, const EcuBlock* live, const EcuBlock* obd) override;

private:
    LoggerData& logger_;
    Clock& clock_;
    Forms& forms_;
    const qint32& currentPage_;
};

