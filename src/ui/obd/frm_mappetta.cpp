/*
 * Shows the learned-correction table in a window of its own and keeps the grid, the region bars
 * and the live labels in step with the program state. The rows of designTable describe the
 * controls, finishControls adds what rows cannot carry, and layoutWindow places everything from
 * the window's outer size. Show loads the window when needed, Unload hides it with its timer
 * stopped, and loaded_ tells the two states apart. The periodic refresh rewrites the grid when the
 * table differs from lastShownTable_. The open, save and reset buttons leave a mark in actions_,
 * which the timer tick then serves.
 */
#include "ui/obd/frm_mappetta.h"

#include "link/ecu_block.h"
#include "link/operating_point.h"
#include "pages/obd/adaptive_map_viewer.h"
#include "pages/obd/obd_live_panel.h"
#include "pages/obd/tables_read_schedule.h"
#include "program/program_state.h"
#include "ui/controls/grid_selection.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/file_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace {

// Twips, at 15 to a pixel: 5850 by 5865 is a window of 390 by 391 pixels. designTable asks
// layoutFor for exactly this size.
constexpr int DesignWidth = 5850;
constexpr int DesignHeight = 5865;
constexpr TwipsSize DesignSize {DesignWidth, DesignHeight};
// Offsets below the [Frm_MapObd] marker of the language texts. The OBD page captions its own trim
// and bank labels from the same four entries.
constexpr int ShortTermEntry = 17;
constexpr int LongTermEntry = 18;
constexpr int StatusB1Entry = 30;
constexpr int StatusB2Entry = 31;
// Serves both as the grid's highlight colour and as the operating cell's background, so the cell
// stays yellow when the selection is cleared.
const QColor OperatingCell(255, 255, 0);
// In the order in which regionBars returns the bars; finishControls pairs the two by index.
const std::array<QColor, 3> RegionColours {QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 0)};

TwipsRect twipsOf(const QRect& twips)
{
    return {double(twips.x()), double(twips.y()), double(twips.width()), double(twips.height())};
}

// A place of the viewer's layout, in whole pixels by the shared rounding.
void place(QWidget* control, const QRect& twips) { control->setGeometry(twipsToPixelRect(twipsOf(twips))); }

// A new QTableWidget has no items, so the first access creates one and the grid takes ownership of
// it. Callers may therefore use the result without a null test. The flags leave out editing.
QTableWidgetItem* cell(QTableWidget& grid, int row, int column)
{
    QTableWidgetItem* item = grid.item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(row, column, item);
    }
    return item;
}

} // namespace

// The timer gets its interval here but starts in Load, so a window that has not been shown serves
// no marks. finishControls dereferences the control pointers and must follow buildDesign, which
// fills them.
FrmMappetta::FrmMappetta(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state), mainWindow_(mainWindow), tableLayout_(DesignSize),
      timer1_(state.clock)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setObjectName(QStringLiteral("FrmMappetta"));
    captions_ = buildDesign(*this, tableLayout_, designTable());
    finishControls();
    // Esc closes the viewer alone: the OBD page beneath stays.
    previewEsc([this] { Unload(); });

    timer1_.setInterval(250);
    connect(&timer1_, &ProgramTimer::timeout, this, &FrmMappetta::Timer1_Timer);
    hide();
}

namespace {

using F = FrmMappetta;
using Row = DesignRow<F>;

// The window's array members keep the names the window has always had.
template <class W, std::size_t N>
DesignSlot<F, W> named(std::array<W*, N> F::*member, int index, const char* name)
{
    DesignSlot<F, W> s = slot(member, index, name);
    // Replaces whatever name the slot helper derived from the index, so the control carries
    // exactly the string passed in.
    s.name = QString::fromLatin1(name);
    return s;
}

// No text and no real font size are given here: the refresh writes the value and layoutWindow sets
// the point size.
Row liveValue(const DesignSlot<F, QLabel>& slot, const QRect& place)
{
    return label(slot, twipsOf(place), 0.0, DesignFlags::Bold | DesignFlags::Boxed).aligned(Qt::AlignCenter);
}

Row caption(const DesignSlot<F, QLabel>& slot, const QRect& place, int entry, Qt::Alignment alignment)
{
    return label(slot, twipsOf(place), 0.0, DesignFlags::Bold)
        .aligned(alignment | Qt::AlignVCenter)
        .captionFrom({"[Frm_MapObd]", entry});
}

} // namespace

