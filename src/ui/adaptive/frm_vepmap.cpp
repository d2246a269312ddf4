/*
 * Shows and edits the adaptive map: a grid with a live cursor, the learning settings, indicators
 * and an expert frame. Rows of a design table create the controls, and clicks mostly just leave a
 * mark in page_. GestioneMAP is the repeated pass: it redraws the live parts, then serves a mark
 * or, when there is none, reads the next table. RefreshingControls is set while ECU values are
 * written into the controls, so that those changes aren't taken for the user's. The block-driven
 * refresh runs on page entry, on a connection and after a served mark that asks for it.
 */
#include "ui/adaptive/frm_vepmap.h"

#include "pages/adaptive/adaptive_display.h"
#include "pages/adaptive/sound_player.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "link/map_data.h"
#include "link/correction_line.h"
#include "session/session_tick.h"
#include "session/page_helpers.h"
#include "shell/page_table.h"
#include "base/numbers.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/adaptive/wave_player.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "ui/looks/looks.h"
#include "forms/mdi_frm_ops.h"
#include "ui/controls/plain_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

using namespace EcuBlockIndex;

// Colours in this form carry red in the lowest byte, so 0xC0C0FF is red 255, green 192, blue 192,
// a light pink.
constexpr quint32 CursorLight = 0xC0C0FF;
constexpr quint32 CursorDark = 0x8080FF;
constexpr int ComboHeightTwips = 315;
constexpr int CursorMarginTwips = 30;
constexpr double ControlPoints = 8.25;
constexpr TwipsRect GridRect {720, 540, 7200, 5400};
constexpr TwipsRect TargetScale {8160, 2280, 3000, 240};
constexpr TwipsRect StabilityScale {8520, 3240, 2280, 240};
// The expert frame's controls are laid out in the form's twips.
constexpr TwipsRect ExpertFrame {8040, 2280, 3840, 4620};

// Takes the lowest byte as red, the opposite of the usual 0xRRGGBB reading: 0xFAD5C7 becomes red
// 199, green 213, blue 250.
QColor bgr(quint32 v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
QColor colour(RgbColor c) { return QColor(c.r, c.g, c.b); }
RgbColor rgbOf(quint32 v) { return RgbColor {quint8(v & 0xFF), quint8((v >> 8) & 0xFF), quint8((v >> 16) & 0xFF)}; }
// Pixels back to twips, where the page's models work.
int twipsOf(int pixels) { return pixels * 15; }

// Copies the item texts so that the value-to-index lookup in refreshFromBlocks works on plain
// strings and not on the widget.
QStringList comboItems(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items.append(c->itemText(i));
    return items;
}

// A list without a selection gives an empty string, which controls() passes on as it is.
QString selectedText(const QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); }

void showAll(std::initializer_list<QWidget*> widgets, bool visible)
{
    for (QWidget* w : widgets)
        if (w)
            w->setVisible(visible);
}

using F = FRM_VEPMap;
using Row = DesignRow<F>;
using Mode = LvButton::Mode;
using Kind = DashboardShape::Kind;

// The page's texts, counted from the line after its marker.
constexpr DesignText pageText(int entry) { return {"[FrmMapAdat]", entry + 1}; }
// Counts as text() does, whose offset_ is also the marker's entry plus one, so a number such as 27
// means the same line in both.
constexpr DesignText tip(int entry) { return {"[FrmMapAdat]", entry + 1, false, true}; }

// Turns a position inside the expert frame into page twips: (120, 120) becomes (8160, 2400).
// afterPlacing takes the frame's origin off again once the layout is done.
TwipsRect inExpert(double x, double y, double w, double h)
{
    return {ExpertFrame.left + x, ExpertFrame.top + y, w, h};
}

// A row whose control the maker makes, at the page's control font.
template <class W>
Row madeAt(const DesignSlot<F, W>& slot, const TwipsRect& rect, double points, std::function<W*(F&, QWidget*)> maker)
{
    Row row = made<F, W>(slot, rect, std::move(maker));
    row.look.points = points;
    return row;
}

Row textButton(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, Mode mode = Mode::Command)
{
    return button(slot, rect, mode, 0, ControlPoints);
}

// A button that shows a picture only; its text, where it has one, is a tooltip.
Row pictured(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, const char* picture,
             Mode mode = Mode::Command)
{
    // The maker keeps the bare picture pointer until the control is built, so the name must live
    // that long. The callers here pass string literals.
    return madeAt<LvButton>(slot, rect, ControlPoints, [picture, mode](F&, QWidget* parent) {
        auto* b = new LvButton(parent, mode);
        b->setPicture(svgPicture(QLatin1String(picture)));
        return b;
    });
}

Row picture(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, const char* name)
{
    return made<F, QLabel>(slot, rect, [name](F&, QWidget* parent) {
        auto* l = new QLabel(parent);
        l->setPixmap(svgPicture(QLatin1String(name)));
        // Lets the picture stretch with its label when the page is scaled, instead of staying at
        // its first size.
        l->setScaledContents(true);
        return l;
    });
}

Row list(const DesignSlot<F, QComboBox>& slot, const TwipsRect& rect)
{
    return control<LazyDropDownCombo>(slot, rect, ControlPoints);
}

Row lamp(const DesignSlot<F, DashboardShape>& slot, const TwipsRect& rect, std::optional<QColor> fill = std::nullopt)
{
    return shape(slot, rect, Kind::Circle, fill, Qt::black, 1);
}

Row outline(const DesignSlot<F, DashboardShape>& slot, const TwipsRect& rect, quint32 colour)
{
    return shape(slot, rect, Kind::Rectangle, std::nullopt, bgr(colour), 1);
}

// A small view the page draws on, white.
Row view(const DesignSlot<F, QWidget>& slot, const TwipsRect& rect)
{
    return made<F, QWidget>(slot, rect, [](F&, QWidget* parent) {
        auto* w = new QWidget(parent);
        // The white comes from this automatic background fill, since the event filter that paints
        // these views draws only lines.
        w->setAutoFillBackground(true);
        w->setPalette(QPalette(Qt::white));
        return w;
    });
}

Row frame(const DesignSlot<F, QFrame>& slot, const TwipsRect& rect)
{
    return made<F, QFrame>(slot, rect, [](F&, QWidget* parent) {
        auto* f = new QFrame(parent);
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        // An opaque background hides the page's controls that lie beneath the panel when it is
        // raised.
        f->setAutoFillBackground(true);
        return f;
    });
}

// A cursor goes where the live data puts it: made in its turn among the
// controls, placed by no layout.
template <class W>
Row liveCursor(const DesignSlot<F, W>& slot, std::function<W*(F&, QWidget*)> maker)
{
    Row row = made<F, W>(slot, {}, std::move(maker));
    row.placesItself = true;
    return row;
}

} // namespace

// The order of the steps matters. The controls must exist before any text or list is loaded,
// CaricaLingua must run before fillCombos because it sets hoursExtraItem_, and the default
// selections need filled lists. The first page entry later repeats much of the refresh with the
// data present by then.
FRM_VEPMap::FRM_VEPMap(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), GrdMapAdat(new QTableWidget(this)), state_(state),
      grid_(GrdMapAdat), correction_(std::make_unique<AdaptiveMapCorrection>(state))
{
    setObjectName(QStringLiteral("FRM_VEPMap"));
    setFocusPolicy(Qt::StrongFocus);
    setBackground(bgr(0xDDDDDD));
    // Every control has its place once the page is first laid out.
    captions_ = buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    // The menu has a layout of its own, but its captions join the page's, so one load in
    // CaricaLingua covers both.
    captions_.add(buildDesign(*this, menuLayout_, menuTable()));
    finishControls();
    previewEsc([this] { state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu); });
    ownSounds_ = std::make_unique<WavePlayer>();
    // playSound goes through this plain pointer, while ownSounds_ keeps the player alive.
    sounds_ = ownSounds_.get();

    // Load.
    const double now = GetMicrosecondClock(state_.clock);
    page_.NextCyclicRead = now;
    page_.NextSoundCheck = now;
    // A tag of -1 matches no count of sampled cells, so the first showFillBar draws the bar
    // whatever the count is.
    lblriempimento->setProperty("Tag", -1);
    CaricaLingua();
    fillCombos();
    cmbvisselect->setCurrentIndex(MapView::ResultMap);
    // The list holds 1 to 20, so index 3 selects the value 4.
    cmbmaxdeltainterpolazione->setCurrentIndex(3);
    ImpostaAssiMappetta();
    cmdabilmodificazione->setValue(false);
    // Leaving edit mode hands SavedGridSelection to TransferGridSelection, so the reset to a blank
    // selection has to come after this call.
    setEditMode(false);
    page_.SavedGridSelection = GridSelection {};
    VisualizzaExperz(false);

    // Registration comes last, when the controls are built and the lists are filled, so that a
    // caller coming through state_.forms meets a complete page.
    slot_.hold(state_.forms.FRM_VEPMap, this);
    correctionSlot_.hold(state_.forms.AdaptiveCorrection, correction_.get());
}

