/*
 * Fills the changeover lists, turns a chosen item into block patches with a request number, and
 * plans how the lists show the stored values. RiempiCmbSwtch and PredisponiSensibilita supply the
 * items, changeoverEdit hands a choice to the handler of its combo, and planChangeoverRefresh
 * compares the loaded blocks with the same items. The changeover rpm is stored as a period, so
 * rpmToPeriod and shownRpm are two directions of one conversion and must stay in step. Item order
 * carries meaning, since several lists keep position 0 for off and others map a position straight
 * to a bit or raw value.
 */
#include "pages/changeover/changeover_page.h"

#include "link/block_codec.h"
#include "pages/changeover/delay_table.h"
#include "pages/changeover/list_selection.h"
#include "session/block_writers.h"
#include "base/numbers.h"

#include <cmath>
#include <limits>

namespace {

using C = ChangeoverCombo;

// Written for the off item of SwtchForce and compared exactly in conditionsSection, so both must
// use the same constant.
constexpr qint32 ForceOff = 1638375; // 65535 x 25 ms
// Doubles as the cap for long periods and as the mark for 0 rpm; shownRpm turns it back into 0.
constexpr qint32 MaxPeriod = 65535;

QList<int> comboSlots(std::initializer_list<C> combos)
{
    QList<int> out;
    for (C c : combos)
        out << comboSlot(c);
    return out;
}

// entry19 comes first because the edits for these pairs treat position 0 as a cleared bit and
// position 1 as a set one.
QStringList fixedPair(const ChangeoverTexts& t) { return {t.entry19, t.entry18}; }

} // namespace

std::optional<qint32> blockValue(const QList<EcuBlock>& blocks, int block, int index)
{
    // An unloaded block, a short block and a bad index all give the same empty result, so callers
    // need only one test.
    if (block < 0 || block >= blocks.size() || index < 0 || index >= blocks[block].Values.size())
        return std::nullopt;
    return blocks[block].Values[index];
}

bool heaterServiceOffered(std::optional<qint32> block2Value5, qint32 hardwareGeneration)
{
    // A value not yet read does not withhold the service; only a loaded value with bit 0x20 set
    // does. The hardware generation must pass as well.
    if (block2Value5 && (*block2Value5 & 0x20))
        return false;
    return hardwareGeneration >= 0 && hardwareGeneration <= 2;
}

