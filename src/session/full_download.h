#pragma once

#include <QByteArray>

struct CoreContext;

// Result of one download attempt.
enum class DownloadOutcome {
    Complete,   // everything read and decoded, SessionState 2
    Failed,     // a step failed: nothing decoded, try again on the same port
    Interrupted // LinkLost or ExitRequested: nothing decoded
};

// Reads every block, the map, the axis vectors and the tables after the
// identification (block 0 already read), takes the preset's lines for what
// the firmware lacks, and decodes everything only after the last read. A
// failed step is retried by the caller without a message; each retry is
// logged on standard error.
DownloadOutcome RunFullDownload(CoreContext& state);

// Compares the ECU's firmware with the program's image: older or without
// application firmware opens the firmware page, newer shows a message and
// closes the program, same version compares the dates.
void CheckFirmwareVersion(CoreContext& state, const QByteArray& programId, const QByteArray& ecuId);
