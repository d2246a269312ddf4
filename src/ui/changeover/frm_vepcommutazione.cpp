/*
 * Builds the changeover settings page from design rows and keeps its controls in step with the
 * blocks read from the ECU. A refresh turns the blocks into list positions, texts and visibility,
 * section by section. A user's pick goes the other way: comboChosen gets an edit from a helper,
 * and post refuses it, drops it or hands it on as a request. Both directions use the same lists,
 * so edits_ marks a refresh as such and comboChosen ignores what arrives during one. The delay
 * grid has a path of its own, where keys or a dialog change the cell texts and writeDelayTable
 * then posts the whole table. Boxes that ask the user something pump events, so the connection is
 * noted before they open.
 */
#include "ui/changeover/frm_vepcommutazione.h"

#include "config/config_file.h"
#include "link/ecu_tables_data.h"
#include "link/request_gate.h"
#include "pages/changeover/changeover_modes.h"
#include "pages/changeover/engine_modes.h"
#include "pages/changeover/list_selection.h"
#include "pages/changeover/system_presets.h"
#include "pages/settings/production_data.h"
#include "shell/page_table.h"
#include "startup/enter_value.h"
#include "base/error_message.h"
#include "base/file_helpers.h"
#include "config/presets.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/focus_sink.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "forms/mdi_frm_ops.h"
#include "ui/pictures/svg_picture.h"
#include "ui/controls/arrow_picture.h"
#include "ui/looks/looks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

using C = ChangeoverCombo;

// Red is in the low byte and blue in the third, the reverse of the usual web notation: 0x0000FF
// gives pure red, not blue.
QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

// Pace of a held plus or minus key in the delay grid, between six and seven steps a second.
constexpr int StepMs = 150;
// Row 0 holds temperatures and row 1 delays. Column 0 holds the row titles, which leaves 8 value
// columns and puts point k in column k + 1.
constexpr int GridRows = 2;
constexpr int GridCols = 9;
constexpr RgbColor CellMarked {255, 255, 0};
constexpr qint32 LoadConfigurationRequest = 18;
constexpr int MonoFuelCaption = 48;

// markCell paints a cell back to this colour, so it must match the grid's normal ground, or a
// patch would stay behind the cursor.
RgbColor windowBackground() { return Rgb::White; }

// The main keyboard's "=+" and "-_" keys and the keypad's plus and minus.
bool plusKey(int nativeCode, int key)
{
    // One match is enough. The native codes are Windows virtual keys, which stay the same with
    // Shift held; the Qt codes serve where native codes differ. The equals sign counts because it
    // is the unshifted form of the main plus key on many layouts.
    return nativeCode == 187 || nativeCode == 107 || key == Qt::Key_Plus || key == Qt::Key_Equal;
}
bool minusKey(int nativeCode, int key)
{
    // The underscore is what a shifted minus reports on many layouts. It has to count, because
    // Shift held during the press is passed on to the stepping.
    return nativeCode == 189 || nativeCode == 109 || key == Qt::Key_Minus || key == Qt::Key_Underscore;
}

} // namespace

// The grid widget is created here and not by the design table, since grid_ wraps it and the table
// merely adopts it. The body's order matters too: the rows create the controls, finishControls
// works on them, and the texts and lists come after that.
FRM_VEPCommutazione::FRM_VEPCommutazione(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), GrdTemp(new QTableWidget(this)), state_(state),
      beep_([] { QApplication::beep(); }),
      combos_(designLayout(), [this](ChangeoverCombo c, int index) { comboChosen(c, index); },
              QStringLiteral("Comic Sans MS")),
      edits_(state.link, state.forms.FrmUpdate, state.requests, Refreshing, [this] { refuseEdit(); }), grid_(GrdTemp), stepTimer_(state.clock)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackground(bgr(0xDDDDDD));
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();
    // The search is recursive and so reaches controls inside the panels too. A widget created
    // after this loop would escape the key preview in eventFilter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    stepTimer_.setInterval(StepMs);
    connect(&stepTimer_, &ProgramTimer::timeout, this, &FRM_VEPCommutazione::stepOnce);
    // Other code can reach the page through the registry from here on, so this waits until the
    // controls exist.
    slot_.hold(state_.forms.FRM_VEPCommutazione, this);

    // Load.
    CaricaLingua();
    // CaricaLingua has to run before this call and the next: they use the threshold texts, the
    // source texts and the marker position that it stores.
    PredisponiSensibilita();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    const ClsLingue& d = state_.language.LanguageDictionary;
    grid_.setTextMatrix(0, 0, d.currentText(23));
    grid_.setTextMatrix(1, 0, d.currentText(24));
    // Just the value columns are centred, so the loop starts at column 1. A cell that was never
    // given an item returns null and is passed over.
    for (int r = 0; r < GridRows; ++r) {
        for (int c = 1; c < GridCols; ++c) {
            if (QTableWidgetItem* cell = GrdTemp->item(r, c))
                cell->setTextAlignment(Qt::AlignCenter);
        }
    }
    placeControls();
}

// The timer is stopped before the members are destroyed, so no tick can step a grid that is going
// away.
FRM_VEPCommutazione::~FRM_VEPCommutazione() { stepTimer_.stop(); }

// ---- building ----

namespace {

using F = FRM_VEPCommutazione;
using Row = DesignRow<F>;
using DesignFlags::Hidden;

// Names a text by marker and offset instead of holding the text, so captions_ can load it again
// when the language changes.
constexpr DesignText config(int offset) { return {"[Frm_Config]", offset}; }
constexpr double CaptionWidth = 3315;
constexpr double CaptionHeight = 555;

// A caption's text starts at its top, level with the list beside it.
Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0)
{
    return label(slot, rect, 9.75, DesignFlags::Bold | flags)
        .inFamily(QStringLiteral("Comic Sans MS"))
        .aligned(Qt::AlignLeft | Qt::AlignTop);
}

// Shorthand for captions of the standard size. The last three arguments are left, top and text
// offset: 6120, 840, 22 puts entry 22 at the right half's second row.
Row caption(const DesignSlot<F, QLabel>& slot, double left, double top, int entry)
{
    return caption(slot, {left, top, CaptionWidth, CaptionHeight}).captionFrom(config(entry));
}

} // namespace

// Row order matters where controls overlap: in Qt a later sibling is drawn over an earlier one, so
// the background shapes come first and the overlay panels last.
QList<Row> FRM_VEPCommutazione::designTable()
{
    const auto noShape = unnamed<F, DashboardShape>();
    QList<Row> rows {shape(noShape, {0, 0, DesignWidth, DesignHeight}, DashboardShape::Kind::Rectangle, std::nullopt,
                           bgr(0x999999), 3)};
    for (const TwipsRect& r : {TwipsRect {120, 120, 11775, 3735}, TwipsRect {120, 3960, 11775, 2835}})
        rows << shape(noShape, r, DashboardShape::Kind::RoundedRectangle, QColor(235, 235, 235), bgr(0x808080), 1);
    // Dividers 15 twips wide, one pixel at 96 dpi. Each repeats the top and height of one rounded
    // panel above, so a change of panel size has to be made in both places.
    for (const TwipsRect& r : {TwipsRect {6000, 3960, 15, 2835}, TwipsRect {6000, 120, 15, 3735}})
        rows << shape(noShape, r, DashboardShape::Kind::Rectangle, std::nullopt, bgr(0x999999), 1);
    addUpper(rows);
    addLower(rows);
    addOverlays(rows);
    return rows;
}

