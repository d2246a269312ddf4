/*
 * Builds the OBD page, shows the ECU's settings and live corrections, and turns the user's choices
 * into marks that a later refresh serves. AggiornaVisualizzazione serves the basic marks and
 * redraws live values and charts; AggiornaVisualizzazioni does the same for the advanced panel and
 * waits while a request is pending. Both work on snapshots of the controls taken by controls() and
 * advancedControls(). SelectionsRefreshing and AdvancedRefreshing are set while the code itself
 * fills controls, so that the handlers ignore those changes. Controls moved by live data keep
 * their rectangles in design twips and are scaled again after each layout.
 */
#include "ui/obd/frm_obd.h"

#include "lang/cls_lingue.h"
#include "pages/diagnosis/wizard.h"
#include "link/ecu_tables_data.h"
#include "link/firmware_feature.h"
#include "link/operating_point.h"
#include "pages/obd/obd_dtc_lists.h"
#include "session/session_tick.h"
#include "session/page_helpers.h"
#include "shell/page_table.h"
#include "forms/shell_data.h"
#include "program/program_state.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "ui/looks/looks.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/mdi_frm_ops.h"
#include "ui/controls/plain_text.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>

#include <tuple>

namespace {

// The lowest byte is red: 0xFAD5C7 gives red 199, green 213 and blue 250, the light blue of the
// gauge's column.
QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
QColor colour(RgbColor c) { return QColor(c.r, c.g, c.b); }

constexpr double FontPoints = 8.25;
// The charts stand 1560 twips apart. A chart takes 1155 for its bands and, from 1140 on, 375 for
// the averages, 1515 in all, which leaves 45 between neighbours.
constexpr double ChartX[3] {660, 2220, 3780};
// The step from band to band. The frames are 255 high, so neighbours overlap by 15 twips, one
// pixel, and share a border line. Fifteen bands span 14 * 240 + 255 = 3615, the height of the
// charts' outer outlines.
constexpr double BandHeight = 240;
const TwipsRect ScaleColumn {3000, 120, 600, 1920};
// Starts at the middle of the scale: 1020 + 60 equals 120 + 1920 / 2. It is 120 twips wider than
// the column on either side, so its ends show beyond it.
const TwipsRect Marker {2880, 1020, 840, 120};

// The strip above a chart's bands that marks the live column.
TwipsRect stripRect(int chart) { return {ChartX[chart], 0, 1155, 75}; }
// Band 0 starts at 60 and band 14 at 3420, inside the chart panel.
double bandTop(int band) { return 60 + BandHeight * band; }

// The refresh calls this on each pass, so an unchanged text is neither written nor fitted again.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        setFittedText(label, text);
}

} // namespace

// The live rectangles get their starting values before the controls are built, because placing the
// page reads them. The loading part depends on its order too: CaricaLingua supplies the texts that
// RiempiCmbSwtch and the generic type's name use, so it has to run before both.
FrmObd::FrmObd(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), beep_([] { QApplication::beep(); })
{
    setFocusPolicy(Qt::StrongFocus);
    setBackground(bgr(0xDDDDDD));
    // Starts in the middle of the scale with no height, so no band is seen until live data gives
    // one.
    bandRect_ = {ScaleColumn.left, ScaleColumn.top + ScaleColumn.height / 2, ScaleColumn.width, 0};
    markerRect_ = Marker;
    cursorRect_ = {180, 720, 435, 255};
    loadRect_ = {180, 300, 435, 255};
    // Starting places. drawChart later changes just left and width; top and height stay as set
    // here, and moveLoadCursor reads the tops.
    for (int c = 0; c < 3; ++c)
        for (int band = 0; band < 15; ++band)
            barRects_[c][band] = {ChartX[c] + 180, bandTop(band), 780, 255};
    frameColours_.fill(Rgb::Black);
    // Every control has its place once the page is first laid out.
    captions_ = buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    finishControls();
    // Labels have no click signal, so eventFilter watches the children instead. Only controls that
    // exist by now are covered.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    previewEsc([this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    slot_.hold(state_.forms.FrmObd, this);

    // Load.
    ObdPageData& page = state_.obd.ObdPage;
    page.SwitchBackPresetPending = false;
    // Splits the 8 rpm columns among three charts: 8 / 3 rounds to 3 and 16 / 3 to 5, so the
    // charts run from 0 to 3, from 3 to 5 and from 5 to 8.
    page.SogliaRpmL = qint32(std::nearbyint(8.0 / 3));
    page.SogliaRpmH = qint32(std::nearbyint(16.0 / 3));
    setFittedText(LblRpmH, ObdRpmBoundaryCaption(page.SogliaRpmH));
    setFittedText(LblRpmL, ObdRpmBoundaryCaption(page.SogliaRpmL));
    CaricaLingua();
    AzzeraRiferimenti();
    RiempiCmbSwtch(state_.startup.config.ConfigLines);
    page.marks = ObdMarks {};
    page.ObdTypeList = ReadObdTypeList(state_.startup.config.ConfigLines);
    CmbTipoObd->clear();
    for (ObdTypeEntry& e : page.ObdTypeList) {
        // The entry is taken by reference, so the translated name also goes into the list kept in
        // the page data, not just into the box.
        if (e.ProtocolCode == 11)
            e.Name = mapObd(8); // the generic type in the user's language
        CmbTipoObd->addItem(e.Name);
    }
    // Cleared once the lists are filled: left set, it would make the settings handlers return at
    // once.
    page.SelectionsRefreshing = false;
    placeControls();
}

// ---- building ----

namespace {

using F = FrmObd;
using Row = DesignRow<F>;
using K = DashboardShape::Kind;
using AM = ObdAdvancedMark;
using DesignFlags::Bold;
using DesignFlags::Boxed;
using DesignFlags::Centre;
using DesignFlags::Hidden;

// The number is the entry's distance from the section marker, the same counting that mapObd() and
// tuning() use.
constexpr DesignText mapText(int offset) { return {"[Frm_MapObd]", offset}; }
constexpr DesignText tuningText(int offset) { return {"[Frm_Tuning]", offset}; }

const QColor Grey(128, 128, 128);

Row text(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0)
{
    return label(slot, rect, FontPoints, flags);
}

Row command(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, int pictureSize = 0)
{
    return button(slot, rect, LvButton::Mode::Command, pictureSize, FontPoints);
}

Row box(const DesignSlot<F, QCheckBox>& slot, const TwipsRect& rect) { return check(slot, rect, FontPoints); }

Row combo(const DesignSlot<F, QComboBox>& slot, double left, double top, double width)
{
    // The height is a constant that does not follow the page's scale; afterPlacing puts it back
    // after a layout.
    return control<LazyDropDownCombo>(slot, {left, top, width, SettingsComboHeight}, FontPoints);
}

Row outline(const DesignSlot<F, DashboardShape>& slot, const TwipsRect& rect, K kind, const QColor& colour,
            int pixels)
{
    // No fill is given, so whatever lies behind the outline stays visible.
    return shape(slot, rect, kind, std::nullopt, colour, pixels);
}

Row filled(const DesignSlot<F, DashboardShape>& slot, const TwipsRect& rect, K kind, const QColor& fill)
{
    return shape(slot, rect, kind, fill, Qt::black, 1);
}

Row picture(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, const char* name)
{
    // The lambda keeps the pointer, not a copy of the text, so the name must outlive the building
    // of the page, as a string literal does.
    return made<F, QLabel>(slot, rect, [name](F&, QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setScaledContents(true);
        l->setPixmap(svgPicture(QString::fromLatin1(name)));
        return l;
    });
}

// A control the layout leaves alone: the page places it from its live data
// (or, for the spare frames, never).
Row placedByPage(Row row)
{
    // Marks the row so that the general layout skips it. For live controls placeLiveControls does
    // the placing instead.
    row.placesItself = true;
    return row;
}

// The advanced lists' marks and "[Frm_Tuning]" captions, in the lists' order.
constexpr AM ComboMarks[ObdAdvancedListCount] {AM::CmbPeriodAcq, AM::CmbMaxValCorr, AM::CmbMiDiff,
                                               AM::CmbSogliaVac, AM::CmbTarget, AM::CmbClosedLoopDelay,
                                               AM::CmbOreAdat, AM::CmbTempAdat, AM::CmbSohRpmAdat};
// Indexed like ComboMarks and the advancedLabels and advancedCombos arrays, so a new list needs an
// entry at the same position in both tables. The numbers are not sorted: position 3 takes caption
// 8 and position 4 takes caption 7.
constexpr int ListCaptions[ObdAdvancedListCount] {4, 5, 6, 8, 7, 19, 20, 26, 28};

// One list every 420 twips: the first at 120 and the ninth at 3480, which leaves the check boxes
// room from 3960 on.
double listTop(ObdAdvancedList l) { return 120 + 420.0 * int(l); }

} // namespace

// The page's frames come first, and a panel's row precedes the rows that name it in in(). Keep
// both when adding controls.
QList<Row> FrmObd::designTable()
{
    QList<Row> rows;
    addFrames(rows);
    addSettings(rows);
    addLiveData(rows);
    addGauge(rows);
    addButtons(rows);
    addCharts(rows);
    addAdvanced(rows);
    addErrorLists(rows);
    return rows;
}

