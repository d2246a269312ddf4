#pragma once

#include "pages/scantool/pid_dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>

struct EcuBlock;
class UserPrompts;

// Kept lines of "DTC_DESC.ini", whole; never empty (one empty text when the
// file keeps no line).
using DtcDescriptions = QStringList;

// The name per language of one vehicle-information type; entry n - 1 is
// type n.
struct InfoTypeEntry {
    QStringList Names {QString()};
};
using InfoTypeTable = QList<InfoTypeEntry>;

// Both lists stop growing here; later lines and entries are ignored.
inline constexpr qsizetype ScanListLimit = 32768;

DtcDescriptions ReadDtcDescriptionText(const QString& content);
InfoTypeTable ReadInfoTypeText(const QString& content);

// A missing file shows "<path>: file not found" and keeps the table.
void LoadDtcDescriptions(DtcDescriptions& table, const QString& path, UserPrompts& prompts);
void LoadInfoTypes(InfoTypeTable& table, const QString& path, UserPrompts& prompts);

// "SelPar.ini": the indices of the entries both monitored and supported.
// Reading only sets Monitored; lines that are no index of the table are
// skipped. Errors are ignored both ways.
void ApplyPidSelectionText(const QString& content, PidTable& table);
QString PidSelectionText(const PidTable& table);
void ReadWritePidSelection(const QString& path, PidTable& table, int writeFlag);

// Entries whose monitoring the user cannot switch.
bool IsFixedPid(const PidEntry& entry);
// A fixed entry, or one of the free slots 8..15 of block 19 holds the PID or 0.
bool CanMonitorPid(const EcuBlock& block19, const PidEntry& entry);