FRM_VEPMap::~FRM_VEPMap() = default;

// ---- building ----

// In the order the page has always made them: the grid with its jumper
// column and cursors, the settings, the indicators, the tool row, the expert
// frame, then the outlines that sit under every control.
QList<Row> FRM_VEPMap::designTable()
{
    // Clicks and picks only mark their control; the refresh's own changes
    // never do.
    const auto marking = [](MapMark mark) { return [mark](F& f) { f.page_.mark(mark, f.shownFrom()); }; };
    // The flag is tested when the signal arrives, not when the row is built. Setting
    // RefreshingControls around a refresh is therefore enough to silence these handlers.
    const auto guarded = [](MapMark mark) {
        return [mark](F& f) {
            if (!f.page_.RefreshingControls)
                f.page_.mark(mark, f.shownFrom());
        };
    };
    // The picked index is dropped on purpose. GestioneMAP reads the lists through controls() when
    // it serves the mark, so the value shown at that moment counts.
    const auto picked = [guarded](MapMark mark) { return [mark = guarded(mark)](F& f, int) { mark(f); }; };

    QList<Row> rows {
        edit(slot(&F::lbltitlemap, "lbltitlemap"), {720, 120, 7200, 360}, 12).captionFrom(pageText(0)),
    };
    // The grid already exists, because the constructor makes it for grid_. The row only adopts it,
    // which gives it a name, a place and a turn among the controls.
    Row grid = adopted(slot(&F::GrdMapAdat, "GrdMapAdat"), &F::GrdMapAdat, GridRect);
    grid.look.points = ControlPoints;
    rows << grid;
    // Box i stands beside grid row i + 1, as row 0 is the heading. The 340 twips are just the
    // design's row height; SaltiMaxeVelAgente later moves the boxes to the real one.
    for (int i = 0; i < AdaptiveRows; ++i)
        rows << edit(slot(&F::txtjumper, i, "txtjumper"), {120, GridRect.top + 340.0 * (i + 1), 540, 340},
                     ControlPoints);
    rows << textButton(slot(&F::cmddownloadscala, "cmddownloadscala"), {120, GridRect.top, 540, 340})
                .showing(QStringLiteral("V"))
                .onClick(marking(MapMark::WriteJumpers));
    // Two cursors share one position: index 0 for a free cell and index 1 for a locked one. Both
    // start hidden, and AggiornaCursoreMappaAdattativa shows the one that fits.
    for (int k = 0; k < 2; ++k)
        rows << liveCursor<LvButton>(slot(&F::TxtMat, k, "TxtMat"), [](F&, QWidget* parent) {
            auto* c = new LvButton(parent);
            // Clicks pass through the cursor to the grid cell beneath it.
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
            c->setBackColor(CursorLight);
            return c;
        }).flagged(DesignFlags::Hidden);

    // The settings.
    const double x = 8160;
    // The view list has no handler, since GestioneMAP reads its index on each pass. The lock and
    // release petrol buttons share one rectangle, and refreshFromBlocks shows one of them at a
    // time.
    rows << list(slot(&F::cmbvisselect, "cmbvisselect"), {x, 540, 3600, 315})
         << list(slot(&F::cmbadaptivemode, "cmbadaptivemode"), {x, 960, 3600, 315})
                .onPick(picked(MapMark::AdaptiveMode))
         << textButton(slot(&F::cmdattivaadattativita, "cmdattivaadattativita"), {x, 1380, 2400, 420}, Mode::Check)
                .onClick(&F::adaptivityClicked)
         << pictured(slot(&F::cmdbloccapetrolio, "cmdbloccapetrolio"), {x + 2520, 1380, 1080, 420}, "lock_petrol")
                .captionFrom(tip(11))
                .onClick(marking(MapMark::LockPetrol))
         << pictured(slot(&F::cmdliberapetrolio, "cmdliberapetrolio"), {x + 2520, 1380, 1080, 420},
                     "release_petrol")
                .flagged(DesignFlags::Hidden)
                .captionFrom(tip(12))
                .onClick(marking(MapMark::ReleasePetrol))
         << pictured(slot(&F::cmtargetdown, "cmtargetdown"), {x, 1920, 420, 300}, "minus")
                .captionFrom(tip(18))
                .onClick(marking(MapMark::TargetDown))
         << label(slot(&F::lblmaptarget, "lblmaptarget"), {x + 480, 1920, 2640, 300}, 9,
                  DesignFlags::Bold | DesignFlags::Centre)
                .captionFrom(tip(16))
         << pictured(slot(&F::cmtargetup, "cmtargetup"), {x + 3180, 1920, 420, 300}, "plus")
                .captionFrom(tip(17))
                .onClick(marking(MapMark::TargetUp))
         << pictured(slot(&F::cmdtempostabilitadown, "cmdtempostabilitadown"), {x, 2880, 420, 300}, "plus")
                .captionFrom(tip(14))
                .onClick(marking(MapMark::StabilityDown))
         << label(slot(&F::lblmaptempostabilita, "lblmaptempostabilita"), {x + 480, 2880, 2640, 300}, 9,
                  DesignFlags::Bold | DesignFlags::Centre)
                .captionFrom(tip(13))
         << pictured(slot(&F::cmdtempostabilitaup, "cmdtempostabilitaup"), {x + 3180, 2880, 420, 300}, "minus")
                .captionFrom(tip(15))
                .onClick(marking(MapMark::StabilityUp));

    // The indicators: the target and stability scales with their pointers,
    // the fill bar, the stability lamp and the two small views.
    rows << picture(slot(&F::imggradientetarget, "imggradientetarget"), TargetScale, "target_scale")
                .captionFrom(tip(16))
         << shape(slot(&F::shptolleranza, "shptolleranza"), TargetScale, Kind::Rectangle, std::nullopt, Qt::black, 2)
         << picture(slot(&F::imgpuntatoretarget, "imgpuntatoretarget"),
                    {TargetScale.left, TargetScale.top - 240, 180, 240}, "scale_pointer")
                .captionFrom(tip(16))
         << picture(slot(&F::imagelumaca, "imagelumaca"), {8160, 3240, 300, 300}, "snail")
         << picture(slot(&F::imggradientestabilita, "imggradientestabilita"), StabilityScale, "speed_scale")
         << picture(slot(&F::imglepre, "imglepre"), {10860, 3240, 300, 300}, "hare")
         << picture(slot(&F::imgorologio, "imgorologio"), {11280, 3240, 300, 300}, "clock").captionFrom(tip(13))
         << picture(slot(&F::imgpuntatoretstab, "imgpuntatoretstab"),
                    {StabilityScale.left, StabilityScale.top - 240, 180, 240}, "scale_pointer")
         << shape(slot(&F::shpriempito, "shpriempito"), {8160, 3720, 3600, 300}, Kind::Rectangle, Qt::white,
                  Qt::black, 1)
         << shape(slot(&F::shpriempimento, "shpriempimento"), {8160, 3720, 0, 300}, Kind::Rectangle, std::nullopt,
                  Qt::black, 1)
         << label(slot(&F::lblriempimento, "lblriempimento"), {8160, 4050, 3600, 270}, ControlPoints,
                  DesignFlags::Bold | DesignFlags::Centre)
                .captionFrom(tip(19))
         << lamp(slot(&F::shpstabilita, "shpstabilita"), {8160, 4440, 360, 360})
         << view(slot(&F::pctretta, "pctretta"), {8760, 4440, 3000, 1500})
         << liveCursor<DashboardShape>(slot(&F::shpcursorretta, "shpcursorretta"), [](F&, QWidget* parent) {
                // The dot keeps its 8 pixels at every page size. AggiornaCursoreRettaSmall takes
                // half of that off so that the dot's centre marks the point.
                auto* c = new DashboardShape(Kind::Circle, parent);
                c->setFill(Qt::red);
                c->resize(8, 8);
                return c;
            }).in("pctretta")
         << view(slot(&F::PicMappa, "PicMappa"), {8760, 4440, 3000, 1500})
         << liveCursor<DashboardShape>(slot(&F::ShpCursMap, "ShpCursMap"), [](F&, QWidget* parent) {
                auto* c = new DashboardShape(Kind::Rectangle, parent);
                c->setFill(QColor(255, 200, 200));
                c->setOutline(Qt::red, 1);
                return c;
            }).in("PicMappa")
         << liveCursor<QLabel>(slot(&F::lblpicmappa, "lblpicmappa"),
                           [](F&, QWidget* parent) { return new QLabel(parent); })
                .in("PicMappa");

    // The tool row shows pictures only; the texts are tooltips, those of the
    // three toggles set by their state.
    struct Tool {
        // A tool with a mark is a command button with a fixed tooltip. One without a mark becomes
        // a toggle whose tip field goes unused, as GestioneMAP sets its tooltip from the state.
        LvButton* F::*member;
        const char* name;
        const char* picture;
        std::optional<MapMark> mark;
        int tip;
    };
    const Tool tools[] {
        {&F::cmdabilmodificazione, "cmdabilmodificazione", "pencil", std::nullopt, -1},
        {&F::cmdreload, "cmdreload", "reload", MapMark::Reload, 36},
        {&F::cmdmapup, "cmdmapup", "step_up", MapMark::MapUp, 32},
        {&F::cmdmapdw, "cmdmapdw", "step_down", MapMark::MapDown, 33},
        {&F::cmdadattaviasw, "cmdadattaviasw", "adapt_in_software", MapMark::AdaptInSoftware, 34},
        {&F::cmdscrivivalori, "cmdscrivivalori", "write_values", MapMark::WriteValues, 35},
        {&F::cmdresetcampbenz, "cmdresetcampbenz", "reset_petrol", MapMark::ResetPetrol, 20},
        {&F::cmdresetcampgas, "cmdresetcampgas", "reset_gas", MapMark::ResetGas, 21},
        {&F::cmdazzeraresult, "cmdazzeraresult", "zero_result", MapMark::ZeroResult, 22},
    };
    // Each step of 780 twips is a 720 button and a gap of 60, so the ninth button ends at 720 + 8
    // * 780 + 720 = 7680, inside the grid's right edge at 7920.
    double left = 720;
    for (const Tool& t : tools) {
        Row row = pictured(slot(t.member, t.name), {left, 6090, 720, 480}, t.picture,
                           t.mark ? Mode::Command : Mode::Check);
        if (t.mark)
            row.captionFrom(tip(t.tip)).onClick(marking(*t.mark));
        else
            row.onClick([](F& f) { f.setEditMode(f.cmdabilmodificazione->value()); });
        // The row is appended after its caption and handler are set, because the list takes the
        // row as it is at that moment.
        rows << row;
        left += 780;
    }
    // The colouring toggle only asks for a recolour, and the next GestioneMAP pass does the work
    // with the state the button has then.
    rows << pictured(slot(&F::cmdcambiacolorazione, "cmdcambiacolorazione"), {8160, 6090, 840, 480}, "colouring",
                     Mode::Check)
                .onClick([](F& f) { f.page_.recolourMark = true; })
         << pictured(slot(&F::CHK_Audio, "CHK_Audio"), {9060, 6090, 840, 480}, "speaker", Mode::Check)
                .onClick(&F::soundClicked)
         << pictured(slot(&F::CMD_Experz, "CMD_Experz"), {9960, 6090, 1800, 480}, "expert")
                .onClick([](F& f) { f.VisualizzaExperz(true); });

    // The expert frame: its settings, the learning flags and lamps, the
    // histogram's reset and the frame's close.
    rows << frame(slot(&F::frmexperz, "frmexperz"), ExpertFrame);
    // Three things run in parallel here by index: these lists, the marks in settingMarks and the
    // captions 37 to 43. Inserting or moving a setting means changing all three together.
    const std::pair<QComboBox* F::*, const char*> settings[] {
        {&F::cmbmaptolleranza, "cmbmaptolleranza"},
        {&F::cmbmapvalmax, "cmbmapvalmax"},
        {&F::cmbmaptemperatura, "cmbmaptemperatura"},
        {&F::cmbmapopenloopdelay, "cmbmapopenloopdelay"},
        {&F::cmbmaporeadat, "cmbmaporeadat"},
        {&F::cmbagentecorrettivotiming, "cmbagentecorrettivotiming"},
        {&F::cmbmaxdeltainterpolazione, "cmbmaxdeltainterpolazione"},
    };
    // The last setting has no mark, so picking it sends nothing by itself. Its text reaches the
    // handlers as maxDelta through controls().
    const std::optional<MapMark> settingMarks[] {MapMark::Tolerance,     MapMark::MaxValue,      MapMark::Temperature,
                                                 MapMark::OpenLoopDelay, MapMark::AdaptiveHours, MapMark::AgentTiming,
                                                 std::nullopt};
    for (int i = 0; i < 7; ++i) {
        // The seventh row starts at 120 + 390 * 6 = 2460 and ends at 2775, just above the check
        // boxes at 2880.
        const double top = 120 + 390 * i;
        rows << label(slot(&F::expertLabels, i, "expertLabels"), inExpert(120, top, 2160, 315), ControlPoints)
                    .captionFrom(pageText(37 + i))
                    .in("frmexperz");
        Row setting = list(slot(settings[i].first, settings[i].second), inExpert(2340, top, 1380, 315));
        if (settingMarks[i])
            setting.onPick(picked(*settingMarks[i]));
        rows << setting.in("frmexperz");
    }
    const auto flag = [](QCheckBox* F::*member, const char* name, const TwipsRect& rect) {
        return check(slot(member, name), rect, ControlPoints).in("frmexperz");
    };
    // The first three boxes leave a mark when clicked. AdaptMAP and AdaptOBD have no handler, as
    // they only display the ECU's state.
    rows << flag(&F::chkabiladatmap, "chkabiladatmap", inExpert(120, 2880, 1800, 285))
                .showing(QStringLiteral("AbilAdatMap"))
                .onClick(guarded(MapMark::AbilAdatMap))
         << flag(&F::chkmapmon, "chkmapmon", inExpert(120, 3180, 1800, 285))
                .showing(QStringLiteral("MapMon"))
                .onClick(guarded(MapMark::MapMon))
         << flag(&F::chkmaptmode, "chkmaptmode", inExpert(120, 3480, 1800, 285))
                .showing(QStringLiteral("MapTmode"))
                .onClick(guarded(MapMark::MapTmode))
         << flag(&F::chkdurmapacq, "chkdurmapacq", inExpert(1980, 2880, 1740, 285)).showing(QStringLiteral("AdaptMAP"))
         << flag(&F::chkdurobdacq, "chkdurobdacq", inExpert(1980, 3180, 1740, 285))
                .showing(QStringLiteral("AdaptOBD"));
    // The four lamps start black and get their colours from showLamps, one for each condition.
    for (int k = 0; k < 4; ++k)
        rows << lamp(slot(&F::shpflagmon, k, "shpflagmon"), inExpert(1980 + 330 * k, 3540, 240, 240), Qt::black)
                    .in("frmexperz");
    rows << textButton(slot(&F::cmdresetistogram, "cmdresetistogram"), inExpert(120, 3900, 2160, 480))
                .captionFrom(pageText(44))
                .onClick(marking(MapMark::ResetHistogram))
                .in("frmexperz")
         << pictured(slot(&F::CMD_Close, "CMD_Close"), inExpert(2460, 3900, 1260, 480), "close")
                .onClick([](F& f) { f.VisualizzaExperz(false); })
                .in("frmexperz");

    // The outlines that group controls.
    rows << outline(slot(&F::SHP1, "SHP1"), {7980, 2220, 3960, 4740}, 0x000000)
         << outline(slot(&F::SHP4, "SHP4"), {8100, 2820, 3720, 780}, 0x000000)
         << outline(slot(&F::SHP5, "SHP5"), {8700, 4380, 3120, 1620}, 0x000000)
         << outline(slot(&F::SHP7, "SHP7"), {8100, 1860, 3720, 720}, 0x000000)
         << outline(slot(&F::shpgradientecontrorno, "shpgradientecontrorno"), TargetScale, 0x000000)
         << outline(slot(&F::SHP_Contorno, "SHP_Contorno"), {30, 30, DesignWidth - 60, DesignHeight - 60}, 0x999999);
    return rows;
}

