/*
 * Converts between the ECU's data and the strategy page in both directions. Text lines are first
 * parsed into combo lists and default bytes; planStrategyRefresh then looks up the block
 * parameters and the 16-byte map descriptor in those lists and returns a plan of selections, texts
 * and states for the page, so the lists must be filled before it runs. The edit functions go the
 * other way and return a StrategyEdit holding either a whole descriptor copy or one parameter
 * patch, from which request() and writes() derive what to send. Scales in the edits mirror those
 * in the refresh; change one and the other must follow.
 */
#include "pages/strategy/strategy_page.h"

#include "config/config_sections.h"
#include "pages/dashboard/block_params.h"
#include "pages/dashboard/number_text.h"
#include "link/ecu_block.h"
#include "pages/changeover/list_selection.h"
#include "session/request_codes.h"
#include "base/hex.h"

#include <cmath>
#include <functional>

namespace {

using C = StrategyCombo;

constexpr int DescriptorLength = 16;

// A missing byte reads as 0, so a short or empty descriptor is shown as if padded with zeros.
quint8 descByte(const QByteArray& d, int i) { return i < d.size() ? quint8(d[i]) : 0; }

qint32 param(const QList<EcuBlock>& blocks, int block, int index)
{
    return blockParam(blocks, block, index).value_or(0);
}

// Exactly 16 bytes come out, padded with zeros or cut. The edit functions rely on this when they
// write up to byte 15 without checking the size.
QByteArray workingCopy(const QByteArray& descriptor)
{
    QByteArray copy = descriptor.left(DescriptorLength);
    if (copy.size() < DescriptorLength)
        copy.append(QByteArray(DescriptorLength - copy.size(), '\0'));
    return copy;
}

// A NaN fails both comparisons and is therefore refused as well.
bool fitsByte(double v) { return v >= 0 && v <= 255; }

StrategyEdit refused(bool beep) { return StrategyEdit {StrategyTarget::None, {}, {}, beep}; }

// One descriptor byte from a scaled item; an item that is no number posts
// nothing, a value beyond a byte beeps and posts nothing.
StrategyEdit descriptorEdit(const QByteArray& descriptor, const QString& item, const QString& sep, int byte,
                            const std::function<double(double)>& scale)
{
    const std::optional<double> x = strategyItemNumber(item, sep);
    if (!x)
        return refused(false);
    // Truncation comes before the range check: 25550 divided by 100 is 255.5 and is kept as 255,
    // while 25600 gives 256 and is refused with a beep.
    const double v = std::trunc(scale(*x));
    if (!fitsByte(v))
        return refused(true);
    StrategyEdit e {StrategyTarget::Descriptor, workingCopy(descriptor), {}, false};
    e.descriptor[byte] = char(quint8(v));
    return e;
}

StrategyEdit patchEdit(StrategyTarget target, qint32 value, qint32 index, qint32 mask)
{
    return StrategyEdit {target, {}, ParamPatch {value, index, mask}, false};
}

// ---- list filling ----

struct StrategyListKey {
    // Compared with the complete line, brackets included.
    const char* key;
    // How many lines below the key the items stand.
    int lineOffset;
    // The items are in microseconds in the text and are divided by 1000 for display.
    bool ms;
    std::array<int, 2> combos; // -1 unused
};

// A key may have several rows: [RPMperMaxPower] has its first line feed one pair of combos and its
// second line another. The lookup must therefore go through the whole table and not stop at the
// first match.
const StrategyListKey listKeys[] {
    {"[RPMperMaxPower]", 1, false, {comboSlot(C::GiriDa0), comboSlot(C::GiriFine0)}},
    {"[RPMperMaxPower]", 2, false, {comboSlot(C::GiriDa1), comboSlot(C::GiriFine1)}},
    {"[Isteresi rpm decelerazione]", 1, false, {comboSlot(C::SwtchIsteresi), -1}},
    {"[Piedistallo Tempo Inj minimo us]", 2, true, {comboSlot(C::MinOnInjGasExit), -1}},
    {"[MAP Soglia Filtro Bad Bit]", 1, false, {comboSlot(C::SolSwitchBInjGas), -1}},
    {"[RPMperMinPowerUPTH]", 1, false, {comboSlot(C::GiriA), -1}},
    {"[RPMperMinPower]", 1, false, {comboSlot(C::GiriMinimo), -1}},
    {"[cmbTempoInjBen]", 1, true, {comboSlot(C::TempoInjBen0), -1}},
    {"[cmbTempoInjBen]", 2, true, {comboSlot(C::TempoInjBen1), -1}},
    {"[CmbNumIniettateRientro]", 1, false, {comboSlot(C::NumIniettateRientro), -1}},
    {"[CONTRIBUTO]", 1, true, {comboSlot(C::ValoreContr), -1}},
    {"[TMORTOINJ]", 1, true, {comboSlot(C::TempoMortoBenz), comboSlot(C::TempoMortoGas)}},
};

QStringList splitItems(const QString& line)
{
    // Splitting an empty string would give one empty item; an empty line has to give an empty
    // list.
    if (line.isEmpty())
        return {};
    return line.split(QLatin1Char('|'));
}

// The items in milliseconds; false when an item is no number (the items
// before it stay).
bool msItems(const QString& line, const QString& sep, QStringList& out)
{
    out.clear();
    for (const QString& piece : splitItems(line)) {
        const std::optional<double> us = strategyItemNumber(piece, sep);
        if (!us)
            return false;
        out.append(NumberText(*us / 1000.0, sep));
    }
    return true;
}

// Gives no value when the line is missing, is not an integer or lies outside 0 to 255, so callers
// can narrow the result to a byte without loss.
std::optional<qint32> byteLine(const QStringList& lines, qsizetype i)
{
    if (i >= lines.size())
        return std::nullopt;
    bool ok = false;
    const int v = lines[i].trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 255)
        return std::nullopt;
    return v;
}

