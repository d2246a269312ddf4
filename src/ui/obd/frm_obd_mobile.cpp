/*
 * Builds a grid of 15 bands by three groups from style-sheet frames, once in the constructor, and
 * repaints it each time AggiornaOBDMobile is called. Show runs Load when the window is not loaded,
 * which resets what the previous showing left behind; Unload, the close box and Esc all end in a
 * hidden window that has to be loaded again. Each update reads ObdMobileBarsMode and takes one of
 * two painters. Both draw on the same bar frames, so each sets their horizontal place, colour and
 * visibility itself, while a bar's vertical place stays as built and serves as the band's
 * position.
 */
#include "ui/obd/frm_obd_mobile.h"

#include "link/ecu_block.h"
#include "link/operating_point.h"
#include "pages/obd/tables_read_schedule.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_obd_ops.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr TwipsSize DesignSize {6150, 4935};
// Design measures are in twips, 15 to a pixel. A band is 255 high but the next starts after 240,
// so neighbouring frames overlap by one pixel and share a border line instead of showing a double
// one.
constexpr int BandPitch = 240;
constexpr int BandTop = 60;
constexpr int BandHeight = 255;
constexpr int MaxCorrectionField = 49;
constexpr std::array<int, 3> GroupLeft {660, 2220, 3780};
constexpr int GroupWidth = 1155;
constexpr int BarInset = 180;
constexpr int BarWidth = 780;
constexpr int LabelColumnOffset = 1140;
// Half of GroupWidth less half of the 15-twip line: 577.5 - 7.5 = 570.
constexpr int CentreOffset = 570;
constexpr DesignText tuning(int offset) { return {"[Frm_Tuning]", offset}; }
const QColor Panel(0xE0, 0xE0, 0xE0);
const QString DesignFace = QStringLiteral("Comic Sans MS");
const QString BlackBox = QStringLiteral("border: 3px solid black; background: transparent;");
const QString Gradient = QStringLiteral("border: 1px solid black; background: qlineargradient(x1:0, y1:0, x2:%1, "
                                        "y2:%2, stop:0 #ff0000, stop:0.5 #ffff00, stop:1 #00ff00);");

// Gives the "#rrggbb" form that style sheets accept; any alpha is dropped.
QString rgb(const QColor& c) { return c.name(QColor::HexRgb); }

// Style sheets cost a re-polish; most ticks change nothing.
void applyStyle(QWidget* w, const QString& style)
{
    if (w->styleSheet() != style)
        w->setStyleSheet(style);
}

void setFrameBorder(QFrame* frame, const QColor& colour, int widthPixels)
{
    applyStyle(frame, QStringLiteral("border: %1px solid %2; background: transparent;")
                             .arg(widthPixels)
                             .arg(rgb(colour)));
}

QColor toColor(RgbColor c) { return QColor(c.r, c.g, c.b); }

using F = Frm_OBD_Mobile;
using Row = DesignRow<F>;
using FrameSlot = DesignSlot<F, QFrame>;

// Every shape of the window is a frame drawn by its style sheet.
Row styled(const FrameSlot& slot, const TwipsRect& rect, const QString& style)
{
    // The style is captured by value, because the row keeps this function and may outlive the
    // string passed in.
    return made<F, QFrame>(slot, rect, [style](F&, QWidget* parent) {
        auto* frame = new QFrame(parent);
        frame->setStyleSheet(style);
        return frame;
    });
}

// A slot without a setter: the frame is built and gets its object name, but no member points to
// it. FRM4 is such a frame and is referred to by name as the parent of other rows.
FrameSlot named(const QString& name) { return {{}, name}; }

// The titles are bold Comic Sans, centred, on the window's background.
Row title(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, double points)
{
    using namespace DesignFlags;
    return label(slot, rect, points, Bold | Centre | SeeThrough | FixedFont).inFace(DesignFace);
}

} // namespace

