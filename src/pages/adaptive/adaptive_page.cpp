/*
 * Runs the logic behind the adaptive map page: it fills the combo lists and limits, draws the
 * tables into the grid, turns the installer's marks into requests, reads the tables in turn and
 * picks the sounds. ServeMapMark takes one mark per call, puts its data into the shared state and
 * only then posts the request code. Tables are drawn from that state, and the copies in page.shown
 * tell RefreshMapGrid what the grid already holds, so emptying a copy forces a redraw. The timed
 * functions keep their next due time in the page data, so they can be called on every tick.
 */
#include "pages/adaptive/adaptive_page.h"

#include "pages/adaptive/adaptive_display.h"
#include "pages/adaptive/map_adaptation.h"
#include "link/ecu_block.h"
#include "link/ecu_procedures.h"
#include "link/ecu_tables_data.h"
#include "link/operating_point.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "session/adaptive_preset.h"
#include "pages/settings/production_data.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "base/waits.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace EcuBlockIndex;

// Compared with the microsecond clock, so half a second between table reads; a round of four
// tables takes at least two seconds.
constexpr qint32 CyclicReadPeriod = 500000;
constexpr qint32 SoundCheckPeriod = 500000;
// Indices into the map descriptor. Byte 12 is used unsigned and byte 13 signed, and RiempiCmbSwtch
// limits their ranges to match.
constexpr int StabilityByte = 12;
constexpr int TargetByte = 13;
// Jumper row i belongs to parameter 30 + i, so the 15 rows take 30 to 44.
constexpr int FirstJumperParameter = 30;
constexpr qint32 HoursUnset = 0xFFFF;

qint32 blockValue(const CoreContext& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

quint8 descriptorByte(const CoreContext& state, int index)
{
    const QByteArray& d = state.map.MapDescriptor;
    return index < d.size() ? static_cast<quint8>(d[index]) : 0;
}

qint32 signedByte(quint8 b) { return b >= 128 ? b - 256 : b; }

std::optional<qint64> wholeNumber(const QString& text, const QLocale& locale)
{
    // A fraction is refused rather than rounded, so 12.5 gives nothing. The size limit keeps the
    // result within 32 bits.
    const auto v = comboNumber(text, locale);
    if (!v || *v != std::floor(*v) || std::abs(*v) > 2147483647.0)
        return std::nullopt;
    return static_cast<qint64>(*v);
}

// The field a parameter is written into; an unknown one refuses every value.
bool fits(const CoreContext& state, int block, int index, qint64 value)
{
    if (block < 0 || block >= state.link.EcuBlocks.size())
        return false;
    const EcuBlock& b = state.link.EcuBlocks[block];
    // Both lists are indexed below, so the index has to lie inside each of them.
    if (index < 0 || index >= b.FieldTypes.size() || index >= b.FieldScales.size())
        return false;
    // The range is tested first because the cast to qint32 would otherwise change a larger value
    // before fitsField sees it.
    return value >= INT32_MIN && value <= INT32_MAX && fitsField(b.FieldTypes[index], b.FieldScales[index], qint32(value));
}

std::optional<QList<ParamPatch>> oneField(const CoreContext& state, int block, int index,
                                          std::optional<qint64> value)
{
    // An unreadable value and one that does not fit the field end the same way: no patch, which
    // ServeMapMark answers by refreshing the controls.
    if (!value || !fits(state, block, index, *value))
        return std::nullopt;
    return QList<ParamPatch> {ParamPatch {qint32(*value), index, 0}};
}

void post(CoreContext& state, qint32 code, bool busy, const ConnectedEcu& madeFrom)
{
    PostRequest(state.link, *state.forms.FrmUpdate, code, busy, madeFrom);
}

// Rows 5, 6, 8 and 9: one descriptor byte, clamped; posted even when the
// clamp kept it.
void stageDescriptor(CoreContext& state, int index, qint64 value, qint64 low, qint64 high, const ConnectedEcu& madeFrom)
{
    // std::clamp needs low <= high, which holds for limits filled by RiempiCmbSwtch. A negative
    // result is wrapped into a byte: target -1 is stored as 255, and signedByte reads it back as
    // -1.
    qint64 v = std::clamp(value, low, high);
    if (v < 0)
        v += 256;
    StageMapDescriptorByte(state.map, index, static_cast<int>(std::clamp<qint64>(v, 0, 255)));
    post(state, 28, true, madeFrom);
}

std::optional<QList<ParamPatch>> jumperPatches(const CoreContext& state, const AdaptivePageControls& c,
                                               const QLocale& locale)
{
    QList<ParamPatch> patches;
    for (int i = 0; i < AdaptiveRows; ++i) {
        bool ok = false;
        const qint64 v = c.jumpers[i].trimmed().toLongLong(&ok);
        const auto n = ok ? std::optional<qint64>(v) : wholeNumber(c.jumpers[i], locale);
        // All or nothing: a single unreadable or unfitting row refuses the whole set, so the
        // jumpers are never written in part.
        if (!n || !fits(state, ObdSettings2, FirstJumperParameter + i, *n))
            return std::nullopt;
        patches.append(ParamPatch {qint32(*n), FirstJumperParameter + i, 0});
    }
    return patches;
}

} // namespace