bool readTriple(const QStringList& lines, qsizetype i, std::array<qint32, 3>& out)
{
    // Collected in a local array first: if one of the three lines is bad, the caller's defaults
    // stay as they were instead of being half replaced.
    std::array<qint32, 3> v {};
    for (int k = 0; k < 3; ++k) {
        const std::optional<qint32> n = byteLine(lines, i + 1 + k);
        if (!n)
            return false;
        v[k] = *n;
    }
    out = v;
    return true;
}

// Zero comes on top of the count: steps(96, 75) gives 76 items, from 0 to 7200.
QStringList steps(int step, int count)
{
    QStringList items {QStringLiteral("0")};
    for (int k = 1; k <= count; ++k)
        items.append(QString::number(k * step));
    return items;
}

// ---- refresh ----

using Rule = std::function<bool(double)>;

// Returns the first hit in list order and skips items that are no number. With a "not below" rule
// the order matters: for 0, 50, 100 and a stored 60 the result is index 2.
int firstMatch(const QStringList& items, const QString& sep, const Rule& rule)
{
    for (int i = 0; i < items.size(); ++i) {
        const std::optional<double> x = strategyItemNumber(items[i], sep);
        if (x && rule(*x))
            return i;
    }
    return -1;
}

void search(StrategyRefreshPlan& plan, const StrategyLists& lists, const QString& sep, C combo, const Rule& rule,
            std::optional<QString> fallback = std::nullopt)
{
    ComboRefresh& r = plan.combos[comboSlot(combo)];
    r.index = firstMatch(lists[comboSlot(combo)], sep, rule);
    // The fallback shows a stored value that the list does not offer. Without one the text stays
    // unset and the index is -1.
    if (r.index < 0)
        r.text = fallback;
}

void enable(StrategyRefreshPlan& plan, C combo, bool on) { plan.combos[comboSlot(combo)].enabled = on; }

