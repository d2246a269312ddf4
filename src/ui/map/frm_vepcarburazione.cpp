/*
 * Lets the user edit the fuel map on a small grid, or as one whole-map value on an easier face
 * over the same area, and shows the live working point on top. An edit handler checks the gate,
 * turns the edit keys off, notes the pressed key and hands the change, with the origin from
 * shownFrom, to shared functions working on the program state; AbilitaTasti later turns the keys
 * back on. Correction keys and the ChkSpiana box only leave marks, which GestioneRichieste and
 * AggiornaCursMappaSmall pass on. Every layout pass starts from the page size in whole pixels.
 */
#include "ui/map/frm_vepcarburazione.h"

#include "link/map_data.h"
#include "link/operating_point.h"
#include "link/correction_line.h"
#include "pages/map/full_matrix.h"
#include "pages/map/map_interpolation.h"
#include "pages/map/simplified_edit.h"
#include "shell/page_table.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "ui/controls/grid_selection.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/map/map_page_keys.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/pictures/svg_picture.h"
#include "pages/map/adaptivity_warning.h"
#include "pages/map/line_switch.h"
#include "forms/frm_obd_mobile_ops.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// Only the live box needs this: its place is worked out in twips, so grid pixels are multiplied by
// 15 first and the result goes back through twipsToPixels. A column of 37 pixels counts as 555.
constexpr int TwipsPerPixel = 15;
constexpr int PictureSide = 28;
constexpr qint32 FreeMatrix = 1;
constexpr RgbColor HeaderBack {202, 165, 151};
constexpr RgbColor CellBack {255, 255, 255};
constexpr RgbColor SelectedBack {176, 208, 255};
constexpr RgbColor Outside {255, 0, 0};

// An index past the end reads as 0, so an empty map can be shown before anything has been read.
// The index must not be negative; the callers pass 0.
quint8 byteAt(const QByteArray& bytes, int i) { return i < bytes.size() ? static_cast<quint8>(bytes[i]) : 0; }

// Each of the 13 columns (rows) of a grid of that length, 12 pixels kept
// for the frame.
int roundHalfEvenCell(int length) { return std::max(roundHalfEvenToInt((length - 12) / 13.0), 8); }

// The values index the name list in keyPicture, so both must keep the same order and length.
enum Glyph { Up, Down, Undo, Reset, Spiana };

QPixmap keyPicture(Glyph glyph)
{
    constexpr std::array<const char*, 5> Names {"small_map_up", "small_map_down", "small_map_undo", "small_map_reset",
                                                "small_map_smooth"};
    return svgPicture(QLatin1String(Names[std::size_t(glyph)]));
}

} // namespace

// The grid widget is made in the initialiser list because grid_ wraps it and the design rows adopt
// it instead of making one. buildDesign must then run before finishControls, which uses the
// control pointers without checking them.
FRM_VEPCarburazione::FRM_VEPCarburazione(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), GrdSmall(new QTableWidget(this)), state_(state),
      grid_(GrdSmall)
{
    setFocusPolicy(Qt::StrongFocus);
    setBackground(QColor(0xDD, 0xDD, 0xDD));
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();

    // Load.
    grid_.setSize(SmallGridRows, SmallGridCols);
    // Row 0 and column 0 hold the headers, so map cell (r, c) sits at grid cell (r + 1, c + 1).
    grid_.setFixed(1, 1);
    QFont gridFont = GrdSmall->font();
    gridFont.setFamily(QStringLiteral("Comic Sans MS"));
    gridFont.setBold(true);
    grid_.setGridFont(gridFont);
    loadSmallGrid(grid_, state_.map.FuelMap);
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
    CaricaRilascioePotenza();
    // A copy taken before any map was read is nothing to go back to.
    AggiornaUndo(state_.map);
    state_.map.FuelMapUndoValid = 0;
    CaricaLingua();
    PescaTolleranze(state_.startup.config.ConfigLines, live_);
    // The shared entry is taken once the controls exist and are filled, since the methods reached
    // through it use the control pointers unchecked.
    slot_.hold(state_.forms.FRM_VEPCarburazione, this);
    // The selection signal comes only on a change, so the first colours have to be painted by
    // hand.
    paintSelection();
}

// The value dialog is complete only here.
FRM_VEPCarburazione::~FRM_VEPCarburazione() = default;

// ---- building ----