// The grid's pop-up menu: lock or free the selected cells, or leave it.
QList<Row> FRM_VEPMap::menuTable()
{
    // Like the marking handlers of the page, but it also closes the menu, so a choice never leaves
    // it standing over the grid.
    const auto closing = [](MapMark mark) {
        return [mark](F& f) {
            f.page_.mark(mark, f.shownFrom());
            f.frmmenumobile->hide();
        };
    };
    Row lock = madeAt<LvButton>(slot(&F::cmdbloccarisult, "cmdbloccarisult"), {60, 60, 1380, 390}, 0,
                                [](F&, QWidget* parent) {
                                    auto* b = new LvButton(parent);
                                    b->setPicture(svgPicture(QStringLiteral("cell_lock")));
                                    return b;
                                });
    return {
        frame(slot(&F::frmmenumobile, "frmmenumobile"), {0, 0, 1500, 1380}).flagged(DesignFlags::Hidden),
        lock.captionFrom(pageText(27)).onClick(closing(MapMark::LockCells)).in("frmmenumobile"),
        button(slot(&F::cmdliberarisult, "cmdliberarisult"), {60, 490, 1380, 390})
            .captionFrom(pageText(28))
            .onClick(closing(MapMark::FreeCells))
            .in("frmmenumobile"),
        button(slot(&F::cmdescirisult, "cmdescirisult"), {60, 920, 1380, 390})
            .captionFrom(pageText(29))
            .onClick([](F& f) { f.frmmenumobile->hide(); })
            .in("frmmenumobile"),
    };
}