// Four of the page's frames are drawn; the spare ones stay hidden, and the
// panels make their own frames 8 and 17.
void FrmObd::addFrames(QList<Row>& rows)
{
    // Keyed by index into SHP. Frames 0 and 2 stand behind the settings and the live values, frame
    // 10 behind the connection controls and frame 5 behind the charts.
    const QHash<int, TwipsRect> drawn {{0, {180, 180, 5640, 1680}}, {2, {180, 1860, 5640, 4500}},
                                       {5, {5940, 1680, 5880, 4740}}, {10, {5940, 180, 5880, 1440}}};
    for (int k = 0; k < int(std::tuple_size_v<decltype(F::SHP)>); ++k) {
        // Positions 8 and 17 are filled by addLiveData and addErrorLists. A named slot here would
        // give one array element two controls, so these two stay unnamed.
        const DesignSlot<F, DashboardShape> frame = k == 8 || k == 17 ? unnamed<F, DashboardShape>()
                                                                      : slot(&F::SHP, k, "SHP");
        if (drawn.contains(k))
            rows << outline(frame, drawn.value(k), K::RoundedRectangle, Grey, 1);
        else
            rows << placedByPage(outline(frame, {}, K::RoundedRectangle, Grey, 1)).flagged(Hidden);
    }
}

void FrmObd::addSettings(QList<Row>& rows)
{
    // Places inside a panel count from the panel's own corner. FRM1 sits 60 twips inside frame 0,
    // so the frame's line stays visible around it.
    rows << panel(slot(&F::FRM1, "FRM1"), {240, 240, 5520, 1560}, std::nullopt)
         << text(slot(&F::LblAbilObd, "LblAbilObd"), {120, 150, 1800, 300}, Bold).in("FRM1").captionFrom(mapText(24))
         << combo(slot(&F::CmbAbilObd, "CmbAbilObd"), 2040, 120, 3300).in("FRM1").onPick(&F::CmbAbilObd_Click)
         << text(slot(&F::LblGestObd, "LblGestObd"), {120, 630, 1800, 300}, Bold).in("FRM1").captionFrom(mapText(37))
         << combo(slot(&F::CmbGestObd, "CmbGestObd"), 2040, 600, 3300).in("FRM1").onPick(&F::CmbGestObd_Click)
         << text(slot(&F::LblTipoObd, "LblTipoObd"), {120, 1110, 1800, 300}, Bold).in("FRM1").captionFrom(mapText(25))
         << combo(slot(&F::CmbTipoObd, "CmbTipoObd"), 2040, 1080, 3300).in("FRM1").onPick(&F::CmbTipoObd_Click);
}

// The values stand in white boxes (finishControls), bank 2 on its own band.
void FrmObd::addLiveData(QList<Row>& rows)
{
    // One shape for the six value boxes. They get no caption because AggiornaParametriObd writes
    // their text.
    const auto value = [](const DesignSlot<F, QLabel>& slot, double left, double top) {
        return text(slot, {left, top, 1620, 330}, Bold | Centre | Boxed).in("FRM2");
    };
    // The labels and values of the second bank and frame 8 are shown or hidden together by
    // AggiornaSelezioniObd, so a further control for that bank belongs in its list too.
    rows << panel(slot(&F::FRM2, "FRM2"), {240, 1920, 5520, 1920}, std::nullopt)
         << text(slot(&F::LblShortTerm, "LblShortTerm"), {1800, 60, 1620, 270}, Bold | Centre)
                .in("FRM2")
                .captionFrom(mapText(17))
         << text(slot(&F::LblLongTerm, "LblLongTerm"), {3600, 60, 1620, 270}, Bold | Centre)
                .in("FRM2")
                .captionFrom(mapText(18))
         << text(slot(&F::LblStatusB1, "LblStatusB1"), {120, 450, 1560, 300}).in("FRM2").captionFrom(mapText(30))
         << value(slot(&F::LblPidVal06, "LblPidVal06"), 1800, 420)
         << value(slot(&F::LblPidVal07, "LblPidVal07"), 3600, 420)
         << outline(slot(&F::SHP, 8, "SHP"), {60, 810, 5400, 420}, K::RoundedRectangle, Grey, 1).in("FRM2")
         << text(slot(&F::LblStatusB2, "LblStatusB2"), {120, 870, 1560, 300}).in("FRM2").captionFrom(mapText(31))
         << value(slot(&F::LblPidVal08, "LblPidVal08"), 1800, 840)
         << value(slot(&F::LblPidVal09, "LblPidVal09"), 3600, 840)
         << text(slot(&F::lblStatusB, "lblStatusB"), {120, 1410, 1560, 300}).in("FRM2").captionFrom(mapText(46))
         << value(slot(&F::LblPidVal03_B1, "LblPidVal03_B1"), 1800, 1380)
         << value(slot(&F::LblPidVal03_B2, "LblPidVal03_B2"), 3600, 1380);
}

// The average-correction gauge: a scale column, the band of the learned
// range and the marker of the average, both moved by the live data.
void FrmObd::addGauge(QList<Row>& rows)
{
    // The column is drawn first, then the band, then the marker. The last two start without a
    // place; bandRect_ and markerRect_ supply it.
    rows << panel(slot(&F::FRM3, "FRM3"), {240, 3960, 5520, 2160}, std::nullopt)
         << text(slot(&F::lblTitoloMEdia, "lblTitoloMEdia"), {120, 120, 2640, 300}, Bold)
                .in("FRM3")
                .captionFrom(mapText(41))
         << label(slot(&F::LblMediaObd, "LblMediaObd"), {600, 600, 1440, 480}, 14.25, Bold | Centre | Boxed).in("FRM3")
         << filled(slot(&F::ShpBack, 0, "ShpBack"), ScaleColumn, K::Rectangle, QColor(199, 213, 250)).in("FRM3")
         << placedByPage(filled(slot(&F::ShpBack, 1, "ShpBack"), {}, K::Rectangle, QColor(199, 250, 213))).in("FRM3")
         << placedByPage(filled(slot(&F::ShpPuntoMediaObd, "ShpPuntoMediaObd"), {}, K::Rectangle,
                                QColor(255, 144, 144)))
                .in("FRM3");
    for (int k = 0; k < 5; ++k) {
        // Counts from the bottom: label 0 stands at 120 + 1650 = 1770, label 2 at 945 and label 4
        // at 120. The label's own height of 270 is taken off so that the outer two end level with
        // the column.
        const double top = ScaleColumn.top + (ScaleColumn.height - 270) * (4 - k) / 4.0;
        // The odd labels stay hidden; AggiornaParametriObd writes labels 0, 2 and 4 alone.
        rows << text(slot(&F::LblObdValMedio, k, "LblObdValMedio"), {3780, top, 900, 270}, Bold)
                    .in("FRM3")
                    .flagged(k % 2 == 0 ? 0 : Hidden);
    }
}

void FrmObd::addButtons(QList<Row>& rows)
{
    // The run and stop buttons share one place, and the live view decides which of them is
    // visible. LblNumEcuObd has no caption here because its text is composed on each refresh from
    // the heading kept in its Tag.
    rows << text(slot(&F::LblNumEcuObdDIDA, "LblNumEcuObdDIDA"), {6060, 270, 2400, 270}, Bold).captionFrom(mapText(44))
         << text(slot(&F::LblNumEcuObd, "LblNumEcuObd"), {6060, 600, 2460, 900}).aligned(Qt::AlignLeft | Qt::AlignTop)
         << picture(slot(&F::PIC_OBD, "PIC_OBD"), {8640, 270, 1500, 1050}, "obd_socket")
         << text(slot(&F::LBLPIC_OBD, "LBLPIC_OBD"), {8640, 1320, 1500, 270}, Centre).captionFrom(mapText(43))
         << text(slot(&F::LabOBDStatusConnection, "LabOBDStatusConnection"), {10260, 270, 1500, 270})
                .captionFrom(mapText(45))
         << command(slot(&F::CmdRunObd, "CmdRunObd"), {10260, 600, 1500, 420})
                .captionFrom(mapText(21))
                .onClick(&F::CmdRunObd_Click)
         << command(slot(&F::CmdStopObd, "CmdStopObd"), {10260, 600, 1500, 420})
                .flagged(Hidden)
                .captionFrom(mapText(26))
                .onClick(&F::CmdStopObd_Click)
         << command(slot(&F::CmdScanTool, "CmdScanTool"), {10260, 1080, 1500, 420})
                .captionFrom(mapText(51))
                .onClick(&F::CmdScanTool_Click)
         << command(slot(&F::CMDAdvanced, "CMDAdvanced"), {240, 6480, 480, 420}, 18).onClick(&F::CMDAdvanced_Click)
         << edit(slot(&F::LAB_ADVPAR, "LAB_ADVPAR"), {780, 6540, 2760, 300}, FontPoints).captionFrom(mapText(42))
         // No caption of its own: a small map of coloured cells, in any
         // language; shown from the full access level.
         << command(slot(&F::CmdMappetta, "CmdMappetta"), {3660, 6480, 2100, 420}, 22)
                .flagged(Hidden)
                .onClick(&F::CmdMappetta_Click)
         << command(slot(&F::CmdCancIsto, "CmdCancIsto"), {11340, 1740, 420, 390})
                .showing(QStringLiteral("X"))
                .captionFrom({"[Frm_Tuning]", 10, false, true})
                .onClick(&F::CmdCancIsto_Click)
         // The caption leads the two idle buttons it names.
         << text(slot(&F::LBL_ESCLUDI, "LBL_ESCLUDI"), {5880, 6540, 1620, 300})
                .aligned(Qt::AlignRight | Qt::AlignVCenter)
                .captionFrom(mapText(47))
         << command(slot(&F::CmdWizNOOBDMin, "CmdWizNOOBDMin"), {7620, 6480, 1980, 420})
                .captionFrom(mapText(48))
                .onClick(&F::CmdWizNOOBDMin_Click)
         << command(slot(&F::CmdWizSIOBDMin, "CmdWizSIOBDMin"), {9720, 6480, 1980, 420})
                .captionFrom(mapText(49))
                .onClick(&F::CmdWizSIOBDMin_Click);
}

