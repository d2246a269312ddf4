/*
 * Decides what the lambda page posts and shows, working only on block values and texts. Each pick
 * function checks that the blocks hold what it needs and returns a LambdaPick with the request
 * number and the parameter patches; nothing is posted here. lambdaRefresh goes the other way and
 * turns blocks into list positions, texts and enable states. Both sides use the same parameter
 * numbers and the same probe type lookup, so a change of layout touches both.
 */
#include "pages/compensation/lambda_settings.h"

#include "pages/changeover/list_selection.h"
#include "forms/shell_data.h"
#include "base/numbers.h"
#include "config/type_tables.h"

#include <algorithm>

namespace {

namespace B = EcuBlockIndex;

const QString DelayKey = QStringLiteral("[Ritardo attivazione Emulaz s]");
const QString FilterKey = QStringLiteral("[Filtro lambda]");

// An absent block or value gives nullopt, which callers must keep apart from a stored 0.
std::optional<qint32> valueAt(const QList<EcuBlock>& blocks, int block, int index)
{
    if (block < 0 || block >= blocks.size() || !hasBlockValue(blocks[block], index))
        return std::nullopt;
    return blocks[block].Values[index];
}

bool holdsValues(const QList<EcuBlock>& blocks, int block)
{
    return block >= 0 && block < blocks.size() && !blocks[block].Values.isEmpty();
}

LambdaPick post(qint32 request, QList<ParamPatch> block11)
{
    LambdaPick pick;
    pick.outcome = LambdaPick::Outcome::Post;
    pick.request = request;
    pick.block11 = std::move(block11);
    return pick;
}

LambdaPick refused()
{
    LambdaPick pick;
    pick.outcome = LambdaPick::Outcome::Refuse;
    return pick;
}

} // namespace

QString lambdaVoltsTextOfMillivolts(qint32 millivolts, const QString& sep)
{
    return listNumberText(double(millivolts / 10) / 100.0, sep);
}

// The count becomes whole millivolts before the cut to hundredths: 51 gives 999.6, rounds to 1000
// and shows "1" instead of 0.99. 40 gives 784 and shows "0.78".
QString lambdaVoltsText(qint32 count, const QString& sep)
{
    return lambdaVoltsTextOfMillivolts(roundHalfEvenToInt(count * 19.6), sep);
}

// 127 shows "0" and 100 shows "-27". The subtraction runs in 64 bits, so even the lowest count
// cannot overflow.
QString lambdaOffsetText(qint32 count) { return QString::number(qint64(count) - 127); }

// One step of 19.6 mV is taken off before dividing: 800 mV gives 39.8 and is written as 40, which
// lambdaVoltsText shows as "0.78".
qint32 lambdaDefaultLevelCount(qint32 millivolts)
{
    // The level fields are single bytes: 0 mV would otherwise wrap to the top.
    return std::clamp(roundHalfEvenToInt((millivolts - 19.6) / 19.6), 0, 255);
}

LambdaLists lambdaLists(const QStringList& lines, const QList<TypeRecord>& types, const LambdaListTexts& texts)
{
    LambdaLists lists;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool delay = lines[i] == DelayKey;
        if (!delay && lines[i] != FilterKey)
            continue;
        // A key on the last line has no value line. It is counted as an error, and its list keeps
        // what an earlier key gave it, or nullopt.
        if (i + 1 >= lines.size()) {
            ++lists.errors;
            continue;
        }
        // An empty value line is an empty list, not one empty item.
        if (delay)
            lists.delay = lines[i + 1].isEmpty() ? QStringList {} : splitListLine(lines[i + 1]);
        else
            lists.filter = listWithOffItem(texts.off, lines[i + 1]);
    }
    lists.emulation = {texts.off, texts.on};
    lists.input1 = texts.inputUses;
    lists.input2 = texts.inputUses;
    // The off text stands in for record 0, so every later line has the same position as its record
    // in the type table.
    lists.probeTypes = {texts.off};
    // A table without any type key holds one unnamed record: only the off entry.
    if (!isEmptyTypeTable(types))
        for (qsizetype k = 1; k < types.size(); ++k)
            lists.probeTypes.append(types[k].Name);
    return lists;
}

LambdaPick pickInput1(const QList<EcuBlock>& blocks, int position)
{
    if (position < 0 || !valueAt(blocks, B::LambdaEmulation, LambdaParam::Input1))
        return {};
    return post(40, {ParamPatch {position, LambdaParam::Input1, 0}});
}

// Input 2 shares its value with the filter, so the high nibble is carried over: with 0x32 stored,
// position 1 writes 0x31. This is why the stored value must be known first.
LambdaPick pickInput2(const QList<EcuBlock>& blocks, int position)
{
    const std::optional<qint32> current = valueAt(blocks, B::LambdaEmulation, LambdaParam::Input2AndFilter);
    if (position < 0 || position > 0x0F || !current)
        return {};
    return post(40, {ParamPatch {(*current & 0xF0) | position, LambdaParam::Input2AndFilter, 0}});
}

