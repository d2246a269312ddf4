#pragma once

#include <QString>
#include <QtGlobal>

struct CoreContext;

// Loads a saved configuration file into the local images without an ECU:
// request 17 the map and the axis vectors with the axes, 53 the compensation
// vectors and blocks 12 and 14, 18 everything. Absent or empty sections
// leave their targets as they were; values too short for their fixed parts
// are skipped. A missing file loads nothing; a damaged file, or for request
// 18 one of another family, is refused with its message before anything
// changes. True when the file was loaded.
bool LoadConfigurationFileOffline(CoreContext& state, qint32 request, const QString& path);
