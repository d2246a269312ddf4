/*
 * Shows the error list with its states and flags, the service counters with their reset buttons,
 * and the way into the installer log. The rows and what a click in the grid means are held by
 * page_; the form copies them into the grid, where row 0 is the header and row r shows entry r -
 * 1. Changes to the service figures become patches that are posted as a write of block 2.
 * SuppressServiceClicks keeps the form's own changes to the service lists from being taken for a
 * user's choice.
 */
#include "ui/diagnosis/frm_error.h"

#include "pages/diagnosis/service_counters.h"
#include "lang/cls_lingue.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "shell/page_table.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/diagnosis/frm_archiviodatiinstallatore.h"
#include "ui/startup/form_helpers.h"
#include "forms/mdi_frm_ops.h"
#include "ui/pictures/svg_picture.h"
#include "ui/looks/looks.h"
#include "ui/controls/plain_text.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

constexpr int Columns = 9;
// Column widths in thousandths of the grid's width.
constexpr int ColumnUnits[Columns] {95, 265, 190, 190, 0, 0, 0, 90, 90};
constexpr RgbColor White {255, 255, 255};
constexpr RgbColor Black {0, 0, 0};
constexpr RgbColor FirstStateBack {181, 181, 181};
constexpr RgbColor SecondStateBack {255, 176, 112};
constexpr double MinimumGridPoints = 11.0;

// Takes red from the highest of the three bytes: 0xFFB070 gives 255, 176, 112.
QColor rgb(quint32 v) { return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

}

FrmError::FrmError(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), page_(state)
{
    setObjectName(QStringLiteral("FrmError"));
    setFocusPolicy(Qt::StrongFocus);
    setBackground(QColor(221, 221, 221));
    pctOn_ = svgPicture(QStringLiteral("flag_green"));
    pctOff_ = svgPicture(QStringLiteral("flag_off"));
    pctBackOn_ = svgPicture(QStringLiteral("flag_blue"));
    pctBackOff_ = svgPicture(QStringLiteral("flag_off"));
    // RichiediAggiornamentoErrori goes through this callable, so how the viewer is opened can be
    // changed without touching the request code.
    openViewer_ = [this] { openInstallerLog(); };
    buildDesign(*this, designLayout(), designTable());
    // Creates grid_, which CaricaLingua and the later refreshes use without a test, so it must
    // stay between buildDesign and those calls.
    finishControls();
    slot_.hold(state_.forms.FrmError, this);

    CaricaLingua();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    placeControls();
}

// Out of line, where the grid adapter is a complete type.
FrmError::~FrmError() = default;

namespace {

using F = FrmError;
using Row = DesignRow<F>;

// The rows' texts are bold Comic Sans at 9.75 points.
template <class R>
R rowFont(R row)
{
    // Takes the row by value and moves it out again, so it can wrap a row of whatever control type
    // and the call can be chained further.
    row.look.points = 9.75;
    row.look.flags |= DesignFlags::Bold;
    return std::move(row.inFamily(QStringLiteral("Comic Sans MS")));
}

Row caption(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect)
{
    return rowFont(label(slot, rect)).aligned(Qt::AlignRight | Qt::AlignVCenter);
}

Row figureBox(const DesignSlot<F, QLineEdit>& slot, const TwipsRect& rect) { return rowFont(edit(slot, rect)); }

Row serviceButton(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, void (F::*click)())
{
    return rowFont(button(slot, rect, LvButton::Mode::Command, 20, 9.75)).onClick(click);
}

Row serviceList(const DesignSlot<F, QComboBox>& slot, const TwipsRect& rect)
{
    // Made as a LazyDropDownCombo but kept in a plain QComboBox slot, so the rest of the form uses
    // only the standard interface.
    return rowFont(control<LazyDropDownCombo>(slot, rect, 9.75));
}

Row frame(const TwipsRect& rect, std::optional<QColor> fill, const QColor& outline, int pixels)
{
    // A fill means one of the rounded panels; without one it is the plain outline around the page.
    const auto kind = fill ? DashboardShape::Kind::RoundedRectangle : DashboardShape::Kind::Rectangle;
    return shape(unnamed<F, DashboardShape>(), rect, kind, fill, outline, pixels);
}

} // namespace

