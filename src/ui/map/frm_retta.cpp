#include "ui/map/frm_retta.h"

#include "config/map_file_readers.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "pages/map/line_plot_geometry.h"
#include "session/request_codes.h"
#include "session/session_tick.h"
#include "shell/page_table.h"
#include "base/file_helpers.h"
#include "base/number_format.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/windows_color.h"
#include "ui/map/line_plot_widget.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_compensa_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 PageBackColour = 0xFAD5C7;
constexpr quint32 SelectedColour = 0x0080FF;
constexpr quint32 PlainMarkerColour = 0xC00000;
constexpr quint32 CompensatedMarkerColour = 0x0080FF;
constexpr int KeyOnMessageEntry = 17;
constexpr double AnimationWaitUs = 40000.0;

// The controls inside the control frame, twips from the frame's corner.
constexpr TwipsRect ControlFramePlace {8220, 105, 3690, 6795};
constexpr TwipsRect PlotPlace {60, 105, 8055, 6795};

QString nearest(double value, int decimals, const QString& separator)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = roundHalfEven(value * scale) / scale;
    // The fixed-point text cuts down; the nudge keeps a binary fraction just
    // below the rounded value from losing its last digit.
    return FormatFixedPoint(rounded + 1e-9, decimals, 1, separator);
}

bool compensationTableOn(const ProgramState& state)
{
    for (int b : {EcuBlockIndex::ReducerTempCompensation, EcuBlockIndex::GasTempCompensation,
                  EcuBlockIndex::PressureCompensation, EcuBlockIndex::LeanOutCompensation}) {
        if (b >= state.link.EcuBlocks.size())
            continue;
        const QList<qint32>& values = state.link.EcuBlocks[b].Values;
        if (values.size() >= 2 && values[values.size() - 2] == 1)
            return true;
    }
    return false;
}

} // namespace