namespace {

using F = FRM_VEPCarburazione;
using Row = DesignRow<F>;
using DesignFlags::Centre;
using DesignFlags::Hidden;

// Names a caption by its section and a number within it, so the rows below need to carry only the
// number.
constexpr DesignText matrixText(int offset) { return {"[Frm_Matrix]", offset, true}; }

// The page places every control itself, in proportion to its size with
// margins of whole pixels (layoutPage), so no row has a rectangle.
Row text(const DesignSlot<F, QLabel>& slot, unsigned flags = 0)
{
    return label(slot, {}, 0.0, flags).placedByForm();
}

Row captionKey(const DesignSlot<F, LvButton>& slot)
{
    return button(slot, {}).placedByForm();
}

Row valueBox(const DesignSlot<F, QLineEdit>& slot)
{
    return edit(slot, {}).placedByForm();
}

Row pictureKey(const DesignSlot<F, LvButton>& slot, Glyph glyph, LvButton::Mode mode = LvButton::Mode::Command)
{
    // Glyph and mode are captured by value because the maker outlives this call: it is stored in
    // the row and run when the design is built.
    const std::function<LvButton*(F&, QWidget*)> maker = [glyph, mode](F&, QWidget* parent) {
        auto* key = new LvButton(parent, mode);
        key->setPictureSize(PictureSide);
        key->setPicture(keyPicture(glyph));
        return key;
    };
    return made(slot, {}, maker).placedByForm();
}

Row bar(const DesignSlot<F, QProgressBar>& slot, const QColor& colour)
{
    const std::function<QProgressBar*(F&, QWidget*)> maker = [colour](F&, QWidget* parent) {
        auto* bar = new QProgressBar(parent);
        bar->setOrientation(Qt::Vertical);
        // The start value 128 is the middle of 0 to 256, so a bar stands half full until
        // VisualizzaPuntoMatrice gives it a live value.
        bar->setRange(0, 256);
        bar->setValue(128);
        bar->setTextVisible(false);
        // The colour name replaces %1, for example #ff0000 for PROG_BEN; the literal must hold no
        // other % followed by a digit.
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: #97A5CA; border: 1px solid #666; }"
                                          "QProgressBar::chunk { background: %1; }")
                               .arg(colour.name()));
        return bar;
    };
    return made(slot, {}, maker).placedByForm();
}

} // namespace

QList<Row> FRM_VEPCarburazione::designTable()
{
    QList<Row> rows;
    rows << adopted(slot(&F::GrdSmall, "GrdSmall"), &F::GrdSmall, {}).placedByForm()
         << text(slot(&F::Lblrpm, "Lblrpm")).captionFrom(matrixText(12))
         << text(slot(&F::Lblms, "Lblms")).captionFrom(matrixText(13))
         << valueBox(slot(&F::txtGain, "txtGain"))
         << pictureKey(slot(&F::CmdUp, "CmdUp"), Up).onClick([](F& form) { form.stepEdit(form.CmdUp, 1); })
         << pictureKey(slot(&F::CmdDw, "CmdDw"), Down).onClick([](F& form) { form.stepEdit(form.CmdDw, -1); })
         << pictureKey(slot(&F::CmdResetMap, "CmdResetMap"), Reset).onClick(&F::resetMap)
         << pictureKey(slot(&F::CmdUndo, "CmdUndo"), Undo).onClick(&F::undo)
         << captionKey(slot(&F::CmdChgAxis, "CmdChgAxis")).captionFrom(matrixText(6)).onClick(&F::openAxesDialog)
         << captionKey(slot(&F::CmdTableComp, "CmdTableComp"))
                .captionFrom({"[Frm_Retta]", 15, true})
                .onClick([](F& form) {
                    // Full access opens view 0 and lower levels open view 1; the next two keys
                    // open views 2 and 3 at any level.
                    openCompensationPage(form.state_, form.state_.shell.AccessLevel >= FullAccessLevel ? 0 : 1);
                })
         << captionKey(slot(&F::CmdAccelera, "CmdAccelera"))
                .captionFrom(matrixText(11))
                .onClick([](F& form) { openCompensationPage(form.state_, 2); })
         << captionKey(slot(&F::CmdExtraInj, "CmdExtraInj"))
                .captionFrom(matrixText(10))
                .onClick([](F& form) { openCompensationPage(form.state_, 3); })
         << captionKey(slot(&F::CmdSwitch2Retta, "CmdSwitch2Retta"))
                .captionFrom(matrixText(15))
                .onClick(&F::switchToLine)
         << captionKey(slot(&F::CmdOBDMobile, "CmdOBDMobile"))
                .captionFrom({"[Start_VEP_FRM_MTOP]", 6, true})
                .onClick(&F::openObdMobile)
         << pictureKey(slot(&F::ChkSpiana, "ChkSpiana"), Spiana, LvButton::Mode::Check)
                .flagged(Hidden)
                .onClick([](F& form) {
                    // The click only leaves a mark, which AggiornaCursMappaSmall hands on later.
                    // The origin is read now because the grid may have been drawn for another
                    // connection by then.
                    form.spianaClickMarked_ = true;
                    form.spianaClickFrom_ = form.shownFrom();
                })
         << control<QPushButton>(slot(&F::TxtMat, "TxtMat"), {}).placedByForm()
         << bar(slot(&F::PROG_BEN, "PROG_BEN"), QColor(255, 0, 0))
         << bar(slot(&F::PROG_GAS, "PROG_GAS"), QColor(0, 255, 0))
         << check(slot(&F::CHK_Audio, "CHK_Audio"), {}).placedByForm()
         << text(slot(&F::LAB_PLUSMINUS, "LAB_PLUSMINUS"), Centre);
    addEasyFace(rows);
    return rows;
}