// Expects byte 15 already masked with 0xC2, because the codes are compared as a whole.
void planHigh(StrategyRefreshPlan& plan, quint8 code, qint32 level)
{
    const bool advanced = level > 4385;
    const bool maxPower = code == 0x40;
    const bool contrib = code == 0x80 || code == 0x82;
    switch (code) {
    case 0x00: plan.high.on = 0; break;
    case 0x40: plan.high.on = 1; break;
    case 0x80: plan.high.on = 2; break;
    case 0x82: plan.high.on = 3; break;
    // Bit mixes such as 0xC0 or 0x02 match no option, so none is marked and both groups of inputs
    // below are disabled.
    default: plan.high.on = -1; break;
    }
    for (C c : {C::GiriDa0, C::GiriFine0, C::TempoInjBen0})
        enable(plan, c, maxPower);
    for (C c : {C::GiriDa1, C::GiriFine1, C::TempoInjBen1, C::ValoreContr})
        enable(plan, c, contrib);
    // For an unknown code the petrol dead time keeps the plan's initial state instead of being
    // switched off.
    if (plan.high.on >= 0) {
        plan.petrolDeadTimeEnabled = contrib;
        enable(plan, C::TempoMortoBenz, contrib);
    }
    plan.maxPowerRangeVisible = !contrib;
    plan.contribRangeVisible = contrib;
    plan.contribDaVisible = true;
    // Both contribution codes show this field at each level; with other codes it needs an advanced
    // level, 4386 or above.
    plan.contribAVisible = contrib || advanced;
    plan.giriFine0Visible = !contrib && advanced;
    plan.giriFine1Visible = contrib;
    plan.frontSet = contrib ? 1 : 0;
}

// Expects byte 15 masked with 0x31. Exact comparison keeps 0x11 apart from 0x10, with which it
// shares a bit; 0x30 or 0x01 marks no option and disables all five combos.
void planLow(StrategyRefreshPlan& plan, quint8 code)
{
    switch (code) {
    case 0x00: plan.low.on = 0; break;
    case 0x10: plan.low.on = 1; break;
    case 0x20: plan.low.on = 2; break;
    case 0x11: plan.low.on = 3; break;
    default: plan.low.on = -1; break;
    }
    enable(plan, C::GiriMinimo, code == 0x10 || code == 0x20);
    enable(plan, C::GiriA, code == 0x10);
    enable(plan, C::NumIniettateRientro, code == 0x20);
    enable(plan, C::MinOnInjGasExit, code == 0x11);
    enable(plan, C::SolSwitchBInjGas, code == 0x11);
}

QString sequenceCaption(const QList<EcuBlock>& blocks, const StrategyRefreshInput& input)
{
    bool inOrder = true;
    const qint32 n = param(blocks, 3, 1);
    for (qint32 i = 0; i < n; ++i) {
        // Outputs are stored from zero, so in normal order channel i holds i. One deviation
        // settles it; a count of zero leaves the order normal.
        if (param(blocks, 15, 6 + i) != i) {
            inOrder = false;
            break;
        }
    }
    QString mode;
    switch (param(blocks, 15, 77)) {
    // Modes 1 and 2 show the normal text whatever the comparison above found; it decides just for
    // the remaining modes.
    case 1: mode = input.sequenceModeTexts[0]; inOrder = true; break;
    case 2: mode = input.sequenceModeTexts[1]; inOrder = true; break;
    default: mode = input.sequenceModeTexts[2]; break;
    }
    return mode + QStringLiteral(" (") + (inOrder ? input.strNormale : input.strAnticipata) + QStringLiteral(")");
}

} // namespace

std::optional<double> strategyItemNumber(const QString& text, const QString& decimalSeparator)
{
    return listItemNumber(text, decimalSeparator);
}