// The counterpart of pickInput2 keeps the low nibble: with 0x32 stored, position 5 writes 0x52.
LambdaPick pickFilter(const QList<EcuBlock>& blocks, int position)
{
    const std::optional<qint32> current = valueAt(blocks, B::LambdaEmulation, LambdaParam::Input2AndFilter);
    if (position < 0 || !current)
        return {};
    // The position lives in the high nibble: a longer list cannot be stored.
    if (position > HighestFilterPosition)
        return refused();
    return post(40, {ParamPatch {(*current & 0x0F) | (position * 16), LambdaParam::Input2AndFilter, 0}});
}

// Seconds are stored as milliseconds, "2.5" as 2500, up to 65535. The block is checked before the
// text, so a block without the delay is ignored silently, while a text that is no number, is
// negative or is too large is refused.
LambdaPick pickDelay(const QList<EcuBlock>& blocks, const QString& itemText, const QString& sep)
{
    const std::optional<double> seconds = listItemNumber(itemText, sep);
    if (!valueAt(blocks, B::LambdaEmulation, LambdaParam::Delay))
        return {};
    if (!seconds || *seconds < 0 || *seconds * 1000 > 65535)
        return refused();
    return post(40, {ParamPatch {roundHalfEvenToInt(*seconds * 1000), LambdaParam::Delay, 0}});
}

namespace {

// Without probe types the table holds one empty entry: an ECU set to no
// probe selects it, so the page's lists, levels and grids rest.
int probeTypePosition(const QList<TypeRecord>& types, qint32 code)
{
    if (code == 0 && isEmptyTypeTable(types))
        return NoProbePosition;
    return FindLambdaTypeIndex(types, code);
}

} // namespace

// The list position is used as the type code and looked up in the table. Request 41 then carries
// the new type for block 3 together with the levels and all 48 cells for block 11, which is why
// both blocks must hold values. Records of the type table need at least eight values, since the
// default levels are read from 4 to 7.
LambdaPick pickProbeType(const QList<EcuBlock>& blocks, const QList<TypeRecord>& types, int position)
{
    if (position < 0 || !holdsValues(blocks, B::GasParameters) || !holdsValues(blocks, B::LambdaEmulation))
        return {};
    const int t = probeTypePosition(types, position);
    QList<ParamPatch> levels;
    qint32 frontHigh = 0;
    qint32 frontLow = 0;
    if (t >= 0) {
        const TypeRecord& type = types[t];
        for (int k = 0; k < 4; ++k)
            levels.append({lambdaDefaultLevelCount(type.Values[4 + k]), LambdaParam::FrontHigh + k, 0});
        frontHigh = levels[0].value;
        frontLow = levels[1].value;
    } else {
        // No type carries this id: the ECU keeps its levels, the cells go to their middle.
        const std::optional<qint32> high = valueAt(blocks, B::LambdaEmulation, LambdaParam::FrontHigh);
        const std::optional<qint32> low = valueAt(blocks, B::LambdaEmulation, LambdaParam::FrontLow);
        if (!high || !low)
            return {};
        frontHigh = *high;
        frontLow = *low;
    }
    // In offset mode 127 means no offset. Otherwise each cell gets the middle of the front levels:
    // high 40 and low 10 give 25. The double keeps a half until the rounding.
    const bool offsets = position == NoProbePosition || position == OffsetProbePosition;
    const qint32 cell = offsets ? 127 : roundHalfEvenToInt((double(frontHigh) - frontLow) / 2 + frontLow);
    QList<ParamPatch> block11 = levels;
    for (int c = 0; c < EmulTableColumns; ++c)
        for (int r = 0; r < EmulTableRows; ++r)
            block11.append({cell, emulCellParameter(c, r), 0});
    LambdaPick pick = post(41, std::move(block11));
    pick.block3 = QList<ParamPatch> {{position, LambdaParam::ProbeType, 0}};
    pick.tableTag = offsets ? QStringLiteral("1") : QStringLiteral("0");
    return pick;
}

LambdaPick pickEmulation(const QList<EcuBlock>& blocks, int position, qint32 pendingRequest)
{
    // A missing value counts as no bits set, so the OBD message does not appear and the check for
    // an empty block decides.
    const qint32 bits = valueAt(blocks, B::Settings, LambdaParam::SettingsBits).value_or(0);
    if (bits & LambdaParam::ObdManagementBit) {
        LambdaPick pick;
        pick.outcome = LambdaPick::Outcome::ObdMessage;
        return pick;
    }
    if (pendingRequest != 0 || position < 0 || !holdsValues(blocks, B::Settings))
        return {};
    LambdaPick pick;
    pick.outcome = LambdaPick::Outcome::Post;
    pick.request = 27;
    // Any position but 0 switches emulation on.
    pick.block2 = QList<ParamPatch> {{position == 0 ? 0 : 1, LambdaParam::SettingsBits, LambdaParam::EmulationBit}};
    return pick;
}