// The whole-map value and keys, and the release and full-power corrections.
void FRM_VEPCarburazione::addEasyFace(QList<Row>& rows)
{
    // Builds a click handler for one correction key. The button is copied into the inner lambda,
    // which is called long after markOn has gone out of scope.
    const auto markOn = [](CorrectionButton button) {
        return [button](F& form) { form.markCorrection(button); };
    };
    rows << control<QFrame>(slot(&F::FrmEasy, "FrmEasy"), {}).flagged(Hidden).placedByForm()
         << valueBox(slot(&F::txtValEasy, "txtValEasy")).in("FrmEasy")
         << pictureKey(slot(&F::CmdUpEasy, "CmdUpEasy"), Up).in("FrmEasy").onClick([](F& form) { form.easyEdit(1); })
         << pictureKey(slot(&F::CmdDwEasy, "CmdDwEasy"), Down).in("FrmEasy").onClick([](F& form) { form.easyEdit(-1); })
         << captionKey(slot(&F::CmdAbilModifica, "CmdAbilModifica"))
                .in("FrmEasy")
                .captionFrom(matrixText(16))
                .onClick([](F& form) {
                    // SetEasyFace leaves both keys off, so the whole-map value cannot be stepped
                    // before this click, and each later SetEasyFace call locks them again.
                    form.CmdUpEasy->setEnabled(true);
                    form.CmdDwEasy->setEnabled(true);
                })
         << text(slot(&F::LblAbilModificaTitolo, "LblAbilModificaTitolo"), Centre | DesignFlags::Wrap).in("FrmEasy")
         << text(slot(&F::LAB_CorrRilascio, "LAB_CorrRilascio")).in("FrmEasy").captionFrom(matrixText(19))
         << text(slot(&F::LAB_CorrPotenza, "LAB_CorrPotenza")).in("FrmEasy").captionFrom(matrixText(20))
         << pictureKey(slot(&F::CMD_Up_Rilascio, "CMD_Up_Rilascio"), Up).in("FrmEasy").onClick(markOn(ReleaseUp))
         << pictureKey(slot(&F::CMD_Down_Rilascio, "CMD_Down_Rilascio"), Down)
                .in("FrmEasy")
                .onClick(markOn(ReleaseDown))
         << pictureKey(slot(&F::CMD_Up_Potenza, "CMD_Up_Potenza"), Up).in("FrmEasy").onClick(markOn(FullPowerUp))
         << pictureKey(slot(&F::CMD_Down_Potenza, "CMD_Down_Potenza"), Down)
                .in("FrmEasy")
                .onClick(markOn(FullPowerDown))
         << valueBox(slot(&F::TXT_ValRilascio, "TXT_ValRilascio")).in("FrmEasy")
         << valueBox(slot(&F::TXT_ValPotenza, "TXT_ValPotenza")).in("FrmEasy");
}

// What the rows cannot say: the boxes' first texts and looks, the key tips,
// the live box, which takes no clicks, and the keys on the grid and the value.
void FRM_VEPCarburazione::finishControls()
{
    // The edit handlers multiply their sign by this number, so 1 makes the first step the smallest
    // one.
    txtGain->setText(QStringLiteral("1"));
    txtGain->setAlignment(Qt::AlignCenter);
    TxtMat->setText(QStringLiteral("350"));
    TxtMat->setEnabled(false);
    LAB_PLUSMINUS->setText(live_.label);
    FrmEasy->setFrameShape(QFrame::StyledPanel);
    txtValEasy->setText(QStringLiteral("145"));
    txtValEasy->setAlignment(Qt::AlignCenter);
    txtValEasy->setReadOnly(true);
    QFont big = txtValEasy->font();
    big.setPointSize(28);
    big.setBold(true);
    txtValEasy->setFont(big);
    for (LvButton* up : {CmdUpEasy, CMD_Up_Rilascio, CMD_Up_Potenza})
        up->setToolTip(QStringLiteral("*** Arricchire"));
    for (LvButton* down : {CmdDwEasy, CMD_Down_Rilascio, CMD_Down_Potenza})
        down->setToolTip(QStringLiteral("*** smagrire"));
    for (QLineEdit* box : {TXT_ValRilascio, TXT_ValPotenza}) {
        box->setText(QStringLiteral("0"));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
    }
    captions_.add(CmdSwitch2Retta, {"[Frm_Matrix]", 15, true, true});

    // The box itself is the context: the page's own close at destruction
    // takes the focus away and finishes the edit after the page is gone.
    QLineEdit* gain = txtGain;
    connect(gain, &QLineEdit::editingFinished, gain, [gain] { gain->setText(NormaliseGain(gain->text())); });
    // paintSelection holds painting_ while it recolours cells; a selection signal arriving in that
    // time must not start it a second time.
    connect(GrdSmall, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!painting_)
            paintSelection();
    });
    // Both filters end in eventFilter, which wants the key releases of the grid and the moment the
    // value box gets the focus.
    GrdSmall->installEventFilter(this);
    txtValEasy->installEventFilter(this);
}

