/*
 * Decides whether a configuration file may go into the connected ECU and whether the ECU's
 * pressure sensor type is the expected one. Unless the access level or the path already allows the
 * load, the firmware names of file and ECU are looked up in one table and their groups must agree.
 * The sensor check compares a block 3 value with a preset or with the list in state.configFiles.
 * FillPressureSensorTypes builds that list from the configuration lines, and mode 2 reports a
 * discrepancy until it is built.
 */
#include "config/load_checks.h"

#include "access/access_levels.h"
#include "config/config_file.h"
#include "config/config_sections.h"
#include "config/config_lines.h"
#include "base/hex.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "config/type_tables.h"

namespace {

constexpr int SensorTypeParameter = 47;
constexpr qsizetype FileNameFrom = 22;   // hex digits 23..78 of the "[FW]" line
// One width serves both sources, so file and ECU names compare against the same table: 22 + 56 =
// 78 lies within the 80 digit minimum, and 12 + 56 = 68 within the 72 digits of a 36 byte reply.
constexpr qsizetype NameDigits = 56;
constexpr qsizetype MinFileIdDigits = 80;
constexpr qsizetype EcuNameFrom = 12;    // hex digits 13..68 of block 0's reply
constexpr qsizetype MinEcuIdBytes = 36;

// The group of a name in the firmware-name table, -1 when none matches.
int firmwareGroup(const FirmwareNameTableType& table, const QString& nameHex)
{
    // The first entry with exactly this name decides; if its Group is not a number the result is
    // -1 and later entries are not tried.
    for (const FirmwareNameEntry& entry : table) {
        if (entry.Name == nameHex) {
            bool ok = false;
            const int group = entry.Group.trimmed().toInt(&ok);
            return ok ? group : -1;
        }
    }
    return -1;
}

// Works on its own copy of the lines. A missing "[FW]" value becomes an empty text, which fails
// the callers' length checks.
QString fileIdentificationLine(QStringList lines)
{
    // A file of one line may still be split at LF alone.
    if (lines.size() == 1 && !lines[0].isEmpty())
        lines = lines[0].split(QLatin1Char('\n'));
    // A CR left over from CR LF would count as a digit in those length checks.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return firstValueAfterKey(lines, ConfigKey::Fw).value_or(QString());
}

int fileGroup(CoreContext& state, const QString& path)
{
    const QString line = fileIdentificationLine(LoadConfigurationLines(path, state.clock, state.prompts));
    if (line.size() < MinFileIdDigits)
        return -1;
    return firmwareGroup(state.startup.config.FirmwareNameTable, line.mid(FileNameFrom, NameDigits));
}

int ecuGroup(const CoreContext& state)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    // The empty test has to come first, as the index below it needs a block to exist.
    if (blocks.isEmpty() || blocks[EcuBlockIndex::Identification].LastReply.size() < MinEcuIdBytes)
        return -1;
    const QString hex = BytesToHex(blocks[EcuBlockIndex::Identification].LastReply);
    return firmwareGroup(state.startup.config.FirmwareNameTable, hex.mid(EcuNameFrom, NameDigits));
}

bool isOnlineExecutingOrOffline(qint32 sessionState)
{
    return sessionState == SessionStates::Online || sessionState == SessionStates::Executing
           || sessionState == SessionStates::Offline;
}

} // namespace

bool CanLoadConfigurationFile(CoreContext& state, const QString& path)
{
    if (state.shell.AccessLevel >= AccessLevelFull)
        return true;
    if (path == state.startup.paths.TempConfigPath || path.endsWith(state.startup.paths.PresetSuffix))
        return true;
    const int file = fileGroup(state, path);
    const int ecu = ecuGroup(state);
    // Both -1 tests are needed: two unknown names would otherwise compare equal and let the load
    // through.
    return file != -1 && ecu != -1 && file == ecu;
}

bool HoldsFileIdentification(const QString& path)
{
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    return lines && fileIdentificationLine(*lines).size() >= MinFileIdDigits;
}

bool HasSensorDiscrepancy(CoreContext& state)
{
    if (!isOnlineExecutingOrOffline(state.session.SessionState))
        return false;
    const qint32 ecuSensor = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, SensorTypeParameter);
    switch (state.startup.config.SensorDiscrepancyMode) {
    case 1: {
        // Mode 1 takes the same parameter from the preset file that GetPresetFilePath picks for
        // this ECU.
        const StartupPaths& paths = state.startup.paths;
        const QString preset =
            GetPresetFilePath(state.startup.config, state.link, paths.LanguageFolder, paths.PresetSuffix);
        qint32 presetSensor = 0;
        ReadFileBlockParameter(state.link, EcuBlockIndex::GasParameters, preset, ConfigKey::Blk3,
                               SensorTypeParameter, presetSensor);
        return presetSensor != ecuSensor;
    }
    case 2: {
        const ConfigFilesData& data = state.configFiles;
        if (!data.PressureSensorTypesBuilt)
            return true;
        // A built table that lists no type with the ECU's code ends in a discrepancy too.
        for (const PressureSensorType& type : data.PressureSensorTypes)
            if (type.Code == ecuSensor)
                return false;
        return true;
    }
    default:
        return false;
    }
}

std::optional<QList<PressureSensorType>> ReadPressureSensorTypes(const QStringList& configLines)
{
    const QString key = QStringLiteral("[Tipo sensore pressione]");
    std::optional<QList<PressureSensorType>> types;
    for (qsizetype i = 0; i < configLines.size(); ++i) {
        if (configLines[i] != key)
            continue;
        // A listing that does not read leaves the last good one in place.
        if (auto listed = PressureSensorTypesAfterKey(configLines, i))
            types = std::move(listed);
    }
    return types;
}

std::optional<QList<PressureSensorType>> PressureSensorTypesAfterKey(const QStringList& configLines,
                                                                     qsizetype keyIndex)
{
    if (keyIndex < 0 || keyIndex + 3 >= configLines.size())
        return std::nullopt;
    const std::optional<QList<OptionListEntry>> entries = SplitOptionListsStrict(
        configLines[keyIndex + 1], configLines[keyIndex + 2], configLines[keyIndex + 3]);
    if (!entries)
        return std::nullopt;
    QList<PressureSensorType> types;
    for (const OptionListEntry& e : *entries)
        types.append({e.Caption, e.Code, e.Tag});
    return types;
}

void FillPressureSensorTypes(CoreContext& state)
{
    ConfigFilesData& data = state.configFiles;
    if (data.PressureSensorTypesBuilt)
        return;
    if (auto types = ReadPressureSensorTypes(state.startup.config.ConfigLines)) {
        data.PressureSensorTypes = std::move(*types);
        // Set only after a successful read, so a later call tries again when no listing could be
        // read.
        data.PressureSensorTypesBuilt = true;
    }
}
