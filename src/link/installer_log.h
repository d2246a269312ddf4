#pragma once

#include "link/installer_log_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

struct LinkContext;

// The installer log in block 17: eight 15-byte records (PC code, year - 2000,
// month, day, hour, minute, type, XOR of the 14 bytes before it).

// Decode true fills InstallerLog from block 17's decoded values; decode false
// encodes InstallerLog into Block17Patches.
void ConvertInstallerLog(LinkContext& state, bool decode);

// Puts a new entry of the type, stamped with PcCode and the local time now,
// into its slot by the append rule, and encodes the log. Always true.
bool AppendInstallerLogRecord(LinkContext& state, std::int32_t type);
// Empties slot 0..7, or every slot for any other value, with records of type
// 255 stamped with PcCode and now; encodes the log. Always true.
bool EraseInstallerLogRecord(LinkContext& state, std::int32_t slot);

// The pieces, with the time given.
std::array<InstallerLogEntry, InstallerLogSlots> decodeInstallerLog(const QList<qint32>& blockValues);
QByteArray encodeInstallerLog(const std::array<InstallerLogEntry, InstallerLogSlots>& log);
QList<ParamPatch> installerLogPatches(const QByteArray& block);
InstallerLogEntry makeInstallerLogEntry(const QString& pcCode, const QDateTime& now, std::int32_t type,
                                        bool checksumValid);
void appendInstallerLogRecordAt(InstallerLogData& data, std::int32_t type, const QDateTime& now);
void eraseInstallerLogRecordAt(InstallerLogData& data, std::int32_t slot, const QDateTime& now);

// Minutes-like order key; a greater key is newer.
std::int32_t InstallerLogOrderKey(const InstallerLogEntry& entry);
// The slot of the newest entry of the type (lowest slot among equal keys).
std::optional<int> FindNewestRecordOfType(const InstallerLogData& data, std::int32_t type);
// True, with the slot, when the new entry takes the place of the newest entry
// of its type: same PC code, valid, not empty, at most 60 key minutes older.
bool CheckRecordReuse(const InstallerLogData& data, const InstallerLogEntry& entry, int& slot);
// The first empty slot (type 255), else the one with the smallest key.
int FindSlotForRecord(const InstallerLogData& data);
