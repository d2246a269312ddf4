/*
 * Shows the whole fuel map as a grid and turns key presses, typed values and pasted text into
 * edits of it. The constructor builds the controls from the design table, wraps the table widget
 * in a grid adapter and then registers the page, so calls from the rest of the program find the
 * grid in place. A step or undo passes the edit gate, disables the edit keys and hands the program
 * state, the grid and the shown connection to shared edit functions; AbilitaTasti brings the keys
 * back. Filling the cells also records the connection they came from, and the edits pass that on
 * through shownFrom().
 */
#include "ui/map/frm_matrix.h"

#include "link/map_data.h"
#include "link/operating_point.h"
#include "link/correction_line.h"
#include "pages/map/map_cell_edit.h"
#include "program/program_state.h"
#include "ui/controls/grid_selection.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/map/correction_bar_picture.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/map/map_page_keys.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/pictures/svg_picture.h"
#include "pages/map/adaptivity_warning.h"
#include "pages/map/line_switch.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>

namespace {

// Design places, twips.
constexpr int KeysLeft = 120;
constexpr int KeysTop = 120;
constexpr int KeyWidth = 900;
constexpr int KeyHeight = 600;
// Keys stand 660 twips apart, 60 of them gap: key 0 starts at 120 and key 6 at 120 + 6 * 660 =
// 4080.
constexpr int KeyStep = KeyHeight + 60;
constexpr int GridLeft = KeysLeft + KeyWidth + 120;
constexpr int GridTop = 330;
constexpr int LabelHeight = 285;
constexpr int TwipsPerPixel = 15;
constexpr int PictureSide = 32;
constexpr qint32 FreeMatrix = 1;

// A cell is cut down to whole pixels, so the grid never outgrows its room.
int wholeCellPixels(int twips) { return twips / TwipsPerPixel; }

} // namespace

FrmMatrix::FrmMatrix(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state)
{
    setObjectName(QStringLiteral("FrmMatrix"));
    setFocusPolicy(Qt::StrongFocus);
    captions_ = buildDesign(*this, keyColumn_, designTable());
    // Creates grid_, so it has to run before the first use of the adapter below.
    finishControls();

    // Creation.
    grid_->setPicture(svgPicture(QStringLiteral("matrix_cursor")));
    grid_->setSize(MatrixGridRows, MatrixGridCols);
    grid_->setFixed(1, 1);
    ::ColoraMatriceVuota(*grid_);
    MapData& map = state_.map;
    // The length is set first so that bytes 2 and 3 exist when they are written; bytes added here
    // are zero.
    map.MapDescriptor.resize(MapDescriptorLength, '\0');
    map.MapDescriptor[2] = char(10);
    map.MapDescriptor[3] = char(17);
    // A copy taken before any map was read is nothing to go back to.
    AggiornaUndo(map);
    // Cleared after AggiornaUndo and before AbilitaTasti, which reads the flag to decide about the
    // undo key.
    map.FuelMapUndoValid = 0;
    loadTexts();
    AbilitaTasti();
    // Registered last, when the grid, the texts and the key states are all set up.
    slot_.hold(state_.forms.FrmMatrix, this);
}

// Out of line, where the entry window is a complete type.
FrmMatrix::~FrmMatrix() = default;

namespace {

using F = FrmMatrix;
using Row = DesignRow<F>;

constexpr DesignText matrixTip(int offset) { return {"[Frm_Matrix]", offset, false, true}; }

// The k-th key of the column down the page's left edge.
Row key(const DesignSlot<F, LvButton>& slot, int k, LvButton::Mode mode = LvButton::Mode::Command)
{
    return button(slot, {KeysLeft, double(KeysTop + k * KeyStep), KeyWidth, KeyHeight}, mode, PictureSide);
}

// Placed by the page from the grid's whole cells, not from a design rectangle.
Row followingCells(Row row)
{
    row.placesItself = true;
    return row;
}

} // namespace

