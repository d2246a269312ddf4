/*
 * Builds and runs the scan tool window, whose content lives in a grid model, grid_, that showGrid
 * copies into the table widget. A button, key or field entry changes the model or sets a mark;
 * GestioneRichieste later turns one mark at a time into a posted request, and the services then
 * write back through grid(), gridChanged() and the message box methods. Load has to run before the
 * texts and tables are used, and loaded_ records that. Row and selection are kept in the model
 * too, so they must be read back from the widget before a redraw.
 */
#include "ui/scantool/frm_tester.h"

#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/request_gate.h"
#include "pages/scantool/monitored_pids.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr TwipsSize DesignSize {9555, 6135};
constexpr int GridLeft = 60;
constexpr int GridTop = 660;
// Height kept free under the grid, in twips. A window 6135 high leaves the grid 6135 - 660 - 570 =
// 4905.
constexpr int GridBottomRoom = 570;
constexpr quint32 WindowBack = 0xD8E9EC;
// In the byte order colourOf expects, 0x80FFFF is red FF, green FF and blue 80, a light yellow.
constexpr quint32 ShownViewBack = 0x80FFFF;
constexpr quint32 ReportButtonBack = 0xC0C0C0;
constexpr quint32 MessageFore = 0xE0E0E0;
constexpr quint32 MessageBack = 0x404040;
constexpr quint32 PlateColour = 0xE4B257;
constexpr quint32 TargetBack = 0xC0FFC0;
constexpr quint32 PriorityBack = 0xC0FFFF;
// How far the plate label reaches past the message label on each side, which makes it show as a
// thin border.
constexpr int FrameTwips = 15;
const QString ButtonFace = QStringLiteral("Arial");

// Colours are kept as &HBBGGRR values.
QColor colourOf(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Replaces the widget's whole style sheet, so a text colour set by an earlier call is lost unless
// it is given again.
void setBack(QWidget* widget, quint32 bgr, std::optional<quint32> fore = std::nullopt)
{
    QString style = QStringLiteral("background-color: %1;").arg(colourOf(bgr).name());
    if (fore)
        style += QStringLiteral(" color: %1;").arg(colourOf(*fore).name());
    // Qt may leave the background colour of a push button undrawn while its border is still the
    // native one, so buttons get a border of their own.
    if (qobject_cast<QPushButton*>(widget))
        style += QStringLiteral(" border: 1px solid #808080;");
    widget->setStyleSheet(style);
}

// None falls through to an empty icon. There is no default case, so a compiler can warn when a
// picture is added to the enum and forgotten here.
QIcon pictureIcon(ScanPicture picture)
{
    switch (picture) {
    case ScanPicture::On: return QIcon(svgPicture(QStringLiteral("scan_on")));
    case ScanPicture::Off: return QIcon(svgPicture(QStringLiteral("scan_off")));
    case ScanPicture::FixedOn: return QIcon(svgPicture(QStringLiteral("scan_fixed_on")));
    case ScanPicture::FixedOff: return QIcon(svgPicture(QStringLiteral("scan_fixed_off")));
    case ScanPicture::GroupClosed: return QIcon(svgPicture(QStringLiteral("group_closed")));
    case ScanPicture::GroupOpen: return QIcon(svgPicture(QStringLiteral("group_open")));
    case ScanPicture::None: break;
    }
    return {};
}

} // namespace

// buildDesign fills the control pointers that finishControls then uses, so the two can't change
// places. No tables are read here; that waits for the first Show.
FrmTester::FrmTester(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state),
      opener_([this](const QString& path) { return viewer_.OpenWithDefaultProgram(path); })
{
    connect(&viewer_, &DocumentViewer::noViewer, this,
            [this](const QString& path) { message(ScanReportNotShownText(path)); });
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setObjectName(QStringLiteral("FrmTester"));
    setBackground(colourOf(WindowBack));
    captions_ = buildDesign(*this, designLayout(), designTable());
    finishControls();
    hide();
}

