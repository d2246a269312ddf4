/*
 * Turns marked panel changes into ECU requests, and ECU values back into what the panel should
 * display. The serving pass does nothing while a request is pending; otherwise it takes work in a
 * fixed order, stages the patch or descriptor first and then posts the request. The refresh pass
 * compares block and descriptor values with remembered ones and reports a control only when its
 * value moved. The two meet in those remembered values: a refused entry makes its value forgotten,
 * so the next refresh restores the control. The remaining functions derive a suggestion, a status
 * lamp and access gates from their arguments alone.
 */
#include "pages/obd/obd_advanced.h"

#include "link/ecu_tables_data.h"
#include "pages/obd/obd_dtc_lists.h"

#include "link/dtc_text.h"
#include "link/ecu_procedures.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "config/core_context.h"
#include "pages/obd/obd_data.h"
#include "forms/forms.h"

#include <cmath>
#include <limits>

namespace {

using L = ObdAdvancedList;
using M = ObdAdvancedMark;

// A remembered value that no block value equals: the next refresh rewrites
// its control.
constexpr qint32 Forgotten = std::numeric_limits<qint32>::min();

qint32 value(const QList<EcuBlock>& blocks, int block, int index) { return tableValueOr(blocks, block, index); }

// Used where the wanted parameter is the final one of a block whose length varies; a block that is
// absent or empty reads as 0.
qint32 lastValue(const QList<EcuBlock>& blocks, int block)
{
    if (block >= blocks.size() || blocks[block].Values.isEmpty())
        return 0;
    return blocks[block].Values.last();
}

// The values a block field holds, from its type and scale in the dictionary;
// the given range where the dictionary says nothing.
bool fitsField(const QList<EcuBlock>& blocks, int block, int index, qint64 v, qint64 low, qint64 high)
{
    if (block < blocks.size() && index >= 0 && index < blocks[block].FieldTypes.size()) {
        const EcuBlock& b = blocks[block];
        const QString& type = b.FieldTypes[index];
        // A missing, zero or negative scale counts as 1. A "UB" field with scale 10 accepts 0 to
        // 2550, since the values compared are already scaled.
        const qint64 scale = index < b.FieldScales.size() && b.FieldScales[index] > 0 ? b.FieldScales[index] : 1;
        // A type not named in this chain leaves the caller's range in force. "SL" ignores the
        // scale, because the patch value is itself 32 bits wide.
        if (type == QLatin1String("UB"))
            low = 0, high = 255 * scale;
        else if (type == QLatin1String("SB"))
            low = -128 * scale, high = 127 * scale;
        else if (type == QLatin1String("UW"))
            low = 0, high = 65535 * scale;
        else if (type == QLatin1String("SW"))
            low = -32768 * scale, high = 32767 * scale;
        else if (type == QLatin1String("SL"))
            low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
    }
    return v >= low && v <= high;
}

// The fraction is cut toward zero, so "12.7" gives 12 and "-3.9" gives -3. The size limit comes
// before the cast because converting a double outside the range of qint64 is undefined.
std::optional<qint64> wholeNumber(const ObdAdvancedControls& c, L list)
{
    const std::optional<double> n = ObdItemNumber(c.text[int(list)], c.decimalSeparator);
    if (!n || std::abs(*n) > 1e12)
        return std::nullopt;
    return qint64(std::trunc(*n));
}

// Links a mark to the remembered value behind its control. Marks without one give null, and a
// refusal then only beeps.
qint32* shownFor(ObdShownValues& s, M mark)
{
    switch (mark) {
    case M::CmbPeriodAcq: return &s.ShownAcquisitionPeriod;
    case M::CmbSogliaVac: return &s.ShownIdleLoadBand;
    case M::CmbSohRpmAdat: return &s.ShownIdleRpmColumn;
    case M::CmbTarget: return &s.ShownTarget;
    case M::CmbMaxValCorr: return &s.ShownMaxCorrection;
    case M::CmbMiDiff: return &s.ShownMinDifference;
    case M::CmbClosedLoopDelay: return &s.ShownClosedLoopDelay;
    case M::CmbOreAdat: return &s.ShownAdaptiveHours;
    case M::CmbTempAdat: return &s.ShownAdaptiveTemperature;
    default: return nullptr;
    }
}

// Builds and posts the requests for one serving pass. It holds references to the caller's state,
// controls and result, so it must not outlive that call. The methods returning bool report false
// when the entry is refused, and in that case nothing is posted.
class Server {
public:
    Server(CoreContext& state, const ObdAdvancedControls& c, ObdAdvancedService& out) : s_(state), c_(c), out_(out)
    {
        madeFrom = state.link.Connected;
    }

