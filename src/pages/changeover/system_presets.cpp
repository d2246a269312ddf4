/*
 * Reads values out of preset files and finds the listed preset whose configuration id equals a
 * stored one. presetSelection() gets each id through a callback, so it does no file access itself.
 */
#include "pages/changeover/system_presets.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "link/ecu_block.h"

#include <QDir>

namespace {
constexpr int ConfigurationIdParameter = 47;
}

QString presetFilePath(const QString& lngFolder, const QString& name, const QString& presetSuffix)
{
    return QDir(lngFolder).filePath(name + presetSuffix);
}

std::optional<qint32> presetBlockValue(const LinkData& link, const QString& path, int block, const QString& key,
                                       int index)
{
    // Never returned after a failed read, which keeps a stored 0 distinct from an unreadable
    // value.
    qint32 v = 0;
    if (!ReadFileBlockParameter(link, block, path, key, index, v))
        return std::nullopt;
    return v;
}

std::optional<qint32> presetConfigurationId(const LinkData& link, const QString& path)
{
    return presetBlockValue(link, path, EcuBlockIndex::ExtendedSettings, ConfigKey::Blk6, ConfigurationIdParameter);
}

int presetSelection(const QStringList& names, qint32 storedId,
                    const std::function<std::optional<qint32>(const QString& name)>& idOf)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty optional compares unequal to every number, so an unreadable preset is passed
        // over without a separate test.
        if (idOf(names[i]) == storedId)
            return int(i);
    }
    return -1;
}
