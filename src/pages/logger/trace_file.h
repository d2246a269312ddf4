#pragma once

#include "link/link_data.h"
#include "pages/logger/logger_channels.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

// Nine 32-bit elements per sample in both arrays; with no sample each holds
// the single element 0.
inline constexpr int TraceSampleSize = 9;

struct TraceArrays {
    QList<qint32> TraceSamples {0};
    QList<qint32> TraceObdSamples {0};
};

// What a long read or copy lets the page do meanwhile. Either may be empty.
struct TraceProgress {
    float width = 0.0f;                    // the progress shape's full width
    std::function<void(float)> setWidth;  // the shape's new width
    std::function<void()> pumpEvents;      // let pending events run
};

// The XOR of every byte; 0 for a frame with a good checksum.
quint8 TraceFrameXor(const QByteArray& frame);

// Samples of a whole trace's bytes. The replies are decoded into private
// copies of blocks 1 and 12 of link.EcuBlocks, so neither the live blocks
// nor a running recording change.
TraceArrays traceSamplesOf(const QByteArray& content, const QList<LoggerChannel>& channels, const LinkData& link,
                           float injectionTimeOffset, TraceProgress* progress = nullptr);

// The same for the device's bytes from where it stands to their end, read
// chunkBytes at a time.
TraceArrays traceSamplesOf(QIODevice& in, const QList<LoggerChannel>& channels, const LinkData& link,
                           float injectionTimeOffset, qsizetype chunkBytes);

// Reads the trace at path into the arrays, replaced only at the end; a file
// that cannot be read gives the empty result. A read started while another
// one is pumping events is refused (false, arrays unchanged).
bool ReadTraceFile(TraceArrays& arrays, const QString& path, const QList<LoggerChannel>& channels,
                   const LinkData& link, float injectionTimeOffset, bool& readBusy,
                   TraceProgress* progress = nullptr);

// True when the file holds at least one record the reader accepts; reads
// only as far as the first one.
bool holdsTraceRecord(const QString& path);

// Copies the trace at source line by line to destination through a
// temporary file, so a failed copy leaves no half trace and any file of
// that name as it was. False on failure, a source that opens but cannot be
// read to its end among them.
bool CopyLoggerFile(const QString& source, const QString& destination, TraceProgress* progress = nullptr);