    // The patches or working copy must be in place before this call. The timed reads pass busy as
    // false; changes made by the user keep the default.
    void post(qint32 code, bool busy = true)
    {
        PostRequest(s_.link, *s_.forms.FrmUpdate, code, busy, madeFrom);
        out_.posted = code;
    }
    // The served mark's origin; the panel's timed reads are the connected ECU's.
    ConnectedEcu madeFrom;
    // A descriptor byte written into the working copy taken from the image.
    bool descriptorByte(int byte, std::optional<qint64> v, qint64 low = 0, qint64 high = 255)
    {
        // An empty value stands for an unreadable number or no selection and is refused like one
        // out of range.
        if (!v || *v < low || *v > high)
            return false;
        QByteArray d = s_.map.MapDescriptor;
        // Padding or cutting to the fixed length makes the indexed write valid even before a full
        // descriptor has been read.
        d.resize(MapDescriptorLength, '\0');
        // Negative values are stored in two's complement: -5 becomes 251, which the refresh turns
        // back into -5.
        d[byte] = char(quint8(*v < 0 ? *v + 256 : *v));
        s_.map.MapDescriptorEdit = d;
        post(28);
        return true;
    }
    std::optional<qint64> index(L list) const
    {
        const int i = c_.index[int(list)];
        return i >= 0 ? std::optional<qint64>(i) : std::nullopt;
    }
    bool block3(int param, L list)
    {
        const std::optional<qint64> n = wholeNumber(c_, list);
        if (!n || !fitsField(s_.link.EcuBlocks, 3, param, *n, 0, 255))
            return false;
        s_.requests.Block3Patches = {ParamPatch {qint32(*n), param, 0}};
        post(7);
        return true;
    }
    // The item is entered in seconds and sent in thousandths, so "1.5" becomes 1500. The range
    // check uses the converted number, and the earlier limit of 1e9 keeps the multiplication
    // within qint64.
    bool closedLoopDelay()
    {
        const std::optional<double> n = ObdItemNumber(c_.text[int(L::ClosedLoopDelay)], c_.decimalSeparator);
        if (!n || std::abs(*n) > 1e9)
            return false;
        const qint64 ms = qint64(std::trunc(*n * 1000));
        if (!fitsField(s_.link.EcuBlocks, 14, 2, ms, 0, 65535))
            return false;
        s_.requests.Block14Patches = {ParamPatch {qint32(ms), 2, 0}};
        post(49);
        return true;
    }
    bool adaptiveHours()
    {
        // 65535 stands for the first list item, and also for no selection, since both have an
        // index of 0 or below. The refresh maps the same number back to item 0.
        qint32 hours = 65535;
        if (c_.index[int(L::OreAdat)] > 0) {
            const std::optional<qint64> n = wholeNumber(c_, L::OreAdat);
            if (!n || !fitsField(s_.link.EcuBlocks, 14, 3, *n, 0, 65535))
                return false;
            hours = qint32(*n);
        }
        // Parameter 4 is set to 65535 in the same request whichever hours were chosen.
        s_.requests.Block14Patches = {ParamPatch {hours, 3, 0}, ParamPatch {65535, 4, 0}};
        post(49);
        return true;
    }
    bool adaptiveTemperature()
    {
        const std::optional<qint64> n = wholeNumber(c_, L::TempAdat);
        const QList<EcuBlock>& b = s_.link.EcuBlocks;
        // The temperature is the final value of block 9, so its position follows from the block's
        // length. With no such block the index is -1 and the default signed 16-bit range applies.
        const int last = b.size() > 9 ? int(b[9].Values.size()) - 1 : -1;
        // The order matters: the frame is built only once the number is known to be readable and
        // in range, and a failed build also counts as a refusal.
        if (!n || !fitsField(b, 9, last, *n, -32768, 32767) || !BuildPressureVectorFrame(s_, qint32(*n)))
            return false;
        s_.requests.CompensationSelector = 3;
        post(15);
        return true;
    }
    void block20(qint32 bit, bool on)
    {
        // The bit goes into the third field even when it is switched off, because the value is
        // then 0 and would not tell which bit is meant.
        s_.requests.Block20Patches = {ParamPatch {on ? bit : 0, 0, bit}};
        post(99);
    }

private:
    CoreContext& s_;
    const ObdAdvancedControls& c_;
    ObdAdvancedService& out_;
};

// Finds the item for a value that may lie between two entries, assuming ascending lists: for items
// 5, 10, 20 the value 12 picks 20. Entries that are not numbers are skipped, and a value above
// them all gives -1.
int firstNotBelow(const QStringList& items, double v, int from = 0)
{
    for (int k = from; k < items.size(); ++k) {
        const std::optional<double> n = ObdItemNumber(items[k], QStringLiteral("."));
        if (n && *n >= v)
            return k;
    }
    return -1;
}

} // namespace

