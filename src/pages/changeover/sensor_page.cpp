/*
 * Converts between configuration lines, ECU block values and the sensor page's drop-down choices.
 * Scanned lines and type tables become list items, a refresh turns stored values into item
 * positions, and a picked item becomes parameter records for one block. The lists have to be
 * filled before a refresh is planned, because several selections are found by searching the item
 * texts. The functions keep no state: the caller holds the lists and pressure tables and passes
 * the same ones to refresh and edit, so that positions match.
 */
#include "pages/changeover/sensor_page.h"

#include "config/load_checks.h"
#include "pages/dashboard/number_text.h"
#include "pages/changeover/level_sensor.h"
#include "pages/changeover/list_selection.h"
#include "base/numbers.h"
#include "config/type_tables.h"

#include <cmath>

namespace {

using C = SensorCombo;

// Positions in the block list that the refresh reads from; writes take theirs from blockOf.
constexpr int GasParameters = 3;
constexpr int Engine = 12;
constexpr int Temperatures = 15;
constexpr int ObdLoad = 20;

// The bits sit in different values: turbo and end of gas in block 3 value 33, the MultiAir mode
// and fast sound in block 3 value 50, the minimum temperature in block 15 value 5 and the OBD load
// in block 20 value 0.
constexpr qint32 TurboFlag = 0x40;
constexpr qint32 EndOfGasFlag = 0x80;
constexpr qint32 MultiAirSecondMode = 0x10;
constexpr qint32 FastSoundFlag = 0x20;
constexpr qint32 MinTempFlag = 0x02;
constexpr qint32 ObdLoadFlag = 0x04;

const QString PressureKey = QStringLiteral("[Tipo sensore pressione]");
const QString PressureFullKey = QStringLiteral("[Tipo sensore pressione full]");

// An empty line gives no items here, whereas split alone would return one empty item.
QStringList splitItems(const QString& line)
{
    if (line.isEmpty())
        return {};
    return line.split(QLatin1Char('|'));
}

// The pieces of a value line; with a divisor a numeric piece shows divided.
QStringList listFromLine(const QString& line, double divisor, const QString& sep)
{
    // A divisor of 0 means the pieces are shown as written. With 1000, a piece "1500" shows as 1.5
    // in the given separator, and a piece that is no number stays unchanged.
    QStringList items = splitItems(line);
    if (divisor == 0)
        return items;
    for (QString& item : items)
        if (const std::optional<double> x = listItemNumber(item, sep))
            item = NumberText(*x / divisor, sep);
    return items;
}

// One key whose following line fills one combo. The divisor here must match the factor that the
// combo's refresh and edit use, or the shown number and the stored one drift apart.
struct SensorListKey {
    const char* key;
    C combo;
    double divisor;
    bool offFirst; // entry 19 in front
};

const SensorListKey listKeys[] {
    {"[Pressione di fine gas bar]", C::SwtchBar, 1000, false},
    {"[Tempo di fine gas ms]", C::SwtchDelayPress, 1000, false},
    {"[CmbMinTempGas]", C::MinTempGas, 0, true},
    {"[CmbDeltaMinTempGas]", C::DeltaMinTempGas, 0, false},
    {"[CmbSlowingTime]", C::SlowingTime, 0, false},
};

QStringList pressureNames(const QList<PressureSensorType>& types)
{
    QStringList names;
    for (const PressureSensorType& t : types)
        names.append(t.Name);
    return names;
}

// A missing table gives an empty list, so the search in it returns -1 and the combo shows no
// selection instead of keeping its old one.
QList<qint32> pressureCodes(const QList<PressureSensorType>* types)
{
    QList<qint32> codes;
    if (types)
        for (const PressureSensorType& t : *types)
            codes.append(t.Code);
    return codes;
}

// The block position and the value's presence are both checked before indexing, so a short block
// list or a partly filled block gives nothing and the combo is left as it is.
std::optional<qint32> blockValue(const QList<EcuBlock>& blocks, int block, int index)
{
    if (block < 0 || block >= blocks.size() || !hasBlockValue(blocks[block], index))
        return std::nullopt;
    return blocks[block].Values[index];
}

// Any set bit of the mask gives item 1, which relies on the two-state lists having the off text at
// item 0.
std::optional<int> onOff(std::optional<qint32> v, qint32 mask)
{
    if (!v)
        return std::nullopt;
    return (*v & mask) ? 1 : 0;
}

SensorEdit nothing() { return {}; }

// The record carries 0 or 1 together with the mask, not the mask itself as the value. Any item
// other than 1, including -1 for no selection, writes 0.
SensorEdit bitEdit(int item, int index, qint32 mask)
{
    return block3Edit({{item == 1 ? 1 : 0, index, mask}});
}

// "0.15" is written as 150. The product is checked against the 32-bit limit before rounding, and
// rounding rather than truncating keeps a product such as 149.99999 from losing a step.
SensorEdit thousandsEdit(const QString& item, const QString& sep, int index)
{
    const std::optional<double> x = listItemNumber(item, sep);
    if (!x || std::fabs(*x * 1000.0) > 2147483647.0)
        return nothing();
    return block3Edit({{roundHalfEvenToInt(*x * 1000.0), index, 0}});
}

std::optional<qint32> wholeItem(const QString& item, const QString& sep)
{
    const std::optional<double> x = listItemNumber(item, sep);
    if (!x || std::fabs(*x) > 2147483647.0)
        return std::nullopt;
    // The fraction is cut off, so "7.9" gives 7, unlike the rounding in thousandsEdit. The limit
    // check above keeps the cast defined.
    return qint32(std::trunc(*x));
}

SensorEdit block15Edit(QList<ParamPatch> patches)
{
    SensorEdit e;
    e.target = SensorTarget::Block15;
    e.patches = std::move(patches);
    return e;
}

// The single mapping from target to block, shared by request, writes and sensorEditFits. A new
// target needs its case here, otherwise it yields -1 and writes returns nothing.
int blockOf(SensorTarget target)
{
    switch (target) {
    case SensorTarget::Block3: return EcuBlockIndex::GasParameters;
    case SensorTarget::Block12: return EcuBlockIndex::ObdData;
    case SensorTarget::Block15: return EcuBlockIndex::ExtendedSettings;
    default: return -1;
    }
}

} // namespace

