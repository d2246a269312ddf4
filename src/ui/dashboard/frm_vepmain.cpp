/*
 * Builds the home page from a table of rows measured in twips, then keeps its gauges, bars, lamps
 * and labels in step with the program state. The design pass fills the widget pointers, so it
 * comes before the texts, colours and styles, which dereference them. The refresh methods ask
 * helper functions such as homeGauges for optional readings, and an empty reading leaves its
 * control as it was. The controls of the OBD area are also gathered in obdArea_ while the table is
 * built, so that one loop can show or hide them together. Key releases are turned into key codes
 * and a modifier mask, and homeKeyUp decides what they do.
 */
#include "ui/dashboard/frm_vepmain.h"

#include "pages/dashboard/block_params.h"
#include "pages/dashboard/home_live.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/progress_colors.h"
#include "ui/controls/slide_indicatore.h"
#include "ui/controls/tachyonizer.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_pictures.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_expert_ops.h"
#include "forms/mdi_frm_ops.h"
#include "ui/controls/plain_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

// The part of a gauge's look that differs between the three gauges; styleGauge sets the common
// rest. ApplyHomeStyles fills it by position, so the order of the fields must stay in step with
// those calls.
struct GaugeStyle {
    RgbColor textColour;
    QString scaleFont;
    QString dida1;
    QString dida2;
    float zone2;
    float zone3;
    qint32 valMax;
    float value;
    QString valueText;
};

namespace {

const QString Dash = QStringLiteral(" - - ");
const QString ComicSans = QStringLiteral("Comic Sans MS");
const QString ArialNarrow = QStringLiteral("Arial Narrow");
// The bar colours are packed as 0x00BBGGRR with red in the lowest byte: 0x0000FF is pure red, and
// 0xFFFF00 is blue plus green, which is cyan.
constexpr quint32 PetrolBarColour = 0x0000FF;  // (255, 0, 0)
constexpr quint32 GasBarColour = 0xFFFF00;     // (0, 255, 255)
constexpr quint32 BarBackColour = 0xFFFFFF;
const QColor FormBack(221, 221, 221);
const QColor ShapeOutline(153, 153, 153);
const QColor LampDesignFill(224, 224, 224);

QColor toQColor(RgbColor c) { return QColor(c.r, c.g, c.b); }

// Qt's key to the key code of the original: letters and main-keyboard
// digits keep their ASCII codes, keypad digits are 96..105.
int vbKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    // Tested before the ASCII range, because Qt gives keypad and main digits the same key value
    // and tells them apart only by the modifier. Keypad 7 becomes 96 + 7 = 103, while the main 7
    // falls through and stays 55.
    if ((event.modifiers() & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96 + (key - Qt::Key_0);
    if (key == Qt::Key_Escape)
        return HomeKeys::Escape;
    // In this range Qt's key values equal the character codes, so the A key gives 65 whether or
    // not Shift is held.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QChar(key).toUpper().unicode();
    return key & 0xFFFF;
}

int vbShiftMask(Qt::KeyboardModifiers modifiers)
{
    // The bits add up, so Ctrl with Alt gives 2 | 4 = 6. Other modifiers, the keypad flag among
    // them, are dropped.
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0)
        | ((modifiers & Qt::AltModifier) ? 4 : 0);
}

void setTextIfDifferent(QLabel& label, const QString& text)
{
    // The comparison uses designTextOf, not the label's own text(), and an unchanged text skips
    // the fitting, which matters in a refresh that runs again and again.
    if (designTextOf(&label) != text)
        setFittedText(&label, text);
}

} // namespace

FRM_VEPMain::FRM_VEPMain(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state)
{
    // Key releases reach a widget only while it has the focus, so the page must be able to take it
    // by click and by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // The widget pointers are null until this call; nothing that touches a gauge, bar, lamp or
    // label may move above it.
    buildDesign(*this, designLayout(), designTable());
    // Both bars of a cylinder get the same range, so their heights can be compared directly.
    for (int i = 0; i < 8; ++i) {
        for (QProgressBar* b : {PRG_Ben[i], PRG_Gas[i]}) {
            b->setOrientation(Qt::Vertical);
            b->setRange(0, InjectionBarMax);
            b->setValue(0);
            b->setTextVisible(false);
        }
    }
    // Registered only once the widgets exist, because code that finds the page through the
    // registry can call the refresh methods, and these dereference the widgets without a test.
    slot_.hold(state_.forms.FRM_VEPMain, this);

    // Load.
    CaricaLingua_Gen();
    for (QProgressBar* bar : PRG_Ben) {
        SetProgressBarColor(*bar, PetrolBarColour);
        SetProgressBackColor(*bar, BarBackColour);
    }
    for (QProgressBar* bar : PRG_Gas) {
        SetProgressBarColor(*bar, GasBarColour);
        SetProgressBackColor(*bar, BarBackColour);
    }
    ApplyHomeStyles();
}

