/*
 * Carries clicks on the OBD page's basic controls to the ECU, and turns ECU blocks and text lines
 * into what the page shows. MarkObdControl records a click with its pick and the ECU it was made
 * from, and stages the patches at once if the link is idle. ServeObdMarks, called later, builds
 * patches that had to wait, posts the request of one mark and clears that mark. Both work on the
 * marks in ObdPage and the patch lists in state.requests. PlanObdSelections goes the other way,
 * from blocks to control states.
 */
#include "pages/obd/obd_page.h"

#include "lang/cls_lingue.h"
#include "link/request_gate.h"
#include "config/core_context.h"
#include "pages/obd/obd_data.h"
#include "forms/forms.h"

#include <cmath>

namespace {

constexpr int GenericCode = 11;

qint32 value(const QList<EcuBlock>& blocks, int block, int index) { return tableValueOr(blocks, block, index); }

// Spaces around the number are tolerated: " 11 " gives 11, while "0", "12" and "3a" give nothing.
std::optional<int> protocolCode(const QString& text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    if (!ok || code < 1 || code > 11)
        return std::nullopt;
    return code;
}

QList<ParamPatch> tipoRecords(const CoreContext& state, const ObdBasicControls& c)
{
    const QList<ObdTypeEntry>& types = state.obd.ObdPage.ObdTypeList;
    // An index outside the list, such as the -1 PlanObdSelections gives for an unknown code,
    // yields no patch instead of reading past the list.
    if (c.tipoIndex < 0 || c.tipoIndex >= types.size())
        return emptyPatchList();
    return {ParamPatch {types[c.tipoIndex].ProtocolCode, 1, 0}};
}

QList<ParamPatch> bankRecords(const CoreContext& state, const ObdBasicControls& c)
{
    // Parameter 84 is byte A of the group-0 bitmap, where bit 0x01 means PID 08 is supported.
    // Without it the tick is ignored and both slots are written as 0. Parameters 21 and 22 are the
    // slots where obdPidSlots puts PIDs 8 and 9.
    const bool on = (value(state.link.EcuBlocks, 12, 84) & 0x01) && c.bankTicked;
    return {ParamPatch {on ? 8 : 0, 21, 0}, ParamPatch {on ? 9 : 0, 22, 0}};
}

// Each case replaces the whole patch list of its block. CmbAbilObd has no case because
// WriteObdEnableSetting builds its records when the mark is served.
void stageRecords(CoreContext& state, ObdMark mark, const ObdBasicControls& c)
{
    RequestData& r = state.requests;
    switch (mark) {
    case ObdMark::CmbGestObd: {
        const qint32 current = value(state.link.EcuBlocks, 3, 49);
        r.Block14Patches = {ParamPatch {c.gestEntry, 0, 0}};
        // Entry 1 sets parameter 49 to 15; the other entries write back the value it already has.
        r.Block3Patches = {ParamPatch {c.gestEntry == 1 ? 15 : current, 49, 0}};
        break;
    }
    case ObdMark::CmbTipoObd:
        // With genericType set, code 11 is staged whatever list index is selected, so it works
        // even if the list has no generic entry.
        r.Block12Patches = state.obd.ObdPage.marks.genericType ? QList<ParamPatch> {ParamPatch {GenericCode, 1, 0}}
                                                               : tipoRecords(state, c);
        break;
    case ObdMark::ChkBankB2: r.Block12Patches = bankRecords(state, c); break;
    case ObdMark::ChkSpegnispia: r.Block12Patches = {ParamPatch {c.spegniTicked ? 1 : 0, 25, 0}}; break;
    default: break;
    }
}

// Copies just the field belonging to the mark, so picks kept by earlier clicks on other controls
// survive.
void keepPick(ObdPicks& picks, ObdMark mark, const ObdPicks& c)
{
    switch (mark) {
    case ObdMark::CmbAbilObd: picks.abilEntry = c.abilEntry; break;
    case ObdMark::CmbGestObd: picks.gestEntry = c.gestEntry; break;
    case ObdMark::CmbTipoObd: picks.tipoIndex = c.tipoIndex; break;
    case ObdMark::ChkBankB2: picks.bankTicked = c.bankTicked; break;
    case ObdMark::ChkSpegnispia: picks.spegniTicked = c.spegniTicked; break;
    default: break;
    }
}

// The controls with every marked one as the installer left it.
ObdBasicControls withPicks(const ObdMarks& marks, ObdBasicControls c)
{
    if (marks[ObdMark::CmbAbilObd])
        c.abilEntry = marks.picks.abilEntry;
    if (marks[ObdMark::CmbGestObd])
        c.gestEntry = marks.picks.gestEntry;
    if (marks[ObdMark::CmbTipoObd])
        c.tipoIndex = marks.picks.tipoIndex;
    if (marks[ObdMark::ChkBankB2])
        c.bankTicked = marks.picks.bankTicked;
    if (marks[ObdMark::ChkSpegnispia])
        c.spegniTicked = marks.picks.spegniTicked;
    return c;
}

bool stagedAtClick(ObdMark mark)
{
    return mark == ObdMark::CmbGestObd || mark == ObdMark::CmbTipoObd || mark == ObdMark::ChkBankB2
        || mark == ObdMark::ChkSpegnispia;
}

} // namespace