// Fills the 1-based body cells from texts made by the free function of the same name. That
// function takes the factor as a byte, hence the clamp: 256 becomes 255 instead of wrapping to 0,
// and 0 becomes 1.
void FRM_VEPCarburazione::CaricaMatriceInGriglia(const QByteArray& map, qint32 factor)
{
    SmallGridTexts texts;
    ::CaricaMatriceInGriglia(texts, map, static_cast<quint8>(std::clamp(factor, 1, 255)));
    for (int r = 0; r < SmallGridSize; ++r)
        for (int c = 0; c < SmallGridSize; ++c)
            grid_.setTextMatrix(r + 1, c + 1, texts[r][c]);
    // The connection is noted together with the cells, because the handlers send shownFrom along
    // with each change as the origin of what the user saw.
    drawnFrom(state_.link.Connected);
}

// The whole-map box shows a single cell. The callers here pass the first byte of the map with
// factor 1, and the factor is clamped as for the grid.
void FRM_VEPCarburazione::CaricaMatriceInTextEasy(quint8 cell, qint32 factor)
{
    txtValEasy->setText(smallGridText(cell, static_cast<quint8>(std::clamp(factor, 1, 255))));
}

void FRM_VEPCarburazione::CaricaRilascioePotenza()
{
    TXT_ValRilascio->setText(releaseCorrectionText(state_));
    TXT_ValPotenza->setText(fullPowerCorrectionText(state_));
}

void FRM_VEPCarburazione::CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
{
    CaricaAssiInMatriceSmall(grid_, rpmAxis, injTimeAxis);
}

// This list and the one in AbilitaTasti must name the same controls; one turned off here but
// absent there would stay off after the first edit.
void FRM_VEPCarburazione::setKeysEnabled(bool enabled)
{
    setEditKeysEnabled({CmdUp, CmdDw, CmdUndo, GrdSmall}, enabled);
}

void FRM_VEPCarburazione::AbilitaTasti()
{
    // The undo flag goes in separately because CmdUndo depends on there being a valid copy, not
    // just on the edit being over.
    reenableEditKeys({CmdUp, CmdDw, CmdUndo, GrdSmall}, state_.map.FuelMapUndoValid == 1, pressedKey_);
    // A widget loses the focus when it is disabled, so the grid takes it back here, unless it is
    // hidden, as on the easy face.
    if (GrdSmall->isVisible())
        GrdSmall->setFocus();
}

// Feeds entries 51 and 50 of the live block into live_, from which VisualizzaPuntoMatrice draws.
// The leading :: is needed because this method hides the free function of the same name.
void FRM_VEPCarburazione::AggiornaXY()
{
    const auto& blocks = state_.link.EcuBlocks;
    ::AggiornaXY(live_, tableValueOr(blocks, EcuBlockIndex::LiveData, 51),
                 tableValueOr(blocks, EcuBlockIndex::LiveData, 50));
}

// Serves the marks left by markCorrection, at most one per call, and gives the served key back to
// the user. The array is indexed by CorrectionButton, so its order must follow that enum, here and
// in markCorrection.
void FRM_VEPCarburazione::GestioneRichieste()
{
    const std::optional<CorrectionButton> served = ::GestioneRichieste(state_, marks_, marksFrom_);
    if (!served)
        return;
    const std::array<LvButton*, CorrectionButtonCount> buttons {CMD_Up_Rilascio, CMD_Down_Rilascio, CMD_Up_Potenza,
                                                                CMD_Down_Potenza};
    buttons[*served]->setEnabled(true);
}

void FRM_VEPCarburazione::AggiornaCursMappaSmall()
{
    const std::optional<bool> follow =
        serveSimulatedMapBox(state_, spianaClickMarked_, ChkSpiana->value(), spianaClickFrom_);
    // An empty answer leaves the box alone; otherwise the box follows the answer and is touched
    // only when it differs.
    if (follow && ChkSpiana->value() != *follow)
        ChkSpiana->setValue(*follow);
}

