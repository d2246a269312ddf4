/*
 * Decides from the ECU's blocks and the waiting marks which request goes out next, which button
 * groups are on, and what the live column and the hidden fields contain. A click leaves a mark and
 * the ECU it was made from in ScanMarks; NextScanDispatch picks one mark, ScanDispatchOrigin gives
 * the ECU its request belongs to, and ClearScanMark removes the mark so that the next one gets its
 * turn. Nothing is kept between calls: blocks, marks, grid and PID table all belong to the caller.
 */
#include "pages/scantool/scan_tool_window.h"

#include "link/ecu_block.h"
#include "pages/scantool/monitored_pids.h"
#include "pages/scantool/pid_decoding.h"
#include "pages/scantool/scan_numbers.h"
#include "session/request_codes.h"

#include <limits>

namespace {

// The targets are the block-19 fields 52 to 59; the priorities lie in two separate runs, so they
// are listed one by one. Together they make the 14 patches of ParseHiddenFields.
constexpr int TargetFirst = 52;
constexpr int TargetCount = 8;
constexpr int PriorityFields[] = {16, 17, 18, 19, 60, 61};

qint32 value(const QList<EcuBlock>& blocks, int block, int index) { return tableValueOr(blocks, block, index); }

// Each test looks at a single bit. A settings value of 6 (binary 110) has the bit of 0x04 set and
// passes, while 3 (binary 011) does not.
bool obdOnAndKeyOn(const QList<EcuBlock>& blocks)
{
    return (value(blocks, EcuBlockIndex::Settings, 2) & 0x04) != 0
        && (value(blocks, EcuBlockIndex::LiveData, 37) & 0x01) != 0;
}

// The range of a block field by its type; any 32-bit value when unknown.
std::pair<qint64, qint64> fieldRange(const EcuBlock& block, int index)
{
    // An index past the type list gives an empty type, which matches none of the cases and ends at
    // the 32-bit range.
    const QString type = block.FieldTypes.value(index);
    if (type == QLatin1String("UB"))
        return {0, 255};
    if (type == QLatin1String("SB"))
        return {-128, 127};
    if (type == QLatin1String("UW"))
        return {0, 65535};
    if (type == QLatin1String("SW"))
        return {-32768, 32767};
    return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
}

// The first `count` items as whole numbers the fields hold; nothing when an
// item is missing or no such number.
std::optional<QList<qint32>> fieldItems(const QString& text, const EcuBlock& block, const QList<int>& fields)
{
    // Empty parts are kept, so two blanks in a row produce an empty item: "1  2" splits into "1",
    // "" and "2", and is refused if that item is among those needed. Items beyond the needed count
    // are ignored.
    const QStringList items = text.split(QLatin1Char(' '));
    if (items.size() < fields.size())
        return std::nullopt;
    QList<qint32> values;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& item = items[i];
        // toLongLong skips white space around a number by itself, so a tab or line break next to
        // the digits has to be caught by this comparison.
        bool ok = !item.isEmpty() && item.trimmed() == item;
        // Parsing in 64 bits lets a number such as 4294967296 reach the range check unchanged
        // instead of failing to fit. Every range lies within 32 bits, so the cast below loses
        // nothing.
        const qint64 number = ok ? item.toLongLong(&ok, 10) : 0;
        const auto [low, high] = fieldRange(block, fields[i]);
        if (!ok || number < low || number > high)
            return std::nullopt;
        values.append(static_cast<qint32>(number));
    }
    return values;
}

QList<int> targetFields()
{
    QList<int> fields;
    for (int i = 0; i < TargetCount; ++i)
        fields.append(TargetFirst + i);
    return fields;
}

// Uses the same single blank that fieldItems splits on, so the text can be parsed back with the
// same field list.
QString fieldText(const EcuBlock& block, const QList<int>& fields)
{
    QStringList items;
    for (int f : fields)
        items.append(QString::number(blockValueOr(block, f)));
    return items.join(QLatin1Char(' '));
}

} // namespace

