/*
 * Builds the calibration page and gives the running calibration its controls to steer. The
 * constructor creates the controls from the design rows, styles them, enters the form in
 * state_.forms and loads the texts, in that order, since the later steps use the pointers made by
 * the first. Data then flows one way: the display methods and the small setters put values into
 * the gauges, bars, labels and buttons. Clicks flow back through state_.calibration as flags or a
 * type number, except the start click, which calls CmdCalStartClick directly. PresettaLaFinestra
 * returns the page to its idle look whenever the connection is shown and no run is going on.
 */
#include "ui/calibration/frm_autotuning.h"

#include "pages/calibration/calibration_steps.h"
#include "shell/page_table.h"
#include "startup/config_data.h"
#include "program/program_state.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/progress_colors.h"
#include "ui/controls/slide_indicatore.h"
#include "ui/controls/tachyonizer.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/windows_color.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/mdi_frm_ops.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

const QString ComicSans = QStringLiteral("Comic Sans MS");
const QString ArialNarrow = QStringLiteral("Arial Narrow");
// Button colours for "can be pressed" and "cannot". Enabling a button does not change its colour
// here, so each change of state needs both the enable call and the colour call.
constexpr RgbColor ActiveLook {199, 213, 250};
constexpr RgbColor InactiveLook {221, 221, 221};
constexpr RgbColor BarBack {151, 165, 202};
// The key code Form_KeyUp expects. Qt::Key_Escape has a different value, so keyReleaseEvent
// translates it.
constexpr int EscapeKey = 27;

// Packs the colour with red in the lowest byte, the reverse of the usual RRGGBB order: ActiveLook
// {199, 213, 250} becomes 0xFAD5C7.
quint32 windowsColor(RgbColor c) { return quint32(c.r) | (quint32(c.g) << 8) | (quint32(c.b) << 16); }
QColor qColor(RgbColor c) { return QColor(c.r, c.g, c.b); }

// Holds what differs between the three gauges; styleGauge sets the rest alike. The callers fill it
// by position, so a field moved or inserted here must be moved in all three calls too.
struct GaugeLook {
    RgbColor text;
    QString scaleFont;
    QString dida1, dida2;
    float zone2, zone3;
    qint32 valMax;
    float value;
    QString valueText;
};

// Fills the gauge's properties first, then has it rebuild its look and scale, and sets the needle
// and readout last, when the range they belong to is in place.
void styleGauge(Tachyonizer& gauge, const GaugeLook& look)
{
    TachyonizerProperties& p = gauge.properties();
    p.TK_Bordo_Scala = 2;
    p.TK_Cerchio_ColoreBordo = Rgb::Grey153;
    p.TK_Cerchio_ColoreInterno = {51, 51, 51};
    p.TK_Cerchio_SpessoreBordo = 3;
    p.TK_Cerchio_Trasparente = false;
    p.TK_Cerchio_Visible = true;
    p.TK_Colore_Scala = Rgb::Grey181;
    p.TK_Colore1 = Rgb::Green;
    p.TK_Colore2 = Rgb::Yellow;
    p.TK_Colore3 = Rgb::Red;
    p.TK_CommFont_Bold = true;
    p.TK_CommFont_Colore = look.text;
    p.TK_CommFont_Nome = ComicSans;
    p.TK_Indicatore_Spessore = 4;
    p.TK_MainFont_Bold = true;
    p.TK_MainFont_Colore = look.text;
    p.TK_MainFont_Nome = ComicSans;
    p.TK_ScalFont_Bold = false;
    p.TK_ScalFont_Colore = Rgb::Grey181;
    p.TK_ScalFont_Nome = look.scaleFont;
    p.TK_Tachione_ColoreSfondo = Rgb::White;
    p.TK_Tachione_Trasparente = true;
    p.TK_Val2ND = look.zone2;
    p.TK_Val3RD = look.zone3;
    p.TK_ValMax = look.valMax;
    p.TK_ValMin = 0;
    gauge.setTK_Dida1(look.dida1);
    gauge.setTK_Dida2(look.dida2);
    gauge.Aggiorna_Parametri_Visuali();
    gauge.RiposizionaScala();
    gauge.setTK_ValOre(look.value);
    gauge.setTK_ValCha(look.valueText);
}

} // namespace

