#pragma once

#include "startup/config_data.h"

#include <QList>
#include <QString>

// Coefficient sets: the ".coe" files of the lng folder, each two 23 x 24
// coefficient maps and a correction-line description for one configuration id.

// One coe file (plain text, CR LF lines). Valid only when each of its nine
// keys occurs exactly once and every value reads; then true and the record
// filled, else false and the record untouched.
bool ReadCoefficientFile(const QString& path, CoefficientSet& set);

// Every valid ".coe" file of the folder (extension compared without regard to
// case), in listing order. One empty record when none is valid; true when at
// least one was read.
bool LoadCoefficientSets(const QString& folder, QList<CoefficientSet>& sets);

// The folder's file names in the order the program lists folders everywhere
// (by name, letter case ignored, as the original platform lists them).
QStringList listFolderFiles(const QString& folder, const QStringList& nameFilters = {});