// mainWindow may be null; it is used only to copy a title and an icon when the window loads.
Frm_OBD_Mobile::Frm_OBD_Mobile(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize), state_(state), mainWindow_(mainWindow)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("Frm_OBD_Mobile"));
    // The fixed size keeps valid the pixel places that the painters later give the bars and the
    // cursor.
    setFixedSize(size());
    setBackground(Panel);
    // The slots fill groups_ and the label members here, so the loop below and anything else that
    // touches a control must come after it.
    captions_ = buildDesign(*this, designLayout(), designTable());
    for (Group& g : groups_) {
        for (QFrame* frame : g.frames)
            setFrameBorder(frame, Qt::black, 1);
        for (QLabel* average : g.averages)
            average->setStyleSheet(QStringLiteral("border: 1px solid black; background: transparent;"));
    }
    // The hook lets code that holds only the tables blank the grid. It captures this window, so it
    // must not outlive it: the destructor clears it, and the program state has to live longer than
    // the window.
    state_.tables.SbiancanteObdMobile = [this] { Sbiancante(); };
    hide();
}

Frm_OBD_Mobile::~Frm_OBD_Mobile() { state_.tables.SbiancanteObdMobile = nullptr; }

// Back to front: the window's outline and titles, then the bands' panel with
// the load scale and its cursor and the three rpm groups.
QList<Row> Frm_OBD_Mobile::designTable()
{
    // Later rows lie above earlier ones. FRM4's style names the frame itself ("QFrame#FRM4")
    // because a plain background rule would also pass down to the frames and labels inside it.
    QList<Row> rows {
        styled(named(QStringLiteral("SHP2")), {120, 60, 5895, 4515},
               QStringLiteral("border: 2px solid #808080; border-radius: 8px; background: #f4f4f4;")),
        title(slot(&F::loadTitle_, "LBL_LOAD"), {480, 60, 675, 255}, 9).captionFrom(tuning(30)),
        title(slot(&F::corrections_, "LBL_Corrections"), {1140, 60, 4035, 255}, 9).captionFrom(tuning(1)),
        title(slot(&F::rpmL_, "LblRpmL"), {2520, 4320, 1215, 255}, 8.25),
        title(slot(&F::rpmH_, "LblRpmH"), {4140, 4320, 1215, 255}, 8.25),
        styled(named(QStringLiteral("FRM4")), {360, 420, 5415, 3855},
               QStringLiteral("QFrame#FRM4 { background: white; }")),
        styled(named(QStringLiteral("IMG_Gradiente")), {15, 60, 135, 3615}, Gradient.arg(0).arg(1)).in("FRM4"),
        made<F, QWidget>(slot(&F::cursor_, "IMG_Cursor"), {180, 720, 435, 255},
                         [](F&, QWidget* parent) {
                             auto* cursor = new QFrame(parent);
                             cursor->setStyleSheet(QStringLiteral(
                                 "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ffffff, "
                                 "stop:1 #3050c0); border: 1px solid #3050c0; border-radius: 3px;"));
                             return cursor;
                         })
            .in("FRM4"),
        title(slot(&F::loadText_, "LBL_CARRICO"), {180, 300, 435, 255}, 6.75).in("FRM4"),
    };
    for (int g = 0; g < 3; ++g)
        rows << groupTable(g);
    return rows;
}