StrategyDefaults SettaDeffoInit(const QStringList& lines)
{
    // Starts from the struct's own defaults. A section with bad numbers changes nothing, and when
    // a section appears twice the later valid one wins.
    StrategyDefaults d;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == QStringLiteral("[maxpowdef]")) {
            readTriple(lines, i, d.MaxPowerDefaults);
        } else if (line == QStringLiteral("[contridef]")) {
            readTriple(lines, i, d.ContribDefaults);
        } else if (line == QStringLiteral("[minmaxtdeadben]")) {
            const std::optional<qint32> lo = byteLine(lines, i + 1);
            const std::optional<qint32> hi = byteLine(lines, i + 2);
            // Both limits are taken together or not at all, so a new minimum is never paired with
            // an old maximum.
            if (lo && hi) {
                d.TDeadBMin = *lo;
                d.TDeadBMax = *hi;
            }
        }
    }
    return d;
}

StrategyListFill RiempiCmbSwtch(const QStringList& lines, const QString& decimalSeparator)
{
    StrategyListFill fill;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (const StrategyListKey& k : listKeys) {
            if (lines[i] != QLatin1String(k.key))
                continue;
            const qsizetype at = i + k.lineOffset;
            for (int combo : k.combos) {
                if (combo < 0)
                    continue;
                // The text ends before the line this key points to. Counted once per combo:
                // [RPMperMaxPower] as the very last line adds four errors.
                if (at >= lines.size()) {
                    ++fill.errors;
                    continue;
                }
                QStringList items;
                if (!k.ms)
                    items = splitItems(lines[at]);
                else if (!msItems(lines[at], decimalSeparator, items))
                    ++fill.errors;
                // Stored even after a failed conversion: "1000|x|3000" leaves the first item in
                // the list and adds an error. If the key appears again, the later list replaces
                // this one.
                fill.lists[combo] = items;
            }
        }
    }
    return fill;
}

void fillFixedStrategyLists(StrategyLists& lists, const QString& entry19, const QString& entry18)
{
    // The order carries meaning: the refresh and the edits treat position 0 as bit clear and
    // position 1 as bit set.
    lists[comboSlot(C::MonoFuel)] = {entry19, entry18};
    lists[comboSlot(C::MaxDutyEnter)] = {entry19, entry18};
    lists[comboSlot(C::MaxDutyTime)] = steps(96, 75);
    lists[comboSlot(C::MaxDutyIsteresi)] = steps(96, 50);
    lists[comboSlot(C::MaxPIsteresiTinj)] = steps(96, 50);
    lists[comboSlot(C::MaxPIsteresiRpm)] = steps(50, 15);
}

// The byte is the hex pair at characters 12 and 13, so the line needs at least 14 characters: "1E"
// there gives 30. A pair that does not convert to exactly one byte gives no value.
std::optional<quint8> petrolDeadTimeFromBlk5(const QString& line)
{
    if (line.size() < 14)
        return std::nullopt;
    const QByteArray b = HexToBytes(line.mid(12, 2));
    if (b.size() != 1)
        return std::nullopt;
    return quint8(b[0]);
}

std::optional<quint8> defaultPetrolDeadTime(const QString& lpgPath, const QString& cngPath, bool cng)
{
    QString line;
    // The fuel picks the file; a missing key or a failed read leaves the default unknown, and the
    // page then gets no percentage caption.
    if (!ReadLineAfterKey(cng ? cngPath : lpgPath, QStringLiteral("[BLK_5]"), line))
        return std::nullopt;
    return petrolDeadTimeFromBlk5(line);
}