ChangeoverListFill RiempiCmbSwtch(const ChangeoverListInput& in)
{
    const QString& sep = in.decimalSeparator;
    const QString off = in.texts.entry19;
    const auto withOff = [off](const QString& line) { return listWithOffItem(off, line); };
    // The temperature keys split at this level: up to 4419 the LPG and CNG lists come from
    // separate keys, and from 4420 one key fills both of them and HybridGradi. The two conditions
    // must stay complementary, or two keys would compete for one slot.
    const bool full = in.accessLevel > 4419;
    const QList<ListKey> keys {
        {QStringLiteral("[Rpm di commutazione]"), true, comboSlots({C::SwtchRpm}), {}},
        {QStringLiteral("[Piedistallo Tempo Inj minimo us]"), true, comboSlots({C::MinOn}),
         [sep](const QString& line) { return scaledListItems(line, 1000.0, sep); }},
        {QStringLiteral("[Temperatura di commutazione]"), in.accessLevel < 4420, comboSlots({C::SwtchTemp}), {}},
        {QStringLiteral("[Temperatura di commutazione METANO]"), in.accessLevel < 4420,
         comboSlots({C::SwtchTempCNG, C::HybridGradi}), {}},
        {QStringLiteral("[Temperatura di commutazione vorn]"), full,
         comboSlots({C::SwtchTemp, C::SwtchTempCNG, C::HybridGradi}), {}},
        {QStringLiteral("[Partenza a caldo]"), true, comboSlots({C::PartenzaCaldo}), withOff},
        {QStringLiteral("[Ritardo commutazione s]"), true, comboSlots({C::SwtchRitardo}), {}},
        {QStringLiteral("[Forza commutazione s]"), true, comboSlots({C::SwtchForce}), withOff},
        {QStringLiteral("[Tempo di sovrapposizione ms]"), true, comboSlots({C::SwitchSovrap}), {}},
        {QStringLiteral("[Ritardo commutazione singoli inj ms]"), true, comboSlots({C::TempoSeqInj}), {}},
        {QStringLiteral("[Num Bobine]"), true, comboSlots({C::NumBobine}), {}},
        {QStringLiteral("[Riscaldamento iniettori]"), true, comboSlots({C::RiscaInj}), withOff},
        {QStringLiteral("[Tempo AutoCalda s]"), true, comboSlots({C::TempoAutoCalda}), withOff},
        {QStringLiteral("[cmbRiscaldatoreIn]"), true, comboSlots({C::RiscaldatoreIn}), {}},
        {QStringLiteral("[cmbRiscaldatoreOut]"), true, comboSlots({C::RiscaldatoreOut}), {}},
    };
    // Errors from the scan are carried into the result, where a missing set of presets can add one
    // more.
    const ListKeyScan scan = scanListKeys(in.lines, keys);
    ChangeoverListFill fill;
    fill.errors = scan.errors;
    for (auto it = scan.lists.cbegin(); it != scan.lists.cend(); ++it)
        fill.lists[it.key()] = it.value();

    const ChangeoverTexts& t = in.texts;
    // These lists do not come from the configuration lines; a fixed list replaces whatever the
    // scan put in the same slot.
    const auto set = [&fill](C c, QStringList items) { fill.lists[comboSlot(c)] = std::move(items); };
    set(C::Injx12FiloRpm, {t.rpmWire, t.injectorMode1, t.injectorMode2});
    set(C::Valvetronik, fixedPair(t));
    set(C::StartStop, fixedPair(t));
    // The heater item has to stay third: editServizi sets its bit for index 2, and
    // servicesSelection takes a list longer than two as proof that it is there.
    QStringList services = fixedPair(t);
    if (heaterServiceOffered(in.block2Value5, in.hardwareGeneration))
        services << t.heaterService;
    set(C::Servizi, services);
    set(C::Emergenza, fixedPair(t));
    set(C::DelayOpenEv, splitListLine(QStringLiteral("0|1|2|3|4|5|6|7|8|9|10|12|14|16|18|20|25|30|35|40|50")));
    set(C::MultiAir, fixedPair(t));
    set(C::SwitchDir, {t.entry55, t.entry54});
    set(C::MonoFuel, fixedPair(t));
    set(C::StartStopHybrid, {t.entry19, t.startStop, t.hybrid});
    set(C::TipoAlim, {t.entry20, t.entry21});
    QStringList names, ids;
    const ChangeoverPresets& p = in.presets;
    // The preset lists are read with defaults, so shorter ones do no harm: a missing family entry
    // drops the preset, a missing hidden entry counts as not hidden, and a missing id becomes 0.
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        if (!p.family.value(i, false))
            continue;
        if (p.hidden.value(i, false) && !in.hiddenConfigurationsShown)
            continue;
        // Such a name is left out while its id stays, so positions in the two lists need not
        // match. A, B_RETTA and C give two names but three ids.
        if (!p.names[i].contains(QStringLiteral("_RETTA")))
            names << p.names[i];
        ids << QString::number(p.ids.value(i, 0));
    }
    set(C::ConfSistema, names);
    set(C::ConfSistemaId, ids);
    // No preset files at all is a broken install: the step fails and says so.
    if (p.names.isEmpty())
        ++fill.errors;
    QStringList anchors;
    // Eight grid columns give the anchors 0 to 6; fewer than two columns give an empty list.
    for (int k = 0; k <= in.delayGridColumns - 2; ++k)
        anchors << QString::number(k);
    set(C::TempZero, anchors);
    return fill;
}

// ---- Sensitivity -----------------------------------------------------------

namespace {

constexpr const char* BuiltInSensitivity =
    "0|7|14|20|27|34|41|47|54|61|68|74|81|88|95|101|108|115|122|128|135|142|149|155|162|169|176|182|189|196|203|209|"
    "216|223|230";

std::optional<QList<qint16>> rawSensitivityList(const QString& line)
{
    QList<qint16> out;
    for (const QString& piece : splitListLine(line)) {
        bool ok = false;
        const int v = piece.trimmed().toInt(&ok);
        // One bad piece rejects the whole list instead of being skipped, because the position of
        // each raw value is also the position of its shown item.
        if (!ok || v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max())
            return std::nullopt;
        out << qint16(v);
    }
    return out;
}

} // namespace