std::optional<double> comboNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The user's locale is tried first, so "0,5" works where the comma is the decimal sign; text
    // it rejects gets a second try with a decimal point. Infinity and NaN parse as doubles and are
    // refused below.
    double v = locale.toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int AssegnaValoreAllaCombo(const QStringList& items, qint64 factor, qint64 zeroValue, bool zeroItem, qint64 value,
                           const QLocale& locale)
{
    // The first item stands for zeroValue when zeroItem is set, so the search below skips it.
    if (value == zeroValue && zeroItem)
        return items.isEmpty() ? -1 : 0;
    for (int i = zeroItem ? 1 : 0; i < items.size(); ++i) {
        const auto v = comboNumber(items[i], locale);
        if (!v)
            continue;
        const double scaled = *v * double(factor);
        // Rounding matters because products are inexact: 0.29 x 100 comes out just under 29 and
        // would be cut to 28. The size test keeps the cast inside qint64. With factor 1000, an
        // item of 0.5 matches the value 500.
        if (std::abs(scaled) < 9.0e18 && static_cast<qint64>(std::nearbyint(scaled)) == value)
            return i;
    }
    return -1;
}

int AdaptiveModeFromFlags(qint32 parameter2, qint32 parameter5)
{
    // The inverse of the modes table in ServeMapMark, so the two must change together. Parameter 2
    // = 0x20 with parameter 5 = 0x04 gives mode 2.
    const bool a = parameter2 & 0x20;
    const bool b = parameter5 & 0x04;
    const bool c = parameter5 & 0x10;
    if (a && !b && !c)
        return 0;
    if (!a && b && !c)
        return 1;
    if (a && b && !c)
        return 2;
    if (a && b && c)
        return 3;
    // What remains has bit 0x10 set without both others, which matches no mode; 4 means that all
    // three flags are clear.
    if (a || b || c)
        return -1;
    return 4;
}

// These are the modes in which bit 0x20 of parameter 2 is set.
bool AdaptivityPressedForMode(int mode) { return mode == 0 || mode == 2 || mode == 3; }

std::optional<NumberRange> TrovailMinMax(const QString& list, const QLocale& locale)
{
    std::optional<NumberRange> range;
    for (const QString& item : list.split(QLatin1Char('|'))) {
        const auto v = comboNumber(item, locale);
        // Items that are not numbers are skipped, so "Off|5|20|10" gives 5 to 20. Fractions are
        // cut towards zero, and a list without numbers returns nothing.
        if (!v || std::abs(*v) > 268435455.0)
            continue;
        const qint64 n = static_cast<qint64>(*v);
        if (!range)
            range = NumberRange {n, n};
        range->lowest = std::min(range->lowest, n);
        range->highest = std::max(range->highest, n);
    }
    return range;
}