// Each row binds a member pointer to its control and, for a key, to its click. The up and down
// keys pass themselves to stepEdit, which remembers them as the key pressed.
QList<Row> FrmMatrix::designTable()
{
    return {
        followingCells(control<QTableWidget>(slot(&F::GrdInj, "GrdInj"), {})),
        key(slot(&F::CmdSwictMap, "CmdSwictMap"), 0)
            .flagged(DesignFlags::Hidden)
            .captionFrom(matrixTip(7))
            // No question: a pending request makes the switch do nothing.
            .onClick([](F& form) { SwitchMapToCorrectionLine(form.state_, form.shownFrom()); }),
        key(slot(&F::CmdTableComp, "CmdTableComp"), 1)
            .captionFrom({"[Frm_Retta]", 15, false, true})
            .onClick([](F& form) { openCompensationPage(form.state_, 0); }),
        key(slot(&F::CmdUp, "CmdUp"), 2).onClick([](F& form) { form.stepEdit(form.CmdUp, 1.0f); }),
        key(slot(&F::CmdDw, "CmdDw"), 3).onClick([](F& form) { form.stepEdit(form.CmdDw, -1.0f); }),
        key(slot(&F::CmdUndo, "CmdUndo"), 4).onClick([](F& form) { form.undo(); }),
        key(slot(&F::CmdChgAxis, "CmdChgAxis"), 5)
            .captionFrom(matrixTip(6))
            .onClick([](F& form) { showAxesDialog(form.state_, form.window()); }),
        key(slot(&F::ChkSIM, "ChkSIM"), 6, LvButton::Mode::Check)
            .captionFrom(matrixTip(9))
            .onClick([](F& form) {
                // The click is only noted here, with the connection shown at that moment.
                // AggiornaCursMappa takes it up on its next run, when another connection may
                // already be on the page.
                form.simClickMarked_ = true;
                form.simClickFrom_ = form.shownFrom();
            }),
        followingCells(control<CorrectionBarPicture>(slot(&F::PctCorr, "PctCorr"), {})),
        followingCells(label(slot(&F::Lblms, "Lblms"), {}, 0.0).showing(QStringLiteral("(ms)"))),
        followingCells(label(slot(&F::LblRpm, "LblRpm"), {}, 0.0).showing(QStringLiteral("(x10 rpm)"))),
    };
}

// What the rows cannot say: the keys' pictures and the grid's own keys.
void FrmMatrix::finishControls()
{
    const std::pair<LvButton*, const char*> pictures[] {
        {CmdSwictMap, "matrix_line"}, {CmdTableComp, "matrix_tables"}, {CmdUp, "matrix_up"},
        {CmdDw, "matrix_down"},       {CmdUndo, "matrix_undo"},        {CmdChgAxis, "matrix_axes"},
        {ChkSIM, "matrix_simplified"},
    };
    for (const auto& [key, picture] : pictures)
        key->setPicture(svgPicture(QLatin1String(picture)));
    grid_ = std::make_unique<GridAdapter>(GrdInj);
    // With the focus on the table, key events go to it and not to the page; the filter lets
    // eventFilter see them first.
    GrdInj->installEventFilter(this);
    // Until the page is laid out at its size, the grid has its narrowest
    // cells' font.
    QFont font = GrdInj->font();
    font.setPointSize(matrixGridFontPoints(matrixColumnWidth(0)));
    grid_->setGridFont(font);
}

// The connection is recorded here and not by the callers, so each refill of the cells through this
// method also renews what shownFrom() gives to the edits.
void FrmMatrix::CaricaMatriceInGriglia(const QByteArray& map, qint32 factor)
{
    ::CaricaMatriceInGriglia(*grid_, map, factor);
    drawnFrom(state_.link.Connected);
}

// Ignores both colours passed in. The table is hidden while its cells are coloured, so it is not
// repainted cell by cell, and is visible afterwards whatever it was before.
void FrmMatrix::ColoraMatriceVuota(RgbColor, RgbColor)
{
    GrdInj->setVisible(false);
    ::ColoraMatriceVuota(*grid_);
    GrdInj->setVisible(true);
}

void FrmMatrix::CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
{
    ::CaricaAssiInMatrice(*grid_, rpmAxis, injTimeAxis);
}

// The reverse of CaricaMatriceInGriglia: the cells go back into FuelMap, with the same factor 1
// that this page loads them with.
void FrmMatrix::CaricaGrigliaInMatrice()
{
    ::CaricaGrigliaInMatrice(*grid_, state_.map.FuelMap, 1);
}

void FrmMatrix::CambiaTipoGriglia(qint32)
{
    // Entered again while shown (the connection's end): the installer's
    // selection stays.
    const int row = grid_->Row();
    // Row, column and both selection ends are read before the grid is recoloured and refilled,
    // since those steps may move them.
    const int column = grid_->Col();
    const int rowSel = grid_->RowSel();
    const int columnSel = grid_->ColSel();
    // Must be worked out before TipoMat is set below. On the first entry TipoMat is still 0, so
    // this is false and no selection is put back; on a later entry of the visible page it is true.
    const bool shown = isVisible() && TipoMat == FreeMatrix;
    ColoraMatriceVuota(Rgb::Black, Rgb::White);
    TipoMat = FreeMatrix;
    CaricaMatriceInGriglia(state_.map.FuelMap, 1);
    if (shown)
        grid_->setSelection(row, column, rowSel, columnSel);
    AbilitaTasti();
}

