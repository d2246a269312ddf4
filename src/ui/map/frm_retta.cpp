/*
 * Draws the correction line as a plot beside a table of its eight points, and changes it with
 * buttons that repeat while held. Each step alters the line model in the program state and redraws
 * from it at once; releasing the button only sets a deadline, which the 200 ms timer passes to
 * lineWriteTick. The selection, one flag per label and perhaps a value box, decides what a step
 * acts on. Reset and the switch to the map ask the user first and do nothing while a request is
 * pending.
 */
#include "ui/map/frm_retta.h"

#include "config/map_file_readers.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "pages/map/line_plot_geometry.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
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

// Windows colours hold red in the lowest byte: 0x0080FF is red 255, green 128, blue 0, an orange.
constexpr quint32 PageBackColour = 0xFAD5C7;
constexpr quint32 SelectedColour = 0x0080FF;
constexpr quint32 PlainMarkerColour = 0xC00000;
constexpr quint32 CompensatedMarkerColour = 0x0080FF;
// Used with text(), which takes the index as it is, not counted from a section heading as the
// offsets of lineText are.
constexpr int KeyOnMessageEntry = 17;
// 40 ms, in microseconds: the wait handed to the plot for an animated redraw.
constexpr double AnimationWaitUs = 40000.0;

// The controls inside the control frame, twips from the frame's corner.
constexpr TwipsRect ControlFramePlace {8220, 105, 3690, 6795};
constexpr TwipsRect PlotPlace {60, 105, 8055, 6795};

QString nearest(double value, int decimals, const QString& separator)
{
    // An exact half goes to the even neighbour: 0.125 with two decimals becomes 12.5, then 12,
    // then 0.12. A value of 1.152 becomes 1.15, which binary holds a hair too low; cut down
    // without the nudge it would read 1.14.
    const double scale = std::pow(10.0, decimals);
    const double rounded = roundHalfEven(value * scale) / scale;
    // The fixed-point text cuts down; the nudge keeps a binary fraction just
    // below the rounded value from losing its last digit.
    return FormatFixedPoint(rounded + 1e-9, decimals, 1, separator);
}

// True as soon as one of the four compensation blocks has 1 in its last value but one. Blocks not
// in the list, or with fewer than two values, count as off.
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
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), timer1_(state.clock),
      repeatTimer_(state.clock)
{
    setObjectName(QStringLiteral("FrmRetta"));
    setBackground(fromWindowsColor(PageBackColour));
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();

    // Single shot because every step starts the timer again with its own delay, which lets the
    // pace change while the button is held.
    repeatTimer_.setSingleShot(true);
    repeatTimer_.setTimerType(Qt::PreciseTimer);
    connect(&repeatTimer_, &ProgramTimer::timeout, this, &FrmRetta::repeatTimeout);
    timer1_.setInterval(200);
    connect(&timer1_, &ProgramTimer::timeout, this, [this] { Timer1_Timer(); });
    slot_.hold(state_.forms.FrmRetta, this);

    // Load.
    designLayout().apply(size());
    // Needs the placed headers, so it follows the layout.
    alignPointColumns();
    CaricaLingua();
    // The plot's measures and the line model are set up before the plot, the table and the
    // reference line are drawn from them.
    FrmMod->InizVarMod();
    DisponiMatriceModDefault(state_.map.CorrectionLineModel);
    PlottaMatricePuntiMod(false);
    AggiornaStatoPuntoMod();
    DrawAlphaReferenceLine();
    DeselezionaPuntiMod();
    timer1_.start();
    // The top window is watched for losing activation, which ends a held button in eventFilter. A
    // page that is its own window gets no filter.
    if (window() != this)
        window()->installEventFilter(this);
}

// ---- building ----

namespace {

using F = FrmRetta;
using Row = DesignRow<F>;

// Offsets count from the section heading in the dictionary, so the same number means different
// texts in lineText and matrixText.
constexpr DesignText lineText(int offset) { return {"[Frm_Retta]", offset}; }
constexpr DesignText matrixText(int offset) { return {"[Frm_Matrix]", offset}; }

// The plot's axis titles stand where the plot's axes are.
Row axisTitle(const DesignSlot<F, QLineEdit>& slot, int entry)
{
    return edit(slot, {}).in("FrmMod").captionFrom(lineText(entry)).placedByForm();
}

Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect)
{
    return label(slot, rect, 8.0).aligned(Qt::AlignLeft | Qt::AlignVCenter).in("FRM_RetCtrl");
}