AdaptiveComboLists RiempiCmbSwtch(const QStringList& lines, const QString& hoursExtraItem, AdaptiveMapPageData& page,
                                  const QLocale& locale)
{
    AdaptiveComboLists lists;
    // Each line is tested as a key and the one after it is its list, so the sections may come in
    // any order. The last line has no follower and is not tested.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QString& key = lines[i];
        const QString& list = lines[i + 1];
        if (key == QLatin1String("[CmbPeriodAcqMAP]")) {
            // A list without a number leaves the page's limits as they were.
            if (const auto r = TrovailMinMax(list, locale)) {
                page.StabilityTimeMin = qint32(std::clamp<qint64>(r->lowest, 0, 255));
                page.StabilityTimeMax = qint32(std::clamp<qint64>(r->highest, 0, 255));
            }
        } else if (key == QLatin1String("[CmbTarget]")) {
            if (const auto r = TrovailMinMax(list, locale)) {
                // The target byte is signed, so its limits are held to -128..127 where the
                // stability time uses 0..255.
                page.TargetMin = qint32(std::clamp<qint64>(r->lowest, -128, 127));
                page.TargetMax = qint32(std::clamp<qint64>(r->highest, -128, 127));
            }
        } else if (key == QLatin1String("[CmbMaxValCorr]")) {
            lists.maxValue = list;
        } else if (key == QLatin1String("[CmbMiDiff]")) {
            lists.tolerance = list;
        } else if (key == QLatin1String("[CmbClosedLoopDelay]")) {
            lists.openLoopDelay = list;
        } else if (key == QLatin1String("[CmbOreAdat]")) {
            // The extra item becomes index 0, which ServeMapMark treats as hours unset.
            lists.hours = hoursExtraItem + QLatin1Char('|') + list;
        } else if (key == QLatin1String("[CmbTempAdat]")) {
            lists.temperature = list;
        }
    }
    return lists;
}

bool AggiornaValoriMappettaMAP(QByteArray& shownCopy, const QByteArray& table, FlexGrid& grid, bool isSigned)
{
    // A table of the wrong length is not drawn, and neither is one equal to the copy. An emptied
    // copy therefore makes the next full table appear even if its content has not changed.
    if (table.size() != AdaptiveTableLength || (table == shownCopy && !table.isEmpty()))
        return false;
    for (int n = 0; n < AdaptiveCells; ++n) {
        const qint32 v = isSigned ? signedTableByte(table, n) : tableByte(table, n);
        grid.setTextMatrix(n / AdaptiveColumns + 1, n % AdaptiveColumns + 1, QString::number(v));
    }
    shownCopy = table;
    return true;
}

void ImpostaAssiMappetta(FlexGrid& grid, qint32 loadBandWidth)
{
    qint64 rpm = 256;
    for (int c = 1; c <= AdaptiveColumns; ++c) {
        // The headings climb by 256 up to 2560 in column 9, then by 512: column 10 reads 3072 and
        // column 16 reads 6144.
        rpm += rpm < 2560 ? 256 : 512;
        grid.setTextMatrix(0, c, QString::number(rpm));
    }
    for (int r = 0; r <= AdaptiveRows; ++r)
        grid.setTextMatrix(r, 0, QString::number(qint64(r) * loadBandWidth));
    // These three come last because the loops have already written other texts here: the corner is
    // blanked, and the first row and column read 0 instead of the band width and 512.
    grid.setTextMatrix(0, 0, QString());
    grid.setTextMatrix(1, 0, QStringLiteral("0"));
    grid.setTextMatrix(0, 1, QStringLiteral("0"));
}

void ResizeAss(FlexGrid& grid, double gridFontPoints)
{
    constexpr double AxisFontReduction = 2;
    const double points = std::max(gridFontPoints - AxisFontReduction, 1.0);
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setCellFontSize(0, c, points);
    // Starts at row 1, as the corner was already sized with the top row.
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setCellFontSize(r, 0, points);
}