// The load scale with its cursor, then the three charts of the learned
// corrections.
void FrmObd::addCharts(QList<Row>& rows)
{
    // The cursor and its load label lie in the same panel as the charts, so they can take their
    // height straight from the rectangles of the bars.
    rows << text(slot(&F::LBL_Corrections, "LBL_Corrections"), {6060, 1770, 4800, 300}, Bold)
                .captionFrom(tuningText(1))
         << panel(slot(&F::FRM4, "FRM4"), {6000, 2160, 5400, 3840}, std::nullopt)
         << picture(unnamed<F, QLabel>(), {15, 60, 135, 3615}, "load_scale").in("FRM4")
         << outline(unnamed<F, DashboardShape>(), {15, 60, 135, 3615}, K::Rectangle, Qt::black, 2).in("FRM4")
         << placedByPage(filled(slot(&F::IMG_Cursor, "IMG_Cursor"), {}, K::RoundedRectangle, QColor(40, 80, 160)))
                .in("FRM4")
         << placedByPage(label(slot(&F::LBL_CARRICO, "LBL_CARRICO"), {}, 6.75, Bold | Centre)).in("FRM4");
    for (int c = 0; c < 3; ++c)
        addChart(rows, c);
    // These labels lie on the page and not in FRM4, hence the 6000 added. Each rpm caption is 1200
    // wide and centred on the left edge of a chart: 6000 + 2220 for the lower boundary and 6000 +
    // 3780 for the upper.
    rows << text(slot(&F::LBL_LOAD, "LBL_LOAD"), {6000, 6060, 900, 300}, Bold).captionFrom(tuningText(30))
         << text(slot(&F::LblRpmL, "LblRpmL"), {6000 + ChartX[1] - 600, 6060, 1200, 300}, Centre)
         << text(slot(&F::LblRpmH, "LblRpmH"), {6000 + ChartX[2] - 600, 6060, 1200, 300}, Centre);
}

// A chart: its 15 bars (their length is live), the strip of the live
// column, then each band's frame and average.
void FrmObd::addChart(QList<Row>& rows, int chart)
{
    // Fixes the layout of the BARSHP row that drawChart relies on: 0 to 14 are the bars, 15 is the
    // strip, and 16 to 30 are the band frames. The frame of band 4 is therefore element 20.
    const double x = ChartX[chart];
    // Built without a place, since the width of a bar depends on the data; barRects_ holds it.
    for (int band = 0; band < 15; ++band)
        rows << placedByPage(shape(slot(&F::BARSHP, chart, band, "BARSHP"), {}, K::Rectangle, QColor(Qt::yellow),
                                   Qt::yellow, 0))
                    .in("FRM4");
    rows << outline(slot(&F::BARSHP, chart, 15, "BARSHP"), stripRect(chart), K::Rectangle, Qt::black, 1)
                .in("FRM4")
                .flagged(Hidden);
    // The average starts at x + 1140, one pixel before the frame's right edge at x + 1155, so both
    // share that line.
    for (int band = 0; band < 15; ++band)
        rows << outline(slot(&F::BARSHP, chart, 16 + band, "BARSHP"), {x, bandTop(band), 1155, 255}, K::Rectangle,
                        Qt::black, 1)
                    .in("FRM4")
             << label(slot(&F::LBL_AVE, chart, band, "LBL_AVE"), {x + 1140, bandTop(band), 375, 255}, 6,
                      Bold | Centre | Boxed)
                    .in("FRM4")
                    .showing(QStringLiteral("0"));
    rows << outline(unnamed<F, DashboardShape>(), {x + 1140, 60, 375, 3615}, K::Rectangle, Qt::black, 2).in("FRM4")
         << outline(unnamed<F, DashboardShape>(), {x, 60, 1155, 3615}, K::Rectangle, Qt::black, 2).in("FRM4")
         << picture(unnamed<F, QLabel>(), {x, 3660, 1155, 135}, "error_legend").in("FRM4");
}

void FrmObd::addAdvanced(QList<Row>& rows)
{
    using L = ObdAdvancedList;
    // Covers the area of the four drawn frames, from 180 to 11820 across and from 180 to 6360
    // down. The button row at 6480 stays free, so the button that opens the panel can also close
    // it.
    rows << panel(slot(&F::FRM_OBDADV_1, "FRM_OBDADV_1"), {180, 180, 11640, 6180}, QColor(235, 235, 235))
                .flagged(Hidden);
    // The pick handler copies the mark, since k is gone by the time a user picks. It ignores the
    // picked index: advancedControls() reads the box when the mark is served.
    for (int k = 0; k < ObdAdvancedListCount; ++k)
        rows << text(slot(&F::advancedLabels, k, "advancedLabels"), {120, listTop(L(k)) + 30, 2400, 300})
                    .in("FRM_OBDADV_1")
                    .captionFrom(tuningText(ListCaptions[k]))
             << combo(slot(&F::advancedCombos, k, "advancedCombos"), 2580, listTop(L(k)), 1500)
                    .in("FRM_OBDADV_1")
                    .onPick([m = ComboMarks[k]](F& form, int) { form.advancedChosen(m); });
    const auto help = [](const DesignSlot<F, LvButton>& slot, L l) {
        return command(slot, {4140, listTop(l), 360, 360}).in("FRM_OBDADV_1").showing(QStringLiteral("?"));
    };
    // Returns a handler that holds its own copy of the mark, so one helper serves all the boxes
    // that do nothing but mark.
    const auto chosen = [](AM mark) { return [mark](F& form) { form.advancedChosen(mark); }; };
    // The threshold helps show from the full level once the refresh has read
    // the idle point.
    rows << help(slot(&F::CmdInfoMinDiff, "CmdInfoMinDiff"), L::MiDiff).onClick(&F::CmdInfoMinDiff_Click)
         << help(slot(&F::CmdInfoTarget, "CmdInfoTarget"), L::Target).onClick(&F::CmdInfoTarget_Click)
         << help(slot(&F::CmdInfoSogliaVac, "CmdInfoSogliaVac"), L::SogliaVac)
                .flagged(Hidden)
                .onClick(&F::CmdInfoSogliaVac_Click)
         << help(slot(&F::CmdInfoSogliaRpm, "CmdInfoSogliaRpm"), L::SohRpmAdat)
                .flagged(Hidden)
                .onClick(&F::CmdInfoSogliaRpm_Click)
         << box(slot(&F::ChkAdatStat, "ChkAdatStat"), {120, 3960, 4200, 300})
                .in("FRM_OBDADV_1")
                .captionFrom(tuningText(9))
                .onClick(chosen(AM::ChkAdatStat))
         << box(slot(&F::ChkBankB2, "ChkBankB2"), {120, 4380, 4200, 300})
                .in("FRM_OBDADV_1")
                .captionFrom(mapText(29))
                .onClick(&F::ChkBankB2_Click)
         << box(slot(&F::ChkSpegnispia, "ChkSpegnispia"), {120, 4800, 4200, 300})
                .in("FRM_OBDADV_1")
                .captionFrom(mapText(20))
                .onClick(&F::ChkSpegnispia_Click)
         << box(slot(&F::CHK_LeggiCaricoMotore, "CHK_LeggiCaricoMotore"), {120, 5220, 4200, 300})
                .in("FRM_OBDADV_1")
                .captionFrom(tuningText(58))
                .onClick(chosen(AM::ChkLeggiCaricoMotore));
    const std::tuple<DesignSlot<F, QCheckBox>, int, AM> options[] {
        {slot(&F::chkEraseKeyOff, "chkEraseKeyOff"), 45, AM::ChkEraseKeyOff},
        {slot(&F::chkEraseKeyOn, "chkEraseKeyOn"), 46, AM::ChkEraseKeyOn},
        {slot(&F::CHK_SpegniSpiaPermanente, "CHK_SpegniSpiaPermanente"), 55, AM::ChkSpegniSpiaPermanente},
        {slot(&F::CHK_AbilitaCancellazioneSelettiva, "CHK_AbilitaCancellazioneSelettiva"), 56,
         AM::ChkAbilitaCancellazioneSelettiva},
        {slot(&F::CHK_AbilitaRetropassaggioOBD, "CHK_AbilitaRetropassaggioOBD"), 57, AM::ChkAbilitaRetropassaggioOBD},
    };
    // The option boxes follow at 360 twips: the first at 150 and the fifth at 1590, above the code
    // lists that open at 2040.
    for (int k = 0; k < int(std::size(options)); ++k) {
        const auto& [option, entry, mark] = options[k];
        rows << box(option, {4800, 150 + 360.0 * k, 3300, 300})
                    .in("FRM_OBDADV_1")
                    .captionFrom(tuningText(entry))
                    .onClick(chosen(mark));
    }
    // The status button has no caption. Its colour, its enabling and the text it shows on a click
    // come from UpdateObdStatusIndicator.
    rows << command(slot(&F::cmbManagError, "cmbManagError"), {8400, 150, 480, 420}, 18)
                .in("FRM_OBDADV_1")
                .onClick(&F::cmbManagError_Click)
         << command(slot(&F::CMD_StatusOBDInfo, "CMD_StatusOBDInfo"), {9000, 150, 2400, 420})
                .in("FRM_OBDADV_1")
                .onClick(&F::CMD_StatusOBDInfo_Click)
         << filled(slot(&F::SHP_StatusOBDKeyOn, "SHP_StatusOBDKeyOn"), {9000, 660, 360, 360}, K::RoundedRectangle,
                   QColor(192, 192, 192))
                .in("FRM_OBDADV_1")
         << command(slot(&F::CmdMil, "CmdMil"), {9480, 660, 1920, 420})
                .in("FRM_OBDADV_1")
                .showing(QStringLiteral("MIL"))
                .onClick(&F::CmdMil_Click);
}