Row valueBox(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect)
{
    return label(slot, rect, 8.0, DesignFlags::Boxed | DesignFlags::Centre).in("FRM_RetCtrl");
}

Row key(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, const QString& glyph = {})
{
    return button(slot, rect, LvButton::Mode::Command, 0, 9.0).in("FRM_RetCtrl").showing(glyph);
}

} // namespace

QList<Row> FrmRetta::designTable()
{
    // The plot and the control frame come before the rows that are put inside them. The eight step
    // keys have no click here: finishControls connects their press and release instead.
    QList<Row> rows;
    rows << control<LinePlotWidget>(slot(&F::FrmMod, "FrmMod"), PlotPlace)
         << axisTitle(slot(&F::TxtGasMod, "TxtGasMod"), 1) << axisTitle(slot(&F::TxtPetrolMod, "TxtPetrolMod"), 2)
         << edit(slot(&F::Text1, "Text1"), {}).placedByForm()
         << control<QFrame>(slot(&F::FRM_RetCtrl, "FRM_RetCtrl"), ControlFramePlace)
         << caption(slot(&F::LblPlace, "LblPlace"), {420, 60, 1550, 300}).captionFrom(lineText(4))
         << caption(slot(&F::LblMul, "LblMul"), {1990, 60, 1600, 300}).captionFrom(lineText(5))
         << control<QTableWidget>(slot(&F::pointTable, "pointTable"), {60, 390, 3570, 2190}, 8.0).in("FRM_RetCtrl")
         << caption(slot(&F::lbl_Correz, "lbl_Correz"), {60, 2760, 1700, 420}).captionFrom(lineText(17))
         << key(slot(&F::CmdDown, "CmdDown"), {1820, 2700, 820, 480}, QStringLiteral("\u25BC"))
         << key(slot(&F::CmdUp, "CmdUp"), {2740, 2700, 820, 480}, QStringLiteral("\u25B2"))
         << caption(slot(&F::lbl_Pivot, "lbl_Pivot"), {60, 3300, 1700, 420}).captionFrom(lineText(18))
         << key(slot(&F::CmdRight, "CmdRight"), {1820, 3240, 820, 480}, QStringLiteral("\u25C4"))
         << key(slot(&F::CmdLeft, "CmdLeft"), {2740, 3240, 820, 480}, QStringLiteral("\u25BA"))
         << caption(slot(&F::LblAlfa, "LblAlfa"), {60, 3840, 900, 420}).captionFrom(lineText(7))
         << valueBox(slot(&F::TxtALfaPos, "TxtALfaPos"), {960, 3840, 820, 420})
         << key(slot(&F::CmdAlfaDown, "CmdAlfaDown"), {1820, 3780, 820, 480}, QStringLiteral("-"))
         << key(slot(&F::CmdAlfaUp, "CmdAlfaUp"), {2740, 3780, 820, 480}, QStringLiteral("+"))
         << caption(slot(&F::LblOffset, "LblOffset"), {60, 4380, 900, 420}).captionFrom(lineText(8))
         << valueBox(slot(&F::TxtOffsetPos, "TxtOffsetPos"), {960, 4380, 820, 420})
         << key(slot(&F::CmdOffsetDown, "CmdOffsetDown"), {1820, 4320, 820, 480}, QStringLiteral("-"))
         << key(slot(&F::CmdOffsetUp, "CmdOffsetUp"), {2740, 4320, 820, 480}, QStringLiteral("+"))
         << caption(slot(&F::lbl_ResetRetta, "lbl_ResetRetta"), {60, 4920, 2600, 420}).captionFrom(lineText(16))
         << key(slot(&F::CmdReset, "CmdReset"), {2740, 4860, 820, 480}, QStringLiteral("\u21BA"))
                .onClick(&F::CmdReset_Click)
         << key(slot(&F::CmdSwitch2Mappa, "CmdSwitch2Mappa"), {60, 5460, 3500, 480})
                .captionFrom(lineText(20))
                .onClick(&F::CmdSwitch2Mappa_Click)
         << key(slot(&F::CmdTableComp, "CmdTableComp"), {60, 6100, 1130, 560})
                .captionFrom(lineText(15))
                .onClick([](F& form) { form.openCompensation(0); })
         << key(slot(&F::CmdAccelera, "CmdAccelera"), {1245, 6100, 1130, 560})
                .captionFrom(matrixText(11))
                .onClick([](F& form) { form.openCompensation(2); })
         << key(slot(&F::CmdExtraInj, "CmdExtraInj"), {2430, 6100, 1130, 560})
                .captionFrom(matrixText(10))
                .onClick([](F& form) { form.openCompensation(3); });
    return rows;
}