// Each control at its place in the viewer's layout at the design size; the
// region bars at an empty map's regions.
QList<Row> FrmMappetta::designTable()
{
    // The optional is dereferenced unchecked, so the design size must stay one for which layoutFor
    // has a layout. layoutWindow does test it, because a user can choose the window's size.
    const ObdViewer::Layout at = *ObdViewer::layoutFor(DesignWidth, DesignHeight);
    const auto bars = ObdViewer::regionBars({}, at.gridWhole, at.rowHeight, DesignHeight);
    QList<Row> rows {made<F, QTableWidget>(slot(&F::grid_, "GrdMappetta"), twipsOf(at.grid), [](F&, QWidget* parent) {
        return new QTableWidget(ObdViewer::GridRows, ObdViewer::GridColumns, parent);
    })};
    const char* const regionNames[] {"ShpRegione0", "ShpRegione1", "ShpRegione2"};
    for (int i = 0; i < 3; ++i)
        rows << control<QFrame>(named(&F::regions_, i, regionNames[i]), twipsOf(bars[std::size_t(i)].place));
    const char* const buttonNames[] {"CmdMappaOpen", "CmdMappaSave", "CmdMappaReset", "CmdClipMatrix"};
    // Names, click actions, layout places and the icons in finishControls share one index: 0 open,
    // 1 save, 2 reset, 3 copy. The first three actions just record a mark together with
    // shownFrom(); the copy runs at once.
    const std::function<void(F&)> clicks[] {[](F& f) { f.actions_.markOpen(f.shownFrom()); },
                                            [](F& f) { f.actions_.markSave(f.shownFrom()); },
                                            [](F& f) { f.actions_.markReset(f.shownFrom()); }, &F::CmdClipMatrix_Click};
    for (int i = 0; i < 4; ++i)
        rows << control<QPushButton>(named(&F::buttons_, i, buttonNames[i]), twipsOf(at.buttons[std::size_t(i)]))
                    .onClick(clicks[i]);
    const char* const liveNames[] {"LblPidVal03_B1", "LblPidVal03_B2", "LblPidVal06",
                                   "LblPidVal07",    "LblPidVal08",    "LblPidVal09"};
    // The order must match liveNames, the array in layoutWindow and the labels from
    // ObdLivePanel::viewerLabels, since values reach the labels by index alone.
    const QRect livePlaces[] {at.pid03B1, at.pid03B2, at.pid06, at.pid07, at.pid08, at.pid09};
    for (int i = 0; i < 6; ++i)
        rows << liveValue(named(&F::liveLabels_, i, liveNames[i]), livePlaces[i]);
    rows << caption(slot(&F::shortTerm_, "LblShortTerm"), at.shortTerm, ShortTermEntry, Qt::AlignHCenter)
         << caption(slot(&F::longTerm_, "LblLongTerm"), at.longTerm, LongTermEntry, Qt::AlignHCenter)
         << caption(slot(&F::statusB1_, "LblStatusB1"), at.statusB1, StatusB1Entry, Qt::AlignLeft)
         << caption(slot(&F::statusB2_, "LblStatusB2"), at.statusB2, StatusB2Entry, Qt::AlignLeft);
    return rows;
}