// What the rows cannot say: the styles, the cursors' looks, the jumper boxes
// turning yellow when edited, the views the page paints.
void FRM_VEPMap::finishControls()
{
    // The title is a line edit that can't be typed in, which also lets refreshFromBlocks park the
    // keyboard focus on it.
    lbltitlemap->setReadOnly(true);
    lbltitlemap->setFrame(false);
    giveLook(*lbltitlemap, Look::ClearBoldBox);
    GrdMapAdat->horizontalHeader()->hide();
    GrdMapAdat->verticalHeader()->hide();
    // The header's own minimum section size would otherwise stop layoutGrid from making the cells
    // as small as a reduced page needs.
    GrdMapAdat->horizontalHeader()->setMinimumSectionSize(1);
    GrdMapAdat->verticalHeader()->setMinimumSectionSize(1);
    GrdMapAdat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GrdMapAdat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps double clicks and key presses from opening the table's own cell editor; values change
    // through the tool buttons.
    GrdMapAdat->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_.setPicture(svgPicture(QStringLiteral("cell_lock")));
    // One row and one column more than the map has, because row 0 and column 0 hold the axis
    // headings.
    grid_.setSize(AdaptiveRows + 1, AdaptiveColumns + 1);
    grid_.setFixed(1, 1);
    for (int i = 0; i < AdaptiveRows; ++i) {
        txtjumper[i]->setAlignment(Qt::AlignCenter);
        // Yellow marks a jumper value the user has changed. A refresh fills the boxes with
        // RefreshingControls set, so it triggers nothing here, and SaltiMaxeVelAgente then turns
        // them white.
        connect(txtjumper[i], &QLineEdit::textChanged, this, [this, i] {
            if (!page_.RefreshingControls)
                txtjumper[i]->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFF00; }"));
        });
    }
    TxtMat[1]->setForeColor(0xFFFFFF); // a locked cell's cursor: white text
    for (QComboBox* box : findChildren<QComboBox*>())
        giveLook(*box, Look::SettingsList);
    cmdliberapetrolio->setBackColor(0x8080FF);
    // The acquisition flags only show what the ECU reports.
    chkdurmapacq->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkdurobdacq->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The outlines are made last and would lie on top of the controls they surround. Lowering them
    // and letting the mouse through keeps those controls visible and clickable.
    for (DashboardShape* line : {SHP1, SHP4, SHP5, SHP7, shpgradientecontrorno, SHP_Contorno}) {
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->lower();
    }
    // A table receives its mouse events on the viewport, so a filter on the grid itself would miss
    // the clicks.
    GrdMapAdat->viewport()->installEventFilter(this);
    pctretta->installEventFilter(this);
    PicMappa->installEventFilter(this);
}

// ---- texts and lists ----

QString FRM_VEPMap::text(int offset) const
{
    return state_.language.LanguageDictionary.currentText(offset_ + offset);
}

// Loads the page's texts for the current language and can be called again after a change of
// language. Selections in the two fixed lists survive that, and the texts that depend on a
// toggle's state are stored for GestioneMAP to apply.
void FRM_VEPMap::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[FrmMapAdat]"), 0);
    // When the marker is missing, the previous offset stays in use.
    if (marker >= 0)
        offset_ = marker + 1;
    captions_.load(d);
    const auto items = [this](QComboBox* c, std::initializer_list<int> offsets) {
        // With the right number of items present, only their texts change. Clearing the list would
        // lose the selection, and with it the current view or adaptive mode.
        if (c->count() == int(offsets.size())) {
            int i = 0;
            for (int o : offsets)
                c->setItemText(i++, text(o));
            return;
        }
        c->clear();
        for (int o : offsets)
            c->addItem(text(o));
    };
    items(cmbvisselect, {1, 2, 3, 4});
    // The fifth mode's text is entry 46, apart from the other four, so the offsets can't be
    // written as a simple range.
    items(cmbadaptivemode, {5, 6, 7, 8, 46});
    adaptivityTexts_ = {text(9), text(10)};
    colouringTips_ = {text(23), text(24)};
    soundTips_ = {text(25), text(26)};
    editTips_ = {text(30), text(31)};
    // A caption that may be cut short shows in full as its tooltip.
    for (int i = 0; i < 7; ++i)
        setPlainToolTip(*expertLabels[i], text(37 + i));
    const std::pair<QWidget*, int> tips[] {
        {cmdbloccarisult, 27}, {cmdliberarisult, 28}, {cmdescirisult, 29}, {cmdresetistogram, 44}};
    for (const auto& [w, n] : tips)
        setPlainToolTip(*w, text(n));
    // The extra item for the hours list comes from another page's section, 21 entries after its
    // marker. It is empty when that section is missing, and fillCombos uses whatever is stored
    // here.
    const int tuning = d.findEntry(QStringLiteral("[Frm_Tuning]"), 0);
    hoursExtraItem_ = tuning >= 0 ? d.currentText(tuning + 21) : QString();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPMap::fillCombos()
{
    // Each list comes back as an optional. A missing one leaves its box as it was, rather than
    // emptying it.
    const AdaptiveComboLists lists = RiempiCmbSwtch(state_.startup.config.ConfigLines, hoursExtraItem_, page_);
    const std::pair<const std::optional<QString>&, QComboBox*> filled[] {
        {lists.maxValue, cmbmapvalmax},     {lists.tolerance, cmbmaptolleranza}, {lists.openLoopDelay, cmbmapopenloopdelay},
        {lists.hours, cmbmaporeadat},       {lists.temperature, cmbmaptemperatura},
    };
    for (const auto& [list, box] : filled)
        if (list)
            FillComboFromList(*list, *box, 1);
    cmbagentecorrettivotiming->clear();
    // Starting at 0 makes the index equal to the value.
    for (int i = 0; i <= 10; ++i)
        cmbagentecorrettivotiming->addItem(QString::number(i));
    // clear() drops the selection, so the index is kept and set again. On the first call it is -1,
    // and the constructor then picks the default.
    const int delta = cmbmaxdeltainterpolazione->currentIndex();
    cmbmaxdeltainterpolazione->clear();
    for (int i = 1; i <= 20; ++i)
        cmbmaxdeltainterpolazione->addItem(QString::number(i));
    cmbmaxdeltainterpolazione->setCurrentIndex(delta);
}

// The leading :: reaches the free function of the same name; without it the member would hide that
// function and the call would not compile.
void FRM_VEPMap::ImpostaAssiMappetta() { ::ImpostaAssiMappetta(grid_, state_.session.LoadBandWidth); }

