#pragma once

#include "link/ecu_block.h"

#include <QIODevice>
#include <QList>

#include <memory>

// Ring slots 0..5000: the index wraps after slot 5000, not 4999.
inline constexpr int LoggerRingSlots = 5001;

// LoggerState values.
inline constexpr quint8 LoggerIdle = 0;
inline constexpr quint8 LoggerRecording = 1;
inline constexpr quint8 LoggerStopped = 2; // recording in "Logger.tmp", not saved yet

// Start and end of a recording in whole milliseconds of the microsecond clock.
struct LoggerSpan {
    double start = 0.0;
    double end = 0.0;
};

// Recording state of the data logger, filled by the block decoder.
struct LoggerData {
    quint8 LoggerState = LoggerIdle;
    // "Logger.tmp" while a recording runs; the decoder appends sample lines.
    std::unique_ptr<QIODevice> LoggerFile;
    LoggerSpan LoggerRecordSpan;
    // Empty until a recording starts, then LoggerRingSlots records each.
    QList<EcuBlock> LoggerLiveRing;
    QList<EcuBlock> LoggerObdRing;
    qint32 LoggerRingIndex = 0;  // slot of the next sample
    bool LoggerRingReady = false; // the recording has at least two samples
};