namespace {

using F = FRM_VEPMain;
using Row = DesignRow<F>;
using K = DashboardShape::Kind;

Row text(const DesignSlot<F, QLabel>& slot, const char* shown, const TwipsRect& rect, double points,
         Qt::Alignment align, unsigned flags = 0)
{
    // SeeThrough is added to whatever flags the caller gives, so the fill of the frame behind the
    // label stays visible. The text is read as UTF-8, which the accented captions need.
    return label(slot, rect, points, DesignFlags::SeeThrough | flags)
        .inFace(QStringLiteral("Arial"))
        .aligned(align)
        .showing(QString::fromUtf8(shown));
}

// The frames and lines of the page, in the page's grey.
Row outlined(const DesignSlot<F, DashboardShape>& slot, K kind, const TwipsRect& rect, int pixels,
             std::optional<QColor> fill = std::nullopt)
{
    // Without a fill colour the shape is an outline only.
    return shape(slot, rect, kind, fill, ShapeOutline, pixels);
}

constexpr Qt::Alignment TopCentre = Qt::AlignHCenter | Qt::AlignTop;

} // namespace

// Not static, unlike the three helpers that add rows, because the frames' fill comes from this
// form's own palette.
QList<Row> FRM_VEPMain::designTable() const
{
    const QColor window = palette().color(QPalette::Base);
    const auto none = unnamed<F, DashboardShape>();
    // A slot that leaves the shape in no named member but lists it in obdArea_, so the frame and
    // the line of the OBD panel are hidden together with its labels.
    const auto obd = alsoIn(none, &F::obdArea_);
    // The last three rows are separating lines, drawn as rectangles 15 twips thick, which is one
    // pixel at 15 twips to the pixel.
    QList<Row> rows {
        outlined(none, K::Rectangle, {0, 0, 12000, 7005}, 3), // SHP_Contorno
        outlined(none, K::RoundedRectangle, {120, 120, 7455, 2175}, 2, window),
        outlined(obd, K::RoundedRectangle, {7680, 120, 4215, 2535}, 2, window),
        outlined(none, K::RoundedRectangle, {7680, 2760, 4215, 1440}, 2, window),
        outlined(none, K::Rectangle, {3840, 660, 15, 1455}, 1), // SHP(2)
        outlined(none, K::Rectangle, {360, 660, 6975, 15}, 1),  // SHP(3)
        outlined(obd, K::Rectangle, {7860, 720, 3855, 15}, 1),  // SHP(4)
    };
    addCorrectionsPanel(rows);
    addObdPanel(rows);
    addMeters(rows);
    return rows;
}

