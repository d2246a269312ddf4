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

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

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
constexpr int OutlinedKindRect = 0;
constexpr int OutlinedKindRounded = 1;
constexpr int OutlinedKindCircle = 2;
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
    if ((event.modifiers() & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96 + (key - Qt::Key_0);
    if (key == Qt::Key_Escape)
        return HomeKeys::Escape;
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QChar(key).toUpper().unicode();
    return key & 0xFFFF;
}

int vbShiftMask(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0)
        | ((modifiers & Qt::AltModifier) ? 4 : 0);
}

void setTextIfDifferent(QLabel& label, const QString& text)
{
    if (designTextOf(&label) != text)
        setFittedText(&label, text);
}

} // namespace

FRM_VEPMain::FRM_VEPMain(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(TwipsSize {DesignWidth, DesignHeight})
{
    setFocusPolicy(Qt::StrongFocus);
    resize(DesignWidth / TwipsPerPixel, DesignHeight / TwipsPerPixel);
    buildFrames();
    buildCorrectionsPanel();
    buildObdPanel();
    buildInjectionBars();
    buildGauges();
    buildLambdaBars();
    state_.forms.FRM_VEPMain = this;

    // Load.
    CaricaLingua_Gen();
    for (DashboardShape* shape : outlinedShapes_)
        shape->setOutline(ShapeOutline, shape->property("outlinePixels").toInt());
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

FRM_VEPMain::~FRM_VEPMain()
{
    static FRM_VEPMainOps idle;
    if (state_.forms.FRM_VEPMain == this)
        state_.forms.FRM_VEPMain = &idle;
}

QLabel* FRM_VEPMain::addLabel(const QString& text, const TwipsRect& place, double points, Qt::Alignment align,
                              bool bold)
{
    auto* label = new QLabel(text, this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(align);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(twipsToPixelRect(place));
    layout_.add(label, place, points);
    return label;
}

DashboardShape* FRM_VEPMain::addShape(int kind, const TwipsRect& place, int outlinePixels)
{
    const auto shapeKind = kind == OutlinedKindCircle  ? DashboardShape::Kind::Circle
                           : kind == OutlinedKindRounded ? DashboardShape::Kind::RoundedRectangle
                                                         : DashboardShape::Kind::Rectangle;
    auto* shape = new DashboardShape(shapeKind, this);
    shape->setOutline(Qt::black, outlinePixels);
    shape->setProperty("outlinePixels", outlinePixels);
    shape->setGeometry(twipsToPixelRect(place));
    layout_.add(shape, place);
    outlinedShapes_.append(shape);
    return shape;
}

void FRM_VEPMain::buildFrames()
{
    const std::optional<QColor> window = palette().color(QPalette::Base);
    addShape(OutlinedKindRect, {0, 0, 12000, 7005}, 3); // SHP_Contorno
    addShape(OutlinedKindRounded, {120, 120, 7455, 2175}, 2)->setFill(window);
    auto* obdFrame = addShape(OutlinedKindRounded, {7680, 120, 4215, 2535}, 2);
    obdFrame->setFill(window);
    obdArea_.append(obdFrame);
    addShape(OutlinedKindRounded, {7680, 2760, 4215, 1440}, 2)->setFill(window);
    addShape(OutlinedKindRect, {3840, 660, 15, 1455}, 1); // SHP(2)
    addShape(OutlinedKindRect, {360, 660, 6975, 15}, 1);  // SHP(3)
    obdArea_.append(addShape(OutlinedKindRect, {7860, 720, 3855, 15}, 1)); // SHP(4)
}

void FRM_VEPMain::buildCorrectionsPanel()
{
    LBL_TitoloCorrezioni = addLabel(QStringLiteral("Correzioni Attive"), {2520, 180, 2655, 435}, 11.25,
                                    Qt::AlignHCenter | Qt::AlignTop, true);
    struct Lamp {
        double left, top;
        double labelLeft;
        Qt::Alignment align;
        const char* text;
        QLabel** label;
    };
    // In the order of the lamps array.
    const Lamp rows[] = {
        {360, 2160, 720, Qt::AlignLeft, "Compensazione temperatura gas", &LBL_CompensaGas},
        {360, 720, 720, Qt::AlignLeft, "Compensazione temperatura acqua", &LBL_CompensaAcqua},
        {360, 1080, 720, Qt::AlignLeft, "Compensazione pressione gas", &LBL_CompensaPress},
        {360, 1440, 720, Qt::AlignLeft, "Smagrimento in accelerazione", &LBL_CompAccDec},
        {360, 1800, 720, Qt::AlignLeft, "Filtro Extrainiettate", &LBL_FiltroExtra},
        {7080, 720, 3960, Qt::AlignRight, "Rientro al minimo a benzina", &LBL_MinimoBenz},
        {7080, 1080, 3960, Qt::AlignRight, "Passaggio a benzina in potenza", &LBL_MassimoBenz},
        {7080, 1440, 3960, Qt::AlignRight, "Contributo benzina", &LBL_ContributoBenz},
        {7080, 1800, 3960, Qt::AlignRight, "Adattativit\u00e0 OBD", &LBL_AdattitivoOBD},
    };
    for (int k = 0; k < HomeLampCount; ++k) {
        const Lamp& row = rows[k];
        lamps[k] = addShape(OutlinedKindCircle, {row.left, row.top, 255, 255}, 2);
        lamps[k]->setFill(LampDesignFill);
        outlinedShapes_.removeOne(lamps[k]); // the lamps keep their own outline
        *row.label = addLabel(QString::fromUtf8(row.text), {row.labelLeft, row.top, 3015, 375}, 8.25,
                              row.align | Qt::AlignTop);
    }
    // The gas-temperature lamp is coloured by the refresh but never shown.
    lamps[TGas]->hide();
    LBL_CompensaGas->hide();
    obdArea_ << lamps[OBDAd] << LBL_AdattitivoOBD;
}

void FRM_VEPMain::buildObdPanel()
{
    LBL_OBDStatus = addLabel(QStringLiteral("Stato Sistema OBD"), {8040, 180, 3495, 435}, 11.25,
                             Qt::AlignHCenter | Qt::AlignTop, true);
    obdArea_.append(LBL_OBDStatus);
    const auto bank = [&](double headerTop, double boxTop, const QString& name, QLabel*& main, QLabel*& mainVal,
                          QLabel*& fast, QLabel*& fastVal, QLabel*& slow, QLabel*& slowVal) {
        for (const TwipsRect& box : {TwipsRect {7800, boxTop, 2415, 495}, TwipsRect {10260, boxTop, 735, 495},
                                     TwipsRect {11040, boxTop, 735, 495}}) {
            auto* shape = addShape(OutlinedKindRounded, box, 2);
            shape->setFill(LampDesignFill);
            obdArea_.append(shape);
        }
        main = addLabel(name, {8040, headerTop, 1935, 375}, 8.25, Qt::AlignHCenter | Qt::AlignTop);
        mainVal = addLabel(QStringLiteral("---"), {7800, boxTop, 2415, 495}, 6.75, Qt::AlignCenter);
        fast = addLabel(QStringLiteral("Lento %"), {10260, headerTop, 735, 375}, 8.25, Qt::AlignHCenter | Qt::AlignTop);
        fastVal = addLabel(QStringLiteral("---"), {10260, boxTop + 60, 735, 435}, 8.25, Qt::AlignHCenter | Qt::AlignTop,
                           true);
        slow = addLabel(QStringLiteral("Veloce %"), {11040, headerTop, 735, 375}, 8.25, Qt::AlignHCenter | Qt::AlignTop);
        slowVal = addLabel(QStringLiteral("---"), {11040, boxTop + 60, 735, 435}, 8.25, Qt::AlignHCenter | Qt::AlignTop,
                           true);
        obdArea_ << main << mainVal << fast << fastVal << slow << slowVal;
    };
    bank(780, 1080, QStringLiteral("Bancata #1"), LBL_Main_B1, LBL_Main_B1_Val, LBL_Fast_1, LBL_Fast_1_Val, LBL_Slow_1,
         LBL_Slow_1_Val);
    bank(1620, 1920, QStringLiteral("Bancata #2"), LBL_Main_B2, LBL_Main_B2_Val, LBL_Fast_2, LBL_Fast_2_Val, LBL_Slow_2,
         LBL_Slow_2_Val);
}

void FRM_VEPMain::buildInjectionBars()
{
    for (int i = 0; i < 8; ++i) {
        const auto bar = [&](double left) {
            auto* b = new QProgressBar(this);
            b->setOrientation(Qt::Vertical);
            b->setRange(0, InjectionBarMax);
            b->setValue(0);
            b->setTextVisible(false);
            const TwipsRect place {left, 2910, 210, 975};
            b->setGeometry(twipsToPixelRect(place));
            layout_.add(b, place);
            return b;
        };
        PRG_Ben[i] = bar(7920 + 480 * i);
        PRG_Gas[i] = bar(8130 + 480 * i);
        addLabel(QStringLiteral("#%1").arg(i + 1), {7920.0 + 480 * i, 3885, 420, 315}, 8.25, Qt::AlignCenter);
    }
}

void FRM_VEPMain::buildGauges()
{
    const auto gauge = [&](const TwipsRect& place) {
        auto* g = new Tachyonizer(this);
        g->setGeometry(twipsToPixelRect(place));
        layout_.add(g, place);
        return g;
    };
    TK_RPM = gauge({3480, 2460, 4095, 4095});
    TK_Press = gauge({120, 2400, 2295, 2295});
    TK_TRID = gauge({1200, 4440, 2415, 2415});
}

void FRM_VEPMain::buildLambdaBars()
{
    const auto lambda = [&](const TwipsRect& place) {
        auto* bar = new SlideIndicatore(this);
        bar->setGeometry(twipsToPixelRect(place));
        layout_.add(bar, place);
        return bar;
    };
    SLD_Lambda1 = lambda({7680, 4320, 4215, 1215});
    SLD_Lambda2 = lambda({7680, 5640, 4215, 1215});
}

void FRM_VEPMain::styleGauge(Tachyonizer& gauge, const GaugeStyle& style)
{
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
    p.TK_Val2ND = style.zone2;
    p.TK_Val3RD = style.zone3;
    p.TK_ValMax = style.valMax;
    p.TK_ValMin = 0;
    gauge.Aggiorna_Parametri_Visuali();
    gauge.RiposizionaScala();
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
        bar->setSL_STRTit(bar == SLD_Lambda1 ? QStringLiteral("Sensore Lambda #1") : QStringLiteral("Sensore Lambda #2"));
        bar->setSL_STRVal(QStringLiteral(" --- "));
        bar->setSL_LambTy(true);
        bar->setSL_ShpBkVis(true);
        bar->setSL_ValMax(5);
        bar->setSL_ValMin(0);
        bar->setSL_ValOre(2.5f);
    }
    styleGauge(*TK_RPM, {Rgb::White, ComicSans, QStringLiteral("RPM"), QStringLiteral("(x100)"), 40, 50, 60, 35,
                         QStringLiteral("3500")});
    styleGauge(*TK_TRID, {{255, 176, 112}, ArialNarrow, QStringLiteral("\u00b0C"), QStringLiteral("TEMP.Acqua"), 90, 110,
                          120, 0, QStringLiteral("0")});
    styleGauge(*TK_Press, {{112, 176, 255}, ArialNarrow, QStringLiteral("bar"), QStringLiteral("Gas Press."), 28, 35,
                           42, 0, QStringLiteral("0")});
    for (int i = 0; i < 8; ++i) {
        PRG_Ben[i]->setValue(0);
        PRG_Gas[i]->setValue(0);
    }
}

void FRM_VEPMain::CaricaLingua_Gen()
{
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
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPMain::AggiornaScalaSonda()
{
    const LambdaScale scale = homeLambdaScale(
        state_.startup.config.LambdaSensorTypes,
        blockParam(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 38), state_.startup.DecimalSeparator);
    for (SlideIndicatore* bar : {SLD_Lambda1, SLD_Lambda2}) {
        bar->setSL_STRLef(scale.leftText);
        bar->setSL_STRRig(scale.rightText);
    }
    for (SlideIndicatore* bar : {SLD_Lambda1, SLD_Lambda2}) {
        bar->setSL_ValMax(scale.valMax);
        bar->setSL_ValMin(scale.valMin);
        bar->setSL_ValOre(scale.valOre);
    }
}

void FRM_VEPMain::VisualizzazioneBarreTempoInj()
{
    const InjectionBarValues bars = homeInjectionBars(state_);
    for (int i = 0; i < HomeCylinderBars; ++i) {
        if (bars.gas[i])
            PRG_Gas[i]->setValue(*bars.gas[i]);
        if (bars.petrol[i])
            PRG_Ben[i]->setValue(*bars.petrol[i]);
    }
}

void FRM_VEPMain::showLambdaBar(SlideIndicatore& bar, int probe)
{
    const auto reading = homeLambdaBar(state_, probe, bar.SL_ValMax());
    if (!reading)
        return;
    if (bar.isVisibleTo(this) != reading->visible)
        bar.setVisible(reading->visible);
    if (reading->visible) {
        bar.setSL_STRVal(reading->text);
        bar.setSL_ValOre(reading->value);
    }
}

void FRM_VEPMain::AggiornaStatoEcu()
{
    const HomeGauges g = homeGauges(state_);
    const auto show = [](Tachyonizer& gauge, const std::optional<GaugeReading>& reading) {
        if (!reading)
            return;
        gauge.setTK_ValOre(reading->needle);
        gauge.setTK_ValCha(reading->text);
    };
    show(*TK_RPM, g.rpm);
    show(*TK_TRID, g.waterTemperature);
    show(*TK_Press, g.pressure);
    showLambdaBar(*SLD_Lambda1, 0);
    showLambdaBar(*SLD_Lambda2, 1);
}

void FRM_VEPMain::AggiornaParametriObd()
{
    const HomeObdPanel panel = homeObdPanel(state_, bases_.ObdStatusTextBase);
    QLabel* labels[HomeObdLabelCount] = {LBL_Main_B1_Val, LBL_Main_B2_Val, LBL_Fast_1_Val,
                                         LBL_Slow_1_Val,  LBL_Fast_2_Val,  LBL_Slow_2_Val};
    for (int k = 0; k < HomeObdLabelCount; ++k) {
        if (!panel[k])
            continue;
        setTextIfDifferent(*labels[k], panel[k]->text);
        if (panel[k]->toolTip)
            labels[k]->setToolTip(*panel[k]->toolTip);
    }
}

void FRM_VEPMain::AggiornaCorrezioniVarie()
{
    const HomeLamps states = homeCorrectionLamps(state_);
    for (int k = 0; k < HomeLampCount; ++k)
        if (states[k])
            lamps[k]->setFill(toQColor(lampColour(*states[k])));
}

void FRM_VEPMain::Form_KeyUp(int keyCode, int shift)
{
    const HomeKeyAction action = homeKeyUp(keyCode, shift);
    if (action.openExpertWindow) {
        state_.shell.ExpertWindowOpen = true;
        state_.forms.FrmExpert->Show();
    }
    if (action.accessLevel)
        state_.shell.AccessLevel = *action.accessLevel;
    if (action.relayoutAndReloadTexts)
        CaricaLingua_Gen();
    HandleGlobalKeyUp(keyCode);
    if (action.goToStartMenu)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

void FRM_VEPMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
    TK_RPM->Aggiorna_Parametri_Visuali();
    TK_Press->Aggiorna_Parametri_Visuali();
    TK_TRID->Aggiorna_Parametri_Visuali();
    // The second edition never shows the OBD area; the refresh still fills it.
    const bool showObd = state_.edition.isFirst();
    for (QWidget* control : obdArea_)
        control->setVisible(showObd);
}

void FRM_VEPMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FormBack);
    painter.drawPixmap(QPoint(0, 0), homeBackgroundPicture());
}

void FRM_VEPMain::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    Form_KeyUp(vbKeyCode(*event), vbShiftMask(event->modifiers()));
}