// CaricaLingua comes last because it replaces the gauge captions set in styleControls and applies
// the language's font to the finished form.
FrmAutoTuning::FrmAutoTuning(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state)
{
    // Lets the form take the keyboard focus by click or Tab; without the focus it would not get
    // the Escape key itself.
    setFocusPolicy(Qt::StrongFocus);
    setBackground(qColor(Rgb::Grey221));
    buildDesign(*this, designLayout(), designTable());
    styleControls();
    slot_.hold(state_.forms.FrmAutoTuning, this);
    CaricaLingua();
}

namespace {

using F = FrmAutoTuning;
using Row = DesignRow<F>;
using DesignFlags::Hidden;

// The fixed flags are joined with the caller's, so a row names only its extras, such as Bold.
Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, double points, unsigned flags = 0)
{
    return label(slot, rect, points, DesignFlags::Centre | DesignFlags::Wrap | DesignFlags::SeeThrough | flags)
        .inFace(QStringLiteral("Arial"));
}

Row command(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, void (F::*click)(), unsigned flags = 0)
{
    return button(slot, rect, LvButton::Mode::Command, 0, 9.75).onClick(click).flagged(flags);
}

// A group outline without a fill. It is unnamed, so no member points to it and later code cannot
// recolour it as it does Shape1.
Row frame(const TwipsRect& rect)
{
    return shape(unnamed<F, DashboardShape>(), rect, DashboardShape::Kind::Rectangle, std::nullopt,
                 qColor(Rgb::Grey153), 2);
}

} // namespace

