/*
 * Stores the decoder's samples in two rings and in the trace file while a recording runs. A sample
 * passes the state check in recordSample, is copied into the live and OBD rings at the same slot,
 * goes to the file as text lines, and then moves the ring index that the live plot reads.
 * resetLoggerRings has to run first, because empty rings take no copy. A failed write ends the
 * recording.
 */
#include "pages/logger/logger_samples.h"

#include "pages/logger/logger_recording.h"
#include "base/hex.h"
#include "base/numbers.h"
#include "forms/page_ids.h"
#include "forms/frm_logger_ops.h"
#include "forms/forms.h"

#include <QFileDevice>

#include <cerrno>
#include <cmath>

namespace {

// The OBD fuel-trim fields of block 12 (PID 06 to 09, byte A).
constexpr int ObdTrimFields[] = {30, 34, 38, 42};

qint64 sampleTimeMs(Clock& clock)
{
    return static_cast<qint64>(roundHalfEven(clock.microseconds() / 1000.0));
}

// Raw 128 is 0 %, 0 is -100 %, 255 is 99 %.
void convertFuelTrims(EcuBlock& copy, const EcuBlock& source)
{
    for (const int i : ObdTrimFields) {
        // Reads the raw value from source, not from the copy, so the conversion is applied once:
        // raw 140 gives 140 * 100 / 128 - 100 = 9.375, stored as 9.
        if (hasBlockValue(source, i) && hasBlockValue(copy, i))
            copy.Values[i] = roundHalfEvenToInt(source.Values[i] * 100.0 / 128.0 - 100.0);
    }
}

bool hasSlot(const QList<EcuBlock>& ring, qint32 k)
{
    return k >= 0 && k < ring.size();
}

// 0, or the system's error (errno) when the file took the lines only in
// part (a full disk, a file-size limit): the part it took is cut off, so the
// file ends with a whole sample.
int appendTraceLines(LoggerData& logger, const QByteArray& lines)
{
    QIODevice* file = logger.LoggerFile.get();
    if (file == nullptr || !file->isOpen())
        return 0;
    auto* onDisk = qobject_cast<QFileDevice*>(file);
    const qint64 before = onDisk ? onDisk->size() : 0;
    // Cleared so that a leftover value is not reported as the cause; a short write that sets no
    // errno is reported as EIO.
    errno = 0;
    // A recording may run until the program ends: keep what was taken on disk.
    if (file->write(lines) == lines.size() && (!onDisk || onDisk->flush()))
        return 0;
    const int cause = errno != 0 ? errno : EIO;
    if (onDisk)
        (void)onDisk->resize(before);
    return cause;
}

// The first sample moves the index to 1, the second to 2 and so sets the ready flag. After slot
// 5000 the index returns to 0 while the flag stays set.
void advanceRingIndex(LoggerData& logger)
{
    const qint32 next = logger.LoggerRingIndex + 1;
    if (!logger.LoggerRingReady && next > 1)
        logger.LoggerRingReady = true;
    logger.LoggerRingIndex = next >= LoggerRingSlots ? 0 : next;
}

} // namespace

void resetLoggerRings(LoggerData& logger)
{
    logger.LoggerLiveRing = QList<EcuBlock>(LoggerRingSlots);
    logger.LoggerObdRing = QList<EcuBlock>(LoggerRingSlots);
    logger.LoggerRingIndex = 0;
    logger.LoggerRingReady = false;
}

QByteArray traceSampleLines(LoggerSampleKind kind, qint64 t, const QByteArray& reply)
{
    const bool live = kind == LoggerSampleKind::LiveData;
    const QByteArray time = QByteArray::number(t);
    QByteArray out;
    out += live ? "CMD_READ_MEM1" : "CMD_READ_OBD_DATA";
    out += "\r\n";
    out += time + " T " + (live ? "4102032161" : "4102034404") + "\r\n";
    out += time + " R " + BytesToHex(reply).toLatin1() + "\r\n";
    return out;
}

void recordLoggerSample(LoggerSampleKind kind, const EcuBlock* live, const EcuBlock* obd, LoggerData& logger,
                        Clock& clock, Forms& forms, qint32 currentPage)
{
    const qint32 k = logger.LoggerRingIndex;
    const qint64 now = sampleTimeMs(clock);
    if (live != nullptr && hasSlot(logger.LoggerLiveRing, k)) {
        logger.LoggerLiveRing[k] = *live;
        logger.LoggerLiveRing[k].SampleTime = now;
    }
    if (obd != nullptr && hasSlot(logger.LoggerObdRing, k)) {
        EcuBlock& copy = logger.LoggerObdRing[k];
        copy = *obd;
        copy.SampleTime = now;
        convertFuelTrims(copy, *obd);
    }
    const EcuBlock* decoded = kind == LoggerSampleKind::LiveData ? live : obd;
    if (decoded != nullptr) {
        // The ring copies keep the absolute clock time, the file gets the time since the start: a
        // start of 5000 and a now of 5120 write 120.
        const qint64 start = static_cast<qint64>(std::llround(logger.LoggerRecordSpan.start));
        // On failure the index stays put and nothing is plotted; the recording is stopped before
        // the form is told.
        if (const int cause = appendTraceLines(logger, traceSampleLines(kind, now - start, decoded->LastReply))) {
            stopLoggerRecording(logger, clock);
            forms.FrmLogger->RecordingCut(cause);
            return;
        }
    }
    advanceRingIndex(logger);
    if (currentPage == Pages::Logger)
        forms.FrmLogger->DrawLineeRunMode();
}

void LoggerSampleRecorder::recordSample(LoggerSampleKind kind, const EcuBlock* live, const EcuBlock* obd)
{
    // currentPage_ is a reference, so the page shown at this moment decides about the plot.
    if (logger_.LoggerState == LoggerRecording)
        recordLoggerSample(kind, live, obd, logger_, clock_, forms_, currentPage_);
}