Sensitivity PredisponiSensibilita(const QStringList& lines, const QString& sep, const QString& thresholdHigh,
                                  const QString& thresholdLow)
{
    Sensitivity s;
    // The optional is taken without a test, so the built-in text must stay a list of whole numbers
    // within the 16-bit range.
    s.raw = *rawSensitivityList(QString::fromLatin1(BuiltInSensitivity));
    // The key needs three lines after it: scale, step and raw values. A section that cannot be
    // read is passed over, the search goes on, and the last readable one wins. With none, the
    // built-in raw values and the default scale and step remain.
    for (qsizetype i = 0; i + 3 < lines.size(); ++i) {
        if (lines[i] != QStringLiteral("[Sensibilita RPM]"))
            continue;
        const std::optional<double> scale = listItemNumber(lines[i + 1], sep);
        const std::optional<double> step = listItemNumber(lines[i + 2], sep);
        const std::optional<QList<qint16>> raw = rawSensitivityList(lines[i + 3]);
        if (!scale || !step || !raw)
            continue;
        const float stepVolts = float(*step / 10.0);
        const float scaleVolts = float(*scale / 1000.0);
        // Tested after narrowing to float, since a very small step can become 0 there, and the
        // step is a divisor below.
        if (!(stepVolts != 0.0f) || !std::isfinite(stepVolts) || !std::isfinite(scaleVolts))
            continue;
        s.scale = scaleVolts;
        s.step = stepVolts;
        s.raw = *raw;
    }
    for (qint16 v : s.raw) {
        // Each raw value is scaled and rounded to a whole number of steps. With scale 0.005 and
        // step 0.1, raw 34 gives 1.7 steps, rounded to 2 and shown as 0.2. Neighbouring raw values
        // can therefore show the same text, which is why the edit goes by position.
        const float x = float(v) * s.scale / s.step;
        const float shown = float(roundHalfEven(double(x))) * s.step;
        // Seven significant digits hide the float remainder; 0.2 held as a float would otherwise
        // turn into 0.200000003 as a double.
        s.items << listNumberText(double(QString::number(shown, 'g', 7).toDouble()), sep);
    }
    // Low comes first, so position 1 is the high threshold and matches the set bit 0x04 of block
    // 15 value 5.
    s.oldItems = {thresholdLow, thresholdHigh};
    return s;
}

// ---- Rpm -------------------------------------------------------------------

qint32 rpmToPeriod(double factor, qint32 rpm)
{
    // Zero rpm has no period and takes the largest one. With a factor of 30000000, 1500 rpm gives
    // 20000, while 400 rpm would give 75000 and is capped at 65535. The lower limit keeps the cast
    // in range for negative input.
    if (rpm == 0)
        return MaxPeriod;
    const double p = std::floor(factor / double(rpm));
    if (p > double(MaxPeriod))
        return MaxPeriod;
    return qint32(std::max(p, double(std::numeric_limits<qint32>::min())));
}

qint32 shownRpm(double factor, qint32 period)
{
    // Both the cap and 0 mean that no rpm is shown; the test also keeps the division below away
    // from zero.
    if (period >= MaxPeriod || period == 0)
        return 0;
    double r = std::floor(factor / double(period));
    r = std::clamp(r, double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max()));
    const qint32 rpm = qint32(r);
    // The 2 taken off keeps the result under the list item it came from. With a factor of
    // 30000000, item 1500 is stored as 1498 rpm, period 20026; that reads back as 1498 and is
    // returned as 1496, so the first item at or above it is 1500 again.
    return rpm > 2 ? rpm - 2 : rpm;
}

// ---- Edits -----------------------------------------------------------------

namespace {

ChangeoverEdit refused()
{
    // Without patches or a request nothing is to be written; the refresh puts the list back to the
    // stored value.
    ChangeoverEdit e;
    e.refresh = true;
    return e;
}

} // namespace

ChangeoverEdit unfitItem()
{
    // Differs from a plain refusal by the beep: the item was readable, but its value does not fit
    // the block.
    ChangeoverEdit e = refused();
    e.beep = true;
    return e;
}