FrmRetta::FrmRetta(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(TwipsSize {DesignWidth, DesignHeight})
{
    setObjectName(QStringLiteral("FrmRetta"));
    resize(DesignWidth / 15, DesignHeight / 15);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fromWindowsColor(PageBackColour));
    setPalette(pal);

    FrmMod = new LinePlotWidget(this);
    layout_.add(FrmMod, PlotPlace);
    TxtGasMod = new QLineEdit(FrmMod);
    TxtPetrolMod = new QLineEdit(FrmMod);
    for (QLineEdit* title : {TxtGasMod, TxtPetrolMod}) {
        title->setReadOnly(true);
        title->setFrame(false);
        title->setStyleSheet(QStringLiteral("background: transparent"));
    }
    TxtPetrolMod->installEventFilter(this);
    Text1 = new QLineEdit(this);
    Text1->setGeometry(0, 0, 1, 1);

    FRM_RetCtrl = new QFrame(this);
    FRM_RetCtrl->setFrameShape(QFrame::Box);
    layout_.add(FRM_RetCtrl, ControlFramePlace);
    QWidget* f = FRM_RetCtrl;
    LblPlace = addLabel(f, {420, 60, 1550, 300});
    LblMul = addLabel(f, {1990, 60, 1600, 300});
    pointTable = new QTableWidget(8, 3, f);
    layout_.add(pointTable, {60, 390, 3570, 2190}, 8.0);
    pointTable->horizontalHeader()->hide();
    pointTable->verticalHeader()->hide();
    pointTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pointTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pointTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointTable->setSelectionMode(QAbstractItemView::NoSelection);
    pointTable->setFocusPolicy(Qt::NoFocus);
    pointTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pointTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? QString::number(r + 1) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            pointTable->setItem(r, c, item);
        }
    }
    connect(pointTable, &QTableWidget::cellClicked, this, [this](int row, int) { selectPoint(row + 1); });

    lbl_Correz = addLabel(f, {60, 2760, 1700, 420});
    CmdDown = addButton(f, QStringLiteral("\u25BC"), {1820, 2700, 820, 480});
    CmdUp = addButton(f, QStringLiteral("\u25B2"), {2740, 2700, 820, 480});
    lbl_Pivot = addLabel(f, {60, 3300, 1700, 420});
    CmdRight = addButton(f, QStringLiteral("\u25C4"), {1820, 3240, 820, 480});
    CmdLeft = addButton(f, QStringLiteral("\u25BA"), {2740, 3240, 820, 480});
    LblAlfa = addLabel(f, {60, 3840, 900, 420});
    TxtALfaPos = addLabel(f, {960, 3840, 820, 420}, true);
    CmdAlfaDown = addButton(f, QStringLiteral("-"), {1820, 3780, 820, 480});
    CmdAlfaUp = addButton(f, QStringLiteral("+"), {2740, 3780, 820, 480});
    LblOffset = addLabel(f, {60, 4380, 900, 420});
    TxtOffsetPos = addLabel(f, {960, 4380, 820, 420}, true);
    CmdOffsetDown = addButton(f, QStringLiteral("-"), {1820, 4320, 820, 480});
    CmdOffsetUp = addButton(f, QStringLiteral("+"), {2740, 4320, 820, 480});
    lbl_ResetRetta = addLabel(f, {60, 4920, 2600, 420});
    CmdReset = addButton(f, QStringLiteral("\u21BA"), {2740, 4860, 820, 480});
    CmdSwitch2Mappa = addButton(f, QString(), {60, 5460, 3500, 480});
    CmdTableComp = addButton(f, QString(), {60, 6100, 1130, 560});
    CmdAccelera = addButton(f, QString(), {1245, 6100, 1130, 560});
    CmdExtraInj = addButton(f, QString(), {2430, 6100, 1130, 560});
    for (QLabel* box : {TxtALfaPos, TxtOffsetPos})
        box->installEventFilter(this);

    connectRepeat(CmdUp, LineButton::Up);
    connectRepeat(CmdDown, LineButton::Down);
    connectRepeat(CmdLeft, LineButton::Left);
    connectRepeat(CmdRight, LineButton::Right);
    connectRepeat(CmdAlfaUp, LineButton::AlfaUp);
    connectRepeat(CmdAlfaDown, LineButton::AlfaDown);
    connectRepeat(CmdOffsetUp, LineButton::OffsetUp);
    connectRepeat(CmdOffsetDown, LineButton::OffsetDown);
    connect(CmdReset, &QAbstractButton::clicked, this, [this] { CmdReset_Click(); });
    connect(CmdSwitch2Mappa, &QAbstractButton::clicked, this, [this] { CmdSwitch2Mappa_Click(); });
    connect(CmdTableComp, &QAbstractButton::clicked, this, [this] { openCompensation(0); });
    connect(CmdAccelera, &QAbstractButton::clicked, this, [this] { openCompensation(2); });
    connect(CmdExtraInj, &QAbstractButton::clicked, this, [this] { openCompensation(3); });
    connect(FrmMod, &LinePlotWidget::labelClicked, this, [this](int i) {
        if (i >= 1)
            selectPoint(i);
    });

    repeatTimer_.setSingleShot(true);
    repeatTimer_.setTimerType(Qt::PreciseTimer);
    connect(&repeatTimer_, &QTimer::timeout, this, &FrmRetta::repeatTimeout);
    timer1_.setInterval(200);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    state_.forms.FrmRetta = this;

    // Load.
    layout_.apply(size());
    alignPointColumns();
    CaricaLingua();
    FrmMod->InizVarMod();
    DisponiMatriceModDefault(state_.map.CorrectionLineModel);
    PlottaMatricePuntiMod(false);
    AggiornaStatoPuntoMod();
    DrawAlphaReferenceLine();
    DeselezionaPuntiMod();
    timer1_.start();
    if (window() != this)
        window()->installEventFilter(this);
}

FrmRetta::~FrmRetta()
{
    static FrmRettaOps idle;
    if (state_.forms.FrmRetta == this)
        state_.forms.FrmRetta = &idle;
}

LvButton* FrmRetta::addButton(QWidget* parent, const QString& caption, const TwipsRect& place)
{
    auto* button = new LvButton(parent);
    button->setCaption(caption);
    layout_.add(button, place, 9.0);
    return button;
}

