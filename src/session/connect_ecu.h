#pragma once

#include <QByteArray>
#include <QtGlobal>

struct CoreContext;
struct LinkData;

// Port search, identification and full download, run whole inside one
// session tick. Ends with SessionState 2 after a complete download, or with
// LinkLost (STOP) or ExitRequested raised, or with block 0 holding the fault
// identification. Returns at once when ExitRequested is already raised.
void ConnectEcu(CoreContext& state);

// The hardware generation of the dictionary's firmware identity whose third
// and fourth words are the identification's; HW3 when none is.
int findHardwareGeneration(const LinkData& link, const QByteArray& identification);

// The stored port of the port memory file: its first line, trimmed, when it
// is a number; nothing (search every port) otherwise or when it is missing.
bool readStoredPort(const QString& portComPath, qint32& port);

// The ECU firmware number of an identification text: its first two bytes,
// high byte first (a one-byte text gives that byte, an empty one 0).
qint32 firmwareNumber(const QByteArray& identification);