void FRM_VEPCarburazione::VisualizzaPuntoMatrice(qint32 row, qint32 column)
{
    // Recolouring every cell font is done once per request: the flag is cleared here and the
    // following calls skip the work.
    if (live_.recolour) {
        ColoraIlFontDelleCelle(grid_, live_.highestRow, live_.highestColumn, Rgb::Black, Outside);
        live_.recolour = false;
    }
    const int colWidth = GrdSmall->columnWidth(0) * TwipsPerPixel;
    const int rowHeight = GrdSmall->rowHeight(0) * TwipsPerPixel;
    const BoxPlace place = liveBoxPlace(GrdSmall->x() * TwipsPerPixel, GrdSmall->y() * TwipsPerPixel, colWidth,
                                        rowHeight, row, column);
    TxtMat->move(twipsToPixels(place.left), twipsToPixels(place.top));
    const QByteArray& map = state_.map.FuelMap;
    // The index is checked against the map size before the read, so a short or empty map gives an
    // empty box. Access below the full level also leaves it empty.
    const int index = fuelMapIndex(liveMapIndex(row), liveMapIndex(column));
    TxtMat->setText(state_.shell.AccessLevel >= FullAccessLevel && index < map.size()
                        ? QString::number(static_cast<quint8>(map[index]))
                        : QString());
    // A settings entry of 0 means petrol and paints the box red; any other value paints it green.
    const bool petrol = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::Settings, 1) == 0;
    TxtMat->setStyleSheet(petrol ? QStringLiteral("background: #FF0000;") : QStringLiteral("background: #00FF00;"));
    // The step works on live_, so it has to come before the label is taken from live_ below.
    const LiveBars bars = stepLiveDisplay(live_, simplifiedSample(state_, CHK_Audio->isChecked()));
    if (bars.beep)
        QApplication::beep();
    PROG_BEN->setValue(bars.petrol);
    PROG_GAS->setValue(bars.gas);
    setFittedText(LAB_PLUSMINUS, live_.label);
}

// The index counts from the start of the dictionary, unlike the offsets in CaricaLingua, which
// count from the [Frm_Matrix] entry.
QString FRM_VEPCarburazione::dictionaryEntry(int index) const
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    return dictionary.VoceDizionario(dictionary.IdLingua(), index);
}

void FRM_VEPCarburazione::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    captions_.load(dictionary);
    const qint16 language = dictionary.IdLingua();
    // Finds the section first and adds the offset; when the language has no such section the text
    // is empty instead of an entry from elsewhere.
    const auto entry = [&](int offset) {
        const int k = dictionary.findEntry(QStringLiteral("[Frm_Matrix]"), language);
        return k < 0 ? QString() : dictionary.VoceDizionario(language, k + offset);
    };
    // The question is kept on the button as a property, where switchToLine picks it up when it
    // asks.
    CmdSwitch2Retta->setProperty("question", entry(14));
    LblAbilModificaTitolo->setText(entry(17) + QStringLiteral("\r\n") + entry(18));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    // Placing comes after the texts and the font, because the layout fits the labels to what they
    // now hold.
    placeControls();
}

// The argument is ignored and TipoMat becomes FreeMatrix whatever the caller passes. The grid is
// then reloaded and the edit keys are given back.
void FRM_VEPCarburazione::CambiaTipoGriglia(qint32)
{
    TipoMat = FreeMatrix;
    // A selection is handled as one GridRange with four edges, which can describe a single block
    // only.
    GrdSmall->setSelectionMode(QAbstractItemView::ContiguousSelection);
    loadSmallGrid(grid_, state_.map.FuelMap);
    drawnFrom(state_.link.Connected);
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
    AbilitaTasti();
}

void FRM_VEPCarburazione::showConnection()
{
    CaricaAssiInMatrice(state_.map.RpmAxis, state_.map.InjTimeAxis);
    CaricaMatriceInGriglia(state_.map.FuelMap, 1);
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
    CaricaRilascioePotenza();
    // Waiting marks were made on the earlier connection, so they are dropped. Their keys were
    // turned off by markCorrection and would never be served now, so all four are turned on again.
    marks_ = {};
    for (LvButton* button : {CMD_Up_Rilascio, CMD_Down_Rilascio, CMD_Up_Potenza, CMD_Down_Potenza})
        button->setEnabled(true);
}

// Swaps the two faces, which share one rectangle: the grid with its own keys and labels is hidden
// exactly when FrmEasy is shown.
void FRM_VEPCarburazione::SetEasyFace(bool easy)
{
    FrmEasy->setVisible(easy);
    for (QWidget* w : {static_cast<QWidget*>(GrdSmall), static_cast<QWidget*>(Lblms), static_cast<QWidget*>(Lblrpm),
                       static_cast<QWidget*>(TxtMat), static_cast<QWidget*>(CmdUp), static_cast<QWidget*>(CmdDw),
                       static_cast<QWidget*>(CmdUndo), static_cast<QWidget*>(CmdResetMap),
                       static_cast<QWidget*>(CmdChgAxis), static_cast<QWidget*>(txtGain)})
        w->setVisible(!easy);
    // txtGain stays: the easy keys use the gain too.
    txtGain->setVisible(true);
    CmdUpEasy->setEnabled(false);
    CmdDwEasy->setEnabled(false);
}

