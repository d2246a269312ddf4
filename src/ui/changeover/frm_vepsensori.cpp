/*
 * Runs the page on which the gas level, temperature and pressure sensors are chosen and
 * calibrated. The constructor builds the controls from a table of design rows, then loads the
 * texts and fills the lists. ECU blocks reach the screen through showSelections for the lists,
 * CaricaSoglieLivello for the threshold bars and CaricaLivelliAttuale for the live level. In the
 * other direction, a pick or click becomes an edit or a set of patches that goes out through
 * edits_, together with the ECU the page was drawn from. LoadingThresholds and edits_.refreshing()
 * keep values set by the program from being taken for the user's edits.
 */
#include "ui/changeover/frm_vepsensori.h"

#include "config/load_checks.h"
#include "link/ecu_tables_data.h"
#include "session/request_codes.h"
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
#include "forms/frm_vepdashboard_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace {

using C = SensorCombo;

constexpr double CaptionHeight = 360;
const QColor LightBlue(199, 213, 250);
const QColor BandGreen(0, 255, 0);
const QColor ReserveRed(255, 0, 0);
// Index of the block that holds the level thresholds. It serves both for reading from EcuBlocks
// and as the target of the level panel's writes, which go out as REQ_WRITE_BLK3.
constexpr int GasParameters = 3;

// Row 0 is the fullest band and row 3 the reserve. The bars, the value labels and the lamps use
// the same row numbers.
const char* const LevelRowTexts[LevelRows] {"3/4 - 4/4", "2/4 - 3/4", "1/4 - 2/4", "R - 1/4"};

// Returns early when nothing would change, because the live level calls this for four labels at a
// time. The autofill test is needed too: a label's palette may already hold the colour without the
// label painting it.
void setColour(QLabel* label, const QColor& colour)
{
    if (label->palette().color(QPalette::Window) == colour && label->autoFillBackground())
        return;
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, colour);
    label->setPalette(pal);
}

// Uses isHidden() and not isVisible(): a control inside a closed panel is not visible, yet it may
// not be hidden itself. With isVisible() such a control would look changed on each call.
void setVisibleIfChanged(QWidget* w, bool visible)
{
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

void setEnabledIfChanged(QWidget* w, bool enabled)
{
    if (w->isEnabled() != enabled)
        w->setEnabled(enabled);
}

} // namespace

