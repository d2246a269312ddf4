#pragma once

#include "link/link_data.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Which offered preset the ECU carries, found by the configuration id each
// preset file stores (block 15 value 47 of its "[BLK_6]").

// The preset file of a listed name in the lng folder.
QString presetFilePath(const QString& lngFolder, const QString& name, const QString& presetSuffix);

// One value of a block a preset file holds under its key; nothing when the
// file, the key or the value cannot be read.
std::optional<qint32> presetBlockValue(const LinkData& link, const QString& path, int block, const QString& key,
                                       int index);
// The id a preset file stores; nothing when the file, its section or the
// value cannot be read.
std::optional<qint32> presetConfigurationId(const LinkData& link, const QString& path);

// The first name whose preset holds the stored id, -1 for none; a preset
// whose id cannot be read never matches. Stops at the first match.
int presetSelection(const QStringList& names, qint32 storedId,
                    const std::function<std::optional<qint32>(const QString& name)>& idOf);
