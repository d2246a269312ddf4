#pragma once

#include "link/map_data.h"

#include <QByteArray>
#include <QString>

struct LinkContext;

// The map and the axis vectors read out of a configuration file (the last
// occurrence of each key counts; a key on the last line is a missing section).

// Fills the 552-byte map from "[MAP_0]".."[MAP_4]": chunk k's payload goes to
// its own place (bytes 110 k on), so a missing, empty or short chunk leaves
// zeros where it belongs and never moves the chunks after it. Then rebuilds
// the line table from the new map (MapData::UnpackCorrectionLineFromMap).
// Nothing changes when the file is missing.
void ReadMapFromFile(LinkContext& state, const QString& path, QByteArray& map, CorrectionLineTableArray& lineTable);

// Writes the four vector halves of the file to the ECU (no link-mode switch),
// reads both vectors back into RpmAxisVector and InjTimeAxisVector and
// rebuilds RpmAxis and InjTimeAxis from them. Nothing is sent unless all four
// payloads are present with 64, 64, 90 and 90 bytes. True only when every
// write and the read-back succeeded; after a failed read-back memory is
// unchanged.
bool SendAxisVectorsFromFile(LinkContext& state, const QString& path);
