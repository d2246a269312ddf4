#pragma once

#include "link/request_services.h"

#include <QByteArray>
#include <QString>

struct CoreContext;

// The marker of the load/save page's texts in the dictionary.
inline const QString LoadSavePageMarker = QStringLiteral("[FrmSalvaAprifile]");

// The two writers of a configuration file. Both write through a temporary
// file renamed into place, so a failed save leaves an earlier file whole.

// Reads every block, map chunk, axis vector and table afresh from the ECU
// (link mode 2, the caller's mode given back on every way out) and writes the
// file. A read counts only when the ECU answered with the command sent and
// enough bytes. No file is written when any read or the mode restore fails
// (EcuFailed); a write that fails gives NotWritten. The caller shows either.
EcuSaveResult SaveEcuToConfigurationFile(CoreContext& state, const QString& path);

// Writes the file from the images held in memory, without any ECU traffic;
// on the full-map page the grid is taken into the map first. A failed write
// shows ShowConfigurationNotSaved's box and gives false.
bool SaveMemoryToConfigurationFile(CoreContext& state, const QString& path);

// The box saying that the configuration could not be saved into the file,
// naming it.
void ShowConfigurationNotSaved(CoreContext& state, const QString& path);

// The caption a page staged with the file it posted for saving
// (CaptionOnSave) becomes CaptionSuffix when that file was saved; a failed
// save, or the save of another file, drops it, so the window keeps the name
// it had. True when CaptionSuffix was taken.
bool SettleSavedFileCaption(CoreContext& state, const QString& path, bool saved);

// The block-3 reply as a file keeps it: above 27 bytes, byte 26 (injector 1)
// becomes 1 and every non-zero byte of 19..25 becomes 1; the checksum stays
// as received.
QByteArray NormaliseSavedBlock3(const QByteArray& reply);

// The "[INFO]" line for now: entry 0 of the first language, the version
// text, the date and the system.
QString ConfigInfoLineNow(const CoreContext& state);