QList<BlockPatches> ChangeoverEdit::writes() const
{
    // The blocks come out in this fixed order, and empty lists are left out. A cylinder change is
    // carried in cylinderSetup and does not appear here.
    QList<BlockPatches> all;
    const std::pair<int, const QList<ParamPatch>*> lists[] {
        {EcuBlockIndex::Settings, &block2},       {EcuBlockIndex::GasParameters, &block3},
        {EcuBlockIndex::ObdData, &block12},       {EcuBlockIndex::ExtendedSettings, &block15},
        {EcuBlockIndex::ObdErrors, &block20},
    };
    for (const auto& [block, patches] : lists) {
        if (!patches->isEmpty())
            all << BlockPatches {block, *patches};
    }
    return all;
}

namespace {

ChangeoverEdit refusal(int entry)
{
    ChangeoverEdit e = refused();
    e.refusalEntry = entry;
    return e;
}

const EcuBlock* blockOf(const ChangeoverEditInput& in, int block)
{
    return in.blocks && block < in.blocks->size() ? &(*in.blocks)[block] : nullptr;
}

qint32 valueOr(const ChangeoverEditInput& in, int block, int index, qint32 fallback = 0)
{
    // A value that is not loaded becomes the fallback, 0 unless the caller says otherwise.
    return in.blocks ? blockValue(*in.blocks, block, index).value_or(fallback) : fallback;
}

ChangeoverEdit block3Edit(const ChangeoverEditInput& in, QList<ParamPatch> patches, qint32 request = 7)
{
    // The patches are tested together before any is accepted, so an edit never goes out with only
    // some of its values.
    if (!patchesFit(blockOf(in, EcuBlockIndex::GasParameters), patches))
        return unfitItem();
    ChangeoverEdit e;
    e.block3 = std::move(patches);
    e.request = request;
    return e;
}

ChangeoverEdit singleRecord(const ChangeoverEditInput& in, int block, ParamPatch patch, qint32 request)
{
    if (!patchesFit(blockOf(in, block), {patch}))
        return unfitItem();
    ChangeoverEdit e;
    // A target other than block 12 or 15 falls through to the block 3 list, so a new target block
    // needs its own branch here.
    e.request = request;
    (block == EcuBlockIndex::ObdData ? e.block12 : block == EcuBlockIndex::ExtendedSettings ? e.block15 : e.block3) =
        {patch};
    return e;
}

// A live value not yet read counts as key off, so the checks built on this let the change through.
bool keyOn(const ChangeoverEditInput& in) { return valueOr(in, EcuBlockIndex::LiveData, 37) & 0x01; }

double storedFactor(const ChangeoverEditInput& in, std::optional<qint32> coils = std::nullopt)
{
    // The factor depends on the cylinder count and the coil count. A caller about to change the
    // coils passes the new count, because the stored one is still the old.
    return ComputeRpmFactor(valueOr(in, EcuBlockIndex::GasParameters, 1),
                            coils.value_or(valueOr(in, EcuBlockIndex::GasParameters, 0)));
}

// The rpm the coil and rpm-source handlers start from: the chosen changeover
// item (2 off above 2 when asked), or, with no item shown, the rpm the stored
// period shows.
std::optional<qint32> changeoverRpm(const ChangeoverEditInput& in, bool takeTwoOff)
{
    // A shown item with unreadable text ends the edit rather than falling back to the stored
    // period. On the stored path shownRpm has already taken its 2 off, so takeTwoOff does not
    // apply there.
    if (in.selectedRpm) {
        const std::optional<qint32> r = listItemWholeNumber(*in.selectedRpm, in.decimalSeparator);
        if (!r)
            return std::nullopt;
        return takeTwoOff && *r > 2 ? *r - 2 : *r;
    }
    return shownRpm(storedFactor(in), valueOr(in, EcuBlockIndex::GasParameters, 3, MaxPeriod));
}

ChangeoverEdit editSwtchRpm(const QString& item, const ChangeoverEditInput& in)
{
    const std::optional<qint32> r = listItemWholeNumber(item, in.decimalSeparator);
    if (!r)
        return refused();
    // Item 1500 is converted as 1498, the counterpart of the 2 that shownRpm takes off.
    const qint32 rp = *r > 2 ? *r - 2 : *r;
    // The same rpm is stored twice: value 3 uses the factor from cylinders and coils, value 35 the
    // constant for the mode in value 42. Both are written in one edit so that they keep describing
    // one speed.
    const double k = float(GetRpmPeriodConstant(valueOr(in, EcuBlockIndex::GasParameters, 42)));
    return block3Edit(in, {{rpmToPeriod(storedFactor(in), rp), 3, 0}, {rpmToPeriod(k, rp), 35, 0}});
}

ChangeoverEdit editSwtchTemp(const QString& item, const ChangeoverEditInput& in)
{
    const std::optional<qint32> t = listItemWholeNumber(item, in.decimalSeparator);
    if (!t)
        return refused();
    // The temperature goes out together with bit 0x04 of value 33; temperatureSection shows both
    // lists at item 0 while that bit is clear.
    ChangeoverEdit e = block3Edit(in, {{4, 33, 4}, {*t, 2, 0}}, 16);
    // A refused edit has no request, so the temperature for the shift is passed on only when the
    // patches were accepted.
    if (e.request)
        e.shiftTemperature = *t;
    return e;
}

ChangeoverEdit editNumBobine(const QString& item, const ChangeoverEditInput& in)
{
    const std::optional<qint32> c = listItemWholeNumber(item, in.decimalSeparator);
    const std::optional<qint32> r = changeoverRpm(in, true);
    if (!c || !r)
        return refused();
    // The coil count changes the factor, so the period is worked out again with the new count; the
    // old period would stand for another rpm.
    return block3Edit(in, {{*c, 0, 0}, {rpmToPeriod(storedFactor(in, *c), *r), 3, 0}});
}

ChangeoverEdit editInjx12FiloRpm(int index, const ChangeoverEditInput& in)
{
    const bool gas = valueOr(in, EcuBlockIndex::Settings, 0) == 3 || valueOr(in, EcuBlockIndex::Settings, 1) == 3;
    // Only key on together with a 3 in either of the two settings values refuses the change; with
    // the key off those values do not matter.
    if (keyOn(in) && gas)
        return refusal(16);
    // Index 0 gives mode 1 with the bit clear, index 1 mode 1 with the bit set, index 2 mode 2
    // with the bit set. coilsSection reads the same combinations back.
    const qint32 mode = index == 2 ? 2 : 1;
    const qint32 bit = (index == 1 || index == 2) ? 1 : 0;
    const std::optional<qint32> r = changeoverRpm(in, false);
    if (!r)
        return refused();
    const double k = float(GetRpmPeriodConstant(mode));
    // Value 35 is recomputed because its constant depends on the mode; value 3 does not use the
    // mode and stays as it is.
    return block3Edit(in, {{mode, 42, 0}, {rpmToPeriod(k, *r), 35, 0}, {bit, 33, 1}});
}

// A list item scaled into its field; nothing posted for a text.
ChangeoverEdit numberRecord(const QString& item, const ChangeoverEditInput& in, int block, int index, double scale,
                            qint32 request)
{
    const std::optional<double> v = listItemNumber(item, in.decimalSeparator);
    if (!v)
        return refused();
    // Halves round to the even neighbour: 2.5 at scale 1 becomes 2. The limits are tested before
    // the cast, and a number beyond them is refused without a beep, unlike one that only misses
    // its field.
    const double scaled = roundHalfEven(*v * scale);
    if (scaled < double(std::numeric_limits<qint32>::min()) || scaled > double(std::numeric_limits<qint32>::max()))
        return refused();
    return singleRecord(in, block, {qint32(scaled), index, 0}, request);
}

ChangeoverEdit offOrNumber(int index, qint32 offValue, const QString& item, const ChangeoverEditInput& in, int block,
                           int param, double scale, qint32 request)
{
    // Position 0 is the off item, whose text is no number to parse; an index below 0 is treated as
    // off too.
    if (index <= 0)
        return singleRecord(in, block, {offValue, param, 0}, request);
    return numberRecord(item, in, block, param, scale, request);
}

} // namespace