// The window does not scale its controls: each keeps its design place, and
// the window's own layout stretches the grid and centres the message boxes
// on it. The buttons are made in the order of the Button ids.
QList<DesignRow<FrmTester>> FrmTester::designTable()
{
    using F = FrmTester;
    using namespace DesignFlags;
    struct ViewButton {
        Button which;
        const char* name;
        double left;
        std::optional<int> text; // of the window's dictionary section
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // get the form as their argument.
        void (*click)(F&);
    };
    static const ViewButton buttons[] = {
        {CmdSelPid, "CmdSelPid", 60, 0, [](F& f) { f.SelectScanView(ScanViewId::Selection); }},
        {CmdvalPid, "CmdvalPid", 1320, 1, [](F& f) { f.SelectScanView(ScanViewId::Pid); }},
        {CmdFreeze, "CmdFreeze", 2580, 2, [](F& f) { f.viewButtonClicked(CmdFreeze); }},
        {CmdError, "CmdError", 3840, 3, [](F& f) { f.viewButtonClicked(CmdError); }},
        {CmdVin, "CmdVin", 6360, 4, [](F& f) { f.viewButtonClicked(CmdVin); }},
        {CmdHide, "CmdHide", 5100, 26, [](F& f) { f.viewButtonClicked(CmdHide); }},
        {CmdClearMil, "CmdClearMil", 7620, 5, [](F& f) { f.clearMilClicked(); }},
        {Command1, "Command1", 8880, std::nullopt, [](F& f) { f.WriteReport(); }},
    };
    QList<DesignRow<F>> rows;
    for (const ViewButton& b : buttons) {
        // The button id is copied into the lambda, which runs when the row is built and not during
        // this loop.
        const DesignSlot<F, QPushButton> named {[which = b.which](F& f, QPushButton* w) { f.buttons_[which] = w; },
                                                QLatin1String(b.name)};
        // Command1 is the narrow one. The others are 1215 wide and start 1260 apart, so 45 twips
        // stay free between neighbours: 60 + 1215 = 1275, and the next begins at 1320.
        auto row = control<QPushButton>(named, {b.left, 60, b.which == Command1 ? 615.0 : 1215.0, 495}, 9)
                       .inFace(ButtonFace)
                       .flagged(Bold | FixedPlace)
                       .onClick(b.click);
        // Text n stands 1 + n entries after the section marker, the same count CaricaLingua uses:
        // CmdHide with 26 takes entry 27. Command1 has no text and shows the report picture
        // instead.
        if (b.text)
            row.captionFrom({"[FrmTestOBD]", 1 + *b.text, true});
        rows << row;
    }
    rows << control<QTableWidget>(slot(&F::gridWidget_, "GrdPid"), {GridLeft, GridTop, 9435, 5415}).flagged(FixedPlace)
         << label(slot(&F::txtPlate_, "TxtMsg1"), {2640, 2400, 3255, 795}, 0.0, Hidden | FixedPlace)
         << label(slot(&F::txtMsg_, "TxtMsg0"), {2640, 2520, 3255, 795}, 12, Bold | Centre | Wrap | Hidden | FixedPlace)
                .inFace(ButtonFace)
         << edit(slot(&F::txtTarget_, "TxtTarget"), {360, 5280, 3795, 285}, 0.0).flagged(Hidden | FixedPlace)
         << edit(slot(&F::txtPrio_, "TxtPrio"), {360, 5640, 3795, 285}, 0.0).flagged(Hidden | FixedPlace);
    return rows;
}

