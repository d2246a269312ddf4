/*
 * Turns the text lines of a configuration file into settings and code translations.
 * LoadConfigurationKeys puts defaults in place and then walks the lines, handing the position of
 * each key it meets to small readers that leave a setting alone when its value is absent or cannot
 * be parsed. The two translation lookups instead scan the lines again on each call for their own
 * marked region and keep nothing between calls. Numbers of both kinds pass through
 * parseWholeNumber or parseHexNumber, so trimming, rounding and range limits agree everywhere.
 * Results go into the caller's ConfigData; nothing changeable is held here.
 */
#include "config/config_lines.h"

#include "base/hex.h"
#include "base/numbers.h"
#include "base/text_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int FirmwareNameBytes = 28;

// Lets a key on the last line be handled like any other: asking for the line after it gives
// nothing instead of an index outside the list.
std::optional<QString> lineAt(const QStringList& lines, qsizetype index)
{
    if (index < 0 || index >= lines.size())
        return std::nullopt;
    return lines[index];
}

// Every item converted, or nothing when one of them is not a number.
std::optional<QList<qint32>> parseNumberList(const QString& text)
{
    QList<qint32> values;
    // An empty text splits into one empty item, which is not a number, so an empty value gives
    // nothing rather than an empty list. A trailing bar spoils the list in the same way.
    for (const QString& item : text.split(QLatin1Char('|'))) {
        const std::optional<qint32> v = parseWholeNumber(item);
        if (!v)
            return std::nullopt;
        values.append(*v);
    }
    return values;
}

void readHexThreshold(const QStringList& lines, qsizetype keyIndex, qint32& setting)
{
    if (const auto line = lineAt(lines, keyIndex + 1))
        if (const auto v = parseHexNumber(*line))
            setting = *v;
}

// Takes the position of the value line itself, unlike the other readers, which take the key's
// position, because some keys have their values several lines down.
void readDecimal(const QStringList& lines, qsizetype index, qint32& setting)
{
    if (const auto line = lineAt(lines, index))
        if (const auto v = parseWholeNumber(*line))
            setting = *v;
}

void readAdaptivePreset(const QStringList& lines, qsizetype keyIndex, AdaptivePreset& preset)
{
    const auto line = lineAt(lines, keyIndex + 1);
    if (!line)
        return;
    const QStringList items = line->split(QLatin1Char('|'));
    if (items.size() < AdaptivePresetSize)
        return;
    // Collected aside first, so that a bad item halfway through leaves the preset whole instead of
    // mixing new values with old ones. Items beyond AdaptivePresetSize are ignored.
    AdaptivePreset values {};
    for (int k = 0; k < AdaptivePresetSize; ++k) {
        const auto v = parseWholeNumber(items[k]);
        if (!v)
            return;
        values[k] = *v;
    }
    preset = values;
}

void readFirmwareName(const QStringList& lines, qsizetype keyIndex, FirmwareNameEntry& entry)
{
    const auto name = lineAt(lines, keyIndex + 1);
    const auto group = lineAt(lines, keyIndex + 2);
    // Both lines must exist before either field changes, so a cut-off key cannot pair a new name
    // with an old group.
    if (!name || !group)
        return;
    entry.Name = name->trimmed();
    entry.Group = group->trimmed();
}

// The order is binding: key k fills entry k of the firmware name table, so these must stay in step
// with the rows of DefaultFirmwareNameTable.
const QString FirmwareNameKeys[FirmwareNameCount] = {
    QStringLiteral("[FWName_Marlix]"),   QStringLiteral("[FWName_ZntraNe]"),
    QStringLiteral("[FWName_Zn4ObdPe]"), QStringLiteral("[FWName_Zn4NOObd]"),
    QStringLiteral("[FWName_TorvObdP]"), QStringLiteral("[FWName_TorvNOOb]"),
};