// Some controls share one rectangle and are told apart by visibility alone: the fuel box and its
// hidden list, the two start-stop lists, the new and old threshold lists. Moving one means moving
// its partner, and the code that shows one has to hide the other.
void FRM_VEPCommutazione::addUpper(QList<Row>& rows)
{
    constexpr double W = CaptionWidth, H = CaptionHeight;
    rows << caption(slot(&F::LblConfSistema, "LblConfSistema"), {240, 360, 2355, H}).captionFrom(config(51))
         << list(&F::combos_, C::ConfSistema, "ConfSistema", {2640, 360, 3255, 0})
         << caption(slot(&F::lblTipoInj, "lblTipoInj"), {6120, 360, 2355, H}).captionFrom(config(19))
         << list(&F::combos_, C::TipoInj, "TipoInj", {8520, 360, 3255, 0})
         << edit(slot(&F::LblTipoAlim, "LblTipoAlim"), {240, 900, W, H}).captionFrom(config(21))
         << caption(slot(&F::TxtTipoAlim, "TxtTipoAlim"), {3600, 900, 2295, 465}, DesignFlags::Boxed)
         << list(&F::combos_, C::TipoAlim, "TipoAlim", {3600, 900, 2295, 0}, Hidden)
         << caption(slot(&F::LblMinOn, "LblMinOn"), 6120, 840, 22)
         << list(&F::combos_, C::MinOn, "MinOn", {9660, 840, 2115, 0})
         << caption(slot(&F::lblNumCilindri, "lblNumCilindri"), {240, 1440, 1215, H}).captionFrom(config(16))
         << list(&F::combos_, C::NumCilindri, "NumCilindri", {1500, 1440, 1035, 0})
         << caption(slot(&F::lblNumBobine, "lblNumBobine"), {3600, 1440, 1215, H}).captionFrom(config(3))
         << list(&F::combos_, C::NumBobine, "NumBobine", {4860, 1440, 1035, 0})
         << caption(slot(&F::lblStartStop, "lblStartStop"), 6120, 1320, 58)
         << caption(slot(&F::lblStartStopHybrid, "lblStartStopHybrid"), 6120, 1320, 79)
         << list(&F::combos_, C::StartStop, "StartStop", {9660, 1320, 2115, 0})
         << list(&F::combos_, C::StartStopHybrid, "StartStopHybrid", {9660, 1320, 2115, 0})
         << list(&F::combos_, C::HybridGradi, "HybridGradi", {8520, 1320, 795, 0}, Hidden)
         // Beside the list's arrow, not over it, and clear of the list after it.
         << caption(slot(&F::lblhybridgradi, "lblhybridgradi"), {9330, 1320, 315, H}, Hidden)
                .showing(QStringLiteral("°C"))
         << caption(slot(&F::lblFiloRpm, "lblFiloRpm"), 240, 1980, 2)
         << list(&F::combos_, C::Injx12FiloRpm, "Injx12FiloRpm", {3600, 1980, 2295, 0})
         << caption(slot(&F::lblValvetronik, "lblValvetronik"), 6120, 1800, 59)
         << list(&F::combos_, C::Valvetronik, "Valvetronik", {9660, 1800, 2115, 0})
         << caption(slot(&F::lblSogliaTensRpm, "lblSogliaTensRpm"), 240, 2520, 42)
         << caption(slot(&F::lblSogliaTensRpmOLD, "lblSogliaTensRpmOLD"), 240, 2520, 66)
         << list(&F::combos_, C::SogliaTensRpm, "SogliaTensRpm", {3600, 2520, 2295, 0})
         << list(&F::combos_, C::SogliaTensRpmOLD, "SogliaTensRpmOLD", {3600, 2520, 2295, 0})
         << caption(slot(&F::lblMultiAir, "lblMultiAir"), 6120, 2280, 60)
         << list(&F::combos_, C::MultiAir, "MultiAir", {9660, 2280, 2115, 0})
         << caption(slot(&F::lblRiscaInj, "lblRiscaInj"), {240, 3060, 3255, H}).captionFrom(config(65))
         << list(&F::combos_, C::RiscaInj, "RiscaInj", {3600, 3060, 2295, 0})
         << shape(slot(&F::ImgRiscInj, "ImgRiscInj"), {3000, 3060, 435, 315}, DashboardShape::Kind::Circle,
                  bgr(0xE0E0E0), Qt::black, 1)
                .flagged(Hidden)
         // The strategy page's caption of the same list, from the same entry:
         // that page is built after this one and reloads its texts after this one.
         << caption(slot(&F::LblMonoFuel, "LblMonoFuel"), 6120, 2760, MonoFuelCaption)
         << list(&F::combos_, C::MonoFuel, "MonoFuel", {9660, 2760, 2115, 0})
         << caption(slot(&F::LblServizi, "LblServizi"), 6120, 3240, 1)
         << list(&F::combos_, C::Servizi, "Servizi", {9480, 3240, 2295, 0})
         << button(slot(&F::CmdTempRiscalda, "CmdTempRiscalda"), {8820, 3240, 615, 435}, LvButton::Mode::Command, 18)
                .onClick(&F::CmdTempRiscalda_Click)
         << panel(slot(&F::frmRiscaldatore, "frmRiscaldatore"), {9480, 3240, 2295, 465}, std::nullopt);
    // A green and a red circle mark the two temperature lists. Each stands 330 twips to the left
    // of its list: 0 and 330, then 1140 and 1470. Positions are relative to frmRiscaldatore.
    for (int k = 0; k < 2; ++k)
        rows << shape(unnamed<F, DashboardShape>(), {k == 0 ? 0.0 : 1140.0, 90, 300, 300},
                      DashboardShape::Kind::Circle, k == 0 ? QColor(0, 170, 0) : QColor(200, 0, 0), Qt::black, 1)
                    .in("frmRiscaldatore");
    rows << list(&F::combos_, C::RiscaldatoreIn, "RiscaldatoreIn", {330, 0, 795, 0}).in("frmRiscaldatore")
         << list(&F::combos_, C::RiscaldatoreOut, "RiscaldatoreOut", {1470, 0, 795, 0}).in("frmRiscaldatore");
}

// SwtchTemp and SwtchTempCNG share one place. DelayOpenEv starts at 2820 while the caption in its
// row runs to 240 + 3315 = 3555, so it covers the caption's right end when shown; it is hidden by
// default.
void FRM_VEPCommutazione::addLower(QList<Row>& rows)
{
    rows << caption(slot(&F::lblSwtchRpm, "lblSwtchRpm"), 240, 4020, 6)
         << list(&F::combos_, C::SwtchRpm, "SwtchRpm", {3600, 4020, 2295, 0})
         << caption(slot(&F::LblDirSwtich, "LblDirSwtich"), 6120, 4080, 12)
         << list(&F::combos_, C::SwitchDir, "SwitchDir", {9480, 4080, 2295, 0})
         << caption(slot(&F::LblSwtchTemp, "LblSwtchTemp"), 240, 4560, 8)
         << list(&F::combos_, C::SwtchTemp, "SwtchTemp", {3600, 4560, 2295, 0})
         << list(&F::combos_, C::SwtchTempCNG, "SwtchTempCNG", {3600, 4560, 2295, 0}, Hidden)
         << caption(slot(&F::lblRitardoCommutazione, "lblRitardoCommutazione"), 6120, 4620, 7)
         << list(&F::combos_, C::SwtchRitardo, "SwtchRitardo", {9480, 4620, 2295, 0})
         << button(slot(&F::CmdSwtchRitardo, "CmdSwtchRitardo"), {8820, 4620, 615, 435}, LvButton::Mode::Command, 18)
                .onClick(&F::CmdSwtchRitardo_Click)
         << caption(slot(&F::LBLTempoSeqInj, "LBLTempoSeqInj"), 240, 5100, 11)
         << list(&F::combos_, C::TempoSeqInj, "TempoSeqInj", {3600, 5100, 2295, 0})
         << caption(slot(&F::LblSwitchSovra, "LblSwitchSovra"), 6120, 5160, 10)
         << list(&F::combos_, C::SwitchSovrap, "SwitchSovrap", {9480, 5160, 2295, 0})
         << caption(slot(&F::lblPartenzaCaldo, "lblPartenzaCaldo"), 240, 5640, 61)
         << list(&F::combos_, C::PartenzaCaldo, "PartenzaCaldo", {3600, 5640, 2295, 0})
         << list(&F::combos_, C::DelayOpenEv, "DelayOpenEv", {2820, 5640, 765, 0}, Hidden)
         << caption(slot(&F::LblTempoAutoCalda, "LblTempoAutoCalda"), 6120, 5700, 14)
         << list(&F::combos_, C::TempoAutoCalda, "TempoAutoCalda", {9480, 5700, 2295, 0})
         << caption(slot(&F::LblEmergenza, "LblEmergenza"), 240, 6180, 5)
         << list(&F::combos_, C::Emergenza, "Emergenza", {3600, 6180, 2295, 0})
         << caption(slot(&F::LBLSwtchForce, "LBLSwtchForce"), 6120, 6240, 9)
         << list(&F::combos_, C::SwtchForce, "SwtchForce", {9480, 6240, 2295, 0});
}