// What the rows cannot say: the read-only axis titles, the one-pixel focus
// target, the point table's cells, the value boxes' fill, the key tips and
// the hold-to-repeat keys.
void FrmRetta::finishControls()
{
    for (QLineEdit* title : {TxtGasMod, TxtPetrolMod}) {
        title->setReadOnly(true);
        title->setFrame(false);
        title->setStyleSheet(QStringLiteral("background: transparent"));
    }
    // The filter passes the focus on to Text1 as soon as this title gets it.
    TxtPetrolMod->installEventFilter(this);
    // Takes the focus from the petrol title; never seen, at any size.
    Text1->setGeometry(0, 0, 1, 1);
    FRM_RetCtrl->setFrameShape(QFrame::Box);

    pointTable->setRowCount(8);
    pointTable->setColumnCount(3);
    pointTable->horizontalHeader()->hide();
    pointTable->verticalHeader()->hide();
    pointTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pointTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    pointTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pointTable->setSelectionMode(QAbstractItemView::NoSelection);
    pointTable->setFocusPolicy(Qt::NoFocus);
    pointTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pointTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A hidden table's viewport keeps its old width until the table shows.
    pointTable->viewport()->installEventFilter(this);
    // All items are made once here. Later code changes their text and background through item(),
    // which would return null for a cell left without one.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? QString::number(r + 1) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            pointTable->setItem(r, c, item);
        }
    }
    // Table rows count from 0 and line points from 1: a click on the first row selects point 1.
    connect(pointTable, &QTableWidget::cellClicked, this, [this](int row, int) { selectPoint(row + 1); });
    for (QLabel* box : {TxtALfaPos, TxtOffsetPos}) {
        // Without the fill, the window colour that paintSelection sets in the palette would not
        // show. A label has no click signal, so the filter catches the mouse press.
        box->setAutoFillBackground(true);
        box->installEventFilter(this);
    }

    // The tips share their entries with visible captions; entry 17, for example, is also the text
    // of lbl_Correz. Adding them to captions_ lets a language change reload them too.
    const std::pair<QWidget*, int> tips[] {{CmdReset, 16}, {CmdDown, 17},  {CmdUp, 17},
                                           {CmdLeft, 18},  {CmdRight, 18}, {CmdSwitch2Mappa, 20}};
    for (const auto& [control, entry] : tips) {
        DesignText tip = lineText(entry);
        tip.toolTip = true;
        captions_.add(control, tip);
    }

    connectRepeat(CmdUp, LineButton::Up);
    connectRepeat(CmdDown, LineButton::Down);
    connectRepeat(CmdLeft, LineButton::Left);
    connectRepeat(CmdRight, LineButton::Right);
    connectRepeat(CmdAlfaUp, LineButton::AlfaUp);
    connectRepeat(CmdAlfaDown, LineButton::AlfaDown);
    connectRepeat(CmdOffsetUp, LineButton::OffsetUp);
    connectRepeat(CmdOffsetDown, LineButton::OffsetDown);
    connect(FrmMod, &LinePlotWidget::labelClicked, this, [this](int i) {
        // Label 0 cannot be selected on its own.
        if (i >= 1)
            selectPoint(i);
    });
}

void FrmRetta::connectRepeat(LvButton* button, LineButton which)
{
    repeatButtons_[which] = button;
    connect(button, &QAbstractButton::pressed, this, [this, which] { buttonPressed(which); });
    connect(button, &QAbstractButton::released, this, [this, which] {
        // The release of a button that another press has replaced is ignored. With nothing held it
        // still counts: a refused press has already cleared the write deadline, and this release
        // sets it again.
        if (held_ == which || !held_)
            buttonReleased(which);
    });
}