ChangeoverEdit changeoverEdit(C combo, int index, const QString& item, const ChangeoverEditInput& in,
                              const Sensitivity& sensitivity)
{
    // A combo without a case gets an empty edit, which does not even ask for a refresh through
    // refused().
    constexpr int B3 = EcuBlockIndex::GasParameters;
    switch (combo) {
    case C::SwtchRpm: return editSwtchRpm(item, in);
    case C::SwtchTemp:
    case C::SwtchTempCNG: return editSwtchTemp(item, in);
    case C::SwitchDir: return singleRecord(in, B3, {index != 0 ? 1 : 0, 33, 2}, 7);
    // Item 5 is stored as 5000; conditionsSection matches with the same factor, so the two must
    // change together.
    case C::SwtchForce: return offOrNumber(index, ForceOff, item, in, B3, 37, 1000.0, 7);
    case C::SwitchSovrap: return numberRecord(item, in, B3, 5, 1.0, 7);
    case C::TempoSeqInj: return numberRecord(item, in, B3, 41, 1.0, 7);
    case C::TempoAutoCalda: return offOrNumber(index, 0, item, in, B3, 43, 1.0, 7);
    case C::DelayOpenEv: return offOrNumber(index, 0, item, in, EcuBlockIndex::ObdData, 83, 1.0, 21);
    case C::NumBobine: return editNumBobine(item, in);
    case C::Injx12FiloRpm: return editInjx12FiloRpm(index, in);
    case C::SogliaTensRpm:
        if (index < 0 || index >= sensitivity.raw.size())
            return refused();
        // The position picks the raw value, since the shown text is rounded. The sensitivity
        // passed in must be the one the list was filled from.
        return singleRecord(in, EcuBlockIndex::ExtendedSettings, {sensitivity.raw[index], 72, 0}, 54);
    case C::SogliaTensRpmOLD:
        return singleRecord(in, EcuBlockIndex::ExtendedSettings, {index != 0 ? 1 : 0, 5, 4}, 54);
    case C::NumCilindri: return editNumCilindri(item, in);
    default: return {};
    }
}