// What the rows cannot say: the colours, the report picture, the grid's
// settings and the keys the window watches on its grid and fields.
void FrmTester::finishControls()
{
    for (int b = 0; b < ButtonCount; ++b) {
        // A click must not take the keyboard focus from the grid, or Space would no longer reach
        // the row the user was on.
        buttons_[b]->setFocusPolicy(Qt::NoFocus);
        setBack(buttons_[b], b == Command1 ? ReportButtonBack : WindowBack);
    }
    buttons_[Command1]->setIcon(QIcon(svgPicture(QStringLiteral("report"))));
    buttons_[Command1]->setIconSize(QSize(24, 24));

    gridWidget_->horizontalHeader()->hide();
    gridWidget_->verticalHeader()->hide();
    gridWidget_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // rememberWidgetSelection looks at the first selected range alone, which is enough as long as
    // the selection is one connected block.
    gridWidget_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridWidget_->verticalHeader()->setDefaultSectionSize(twipsToPixels(255));
    // Key events arrive at the table itself but mouse events at its viewport, so the filter has to
    // sit on both.
    gridWidget_->installEventFilter(this);
    gridWidget_->viewport()->installEventFilter(this);

    // Text and background share one colour, so whatever setPlateText writes can't be read and the
    // label appears as a plain coloured frame.
    setBack(txtPlate_, PlateColour, PlateColour);
    setBack(txtMsg_, MessageBack, MessageFore);
    txtTarget_->setText(QStringLiteral("0"));
    setBack(txtTarget_, TargetBack);
    txtPrio_->setText(QStringLiteral("0"));
    setBack(txtPrio_, PriorityBack);
    for (QLineEdit* field : {txtTarget_, txtPrio_})
        field->installEventFilter(this);
}

// ---- loading and closing ----

void FrmTester::Show()
{
    // A window that is already loaded is just brought to the front and keeps its view, its marks
    // and its grid.
    if (!loaded_)
        Load();
    show();
    raise();
}

// Hides the window directly, without a close event, so the refusal in closeEvent while the window
// is disabled does not apply here.
void FrmTester::Unload()
{
    if (!isVisible())
        return;
    state_.session.ScanToolOpen = 0;
    loaded_ = false;
    hide();
}

// Redraws grid and fields from the present block first and then records the connection state they
// were drawn from, which mark() later attaches to a request.
void FrmTester::showConnection()
{
    if (!loaded_)
        return;
    RicaricaLaGrigllia();
    AggiornaVisualizzazione();
    drawnFrom(state_.link.Connected);
}

// Stores with the mark where the shown values came from. The request is posted on a later tick,
// when the connection may have changed, and GestioneRichieste passes this origin on.
void FrmTester::mark(ScanMark which) { NoteScanMarkOrigin(marks_, which, shownFrom()); }

QString FrmTester::lngFolder() const { return QDir(state_.startup.paths.RootFolder).filePath(QStringLiteral("lng")); }

QString FrmTester::selParPath() const
{
    return QDir(state_.startup.paths.RootFolder).filePath(QStringLiteral("bin/SelPar.ini"));
}

// The result refers either into the link's block list or to the window's own member. Fetch it anew
// for each use, since a change of the list can invalidate it.
EcuBlock& FrmTester::block19()
{
    // Before the first download there is no block table; the window then
    // works on an empty block of its own.
    QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    return blocks.size() > EcuBlockIndex::ObdSettings3 ? blocks[EcuBlockIndex::ObdSettings3] : noBlock19_;
}

// The order matters: the texts come first because the grid header needs them, the PID dictionary
// precedes the selection and support marks that work on it, and the view is filled last.
void FrmTester::Load()
{
    if (parentWidget())
        setWindowIcon(parentWidget()->windowIcon());
    fieldsRefreshDue_ = false;
    // Marks left from the last time the window was open are dropped, so an old click can't send a
    // request after reopening.
    marks_ = {};
    CaricaLingua();
    const QDir lng(lngFolder());
    const QString pidPath = lng.filePath(QStringLiteral("PIDs$01$02.ini"));
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    tables_.languageColumn = LoadScanLanguageColumn(pidPath, dictionary.Sigla(dictionary.IdLingua()));
    tables_.locale = QLocale::system();
    LoadPidDictionary(tables_.pids, pidPath, tables_.locale, state_.prompts, state_.edition.windowTitle);
    LoadDtcDescriptions(tables_.dtcDescriptions, lng.filePath(QStringLiteral("DTC_DESC.ini")), state_.prompts);
    LoadInfoTypes(tables_.infoTypes, lng.filePath(QStringLiteral("INFO_DESC.OBD")), state_.prompts);
    ReadWritePidSelection(selParPath(), tables_.pids, 0);
    ::MarkSupportedPids(block19(), tables_.pids);
    ReadWritePidSelection(selParPath(), tables_.pids, 1);
    drawnFrom(state_.link.Connected);
    loaded_ = true;
    SelectScanView(ScanViewId::Selection);
    // The target and priority fields are not filled here; GestioneRichieste sees this flag on its
    // next idle tick and fills them.
    fieldsRefreshDue_ = true;
    // The flag is -1 while the window is open and 0 once closeEvent or Unload has run.
    state_.session.ScanToolOpen = -1;
}

