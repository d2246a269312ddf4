#pragma once

#include "link/link_data.h"
#include "startup/config_data.h"

#include <QString>

// The preset configuration files of the lng folder and the choice of the one
// that fits the current configuration.

// Fills PresetNames, PresetConfigIndexes (block 15 value 47 of each file's
// "[BLK_6]"), PresetIsBoat and PresetIsTorvin ("BOAT" / "TORVIN" in the name,
// letter case counting) from the files "*" + presetSuffix, in listing order.
void LoadPresetList(const QString& lngFolder, const QString& presetSuffix, const LinkData& link, ConfigData& config);

// The first preset whose configuration id was read and equals block 15
// value 47, when its file exists, else the default LPG preset, or the CNG one when block 3 value 33
// has bit 0x20.
QString GetPresetFilePath(const ConfigData& config, const QString& lngFolder, const QString& presetSuffix,
                          qint32 block3Flags, qint32 configurationId);
// The same from the current block images.
QString GetPresetFilePath(const ConfigData& config, const LinkData& link, const QString& lngFolder,
                          const QString& presetSuffix);

// Bit of block 3 value 33 that marks a CNG configuration.
inline constexpr qint32 CngConfigurationBit = 0x20;
