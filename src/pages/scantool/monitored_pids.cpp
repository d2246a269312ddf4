/*
 * Keeps three views of the monitored PIDs in step: the slots of the local ECU block, the flags of
 * the PID table and the rows of a grid. MarkSupportedPids reads block into table; a toggle then
 * changes one flag, and AssignMonitoredSlots writes the whole selection back to the block and into
 * patches. The grid is filled from the table afterwards, and a hidden column leads from a clicked
 * row back to its table entry. The flags decide on the way back, so they must be read from the
 * block before the first rebuild.
 */
#include "pages/scantool/monitored_pids.h"

#include "link/ecu_block.h"
#include "pages/scantool/scan_dictionaries.h"

#include <algorithm>
#include <array>

namespace {

bool pidSupported(const EcuBlock& block19, int pid)
{
    // The bitmap starts with PID 1; PID 0 would give a negative bit position.
    if (pid < 1 || pid > 255)
        return false;
    // The highest bit comes first. PID 12 gives byteIndex 1 and bit 4, so value 21 is tested with
    // mask 0x10.
    const int byteIndex = (pid - 1) / 8;
    const int bit = 7 - ((pid - 1) % 8);
    return (blockValueOr(block19, SupportedPidBitmapStart + byteIndex) & (1 << bit)) != 0;
}

void setSlotValue(EcuBlock& block19, int slot, qint32 pid)
{
    // A slot the block does not hold is left out, not created.
    if (hasBlockValue(block19, slot))
        block19.Values[slot] = pid;
}

} // namespace

int FixedPidSlot(int pid)
{
    switch (pid) {
    case 0x03: return 0;
    case 0x06: return 1;
    case 0x07: return 2;
    case 0x08: return 3;
    case 0x09: return 4;
    case 0x15: return 5;
    case 0x04: return 6;
    case 0x01: return 7;
    default: return -1;
    }
}

void MarkSupportedPids(const EcuBlock& block19, PidTable& table)
{
    for (PidEntry& entry : table) {
        entry.Supported = pidSupported(block19, entry.Pid);
        entry.Monitored = false;
        entry.Slot = -1;
        // An unsupported PID stays unmonitored even if a slot names it, so the next rebuild drops
        // it.
        if (!entry.Supported)
            continue;
        for (int slot = 0; slot < PidSlotCount; ++slot) {
            if (blockValueOr(block19, slot) == entry.Pid) {
                entry.Slot = slot;
                entry.Monitored = true;
                break;
            }
        }
    }
}

void AssignMonitoredSlots(EcuBlock& block19, PidTable& table, QList<ParamPatch>& patches)
{
    // Starts at zero, so slots nobody claims are written as 0 and old PIDs disappear.
    std::array<qint32, PidSlotCount> slotPids {};
    int nextFree = FirstFreePidSlot;
    bool fixedPlaced = false;
    for (PidEntry& entry : table) {
        if (!(entry.Monitored && entry.Supported)) {
            // Also clears a Monitored flag on an unsupported entry, keeping flags and slots
            // consistent.
            entry.Monitored = false;
            entry.Slot = -1;
            continue;
        }
        const int fixed = FixedPidSlot(entry.Pid);
        if (fixed >= 0) {
            slotPids[fixed] = entry.Pid;
            entry.Slot = fixed;
            fixedPlaced = true;
            continue;
        }
        // Entries with the same PID share one slot. The search skips the fixed slots, which were
        // handled above.
        const auto taken = std::find(slotPids.begin() + FirstFreePidSlot, slotPids.end(), static_cast<qint32>(entry.Pid));
        if (taken != slotPids.end()) {
            entry.Slot = static_cast<qint32>(taken - slotPids.begin());
        } else if (nextFree < PidSlotCount) {
            slotPids[nextFree] = entry.Pid;
            entry.Slot = nextFree++;
        } else {
            // All eight free slots are taken: the entry loses its flag, so the table shows only
            // what is really monitored.
            entry.Monitored = false;
            entry.Slot = -1;
        }
    }
    // Built anew with one record per slot in slot order, so a record's position equals its slot;
    // the replacement below relies on that.
    patches.clear();
    for (int s = 0; s < PidSlotCount; ++s) {
        setSlotValue(block19, s, slotPids[s]);
        patches.append(ParamPatch {slotPids[s], s, 0});
    }
    // Only the patch gets PID 1 here; slot 7 of the local block was already set to 0.
    if (!fixedPlaced)
        patches[FixedPidSlot(0x01)] = ParamPatch {0x01, FixedPidSlot(0x01), 0};
}

