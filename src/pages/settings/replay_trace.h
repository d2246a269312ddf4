#pragma once

#include "pages/settings/replay_data.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The received-frame lines of a recorded trace: lines end at CR LF; a line
// is taken when its second blank-separated field is exactly "R", its first
// field being the time and its third the frame. Nothing when a taken line's
// time is not a 32-bit number or no line is taken.
std::optional<ReplayData> parseReplayTrace(const QByteArray& trace);

// Loads the trace for replay. The replay arrays change only when the whole
// file loaded; then the session is asked to go offline (LinkLost). A file
// that cannot be read, or does not parse, changes nothing.
bool LoadReplayTrace(const QString& path, ReplayData& replay, quint8& LinkLost);