const QByteArray* viewTable(const CoreContext& state, int view)
{
    // The pointer leads into state.tables, so it stays valid only as long as the state does and
    // shows later changes to the table. A view without a table gives null, which RefreshMapGrid
    // tests before drawing.
    const EcuTablesData& t = state.tables;
    switch (view) {
    case MapView::PetrolSamples: return &t.AdaptivePetrolSamples;
    case MapView::GasSamples: return &t.AdaptiveGasSamples;
    case MapView::ResultMap: return &t.AdaptiveResultMap;
    case MapView::Histogram: return &t.AdaptiveHistogram;
    default: return nullptr;
    }
}

bool RefreshMapGrid(CoreContext& state, AdaptiveMapPageData& page, FlexGrid& grid, int view, bool bySamples,
                    bool editMode)
{
    // On a change of view the grid still holds the old table, so all the copies are emptied and
    // the new one is sure to be drawn.
    if (view != page.ShownTableIndex) {
        page.ShownTableIndex = view;
        page.shown.fill(QByteArray());
    }
    bool changed = false;
    if (bySamples) {
        for (int v : {MapView::PetrolSamples, MapView::GasSamples, MapView::ResultMap}) {
            const QByteArray& table = *viewTable(state, v);
            if (table != page.shown[v]) {
                changed = true;
                // Only a table that is not on view is copied here. The copy of the shown one must
                // stay old, or the draw further down would find it equal and skip it. The loop
                // stops at the first difference; another one is found on a later call.
                if (page.ShownTableIndex != v)
                    page.shown[v] = table;
                break;
            }
        }
    }
    const QByteArray* table = viewTable(state, page.ShownTableIndex);
    // In edit mode the grid holds the installer's unsent numbers, which a freshly read result map
    // must not overwrite.
    if (!table || (page.ShownTableIndex == MapView::ResultMap && editMode))
        return changed;
    // This compares view numbers, so the order of the MapView constants decides which tables are
    // drawn as signed.
    const bool isSigned = page.ShownTableIndex >= MapView::ResultMap;
    if (AggiornaValoriMappettaMAP(page.shown[page.ShownTableIndex], *table, grid, isSigned))
        changed = true;
    return changed;
}