void FRM_VEPCarburazione::SetFullAccessKeysVisible(bool visible)
{
    CmdSwitch2Retta->setVisible(visible);
    ChkSpiana->setVisible(visible);
}

void FRM_VEPCarburazione::TakeKeyboardFocus()
{
    // Keyboard input reaches a focused widget only in the active window, so the window is
    // activated first.
    activateWindow();
    // On the easy face the focus goes to the value box, and eventFilter moves it on to
    // CmdAbilModifica.
    QWidget* target = GrdSmall->isVisible() ? static_cast<QWidget*>(GrdSmall) : txtValEasy;
    target->setFocus(Qt::OtherFocusReason);
}

void FRM_VEPCarburazione::SetCmdOBDMobileEnabled(bool enabled)
{
    CmdOBDMobile->setVisible(true);
    CmdOBDMobile->setEnabled(enabled);
}

void FRM_VEPCarburazione::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x99, 0x99, 0x99));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so without
    // the -1 these two would fall outside the page.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FRM_VEPCarburazione::afterPlacing() { layoutPage(); }

void FRM_VEPCarburazione::layoutPage()
{
    // Setting geometry can lead back here, so a nested call returns at once. A minimised window is
    // skipped because its size says nothing about the page.
    if (layingOut_ || isMinimized())
        return;
    // Every path from here must reach the reset at the end, or the page would never be laid out
    // again.
    layingOut_ = true;
    const int w = width();
    const int h = height();
    // For a page of 800 by 600, keyW is 57 and keyH 50. The gain box takes 29 pixels from y 8, and
    // the four keys follow at y 41, 95, 149 and 203.
    const int keyW = std::max(w / 14, 40);
    const int keyH = std::max(h / 12, 24);
    const int gap = 4;
    int top = 8;
    txtGain->setGeometry(8, top, keyW, keyH / 2 + 4);
    top += keyH / 2 + 4 + gap;
    for (LvButton* key : {CmdUp, CmdDw, CmdUndo, CmdResetMap}) {
        key->setGeometry(8, top, keyW, keyH);
        top += keyH + gap;
    }
    const int gridLeft = 8 + keyW + 12;
    const int gridTop = 28;
    const int barsW = 2 * (keyW / 2) + 24;
    // The captioned keys need room for two short lines of text.
    const int captionW = keyW * 2;
    // The grid gets what the key column, captions, bars and margins leave. At width 800 that is
    // 800 - 77 - 80 - 114 - 36 = 493, which gives columns of 37 pixels. The floor of 130 keeps the
    // sizes positive on a very small page.
    const int gridW = std::max(w - gridLeft - barsW - captionW - 36, 130);
    const int gridH = std::max(h - gridTop - 30, 130);
    const int colW = roundHalfEvenCell(gridW);
    const int rowH = roundHalfEvenCell(gridH);
    grid_.setCellSizes(colW, rowH);
    // The table is sized from the rounded cells plus its frame, not from gridW and gridH, so no
    // strip is left over and no cell is cut.
    GrdSmall->setGeometry(gridLeft, gridTop, colW * SmallGridCols + 2, rowH * SmallGridRows + 2);
    FrmEasy->setGeometry(GrdSmall->geometry());
    Lblrpm->setGeometry(GrdSmall->geometry().right() - 3 * colW, 4, 3 * colW, gridTop - 6);
    Lblms->setGeometry(gridLeft, GrdSmall->geometry().bottom() + 2, 3 * colW, 24);
    fitControlText(Lblrpm);
    fitControlText(Lblms);
    // Only the size is set here; the position follows the working point and is set in
    // VisualizzaPuntoMatrice.
    TxtMat->resize(colW / 2 + 10, rowH / 2 + 10);
    TxtMat->setFont(GrdSmall->font());
    const int right = GrdSmall->geometry().right() + 12;
    int keysTop = 8;
    for (LvButton* key :
         {CmdTableComp, CmdAccelera, CmdExtraInj, CmdChgAxis, CmdSwitch2Retta, CmdOBDMobile, ChkSpiana}) {
        // ChkSpiana carries a picture instead of a caption, so the narrow width is enough for it.
        key->setGeometry(right, keysTop, key == ChkSpiana ? keyW : captionW, keyH);
        keysTop += keyH + gap;
    }
    const int barsLeft = right + captionW + 12;
    const int barW = keyW / 2;
    // The bars stop 60 pixels short to leave room for the label and check box. At height 600,
    // gridH is 542: the bars end at y 510, the label starts at 514 and the box at 542.
    PROG_BEN->setGeometry(barsLeft, gridTop, barW, gridH - 60);
    PROG_GAS->setGeometry(barsLeft + barW + 6, gridTop, barW, gridH - 60);
    LAB_PLUSMINUS->setGeometry(barsLeft, gridTop + gridH - 56, 2 * barW + 6, 24);
    CHK_Audio->setGeometry(barsLeft, gridTop + gridH - 28, 24, 24);
    fitControlText(LAB_PLUSMINUS);
    layoutEasyFace();
    layingOut_ = false;
}

