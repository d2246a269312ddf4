#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One pressure-sensor type of the configuration lines: its name, the code
// block 3 value 47 holds for it, and the tag that names its presets.
struct PressureSensorType {
    QString Name;
    qint32 Code = 0;
    QString Tag;

    bool operator==(const PressureSensorType&) const = default;
};

// Program-wide data of the configuration files.
struct ConfigFilesData {
    // The note a save writes after "[NOTE]"; the load/save page sets it.
    QString ConfigSaveNote;
    // Built from the configuration lines before the load/save page loads and
    // on every language change; empty until then.
    QList<PressureSensorType> PressureSensorTypes;
    bool PressureSensorTypesBuilt = false;
    // The sensor page's second list, shown at the full access level; copied
    // from the normal key only while no full key has built it.
    QList<PressureSensorType> PressureSensorTypesFull;
    bool PressureSensorTypesFullBuilt = false;
};