std::optional<MapServed> ServeMapMark(CoreContext& state, AdaptiveMapPageData& page, const AdaptivePageControls& c,
                                      FlexGrid& grid, const QLocale& locale)
{
    // While a request is pending the marks stay set and are served on a later call.
    if (state.link.PendingRequest != 0)
        return std::nullopt;
    // Marks are served in the order of the MapMark values, not in the order they were made. The
    // one found is cleared before the work, so a refused value is not tried again by itself.
    const auto first = std::find(page.marks.begin(), page.marks.end(), true);
    if (first == page.marks.end())
        return std::nullopt;
    *first = false;
    MapServed served;
    served.mark = static_cast<MapMark>(first - page.marks.begin());
    // Made from what the page showed when the installer marked it.
    const ConnectedEcu madeFrom = page.madeFrom[first - page.marks.begin()];
    RequestData& r = state.requests;
    // A refusal posts nothing and asks for the controls to be refreshed. Otherwise the list goes
    // into the shared request data first, and the code is posted after it.
    const auto postPatches = [&](QList<ParamPatch>& list, std::optional<QList<ParamPatch>> patches, qint32 code) {
        if (!patches) {
            served.refreshControls = true;
            return;
        }
        list = *patches;
        post(state, code, true, madeFrom);
        served.request = code;
    };
    const auto block2 = [&](QList<ParamPatch> patches) { postPatches(r.Block2Patches, patches, 27); };
    // Both come from the last-read descriptor, not the edited copy, so each step counts from the
    // value read.
    const qint32 stability = descriptorByte(state, StabilityByte);
    const qint32 target = signedByte(descriptorByte(state, TargetByte));
    switch (served.mark) {
    case MapMark::ActivateAdaptivity: {
        r.Block2Patches = {ParamPatch {c.adaptivityPressed ? 1 : 0, 2, 0x20}, ParamPatch {4, 5, 0x04},
                           ParamPatch {0, 5, 0x10}};
        if (!ApplyAdaptivePreset(state.startup.config.MapAdaptivePreset,
                                 {r.Block3Patches, r.Block14Patches, state.map.MapDescriptor,
                                  state.map.MapDescriptorEdit},
                                 state.prompts, state.edition.windowTitle)) {
            // Nothing is posted when the preset is not applied, so the block 2 patches set above
            // are taken out again.
            r.Block2Patches = emptyPatchList();
            served.refreshControls = true;
            break;
        }
        post(state, 1, true, madeFrom);
        served.request = 1;
        break;
    }
    case MapMark::AdaptiveMode: {
        // One row per mode 0 to 3, holding the values for bit 0x20 of parameter 2 and bits 0x04
        // and 0x10 of parameter 5. Mode 2, for instance, sets the first two and clears the third.
        // An index outside the table clears all three.
        static constexpr std::array<std::array<int, 3>, 4> modes {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}}};
        const std::array<int, 3> m = c.adaptiveMode >= 0 && c.adaptiveMode < 4 ? modes[c.adaptiveMode]
                                                                               : std::array<int, 3> {0, 0, 0};
        block2({ParamPatch {m[0], 2, 0x20}, ParamPatch {m[1], 5, 0x04}, ParamPatch {m[2], 5, 0x10}});
        break;
    }
    case MapMark::ReleasePetrol: block2({ParamPatch {0, 5, 0x08}}); break;
    case MapMark::LockPetrol: block2({ParamPatch {1, 5, 0x08}}); break;
    case MapMark::StabilityUp:
        // Up lowers the byte by one and down raises it, the reverse of the target buttons.
        stageDescriptor(state, StabilityByte, stability - 1, page.StabilityTimeMin, page.StabilityTimeMax, madeFrom);
        served.request = 28;
        break;
    case MapMark::StabilityDown:
        stageDescriptor(state, StabilityByte, stability + 1, page.StabilityTimeMin, page.StabilityTimeMax, madeFrom);
        served.request = 28;
        break;
    case MapMark::ZeroResult:
        // With the copy emptied, the next result map is drawn even if it equals the one shown
        // before.
        page.shown[MapView::ResultMap].clear();
        post(state, 73, true, madeFrom);
        served.request = 73;
        break;
    case MapMark::TargetUp:
        stageDescriptor(state, TargetByte, target + 1, page.TargetMin, page.TargetMax, madeFrom);
        served.request = 28;
        break;
    case MapMark::TargetDown:
        stageDescriptor(state, TargetByte, target - 1, page.TargetMin, page.TargetMax, madeFrom);
        served.request = 28;
        break;
    case MapMark::ResetPetrol: post(state, 68, true, madeFrom); served.request = 68; break;
    case MapMark::ResetGas: post(state, 69, true, madeFrom); served.request = 69; break;
    case MapMark::ResetHistogram: post(state, 70, true, madeFrom); served.request = 70; break;
    case MapMark::Reload:
        // Edits change only the grid, so the copy may still equal the table. Emptying it makes the
        // call below write the last-read values over the edits.
        page.shown[MapView::ResultMap].clear();
        page.ResultMapEdited = false;
        AggiornaValoriMappettaMAP(page.shown[MapView::ResultMap], state.tables.AdaptiveResultMap, grid, true);
        break;
    case MapMark::MapUp:
    case MapMark::MapDown:
        page.ResultMapEdited = true;
        // Only the grid changes here; the numbers reach the state's table with WriteValues.
        ShiftSelection(grid, served.mark == MapMark::MapUp ? 1 : -1, -128, 127);
        break;
    case MapMark::AdaptInSoftware: {
        page.ResultMapEdited = true;
        // Text that is no number counts as 1, and a fraction is cut, so 2.5 becomes 2.
        const qint64 largest = comboNumber(c.maxDelta, locale).value_or(1);
        // The tolerance is gas parameter 51, the one the Tolerance mark writes. It comes from the
        // block values, not from the text in the control.
        AdaptMapInSoftware(grid,
                           {state.tables.AdaptivePetrolSamples, state.tables.AdaptiveGasSamples,
                            state.tables.AdaptiveResultMap},
                           largest, blockValue(state, GasParameters, 51), target);
        page.recolourMark = true;
        served.recolour = true;
        break;
    }
    case MapMark::WriteValues:
        page.ResultMapEdited = false;
        page.shown[MapView::ResultMap].clear();
        // The grid's numbers have to be in the state's table before request 72 is posted. Cells
        // without a number go in as 0.
        state.tables.AdaptiveResultMap = CopiaMappaInStringa(grid);
        post(state, 72, true, madeFrom);
        served.request = 72;
        served.leaveEditMode = true;
        break;
    case MapMark::AbilAdatMap: block2({ParamPatch {c.abilAdatMap ? 1 : 0, 5, 0x04}}); break;
    case MapMark::MapMon: block2({ParamPatch {c.mapMon ? 1 : 0, 5, 0x10}}); break;
    case MapMark::MapTmode: block2({ParamPatch {c.mapTmode ? 1 : 0, 2, 0x20}}); break;
    case MapMark::MaxValue:
        postPatches(r.Block3Patches, oneField(state, GasParameters, 49, wholeNumber(c.maxValue, locale)), 7);
        break;
    case MapMark::Tolerance:
        postPatches(r.Block3Patches, oneField(state, GasParameters, 51, wholeNumber(c.tolerance, locale)), 7);
        break;
    case MapMark::OpenLoopDelay: {
        const auto v = comboNumber(c.openLoopDelay, locale);
        std::optional<qint64> ms;
        // The text is multiplied by 1000, so 0.5 becomes 500. The limit of two million keeps the
        // product inside an int; beyond it, or with unreadable text, the value stays empty and is
        // refused.
        if (v && std::abs(*v) < 2.0e6)
            ms = static_cast<qint64>(roundHalfEvenToInt(*v * 1000.0));
        postPatches(r.Block14Patches, oneField(state, ObdSettings2, 2, ms), 49);
        break;
    }
    case MapMark::AdaptiveHours: {
        // Index 0, the extra item, and no selection at all both give 0xFFFF.
        const auto hours = c.hoursIndex > 0 ? wholeNumber(c.hours, locale) : std::optional<qint64>(HoursUnset);
        auto patches = oneField(state, ObdSettings2, 3, hours);
        // Parameter 4 is set to 0xFFFF in the same request, but only if the hours were accepted;
        // otherwise the whole change is refused.
        if (patches)
            patches->append(ParamPatch {HoursUnset, 4, 0});
        postPatches(r.Block14Patches, patches, 49);
        break;
    }
    case MapMark::Temperature: {
        const auto v = wholeNumber(c.temperature, locale);
        // The frame must be built and the selector set before request 15 is posted. Text that is
        // no whole number, or a value the builder turns down, posts nothing.
        if (!v || !BuildPressureVectorFrame(state, qint32(*v))) {
            served.refreshControls = true;
            break;
        }
        r.CompensationSelector = CompensationEntry::Pressure;
        post(state, 15, true, madeFrom);
        served.request = 15;
        break;
    }
    case MapMark::LockCells:
    case MapMark::FreeCells:
        // The flags are changed first and then packed. All 240 are packed, not just the selected
        // ones, so page.CellLocks must already hold the state of the other cells.
        SetSelectionLocks(grid, served.mark == MapMark::LockCells ? -1 : 0, page.CellLocks, page.SavedGridSelection);
        ConvertLockBits(state.tables.AdaptiveLockBits, page.CellLocks, 0);
        post(state, 71, true, madeFrom);
        served.request = 71;
        break;
    case MapMark::WriteJumpers:
        if (const auto patches = jumperPatches(state, c, locale)) {
            postPatches(r.Block14Patches, patches, 49);
            break;
        }
        // A bad jumper is reported by its own flag, and no refresh of the controls is requested.
        served.jumpersRefused = true;
        break;
    case MapMark::AgentTiming:
        postPatches(r.Block14Patches, oneField(state, ObdSettings2, 1, wholeNumber(c.agentTiming, locale)), 49);
        break;
    case MapMark::Count: break;
    }
    return served;
}