QLabel* FrmRetta::addLabel(QWidget* parent, const TwipsRect& place, bool box)
{
    auto* label = new QLabel(parent);
    label->setAlignment(box ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (box) {
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
    }
    layout_.add(label, place, 8.0);
    return label;
}

void FrmRetta::connectRepeat(LvButton* button, LineButton which)
{
    repeatButtons_[which] = button;
    connect(button, &QAbstractButton::pressed, this, [this, which] { buttonPressed(which); });
    connect(button, &QAbstractButton::released, this, [this, which] {
        if (held_ == which || !held_)
            buttonReleased(which);
    });
}

LvButton* FrmRetta::buttonOf(LineButton which) const
{
    return repeatButtons_.at(which);
}

QString FrmRetta::text(int entry) const
{
    return state_.language.LanguageDictionary.currentText(entry);
}

QString FrmRetta::decimal(double value, int decimals) const
{
    return nearest(value, decimals, state_.startup.DecimalSeparator);
}

// --- Model to screen --------------------------------------------------------

void FrmRetta::Ridisponi_TabMod()
{
    FrmMod->InizVarMod();
    // Right edge 60 twips inside the frame; just above the petrol axis, so the
    // scale labels under the axis stay readable.
    const int axisY = FrmMod->plotGeometry().y0 / 15;
    TxtPetrolMod->setGeometry(FrmMod->width() - 4 - 160, axisY - 22, 160, 20);
    TxtPetrolMod->setAlignment(Qt::AlignRight);
    TxtGasMod->setGeometry(FrmMod->plotGeometry().x0 / 15 + 4, 2, 200, 20);
    PlottaMatricePuntiMod(false);
    AggiornaStatoPuntoMod();
    DrawAlphaReferenceLine();
    FRM_RetCtrl->setEnabled(true);
    DisponiZonaDiMinimaAperura();
}

void FrmRetta::PlottaMatricePuntiMod(bool animated)
{
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    const LinePlotPlacement placement =
        placeLinePlot(FrmMod->plotGeometry(), state_.map.CorrectionLineTable, state_.map.CorrectionLineModel, deadTime);
    FrmMod->placeLine(placement, animated, [this] { WaitMicroseconds(AnimationWaitUs, state_.clock); });
}

void FrmRetta::DrawAlphaReferenceLine()
{
    const CorrectionLineModelData& model = state_.map.CorrectionLineModel;
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    const double base = (double(model.offset) + deadTime) / 1000.0;
    const LinePlotGeometry& g = FrmMod->plotGeometry();
    FrmMod->setReferenceLine(g.place(0.0, base), g.place(LineEndMs, LineEndMs * model.alpha / 128.0 + base));
}

void FrmRetta::DisponiZonaDiMinimaAperura()
{
    const qint32 minimumOpening = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 36);
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    const QString tooltip = QString::number(deadTime / 1000.0) + deadTimeTag_;
    FrmMod->setMinimumOpening(minimumOpeningBand(FrmMod->plotGeometry(), minimumOpening),
                              decimal(minimumOpening / 1000.0, 2) + minOpenTag_, tooltip);
}

void FrmRetta::AggiornaStatoPuntoMod()
{
    const CorrectionLineModelData& model = state_.map.CorrectionLineModel;
    for (int r = 0; r < 8; ++r) {
        const CorrectionLinePoint& point = model.points[r + 1];
        pointTable->item(r, 1)->setText(decimal(point.position * LineIndexMs, 2));
        const double d =
            roundHalfEven(point.position * LineIndexMs * (point.correction - model.alpha) / 128.0 * 100.0) / 100.0;
        pointTable->item(r, 2)->setText((d >= 0 ? QStringLiteral("+") : QString()) + decimal(d, 2));
    }
    TxtALfaPos->setText(decimal(model.alpha / 128.0, 3));
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    TxtOffsetPos->setText(decimal((double(model.offset) + deadTime) / 1000.0, 3));
}

void FrmRetta::VisualizzaPuntoInjTimeMod()
{
    advanceLivePlot(trail_, FrmMod->plotGeometry(), liveSampleOf(state_));
    const quint32 colour = compensationTableOn(state_) ? CompensatedMarkerColour : PlainMarkerColour;
    FrmMod->setLive(trail_, colour);
}

// --- Selection --------------------------------------------------------------

int FrmRetta::GetSelPunto() const
{
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        if (labelSelected_[i])
            return i;
    }
    return -1;
}

void FrmRetta::setSelection(const std::array<bool, CorrectionLinePointCount>& labels, QLabel* box)
{
    labelSelected_ = labels;
    selectedBox_ = box;
    paintSelection();
}

void FrmRetta::DeselezionaPuntiMod()
{
    setSelection({}, nullptr);
}

