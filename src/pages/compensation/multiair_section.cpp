/*
 * Looks up the preset line belonging to a value, first in the given preset file and, if that
 * yields nothing, in the default preset picked by the fuel configuration flag.
 */
#include "pages/compensation/multiair_section.h"

#include "base/file_helpers.h"
#include "config/config_sections.h"
#include "config/presets.h"
#include "config/core_context.h"

#include <QFile>
#include <QStringList>

namespace {

const QString SectionKey = QStringLiteral("[COM_MULTIAIR]");

QString defaultPresetLine(const CoreContext& state)
{
    const qint32 flags = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 33, 0);
    const ConfigData& config = state.startup.config;
    const QString path = (flags & CngConfigurationBit) ? config.DefaultCngPresetPath : config.DefaultLpgPresetPath;
    QString line;
    ReadLineAfterKey(path, SectionKey, line);
    return line;
}

} // namespace

bool findMultiAirLine(const QString& text, qint32 value, QString& line)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The bound keeps the marker, its key line and the data line inside the list.
    for (int i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != SectionKey || lines[i + 1].isEmpty() || !lines[i + 1].contains(QLatin1Char('#')))
            continue;
        bool ok = false;
        const qint16 key = lines[i + 1].mid(1).trimmed().toShort(&ok);
        // An unreadable key ends the whole search, so the caller falls back to the default preset.
        if (!ok)
            return false;
        // The first match in file order wins, so ascending keys give the nearest: value 35 with
        // keys 20, 40, 60 takes the line of 40.
        if (key >= value) {
            line = lines[i + 2];
            return true;
        }
    }
    return false;
}

QString ReadMultiAirSection(const CoreContext& state, qint32 value, const QString& presetPath)
{
    QFile file(presetPath);
    QString line;
    if (OpenRegularFileForReading(file) && file.size() <= MaxMultiAirPresetBytes
        && findMultiAirLine(QString::fromLatin1(file.read(MaxMultiAirPresetBytes)), value, line))
        return line;
    return defaultPresetLine(state);
}