// The two code lists, hidden until cmbManagError opens them.
void FrmObd::addErrorLists(QList<Row>& rows)
{
    // These boxes work as one-shot commands and go through ErrorBox_Click, which locks the box
    // until the mark has been served, unlike the plain option boxes.
    const auto errorBox = [](const DesignSlot<F, QCheckBox>& slot, const TwipsRect& rect, int entry, AM mark) {
        return box(slot, rect).in("FrmCodiceErrore").captionFrom(tuningText(entry)).onClick([mark](F& form) {
            form.ErrorBox_Click(mark);
        });
    };
    // The list ends at 960 + 2340 = 3300, which is 75 twips above the remove box at 3375.
    // afterPlacing keeps that gap at other sizes.
    const auto codes = [](const DesignSlot<F, QListWidget>& slot, double left) {
        return control<QListWidget>(slot, {left, 960, 2460, 2340}, FontPoints).in("FrmCodiceErrore");
    };
    // Lies inside the advanced panel, so hiding that panel hides the lists as well without
    // changing whether they count as open.
    rows << panel(slot(&F::FrmCodiceErrore, "FrmCodiceErrore"), {4740, 2040, 6840, 3840}, std::nullopt)
                .in("FRM_OBDADV_1")
                .flagged(Hidden)
         << text(slot(&F::LAB_TitoloCancSel, "LAB_TitoloCancSel"), {60, 120, 3300, 300}, Bold)
                .in("FrmCodiceErrore")
                .captionFrom(tuningText(59))
         << text(slot(&F::LAB_CodiceErrore, "LAB_CodiceErrore"), {60, 510, 1200, 300})
                .in("FrmCodiceErrore")
                .captionFrom(tuningText(41))
         << edit(slot(&F::TXT_Errore, "TXT_Errore"), {1320, 480, 1200, 360}, FontPoints).in("FrmCodiceErrore")
         << errorBox(slot(&F::CHK_AggiungiErrore, "CHK_AggiungiErrore"), {2580, 510, 1200, 300}, 39,
                     AM::ChkAggiungiErrore)
         << codes(slot(&F::LST_Selettivo, "LST_Selettivo"), 60)
         << errorBox(slot(&F::CHK_TogliErrore, "CHK_TogliErrore"), {60, 3375, 2460, 300}, 40, AM::ChkTogliErrore)
         << outline(slot(&F::SHP, 17, "SHP"), {3600, 60, 3180, 3720}, K::RoundedRectangle, Grey, 1)
                .in("FrmCodiceErrore")
         << text(slot(&F::LAB_TitoloRetro, "LAB_TitoloRetro"), {3660, 120, 3000, 300}, Bold)
                .in("FrmCodiceErrore")
                .captionFrom(tuningText(60))
         << edit(slot(&F::TXT_ErroreRetro, "TXT_ErroreRetro"), {3660, 480, 1200, 360}, FontPoints)
                .in("FrmCodiceErrore")
         << errorBox(slot(&F::CHK_AggiungiErroreRetro, "CHK_AggiungiErroreRetro"), {4920, 510, 1740, 300}, 39,
                     AM::ChkAggiungiErroreRetro)
         << codes(slot(&F::LST_SelettivoRetro, "LST_SelettivoRetro"), 3660)
         << errorBox(slot(&F::CHK_TogliErroreRetro, "CHK_TogliErroreRetro"), {3660, 3375, 2460, 300}, 40,
                     AM::ChkTogliErroreRetro);
}

// What the rows cannot say: the list boxes' colours, the value boxes'
// white, the pictures of the buttons and the focus parking place.
void FrmObd::finishControls()
{
    for (QComboBox* c : {CmbAbilObd, CmbGestObd, CmbTipoObd})
        giveLook(*c, Look::SettingsList);
    for (QComboBox* c : advancedCombos)
        giveLook(*c, Look::SettingsList);
    // A label paints no background of its own, so the white takes effect only with
    // autoFillBackground switched on.
    for (QLabel* l : {LblPidVal06, LblPidVal07, LblPidVal08, LblPidVal09, LblPidVal03_B1, LblPidVal03_B2}) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        l->setPalette(p);
    }
    // An average's yellow shows while its band is the live one.
    for (const auto& chart : LBL_AVE) {
        // Only the colour is prepared here. drawChart switches the background on for the live band
        // and off for the others.
        for (QLabel* l : chart) {
            QPalette p = l->palette();
            p.setColor(QPalette::Window, Qt::yellow);
            l->setPalette(p);
        }
    }
    // The picture for a closed panel; both click handlers pass true again when their panel is
    // hidden.
    CMDAdvanced->setPicture(arrowPicture(true));
    cmbManagError->setPicture(arrowPicture(true));
    CmdMappetta->setPicture(svgPicture(QStringLiteral("map_viewer")));
    // Looks like a plain caption but accepts the focus. AggiornaSelezioniObd parks the focus here
    // so that it does not rest on one of the lists.
    LAB_ADVPAR->setReadOnly(true);
    LAB_ADVPAR->setFrame(false);
    LAB_ADVPAR->setFocusPolicy(Qt::StrongFocus);
    // Hovering over the button counts as one step of the gesture that LBLPIC_OBD_Click tests.
    connect(CmdCancIsto, &LvButton::mouseOnButton, this, &FrmObd::CmdCancIsto_MouseOnButton);
}

// The single table pairing a box with its mark. ErrorBox_Click uses it to lock a box and
// AggiornaVisualizzazioni to release it, so a new box of this kind has to be entered here for
// both.
std::array<std::pair<QCheckBox*, ObdAdvancedMark>, 4> FrmObd::errorBoxes() const
{
    using AM = ObdAdvancedMark;
    return {{{CHK_AggiungiErrore, AM::ChkAggiungiErrore},
             {CHK_AggiungiErroreRetro, AM::ChkAggiungiErroreRetro},
             {CHK_TogliErrore, AM::ChkTogliErrore},
             {CHK_TogliErroreRetro, AM::ChkTogliErroreRetro}}};
}

// ---- texts and lists ----

QString FrmObd::mapObd(int n) const { return state_.language.LanguageDictionary.currentText(mapMarker_ + n); }
QString FrmObd::tuning(int n) const { return state_.language.LanguageDictionary.currentText(tuningMarker_ + n); }
QString FrmObd::mapObdMessage(int n) const
{
    // The base is one past the marker, so 1 is taken off: with the marker at 500 the base is 501
    // and text 9 is entry 509, the one mapObd(9) reads. The base is kept in the page data and
    // survives a missing marker.
    return state_.language.LanguageDictionary.currentText(state_.obd.ObdPage.MapObdTextBase - 1 + n);
}

// Reloads each text that depends on the language. Clearing the first two lists drops their choice,
// so AggiornaSelezioniObd has to run afterwards for the ECU's settings to show again.
void FrmObd::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    ObdPageData& page = state_.obd.ObdPage;
    captions_.load(d);
    // A missing marker reads past the end of language 0: empty texts.
    const int past = int(d.UboundVoci()) + 1;
    const int m = ObdSectionMarker(d, QStringLiteral("[Frm_MapObd]"));
    mapMarker_ = m >= 0 ? m : past;
    if (m >= 0)
        page.MapObdTextBase = m + 1;
    // Not shown directly: AggiornaParametriObd reads the Tag as the heading of the ECU text it
    // composes.
    LblNumEcuObd->setProperty("Tag", mapObd(13));
    CmbAbilObd->clear();
    // The position in the list is the entry number the rest of the code works with: 0 to 3 stand
    // for texts 32, 33, 34 and 36. Entry 35 is left out, so position and text number do not run in
    // step.
    for (int n : {32, 33, 34, 36})
        CmbAbilObd->addItem(mapObd(n));
    CmbGestObd->clear();
    for (int n : {38, 39, 40})
        CmbGestObd->addItem(mapObd(n));
    page.AdaptivityRunningText = mapObd(50);

    const int t = ObdSectionMarker(d, QStringLiteral("[Frm_Tuning]"));
    tuningMarker_ = t >= 0 ? t : past;
    if (t >= 0)
        page.TuningTextBase = t + 1;
    page.AdaptiveHoursFirstItem = tuning(21);
    // Renames the generic type after a change of language and relies on it being the first entry.
    // While the page is being built the list is still empty, and the constructor gives the name
    // itself.
    if (CmbTipoObd->count() > 0)
        CmbTipoObd->setItemText(0, mapObd(8));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// Fills the advanced lists from the configuration lines. A list without a line there keeps its
