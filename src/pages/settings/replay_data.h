#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

// The received frames of the trace loaded for replay, in file order, and
// where the replay window stands in them.
struct ReplayData {
    QStringList ReplayFrames;  // hex text
    QList<qint32> ReplayTimes; // milliseconds since the recording started
    qint32 ReplayPosition = 0;
};