// Works inside FrmEasy, so layoutPage must size that frame first. For 480 by 520 the key side is
// 65, the value box covers x 160 to 320, and its two keys stand at x 330, y 12 and 81.
void FRM_VEPCarburazione::layoutEasyFace()
{
    const int w = FrmEasy->width();
    const int h = FrmEasy->height();
    const int key = std::max(h / 8, 24);
    txtValEasy->setGeometry(w / 2 - w / 6, 12, w / 3, h / 5);
    CmdUpEasy->setGeometry(w / 2 + w / 6 + 10, 12, key, key);
    CmdDwEasy->setGeometry(w / 2 + w / 6 + 10, 12 + key + 4, key, key);
    LblAbilModificaTitolo->setGeometry(8, 12, w / 2 - w / 6 - 16, h / 10);
    CmdAbilModifica->setGeometry(8, 16 + h / 10, w / 2 - w / 6 - 16, key);
    fitControlText(LblAbilModificaTitolo);
    // Lays out one correction line with gaps of 8 pixels. In a frame 480 wide with 65-pixel keys,
    // the label starts at x 8, the up key at 176, the value at 249 and the down key at 337.
    const auto row = [&](int y, QLabel* label, LvButton* up, QLineEdit* value, LvButton* down) {
        label->setGeometry(8, y, w / 3, key);
        up->setGeometry(w / 3 + 16, y, key, key);
        value->setGeometry(w / 3 + 24 + key, y, w / 6, key);
        down->setGeometry(w / 3 + 32 + key + w / 6, y, key, key);
        fitControlText(label);
    };
    row(h / 2, LAB_CorrRilascio, CMD_Up_Rilascio, TXT_ValRilascio, CMD_Down_Rilascio);
    row(h / 2 + key + h / 8, LAB_CorrPotenza, CMD_Up_Potenza, TXT_ValPotenza, CMD_Down_Potenza);
}

// Repaints every header and body cell, with redraw held off so the grid changes in one go. Body
// cells keep their text colour, which may mark them as outside the range.
void FRM_VEPCarburazione::paintSelection()
{
    painting_ = true;
    const GridRange selected = selectedRange(grid_);
    grid_.setRedraw(false);
    // One index runs along the header row and down the header column together, which works only
    // while the grid is square.
    for (int c = 1; c < SmallGridCols; ++c) {
        grid_.setCellColors(0, c, grid_.cellForeColor(0, c), HeaderBack);
        grid_.setCellColors(c, 0, grid_.cellForeColor(c, 0), HeaderBack);
    }
    for (int r = 1; r < SmallGridRows; ++r)
        for (int c = 1; c < SmallGridCols; ++c) {
            const bool inside = r >= selected.top && r <= selected.bottom && c >= selected.left && c <= selected.right;
            grid_.setCellColors(r, c, grid_.cellForeColor(r, c), inside ? SelectedBack : CellBack);
        }
    grid_.setRedraw(true);
    painting_ = false;
}

void FRM_VEPCarburazione::stepEdit(LvButton* pressed, int sign)
{
    // A key can act on a gain that is still being typed, so the text is normalised before toInt
    // reads it.
    txtGain->setText(NormaliseGain(txtGain->text()));
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    pressedKey_ = pressed;
    // The amount carries the sign: a gain of 3 on CmdDw passes -3, with false for the upward flag.
    smallStepEdit(state_, grid_, sign * txtGain->text().toInt(), sign > 0, shownFrom());
    // The first cell may be among those changed, and the easy face shows that cell.
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
}

void FRM_VEPCarburazione::easyEdit(int sign)
{
    txtGain->setText(NormaliseGain(txtGain->text()));
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    // The noted key is the one from the grid face, because the set that AbilitaTasti turns back on
    // does not include the easy keys.
    pressedKey_ = sign > 0 ? CmdUp : CmdDw;
    smallEasyEdit(state_, grid_, sign * txtGain->text().toInt(), shownFrom());
    paintSelection();
}

void FRM_VEPCarburazione::undo()
{
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    pressedKey_ = CmdUndo;
    smallUndo(state_, grid_, shownFrom());
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
}