ObdTypeEntry DefaultObdType() { return {QStringLiteral("GENERIC"), GenericCode}; }

QList<ObdTypeEntry> ReadObdTypeList(const QStringList& lines)
{
    const qsizetype key = lines.indexOf(QStringLiteral("[init obd]"));
    QList<ObdTypeEntry> types;
    if (key >= 0 && key + 1 < lines.size()) {
        const QStringList items = lines[key + 1].split(QLatin1Char('|'));
        // The items of "A|1|B|x|C" give one entry, A with code 1: the pair B|x has no valid code,
        // and C has no partner, so the loop ends before it.
        for (qsizetype k = 0; k + 1 < items.size(); k += 2) {
            if (const std::optional<int> code = protocolCode(items[k + 1]))
                types.append({items[k], *code});
        }
    }
    // Keeps the returned list from ever being empty.
    if (types.isEmpty())
        types.append(DefaultObdType());
    return types;
}

QString ObdRpmBoundaryCaption(qint32 boundary)
{
    // Boundary 5 gives (2560 + 512) / 100 = 30.72, rounded to 31, hence "3100 (RPM)".
    const double hundreds = std::nearbyint((double(boundary) * 512 + 512) / 100);
    return QString::number(qint64(hundreds) * 100) + QStringLiteral(" (RPM)");
}

std::array<std::optional<QString>, ObdAdvancedListCount> ObdAdvancedListLines(const QStringList& lines,
                                                                           const QString& firstItem)
{
    static const char* const keys[ObdAdvancedListCount] = {
        "[CmbPeriodAcq]", "[CmbMaxValCorr]", "[CmbMiDiff]", "[CmbSogliaVac]", "[CmbTarget]",
        "[CmbClosedLoopDelay]", "[CmbOreAdat]", "[CmbTempAdat]", "[CmbSOH_RPM_ADAT]",
    };
    // A key that is not found leaves its entry without a value, which the caller can tell apart
    // from a key followed by an empty line.
    std::array<std::optional<QString>, ObdAdvancedListCount> out;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        for (int k = 0; k < ObdAdvancedListCount; ++k) {
            if (lines[i] != QLatin1String(keys[k]))
                continue;
            // firstItem takes index 0 of the hours list, so "10|20" becomes firstItem|10|20.
            // WriteObdEnableSetting relies on this, reading hours just from index 1 upwards.
            out[k] = ObdAdvancedList(k) == ObdAdvancedList::OreAdat ? firstItem + QLatin1Char('|') + lines[i + 1]
                                                                    : lines[i + 1];
        }
    }
    return out;
}

int ObdSectionMarker(const ClsLingue& dictionary, const QString& marker) { return dictionary.findEntry(marker, 0); }

void AzzeraRiferimenti(ObdPageData& page)
{
    page.shown = ObdShownValues {};
    page.GestureDataLabelClicked = false;
    page.GestureConnectorLabelClicked = false;
    page.GestureResetButtonHovered = false;
}