// contents, both in the box and in the page data.
void FrmObd::RiempiCmbSwtch(const QStringList& FileArr)
{
    ObdPageData& page = state_.obd.ObdPage;
    const auto lines = ObdAdvancedListLines(FileArr, page.AdaptiveHoursFirstItem);
    // The C locale writes a decimal point and the Italian one a comma, so 2.5 appears as 2,5 when
    // the program's separator is a comma.
    QLocale locale = QLocale::c();
    if (state_.startup.DecimalSeparator == QLatin1String(","))
        locale = QLocale(QLocale::Italian);
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        if (!lines[k])
            continue;
        page.AdvancedLists[k] = ComboItemsFromList(*lines[k], 1, locale);
        advancedCombos[k]->clear();
        advancedCombos[k]->addItems(page.AdvancedLists[k]);
        // addItems selects the first entry of an empty box. Nothing may appear chosen before the
        // refresh has matched the list with the ECU's value.
        advancedCombos[k]->setCurrentIndex(-1);
    }
}

// The leading :: reaches the free function; the bare name would find this method again.
void FrmObd::AzzeraRiferimenti() { ::AzzeraRiferimenti(state_.obd.ObdPage); }

// ---- selections ----

bool FrmObd::SelectionsRefreshing() const { return state_.obd.ObdPage.SelectionsRefreshing; }

// Redraws the advanced panel and the settings at once after a change of connection, without
// waiting for the regular refresh.
void FrmObd::showConnection()
{
    // The OBD tables held are the last ECU's: the page reads them at once, as on a showing.
    advanced_.NextTablesReadTime = 0;
    AzzeraRiferimenti();
    applyAdvancedRefresh(
        PlanObdAdvancedRefresh(state_, advanced_, state_.obd.ObdPage.AdvancedLists, CHK_LeggiCaricoMotore->isChecked()));
    AggiornaSelezioniObd();
}

// Puts the ECU's settings into the controls. It also serves to undo: a handler that refuses a
// choice calls it, and the box goes back to what the ECU holds.
void FrmObd::AggiornaSelezioniObd()
{
    ObdPageData& page = state_.obd.ObdPage;
    drawnFrom(state_.link.Connected);
    // Nest-safe: the generic-type box lets an executor refresh run inside.
    const bool outer = page.SelectionsRefreshing;
    // Set before the first control changes and restored at the end. If a refresh runs inside
    // another one, the inner one puts back true, and the outer one remains protected.
    page.SelectionsRefreshing = true;
    const ObdSelections s = PlanObdSelections(state_.link.EcuBlocks, page.ObdTypeList);
    // Qt ignores an index that is already current. Going through -1 makes the box take the entry
    // anew even when it is the same.
    CmbAbilObd->setCurrentIndex(-1);
    // An entry beyond the end of the list shows as no choice: with four items, entry 4 becomes -1.
    CmbAbilObd->setCurrentIndex(s.abilEntry < CmbAbilObd->count() ? s.abilEntry : -1);
    ChkSpegnispia->setChecked(s.spegniTicked);
    if (ChkSpegnispia->isEnabled() != s.spegniEnabled)
        ChkSpegnispia->setEnabled(s.spegniEnabled);
    ChkBankB2->setChecked(s.bankTicked);
    // Everything that belongs to the second bank, frame 8 included, appears or disappears
    // together.
    for (QWidget* w : std::initializer_list<QWidget*> {ChkBankB2, LblPidVal03_B2, LblStatusB2, LblPidVal08,
                                                       LblPidVal09, SHP[8]})
        w->setVisible(s.bankVisible);
    CmbTipoObd->setCurrentIndex(s.tipoIndex < CmbTipoObd->count() ? s.tipoIndex : -1);
    CmbGestObd->setCurrentIndex(s.gestIndex < CmbGestObd->count() ? s.gestIndex : -1);
    // Called with the flag still set. It may open a message box, and a refresh running behind that
    // box must not turn its own changes into marks.
    EnforceGenericObdType();
    if (isVisible())
        LAB_ADVPAR->setFocus();
    page.SelectionsRefreshing = outer;
}