void FRM_VEPMain::addCorrectionsPanel(QList<Row>& rows)
{
    rows << text(slot(&F::LBL_TitoloCorrezioni, "LBL_TitoloCorrezioni"), "Correzioni Attive",
                 {2520, 180, 2655, 435}, 11.25, TopCentre, DesignFlags::Bold);
    // One lamp with its caption. Left-hand captions start at 720, just right of the lamp at 360.
    // Right-hand ones run from 3960 to 3960 + 3015 = 6975 and are right-aligned, so they end close
    // to the lamp at 7080.
    struct Lamp {
        double left, top;
        double labelLeft;
        Qt::Alignment align;
        const char* text;
        QLabel* F::*label;
        const char* name;
    };
    // In the order of the lamps array.
    const Lamp lamps[] = {
        {360, 2160, 720, Qt::AlignLeft, "Compensazione temperatura gas", &F::LBL_CompensaGas, "LBL_CompensaGas"},
        {360, 720, 720, Qt::AlignLeft, "Compensazione temperatura acqua", &F::LBL_CompensaAcqua, "LBL_CompensaAcqua"},
        {360, 1080, 720, Qt::AlignLeft, "Compensazione pressione gas", &F::LBL_CompensaPress, "LBL_CompensaPress"},
        {360, 1440, 720, Qt::AlignLeft, "Smagrimento in accelerazione", &F::LBL_CompAccDec, "LBL_CompAccDec"},
        {360, 1800, 720, Qt::AlignLeft, "Filtro Extrainiettate", &F::LBL_FiltroExtra, "LBL_FiltroExtra"},
        {7080, 720, 3960, Qt::AlignRight, "Rientro al minimo a benzina", &F::LBL_MinimoBenz, "LBL_MinimoBenz"},
        {7080, 1080, 3960, Qt::AlignRight, "Passaggio a benzina in potenza", &F::LBL_MassimoBenz, "LBL_MassimoBenz"},
        {7080, 1440, 3960, Qt::AlignRight, "Contributo benzina", &F::LBL_ContributoBenz, "LBL_ContributoBenz"},
        {7080, 1800, 3960, Qt::AlignRight, "Adattivit\u00e0 OBD", &F::LBL_AdattitivoOBD, "LBL_AdattitivoOBD"},
    };
    // The same k picks the entry here, the pointer in lamps and, in AggiornaCorrezioniVarie, the
    // state. HomeLampCount must therefore not exceed the nine entries.
    for (int k = 0; k < HomeLampCount; ++k) {
        const Lamp& lamp = lamps[k];
        // The gas-temperature lamp is coloured by the refresh but never shown.
        const unsigned hidden = k == TGas ? DesignFlags::Hidden : 0;
        auto lampSlot = slot(&F::lamps, k, "lamps");
        auto labelSlot = slot(lamp.label, lamp.name);
        // The OBD lamp stands in the corrections panel but belongs to the OBD area, so both it and
        // its caption must join obdArea_ to disappear with the rest.
        if (k == OBDAd) {
            lampSlot = alsoIn(lampSlot, &F::obdArea_);
            labelSlot = alsoIn(labelSlot, &F::obdArea_);
        }
        // The lamps keep their own outline.
        rows << shape(lampSlot, {lamp.left, lamp.top, 255, 255}, K::Circle, LampDesignFill, Qt::black, 2)
                    .flagged(hidden)
             << text(labelSlot, lamp.text, {lamp.labelLeft, lamp.top, 3015, 375}, 8.25, lamp.align | Qt::AlignTop,
                     hidden);
    }
}

void FRM_VEPMain::addObdPanel(QList<Row>& rows)
{
    rows << text(alsoIn(slot(&F::LBL_OBDStatus, "LBL_OBDStatus"), &F::obdArea_), "Stato Sistema OBD",
                 {8040, 180, 3495, 435}, 11.25, TopCentre, DesignFlags::Bold);
    // One bank of the OBD panel: a row of headers above a row of boxes, with pointers to the
    // labels that go there.
    struct Bank {
        double headerTop, boxTop;
        const char* name;
        QLabel* F::*main;
        QLabel* F::*mainVal;
        QLabel* F::*fast;
        QLabel* F::*fastVal;
        QLabel* F::*slow;
        QLabel* F::*slowVal;
        // Object names in the same order as the six pointers above: main, mainVal, fast, fastVal,
        // slow, slowVal. The rows below pair them by index, so a swap would give a label another
        // label's name.
        const char* names[6];
    };
    // The second bank repeats the first 840 twips lower: headers 780 and 1620, boxes 1080 and
    // 1920.
    const Bank banks[] = {
        {780, 1080, "Bancata #1", &F::LBL_Main_B1, &F::LBL_Main_B1_Val, &F::LBL_Fast_1, &F::LBL_Fast_1_Val,
         &F::LBL_Slow_1, &F::LBL_Slow_1_Val,
         {"LBL_Main_B1", "LBL_Main_B1_Val", "LBL_Fast_1", "LBL_Fast_1_Val", "LBL_Slow_1", "LBL_Slow_1_Val"}},
        {1620, 1920, "Bancata #2", &F::LBL_Main_B2, &F::LBL_Main_B2_Val, &F::LBL_Fast_2, &F::LBL_Fast_2_Val,
         &F::LBL_Slow_2, &F::LBL_Slow_2_Val,
         {"LBL_Main_B2", "LBL_Main_B2_Val", "LBL_Fast_2", "LBL_Fast_2_Val", "LBL_Slow_2", "LBL_Slow_2_Val"}},
    };
    // Wraps each label's slot so that it lands both in its own member and in obdArea_. A label
    // added to this panel without it would stay visible when the area is hidden.
    const auto obd = [](QLabel* F::*member, const char* name) { return alsoIn(slot(member, name), &F::obdArea_); };
    for (const Bank& b : banks) {
        for (const TwipsRect& box : {TwipsRect {7800, b.boxTop, 2415, 495}, TwipsRect {10260, b.boxTop, 735, 495},
                                     TwipsRect {11040, b.boxTop, 735, 495}})
            rows << outlined(alsoIn(unnamed<F, DashboardShape>(), &F::obdArea_), K::RoundedRectangle, box, 2,
                             LampDesignFill);
        // The main value fills its box and is centred in it. The two narrow values are aligned to
        // the top instead, so they start 60 twips down and are 435 high, which ends them level
        // with the 495-high box.
        rows << text(obd(b.main, b.names[0]), b.name, {8040, b.headerTop, 1935, 375}, 8.25, TopCentre)
             << text(obd(b.mainVal, b.names[1]), "---", {7800, b.boxTop, 2415, 495}, 6.75, Qt::AlignCenter)
             << text(obd(b.fast, b.names[2]), "Lento %", {10260, b.headerTop, 735, 375}, 8.25, TopCentre)
             << text(obd(b.fastVal, b.names[3]), "---", {10260, b.boxTop + 60, 735, 435}, 8.25, TopCentre,
                     DesignFlags::Bold)
             << text(obd(b.slow, b.names[4]), "Veloce %", {11040, b.headerTop, 735, 375}, 8.25, TopCentre)
             << text(obd(b.slowVal, b.names[5]), "---", {11040, b.boxTop + 60, 735, 435}, 8.25, TopCentre,
                     DesignFlags::Bold);
    }
}