StrategyRefreshPlan planStrategyRefresh(const StrategyLists& lists, const StrategyRefreshInput& input)
{
    static const QList<EcuBlock> noBlocks;
    // A null block pointer is replaced by an empty list, so the reads below need no check of their
    // own.
    const QList<EcuBlock>& blocks = input.blocks ? *input.blocks : noBlocks;
    const QString& sep = input.decimalSeparator;
    const QByteArray& d = input.descriptor;
    StrategyRefreshPlan plan;

    const qint32 p33 = param(blocks, 3, 33);
    const double hysteresis = param(blocks, 3, 34);
    // Takes the first item not below the stored value, so an ascending list yields the next higher
    // step when there is no exact one.
    search(plan, lists, sep, C::SwtchIsteresi, [=](double x) { return x >= hysteresis; });
    enable(plan, C::SwtchIsteresi, (p33 & 0x02) == 0); // bit set: fixed by the ECU
    plan.high.middleEnabled = plan.low.middleEnabled = (p33 & 0x01) == 0;
    plan.high.noticeVisible = plan.low.noticeVisible = (p33 & 0x01) != 0;

    const quint8 b15 = descByte(d, 15);
    // The masks 0xC2 and 0x31 share no bit, so byte 15 holds two independent choices: 0x92 splits
    // into 0x82 for the high side and 0x10 for the low side.
    planHigh(plan, b15 & 0xC2, input.accessLevel);

    const double gasDead = param(blocks, 15, 0);
    // The items are in milliseconds, the parameter in microseconds: an item of 1.5 matches a
    // stored 1500.
    search(plan, lists, sep, C::TempoMortoGas, [=](double x) { return x * 1000.0 == gasDead; },
           NumberText(gasDead / 1000.0, sep));
    plan.combos[comboSlot(C::MonoFuel)].index = (param(blocks, 2, 2) & 0x80) ? 1 : 0;

    const double b0 = descByte(d, 0), b1 = descByte(d, 1), b8 = descByte(d, 8), b9 = descByte(d, 9),
                 b10 = descByte(d, 10);
    // Byte 8 counts hundreds and needs an exact item: 25 matches 2500 but not 2550. Without a
    // match the text "2500" is shown.
    for (C c : {C::GiriDa0, C::GiriDa1})
        search(plan, lists, sep, c, [=](double x) { return x / 100.0 == b8; }, QString::number(int(b8) * 100));
    // Byte 0 also counts hundreds, but the item is truncated as in editGiriFine, so 25 matches
    // 2550 too.
    for (C c : {C::GiriFine0, C::GiriFine1})
        search(plan, lists, sep, c, [=](double x) { return std::trunc(x / 100.0) == b0; },
               QString::number(int(b0) * 100));
    // One unit of byte 9 is 256 microseconds. An item of 5 ms gives 19.53 and matches 19; with no
    // such item, 19 is shown as 4.864 rounded to 4.9.
    for (C c : {C::TempoInjBen0, C::TempoInjBen1})
        search(plan, lists, sep, c, [=](double x) { return std::trunc(x * 1000.0 / 256.0) == b9; },
               NumberText(roundToDecimals(b9 * 256.0 / 1000.0, 1), sep));
    // Bytes 10 and 1 count units of 32 microseconds: an item of 1 ms gives 31.25 and matches 31,
    // whose fallback value is 0.992.
    search(plan, lists, sep, C::ValoreContr, [=](double x) { return std::trunc(x * 1000.0 / 32.0) == b10; },
           NumberText(b10 * 32.0 / 1000.0, sep));
    search(plan, lists, sep, C::TempoMortoBenz, [=](double x) { return std::trunc(x * 1000.0 / 32.0) == b1; },
           NumberText(b1 * 32.0 / 1000.0, sep));

    // The caption is the plain difference of the two bytes: 33 against a default of 31 reads "2
    // %".
    if (input.defaultPetrolDeadTime)
        plan.tDeadBCaption = QString::number(int(b1) - int(*input.defaultPetrolDeadTime)) + QStringLiteral(" %");

    planLow(plan, b15 & 0x31);
    // Both bytes count steps of 50. Byte 6 must match exactly, so 20 needs the item 1000; byte 7
    // matches after truncation, so 24 accepts 1225. Neither has a fallback text.
    const double b6 = descByte(d, 6), b7 = descByte(d, 7);
    search(plan, lists, sep, C::GiriMinimo, [=](double x) { return x == b6 * 50.0; });
    search(plan, lists, sep, C::GiriA, [=](double x) { return std::trunc(x / 50.0) == b7; });
    const double returns = param(blocks, 15, 76);
    search(plan, lists, sep, C::NumIniettateRientro, [=](double x) { return x == returns; });

    plan.sequenceCaption = sequenceCaption(blocks, input);

    plan.combos[comboSlot(C::MaxDutyEnter)].index = (param(blocks, 15, 5) & 0x01) ? 1 : 0;
    const std::pair<C, int> block15Lists[] {
        {C::MaxDutyTime, 1}, {C::MaxDutyIsteresi, 2}, {C::MaxPIsteresiRpm, 74}, {C::MaxPIsteresiTinj, 75}};
    for (const auto& [combo, index] : block15Lists) {
        const double v = param(blocks, 15, index);
        // Truncates the item just as editBlock15Number does before writing, so a chosen item is
        // found again.
        search(plan, lists, sep, combo, [=](double x) { return std::trunc(x) == v; });
    }

    const double minOn = param(blocks, 3, 54), badBit = param(blocks, 3, 55);
    // Compares in microseconds and picks the first item not below the parameter: for a stored 2504
    // the item 2.5 is too small and the search goes on.
    search(plan, lists, sep, C::MinOnInjGasExit, [=](double x) { return x * 1000.0 >= minOn; });
    search(plan, lists, sep, C::SolSwitchBInjGas, [=](double x) { return x >= badBit; });

    plan.advancedToFront = input.advancedVisible;
    return plan;
}

