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
constexpr int KeyGap = 60;
constexpr int GridLeft = KeysLeft + KeyWidth + 120;
constexpr int GridTop = 330;
constexpr int TwipsPerPixel = 15;
constexpr int PictureSide = 32;
constexpr qint32 FreeMatrix = 1;

int px(int twips) { return twips / TwipsPerPixel; }

} // namespace

FrmMatrix::FrmMatrix(ProgramState& state, QWidget* parent)
    : QWidget(parent), GrdInj(new QTableWidget(this)), state_(state), grid_(GrdInj)
{
    setFocusPolicy(Qt::StrongFocus);
    CmdSwictMap = addButton(svgPicture(QStringLiteral("matrix_line")));
    CmdTableComp = addButton(svgPicture(QStringLiteral("matrix_tables")));
    CmdUp = addButton(svgPicture(QStringLiteral("matrix_up")));
    CmdDw = addButton(svgPicture(QStringLiteral("matrix_down")));
    CmdUndo = addButton(svgPicture(QStringLiteral("matrix_undo")));
    CmdChgAxis = addButton(svgPicture(QStringLiteral("matrix_axes")));
    ChkSIM = addButton(svgPicture(QStringLiteral("matrix_simplified")));
    ChkSIM->setMode(LvButton::Mode::Check);
    CmdSwictMap->hide();
    PctCorr = new CorrectionBarPicture(this);
    Lblms = new QLabel(this);
    LblRpm = new QLabel(this);
    setFittedText(Lblms, QStringLiteral("(ms)"));
    setFittedText(LblRpm, QStringLiteral("(x10 rpm)"));

    connect(CmdUp, &QAbstractButton::clicked, this, [this] { stepEdit(CmdUp, 1.0f); });
    connect(CmdDw, &QAbstractButton::clicked, this, [this] { stepEdit(CmdDw, -1.0f); });
    connect(CmdUndo, &QAbstractButton::clicked, this, [this] { undo(); });
    connect(CmdTableComp, &QAbstractButton::clicked, this, [this] { openCompensationPage(state_, 0); });
    connect(ChkSIM, &QAbstractButton::clicked, this, [this] { simClickMarked_ = true; });
    connect(CmdChgAxis, &QAbstractButton::clicked, this, [this] { showAxesDialog(state_, window()); });
    // No question: a pending request makes the switch do nothing.
    connect(CmdSwictMap, &QAbstractButton::clicked, this, [this] { SwitchMapToCorrectionLine(state_); });
    GrdInj->installEventFilter(this);

    // Creation.
    grid_.setPicture(svgPicture(QStringLiteral("matrix_cursor")));
    grid_.setSize(MatrixGridRows, MatrixGridCols);
    grid_.setFixed(1, 1);
    ::ColoraMatriceVuota(grid_);
    MapData& map = state_.map;
    map.MapDescriptor.resize(MapDescriptorLength, '\0');
    map.MapDescriptor[2] = char(10);
    map.MapDescriptor[3] = char(17);
    // A copy taken before any map was read is nothing to go back to.
    AggiornaUndo(map);
    map.FuelMapUndoValid = 0;
    CaricaLingua();
    AbilitaTasti();
    state_.forms.FrmMatrix = this;
    resize(px(15000), px(8400));
}

FrmMatrix::~FrmMatrix()
{
    static FrmMatrixOps idle;
    if (state_.forms.FrmMatrix == this)
        state_.forms.FrmMatrix = &idle;
}

LvButton* FrmMatrix::addButton(const QPixmap& picture)
{
    auto* button = new LvButton(this);
    button->setPictureSize(PictureSide);
    button->setPicture(picture);
    return button;
}

void FrmMatrix::CaricaMatriceInGriglia(const QByteArray& map, qint32 factor)
{
    ::CaricaMatriceInGriglia(grid_, map, factor);
}

void FrmMatrix::ColoraMatriceVuota(RgbColor, RgbColor)
{
    GrdInj->setVisible(false);
    ::ColoraMatriceVuota(grid_);
    GrdInj->setVisible(true);
}

void FrmMatrix::CaricaAssiInMatrice(const QByteArray& rpmAxis, const QByteArray& injTimeAxis)
{
    ::CaricaAssiInMatrice(grid_, rpmAxis, injTimeAxis);
}

void FrmMatrix::CaricaGrigliaInMatrice()
{
    ::CaricaGrigliaInMatrice(grid_, state_.map.FuelMap, 1);
}

void FrmMatrix::CambiaTipoGriglia(qint32)
{
    ColoraMatriceVuota(Rgb::Black, Rgb::White);
    TipoMat = FreeMatrix;
    ::CaricaMatriceInGriglia(grid_, state_.map.FuelMap, 1);
    AbilitaTasti();
}

void FrmMatrix::setKeysEnabled(bool enabled) { setEditKeysEnabled({CmdUp, CmdDw, CmdUndo, GrdInj}, enabled); }

void FrmMatrix::AbilitaTasti()
{
    reenableEditKeys({CmdUp, CmdDw, CmdUndo, GrdInj}, state_.map.FuelMapUndoValid == 1, pressedKey_);
}

void FrmMatrix::AggiornaCursMappa()
{
    const auto& blocks = state_.link.EcuBlocks;
    const qint32 liveRow = tableValueOr(blocks, EcuBlockIndex::LiveData, 51);
    const qint32 liveColumn = tableValueOr(blocks, EcuBlockIndex::LiveData, 50);
    if (const std::optional<CursorMove> move = stepMatrixCursor(cursor_, liveRow, liveColumn))
        moveCursorPicture(grid_, *move);
    const std::optional<bool> follow = serveSimulatedMapBox(state_, simClickMarked_, ChkSIM->value());
    if (follow && ChkSIM->value() != *follow)
        ChkSIM->setValue(*follow);
}