void FrmMatrix::showConnection()
{
    // Axes first, cells second: the cell load ends by recording the connection, so the page counts
    // as drawn from it once both are in place.
    CaricaAssiInMatrice(state_.map.RpmAxis, state_.map.InjTimeAxis);
    CaricaMatriceInGriglia(state_.map.FuelMap, 1);
}

// The grid is disabled along with the keys, so no further edit can start from its own keys while
// one is under way.
void FrmMatrix::setKeysEnabled(bool enabled) { setEditKeysEnabled({CmdUp, CmdDw, CmdUndo, GrdInj}, enabled); }

// Ends the state left by setKeysEnabled(false). Undo comes back only while the undo copy is marked
// valid, that is when the flag is exactly 1.
void FrmMatrix::AbilitaTasti()
{
    reenableEditKeys({CmdUp, CmdDw, CmdUndo, GrdInj}, state_.map.FuelMapUndoValid == 1, pressedKey_);
}

void FrmMatrix::AggiornaCursMappa()
{
    const auto& blocks = state_.link.EcuBlocks;
    // The row is live value 51 and the column live value 50, so the higher index belongs to the
    // row. The cursor picture is touched only when stepMatrixCursor reports a move.
    const qint32 liveRow = tableValueOr(blocks, EcuBlockIndex::LiveData, 51);
    const qint32 liveColumn = tableValueOr(blocks, EcuBlockIndex::LiveData, 50);
    if (const std::optional<CursorMove> move = stepMatrixCursor(cursor_, liveRow, liveColumn))
        moveCursorPicture(*grid_, *move);
    // An empty answer leaves the box as it is. Otherwise the box is set to follow the answer, and
    // only when it differs.
    const std::optional<bool> follow = serveSimulatedMapBox(state_, simClickMarked_, ChkSIM->value(), simClickFrom_);
    if (follow && ChkSIM->value() != *follow)
        ChkSIM->setValue(*follow);
}

// The row and column are ignored: the bar takes its value from the program state. bar_ keeps the
// filter's state between calls, so each call advances it by one step.
void FrmMatrix::VisualizzaPuntoMatrice(qint32, qint32)
{
    PctCorr->setValue(stepCorrectionBar(bar_, state_));
}

void FrmMatrix::CaricaLingua()
{
    loadTexts();
    // New texts and another font can need other label sizes, so placing comes after loading.
    placeControls();
}