bool ObdMilGestureComplete(ObdPageData& page)
{
    // Set before the check, so a click that completes nothing still leaves this flag set. The
    // other two flags are not touched then, and a later click can complete the gesture.
    page.GestureConnectorLabelClicked = true;
    if (!page.GestureDataLabelClicked || !page.GestureResetButtonHovered)
        return false;
    page.GestureDataLabelClicked = false;
    page.GestureConnectorLabelClicked = false;
    page.GestureResetButtonHovered = false;
    return true;
}

int ObdEnableRefusal(const QList<EcuBlock>& blocks, int entry)
{
    // Without the bit no entry is refused. With it entry 1 stays allowed, the one
    // PlanObdSelections shows when bit 0x01 of block 3 parameter 50 is set beside both block 2
    // switches.
    if (!(value(blocks, 15, 5) & 0x08))
        return 0;
    if (entry == 3)
        return 52;
    if (entry == 2)
        return 53;
    return 0;
}

bool ObdLampSwitchOffRefused(const QList<EcuBlock>& blocks)
{
    // Both conditions are needed: if parameter 25 is not 0 the function is on, and it can still be
    // switched off without the support bit.
    return !(value(blocks, 12, 84) & 0x80) && value(blocks, 12, 25) == 0;
}

void MarkObdControl(CoreContext& state, ObdMark mark, const ObdBasicControls& controls, const ConnectedEcu& madeFrom)
{
    ObdMarks& marks = state.obd.ObdPage.marks;
    // A pick by hand overrides an earlier automatic generic mark. This must come before
    // stageRecords, which would otherwise stage code 11 instead of the picked type.
    if (mark == ObdMark::CmbTipoObd)
        marks.genericType = false;
    marks[mark] = true;
    marks.madeFrom[int(mark)] = madeFrom;
    keepPick(marks.picks, mark, controls);
    if (!stagedAtClick(mark))
        return;
    const bool pending = state.link.PendingRequest != 0;
    // Also written when the link is idle, so a new click cancels a staging still owed from an
    // earlier click on the same control.
    marks.stageWhenServed[int(mark)] = pending;
    if (!pending)
        stageRecords(state, mark, controls);
}

void DropObdMarks(ObdPageData& page) { page.marks = {}; }

void WriteObdEnableSetting(CoreContext& state, const ObdBasicControls& c, const ConnectedEcu& madeFrom)
{
    const QList<EcuBlock>& b = state.link.EcuBlocks;
    const bool chosen = state.obd.ObdPage.marks[ObdMark::CmbAbilObd];
    // CmdStopObd is served through here too. If CmbAbilObd is not marked the entry counts as 0,
    // and the enable bits below are all written as 0.
    const int e = chosen ? c.abilEntry : 0;
    RequestData& r = state.requests;
    // Entry 1 sets 0x01 in block 3 parameter 50 and both 0x04 and 0x08 in block 2 parameter 2,
    // entry 2 sets just 0x08, and entry 3 sets 0x04 and 0x08. PlanObdSelections decodes the same
    // combinations, so the two must change together.
    r.Block3Patches = {ParamPatch {value(b, 3, 51), 51, 0}, ParamPatch {value(b, 3, 49), 49, 0},
                       ParamPatch {e == 1 ? 1 : 0, 50, 0x01}};
    r.Block2Patches = {ParamPatch {e == 1 || e == 3 ? 1 : 0, 2, 0x04}, ParamPatch {0, 2, 0x20},
                       ParamPatch {e >= 1 && e <= 3 ? 1 : 0, 2, 0x08}};
    qint32 hours = 65535;
    if (c.oreAdatIndex > 0) {
        bool ok = false;
        const double v = c.oreAdatText.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        hours = ok && std::isfinite(v) ? qint32(std::clamp(v, 0.0, 65535.0)) : 65535;
    }
    r.Block14Patches = {ParamPatch {hours, 3, 0}, ParamPatch {65535, 4, 0}};
    PostRequest(state.link, *state.forms.FrmUpdate, 36, true, madeFrom);
}