void FRM_VEPCommutazione::addOverlays(QList<Row>& rows)
{
    // Once shown, this panel covers the lower half's rows from 4620 down to 6195. Its children are
    // placed relative to the panel, not to the page.
    rows << panel(slot(&F::FrmRitardoCommutazione, "FrmRitardoCommutazione"), {180, 4620, 11655, 1575}, Qt::white)
                .flagged(Hidden)
         << shape(unnamed<F, DashboardShape>(), {120, 120, 10920, 900}, DashboardShape::Kind::RoundedRectangle,
                  std::nullopt, bgr(0x808080), 1)
                .in("FrmRitardoCommutazione")
         << adopted(slot(&F::GrdTemp, "GrdTemp"), &F::GrdTemp, {180, 180, 10800, 780}).in("FrmRitardoCommutazione")
         << list(&F::combos_, C::TempZero, "TempZero", {10860, 600, 600, 0}, Hidden).in("FrmRitardoCommutazione")
         << button(slot(&F::CMD_Close, "CMD_Close"), {10860, 120, 615, 435}, LvButton::Mode::Command, 0, 9.75)
                .showing(QStringLiteral("X"))
                .in("FrmRitardoCommutazione")
                .onClick(&F::CMD_Close_Click);

    rows << panel(slot(&F::Frame1, "Frame1"), {0, -60, 2205, 7125}, std::nullopt).flagged(DesignFlags::Opaque | Hidden);
    // The second row has two captions, and its other six pointers are null. The loop below runs
    // over the bits in bitPanels(), so a panel must not have more than 8 bits, and a new bit needs
    // its caption here.
    static const char* const captions[4][8] {
        {"Mode Slav/Mast", "Taratura On/Off", "Obd Slav/Mast", "Abil. Adattività", "Abil. Emul Sonda", "Map Slav/Mast",
         "Diag On/Off", "MonoFuel"},
        {"Marine engine", "Riscaldatore"},
        {"NoFiloRpm", "Acc/Dec", "Abil. Temperat", "Abil. Servizi", "Dissuasore", "Tipo Carb.", "Safety Car.",
         "Abil. Fine Gas"},
        {"obd attivo", "tick64(unused)", "Partenza emerg.", "startstop", "comppressabil", "fastsound", "free", "free"},
    };
    // Runs on from panel to panel, so the boxes form one column. With a bit for each of the 26
    // captions, the last box starts at 60 + 25 * 200 = 5060 and ends at 5260, above Label1 at
    // 5400.
    double top = 60;
    for (int panel = 0; panel < 4; ++panel) {
        for (int k = 0; k < bitPanels()[panel].bits.size(); ++k) {
            // The boxes have no named members. The slot appends each new box to its panel's list,
            // so box k has index k as long as the rows are built in order.
            const DesignSlot<F, QCheckBox> bit {[panel](F& form, QCheckBox* box) { form.bitBoxes_[panel] << box; }, {}};
            // Only the user's click posts: the refresh sets the state without it.
            rows << check(bit, {120, top, 2000, 200}, 8.25)
                        .showing(QString::fromUtf8(captions[panel][k]))
                        .in("Frame1")
                        .onClick([panel, k](F& form) {
                            // The handler holds copies of panel and k, since the loop variables
                            // are long gone when the user clicks.
                            form.bitBoxClicked(panel, k, form.bitBoxes_[panel][k]->isChecked());
                        });
            top += 200;
        }
    }
    rows << caption(slot(&F::Label1, "Label1"), {120, 5400, 1900, 300}).in("Frame1").showing(QStringLiteral("Config sist."))
         << list(&F::combos_, C::ConfSistemaId, "ConfSistemaId", {120, 5760, 1900, 0}).in("Frame1")
         << caption(slot(&F::Label2, "Label2"), {120, 6240, 1900, 300}).in("Frame1").showing(QStringLiteral("ID Iniettore"))
         << edit(slot(&F::Text1, "Text1"), {120, 6600, 1900, 360}).in("Frame1");
}

// What the rows cannot say: the locked caption box, the pictures, the delay
// grid's set-up and the hidden panel's look.
void FRM_VEPCommutazione::finishControls()
{
    // The locked caption box takes the focus after each refresh: no caret.
    makeCaretlessFocusSink(*LblTipoAlim);
    giveLook(*LblTipoAlim, Look::ClearBoldBox);
    CmdTempRiscalda->setPicture(arrowPicture(false));
    CmdSwtchRitardo->setPicture(svgPicture(QStringLiteral("table")));
    combo(C::DelayOpenEv)->setToolTip(QStringLiteral("*** Cycle on petrol before switch to gas"));

    grid_.setSize(GridRows, GridCols);
    // No fixed rows and one fixed column, the titles.
    grid_.setFixed(0, 1);
    QFont gridFont(QStringLiteral("Comic Sans MS"), 9);
    gridFont.setBold(true);
    grid_.setGridFont(gridFont);
    // ResizaGriglia divides the grid's own width and height among its columns and rows, so there
    // is nothing to scroll to.
    GrdTemp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdTemp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Typing must not open Qt's cell editor: values change through the plus and minus keys or the
    // Enter dialog, which end in writeDelayTable.
    GrdTemp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With no earlier current cell the old position is reported as -1, which markCell ignores.
    connect(GrdTemp, &QTableWidget::currentCellChanged, this, [this](int row, int col, int oldRow, int oldCol) {
        markCell(oldRow, oldCol, false);
        markCell(row, col, true);
    });
    for (const QList<QCheckBox*>& panel : bitBoxes_) {
        for (QCheckBox* box : panel)
            box->setStyleSheet(QStringLiteral("QCheckBox { color: #00C000; font-weight: bold; }"));
    }
}

// ---- texts and lists ----

QString FRM_VEPCommutazione::marked(int offset) const
{
    // Offsets count from the marker entry: with the marker at entry 300, offset 72 reads entry
    // 372.
    return state_.language.LanguageDictionary.currentText(MarkerIndex + offset);
}

// Reloads captions and the stored texts but does not refill the lists. Those keep the former
// language until PredisponiSensibilita and RiempiCmbSwtch run again, in the order the constructor
// uses.
void FRM_VEPCommutazione::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    grid_.setTextMatrix(0, 0, d.currentText(23));
    grid_.setTextMatrix(1, 0, d.currentText(24));
    const int marker = d.findEntry(QStringLiteral("[Frm_Config]"), 0);
    // Without the marker in the dictionary, MarkerIndex keeps its former value, and the stored
    // texts below become empty instead of picking up unrelated entries.
    const bool found = marker >= 0;
    if (found)
        MarkerIndex = marker;
    const auto text = [&](int offset) { return found ? marked(offset) : QString(); };
    captions_.load(d);
    oldThresholdTexts_ = {text(49), text(50)};
    rpmSourceTexts_ = {text(64), text(62), text(63)};
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPCommutazione::PredisponiSensibilita()
{
    // The leading :: is needed, as the bare name would find this method itself. The result is kept
    // because the refresh and changeoverEdit both need the data the two lists were filled from.
    sensitivity_ = ::PredisponiSensibilita(state_.startup.config.ConfigLines, state_.startup.DecimalSeparator,
                                           oldThresholdTexts_[0], oldThresholdTexts_[1]);
    for (C c : {C::SogliaTensRpm, C::SogliaTensRpmOLD}) {
        const QStringList& items = c == C::SogliaTensRpm ? sensitivity_.items : sensitivity_.oldItems;
        combos_.setList(c, items);
    }
}