// The rows between the first start marker and the next end marker (both
// compared trimmed), begun with one row of zeros that the first row replaces.
QList<QList<qint32>> readTranslationRows(const QStringList& lines, const QString& start, const QString& end,
                                         int columns)
{
    // The zero row stays when the start marker or a usable row is absent. It does no harm to the
    // lookups: code 0 then matches it and gives 0, which is also what an unmatched code 0 would
    // give.
    QList<QList<qint32>> rows {QList<qint32>(columns, 0)};
    const auto first = std::find_if(lines.cbegin(), lines.cend(),
                                    [&](const QString& l) { return l.trimmed() == start; });
    if (first == lines.cend())
        return rows;
    bool replaced = false;
    // Without an end marker the region runs to the last line.
    for (auto it = first + 1; it != lines.cend() && it->trimmed() != end; ++it) {
        QList<qint32> row(columns, 0);
        const QStringList items = it->trimmed().split(QLatin1Char('|'));
        // Extra items are allowed, missing ones are not: with three columns "12|40|41|9" gives 12,
        // 40, 41, while "12|40" is skipped.
        bool usable = items.size() >= columns;
        for (int k = 0; usable && k < columns; ++k) {
            const auto v = parseWholeNumber(items[k]);
            usable = v.has_value();
            if (usable)
                row[k] = *v;
        }
        // A row that is not a list of numbers cannot match a code; skip it.
        if (!usable)
            continue;
        if (!replaced) {
            rows[0] = row;
            replaced = true;
        } else {
            rows.append(row);
        }
    }
    return rows;
}

} // namespace

QString firmwareNameHex(const QByteArray& name)
{
    // Cutting to 28 bytes first keeps the padding count from going negative. "KT305 Marlix HW3_INJ
    // " has 21 bytes with its final space, so 7 NULs follow.
    QByteArray field = name.left(FirmwareNameBytes);
    field.append(QByteArray(FirmwareNameBytes - field.size(), '\0'));
    return BytesToHex(field);
}

FirmwareNameTableType DefaultFirmwareNameTable()
{
    // The space that ends each name is part of the field and appears in the hex text before the
    // padding; trimming it would give a different name.
    return {{
        {firmwareNameHex("KT305 Marlix HW3_INJ "), QStringLiteral("0")},
        {firmwareNameHex("KT305 ZntraNew HW3_INJ "), QStringLiteral("0")},
        {firmwareNameHex("KT311 Zn4ObdPerc HW5_INJ "), QStringLiteral("0")},
        {firmwareNameHex("KT311 Zn4NOObdPerc HW5_INJ "), QStringLiteral("0")},
        {firmwareNameHex("KT311 TorvObdPerc 48P_INJ "), QStringLiteral("1")},
        {firmwareNameHex("KT311 TorvNOObdPerc 48P_INJ "), QStringLiteral("1")},
    }};
}

std::optional<qint32> parseWholeNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Qt also accepts "inf" and "nan" as numbers. A NaN would pass both range comparisons below
    // and reach a cast that is undefined for it.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Rounded before the range check, so the check sees the value that is cast: "2147483647.4"
    // becomes the largest qint32, while "2147483647.5" goes to 2147483648 and gives nothing.
    const double r = roundHalfEven(v);
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(r);
}

std::optional<qint32> parseHexNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    bool ok = false;
    const quint32 v = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The eight digits are taken as a bit pattern, so "FFFFFFFF" gives -1 and "103" gives 259.
    return static_cast<qint32>(v);
}

QStringList LoadConfigurationLines(const QString& path, Clock& clock, UserPrompts& prompts)
{
    const std::optional<QStringList> lines = ReadDataFileLines(path, clock, prompts);
    if (!lines)
        return {NoConfigurationLines};
    return *lines;
}