void FrmMatrix::loadTexts()
{
    captions_.load(state_.language.LanguageDictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmMatrix::SetCmdSwictMapVisible(bool visible) { CmdSwictMap->setVisible(visible); }

void FrmMatrix::SetCmdChgAxisVisible(bool visible) { CmdChgAxis->setVisible(visible); }
void FrmMatrix::SetChkSIMVisible(bool visible) { ChkSIM->setVisible(visible); }

// Axis, map switch and simplified-map keys are left alone. The loop enables undo with the rest, so
// the undo flag has to be applied after it.
void FrmMatrix::SetEditingEnabled(bool enabled)
{
    for (QWidget* control : {static_cast<QWidget*>(GrdInj), static_cast<QWidget*>(CmdDw),
                             static_cast<QWidget*>(CmdUp), static_cast<QWidget*>(CmdUndo),
                             static_cast<QWidget*>(CmdTableComp)})
        control->setEnabled(enabled);
    if (enabled)
        CmdUndo->setEnabled(state_.map.FuelMapUndoValid == 1);
}

void FrmMatrix::paintEvent(QPaintEvent* event)
{
    DesignForm::paintEvent(event);
    // Shape1, the frame round the whole page.
    QPainter painter(this);
    painter.setPen(QColor(153, 153, 153));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size;
    // without the -1 they would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrmMatrix::afterPlacing()
{
    // Setting fonts and geometry may cause another placing while this one runs; the nested call
    // returns at once instead of recursing.
    if (placingGrid_)
        return;
    placingGrid_ = true;
    placeGridArea();
    placingGrid_ = false;
}

// The grid takes the page right of the keys in whole cells; its axis labels
// and the correction bar follow the cells.
void FrmMatrix::placeGridArea()
{
    // All sums are in twips until the cells are cut to pixels. At 1000 pixels the page has 15000
    // twips, which leaves 15000 - 1140 - 30 = 13830 for the grid.
    const int gridWidth = width() * TwipsPerPixel - GridLeft - 30;
    const int gridHeight = height() * TwipsPerPixel - GridTop - 45;
    const int columnWidth = matrixColumnWidth(gridWidth);
    // At least 15 twips, so that wholeCellPixels gives one pixel and not zero on a very low page.
    const int rowHeight = std::max(matrixRowHeight(gridHeight), TwipsPerPixel);
    QFont font = GrdInj->font();
    font.setPointSize(matrixGridFontPoints(columnWidth));
    grid_->setGridFont(font);
    const int cellWidth = wholeCellPixels(columnWidth);
    const int cellHeight = wholeCellPixels(rowHeight);
    grid_->setCellSizes(cellWidth, cellHeight);
    const QPoint gridCorner = twipsToPixelRect({GridLeft, GridTop, 0, 0}).topLeft();
    // Sized from the cells and not from the room available, so no strip of a partial cell shows at
    // the right or bottom.
    GrdInj->setGeometry(gridCorner.x(), gridCorner.y(), cellWidth * MatrixGridCols + 2,
                        cellHeight * MatrixGridRows + 2);
    Lblms->setGeometry(twipsToPixelRect({KeysLeft, double(GridTop + rowHeight * 24), KeyWidth, LabelHeight}));
    // Spans two columns from column 23 and ends 30 twips above the grid: 330 - 285 - 30 puts its
    // top at 15 twips, one pixel down.
    LblRpm->setGeometry(twipsToPixelRect(
        {double(GridLeft + columnWidth * 23), GridTop - LabelHeight - 30, columnWidth * 2.0, LabelHeight}));
    fitControlText(Lblms);
    fitControlText(LblRpm);
    // The bar from under the simplified-map box down to above the (ms) label.
    const int barTop = (ChkSIM->geometry().bottom() + 1) * TwipsPerPixel + 75;
    const int barBottom = Lblms->geometry().top() * TwipsPerPixel - 60;
    const QRect bar = twipsToPixelRect({0, double(barTop), 0, double(barBottom - barTop)});
    // On a low page the bar's bottom can come out above its top; the height is then held at one
    // pixel instead of going negative.
    PctCorr->setGeometry(CmdDw->geometry().left(), bar.top(), CmdDw->width(), std::max(bar.height(), 1));
    PctCorr->setLabelPoints(state_.shell.LabelFontSize);
}

// A closed gate leaves the keys and pressedKey_ untouched. The free function needs its leading ::
// because this member hides the name.
void FrmMatrix::stepEdit(LvButton* pressed, float delta)
{
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    pressedKey_ = pressed;
    ::stepEdit(state_, *grid_, delta, shownFrom());
}

void FrmMatrix::undo()
{
    if (!editGateOpen(state_))
        return;
    // Same order as in stepEdit: keys off first, then the change.
    setKeysEnabled(false);
    pressedKey_ = CmdUndo;
    undoEdit(state_, *grid_, shownFrom());
}

void FrmMatrix::enterValue()
{
    if (!valueEntryMayOpen(state_)) {
        QApplication::beep();
        return;
    }
    // A non-zero answer ends the entry without a beep, before the undo copy is renewed.
    if (CheckAdaptivityBeforeEdit(state_) != 0)
        return;
    // The undo copy and the selected range are both taken before the window opens, so the value
    // goes to the cells selected when the entry began.
    AggiornaUndo(state_.map);
    const GridRange selected = selectedRange(*grid_);
    if (!AskEnteredValue(state_, *window(), FuelMapGridLimits)) {
        QApplication::beep();
    } else {
        const StartValues& answer = state_.startup.values;
        if (applyEnteredValue(state_, *grid_, selected, answer.EnterValueMode, answer.EnterValueAmount, shownFrom())
            == EditOutcome::Busy)
            QApplication::beep();
    }
    // Undo also depends on the grid: while the grid is disabled, undo stays off even if its copy
    // is valid.
    CmdUndo->setEnabled(GrdInj->isEnabled() && state_.map.FuelMapUndoValid == 1);
    GrdInj->setFocus();
}

void FrmMatrix::pasteClipboard()
{
    // Only a busy outcome is signalled, with a beep; other outcomes pass in silence here.
    const EditOutcome outcome = pasteIntoGrid(state_, *grid_, QApplication::clipboard()->text(), shownFrom());
    if (outcome == EditOutcome::Busy)
        QApplication::beep();
}

bool FrmMatrix::eventFilter(QObject* watched, QEvent* event)
{
    // Only a key release on the grid that handleGridKey accepts is swallowed; everything else goes
    // on to the base class.
    if (const QKeyEvent* key = gridKeyRelease(watched, GrdInj, event);
        key && handleGridKey(*key, *grid_, [this] { pasteClipboard(); }, [this] { enterValue(); }))
        return true;
    return DesignForm::eventFilter(watched, event);
}

void FrmMatrix::keyReleaseEvent(QKeyEvent* event)
{
    if (!escapeToStartMenu(state_, *event))
        DesignForm::keyReleaseEvent(event);
}