// Rectangles are left, top, width and height in twips. The lower left frame ends at 3360 + 3525 =
// 6885, level with the right-hand one at 120 + 6765 = 6885, so a change to one means changing the
// other. Rows with in("FrmStatoTara") are placed relative to that panel, and the string must match
// the panel's slot name.
QList<Row> FrmAutoTuning::designTable()
{
    using DesignFlags::Bold;
    // The injector label and list lie in the same place as cmd_retta and cmd_mappa: the label and
    // cmd_retta both start at 9480, 3000. The three choice buttons therefore start hidden, and
    // whoever shows them has to hide the label and list, and the other way round.
    return {
        frame({120, 120, 9000, 3120}), // SHP(0)
        control<Tachyonizer>(slot(&F::TK_RPM, "TK_RPM"), {240, 240, 2880, 2880}),
        control<Tachyonizer>(slot(&F::TK_TRID, "TK_TRID"), {3180, 240, 2880, 2880}),
        control<Tachyonizer>(slot(&F::TK_Press, "TK_Press"), {6120, 240, 2880, 2880}),

        frame({120, 3360, 9000, 3525}), // SHP(2)
        caption(slot(&F::LblCalStep, "LblCalStep"), {240, 3450, 8760, 315}, 9.75, Bold),
        control<QProgressBar>(slot(&F::PRG_Avanzamento, "PRG_Avanzamento"), {240, 3810, 8760, 270}),
        caption(slot(&F::LblCalMsg, "LblCalMsg"), {240, 4200, 8760, 1125}, 12, Bold),
        panel(slot(&F::FrmStatoTara, "FrmStatoTara"), {240, 5400, 4320, 1395}, std::nullopt).flagged(Hidden),
        caption(slot(&F::LblTaraTbenz, "LblTaraTbenz"), {0, 0, 4320, 285}, 8.25).in("FrmStatoTara"),
        control<QProgressBar>(slot(&F::ShpTaraTbenz, "ShpTaraTbenz"), {0, 300, 4320, 300}).in("FrmStatoTara"),
        caption(slot(&F::LblTaraTGas, "LblTaraTGas"), {0, 705, 4320, 285}, 8.25).in("FrmStatoTara"),
        control<QProgressBar>(slot(&F::ShpTaraTgas, "ShpTaraTgas"), {0, 1005, 4320, 300}).in("FrmStatoTara"),
        control<SlideIndicatore>(slot(&F::SLD_Ugelli, "SLD_Ugelli"), {4680, 5400, 4320, 1395}).flagged(Hidden),

        frame({9240, 120, 2640, 6765}), // FrmCalStatus / SHP(3)
        caption(slot(&F::LAB_STATUS, "LAB_STATUS"), {9360, 210, 2400, 330}, 9.75, Bold),
        command(slot(&F::CmdCalStart, "CmdCalStart"), {9480, 660, 2160, 600}, &F::CmdCalStart_Click),
        command(slot(&F::CmdCalOk, "CmdCalOk"), {9480, 1380, 2160, 600}, &F::CmdCalOk_Click),
        command(slot(&F::CmdCalCancel, "CmdCalCancel"), {9480, 2100, 2160, 600}, &F::CmdCalCancel_Click),
        shape(slot(&F::Shape1, "Shape1"), {9360, 2880, 2400, 2280}, DashboardShape::Kind::Rectangle, std::nullopt,
              qColor(ActiveLook), 3),
        caption(slot(&F::LBL_Iniettore, "LBL_Iniettore"), {9480, 3000, 2160, 300}, 8.25),
        control<LazyDropDownCombo>(slot(&F::CmbTipoInj, "CmbTipoInj"), {9480, 3360, 2160, 315}, 8.25),
        command(slot(&F::cmd_retta, "cmd_retta"), {9480, 3000, 2160, 600}, &F::cmd_retta_Click, Hidden),
        command(slot(&F::cmd_mappa, "cmd_mappa"), {9480, 3720, 2160, 600}, &F::cmd_mappa_Click, Hidden),
        command(slot(&F::cmd_Easy, "cmd_Easy"), {9480, 4440, 2160, 600}, &F::cmd_Easy_Click, Hidden),
        shape(slot(&F::ShpLampa, "ShpLampa"), {9480, 5400, 2160, 600}, DashboardShape::Kind::Rectangle,
              qColor(Rgb::Yellow), qColor(Rgb::Grey153), 1)
            .flagged(Hidden),
    };
}