// The order of the tests is the priority, with the block-19 writes ahead of all else. The marks
// are only read, so the same dispatch comes back until ClearScanMark is called: with grid and vin
// both set, Vin is returned only after Grid has been cleared.
std::optional<ScanDispatch> NextScanDispatch(const ScanMarks& m)
{
    if (m.grid)
        return ScanDispatch {ScanMark::Grid, REQ_WRITE_BLK19, true, false, true};
    if (m.target)
        return ScanDispatch {ScanMark::Target, REQ_WRITE_BLK19, true, false, true};
    if (m.freeze)
        return ScanDispatch {ScanMark::Freeze, REQ_SCAN_FREEZE_FRAME, false, true};
    if (m.errors)
        return ScanDispatch {ScanMark::Errors, REQ_SCAN_STORED_DTCS, false, true};
    if (m.hide)
        return ScanDispatch {ScanMark::Hide, REQ_SCAN_PENDING_DTCS, false, true};
    if (m.clearMil == 2)
        return ScanDispatch {ScanMark::ClearThroughBlock2, REQ_WRITE_BLK2, true, false, true};
    // Unlike the block writes, this clearing disables the window instead of showing the busy
    // banner, yet it still counts as a change and so goes to the ECU noted at the click.
    if (m.clearMil == 1)
        return ScanDispatch {ScanMark::ClearThroughService, REQ_SCAN_CLEAR_DTCS, false, true, true};
    if (m.vin)
        return ScanDispatch {ScanMark::Vin, REQ_SCAN_VEHICLE_INFO, false, true};
    return std::nullopt;
}

void ClearScanMark(ScanMarks& m, ScanMark mark)
{
    switch (mark) {
    case ScanMark::Grid: m.grid = false; break;
    case ScanMark::Target: m.target = false; break;
    case ScanMark::Freeze: m.freeze = false; break;
    case ScanMark::Errors: m.errors = false; break;
    case ScanMark::Hide: m.hide = false; break;
    // Both ways of clearing share one field, so ending either resets it to 0.
    case ScanMark::ClearThroughBlock2:
    case ScanMark::ClearThroughService: m.clearMil = 0; break;
    case ScanMark::Vin: m.vin = false; break;
    }
}

void NoteScanMarkOrigin(ScanMarks& marks, ScanMark mark, const ConnectedEcu& madeFrom)
{
    // The enum value is the array index. A new ScanMark therefore needs ScanMarkCount raised with
    // it, or this writes past the array.
    marks.madeFrom[std::size_t(mark)] = madeFrom;
}

// The result refers into marks or to connected, so it must not be kept longer than those arguments
// live.
const ConnectedEcu& ScanDispatchOrigin(const ScanMarks& marks, const ScanDispatch& next, const ConnectedEcu& connected)
{
    return next.changes ? marks.madeFrom[std::size_t(next.mark)] : connected;
}

bool ScanToolReady(const QList<EcuBlock>& blocks)
{
    return obdOnAndKeyOn(blocks) && value(blocks, EcuBlockIndex::ObdData, 1) != 11
        && value(blocks, EcuBlockIndex::ObdData, 0) >= 1;
}

bool ScanServicesAllowed(const QList<EcuBlock>& blocks) { return value(blocks, EcuBlockIndex::Settings, 0) == 0; }

ScanButtonGroups NextScanButtonGroups(const QList<EcuBlock>& blocks, const ScanButtonGroups& current)
{
    ScanButtonGroups next = current;
    // When not ready, both groups go off only if live was on. With live already off, services
    // stays as it was, even if it is on.
    if (!ScanToolReady(blocks)) {
        if (current.live)
            next = {false, false};
        return next;
    }
    next.live = true;
    // The two tests together leave services equal to allowed, whatever it was before.
    const bool allowed = ScanServicesAllowed(blocks);
    if (!allowed && current.services)
        next.services = false;
    if (allowed && !current.services)
        next.services = true;
    return next;
}