void FRM_VEPCarburazione::enterValue()
{
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return;
    }
    if (CheckAdaptivityBeforeEdit(state_) != 0)
        return;
    // The undo copy is taken before the dialog opens, while the map still holds its old values.
    AggiornaUndo(state_.map);
    // The range is read before the dialog opens, so the value goes to the cells chosen when the
    // key was pressed, whatever happens to the selection meanwhile.
    const GridRange selected = selectedRange(grid_);
    if (!AskEnteredValue(state_, *window(), FuelMapGridLimits)) {
        loadSmallGrid(grid_, state_.map.FuelMap);
        QApplication::beep();
    } else {
        const StartValues& answer = state_.startup.values;
        if (smallEnteredValue(state_, grid_, selected, answer.EnterValueMode, answer.EnterValueAmount, shownFrom())
            == EditOutcome::Busy)
            QApplication::beep();
    }
    CaricaMatriceInTextEasy(byteAt(state_.map.FuelMap, 0), 1);
    // The page may have changed while the dialog was open; the focus is taken only if this page is
    // still the current one.
    if (state_.shell.CurrentPage == Pages::SimplifiedMap)
        GrdSmall->setFocus();
}

void FRM_VEPCarburazione::pasteClipboard()
{
    // A busy outcome is the only one that beeps; the others pass without a sound.
    if (smallPaste(state_, grid_, QApplication::clipboard()->text(), shownFrom()) == EditOutcome::Busy)
        QApplication::beep();
}

void FRM_VEPCarburazione::markCorrection(CorrectionButton button)
{
    const std::array<LvButton*, CorrectionButtonCount> buttons {CMD_Up_Rilascio, CMD_Down_Rilascio, CMD_Up_Potenza,
                                                                CMD_Down_Potenza};
    // The key stays off until GestioneRichieste serves the mark or showConnection drops it, so a
    // second click cannot pile up. All marks share one origin, that of the latest click.
    marks_[button] = true;
    marksFrom_ = shownFrom();
    buttons[button]->setEnabled(false);
}

void FRM_VEPCarburazione::openAxesDialog() { showAxesDialog(state_, window()); }

void FRM_VEPCarburazione::openObdMobile()
{
    StartValues& values = state_.startup.values;
    // Nothing is opened while either mode is on, and the bars mode is set only if the window
    // reports that it was shown.
    if (values.ObdMobileBarsMode || values.ObdMobileInfoMode != 0)
        return;
    if (state_.forms.Frm_OBD_Mobile->Show())
        values.ObdMobileBarsMode = true;
}

void FRM_VEPCarburazione::resetMap()
{
    const QString title = state_.edition.windowTitle + state_.edition.versionText;
    if (state_.prompts.showMessage(title, dictionaryEntry(63), UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    // Reached only on a Yes. The origin is read after the answer, so it is that of the map on the
    // page at that moment.
    resetMapFromPreset(state_, shownFrom());
}

void FRM_VEPCarburazione::switchToLine()
{
    // Only one request can wait at a time, so a taken mailbox ends the click without a message.
    if (state_.link.PendingRequest != 0)
        return;
    const QString title = state_.edition.windowTitle + state_.edition.versionText;
    // Only the lowest bit counts: a value of 5 brings the warning and stops the switch, while 4
    // lets it go on to the question.
    if (tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::LiveData, 37) & 1) {
        state_.prompts.showMessage(title, dictionaryEntry(17), UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
        return;
    }
    if (state_.prompts.showMessage(title, CmdSwitch2Retta->property("question").toString(),
                                   UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    // The question let the ticks run: the mailbox may have been taken since.
    if (state_.link.PendingRequest != 0)
        return;
    SwitchMapToCorrectionLine(state_, shownFrom());
}

bool FRM_VEPCarburazione::eventFilter(QObject* watched, QEvent* event)
{
    // A handled key returns true and goes no further. Paste and value entry are passed in as
    // callbacks, so the shared handler chooses the action and this page carries it out.
    if (const QKeyEvent* key = gridKeyRelease(watched, GrdSmall, event);
        key && handleGridKey(*key, grid_, [this] { pasteClipboard(); }, [this] { enterValue(); }))
        return true;
    // The value box is read-only, so its focus moves to the key that unlocks editing. The event
    // itself still goes on to the base class.
    if (watched == txtValEasy && event->type() == QEvent::FocusIn)
        CmdAbilModifica->setFocus();
    return QWidget::eventFilter(watched, event);
}

void FRM_VEPCarburazione::keyReleaseEvent(QKeyEvent* event)
{
    // Keys that do not lead back to the start menu go to the base class, so they can still reach
    // the parent.
    if (!escapeToStartMenu(state_, *event))
        QWidget::keyReleaseEvent(event);
}
