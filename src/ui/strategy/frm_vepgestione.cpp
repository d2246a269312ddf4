/*
 * Builds the strategy settings page and turns its lists, options and buttons into edits for the
 * ECU. A refresh gathers the state into a StrategyRefreshInput, has planStrategyRefresh work out a
 * plan and lets applyPlan write it to the widgets. A user's change takes the opposite path: a
 * handler builds a StrategyEdit, and post hands it to edits_, which also tells the handlers when a
 * refresh is running or edits are blocked. Several controls share one place on the page, so
 * visibility and stacking order decide which of them the user sees.
 */
#include "ui/strategy/frm_vepgestione.h"

#include "shell/page_table.h"
#include "base/error_message.h"
#include "program/program_state.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/esc_key_preview.h"
#include "ui/controls/focus_sink.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/mdi_frm_ops.h"
#include "ui/pictures/svg_picture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

using C = StrategyCombo;

// The low byte is red and the third byte blue: bgr(0x80E0FF) gives QColor(255, 224, 128), a light
// amber.
QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

} // namespace

FRM_VEPGestione::FRM_VEPGestione(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state),
      combos_(designLayout(), [this](StrategyCombo c, int index) { comboChosen(c, index); }),
      edits_(state.link, state.forms.FrmUpdate, state.requests, RefreshInProgress, [this] { refuseEdit(); }), beep_([] { QApplication::beep(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setBackground(bgr(0xDDDDDD));
    // The rows refer to combos_ and to the widget members. From here on the pointers are set,
    // which finishControls and the loading steps below rely on.
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();
    previewEsc([this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    // A locked text box: it takes the focus after each refresh and, read-only,
    // shows no caret.
    lblAnticipo->setFocusPolicy(Qt::StrongFocus);
    slot_.hold(state_.forms.FRM_VEPGestione, this);

    // Load.
    CaricaLingua();
    // The lists that depend on the configuration are filled after CaricaLingua has supplied the
    // fixed, translated ones. Neither reads anything from the ECU; that is left to
    // AggiornaSelezioni.
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    SettaDeffoInit();
    placeControls();
}

namespace {

using Row = DesignRow<FRM_VEPGestione>;
using F = FRM_VEPGestione;
using DesignFlags::Bold;
using DesignFlags::Boxed;
using DesignFlags::Centre;
using DesignFlags::Editable;
using DesignFlags::Hidden;

// The offset counts dictionary entries from the section's marker, so the bare numbers in the rows
// below depend on the order of entries in the dictionary.
constexpr DesignText param(int offset) { return {"[Frm_Param]", offset, true}; }
constexpr DesignText config(int offset) { return {"[Frm_Config]", offset}; }

Row frameLine(const TwipsRect& rect)
{
    // A rectangle without fill and 15 twips wide, one pixel at 96 dpi, is drawn as a vertical
    // dividing line.
    return shape(unnamed<F, DashboardShape>(), rect, DashboardShape::Kind::Rectangle, std::nullopt, bgr(0x999999), 1);
}

} // namespace

QList<Row> FRM_VEPGestione::designTable()
{
    // The outline and the three rounded boxes come first so that they lie behind the controls
    // added after them. The advanced panel follows the high box for the same reason: it has to
    // cover it.
    QList<Row> rows {shape(unnamed<F, DashboardShape>(), {0, 0, DesignWidth, DesignHeight},
                           DashboardShape::Kind::Rectangle, std::nullopt, bgr(0x999999), 3)};
    for (const TwipsRect& r : {TwipsRect {300, 180, 11400, 840}, TwipsRect {240, 1140, 11535, 2655},
                               TwipsRect {240, 3900, 11535, 2235}})
        rows << shape(unnamed<F, DashboardShape>(), r, DashboardShape::Kind::RoundedRectangle, QColor(235, 235, 235),
                      bgr(0x808080), 1);
    addTop(rows);
    addLowBox(rows);
    addHighBox(rows);
    addAdvanced(rows);
    addLamps(rows);
    return rows;
}

void FRM_VEPGestione::addTop(QList<Row>& rows)
{
    // lblAnticipo is an edit row although it only shows a caption: it is the widget that takes the
    // focus after each refresh. The text beside it is filled from the refresh plan.
    rows << edit(slot(&F::lblAnticipo, "lblAnticipo"), {540, 420, 2700, 300}).captionFrom(config(47))
         << label(slot(&F::LblStatoAnticipoVal, "LblStatoAnticipoVal"), {3360, 420, 3180, 300}, 9.75, Bold | Boxed)
         << button(slot(&F::CmdSeqInj, "CmdSeqInj"), {6660, 360, 480, 420}, LvButton::Mode::Command, 18)
                .onClick(&F::CmdSeqInj_Click)
         << shape(slot(&F::SHP5, "SHP5"), {7980, 300, 3660, 540}, DashboardShape::Kind::RoundedRectangle,
                  std::nullopt, bgr(0x808080), 1)
         << button(slot(&F::CMDAdvanced, "CMDAdvanced"), {8040, 360, 480, 420}, LvButton::Mode::Command, 18)
                .onClick(&F::CMDAdvanced_Click)
         << label(slot(&F::LAB_ADVPAR, "LAB_ADVPAR"), {9120, 420, 2400, 300})
                .captionFrom({"[Frm_MapObd]", 42});
}

void FRM_VEPGestione::addLowBox(QList<Row>& rows)
{
    rows << label(slot(&F::FrmBassiRPM, "FrmBassiRPM"), {360, 1260, 4400, 300}, 9.75, Bold).captionFrom(param(2));
    const double lefts[] {5040, 7620, 11160, 11160};
    // Options 0 to 2 share the top line, while option 3 sits 480 twips below option 2, in the same
    // column. The four arrays are read by the same k and have to stay in step.
    const double tops[] {1260, 1260, 1260, 1740};
    const TwipsRect labels[] {{5460, 1290, 2100, 300}, {8040, 1290, 1500, 300}, {9600, 1290, 1500, 300},
                              {9600, 1770, 1500, 300}};
    const int captions[] {3, 4, 12, 32};
    for (int k = 0; k < 4; ++k) {
        rows << label(slot(&F::laboptionLow, k, "laboptionLow"), labels[k]).captionFrom(param(captions[k]))
             << button(slot(&F::optionLow, k, "optionLow"), {lefts[k], tops[k], 390, 390}, LvButton::Mode::Option, 18)
                    .onClick([k](F& form) { form.optionLow_Click(k); });
    }
    // The notice starts hidden and lies across the option labels; applyPlan shows it when the plan
    // asks for it. The list rows give a height of 0, since afterPlacing sets the height of the
    // lists.
    rows << label(slot(&F::txtlaboptionEnable, "txtlaboptionEnable"), {6090, 1230, 3000, 300}, 12, Centre | Hidden)
                .captionFrom(param(31))
         << label(slot(&F::lblGiriMinimo, "lblGiriMinimo"), {480, 1800, 2400, 300}).captionFrom(param(9))
         << list(&F::combos_, C::GiriMinimo, "GiriMinimo", {3000, 1740, 1500, 0})
         << label(slot(&F::lblGiriA, "lblGiriA"), {480, 2280, 2400, 300}).captionFrom(param(10))
         << list(&F::combos_, C::GiriA, "GiriA", {3000, 2220, 1500, 0})
         << label(slot(&F::LblNumIniettateRientro, "LblNumIniettateRientro"), {480, 2760, 2400, 300})
                .captionFrom(param(15))
         << list(&F::combos_, C::NumIniettateRientro, "NumIniettateRientro", {3000, 2700, 1500, 0})
         << frameLine({4800, 1740, 15, 1800})
         << label(slot(&F::lab_MinOn_InjGasExit, "lab_MinOn_InjGasExit"), {5040, 2280, 4400, 300})
                .captionFrom(param(34))
         << list(&F::combos_, C::MinOnInjGasExit, "MinOnInjGasExit", {9660, 2220, 1500, 0})
         << label(slot(&F::labSOL_SwitchB_InjGas, "labSOL_SwitchB_InjGas"), {5040, 2760, 4400, 300})
                .captionFrom(param(33))
         << list(&F::combos_, C::SolSwitchBInjGas, "SolSwitchBInjGas", {9660, 2700, 1500, 0});
}

void FRM_VEPGestione::addHighBox(QList<Row>& rows)
{
    rows << label(slot(&F::FrmAltiRPM, "FrmAltiRPM"), {360, 4020, 4400, 300}, 9.75, Bold).captionFrom(param(1));
    const double lefts[] {5040, 7620, 11160, 11160};
    const double tops[] {4020, 4020, 4020, 4500};
    const TwipsRect labels[] {{5460, 4050, 2100, 300}, {8040, 4050, 1500, 300}, {9600, 4050, 1500, 300},
                              {9600, 4530, 1500, 300}};
    // Offsets 3 and 4 are the same captions as in the low box; options 2 and 3 have captions of
    // their own, 5 and 35 instead of 12 and 32.
    const int captions[] {3, 4, 5, 35};
    for (int k = 0; k < 4; ++k) {
        rows << label(slot(&F::laboptionHigh, k, "laboptionHigh"), labels[k]).captionFrom(param(captions[k]))
             << button(slot(&F::optionHigh, k, "optionHigh"), {lefts[k], tops[k], 390, 390}, LvButton::Mode::Option,
                       18)
                    .onClick([k](F& form) { form.optionHigh_Click(k); });
    }
    // Controls are stacked here on purpose. The lists ending in 0 and 1 share one rectangle per
    // pair, and applyPlan raises one set. LBL_MAXPOWER_RANGE and LBL_CONTRIB_RANGE also share a
    // place and are switched by the plan, while the access level chooses between TempoMortoBenz
    // and the three CmdTDeadB buttons.
    rows << label(slot(&F::txtlaboptionEnable2, "txtlaboptionEnable2"), {6090, 4020, 3000, 300}, 12, Centre | Hidden)
                .captionFrom(param(31))
         << label(slot(&F::LBL_MAXPOWER_RANGE, "LBL_MAXPOWER_RANGE"), {540, 4620, 2200, 300}).captionFrom(param(11))
         << label(slot(&F::LBL_CONTRIB_RANGE, "LBL_CONTRIB_RANGE"), {540, 4620, 2200, 300}, 9.75, Hidden)
                .captionFrom(param(6))
         << label(slot(&F::LBL_CONTRIB_DA, "LBL_CONTRIB_DA"), {2820, 4620, 1000, 300}, 9.75, Hidden)
                .captionFrom(param(28))
         << label(slot(&F::LBL_CONTRIB_A, "LBL_CONTRIB_A"), {2820, 5100, 1000, 300}, 9.75, Hidden)
                .captionFrom(param(29))
         << label(slot(&F::lblTempoInjBen, "lblTempoInjBen"), {540, 5580, 3300, 300}).captionFrom(param(7))
         << list(&F::combos_, C::GiriDa0, "GiriDa0", {3900, 4560, 1500, 0}, Editable)
         << list(&F::combos_, C::GiriDa1, "GiriDa1", {3900, 4560, 1500, 0}, Editable)
         << list(&F::combos_, C::GiriFine0, "GiriFine0", {3900, 5040, 1500, 0}, Editable)
         << list(&F::combos_, C::GiriFine1, "GiriFine1", {3900, 5040, 1500, 0}, Editable)
         << list(&F::combos_, C::TempoInjBen0, "TempoInjBen0", {3900, 5520, 1500, 0}, Editable)
         << list(&F::combos_, C::TempoInjBen1, "TempoInjBen1", {3900, 5520, 1500, 0}, Editable)
         << frameLine({5880, 4560, 15, 1400})
         << label(slot(&F::lblValoreContr, "lblValoreContr"), {6300, 5100, 3300, 300}).captionFrom(param(8))
         << list(&F::combos_, C::ValoreContr, "ValoreContr", {9660, 5040, 1500, 0}, Editable)
         << label(slot(&F::LblTempoMortoBenz, "LblTempoMortoBenz"), {6300, 5580, 3300, 300}).captionFrom(param(14))
         << list(&F::combos_, C::TempoMortoBenz, "TempoMortoBenz", {9660, 5520, 1500, 0}, Editable)
         << label(slot(&F::LblTDeadBenz, "LblTDeadBenz"), {6300, 5580, 2800, 300}).captionFrom(param(30));
    // The index fixes the meaning, not the position: from left to right the row reads D (2), -
    // (1), the value, + (0). CmdTDeadB_Click relies on these indices.
    const double lefts3[] {11100, 9660, 9180};
    const char* signs[] {"+", "-", "D"};
    for (int k = 0; k < 3; ++k)
        rows << button(slot(&F::CmdTDeadB, k, "CmdTDeadB"), {lefts3[k], 5580, 390, 390}, LvButton::Mode::Command, 0,
                       9.75)
                    .showing(QString::fromLatin1(signs[k]))
                    .onClick([k](F& form) { form.CmdTDeadB_Click(k); });
    rows << label(slot(&F::LblTDeadB, "LblTDeadB"), {10140, 5580, 900, 360}, 9.75, Bold | Boxed | Centre);
}

void FRM_VEPGestione::addAdvanced(QList<Row>& rows)
{
    // The panel covers 4005 to 6060 twips from the top, inside the third box, which runs from 3900
    // to 6135. Rows marked as being in FRM_ADV are placed relative to the panel, so their
    // coordinates start again near 0.
    rows << panel(slot(&F::FRM_ADV, "FRM_ADV"), {480, 4005, 11115, 2055}, Qt::white).flagged(Hidden)
         << label(slot(&F::LblTempoMortoGas, "LblTempoMortoGas"), {120, 180, 3200, 300}).in("FRM_ADV")
                .captionFrom(param(13))
         << list(&F::combos_, C::TempoMortoGas, "TempoMortoGas", {3420, 120, 1500, 0}, Editable).in("FRM_ADV")
         << label(slot(&F::LblMonoFuel, "LblMonoFuel"), {120, 660, 3200, 300}).in("FRM_ADV").captionFrom(config(48))
         << list(&F::combos_, C::MonoFuel, "MonoFuel", {3420, 600, 1500, 0}).in("FRM_ADV")
         << label(slot(&F::lblIsteresi, "lblIsteresi"), {120, 1140, 3200, 300}).in("FRM_ADV").captionFrom(config(13))
         << list(&F::combos_, C::SwtchIsteresi, "SwtchIsteresi", {3420, 1080, 1500, 0}).in("FRM_ADV")
         << frameLine({5200, 60, 15, 1900}).in("FRM_ADV");
    const C right[] {C::MaxDutyEnter, C::MaxDutyTime, C::MaxDutyIsteresi, C::MaxPIsteresiRpm, C::MaxPIsteresiTinj};
    const char* names[] {"MaxDutyEnter", "MaxDutyTime", "MaxDutyIsteresi", "MaxPIsteresiRpm", "MaxPIsteresiTinj"};
    // Each row is 420 twips below the last and takes the next caption, 17 to 21. The last list
    // starts at 1680, within the panel's height of 2055.
    for (int k = 0; k < 5; ++k) {
        rows << label(slot(&F::advancedLabels, k, "advancedLabels"), {5400, 60.0 + 420 * k, 3600, 300})
                    .in("FRM_ADV")
                    .captionFrom(param(17 + k))
             << list(&F::combos_, right[k], names[k], {9060, 0.0 + 420 * k, 1500, 0}).in("FRM_ADV");
    }
}

void FRM_VEPGestione::addLamps(QList<Row>& rows)
{
    const double lefts[] {180, 3240, 6300, 9540};
    // Captions 22 to 25, just below the third box. Lamp 0 starts amber and the others grey; the
    // first status update that shows a lamp replaces its colour with LampGreen or LampGrey.
    for (int k = 0; k < 4; ++k) {
        rows << shape(slot(&F::ImgMaxMinCon, k, "ImgMaxMinCon"), {lefts[k], 6180, 360, 360},
                      DashboardShape::Kind::RoundedRectangle, bgr(k == 0 ? 0x80E0FF : LampGrey), Qt::black, 1)
             << label(slot(&F::LblMaxMinCon, k, "LblMaxMinCon"), {lefts[k] + 480, 6210, 2400, 330}, 11.25, Bold)
                    .captionFrom(param(22 + k));
    }
}

// What the rows cannot say: the pictures and the locked text box.
void FRM_VEPGestione::finishControls()
{
    makeCaretlessFocusSink(*lblAnticipo);
    CmdSeqInj->setPicture(arrowPicture(true));
    CMDAdvanced->setPicture(arrowPicture(false));
    // Qt treats auto-exclusive buttons with the same parent as one group, so choosing a high
    // option would clear the low one. With that switched off, markOption keeps one choice per
    // group.
    for (auto* group : {&optionLow, &optionHigh}) {
        for (LvButton* option : *group)
            option->setAutoExclusive(false); // the two groups share the page
    }
}

// ---- texts and lists ----

QString FRM_VEPGestione::dictionaryText(int marker, int offset) const
{
    // A missing section gives an empty text; adding the offset to -1 would read an unrelated
    // entry.
    if (marker < 0)
        return {};
    return state_.language.LanguageDictionary.currentText(marker + offset);
}

void FRM_VEPGestione::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int seq = d.findEntry(QStringLiteral("[FrmSeqInj]"), 0);
    // Kept as members because refreshInput passes both texts on at each refresh.
    strAnticipata_ = dictionaryText(seq, 20);
    strNormale_ = dictionaryText(seq, 21);
    const int param = d.findEntry(QStringLiteral("[Frm_Param]"), d.IdLingua());
    // If the section is not found, the previous offset is kept. The confirmation in comboChosen
    // reads its two texts through it.
    if (param >= 0)
        ParamOffsetLingua = param;
    captions_.load(d);

    // This changes only the stored lists; the showList calls that follow bring six of them into
    // their boxes.
    fillFixedStrategyLists(combos_.lists(), d.currentText(19), d.currentText(18));
    for (C c : {C::MonoFuel, C::MaxDutyEnter, C::MaxDutyTime, C::MaxDutyIsteresi, C::MaxPIsteresiRpm,
                C::MaxPIsteresiTinj})
        combos_.showList(c);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPGestione::RiempiCmbSwtch(const QStringList& FileArr)
{
    // The :: is needed, since the member of the same name hides the free function that reads the
    // lines.
    const StrategyListFill fill = ::RiempiCmbSwtch(FileArr, state_.startup.DecimalSeparator);
    for (int k = 0; k < StrategyComboCount; ++k) {
        // A list the configuration did not supply leaves the one already in place untouched.
        if (fill.lists[k])
            combos_.setList(StrategyCombo(k), *fill.lists[k]);
    }
    // One message per error counted, so three bad entries bring up three boxes. The lists that
    // were read have already been set by then.
    for (int e = 0; e < fill.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, QStringLiteral("RiempiCmbSwtch_Err"),
                         QStringLiteral("Config error"));
}

// The defaults are kept for optionHigh_Click and CmdTDeadB_Click, which pass them to their edits.
void FRM_VEPGestione::SettaDeffoInit() { defaults_ = ::SettaDeffoInit(state_.startup.config.ConfigLines); }

QString FRM_VEPGestione::FrmAltiRPMCaption() const { return FrmAltiRPM->text(); }
QString FRM_VEPGestione::FrmBassiRPMCaption() const { return FrmBassiRPM->text(); }
QString FRM_VEPGestione::optionHighCaption(int index) const
{
    // An index outside 0 to 3 gives an empty caption instead of reading past the array.
    return index >= 0 && index < 4 ? laboptionHigh[index]->text() : QString();
}
QString FRM_VEPGestione::optionLowCaption(int index) const
{
    return index >= 0 && index < 4 ? laboptionLow[index]->text() : QString();
}

// ---- refresh ----

void FRM_VEPGestione::AggiornaSelezioni()
{
    // Running inside edits_.refresh makes edits_.refreshing() true, so the index changes made by
    // applyPlan are not taken by comboChosen for the user's picks.
    edits_.refresh([this] {
        drawnFrom(state_.link.Connected);
        applyPlan(planStrategyRefresh(combos_.lists(), refreshInput()));
    });
}

StrategyRefreshInput FRM_VEPGestione::refreshInput() const
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    StrategyRefreshInput input;
    input.descriptor = state_.map.MapDescriptor;
    // A pointer to the live blocks, not a copy: the input is meant to be used at once, as
    // AggiornaSelezioni does, and not stored.
    input.blocks = &state_.link.EcuBlocks;
    input.accessLevel = state_.shell.AccessLevel;
    input.decimalSeparator = state_.startup.DecimalSeparator;
    // Both preset paths are passed, together with whether the ECU's blocks describe a CNG system.
    // The D button gets its value from the same call.
    input.defaultPetrolDeadTime = defaultPetrolDeadTime(state_.startup.config.DefaultLpgPresetPath,
                                                        state_.startup.config.DefaultCngPresetPath,
                                                        cngSystem(state_.link.EcuBlocks));
    // isVisible is false while the page itself is hidden, even if the panel was left open.
    input.advancedVisible = FRM_ADV->isVisible();
    // The marker position comes from the sequence window, so that form has to be registered before
    // the first refresh. If it has no marker, dictionaryText turns the -1 into three empty texts.
    const int seq = state_.forms.FrmSeqInj->SeqOffsetLingua(d);
    input.sequenceModeTexts = {dictionaryText(seq, 5), dictionaryText(seq, 6), dictionaryText(seq, 7)};
    input.strNormale = strNormale_;
    input.strAnticipata = strAnticipata_;
    return input;
}

void FRM_VEPGestione::markOption(std::array<LvButton*, 4>& group, int on)
{
    // With on = 2, only the third button is set and gets the tick. A value outside 0 to 3, such as
    // -1, clears the whole group.
    const QPixmap ok = svgPicture(QStringLiteral("ok_tick"));
    for (int k = 0; k < 4; ++k) {
        group[k]->setValue(k == on);
        group[k]->setPicture(k == on ? ok : QPixmap());
    }
}

void FRM_VEPGestione::applyPlan(const StrategyRefreshPlan& plan)
{
    for (int k = 0; k < StrategyComboCount; ++k) {
        QComboBox* box = combos_.box(StrategyCombo(k));
        const ComboRefresh& r = plan.combos[k];
        // An index of -1 empties the selection. An editable box then shows the plan's text, or
        // nothing if there is none; this has to follow setCurrentIndex, which would overwrite the
        // text.
        box->setCurrentIndex(r.index);
        if (r.index < 0 && box->isEditable())
            box->setEditText(r.text.value_or(QString()));
        // An unset value means that the plan has no opinion, and the box keeps its present state.
        if (r.enabled)
            box->setEnabled(*r.enabled);
    }
    markOption(optionHigh, plan.high.on);
    markOption(optionLow, plan.low.on);
    // Options 0 and 3 are left alone here; the plan can lock only the two in between.
    for (int k : {1, 2}) {
        optionHigh[k]->setEnabled(plan.high.middleEnabled);
        optionLow[k]->setEnabled(plan.low.middleEnabled);
    }
    txtlaboptionEnable2->setVisible(plan.high.noticeVisible);
    txtlaboptionEnable->setVisible(plan.low.noticeVisible);
    if (plan.petrolDeadTimeEnabled) {
        for (LvButton* b : CmdTDeadB)
            b->setEnabled(*plan.petrolDeadTimeEnabled);
        LblTDeadB->setEnabled(*plan.petrolDeadTimeEnabled);
    }
    LBL_MAXPOWER_RANGE->setVisible(plan.maxPowerRangeVisible);
    LBL_CONTRIB_RANGE->setVisible(plan.contribRangeVisible);
    LBL_CONTRIB_DA->setVisible(plan.contribDaVisible);
    LBL_CONTRIB_A->setVisible(plan.contribAVisible);
    combo(C::GiriFine0)->setVisible(plan.giriFine0Visible);
    combo(C::GiriFine1)->setVisible(plan.giriFine1Visible);
    // The sets overlap exactly, so raising one set hides the other behind it: 0 brings the first
    // to the front, any other value the second.
    const int set = plan.frontSet;
    for (C c : set == 0 ? std::array {C::GiriDa0, C::GiriFine0, C::TempoInjBen0}
                        : std::array {C::GiriDa1, C::GiriFine1, C::TempoInjBen1})
        combo(c)->raise();
    setFittedText(LblTDeadB, plan.tDeadBCaption);
    setFittedText(LblStatoAnticipoVal, plan.sequenceCaption);
    // This has to come after the lists are raised. They are siblings of the panel and lie within
    // its area, so raising them last would make them show through the open panel.
    if (plan.advancedToFront)
        FRM_ADV->raise();
    // Takes the focus away from the lists, so that no list keeps it after a refresh.
    lblAnticipo->setFocus();
}

void FRM_VEPGestione::ApplicaLivelloAccesso(qint32 level, bool euro6)
{
    // Three separate tests. Without euro6, level 4400 passes only this one, while 4420 passes all
    // three.
    const bool advanced = level > 4385;
    for (QWidget* w : std::initializer_list<QWidget*> {combo(C::GiriA), lblGiriA, combo(C::NumIniettateRientro),
                                                       LblNumIniettateRientro, lblIsteresi, combo(C::SwtchIsteresi),
                                                       combo(C::TempoMortoBenz), LblTempoMortoBenz})
        w->setVisible(advanced);
    // The exact opposite of the advanced state, because these controls occupy the place of the
    // TempoMortoBenz list and its label.
    for (QWidget* w : std::initializer_list<QWidget*> {CmdTDeadB[0], CmdTDeadB[1], CmdTDeadB[2], LblTDeadB,
                                                       LblTDeadBenz})
        w->setVisible(!advanced);
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_ADVPAR, CMDAdvanced, SHP5})
        w->setVisible(level > 4419);
    // An exact match, unlike the two tests above: a level higher than 4420 shows these controls
    // only when euro6 is set.
    const bool third = level == 4420 || euro6;
    for (QWidget* w : std::initializer_list<QWidget*> {optionLow[3], laboptionLow[3], optionHigh[3], laboptionHigh[3],
                                                       combo(C::MinOnInjGasExit), lab_MinOn_InjGasExit,
                                                       combo(C::SolSwitchBInjGas), labSOL_SwitchB_InjGas})
        w->setVisible(third);
}

// ---- lamps ----

void FRM_VEPGestione::AggiornaStatoEcu_FrmParam()
{
    const QByteArray& d = state_.map.MapDescriptor;
    // A descriptor with fewer than 16 bytes counts as having 0 here, so the index stays in range
    // before a map is loaded.
    const quint8 b15 = d.size() > 15 ? quint8(d[15]) : 0;
    const auto lamps = strategyLamps(b15, state_.link.EcuBlocks);
    for (int k = 0; k < 4; ++k) {
        // The hidden flags and the fill are compared first, and a widget is changed only where it
        // differs. An update that brings nothing new causes no repainting.
        if (!lamps[k].shown) {
            if (ImgMaxMinCon[k]->isVisible() || !ImgMaxMinCon[k]->isHidden())
                ImgMaxMinCon[k]->hide();
            if (!LblMaxMinCon[k]->isHidden())
                LblMaxMinCon[k]->hide();
            continue;
        }
        if (ImgMaxMinCon[k]->isHidden())
            ImgMaxMinCon[k]->show();
        if (LblMaxMinCon[k]->isHidden())
            LblMaxMinCon[k]->show();
        const QColor colour = bgr(lamps[k].green ? LampGreen : LampGrey);
        if (ImgMaxMinCon[k]->fill() != colour)
            ImgMaxMinCon[k]->setFill(colour);
    }
}

// ---- edits ----

void FRM_VEPGestione::refuseEdit()
{
    beep_();
    // The refresh puts back what the state says, so a refused value does not stay on the page. It
    // is also the callback given to edits_.
    AggiornaSelezioni();
}

void FRM_VEPGestione::post(const StrategyEdit& edit, const ConnectedEcu& madeFrom)
{
    // The beep does not depend on the target: an edit can beep and still be sent, or beep and stop
    // at the next test.
    if (edit.beep)
        beep_();
    if (edit.target == StrategyTarget::None)
        return;
    // The callback handed over stores the new bytes in MapDescriptorEdit, not in MapDescriptor,
    // and only for edits that target the descriptor.
    edits_.post(edit.request(), edit.writes(), madeFrom, [&] {
        if (edit.target == StrategyTarget::Descriptor)
            state_.map.MapDescriptorEdit = edit.descriptor;
    });
}

void FRM_VEPGestione::comboChosen(C c, int index)
{
    // Tested before anything else, as the index changes of a refresh arrive here too and must not
    // start an edit or the question below.
    if (edits_.refreshing())
        return;
    const QString text = combos_.pick(c, index);
    const QString& sep = state_.startup.DecimalSeparator;
    const QByteArray& d = state_.map.MapDescriptor;
    if (c == C::TempoMortoGas) {
        // The box pumps events: the pick is made from what the page showed.
        const ConnectedEcu madeFrom = shownFrom();
        const UserPrompts::Answer answer = state_.prompts.showMessage(
            state_.edition.windowTitle,
            dictionaryText(ParamOffsetLingua, 26) + QStringLiteral("\n\n") + dictionaryText(ParamOffsetLingua, 27),
            UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
        // The list already shows the new pick, so refusing it needs a refresh to bring the old
        // value back.
        if (answer != UserPrompts::Answer::Yes) {
            AggiornaSelezioni();
            return;
        }
        // Tested after the answer and not before the question, because the state may have changed
        // while the box was open.
        if (edits_.blocked())
            return;
        post(editTempoMortoGas(text, sep), madeFrom);
        return;
    }
    if (edits_.blocked())
        return;
    // Most edits are built from the picked text and the decimal separator. Those with d as first
    // argument start from the current descriptor, while the others do not need it.
    switch (c) {
    case C::GiriFine0: case C::GiriFine1: post(editGiriFine(d, text, sep)); break;
    case C::GiriDa0: case C::GiriDa1: post(editGiriDa(d, text, sep)); break;
    case C::GiriMinimo: post(editGiriMinimo(d, text, sep)); break;
    case C::GiriA: post(editGiriA(d, text, sep)); break;
    case C::TempoInjBen0: case C::TempoInjBen1: post(editTempoInjBen(d, text, sep)); break;
    case C::ValoreContr: post(editValoreContr(d, text, sep)); break;
    case C::TempoMortoBenz: post(editTempoMortoBenz(d, text, sep)); break;
    case C::MinOnInjGasExit: {
        // Entry 36 of block 3 is read only if both the block and the entry exist; otherwise 0 is
        // used. More than 36 values are needed, as entries count from 0.
        const MinOnFloor floor {state_.tables.FirmwareFeatures[FirmwareFeatureEuro6],
                                state_.link.EcuBlocks.size() > 3 && state_.link.EcuBlocks[3].Values.size() > 36
                                    ? state_.link.EcuBlocks[3].Values[36]
                                    : 0,
                                state_.startup.config.MinInjPedestalGasExitUs};
        post(editMinOnInjGasExit(text, sep, floor));
        break;
    }
    // Uses the position in the list, not the text, because this text is translated. The order of
    // the fixed list therefore matters.
    case C::MonoFuel: post(editMonoFuel(index)); break;
    // The last argument picks the entry to write: 34 and 55 in block 3 here, and 76, 1, 2, 74 and
    // 75 in block 15 below. Two lists with the same number would overwrite each other.
    case C::SwtchIsteresi: post(editBlock3Rounded(text, sep, 34)); break;
    case C::SolSwitchBInjGas: post(editBlock3Rounded(text, sep, 55)); break;
    case C::NumIniettateRientro: post(editBlock15Number(text, sep, 76)); break;
    case C::MaxDutyEnter: post(editMaxDutyEnter(index)); break;
    case C::MaxDutyTime: post(editBlock15Number(text, sep, 1)); break;
    case C::MaxDutyIsteresi: post(editBlock15Number(text, sep, 2)); break;
    case C::MaxPIsteresiRpm: post(editBlock15Number(text, sep, 74)); break;
    case C::MaxPIsteresiTinj: post(editBlock15Number(text, sep, 75)); break;
    default: break;
    }
}

void FRM_VEPGestione::optionLow_Click(int index)
{
    if (edits_.blocked())
        return;
    post(editOptionLow(state_.map.MapDescriptor, index));
    // The tick moves at once, without waiting for the ECU; the next refresh sets it again from the
    // plan.
    markOption(optionLow, index);
}

void FRM_VEPGestione::optionHigh_Click(int index)
{
    if (edits_.blocked())
        return;
    // Unlike the low group, this edit also receives the defaults read from the configuration.
    post(editOptionHigh(state_.map.MapDescriptor, index, defaults_));
    markOption(optionHigh, index);
}

void FRM_VEPGestione::CmdTDeadB_Click(int index)
{
    if (edits_.blocked())
        return;
    std::optional<quint8> byte;
    // Only D (index 2) needs the preset value. For + and - the optional stays empty.
    if (index != 0 && index != 1) {
        byte = defaultPetrolDeadTime(state_.startup.config.DefaultLpgPresetPath,
                                     state_.startup.config.DefaultCngPresetPath, cngSystem(state_.link.EcuBlocks));
    }
    post(editTDeadB(state_.map.MapDescriptor, index, defaults_, byte));
}

void FRM_VEPGestione::CMDAdvanced_Click()
{
    // isHidden is the panel's own flag, so the toggle does not depend on whether the page is
    // showing. The picture uses the same value and so always matches the panel after a click.
    const bool open = FRM_ADV->isHidden();
    FRM_ADV->setVisible(open);
    CMDAdvanced->setPicture(arrowPicture(open));
    // A refresh may have raised lists above the panel since it was last open.
    if (open)
        FRM_ADV->raise();
}

void FRM_VEPGestione::CmdSeqInj_Click() { state_.forms.MDIFrm->SelezioneScheda(Pages::SequencePopUp); }

// ---- form events ----

void FRM_VEPGestione::afterPlacing()
{
    // List boxes keep their design height at every size.
    combos_.keepHeight(twipsToPixelRect({0, 0, 0, SettingsComboHeight}).height());
}
