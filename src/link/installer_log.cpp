/*
 * Keeps the installer log, a fixed set of slots, in step with its byte form in an ECU block.
 * Decoding turns the block values into entries; appending or erasing changes the entries and then
 * rebuilds Block17Patches, which is only prepared here and not sent. A new record replaces a
 * related recent one, else takes an empty slot, else the oldest. The functions ending in At take
 * the time as a parameter, and their wrappers supply the current time.
 */
#include "link/installer_log.h"

#include "link/ecu_block.h"
#include "link/ecu_frame.h"
#include "base/number_format.h"
#include "link/link_context.h"

namespace {

// A field the block does not have reads as an erased byte, so a short block
// decodes as empty records instead of being read past its end.
quint8 blockByte(const QList<qint32>& values, int k)
{
    return static_cast<quint8>((k < values.size() ? values[k] : 0xFF) & 0xFF);
}

// Going through an unsigned byte keeps characters above 127 at their Latin-1 code instead of
// sign-extending them.
QString pcCodeOfBytes(const QByteArray& bytes)
{
    QString code;
    for (char c : bytes)
        code.append(QChar(static_cast<quint8>(c)));
    return code;
}

// Exactly eight characters: shorter codes are padded with blanks, longer cut.
QByteArray pcCodeBytes(const QString& code)
{
    QByteArray bytes;
    for (int i = 0; i < InstallerLogPcCodeLength; ++i)
        bytes.append(static_cast<char>(i < code.size() ? code[i].unicode() & 0xFF : ' '));
    return bytes;
}

// Layout: eight code bytes, then year, month, day, hour, minute and type in bytes 8 to 13, and the
// checksum over those fourteen in byte 14. ChecksumValid is not stored; the checksum is computed
// anew each time.
QByteArray recordBytes(const InstallerLogEntry& entry)
{
    QByteArray record = pcCodeBytes(entry.PcCode);
    for (std::int32_t field : {entry.Year, entry.Month, entry.Day, entry.Hour, entry.Minute, entry.Type})
        record.append(static_cast<char>(field & 0xFF));
    record.append(static_cast<char>(ComputeXorChecksum(record)));
    return record;
}

// Must follow each change to the entries, or the patches would still describe the old log.
void encodeInto(InstallerLogData& data)
{
    data.Block17Patches = installerLogPatches(encodeInstallerLog(data.InstallerLog));
}

} // namespace

std::array<InstallerLogEntry, InstallerLogSlots> decodeInstallerLog(const QList<qint32>& blockValues)
{
    std::array<InstallerLogEntry, InstallerLogSlots> log {};
    for (int r = 0; r < InstallerLogSlots; ++r) {
        QByteArray b;
        for (int k = 0; k < InstallerLogRecordLength; ++k)
            b.append(static_cast<char>(blockByte(blockValues, InstallerLogRecordLength * r + k)));
        auto at = [&](int k) { return static_cast<std::int32_t>(static_cast<quint8>(b[k])); };

        InstallerLogEntry& e = log[r];
        e.PcCode = pcCodeOfBytes(b.left(InstallerLogPcCodeLength));
        e.Year = ClampToRange(at(8), 0, 255);
        e.Month = ClampToRange(at(9), 1, 12);
        e.Day = ClampToRange(at(10), 1, 31);
        e.Hour = ClampToRange(at(11), 0, 23);
        e.Minute = ClampToRange(at(12), 0, 59);
        e.Type = at(13);
        // Checked on the raw bytes, not on the clamped fields, so it shows whether the record
        // arrived intact. A record that fails keeps its code and time but counts as empty.
        e.ChecksumValid = ComputeXorChecksum(b.left(14)) == static_cast<quint8>(b[14]);
        if (!e.ChecksumValid)
            e.Type = InstallerLogTypeEmpty;
    }
    return log;
}

QByteArray encodeInstallerLog(const std::array<InstallerLogEntry, InstallerLogSlots>& log)
{
    QByteArray block;
    for (const InstallerLogEntry& entry : log)
        block.append(recordBytes(entry));
    return block;
}

// Makes a patch for every byte of the block, changed or not, with the byte's position as its
// index.
QList<ParamPatch> installerLogPatches(const QByteArray& block)
{
    QList<ParamPatch> patches;
    for (int k = 0; k < block.size(); ++k)
        patches.append(ParamPatch {static_cast<quint8>(block[k]), k, 0});
    return patches;
}

void ConvertInstallerLog(LinkContext& state, bool decode)
{
    InstallerLogData& data = state.installerLog;
    if (!decode) {
        encodeInto(data);
        return;
    }
    // A block list too short to contain the log gives no values, which decodes to empty records in
    // all slots.
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const QList<qint32> values =
        EcuBlockIndex::InstallerLog < blocks.size() ? blocks[EcuBlockIndex::InstallerLog].Values : QList<qint32>();
    data.InstallerLog = decodeInstallerLog(values);
}