LvButton* FrmRetta::buttonOf(LineButton which) const
{
    // Valid only for buttons registered through connectRepeat.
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
    // Renews the plot's measures first; the title places and all drawing below depend on them.
    FrmMod->InizVarMod();
    // Right edge 60 twips inside the frame; just above the petrol axis, so the
    // scale labels under the axis stay readable.
    const int axisY = FrmMod->plotGeometry().y0 / 15;
    // On a plot 500 pixels wide the title runs from 336 to 496. Its top is 22 pixels above the
    // axis and its height 20, which leaves two pixels between.
    TxtPetrolMod->setGeometry(FrmMod->width() - 4 - 160, axisY - 22, 160, 20);
    TxtPetrolMod->setAlignment(Qt::AlignRight);
    TxtGasMod->setGeometry(FrmMod->plotGeometry().x0 / 15 + 4, 2, 200, 20);
    PlottaMatricePuntiMod(false);
    AggiornaStatoPuntoMod();
    DrawAlphaReferenceLine();
    // Steps made from now on carry this connection, since buttonPressed takes it from shownFrom().
    drawnFrom(state_.link.Connected);
    // Ends the lock that Timer1_Timer sets when lineWriteTick reports true.
    FRM_RetCtrl->setEnabled(true);
    DisponiZonaDiMinimaAperura();
}

// A full redraw, so the new connection is recorded and the control frame enabled again as well.
void FrmRetta::showConnection() { Ridisponi_TabMod(); }

void FrmRetta::PlottaMatricePuntiMod(bool animated)
{
    // The placement is worked out in full before the plot moves, so waits between animation steps
    // do not change where this line ends up.
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    const LinePlotPlacement placement =
        placeLinePlot(FrmMod->plotGeometry(), state_.map.CorrectionLineTable, state_.map.CorrectionLineModel, deadTime);
    FrmMod->placeLine(placement, animated, [this] { WaitMicroseconds(AnimationWaitUs, state_.clock); });
}

// Draws the straight line that alpha and offset alone give. Alpha is in 128ths: 160 is a slope of
// 1.25. Offset and dead time are added and divided by 1000, so 200 and 300 lift the line by 0.5 ms
// at its start.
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
    // The opening is shown in thousandths with two decimals, so 2500 reads 2.50 with a point as
    // separator. The dead time goes into the tooltip with no fixed number of decimals: 300 reads
    // 0.3.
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
        // The table leaves out point 0: row 0 shows point 1 and row 7 shows point 8.
        const CorrectionLinePoint& point = model.points[r + 1];
        pointTable->item(r, 1)->setText(decimal(point.position * LineIndexMs, 2));
        // The distance in ms between the point and the alpha line. At 4 ms with correction 136 and
        // alpha 128 it is 4 * 8 / 128 = 0.25, shown as +0.25. Rounding comes before the sign is
        // chosen, so -0.004 shows as +0.00.
        const double d =
            roundHalfEven(point.position * LineIndexMs * (point.correction - model.alpha) / 128.0 * 100.0) / 100.0;
        pointTable->item(r, 2)->setText((d >= 0 ? QStringLiteral("+") : QString()) + decimal(d, 2));
    }
    TxtALfaPos->setText(decimal(model.alpha / 128.0, 3));
    const qint32 deadTime = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, 0);
    // The same sum that lifts the reference line, so box and plot agree.
    TxtOffsetPos->setText(decimal((double(model.offset) + deadTime) / 1000.0, 3));
}

// trail_ lives on between calls, and each call advances it with the newest sample. The marker
// takes its second colour while a compensation table is on.
void FrmRetta::VisualizzaPuntoInjTimeMod()
{
    advanceLivePlot(trail_, FrmMod->plotGeometry(), liveSampleOf(state_));
    const quint32 colour = compensationTableOn(state_) ? CompensatedMarkerColour : PlainMarkerColour;
    FrmMod->setLive(trail_, colour);
}

// --- Selection --------------------------------------------------------------

int FrmRetta::GetSelPunto() const
{
    // Gives the first selected index: 1 to 8 for a single point, 0 when the whole line is
    // selected, -1 when nothing is. Callers must therefore compare with -1 and not test for zero.
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        if (labelSelected_[i])
            return i;
    }
    return -1;
}

// Labels and box are changed together here and repainted at once; setting one without the other
// would leave the plot, the table and the boxes showing different selections.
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
    // Covers callers that pass an index straight from a click; outside 1 to 8 the selection stays
    // as it was.
    if (index < 1 || index > 8)
        return;
    std::array<bool, CorrectionLinePointCount> labels {};
    labels[index] = true;
    setSelection(labels, nullptr);
}

