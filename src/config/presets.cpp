/*
 * Lists the preset files of the language folder and finds the one that belongs to an ECU's
 * configuration id. LoadPresetList fills parallel lists in ConfigData, where one index means one
 * preset throughout, and GetPresetFilePath searches them, so the list must be loaded before a
 * lookup can give more than a default preset.
 */
#include "config/presets.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/ecu_block.h"
#include "config/coefficient_sets.h"
#include "base/file_helpers.h"

#include <QDir>

namespace {
constexpr int ConfigurationIdParameter = 47;
constexpr int Block3FlagsParameter = 33;
}

void LoadPresetList(const QString& lngFolder, const QString& presetSuffix, const LinkData& link, ConfigData& c)
{
    c.PresetNames.clear();
    c.PresetConfigIndexes.clear();
    c.PresetConfigIndexRead.clear();
    c.PresetIsBoat.clear();
    c.PresetIsTorvin.clear();
    for (const QString& file : listFolderFiles(lngFolder, {QStringLiteral("*") + presetSuffix})) {
        qint32 id = 0;
        const bool read = ReadFileBlockParameter(link, EcuBlockIndex::ExtendedSettings,
                                                 QDir(lngFolder).filePath(file), ConfigKey::Blk6,
                                                 ConfigurationIdParameter, id);
        // Drops four characters, and GetPresetFilePath appends presetSuffix again, so the file is
        // found only with a suffix of that length.
        c.PresetNames.append(file.left(file.size() - 4));
        c.PresetConfigIndexes.append(id);
        c.PresetConfigIndexRead.append(read);
        c.PresetIsBoat.append(file.contains(QLatin1String("BOAT")));
        c.PresetIsTorvin.append(file.contains(QLatin1String("TORVIN")));
    }
}

QString GetPresetFilePath(const ConfigData& c, const QString& lngFolder, const QString& presetSuffix,
                          qint32 block3Flags, qint32 configurationId)
{
    const QString fallback = (block3Flags & CngConfigurationBit) ? c.DefaultCngPresetPath : c.DefaultLpgPresetPath;
    qsizetype k = 0;
    // The first preset with the id wins. The read flag keeps a file whose id could not be read,
    // possibly stored as 0, from matching an ECU with id 0.
    while (k < c.PresetConfigIndexes.size()
           && (c.PresetConfigIndexes[k] != configurationId || !c.PresetConfigIndexRead.value(k, true)))
        ++k;
    if (k >= c.PresetConfigIndexes.size() || k >= c.PresetNames.size())
        return fallback;
    const QString path = QDir(lngFolder).filePath(c.PresetNames[k] + presetSuffix);
    // A listed file may have gone since the list was loaded; the default for the ECU's fuel bit
    // then stands in.
    return FileExists(path) ? path : fallback;
}

QString GetPresetFilePath(const ConfigData& c, const LinkData& link, const QString& lngFolder,
                          const QString& presetSuffix)
{
    return GetPresetFilePath(c, lngFolder, presetSuffix,
                             tableValueOr(link.EcuBlocks, EcuBlockIndex::GasParameters, Block3FlagsParameter),
                             tableValueOr(link.EcuBlocks, EcuBlockIndex::ExtendedSettings, ConfigurationIdParameter));
}