std::optional<ObdMark> ServeObdMarks(CoreContext& state, const ObdBasicControls& shown)
{
    if (state.link.PendingRequest != 0)
        return std::nullopt;
    ObdMarks& marks = state.obd.ObdPage.marks;
    const ObdBasicControls controls = withPicks(marks, shown);
    // Marks are served in enum order, not click order, and the return inside the loop limits a
    // call to one request. Further marks wait for later calls.
    for (int k = 0; k < ObdMarkCount; ++k) {
        const ObdMark mark = ObdMark(k);
        if (!marks[mark])
            continue;
        // Postponed records combine the pick kept at the click with block values as they are now,
        // for example block 3 parameter 49 in stageRecords.
        if (marks.stageWhenServed[k]) {
            stageRecords(state, mark, controls);
            marks.stageWhenServed[k] = false;
        }
        const ConnectedEcu& madeFrom = marks.madeFrom[k];
        switch (mark) {
        case ObdMark::ChkSpegnispia:
        case ObdMark::ChkBankB2: PostRequest(state.link, *state.forms.FrmUpdate, 21, true, madeFrom); break;
        case ObdMark::CmbTipoObd:
            PostRequest(state.link, *state.forms.FrmUpdate, 21, true, madeFrom);
            // Cleared only after staging, since stageRecords reads it to choose the generic code.
            marks.genericType = false;
            break;
        case ObdMark::CmdRunObd: PostRequest(state.link, *state.forms.FrmUpdate, 20, false, madeFrom); break;
        case ObdMark::CmdStopObd:
        case ObdMark::CmbAbilObd: WriteObdEnableSetting(state, controls, madeFrom); break;
        case ObdMark::CmbGestObd: PostRequest(state.link, *state.forms.FrmUpdate, 86, true, madeFrom); break;
        }
        marks[mark] = false;
        return mark;
    }
    return std::nullopt;
}

ObdSelections PlanObdSelections(const QList<EcuBlock>& blocks, const QList<ObdTypeEntry>& types)
{
    ObdSelections s;
    // 0x0C gives entry 1 or 3 depending on block 3 parameter 50, 0x08 gives 2, and 0 gives 0. Bit
    // 0x04 alone matches no entry and leaves -1.
    const qint32 b = value(blocks, 2, 2);
    const bool obd = b & 0x04;
    const bool staticMap = b & 0x08;
    if (!obd && !staticMap)
        s.abilEntry = 0;
    else if (staticMap && !obd)
        s.abilEntry = 2;
    else if (staticMap && obd)
        s.abilEntry = (value(blocks, 3, 50) & 0x01) ? 1 : 3;
    s.spegniTicked = value(blocks, 12, 25) != 0;
    const qint32 support = value(blocks, 12, 84);
    s.spegniEnabled = support & 0x80;
    s.bankVisible = support & 0x01;
    s.bankTicked = s.bankVisible && value(blocks, 12, 21) != 0;
    const qint32 code = value(blocks, 12, 1);
    for (qsizetype k = 0; k < types.size(); ++k) {
        // The first entry with the code wins if the list repeats it; an unlisted code leaves
        // tipoIndex at -1.
        if (types[k].ProtocolCode == code) {
            s.tipoIndex = int(k);
            break;
        }
    }
    // A block 14 that has not been read counts as mode 0, whereas a read mode outside 0 to 2
    // selects nothing.
    const bool block14Read = blocks.size() > 14 && !blocks[14].Values.isEmpty();
    const qint32 mode = block14Read ? value(blocks, 14, 0) : 0;
    s.gestIndex = mode >= 0 && mode <= 2 ? mode : -1;
    return s;
}

bool ObdGenericTypeWanted(const QList<EcuBlock>& blocks)
{
    // The last condition stops the type from being marked again once block 12 holds the generic
    // code.
    return (value(blocks, 2, 2) & 0x10) && value(blocks, 5, 6) == 8 && value(blocks, 12, 1) != GenericCode;
}

void MarkGenericObdType(ObdPageData& page, const ConnectedEcu& madeFrom)
{
    page.marks[ObdMark::CmbTipoObd] = true;
    page.marks.madeFrom[int(ObdMark::CmbTipoObd)] = madeFrom;
    // Staging is left to ServeObdMarks even when the link is idle. No pick is stored, because the
    // generic code does not depend on the list index.
    page.marks.stageWhenServed[int(ObdMark::CmbTipoObd)] = true;
    page.marks.genericType = true;
}