qint32 CyclicTableRead(CoreContext& state, AdaptiveMapPageData& page)
{
    const double now = GetMicrosecondClock(state.clock);
    if (!(now > page.NextCyclicRead))
        return 0;
    // Four reads in a fixed turn. The clamp keeps a stray step inside the array, and after the
    // last entry the step goes back to 0.
    static constexpr std::array<qint32, 4> reads {64, 65, 67, 66};
    const qint32 code = reads[std::clamp(page.CyclicReadStep, 0, 3)];
    page.CyclicReadStep = page.CyclicReadStep >= 3 ? 0 : page.CyclicReadStep + 1;
    // Counted from now rather than from the missed due time, so a late tick does not cause a burst
    // of reads.
    page.NextCyclicRead = now + CyclicReadPeriod;
    // Unlike the marks, a cyclic read is posted as not busy and for the unit connected at this
    // moment.
    post(state, code, false, state.link.Connected);
    return code;
}

int WorkingCell(const CoreContext& state)
{
    // Row 3 and column 5 give cell 53. GetCurrentAdaptiveCorrection uses the same sum, so both
    // must stay alike.
    return GetOperatingPointRow(state) * AdaptiveColumns + AdaptiveMapRpmColumn(state);
}

const QByteArray& soundSampleTable(const CoreContext& state)
{
    // Parameter 1 of the settings at 0 selects the petrol samples; any other value selects the gas
    // samples.
    return blockValue(state, Settings, 1) == 0 ? state.tables.AdaptivePetrolSamples : state.tables.AdaptiveGasSamples;
}

