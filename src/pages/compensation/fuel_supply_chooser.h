#pragma once

#include "startup/config_data.h"

#include <QList>
#include <QString>
#include <QStringList>

// The fuel-supply chooser's list without widgets.

struct FuelSupplyList {
    QStringList names;        // as the list shows them
    QList<int> presetIndexes; // the preset behind each line
};

// The presets named for this program, in list order; a boat preset only
// while hidden configurations are shown.
FuelSupplyList fuelSupplyPresets(const ConfigData& config, bool showHiddenConfigurations);

// The line the chooser opens on: the changeover page's configuration-id
// position, which lists the same presets in the same order; -1 for none.
int preselectedFuelSupply(const FuelSupplyList& list, int configurationIdPosition);

// The path a confirmed line loads: the lng folder, the name and the preset
// suffix, when that file exists; "" otherwise.
QString chosenFuelSupplyPath(const FuelSupplyList& list, int line, const QString& lngFolder,
                             const QString& presetSuffix);