// Takes a snapshot of the controls as plain values, so that serving a mark needs no widgets. Lists
// without a selection give -1 as index and an empty text, and the jumper texts are passed on
// unchecked.
AdaptivePageControls FRM_VEPMap::controls() const
{
    AdaptivePageControls c;
    c.adaptivityPressed = cmdattivaadattativita->value();
    c.adaptiveMode = cmbadaptivemode->currentIndex();
    c.abilAdatMap = chkabiladatmap->isChecked();
    c.mapMon = chkmapmon->isChecked();
    c.mapTmode = chkmaptmode->isChecked();
    c.maxValue = selectedText(cmbmapvalmax);
    c.tolerance = selectedText(cmbmaptolleranza);
    c.temperature = selectedText(cmbmaptemperatura);
    c.openLoopDelay = selectedText(cmbmapopenloopdelay);
    c.hoursIndex = cmbmaporeadat->currentIndex();
    c.hours = selectedText(cmbmaporeadat);
    c.agentTiming = selectedText(cmbagentecorrettivotiming);
    c.maxDelta = selectedText(cmbmaxdeltainterpolazione);
    for (int i = 0; i < AdaptiveRows; ++i)
        c.jumpers[i] = txtjumper[i]->text();
    return c;
}

// ---- the handlers that act at once ----

void FRM_VEPMap::message(const QString& text, bool critical)
{
    state_.prompts.showMessage(state_.edition.windowTitle, text,
                               critical ? UserPrompts::Icon::Critical : UserPrompts::Icon::Information,
                               UserPrompts::Buttons::Ok);
}

// Switches between viewing and editing the result map. Both directions can be refused, and the
// button is then set back to the state the page is really in, because the click has already
// changed it.
void FRM_VEPMap::setEditMode(bool pressed)
{
    const qint32 p2 = tableValueOr(state_.link.EcuBlocks, Settings, 2);
    const qint32 p5 = tableValueOr(state_.link.EcuBlocks, Settings, 5);
    if (pressed) {
        // Refused only when both bits are set, the ones refreshFromBlocks shows as MapTmode and
        // AbilAdatMap. With value 2 at 0x20 and value 5 at 0x04 the message appears; with either
        // bit clear, editing starts.
        if ((p2 & 0x20) && (p5 & 0x04)) {
            message(text(47), false);
            cmdabilmodificazione->setValue(false);
            return;
        }
        GrdMapAdat->setEnabled(true);
        for (LvButton* b : {cmdreload, cmdmapup, cmdmapdw, cmdadattaviasw, cmdscrivivalori})
            b->setEnabled(true);
        // The view is fixed while editing. GestioneMAP enables the edit button only for the result
        // map, and a change of view here would put another map under the edit tools.
        cmbvisselect->setEnabled(false);
        for (LvButton* b : {cmdresetcampbenz, cmdresetcampgas, cmdazzeraresult})
            b->setEnabled(false);
        // The headings turn pink as a sign of edit mode. Leaving it restores the light blue of
        // 0xFAD5C7.
        for (int c = 0; c <= AdaptiveColumns; ++c)
            grid_.setCellColors(0, c, Rgb::Black, rgbOf(0xC0C0FF));
        for (int r = 1; r <= AdaptiveRows; ++r)
            grid_.setCellColors(r, 0, Rgb::Black, rgbOf(0xC0C0FF));
        // A selection that was never saved is not transferred, which is the case on the first
        // entry after loading.
        if (page_.SavedGridSelection.saved())
            TransferGridSelection(grid_, page_.SavedGridSelection, 0);
        return;
    }
    // Edits that would be lost are asked about first. No presses the button again and returns
    // before anything has changed, so editing goes on; Yes drops the edited flag and carries on
    // leaving.
    if (page_.ResultMapEdited) {
        if (state_.prompts.showMessage(state_.edition.windowTitle, text(45), UserPrompts::Icon::Question,
                                       UserPrompts::Buttons::YesNo)
            == UserPrompts::Answer::No) {
            cmdabilmodificazione->setValue(true);
            return;
        }
        page_.ResultMapEdited = false;
    }
    // The transfer runs before the selection is cut down to a single cell, so it still sees the
    // whole range.
    TransferGridSelection(grid_, page_.SavedGridSelection, -1);
    grid_.setSelection(grid_.RowSel(), grid_.ColSel(), grid_.RowSel(), grid_.ColSel());
    GrdMapAdat->setEnabled(false);
    for (LvButton* b : {cmdreload, cmdmapup, cmdmapdw, cmdadattaviasw, cmdscrivivalori})
        b->setEnabled(false);
    cmbvisselect->setEnabled(true);
    for (LvButton* b : {cmdresetcampbenz, cmdresetcampgas, cmdazzeraresult})
        b->setEnabled(true);
    for (int c = 0; c <= AdaptiveColumns; ++c)
        grid_.setCellColors(0, c, Rgb::Black, rgbOf(0xFAD5C7));
    for (int r = 1; r <= AdaptiveRows; ++r)
        grid_.setCellColors(r, 0, Rgb::Black, rgbOf(0xFAD5C7));
    // Empties the record of what is shown for the result map, as showConnection does for the views
    // together, so that the next RefreshMapGrid starts without it.
    page_.shown[MapView::ResultMap].clear();
}

// Handles the adaptivity toggle, whose value is already the new one when this runs. Switching off
// is passed on without conditions. Switching on is checked first, and a refusal releases the
// button again so that it doesn't claim a state the ECU was never asked for.
void FRM_VEPMap::adaptivityClicked()
{
    if (page_.RefreshingControls)
        return;
    if (!cmdattivaadattativita->value()) {
        page_.mark(MapMark::ActivateAdaptivity, shownFrom());
        return;
    }
    const auto refuse = [this](const QString& t) {
        message(t, false);
        cmdattivaadattativita->setValue(false);
    };
    // The first condition that applies decides the message: edit mode, then an enabled adaptive
    // source, then bit 0x08 of extended setting 5. Only when none applies is the mark left for
    // GestioneMAP.
    if (cmdabilmodificazione->value())
        refuse(text(47));
    else if (IsAdaptiveSourceEnabled(state_))
        refuse(text(49));
    else if (tableValueOr(state_.link.EcuBlocks, ExtendedSettings, 5) & 0x08) {
        state_.prompts.showMessage(sessionCaption(state_, state_.session.SessionState == SessionStates::Offline),
                                   text(50), UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        cmdattivaadattativita->setValue(false);
    } else
        page_.mark(MapMark::ActivateAdaptivity, shownFrom());
}

void FRM_VEPMap::soundClicked()
{
    // Takes a new copy of the sample table when the sound is switched on. A copy from an earlier
    // time would not match the samples gathered since.
    if (CHK_Audio->value())
        page_.SoundSamplesCopy = soundSampleTable(state_);
}

void FRM_VEPMap::showMenuAt(const QPoint& gridPoint)
{
    // The point is relative to the grid, while the menu is a child of the page, so the grid's own
    // position is added. Raising it puts it above the grid and its cursors.
    frmmenumobile->move(GrdMapAdat->pos() + gridPoint);
    frmmenumobile->show();
    frmmenumobile->raise();
}

// Opens or closes the expert frame and swaps the controls that share its area. The jumper column
// and the write button belong to the expert view, so they come and go with it.
void FRM_VEPMap::VisualizzaExperz(bool show)
{
    const qint32 level = state_.shell.AccessLevel;
    showAll({lblmaptempostabilita, cmddownloadscala, frmexperz, SHP1, CMD_Close, cmbvisselect, cmbadaptivemode}, show);
    SHP5->setVisible(!show);
    for (QLineEdit* t : txtjumper)
        t->setVisible(show);
    imgorologio->setVisible(level >= 4386 && !show);
    const QByteArray& d = state_.map.MapDescriptor;
    // The descriptor's length is checked before its flags byte is read; a short or empty one
    // counts as map mode. Bit 0x04 selects the correction line.
    const bool lineMode = d.size() > MapDescriptorFlagsByte && (static_cast<quint8>(d[MapDescriptorFlagsByte]) & 0x04);
    // The two small views occupy the same rectangle, so at most one of them may be visible, and
    // neither is while the frame is open.
    pctretta->setVisible(!show && lineMode);
    PicMappa->setVisible(!show && !lineMode);
    // The button that opens the frame needs level 4420, the same limit as in ApplyAccessLevel.
    CMD_Experz->setVisible(!show && level >= 4420);
    if (show)
        frmexperz->raise();
}

void FRM_VEPMap::VisualizzaTarget(bool show)
{
    showAll({imggradientetarget, SHP7, imgpuntatoretarget, shptolleranza, shpgradientecontrorno, lblmaptarget,
             cmtargetdown, cmtargetup},
            show);
}

// Two thresholds apply: from 4386 the stability controls show, from 4420 the expert button as
// well. Level 4400 therefore gets the first group without the second.
void FRM_VEPMap::ApplyAccessLevel(qint32 level)
{
    showAll({cmdcambiacolorazione, imagelumaca, imgpuntatoretstab, imggradientestabilita, imglepre, imgorologio,
                lblmaptempostabilita, cmdtempostabilitadown, cmdtempostabilitaup, SHP4},
               level > 4385);
    CMD_Experz->setVisible(level > 4419);
}

// ---- refresh from the blocks ----

void FRM_VEPMap::AggiornaSelezioniCicliche()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    // Without the settings block, or when it is too short for value 5, the boxes keep their last
    // state.
    if (b.size() <= Settings || !hasBlockValue(b[Settings], 5))
        return;
    page_.RefreshingControls = true;
    const qint32 p5 = b[Settings].Values[5];
    // A value 5 of 0x12 ticks MapMon (0x10) and AdaptMAP (0x02) and clears AdaptOBD (0x01).
    const std::pair<QCheckBox*, bool> boxes[] {{chkmapmon, p5 & 0x10}, {chkdurobdacq, p5 & 0x01}, {chkdurmapacq, p5 & 0x02}};
    // This runs on every pass, so a box is touched only when its state differs.
    for (const auto& [box, on] : boxes)
        if (box->isChecked() != on)
            box->setChecked(on);
    page_.RefreshingControls = false;
}

