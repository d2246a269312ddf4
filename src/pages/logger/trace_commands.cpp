/*
 * Turns loaded trace samples into a scroll range and a text export, and fits trace opening and
 * companion saving around a mailbox that holds one request. The two commands, open and
 * saveCompanion, store a path and call retry, which tries placeSave before placeOpen. A refused
 * step keeps its path, so a caller that gets Held has to call retry again.
 */
#include "pages/logger/trace_commands.h"

#include "link/request_gate.h"
#include "session/request_codes.h"
#include "base/file_helpers.h"
#include "base/line_reader.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString companionPathOf(const QString& tracePath, const QString& extension)
{
    return tracePath + QLatin1Char('.') + extension;
}

qint32 traceScrollMaximum(const TraceArrays& trace)
{
    // An empty list gives -1 / 90, which rounds to zero. Twenty samples are 180 elements: 179 / 90
    // is 1.99, so the maximum is 2.
    const double steps = std::nearbyint(double(trace.TraceSamples.size() - 1) / 90.0);
    return qint32(std::clamp(steps, 0.0, double(std::numeric_limits<qint32>::max())));
}

QString traceExportHeader(const QList<LoggerChannel>& channels)
{
    QStringList names;
    // A short channel list leaves blank names, so the titles after them keep their columns.
    for (int k = 0; k < LoggerChannelCount; ++k)
        names.append(k < channels.size() ? channels[k].Name : QString());
    return QStringLiteral("Tempo # ") + names.join(QStringLiteral(" # "))
           + QStringLiteral(" # pid 03 # pid 06 # pid 07 # pid 11 # STAPOPEN ");
}

namespace {

// Must match the number of OBD titles that end traceExportHeader.
constexpr int ExportObdSlots = 5;

bool writeLine(QIODevice& out, const QString& line)
{
    // The code page the list of channel names was read in.
    const QByteArray bytes = EncodeAnsiText(line) + "\r\n";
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
        // The lone 0 of an empty trace stops here, as 0 + 9 > 1: the export succeeds with just its
        // header.
        if (first + TraceSampleSize > samples.size() || first + 1 + ExportObdSlots > obd.size())
            return true;
        numbers.clear();
        for (int i = 0; i < TraceSampleSize; ++i)
            numbers.append(QString::number(samples[first + i]));
        // Element 0 is the time, already written from samples, so the OBD values start at 1.
        for (int i = 1; i <= ExportObdSlots; ++i)
            numbers.append(QString::number(obd[first + i]));
        if (!writeLine(out, numbers.join(QStringLiteral(" # "))))
            return false;
    }
    return true;
}

TraceRequest TraceFileRequests::open(CoreContext& state, const QString& tracePath)
{
    heldOpen_ = tracePath;
    // Noted before retry runs, because placeSave may empty heldSave_ and the order would be
    // forgotten.
    openAfterSave_ = !heldSave_.isEmpty();
    return retry(state);
}

TraceRequest TraceFileRequests::saveCompanion(CoreContext& state, const QString& tracePath)
{
    heldOpen_.clear();
    heldSave_ = tracePath;
    return retry(state);
}

TraceRequest TraceFileRequests::retry(CoreContext& state)
{
    if (!heldSave_.isEmpty()) {
        const TraceRequest saved = placeSave(state);
        // A save dropped because the session is offline does not stop a held open.
        if (saved == TraceRequest::Held || heldOpen_.isEmpty())
            return saved;
    }
    if (heldOpen_.isEmpty())
        return TraceRequest::NotNeeded;
    // Going offline for the open must not overtake the recording's companion.
    if (openAfterSave_ && state.link.PendingRequest != 0)
        return TraceRequest::Held;
    return placeOpen(state);
}

TraceRequest TraceFileRequests::placeOpen(CoreContext& state)
{
    const QString companion = companionPathOf(heldOpen_, state.edition.savedConfigExtension);
    const bool withCompanion = FileExists(companion);
    // Posted before any session flag changes: when refused, the session stays as it was and the
    // whole open can be repeated.
    if (withCompanion
        && !stageAndPost(state.link, *state.forms.FrmUpdate, REQ_LOAD_CONFIG_FILE, false,
                         [&] { state.session.ConfigFileToLoad = companion; }, state.link.Connected))
        return TraceRequest::Held;
    if (state.session.SessionState != SessionStates::Offline)
        state.session.LinkLost = 1;
    state.session.LoggerFileToOpen = heldOpen_;
    state.session.LoggerOpenRequest = 1;
    heldOpen_.clear();
    openAfterSave_ = false;
    return withCompanion ? TraceRequest::Placed : TraceRequest::PlacedWithoutCompanion;
}

TraceRequest TraceFileRequests::placeSave(CoreContext& state)
{
    const QString companion = companionPathOf(heldSave_, state.edition.savedConfigExtension);
    // Checked on each attempt, so a save held while online is dropped once the session is offline.
    if (state.session.SessionState == SessionStates::Offline) {
        heldSave_.clear();
        return TraceRequest::NotNeeded;
    }
    if (!stageAndPost(state.link, *state.forms.FrmUpdate, REQ_SAVE_CONFIG_FILE, true,
                      [&] { state.requests.ConfigFileToSave = companion; }, state.link.Connected))
        return TraceRequest::Held;
    heldSave_.clear();
    return TraceRequest::Placed;
}