// What the rows cannot say: the grid's cells and colours, the bars' colours,
// the buttons' icons and the live values' white ground.
void FrmMappetta::finishControls()
{
    // The headings are ordinary cells in row 0 and column 0, so the grid's own headers are not
    // wanted.
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The cells take the sizes the layout computes, however small.
    grid_->horizontalHeader()->setMinimumSectionSize(1);
    grid_->verticalHeader()->setMinimumSectionSize(1);
    // The current cell is the operating cell: it shows yellow, not the
    // selection colour.
    QPalette gridPalette = grid_->palette();
    gridPalette.setColor(QPalette::Highlight, OperatingCell);
    gridPalette.setColor(QPalette::HighlightedText, Qt::black);
    grid_->setPalette(gridPalette);
    for (int r = 0; r < ObdViewer::GridRows; ++r)
        for (int c = 0; c < ObdViewer::GridColumns; ++c) {
            // Fills the whole grid with items up front and gives the heading row and column the
            // button colour.
            QTableWidgetItem* item = cell(*grid_, r, c);
            if (r == 0 || c == 0)
                item->setBackground(palette().button());
        }
    for (int i = 0; i < 3; ++i) {
        QFrame* bar = regions_[std::size_t(i)];
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, RegionColours[std::size_t(i)]);
        bar->setPalette(pal);
    }
    const std::array<QStyle::StandardPixmap, 4> icons {QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton,
                                                       QStyle::SP_BrowserReload, QStyle::SP_FileDialogContentsView};
    for (int i = 0; i < 4; ++i)
        buttons_[std::size_t(i)]->setIcon(style()->standardIcon(icons[std::size_t(i)]));
    for (QLabel* live : liveLabels_) {
        live->setAutoFillBackground(true);
        live->setBackgroundRole(QPalette::Base);
    }
}

// Brings the window to a fresh start. The load band width is set before Show lays the window out,
// because writeHeadings derives the row headings from it. The one-space table differs even from an
// empty one, so the next refresh draws the grid.
void FrmMappetta::Load()
{
    if (mainWindow_) {
        setWindowIcon(mainWindow_->windowIcon());
        setWindowTitle(mainWindow_->windowTitle());
    }
    CaricaLingua();
    actions_.clear();
    state_.session.LoadBandWidth = ObdViewer::viewerLoadBandWidth(state_);
    state_.shell.MappettaOpen = 1;
    lastShownTable_ = QByteArrayLiteral(" ");
    loaded_ = true;
    timer1_.start();
}

void FrmMappetta::Show()
{
    if (!loaded_)
        Load();
    // Read before show() changes it. The layout then follows show(), as frameGeometry() includes
    // the title bar and borders once the window is on screen.
    const bool first = !isVisible();
    show();
    raise();
    // Its keys go to it, not to the page whose button opened it.
    activateWindow();
    if (first)
        layoutWindow();
}

// Also reached by Esc, by the close button and by leaving the OBD page. Clearing loaded_ makes the
// next Show run Load again and keeps a file dialog that is still open from restarting the timer.
void FrmMappetta::Unload()
{
    timer1_.stop();
    state_.shell.MappettaOpen = 0;
    loaded_ = false;
    hide();
}

void FrmMappetta::closeEvent(QCloseEvent* event)
{
    // The window stays; a later showing loads it again.
    event->ignore();
    Unload();
}

void FrmMappetta::afterPlacing() { layoutWindow(); }

void FrmMappetta::changeEvent(QEvent* event)
{
    // When the window becomes active, the remembered table is dropped, so the next refresh writes
    // the grid again even if the table has not changed.
    DesignForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        lastShownTable_ = QByteArrayLiteral(" ");
}

void FrmMappetta::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    // A missing marker gives a negative index and leaves the earlier base in place; a marker at
    // 200 gives base 201.
    const int m = d.findEntry(ObdLivePanel::SectionMarker);
    if (m >= 0)
        mapObdTextBase_ = m + 1;
    captions_.load(d);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Places, sizes and fonts are all worked out anew. Without a layout for the present size nothing