ChangeoverEdit editNumCilindri(const QString& item, const ChangeoverEditInput& in)
{
    if (keyOn(in))
        return refusal(17);
    const EcuBlock* b3 = blockOf(in, EcuBlockIndex::GasParameters);
    const std::optional<qint32> n = listItemWholeNumber(item, in.decimalSeparator);
    // The code below reaches up to index 24, hence at least 25 values; one to eight cylinders
    // match the eight slots of each group.
    if (!b3 || !n || b3->Values.size() < 25 || *n < 1 || *n > 8)
        return refused();
    // The work is done on a copy, so the loaded block stays untouched whatever the outcome.
    EcuBlock copy = *b3;
    copy.Values[1] = *n;
    // The coil count follows the cylinder count, which is why the new factor below takes the same
    // number twice.
    copy.Values[0] = *n;
    // Cylinder i sits at 16 - i and 24 - i. For four cylinders, values 12 down to 9 are cleared
    // and 16 to 13 kept, while 24 down to 17 are cleared for any count.
    for (int i = 0; i < 8; ++i) {
        if (i >= *n)
            copy.Values[16 - i] = 0;
        copy.Values[24 - i] = 0;
    }
    const qint32 stored = b3->Values[3];
    // The rpm is read with the old cylinder and coil counts and turned into a period with the new
    // ones, so the changeover speed survives the change. A stored period of 0 or less, or at the
    // cap, counts as 0 rpm and is written as 65535.
    const qint32 r = stored > 0 && stored < MaxPeriod ? shownRpm(storedFactor(in), stored) : 0;
    copy.Values[3] = rpmToPeriod(ComputeRpmFactor(*n, *n), r);
    if (!fieldHoldsValue(copy, 3, copy.Values[3]))
        return refused();
    ChangeoverEdit e;
    e.request = 13;
    // The whole block travels in this one member instead of as patches, since many values change
    // at once.
    e.cylinderSetup = std::move(copy);
    e.cylinderCount = quint8(*n);
    return e;
}

// ---- Refresh ---------------------------------------------------------------