// CmbService and CmbServiceLOW have the same rectangle on purpose: applyPageGates shows one of
// them, depending on the access level.
QList<Row> FrmError::designTable()
{
    return {
        frame({0, 0, 12000, 7000}, std::nullopt, QColor(153, 153, 153), 3),
        frame({180, 180, 11655, 4515}, QColor(151, 165, 202), Qt::black, 2),
        frame({10440, 4320, 915, 915}, QColor(199, 213, 250), Qt::black, 2),
        frame({180, 4860, 11655, 2055}, Qt::white, Qt::black, 2),
        control<QTableWidget>(slot(&F::GrdErr, "GrdErr"), {540, 540, 10920, 3615}).flagged(DesignFlags::LaidOutOnly),
        rowFont(button(slot(&F::CmdErrInjCanc, "CmdErrInjCanc"), {420, 4140, 2235, 510}, LvButton::Mode::Command, 0,
                       9.75))
            .onClick([](F& form) { form.page_.clickClear(form.shownFrom()); }),
        button(slot(&F::cmd_history, "cmd_history"), {10500, 4380, 795, 795}, LvButton::Mode::Command, 36)
            .onClick([](F& form) { form.page_.clickHistory(); }),

        rowFont(edit(slot(&F::LblTitolo, "LblTitolo"), {2880, 4980, 6255, 375})),
        caption(slot(&F::LblTGas, "LblTGas"), {360, 5400, 3255, 435}),
        figureBox(slot(&F::TxtTGas, "TxtTGas"), {3780, 5400, 1095, 435}),
        serviceButton(slot(&F::CmdTGas, "CmdTGas"), {5040, 5400, 795, 435}, &F::CmdTGas_Click),
        caption(slot(&F::LblTPetrol, "LblTPetrol"), {360, 5880, 3255, 435}),
        figureBox(slot(&F::TxtTPetrol, "TxtTPetrol"), {3780, 5880, 1095, 435}),
        serviceButton(slot(&F::CmdTPetrol, "CmdTPetrol"), {5040, 5880, 795, 435}, &F::CmdTPetrol_Click),
        caption(slot(&F::LblToService, "LblToService"), {6120, 5400, 3315, 435}),
        figureBox(slot(&F::TxtToService, "TxtToService"), {9600, 5400, 1095, 435}),
        serviceButton(slot(&F::CmdToService, "CmdToService"), {10860, 5400, 795, 435}, &F::CmdToService_Click),
        caption(slot(&F::LblService, "LblService"), {6120, 5880, 3315, 435}),
        serviceList(slot(&F::CmbService, "CmbService"), {9600, 5895, 2055, 405}),
        serviceList(slot(&F::CmbServiceLOW, "CmbServiceLOW"), {9600, 5895, 2055, 405}),
    };
}

// What the rows cannot say: the error grid, the pictures, the figure boxes'
// look and the service lists' picks.
void FrmError::finishControls()
{
    // The grid only displays. Neither editing nor selecting is possible, and clicks are picked up
    // through cellClicked below.
    GrdErr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdErr->setSelectionMode(QAbstractItemView::NoSelection);
    grid_ = std::make_unique<GridAdapter>(GrdErr);
    grid_->setFixed(1, 0);
    // Header plus one row, a placeholder until fillRows knows the length of the list.
    grid_->setSize(2, Columns);
    // The list is longer than the grid: its lower rows are reached by scrolling.
    GrdErr->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(GrdErr, &QTableWidget::cellClicked, this, [this](int r, int c) { GrdErr_Click(r, c); });
    cmd_history->setPicture(svgPicture(QStringLiteral("history")));
    // The frames are sent to the back so that their fills do not cover the controls standing on
    // them.
    for (QObject* o : children())
        if (auto* shape = qobject_cast<DashboardShape*>(o))
            shape->lower();

    LblTitolo->setReadOnly(true);
    LblTitolo->setFrame(false);
    LblTitolo->setAlignment(Qt::AlignCenter);
    // The title is a read-only line edit that can hold the focus; AggiornaVisualizzazioni moves
    // the focus here, away from the service lists.
    LblTitolo->setFocusPolicy(Qt::StrongFocus);
    giveLook(*LblTitolo, Look::WhiteBox);
    for (QLineEdit* box : {TxtTGas, TxtTPetrol, TxtToService}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, rgb(ServiceBoxColour));
        box->setPalette(pal);
    }
    for (LvButton* b : {CmdTGas, CmdTPetrol, CmdToService})
        b->setPicture(svgPicture(QStringLiteral("counter_reset")));
    for (QComboBox* box : {CmbService, CmbServiceLOW}) {
        giveLook(*box, Look::PlainList);
        // This signal also fires when code changes the index, clears the list or fills it. Each
        // such place in the form must set SuppressServiceClicks first, or it could post a write to
        // the ECU.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box](int index) { serviceChosen(box, index); });
    }
    TxtToService->setFocusPolicy(Qt::NoFocus); // the focus goes on to the button
}