// Brings the page up to date with a connection. Emptying page_.shown first discards the record of
// the earlier drawing, and the colours follow only if the grid did change.
void FRM_VEPMap::showConnection()
{
    AggiornaSelezioniUnaTantum();
    page_.shown = {};
    if (RefreshMapGrid(state_, page_, grid_, cmbvisselect->currentIndex(), cmdcambiacolorazione->value(),
                       cmdabilmodificazione->value()))
        ColorazioneMappa();
}

void FRM_VEPMap::AggiornaSelezioniUnaTantum()
{
    // Notes the connection the controls are about to be filled from; a mark passes shownFrom()
    // along when it is set.
    drawnFrom(state_.link.Connected);
    // The flag has to cover the whole refresh, since setting a list's index or a check box can
    // raise the same signals as a user's pick.
    page_.RefreshingControls = true;
    refreshFromBlocks();
    page_.RefreshingControls = false;
}

void FRM_VEPMap::refreshFromBlocks()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    // val reads without any check, so each use of it needs a has for the same block and index
    // first. A value that hasn't arrived leaves its control unchanged.
    const auto has = [&b](int block, int index) { return block < b.size() && hasBlockValue(b[block], index); };
    const auto val = [&b](int block, int index) { return b[block].Values[index]; };
    pctretta->update();
    if (has(Settings, 5)) {
        const qint32 p5 = val(Settings, 5);
        chkabiladatmap->setChecked(p5 & 0x04);
        // Bit 0x08 swaps the two buttons that share a place: set shows release, clear shows lock.
        cmdliberapetrolio->setVisible(p5 & 0x08);
        cmdbloccapetrolio->setVisible(!(p5 & 0x08));
    }
    if (has(Settings, 2))
        chkmaptmode->setChecked(val(Settings, 2) & 0x20);
    const QByteArray& d = state_.map.MapDescriptor;
    // Index 13 is the highest read, hence the test for more than 13 bytes. Byte 12 is unsigned and
    // byte 13 signed, so the same 0xF6 would show as 246 in the first and as -10 in the second.
    if (d.size() > 13) {
        setFittedText(lblmaptempostabilita, QString::number(quint8(d[12])));
        setFittedText(lblmaptarget, QString::number(qint8(d[13])));
    }
    // One row per list: the box, the arguments for its value lookup, then the block and index the
    // value comes from. The temperature list is handled apart, because its value is the last of
    // its block and has no fixed index.
    const struct {
        QComboBox* box;
        qint64 factor, zero;
        bool zeroItem;
        int block, index;
    } combos[] {
        {cmbmapvalmax, 1, 0, false, GasParameters, 49},   {cmbmaptolleranza, 1, 0, false, GasParameters, 51},
        {cmbmapopenloopdelay, 1000, 0, false, ObdSettings2, 2}, {cmbmaporeadat, 1, 0xFFFF, true, ObdSettings2, 3},
        {cmbagentecorrettivotiming, 1, 0, false, ObdSettings2, 1},
    };
    for (const auto& c : combos)
        if (has(c.block, c.index))
            c.box->setCurrentIndex(
                AssegnaValoreAllaCombo(comboItems(c.box), c.factor, c.zero, c.zeroItem, val(c.block, c.index)));
    if (b.size() > PressureCompensation && !b[PressureCompensation].Values.isEmpty())
        cmbmaptemperatura->setCurrentIndex(
            AssegnaValoreAllaCombo(comboItems(cmbmaptemperatura), 1, 0, false, b[PressureCompensation].Values.last()));
    // The mode is spread over two settings values, so both must be present before the list and the
    // toggle are set.
    if (has(Settings, 2) && has(Settings, 5)) {
        const int mode = AdaptiveModeFromFlags(val(Settings, 2), val(Settings, 5));
        cmbadaptivemode->setCurrentIndex(mode);
        cmdattivaadattativita->setValue(AdaptivityPressedForMode(mode));
    }
    // The locks must be unpacked before the marks are drawn from them. The map cursor reads the
    // same array and takes -1 as locked.
    ConvertLockBits(state_.tables.AdaptiveLockBits, page_.CellLocks, -1);
    ShowLockMarks(page_.CellLocks, grid_, page_.SavedGridSelection, !cmdabilmodificazione->value());
    SaltiMaxeVelAgente(false);
    // Comes after the labels and lists are filled, because it takes its numbers from their texts.
    showTargetAndStability();
    lbltitlemap->setFocus();
}

// Lines the jumper boxes up with the grid rows and, unless graphicsOnly is set, fills them from
// the ECU. afterPlacing passes true so that resizing the page doesn't overwrite values the user
// has typed.
void FRM_VEPMap::SaltiMaxeVelAgente(bool graphicsOnly)
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const int rowHeight = GrdMapAdat->rowHeight(0);
    for (int i = 0; i < AdaptiveRows; ++i) {
        QLineEdit* box = txtjumper[i];
        // With 20-pixel rows, box 0 sits 20 pixels below the grid's top and box 1 sits 40 below
        // it, which skips the heading row.
        box->setGeometry(box->x(), GrdMapAdat->y() + (i + 1) * rowHeight, box->width(), rowHeight);
        // Jumper i is value 30 + i of the block. A missing one leaves the box's text and colour
        // alone.
        if (graphicsOnly || b.size() <= ObdSettings2 || !hasBlockValue(b[ObdSettings2], 30 + i))
            continue;
        box->setText(QString::number(b[ObdSettings2].Values[30 + i]));
        box->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    }
    cmddownloadscala->setGeometry(cmddownloadscala->x(), GrdMapAdat->y(), cmddownloadscala->width(), rowHeight);
}

void FRM_VEPMap::showTargetAndStability()
{
    // A text that isn't a number counts as 0, so empty lists or labels still give the scales a
    // value to work with.
    const auto number = [](const QString& t) { return comboNumber(t).value_or(0); };
    // The scale calculations work in twips, so pixel positions go in through twipsOf and come back
    // through twipsToPixels.
    const ScaleBox target {twipsOf(imggradientetarget->x()), twipsOf(imggradientetarget->y()), twipsOf(imggradientetarget->width())};
    const TargetPlace place =
        ImpostaBarretta(twipsOf(imgpuntatoretarget->width()), target, qint64(number(lblmaptarget->text())),
                        qint64(number(selectedText(cmbmaptolleranza))), qint64(number(selectedText(cmbmapvalmax))));
    if (place.moved) {
        imgpuntatoretarget->move(twipsToPixels(place.pointerLeft), imgpuntatoretarget->y());
        // At least one pixel wide, so that a very narrow tolerance band still shows.
        shptolleranza->setGeometry(twipsToPixels(place.bandLeft), imggradientetarget->y(),
                                   std::max(1, twipsToPixels(place.bandWidth)), imggradientetarget->height());
    }
    const ScaleBox stab {twipsOf(imggradientestabilita->x()), twipsOf(imggradientestabilita->y()),
                         twipsOf(imggradientestabilita->width())};
    // An empty result leaves the stability pointer where it is.
    if (const auto left = ImpostaLepreELumaca(twipsOf(imgpuntatoretstab->width()), stab,
                                              qint64(number(lblmaptempostabilita->text())), page_.StabilityTimeMin,
                                              page_.StabilityTimeMax))
        imgpuntatoretstab->move(twipsToPixels(*left), imgpuntatoretstab->y());
}