void FrmObd::EnforceGenericObdType()
{
    if (!ObdGenericTypeWanted(state_.link.EcuBlocks))
        return;
    // The user is told first; the mark for the generic type is made once the message has been
    // closed.
    state_.prompts.showMessage(state_.edition.windowTitle, mapObdMessage(9), UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
    MarkGenericObdType(state_.obd.ObdPage, shownFrom());
}

// ---- clicks ----

ObdBasicControls FrmObd::controls() const
{
    // A snapshot of the basic settings. An index of -1 means that nothing is chosen.
    // MarkObdControl and ServeObdMarks get this instead of the widgets, so they need not know the
    // page.
    ObdBasicControls c;
    c.abilEntry = CmbAbilObd->currentIndex();
    c.gestEntry = CmbGestObd->currentIndex();
    c.tipoIndex = CmbTipoObd->currentIndex();
    c.bankTicked = ChkBankB2->isChecked();
    c.spegniTicked = ChkSpegnispia->isChecked();
    const QComboBox* hours = advancedCombo(ObdAdvancedList::OreAdat);
    c.oreAdatIndex = hours->currentIndex();
    c.oreAdatText = hours->currentText();
    return c;
}

void FrmObd::message(const QString& title, const QString& text, bool critical)
{
    state_.prompts.showMessage(title, text, critical ? UserPrompts::Icon::Critical : UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

// The basic handlers share this pattern: leave if the refresh is filling the controls, bring the
// box to the given index, test for a refusal where one exists, then mark the change with its
// source.
void FrmObd::CmbAbilObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    // The handler can also be called directly with an index. The box has to show that choice
    // first, because controls() reads it from there.
    if (CmbAbilObd->currentIndex() != index)
        CmbAbilObd->setCurrentIndex(index);
    // Zero means allowed; any other value is itself the number of the text that explains the
    // refusal.
    if (const int refusal = ObdEnableRefusal(state_.link.EcuBlocks, index)) {
        message(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                mapObdMessage(refusal), true);
        // Takes back the refused choice, so the box does not show a setting the ECU does not have.
        AggiornaSelezioniObd();
        return;
    }
    MarkObdControl(state_, ObdMark::CmbAbilObd, controls(), shownFrom());
}

void FrmObd::CmbGestObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    if (CmbGestObd->currentIndex() != index)
        CmbGestObd->setCurrentIndex(index);
    MarkObdControl(state_, ObdMark::CmbGestObd, controls(), shownFrom());
}

void FrmObd::CmbTipoObd_Click(int index)
{
    if (SelectionsRefreshing())
        return;
    if (CmbTipoObd->currentIndex() != index)
        CmbTipoObd->setCurrentIndex(index);
    MarkObdControl(state_, ObdMark::CmbTipoObd, controls(), shownFrom());
}

void FrmObd::ChkBankB2_Click()
{
    if (SelectionsRefreshing())
        return;
    MarkObdControl(state_, ObdMark::ChkBankB2, controls(), shownFrom());
}

void FrmObd::ChkSpegnispia_Click()
{
    if (SelectionsRefreshing())
        return;
    // Unlike CmbAbilObd_Click, a refusal here gives no message: the tick simply goes back.
    if (ObdLampSwitchOffRefused(state_.link.EcuBlocks)) {
        AggiornaSelezioniObd();
        return;
    }
    MarkObdControl(state_, ObdMark::ChkSpegnispia, controls(), shownFrom());
}

void FrmObd::CmdRunObd_Click()
{
    // No run is marked while the adaptivity is active. The message uses the text CaricaLingua
    // stored in the page data.
    if (IsAdaptivityRunning(state_)) {
        message(state_.edition.windowTitle, state_.obd.ObdPage.AdaptivityRunningText, false);
        return;
    }
    MarkObdControl(state_, ObdMark::CmdRunObd, controls(), shownFrom());
}

void FrmObd::CmdStopObd_Click() { MarkObdControl(state_, ObdMark::CmdStopObd, controls(), shownFrom()); }
void FrmObd::CmdMappetta_Click() { state_.forms.FrmMappetta->Show(); }
void FrmObd::CmdScanTool_Click() { state_.forms.FrmTester->Show(); }

// ---- periodic refresh ----

void FrmObd::AggiornaVisualizzazione()
{
    // The marks are served before the controls are drawn, so the choices are read as the user left
    // them.
    ServeObdMarks(state_, controls());
    AggiornaParametriObd();
    const ObdPageData& page = state_.obd.ObdPage;
    // The three calls cover the columns without a gap, the end of one being the start of the next:
    // with boundaries 3 and 5 they run 0 to 3, 3 to 5 and 5 to 8.
    VISUALIZZABARREOBD(page.SogliaRpmL);
    VISUALIZZABARREOBD_c(page.SogliaRpmL, page.SogliaRpmH);
    VISUALIZZABARREOBD_h(page.SogliaRpmH, 8);
}

// ComputeObdLiveView works out the whole display from the ECU blocks, and this method just carries
// the result into the widgets, mostly where something differs.
void FrmObd::AggiornaParametriObd()
{
    ObdLiveTexts texts;
    texts.heading = LblNumEcuObd->property("Tag").toString();
    // Status texts 0 to 5 are the entries 2 to 7 of the section.
    for (int k = 0; k < 6; ++k)
        texts.status[k] = mapObdMessage(2 + k);
    texts.decimalSeparator = state_.startup.DecimalSeparator;
    // Design twips, not pixels, so the positions that come back do not depend on the size of the
    // page.
    const ObdGaugeGeometry gauge {ScaleColumn.top, ScaleColumn.height, markerRect_.height};
    const ObdLiveView v = ComputeObdLiveView(state_.link.EcuBlocks, state_.map.MapDescriptor, texts, gauge);
    QLabel* status[2] {LblPidVal03_B1, LblPidVal03_B2};
    for (int b = 0; b < 2; ++b) {
        setText(status[b], v.status[b]);
        // The two tooltips differ in use: a status tip is written when one is given, while a
        // trim's tip can only be cleared here.
        if (v.statusTip[b])
            setPlainToolTip(*status[b], *v.statusTip[b]);
    }
    QLabel* trims[4] {LblPidVal06, LblPidVal07, LblPidVal08, LblPidVal09};
    for (int t = 0; t < 4; ++t) {
        setText(trims[t], v.trims[t]);
        if (v.trimTipCleared[t])
            trims[t]->setToolTip(QString());
    }
    setText(LblMediaObd, v.average);
    if (ShpPuntoMediaObd->isVisible() != v.markerVisible)
        ShpPuntoMediaObd->setVisible(v.markerVisible);
    // No value means the marker stays where it is. The new top is stored as well, because the next
    // layout places the marker from markerRect_.
    if (v.markerTop && *v.markerTop != markerRect_.top) {
        markerRect_.top = *v.markerTop;
        placeLive(ShpPuntoMediaObd, markerRect_);
    }
    if (LblNumEcuObd->text() != v.technicalText)
        LblNumEcuObd->setText(v.technicalText);
    CmdRunObd->setVisible(v.runVisible);
    CmdStopObd->setVisible(v.stopVisible);
    CmdScanTool->setEnabled(v.scanEnabled);
    // The three scale texts go to the visible labels, from the bottom of the column to the top.
    setText(LblObdValMedio[0], v.scaleLabels[0]);
    setText(LblObdValMedio[2], v.scaleLabels[1]);
    setText(LblObdValMedio[4], v.scaleLabels[2]);
    // Top and height are stored before placing, so a resize finds the band where the data last put
    // it.
    if (bandRect_.top != v.bandTop || bandRect_.height != v.bandHeight) {
        bandRect_.top = v.bandTop;
        bandRect_.height = v.bandHeight;
        placeLive(ShpBack[1], bandRect_);
    }
}

void FrmObd::VISUALIZZABARREOBD(qint32 soglia) { drawChart(0, 0, soglia, ObdChartRange::Low); }
void FrmObd::VISUALIZZABARREOBD_c(qint32 first, qint32 second) { drawChart(1, first, second, ObdChartRange::Middle); }
void FrmObd::VISUALIZZABARREOBD_h(qint32 first, qint32 second) { drawChart(2, first, second, ObdChartRange::High); }

// Draws one of the three charts: ComputeObdChart turns the result map and a range of columns into
// bar places, colours and averages, and the two loops apply them. The first handles bars and
// averages, the second the highlighting of the live band.
void FrmObd::drawChart(int chart, qint32 first, qint32 end, ObdChartRange range)
{
    ObdChartInput in;
    in.resultMap = state_.tables.ObdResultMap;
    in.first = first;
    in.end = end;
    in.range = range;
    in.maxCorrection = tableValueOr(state_.link.EcuBlocks, 3, 49);
    // The strip has the left edge and the width of the chart's band area, so it tells the
    // computation where the bars may lie.
    in.stripLeft = stripRect(chart).left;
    in.stripWidth = stripRect(chart).width;
    in.row = GetOperatingPointRow(state_);
    in.column = GetOperatingPointColumn(state_);
    in.decimalSeparator = state_.startup.DecimalSeparator;
    const ObdChart c = ComputeObdChart(in);
    for (int band = 0; band < 15; ++band) {
        const ObdChartBar& bar = c.bars[band];
        DashboardShape* shape = BARSHP[chart][band];
        TwipsRect& r = barRects_[chart][band];
        if (shape->fill() != colour(bar.fill)) {
            shape->setFill(colour(bar.fill));
            shape->setOutline(colour(bar.fill), 0);
        }
        // Only the horizontal extent follows the data. A bar that has not moved keeps its geometry
        // and causes no repaint.
        if (r.left != bar.left || r.width != bar.width) {
            r.left = bar.left;
            r.width = bar.width;
            placeLive(shape, r);
        }
        QLabel* label = LBL_AVE[chart][band];
        setText(label, bar.label);
    }
    // The three charts share one load scale, so the cursor is moved once per refresh, along with
    // the first chart.
    if (range == ObdChartRange::Low)
        moveLoadCursor(in.row);
    for (int band = 0; band < 15; ++band) {
        const ObdChartBar& bar = c.bars[band];
        QLabel* label = LBL_AVE[chart][band];
        DashboardShape* frame = BARSHP[chart][16 + band];
        // One blink phase for each of the 45 frames: chart 2, band 3 uses element 2 * 15 + 3 = 33.
        RgbColor& phase = frameColours_[chart * 15 + band];
        if (label->autoFillBackground() != bar.current)
            label->setAutoFillBackground(bar.current);
        if (bar.current) {
            // Every pass takes the colour one step on, so the blinking follows the rate of the
            // refresh and needs no timer.
            phase = ObdNextFrameColour(phase);
            frame->setOutline(colour(phase), 3);
            // Neighbouring frames overlap by a pixel; raised, the thick frame is not cut by the
            // next band's.
            frame->raise();
        } else {
            // Left in either phase of its blink, the frame goes back to thin black.
            phase = Rgb::Black;
            frame->setOutline(Qt::black, 1);
        }
    }
}

void FrmObd::moveLoadCursor(qint32 row)
{
    // An operating row outside the 15 bands leaves the cursor where it was, and an unchanged band
    // needs no new place or text.
    if (row < 0 || row > 14 || row == cursorBand_)
        return;
    cursorBand_ = row;
    cursorRect_.top = barRects_[0][row].top;
    // The label hangs directly below the cursor. For row 5 the cursor starts at 60 + 5 * 240 =
    // 1260 and the label at 1260 + 255 = 1515.
    loadRect_.top = cursorRect_.top + cursorRect_.height;
    placeLive(IMG_Cursor, cursorRect_);
    placeLive(LBL_CARRICO, loadRect_);
    const bool obdLoad = ObdLoadFromObd(state_.link.EcuBlocks, state_.tables.FirmwareFeatures[0]);
    LBL_CARRICO->setText(ObdLoadCursorText(row, state_.obd.ObdPage.list(ObdAdvancedList::SogliaVac), obdLoad,
                                           tableValueOr(state_.link.EcuBlocks, 12, 50),
                                           state_.startup.DecimalSeparator));
}

// ---- advanced panel ----

namespace {

// Written only on a change, so the lamps do not flicker.
void setButtonColour(LvButton* button, RgbColor c)
{
    // Packs the colour with red in the lowest byte, as setBackColor takes it: red 255, green 255,
    // blue 0 becomes 0x00FFFF.
    const quint32 colour = quint32(c.r) | quint32(c.g) << 8 | quint32(c.b) << 16;
    // The property remembers the last colour written. It is invalid before the first call, so that
    // call sets the colour whatever it is.
    const QVariant shown = button->property("BackColor");
    if (shown.isValid() && shown.toUInt() == colour)
        return;
    button->setBackColor(colour);
    button->setProperty("BackColor", colour);
}

} // namespace

// The entry point for controls that the refresh also changes. The flag separates a user's choice
// from the code's own filling; markAdvanced itself makes no such test.
void FrmObd::advancedChosen(ObdAdvancedMark mark)
{
    if (advanced_.AdvancedRefreshing)
        return;
    markAdvanced(mark);
}

void FrmObd::markAdvanced(ObdAdvancedMark mark)
{
    advanced_[mark] = true;
    // Stored beside the mark, so the source on record is the one shown when the user acted, not
    // the one at the time of serving.
    advanced_.madeFrom[int(mark)] = shownFrom();
}

// The advanced counterpart of controls(): ServeObdAdvanced sees the state of the panel at serving
// time, not at the time of the click.
ObdAdvancedControls FrmObd::advancedControls() const
{
    ObdAdvancedControls c;
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        c.index[k] = advancedCombos[k]->currentIndex();
        c.text[k] = advancedCombos[k]->currentText();
    }
    c.adatStat = ChkAdatStat->isChecked();
    c.leggiCarico = CHK_LeggiCaricoMotore->isChecked();
    c.eraseKeyOff = chkEraseKeyOff->isChecked();
    c.eraseKeyOn = chkEraseKeyOn->isChecked();
    c.lampOffPermanent = CHK_SpegniSpiaPermanente->isChecked();
    c.selectiveErase = CHK_AbilitaCancellazioneSelettiva->isChecked();
    c.switchBack = CHK_AbilitaRetropassaggioOBD->isChecked();
    c.errorText = TXT_Errore->text();
    c.errorTextRetro = TXT_ErroreRetro->text();
    const auto selected = [](const QListWidget* list) -> std::optional<QString> {
        const QListWidgetItem* item = list->currentItem();
        // A list can keep a current item that is not selected, so both are required. Otherwise a
        // code the user has not picked would be reported as chosen.
        if (!item || !item->isSelected())
            return std::nullopt;
        return item->text();
    };
    c.selected = selected(LST_Selettivo);
    c.selectedRetro = selected(LST_SelettivoRetro);
    c.decimalSeparator = state_.startup.DecimalSeparator;
    return c;
}