std::optional<double> ObdItemNumber(const QString& text, const QString& decimalSeparator)
{
    QString t = text.trimmed();
    if (!decimalSeparator.isEmpty() && decimalSeparator != QLatin1String("."))
        t.replace(decimalSeparator, QStringLiteral("."));
    // A comma is accepted as well as the given separator. Grouped digits are not: "1.234,5"
    // becomes "1.234.5", which fails to convert.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The conversion also accepts texts such as "inf" and "nan", which would defeat the range
    // checks that follow.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Handles at most one of the panel's marks per call. Moving a block in this chain changes which
// request wins when several marks are set.
ObdAdvancedService ServeObdAdvanced(CoreContext& state, ObdAdvancedState& panel, const ObdAdvancedControls& c,
                                    double nowUs, bool cancErrSel)
{
    ObdAdvancedService out;
    // Marks are left set, so they are served once the pending request is over.
    if (state.link.PendingRequest != 0)
        return out;
    Server s(state, c, out);
    const auto take = [&](M m) {
        if (!panel[m])
            return false;
        // The mark is cleared before the change is tried, so a refused entry is not tried again on
        // every call. The origin kept with the mark replaces the connected ECU, so the request
        // carries the ECU the change was made for.
        panel[m] = false;
        s.madeFrom = panel.madeFrom[int(m)];
        out.served = m;
        return true;
    };
    // An item that is no number or does not fit posts nothing; the refresh
    // puts the ECU's value back.
    const auto refused = [&](M m, bool done) {
        if (done)
            return;
        out.beep = true;
        // Without this the block value would still equal the remembered one, and the refused text
        // would stay in the control.
        if (qint32* shown = shownFor(state.obd.ObdPage.shown, m))
            *shown = Forgotten;
    };
    if (take(M::ChkAdatStat)) {
        state.requests.Block2Patches = {ParamPatch {c.adatStat ? 1 : 0, 2, 0x08}, ParamPatch {0, 2, 0x20}};
        s.post(27);
        return out;
    }
    if (take(M::CmdCancIsto)) {
        s.post(32);
        return out;
    }
    if (take(M::CmbPeriodAcq)) {
        refused(M::CmbPeriodAcq, s.descriptorByte(12, wholeNumber(c, L::PeriodAcq)));
        return out;
    }
    if (take(M::CmbSogliaVac)) {
        // Here the list position is the value itself, so the item's text is not read.
        refused(M::CmbSogliaVac, s.descriptorByte(11, s.index(L::SogliaVac)));
        return out;
    }
    // Clears both idle bytes in one request. Two separate edits would each start from the
    // unchanged descriptor, and the second would replace the first.
    if (take(M::CmdWizSIOBDMin)) {
        QByteArray d = state.map.MapDescriptor;
        d.resize(MapDescriptorLength, '\0');
        d[11] = 0;
        d[5] = 0;
        state.map.MapDescriptorEdit = d;
        s.post(28);
        out.enableWizard = true;
        return out;
    }
    if (take(M::CmbTarget)) {
        // This byte is signed, unlike the other descriptor entries, hence its own range.
        refused(M::CmbTarget, s.descriptorByte(13, wholeNumber(c, L::Target), -128, 127));
        return out;
    }
    if (take(M::CmbMaxValCorr)) {
        refused(M::CmbMaxValCorr, s.block3(49, L::MaxValCorr));
        return out;
    }
    if (take(M::CmbMiDiff)) {
        refused(M::CmbMiDiff, s.block3(51, L::MiDiff));
        return out;
    }
    // The periodic reads sit in the middle of the order: marks tested above go ahead of them,
    // marks below wait when a read is due. A time of 0 means the first read is due at once. Times
    // are in microseconds, so the next one follows after 3 seconds.
    if (panel.NextTablesReadTime == 0 || nowUs > panel.NextTablesReadTime) {
        s.post(33, false);
        panel.NextTablesReadTime = nowUs + 3'000'000;
        return out;
    }
    // This read needs the feature and comes at most every 2.1 seconds; the table read above wins
    // when both are due.
    if (nowUs > panel.NextInfoErrorsReadTime && cancErrSel) {
        s.post(103, false);
        panel.NextInfoErrorsReadTime = nowUs + 2'100'000;
        return out;
    }
    if (take(M::CmbClosedLoopDelay)) {
        refused(M::CmbClosedLoopDelay, s.closedLoopDelay());
        return out;
    }
    if (take(M::CmbOreAdat)) {
        refused(M::CmbOreAdat, s.adaptiveHours());
        return out;
    }
    if (take(M::CmdMil)) {
        state.requests.Block2Patches = {ParamPatch {64, 2, 64}};
        s.post(27);
        return out;
    }
    if (take(M::CmbSohRpmAdat)) {
        refused(M::CmbSohRpmAdat, s.descriptorByte(5, s.index(L::SohRpmAdat)));
        return out;
    }
    if (take(M::CmbTempAdat)) {
        refused(M::CmbTempAdat, s.adaptiveTemperature());
        return out;
    }
    // A true result means the trouble-code steps used this pass, so the marks below keep waiting.
    if (ServeObdDtcSteps(state, panel, c, out, cancErrSel))
        return out;
    if (take(M::ChkLeggiCaricoMotore)) {
        s.block20(4, c.leggiCarico);
        return out;
    }
    if (take(M::ChkEraseKeyOff)) {
        // While bit 0x01 of block 3 parameter 33 is set, ticking this option only returns a
        // message number. Unticking is still sent.
        if ((value(state.link.EcuBlocks, 3, 33) & 0x01) && c.eraseKeyOff)
            out.message = 38;
        else
            s.block20(2, c.eraseKeyOff);
        return out;
    }
    if (take(M::ChkEraseKeyOn))
        s.block20(16, c.eraseKeyOn);
    return out;
}

// Fills in only what has to change and stores the new values as it goes, so the caller must apply
// each result: a second call with the same blocks will not repeat it. The exceptions are the load
// tick, the lamp button and the option boxes, which are worked out from the current values on
// every call.
ObdAdvancedRefresh PlanObdAdvancedRefresh(CoreContext& state, ObdAdvancedState& panel,
                                          const std::array<QStringList, ObdAdvancedListCount>& lists,
                                          bool leggiCaricoTicked)
{
    ObdAdvancedRefresh r;
    ObdShownValues& shown = state.obd.ObdPage.shown;
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    const QByteArray& d = state.map.MapDescriptor;
    const auto byte = [&](int i) { return i < d.size() ? qint32(quint8(d[i])) : 0; };
    const auto list = [&](L l) -> const QStringList& { return lists[int(l)]; };
    // Compares and remembers in one step, so it has a side effect even where it is used as a
    // condition.
    const auto changed = [](qint32& remembered, qint32 now) {
        if (remembered == now)
            return false;
        remembered = now;
        return true;
    };

    // Compared with the tick on the page instead of a remembered value, so it is corrected
    // whenever the two differ.
    const bool obdLoad = value(b, 20, 0) & 0x04;
    if (obdLoad != leggiCaricoTicked)
        r.leggiCarico = obdLoad;
    if (changed(shown.ShownStaticMapBit, value(b, 2, 2) & 0x08))
        r.adatStat = shown.ShownStaticMapBit != 0;
    if (changed(shown.ShownAcquisitionPeriod, byte(12)))
        r.select[int(L::PeriodAcq)] = firstNotBelow(list(L::PeriodAcq), byte(12));
    // These bytes are list positions. One beyond the list gives -1, which clears the selection.
    const auto indexIfThere = [](const QStringList& items, qint32 i) { return i >= 0 && i < items.size() ? i : -1; };
    const bool band = changed(shown.ShownIdleLoadBand, byte(11));
    if (band)
        r.select[int(L::SogliaVac)] = indexIfThere(list(L::SogliaVac), byte(11));
    const bool column = changed(shown.ShownIdleRpmColumn, byte(5));
    if (column)
        r.select[int(L::SohRpmAdat)] = indexIfThere(list(L::SohRpmAdat), byte(5));
    // Both comparisons are done beforehand into variables; joined directly with "or", the second
    // would be skipped and its value not remembered in this pass.
    if (band || column) {
        const bool full = state.shell.AccessLevel > 4419;
        // One nonzero byte is enough to count as a stored idle point; 0 in both is the state the
        // wizard request writes.
        const bool stored = shown.ShownIdleRpmColumn != 0 || shown.ShownIdleLoadBand != 0;
        r.idle = ObdAdvancedRefresh::IdlePoint {!stored, stored, stored || full, full};
    }
    if (changed(shown.ShownTarget, byte(13))) {
        // Undoes the two's complement storage: 251 is looked up as -5.
        const qint32 target = byte(13) > 127 ? byte(13) - 256 : byte(13);
        r.select[int(L::Target)] = firstNotBelow(list(L::Target), target);
    }
    if (changed(shown.ShownMaxCorrection, value(b, 3, 49)))
        r.select[int(L::MaxValCorr)] = firstNotBelow(list(L::MaxValCorr), value(b, 3, 49));
    if (changed(shown.ShownMinDifference, value(b, 3, 51)))
        r.select[int(L::MiDiff)] = firstNotBelow(list(L::MiDiff), value(b, 3, 51));
    if (changed(shown.ShownAdaptiveHours, value(b, 14, 3))) {
        // Not cleared first: a value above every item keeps the selection.
        const int item = shown.ShownAdaptiveHours == 65535 ? 0 : firstNotBelow(list(L::OreAdat), value(b, 14, 3), 1);
        if (item >= 0 && item < list(L::OreAdat).size())
            r.select[int(L::OreAdat)] = item;
    }
    if (changed(shown.ShownAdaptiveTemperature, lastValue(b, 9))) {
        int item = -1;
        for (int k = 0; k < list(L::TempAdat).size() && item < 0; ++k) {
            const std::optional<double> n = ObdItemNumber(list(L::TempAdat)[k], QStringLiteral("."));
            // Only an exact match is selected here, not the next higher item; any other
            // temperature clears the selection.
            if (n && *n == shown.ShownAdaptiveTemperature)
                item = k;
        }
        r.select[int(L::TempAdat)] = item;
    }
    if (changed(shown.ShownClosedLoopDelay, value(b, 14, 2))) {
        int item = -1;
        for (int k = 0; k < list(L::ClosedLoopDelay).size() && item < 0; ++k) {
            const std::optional<double> n = ObdItemNumber(list(L::ClosedLoopDelay)[k], QStringLiteral("."));
            // Items are converted just as when they are sent, so a value written from "1.5" finds
            // that item again. A value of 1700 between items 1.5 and 2 picks 2.
            if (n && std::trunc(*n * 1000) >= shown.ShownClosedLoopDelay)
                item = k;
        }
        r.select[int(L::ClosedLoopDelay)] = item;
    }
    if (panel.ShownPetrolSamples != state.tables.ObdPetrolSamples) {
        panel.ShownPetrolSamples = state.tables.ObdPetrolSamples;
        r.helpEnabled = true;
    }
    if (changed(panel.ShownEraseKeyOnBit, value(b, 20, 0) & 0x10))
        r.eraseKeyOn = panel.ShownEraseKeyOnBit > 0;
    if (changed(panel.ShownEraseKeyOffBit, value(b, 20, 0) & 0x02))
        r.eraseKeyOff = panel.ShownEraseKeyOffBit > 0;
    const qint32 flags = value(b, 2, 2);
    r.milEnabled = flags & 0x04;
    // Grey while bit 0x04 is clear, whatever bit 0x40 says; otherwise bit 0x40 chooses orange over
    // yellow.
    r.milColour = !r.milEnabled ? RgbColor {181, 181, 181}
                : (flags & 0x40) ? RgbColor {255, 176, 112}
                                 : RgbColor {255, 255, 128};
    r.options = ComputeErrorOptionBoxes(b, state.tables.FirmwareFeatures[FirmwareFeatureEuro6],
                                        state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel]);
    return r;
}