void FrmError::afterPlacing()
{
    // The grid's font follows the width but never drops below 11 points.
    const double ratio = double(width()) * 15.0 / DesignWidth;
    QFont f = GrdErr->font();
    // At the design width 9.75 points round to 10 and are raised to 11; at one and a half times
    // that width 14.625 rounds to 15.
    f.setPointSizeF(std::max(MinimumGridPoints, roundHalfEven(9.75 * ratio)));
    grid_->setGridFont(f);
    // Two pixels are left out for the grid's border, so that the columns are shared out over the
    // inner width.
    const int gridWidth = GrdErr->viewport()->width() > 0 ? GrdErr->width() - 2 : GrdErr->width();
    for (int c = 0; c < Columns; ++c) {
        const bool flag = c >= ErrorColumn::SecondFlag;
        // The units are thousandths: 90 of them in a grid 800 pixels wide give 72 pixels. Below
        // the standard access level the columns from SecondFlag on count as zero.
        const int units = flag && state_.shell.AccessLevel < AccessLevelStandard ? 0 : ColumnUnits[c];
        GrdErr->setColumnWidth(c, int(roundHalfEven(double(gridWidth) * units / 1000.0)));
        // Setting the width to zero is not enough, because a header can enforce a minimum section
        // size. Hiding the column makes sure it is gone, and clearing the flag brings it back when
        // the access level rises.
        GrdErr->setColumnHidden(c, units == 0);
    }
    // Must follow the new font and widths, since the fitting depends on both.
    grid_->refitTexts();
}