// ---- the dispatcher ----

void FRM_VEPMap::GestioneMAP()
{
    // Captions and tooltips are compared before they are set, because this pass runs again and
    // again and would otherwise redo them each time.
    const bool on = cmdattivaadattativita->value();
    const QString& caption = adaptivityTexts_[on ? 1 : 0];
    if (cmdattivaadattativita->caption() != caption) {
        cmdattivaadattativita->setCaption(caption);
        setPlainToolTip(*cmdattivaadattativita, caption);
    }
    const auto tip = [](QWidget* w, const QString& t) {
        if (w->toolTip() != t)
            setPlainToolTip(*w, t);
    };
    // The colouring pair is read the other way round from the two below it: the pressed button
    // takes the first text.
    tip(cmdcambiacolorazione, colouringTips_[cmdcambiacolorazione->value() ? 0 : 1]);
    tip(CHK_Audio, soundTips_[CHK_Audio->value() ? 1 : 0]);
    tip(cmdabilmodificazione, editTips_[cmdabilmodificazione->value() ? 1 : 0]);

    AggiornaSelezioniCicliche();
    AggiornaCursoreRettaSmall();
    AggiornaCursoreMappaSmall();
    AggiornaCursoreMappaAdattativa();
    showFillBar();
    showLamps();
    playSound(Suona(state_, page_, CHK_Audio->value()));

    const int view = cmbvisselect->currentIndex();
    // RefreshMapGrid reports whether the grid changed. The colours belong to the cell contents, so
    // they are renewed then, or when the colouring button asked for it.
    const bool changed = RefreshMapGrid(state_, page_, grid_, view, cmdcambiacolorazione->value(),
                                        cmdabilmodificazione->value());
    // Editing is offered for the result map and barred for the other views up to the histogram.
    // For an index outside that range the button keeps its state.
    if (view >= 0 && view <= MapView::Histogram && cmdabilmodificazione->isEnabled() != (view == MapView::ResultMap))
        cmdabilmodificazione->setEnabled(view == MapView::ResultMap);
    if (page_.recolourMark || changed)
        ColorazioneMappa();
    // While a request is still pending no other is started. A mark stays in page_ and gets its
    // turn in a later pass.
    if (state_.link.PendingRequest != 0)
        return;

    // User marks go before the cyclic reading. A pass that served one ends here, so the table read
    // waits for the next pass.
    if (const auto served = ServeMapMark(state_, page_, controls(), grid_)) {
        if (served->refreshControls)
            AggiornaSelezioniUnaTantum();
        if (served->jumpersRefused)
            message(QStringLiteral("Every jumper value must be a whole number the ECU can store."), false);
        // Releases the button before the mode is left, as the constructor does. setEditMode still
        // asks its question if ResultMapEdited is set at this point.
        if (served->leaveEditMode) {
            cmdabilmodificazione->setValue(false);
            setEditMode(false);
        }
        return;
    }
    CyclicTableRead(state_, page_);
}

void FRM_VEPMap::ColorazioneMappa()
{
    // Cleared before the colouring, so one request leads to one recolour.
    page_.recolourMark = false;
    if (cmdcambiacolorazione->value())
        ColoraMatricecCampioni(grid_, state_.tables.AdaptivePetrolSamples, state_.tables.AdaptiveGasSamples);
    else
        ColoraMatriceGradiente(grid_);
}

// Moves the two map cursors to the cell the engine is working in, shows the one that fits the
// cell's lock and makes it blink. Cells are numbered row by row.
void FRM_VEPMap::AggiornaCursoreMappaAdattativa()
{
    const int cell = WorkingCell(state_);
    // Cell 0 is row 1, column 1, and cell AdaptiveColumns is row 2, column 1; the added one skips
    // the headings.
    const int row = cell / AdaptiveColumns + 1;
    const int col = cell % AdaptiveColumns + 1;
    const int margin = twipsToPixels(CursorMarginTwips);
    // The cursor starts 30 twips (2 pixels) before the cell on both axes. layoutGrid makes it 45
    // twips larger than a cell, so it frames the cell on all sides.
    const QPoint at = GrdMapAdat->pos()
                      + QPoint(GrdMapAdat->columnWidth(0) * col - margin, GrdMapAdat->rowHeight(0) * row - margin);
    const bool locked = page_.CellLocks[cell] == -1;
    // Both cursors are moved and captioned, the hidden one too, so a swap never shows an old place
    // or value.
    for (LvButton* c : TxtMat) {
        c->move(at);
        if (c->caption() != grid_.TextMatrix(row, col))
            c->setCaption(grid_.TextMatrix(row, col));
    }
    // Show and hide are called only when the lock state changes. On the first pass both are
    // hidden, and the branch that fits the cell shows its cursor.
    if (TxtMat[1]->isHidden() && locked) {
        TxtMat[1]->show();
        TxtMat[0]->hide();
    } else if (TxtMat[0]->isHidden() && !locked) {
        TxtMat[0]->show();
        TxtMat[1]->hide();
    }
    // The colour in use is kept in the "back" property, and each call switches to the other one.
    // Unset it reads as 0, so the first call gives the light colour.
    const quint32 next = TxtMat[0]->property("back").toUInt() == CursorLight ? CursorDark : CursorLight;
    for (LvButton* c : TxtMat) {
        c->setBackColor(next);
        c->setProperty("back", next);
        c->raise();
    }
    // The loop gave both cursors the same colour, so the locked one gets its own darker pair
    // afterwards, in the same rhythm.
    TxtMat[1]->setBackColor(next == CursorLight ? 0x4040C0 : 0x2020A0);
}

// Moves the dot over the correction line sketch. The axes run to 20 across and 31 upwards, the
// scales eventFilter draws the line with; if only one of the two changed, the dot would leave the
// line.
void FRM_VEPMap::AggiornaCursoreRettaSmall()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const double x = tableValueOr(b, LiveData, 15) / 1000.0;
    const bool onGas = ignitionKeyOn(state_) && tableValueOr(b, Settings, 1) == 3;
    // The height comes from live data only with the ignition on and setting 1 at 3. Otherwise the
    // dot rests on the base line.
    const double y = onGas ? tableValueOr(b, LiveData, 7) / 1000.0 : 0.0;
    const double w = pctretta->width();
    const double h = pctretta->height();
    const double hw = shpcursorretta->width() / 2.0;
    const double hh = shpcursorretta->height() / 2.0;
    // In a view 200 pixels wide, a raw 10000 gives x = 10 and a left edge of 100 - 4 = 96 for the
    // 8-pixel dot. The clamp lets the centre reach the frame's edge but not pass it.
    const double px = std::clamp(w / 20.0 * x - hw, -hw, w - hw);
    const double py = std::clamp(h - h / 31.0 * y - hh, -hh, h - hh);
    shpcursorretta->move(int(std::lround(px)), int(std::lround(py)));
}

// The sketch's 12 x 12 cells in pixels, the last line on the frame's edge:
// cut to whole pixels, as the design's twips were, the grid would stop short
// of its frame and the other lines run on past it.
QSizeF FRM_VEPMap::smallMapCell() const
{
    // Dividing width - 1 puts the last line on the last pixel: 201 pixels give 200 / 12 per cell,
    // and twelve cells end at pixel 200.
    return QSizeF((PicMappa->width() - 1) / 12.0, (PicMappa->height() - 1) / 12.0);
}