void FrmRetta::selectPoint(int index)
{
    if (index < 1 || index > 8)
        return;
    std::array<bool, CorrectionLinePointCount> labels {};
    labels[index] = true;
    setSelection(labels, nullptr);
}

void FrmRetta::selectAllWithBox(QLabel* box)
{
    std::array<bool, CorrectionLinePointCount> labels;
    labels.fill(true);
    setSelection(labels, box);
}

void FrmRetta::paintSelection()
{
    FrmMod->setLabelSelected(labelSelected_);
    const bool allPoints = selectedBox_ != nullptr;
    for (int r = 0; r < 8; ++r) {
        const bool selected = !allPoints && labelSelected_[r + 1];
        const QColor colour = fromWindowsColor(selected ? SelectedColour : PageBackColour);
        for (int c = 1; c < 3; ++c)
            pointTable->item(r, c)->setBackground(colour);
    }
    for (QLabel* box : {TxtALfaPos, TxtOffsetPos}) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, fromWindowsColor(box == selectedBox_ ? SelectedColour : PageBackColour));
        box->setPalette(pal);
    }
}

// --- Repeat buttons -----------------------------------------------------------

void FrmRetta::buttonPressed(LineButton button)
{
    schedule_.deadline = 0;
    if (isAlphaOrOffsetButton(button)) {
        DeselezionaPuntiMod();
        const bool alpha = button == LineButton::AlfaUp || button == LineButton::AlfaDown;
        selectAllWithBox(alpha ? TxtALfaPos : TxtOffsetPos);
    } else if (!lineButtonAcceptsSelection(button, GetSelPunto())) {
        return;
    }
    held_ = button;
    heldSelection_ = GetSelPunto();
    repeatDelay_ = LineFirstRepeatDelay;
    if (!applyLineStep(button, heldSelection_, state_.map.CorrectionLineModel))
        return;
    redrawAfterStep();
    repeatTimer_.start(repeatIntervalMs());
}

void FrmRetta::repeatTimeout()
{
    repeatDelay_ = nextLineRepeatDelay(repeatDelay_);
    repeatStep();
}

int FrmRetta::repeatIntervalMs() const
{
    return int(std::lround(repeatDelay_ * 1000.0));
}

void FrmRetta::repeatStep()
{
    if (!held_)
        return;
    // The press may have gone without a release: pointer away, button
    // disabled. That ends the repeat as a release does.
    const LvButton* button = buttonOf(*held_);
    if (!button->isDown() || !button->isEnabled() || !button->isVisible()) {
        endHoldAsRelease();
        return;
    }
    if (!applyLineStep(*held_, heldSelection_, state_.map.CorrectionLineModel))
        return;
    redrawAfterStep();
    repeatTimer_.start(repeatIntervalMs());
}

void FrmRetta::redrawAfterStep()
{
    PlottaMatricePuntiMod(false);
    AggiornaStatoPuntoMod();
    DrawAlphaReferenceLine();
}

void FrmRetta::buttonReleased(LineButton button)
{
    held_.reset();
    repeatTimer_.stop();
    schedule_.deadline = GetMicrosecondClock(state_.clock) + LineWriteDelayUs;
    if (isAlphaOrOffsetButton(button))
        DeselezionaPuntiMod();
}

void FrmRetta::endHoldAsRelease()
{
    if (held_)
        buttonReleased(*held_);
}

void FrmRetta::Timer1_Timer()
{
    const bool arrows = GetSelPunto() != -1;
    for (LvButton* b : {CmdDown, CmdUp, CmdRight, CmdLeft}) {
        if (b->isEnabled() != arrows)
            b->setEnabled(arrows);
    }
    if (lineWriteTick(schedule_, state_, GetMicrosecondClock(state_.clock)))
        FRM_RetCtrl->setEnabled(false);
}

// --- Other buttons ------------------------------------------------------------