// The regular refresh of the advanced panel. It serves the marks, carries out what the service
// asks of the page, then redraws the panel and the status lamp, unless a request stands in the
// way.
void FrmObd::AggiornaVisualizzazioni()
{
    // While a request is pending nothing is served; the marks stay set and wait for a later pass.
    if (state_.link.PendingRequest != 0)
        return;
    const ObdAdvancedService out = ServeObdAdvanced(state_, advanced_, advancedControls(),
                                                    state_.clock.microseconds(),
                                                    state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel]);
    if (out.beep)
        beep_();
    // Zero means no message; any other value is an entry of the [Frm_Tuning] section.
    if (out.message)
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(out.message), UserPrompts::Icon::Information,
                                   UserPrompts::Buttons::Ok);
    if (out.enableWizard)
        CmdWizSIOBDMin->setEnabled(true);
    if (out.release) {
        for (const auto& [box, mark] : errorBoxes()) {
            if (mark != out.release->box)
                continue;
            // Still disabled while it is unticked, so the change marks nothing.
            box->setChecked(false);
            // Reverses the lock set by ErrorBox_Click. The service decides whether the box may be
            // used again at once.
            box->setEnabled(out.release->enable);
        }
    }
    // Read again, because serving may just have posted a request. Codes 33 and 103 let the refresh
    // go on; with any other the panel stays as it is until a later pass.
    const qint32 pending = state_.link.PendingRequest;
    if (pending != 0 && pending != 33 && pending != 103)
        return;
    applyAdvancedRefresh(
        PlanObdAdvancedRefresh(state_, advanced_, state_.obd.ObdPage.AdvancedLists, CHK_LeggiCaricoMotore->isChecked()));
    UpdateObdStatusIndicator();
}

// Applies a plan in which most values are optional: a missing one leaves its control alone. That
// way the panel is not rewritten with values nobody has computed.
void FrmObd::applyAdvancedRefresh(const ObdAdvancedRefresh& r)
{
    // Nest-safe, as an executor refresh may run inside a box of the page.
    const bool outer = advanced_.AdvancedRefreshing;
    advanced_.AdvancedRefreshing = true;
    for (int k = 0; k < ObdAdvancedListCount; ++k) {
        if (!r.select[k])
            continue;
        QComboBox* box = advancedCombos[k];
        // As in the basic settings, an index past the end of the list shows as no choice.
        box->setCurrentIndex(*r.select[k] < box->count() ? *r.select[k] : -1);
    }
    const std::pair<QCheckBox*, std::optional<bool>> boxes[] {
        {CHK_LeggiCaricoMotore, r.leggiCarico}, {ChkAdatStat, r.adatStat},
        {chkEraseKeyOn, r.eraseKeyOn}, {chkEraseKeyOff, r.eraseKeyOff}};
    for (const auto& [box, ticked] : boxes)
        if (ticked)
            box->setChecked(*ticked);
    // Depends on the idle data being there. The two threshold lists are shown and hidden here and
    // not in ApplicaLivelloAccesso, which leaves them out.
    if (r.idle) {
        CmdWizNOOBDMin->setEnabled(r.idle->wizardNoEnabled);
        CmdWizSIOBDMin->setEnabled(r.idle->wizardYesEnabled);
        for (ObdAdvancedList l : {ObdAdvancedList::SogliaVac, ObdAdvancedList::SohRpmAdat}) {
            advancedCombos[int(l)]->setVisible(r.idle->thresholdsVisible);
            advancedLabels[int(l)]->setVisible(r.idle->thresholdsVisible);
        }
        CmdInfoSogliaVac->setVisible(r.idle->infoVisible);
        CmdInfoSogliaRpm->setVisible(r.idle->infoVisible);
    }
    if (r.helpEnabled) {
        for (LvButton* b : {CmdInfoMinDiff, CmdInfoTarget}) {
            b->setEnabled(true);
            // The same light blue as the gauge's column, with red in the lowest byte.
            b->setBackColor(0xFAD5C7);
        }
    }
    CmdMil->setEnabled(r.milEnabled);
    setButtonColour(CmdMil, r.milColour);
    RefreshErrorOptionBoxes(r.options);
    advanced_.AdvancedRefreshing = outer;
}

// Runs inside applyAdvancedRefresh with its flag set, so a tick changed here passes through
// advancedChosen without leaving a mark.
void FrmObd::RefreshErrorOptionBoxes(const ObdErrorOptionBoxes& options)
{
    const std::pair<QCheckBox*, ObdOptionBox> boxes[] {{CHK_AbilitaCancellazioneSelettiva, options.selectiveErase},
                                                       {CHK_AbilitaRetropassaggioOBD, options.switchBack},
                                                       {CHK_SpegniSpiaPermanente, options.lampOffPermanent}};
    for (const auto& [box, state] : boxes) {
        if (box->isEnabled() != state.enabled)
            box->setEnabled(state.enabled);
        if (box->isChecked() != state.ticked)
            box->setChecked(state.ticked);
    }
}

void FrmObd::ErrorBox_Click(ObdAdvancedMark mark)
{
    for (const auto& [box, m] : errorBoxes()) {
        // A disabled box still has a mark in service, so a change of it counts for nothing.
        if (m != mark || !box->isEnabled())
            continue;
        // Locked before marking, so a second click cannot repeat the command until the service
        // releases the box.
        box->setEnabled(false);
        markAdvanced(mark);
    }
}

// The second list belongs to firmware with the Euro 6 feature; without it that list is left
// untouched.
void FrmObd::AggiornaElencoErroriSelettiviOBD()
{
    const bool euro6 = state_.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    LST_Selettivo->clear();
    LST_Selettivo->addItems(ObdSelectiveListEntries(state_.link.EcuBlocks, euro6));
    if (!euro6)
        return;
    LST_SelettivoRetro->clear();
    LST_SelettivoRetro->addItems(ObdSwitchBackListEntries(state_.link.EcuBlocks));
}

void FrmObd::cmbManagError_Click()
{
    // isHidden() reports the list panel's own state. isVisible() would also be false while the
    // advanced panel around it is hidden.
    const bool open = FrmCodiceErrore->isHidden();
    FrmCodiceErrore->setVisible(open);
    cmbManagError->setPicture(arrowPicture(!open));
    // The lists are read from the ECU blocks again on each click, so they show the present codes
    // when opened.
    AggiornaElencoErroriSelettiviOBD();
}

void FrmObd::UpdateObdStatusIndicator()
{
    const bool feature = state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel];
    const ObdLampTexts texts {tuning(34), tuning(35), tuning(36), tuning(37), tuning(47)};
    const ObdStatusLamp lamp = ComputeObdStatusLamp(state_.link.EcuBlocks, feature, texts);
    setButtonColour(CMD_StatusOBDInfo, lamp.colour);
    const bool yellowOrGreen = lamp.colour == Rgb::Yellow || lamp.colour == Rgb::Green;
    // Up to this access level the button appears only for a yellow or green lamp. Above it the
    // visibility stays as refreshForSize set it.
    if (feature && state_.shell.AccessLevel <= 4369)
        CMD_StatusOBDInfo->setVisible(yellowOrGreen);
    // The lamp's text is kept in the Tag, from where the click handler shows it. An empty text
    // means that a click opens nothing.
    if (CMD_StatusOBDInfo->property("Tag").toString() != lamp.text)
        CMD_StatusOBDInfo->setProperty("Tag", lamp.text);
    // Written when the two disagree: a grey lamp has a disabled button, any other an enabled one.
    if (CMD_StatusOBDInfo->isEnabled() == lamp.grey())
        CMD_StatusOBDInfo->setEnabled(!lamp.grey());
    const QColor keyOn(lamp.keyOnColour.r, lamp.keyOnColour.g, lamp.keyOnColour.b);
    if (SHP_StatusOBDKeyOn->fill() != keyOn)
        SHP_StatusOBDKeyOn->setFill(keyOn);
}

void FrmObd::CMD_StatusOBDInfo_Click()
{
    const QString text = CMD_StatusOBDInfo->property("Tag").toString();
    if (!text.isEmpty())
        state_.prompts.showMessage(state_.edition.windowTitle, text, UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
}

void FrmObd::CmdWizSIOBDMin_Click()
{
    if (SelectionsRefreshing())
        return;
    markAdvanced(ObdAdvancedMark::CmdWizSIOBDMin);
    // Prevents a second press while the mark waits. The service's enableWizard or the idle part of
    // a refresh enables the button again.
    CmdWizSIOBDMin->setEnabled(false);
}

void FrmObd::CmdMil_Click()
{
    // Tested at the click, so the user gets the reason at once instead of a mark that could not be
    // carried out.
    if (!ObdMilCommandAllowed(state_.link.EcuBlocks)) {
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(27), UserPrompts::Icon::Warning,
                                   UserPrompts::Buttons::Ok);
        return;
    }
    markAdvanced(ObdAdvancedMark::CmdMil);
}

void FrmObd::CmdInfoSogliaVac_Click() { state_.forms.FrmCalcoloVacuum->CaricaMessaggio(0, tuning(24), tuning(25)); }
void FrmObd::CmdInfoSogliaRpm_Click() { state_.forms.FrmCalcoloVacuum->CaricaMessaggio(1, tuning(24), tuning(29)); }

void FrmObd::CmdWizNOOBDMin_Click() { ::CmdWizNOOBDMin_Click(state_); }

void FrmObd::LAB_ADVPAR_GotFocus()
{
    // The focus parking place shows no caret: a read-only box draws none.
    LAB_ADVPAR->setReadOnly(true);
    LAB_ADVPAR->deselect();
}

void FrmObd::CmdInfoMinDiff_Click() { showSuggestion(ObdAdvancedList::MiDiff, 1, true); }
void FrmObd::CmdInfoTarget_Click() { showSuggestion(ObdAdvancedList::Target, 2, false); }

