/*
 * Exports logger traces as text and turns opening a trace, or saving the configuration beside it,
 * into session flags and mailbox requests. When the mailbox refuses, the action and its trace path
 * are held, and a retry runs that action again from its start. Each open or save first drops what
 * was held, so at most one action waits.
 */
#include "logger/trace_commands.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "startup/file_helpers.h"
#include "startup/program_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString companionPathOf(const QString& tracePath, const QString& extension)
{
    return tracePath + QLatin1Char('.') + extension;
}

qint32 traceScrollMaximum(const TraceArrays& trace)
{
    // Counts single values, not samples: 900 values give 899 / 90 = 9.99, so 10 steps. An empty
    // trace gives -1 / 90, which rounds to 0.
    const double steps = std::nearbyint(double(trace.TraceSamples.size() - 1) / 90.0);
    return qint32(std::clamp(steps, 0.0, double(std::numeric_limits<qint32>::max())));
}

QString traceExportHeader(const QList<LoggerChannel>& channels)
{
    QStringList names;
    // A missing channel still adds an empty name, so the columns after it keep their places.
    for (int k = 0; k < LoggerChannelCount; ++k)
        names.append(k < channels.size() ? channels[k].Name : QString());
    return QStringLiteral("Tempo # ") + names.join(QStringLiteral(" # "))
           + QStringLiteral(" # pid 03 # pid 06 # pid 07 # pid 11 # STAPOPEN ");
}

namespace {

constexpr int ExportObdSlots = 5;

bool writeLine(QIODevice& out, const QString& line)
{
    const QByteArray bytes = line.toLatin1() + "\r\n";
    return out.write(bytes) == bytes.size();
}

} // namespace

bool writeTraceExport(QIODevice& out, const QList<LoggerChannel>& channels, const TraceArrays& trace)
{
    if (!writeLine(out, traceExportHeader(channels)))
        return false;
    const QList<qint32>& samples = trace.TraceSamples;
    const QList<qint32>& obd = trace.TraceObdSamples;
    QStringList numbers;
    for (qsizetype first = 0; first < samples.size(); first += TraceSampleSize) {
        // Both lists are read at the same offset, and slot 0 of an OBD record is its time, hence
        // the extra 1. A record cut short in either list ends the export as a success.
        if (first + TraceSampleSize > samples.size() || first + 1 + ExportObdSlots > obd.size())
            return true;
        numbers.clear();
        for (int i = 0; i < TraceSampleSize; ++i)
            numbers.append(QString::number(samples[first + i]));
        for (int i = 1; i <= ExportObdSlots; ++i)
            numbers.append(QString::number(obd[first + i]));
        if (!writeLine(out, numbers.join(QStringLiteral(" # "))))
            return false;
    }
    return true;
}

TraceRequest TraceFileRequests::hold(Held what, const QString& tracePath)
{
    held_ = what;
    heldPath_ = tracePath;
    return TraceRequest::Held;
}

TraceRequest TraceFileRequests::open(ProgramState& state, const QString& tracePath)
{
    held_ = Held::Nothing;
    const QString companion = companionPathOf(tracePath, state.edition.savedConfigExtension);
    const bool withCompanion = FileExists(companion);
    // Without a companion file nothing is posted, so a full mailbox cannot hold up the trace.
    if (withCompanion
        && !stageAndPost(state.link, state.forms, REQ_LOAD_CONFIG_FILE, false,
                         [&] { state.session.ConfigFileToLoad = companion; }))
        return hold(Held::Open, tracePath);
    // Reached only once any needed load was taken: a refused open leaves the link and the logger
    // flags as they were.
    if (state.session.SessionState != SessionStates::Offline)
        state.session.LinkLost = 1;
    state.session.LoggerFileToOpen = tracePath;
    state.session.LoggerOpenRequest = 1;
    return withCompanion ? TraceRequest::Placed : TraceRequest::PlacedWithoutCompanion;
}

TraceRequest TraceFileRequests::saveCompanion(ProgramState& state, const QString& tracePath)
{
    held_ = Held::Nothing;
    // The hold is already cleared here, so a held save retried after going offline is dropped.
    if (state.session.SessionState == SessionStates::Offline)
        return TraceRequest::NotNeeded;
    const QString companion = companionPathOf(tracePath, state.edition.savedConfigExtension);
    if (!stageAndPost(state.link, state.forms, REQ_SAVE_CONFIG_FILE, true,
                      [&] { state.requests.ConfigFileToSave = companion; }))
        return hold(Held::Save, tracePath);
    return TraceRequest::Placed;
}

TraceRequest TraceFileRequests::retry(ProgramState& state)
{
    const QString path = heldPath_;
    switch (held_) {
    case Held::Open:
        // If the mailbox is still full, open holds the same path again for the next retry.
        return open(state, path);
    case Held::Save:
        return saveCompanion(state, path);
    case Held::Nothing:
        break;
    }
    return TraceRequest::NotNeeded;
}
