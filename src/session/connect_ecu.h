#pragma once

#include <QByteArray>
#include <QtGlobal>

struct CoreContext;

// Port search, identification and full download, run whole inside one
// session tick. Ends with SessionState 2 after a complete download, or with
// LinkLost (STOP) or ExitRequested raised, or with block 0 holding the fault
// identification. Returns at once when ExitRequested is already raised.
void ConnectEcu(CoreContext& state);

// The stored port of the port memory file: its first line, trimmed, when it
// is a number; nothing (search every port) otherwise or when it is missing.
bool readStoredPort(const QString& portComPath, qint32& port);

// The ECU firmware number of an identification text: its first two bytes,
// high byte first (a one-byte text gives that byte, an empty one 0).
qint32 firmwareNumber(const QByteArray& identification);