// moves, and the controls keep their last places.
void FrmMappetta::layoutWindow()
{
    const QSize outer = frameGeometry().size() * 15;
    const std::optional<ObdViewer::Layout> l = ObdViewer::layoutFor(outer.width(), outer.height());
    if (!l)
        return;
    place(grid_, l->grid);
    for (int i = 0; i < 4; ++i)
        place(buttons_[std::size_t(i)], l->buttons[std::size_t(i)]);
    place(shortTerm_, l->shortTerm);
    place(longTerm_, l->longTerm);
    place(statusB1_, l->statusB1);
    place(statusB2_, l->statusB2);
    const std::array<QRect, 6> live {l->pid03B1, l->pid03B2, l->pid06, l->pid07, l->pid08, l->pid09};
    for (int i = 0; i < 6; ++i)
        place(liveLabels_[std::size_t(i)], live[std::size_t(i)]);
    // Rounded to whole pixels once and used for each column and row. The grid's outer size is then
    // rebuilt from these numbers plus the frame on both sides, so rounding leaves neither a gap
    // nor a cut cell at the edge.
    const int columnPx = twipsToPixels(l->columnWidth);
    const int rowPx = twipsToPixels(l->rowHeight);
    for (int c = 0; c < ObdViewer::GridColumns; ++c)
        grid_->setColumnWidth(c, columnPx);
    for (int r = 0; r < ObdViewer::GridRows; ++r)
        grid_->setRowHeight(r, rowPx);
    writeHeadings();
    grid_->setGeometry(QRect(grid_->x(), grid_->y(), columnPx * ObdViewer::GridColumns + 2 * grid_->frameWidth(),
                             rowPx * ObdViewer::GridRows + 2 * grid_->frameWidth()));
    // Must follow the final grid geometry and row heights, since the bars are computed from both.
    DisponiRegioniCarico();
    for (QWidget* w : findChildren<QWidget*>()) {
        // Works on a copy of the widget's own font, so bold stays bold and just the size changes.
        QFont own = w->font();
        own.setPointSize(l->fontSize);
        w->setFont(own);
    }
    // The window's font size is a design size: a caption it makes too wide shrinks.
    for (QLabel* caption : {shortTerm_, longTerm_, statusB1_, statusB2_})
        fitControlText(caption);
}

void FrmMappetta::writeHeadings()
{
    for (int c = 0; c < ObdViewer::GridColumns; ++c)
        cell(*grid_, 0, c)->setText(ObdViewer::columnHeading(c));
    const EcuBlock empty;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // A short block list falls back on the named local, which keeps the reference valid for the
    // loop. Rows for which rowHeading gives nothing keep their earlier text.
    const EcuBlock& block14 = EcuBlockIndex::ObdSettings2 < blocks.size() ? blocks[EcuBlockIndex::ObdSettings2] : empty;
    for (int r = 1; r < ObdViewer::GridRows; ++r)
        if (const auto heading = ObdViewer::rowHeading(r, state_.session.LoadBandWidth, block14))
            cell(*grid_, r, 0)->setText(*heading);
}

// regionBars computes in twips, so the grid's pixels are multiplied by 15 and place() converts the
// result back. A row of 20 pixels goes in as 300. Row 1 stands for the others because layoutWindow
// gives them one height.
void FrmMappetta::DisponiRegioniCarico()
{
    const QRect g = grid_->geometry();
    const QRect grid(g.x() * 15, g.y() * 15, g.width() * 15, g.height() * 15);
    const int rowTwips = grid_->rowHeight(1) * 15;
    const int heightTwips = frameGeometry().height() * 15;
    const auto bars = ObdViewer::regionBars(state_.map.MapDescriptor, grid, rowTwips, heightTwips);
    for (int i = 0; i < 3; ++i) {
        QFrame* bar = regions_[std::size_t(i)];
        place(bar, bars[std::size_t(i)].place);
        bar->setVisible(bars[std::size_t(i)].visible);
        bar->raise();
    }
}

void FrmMappetta::AggiornaGrigliaMappetta(const QByteArray& table)
{
    // The values come row by row in one flat list: band 2, column 3 is entry 2 * 8 + 3 = 19 and
    // goes to cell (3, 4), past the headings. gridValueTexts has to supply 120 entries whatever
    // the table holds.
    const QStringList values = ObdViewer::gridValueTexts(table);
    for (int b = 0; b < 15; ++b)
        for (int c = 0; c < 8; ++c)
            cell(*grid_, b + 1, c + 1)->setText(values[b * 8 + c]);
}