void FrmRetta::selectAllWithBox(QLabel* box)
{
    std::array<bool, CorrectionLinePointCount> labels;
    // Includes label 0, which is how GetSelPunto comes to return 0 for the whole line.
    labels.fill(true);
    setSelection(labels, box);
}

void FrmRetta::paintSelection()
{
    FrmMod->setLabelSelected(labelSelected_);
    // With a box selected every label is set, yet the table rows stay plain and the box alone is
    // coloured. Column 0, the row numbers, is not repainted.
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
    // Holds back a write still waiting from an earlier release, so a line that is being changed
    // again is not sent halfway. This happens even if the press is then refused.
    schedule_.deadline = 0;
    if (isAlphaOrOffsetButton(button)) {
        // Alpha and offset act on the whole line, so they replace the selection; the other buttons
        // need one they accept.
        DeselezionaPuntiMod();
        const bool alpha = button == LineButton::AlfaUp || button == LineButton::AlfaDown;
        selectAllWithBox(alpha ? TxtALfaPos : TxtOffsetPos);
    } else if (!lineButtonAcceptsSelection(button, GetSelPunto())) {
        return;
    }
    held_ = button;
    // The selection and the connection are fixed at the press. Repeats go on with the same point
    // even if the selection changes meanwhile.
    heldSelection_ = GetSelPunto();
    schedule_.madeFrom = shownFrom();
    repeatDelay_ = LineFirstRepeatDelay;
    // A refused step starts no repeat, but held_ stays set, so the release is handled as usual.
    if (!applyLineStep(button, heldSelection_, state_.map.CorrectionLineModel))
        return;
    redrawAfterStep();
    repeatTimer_.start(repeatIntervalMs());
}

void FrmRetta::repeatTimeout()
{
    // The next delay is set before the step, because repeatStep starts the timer with it.
    repeatDelay_ = nextLineRepeatDelay(repeatDelay_);
    repeatStep();
}

int FrmRetta::repeatIntervalMs() const
{
    // The delay is kept in seconds: 0.25 becomes 250 ms.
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
    // A step that can go no further ends the repeat by not starting the timer again. The button
    // still counts as held, and its release sets the write deadline.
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
    // Counted from this release, so a quick series of presses moves the write on each time and
    // ends in one write of the final line.
    schedule_.deadline = GetMicrosecondClock(state_.clock) + LineWriteDelayUs;
    // The whole-line selection belongs to the press and goes with it. A selected point stays,
    // ready for the next press.
    if (isAlphaOrOffsetButton(button))
        DeselezionaPuntiMod();
}

void FrmRetta::endHoldAsRelease()
{
    // Does nothing when no button is held, so it can be called on each loss of activation.
    if (held_)
        buttonReleased(*held_);
}

void FrmRetta::Timer1_Timer()
{
    // The arrows follow the selection with up to 200 ms delay; buttonPressed therefore checks it
    // again for itself.
    const bool arrows = GetSelPunto() != -1;
    for (LvButton* b : {CmdDown, CmdUp, CmdRight, CmdLeft}) {
        if (b->isEnabled() != arrows)
            b->setEnabled(arrows);
    }
    // Once lineWriteTick reports true, the whole control frame is locked until Ridisponi_TabMod
    // enables it, which keeps the line from changing under the write.
    if (lineWriteTick(schedule_, state_, GetMicrosecondClock(state_.clock)))
        FRM_RetCtrl->setEnabled(false);
}

// --- Other buttons ------------------------------------------------------------