namespace {

// The descriptor and the empty target belong to no block and give -1, which writes() turns into an
// empty list.
int blockOf(StrategyTarget target)
{
    switch (target) {
    case StrategyTarget::Block2: return EcuBlockIndex::Settings;
    case StrategyTarget::Block3: return EcuBlockIndex::GasParameters;
    case StrategyTarget::Block15: return EcuBlockIndex::ExtendedSettings;
    default: return -1;
    }
}

} // namespace

// A descriptor edit is sent as a whole descriptor; for the other targets the request follows from
// the block number.
qint32 StrategyEdit::request() const
{
    if (target == StrategyTarget::Descriptor)
        return REQ_WRITE_MAP_DESC;
    return blockWriteRequest(blockOf(target));
}

QList<BlockPatches> StrategyEdit::writes() const
{
    const int block = blockOf(target);
    if (block < 0)
        return {};
    return {BlockPatches {block, {patch}}};
}

// Byte 0 in hundreds, cut downwards: 2550 is stored as 25.
StrategyEdit editGiriFine(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 0, [](double x) { return x / 100.0; });
}

StrategyEdit editGiriDa(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 8, [](double x) { return x / 100.0; });
}

StrategyEdit editGiriMinimo(const QByteArray& d, const QString& item, const QString& sep)
{
    StrategyEdit e = descriptorEdit(d, item, sep, 6, [](double x) { return x / 50.0; });
    // A refused edit carries an empty descriptor, so it must leave here before bytes 6 and 7 are
    // touched.
    if (e.target != StrategyTarget::Descriptor)
        return e;
    // Byte 7 follows four steps, or 200, above byte 6: an item of 1000 stores 20 and 24. The
    // largest byte 6 accepted is 251; an item of 12600 gives 252, whose upper value 256 no longer
    // fits, and the whole edit is refused.
    const int upper = int(quint8(e.descriptor[6])) + 4;
    if (upper > 255)
        return refused(true);
    e.descriptor[7] = char(quint8(upper));
    return e;
}

// Sets byte 7 alone, replacing the value that editGiriMinimo derives from its own item.
StrategyEdit editGiriA(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 7, [](double x) { return x / 50.0; });
}

// With 256 microseconds per unit, 5 ms is stored as 19, and 66 ms is refused because 257 does not
// fit a byte.
StrategyEdit editTempoInjBen(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 9, [](double x) { return x * 1000.0 / 256.0; });
}

StrategyEdit editValoreContr(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 10, [](double x) { return x * 1000.0 / 32.0; });
}