PidToggle ToggleMonitoredPid(EcuBlock& block19, PidTable& table, qsizetype index, QList<ParamPatch>& patches)
{
    PidToggle outcome = PidToggle::Unchanged;
    if (index >= 0 && index < table.size()) {
        PidEntry& entry = table[index];
        // Tested before the Monitored flag, so a fixed PID can be switched neither on nor off
        // here.
        if (IsFixedPid(entry)) {
            outcome = PidToggle::FixedRefused;
        } else if (entry.Monitored) {
            entry.Monitored = false;
            outcome = PidToggle::SwitchedOff;
        } else if (!CanMonitorPid(block19, entry)) {
            outcome = PidToggle::NoFreeSlot;
        } else if (entry.Supported) {
            entry.Monitored = true;
            outcome = PidToggle::SwitchedOn;
        }
    }
    // Runs for refusals and bad indexes too, so the caller gets a full patch list whatever the
    // outcome.
    AssignMonitoredSlots(block19, table, patches);
    return outcome;
}

ScanPicture SelectionPicture(const PidEntry& entry)
{
    if (IsFixedPid(entry))
        return entry.Monitored ? ScanPicture::FixedOn : ScanPicture::FixedOff;
    // A flag without a slot counts as off.
    return entry.Monitored && entry.Slot >= 0 ? ScanPicture::On : ScanPicture::Off;
}

void FillPidGrid(ScanGrid& grid, const PidTable& table, PidGridView view, qint32 languageColumn,
                 const PidGridHeader& header)
{
    // Taken before the reset changes the grid; the smaller of the two is the top row whichever way
    // the selection was drawn.
    const int topSelected = std::min(grid.row, grid.rowSel);
    switch (view) {
    case PidGridView::Selection: grid.reset({100, 750, 100, 0}); break;
    case PidGridView::Monitored: grid.reset({100, 600, 260, 0}); break;
    case PidGridView::Supported: grid.reset({100, 600, 300, 0}); break;
    }
    grid.setText(0, 0, header.pid);
    grid.setText(0, 1, header.name);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const PidEntry& entry = table[i];
        const bool listed = view == PidGridView::Monitored ? entry.Supported && entry.Monitored && entry.Slot >= 0
                                                           : entry.Supported;
        if (!listed)
            continue;
        // The old row count is the new row's index: with just the header present, the first entry
        // goes to row 1.
        const int r = grid.rowCount();
        grid.setRowCount(r + 1);
        grid.setText(r, 0, QString::number(entry.Pid) + QLatin1Char(' '));
        if (languageColumn >= 0 && languageColumn < entry.Names.size())
            grid.setText(r, 1, QLatin1Char(' ') + entry.Names[languageColumn]);
        // Unlisted entries get no row, so row numbers and table indexes drift apart; PidIndexOfRow
        // reads this column to get back.
        grid.setText(r, 3, QString::number(i));
        if (view == PidGridView::Supported)
            continue;
        ScanGridRow& row = grid.rows[r];
        if (entry.GroupMark == PidGroupMark::HeadClosed)
            row.groupPicture = ScanPicture::GroupClosed;
        else if (entry.GroupMark == PidGroupMark::HeadOpen)
            row.groupPicture = ScanPicture::GroupOpen;
        // Members of a closed group keep their row and index and are merely hidden.
        row.hidden = entry.GroupMark == PidGroupMark::MemberHidden;
        if (view == PidGridView::Selection && !row.hidden)
            row.markPicture = SelectionPicture(entry);
    }
    // Selection keeps its place across a refill, but never lands on the header row; the other
    // views start at the first entry.
    if (view == PidGridView::Selection)
        grid.selectRow(std::max(topSelected, 1), 2);
    else
        grid.selectRow(grid.rowCount() > 1 ? 1 : 0, grid.columnCount() - 1);
}

qsizetype PidIndexOfRow(const ScanGrid& grid, int row, qsizetype tableSize)
{
    bool ok = false;
    const qlonglong index = grid.text(row, 3).trimmed().toLongLong(&ok);
    // Text that is not a number clears ok, so such a row gives -1 instead of index 0.
    return ok && index >= 0 && index < tableSize ? static_cast<qsizetype>(index) : -1;
}