namespace {

// Holds references to the input and the plan, so it must not outlive the call that made it. Its
// helpers use the block and list pointers without a test; planChangeoverRefresh tests them first.
struct RefreshContext {
    const ChangeoverRefreshInput& in;
    ChangeoverRefreshPlan& plan;
    std::optional<qint32> b3(int index) const { return blockValue(*in.blocks, EcuBlockIndex::GasParameters, index); }
    const QStringList& items(C c) const { return (*in.lists)[comboSlot(c)]; }
    ChangeoverComboRefresh& combo(C c) { return plan.combos[comboSlot(c)]; }
    void select(C c, int index) { combo(c).index = index; }
    int atLeast(C c, double value, double scale = 1.0, int from = 0) const
    {
        return firstItemAtLeast(items(c), value, in.decimalSeparator, scale, from);
    }
};

void delaySection(RefreshContext& x)
{
    // Returning early leaves the grid texts and the delay selection unset in the plan.
    if (x.in.blocks->size() <= EcuBlockIndex::ChangeoverDelays)
        return;
    const std::optional<DelayGridTexts> grid = delayGridTexts((*x.in.blocks)[EcuBlockIndex::ChangeoverDelays]);
    if (!grid)
        return;
    x.plan.gridTemperatures = grid->temperatures;
    x.plan.gridDelays = grid->delays;
    const std::optional<int> pick = commonDelaySelection(x.items(C::SwtchRitardo), *grid, x.in.decimalSeparator);
    // The optional is stored as it is, since select() takes a plain position and could not pass on
    // an empty one.
    x.combo(C::SwtchRitardo).index = pick;
}

void cylinderSection(RefreshContext& x)
{
    const std::optional<qint32> largest = blockValue(*x.in.blocks, EcuBlockIndex::ProductionData, 6);
    if (!largest)
        return;
    QStringList items;
    // The list ends at the smaller of the stored limit and 8, the most editNumCilindri accepts: a
    // limit of 6 gives 1 to 6, and 0 gives an empty list.
    for (qint32 i = 1; i <= std::min<qint32>(*largest, 8); ++i)
        items << QString::number(i);
    x.plan.cylinderItems = items;
    if (const std::optional<qint32> n = x.b3(1))
        x.select(C::NumCilindri, firstItemAtLeast(items, *n, x.in.decimalSeparator));
}

void rpmSection(RefreshContext& x)
{
    const std::optional<qint32> period = x.b3(3), cyl = x.b3(1), coils = x.b3(0);
    // All three values are needed, since the period means nothing without the factor from
    // cylinders and coils.
    if (!period || !cyl || !coils)
        return;
    const qint32 rpm = shownRpm(ComputeRpmFactor(*cyl, *coils), *period);
    const QStringList& items = x.items(C::SwtchRpm);
    int pick = -1;
    for (int i = 0; i < items.size() && pick < 0; ++i) {
        const std::optional<double> v = listItemNumber(items[i], x.in.decimalSeparator);
        // The first item not below the rpm wins, so 1496 picks 1500 in a list rising by hundreds.
        // Items that are no number are passed over, and with no match the pick stays -1.
        if (v && (*v >= rpm || (rpm == MaxPeriod && *v == 0)))
            pick = i;
    }
    x.select(C::SwtchRpm, pick);
}

void temperatureSection(RefreshContext& x)
{
    const std::optional<qint32> flags = x.b3(33), t = x.b3(2);
    if (!flags || !t)
        return;
    const bool on = *flags & 0x04;
    const int lpg = x.atLeast(C::SwtchTemp, *t);
    const std::optional<double> lpgNumber =
        lpg >= 0 ? listItemNumber(x.items(C::SwtchTemp)[lpg], x.in.decimalSeparator) : std::nullopt;
    // The LPG list wants an exact match while the CNG list takes the next item up. A stored 38
    // with the items 35 and 40 shows no selection for LPG but 40 for CNG.
    x.select(C::SwtchTemp, !on ? 0 : (lpgNumber && *lpgNumber == *t ? lpg : -1));
    x.select(C::SwtchTempCNG, !on ? 0 : x.atLeast(C::SwtchTempCNG, *t));
    const bool cng = *flags & 0x20;
    // Bit 0x20 decides which of the two lists is seen, exactly one at a time; the selections of
    // both are planned regardless.
    x.combo(C::SwtchTempCNG).visible = cng;
    x.combo(C::SwtchTemp).visible = !cng;
}

void conditionsSection(RefreshContext& x)
{
    if (const std::optional<qint32> force = x.b3(37)) {
        // The off mark is tested first. Any other value must equal an item times 1000, searched
        // from position 1 because position 0 is the off text.
        x.select(C::SwtchForce, *force == ForceOff
                                    ? 0
                                    : firstItemEqual(x.items(C::SwtchForce), *force, x.in.decimalSeparator, 1000.0, 1));
    }
    if (const std::optional<qint32> v = x.b3(5))
        x.select(C::SwitchSovrap, x.atLeast(C::SwitchSovrap, *v));
    if (const std::optional<qint32> v = x.b3(41))
        x.select(C::TempoSeqInj, x.atLeast(C::TempoSeqInj, *v));
    if (const std::optional<qint32> v = x.b3(33))
        x.select(C::SwitchDir, (*v & 0x02) ? 1 : 0);
}

void coilsSection(RefreshContext& x)
{
    if (const std::optional<qint32> coils = x.b3(0))
        x.select(C::NumBobine, x.atLeast(C::NumBobine, *coils));
    const std::optional<qint32> flags = x.b3(33);
    if (!flags)
        return;
    const bool injectorSignal = *flags & 0x01;
    // With the rpm taken from the injector signal, the coil count and the coil sensitivity cannot
    // be edited.
    x.combo(C::NumBobine).enabled = !injectorSignal;
    x.combo(C::SogliaTensRpm).enabled = !injectorSignal;
    // With the bit set, mode 1 shows item 1 and any other mode, or one not loaded, shows item 2.
    x.select(C::Injx12FiloRpm, injectorSignal ? (x.b3(42).value_or(0) == 1 ? 1 : 2) : 0);
}

void offOrAtLeast(RefreshContext& x, C c, std::optional<qint32> value)
{
    // Set first so that a value not loaded clears the selection; most other sections leave the
    // combo alone in that case.
    x.select(c, -1);
    if (!value)
        return;
    // A stored 0 is the off item; the search for other values begins at position 1 to pass over
    // its text.
    x.select(c, *value == 0 ? 0 : x.atLeast(c, *value, 1.0, 1));
}

void warmUpSection(RefreshContext& x)
{
    offOrAtLeast(x, C::TempoAutoCalda, x.b3(43));
    offOrAtLeast(x, C::DelayOpenEv, blockValue(*x.in.blocks, EcuBlockIndex::ObdData, 83));
}

void sensitivitySection(RefreshContext& x)
{
    const bool shownNew = x.in.hardwareGeneration == 1 || x.in.hardwareGeneration == 2;
    x.plan.newSensitivityShown = shownNew;
    if (const std::optional<qint32> raw = blockValue(*x.in.blocks, EcuBlockIndex::ExtendedSettings, 72)) {
        x.select(C::SogliaTensRpm, x.in.sensitivity ? int(x.in.sensitivity->raw.indexOf(qint16(*raw))) : -1);
        // The lookup above narrows to 16 bits, where 65543 would wrap to 7 and match a wrong item;
        // a value outside the range is therefore reset to no selection.
        if (*raw < std::numeric_limits<qint16>::min() || *raw > std::numeric_limits<qint16>::max())
            x.select(C::SogliaTensRpm, -1);
    }
    if (const std::optional<qint32> v = blockValue(*x.in.blocks, EcuBlockIndex::ExtendedSettings, 5))
        x.select(C::SogliaTensRpmOLD, (*v & 0x04) ? 1 : 0);
}

} // namespace

ChangeoverRefreshPlan planChangeoverRefresh(const ChangeoverRefreshInput& in)
{
    ChangeoverRefreshPlan plan;
    // Without blocks or lists the plan stays empty; the sections rely on both pointers from here
    // on.
    if (!in.blocks || !in.lists)
        return plan;
    RefreshContext x {in, plan};
    // No section reads what another one planned, and each sets its own fields, so their order is
    // free. A section whose values are not loaded usually leaves its part of the plan unset.
    delaySection(x);
    cylinderSection(x);
    rpmSection(x);
    temperatureSection(x);
    conditionsSection(x);
    coilsSection(x);
    warmUpSection(x);
    sensitivitySection(x);
    return plan;
}