void FRM_VEPMain::addMeters(QList<Row>& rows)
{
    // Each cylinder takes 480 twips: petrol bar 210, gas bar 210 directly beside it, then a gap of
    // 60. For i = 2 the bars start at 8880 and 9090, and the next pair starts at 9360.
    for (int i = 0; i < 8; ++i) {
        rows << control<QProgressBar>(slot(&F::PRG_Ben, i, "PRG_Ben"), {7920.0 + 480 * i, 2910, 210, 975})
             << control<QProgressBar>(slot(&F::PRG_Gas, i, "PRG_Gas"), {8130.0 + 480 * i, 2910, 210, 975});
        // Kept in a named variable because constData() points into it; the bytes must live until
        // text() has turned them into a QString. The label is 420 wide, centred under both bars.
        const QByteArray number = QStringLiteral("#%1").arg(i + 1).toUtf8();
        rows << text(unnamed<F, QLabel>(), number.constData(), {7920.0 + 480 * i, 3885, 420, 315}, 8.25,
                     Qt::AlignCenter);
    }
    rows << control<Tachyonizer>(slot(&F::TK_RPM, "TK_RPM"), {3480, 2460, 4095, 4095})
         << control<Tachyonizer>(slot(&F::TK_Press, "TK_Press"), {120, 2400, 2295, 2295})
         << control<Tachyonizer>(slot(&F::TK_TRID, "TK_TRID"), {1200, 4440, 2415, 2415})
         << control<SlideIndicatore>(slot(&F::SLD_Lambda1, "SLD_Lambda1"), {7680, 4320, 4215, 1215})
         << control<SlideIndicatore>(slot(&F::SLD_Lambda2, "SLD_Lambda2"), {7680, 5640, 4215, 1215});
}