void FrmError::keyReleaseEvent(QKeyEvent* event)
{
    // Escape is used up here and leads to the start menu; other keys go to the base class.
    if (event->key() == Qt::Key_Escape) {
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void FrmError::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const ErrorPageTexts t = readErrorPageTexts(d, d.IdLingua());
    LblTitolo->setText(t.title);
    setFittedText(LblTGas, t.gasCaption);
    setFittedText(LblTPetrol, t.petrolCaption);
    setFittedText(LblService, t.serviceCaption);
    setFittedText(LblToService, t.toServiceCaption);
    for (LvButton* b : {CmdTGas, CmdTPetrol, CmdToService})
        setPlainToolTip(*b, t.buttonTip);
    // The captions above are renewed on each call, but the grid, its headers, the clear button and
    // the font only when the rows were really rebuilt.
    if (page_.rebuildRows()) {
        fillRows();
        // The three state columns, 4 to 6, get no header because they have no width.
        for (int c = 0; c < 4; ++c)
            grid_->setTextMatrix(0, c, t.headers[c]);
        grid_->setTextMatrix(0, ErrorColumn::FirstFlag, t.firstFlagHeader);
        grid_->setTextMatrix(0, ErrorColumn::SecondFlag, t.secondFlagHeader);
        CmdErrInjCanc->setCaption(t.clearCaption);
        ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    }
}

void FrmError::fillRows()
{
    // Drawing is held back until all cells are written, so the grid does not repaint for each one.
    // Every path from here must reach the matching setRedraw(true).
    grid_->setRedraw(false);
    const QList<ErrorRow>& rows = page_.rows();
    // At least one data row is kept under the header even for an empty list: no entries give 2
    // rows, 30 entries give 31. The spare row is hidden below.
    grid_->setSize(int(std::max<qsizetype>(rows.size(), 1)) + 1, Columns);
    for (int r = 1; r <= rows.size(); ++r) {
        const ErrorEntry& e = rows[r - 1].entry;
        grid_->setTextMatrix(r, ErrorColumn::Label, errorRowLabel(r));
        grid_->setTextMatrix(r, ErrorColumn::Name, e.name);
        // Rebuilt rows start without state texts; VisualizzaErrori fills these two columns later.
        grid_->setTextMatrix(r, ErrorColumn::First, QString());
        grid_->setTextMatrix(r, ErrorColumn::Second, QString());
        for (int s = 0; s < 3; ++s)
            grid_->setTextMatrix(r, 4 + s, e.states[s]);
        for (int c : {ErrorColumn::FirstFlag, ErrorColumn::SecondFlag, ErrorColumn::Name, ErrorColumn::Label})
            grid_->setCellColors(r, c, Black, White);
        grid_->setCellColors(r, ErrorColumn::First, Black, FirstStateBack);
        grid_->setCellColors(r, ErrorColumn::Second, Black, SecondStateBack);
        // A nameless entry is hidden, not left out, so grid rows and entries of page_ keep the
        // same numbers.
        GrdErr->setRowHidden(r, e.name.isEmpty());
    }
    if (rows.isEmpty())
        GrdErr->setRowHidden(1, true);
    grid_->setRedraw(true);
}

void FrmError::showConnection()
{
    // Comes first, so that VisualizzaErrori does not stop at its early return and writes the
    // states again for the new connection.
    page_.forgetShownStates();
    VisualizzaErrori();
    AggiornaAbilitazioni();
    AggiornaVisualizzazioni(true);
}

void FrmError::VisualizzaErrori()
{
    // False means there is nothing to draw, so the grid is left alone and does not flicker on a
    // routine refresh.
    if (!page_.showErrorStates())
        return;
    grid_->setRedraw(false);
    const QList<ErrorRow>& rows = page_.rows();
    for (int r = 1; r <= rows.size(); ++r) {
        grid_->setTextMatrix(r, ErrorColumn::First, rows[r - 1].first);
        grid_->setTextMatrix(r, ErrorColumn::Second, rows[r - 1].second);
    }
    grid_->setRedraw(true);
}

void FrmError::ClearErrori()
{
    // page_ clears its states first; the loop then copies the result, so grid and page_ agree.
    page_.clearStates();
    const QList<ErrorRow>& rows = page_.rows();
    for (int r = 1; r <= rows.size(); ++r) {
        grid_->setTextMatrix(r, ErrorColumn::First, rows[r - 1].first);
        grid_->setTextMatrix(r, ErrorColumn::Second, rows[r - 1].second);
    }
}

void FrmError::AggiornaAbilitazioni()
{
    grid_->setRedraw(false);
    const QList<ErrorRow>& rows = page_.rows();
    // Row visibility is settled before the loop, which reads isRowHidden to decide about pictures.
    // A list too short to have this row is skipped.
    if (rows.size() >= AdvancedErrorRow)
        GrdErr->setRowHidden(AdvancedErrorRow, !page_.rowVisible(AdvancedErrorRow));
    for (int r = 1; r <= rows.size(); ++r) {
        const std::optional<qint32> flags = page_.flags(r);
        const bool shown = flags && !GrdErr->isRowHidden(r) && state_.shell.AccessLevel >= AccessLevelStandard;
        // Bit 0x01 belongs to the first flag and bit 0x02 to the second, so a value of 2 shows the
        // first as off and the second as on. Where nothing may be shown, an empty pixmap removes
        // an earlier picture.
        grid_->setCellImage(r, ErrorColumn::FirstFlag, shown ? (*flags & 0x01 ? pctOn_ : pctOff_) : QPixmap());
        grid_->setCellImage(r, ErrorColumn::SecondFlag,
                            shown ? (*flags & 0x02 ? pctBackOn_ : pctBackOff_) : QPixmap());
    }
    grid_->setRedraw(true);
    drawnFrom(state_.link.Connected);
}

void FrmError::GrdErr_Click(int row, int column)
{
    // Row and column are passed on as the grid counts them, with the header as row 0. page_
    // decides what the click means and gets shownFrom() along with it.
    page_.clickGrid(row, column, shownFrom());
}

void FrmError::RichiediAggiornamentoErrori()
{
    // The request is made in any case; the viewer opens only if the result asks for it.
    if (page_.RichiediAggiornamentoErrori(shownFrom()).openViewer)
        openViewer_();
}

void FrmError::openInstallerLog()
{
    // The top-level window is needed, not this page: it is what gets disabled, and the viewer
    // enables that same window again.
    QWidget* main = window();
    // Not stored here, because the viewer deletes itself when closed.
    auto* viewer = new FrmArchivioDatiInstallatore(state_, main);
    viewer->show();
    viewer->AggiornaInfo();
    // Disabled last, when the viewer is already on screen to be closed again; the viewer has no
    // parent, so it stays usable.
    main->setEnabled(false);
}

// Both the Tag and the shown text must match before the work is skipped, so a text changed by
// other means is put right too.
void FrmError::setFigure(QLineEdit* box, const QString& text)
{
    // The box's Tag: only a changed figure is redrawn.
    if (box->property("Tag").toString() == text && box->text() == text)
        return;
    box->setProperty("Tag", text);
    box->setText(text);
}

void FrmError::AggiornaVisualizzazioni(bool Tutte)
{
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // If the block list is too short, an empty block takes its place, so the figures are still
    // worked out and no index goes out of range.
    const EcuBlock block2 = EcuBlockIndex::Settings < blocks.size() ? blocks[EcuBlockIndex::Settings] : EcuBlock {};
    const ServiceFigures f = serviceFigures(block2);
    setFigure(TxtTGas, f.gas);
    setFigure(TxtTPetrol, f.petrol);
    TxtToService->setText(f.toService);
    // Without a service interval the box keeps the colour it has; otherwise it switches between
    // the overdue and the normal colour.
    if (!f.noInterval) {
        QPalette pal = TxtToService->palette();
        pal.setColor(QPalette::Base, rgb(f.overdue ? ServiceOverdueColour : ServiceBoxColour));
        TxtToService->setPalette(pal);
    }
    // A call with false renews only the figures and leaves lists and focus alone, so it does not
    // disturb someone who is choosing an interval.
    if (!Tutte)
        return;
    // Selecting the stored interval below would otherwise count as a choice and be written
    // straight back to the ECU.
    SuppressServiceClicks = true;
    const qint32 interval = blockValueOr(block2, 9);
    for (QComboBox* list : {CmbService, CmbServiceLOW}) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        // Worked out for each list from its own items, because the same interval can stand at
        // different places in the two.
        list->setCurrentIndex(serviceIntervalSelection(items, interval));
    }
    // Focus is moved only when the page is on screen.
    if (isVisible())
        LblTitolo->setFocus();
    SuppressServiceClicks = false;
}