// The blocks and lambdaTypes pointers must be set, as both are dereferenced without a check.
// Blocks that lack values are fine and leave the matching fields at nullopt.
LambdaRefresh lambdaRefresh(const LambdaRefreshInput& in)
{
    const QList<EcuBlock>& blocks = *in.blocks;
    const auto b11 = [&](int index) { return valueAt(blocks, B::LambdaEmulation, index); };
    LambdaRefresh r;
    const std::optional<qint32> typeId = valueAt(blocks, B::GasParameters, LambdaParam::ProbeType);
    // A code outside the signed 16-bit range is not looked up, and the position stays at -1.
    if (typeId && *typeId >= -32768 && *typeId <= 32767)
        r.typePosition = probeTypePosition(*in.lambdaTypes, *typeId);
    const int p = r.typePosition;
    r.emulation = valueAt(blocks, B::Settings, LambdaParam::SettingsBits).value_or(0) & LambdaParam::EmulationBit;
    // An unknown type at -1 is neither special position, so its levels, table and lists are
    // enabled like those of an ordinary probe.
    r.frontLevelsEnabled = p != OffsetProbePosition && p != NoProbePosition && r.emulation;
    r.rearAndTableEnabled = p != NoProbePosition && r.emulation;
    r.emulationPosition = r.emulation ? 1 : 0;
    // A stored value with no matching entry gives -1, which clears the selection; nullopt would
    // leave the control alone.
    if (const auto v = b11(LambdaParam::Input1))
        r.input1 = *v >= 0 && *v <= 2 ? int(*v) : -1;
    if (const auto v = b11(LambdaParam::Input2AndFilter)) {
        const int low = int(*v & 0x0F);
        r.input2 = low <= 2 ? low : -1;
        // With 0x52 stored, input 2 is 2 and the filter is 5, provided the filter list has more
        // than five items.
        const int n = int((*v & 0xF0) / 16);
        r.filter = n < in.filterItems ? n : -1;
    }
    // The list items are in seconds and the block value in milliseconds, hence the factor 1000.
    if (const auto v = b11(LambdaParam::Delay))
        r.delay = firstItemAtLeast(in.delayItems, *v, in.decimalSeparator, 1000.0);
    for (int k = 0; k < 4; ++k)
        if (const auto v = b11(LambdaParam::FrontHigh + k))
            r.levels[k] = lambdaVoltsText(*v, in.decimalSeparator);
    // Block 11 starts with the 12 rpm values at 0 to 11, followed by the 4 pressure values at 12
    // to 15 and the cells from 16.
    for (int c = 0; c < EmulTableColumns; ++c)
        if (const auto v = b11(c))
            r.rpmAxis[c] = QString::number(*v);
    for (int row = 0; row < EmulTableRows; ++row)
        if (const auto v = b11(EmulTableColumns + row))
            r.pressureAxis[row] = QString::number(*v);
    const bool offsets = p == OffsetProbePosition;
    r.tableTag = offsets ? QStringLiteral("1") : QStringLiteral("0");
    // Cells run column by column: column 2, row 3 is parameter 27 and index 11 of the result.
    for (int c = 0; c < EmulTableColumns; ++c)
        for (int row = 0; row < EmulTableRows; ++row)
            if (const auto v = b11(emulCellParameter(c, row)))
                r.cells[c * EmulTableRows + row] = offsets ? lambdaOffsetText(*v) : lambdaVoltsText(*v, in.decimalSeparator);
    const bool full = in.accessLevel > AccessLevelFull - 1;
    if (in.firstEdition) {
        // A block without this value compares unequal and so counts as not generic.
        const bool generic = valueAt(blocks, B::ObdData, 1) == LambdaGenericProtocol;
        r.switchVisible = generic && full;
        r.obdActiveVisible = !generic && full;
    }
    r.listsEnabled = p != NoProbePosition;
    r.delayEnabled = p != NoProbePosition && r.emulation;
    return r;
}

// In the first edition, full access swaps the upper-only panel for all the other controls, while
// the delay shows at either level. Otherwise that panel always shows, full access adds only the
// filter and the emulation switch, and the delay and table stay hidden.
LambdaPageVisibility lambdaPageVisibility(bool firstEdition, qint32 accessLevel)
{
    const bool full = accessLevel > AccessLevelFull - 1;
    LambdaPageVisibility v;
    if (firstEdition) {
        v.upperOnlyPanel = !full;
        v.upperMiddlePanels = v.filter = v.middleArea = v.table = v.emulationCaption = v.emulationSwitch = full;
        v.delay = true;
    } else {
        v.upperOnlyPanel = true;
        v.filter = v.emulationSwitch = full;
    }
    return v;
}