void FRM_VEPMain::styleGauge(Tachyonizer& gauge, const GaugeStyle& style)
{
    // Most settings are plain fields written through this reference, while captions, needle and
    // value text go through setters. The fields are complete before the two update calls below.
    TachyonizerProperties& p = gauge.properties();
    p.TK_Bordo_Scala = 2;
    p.TK_Cerchio_ColoreBordo = {153, 153, 153};
    p.TK_Cerchio_ColoreInterno = {51, 51, 51};
    p.TK_Cerchio_SpessoreBordo = 3;
    p.TK_Cerchio_Trasparente = false;
    p.TK_Cerchio_Visible = true;
    p.TK_Colore_Scala = {181, 181, 181};
    p.TK_Colore1 = Rgb::Green;
    p.TK_Colore2 = Rgb::Yellow;
    p.TK_Colore3 = Rgb::Red;
    p.TK_CommFont_Bold = true;
    p.TK_CommFont_Colore = style.textColour;
    p.TK_CommFont_Nome = ComicSans;
    gauge.setTK_Dida1(style.dida1);
    gauge.setTK_Dida2(style.dida2);
    p.TK_Indicatore_Spessore = 4;
    p.TK_MainFont_Bold = true;
    p.TK_MainFont_Colore = style.textColour;
    p.TK_MainFont_Nome = ComicSans;
    p.TK_ScalFont_Bold = false;
    p.TK_ScalFont_Colore = {181, 181, 181};
    p.TK_ScalFont_Nome = style.scaleFont;
    p.TK_Tachione_ColoreSfondo = Rgb::White;
    p.TK_Tachione_Trasparente = true;
    // The starts of the second and third zones, which go with TK_Colore2 and TK_Colore3. They use
    // the units of the scale, so they must lie between TK_ValMin and TK_ValMax.
    p.TK_Val2ND = style.zone2;
    p.TK_Val3RD = style.zone3;
    p.TK_ValMax = style.valMax;
    p.TK_ValMin = 0;
    gauge.Aggiorna_Parametri_Visuali();
    gauge.RiposizionaScala();
    // Needle and text are set separately because they need not use the same unit: the speed gauge
    // starts with the needle at 35 and the text "3500".
    gauge.setTK_ValOre(style.value);
    gauge.setTK_ValCha(style.valueText);
}

void FRM_VEPMain::ApplyHomeStyles()
{
    for (SlideIndicatore* bar : {SLD_Lambda1, SLD_Lambda2}) {
        bar->setSL_BACK_Color({181, 181, 181});
        bar->setSL_BARRA_Color(Rgb::White);
        bar->setSL_BORDER_Color({153, 153, 153});
        bar->setSL_OTHERFont_Bold(false);
        bar->setSL_OTHERFont_Colore(Rgb::Black);
        bar->setSL_OTHERFont_Nome(ComicSans);
        bar->setSL_TITLEFont_Bold(true);
        bar->setSL_TITLEFont_Colore(Rgb::Black);
        bar->setSL_TITLEFont_Nome(ComicSans);
        bar->setSL_STRLef(QStringLiteral("0"));
        bar->setSL_STRRig(QStringLiteral("5"));
        // The loop handles both bars alike; comparing the pointer is what gives each its own
        // number.
        bar->setSL_STRTit(bar == SLD_Lambda1 ? QStringLiteral("Sensore Lambda #1") : QStringLiteral("Sensore Lambda #2"));
        bar->setSL_STRVal(QStringLiteral(" --- "));
        bar->setSL_LambTy(true);
        bar->setSL_ShpBkVis(true);
        bar->setSL_ValMax(5);
        bar->setSL_ValMin(0);
        // Halfway along the scale from 0 to 5 set just above. AggiornaScalaSonda later replaces
        // range, end texts and position together.
        bar->setSL_ValOre(2.5f);
    }
    // The scale counts hundreds of revolutions: it ends at 60 for 6000, and the zones start at
    // 4000 and 5000.
    styleGauge(*TK_RPM, {Rgb::White, ComicSans, QStringLiteral("RPM"), QStringLiteral("(x100)"), 40, 50, 60, 35,
                         QStringLiteral("3500")});
    styleGauge(*TK_TRID, {{255, 176, 112}, ArialNarrow, QStringLiteral("\u00b0C"), QStringLiteral("TEMP.Acqua"), 90, 110,
                          120, 0, QStringLiteral("0")});
    styleGauge(*TK_Press, {{112, 176, 255}, ArialNarrow, QStringLiteral("bar"), QStringLiteral("Gas Press."), 28, 35,
                           42, 0, QStringLiteral("0")});
    // A gauge or bar shows these starting values until a refresh brings a reading for it.
    for (int i = 0; i < 8; ++i) {
        PRG_Ben[i]->setValue(0);
        PRG_Gas[i]->setValue(0);
    }
}