void FrmRetta::CmdReset_Click()
{
    // A reset changes the map a pending write may be sending.
    if (state_.link.PendingRequest != 0)
        return;
    // The question and the animated redraw let the session run: the line
    // asked about is the one shown now, and a connection made meanwhile
    // takes no reset of it.
    const ConnectedEcu madeFrom = shownFrom();
    if (state_.prompts.showMessage(QStringLiteral(" "), resetQuestion_, UserPrompts::Icon::Question,
                                   UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    // Asked a second time because a request may have been posted while the question was open.
    if (state_.link.PendingRequest != 0)
        return;
    // Said as the executor says it of any change made for an ECU no longer connected.
    if (shownFrom() != madeFrom) {
        showRequestFailure(state_, MadeForAnotherEcuEntry);
        return;
    }
    const QString path = lineResetPresetPath(state_.edition, currentPresetPath(state_));
    // Without a preset file the line stays as it is and nothing is sent.
    if (!FileExists(path))
        return;
    MapData& map = state_.map;
    ReadMapFromFile(state_, path, map.FuelMap, map.CorrectionLineTable);
    // The points are derived from the table just read, so this has to come before the plot and the
    // point table are drawn.
    CalcolaPuntiDaTabellaCorrezioni(state_);
    PlottaMatricePuntiMod(true);
    AggiornaStatoPuntoMod();
    DeselezionaPuntiMod();
    DrawAlphaReferenceLine();
    // Carries the connection noted before the question, not the present one, because the animated
    // redraw above may have let a new one in.
    PostRequest(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_CORRECTION_LINE, true, madeFrom);
}

void FrmRetta::CmdSwitch2Mappa_Click()
{
    if (state_.link.PendingRequest != 0)
        return;
    const QString title = sessionCaption(state_, state_.session.SessionState == SessionStates::Offline);
    // With the ignition on, the user is told so and the switch ends before the question is put.
    if (ignitionKeyOn(state_)) {
        state_.prompts.showMessage(title, text(KeyOnMessageEntry), UserPrompts::Icon::Information,
                                   UserPrompts::Buttons::Ok);
        return;
    }
    if (state_.prompts.showMessage(title, switchQuestion_, UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo)
        != UserPrompts::Answer::Yes)
        return;
    switchCorrectionLineToMap(state_, shownFrom());
}

void FrmRetta::openCompensation(qint32 view)
{
    // The view and the page of origin are set before the page is selected, so they are in place
    // when it comes up. The keys here ask for views 0, 2 and 3.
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
    captions_.load(d);
    const int line = d.findEntry(QStringLiteral("[Frm_Retta]"), 0);
    // If the section is missing, the base lies one past the last entry, so an offset cannot land
    // on a text of another section.
    const int lineBase = line >= 0 ? line : d.UboundVoci() + 1;
    const auto t = [&](int n) { return d.currentText(lineBase + n); };
    // The question and tag texts are kept in members because they are needed long after loading,
    // by the click handlers and the plot's redraw.
    resetQuestion_ = t(9);
    switchQuestion_ = t(11);
    deadTimeTag_ = t(12);
    minOpenTag_ = t(13);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// The row numbers stand left of the position header; the position and the
// correction columns each stand under their own header.
void FrmRetta::alignPointColumns()
{
    // At the design places the widths are 420 - 60 = 360 and 1990 - 420 = 1570 twips, and the last
    // column gets what is left of the viewport. Each is at least one pixel, whatever the layout
    // gives.
    const int left = pointTable->x();
    const int numbers = std::max(1, LblPlace->x() - left);
    const int positions = std::max(1, LblMul->x() - LblPlace->x());
    pointTable->setColumnWidth(0, numbers);
    pointTable->setColumnWidth(1, positions);
    pointTable->setColumnWidth(2, std::max(1, pointTable->viewport()->width() - numbers - positions));
}

void FrmRetta::afterPlacing()
{
    // The plot is drawn from measures of its present size, so each placing needs a full redraw and
    // not just moved controls.
    alignPointColumns();
    Ridisponi_TabMod();
}

void FrmRetta::keyReleaseEvent(QKeyEvent* event)
{
    // Holding a key down sends repeated releases; acting on them would toggle the dots over and
    // over.
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The modifiers must be Ctrl alone: Ctrl+Shift+X goes to the base class.
    if (event->key() == Qt::Key_X && event->modifiers() == Qt::ControlModifier)
        FrmMod->toggleDots();
    else if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    else
        QWidget::keyReleaseEvent(event);
}

bool FrmRetta::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: no branch returns early, so each event still reaches its control.
    if (watched == TxtPetrolMod && event->type() == QEvent::FocusIn)
        Text1->setFocus();
    if ((watched == TxtALfaPos || watched == TxtOffsetPos) && event->type() == QEvent::MouseButtonPress) {
        DeselezionaPuntiMod();
        selectAllWithBox(static_cast<QLabel*>(watched));
    }
    // The last column's width depends on the viewport, so it is worked out again when the viewport
    // gets its real size.
    if (watched == pointTable->viewport() && event->type() == QEvent::Resize)
        alignPointColumns();
    // A button held while the window loses activation might get no release, so the hold is ended
    // here and its write scheduled.
    if (watched == window() && event->type() == QEvent::WindowDeactivate)
        endHoldAsRelease();
    return QWidget::eventFilter(watched, event);
}

void FrmRetta::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 1));
    // One pixel less each way keeps the right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