void FrmTester::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const int language = dictionary.IdLingua();
    const int marker = dictionary.findEntry(QStringLiteral("[FrmTestOBD]"), language);
    const int base = marker < 0 ? -1 : marker + 1;
    // This runs at each load, so without the clear the texts would pile up and the indexes would
    // still reach the old language. With the marker at entry 100, text 0 is entry 101 and text 5
    // is entry 106.
    tables_.texts.clear();
    for (int n = 0; n < ScanText::Count; ++n)
        tables_.texts.append(dictionary.VoceDizionario(language, base + n));
    setWindowTitle(dictionary.VoceDizionario(0, 0) + QStringLiteral(" 6.05.02 - 09/03/2023"));
    captions_.load(dictionary);
}

void FrmTester::closeEvent(QCloseEvent* event)
{
    // A service is running on this window's grid and message boxes.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Keep these resets in step with Unload, which takes the window away without passing through
    // here.
    state_.session.ScanToolOpen = 0;
    loaded_ = false;
    event->accept();
}

// ---- views and the grid ----

void FrmTester::SelectScanView(qint32 view)
{
    view_ = view;
    // The numbers must agree with the ScanViewId values and with the button order in WriteReport,
    // which indexes by view_ - 1.
    static const std::pair<Button, qint32> viewButtons[] = {{CmdSelPid, 1}, {CmdvalPid, 2}, {CmdFreeze, 3},
                                                            {CmdError, 4},  {CmdVin, 5},    {CmdHide, 6}};
    for (const auto& [b, v] : viewButtons)
        setBack(buttons_[b], v == view ? ShownViewBack : WindowBack);
    RicaricaLaGrigllia();
}

// The view changes at once, but its data does not: the mark waits for GestioneRichieste, and the
// service posted from there fills the grid.
void FrmTester::viewButtonClicked(Button which)
{
    switch (which) {
    case CmdFreeze: SelectScanView(ScanViewId::Freeze); marks_.freeze = true; break;
    case CmdError: SelectScanView(ScanViewId::Errors); marks_.errors = true; break;
    case CmdVin: SelectScanView(ScanViewId::Vin); marks_.vin = true; break;
    case CmdHide: SelectScanView(ScanViewId::Hide); marks_.hide = true; break;
    default: break;
    }
}

// The way is chosen at the click: 1 goes through the scan service, 2 through a patch of block 2
// that GestioneRichieste prepares. The view stays as it is.
void FrmTester::clearMilClicked()
{
    const bool throughService = ScanServicesAllowed(state_.link.EcuBlocks);
    marks_.clearMil = throughService ? 1 : 2;
    mark(throughService ? ScanMark::ClearThroughService : ScanMark::ClearThroughBlock2);
}

void FrmTester::rememberWidgetSelection()
{
    // Arrow keys and clicks move the widget's cell, not the model's.
    const int current = gridWidget_->currentRow();
    // With no current cell, as before the first fill, the model keeps the row it has.
    if (current < 0)
        return;
    // The far end of the selection is the edge that is not the current row. With row 5 current, a
    // range 5 to 8 gives rowSel 8, and a range 2 to 5 gives rowSel 2.
    const QList<QTableWidgetSelectionRange> ranges = gridWidget_->selectedRanges();
    grid_.row = current;
    grid_.rowSel = current;
    if (!ranges.isEmpty())
        grid_.rowSel = ranges.first().topRow() == current ? ranges.first().bottomRow() : ranges.first().topRow();
}