InstallerLogEntry makeInstallerLogEntry(const QString& pcCode, const QDateTime& now, std::int32_t type,
                                        bool checksumValid)
{
    const QDate date = now.date();
    const QTime time = now.time();
    InstallerLogEntry e;
    e.PcCode = QString::fromLatin1(pcCodeBytes(pcCode));
    // The record keeps the year in one byte.
    e.Year = ClampToRange(date.year() - 2000, 0, 255);
    e.Month = date.month();
    e.Day = date.day();
    e.Hour = time.hour();
    e.Minute = time.minute();
    e.Type = type;
    e.ChecksumValid = checksumValid;
    return e;
}

// Months and days count from 1, hence the factors 13 and 32. Year 23, March 15, 10:30 gives
// 13938390. The key orders times correctly, but differences equal minutes only within one month.
// Year 255 still fits in 32 bits.
std::int32_t InstallerLogOrderKey(const InstallerLogEntry& entry)
{
    return (((entry.Year * 13 + entry.Month) * 32 + entry.Day) * 24 + entry.Hour) * 60 + entry.Minute;
}

std::optional<int> FindNewestRecordOfType(const InstallerLogData& data, std::int32_t type)
{
    std::optional<int> newest;
    for (int slot = 0; slot < InstallerLogSlots; ++slot) {
        const InstallerLogEntry& e = data.InstallerLog[slot];
        if (e.Type != type)
            continue;
        // The strict comparison lets the lower slot win when two records carry the same time.
        if (!newest || InstallerLogOrderKey(e) > InstallerLogOrderKey(data.InstallerLog[*newest]))
            newest = slot;
    }
    return newest;
}

// Looks only at the newest record of the type: it must have the same code and be at most 60
// minutes older than the entry, so 10:30 can be reused until 11:30. On false, slot is left alone,
// which appendInstallerLogRecordAt relies on.
bool CheckRecordReuse(const InstallerLogData& data, const InstallerLogEntry& entry, int& slot)
{
    const std::optional<int> newest = FindNewestRecordOfType(data, entry.Type);
    if (!newest)
        return false;
    const InstallerLogEntry& n = data.InstallerLog[*newest];
    const bool reusable = pcCodeBytes(n.PcCode) == pcCodeBytes(entry.PcCode) && n.ChecksumValid &&
                          n.Type != InstallerLogTypeEmpty &&
                          InstallerLogOrderKey(n) + 60 >= InstallerLogOrderKey(entry);
    if (reusable)
        slot = *newest;
    return reusable;
}

// The first empty slot wins at once; only a full log gives up its oldest record.
int FindSlotForRecord(const InstallerLogData& data)
{
    int oldest = 0;
    for (int slot = 0; slot < InstallerLogSlots; ++slot) {
        const InstallerLogEntry& e = data.InstallerLog[slot];
        if (e.Type == InstallerLogTypeEmpty)
            return slot;
        if (InstallerLogOrderKey(e) < InstallerLogOrderKey(data.InstallerLog[oldest]))
            oldest = slot;
    }
    return oldest;
}

void appendInstallerLogRecordAt(InstallerLogData& data, std::int32_t type, const QDateTime& now)
{
    const InstallerLogEntry entry = makeInstallerLogEntry(data.PcCode, now, type, true);
    int slot = -1;
    // The first calibration record found is overwritten whatever its age or code, whereas other
    // types go through the reuse test.
    if (type == InstallerLogTypeCalibration) {
        for (int s = 0; s < InstallerLogSlots && slot < 0; ++s)
            if (data.InstallerLog[s].Type == InstallerLogTypeCalibration)
                slot = s;
    } else {
        CheckRecordReuse(data, entry, slot);
    }
    if (slot < 0)
        slot = FindSlotForRecord(data);
    data.InstallerLog[slot] = entry;
    encodeInto(data);
}

void eraseInstallerLogRecordAt(InstallerLogData& data, std::int32_t slot, const QDateTime& now)
{
    const InstallerLogEntry erased = makeInstallerLogEntry(data.PcCode, now, InstallerLogTypeEmpty, false);
    // Any slot number outside the log, such as -1, erases all records. Erased entries still carry
    // the current code and time; the type marks them empty.
    if (slot >= 0 && slot < InstallerLogSlots)
        data.InstallerLog[slot] = erased;
    else
        data.InstallerLog.fill(erased);
    encodeInto(data);
}

bool AppendInstallerLogRecord(LinkContext& state, std::int32_t type)
{
    appendInstallerLogRecordAt(state.installerLog, type, QDateTime::currentDateTime());
    return true;
}

bool EraseInstallerLogRecord(LinkContext& state, std::int32_t slot)
{
    eraseInstallerLogRecordAt(state.installerLog, slot, QDateTime::currentDateTime());
    return true;
}