void FrmMatrix::VisualizzaPuntoMatrice(qint32, qint32)
{
    PctCorr->setValue(stepCorrectionBar(bar_, state_));
}

void FrmMatrix::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const qint16 language = dictionary.IdLingua();
    const auto entry = [&](const QString& marker, int offset) {
        const int k = dictionary.findEntry(marker, 0);
        return k < 0 ? QString() : dictionary.VoceDizionario(language, k + offset);
    };
    const QString matrix = QStringLiteral("[Frm_Matrix]");
    CmdChgAxis->setToolTip(entry(matrix, 6));
    CmdSwictMap->setToolTip(entry(matrix, 7));
    ChkSIM->setToolTip(entry(matrix, 9));
    CmdTableComp->setToolTip(entry(QStringLiteral("[Frm_Retta]"), 15));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    layoutPage();
}

void FrmMatrix::SetCmdSwictMapVisible(bool visible) { CmdSwictMap->setVisible(visible); }

void FrmMatrix::SetCmdChgAxisVisible(bool visible) { CmdChgAxis->setVisible(visible); }
void FrmMatrix::SetChkSIMVisible(bool visible) { ChkSIM->setVisible(visible); }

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
    QWidget::paintEvent(event);
    // Shape1, the frame round the whole page.
    QPainter painter(this);
    painter.setPen(QColor(153, 153, 153));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrmMatrix::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPage();
}

void FrmMatrix::layoutPage()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    const int pageWidth = width() * TwipsPerPixel;
    const int pageHeight = height() * TwipsPerPixel;
    int top = KeysTop;
    for (LvButton* key : {CmdSwictMap, CmdTableComp, CmdUp, CmdDw, CmdUndo, CmdChgAxis, ChkSIM}) {
        key->setGeometry(px(KeysLeft), px(top), px(KeyWidth), px(KeyHeight));
        top += KeyHeight + KeyGap;
    }
    const int gridWidth = pageWidth - GridLeft - 30;
    const int gridHeight = pageHeight - GridTop - 45;
    const int columnWidth = matrixColumnWidth(gridWidth);
    const int rowHeight = std::max(matrixRowHeight(gridHeight), TwipsPerPixel);
    QFont font = GrdInj->font();
    font.setPointSize(matrixGridFontPoints(columnWidth));
    grid_.setGridFont(font);
    grid_.setCellSizes(px(columnWidth), px(rowHeight));
    GrdInj->setGeometry(px(GridLeft), px(GridTop), px(columnWidth) * MatrixGridCols + 2,
                        px(rowHeight) * MatrixGridRows + 2);
    const int labelHeight = 285;
    Lblms->setGeometry(px(KeysLeft), px(GridTop + rowHeight * 24), px(KeyWidth), px(labelHeight));
    LblRpm->setGeometry(px(GridLeft + columnWidth * 23), px(GridTop - labelHeight - 30), px(columnWidth * 2),
                        px(labelHeight));
    fitControlText(Lblms);
    fitControlText(LblRpm);
    // The bar from under the simplified-map box down to above the (ms) label.
    const int barTop = (ChkSIM->geometry().bottom() + 1) * TwipsPerPixel + 75;
    const int barBottom = Lblms->geometry().top() * TwipsPerPixel - 60;
    PctCorr->setGeometry(CmdDw->geometry().left(), px(barTop), CmdDw->width(), std::max(px(barBottom - barTop), 1));
    PctCorr->setLabelPoints(state_.shell.LabelFontSize);
    layingOut_ = false;
}

void FrmMatrix::stepEdit(LvButton* pressed, float delta)
{
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    pressedKey_ = pressed;
    ::stepEdit(state_, grid_, delta);
}

void FrmMatrix::undo()
{
    if (!editGateOpen(state_))
        return;
    setKeysEnabled(false);
    pressedKey_ = CmdUndo;
    undoEdit(state_, grid_);
}

void FrmMatrix::enterValue()
{
    if (state_.link.PendingRequest != 0) {
        QApplication::beep();
        return;
    }
    if (CheckAdaptivityBeforeEdit(state_) != 0)
        return;
    AggiornaUndo(state_.map);
    const GridRange selected = selectedRange(grid_);
    if (!askMapValue(enterValue_, state_, *window())) {
        QApplication::beep();
    } else {
        const StartValues& answer = state_.startup.values;
        if (applyEnteredValue(state_, grid_, selected, answer.EnterValueMode, answer.EnterValueAmount)
            == EditOutcome::Busy)
            QApplication::beep();
    }
    CmdUndo->setEnabled(GrdInj->isEnabled() && state_.map.FuelMapUndoValid == 1);
    GrdInj->setFocus();
}

void FrmMatrix::pasteClipboard()
{
    const EditOutcome outcome = pasteIntoGrid(state_, grid_, QApplication::clipboard()->text());
    if (outcome == EditOutcome::Busy)
        QApplication::beep();
}

bool FrmMatrix::eventFilter(QObject* watched, QEvent* event)
{
    if (const QKeyEvent* key = gridKeyRelease(watched, GrdInj, event);
        key && handleGridKey(*key, grid_, [this] { pasteClipboard(); }, [this] { enterValue(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void FrmMatrix::keyReleaseEvent(QKeyEvent* event)
{
    if (!escapeToStartMenu(state_, *event))
        QWidget::keyReleaseEvent(event);
}