// What the rows cannot say: the bars' scales, the indicator's and gauges'
// looks, the button colours.
void FrmAutoTuning::styleControls()
{
    // Callers read this scale back through PRG_AvanzamentoMin and PRG_AvanzamentoMax, so the step
    // count is set only here.
    PRG_Avanzamento->setRange(0, 6);
    for (QProgressBar* bar : {ShpTaraTbenz, ShpTaraTgas})
        bar->setRange(0, 100);
    // The ranges must be set before this: a new QProgressBar holds no valid value until one within
    // its range is set.
    for (QProgressBar* bar : {PRG_Avanzamento, ShpTaraTbenz, ShpTaraTgas}) {
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    CmbTipoInj->setEnabled(false);
    for (LvButton* b : {cmd_retta, cmd_mappa, cmd_Easy})
        b->setBackColor(windowsColor(ActiveLook));
    // The range is symmetric, so 0 rests in the middle. The readout shows dashes until
    // SetSLD_UgelliText supplies a text.
    SLD_Ugelli->setSL_ValMin(-2500);
    SLD_Ugelli->setSL_ValMax(2500);
    SLD_Ugelli->setSL_ValOre(0);
    SLD_Ugelli->setSL_STRVal(QStringLiteral("---"));
    SLD_Ugelli->setSL_BACK_Color(Rgb::Grey181);
    SLD_Ugelli->setSL_BARRA_Color(Rgb::White);
    SLD_Ugelli->setSL_BORDER_Color(Rgb::Grey153);
    SLD_Ugelli->setSL_TITLEFont_Nome(ComicSans);
    SLD_Ugelli->setSL_TITLEFont_Bold(true);
    SLD_Ugelli->setSL_TITLEFont_Colore(Rgb::Black);
    SLD_Ugelli->setSL_OTHERFont_Nome(ComicSans);
    SLD_Ugelli->setSL_OTHERFont_Bold(false);
    SLD_Ugelli->setSL_OTHERFont_Colore(Rgb::Black);
    SLD_Ugelli->setSL_LambTy(false);
    SLD_Ugelli->setSL_ShpBkVis(true);

    // The dial counts in hundreds, as its second caption says: needle 35 goes with the readout
    // 3500, the colour zones change at 40 and 50, and the end of the scale, 60, stands for 6000.
    styleGauge(*TK_RPM, {Rgb::White, ComicSans, QStringLiteral("RPM"), QStringLiteral("(x100)"), 40, 50, 60, 35,
                         QStringLiteral("3500")});
    styleGauge(*TK_TRID, {{255, 176, 112}, ArialNarrow, QStringLiteral("\u00b0C"), QStringLiteral("TEMP.Acqua"), 90,
                          110, 120, 0, QStringLiteral("0")});
    styleGauge(*TK_Press, {{112, 176, 255}, ArialNarrow, QStringLiteral("bar"), QStringLiteral("Gas Press."), 28, 35,
                           42, 0, QStringLiteral("0")});

    // The two sampling bars start in their inactive colours, taken from the same functions that
    // colour them during sampling.
    SetProgressBarColor(*PRG_Avanzamento, windowsColor(ActiveLook));
    SetProgressBarColor(*ShpTaraTbenz, windowsColor(petrolBarColor(false)));
    SetProgressBarColor(*ShpTaraTgas, windowsColor(gasBarColor(false)));
    for (QProgressBar* bar : {PRG_Avanzamento, ShpTaraTbenz, ShpTaraTgas})
        SetProgressBackColor(*bar, windowsColor(BarBack));
    // Only start can be pressed at first, the same state PresettaLaFinestra restores later.
    SetCmdCalOkBackColor(InactiveLook);
    SetCmdCalCancelBackColor(InactiveLook);
    SetCmdCalStartBackColor(ActiveLook);
    CmdCalOk->setEnabled(false);
    CmdCalCancel->setEnabled(false);
}

// Can run again after a change of language. It also puts the start prompt back into the message
// label and the bare tags into the sampling labels, replacing whatever they showed.
void FrmAutoTuning::CaricaLingua()
{
    const AutoTuningTexts t = autoTuningTexts(state_.language.LanguageDictionary, offsetLinguaTune_);
    CmdCalCancel->setCaption(t.CmdCalCancel);
    CmdCalOk->setCaption(t.CmdCalOk);
    CmdCalStart->setCaption(t.CmdCalStart);
    cmd_retta->setCaption(t.cmd_retta);
    cmd_mappa->setCaption(t.cmd_mappa);
    cmd_Easy->setCaption(t.cmd_Easy);
    setFittedText(LAB_STATUS, t.LAB_STATUS);
    // The tags are kept because each sampling update builds its label anew from tag and time;
    // appending to the shown text would make it grow with every call.
    petrolTag_ = t.LblTaraTbenz;
    gasTag_ = t.LblTaraTGas;
    setFittedText(LblTaraTbenz, petrolTag_);
    setFittedText(LblTaraTGas, gasTag_);
    SLD_Ugelli->setSL_STRTit(t.SLD_UgelliTitle);
    // The prompt is kept unfilled so that PresettaLaFinestra can put the start button's caption
    // into it again.
    startPrompt_ = t.StartPrompt;
    SetLblCalMsg(startPromptText(startPrompt_, t.CmdCalStart));
    SLD_Ugelli->setSL_STRLef(t.SLD_UgelliLeft);
    SLD_Ugelli->setSL_STRRig(t.SLD_UgelliRight);
    setFittedText(LBL_Iniettore, t.LBL_Iniettore);
    TK_TRID->setTK_Dida1(t.TK_TRID_Dida1);
    TK_TRID->setTK_Dida2(t.TK_TRID_Dida2);
    TK_Press->setTK_Dida1(t.TK_Press_Dida1);
    TK_Press->setTK_Dida2(t.TK_Press_Dida2);
    TK_RPM->setTK_Dida1(t.TK_RPM_Dida1);
    TK_RPM->setTK_Dida2(t.TK_RPM_Dida2);
    for (Tachyonizer* g : {TK_TRID, TK_Press, TK_RPM})
        g->Aggiorna_Parametri_Visuali();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// isEnabledTo(this) ignores the parents' state. Plain isEnabled() would be false whenever a
// surrounding page is off, and the idle page would then not be refreshed. During a run nothing is
// touched.
void FrmAutoTuning::showConnection()
{
    // The start button is off while a run goes on; the pages around may be
    // held off by the connection itself.
    if (CmdCalStart->isEnabledTo(this))
        PresettaLaFinestra();
}

// Resets values, texts and buttons to the idle state, but leaves the gauges, the FrmStatoTara
// panel and the lamp as they are. It needs the texts from CaricaLingua, as the prompt is built
// from the stored pattern and the start button's caption.
void FrmAutoTuning::PresettaLaFinestra()
{
    drawnFrom(state_.link.Connected);
    const qint32 ecuType = blockValue(state_, EcuBlockIndex::GasParameters, 4);
    // The current entry is passed along as the fallback for a type that is not in the list. The
    // list stays locked until SetCmbTipoInjEnabled opens it.
    CmbTipoInj->setCurrentIndex(preselectedInjectorEntry(comboIds_, ecuType, CmbTipoInj->currentIndex()));
    CmbTipoInj->setEnabled(false);
    ShpTaraTbenz->setValue(0);
    ShpTaraTgas->setValue(0);
    SLD_Ugelli->setSL_ValOre(0);
    SetLblCalMsg(startPromptText(startPrompt_, CmdCalStartCaption()));
    SetCmdCalCancelEnabled(false);
    SetCmdCalCancelBackColor(InactiveLook);
    SetCmdCalOkEnabled(false);
    SetCmdCalOkBackColor(InactiveLook);
    SetCmdCalStartEnabled(true);
    SetCmdCalStartBackColor(ActiveLook);
    SetLblCalStep(dictionaryText(state_, CalibrationStepEntry));
    PRG_Avanzamento->setValue(0);
    SLD_Ugelli->hide();
}

// Needle and readout are set from separate values because a dial may use another scale than its
// digits, as the rpm dial does with its hundreds.
void FrmAutoTuning::VisualizzaDatiTune()
{
    using namespace EcuBlockIndex;
    const TuneGaugeValues v = tuneGaugeValues(blockValue(state_, LiveData, 32), blockValue(state_, LiveData, 42),
                                              blockValue(state_, LiveData, 33));
    TK_RPM->setTK_ValOre(float(v.rpmNeedle));
    TK_RPM->setTK_ValCha(QString::number(v.rpmDigital));
    TK_TRID->setTK_ValOre(float(v.temperatureNeedle));
    TK_TRID->setTK_ValCha(QString::number(v.temperatureDigital));
    TK_Press->setTK_ValOre(float(v.pressureNeedle));
    // Format 'g' drops trailing zeros, and QString::number writes a point whatever the locale.
    // With a comma configured, 1.5 shows as "1,5" and 2.0 as "2".
    QString bar = QString::number(v.pressureDigital, 'g', 10);
    bar.replace(QLatin1Char('.'), state_.startup.DecimalSeparator);
    TK_Press->setTK_ValCha(bar);
}

void FrmAutoTuning::SetLblCalMsg(const QString& text) { setFittedText(LblCalMsg, text); }
void FrmAutoTuning::SetLblCalMsgVisible(bool visible) { LblCalMsg->setVisible(visible); }
void FrmAutoTuning::SetLblCalStep(const QString& text) { setFittedText(LblCalStep, text); }
// QProgressBar ignores a value outside its range: with the scale 0 to 6, a 7 leaves the bar where
// it was.
void FrmAutoTuning::SetPRG_AvanzamentoValue(int value) { PRG_Avanzamento->setValue(value); }
int FrmAutoTuning::PRG_AvanzamentoMin() { return PRG_Avanzamento->minimum(); }
int FrmAutoTuning::PRG_AvanzamentoMax() { return PRG_Avanzamento->maximum(); }
void FrmAutoTuning::SetFrmStatoTaraVisible(bool visible) { FrmStatoTara->setVisible(visible); }
void FrmAutoTuning::SetCmdCalStartEnabled(bool enabled) { CmdCalStart->setEnabled(enabled); }
void FrmAutoTuning::SetCmdCalStartBackColor(RgbColor color) { CmdCalStart->setBackColor(windowsColor(color)); }
QString FrmAutoTuning::CmdCalStartCaption() { return CmdCalStart->caption(); }
void FrmAutoTuning::SetCmdCalOkEnabled(bool enabled) { CmdCalOk->setEnabled(enabled); }
void FrmAutoTuning::SetCmdCalOkBackColor(RgbColor color) { CmdCalOk->setBackColor(windowsColor(color)); }
QString FrmAutoTuning::CmdCalOkCaption() { return CmdCalOk->caption(); }
void FrmAutoTuning::SetCmdCalCancelEnabled(bool enabled) { CmdCalCancel->setEnabled(enabled); }
void FrmAutoTuning::SetCmdCalCancelBackColor(RgbColor color) { CmdCalCancel->setBackColor(windowsColor(color)); }
void FrmAutoTuning::SetCmbTipoInjEnabled(bool enabled) { CmbTipoInj->setEnabled(enabled); }
void FrmAutoTuning::SetSLD_UgelliText(const QString& text) { SLD_Ugelli->setSL_STRVal(text); }
// The cast cuts the fraction off towards zero, so 12.7 reads as 12 and -12.7 as -12.
int FrmAutoTuning::SLD_UgelliValue() { return int(SLD_Ugelli->SL_ValOre()); }
void FrmAutoTuning::SetSLD_UgelliValue(int value) { SLD_Ugelli->setSL_ValOre(float(value)); }
void FrmAutoTuning::SetSLD_UgelliVisible(bool visible) { SLD_Ugelli->setVisible(visible); }
void FrmAutoTuning::SetCmbTipoInjVisible(bool visible) { CmbTipoInj->setVisible(visible); }
void FrmAutoTuning::SetLBL_IniettoreVisible(bool visible) { LBL_Iniettore->setVisible(visible); }
void FrmAutoTuning::SetCmd_rettaVisible(bool visible) { cmd_retta->setVisible(visible); }
void FrmAutoTuning::SetCmd_mappaVisible(bool visible) { cmd_mappa->setVisible(visible); }
void FrmAutoTuning::SetCmd_EasyVisible(bool visible) { cmd_Easy->setVisible(visible); }
// Repeats the outline width of the design row, since setOutline takes colour and width together.
void FrmAutoTuning::SetShape1BorderColor(RgbColor color) { Shape1->setOutline(qColor(color), 3); }

// The form runs no timer of its own, so the lamp changes only when this is called. Its look is
// kept in lamp_, while the time of the next change, in microseconds, is kept in the shared
// calibration state.
void FrmAutoTuning::LampeggioInTaratura(bool spento)
{
    lampStep(lamp_, spento, state_.clock.microseconds(), state_.calibration.CalibrationLampNextToggle);
    showLamp();
}

// Visible and filled are separate: a visible lamp without fill still shows its grey outline.
void FrmAutoTuning::showLamp()
{
    ShpLampa->setVisible(lamp_.visible);
    ShpLampa->setFill(lamp_.filled ? std::optional<QColor>(qColor(Rgb::Yellow)) : std::nullopt);
}

// Takes the first character of DecimalSeparator, so that string must not be empty.
void FrmAutoTuning::VisualizzaTempiCampionamentoBenzina(qint32 time, bool active)
{
    ShpTaraTbenz->setValue(petrolBarValue(time));
    setFittedText(LblTaraTbenz, samplingLabelText(petrolTag_, time, state_.startup.DecimalSeparator.at(0)));
    SetProgressBarColor(*ShpTaraTbenz, windowsColor(petrolBarColor(active)));
}

// Works like the petrol display, except that gasBarValue may give no value. The bar then keeps its
// last position while the label and colour still follow the call.
void FrmAutoTuning::VisualizzaTempiCampionamentoGas(qint32 time, bool active)
{
    if (const std::optional<int> value = gasBarValue(time))
        ShpTaraTgas->setValue(*value);
    setFittedText(LblTaraTGas, samplingLabelText(gasTag_, time, state_.startup.DecimalSeparator.at(0)));
    SetProgressBarColor(*ShpTaraTgas, windowsColor(gasBarColor(active)));
}

void FrmAutoTuning::FillCmbTipoInj(const QList<TypeRecord>& types)
{
    // The lists are filled anew after each download, when the page already
    // shows the type of the ECU read.
    const std::optional<qint32> shown = CmbTipoInjSelectedTypeId();
    // The shown type has to be read before this, as clearing the list loses the selection. List
    // and comboIds_ are emptied and filled together: entry i of the list has its type id in
    // comboIds_[i].
    CmbTipoInj->clear();
    comboIds_.clear();
    for (const TypeRecord& t : types) {
        CmbTipoInj->addItem(t.Name);
        // The id comes from the second value, so each record needs at least two.
        comboIds_.append(t.Values[1]);
    }
    // Looks the old type up by id, because its position may differ in the new list. If nothing was
    // selected before, the selection made by the filling stands.
    if (shown)
        CmbTipoInj->setCurrentIndex(preselectedInjectorEntry(comboIds_, *shown, CmbTipoInj->currentIndex()));
}

std::optional<qint32> FrmAutoTuning::CmbTipoInjSelectedTypeId()
{
    const int i = CmbTipoInj->currentIndex();
    // The index is -1 while nothing is selected. The upper check also covers the moment during
    // filling when an item has been added but its id has not.
    if (i < 0 || i >= comboIds_.size())
        return std::nullopt;
    return comboIds_[i];
}

// The start click passes on shownFrom(), the connection the shown values were drawn from. The
// other clicks only leave a mark in state_.calibration for the calibration to pick up; none of
// them is cleared here.
void FrmAutoTuning::CmdCalStart_Click() { CmdCalStartClick(state_, shownFrom()); }
void FrmAutoTuning::CmdCalOk_Click() { state_.calibration.AutoCalOkPressed = true; }
void FrmAutoTuning::CmdCalCancel_Click() { state_.calibration.AutoCalCancel = true; }
void FrmAutoTuning::cmd_retta_Click() { state_.calibration.CalibrationType = 0; }
void FrmAutoTuning::cmd_mappa_Click() { state_.calibration.CalibrationType = 1; }
void FrmAutoTuning::cmd_Easy_Click() { state_.calibration.CalibrationType = 2; }

// Only changes the page; no calibration flag is set here.
void FrmAutoTuning::Form_KeyUp(int keyCode)
{
    if (keyCode == EscapeKey)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

// The base handler is called for Escape too. It ignores the event by default, so the parent widget
// also gets the key.
void FrmAutoTuning::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Form_KeyUp(EscapeKey);
    QWidget::keyReleaseEvent(event);
}

// The gauges refresh their look once more after the controls have been placed, since the calls in
// styleGauge ran while the form was still being built.
void FrmAutoTuning::afterPlacing()
{
    for (Tachyonizer* g : {TK_RPM, TK_TRID, TK_Press})
        g->Aggiorna_Parametri_Visuali();
}