// With 32 microseconds per unit, 1 ms is stored as 31 and 8.2 ms is refused, as it would need 256.
StrategyEdit editTempoMortoBenz(const QByteArray& d, const QString& item, const QString& sep)
{
    return descriptorEdit(d, item, sep, 1, [](double x) { return x * 1000.0 / 32.0; });
}

StrategyEdit editOptionLow(const QByteArray& descriptor, int index)
{
    // Same order as the option numbers in planLow; the two must agree.
    static constexpr quint8 codes[] {0x00, 0x10, 0x20, 0x11};
    StrategyEdit e {StrategyTarget::Descriptor, workingCopy(descriptor), {}, false};
    // Clears just the low-side bits 0x31 and keeps the rest: 0x92 with index 2 becomes 0x82 and
    // then 0xA2. An index outside 0 to 3 leaves them cleared, which is option 0.
    quint8 b15 = quint8(e.descriptor[15]) & 0xCE;
    if (index >= 0 && index < 4)
        b15 |= codes[index];
    e.descriptor[15] = char(b15);
    return e;
}

StrategyEdit editOptionHigh(const QByteArray& descriptor, int index, const StrategyDefaults& defaults)
{
    static constexpr quint8 codes[] {0x00, 0x40, 0x80, 0x82};
    StrategyEdit e {StrategyTarget::Descriptor, workingCopy(descriptor), {}, false};
    const quint8 before = quint8(e.descriptor[15]);
    // The counterpart of the mask in editOptionLow: it clears 0xC2 and leaves the low-side choice
    // alone.
    quint8 b15 = before & 0x3D;
    if (index >= 0 && index < 4)
        b15 |= codes[index];
    e.descriptor[15] = char(b15);
    // Defaults are loaded on a real change, so clicking the active option again keeps the tuned
    // bytes. Going from option 2 to 3 changes bit 0x02 and does reload them; option 0 leaves the
    // bytes alone.
    if (b15 != before && index >= 1 && index <= 3) {
        const std::array<qint32, 3>& triple = index == 1 ? defaults.MaxPowerDefaults : defaults.ContribDefaults;
        // The triple does not follow byte order: its values go to bytes 8, 0 and 9.
        e.descriptor[8] = char(quint8(triple[0]));
        e.descriptor[0] = char(quint8(triple[1]));
        e.descriptor[9] = char(quint8(triple[2]));
    }
    return e;
}

// Index 0 raises byte 1, index 1 lowers it, and any other index restores the default byte, or is
// refused silently when that is unknown.
StrategyEdit editTDeadB(const QByteArray& descriptor, int index, const StrategyDefaults& defaults,
                        std::optional<quint8> defaultByte)
{
    StrategyEdit e {StrategyTarget::Descriptor, workingCopy(descriptor), {}, false};
    const int b1 = quint8(e.descriptor[1]);
    if (index == 0) {
        // With a maximum of 40, 39 becomes 40 and 40 stays. At the limit the edit still comes back
        // as a descriptor edit, with the byte unchanged.
        if (b1 < defaults.TDeadBMax)
            e.descriptor[1] = char(quint8(b1 + 1));
    } else if (index == 1) {
        if (b1 > defaults.TDeadBMin)
            e.descriptor[1] = char(quint8(b1 - 1));
    } else {
        if (!defaultByte)
            return refused(false);
        e.descriptor[1] = char(*defaultByte);
    }
    return e;
}