MapSound Suona(CoreContext& state, AdaptiveMapPageData& page, bool soundsOn)
{
    const double now = GetMicrosecondClock(state.clock);
    if (!(now > page.NextSoundCheck))
        return MapSound::None;
    // The due time moves on before the tests below, so a call with sounds off or the key off also
    // uses up its turn.
    page.NextSoundCheck = now + SoundCheckPeriod;
    if (!soundsOn || !ignitionKeyOn(state))
        return MapSound::None;
    const bool petrol = blockValue(state, Settings, 1) == 0;
    const QByteArray& table = soundSampleTable(state);
    const int cell = WorkingCell(state);
    const int count = tableByte(table, cell);
    MapSound sound = MapSound::None;
    if (table != page.SoundSamplesCopy) {
        page.SoundSamplesCopy = table;
        // The first sample in a cell: the engine is still in the cell remembered at the last
        // sampling check, whose count was 0 then and is not now. With cell 53 at 0 the check
        // returns SamplingRun, at 1 the next returns SampleOk, and after that it stays silent.
        if (!table.isEmpty() && cell == page.SoundLastCell && page.SoundLastCount == 0 && count != 0)
            sound = MapSound::SampleOk;
    }
    // Bits 0 to 2 together are the condition for the green stability lamp in AggiornaFlag.
    const bool sampling = (blockValue(state, LiveData, 52) & 0x07) == 0x07;
    const bool petrolLocked = blockValue(state, Settings, 5) & 0x08;
    // With bit 0x08 of settings parameter 5 set, running on petrol counts as not sampling. The
    // remembered cell and count are then left as they were.
    if (sampling && !(petrolLocked && petrol)) {
        // This cannot replace SampleOk, which needs a count other than 0.
        if (count == 0)
            sound = MapSound::SamplingRun;
        page.SoundLastCell = cell;
        page.SoundLastCount = count;
    }
    return sound;
}
