/*
 * Builds and runs the compensation page: five two-row grids, axis values above and percentages
 * below, each with an enable button and a live marker, plus bars, pick lists and a panel of filter
 * sliders. Values come in through AggiornaTabelledaVettori(), which fills the controls from the
 * ECU blocks in ProgramState and holds Refreshing while it moves buttons, lists and bars, so their
 * handlers do not take a redraw for an edit. Edits go the other way: commit() or pickThreshold()
 * writes a change or leaves it in marks_, and RichiediAggiornamentoBlocco3() serves those marks
 * and the released sliders once no request is pending. RidisegnaCompensazioni() lays the page out
 * for its view and access level and scales it to the room; layoutGrids() then sets the column
 * measures that placeMarker() works from. The controls must be built before load() runs, and
 * escape() runs load() again to reset the page.
 */
#include "ui/compensation/frm_compensa.h"

#include "link/operating_point.h"
#include "link/request_gate.h"
#include "pages/compensation/compensation_editing.h"
#include "forms/frm_selezalim_ops.h"
#include "shell/page_table.h"
#include "startup/enter_value.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/controls/center_form.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/pictures/svg_picture.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "pages/map/adaptivity_warning.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Lengths from here to MonitorWidth are design twips, 15 to a pixel at full scale. They go through
// pxLen() or scaledPx() before they reach a Qt call.
constexpr int CaptionHeight = 330;
constexpr int FrameLeft = 615;
constexpr int FrameWidth = 11175;
// The frames are stacked 1800 apart in the design table, so a height of 1740 leaves a gap of 60
// between two of them.
constexpr int FrameHeight = 1740;
constexpr int OutlineTop = 120;
// What the page needs in height beyond its outline. RidisegnaCompensazioni() adds it to the
// outline's height, and the design table takes it off DesignHeight to get the outline.
constexpr int PageExtraHeight = 640;
constexpr int GridLeft = 120;
constexpr int GridTop = 420;
constexpr int GridWidth = 10935;
constexpr int GridHeight = 930;
constexpr int MarkerSide = 165;
constexpr int MonitorWidth = 7200;
// The lowest access level at which the pressure and multi-air grids take input; see the end of
// RidisegnaCompensazioni().
constexpr qint32 AccessLevelExtended = 4386;
const QString PageVersion = QStringLiteral(" 6.05.02 - 09/03/2023");

// Gives "1|2|...|32", the same bar-separated form as the lists in the configuration lines, so
// fillCombo() can take either.
const QString ComboItems1To32 = [] {
    QStringList items;
    for (int i = 1; i <= 32; ++i)
        items << QString::number(i);
    return items.join(QLatin1Char('|'));
}();

int pxLen(int twips) { return twipsToPixels(twips); }
// A design length at a ratio of the shown to the design size.
int scaledPx(double twips, double ratio) { return roundHalfEvenToInt(twips * ratio / 15.0); }

// Units for the first column, in compIndex() order. load() writes them as a start, and
// CaricaLingua() puts the dictionary's texts in their place.
const char* const RowCaptions[CompTableCount] = {"C", "C", "Bar", "ms", "Bar"};

// The marker: a small arrow pointing down at the working column, drawn at
// whatever size the page's scale gives it.
class MarkerWidget final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The picture is stretched to whatever size the widget has, so it is smoothed to keep its
        // edges clean at reduced scales.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), svgPicture(QStringLiteral("compensation_marker")));
    }
};

// Replaces a combo's items with the pieces of a bar-separated list. With a divisor of 0 the pieces
// are taken as they are. Otherwise a piece that reads as a number is divided and written with the
// page's separator, e.g. "250" with divisor 1000 becomes the text of 0.25, and a piece that is no
// number stays unchanged.
void fillCombo(QComboBox* combo, const QString& list, int divisor, const QString& sep)
{
    combo->clear();
    for (const QString& piece : list.split(QLatin1Char('|'))) {
        bool ok = false;
        // The C locale makes the point the decimal sign of the list, whatever separator the page
        // shows.
        const double number = QLocale::c().toDouble(piece.trimmed(), &ok);
        combo->addItem(divisor != 0 && ok ? compNumberText(number / divisor, 6, sep) : piece);
    }
}