bool LiveValuesShown(const QList<EcuBlock>& blocks, qint32 view)
{
    // The protocol code is block 12's; block 14 parameter 1 is a timing.
    return view == ScanViewId::Pid && obdOnAndKeyOn(blocks) && value(blocks, EcuBlockIndex::ObdData, 1) != 11
        && value(blocks, EcuBlockIndex::ObdSettings3, 0) > 0;
}

void FillLiveValues(ScanGrid& grid, const PidTable& table, const EcuBlock& block18, qint32 languageColumn,
                    const QLocale& locale)
{
    for (int r = 1; r < grid.rowCount(); ++r) {
        // Rows that stand for no table entry give a negative index and keep their text.
        const qsizetype index = PidIndexOfRow(grid, r, table.size());
        if (index < 0)
            continue;
        const qint32 slot = table[index].Slot;
        // Each slot takes four values of block 18, starting at index 3: slot 0 reads 3 to 6, slot
        // 1 reads 7 to 10, slot 2 reads 11 to 14. Only the low byte of each is used.
        const auto byte = [&](int k) { return static_cast<quint8>(blockValueOr(block18, 4 * slot + k) & 0xFF); };
        // An entry without a slot is shown from four zero bytes; a negative slot must not reach
        // the index calculation.
        const QByteArray raw = slot < 0 ? PidRawValue(0, 0, 0, 0) : PidRawValue(byte(3), byte(4), byte(5), byte(6));
        grid.setText(r, 2, PidDisplayText(table, index, raw, languageColumn, locale));
    }
}

QString TargetFieldText(const EcuBlock& block19) { return fieldText(block19, targetFields()); }

QString PriorityFieldText(const EcuBlock& block19)
{
    return fieldText(block19, QList<int>(std::begin(PriorityFields), std::end(PriorityFields)));
}

HiddenFieldError ParseHiddenFields(const QString& target, const QString& priority, const EcuBlock& block19,
                                   QList<ParamPatch>& patches)
{
    const QList<int> priorityFields(std::begin(PriorityFields), std::end(PriorityFields));
    // Both texts are parsed before patches is touched, so a refusal leaves the caller's list as it
    // was. If both are wrong, Target is reported.
    const auto targets = fieldItems(target, block19, targetFields());
    if (!targets)
        return HiddenFieldError::Target;
    const auto priorities = fieldItems(priority, block19, priorityFields);
    if (!priorities)
        return HiddenFieldError::Priority;
    // Earlier contents are dropped; the eight targets come first, then the six priorities in the
    // order of PriorityFields.
    patches.clear();
    for (int i = 0; i < TargetCount; ++i)
        patches.append(ParamPatch {(*targets)[i], TargetFirst + i, 0});
    for (qsizetype i = 0; i < priorityFields.size(); ++i)
        patches.append(ParamPatch {(*priorities)[i], priorityFields[i], 0});
    return HiddenFieldError::None;
}

bool ToggleGroup(PidTable& table, qsizetype headIndex)
{
    if (headIndex < 0 || headIndex >= table.size())
        return false;
    PidEntry& head = table[headIndex];
    if (head.GroupMark != PidGroupMark::HeadClosed && head.GroupMark != PidGroupMark::HeadOpen)
        return false;
    head.GroupMark = head.GroupMark == PidGroupMark::HeadClosed ? PidGroupMark::HeadOpen : PidGroupMark::HeadClosed;
    const bool open = head.GroupMark == PidGroupMark::HeadOpen;
    // Members are found by sharing the head's Pid, wherever they stand in the table. The head
    // matches too, but its mark is neither of the member marks, so it is left alone. Only the
    // table changes here; the grid is not touched.
    for (PidEntry& e : table) {
        if (e.Pid != head.Pid)
            continue;
        if (open && e.GroupMark == PidGroupMark::MemberHidden)
            e.GroupMark = PidGroupMark::MemberShown;
        else if (!open && e.GroupMark == PidGroupMark::MemberShown)
            e.GroupMark = PidGroupMark::MemberHidden;
    }
    return true;
}
