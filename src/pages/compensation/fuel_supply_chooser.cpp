/*
 * Picks the presets the fuel-supply chooser lists and turns a confirmed line into the path of an
 * existing preset file.
 */
#include "pages/compensation/fuel_supply_chooser.h"

#include <QDir>
#include <QFileInfo>

FuelSupplyList fuelSupplyPresets(const ConfigData& config, bool showHidden)
{
    FuelSupplyList list;
    for (qsizetype i = 0; i < config.PresetNames.size(); ++i) {
        // The flag lists may be shorter than the names. A missing flag counts as false: without
        // the first the preset is left out, without the second it is no boat preset.
        const bool product = i < config.PresetIsTorvin.size() && config.PresetIsTorvin[i];
        const bool boat = i < config.PresetIsBoat.size() && config.PresetIsBoat[i];
        if (!product || (boat && !showHidden))
            continue;
        list.names.append(config.PresetNames[i]);
        list.presetIndexes.append(int(i));
    }
    return list;
}

int preselectedFuelSupply(const FuelSupplyList& list, int position)
{
    return position >= 0 && position < list.names.size() ? position : -1;
}

QString chosenFuelSupplyPath(const FuelSupplyList& list, int line, const QString& lngFolder,
                             const QString& presetSuffix)
{
    if (line < 0 || line >= list.names.size())
        return {};
    const QString path = QDir(lngFolder).filePath(list.names[line] + presetSuffix);
    return QFileInfo(path).isFile() ? path : QString();
}