// One rpm group: its background and outline, the bands' frames, bars and
// average labels, the hidden reference and the centre line.
QList<Row> Frm_OBD_Mobile::groupTable(int g)
{
    const int left = GroupLeft[std::size_t(g)];
    const QString n = QString::number(g);
    // The setters capture g and i by value since they run later, when the form is built. Names
    // number the bars 0 to 15 and the frames from 16 on: in group 1, band 3 has the bar BARSHP1_3
    // and the frame BARSHP1_19.
    const auto bar = [g](int i) -> FrameSlot {
        return {[g, i](F& form, QFrame* w) { form.groups_[std::size_t(g)].bars[std::size_t(i)] = w; },
                QStringLiteral("BARSHP%1_%2").arg(g).arg(i)};
    };
    const auto part = [g](QFrame* Group::*member, const QString& name) -> FrameSlot {
        return {[g, member](F& form, QFrame* w) { form.groups_[std::size_t(g)].*member = w; }, name};
    };
    QList<Row> rows {
        styled(named(QStringLiteral("SHP_CONT_fill") + n), {double(left), 60, GroupWidth, 3615},
               QStringLiteral("background: #e0e0e0;")),
        styled(part(&Group::container, QStringLiteral("SHP_CONT") + n), {double(left), 60, GroupWidth, 3615},
               BlackBox),
        styled(named(QStringLiteral("IMG_GRA2_") + n), {double(left), 3660, GroupWidth, 135}, Gradient.arg(1).arg(0)),
        styled(part(&Group::labelColumn, QStringLiteral("Shape1_") + n),
               {double(left + LabelColumnOffset), 60, 375, 3615}, BlackBox),
    };
    for (int i = 0; i < 15; ++i) {
        // The last band starts at 60 + 240 * 14 = 3420 and ends at 3675, exactly where the
        // 3615-high container that starts at 60 ends.
        const double top = BandTop + BandPitch * i;
        const DesignSlot<F, QLabel> average {
            [g, i](F& form, QLabel* w) { form.groups_[std::size_t(g)].averages[std::size_t(i)] = w; },
            QStringLiteral("LBL_AVE%1_%2").arg(g).arg(i)};
        const DesignSlot<F, QFrame> frame {
            [g, i](F& form, QFrame* w) { form.groups_[std::size_t(g)].frames[std::size_t(i)] = w; },
            QStringLiteral("BARSHP%1_%2").arg(g).arg(16 + i)};
        // The frame comes after its bar so that its border stays visible over the bar's fill. Both
        // styles are empty here: the constructor sets the frame's and Load, through Sbiancante,
        // the bar's.
        rows << styled(bar(i), {double(left + BarInset), top, BarWidth, BandHeight}, QString())
             << styled(frame, {double(left), top, GroupWidth, BandHeight}, QString())
             << label(average, {double(left + LabelColumnOffset), top, 375, BandHeight}, 6,
                      DesignFlags::Bold | DesignFlags::Centre | DesignFlags::FixedFont)
                    .inFace(DesignFace)
                    .showing(QStringLiteral("0"));
    }
    // The reference shape: its left edge and width are the bars' area.
    rows << styled(bar(15), {double(left), g == 1 ? -60.0 : 0.0, GroupWidth, 75}, QString())
                .flagged(DesignFlags::Hidden)
         << styled(part(&Group::centreLine, QStringLiteral("SHP_centre") + n),
                   {double(left + CentreOffset), 60, 15, 3585},
                   QStringLiteral("border: 1px solid yellow; background: yellow;"));
    // Every place above is relative to the panel, not the window: the first group's left of 660
    // lies at 360 + 660 = 1020 in the window.
    for (Row& row : rows)
        row.in("FRM4");
    return rows;
}

// Showing a window that is already loaded only raises it; its marks and captions stay as they are.
bool Frm_OBD_Mobile::Show()
{
    if (!loaded_)
        Load();
    show();
    raise();
    return true;
}

void Frm_OBD_Mobile::Load()
{
    MakeTopmostOnNt(*this, -1, state_.startup.WindowsVersionInfo);
    nextReadTime_ = 0;
    CaricaLingua();
    // Copied at each load, so a main window title changed later appears here only with the next
    // load.
    if (mainWindow_) {
        setWindowTitle(mainWindow_->windowTitle());
        setWindowIcon(mainWindow_->windowIcon());
    }
    // The two rpm labels have no caption in the design table and get their text only here.
    setFittedText(rpmH_, ObdMobile::rpmLabelText(ObdMobile::SogliaRpmH));
    setFittedText(rpmL_, ObdMobile::rpmLabelText(ObdMobile::SogliaRpmL));
    // -1 equals neither mode, so the next update sets the visibility of the mode's parts whatever
    // was shown before.
    barsPartsShown_ = -1;
    yellow_ = {};
    Sbiancante();
    loaded_ = true;
}