void LoadConfigurationKeys(const QStringList& lines, ConfigData& c)
{
    // Set before the scan, so an absent or unusable key leaves the default and values of an
    // earlier load do not linger in these settings.
    c.FirmwareNameTable = DefaultFirmwareNameTable();
    c.ObdAdaptivePreset = DefaultObdAdaptivePreset;
    c.MapAdaptivePreset = DefaultMapAdaptivePreset;
    c.LowPressureConfigCodes = {3, 10, 11, 12};
    c.NewHw3Threshold = 0x103;
    c.InstallerLogThreshold = 0x104;
    c.SecondGenHw5Threshold = 0x300;
    c.EasyPowerSmoothIndex = 25;
    c.EasyPowerSmoothDefault = 9;
    c.MinInjPedestalGasExitUs = 250;
    c.MinInjPedestalChangeoverUs = 750;

    // Keys are compared exactly, without trimming, unlike the translation markers: a key followed
    // by a space is not recognised. Value lines are not skipped either; they are compared with the
    // keys in their turn.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == QLatin1String("[VER NEW HW3]")) {
            readHexThreshold(lines, i, c.NewHw3Threshold);
        } else if (line == QLatin1String("[VER DATI IN]")) {
            readHexThreshold(lines, i, c.InstallerLogThreshold);
        } else if (line == QLatin1String("[VER 2ND GEN HW5]")) {
            readHexThreshold(lines, i, c.SecondGenHw5Threshold);
        } else if (line == QLatin1String("[CFGLOWPRESS]")) {
            if (const auto value = lineAt(lines, i + 1))
                if (const auto codes = parseNumberList(*value))
                    c.LowPressureConfigCodes = *codes;
        } else if (line == QLatin1String("[IndicePuntamentoSmussoPotenzaEasy]")) {
            readDecimal(lines, i + 1, c.EasyPowerSmoothIndex);
            readDecimal(lines, i + 2, c.EasyPowerSmoothDefault);
        } else if (line == QLatin1String("[Piedistallo Tempo Inj minimo us]")) {
            // The values used stand on the third and fourth lines after the key; the two lines
            // before them are not read here.
            readDecimal(lines, i + 3, c.MinInjPedestalGasExitUs);
            readDecimal(lines, i + 4, c.MinInjPedestalChangeoverUs);
        } else if (line == QLatin1String("[SetDeffoOBD]")) {
            readAdaptivePreset(lines, i, c.ObdAdaptivePreset);
        } else if (line == QLatin1String("[SetDeffoMAP]")) {
            readAdaptivePreset(lines, i, c.MapAdaptivePreset);
        } else if (line == QLatin1String("[DiscrepanzaSensore]")) {
            readDecimal(lines, i + 1, c.SensorDiscrepancyMode);
        } else {
            for (int k = 0; k < FirmwareNameCount; ++k)
                if (line == FirmwareNameKeys[k])
                    readFirmwareName(lines, i, c.FirmwareNameTable[k]);
        }
    }
}

void LoadSmoothingFactors(const QStringList& lines, ConfigData& c)
{
    c.LambdaSmoothing = 10;
    c.PressureSmoothing = 10;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QLatin1String("[K_Lambda]"))
            readDecimal(lines, i + 1, c.LambdaSmoothing);
        else if (lines[i] == QLatin1String("[K_Pressure]"))
            readDecimal(lines, i + 1, c.PressureSmoothing);
    }
    // Clamped after the scan, so the limit applies to whichever value came last: 0 becomes 1 and
    // 25 becomes 10.
    c.LambdaSmoothing = std::clamp(c.LambdaSmoothing, 1, 10);
    c.PressureSmoothing = std::clamp(c.PressureSmoothing, 1, 10);
}

void LoadSmoothingFactors(const QStringList& lines, ConfigData& c, LinkData& link)
{
    LoadSmoothingFactors(lines, c);
    // Before the block list is filled there is no live-data block to copy, and FilteredLive stays
    // as it was.
    if (link.EcuBlocks.size() > EcuBlockIndex::LiveData)
        link.FilteredLive = link.EcuBlocks[EcuBlockIndex::LiveData];
}

qint32 ReadInjectorCorrectionList(const QStringList& configLines, qint32 code, bool cng)
{
    const auto rows = readTranslationRows(configLines, QStringLiteral("[CorrInjSTART]"),
                                          QStringLiteral("[CorrInjEND]"), 3);
    // The first matching row wins, whereas for the keys the last occurrence does. With the row
    // "12|40|41", code 12 gives 40, or 41 for CNG, and an unlisted 13 stays 13.
    for (const auto& row : rows)
        if (row[0] == code)
            return cng ? row[2] : row[1];
    return code;
}

qint32 ReadConfigIndexList(const QStringList& configLines, qint32 code)
{
    const auto rows = readTranslationRows(configLines, QStringLiteral("[CfgIndexSTART]"),
                                          QStringLiteral("[CfgIndexEND]"), 2);
    // Works as in the injector lookup, with two columns: the first match wins, and an unlisted id
    // is returned unchanged.
    for (const auto& row : rows)
        if (row[0] == code)
            return row[1];
    return code;
}