FRM_VEPSensori::FRM_VEPSensori(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), beep_([] { QApplication::beep(); }),
      combos_(designLayout(), [this](SensorCombo c, int index) { comboChosen(c, index); }),
      edits_(state.link, state.forms.FrmUpdate, state.requests, Refreshing, [this] { refuseEdit(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setBackground(QColor(221, 221, 221));
    // Building the rows fills the control pointers that finishControls, CaricaLingua and the steps
    // after them dereference, so it has to come first.
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();
    previewEsc([this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    slot_.hold(state_.forms.FRM_VEPSensori, this);

    // Load: texts, lists, and no panel open.
    CaricaLingua();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    // Resetting the buttons is enough to start closed: the design rows already create the three
    // panels, their title and their frame hidden.
    for (LvButton* b : CMD_SENSORI) {
        b->setValue(false);
        b->setPicture(arrowPicture(false));
    }
    placeControls();
}

// ---- building ----

namespace {

using F = FRM_VEPSensori;
using Row = DesignRow<F>;
using DesignFlags::Boxed;
using DesignFlags::Centre;
using DesignFlags::Hidden;

// Names a text by dictionary section and offset. The captions made this way are gathered in
// captions_, which CaricaLingua loads from the current dictionary.
constexpr DesignText level(int offset) { return {"[FrmLevel]", offset}; }
constexpr DesignText config(int offset) { return {"[Frm_Config]", offset}; }

// The page's captions are bold and break between words.
Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, double points = 9.75, unsigned flags = 0)
{
    return label(slot, rect, points, DesignFlags::Bold | DesignFlags::Wrap | flags);
}

// A separator drawn as a rectangle 15 units high. The vertical position comes first because the
// other arguments have defaults: line(1560) runs from x 420 to 5895, line(1500, 360, 4575) from
// 360 to 4935.
Row line(double y, double x = 420, double width = 5475, const DesignSlot<F, DashboardShape>& slot = {})
{
    return shape(slot, {x, y, width, 15}, DashboardShape::Kind::Rectangle, std::nullopt, QColor(153, 153, 153), 1);
}

// Panels start hidden, and CMD_SENSORI_Click shows the one whose button is pressed.
Row sensorPanel(const DesignSlot<F, QWidget>& slot, const TwipsRect& rect)
{
    return panel(slot, rect, QColor(221, 221, 221)).flagged(Hidden);
}

} // namespace

// The three panels lie over the same area, so at most one may be visible at a time. Their rows
// come before the rows that name them as parent through in(). A call such as flagged(Hidden)
// belongs to the row just before it and not to the whole chain.
QList<Row> FRM_VEPSensori::designTable()
{
    QList<Row> rows;
    rows << shape(unnamed<F, DashboardShape>(), {0, 0, DesignWidth, DesignHeight}, DashboardShape::Kind::Rectangle,
                  std::nullopt, QColor(153, 153, 153), 3)
         << shape(slot(&F::SHP, 1, "SHP"), {180, 180, 5955, 5775}, DashboardShape::Kind::RoundedRectangle,
                  std::nullopt, QColor(128, 128, 128), 1)
         << shape(slot(&F::SHP, 0, "SHP"), {6360, 180, 5415, 6615}, DashboardShape::Kind::RoundedRectangle,
                  std::nullopt, QColor(128, 128, 128), 1)
                .flagged(Hidden)
         << caption(slot(&F::lblTitolo, "lblTitolo"), {7080, 300, 3975, 435}, 12, Centre | Hidden);
    addLeftColumn(rows);
    rows << sensorPanel(slot(&F::FrmLevel, "FrmLevel"), {6420, 720, 5295, 5505})
         << sensorPanel(slot(&F::FrmTemp, "FrmTemp"), {6420, 720, 5295, 5475})
         << sensorPanel(slot(&F::FrmPress, "FrmPress"), {6420, 720, 5295, 5475});
    addLevelPanel(rows);
    addTemperaturePanel(rows);
    addPressurePanel(rows);
    return rows;
}

// Two pairs of lists share one place: TipoLev0 with TipoLev1, and TipoSensMap with
// TipoSensMapFull. ApplicaGenerazioneHw and VisualizzaDiscrepanza decide which of each pair is
// seen. The lists are given height 0 here because afterPlacing sets it from the font.
void FRM_VEPSensori::addLeftColumn(QList<Row>& rows)
{
    rows << line(1560, 420, 5475, slot(&F::SHP, 2, "SHP")) << line(2880, 420, 5475, slot(&F::SHP, 7, "SHP"))
         << line(4680, 420, 5475, slot(&F::SHP, 3, "SHP"))
         << edit(slot(&F::LblTipoLev, "LblTipoLev"), {420, 420, 5475, CaptionHeight}).captionFrom(config(35))
         << list(&F::combos_, C::TipoLev0, "TipoLev0", {2640, 900, 2355, 0})
         << list(&F::combos_, C::TipoLev1, "TipoLev1", {2640, 900, 2355, 0})
         << caption(slot(&F::LBLTipoSensTemp, "LBLTipoSensTemp"), {420, 1740, 5475, CaptionHeight})
                .captionFrom(config(33))
         << list(&F::combos_, C::TipoSensTemp, "TipoSensTemp", {2640, 2220, 2355, 0})
         << caption(slot(&F::LblTipoSensMap, "LblTipoSensMap"), {420, 3060, 5475, CaptionHeight})
                .captionFrom(config(32))
         << list(&F::combos_, C::TipoSensMap, "TipoSensMap", {2640, 3540, 2355, 0})
         << list(&F::combos_, C::TipoSensMapFull, "TipoSensMapFull", {2640, 3540, 2355, 0})
         << caption(slot(&F::LabWarning, "LabWarning"), {300, 4020, 5715, 675}, 9.75, Centre | Hidden)
                .captionFrom(config(78))
         << caption(slot(&F::LblTurbo, "LblTurbo"), {420, 4860, 4575, CaptionHeight}).captionFrom(config(23))
         << list(&F::combos_, C::Turbo, "Turbo", {2640, 5340, 2355, 0});
    // The buttons stand beside the level, temperature and pressure lists, each 105 units above its
    // list's top: 900 - 105 = 795, 2220 - 105 = 2115, 3540 - 105 = 3435.
    const double tops[] {795, 2115, 3435};
    for (int k = 0; k < 3; ++k)
        rows << button(slot(&F::CMD_SENSORI, k, "CMD_SENSORI"), {5160, tops[k], 735, 510}, LvButton::Mode::Check, 22)
                    .onClick([k](F& form) { form.CMD_SENSORI_Click(k); });
}

void FRM_VEPSensori::addLevelPanel(QList<Row>& rows)
{
    const double tops[] {420, 1020, 1620, 2220};
    // The reserve lamp frames the value box of row 3. The box covers x 4020 to 5055 and y 2220 to
    // 2655, the lamp x 3900 to 5175 and y 2160 to 2715, which leaves a border of 120 at the sides
    // and 60 above and below. Move both together.
    rows << shape(slot(&F::ShpRiserva, "ShpRiserva"), {3900, 2160, 1275, 555}, DashboardShape::Kind::RoundedRectangle,
                  std::nullopt, Qt::transparent, 0)
                .in("FrmLevel");
    for (int i = 0; i < LevelRows; ++i) {
        rows << caption(slot(&F::LblLevel, i, "LblLevel"), {120, tops[i], 1215, 435}, 9.75, Centre)
                    .in("FrmLevel")
                    .showing(QString::fromLatin1(LevelRowTexts[i]))
             << scrollBar(slot(&F::HScrLevel, i, "HScrLevel"), {1440, tops[i], 2415, 435}, Qt::Horizontal)
                    .in("FrmLevel")
                    .onChange([i](F& form) { form.HScrLevel_Change(i); })
             << caption(slot(&F::LblLevelVal, i, "LblLevelVal"), {4020, tops[i], 1035, 435}, 9.75, Boxed | Centre)
                    .in("FrmLevel");
    }
    // CmdMinimo and CmdMassimo have no dictionary caption in their rows, because
    // CaricaSoglieLivello picks the text by whether the sensor is inverted.
    rows << button(slot(&F::CmdMinimo, "CmdMinimo"), {300, 2940, 1455, 975}, LvButton::Mode::Command, 0, 9.75)
                .in("FrmLevel")
                .onClick(&F::CmdMinimo_Click);
    // Both default buttons occupy the same place. They differ in the list of types they read, and
    // ApplicaGenerazioneHw shows one of them.
    for (int k = 0; k < 2; ++k)
        rows << button(slot(&F::CmdLevDef, k, "CmdLevDef"), {1920, 2940, 1455, 975}, LvButton::Mode::Command, 0, 9.75)
                    .in("FrmLevel")
                    .captionFrom(level(5))
                    .onClick([k](F& form) { form.CmdLevDef_Click(k); });
    rows << button(slot(&F::CmdMassimo, "CmdMassimo"), {3510, 2940, 1455, 975}, LvButton::Mode::Command, 0, 9.75)
                .in("FrmLevel")
                .onClick(&F::CmdMassimo_Click)
         << caption(slot(&F::LblValFisLevelNoFil, "LblValFisLevelNoFil"), {300, 4050, 3075, 435})
                .in("FrmLevel")
                .captionFrom(level(3))
         << caption(slot(&F::LblSensValNoFiltrato, "LblSensValNoFiltrato"), {3600, 4050, 1395, 435}, 13.5,
                    Boxed | Centre)
                .in("FrmLevel")
         << caption(slot(&F::Lbl_SlowingTime, "Lbl_SlowingTime"), {300, 4515, 3075, 435})
                .in("FrmLevel")
                .captionFrom(level(8))
         << list(&F::combos_, C::SlowingTime, "SlowingTime", {3600, 4590, 1395, 0}).in("FrmLevel")
         << caption(slot(&F::LblValFisLevel, "LblValFisLevel"), {300, 5040, 3075, 435}, 9.75, Hidden)
                .in("FrmLevel")
                .captionFrom(level(4))
         << caption(slot(&F::LblSensValFiltrato, "LblSensValFiltrato"), {3600, 5040, 1395, 435}, 9.75,
                    Boxed | Centre | Hidden)
                .in("FrmLevel");
}

void FRM_VEPSensori::addTemperaturePanel(QList<Row>& rows)
{
    // This label has no captionFrom because CaricaLingua joins its text from two sources.
    rows << caption(slot(&F::LblMinTempGas, "LblMinTempGas"), {360, 360, 4575, 585}).in("FrmTemp")
         << list(&F::combos_, C::MinTempGas, "MinTempGas", {3000, 900, 1935, 0}).in("FrmTemp")
         << line(1500, 360, 4575, slot(&F::SHP, 4, "SHP")).in("FrmTemp")
         << caption(slot(&F::LblDeltaMinTempGas, "LblDeltaMinTempGas"), {360, 1680, 4575, 585})
                .in("FrmTemp")
                .captionFrom(config(53))
         << list(&F::combos_, C::DeltaMinTempGas, "DeltaMinTempGas", {3000, 2220, 1935, 0}).in("FrmTemp");
}

void FRM_VEPSensori::addPressurePanel(QList<Row>& rows)
{
    rows << caption(slot(&F::LblFineGas, "LblFineGas"), {360, 360, 4575, 585}).in("FrmPress").captionFrom(config(25))
         << list(&F::combos_, C::FineGas, "FineGas", {3000, 900, 1935, 0}).in("FrmPress")
         << line(1500, 360, 4575, slot(&F::SHP, 5, "SHP")).in("FrmPress")
         << caption(slot(&F::LblSwtchBar, "LblSwtchBar"), {360, 1680, 4575, 585}).in("FrmPress").captionFrom(config(26))
         << list(&F::combos_, C::SwtchBar, "SwtchBar", {3000, 2220, 1935, 0}).in("FrmPress")
         << line(2820, 360, 4575, slot(&F::SHP, 6, "SHP")).in("FrmPress")
         << caption(slot(&F::LblSwtchDelayPress, "LblSwtchDelayPress"), {360, 3000, 4575, 585})
                .in("FrmPress")
                .captionFrom(config(27))
         << list(&F::combos_, C::SwtchDelayPress, "SwtchDelayPress", {3000, 3540, 1935, 0}).in("FrmPress")
         << line(4140, 360, 4575, slot(&F::SHP, 8, "SHP")).in("FrmPress")
         << caption(slot(&F::LAB_AbilGasFastSound, "LAB_AbilGasFastSound"), {360, 4320, 4575, 585})
                .in("FrmPress")
                .captionFrom(config(77))
         << list(&F::combos_, C::AbilGasFastSound, "AbilGasFastSound", {3000, 4860, 1935, 0}).in("FrmPress");
}

// What the rows cannot say: the locked text box, the title's underline, the
// warning's colour and the level rows' scales.
void FRM_VEPSensori::finishControls()
{
    // The box also serves as the resting place for the focus, which showSelections moves here
    // after filling the lists.
    makeCaretlessFocusSink(*LblTipoLev);
    QFont f = LblTipoLev->font();
    f.setBold(true);
    f.setPointSizeF(9.75);
    LblTipoLev->setFont(f);
    LblTipoLev->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    QFont title = lblTitolo->font();
    title.setUnderline(true);
    lblTitolo->setFont(title);
    QPalette red = LabWarning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabWarning->setPalette(red);
    for (int i = 0; i < LevelRows; ++i) {
        // The range must be set before any threshold is loaded: a Qt scroll bar starts with a
        // maximum of 99 and would cut a higher value down to it.
        HScrLevel[i]->setRange(0, 1023);
        HScrLevel[i]->setSingleStep(8);
        HScrLevel[i]->setPageStep(50);
        // A thumb drag is one change, at its release: the moves in between
        // would each post a write.
        HScrLevel[i]->setTracking(false);
        setColour(LblLevelVal[i], LightBlue);
    }
    // Puts the lamp behind the other controls of the panel. Otherwise its red fill would cover the
    // value box of the reserve row.
    ShpRiserva->lower();
}

// ---- texts and lists ----

QString FRM_VEPSensori::dictionaryText(int marker, int offset) const
{
    // A negative marker means the section was not found. Without this test, marker -1 and offset
    // 54 would add up to entry 53, a text from some other section.
    if (marker < 0)
        return {};
    return state_.language.LanguageDictionary.currentText(marker + offset);
}

void FRM_VEPSensori::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    captions_.load(d);
    const int level = d.findEntry(QStringLiteral("[FrmLevel]"), 0);
    // These two texts are only stored here. They reach the buttons at the next
    // CaricaSoglieLivello, which knows which button gets which.
    maximumText_ = dictionaryText(level, 6);
    minimumText_ = dictionaryText(level, 7);
    const int config = d.findEntry(QStringLiteral("[Frm_Config]"), 0);
    // The second line comes from the dashboard, so that form must already be registered in
    // state_.forms when this page is built or its language reloaded.
    setFittedText(LblMinTempGas, dictionaryText(config, 52) + QStringLiteral("\r\n")
                                     + state_.forms.FRM_VEPDashBoard->LABSXL_Caption(1));
    // The titles are in the order of the CMD_SENSORI buttons, as CMD_SENSORI_Click picks them by
    // button index.
    panelTitles_ = {dictionaryText(config, 54), dictionaryText(config, 55), dictionaryText(config, 56)};
    turboRefusal_ = dictionaryText(config, 70);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPSensori::RiempiCmbSwtch(const QStringList& FileArr)
{
    // Works in two stages. First the lists and pressure tables found by scanning the lines are
    // stored, then the fixed lists are made from the configuration and those tables. The second
    // stage reads what the first has just stored, so the order matters.
    const ClsLingue& d = state_.language.LanguageDictionary;
    ConfigFilesData& tables = state_.configFiles;
    const SensorListFill fill = scanSensorLists(FileArr, state_.startup.DecimalSeparator, d.currentText(19),
                                                tables.PressureSensorTypesFullBuilt);
    // A list for which the scan returned nothing keeps its present items.
    for (int k = 0; k < SensorComboCount; ++k)
        if (fill.scanned[k])
            combos_.setList(SensorCombo(k), *fill.scanned[k]);
    // A table is replaced and marked as built only if the scan delivered one. Otherwise the
    // earlier table stays in use.
    if (fill.pressure) {
        tables.PressureSensorTypes = *fill.pressure;
        tables.PressureSensorTypesBuilt = true;
    }
    if (fill.pressureFull) {
        tables.PressureSensorTypesFull = *fill.pressureFull;
        tables.PressureSensorTypesFullBuilt = true;
    }
    // Starts from a copy of the present lists, and only the eight named below are written back.
    SensorLists fixed = combos_.lists();
    fillFixedSensorLists(fixed, {state_.startup.DecimalSeparator, d.currentText(19), d.currentText(18),
                                 &state_.startup.config},
                         tables.PressureSensorTypes, tables.PressureSensorTypesFull);
    for (C c : {C::Turbo, C::FineGas, C::AbilGasFastSound, C::TipoLev0, C::TipoLev1, C::TipoSensTemp, C::TipoSensMap,
                C::TipoSensMapFull})
        combos_.setList(c, fixed[sensorSlot(c)]);
    // One message for each error counted, shown after the lists are in place, so the page already
    // holds what could be read.
    for (int e = 0; e < fill.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, QStringLiteral("Error 002"),
                         QStringLiteral("Config error"));
}

// ---- panels ----

void FRM_VEPSensori::CMD_SENSORI_Click(int index)
{
    // Makes the buttons exclusive while still letting all be off. With panel 0 open and button 2
    // pressed, buttons 0 and 1 are released and panel 2 opens. If the clicked button is itself
    // released, none is pressed, open stays -1, and the panel, title and frame disappear.
    for (int i = 0; i < 3; ++i) {
        if (i != index)
            CMD_SENSORI[i]->setValue(false);
        CMD_SENSORI[i]->setPicture(arrowPicture(CMD_SENSORI[i]->value()));
    }
    std::array<QWidget*, 3> panels {FrmLevel, FrmTemp, FrmPress};
    int open = -1;
    for (int i = 0; i < 3 && open < 0; ++i)
        if (CMD_SENSORI[i]->value())
            open = i;
    // The test keeps -1 from being used as an index. The old title may stay, since the label is
    // hidden below.
    if (open >= 0)
        setFittedText(lblTitolo, panelTitles_[open]);
    for (int i = 0; i < 3; ++i)
        panels[i]->setVisible(i == open);
    SHP[0]->setVisible(open >= 0);
    lblTitolo->setVisible(open >= 0);
}

// ---- gates ----

void FRM_VEPSensori::ApplicaLivelloAccesso(qint32 accessLevel)
{
    CMD_SENSORI[1]->show();
    // Level 4419 still hides the delta temperature group, and 4420 shows it. The separator SHP[4]
    // goes with the group so that no stray line is left behind.
    const bool full = accessLevel > 4419;
    for (QWidget* w : std::initializer_list<QWidget*> {SHP[4], LblDeltaMinTempGas, combo(C::DeltaMinTempGas)})
        w->setVisible(full);
}

void FRM_VEPSensori::ApplicaGenerazioneHw(qint32 hardwareGeneration, bool fastSound)
{
    combo(C::TipoSensTemp)->show();
    LBLTipoSensTemp->show();
    // Generations 1 and 2 use the second level sensor list and its default button; any other
    // value, such as 0 or 3, uses the first. Each pair shares one place, so the two conditions
    // must stay opposites.
    const bool second = hardwareGeneration == 1 || hardwareGeneration == 2;
    combo(C::TipoLev0)->setVisible(!second);
    CmdLevDef[0]->setVisible(!second);
    combo(C::TipoLev1)->setVisible(second);
    CmdLevDef[1]->setVisible(second);
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_AbilGasFastSound, combo(C::AbilGasFastSound), SHP[8]})
        w->setVisible(fastSound);
}

void FRM_VEPSensori::VisualizzaDiscrepanza()
{
    // The comparison is passed as a callable, so it runs only if the plan asks for it.
    const DiscrepancyView v = planDiscrepancy(state_.startup.config.SensorDiscrepancyMode, state_.shell.AccessLevel,
                                              [this] { return HasSensorDiscrepancy(state_); });
    setVisibleIfChanged(combo(C::TipoSensMap), v.normalVisible);
    setEnabledIfChanged(combo(C::TipoSensMap), v.normalEnabled);
    setVisibleIfChanged(combo(C::TipoSensMapFull), v.fullVisible);
    setEnabledIfChanged(combo(C::TipoSensMapFull), v.fullEnabled);
    setVisibleIfChanged(LabWarning, v.warningVisible);
}

// ---- refresh ----

const QList<TypeRecord>& FRM_VEPSensori::levelTypes() const
{
    return levelTypesOfEcu(state_.startup.config, state_.session.HardwareGeneration);
}

const EcuBlock& FRM_VEPSensori::block(int index) const
{
    // An index outside the received blocks gives this shared empty block, so callers need no test
    // of their own. For a valid index the reference points into the live EcuBlocks and should not
    // be kept once that list may change.
    static const EcuBlock none;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    return index >= 0 && index < blocks.size() ? blocks[index] : none;
}

void FRM_VEPSensori::refuseEdit()
{
    // Reloads the thresholds as well as the lists, because the refused edit may have come from a
    // bar that still shows the user's value.
    beep_();
    showConnection();
}

void FRM_VEPSensori::AggiornaSelezioni()
{
    // comboChosen drops a pick while edits_.refreshing() is true, which is why the drawing goes
    // through edits_ and is not called directly.
    edits_.refresh([this] { showSelections(); });
}

void FRM_VEPSensori::showConnection()
{
    CaricaSoglieLivello();
    AggiornaSelezioni();
}

void FRM_VEPSensori::showSelections()
{
    // Notes the ECU these values belong to. The posts later pass it on through shownFrom(), so a
    // redraw must renew it.
    drawnFrom(state_.link.Connected);
    SensorRefreshInput input;
    input.blocks = &state_.link.EcuBlocks;
    input.config = &state_.startup.config;
    input.pressure = &state_.configFiles.PressureSensorTypes;
    input.pressureFull = &state_.configFiles.PressureSensorTypesFull;
    input.hardwareGeneration = state_.session.HardwareGeneration;
    input.decimalSeparator = state_.startup.DecimalSeparator;
    const SensorRefreshPlan plan = planSensorRefresh(combos_.lists(), input);
    // No plan for a list leaves its selection alone. An index past the end selects nothing: 7 in a
    // list of 5 items becomes -1.
    for (int k = 0; k < SensorComboCount; ++k) {
        if (!plan[k])
            continue;
        QComboBox* box = combos_.box(SensorCombo(k));
        box->setCurrentIndex(*plan[k] < box->count() ? *plan[k] : -1);
    }
    // Takes the focus off the lists, so that an arrow key pressed after a refresh does not change
    // a selection.
    LblTipoLev->setFocus();
}

void FRM_VEPSensori::CaricaSoglieLivello()
{
    // Must be set before the bars are filled: each setValue that changes a bar raises
    // HScrLevel_Change, which would otherwise post the loaded value as an edit.
    LoadingThresholds = true;
    drawnFrom(state_.link.Connected);
    const std::optional<ThresholdLoad> load = loadThresholds(levelTypes(), block(GasParameters));
    if (!load)
        return; // stays set: the panel does nothing until a load finds the type
    // On an inverted sensor the two captions change places.
    setFittedText(CmdMassimo, load->inverted ? minimumText_ : maximumText_);
    setFittedText(CmdMinimo, load->inverted ? maximumText_ : minimumText_);
    for (int row = 0; row < LevelRows; ++row) {
        HScrLevel[row]->setValue(load->bars[row]);
        setFittedText(LblLevelVal[row], thresholdVoltsText(load->bars[row], state_.startup.DecimalSeparator));
    }
    LoadingThresholds = false;
}

void FRM_VEPSensori::CaricaLivelliAttuale()
{
    const QString& sep = state_.startup.DecimalSeparator;
    // Value 41 of block 1 is the live level used for the lamps here and by the two calibration
    // buttons.
    const EcuBlock& live = block(1);
    const LiveLevelTexts texts = liveLevelTexts(live, state_.shell.AccessLevel, sep);
    setVisibleIfChanged(LblValFisLevel, texts.filteredShown);
    setVisibleIfChanged(LblSensValFiltrato, texts.filteredShown);
    // The texts are compared first, so an unchanged reading does not cause the label to be fitted
    // again.
    if (texts.filteredShown && LblSensValFiltrato->text() != texts.filtered)
        setFittedText(LblSensValFiltrato, texts.filtered);
    if (LblSensValNoFiltrato->text() != texts.unfiltered)
        setFittedText(LblSensValNoFiltrato, texts.unfiltered);
    const LevelLamps lamps = levelLamps(block(GasParameters), blockValueOr(live, 41));
    for (int row = 0; row < LevelRows; ++row)
        setColour(LblLevelVal[row], lamps.green[row] ? BandGreen : LightBlue);
    // No fill, and not a background colour, is the unlit state, the same as in the design row.
    const std::optional<QColor> fill = lamps.reserveLit ? std::optional<QColor>(ReserveRed) : std::nullopt;
    if (ShpRiserva->fill() != fill)
        ShpRiserva->setFill(fill);
}

// ---- edits ----

void FRM_VEPSensori::post(const SensorEdit& edit)
{
    // Side effects come before the write, since an edit may have no target at all. The refresh
    // precedes the turbo message, so the page already shows the ECU's value while the message is
    // open.
    if (edit.loadRowStep)
        state_.session.LoadBandWidth = *edit.loadRowStep;
    if (edit.refresh)
        AggiornaSelezioni();
    if (edit.turboRefusal)
        showTurboRefusal();
    if (edit.target == SensorTarget::None)
        return;
    // An edit that does not fit the blocks received is not posted. The beep reports it and the
    // redraw puts the list back to the ECU's value.
    if (!sensorEditFits(edit, state_.link.EcuBlocks)) {
        beep_();
        AggiornaSelezioni();
        return;
    }
    edits_.post(edit.request(), edit.writes(), shownFrom());
}

void FRM_VEPSensori::showTurboRefusal()
{
    state_.prompts.showMessage(state_.edition.windowTitle, turboRefusal_, UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

void FRM_VEPSensori::comboChosen(C c, int index)
{
    if (edits_.refreshing())
        return;
    const QString text = combos_.pick(c, index);
    const QString& sep = state_.startup.DecimalSeparator;
    if (c == C::TipoSensMap || c == C::TipoSensMapFull) {
        // An index outside the table is undone before the mailbox is asked.
        const QList<PressureSensorType>& types = c == C::TipoSensMap ? state_.configFiles.PressureSensorTypes
                                                                     : state_.configFiles.PressureSensorTypesFull;
        const SensorEdit edit = editPressureSensor(index, types);
        if (edit.refresh || !edits_.blocked())
            post(edit);
        return;
    }
    if (edits_.blocked())
        return;
    switch (c) {
    case C::TipoLev0:
    case C::TipoLev1: {
        // The table follows the list that was clicked, so the index refers to the items the user
        // saw. An index outside it posts nothing.
        const QList<TypeRecord>& types = c == C::TipoLev0 ? state_.startup.config.GasLevelSensorTypes
                                                          : state_.startup.config.SecondGasLevelSensorTypes;
        if (index >= 0 && index < types.size())
            post(block3Edit(levelTypePatches(types[index])));
        break;
    }
    case C::Turbo: {
        // Whether a turbo choice is accepted depends on more than the index, so the ECU values and
        // the Euro 6 feature are read at the moment of the pick.
        const TurboContext context {blockValueOr(block(GasParameters), 50), blockValueOr(block(20), 0),
                                    state_.tables.FirmwareFeatures[FirmwareFeatureEuro6]};
        post(editTurbo(index, context));
        break;
    }
    case C::FineGas: post(editFineGas(index)); break;
    case C::AbilGasFastSound: post(editFastSound(index)); break;
    case C::SwtchBar: post(editSwtchBar(text, sep)); break;
    case C::SwtchDelayPress: post(editSwtchDelayPress(text, sep)); break;
    case C::TipoSensTemp: post(editTemperatureSensor(index, state_.startup.config.TemperatureSensorTypes)); break;
    case C::MinTempGas: post(editMinTempGas(index, text, sep)); break;
    case C::DeltaMinTempGas: post(editDeltaMinTempGas(text, sep)); break;
    case C::SlowingTime: post(editSlowingTime(text, sep)); break;
    default: break;
    }
}

void FRM_VEPSensori::HScrLevel_Change(int index)
{
    // Stops the handler from calling itself, since the setValue below raises the same change
    // again. It also ignores changes while the thresholds load, or after a load that found no
    // type.
    if (LoadingThresholds)
        return;
    LoadingThresholds = true;
    QScrollBar* bar = HScrLevel[index];
    bar->setEnabled(false);
    const std::optional<ThresholdLoad> load = loadThresholds(levelTypes(), block(GasParameters));
    if (!load) {
        // No current type: nothing is written and the flag stays for the next load.
        bar->setEnabled(true);
        return;
    }
    std::array<qint32, LevelRows> bars {};
    // The move is worked out from the positions of all four bars, not just from the one that
    // changed.
    for (int row = 0; row < LevelRows; ++row)
        bars[row] = HScrLevel[row]->value();
    const ThresholdMove move = moveThreshold(bars, index, load->inverted);
    // The bar and its label take the value returned by moveThreshold, not the position the user
    // left, so the page shows the number that is posted.
    bar->setValue(move.value);
    setFittedText(LblLevelVal[index], thresholdVoltsText(move.value, state_.startup.DecimalSeparator));
    bar->setEnabled(true);
    // Disabling the bar above took the keyboard focus from it. Giving it back lets the user go on
    // with the arrow keys.
    bar->setFocus();
    levelButtonPost({ParamPatch {move.value, move.parameter, 0}});
    LoadingThresholds = false;
}

void FRM_VEPSensori::levelButtonPost(const QList<ParamPatch>& patches)
{
    // Common exit for the bars and the calibration and default buttons: their patches go to block
    // 3, with the ECU the page was drawn from.
    edits_.post(REQ_WRITE_BLK3, {BlockPatches {GasParameters, patches}}, shownFrom());
}

void FRM_VEPSensori::CmdMinimo_Click()
{
    // LoadingThresholds also stays set when no sensor type was found, so the button does nothing
    // in that case.
    if (LoadingThresholds || edits_.blocked())
        return;
    levelButtonPost(calibrateEmpty(block(GasParameters), blockValueOr(block(1), 41)));
}

void FRM_VEPSensori::CmdMassimo_Click()
{
    if (LoadingThresholds || edits_.blocked())
        return;
    // Counterpart of CmdMinimo_Click: the same live value is taken as the reading of a full tank.
    levelButtonPost(calibrateFull(block(GasParameters), blockValueOr(block(1), 41)));
}

void FRM_VEPSensori::CmdLevDef_Click(int index)
{
    if (LoadingThresholds || edits_.blocked())
        return;
    // The type comes from what the ECU holds, not from the selection in the list.
    const std::optional<int> type = currentLevelType(levelTypes(), block(GasParameters));
    const QList<TypeRecord>& list =
        index == 0 ? state_.startup.config.GasLevelSensorTypes : state_.startup.config.SecondGasLevelSensorTypes;
    // The type was looked up in levelTypes(), while the list follows the button. The bound is
    // checked again because the two may differ in length.
    if (!type || *type >= list.size())
        return;
    levelButtonPost(levelDefaultPatches(list[*type]));
}

// ---- form events ----

void FRM_VEPSensori::afterPlacing()
{
    // A list's height follows its font, which the layout has scaled.
    combos_.fitHeightsToFont();
}