// Derives the target and the minimum difference from the spread of the samples. Values from -4 to
// 10 have a half spread of 7, giving a minimum difference of 8 and a target of -4 + 7 = 3.
ObdSuggestion ComputeObdSuggestion(const QByteArray& petrolSamples)
{
    QByteArray table = petrolSamples.left(128);
    // Filling up to 128 bytes keeps the loop's last index, 125, valid for a short or empty table.
    table.append(QByteArray(128 - table.size(), '\0'));
    ObdSuggestion s;
    qint32 smallest = 127;
    qint32 largest = -127;
    for (int i = 6; i <= 125; ++i) {
        const qint32 v = qint8(table[i]);
        // Zero counts as no sample, so it affects neither the count nor the extremes.
        if (v == 0)
            continue;
        ++s.samples;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
    // With too few samples only the count is filled in.
    if (!s.enough())
        return s;
    const double half = (largest - smallest) / 2.0;
    // With the default rounding mode, halves go to the even number: a half spread of 6.5 gives a
    // difference of 8 but adds 6 to the smallest value.
    s.minDifference = qint32(std::nearbyint(half + 1));
    s.target = smallest + qint32(std::nearbyint(half));
    return s;
}

bool ObdMilCommandAllowed(const QList<EcuBlock>& blocks)
{
    return value(blocks, 2, 0) != 0 && (value(blocks, 1, 37) & 0x01);
}

// The checks run from the most general state to the stored codes, and the first that applies
// decides the main colour and text. Their order therefore matters.
ObdStatusLamp ComputeObdStatusLamp(const QList<EcuBlock>& b, bool cancErrSel, const ObdLampTexts& texts)
{
    constexpr RgbColor Grey {160, 160, 160};
    ObdStatusLamp lamp {Grey, {}, Grey};
    const bool obdLive = (value(b, 2, 2) & 0x04) && value(b, 12, 0) >= 1;
    const qint32 options = value(b, 20, 0);
    const qint32 info = value(b, 21, 0);
    if (!cancErrSel || !obdLive)
        return lamp;
    // Set before the other checks because it is independent of them; each later result carries
    // this colour along.
    if ((options & 0x10) && (info & 0x02))
        lamp.keyOnColour = (info & 0x04) ? RgbColor {0, 255, 255} : RgbColor {255, 255, 0};
    // With neither option bit set the lamp stays grey and only gains a text.
    if (!(options & 0x01) && !(options & 0x20)) {
        lamp.text = texts.disabled;
        return lamp;
    }
    if (value(b, 2, 1) != 3) {
        lamp = {{255, 0, 0}, texts.petrol, lamp.keyOnColour};
        return lamp;
    }
    if (!(info & 0x01)) {
        lamp = {{143, 0, 255}, texts.disabled, lamp.keyOnColour};
        return lamp;
    }
    const qint32 count = value(b, 21, 1);
    if (count == 0) {
        lamp = {{0, 255, 0}, texts.noCodes, lamp.keyOnColour};
        return lamp;
    }
    const bool pending = (info & 0x04) && (info & 0x02);
    lamp.colour = pending ? RgbColor {0, 255, 255} : RgbColor {255, 255, 0};
    lamp.text = (pending ? texts.storedPending : texts.stored) + QStringLiteral(":\r\n");
    // At most the fourteen codes the block holds, whatever the count says.
    const qint32 last = std::min<qint32>(std::max<qint32>(count, 0), 14) + 1;
    for (int i = 2; i <= last; ++i) {
        const qint32 code = value(b, 21, i);
        // Empty entries are skipped. A code is split into high and low byte, so 0x0133 is
        // formatted from 0x01 and 0x33.
        if (code > 0)
            lamp.text += FormatDtcCode(quint8((code >> 8) & 0xFF), quint8(code & 0xFF)) + QStringLiteral("\r\n");
    }
    return lamp;
}

ObdLayoutGates ComputeObdLayoutGates(qint32 level, bool euro6, bool cancErrSel)
{
    // Level 4420 opens the second and third gates without the Euro-6 feature, but the first still
    // needs its own feature. At 4370 with Euro-6 only the third is open.
    return {level >= 4386 && cancErrSel, level >= 4420 || (level >= 4386 && euro6),
            level >= 4420 || (level >= 4369 && euro6)};
}
