/*
 * Reads a recorded trace and fills the replay lists with its received frames. LoadReplayTrace
 * parses into a separate object and hands it over only after reading and parsing both succeeded.
 */
#include "pages/settings/replay_trace.h"

#include "base/numbers.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace {

std::optional<qint32> traceTime(const QByteArray& field)
{
    bool ok = false;
    // Whole numbers are read as integers first; only other forms go through a double, where "12.5"
    // rounds to 12.
    const qlonglong whole = field.toLongLong(&ok);
    if (ok) {
        if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return static_cast<qint32>(whole);
    }
    const double real = field.toDouble(&ok);
    if (!ok || !std::isfinite(real))
        return std::nullopt;
    const double rounded = roundHalfEven(real);
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

}

std::optional<ReplayData> parseReplayTrace(const QByteArray& trace)
{
    ReplayData parsed;
    // Only CR LF ends a line: a lone LF stays inside it.
    qsizetype start = 0;
    while (start <= trace.size()) {
        qsizetype end = trace.indexOf("\r\n", start);
        if (end < 0)
            end = trace.size();
        // Splitting keeps empty fields, so two blanks before the "R" make the second field empty
        // and the line is passed over.
        const QList<QByteArray> fields = trace.mid(start, end - start).split(' ');
        if (fields.size() >= 2 && fields[1] == "R") {
            const std::optional<qint32> time = traceTime(fields[0]);
            if (!time)
                return std::nullopt;
            // Time and frame are appended together, with an empty frame when the third field is
            // absent, so both lists stay equally long.
            parsed.ReplayTimes.append(*time);
            parsed.ReplayFrames.append(fields.size() >= 3 ? QString::fromLatin1(fields[2]) : QString());
        }
        // After the last line this moves start beyond the size and ends the loop.
        start = end + 2;
    }
    if (parsed.ReplayFrames.isEmpty())
        return std::nullopt;
    return parsed;
}

bool LoadReplayTrace(const QString& path, ReplayData& replay, quint8& LinkLost)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray trace = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    std::optional<ReplayData> parsed = parseReplayTrace(trace);
    if (!parsed)
        return false;
    // Replacing the whole object also puts ReplayPosition back to 0.
    replay = std::move(*parsed);
    LinkLost = 1;
    return true;
}