void FrmRetta::CmdReset_Click()
{
    // A reset changes the map a pending write may be sending.
    if (state_.link.PendingRequest != 0)
        return;
    if (state_.prompts.showMessage(QStringLiteral(" "), resetQuestion_, UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    if (state_.link.PendingRequest != 0)
        return;
    const QString path = lineResetPresetPath(state_.edition, currentPresetPath(state_));
    if (!FileExists(path))
        return;
    MapData& map = state_.map;
    ReadMapFromFile(state_, path, map.FuelMap, map.CorrectionLineTable);
    CalcolaPuntiDaTabellaCorrezioni(state_);
    PlottaMatricePuntiMod(true);
    AggiornaStatoPuntoMod();
    DeselezionaPuntiMod();
    DrawAlphaReferenceLine();
    PostRequest(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_CORRECTION_LINE, true);
}

void FrmRetta::CmdSwitch2Mappa_Click()
{
    if (state_.link.PendingRequest != 0)
        return;
    const QString title = sessionCaption(state_, state_.session.SessionState == SessionStates::Offline);
    if (ignitionKeyOn(state_)) {
        state_.prompts.showMessage(title, text(KeyOnMessageEntry), UserPrompts::Icon::Information,
                                   UserPrompts::Buttons::Ok);
        return;
    }
    if (state_.prompts.showMessage(title, switchQuestion_, UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    switchCorrectionLineToMap(state_);
}

void FrmRetta::openCompensation(qint32 view)
{
    state_.forms.FrmCompensa->SetVisualizza(view);
    state_.forms.FrmCompensa->SetParito(Pages::CorrectionLine);
    state_.forms.MDIFrm->SelezioneScheda(Pages::Compensation);
}

void FrmRetta::SetCmdSwitch2MappaVisible(bool visible)
{
    CmdSwitch2Mappa->setVisible(visible);
}

// --- Texts, layout, keys ------------------------------------------------------

void FrmRetta::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int line = d.findEntry(QStringLiteral("[Frm_Retta]"), 0);
    const int lineBase = line >= 0 ? line : d.UboundVoci() + 1;
    const auto t = [&](int n) { return d.currentText(lineBase + n); };
    TxtGasMod->setText(t(1));
    TxtPetrolMod->setText(t(2));
    setFittedText(LblPlace, t(4));
    setFittedText(LblMul, t(5));
    setFittedText(LblAlfa, t(7));
    setFittedText(LblOffset, t(8));
    resetQuestion_ = t(9);
    switchQuestion_ = t(11);
    deadTimeTag_ = t(12);
    minOpenTag_ = t(13);
    setFittedText(CmdTableComp, t(15));
    setFittedText(lbl_ResetRetta, t(16));
    CmdReset->setToolTip(t(16));
    setFittedText(lbl_Correz, t(17));
    CmdDown->setToolTip(t(17));
    CmdUp->setToolTip(t(17));
    setFittedText(lbl_Pivot, t(18));
    CmdLeft->setToolTip(t(18));
    CmdRight->setToolTip(t(18));
    setFittedText(CmdSwitch2Mappa, t(20));
    CmdSwitch2Mappa->setToolTip(t(20));
    const int matrix = d.findEntry(QStringLiteral("[Frm_Matrix]"), 0);
    const int matrixBase = matrix >= 0 ? matrix : d.UboundVoci() + 1;
    setFittedText(CmdExtraInj, d.currentText(matrixBase + 10));
    setFittedText(CmdAccelera, d.currentText(matrixBase + 11));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// The row numbers stand left of the position header; the position and the
// correction columns each stand under their own header.
void FrmRetta::alignPointColumns()
{
    const int left = pointTable->x();
    const int numbers = std::max(1, LblPlace->x() - left);
    const int positions = std::max(1, LblMul->x() - LblPlace->x());
    pointTable->setColumnWidth(0, numbers);
    pointTable->setColumnWidth(1, positions);
    pointTable->setColumnWidth(2, std::max(1, pointTable->viewport()->width() - numbers - positions));
}

void FrmRetta::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
    alignPointColumns();
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            fitControlText(w);
    }
    Ridisponi_TabMod();
}

void FrmRetta::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (event->key() == Qt::Key_X && event->modifiers() == Qt::ControlModifier)
        FrmMod->toggleDots();
    else if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    else
        QWidget::keyReleaseEvent(event);
}

bool FrmRetta::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtPetrolMod && event->type() == QEvent::FocusIn)
        Text1->setFocus();
    if ((watched == TxtALfaPos || watched == TxtOffsetPos) && event->type() == QEvent::MouseButtonPress) {
        DeselezionaPuntiMod();
        selectAllWithBox(static_cast<QLabel*>(watched));
    }
    if (watched == window() && event->type() == QEvent::WindowDeactivate)
        endHoldAsRelease();
    return QWidget::eventFilter(watched, event);
}

void FrmRetta::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