// The texts in item order, so a position found in this list is also the combo's index.
QStringList items(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

qint32 blockValue(const ProgramState& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

} // namespace

// The order counts: buildDesign() makes the controls that finishControls() sets up, the event
// filter goes on once all the children exist, and load() needs both the controls and the grid
// adapters.
FrmCompensa::FrmCompensa(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), hold_(state.clock)
{
    setObjectName(QStringLiteral("FrmCompensa"));
    setFixedSize(size());
    setAutoFillBackground(true);
    captions_ = buildDesign(*this, viewLayout_, designTable(font().pointSizeF()));
    finishControls();
    // Key preview: the page sees its grids' keys and its sliders' releases
    // whichever control has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    previewEsc([this] { escape(); });
    slot_.hold(state_.forms.FrmCompensa, this);
    load();
}

// The step and commit callbacks handed to hold_ capture this page, so the hold is cancelled before
// the page's members go.
FrmCompensa::~FrmCompensa() { hold_.cancel(); }

namespace {

using F = FrmCompensa;
using Row = DesignRow<F>;
using K = DashboardShape::Kind;

constexpr DesignText compensation(int offset) { return {"[FrmCompensaTbl]", offset}; }

// The names by which rows are put inside a frame. Their order must follow compIndex(), because
// slot(&F::frames_, i, "frames") makes frame i under the same number.
const char* const FrameNames[CompTableCount] = {"frames_0", "frames_1", "frames_2", "frames_3", "frames_4"};

Row frameOutline(const TwipsRect& rect)
{
    return shape(unnamed<F, DashboardShape>(), rect, K::RoundedRectangle, std::nullopt, Qt::black, 1);
}

// Only a pick is a Click; the refresh's own index changes never are.
Row pickList(const DesignSlot<F, QComboBox>& slot, const TwipsRect& rect, void (F::*picked)())
{
    return control<LazyDropDownCombo>(slot, rect).onPick([picked](F& form, int) { (form.*picked)(); });
}

// A filter slider: one step a tick, from 1 to 25.
Row filterSlider(const DesignSlot<F, QSlider>& slot, const TwipsRect& rect)
{
    return made<F, QSlider>(slot, rect, [](F&, QWidget* parent) {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setRange(1, 25);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setTickInterval(1);
        s->setTickPosition(QSlider::TicksBelow);
        return s;
    });
}

// The live marker of a table: the page moves it to the working column.
Row liveMarker(const DesignSlot<F, QWidget>& slot)
{
    Row row = made<F, QWidget>(slot, {0, 0, MarkerSide, MarkerSide}, [](F&, QWidget* parent) {
        auto* m = new MarkerWidget(parent);
        m->resize(pxLen(MarkerSide), pxLen(MarkerSide));
        // Clicks pass through the arrow to the grid beneath, so a marker never blocks the cell it
        // points at.
        m->setAttribute(Qt::WA_TransparentForMouseEvents);
        return m;
    });
    // Keeps the marker out of the general placing: its position comes from layoutGrids() and
    // placeMarker(), its size from scaleToRoom().
    row.placesItself = true;
    return row;
}

} // namespace

// Every control of the page has the page's own font size as its design
// size, scaled with the page.
QList<Row> FrmCompensa::designTable(double points)
{
    using namespace DesignFlags;
    const auto text = [points](const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0) {
        return label(slot, rect, points, flags);
    };
    // A panel's row stands before the rows that name it in .in(): the body before the frames, a
    // frame before its controls, PctSlider before its bars. New rows should keep to that order.
    QList<Row> rows {
        text(slot(&F::caption, "caption"), {0, 0, DesignWidth - CaptionHeight, CaptionHeight}),
        control<QToolButton>(slot(&F::closeButton, "closeButton"),
                             {DesignWidth - CaptionHeight, 0, CaptionHeight, CaptionHeight})
            .onClick(&F::closeBox),
        panel(slot(&F::body_, "body"), {0, CaptionHeight, DesignWidth, DesignHeight - CaptionHeight}, std::nullopt),
        shape(slot(&F::SHP1, "SHP1"), {FrameLeft - 255, OutlineTop, FrameWidth + 510, DesignHeight - PageExtraHeight},
              K::RoundedRectangle, std::nullopt, Qt::black, 1)
            .in("body"),
    };
    // The tables' titles in the dictionary's order; the multi-air one
    // depends on the ECU's mode.
    const int titleEntries[CompTableCount] = {1, 2, 3, 4, 0};
    // Frame i starts at 420 + 1800 * i, so the five tops are 420, 2220, 4020, 5820 and 7620. These
    // are starting places; placeFrame() moves the shown frames to the tops the current layout asks
    // for.
    for (CompTable t : AllCompTables) {
        const int i = compIndex(t);
        const char* frame = FrameNames[i];
        rows << panel(slot(&F::frames_, i, "frames"), {FrameLeft, 420.0 + 1800.0 * i, FrameWidth, FrameHeight},
                      std::nullopt)
                    .in("body")
             << frameOutline({0, 0, FrameWidth, FrameHeight}).in(frame);
        Row title = text(slot(&F::titles, i, "titles"), {GridLeft, 60, 4200, 330}, Bold).in(frame);
        // Entry 0 marks the title without a fixed dictionary text; CaricaLingua() sets that one.
        if (titleEntries[i] > 0)
            title.captionFrom(compensation(titleEntries[i]));
        rows << title
             << button(slot(&F::boxes_, i, "boxes"), {GridLeft + 4320, 45, 1800, 345}, LvButton::Mode::Check)
                    .in(frame)
                    .onClick([t](F& form) { form.enableBoxClicked(t); })
             << control<QTableWidget>(slot(&F::tables_, i, "tables"), {GridLeft, GridTop, GridWidth, GridHeight})
                    .in(frame)
             << liveMarker(slot(&F::markers_, i, "markers")).in(frame);
    }
    const char* acceleration = FrameNames[compIndex(CompTable::Acceleration)];
    // PctSlider lies over the acceleration grid, from 360 to 1680 (360 + 1740 - 420) within the
    // frame. It is opaque and starts hidden, and RidisegnaCompensazioni() shows it in place of the
    // grid when the view asks for it. SHP_Interno starts with no width and is stretched by
    // VisualizzaPuntoTabella() inside SHP_Contorno.
    rows << pickList(slot(&F::CmbSmagAcc, "CmbSmagAcc"), {GridLeft + 6240, 45, 900, 345}, &F::CmbSmagAcc_Click)
                .in(acceleration)
         << button(slot(&F::CmdAutoMinMaxSmagTInj, "CmdAutoMinMaxSmagTInj"), {GridLeft + 7260, 45, 1800, 345})
                .in(acceleration)
                .captionFrom(compensation(7))
                .onClick(&F::CmdAutoMinMaxSmagTInj_Click)
         << button(slot(&F::CmdAutoMinMaxSmagPerc, "CmdAutoMinMaxSmagPerc"), {GridLeft + 9135, 45, 1800, 345})
                .in(acceleration)
                .captionFrom(compensation(8))
                .onClick(&F::CmdAutoMinMaxSmagPerc_Click)
         << panel(slot(&F::PctSlider, "PctSlider"), {GridLeft, 360, GridWidth, FrameHeight - 420}, std::nullopt)
                .in(acceleration)
                .flagged(Opaque | Hidden)
         << text(slot(&F::LBL_SmagMonitor, "LBL_SmagMonitor"), {60, 30, 3000, 345})
                .in("PctSlider")
                .captionFrom(compensation(13))
         << shape(slot(&F::SHP_Contorno, "SHP_Contorno"), {3240, 30, MonitorWidth, 345}, K::Rectangle,
                  QColor(Qt::white), Qt::black, 1)
                .in("PctSlider")
         << shape(slot(&F::SHP_Interno, "SHP_Interno"), {3270, 60, 0, 285}, K::Rectangle, std::nullopt, Qt::black, 1)
                .in("PctSlider")
         << text(slot(&F::LBL_Correzione, "LBL_Correzione"), {60, 450, 3000, 345})
                .in("PctSlider")
                .captionFrom(compensation(12))
         << scrollBar(slot(&F::HSC_Correzione, "HSC_Correzione"), {3240, 450, 6000, 345}, Qt::Horizontal)
                .in("PctSlider")
                .onChange(&F::HSC_Correzione_Change)
         << edit(slot(&F::TXT_Correzione, "TXT_Correzione"), {9360, 450, 1200, 345}, points).in("PctSlider")
         << text(slot(&F::LBL_Permanenza, "LBL_Permanenza"), {60, 870, 3000, 345})
                .in("PctSlider")
                .captionFrom(compensation(11))
         << scrollBar(slot(&F::HSC_Permanenza, "HSC_Permanenza"), {3240, 870, 6000, 345}, Qt::Horizontal)
                .in("PctSlider")
                .onChange(&F::HSC_Permanenza_Change)
         << edit(slot(&F::TXT_Permanenza, "TXT_Permanenza"), {9360, 870, 1200, 345}, points).in("PctSlider");

    const char* multiAir = FrameNames[compIndex(CompTable::MultiAir)];
    // These two lists and their labels appear only while compThresholdListsShown() says so: load()
    // hides them and refreshSettings() decides again at each redraw.
    rows << text(slot(&F::lblRpmSoh, "lblRpmSoh"), {GridLeft + 6240, 45, 1200, 345})
                .in(multiAir)
                .captionFrom(compensation(21))
         << pickList(slot(&F::CmbRpmSoh, "CmbRpmSoh"), {GridLeft + 7440, 45, 1200, 345}, &F::CmbRpmSoh_Click)
                .in(multiAir)
         << text(slot(&F::lblVacSoh, "lblVacSoh"), {GridLeft + 8700, 45, 1000, 345})
                .in(multiAir)
                .captionFrom(compensation(22))
         << pickList(slot(&F::cmbVacSoh, "cmbVacSoh"), {GridLeft + 9735, 45, 1200, 345}, &F::cmbVacSoh_Click)
                .in(multiAir);

    // The filter panel shares its design top of 7620 with the fifth frame (420 + 4 * 1800). Which
    // of them is seen, and where, is settled by the layout in RidisegnaCompensazioni().
    rows << panel(slot(&F::FrmSenseDeffo, "FrmSenseDeffo"), {FrameLeft, 7620, FrameWidth, FrameHeight}, std::nullopt)
                .in("body")
         << frameOutline({0, 0, FrameWidth, FrameHeight}).in("FrmSenseDeffo")
         << text(slot(&F::LblSens, "LblSens"), {GridLeft, 60, 5000, 330})
                .in("FrmSenseDeffo")
                .captionFrom({"[Frm_InjSet]", 11})
         << text(slot(&F::LblSens1, "LblSens1"), {GridLeft, 60, 5000, 330}).in("FrmSenseDeffo")
         << filterSlider(slot(&F::SldBadBit, "SldBadBit"), {GridLeft, 420, 4200, 480})
                .in("FrmSenseDeffo")
                .onChange([](F& form) { form.showSliderValue(form.SldBadBit, form.LblBadBit_Val); })
         << text(slot(&F::LblBadBit_Val, "LblBadBit_Val"), {GridLeft + 4320, 480, 600, 330})
                .in("FrmSenseDeffo")
                .showing(QStringLiteral("0,1"))
         << text(slot(&F::LblSens2, "LblSens2"), {GridLeft, 960, 5000, 330}).in("FrmSenseDeffo")
         << filterSlider(slot(&F::SldBadBit2, "SldBadBit2"), {GridLeft, 1230, 4200, 480})
                .in("FrmSenseDeffo")
                .onChange([](F& form) { form.showSliderValue(form.SldBadBit2, form.LblBadBit2_Val); })
         << text(slot(&F::LblBadBit2_Val, "LblBadBit2_Val"), {GridLeft + 4320, 1290, 600, 330})
                .in("FrmSenseDeffo")
                .showing(QStringLiteral("0,1"))
         << text(slot(&F::LABBadBitSogliaMAP, "LABBadBitSogliaMAP"), {GridLeft + 5160, 420, 2400, 330})
                .in("FrmSenseDeffo")
                .captionFrom(compensation(23))
         << pickList(slot(&F::cmbBadBitSogliaMAP, "cmbBadBitSogliaMAP"), {GridLeft + 7620, 420, 1200, 345},
                     &F::cmbBadBitSogliaMAP_Click)
                .in("FrmSenseDeffo")
         << button(slot(&F::CmdRipristinaTutto, "CmdRipristinaTutto"), {GridLeft + 9240, 420, 1500, 480})
                .in("FrmSenseDeffo")
                .onClick(&F::CmdRipristinaTutto_Click)
         << text(slot(&F::LblRipristina, "LblRipristina"), {GridLeft + 8220, 1020, 2700, 600}, Centre | Wrap)
                .in("FrmSenseDeffo")
                .captionFrom(compensation(9));
    // Rows made without a font size, such as the lists, buttons and sliders, get the page's own
    // here, so all text scales from the same base.
    for (Row& row : rows) {
        if (row.look.points <= 0.0)
            row.look.points = points;
    }
    return rows;
}

// What the rows cannot say: the caption bar's colours, the grids' set-up
// and editing, the bars' ranges and the read-only value boxes.
void FrmCompensa::finishControls()
{
    QPalette bar = caption->palette();
    caption->setAutoFillBackground(true);
    bar.setColor(QPalette::Window, QColor(0, 0, 128));
    bar.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(bar);
    closeButton->setText(QStringLiteral("X"));
    for (CompTable t : AllCompTables)
        setUpGrid(t);
    {
        // Set up before their handlers may run.
        const QSignalBlocker correction(HSC_Correzione);
        const QSignalBlocker permanence(HSC_Permanenza);
        HSC_Correzione->setRange(-30, 30);
        HSC_Correzione->setValue(0);
        // The bar counts from 1 while the list counts from 0: bar value 5 stands for item 4 of
        // CmbSmagAcc. HSC_Permanenza_Change() and refreshSettings() both convert by that one step.
        HSC_Permanenza->setRange(1, 32);
        HSC_Permanenza->setValue(5);
    }
    // Both bars change once per drag, at the release, so one commit carries
    // the value the installer let go at.
    HSC_Correzione->setTracking(false);
    HSC_Permanenza->setTracking(false);
    TXT_Correzione->setReadOnly(true);
    TXT_Permanenza->setReadOnly(true);
}

// Makes table t a grid of two rows whose column 0 holds the captions. The adapter made here is
// what grid(t) dereferences, so no grid call may come before it.
void FrmCompensa::setUpGrid(CompTable t)
{
    const int i = compIndex(t);
    QTableWidget* cells = tables_[i];
    cells->horizontalHeader()->hide();
    cells->verticalHeader()->hide();
    cells->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cells->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's own cell editor stays off. The user changes a cell through gridKeyDown() or
    // enterValue(), which check the adaptivity warning and commit the table.
    cells->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cells->setSelectionMode(QAbstractItemView::SingleSelection);
    grids_[i] = std::make_unique<GridAdapter>(cells);
    grids_[i]->setSize(2, CompGridColumns);
    grids_[i]->setFixed(0, 1);
    // Moves the yellow mark along with the current cell. The cell just left gets its colour back
    // only if it is the one recorded in EditRow and EditCol: after a focus loss these are -1 and
    // UnmarkEditCell() has already restored it. One pair serves all five tables, so the page has
    // one recorded cell at a time.
    connect(cells, &QTableWidget::currentCellChanged, this, [this, t](int, int, int prevRow, int prevCol) {
        if (prevRow >= 0 && prevCol > 0 && EditRow == prevRow && EditCol == prevCol) {
            grid(t).setCellColors(prevRow, prevCol, Rgb::Black, prevRow == 0 ? RgbColor {240, 240, 240} : Rgb::White);
            EditRow = EditCol = -1;
        }
        MarkEditCell(t);
    });
}

void FrmCompensa::showSliderValue(const QSlider* slider, QLabel* value)
{
    value->setText(compSliderText(slider->value(), decimalSeparator()));
}

// The fresh-load state: also what Esc's unload leaves for the next entry.
void FrmCompensa::load()
{
    // A hold still running would go on stepping a cell of the grids that are reset below, so it
    // ends first.
    hold_.cancel();
    EditRow = EditCol = -1;
    sliderMarked_ = slider2Marked_ = false;
    marks_ = {};
    visualizza_ = 0;
    parito_ = 0;
    // All four lists start with 1 to 32. RiempiComboSwitch() then replaces three of them where the
    // configuration has their section; CmbSmagAcc has none and keeps these numbers.
    for (QComboBox* combo : {CmbRpmSoh, cmbVacSoh, CmbSmagAcc, cmbBadBitSogliaMAP})
        fillCombo(combo, ComboItems1To32, 0, decimalSeparator());
    CmbRpmSoh->hide();
    cmbVacSoh->hide();
    lblRpmSoh->hide();
    lblVacSoh->hide();
    RiempiComboSwitch(state_.startup.config.ConfigLines);
    for (CompTable t : AllCompTables) {
        FlexGrid& g = grid(t);
        g.setRedraw(false);
        for (int c = 1; c < g.Cols(); ++c) {
            g.setTextMatrix(0, c, QStringLiteral("0"));
            g.setTextMatrix(1, c, QStringLiteral("0"));
            g.setCellColors(0, c, Rgb::Black, RgbColor {240, 240, 240});
            g.setCellColors(1, c, Rgb::Black, Rgb::White);
        }
        g.setTextMatrix(0, 0, QString::fromLatin1(RowCaptions[compIndex(t)]));
        g.setTextMatrix(1, 0, QStringLiteral("%"));
        g.setRedraw(true);
        // QTableWidget::item() gives null for a cell that holds no item, so the alignment is set
        // after the texts have been written.
        table(t)->item(0, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table(t)->item(1, 0)->setTextAlignment(Qt::AlignCenter);
        for (int c = 1; c < g.Cols(); ++c) {
            table(t)->item(0, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table(t)->item(1, c)->setTextAlignment(Qt::AlignCenter);
        }
    }
    layoutGrids();
}

FlexGrid& FrmCompensa::grid(CompTable t) const { return *grids_[compIndex(t)]; }

QString FrmCompensa::decimalSeparator() const { return state_.startup.DecimalSeparator; }

// Collects what the compensation functions need from the page. The grids go in as pointers, so
// those functions read and write the shown cells themselves, while the button states and texts are
// taken as they are at this moment. With nothing picked in CmbSmagAcc its text is empty.
CompensationPageInputs FrmCompensa::pageInputs() const
{
    CompensationPageInputs in;
    for (CompTable t : AllCompTables) {
        in.grids[compIndex(t)] = grids_[compIndex(t)].get();
        in.enabled[compIndex(t)] = boxes_[compIndex(t)]->value();
    }
    in.smagAccText = CmbSmagAcc->currentIndex() >= 0 ? CmbSmagAcc->currentText() : QString();
    in.decimalSeparator = decimalSeparator();
    in.shownFrom = shownFrom();
    return in;
}

QString FrmCompensa::dictionaryText(int marker, int offset) const
{
    return state_.language.LanguageDictionary.currentText(marker + offset);
}

// Sets the page's texts from the dictionary. Fixed captions come from captions_, and those joined
// from two entries, chosen by the ECU's mode or standing in a grid cell are written here one by
// one.
void FrmCompensa::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const auto base = [&](const char* key) {
        const int at = d.findEntry(QString::fromLatin1(key), 0);
        // When a section is not found, its base is put one past the last entry, so base plus
        // offset points beyond the dictionary and not into some other section. With a last index
        // of 500, t(5) then asks for entry 506.
        return at >= 0 ? at : d.UboundVoci() + 1;
    };
    const int inj = base("[Frm_InjSet]");
    const int tbl = base("[FrmCompensaTbl]");
    const auto t = [&](int n) { return dictionaryText(tbl, n); };
    captions_.load(d);
    setFittedText(LblSens1, dictionaryText(inj, 11) + QLatin1Char(' ') + dictionaryText(inj, 15));
    setFittedText(LblSens2, dictionaryText(inj, 11) + QLatin1Char(' ') + dictionaryText(inj, 16));
    // Both texts are kept because AggiornaCheckBox() swaps them as the buttons change; the loop
    // below gives every button the enabled text until that runs.
    enabledText_ = t(5);
    disabledText_ = t(19);
    for (LvButton* box : boxes_)
        box->setCaption(enabledText_);
    // Bit 0x10 of value 50 chooses the title: a value of 0x12 has it set and gives entry 20, 0x02
    // does not and gives entry 14. The title follows the ECU as it is at this call, so a change of
    // mode shows at the next one.
    const bool multiAirMode = blockValue(state_, EcuBlockIndex::GasParameters, 50) & 0x10;
    setFittedText(titles[compIndex(CompTable::MultiAir)], t(multiAirMode ? 20 : 14));
    grid(CompTable::GasTemperature).setTextMatrix(0, 0, t(15));
    grid(CompTable::ReducerTemperature).setTextMatrix(0, 0, t(15));
    for (CompTable table : AllCompTables)
        grid(table).setTextMatrix(1, 0, t(16));
    grid(CompTable::Pressure).setTextMatrix(0, 0, t(17));
    grid(CompTable::MultiAir).setTextMatrix(0, 0, t(17));
    grid(CompTable::Acceleration).setTextMatrix(0, 0, t(18));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Fills three lists from the configuration lines, where a key line is followed by one line with
// the bar-separated items. A key that is not found leaves its list as it was, and for a key that
// occurs twice the later one stands, since fillCombo() clears the list first.
void FrmCompensa::RiempiComboSwitch(const QStringList& FileArr)
{
    const struct {
        const char* key;
        QComboBox* combo;
        int divisor;
    } lists[] = {{"[Vacuum Compensazione]", cmbVacSoh, 1000},
                 {"[MAP Soglia Filtro Bad Bit]", cmbBadBitSogliaMAP, 1},
                 {"[Rpm Compensazione]", CmbRpmSoh, 1}};
    for (const auto& list : lists) {
        const QString key = QString::fromLatin1(list.key);
        for (int i = 0; i < FileArr.size(); ++i) {
            if (FileArr[i] != key)
                continue;
            // A key on the last line has no items after it: the user is told, and the list keeps
            // what it had.
            if (i + 1 >= FileArr.size()) {
                state_.prompts.showMessage(state_.edition.windowTitle, QStringLiteral("Error:  RiempiComboSwitch_Err"),
                                          UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
                continue;
            }
            fillCombo(list.combo, FileArr[i + 1], list.divisor, decimalSeparator());
        }
    }
}

// The layout gives tops in design twips, so scaleToRoom() must have set the ratios first. A hidden
// frame is not moved.
void FrmCompensa::placeFrame(QWidget* frame, const CompFrameSlot& slot)
{
    frame->setVisible(slot.shown);
    if (slot.shown)
        frame->move(scaledPx(FrameLeft, widthRatio_), scaledPx(slot.top, heightRatio_));
}

// The area the page may cover, in global coordinates: the screen without its task bars and, for a
// page with a parent, only the part inside that parent. Without a screen the rectangle is empty,
// and both callers take that as no limit.
QRect FrmCompensa::room() const
{
    const QScreen* shownOn = screen();
    if (!shownOn)
        return {};
    const QRect room = shownOn->availableGeometry();
    if (const QWidget* owner = parentWidget())
        return room.intersected(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
    // A window of its own keeps its frame on the screen too.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    return room.marginsRemoved(frame);
}

// The design at its size where the room takes it, else shrunk to the room,
// width and height each by its own ratio.
void FrmCompensa::scaleToRoom(int designHeight)
{
    const QRect room = this->room();
    widthRatio_ = heightRatio_ = 1.0;
    if (!room.isEmpty()) {
        widthRatio_ = std::min(1.0, room.width() * 15.0 / DesignWidth);
        heightRatio_ = std::min(1.0, room.height() * 15.0 / designHeight);
    }
    viewLayout_.applyRatios(widthRatio_, heightRatio_);
    // One ratio serves both sides, so the arrow stays square even when width and height shrink
    // differently. At 0.8 the side is 165 * 0.8 / 15 = 8.8, rounded to 9 pixels.
    const int side = scaledPx(MarkerSide, heightRatio_);
    for (QWidget* m : markers_)
        m->resize(side, side);
}

// Centred over the main window for the view's own size, and never past the room.
void FrmCompensa::keepInRoom()
{
    if (QWidget* main = window(); main != this)
        CenterFormOnForm(*this, *main);
    const QRect room = this->room();
    if (room.isEmpty())
        return;
    const QRect shown(mapToGlobal(QPoint(0, 0)), size());
    // Both shifts are zero or negative, so this step moves the page only left or up. With the
    // room's right edge at 1019 and the page's at 1059 the shift is -40. Being a difference, it
    // can be added to pos() even when that is in the parent's coordinates.
    const QPoint shift(std::min(0, room.right() - shown.right()), std::min(0, room.bottom() - shown.bottom()));
    move(pos() + shift);
}

// Lays the page out anew for the view and access level. The layout gives the height, the height
// gives the scale, and only then can frames, outline, body and page be sized with it; the grids
// are measured after that, and the page is moved into the room once its final size is known.
void FrmCompensa::RidisegnaCompensazioni()
{
    // Keeps afterPlacing() from measuring the grids while the controls are still being placed;
    // layoutGrids() is called once below, when all sizes are set.
    layoutBusy_ = true;
    visualizza_ = compEffectiveView(visualizza_, state_.shell.AccessLevel);
    const CompLayout l = compLayout(compViewInputs(state_, visualizza_));
    // An outlineExtra of 3600, for example, gives an outline of 1740 + 3600 = 5340 and a page
    // height of 5340 + 640 = 5980 twips.
    const int outline = FrameHeight + l.outlineExtra;
    const int height = outline + PageExtraHeight;
    scaleToRoom(height);
    placeFrame(frame(CompTable::GasTemperature), l.gasTemperature);
    placeFrame(frame(CompTable::ReducerTemperature), l.reducerTemperature);
    placeFrame(frame(CompTable::Pressure), l.pressure);
    placeFrame(frame(CompTable::MultiAir), l.multiAir);
    placeFrame(frame(CompTable::Acceleration), l.acceleration);
    placeFrame(FrmSenseDeffo, l.badBitFilter);
    for (CompTable t : {CompTable::GasTemperature, CompTable::ReducerTemperature, CompTable::Pressure}) {
        table(t)->setVisible(l.temperaturePressureGrids);
        marker(t)->setVisible(l.temperaturePressureGrids);
    }
    table(CompTable::Acceleration)->setVisible(l.accelerationGrid);
    marker(CompTable::Acceleration)->setVisible(l.accelerationMarker);
    PctSlider->setVisible(l.sliderPanel);
    // The panel and the acceleration grid share one place in the frame, so the panel is brought to
    // the front.
    if (l.sliderPanel)
        PctSlider->raise();
    for (QWidget* w : std::initializer_list<QWidget*> {CmbSmagAcc, CmdAutoMinMaxSmagTInj, CmdAutoMinMaxSmagPerc,
                                                       CmdRipristinaTutto, LblRipristina})
        w->setVisible(l.allTablesControls);
    SldBadBit->setVisible(l.firstSlider);
    LblBadBit_Val->setVisible(l.firstSlider);
    for (QWidget* w : std::initializer_list<QWidget*> {SldBadBit2, LblBadBit2_Val, LABBadBitSogliaMAP,
                                                       cmbBadBitSogliaMAP, LblSens1, LblSens2})
        w->setVisible(l.widePanelControls);
    LblSens->setVisible(l.narrowCaption);
    SHP1->resize(SHP1->width(), scaledPx(outline, heightRatio_));
    body_->resize(body_->width(), scaledPx(height - CaptionHeight, heightRatio_));
    setFixedSize(scaledPx(DesignWidth, widthRatio_), scaledPx(height, heightRatio_));
    layoutGrids();
    keepInRoom();
    // Below this level the two tables still show their values, but as disabled widgets they take
    // neither focus nor keys, so their cells cannot be stepped.
    const bool extended = state_.shell.AccessLevel >= AccessLevelExtended;
    table(CompTable::Pressure)->setEnabled(extended);
    table(CompTable::MultiAir)->setEnabled(extended);
    layoutBusy_ = false;
}

// Column widths and marker measures derive from the tables' sizes, so they are worked out again
// after a placing. The flag also stops a placing set off by this very call.
void FrmCompensa::afterPlacing()
{
    if (layoutBusy_)
        return;
    layoutBusy_ = true;
    layoutGrids();
    layoutBusy_ = false;
}

// Divides each table into a caption column of 8 percent and value columns of 6 percent of the
// first table's width; all five have the same design width. At full size that is 10935 / 15 = 729
// pixels, giving 58 and 43 after rounding down. The rows share the height less 60 twips: (62 - 4)
// / 2 = 29 pixels.
void FrmCompensa::layoutGrids()
{
    QTableWidget* first = table(CompTable::GasTemperature);
    const int width = first->width();
    const int column0 = width * 8 / 100;
    const int column = width * 6 / 100;
    for (QTableWidget* t : tables_) {
        const int rowHeight = (t->height() - pxLen(60)) / 2;
        for (int r = 0; r < 2; ++r)
            t->setRowHeight(r, rowHeight);
        t->setColumnWidth(0, column0);
        for (int c = 1; c < t->columnCount(); ++c)
            t->setColumnWidth(c, column);
    }
    for (CompTable t : AllCompTables)
        marker(t)->move(marker(t)->x(), table(t)->y() + pxLen(15));
    // placeMarker() works from these two, so a marker takes its new horizontal place at the next
    // VisualizzaPuntoTabella().
    markerStep_ = column;
    markerOrigin_ = column0;
}

// The leading :: calls the free function of the same name; without it the method would call
// itself.
void FrmCompensa::AggiornaVettoridaTabelle() { ::AggiornaVettoridaTabelle(state_, pageInputs()); }

// Redraws grids, buttons, lists and bars from the ECU blocks in state_. Uncommitted cell changes
// are overwritten, which is why the marks are dropped with them.
void FrmCompensa::AggiornaTabelledaVettori()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool wasRefreshing = Refreshing;
    CompensationPageInputs in = pageInputs();
    for (CompTable t : AllCompTables)
        grid(t).setRedraw(false);
    fillCompensationGrids(state_, in);
    for (CompTable t : AllCompTables)
        grid(t).setRedraw(true);
    // The page shows the ECU's values again: nothing is left to write.
    marks_ = {};
    drawnFrom(state_.link.Connected);
    // From here on controls change by code. Without the flag, setting a bar would run its handler,
    // which would rewrite the acceleration row and commit it. The former value is restored at the
    // end, so a call made during another refresh does not end that one early.
    Refreshing = true;
    for (CompTable t : AllCompTables)
        boxes_[compIndex(t)]->setValue(in.enabled[compIndex(t)]);
    refreshSettings();
    Refreshing = wasRefreshing;
    QApplication::restoreOverrideCursor();
}

// The redraw clears marks_ but not the two slider flags. They are cleared here so that a release
// made before the change of connection is not written afterwards.
void FrmCompensa::showConnection()
{
    sliderMarked_ = false;
    slider2Marked_ = false;
    AggiornaTabelledaVettori();
}

void FrmCompensa::selectItem(QComboBox* combo, int index) { combo->setCurrentIndex(index); }

// Shows the single settings. It has to run with Refreshing set, since a change of the bars' values
// calls their handlers; under the flag these only update the text boxes.
void FrmCompensa::refreshSettings()
{
    using namespace EcuBlockIndex;
    const QString sep = decimalSeparator();
    // -1 empties the lists first, so no earlier pick stays on show.
    for (QComboBox* combo : {CmbSmagAcc, CmbRpmSoh, cmbVacSoh, cmbBadBitSogliaMAP})
        combo->setCurrentIndex(-1);
    selectItem(CmbSmagAcc, firstCompItemEqual(items(CmbSmagAcc), blockValue(state_, LeanOutCompensation, 31), sep));
    const bool thresholds = compThresholdListsShown(state_);
    for (QWidget* w : std::initializer_list<QWidget*> {CmbRpmSoh, lblRpmSoh, cmbVacSoh, lblVacSoh})
        w->setVisible(thresholds);
    selectItem(CmbRpmSoh, firstCompItemAtLeast(items(CmbRpmSoh), blockValue(state_, ExtendedSettings, 86), 1, sep));
    selectItem(cmbVacSoh,
               firstCompItemAtLeast(items(cmbVacSoh), blockValue(state_, ExtendedSettings, 87), 1000, sep));
    selectItem(cmbBadBitSogliaMAP,
               firstCompItemAtLeast(items(cmbBadBitSogliaMAP), blockValue(state_, GasParameters, 52), 1, sep));
    // Stored values outside the bar's range are shown at its nearest end: 45 appears as 30.
    HSC_Correzione->setValue(std::clamp(blockValue(state_, LeanOutCompensation, 29), -30, 30));
    // The bar follows the list, item 4 giving 5. With no item chosen it keeps its last place.
    if (CmbSmagAcc->currentIndex() >= 0)
        HSC_Permanenza->setValue(CmbSmagAcc->currentIndex() + 1);
    // Clamped to the sliders' 1 to 25, so a stored 0 shows as 1. The stored value stays until the
    // user releases the slider.
    SldBadBit->setValue(std::clamp(blockValue(state_, GasParameters, 48), 1, 25));
    SldBadBit2->setValue(std::clamp(blockValue(state_, GasParameters, 53), 1, 25));
}

// Shows a button's state as black on green for on and white on red for off. This runs for all five
// buttons at each VisualizzaPuntoTabella(), so a property is set only when it differs.
void FrmCompensa::AggiornaCheckBox(LvButton* box)
{
    const bool on = box->value();
    const QString text = on ? enabledText_ : disabledText_;
    const quint32 back = on ? 0x00FF00 : 0x0000FF; // &H00BBGGRR
    const quint32 fore = on ? 0x000000 : 0xFFFFFF;
    if (box->caption() != text)
        box->setCaption(text);
    // The button keeps no readable back colour: the last one set is kept beside it.
    const QVariant shown = box->property("compensationBackColor");
    // Before the first call the property does not exist and the variant is invalid, so the colour
    // is then set in any case.
    if (!shown.isValid() || shown.toUInt() != back) {
        box->setBackColor(back);
        box->setProperty("compensationBackColor", back);
    }
    if (box->foreColor() != fore)
        box->setForeColor(fore);
}

// Column 0 is the first value column, since markerOrigin_ already skips the captions. With an
// origin of 58 and a step of 43, column 3 puts the marker 58 + 3 * 43 = 187 pixels right of the
// table's edge. The height set by layoutGrids() is kept.
void FrmCompensa::placeMarker(CompTable t, int column)
{
    QWidget* m = marker(t);
    m->move(table(t)->x() + markerOrigin_ + column * markerStep_, m->y());
}

// Shows the live state: the buttons' looks, a marker over the working column of each table, and
// the monitor bar. It reads values already held in state_.link and posts no request.
void FrmCompensa::VisualizzaPuntoTabella()
{
    using namespace EcuBlockIndex;
    for (LvButton* box : boxes_)
        AggiornaCheckBox(box);
    const int columns = table(CompTable::GasTemperature)->columnCount();
    placeMarker(CompTable::ReducerTemperature, compMarkerColumn(blockValue(state_, LiveData, 45), columns));
    placeMarker(CompTable::GasTemperature, compMarkerColumn(blockValue(state_, LiveData, 46), columns));
    placeMarker(CompTable::Pressure, compMarkerColumn(blockValue(state_, LiveData, 47), columns));
    // The multi-air table has no live column of its own here and takes the pressure marker's
    // place, so the pressure marker must be moved first.
    marker(CompTable::MultiAir)->move(marker(CompTable::Pressure)->x(), marker(CompTable::MultiAir)->y());
    const int c = compAccelerationColumn(blockValue(state_, LiveData, 44), columns);
    placeMarker(CompTable::Acceleration, c);
    // The outline's present size is turned back into twips because compMonitorWidth() is used in
    // design units; the result then follows the page's scale.
    const int outlineTwips = pixelSizeToTwips(SHP_Contorno->size()).width;
    SHP_Interno->resize(std::max(0, pxLen(compMonitorWidth(outlineTwips, columns, c))), SHP_Interno->height());
    // The bar shows only when bit 0 of live value 37 is set and the acceleration table is switched
    // on.
    const bool shown = (blockValue(state_, LiveData, 37) & 0x01) && enableBox(CompTable::Acceleration)->value();
    SHP_Interno->setVisible(shown);
    const RgbColor fill = compMonitorColor(blockValue(state_, Settings, 1) != 0, c);
    SHP_Interno->setFill(QColor(fill.r, fill.g, fill.b));
}

// Sends at most one waiting change per call, the first slider before the second and both before
// the marks in marks_. While a request is pending it returns with everything still marked, so
// later calls must follow until all is written.
void FrmCompensa::RichiediAggiornamentoBlocco3()
{
    if (state_.link.PendingRequest != 0)
        return;
    if (sliderMarked_) {
        // The flag is cleared before posting, and the value is read now and not at the release, so
        // several releases in between end in one write of the latest position.
        sliderMarked_ = false;
        postBlock3Patch(48, SldBadBit->value());
    } else if (slider2Marked_) {
        slider2Marked_ = false;
        postBlock3Patch(53, SldBadBit2->value());
    } else {
        serveCompensationMarks(state_, pageInputs(), thresholdItems(), marks_);
    }
}

// Replaces the block's patch list with a single entry. The indexes used, 48 and 53, are those
// refreshSettings() reads back for the two sliders.
void FrmCompensa::postBlock3Patch(int index, qint32 value)
{
    stageAndPost(state_.link, *state_.forms.FrmUpdate, 7, true,
                 [&] { state_.requests.Block3Patches = {ParamPatch {value, index, 0}}; }, shownFrom());
}

// Only marks the slider; RichiediAggiornamentoBlocco3() does the writing. Acting on the release
// and not on each change gives one write for a whole drag.
void FrmCompensa::sliderReleased(QSlider* slider)
{
    if (Refreshing)
        return;
    (slider == SldBadBit ? sliderMarked_ : slider2Marked_) = true;
}

// -1 is the answer that stops an edit. Callers then leave the cells alone or put the control back.
bool FrmCompensa::checkAdaptivity() { return CheckAdaptivityBeforeEdit(state_) != -1; }

void FrmCompensa::commit(CompTable t) { commitOrMarkCompensationTable(state_, pageInputs(), t, marks_); }

// The button has already changed its state when this runs. A refusal therefore toggles it back,
// with Refreshing set so that this change is not handled as another click.
void FrmCompensa::enableBoxClicked(CompTable t)
{
    if (Refreshing)
        return;
    LvButton* box = enableBox(t);
    if (!checkAdaptivity()) {
        const bool was = Refreshing;
        Refreshing = true;
        box->setValue(!box->value());
        Refreshing = was;
        return;
    }
    commit(t);
}

// The grid is rewritten first, because commit() takes the table from the shown cells.
// HSC_Correzione_Change() relies on this too, after setting the last percentage.
void FrmCompensa::CmdAutoMinMaxSmagPerc_Click()
{
    interpolateCompPercentages(grid(CompTable::Acceleration), decimalSeparator());
    commit(CompTable::Acceleration);
}

void FrmCompensa::CmdAutoMinMaxSmagTInj_Click()
{
    interpolateCompAccelerationAxis(grid(CompTable::Acceleration), decimalSeparator());
    commit(CompTable::Acceleration);
}

void FrmCompensa::CmdRipristinaTutto_Click()
{
    // The chooser leaves its result in ConfigFileToLoad; an empty name means nothing was chosen
    // and no request is posted.
    ShowFuelSupplyChooser(state_.session.ConfigFileToLoad, *state_.forms.FrmSelezAlim);
    if (state_.session.ConfigFileToLoad.isEmpty())
        return;
    // The title keeps its file name when the load was not taken.
    if (PostRequest(state_.link, *state_.forms.FrmUpdate, 53, true, shownFrom()))
        state_.session.CaptionSuffix.clear();
}

void FrmCompensa::CmbSmagAcc_Click()
{
    if (Refreshing)
        return;
    // The combo already shows the new pick, so a refusal selects the item of the stored value
    // again.
    if (!checkAdaptivity()) {
        const bool was = Refreshing;
        Refreshing = true;
        selectItem(CmbSmagAcc, firstCompItemEqual(items(CmbSmagAcc),
                                                  blockValue(state_, EcuBlockIndex::LeanOutCompensation, 31),
                                                  decimalSeparator()));
        Refreshing = was;
        return;
    }
    // The picked text travels with the table: pageInputs() puts it in smagAccText.
    commit(CompTable::Acceleration);
}

void FrmCompensa::CmbRpmSoh_Click() { pickThreshold(CompThreshold::Rpm); }

void FrmCompensa::cmbVacSoh_Click() { pickThreshold(CompThreshold::Vacuum); }

void FrmCompensa::cmbBadBitSogliaMAP_Click() { pickThreshold(CompThreshold::BadBitMap); }

// The enumerator's number is used as an index, so thresholdItems() must keep its entries in the
// order of CompThreshold.
void FrmCompensa::pickThreshold(CompThreshold list)
{
    if (Refreshing)
        return;
    writeOrMarkCompThreshold(state_, list, thresholdItems()[int(list)], decimalSeparator(), marks_, shownFrom());
}

CompThresholdItems FrmCompensa::thresholdItems() const
{
    // No selection is passed on as an empty optional, which keeps it apart from an item with an
    // empty text.
    const auto item = [](const QComboBox* combo) {
        return combo->currentIndex() >= 0 ? std::optional<QString>(combo->currentText()) : std::nullopt;
    };
    return {item(CmbRpmSoh), item(cmbVacSoh), item(cmbBadBitSogliaMAP)};
}

void FrmCompensa::HSC_Correzione_Change()
{
    // The bar is disabled while its change is handled, so it takes no further drag until the
    // commit has returned.
    HSC_Correzione->setEnabled(false);
    const int value = HSC_Correzione->value();
    if (!Refreshing) {
        FlexGrid& g = grid(CompTable::Acceleration);
        // The bar's value becomes the last percentage of the acceleration row: at 12, the last
        // cell reads "12". The click handler then recalculates the row's percentages and commits
        // the table.
        g.setTextMatrix(1, g.Cols() - 1, QString::number(value));
        CmdAutoMinMaxSmagPerc_Click();
    }
    TXT_Correzione->setText(compCorrectionText(value));
    HSC_Correzione->setEnabled(true);
}

void FrmCompensa::HSC_Permanenza_Change()
{
    HSC_Permanenza->setEnabled(false);
    const int value = HSC_Permanenza->value();
    // The list may be shorter than the bar's range, so a value without an item changes only the
    // text.
    if (!Refreshing && value - 1 < CmbSmagAcc->count()) {
        selectItem(CmbSmagAcc, value - 1);
        // Selecting by code is not a pick and raises no click, so the handler is called here to
        // check and commit.
        CmbSmagAcc_Click();
    }
    TXT_Permanenza->setText(QString::number(value));
    HSC_Permanenza->setEnabled(true);
}

// Colours the chosen cell yellow and records it. Column 0 is a caption and -1 means no selection,
// so both are passed over.
void FrmCompensa::MarkEditCell(CompTable t)
{
    FlexGrid& g = grid(t);
    if (g.ColSel() <= 0)
        return;
    g.setCellColors(g.RowSel(), g.ColSel(), Rgb::Black, Rgb::Yellow);
    EditRow = g.RowSel();
    EditCol = g.ColSel();
}

void FrmCompensa::UnmarkEditCell(CompTable t)
{
    FlexGrid& g = grid(t);
    if (g.ColSel() <= 0)
        return;
    // The colours must match those load() gives: light grey for the axis row, white for the
    // percentages.
    g.setCellColors(g.RowSel(), g.ColSel(), Rgb::Black, g.RowSel() == 0 ? RgbColor {240, 240, 240} : Rgb::White);
    EditRow = EditCol = -1;
}

// Row and column are taken at the key press, so all steps of one hold stay on the cell it began
// with. The step and the commit go to hold_ as separate callbacks, which lets several steps end in
// one commit.
void FrmCompensa::stepAndCommit(CompTable t, int direction, bool shiftOnly)
{
    const int row = grid(t).Row();
    const int column = grid(t).Col();
    hold_.press(
        [this, t, row, column, direction, shiftOnly] {
            compStepCell(t, grid(t), row, column, direction, shiftOnly, decimalSeparator(), EditRow == 0 ? EditCol : -1);
        },
        [this, t] { commit(t); });
}

// Returns true when the key is used up. Keys that do not step a value return false and go on to
// the table, which moves the current cell with them.
bool FrmCompensa::gridKeyDown(CompTable t, int virtualKey, Qt::KeyboardModifiers modifiers)
{
    const int direction = compStepDirection(virtualKey);
    if (direction == 0)
        return false;
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return true;
    }
    // Auto-repeat presses end here while a hold lasts. The test stands before checkAdaptivity(),
    // so a key kept down does not bring up the warning again and again.
    if (hold_.held() || hold_.running())
        return true;
    if (!checkAdaptivity())
        return true;
    stepAndCommit(t, direction, onlyShift(modifiers));
    return true;
}

void FrmCompensa::gridKeyUp(CompTable t, const QKeyEvent& release)
{
    // Qt sends a release and a press for every auto-repeat; taking those releases as real would
    // end the hold at the first repeat.
    if (release.isAutoRepeat())
        return;
    hold_.release();
    // Key 13 opens the value dialog at its release, after the hold has been told to end. The
    // adaptivity check runs only for this key.
    if (designKeyCode(release) == 13 && checkAdaptivity())
        enterValue(t);
}

// Asks for a value and applies it to the current cell. A cancelled dialog, or a value that
// compEnterCell() does not take, leaves nothing to commit.
void FrmCompensa::enterValue(CompTable t)
{
    if (state_.session.SearchingForEcu) {
        QApplication::beep();
        return;
    }
    const int row = grid(t).Row();
    const int column = grid(t).Col();
    if (!AskEnteredValue(state_, *window(), CompensationGridLimits))
        return;
    // The cell chosen before the dialog, whatever a refresh did meanwhile.
    if (compEnterCell(t, grid(t), row, column, state_.startup.values.EnterValueMode,
                      state_.startup.values.EnterValueAmount, decimalSeparator()))
        commit(t);
}

// Matches the table widgets themselves, not their viewports, so mouse events over the cells pass
// through eventFilter() untouched.
std::optional<CompTable> FrmCompensa::tableOf(const QObject* object) const
{
    for (CompTable t : AllCompTables)
        if (object == tables_[compIndex(t)])
            return t;
    return std::nullopt;
}

bool FrmCompensa::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The sliders are only watched: the release is noted and the event still goes on, since the
    // slider needs it to end its own drag.
    if (watched == SldBadBit || watched == SldBadBit2) {
        const bool released = type == QEvent::MouseButtonRelease
                              || (type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat());
        if (released)
            sliderReleased(static_cast<QSlider*>(watched));
        return QWidget::eventFilter(watched, event);
    }
    const std::optional<CompTable> t = tableOf(watched);
    if (!t)
        return QWidget::eventFilter(watched, event);
    switch (type) {
    case QEvent::FocusIn: MarkEditCell(*t); break;
    case QEvent::FocusOut:
        // The hold ends before the mark goes, because its step reads EditRow and EditCol, which
        // UnmarkEditCell() sets to -1.
        hold_.interrupt();
        UnmarkEditCell(*t);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (gridKeyDown(*t, designKeyCode(*key), key->modifiers()))
            return true;
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        gridKeyUp(*t, *key);
        // Releases of the step keys and of key 13 stop here, since the page has handled them;
        // others go on to the table.
        return compStepDirection(designKeyCode(*key)) != 0 || designKeyCode(*key) == 13;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmCompensa::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // When another window becomes active, the release of a key still held down goes there and not
    // to this page, so the hold is ended here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        hold_.interrupt();
}

void FrmCompensa::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Activate.
    AggiornaTabelledaVettori();
    if (QWidget* main = window(); main != this)
        setWindowIcon(main->windowIcon());
    const QString title = state_.language.LanguageDictionary.VoceDizionario(0, 0) + PageVersion;
    setWindowTitle(title);
    caption->setText(QStringLiteral(" ") + title);
    // The other pages stay disabled while this one is shown; hideEvent() enables them again.
    state_.forms.MDIFrm->AbilitaDisabilitaForm(false);
    // The keys go to the pop-up, whichever button opened it: its Esc at once.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

void FrmCompensa::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Keys no longer reach a hidden page, so a hold cannot wait for its release.
    hold_.interrupt();
    // However the page goes (close box, Esc, a page chosen by code), the
    // other pages take input again.
    enableOtherPages();
}

void FrmCompensa::enableOtherPages()
{
    // Once the exit is asked for the main window goes, and its pages with it.
    if (state_.session.ExitRequested == 1)
        return;
    state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
}

// Goes back to the tab in parito_ and hides the page. Unlike escape() it does not call load(), so
// the view and the contents stay as they are for the next showing.
void FrmCompensa::closeBox()
{
    WaitMicroseconds(10'000, state_.clock);
    state_.forms.MDIFrm->SelezioneScheda(parito_);
    hide();
    enableOtherPages();
}

void FrmCompensa::escape()
{
    // Esc closes the pop-up only: the map page beneath it stays.
    const qint32 opener = parito_;
    hide();
    // This sets parito_ back to 0, so the tab to return to had to be read before it.
    load();
    state_.forms.MDIFrm->SelezioneScheda(opener);
}