// Leaves ObdMobileInfoMode alone; only closing by hand clears it.
void Frm_OBD_Mobile::Unload()
{
    state_.startup.values.ObdMobileBarsMode = false;
    loaded_ = false;
    hide();
}

void Frm_OBD_Mobile::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window itself; Unload hides it instead, and the
    // next Show loads it again.
    event->ignore();
    // Closed by hand in sampling mode, nothing asks for the window any more.
    state_.startup.values.ObdMobileInfoMode = 0;
    Unload();
}

void Frm_OBD_Mobile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through closeEvent, so Esc has the same effect as the close box.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Frm_OBD_Mobile::CaricaLingua()
{
    captions_.load(state_.language.LanguageDictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Loading the language puts the dictionary's caption back into this label, and Load does that too.
// A caller's own text must therefore be set after Show, and again after a language change.
void Frm_OBD_Mobile::SetLBL_Corrections(const QString& caption) { setFittedText(corrections_, caption); }

// With opaque false the fill is ignored and the bar becomes transparent.
void Frm_OBD_Mobile::paintBar(QFrame* bar, RgbColor fill, bool opaque)
{
    applyStyle(bar, opaque ? QStringLiteral("border: none; background: %1;").arg(rgb(toColor(fill)))
                         : QStringLiteral("border: none; background: transparent;"));
}

// Clears the sample marks together with the colours; otherwise the next sampling update could
// paint the old marks black again. The reference, element 15, is left out.
void Frm_OBD_Mobile::Sbiancante()
{
    marks_.blank();
    for (Group& g : groups_)
        for (int i = 0; i < 15; ++i)
            paintBar(g.bars[std::size_t(i)], Rgb::White, true);
}

// Averages, label column and centre line belong to bars mode only. The last mode applied is
// remembered, so the widgets are touched only when it changes.
void Frm_OBD_Mobile::showBarsModeParts(bool barsMode)
{
    if (barsPartsShown_ == int(barsMode))
        return;
    barsPartsShown_ = int(barsMode);
    for (Group& g : groups_) {
        for (QLabel* l : g.averages)
            l->setVisible(barsMode);
        g.labelColumn->setVisible(barsMode);
        g.centreLine->setVisible(barsMode);
    }
}

// A row outside 0 to 14 places the cursor at the first or last band, while the text is computed
// from the row as given. The text is renewed only when the cursor moves. The cursor's design top
// of 720 matches no band (540 and 780 are the nearest), so the first call always sets it. FrmObd
// must be registered, as its threshold items go into the text.
void Frm_OBD_Mobile::moveLoadCursor(int row)
{
    const QFrame* bar = groups_[0].bars[std::size_t(std::clamp(row, 0, 14))];
    if (bar->y() == cursor_->y())
        return;
    cursor_->move(cursor_->x(), bar->y());
    loadText_->move(loadText_->x(), cursor_->y() + cursor_->height());
    setFittedText(loadText_, ObdMobile::loadCursorText(state_, row, state_.forms.FrmObd->CmbSogliaVacItems()));
}

void Frm_OBD_Mobile::markCurrentCell(int g, int row, int column)
{
    Group& group = groups_[std::size_t(g)];
    for (int j = 0; j < 15; ++j) {
        QLabel* average = group.averages[std::size_t(j)];
        QFrame* frame = group.frames[std::size_t(j)];
        const bool current = ObdMobile::cellIsCurrent(g, j, row, column);
        applyStyle(average, current ? QStringLiteral("border: 1px solid black; background: yellow;")
                                  : QStringLiteral("border: 1px solid black; background: transparent;"));
        bool& yellow = yellow_[std::size_t(g)][std::size_t(j)];
        if (current) {
            // Flips once per update, so the current cell's frame blinks between yellow and black.
            // Cells that are not current are reset to false, which makes a newly entered cell
            // start with yellow.
            yellow = !yellow;
            setFrameBorder(frame, yellow ? Qt::yellow : Qt::black, 3);
            // Lifts the thick border above the neighbouring frames, which overlap it by a pixel.
            frame->raise();
        } else {
            yellow = false;
            setFrameBorder(frame, Qt::black, 1);
        }
    }
}

// The cursor and the blinking cell follow the operating point on every update, even when there is
// nothing to mark.
void Frm_OBD_Mobile::VisualizzaCelleCampionate()
{
    const int row = GetOperatingPointRow(state_);
    const int column = GetOperatingPointColumn(state_);
    moveLoadCursor(row);
    for (int g = 0; g < 3; ++g)
        markCurrentCell(g, row, column);
    // Without a value the bars stay as they were last painted.
    const std::optional<int> sampled = ObdMobile::markSampledCells(state_.tables.ObdPetrolSamples, marks_);
    if (!sampled)
        return;
    for (int g = 0; g < 3; ++g) {
        Group& group = groups_[std::size_t(g)];
        for (int b = 0; b < 15; ++b) {
            QFrame* bar = group.bars[std::size_t(b)];
            const bool black = marks_.black[std::size_t(g)][std::size_t(b)];
            bar->setVisible(black);
            paintBar(bar, black ? Rgb::Black : Rgb::White, black);
            // Widens the bar to the whole group, so a marked cell is filled from edge to edge;
            // bars mode may have left it narrower and off to one side.
            bar->setGeometry(group.container->x(), bar->y(), group.container->width(), bar->height());
        }
    }
    // Only raises a request; the window stays shown until it is unloaded or closed.
    if (ObdMobile::asksToClose(*sampled))
        state_.startup.values.ObdMobileCloseRequest = true;
}

// Measures the hidden reference, lets ComputeObdChart work out the 15 bars within that strip, then
// brings the result back to pixels. Only x and width change; y is kept for the load cursor.
void Frm_OBD_Mobile::showCorrectionBars(int g)
{
    Group& group = groups_[std::size_t(g)];
    const QFrame* reference = group.bars[15];
    ObdChartInput in = ObdMobile::groupChart(g);
    in.resultMap = state_.tables.ObdResultMap;
    in.maxCorrection = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, MaxCorrectionField);
    // The chart model works in twips, where the reference's half width and
    // its scale are exact.
    constexpr double TwipsPerPixel = 15.0;
    in.stripLeft = reference->x() * TwipsPerPixel;
    in.stripWidth = reference->width() * TwipsPerPixel;
    in.row = GetOperatingPointRow(state_);
    in.column = GetOperatingPointColumn(state_);
    in.decimalSeparator = state_.startup.DecimalSeparator;
    const ObdChart chart = ComputeObdChart(in);
    for (int i = 0; i < 15; ++i) {
        const ObdChartBar& b = chart.bars[std::size_t(i)];
        setFittedText(group.averages[std::size_t(i)], b.label);
        QFrame* bar = group.bars[std::size_t(i)];
        // Both edges are rounded, not the width, so bars that share an edge meet on the same
        // pixel. A bar from 1010 to 1237.5 twips gets the edges 67 and 83, a width of 16; rounding
        // its width of 227.5 alone would give 15 and end a pixel short.
        const long left = std::lround(b.left / TwipsPerPixel);
        const long right = std::lround((b.left + b.width) / TwipsPerPixel);
        bar->setGeometry(int(left), bar->y(), int(right - left), bar->height());
        bar->setVisible(true);
        paintBar(bar, b.fill, true);
    }
    // The load row is common to the three groups, so the cursor is moved once per update, with the
    // left group.
    if (g == ObdMobile::Left)
        moveLoadCursor(in.row);
    markCurrentCell(g, in.row, in.column);
}

// Each call is one blink step of the current cell, so the calling rate sets the blinking speed.
// The table read is posted in both modes, before painting; the painters use the values already in
// the state.
void Frm_OBD_Mobile::AggiornaOBDMobile()
{
    const bool barsMode = state_.startup.values.ObdMobileBarsMode;
    showBarsModeParts(barsMode);
    postTablesReadWhenDue(state_, nextReadTime_);
    if (!barsMode) {
        VisualizzaCelleCampionate();
        return;
    }
    for (int g = 0; g < 3; ++g)
        showCorrectionBars(g);
}