// Gathers configuration, access level, texts and hardware data into one input and lets the free
// function of the same name work out the lists; this method just puts them into the controls.
void FRM_VEPCommutazione::RiempiCmbSwtch(const QStringList& FileArr)
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    ChangeoverListInput in;
    in.lines = FileArr;
    in.accessLevel = state_.shell.AccessLevel;
    in.hiddenConfigurationsShown = state_.shell.ShowHiddenConfigurations != 0;
    in.decimalSeparator = state_.startup.DecimalSeparator;
    // The 14 texts are passed by position. Inserting or reordering one here shifts the meaning of
    // those after it, so the receiving side must change with it.
    in.texts = {d.currentText(18), d.currentText(19), d.currentText(20), d.currentText(21), d.currentText(54),
                d.currentText(55), rpmSourceTexts_[0], rpmSourceTexts_[1], rpmSourceTexts_[2], marked(72),
                marked(80), marked(81), oldThresholdTexts_[0], oldThresholdTexts_[1]};
    const ConfigData& config = state_.startup.config;
    in.presets = {config.PresetNames, config.PresetConfigIndexes, config.PresetIsTorvin, config.PresetIsBoat};
    in.block2Value5 = blockValue(state_.link.EcuBlocks, EcuBlockIndex::Settings, 5);
    in.hardwareGeneration = state_.session.HardwareGeneration;
    in.delayGridColumns = grid_.Cols();
    const ChangeoverListFill fill = ::RiempiCmbSwtch(in);
    // An empty entry means the list is to stay as it is, which differs from a list that is present
    // but has no items.
    for (int k = 0; k < ChangeoverComboCount; ++k) {
        if (fill.lists[k])
            combos_.setList(ChangeoverCombo(k), *fill.lists[k]);
    }
    // The position of this list is handed to ShiftDelayTableTemperatures when an edit moves the
    // temperatures, so it goes back to its anchor item after a refill.
    combo(C::TempZero)->setCurrentIndex(DelayAnchorItem);
    frmRiscaldatore->hide();
    // One box for each counted error, shown after the lists have been filled, so the page is
    // usable behind the messages.
    for (int e = 0; e < fill.errors; ++e)
        ShowErrorMessage(state_.prompts, state_.edition.windowTitle, QStringLiteral("Error 002"),
                         QStringLiteral("Config error"));
}

int FRM_VEPCommutazione::CmbConfSistemaIdIndex() const { return combo(C::ConfSistemaId)->currentIndex(); }

// ---- page entry ----

void FRM_VEPCommutazione::ApplicaGatePagina(qint32 accessLevel, bool newHw3Firmware, bool euro6)
{
    // The comparison is strict: level 4385 keeps these controls hidden, 4386 shows them.
    const bool advanced = accessLevel > 4385;
    // The element type is spelled out because the entries are buttons, labels and combo boxes,
    // from which the compiler could not deduce one common type.
    for (QWidget* w : std::initializer_list<QWidget*> {CmdSwtchRitardo, LblTempoAutoCalda, combo(C::TempoAutoCalda),
                                                       LBLSwtchForce, combo(C::SwtchForce)})
        w->setVisible(advanced);
    for (C c : {C::StartStop, C::Valvetronik, C::MultiAir, C::PartenzaCaldo, C::RiscaInj})
        combo(c)->setEnabled(newHw3Firmware);
    // The captions of disabled lists stay visible but are struck through. The font is copied
    // first, so its family and size are kept.
    for (QLabel* l : {lblStartStop, lblValvetronik, lblMultiAir, lblPartenzaCaldo, lblRiscaInj}) {
        QFont f = l->font();
        f.setStrikeOut(!newHw3Firmware);
        l->setFont(f);
    }
    // Both variants lie in the same place, so the two pairs are switched in opposite senses and
    // one of them is shown at a time.
    lblStartStopHybrid->setVisible(euro6);
    combo(C::StartStopHybrid)->setVisible(euro6);
    lblStartStop->setVisible(!euro6);
    combo(C::StartStop)->setVisible(!euro6);
}

// ---- refresh ----

