#pragma once

#include "link/param_patch.h"
#include "pages/scantool/pid_dictionary.h"
#include "pages/scantool/scan_grid.h"

#include <QList>

struct EcuBlock;

// Block 19 (PID monitor): slots 0..15, the supported-PID bitmap from 20.
inline constexpr int PidSlotCount = 16;
inline constexpr int FirstFreePidSlot = 8;
inline constexpr int SupportedPidBitmapStart = 20;

// The slot a PID always takes when monitored; -1 for the others.
int FixedPidSlot(int pid);

// Supported from the bitmap, Monitored and Slot from the slots.
void MarkSupportedPids(const EcuBlock& block19, PidTable& table);
// Rebuilds slots 0..15 of the local block from the Monitored flags (fixed
// PIDs in their slots, the others in 8..15 in table order) and makes the 16
// patch records; without any fixed PID record 7 still sets PID 1.
void AssignMonitoredSlots(EcuBlock& block19, PidTable& table, QList<ParamPatch>& patches);

enum class PidToggle { Unchanged, SwitchedOn, SwitchedOff, FixedRefused, NoFreeSlot };
// Switches the entry's monitoring (index -1 or outside: no flag changes),
// then rebuilds the slots in every case.
PidToggle ToggleMonitoredPid(EcuBlock& block19, PidTable& table, qsizetype index, QList<ParamPatch>& patches);

enum class PidGridView { Selection, Monitored, Supported };
struct PidGridHeader {
    QString pid;  // column 0
    QString name; // column 1
};
// Lays the grid out for the view: a row per listed entry, column 3 its index.
void FillPidGrid(ScanGrid& grid, const PidTable& table, PidGridView view, qint32 languageColumn,
                 const PidGridHeader& header);
// The table index a row's hidden column holds; -1 when it holds none.
qsizetype PidIndexOfRow(const ScanGrid& grid, int row, qsizetype tableSize);
// The picture column 2 of the selection view shows for the entry.
ScanPicture SelectionPicture(const PidEntry& entry);