void FrmTester::RicaricaLaGrigllia()
{
    rememberWidgetSelection();
    const PidGridHeader header {tables_.text(ScanText::PidHeader), tables_.text(ScanText::NameHeader)};
    switch (view_) {
    case ScanViewId::Selection:
    case ScanViewId::Pid:
        // The selection is read from its file again at each reload, so a toggle that was not saved
        // beforehand would be lost here.
        ReadWritePidSelection(selParPath(), tables_.pids, 0);
        ::MarkSupportedPids(block19(), tables_.pids);
        FillPidGrid(grid_, tables_.pids, view_ == ScanViewId::Selection ? PidGridView::Selection : PidGridView::Monitored,
                    tables_.languageColumn, header);
        break;
    case ScanViewId::Freeze:
        ::MarkSupportedPids(block19(), tables_.pids);
        FillPidGrid(grid_, tables_.pids, PidGridView::Supported, tables_.languageColumn, header);
        break;
    // The rows of the other views come from the services, so they are left alone and merely drawn
    // again.
    default:
        break;
    }
    showGrid();
}

void FrmTester::showGrid()
{
    // Painting is held back until the rebuild is complete, which avoids flicker; it must be
    // switched on again at the end.
    gridWidget_->setUpdatesEnabled(false);
    gridWidget_->clearContents();
    gridWidget_->setColumnCount(grid_.columnCount());
    gridWidget_->setRowCount(grid_.rowCount());
    const int width = gridWidget_->viewport()->width();
    for (int c = 0; c < grid_.columnCount(); ++c) {
        // Column widths are thousandths of the viewport width. At 500 pixels a share of 125 gives
        // 62.5, which rounds to the even 62; a width of 0 hides the column.
        const int w = roundHalfEvenToInt(width * grid_.columnPermille[c] / 1000.0);
        gridWidget_->setColumnHidden(c, w == 0);
        gridWidget_->setColumnWidth(c, w);
    }
    // The range test relies on Selection, Pid and Freeze having consecutive ids.
    const bool pidView = view_ >= ScanViewId::Selection && view_ <= ScanViewId::Freeze;
    QFont headerFont = gridWidget_->font();
    headerFont.setBold(true);
    for (int r = 0; r < grid_.rowCount(); ++r) {
        const ScanGridRow& row = grid_.rows[r];
        gridWidget_->setRowHidden(r, row.hidden);
        for (int c = 0; c < grid_.columnCount(); ++c) {
            auto* item = new QTableWidgetItem(grid_.text(r, c));
            // Row 0 of the model holds the headings, because the table's own headers are hidden.
            if (r == 0) {
                item->setBackground(QColor(212, 208, 200));
                item->setFont(headerFont);
            }
            if (c == 0 && pidView)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0 && row.groupPicture != ScanPicture::None)
                item->setIcon(pictureIcon(row.groupPicture));
            if (c == 2 && row.markPicture != ScanPicture::None)
                item->setIcon(pictureIcon(row.markPicture));
            // The table takes ownership of the item, so nothing has to delete it here.
            gridWidget_->setItem(r, c, item);
        }
    }
    if (grid_.rowCount() > 0) {
        // NoUpdate moves the current cell without touching the selection, which is then rebuilt
        // from the model's row and column ends.
        gridWidget_->setCurrentCell(grid_.row, grid_.col, QItemSelectionModel::NoUpdate);
        gridWidget_->clearSelection();
        gridWidget_->setRangeSelected(QTableWidgetSelectionRange(grid_.row, 0, grid_.rowSel,
                                                                 std::max(grid_.colSel, 0)),
                                      true);
    }
    gridWidget_->setUpdatesEnabled(true);
}

// ---- the selection, groups and hidden fields ----