void FRM_VEPCommutazione::setVisibleIfChanged(QWidget* w, bool visible)
{
    // isHidden reads the control's own flag, while isVisible is also false whenever the page is
    // hidden. The two values are equal exactly when a change is due: hidden but wanted, or shown
    // but unwanted.
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

// Index, enabled and visible are independent, and an empty one leaves that side of the list alone.
void FRM_VEPCommutazione::applyCombo(C c, const ChangeoverComboRefresh& r)
{
    QComboBox* box = combo(c);
    // A position past the end clears the selection: index 5 in a list of 4 items becomes -1, so no
    // wrong item is shown for the ECU's value.
    if (r.index)
        box->setCurrentIndex(*r.index < box->count() ? *r.index : -1);
    if (r.enabled)
        box->setEnabled(*r.enabled);
    if (r.visible)
        setVisibleIfChanged(box, *r.visible);
}

void FRM_VEPCommutazione::refreshDelays(const ChangeoverRefreshPlan& plan)
{
    // Temperatures and delays are written together or not at all, so the grid does not mix new
    // points with old ones.
    if (plan.gridTemperatures && plan.gridDelays) {
        for (int k = 0; k < DelayPoints; ++k) {
            grid_.setTextMatrix(0, k + 1, (*plan.gridTemperatures)[k]);
            grid_.setTextMatrix(1, k + 1, (*plan.gridDelays)[k]);
        }
    }
    applyCombo(C::SwtchRitardo, plan.combos[comboSlot(C::SwtchRitardo)]);
    // Takes the highlight off the current cell; eventFilter puts it back when the grid gets the
    // focus or a mouse press.
    markCell(grid_.Row(), grid_.Col(), false);
}

void FRM_VEPCommutazione::refreshCylinders(const ChangeoverRefreshPlan& plan)
{
    // The items must be replaced before the position is applied, since applyCombo checks the
    // position against the list's present length.
    if (plan.cylinderItems)
        combos_.setItems(C::NumCilindri, *plan.cylinderItems);
    applyCombo(C::NumCilindri, plan.combos[comboSlot(C::NumCilindri)]);
}

void FRM_VEPCommutazione::refreshSensitivity(const ChangeoverRefreshPlan& plan)
{
    // The new and the old threshold lists exclude each other, and each caption moves with its
    // list. An empty value leaves the present choice.
    if (plan.newSensitivityShown) {
        const bool shown = *plan.newSensitivityShown;
        setVisibleIfChanged(combo(C::SogliaTensRpm), shown);
        setVisibleIfChanged(lblSogliaTensRpm, shown);
        setVisibleIfChanged(combo(C::SogliaTensRpmOLD), !shown);
        setVisibleIfChanged(lblSogliaTensRpmOLD, !shown);
    }
    for (C c : {C::SogliaTensRpm, C::SogliaTensRpmOLD}) {
        // Works on a copy, because the enabled state is dropped here while the plan itself is
        // shared with the other sections.
        ChangeoverComboRefresh r = plan.combos[comboSlot(c)];
        r.enabled.reset(); // the coils section enables it
        applyCombo(c, r);
    }
}

void FRM_VEPCommutazione::refuseEdit()
{
    // edits_ calls this when it turns an edit down. The control already shows the user's pick by
    // then, and the refresh puts back what the ECU holds.
    beep_();
    AggiornaSelezioni();
}

void FRM_VEPCommutazione::AggiornaSelezioni()
{
    // The sections run inside edits_, so that refreshing() can tell the index changes they cause
    // from a user's pick. Calling refreshSections directly would let those changes be posted as
    // edits.
    edits_.refresh([this] { refreshSections(); });
}

void FRM_VEPCommutazione::refreshSections()
{
    // Notes the connection the values on screen belong to, before anything is drawn.
    drawnFrom(state_.link.Connected);
    ChangeoverRefreshInput in;
    in.blocks = &state_.link.EcuBlocks;
    in.lists = &combos_.lists();
    in.decimalSeparator = state_.startup.DecimalSeparator;
    in.hardwareGeneration = state_.session.HardwareGeneration;
    in.sensitivity = &sensitivity_;
    // The plan is worked out once and shared. Sections that do not take it read the blocks
    // themselves.
    const ChangeoverRefreshPlan plan = planChangeoverRefresh(in);
    const auto apply = [&](std::initializer_list<C> combos) {
        for (C c : combos)
            applyCombo(c, plan.combos[comboSlot(c)]);
    };
    // Order matters: refreshServices has to set its list before refreshHeater reads the selected
    // item. The size 17 must follow the number of entries, because a missing one would leave an
    // empty function, and calling that throws.
    const std::function<void()> sections[17] {
        [&] { refreshMinOn(); },
        [&] { refreshHeating(); },
        [&] { refreshDelays(plan); },
        [&] { refreshCylinders(plan); },
        [&] { apply({C::SwtchRpm}); },
        [&] { apply({C::SwtchTemp, C::SwtchTempCNG}); },
        [&] {
            for (int col = 0; col < grid_.Cols(); ++col)
                markCell(grid_.Row(), grid_.Col(), false);
            apply({C::SwtchForce, C::SwitchSovrap, C::TempoSeqInj, C::SwitchDir});
        },
        [&] {
            apply({C::NumBobine, C::Injx12FiloRpm});
            // Just the enabled state of the new threshold list is set here; its position follows
            // later in refreshSensitivity.
            const ChangeoverComboRefresh& r = plan.combos[comboSlot(C::SogliaTensRpm)];
            if (r.enabled)
                combo(C::SogliaTensRpm)->setEnabled(*r.enabled);
        },
        [&] { refreshServices(); },
        [&] { refreshHeater(); },
        [&] { refreshMonoFuel(); },
        [&] { apply({C::TempoAutoCalda, C::DelayOpenEv}); },
        [&] { refreshInjectorType(); },
        [&] {
            refreshFuel();
            refreshEngineModes();
        },
        [&] { refreshBitPanels(); },
        [&] { refreshSensitivity(plan); },
        [&] {
            refreshConfigurationId();
            refreshSystemConfiguration();
        },
    };
    for (const std::function<void()>& section : sections)
        section();
    // Takes the focus off the list last used, so a later arrow key does not change it. If the
    // delay grid had the focus, losing it also ends a running step and unmarks the cell.
    LblTipoAlim->setFocus();
}

// ---- edits ----

void FRM_VEPCommutazione::refuse(int generalEntry)
{
    // The box opens while the rejected pick is still on screen; the refresh after it restores the
    // ECU's value.
    state_.prompts.showMessage(window()->windowTitle(), state_.language.LanguageDictionary.currentText(generalEntry),
                               UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    AggiornaSelezioni();
}

void FRM_VEPCommutazione::showNotice(int generalEntry)
{
    state_.prompts.showMessage(window()->windowTitle(), state_.language.LanguageDictionary.currentText(generalEntry),
                               UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
}

// The outcomes are tested in a fixed order, and the first that applies ends the call: one refusal
// text, several refusal lines, no request, then the request itself. An entry or request number of
// 0 means there is none.
void FRM_VEPCommutazione::post(const ChangeoverEdit& edit, const ConnectedEcu& madeFrom)
{
    if (edit.refusalEntry) {
        refuse(edit.refusalEntry);
        return;
    }
    if (!edit.refusalLines.isEmpty()) {
        // Here the page is restored before the box opens, unlike in refuse, which restores it
        // afterwards.
        AggiornaSelezioni();
        QStringList lines;
        for (int offset : edit.refusalLines)
            lines << marked(offset);
        state_.prompts.showMessage(window()->windowTitle(), lines.join(QStringLiteral("\r\n")),
                                   edit.plainRefusal ? UserPrompts::Icon::None : UserPrompts::Icon::Critical,
                                   UserPrompts::Buttons::Ok);
        return;
    }
    if (!edit.request) {
        // An edit without a request may ask for a beep, a refresh, both or neither.
        if (edit.beep)
            beep_();
        if (edit.refresh)
            AggiornaSelezioni();
        return;
    }
    RequestData& r = state_.requests;
    // The preparation is handed over as a function, so edits_ decides whether and when it runs. A
    // cylinder change passes no block writes: its data travels in Block3Edit and the CylinderSetup
    // fields instead.
    const bool posted = edits_.post(edit.request, edit.cylinderSetup ? QList<BlockPatches> {} : edit.writes(), madeFrom, [&] {
        if (edit.cylinderSetup) {
            state_.session.Block3Edit = *edit.cylinderSetup;
            r.CylinderSetupMode = CylinderSetupModes::CylinderCount;
            r.CylinderSetupIndex = edit.cylinderCount;
            r.CylinderSetupKind = 3;
            return;
        }
        // The size is tested before the block is indexed, as the delay block may not be there yet.
        // The anchor is the position selected in TempZero.
        if (edit.shiftTemperature && state_.link.EcuBlocks.size() > EcuBlockIndex::ChangeoverDelays)
            ShiftDelayTableTemperatures(*edit.shiftTemperature, combo(C::TempZero)->currentIndex(),
                                        state_.link.EcuBlocks[EcuBlockIndex::ChangeoverDelays]);
    });
    // Shown while the request waits for the next session tick.
    if (posted && edit.noticeEntry)
        showNotice(edit.noticeEntry);
}

// A pick passes four gates in order: refresh in progress, the delay list with its own write, the
// MultiAir message, and the test for a blocked mailbox. What gets through goes to the edit
// function of its list.
void FRM_VEPCommutazione::comboChosen(C c, int index)
{
    if (edits_.refreshing())
        return;
    const QString text = combos_.pick(c, index);
    if (c == C::SwtchRitardo) {
        // The grid follows the pick even when the mailbox refuses it.
        for (int col = 1; col < GridCols; ++col)
            grid_.setTextMatrix(1, col, text);
        writeDelayTable();
        return;
    }
    // This message comes before the blocked test. A box pumps events, so the mailbox is asked
    // about after the box has closed.
    if (c == C::MultiAir && multiAirTurboMessageDue(index, state_.link.EcuBlocks))
        state_.prompts.showMessage(state_.edition.windowTitle, marked(MultiAirTurboMessage), UserPrompts::Icon::None,
                                   UserPrompts::Buttons::Ok);
    if (edits_.blocked())
        return;
    ChangeoverEditInput in;
    in.blocks = &state_.link.EcuBlocks;
    in.decimalSeparator = state_.startup.DecimalSeparator;
    // With nothing selected the value stays unset, so the edit can tell that from a real speed.
    if (combo(C::SwtchRpm)->currentIndex() >= 0)
        in.selectedRpm = combo(C::SwtchRpm)->currentText();
    // Passes a missing selection on as no value and not as an empty text. The two heater edits
    // each get the other list's shown text, so a temperature can be judged together with its
    // partner.
    const auto shownText = [this](C other) -> std::optional<QString> {
        if (combo(other)->currentIndex() < 0)
            return std::nullopt;
        return combo(other)->currentText();
    };
    // The cases listed need extra input or a question to the user. Lists that need neither reach
    // changeoverEdit through the default.
    switch (c) {
    case C::TipoInj: chooseInjectorType(index); return;
    case C::MinOn:
        post(editMinOn(text, in, state_.tables.FirmwareFeatures[FirmwareFeatureEuro6],
                       state_.startup.config.MinInjPedestalChangeoverUs));
        return;
    case C::RiscaInj: post(editRiscaInj(index, text, in)); return;
    case C::RiscaldatoreIn: post(editHeaterTemperature(true, text, shownText(C::RiscaldatoreOut), in)); return;
    case C::RiscaldatoreOut: post(editHeaterTemperature(false, text, shownText(C::RiscaldatoreIn), in)); return;
    case C::Servizi: post(editServizi(index)); return;
    case C::MonoFuel: post(editMonoFuelBit(index)); return;
    case C::Emergenza: post(editEmergenza(index)); return;
    case C::ConfSistemaId: post(editConfSistemaId(text, in)); return;
    case C::ConfSistema: chooseSystemConfiguration(index); return;
    case C::StartStop: post(editStartStop(index)); return;
    case C::StartStopHybrid:
        // Only position 2 takes a temperature from the preset, so the preset is not read for the
        // other picks.
        post(editStartStopHybrid(index, index == 2 ? presetHybridTemperature() : std::nullopt));
        return;
    case C::HybridGradi: post(editHybridGradi(text, in)); return;
    case C::PartenzaCaldo: post(editPartenzaCaldo(index, text, in)); return;
    case C::MultiAir: post(editMultiAir(index, state_.link.EcuBlocks)); return;
    case C::Valvetronik:
        post(editValvetronik(index, state_.link.EcuBlocks, state_.tables.FirmwareFeatures[FirmwareFeatureEuro6]));
        return;
    default: break;
    }
    post(changeoverEdit(c, index, text, in, sensitivity_));
}

// ---- delay table ----

DelayGridTexts FRM_VEPCommutazione::gridTexts() const
{
    // Takes the texts as they stand on screen, including changes that have not been sent yet.
    DelayGridTexts g;
    for (int k = 0; k < DelayPoints; ++k) {
        g.temperatures[k] = grid_.TextMatrix(0, k + 1);
        g.delays[k] = grid_.TextMatrix(1, k + 1);
    }
    return g;
}

void FRM_VEPCommutazione::writeDelayTable(const ConnectedEcu& madeFrom)
{
    // The block is made from the ECU's present delay block plus the grid's texts, so without that
    // block there is nothing to build on and nothing is sent.
    if (state_.link.EcuBlocks.size() <= EcuBlockIndex::ChangeoverDelays)
        return;
    const std::optional<EcuBlock> block = delayBlockFromGrid(state_.link.EcuBlocks[EcuBlockIndex::ChangeoverDelays],
                                                             gridTexts(), state_.startup.DecimalSeparator);
    // If the texts cannot be turned into a block, the refresh discards them and shows the ECU's
    // values again.
    if (!block) {
        AggiornaSelezioni();
        return;
    }
    // The frame carries the whole table, even when one cell has changed. It is stored first, so
    // that it is in place when request 14 is handled.
    state_.requests.ChangeoverDelayFrame = changeoverDelayFrame(*block);
    PostRequest(state_.link, *state_.forms.FrmUpdate, 14, true, madeFrom);
}

void FRM_VEPCommutazione::markCell(int row, int col, bool on)
{
    // Callers pass the grid's current position or the signal's old one unchecked. The -1 for no
    // cell and the title column 0 are therefore dropped here.
    if (row < 0 || col < 1 || row >= grid_.Rows() || col >= grid_.Cols())
        return;
    grid_.setCellColors(row, col, Rgb::Black, on ? CellMarked : windowBackground());
}

void FRM_VEPCommutazione::CmdSwtchRitardo_Click()
{
    FrmRitardoCommutazione->show();
    FrmRitardoCommutazione->raise();
    // Has to follow show: placing the controls also brings the grid to size, and ResizaGriglia
    // returns at once while the panel is not visible.
    placeControls();
}

void FRM_VEPCommutazione::CMD_Close_Click() { FrmRitardoCommutazione->hide(); }

// Returns true when the key has been dealt with, so the table does not see it. The press starts
// the stepping; the write to the ECU waits for endStepping.
bool FRM_VEPCommutazione::gridKeyPress(const QKeyEvent& key)
{
    const int native = int(key.nativeVirtualKey());
    const bool plus = plusKey(native, key.key());
    const bool minus = minusKey(native, key.key());
    // The program's timer sets the pace, not the keyboard's repeat: while it runs, further presses
    // start nothing new.
    if (key.key() == Qt::Key_Shift || stepTimer_.isActive() || (!plus && !minus))
        return false;
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return true;
    }
    // The cell is fixed at the press, so the steps stay on it even if the current cell moves while
    // the key is held.
    stepRow_ = grid_.Row();
    stepCol_ = grid_.Col();
    if (stepCol_ < 1)
        return true;
    stepPlus_ = plus;
    // Shift counts when it is the only one of the three held; Ctrl+Shift steps as if unshifted.
    // The mask also leaves out Qt's keypad flag, so Shift works with the keypad's plus and minus
    // too.
    stepShift_ = (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
    // A cell whose text is not a number starts from 0.
    stepValue_ = listItemWholeNumber(grid_.TextMatrix(stepRow_, stepCol_), state_.startup.DecimalSeparator).value_or(0);
    // The first step is immediate and the timer adds one every 150 ms: a short tap gives one step,
    // a key held for 500 ms gives 1 + 3 = 4.
    stepOnce();
    stepTimer_.start();
    return true;
}

void FRM_VEPCommutazione::stepOnce()
{
    // Counts on from stepValue_ instead of reading the cell back. The row tells stepDelayCell
    // whether it handles a temperature or a delay.
    const DelayRow row = stepRow_ == 0 ? DelayRow::Temperature : DelayRow::Delay;
    stepValue_ = stepDelayCell(stepValue_, stepPlus_, stepShift_, row);
    grid_.setTextMatrix(stepRow_, stepCol_, QString::number(stepValue_));
}

void FRM_VEPCommutazione::endStepping()
{
    // Key release, loss of focus, hiding and window deactivation can all lead here for the same
    // step. The running timer marks the one call that has to write.
    if (!stepTimer_.isActive())
        return;
    // Stopped before the write, because a failed write refreshes the page, which moves the focus
    // and calls this method again; that inner call then finds nothing to do.
    stepTimer_.stop();
    writeDelayTable();
}

void FRM_VEPCommutazione::gridKeyRelease(const QKeyEvent& key)
{
    // The release of any key that gets here ends the stepping, not just that of plus or minus.
    // Enter then opens the dialog after the stepped values have been written.
    endStepping();
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        enterCellValue();
}

void FRM_VEPCommutazione::enterCellValue()
{
    const int row = grid_.Row(), col = grid_.Col();
    if (col < 1)
        return;
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return;
    }
    // The dialog pumps events: the value is made from the cell it was asked for.
    const ConnectedEcu madeFrom = shownFrom();
    // Without an accepted answer the cell and the ECU stay as they are.
    if (!AskEnteredValue(state_, *window(), ChangeoverDelayGridLimits))
        return;
    const StartValues& answer = state_.startup.values;
    // The cell is read after the dialog has closed, since a refresh may have rewritten it
    // meanwhile. A text that is not a number counts as 0.
    const double cell = listItemNumber(grid_.TextMatrix(row, col), state_.startup.DecimalSeparator).value_or(0.0);
    // The dialog leaves a mode and an amount, which are combined here with the cell's present
    // value. An empty result changes nothing.
    const std::optional<qint32> v = enteredDelayCell(cell, answer.EnterValueMode, answer.EnterValueAmount,
                                                     row == 0 ? DelayRow::Temperature : DelayRow::Delay);
    if (!v)
        return;
    grid_.setTextMatrix(row, col, QString::number(*v));
    // Passes the connection noted before the dialog, so the request stays tied to the ECU the user
    // was looking at.
    writeDelayTable(madeFrom);
}

void FRM_VEPCommutazione::ResizaGriglia()
{
    // A hidden panel has no settled size to fit to; CmdSwtchRitardo_Click places the controls
    // again once it is shown.
    if (!FrmRitardoCommutazione->isVisible())
        return;
    // Drawing stays off while font, columns and rows change one after another. A return added
    // further down would have to turn it on again.
    grid_.setRedraw(false);
    const QFont base = GrdTemp->font();
    // Fits: both rows as high as the font needs, every column as wide as the
    // title column.
    const auto fits = [&](int points) {
        QFont f = base;
        f.setPointSize(points);
        const QFontMetrics m(f);
        int titleWidth = 0;
        for (int r = 0; r < GridRows; ++r)
            titleWidth = std::max(titleWidth, m.horizontalAdvance(grid_.TextMatrix(r, 0)) + 8);
        // Each row needs the font height plus 6 pixels. A font 20 pixels high needs 2 * 26 = 52 in
        // height, and a title width of 60, with its 8 pixels of margin included, needs 9 * 60 =
        // 540 in width.
        return GrdTemp->height() >= (m.height() + 6) * GridRows && GrdTemp->width() >= titleWidth * GridCols;
    };
    // pointSize is -1 for a font set in pixels, so 9 points serve as the starting size in that
    // case.
    const int points = fittedGridFontPoints(base.pointSize() > 0 ? base.pointSize() : 9, fits);
    QFont f = base;
    f.setPointSize(points);
    grid_.setGridFont(f);
    const QFontMetrics m(f);
    const int rowHeight = GrdTemp->height() / GridRows;
    int titleWidth = 0;
    for (int r = 0; r < GridRows; ++r)
        titleWidth = std::max(titleWidth, m.horizontalAdvance(grid_.TextMatrix(r, 0)) + 8);
    // If the titles are too wide even in the chosen font, their column is held to a ninth of the
    // grid, so the value columns keep their share.
    titleWidth = std::min(titleWidth, GrdTemp->width() / GridCols);
    GrdTemp->setColumnWidth(0, titleWidth);
    // The rest is split evenly in whole pixels: a width of 720 with a title column of 60 gives 660
    // / 8 = 82 per column and leaves 4 pixels unused.
    const int rest = (GrdTemp->width() - titleWidth) / (GridCols - 1);
    for (int c = 1; c < GridCols; ++c)
        GrdTemp->setColumnWidth(c, rest);
    for (int r = 0; r < GridRows; ++r)
        GrdTemp->setRowHeight(r, rowHeight);
    grid_.setRedraw(true);
}

// ---- injector, heating, services, monofuel, hidden panels ----

void FRM_VEPCommutazione::MonitorRiscInj()
{
    const QColor colour = bgr(heatingLampColour(state_.link.EcuBlocks));
    // The fill is set just when the colour differs, which spares a needless repaint.
    if (ImgRiscInj->fill() != colour)
        ImgRiscInj->setFill(colour);
}

void FRM_VEPCommutazione::CmdTempRiscalda_Click()
{
    // Toggles on the panel's own hidden flag. Raising it matters because it lies in the same place
    // as the Servizi list.
    frmRiscaldatore->setVisible(frmRiscaldatore->isHidden());
    if (frmRiscaldatore->isVisible())
        frmRiscaldatore->raise();
    CmdTempRiscalda->setPicture(arrowPicture(frmRiscaldatore->isHidden()));
}

void FRM_VEPCommutazione::bitBoxClicked(int panel, int box, bool ticked)
{
    if (edits_.blocked())
        return;
    // The panel and box numbers index the same bitPanels() table the boxes were built from, so
    // position alone identifies the bit.
    post(editBitBox(bitPanels()[panel], box, ticked));
}

namespace {

// An empty result means the ECU data has no such value. The refresh methods then leave their
// control as it is, except for Servizi, which loses its selection.
std::optional<qint32> valueAt(const ProgramState& state, int block, int index)
{
    return blockValue(state.link.EcuBlocks, block, index);
}

} // namespace

void FRM_VEPCommutazione::refreshMinOn()
{
    // The match is the first item at least as large, so a stored value between two items shows the
    // higher one. The factor 1000 relates the list's unit to the stored one.
    if (const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::GasParameters, 36))
        combo(C::MinOn)->setCurrentIndex(
            firstItemAtLeast(combos_.list(C::MinOn), *v, state_.startup.DecimalSeparator, 1000.0));
}

void FRM_VEPCommutazione::refreshHeating()
{
    const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::ExtendedSettings, 71);
    if (!v)
        return;
    // The lamp is shown for any stored value other than HeatingOff, and that value maps straight
    // to item 0 without a search by number.
    setVisibleIfChanged(ImgRiscInj, *v != HeatingOff);
    combo(C::RiscaInj)->setCurrentIndex(
        *v == HeatingOff ? 0 : firstItemEqual(combos_.list(C::RiscaInj), *v, state_.startup.DecimalSeparator, 1.0, 1));
}