qint32 SensorEdit::request() const { return blockWriteRequest(blockOf(target)); }

QList<BlockPatches> SensorEdit::writes() const
{
    const int block = blockOf(target);
    if (block < 0)
        return {};
    return {BlockPatches {block, patches}};
}

bool sensorEditFits(const SensorEdit& edit, const QList<EcuBlock>& blocks)
{
    // An edit without a target writes nothing, so it counts as fitting. This also keeps the -1
    // from blockOf out of the index below.
    if (edit.target == SensorTarget::None)
        return true;
    const int block = blockOf(edit.target);
    // A block beyond the end of the list is passed on as a null pointer rather than indexed.
    return patchesFit(block < blocks.size() ? &blocks[block] : nullptr, edit.patches);
}

SensorEdit block3Edit(QList<ParamPatch> patches)
{
    SensorEdit e;
    e.target = SensorTarget::Block3;
    e.patches = std::move(patches);
    return e;
}

// ---- lists ----

SensorListFill scanSensorLists(const QStringList& lines, const QString& sep, const QString& entry19,
                               bool fullTableExists)
{
    SensorListFill fill;
    // Starts from the caller's state and turns true once a full key has been read. Until then each
    // normal key also refreshes the full table; afterwards a later normal key leaves it alone.
    bool fullExists = fullTableExists;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == PressureKey) {
            const auto types = PressureSensorTypesAfterKey(lines, i);
            if (types)
                fill.pressure = *types;
            else
                ++fill.errors;
            // While no full table exists, a failed normal key counts two errors, one for each
            // table it should have filled.
            if (!fullExists) {
                if (types)
                    fill.pressureFull = *types;
                else
                    ++fill.errors;
            }
            continue;
        }
        if (line == PressureFullKey) {
            if (const auto types = PressureSensorTypesAfterKey(lines, i)) {
                fill.pressureFull = *types;
                fullExists = true;
            } else {
                ++fill.errors;
            }
            continue;
        }
        for (const SensorListKey& k : listKeys) {
            if (line != QLatin1String(k.key))
                continue;
            // A key on the last line has no value line to read, so it counts one error and its
            // list stays unfilled.
            if (i + 1 >= lines.size()) {
                ++fill.errors;
                break;
            }
            QStringList items = listFromLine(lines[i + 1], k.divisor, sep);
            // The off text is added after scaling, so it is never divided, and the configured
            // values begin at item 1.
            if (k.offFirst)
                items.prepend(entry19);
            // Assignment replaces an earlier result, so the last occurrence of a key decides the
            // list.
            fill.scanned[sensorSlot(k.combo)] = items;
            break;
        }
    }
    return fill;
}