void FrmTester::ToggleCurrentRow()
{
    if (view_ != ScanViewId::Selection)
        return;
    // A write of block 19 may be on its way; its patch list is not ours now.
    if (state_.link.PendingRequest != 0) {
        QApplication::beep();
        return;
    }
    const int row = gridWidget_->currentRow();
    const qsizetype index = PidIndexOfRow(grid_, row, tables_.pids.size());
    const PidToggle outcome = ToggleMonitoredPid(block19(), tables_.pids, index, state_.requests.Block19Patches);
    if (outcome == PidToggle::FixedRefused)
        message(tables_.text(ScanText::FixedPid));
    else if (outcome == PidToggle::NoFreeSlot)
        message(tables_.text(ScanText::NoFreeSlot));
    else if (outcome == PidToggle::SwitchedOn && row > 0 && row < grid_.rowCount())
        grid_.rows[row].markPicture = ScanPicture::On;
    else if (outcome == PidToggle::SwitchedOff && row > 0 && row < grid_.rowCount())
        grid_.rows[row].markPicture = ScanPicture::Off;
    // Saved at once because RicaricaLaGrigllia reads the selection back from this file.
    ReadWritePidSelection(selParPath(), tables_.pids, 1);
    // Selects the toggled row over its full width. Row -1, when nothing is current, becomes 0.
    grid_.row = grid_.rowSel = std::max(row, 0);
    grid_.col = 0;
    grid_.colSel = grid_.columnCount() - 1;
    grid_.tag = QStringLiteral("1");
    marks_.grid = true;
    mark(ScanMark::Grid);
    // The model row already has its new picture, so drawing is enough and the grid need not be
    // refilled.
    showGrid();
}

void FrmTester::GridPressed(int x)
{
    const int row = gridWidget_->currentRow();
    const qsizetype index = PidIndexOfRow(grid_, row, tables_.pids.size());
    // The group picture sits at the left of column 0 and the number is aligned right, so just the
    // left half counts as the picture: in a column 41 wide, x from 0 to 19.
    const bool onPicture = x < gridWidget_->columnWidth(0) / 2;
    if (onPicture && index >= 0 && ToggleGroup(tables_.pids, index)) {
        grid_.row = grid_.rowSel = row;
        RicaricaLaGrigllia();
    }
}

void FrmTester::ToggleHiddenFields()
{
    const bool shown = !txtTarget_->isVisible();
    // Both fields follow the state of the target field, so they appear and vanish together.
    txtTarget_->setVisible(shown);
    txtPrio_->setVisible(shown);
    RicaricaLaGrigllia();
}

void FrmTester::HiddenFieldsEntered()
{
    if (state_.link.PendingRequest != 0) {
        QApplication::beep();
        return;
    }
    // Parsing goes into a local list, so a wrong entry leaves the stored patches and the marks
    // untouched.
    QList<ParamPatch> patches;
    switch (ParseHiddenFields(txtTarget_->text(), txtPrio_->text(), block19(), patches)) {
    case HiddenFieldError::Target:
        message(QStringLiteral("TxtTarget.Text: Error!, 8 number"));
        return;
    case HiddenFieldError::Priority:
        message(QStringLiteral("TxtPrio.Text: Error!, 6 number"));
        return;
    case HiddenFieldError::None:
        break;
    }
    state_.requests.Block19Patches = patches;
    marks_.target = true;
    mark(ScanMark::Target);
}

// Overwrites whatever is typed in the two fields with the values of the current block.
void FrmTester::AggiornaVisualizzazione()
{
    txtTarget_->setText(TargetFieldText(block19()));
    txtPrio_->setText(PriorityFieldText(block19()));
}