void FRM_VEPCommutazione::refreshServices()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    // The list is rebuilt at each refresh, because the third item depends on the ECU.
    // refreshHeater recognises the heater service by position 2, so that item has to stay third.
    QStringList items {d.currentText(19), d.currentText(18)};
    if (heaterServiceOffered(valueAt(state_, EcuBlockIndex::Settings, 5), state_.session.HardwareGeneration))
        items << marked(72);
    combos_.setItems(C::Servizi, items);
    QComboBox* box = combo(C::Servizi);
    const std::optional<qint32> services = valueAt(state_, EcuBlockIndex::GasParameters, 33);
    const std::optional<qint32> heater = valueAt(state_, EcuBlockIndex::Settings, 5);
    // Both stored values are needed to decide; if one is missing the list shows no selection.
    box->setCurrentIndex(services && heater ? servicesSelection(*services, *heater, int(items.size())) : -1);
}

void FRM_VEPCommutazione::refreshHeater()
{
    CmdTempRiscalda->setPicture(arrowPicture(frmRiscaldatore->isHidden()));
    const bool heaterService = combo(C::Servizi)->currentIndex() == 2;
    setVisibleIfChanged(CmdTempRiscalda, heaterService);
    // When the heater service is not selected, its open panel is closed with it. When it is
    // selected, the panel stays as the user left it.
    if (!heaterService)
        setVisibleIfChanged(frmRiscaldatore, false);
    const QString& sep = state_.startup.DecimalSeparator;
    if (const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::GasParameters, 44))
        combo(C::RiscaldatoreIn)->setCurrentIndex(firstItemAtLeast(combos_.list(C::RiscaldatoreIn), *v, sep));
    if (const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::GasParameters, 45))
        combo(C::RiscaldatoreOut)->setCurrentIndex(firstItemAtLeast(combos_.list(C::RiscaldatoreOut), *v, sep));
}

