/*
 * Turns choices made in the changeover lists and bit boxes into edits, and stored block values
 * back into list positions. An edit function reads the item's number, builds value patches with a
 * request number and tests most list values against the loaded block; it sends nothing itself.
 * Unreadable text gives a refresh without patches, and a value that does not fit gives
 * unfitItem(). The selection functions mirror the edits on the same parameters and bits, so both
 * sides of a pair must change together. The hidden panels share one table for writing and reading.
 */
#include "pages/changeover/changeover_modes.h"

#include "pages/changeover/list_selection.h"
#include "session/block_writers.h"

#include <cmath>
#include <limits>

namespace {

ChangeoverEdit nothing()
{
    // Carries neither patches nor a request; the refresh flag lets the lists go back to the stored
    // values.
    ChangeoverEdit e;
    e.refresh = true;
    return e;
}

std::optional<qint32> multipleOfEight(double us)
{
    // Cuts toward zero: 2503 / 8 is 312.875, so 2496 results. The range is tested while still a
    // double, because converting an out-of-range double to an integer is undefined.
    const double v = std::trunc(us / 8.0) * 8.0;
    if (!std::isfinite(v) || v < double(std::numeric_limits<qint32>::min()) || v > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(v);
}

const EcuBlock* blockAt(const ChangeoverEditInput& in, int block)
{
    // The pointer leads into the caller's list and lasts only as long as that list is unchanged.
    // The index must not be negative.
    return in.blocks && block < in.blocks->size() ? &(*in.blocks)[block] : nullptr;
}

ChangeoverEdit withRequest(qint32 request)
{
    ChangeoverEdit e;
    e.request = request;
    return e;
}

} // namespace

ChangeoverEdit editTipoInj(const QList<TypeRecord>& types, qint32 id)
{
    for (const TypeRecord& t : types) {
        if (t.Values[1] != id)
            continue;
        ChangeoverEdit e = withRequest(57);
        // A patch is value, parameter and bit mask; mask 0 goes with a whole value.
        e.block3 = {{id, 4, 0}, {t.Values[2], 6, 0}, {t.Values[3], 7, 0}, {t.Values[4], 8, 0}, {t.Values[7], 36, 0}};
        e.block15 = {{t.Values[8], 0, 0}};
        return e;
    }
    return {};
}

std::optional<int> injectorTypeSelection(const QList<qint32>& comboIds, const QList<EcuBlock>& blocks)
{
    const std::optional<qint32> id = blockValue(blocks, EcuBlockIndex::GasParameters, 4);
    if (!id)
        return std::nullopt;
    // The position in the combo is looked up by id, so comboIds must be in the order of the shown
    // items.
    const qsizetype at = comboIds.indexOf(*id);
    if (at < 0)
        return std::nullopt;
    return int(at);
}

bool injectorTypeChangeAsks(const QList<EcuBlock>& blocks)
{
    return blockValue(blocks, EcuBlockIndex::LiveData, 37).value_or(0) & 0x01;
}

ChangeoverEdit editMinOn(const QString& item, const ChangeoverEditInput& in, bool euro6, qint32 pedestalUs)
{
    const std::optional<double> t = listItemNumber(item, in.decimalSeparator);
    if (!t)
        return nothing();
    // The pedestal is added before rounding. With 2.5 ms and a pedestal of 300, value 36 becomes
    // 2496 and value 54 becomes 2800; adding it to the rounded 2496 would give 2792.
    const std::optional<qint32> v36 = multipleOfEight(*t * 1000.0);
    const std::optional<qint32> v54 = multipleOfEight(*t * 1000.0 + pedestalUs);
    if (!v36 || !v54)
        return unfitItem();
    ChangeoverEdit e = withRequest(7);
    e.block3 = {{*v36, 36, 0}};
    if (euro6)
        e.block3 << ParamPatch {*v54, 54, 0};
    if (!patchesFit(blockAt(in, EcuBlockIndex::GasParameters), e.block3))
        return unfitItem();
    return e;
}

ChangeoverEdit editRiscaInj(int index, const QString& item, const ChangeoverEditInput& in)
{
    // An index of 0 or below keeps this value, so the text of the off item is never parsed.
    qint32 v = HeatingOff;
    if (index > 0) {
        const std::optional<qint32> n = listItemWholeNumber(item, in.decimalSeparator);
        if (!n)
            return nothing();
        v = *n;
    }
    ChangeoverEdit e = withRequest(54);
    e.block15 = {{v, 71, 0}};
    if (!patchesFit(blockAt(in, EcuBlockIndex::ExtendedSettings), e.block15))
        return unfitItem();
    return e;
}

ChangeoverEdit editHeaterTemperature(bool switchIn, const QString& chosen, std::optional<QString> other,
                                     const ChangeoverEditInput& in)
{
    const std::optional<qint32> c = listItemWholeNumber(chosen, in.decimalSeparator);
    std::optional<qint32> o;
    // A list that shows an item counts before the stored value; the stored one is the opposite end
    // of the pair, 45 when the switch-in temperature was chosen and 44 otherwise.
    if (other)
        o = listItemWholeNumber(*other, in.decimalSeparator);
    else if (in.blocks)
        o = blockValue(*in.blocks, EcuBlockIndex::GasParameters, switchIn ? 45 : 44);
    if (!c || !o)
        return nothing();
    qint32 heaterIn = switchIn ? *c : *o;
    qint32 heaterOut = switchIn ? *o : *c;
    // The chosen end stays as picked. Switch-in 40 against switch-out 35 gives 40 and 45; choosing
    // switch-out 35 against switch-in 40 gives 30 and 35. Equal temperatures are left alone.
    if (heaterOut < heaterIn) {
        if (switchIn)
            heaterOut = heaterIn + 5;
        else
            heaterIn = heaterOut - 5;
    }
    ChangeoverEdit e = withRequest(7);
    e.block3 = {{heaterIn, 44, 0}, {heaterOut, 45, 0}};
    if (!patchesFit(blockAt(in, EcuBlockIndex::GasParameters), e.block3))
        return unfitItem();
    return e;
}

quint32 heatingLampColour(const QList<EcuBlock>& blocks)
{
    return (blockValue(blocks, EcuBlockIndex::LiveData, 37).value_or(0) & 0x80) ? HeatingLampOn : HeatingLampOff;
}

ChangeoverEdit editServizi(int index)
{
    ChangeoverEdit e = withRequest(25);
    // Both bits are written on every choice, so picking one service clears the other.
    e.block2 = {{index == 2 ? 1 : 0, 5, 0x40}};
    e.block3 = {{index == 1 ? 1 : 0, 33, 0x08}};
    e.block15 = {{0, 33, 0}};
    return e;
}

int servicesSelection(qint32 block3Value33, qint32 block2Value5, int itemCount)
{
    const bool services = block3Value33 & 0x08;
    const bool heater = block2Value5 & 0x40;
    if (!services && !heater)
        return 0;
    if (services && !heater)
        return 1;
    // The heater item exists only when the list has a third entry, so its bit alone cannot be
    // shown in a shorter list.
    if (!services && heater && itemCount > 2)
        return 2;
    return -1;
}

ChangeoverEdit editMonoFuelBit(int index)
{
    ChangeoverEdit e = withRequest(27);
    e.block2 = {{index == 1 ? 1 : 0, 2, 0x80}};
    return e;
}

ChangeoverEdit editEmergenza(int index)
{
    ChangeoverEdit e = withRequest(7);
    e.block3 = {{index == 1 ? 1 : 0, 50, 0x04}};
    return e;
}

namespace {

std::optional<int> bitSelection(const QList<EcuBlock>& blocks, int block, int index, qint32 bit)
{
    const std::optional<qint32> v = blockValue(blocks, block, index);
    if (!v)
        return std::nullopt;
    return (*v & bit) ? 1 : 0;
}

} // namespace

std::optional<int> monoFuelSelection(const QList<EcuBlock>& blocks)
{
    return bitSelection(blocks, EcuBlockIndex::Settings, 2, 0x80);
}

std::optional<int> emergencySelection(const QList<EcuBlock>& blocks)
{
    return bitSelection(blocks, EcuBlockIndex::GasParameters, 50, 0x04);
}

std::optional<int> fuelSelection(const QList<EcuBlock>& blocks)
{
    return bitSelection(blocks, EcuBlockIndex::GasParameters, 33, 0x20);
}

ChangeoverEdit editConfSistemaId(const QString& item, const ChangeoverEditInput& in)
{
    std::optional<qint32> v = listItemWholeNumber(item, in.decimalSeparator);
    const std::optional<qint32> stored =
        in.blocks ? blockValue(*in.blocks, EcuBlockIndex::ExtendedSettings, 47) : std::nullopt;
    // A negative item is replaced by the stored id; when that is not loaded, v becomes empty and
    // the edit ends in a refresh.
    if (v && *v < 0)
        v = stored;
    if (!v)
        return nothing();
    ChangeoverEdit e = withRequest(54);
    e.block15 = {{*v, 47, 0}};
    if (!patchesFit(blockAt(in, EcuBlockIndex::ExtendedSettings), e.block15))
        return unfitItem();
    return e;
}

const std::array<BitPanel, 4>& bitPanels()
{
    // The position within bits is the box number, not the bit number: in the second panel box 0 is
    // bit 5 and box 1 is bit 6.
    static const std::array<BitPanel, 4> panels {
        BitPanel {EcuBlockIndex::Settings, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        BitPanel {EcuBlockIndex::Settings, 5, {5, 6}},
        BitPanel {EcuBlockIndex::GasParameters, 33, {0, 1, 2, 3, 4, 5, 6, 7}},
        BitPanel {EcuBlockIndex::GasParameters, 50, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    return panels;
}

ChangeoverEdit editBitBox(const BitPanel& panel, int box, bool ticked)
{
    if (box < 0 || box >= panel.bits.size())
        return {};
    // The mask limits the change to one bit; box 1 of the second panel gives 1 << 6, which is
    // 0x40.
    const ParamPatch patch {ticked ? 1 : 0, panel.param, 1 << panel.bits[box]};
    ChangeoverEdit e = withRequest(panel.block == EcuBlockIndex::Settings ? 27 : 7);
    (panel.block == EcuBlockIndex::Settings ? e.block2 : e.block3) = {patch};
    return e;
}

std::optional<QList<bool>> bitBoxStates(const QList<EcuBlock>& blocks, const BitPanel& panel)
{
    const std::optional<qint32> v = blockValue(blocks, panel.block, panel.param);
    if (!v)
        return std::nullopt;
    QList<bool> states;
    // States follow the box order: a stored 0x40 in the second panel gives false, then true.
    for (int bit : panel.bits)
        states << ((*v >> bit) & 1);
    return states;
}