void FrmTester::message(const QString& text)
{
    state_.prompts.showMessage(state_.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

void FrmTester::WriteReport()
{
    static const Button viewButtons[] = {CmdSelPid, CmdvalPid, CmdFreeze, CmdError, CmdVin, CmdHide};
    // View 4 takes index 3, CmdError; a view outside 1 to 6 falls back to CmdSelPid. The caption
    // of that button goes into the report.
    const Button shown = view_ >= 1 && view_ <= 6 ? viewButtons[view_ - 1] : CmdSelPid;
    const ScanReportInput input {lngFolder(),          designTextOf(buttons_[shown]), view_,
                                 QDateTime::currentDateTime(), QLocale::system(), state_.edition.windowTitle};
    ::WriteScanReport(input, grid_, opener_, state_.prompts);
}

// ---- the display tick ----

void FrmTester::AggiornaRealTime()
{
    if (LiveValuesShown(state_.link.EcuBlocks, view_)) {
        // value() gives an empty block when the list is too short, where an index operator would
        // fail.
        FillLiveValues(grid_, tables_.pids, state_.link.EcuBlocks.value(EcuBlockIndex::ObdPidValues),
                       tables_.languageColumn, tables_.locale);
        // Just the texts of column 2 change, so selection and scroll position survive the tick.
        // Row 0 is the heading, and both row counts are checked because model and widget can
        // differ.
        for (int r = 1; r < grid_.rowCount() && r < gridWidget_->rowCount(); ++r) {
            if (QTableWidgetItem* item = gridWidget_->item(r, 2))
                item->setText(grid_.text(r, 2));
        }
    }
    AbilitazioneTasti();
}

void FrmTester::AbilitazioneTasti()
{
    // The former groups go in with the blocks, so the result can depend on the state before this
    // tick.
    groups_ = NextScanButtonGroups(state_.link.EcuBlocks, groups_);
    for (Button b : {CmdvalPid, CmdClearMil})
        buttons_[b]->setEnabled(groups_.live);
    // These four need the services as well. Clearing does not, since clearMilClicked has a second
    // way through block 2.
    for (Button b : {CmdFreeze, CmdError, CmdHide, CmdVin})
        buttons_[b]->setEnabled(groups_.live && groups_.services);
}

void FrmTester::GestioneRichieste()
{
    if (state_.link.PendingRequest != 0)
        return;
    // A service request the executor dropped (offline) must not leave the
    // window unusable.
    if (!isEnabled())
        setEnabled(true);
    // Refreshing the fields uses up the whole tick; a waiting mark is looked at on the next one.
    if (fieldsRefreshDue_) {
        fieldsRefreshDue_ = false;
        AggiornaVisualizzazione();
        return;
    }
    const auto next = NextScanDispatch(marks_);
    if (!next)
        return;
    // The patch has to be in place before the post, because the request is made from it.
    if (next->mark == ScanMark::ClearThroughBlock2)
        state_.requests.Block2Patches = {ParamPatch {0x40, 2, 0x40}};
    const bool accepted = PostRequest(state_.link, *state_.forms.FrmUpdate, next->request, next->busyBanner,
                                       ScanDispatchOrigin(marks_, *next, state_.link.Connected));
    // A refused post leaves the mark set. As the refresh flag is set either way, the next idle
    // tick redraws the fields and the one after it tries the mark again.
    if (accepted) {
        ClearScanMark(marks_, next->mark);
        if (next->mark == ScanMark::Grid)
            grid_.tag.clear();
        if (next->disablesWindow)
            setEnabled(false);
    }
    if (next->mark == ScanMark::ClearThroughBlock2)
        setEnabled(true);
    fieldsRefreshDue_ = true;
}

// ---- the services on this window ----

void FrmTester::ReadFreezeFrame() { ::ReadFreezeFrame(state_, tables_, *this); }

// The leading :: is needed here and in the calls below, because inside the class the plain name
// finds the method and hides the free function.
void FrmTester::MarkSupportedPids() { ::MarkSupportedPids(block19(), tables_.pids); }

// Fills the grid whatever view is shown and, unlike RicaricaLaGrigllia, reads neither the
// selection file nor the support marks again.
void FrmTester::FillSupportedPidGrid()
{
    FillPidGrid(grid_, tables_.pids, PidGridView::Supported, tables_.languageColumn,
                {tables_.text(ScanText::PidHeader), tables_.text(ScanText::NameHeader)});
    showGrid();
}

void FrmTester::ReadObdDtcs(qint32 request) { ::ReadObdDtcs(state_, tables_, *this, request); }

void FrmTester::ReadVehicleInfo() { ::ReadVehicleInfo(state_, tables_, *this); }

void FrmTester::ClearObdDtcs() { ::ClearObdDtcs(state_, tables_, *this); }

void FrmTester::SetEnabled(bool enabled) { setEnabled(enabled); }

void FrmTester::setMessageText(const QString& text) { txtMsg_->setText(text); }

void FrmTester::setPlateText(const QString& text) { txtPlate_->setText(text); }

void FrmTester::setBoxesShown(bool shown)
{
    txtPlate_->setVisible(shown);
    txtMsg_->setVisible(shown);
    if (shown) {
        // The plate is larger than the message label and would cover it, so the message must be
        // raised last.
        txtPlate_->raise();
        txtMsg_->raise();
    }
}

void FrmTester::setMessageBackColor(quint32 color)
{
    // Kept so that messageBackColor can report the present colour and a caller can put it back
    // later.
    messageBack_ = color;
    setBack(txtMsg_, color, MessageFore);
}

// ---- layout and keys ----

// The grid takes the room the buttons leave and keeps the texts its cells
// had; the message boxes stay centred on it.
void FrmTester::afterPlacing()
{
    // A copy is needed because the reload below refills the rows of the PID views and drops texts
    // such as live values.
    const QList<ScanGridRow> kept = grid_.rows;
    const int left = twipsToPixels(GridLeft);
    const int top = twipsToPixels(GridTop);
    // One margin lies to the left and three to the right: with a margin of 4 pixels, a width of
    // 636 leaves 620. The lower limit of 1 keeps a very small window from giving a negative size.
    gridWidget_->setGeometry(left, top, std::max(width() - 4 * left, 1),
                             std::max(height() - top - twipsToPixels(GridBottomRoom), 1));
    if (loaded_) {
        RicaricaLaGrigllia();
        for (int r = 0; r < grid_.rowCount() && r < kept.size(); ++r)
            for (int c = 0; c < grid_.columnCount() && c < kept[r].cells.size(); ++c)
                grid_.setText(r, c, kept[r].cells[c]);
        // The reload has already drawn the grid without the kept texts, so it is drawn once more
        // with them.
        showGrid();
    }
    placeMessageBoxes();
}

void FrmTester::placeMessageBoxes()
{
    const QRect g = gridWidget_->geometry();
    const int w = g.width() / 2;
    const int h = twipsToPixels(795);
    // For a grid of 620 by 330 at (4, 44) and a height of 53, the box is 310 wide and starts at x
    // = 4 + 155 = 159 and y = 44 + 138 = 182.
    const QRect message(g.left() + (g.width() - w) / 2, g.top() + (g.height() - h) / 2, w, h);
    txtMsg_->setGeometry(message);
    const int frame = twipsToPixels(FrameTwips);
    txtPlate_->setGeometry(message.adjusted(-frame, -frame, frame, frame));
}

void FrmTester::keyReleaseEvent(QKeyEvent* event)
{
    // Shift has to be the sole modifier; Ctrl+Shift+P does not count.
    if (event->key() == Qt::Key_P && event->modifiers() == Qt::ShiftModifier)
        ToggleHiddenFields();
    QWidget::keyReleaseEvent(event);
}

bool FrmTester::eventFilter(QObject* watched, QEvent* event)
{
    // The item view's own Space searches for a name starting with a blank,
    // which moves the current row before its release toggles it.
    if (watched == gridWidget_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        return true;
    if (watched == gridWidget_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key also sends repeated releases, and each would toggle the row again.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat())
            ToggleCurrentRow();
        else if (key->key() == Qt::Key_P && key->modifiers() == Qt::ShiftModifier) {
            ToggleHiddenFields();
            // The grid ignores the release, which would reach the window's own Shift+P.
            return true;
        }
        return false;
    }
    // Qt sends an ordinary press before the double click, so GridPressed has already run for this
    // row.
    if (watched == gridWidget_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ToggleCurrentRow();
        return true;
    }
    if (watched == gridWidget_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The filter sees the press before the table does, so the current cell is set here, as
        // GridPressed reads the current row. A press below the last row gives -1 and leaves the
        // cell where it was.
        const int row = gridWidget_->rowAt(mouse->position().toPoint().y());
        if (row >= 0)
            gridWidget_->setCurrentCell(row, 0);
        GridPressed(mouse->position().toPoint().x());
        // The table still gets the press, so selecting by dragging goes on working.
        return false;
    }
    // Enter in either field hands in both, and the event then continues to the field.
    if ((watched == txtTarget_ || watched == txtPrio_) && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            HiddenFieldsEntered();
    }
    return QWidget::eventFilter(watched, event);
}