void FRM_VEPCommutazione::refreshMonoFuel()
{
    // The two lists are independent: a selection that cannot be worked out leaves that list as it
    // was.
    if (const std::optional<int> at = monoFuelSelection(state_.link.EcuBlocks))
        combo(C::MonoFuel)->setCurrentIndex(*at);
    if (const std::optional<int> at = emergencySelection(state_.link.EcuBlocks))
        combo(C::Emergenza)->setCurrentIndex(*at);
}

void FRM_VEPCommutazione::refreshFuel()
{
    // The fuel list is hidden and serves to turn the position into a text, which the visible box
    // then shows fitted to its width.
    if (const std::optional<int> at = fuelSelection(state_.link.EcuBlocks)) {
        combo(C::TipoAlim)->setCurrentIndex(*at);
        setFittedText(TxtTipoAlim, combo(C::TipoAlim)->currentText());
    }
}

void FRM_VEPCommutazione::refreshBitPanels()
{
    for (int panel = 0; panel < 4; ++panel) {
        const std::optional<QList<bool>> states = bitBoxStates(state_.link.EcuBlocks, bitPanels()[panel]);
        if (!states)
            continue;
        // Bounded by both counts, so a panel with fewer boxes than states, or the reverse, does
        // not run past the end. A panel without states keeps its ticks.
        for (int k = 0; k < states->size() && k < bitBoxes_[panel].size(); ++k)
            bitBoxes_[panel][k]->setChecked((*states)[k]);
    }
    if (const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::GasParameters, 4))
        Text1->setText(QString::number(*v));
}

void FRM_VEPCommutazione::refreshConfigurationId()
{
    if (const std::optional<qint32> v = valueAt(state_, EcuBlockIndex::ExtendedSettings, 47))
        combo(C::ConfSistemaId)->setCurrentIndex(
            firstItemEqual(combos_.list(C::ConfSistemaId), *v, state_.startup.DecimalSeparator));
}

void FRM_VEPCommutazione::FillCmbTipoInj(const QStringList& items)
{
    // Row k has to belong to InjectorComboIds[k], because chooseInjectorType looks the id up by
    // the row's position.
    combos_.setList(C::TipoInj, items);
}

void FRM_VEPCommutazione::refreshInjectorType()
{
    if (const std::optional<int> at = injectorTypeSelection(state_.startup.config.InjectorComboIds, state_.link.EcuBlocks))
        combo(C::TipoInj)->setCurrentIndex(*at);
}

void FRM_VEPCommutazione::chooseInjectorType(int index)
{
    // Noted before the question, so the edit stays tied to the ECU that was on screen when the
    // user picked.
    const ConnectedEcu madeFrom = shownFrom();
    if (injectorTypeChangeAsks(state_.link.EcuBlocks)) {
        const UserPrompts::Answer answer =
            state_.prompts.showMessage(window()->windowTitle(), state_.language.LanguageDictionary.currentText(25),
                                       UserPrompts::Icon::None, UserPrompts::Buttons::YesNo);
        // An answer other than Yes brings back the stored type, as the list already shows the new
        // pick.
        if (answer != UserPrompts::Answer::Yes) {
            AggiornaSelezioni();
            return;
        }
    }
    // The box pumps events: the list and the mailbox are read after it.
    if (combos_.item(C::TipoInj, index).isEmpty()) {
        AggiornaSelezioni();
        return;
    }
    const QList<qint32>& ids = state_.startup.config.InjectorComboIds;
    // The ids come from the configuration and the rows from FillCmbTipoInj, so the position is
    // checked against the ids before it is used.
    if (index < 0 || index >= ids.size())
        return;
    post(editTipoInj(state_.startup.config.InjectorTypes, ids[index]), madeFrom);
}

