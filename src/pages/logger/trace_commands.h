#pragma once

#include "pages/logger/logger_channels.h"
#include "pages/logger/trace_file.h"

#include <QIODevice>
#include <QList>
#include <QString>

struct CoreContext;

// The companion configuration file of a saved trace: the trace's whole name,
// a dot and the extension (run1.vfl gives run1.vfl.cmx).
QString companionPathOf(const QString& tracePath, const QString& extension);

// The scroll bar's maximum for a trace: one step per ten samples, the highest
// element index / 90 rounded half to even. A full int, so long traces fit.
qint32 traceScrollMaximum(const TraceArrays& trace);

// The export's first line: "Tempo # ", the eight channel names and the OBD
// column titles, ending in one blank.
QString traceExportHeader(const QList<LoggerChannel>& channels);

// Writes the header and one line of fourteen numbers per sample. The first
// sample with a missing element ends the export; false when a write failed.
bool writeTraceExport(QIODevice& out, const QList<LoggerChannel>& channels, const TraceArrays& trace);

// How a trace-file command met the one-slot request mailbox.
enum class TraceRequest {
    Placed,                 // flags and mailbox written
    PlacedWithoutCompanion, // no companion file: only the trace is opened
    NotNeeded,              // offline save: no companion is written
    Held,                   // another request is pending: try again later
};

// Trace-file work that must wait for a free mailbox, so neither a pending
// request nor the companion file is lost. A held save goes first: an open
// that follows it waits until the save has run. A save replaces a held open;
// a new command of either kind replaces a held one of its kind.
class TraceFileRequests {
public:
    // Opening a trace: the companion loads offline through request 18 and the
    // next offline tick shows the trace. Online the session goes offline.
    TraceRequest open(CoreContext& state, const QString& tracePath);
    // Saving a recording's companion through request 8 (with the busy
    // banner); offline, or gone offline while held, nothing is written.
    TraceRequest saveCompanion(CoreContext& state, const QString& tracePath);
    // Tries the held actions again, the save first; what the last one did,
    // or Held while one still waits.
    TraceRequest retry(CoreContext& state);
    bool holding() const { return !heldSave_.isEmpty() || !heldOpen_.isEmpty(); }

private:
    TraceRequest placeOpen(CoreContext& state);
    TraceRequest placeSave(CoreContext& state);
    QString heldSave_; // the trace whose companion is still to be saved
    QString heldOpen_; // the trace still to be opened
    bool openAfterSave_ = false;
};