// Serves both threshold helps. With enough samples it shows the computed value; otherwise it says
// how many are needed and, unless the bars mode is on, opens the mobile window to collect them.
void FrmObd::showSuggestion(ObdAdvancedList list, std::uint8_t infoMode, bool minDifference)
{
    // One computation gives both suggestions, and minDifference chooses which of them is shown.
    const ObdSuggestion s = ComputeObdSuggestion(state_.tables.ObdPetrolSamples);
    const QString caption = advancedLabels[int(list)]->text();
    if (!s.enough()) {
        state_.prompts.showMessage(state_.edition.windowTitle, tuning(31).replace(QStringLiteral("{0}"), QStringLiteral("10")),
                                   UserPrompts::Icon::Information, UserPrompts::Buttons::Ok);
        StartValues& values = state_.startup.values;
        if (values.ObdMobileBarsMode)
            return;
        // Set before the window is shown, while the caption can only be passed once it is open.
        values.ObdMobileInfoMode = infoMode;
        state_.forms.Frm_OBD_Mobile->Show();
        state_.forms.Frm_OBD_Mobile->SetLBL_Corrections(caption);
        return;
    }
    const qint32 suggestion = minDifference ? s.minDifference : s.target;
    // The message is the list's own caption, an empty line, then the introductory text with the
    // number appended.
    state_.forms.FrmCalcoloVacuum->CaricaMessaggio(
        0, caption + QStringLiteral("\r\n\r\n") + tuning(22) + QString::number(suggestion), QString());
}

namespace {
QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
} // namespace

QStringList FrmObd::CmbSogliaVacItems() const { return comboItems(advancedCombo(ObdAdvancedList::SogliaVac)); }
QStringList FrmObd::CmbSOH_RPM_ADATItems() const { return comboItems(advancedCombo(ObdAdvancedList::SohRpmAdat)); }

void FrmObd::CmdCancIsto_Click()
{
    // The reset is marked only after a Yes, since clearing the history needs the user's consent.
    const UserPrompts::Answer answer =
        state_.prompts.showMessage(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                                   tuning(14), UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
    if (answer == UserPrompts::Answer::Yes)
        markAdvanced(ObdAdvancedMark::CmdCancIsto);
}

// Sets one of the flags in the page data that belong to the gesture; on its own the click changes
// nothing on the page.
void FrmObd::LblNumEcuObdDIDA_Click() { state_.obd.ObdPage.GestureDataLabelClicked = true; }
void FrmObd::CmdCancIsto_MouseOnButton() { state_.obd.ObdPage.GestureResetButtonHovered = true; }

void FrmObd::LBLPIC_OBD_Click()
{
    // Without the complete gesture a click on the caption has no effect.
    if (!ObdMilGestureComplete(state_.obd.ObdPage))
        return;
    // As the user's own click would, whether the box is enabled or not.
    ChkSpegnispia->setChecked(!ChkSpegnispia->isChecked());
    ChkSpegnispia_Click();
}

// Swaps the advanced panel with the normal page. Each view is simply turned over, so it works as
// long as the panel and the others are in opposite states, which is how designTable builds them.
void FrmObd::CMDAdvanced_Click()
{
    QWidget* const views[] {FRM_OBDADV_1, SHP[10], FRM1, FRM2, FRM4, SHP[0], SHP[2], CmdCancIsto, SHP[5],
                            LBL_Corrections, LBL_LOAD, LblRpmH, LblRpmL};
    for (QWidget* w : views)
        w->setVisible(w->isHidden());
    CMDAdvanced->setPicture(arrowPicture(FRM_OBDADV_1->isHidden()));
    // The gauge panel is not in the list of views and stays visible. Raised, the advanced panel
    // covers it.
    if (!FRM_OBDADV_1->isHidden())
        FRM_OBDADV_1->raise();
}

void FrmObd::Form_Resize()
{
    placeControls();
    refreshForSize();
}

void FrmObd::refreshForSize()
{
    advanced_.ShownPetrolSamples.clear();
    // Without any block the identification is empty. The reference then holds the temporary, which
    // lives as long as the reference does.
    const QByteArray& identification = state_.link.EcuBlocks.size() > 0 ? state_.link.EcuBlocks[0].LastReply
                                                                        : QByteArray();
    // A reference into the shared feature table, so the assignment also reaches the lamp and the
    // serving of marks. The gates below take the new value and therefore have to come after it.
    bool& cancErrSel = state_.tables.FirmwareFeatures[FirmwareFeatureCancErrSel];
    cancErrSel = CheckFirmwareFeature(state_, identification, FeatureCancErrSel);
    CmdScanTool->setVisible(CheckFirmwareFeature(state_, identification, FeatureTester));
    const ObdLayoutGates gates = ComputeObdLayoutGates(state_.shell.AccessLevel,
                                                       state_.tables.FirmwareFeatures[FirmwareFeatureEuro6], cancErrSel);
    for (QWidget* w : std::initializer_list<QWidget*> {cmbManagError, CMD_StatusOBDInfo,
                                                       CHK_AbilitaCancellazioneSelettiva, CHK_SpegniSpiaPermanente,
                                                       chkEraseKeyOff, chkEraseKeyOn, SHP_StatusOBDKeyOn})
        w->setVisible(gates.errorControls);
    CHK_AbilitaRetropassaggioOBD->setVisible(gates.switchBack);
    CHK_LeggiCaricoMotore->setVisible(gates.obdLoad);
    TXT_Errore->clear();
    TXT_ErroreRetro->clear();
}

// Shows the lists by access level: two for everyone, four more from the advanced level, and the
// remaining controls from the full level. The vacuum and idle-speed thresholds are absent because
// applyAdvancedRefresh decides on them.
void FrmObd::ApplicaLivelloAccesso(qint32 level, bool switchBackShown)
{
    using L = ObdAdvancedList;
    const auto row = [&](L l, bool shown) {
        advancedLabels[int(l)]->setVisible(shown);
        advancedCombos[int(l)]->setVisible(shown);
    };
    for (L l : {L::Target, L::MiDiff})
        row(l, true);
    CmdInfoTarget->show();
    CmdInfoMinDiff->show();
    const bool advanced = level >= AccessLevelAdvanced;
    for (L l : {L::PeriodAcq, L::OreAdat, L::MaxValCorr, L::ClosedLoopDelay})
        row(l, advanced);
    const bool full = level >= AccessLevelFull;
    row(L::TempAdat, full);
    ChkAdatStat->setVisible(full);
    CmdMappetta->setVisible(full);
    // The whole second half of the code lists, with its frame, follows one switch.
    for (QWidget* w : std::initializer_list<QWidget*> {LAB_TitoloRetro, CHK_AggiungiErroreRetro, TXT_ErroreRetro,
                                                       LST_SelettivoRetro, CHK_TogliErroreRetro, SHP[17]})
        w->setVisible(switchBackShown);
}

// ---- form events ----

void FrmObd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing of the page reads the OBD tables at once.
    advanced_.NextTablesReadTime = 0;
}

void FrmObd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The page was left (not just its window minimised): its viewer and
    // its scan tool go with it, so that neither stays over another page.
    if (isHidden()) {
        state_.forms.FrmMappetta->Unload();
        state_.forms.FrmTester->Unload();
    }
}

void FrmObd::resizeEvent(QResizeEvent* event)
{
    // The base class goes first and lays the page out; refreshForSize then decides afresh which
    // controls show.
    DesignForm::resizeEvent(event);
    refreshForSize();
}

// Corrects what plain scaling gets wrong. The list boxes return to their fixed height, the live
// controls get their places, and the code lists are cut to end above the remove boxes, whose final
// position is known by now.
void FrmObd::afterPlacing()
{
    // A list box keeps its design height at every size.
    const int height = twipsToPixelRect({0, 0, 0, SettingsComboHeight}).height();
    for (QComboBox* box : findChildren<QComboBox*>())
        box->resize(box->width(), height);
    placeLiveControls();
    // The lists end 75 twips above their remove boxes.
    for (const auto& [list, remove] : {std::pair {LST_Selettivo, CHK_TogliErrore},
                                       std::pair {LST_SelettivoRetro, CHK_TogliErroreRetro}})
        list->resize(list->width(), std::max(0, remove->y() - list->y() - 75 / 15));
}

// Scales a design rectangle to the present size of the page. At 1.5 times the design width, a left
// of 3000 twips becomes 4500, which is 300 pixels.
void FrmObd::placeLive(QWidget* control, const TwipsRect& designRect)
{
    const double rw = width() * 15.0 / DesignWidth;
    const double rh = height() * 15.0 / DesignHeight;
    control->setGeometry(twipsToPixelRect(scaledRect(designRect, rw, rh)));
}

// Needed after every layout, since the layout leaves these controls out. The rectangles remain in
// design twips, so repeated resizing adds up no rounding error.
void FrmObd::placeLiveControls()
{
    placeLive(ShpBack[1], bandRect_);
    placeLive(ShpPuntoMediaObd, markerRect_);
    placeLive(IMG_Cursor, cursorRect_);
    placeLive(LBL_CARRICO, loadRect_);
    for (int c = 0; c < 3; ++c)
        for (int band = 0; band < 15; ++band)
            placeLive(BARSHP[c][band], barRects_[c][band]);
}

bool FrmObd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == LAB_ADVPAR)
        LAB_ADVPAR_GotFocus();
    // Stands in for the click signal that labels lack. The event still goes on to the base class,
    // so the labels behave as usual otherwise.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LblNumEcuObdDIDA)
            LblNumEcuObdDIDA_Click();
        else if (watched == LBLPIC_OBD)
            LBLPIC_OBD_Click();
    }
    return DesignForm::eventFilter(watched, event);
}