void FrmMappetta::highlightOperatingCell()
{
    // The operating point counts from 0 and the grid has a heading row and column, hence the 1
    // added to both.
    const int row = operatingRow_ + 1;
    const int column = operatingColumn_ + 1;
    if (grid_->currentRow() == row && grid_->currentColumn() == column)
        return;
    // The cell being left is repainted before setCurrentCell, after which currentItem() would
    // already be the new one.
    if (QTableWidgetItem* current = grid_->currentItem())
        current->setBackground(grid_->palette().base());
    grid_->setCurrentCell(row, column);
    cell(*grid_, row, column)->setBackground(OperatingCell);
}

// The regular refresh: it asks for a new table read when one is due, moves the operating cell,
// redraws the grid on a change and rewrites the live labels on every pass. drawnFrom then records
// the connection these values came from.
void FrmMappetta::AggiornaVariabiliMappettaSatellite()
{
    postTablesReadWhenDue(state_, nextTablesReadTime_);
    operatingColumn_ = GetOperatingPointColumn(state_);
    operatingRow_ = GetOperatingPointRow(state_);
    highlightOperatingCell();
    if (state_.tables.ObdResultMap != lastShownTable_) {
        lastShownTable_ = state_.tables.ObdResultMap;
        AggiornaGrigliaMappetta(lastShownTable_);
    }
    AggiornaParametriObdMappettaSatellite();
    drawnFrom(state_.link.Connected);
}

// Draws everything without comparing, since after a change of connection the old contents say
// nothing about the new ones. Setting lastShownTable_ saves the next refresh from drawing the same
// table twice.
void FrmMappetta::showConnection()
{
    writeHeadings();
    DisponiRegioniCarico();
    lastShownTable_ = state_.tables.ObdResultMap;
    AggiornaGrigliaMappetta(lastShownTable_);
    AggiornaParametriObdMappettaSatellite();
    drawnFrom(state_.link.Connected);
}

void FrmMappetta::AggiornaParametriObdMappettaSatellite()
{
    const auto labels = ObdLivePanel::viewerLabels(state_);
    for (int i = 0; i < ObdLivePanel::LabelCount; ++i) {
        QLabel* label = liveLabels_[std::size_t(i)];
        setFittedText(label, labels[std::size_t(i)].caption);
        // Without a new tooltip the label keeps the one it has.
        if (labels[std::size_t(i)].toolTip)
            setPlainToolTip(*label, *labels[std::size_t(i)].toolTip);
    }
}

void FrmMappetta::CmdClipMatrix_Click()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    // setCurrentCell selects a cell itself, so it comes first; the selection is then cleared and
    // set to the 15 by 8 values without headings, which is what GridSelectionToText reads.
    grid_->setCurrentCell(1, 1);
    grid_->clearSelection();
    grid_->setRangeSelected(QTableWidgetSelectionRange(1, 1, 15, 8), true);
    clipboard->setText(GridSelectionToText(*grid_));
}

void FrmMappetta::Timer1_Timer() { actions_.tick(state_, *dialogs_); }

QString FrmMappetta::chooseFileToOpen(const QString& folder, const QString& filter)
{
    // The ticks go on while the dialog is open; this timer does not.
    timer1_.stop();
    const QString chosen = AskFileToOpen(this, folder, ViewerFileActions::dialogNameFilter(filter));
    // The window may have been unloaded while the dialog was open, and then the timer has to stay
    // off.
    if (loaded_)
        timer1_.start();
    return chosen;
}

QString FrmMappetta::chooseFileToSave(const QString& folder, const QString& filter, const QString& extension)
{
    // Stopped for the same reason as in chooseFileToOpen: a tick during the dialog could start
    // serving the marks again.
    timer1_.stop();
    const QString chosen = AskFileToSave(this, folder, ViewerFileActions::dialogNameFilter(filter), ReplaceQuestion::Asked, extension);
    if (loaded_)
        timer1_.start();
    return chosen;
}