void FRM_VEPMain::CaricaLingua_Gen()
{
    // bases_ is passed here and read again by AggiornaParametriObd for ObdStatusTextBase, so the
    // texts must be loaded before the first OBD refresh. The constructor sees to that.
    const HomeTexts t = homePageTexts(state_.language.LanguageDictionary, bases_);
    LBL_TitoloCorrezioni->setText(t.LBL_TitoloCorrezioni);
    LBL_OBDStatus->setText(t.LBL_OBDStatus);
    SLD_Lambda1->setSL_STRTit(t.SLD_Lambda1_Title);
    SLD_Lambda2->setSL_STRTit(t.SLD_Lambda2_Title);
    TK_TRID->setTK_Dida1(t.TK_TRID_Dida1);
    TK_TRID->setTK_Dida2(t.TK_TRID_Dida2);
    TK_Press->setTK_Dida1(t.TK_Press_Dida1);
    TK_Press->setTK_Dida2(t.TK_Press_Dida2);
    TK_RPM->setTK_Dida1(t.TK_RPM_Dida1);
    TK_RPM->setTK_Dida2(t.TK_RPM_Dida2);
    // The captions were changed through setters only, so each gauge is updated once, after both of
    // its captions are in place.
    TK_TRID->Aggiorna_Parametri_Visuali();
    TK_Press->Aggiorna_Parametri_Visuali();
    TK_RPM->Aggiorna_Parametri_Visuali();
    LBL_AdattitivoOBD->setText(t.LBL_AdattitivoOBD);
    LBL_CompensaGas->setText(t.LBL_CompensaGas);
    LBL_CompensaAcqua->setText(t.LBL_CompensaAcqua);
    LBL_CompensaPress->setText(t.LBL_CompensaPress);
    LBL_CompAccDec->setText(t.LBL_CompAccDec);
    LBL_MassimoBenz->setText(t.LBL_MassimoBenz);
    LBL_MinimoBenz->setText(t.LBL_MinimoBenz);
    LBL_ContributoBenz->setText(t.LBL_ContributoBenz);
    LBL_FiltroExtra->setText(t.LBL_FiltroExtra);
    LBL_Main_B1->setText(t.LBL_Main_B1);
    LBL_Main_B2->setText(t.LBL_Main_B2);
    LBL_Fast_1->setText(t.LBL_Fast_1);
    LBL_Slow_1->setText(t.LBL_Slow_1);
    LBL_Fast_2->setText(t.LBL_Fast_2);
    LBL_Slow_2->setText(t.LBL_Slow_2);
    // Comes last and covers the whole form. Since Form_KeyUp can run this method again at any
    // time, everything in it must bear repeating.
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPMain::AggiornaScalaSonda()
{
    // The scale depends on the configured sensor types and on parameter 38 of the gas parameters
    // block, so it has to be worked out again when either changes.
    const LambdaScale scale = homeLambdaScale(
        state_.startup.config.LambdaSensorTypes,
        blockParam(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 38), state_.startup.DecimalSeparator);
    // One scale serves both probes, so the two bars stay comparable.
    for (SlideIndicatore* bar : {SLD_Lambda1, SLD_Lambda2}) {
        bar->setSL_STRLef(scale.leftText);
        bar->setSL_STRRig(scale.rightText);
    }
    for (SlideIndicatore* bar : {SLD_Lambda1, SLD_Lambda2}) {
        // showLambdaBar later hands the bar's maximum to homeLambdaBar, so a stale range here
        // would also affect the readings. The position comes after the range it belongs to.
        bar->setSL_ValMax(scale.valMax);
        bar->setSL_ValMin(scale.valMin);
        bar->setSL_ValOre(scale.valOre);
    }
}

void FRM_VEPMain::VisualizzazioneBarreTempoInj()
{
    const InjectionBarValues bars = homeInjectionBars(state_);
    // Gas and petrol are tested apart, so a cylinder can get one new value and keep the other.
    // HomeCylinderBars must not exceed the eight bars of each array.
    for (int i = 0; i < HomeCylinderBars; ++i) {
        if (bars.gas[i])
            PRG_Gas[i]->setValue(*bars.gas[i]);
        if (bars.petrol[i])
            PRG_Ben[i]->setValue(*bars.petrol[i]);
    }
}

void FRM_VEPMain::showLambdaBar(SlideIndicatore& bar, int probe)
{
    // An empty result means nothing new: visibility, text and position all stay. That differs from
    // a reading whose visible is false, which hides the bar.
    const auto reading = homeLambdaBar(state_, probe, bar.SL_ValMax());
    if (!reading)
        return;
    // isVisible() would be false for each bar while the page itself is hidden. isVisibleTo(this)
    // tells whether the bar would show together with the page, so the comparison also holds in the
    // background.
    if (bar.isVisibleTo(this) != reading->visible)
        bar.setVisible(reading->visible);
    // A hidden bar keeps its last text and position; they are replaced when a visible reading
    // arrives.
    if (reading->visible) {
        bar.setSL_STRVal(reading->text);
        bar.setSL_ValOre(reading->value);
    }
}

void FRM_VEPMain::AggiornaStatoEcu()
{
    const HomeGauges g = homeGauges(state_);
    // Needle and text come from the same reading and change together, so the two cannot disagree.
    const auto show = [](Tachyonizer& gauge, const std::optional<GaugeReading>& reading) {
        if (!reading)
            return;
        gauge.setTK_ValOre(reading->needle);
        gauge.setTK_ValCha(reading->text);
    };
    show(*TK_RPM, g.rpm);
    show(*TK_TRID, g.waterTemperature);
    show(*TK_Press, g.pressure);
    // The probes are counted from 0, the bars from 1.
    showLambdaBar(*SLD_Lambda1, 0);
    showLambdaBar(*SLD_Lambda2, 1);
}

void FRM_VEPMain::AggiornaParametriObd()
{
    const HomeObdPanel panel = homeObdPanel(state_, bases_.ObdStatusTextBase);
    // The order is that of the entries in homeObdPanel: both main values first, then fast and slow
    // of each bank. addObdPanel goes bank by bank instead, so its order cannot be copied here.
    QLabel* labels[HomeObdLabelCount] = {LBL_Main_B1_Val, LBL_Main_B2_Val, LBL_Fast_1_Val,
                                         LBL_Slow_1_Val,  LBL_Fast_2_Val,  LBL_Slow_2_Val};
    for (int k = 0; k < HomeObdLabelCount; ++k) {
        if (!panel[k])
            continue;
        setTextIfDifferent(*labels[k], panel[k]->text);
        // The tip is optional on its own; an entry without one changes the text and leaves the
        // earlier tip standing.
        if (panel[k]->toolTip)
            setPlainToolTip(*labels[k], *panel[k]->toolTip);
    }
}

void FRM_VEPMain::AggiornaCorrezioniVarie()
{
    const HomeLamps states = homeCorrectionLamps(state_);
    // A lamp without a state keeps its colour, which before the first refresh is the light grey of
    // the design.
    for (int k = 0; k < HomeLampCount; ++k)
        if (states[k])
            lamps[k]->setFill(toQColor(lampColour(*states[k])));
}

void FRM_VEPMain::Form_KeyUp(int keyCode, int shift)
{
    // The decision is made in one place without touching the page; the steps below only carry it
    // out. One key can set several of them.
    const HomeKeyAction action = homeKeyUp(keyCode, shift);
    if (action.openExpertWindow) {
        state_.shell.ExpertWindowOpen = true;
        state_.forms.FrmExpert->Show();
    }
    if (action.accessLevel)
        state_.shell.AccessLevel = *action.accessLevel;
    if (action.relayoutAndReloadTexts)
        CaricaLingua_Gen();
    // Called for each key that gets here, whether or not the page had an action of its own for it.
    HandleGlobalKeyUp(keyCode);
    // Leaving the page comes last, after the access level, the texts and the global keys have been
    // dealt with.
    if (action.goToStartMenu)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

void FRM_VEPMain::afterPlacing()
{
    TK_RPM->Aggiorna_Parametri_Visuali();
    TK_Press->Aggiorna_Parametri_Visuali();
    TK_TRID->Aggiorna_Parametri_Visuali();
    // The second edition never shows the OBD area; the refresh still fills it.
    const bool showObd = state_.edition.isFirst();
    // obdArea_ holds frames, labels, the OBD lamp and its caption. Hidden controls still exist, so
    // the refresh can write to them in either edition.
    for (QWidget* control : obdArea_)
        control->setVisible(showObd);
}

void FRM_VEPMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The grey goes on first and covers the whole page. The picture is drawn at its own size from
    // the top left corner, so grey remains wherever it does not reach or is transparent.
    painter.fillRect(rect(), FormBack);
    painter.drawPixmap(QPoint(0, 0), homeBackgroundPicture());
}

void FRM_VEPMain::keyReleaseEvent(QKeyEvent* event)
{
    // While a key is held down Qt can send repeated releases. Those go to the base class, so an
    // action runs once, when the key is really let go.
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // The base class is not called here, so the event stays accepted and does not travel on to the
    // parent widget.
    Form_KeyUp(vbKeyCode(*event), vbShiftMask(event->modifiers()));
}