void FRM_VEPCommutazione::refreshEngineModes()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    EngineModesInput in;
    in.blocks = &state_.link.EcuBlocks;
    in.hybridItems = &combos_.list(C::HybridGradi);
    in.hotStartItems = &combos_.list(C::PartenzaCaldo);
    in.decimalSeparator = state_.startup.DecimalSeparator;
    in.accessLevel = state_.shell.AccessLevel;
    in.hardwareGeneration = state_.session.HardwareGeneration;
    in.off = d.currentText(19);
    in.mode1 = marked(69);
    in.mode2 = marked(68);
    const EngineModesPlan plan = planEngineModes(in);
    // Follows the rule of applyCombo: no value leaves the list alone, and a position past the end
    // clears the selection.
    const auto select = [this](C c, std::optional<int> index) {
        if (index)
            combo(c)->setCurrentIndex(*index < combo(c)->count() ? *index : -1);
    };
    select(C::StartStop, plan.startStop);
    select(C::HybridGradi, plan.hybridGradi);
    select(C::StartStopHybrid, plan.startStopHybrid);
    // The list and its degree sign share one visibility value, so the sign does not stand alone.
    if (plan.hybridGradiVisible) {
        setVisibleIfChanged(combo(C::HybridGradi), *plan.hybridGradiVisible);
        setVisibleIfChanged(lblhybridgradi, *plan.hybridGradiVisible);
    }
    select(C::Valvetronik, plan.valvetronik);
    // The new items and their caption go in before the position is selected, because select checks
    // it against the list's length.
    if (plan.multiAirItems) {
        combos_.setItems(C::MultiAir, *plan.multiAirItems);
        setFittedText(lblMultiAir, marked(plan.multiAirCaption));
    }
    select(C::MultiAir, plan.multiAir);
    if (plan.multiAirVisible) {
        setVisibleIfChanged(combo(C::MultiAir), *plan.multiAirVisible);
        setVisibleIfChanged(lblMultiAir, *plan.multiAirVisible);
    }
    select(C::PartenzaCaldo, plan.hotStart);
}

// Takes the temperature from the preset file that belongs to the current configuration, not from
// the ECU's blocks. The result can be empty, which the caller passes on to the edit.
std::optional<qint32> FRM_VEPCommutazione::presetHybridTemperature() const
{
    const StartupPaths& paths = state_.startup.paths;
    const QString path =
        GetPresetFilePath(state_.startup.config, state_.link, paths.LanguageFolder, paths.PresetSuffix);
    return presetBlockValue(state_.link, path, EcuBlockIndex::GasParameters, ConfigKey::Blk3, 56);
}

void FRM_VEPCommutazione::refreshSystemConfiguration()
{
    const std::optional<qint32> stored = valueAt(state_, EcuBlockIndex::ExtendedSettings, 47);
    if (!stored)
        return;
    const StartupPaths& paths = state_.startup.paths;
    // The ECU stores an id while the list holds names. The callback turns a name into its preset's
    // file path and gets the id from there, so a refresh may read preset files.
    combo(C::ConfSistema)->setCurrentIndex(
        presetSelection(combos_.list(C::ConfSistema), *stored, [&](const QString& name) {
            return presetConfigurationId(state_.link, presetFilePath(paths.LanguageFolder, name, paths.PresetSuffix));
        }));
}

void FRM_VEPCommutazione::chooseSystemConfiguration(int index)
{
    // The name is taken before the box opens, as the list could be refilled while the box pumps
    // events.
    const QString name = combos_.item(C::ConfSistema, index);
    const ConnectedEcu madeFrom = shownFrom();
    const UserPrompts::Answer answer =
        state_.prompts.showMessage(state_.edition.windowTitle, state_.language.LanguageDictionary.currentText(61),
                                   UserPrompts::Icon::None, UserPrompts::Buttons::OkCancel);
    const StartupPaths& paths = state_.startup.paths;
    const QString path = presetFilePath(paths.LanguageFolder, name, paths.PresetSuffix);
    // The box pumps events: a request may have been posted meanwhile.
    if (answer != UserPrompts::Answer::Ok || name.isEmpty() || !FileExists(path) || edits_.blocked()) {
        AggiornaSelezioni();
        return;
    }
    // The pick stands for a whole preset file, so the path is stored and a load is requested
    // instead of single values being written. The result goes to refusedUnless, so a failed post
    // is handled as a refused edit.
    edits_.refusedUnless(stageAndPost(state_.link, *state_.forms.FrmUpdate, LoadConfigurationRequest, true, [&] {
        state_.session.ConfigFileToLoad = path;
        state_.session.CaptionSuffix.clear();
    }, madeFrom));
}

QString FRM_VEPCommutazione::lblNumCilindriCaption() const { return lblNumCilindri->text(); }
// Qt returns an empty text here if the list has no items.
QString FRM_VEPCommutazione::CmbNumCilindriFirstItem() const { return combo(C::NumCilindri)->itemText(0); }
QString FRM_VEPCommutazione::LblSwtchTempCaption() const { return LblSwtchTemp->text(); }
QString FRM_VEPCommutazione::LblEmergenzaCaption() const { return LblEmergenza->text(); }

// ---- form events ----

void FRM_VEPCommutazione::afterPlacing()
{
    // A list's height follows its font, which the layout has scaled.
    combos_.fitHeightsToFont();
    // Column widths and row heights are in pixels, so they have to be worked out again whenever
    // the page has been placed anew.
    ResizaGriglia();
    // The test is for level 4420 exactly; a higher level does not show the list either.
    combo(C::DelayOpenEv)->setVisible(state_.shell.AccessLevel == 4420);
}

// Returns true when the key is used up here and must not reach the focused control. Modifier keys
// alone are left to the control, and other keys go to the global handler before the page's own
// shortcuts.
bool FRM_VEPCommutazione::pageKey(const QKeyEvent& key)
{
    if (isModifierKey(key.key()))
        return false;
    HandleGlobalKeyUp(key.key());
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Any key released with all three modifiers held is used up here, even if it leaves the panel
    // as it was. The toggle's state lives in the shell and not in the page.
    if (mods == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        Frame1->setVisible(toggleHiddenPanel(state_.shell.HiddenPanelToggle, key.key() == Qt::Key_X ? 88 : key.key()));
        if (Frame1->isVisible())
            Frame1->raise();
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return true;
    }
    return false;
}

void FRM_VEPCommutazione::keyReleaseEvent(QKeyEvent* event)
{
    // The filter sits on the child controls, so this handler covers releases that go to the page
    // itself, for instance when it holds the focus.
    if (!event->isAutoRepeat() && pageKey(*event))
        return;
    QWidget::keyReleaseEvent(event);
}

bool FRM_VEPCommutazione::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrdTemp) {
        if (event->type() == QEvent::KeyPress && gridKeyPress(*static_cast<QKeyEvent*>(event)))
            return true;
        // After the focus has left, the key's release goes to another control, and the timer would
        // go on stepping.
        if (event->type() == QEvent::FocusOut)
            endStepping();
        // currentCellChanged is silent when the focus returns to the same cell, so the mark has to
        // be set here as well.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
            markCell(grid_.Row(), grid_.Col(), true);
        if (event->type() == QEvent::FocusOut)
            markCell(grid_.Row(), grid_.Col(), false);
    }
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key arrives as repeated pairs of press and release. Such a release must not end
        // the stepping, so the grid does not see it; other controls receive it as usual.
        if (key->isAutoRepeat())
            return watched == GrdTemp;
        // Key preview: the page sees the key before the focused control.
        if (pageKey(*key))
            return true;
        // The grid's remaining releases are used up here, so Enter opens the value dialog and does
        // nothing else in the table.
        if (watched == GrdTemp) {
            gridKeyRelease(*key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FRM_VEPCommutazione::changeEvent(QEvent* event)
{
    // Once the window is no longer active, the key's release may never arrive. Ending the step
    // here stops the timer and writes the value reached so far.
    if (event->type() == QEvent::ActivationChange)
        endStepping();
    QWidget::changeEvent(event);
}

void FRM_VEPCommutazione::hideEvent(QHideEvent* event)
{
    // Covers a change of page while a key is held: the step ends and is written before the page
    // goes out of sight.
    endStepping();
    QWidget::hideEvent(event);
}