// Marks the live cell of the 24 by 23 fuel map in the small sketch and prints its value. Live
// indices are clamped to the map before use.
void FRM_VEPMap::AggiornaCursoreMappaSmall()
{
    const QList<EcuBlock>& b = state_.link.EcuBlocks;
    const int c = std::clamp(tableValueOr(b, LiveData, 50), 0, 23);
    const int r = std::clamp(tableValueOr(b, LiveData, 51), 0, 22);
    const QByteArray& map = state_.map.FuelMap;
    // The map is stored column by column, 23 bytes each, so c = 2 and r = 5 is byte 51. A byte
    // beyond the end of a short map shows as 0.
    const int i = c * 23 + r;
    const QString value = QString::number(i < map.size() ? quint8(map[i]) : 0);
    if (lblpicmappa->text() != value)
        setFittedText(lblpicmappa, value);
    const double a = smallMapCell().width();
    const double bh = smallMapCell().height();
    // Two map cells share one sketch cell on each axis: columns 22 and 23 both fall on 11, and so
    // does row 22.
    const int X = std::min(c / 2, 11);
    const int Y = std::min(r / 2, 11);
    ShpCursMap->setGeometry(int(a * X), int(bh * Y), int(a) + 1, int(bh) + 1);
    // The label takes its new size first, since the centring below uses its width and height.
    lblpicmappa->adjustSize();
    lblpicmappa->move(ShpCursMap->x() + (ShpCursMap->width() - lblpicmappa->width()) / 2,
                      ShpCursMap->y() + (ShpCursMap->height() - lblpicmappa->height()) / 2);
    lblpicmappa->raise();
}

void FRM_VEPMap::showFillBar()
{
    const FillBar bar = RiempiBarra(state_.tables.AdaptivePetrolSamples);
    // The tag holds the cell count last drawn. An unchanged count returns here, and afterPlacing
    // sets the tag to -1 so that a resized bar is drawn again.
    if (lblriempimento->property("Tag").toInt() == bar.sampledCells)
        return;
    lblriempimento->setProperty("Tag", bar.sampledCells);
    setFittedText(lblriempimento, bar.caption(state_.shell.AccessLevel, locale().decimalPoint()));
    // The fill is a share of the outer box: 25 percent of 240 pixels is 60.
    shpriempimento->setGeometry(shpriempito->x(), shpriempito->y(),
                                int(std::lround(shpriempito->width() * bar.percent / 100.0)), shpriempito->height());
    shpriempimento->setFill(colour(bar.colour));
}

void FRM_VEPMap::showLamps()
{
    // One live value carries the four condition lamps and the stability lamp, so they change
    // together.
    const LearningLamps lamps = AggiornaFlag(tableValueOr(state_.link.EcuBlocks, LiveData, 52));
    for (int k = 0; k < 4; ++k)
        shpflagmon[k]->setFill(colour(lamps.conditions[k]));
    shpstabilita->setFill(colour(lamps.stability));
}

void FRM_VEPMap::playSound(MapSound sound)
{
    if (sound == MapSound::None || !sounds_)
        return;
    // MapSound::None has already returned, so whatever isn't SampleOk plays the sampling sound.
    sounds_->play(sound == MapSound::SampleOk ? state_.startup.paths.SampleOkSoundPath
                                              : state_.startup.paths.SamplingRunSoundPath);
}

// ---- events ----

void FRM_VEPMap::setVisible(bool visible)
{
    // Only a page switch shows the page itself; its window coming back from
    // the task bar or shown again brings it back as the installer left it.
    if (visible && isHidden())
        entryDue_ = true;
    // entryDue_ has to be set before this call, because the base class can deliver the show event
    // from inside it. If the parent isn't visible yet, the event comes later and the flag waits
    // for it.
    QWidget::setVisible(visible);
}

void FRM_VEPMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event without the flag comes from the window being restored, and the page stays as it
    // was left.
    if (!entryDue_)
        return;
    entryDue_ = false;
    runPageEntry();
}

// Prepares the page for a new visit. The controls are refreshed first, then visibility is settled
// in a fixed order: ApplyAccessLevel shows the stability controls by level, and
// VisualizzaExperz(false) afterwards has the last word on those the two share, so
// lblmaptempostabilita ends up hidden.
void FRM_VEPMap::runPageEntry()
{
    const qint32 level = state_.shell.AccessLevel;
    AggiornaSelezioniCicliche();
    AggiornaSelezioniUnaTantum();
    ImpostaAssiMappetta();
    ApplyAccessLevel(level);
    VisualizzaExperz(false);
    VisualizzaTarget(level > 4385);
}

void FRM_VEPMap::layoutGrid()
{
    const int w = twipsOf(GrdMapAdat->width());
    const int h = twipsOf(GrdMapAdat->height());
    // The 240 and 225 twips are held back from the grid before it is divided among the cells,
    // headings included. The floor of 15 twips is one pixel, so a tiny page still has cells of
    // some size.
    const int cellW = std::max(15, roundHalfEvenToInt((w - 240) / double(AdaptiveColumns + 1)));
    const int cellH = std::max(15, roundHalfEvenToInt((h - 225) / double(AdaptiveRows + 1)));
    grid_.setGridFont(GrdMapAdat->font()); // scaled by the layout just now
    grid_.setCellSizes(twipsToPixels(cellW), twipsToPixels(cellH));
    for (LvButton* c : TxtMat) {
        c->setFont(GrdMapAdat->font());
        // The extra 45 twips are 3 pixels, which with the 2-pixel offset in
        // AggiornaCursoreMappaAdattativa lets the cursor overlap its cell at each edge.
        c->resize(twipsToPixels(cellW + 45), twipsToPixels(cellH + 45));
    }
    ResizeAss(grid_, QFontInfo(GrdMapAdat->font()).pointSizeF());
}

// Puts right what the proportional layout can't know, each time the controls have been placed. The
// grid comes first because the jumper boxes take their height from its rows, and the scale
// pointers follow the newly placed scales.
void FRM_VEPMap::afterPlacing()
{
    // inExpert gave the frame's children page coordinates, but Qt places children relative to
    // their parent, so the frame's origin has to come off.
    takeOffPanelOrigin(*frmexperz);
    // The lists keep their design height and the lamps stay round at every
    // size of the page.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->resize(box->width(), twipsToPixels(ComboHeightTwips));
    for (DashboardShape* lamp : {shpstabilita, shpflagmon[0], shpflagmon[1], shpflagmon[2], shpflagmon[3]}) {
        // The shorter side serves for both, as width and height may scale by different factors.
        const int side = std::min(lamp->width(), lamp->height());
        lamp->resize(side, side);
    }
    layoutGrid();
    SaltiMaxeVelAgente(true);
    showTargetAndStability();
    ShowLockMarks(page_.CellLocks, grid_, page_.SavedGridSelection, !cmdabilmodificazione->value());
    lblriempimento->setProperty("Tag", -1);
}

bool FRM_VEPMap::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrdMapAdat->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The click comes in viewport coordinates and is mapped to the grid, which is what
        // showMenuAt expects. Any other button closes the menu.
        if (e->button() == Qt::RightButton)
            showMenuAt(GrdMapAdat->viewport()->mapTo(GrdMapAdat, e->position().toPoint()));
        else
            frmmenumobile->hide();
    }
    // Qt allows painting on a widget only during its paint event, so the sketches are drawn here
    // as that event passes through. Returning false afterwards lets it go on to the plain widget,
    // which draws nothing over them.
    if (event->type() == QEvent::Paint && (watched == pctretta || watched == PicMappa)) {
        QWidget* w = static_cast<QWidget*>(watched);
        QPainter g(w);
        g.setPen(QColor(160, 160, 160));
        if (watched == PicMappa) {
            const QSizeF cell = smallMapCell();
            // Thirteen lines each way bound twelve cells, so the loop includes 12.
            for (int i = 0; i <= 12; ++i) {
                const int x = qRound(cell.width() * i);
                const int y = qRound(cell.height() * i);
                g.drawLine(x, 0, x, w->height());
                g.drawLine(0, y, w->width(), y);
            }
        } else {
            const CorrectionLineModelData& m = state_.map.CorrectionLineModel;
            const double sx = w->width() / 20.0;
            const double sy = w->height() / 31.0;
            // The ECU's value and the model's own offset are added before the division by 1000, so
            // both must be in the same unit.
            const double offset = (tableValueOr(state_.link.EcuBlocks, ExtendedSettings, 0) + m.offset) / 1000.0;
            g.setPen(QPen(Qt::blue, 2));
            // Eight segments join nine points, so the model needs entries 0 to 8.
            for (int i = 0; i < 8; ++i) {
                const auto point = [&](int k) {
                    // A correction of 128 gives a slope of one. Position 100 is p = 12.8; with
                    // that correction, no offset and a view of 200 by 310 pixels, the point lies
                    // at x = 128 and y = 310 - 128 = 182.
                    const double p = m.points[k].position * 0.128;
                    return QPointF(sx * p, w->height() - (p * m.points[k].correction / 128.0 + offset) * sy);
                };
                g.drawLine(point(i), point(i + 1));
            }
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}