void FrmError::RiempiCmbSwtch(const QStringList& FileArr)
{
    const QString none = state_.language.LanguageDictionary.currentText(19);
    const std::pair<QComboBox*, QString> lists[] {{CmbService, QStringLiteral("[CmbService]")},
                                                  {CmbServiceLOW, QStringLiteral("[CmbServiceLOW]")}};
    // Clearing and filling change the current index too: adding items to an empty list selects the
    // first one.
    SuppressServiceClicks = true;
    for (const auto& [list, key] : lists) {
        // A list whose section gives no result keeps its items; the other list is still handled.
        const std::optional<QStringList> items = serviceIntervalItems(FileArr, key, none);
        if (!items)
            continue;
        list->clear();
        list->addItems(*items);
        // Undoes that automatic selection, so no interval appears chosen until
        // AggiornaVisualizzazioni finds the stored one.
        list->setCurrentIndex(-1);
    }
    SuppressServiceClicks = false;
}

void FrmError::applyPageGates(qint32 accessLevel, bool installerLogSupported)
{
    // There are three steps. At 4368 or below the caption and the three reset buttons are hidden;
    // at 4400 the caption and CmdToService appear, still with CmbServiceLOW; from 4420 on the gas
    // and petrol resets appear and CmbService takes the place of CmbServiceLOW.
    const bool full = accessLevel > 4419;
    CmdTGas->setVisible(full);
    CmdTPetrol->setVisible(full);
    CmbService->setVisible(full);
    LblService->setVisible(accessLevel > 4368);
    CmdToService->setVisible(accessLevel > 4368);
    CmbServiceLOW->setVisible(!full);
    cmd_history->setVisible(installerLogSupported);
}

void FrmError::postBlock2(const ParamPatch& patch)
{
    // The patch is stored by the function handed to stageAndPost, not beforehand. It replaces the
    // whole patch list, so one post carries exactly one change.
    stageAndPost(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_BLK2, true,
                 [&] { state_.requests.Block2Patches = {patch}; }, shownFrom());
}

void FrmError::serviceChosen(QComboBox* list, int index)
{
    // Ignores changes made by the form itself, and also a user's choice while another request is
    // pending.
    if (SuppressServiceClicks || state_.link.PendingRequest != 0)
        return;
    // Not each entry has to give a patch; without one nothing is sent.
    if (const std::optional<ParamPatch> patch = intervalChoicePatch(index, list->itemText(index)))
        postBlock2(*patch);
}

void FrmError::CmdTGas_Click()
{
    // A click while a request is pending is dropped, not queued, so it has to be repeated. The
    // other two buttons follow the same rule.
    if (state_.link.PendingRequest == 0)
        postBlock2(gasResetPatch());
}

void FrmError::CmdTPetrol_Click()
{
    if (state_.link.PendingRequest == 0)
        postBlock2(petrolResetPatch());
}

void FrmError::CmdToService_Click()
{
    // Parameter 9 is the service interval that AggiornaVisualizzazioni selects in the lists. It is
    // read at the moment of the click, so the restart uses the value now held in the blocks.
    if (state_.link.PendingRequest == 0)
        postBlock2(serviceRestartPatch(tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::Settings, 9)));
}