StrategyEdit editMinOnInjGasExit(const QString& item, const QString& sep, const MinOnFloor& floor)
{
    const std::optional<double> ms = strategyItemNumber(item, sep);
    if (!ms)
        return refused(false);
    // Converts to microseconds and cuts down to a multiple of 8: 2.505 ms becomes 2504.
    const double us = std::trunc(*ms * 1000.0 / 8.0) * 8.0;
    // Checked before the cast, since converting a double that does not fit the integer type is
    // undefined.
    if (us < 0 || us > 2147483647.0)
        return refused(true);
    qint32 value = qint32(us);
    bool beep = false;
    if (floor.euro6) {
        // Added as doubles so that two large parameters cannot overflow the 32-bit sum.
        const double sum = double(floor.param36) + double(floor.pedestal);
        // Rounds to a multiple of 8, with halves going to the even count: 2500 is 312.5 steps and
        // gives 2496, 2508 is 313.5 steps and gives 2512.
        const qint32 minimum = qint32(std::nearbyint(sum / 8.0)) * 8; // ties to even
        if (value < minimum) {
            value = minimum;
            // Unlike a refusal, this beep comes with a valid edit: the raised value is what gets
            // written.
            beep = true;
        }
    }
    StrategyEdit e = patchEdit(StrategyTarget::Block3, value, 54, 0);
    e.beep = beep;
    return e;
}

// Value 1 under mask 0x80 stands for the bit that the refresh tests to select item 1.
StrategyEdit editMonoFuel(int listIndex)
{
    return patchEdit(StrategyTarget::Block2, listIndex == 0 ? 0 : 1, 2, 0x80);
}

StrategyEdit editBlock3Rounded(const QString& item, const QString& sep, qint32 index)
{
    const std::optional<double> x = strategyItemNumber(item, sep);
    if (!x || std::fabs(*x) > 2147483647.0)
        return refused(false);
    // Rounds to the nearest integer, halves to even: 2.5 gives 2 and 3.5 gives 4. The range check
    // above keeps the cast defined.
    return patchEdit(StrategyTarget::Block3, qint32(std::nearbyint(*x)), index, 0);
}

StrategyEdit editBlock15Number(const QString& item, const QString& sep, qint32 index)
{
    const std::optional<double> x = strategyItemNumber(item, sep);
    if (!x || std::fabs(*x) > 2147483647.0)
        return refused(false);
    // Truncates instead of rounding, in step with the refresh: 96.9 is written as 96.
    return patchEdit(StrategyTarget::Block15, qint32(std::trunc(*x)), index, 0);
}

StrategyEdit editMaxDutyEnter(int listIndex)
{
    return patchEdit(StrategyTarget::Block15, listIndex != 0 ? 1 : 0, 5, 1);
}

StrategyEdit editTempoMortoGas(const QString& item, const QString& sep)
{
    const std::optional<double> ms = strategyItemNumber(item, sep);
    // The limit applies to the product in microseconds, because that is the number being cast.
    if (!ms || std::fabs(*ms * 1000.0) > 2147483647.0)
        return refused(false);
    return patchEdit(StrategyTarget::Block15, qint32(std::trunc(*ms * 1000.0)), 0, 0);
}

// In each lamp the first flag comes from the configured strategy and the second from a live bit in
// block 1. The mask 0x42 overlaps the high codes: 0x40 sets the second lamp's first flag, 0x80 the
// third's, and 0x82 both.
std::array<StrategyLamp, 4> strategyLamps(quint8 b15, const QList<EcuBlock>& blocks)
{
    const qint32 p37 = param(blocks, 1, 37), p44 = param(blocks, 1, 44);
    return {
        StrategyLamp {(b15 & 0x31) != 0, (p37 & 0x40) != 0},
        StrategyLamp {(b15 & 0x42) != 0, (p37 & 0x20) != 0},
        StrategyLamp {(b15 & 0x80) != 0, (p44 & 0x40) != 0},
        StrategyLamp {(param(blocks, 15, 5) & 0x01) != 0, (p44 & 0x10) != 0},
    };
}

bool cngSystem(const QList<EcuBlock>& blocks)
{
    constexpr int Fuel = 33;
    // The two size checks must precede the indexing; a missing block or a short value list then
    // counts as not CNG.
    return blocks.size() > EcuBlockIndex::GasParameters && blocks[EcuBlockIndex::GasParameters].Values.size() > Fuel
           && (blocks[EcuBlockIndex::GasParameters].Values[Fuel] & 0x20);
}
