/*
 * Reads the trouble-code descriptions and the vehicle-information names, and keeps the user's
 * choice of monitored PIDs in a file. The two text readers build a new list, which replaces the
 * caller's table only when the file could be read. The selection is stored as positions in the PID
 * table, so that table has to be loaded before a selection is applied. The last two functions
 * decide from an entry's group mark and from block 19 whether monitoring is fixed or possible.
 */
#include "pages/scantool/scan_dictionaries.h"

#include "link/ecu_block.h"
#include "pages/scantool/scan_numbers.h"
#include "base/file_helpers.h"
#include "base/numbers.h"
#include "base/text_file.h"

#include <QFile>

namespace {

bool isHeaderLine(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

} // namespace

DtcDescriptions ReadDtcDescriptionText(const QString& content)
{
    DtcDescriptions kept;
    for (const QString& raw : SplitFileLines(content)) {
        if (kept.size() >= ScanListLimit)
            break;
        const QString line = raw.trimmed();
        // A line is kept when a blank follows its first five characters, as in "P0100 text"; other
        // lines are dropped.
        if (line.size() >= 6 && line[5] == QLatin1Char(' '))
            kept.append(line);
    }
    if (kept.isEmpty())
        kept.append(QString());
    return kept;
}

InfoTypeTable ReadInfoTypeText(const QString& content)
{
    InfoTypeTable table;
    for (const QString& raw : SplitFileLines(content)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (isHeaderLine(line)) {
            // Reading ends at the first header past the limit; going on would put that header's
            // names into the last kept entry.
            if (table.size() >= ScanListLimit)
                break;
            table.append(InfoTypeEntry {});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A name before the first entry has no entry to go to.
        if (equals < 0 || table.isEmpty() || !line.left(equals).startsWith(QLatin1String("NOME_")))
            continue;
        putFirstSlot(table.last().Names, line.mid(equals + 1));
    }
    return table;
}

void LoadDtcDescriptions(DtcDescriptions& table, const QString& path, UserPrompts& prompts)
{
    const auto content = FileExists(path) ? ReadScanTextFile(path) : std::nullopt;
    if (!content) {
        ShowScanFileNotFound(prompts, path);
        return;
    }
    table = ReadDtcDescriptionText(*content);
}

void LoadInfoTypes(InfoTypeTable& table, const QString& path, UserPrompts& prompts)
{
    const auto content = FileExists(path) ? ReadScanTextFile(path) : std::nullopt;
    if (!content) {
        ShowScanFileNotFound(prompts, path);
        return;
    }
    table = ReadInfoTypeText(*content);
}

void ApplyPidSelectionText(const QString& content, PidTable& table)
{
    for (const QString& line : SplitFileLines(content)) {
        const auto number = parseScanNumber(line, QLocale::c());
        if (!number)
            continue;
        const double index = roundHalfEven(*number);
        // The range is checked on the double, because converting one that is too large for the
        // index type is undefined.
        if (index >= 0.0 && index < static_cast<double>(table.size()))
            table[static_cast<qsizetype>(index)].Monitored = true;
    }
}

QString PidSelectionText(const PidTable& table)
{
    QString text;
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Supported starts out false, so it has to be set before saving or nothing is written.
        // Entries 0 and 2 give " 0 " and " 2 ", each on its own line.
        if (table[i].Monitored && table[i].Supported)
            text += QStringLiteral(" %1 \r\n").arg(i);
    }
    return text;
}

void ReadWritePidSelection(const QString& path, PidTable& table, int writeFlag)
{
    // 0 reads and any other value writes. Stored positions fit only a dictionary with the same
    // entry order.
    if (writeFlag == 0) {
        if (const auto content = ReadScanTextFile(path))
            ApplyPidSelectionText(*content, table);
        return;
    }
    (void)SaveFileBytes(path, PidSelectionText(table).toLatin1());
}

bool IsFixedPid(const PidEntry& entry)
{
    switch (entry.Pid) {
    case 3: case 4: case 6: case 7: case 8: case 9:
        return true;
    case 1:
        // PID 1 is fixed only as the head of a group, open or closed; its group members and a lone
        // PID 1 are not. ComputeGroupMarks therefore has to run first.
        return entry.GroupMark == PidGroupMark::HeadClosed || entry.GroupMark == PidGroupMark::HeadOpen;
    default:
        return false;
    }
}

bool CanMonitorPid(const EcuBlock& block19, const PidEntry& entry)
{
    if (IsFixedPid(entry))
        return true;
    for (int slot = 8; slot <= 15; ++slot) {
        const qint32 value = blockValueOr(block19, slot);
        // A slot that already holds the PID is enough: with no slot at 0 and one holding 12, an
        // entry for PID 12 passes and one for 13 does not.
        if (value == 0 || value == entry.Pid)
            return true;
    }
    return false;
}
