/*
 * Puts together the text of a trace file in memory: the constructor writes a header with an empty
 * first reply, and the chained calls append samples in call order, without sorting their times.
 */
#pragma once

// Trace-file texts built from block values of the sample dictionary.

#include "link/sample_blocks.h"
#include "pages/logger/logger_samples.h"

#include <QByteArray>
#include <QMap>

class TraceBuilder {
public:
    explicit TraceBuilder(const LinkData& link) : link_(link)
    {
        text_ = "0 TimerApi_uSec 1000 Now 01/02/2026 10:00:00\r\nCMD_READ_MEM1\r\n0 T 4102032161\r\n0 R \r\n";
    }

    TraceBuilder& live(qint64 t, const QMap<int, qint32>& values)
    {
        text_ += traceSampleLines(LoggerSampleKind::LiveData, t,
                                  replyWithValues(link_.EcuBlocks[EcuBlockIndex::LiveData], values));
        return *this;
    }

    TraceBuilder& obd(qint64 t, const QMap<int, qint32>& values)
    {
        text_ += traceSampleLines(LoggerSampleKind::ObdData, t,
                                  replyWithValues(link_.EcuBlocks[EcuBlockIndex::ObdData], values));
        return *this;
    }

    // Appended unchanged, so the caller supplies the line ends.
    TraceBuilder& raw(const QByteArray& lines)
    {
        text_ += lines;
        return *this;
    }

    QByteArray text() const { return text_; }

private:
    // A reference, not a copy: the LinkData must have its blocks loaded and outlive the builder.
    const LinkData& link_;
    QByteArray text_;
};