void fillFixedSensorLists(SensorLists& lists, const SensorListInput& input, const QList<PressureSensorType>& pressure,
                          const QList<PressureSensorType>& pressureFull)
{
    // Item 0 must be the off text and item 1 the on text, as onOff and bitEdit use these positions
    // as the bit's state.
    for (C c : {C::Turbo, C::FineGas, C::AbilGasFastSound})
        lists[sensorSlot(c)] = {input.entry19, input.entry18};
    // Without a configuration the three type lists keep their previous items.
    if (input.config) {
        lists[sensorSlot(C::TipoLev0)] = TypeTableComboItems(input.config->GasLevelSensorTypes);
        lists[sensorSlot(C::TipoLev1)] = TypeTableComboItems(input.config->SecondGasLevelSensorTypes);
        lists[sensorSlot(C::TipoSensTemp)] = TypeTableComboItems(input.config->TemperatureSensorTypes);
    }
    // Names stay in table order without filtering, because editPressureSensor uses the picked
    // position directly as the table index.
    lists[sensorSlot(C::TipoSensMap)] = pressureNames(pressure);
    lists[sensorSlot(C::TipoSensMapFull)] = pressureNames(pressureFull);
}

// ---- refresh ----

SensorRefreshPlan planSensorRefresh(const SensorLists& lists, const SensorRefreshInput& input)
{
    SensorRefreshPlan plan {};
    if (!input.blocks)
        return plan;
    const QList<EcuBlock>& blocks = *input.blocks;
    const QString& sep = input.decimalSeparator;
    const auto b3 = [&](int i) { return blockValue(blocks, GasParameters, i); };
    const auto list = [&](C c) -> const QStringList& { return lists[sensorSlot(c)]; };

    if (input.config && GasParameters < blocks.size()) {
        // Only one of the two level combos gets a selection, and this test has to agree with the
        // table choice in levelTypesOfEcu.
        const bool second = input.hardwareGeneration == 1 || input.hardwareGeneration == 2;
        const QList<TypeRecord>& types = levelTypesOfEcu(*input.config, input.hardwareGeneration);
        if (const std::optional<int> type = currentLevelType(types, blocks[GasParameters]))
            plan[sensorSlot(second ? C::TipoLev1 : C::TipoLev0)] = *type;
    }
    plan[sensorSlot(C::Turbo)] = onOff(b3(33), TurboFlag);
    plan[sensorSlot(C::FineGas)] = onOff(b3(33), EndOfGasFlag);
    plan[sensorSlot(C::AbilGasFastSound)] = onOff(b3(50), FastSoundFlag);
    // The items are in thousandths scaled down, so the stored value is divided here: 150 looks for
    // the first item of at least 0.15. A value between two items of an ascending list selects the
    // higher one.
    if (const auto v = b3(39))
        plan[sensorSlot(C::SwtchBar)] = firstItemAtLeast(list(C::SwtchBar), double(*v) / 1000.0, sep);
    // Here the item is scaled up instead: a stored 1500 matches the item "1.5". Both sides must
    // use the same factor as the scan's divisor.
    if (const auto v = b3(40))
        plan[sensorSlot(C::SwtchDelayPress)] = firstItemAtLeast(list(C::SwtchDelayPress), double(*v), sep, 1000.0);
    if (const auto v = b3(46); v && input.config) {
        // The position of the last matching entry, whatever its key's number.
        QList<qint32> codes;
        for (const TypeRecord& t : input.config->TemperatureSensorTypes)
            codes.append(t.Values[2]);
        // Compares the same Values[2] that editTemperatureSensor writes, so a written pick is
        // found again. If several types share a code, the last one is shown.
        plan[sensorSlot(C::TipoSensTemp)] = lastIndexWithCode(codes, *v);
    }
    if (const auto v = b3(47)) {
        // One stored code drives both pressure combos, and each position is looked up in its own
        // table because the tables may differ.
        plan[sensorSlot(C::TipoSensMap)] = lastIndexWithCode(pressureCodes(input.pressure), *v);
        plan[sensorSlot(C::TipoSensMapFull)] = lastIndexWithCode(pressureCodes(input.pressureFull), *v);
    }
    const auto b15flags = blockValue(blocks, Temperatures, 5);
    const auto b15min = blockValue(blocks, Temperatures, 3);
    // A clear flag selects the off item whatever temperature is stored, even when value 3 is
    // missing. Without the flags value neither branch runs and the combo keeps its item.
    if (b15flags && !(*b15flags & MinTempFlag))
        plan[sensorSlot(C::MinTempGas)] = 0;
    else if (b15flags && b15min)
        plan[sensorSlot(C::MinTempGas)] = firstItemEqual(list(C::MinTempGas), double(*b15min), sep, 1.0, 1);
    if (const auto v = blockValue(blocks, Temperatures, 4))
        plan[sensorSlot(C::DeltaMinTempGas)] = firstItemEqual(list(C::DeltaMinTempGas), double(*v), sep);
    // The block holds a code, not a time, so it is converted before the search: code 2 stands for
    // 15 and selects the item "15".
    if (const auto v = blockValue(blocks, Engine, 82))
        plan[sensorSlot(C::SlowingTime)] = firstItemEqual(list(C::SlowingTime), double(slowingTimeOfCode(*v)), sep);
    return plan;
}

// ---- edits ----

SensorEdit editTurbo(int item, const TurboContext& context)
{
    SensorEdit e;
    // In this mode the turbo choice is refused: no target is set, so nothing is written, and the
    // refresh flag puts the combo back to the stored state.
    if (context.block3Value50 & MultiAirSecondMode) {
        e.refresh = true;
        e.turboRefusal = true;
        return e;
    }
    e = bitEdit(item, 33, TurboFlag);
    const bool obdLoad = (context.block20Value0 & ObdLoadFlag) && context.euro6;
    // The step is 128 only when turbo is picked and the OBD load is not in use; that needs both
    // the flag and Euro-6. Turbo off, or turbo with OBD load, gives 64.
    e.loadRowStep = item == 1 && !obdLoad ? 128 : 64;
    return e;
}

SensorEdit editFineGas(int item) { return bitEdit(item, 33, EndOfGasFlag); }
SensorEdit editFastSound(int item) { return bitEdit(item, 50, FastSoundFlag); }
SensorEdit editSwtchBar(const QString& item, const QString& sep) { return thousandsEdit(item, sep, 39); }
SensorEdit editSwtchDelayPress(const QString& item, const QString& sep) { return thousandsEdit(item, sep, 40); }

SensorEdit editTemperatureSensor(int index, const QList<TypeRecord>& types)
{
    // An unknown position is ignored without a refresh, unlike in editPressureSensor.
    if (index < 0 || index >= types.size())
        return nothing();
    return block3Edit({{types[index].Values[2], 46, 0}});
}

SensorEdit editPressureSensor(int index, const QList<PressureSensorType>& types)
{
    if (index < 0 || index >= types.size()) {
        SensorEdit e;
        e.refresh = true;
        return e;
    }
    return block3Edit({{types[index].Code, 47, 0}});
}

SensorEdit editMinTempGas(int index, const QString& item, const QString& sep)
{
    // Off clears the stored temperature and the flag in one edit. The position decides here, not
    // the text, since the off item need not be a number.
    if (index == 0)
        return block15Edit({{0, 3, 0}, {0, 5, MinTempFlag}});
    const std::optional<qint32> t = wholeItem(item, sep);
    if (!t)
        return nothing();
    // The temperature and its enabling flag travel together, because the refresh shows the off
    // item while the flag is clear.
    return block15Edit({{*t, 3, 0}, {1, 5, MinTempFlag}});
}

SensorEdit editDeltaMinTempGas(const QString& item, const QString& sep)
{
    const std::optional<qint32> d = wholeItem(item, sep);
    if (!d)
        return nothing();
    return block15Edit({{*d, 4, 0}});
}

SensorEdit editSlowingTime(const QString& item, const QString& sep)
{
    const std::optional<qint32> v = wholeItem(item, sep);
    if (!v)
        return nothing();
    SensorEdit e;
    e.target = SensorTarget::Block12;
    // The time is stored as a code: 15 becomes 15 / 5 - 1 = 2. slowingTimeOfCode reverses this in
    // the refresh, so the two must change together.
    e.patches = {{slowingTimeCode(*v), 82, 0}};
    return e;
}

// ---- pressure list and warning ----

DiscrepancyView planDiscrepancy(qint32 mode, qint32 accessLevel, const std::function<bool()>& hasDiscrepancy)
{
    DiscrepancyView v;
    // From 4420 the full list replaces the normal one; exactly one of the two is visible.
    const bool full = accessLevel >= 4420;
    v.normalVisible = v.normalEnabled = !full;
    v.fullVisible = v.fullEnabled = full;
    // In mode 1 the normal list can be used only while there is a discrepancy; mode 2 shows the
    // warning but leaves the lists' state alone. The check is called directly, so it must hold a
    // callable in both modes.
    if (mode == 1) {
        v.warningVisible = hasDiscrepancy();
        if (!v.warningVisible)
            v.normalEnabled = false;
    } else if (mode == 2) {
        v.warningVisible = hasDiscrepancy();
    }
    return v;
}

bool fastSoundShown(qint32 accessLevel, bool euro6)
{
    if (accessLevel >= 4420)
        return true;
    if (accessLevel < 4369)
        return false;
    // Reached only for levels 4369 to 4419, where the Euro-6 setting decides.
    return euro6;
}
